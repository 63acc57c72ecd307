#pragma once

// The routing module as the kernel's module list sees it: three modules in
// one (the route calculator, the route neighbourhoods and the GPS position
// objects), whose hooks run in that order and stop at the first error.

#include "base/result.h"

#include <cstdint>

namespace routing {

/// Enters the storage classes of the calculators, avoided places, neighbourhoods and GPS objects with the object
/// cache, so that it can create them by class id. Called when the kernel attaches its data.
base::HRESULT registerRoutingObjectClasses();
/// Releases what the modules keep for the process: the route calculator and the shared GPS fix.
base::HRESULT exitRoutingModule();

}  // namespace routing
