#pragma once

// Enters the scene's presentations into the presentation manager, each under its kernel class id, in the order
// the manager keeps them.

namespace device {

class CPPresentationManager3D;

void registerScenePresentations(CPPresentationManager3D& manager);

}  // namespace device
