#pragma once

// The two small interfaces through which map objects bind to the road
// network: whether a road takes part in routing, and the road element an
// object lies at.

#include "base/coords/d_point.h"
#include "base/result.h"

#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassRoadInfo = 341;
inline constexpr std::uint16_t kClassRoadInfoExt = 350;

class CPFCRoadEl;

/// Whether a road takes part in routing.
class IPRoadInfoExt {
public:
    virtual ~IPRoadInfoExt() = default;
    virtual int isRoutable() = 0;
};

/// Binds an object to the road network through a road element. Points are
/// in map units. Objects that bind through the road graph instead (roads)
/// answer S_OK and write nothing; objects that are not bound at all answer
/// E_FAIL.
class IPRoadInfo {
public:
    virtual ~IPRoadInfo() = default;
    /// The element nearest to `from` (objects that know their road ignore
    /// it), the point of that element nearest to the object and the point
    /// the binding was measured from.
    virtual base::HRESULT getNearestRoadElementFrom(const base::SPDPoint* from, CPFCRoadEl* element,
                                                    base::SPDPoint* onRoad, base::SPDPoint* reference) = 0;
    /// The element the object lies at.
    virtual base::HRESULT getNearestRoadElement(CPFCRoadEl* element) = 0;
};

}  // namespace features
