#pragma once

// Enters the scene's presentations into the presentation manager, each under its kernel class id, in the order
// the manager keeps them, and the route and trace that every scene shows.

namespace device {

class CPPresentationManager3D;

void registerScenePresentations(CPPresentationManager3D& manager);
/// Hands the quadtree the process's route and recorded GPS trace, which every scene query starts with.
void registerSceneOverlays();

}  // namespace device
