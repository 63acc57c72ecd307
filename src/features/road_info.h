#pragma once

// The small interfaces through which map objects bind to the road network:
// whether a road takes part in routing, and the road element an object lies
// at. The device program has no routing-level road elements; there objects
// bind to whole roads through the second form of the road-info part, which
// answers the same class id in its place.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "geometry/float_segment.h"

#include <cstdint>

namespace data {
class CPObject;
}

namespace features {

inline constexpr std::uint16_t kClassRoadInfo = 341;
inline constexpr std::uint16_t kClassRoadInfoExt = 350;

class CPFCRoadEl;
class CPRoad;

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

/// Binds an object to the road network through a whole road (the device
/// program's form). Points are single-precision pairs in map units.
class IPWholeRoadInfo {
public:
    virtual ~IPWholeRoadInfo() = default;
    /// The road nearest to `from` (objects that know their road may ignore
    /// it), the point of that road nearest to the object or to `from`, and
    /// the point the binding was measured from.
    virtual base::HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                                    geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) = 0;
    /// The road the object lies at.
    virtual base::HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) = 0;
};

/// The answer to the road-info query (341) of an object that has both
/// forms: the one that the program's flavour binds through. Always S_OK.
base::HRESULT answerRoadInfo(IPRoadInfo* elements, IPWholeRoadInfo* wholeRoads, void** out);

/// The whole-road form of an object's road-info part, or null when the
/// object has none or the program binds through road elements.
IPWholeRoadInfo* asWholeRoadInfo(data::CPObject* object);

}  // namespace features
