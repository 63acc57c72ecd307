#pragma once

// The two small interfaces through which map objects bind to the road
// network: whether a road takes part in routing, and the nearest road
// element of an object.

#include "base/result.h"
#include "geometry/primitives/point_types.h"

#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassRoadInfo = 341;
inline constexpr std::uint16_t kClassRoadInfoExt = 350;

/// Whether a road takes part in routing.
class IPRoadInfoExt {
public:
    virtual ~IPRoadInfoExt() = default;
    virtual int isRoutable() = 0;
};

/// Binds an object to the road network. Roads bind through the road graph,
/// so the road answers both with S_OK and writes nothing.
class IPRoadInfo {
public:
    virtual ~IPRoadInfo() = default;
    virtual base::HRESULT getNearestRoadElementFrom(const geometry::CPPOINT* from, void* road,
                                                    geometry::CPPOINT* onRoad, geometry::CPPOINT* reference) = 0;
    virtual base::HRESULT getNearestRoadElement(void* road) = 0;
};

}  // namespace features
