#pragma once

// Registration of the feature classes that stand around the roads:
// settlements, road aggregates, bridges and tunnels, route numbers,
// crossroads and position placeholders.

#include "base/result.h"

namespace features {

/// Registers their implementation descriptors with the object cache.
base::HRESULT registerRoadNetworkClasses();

}  // namespace features
