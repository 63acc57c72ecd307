#pragma once

// How the parts of the route engine that stand below the route calculator see
// it: the GPS fix's map matcher, the neighbourhoods that follow the route and
// the searches along the route. The calculator implements `IPRouteLink` and
// installs a hook at start that hands out the process-wide calculator; until
// then these parts work without a route.

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace directions {
class CPSchedule;
}

namespace routing {

using base::HRESULT;

/// Told by the route calculator when its route changes and at every tracked fix.
class CPChangeRouteCalculatorSubscriber {
public:
    virtual ~CPChangeRouteCalculatorSubscriber() = default;
    /// The route was calculated or updated; the schedule is the calculator's.
    virtual HRESULT routeChanged(directions::CPSchedule* schedule) = 0;
    /// One event of the position tracking: element index, distance, event code.
    virtual HRESULT trackingEvent(int element, double distance, int code) = 0;
};

/// One element of the route's schedule (a direction item), as read here.
class IPRouteElement {
public:
    virtual ~IPRouteElement() = default;
    /// The element's own line, or null for a point element.
    virtual const geometry::CPPolylineGeometry* getLineGeometry() const = 0;
    /// A point element has a point and no line of its own.
    virtual bool isPointItem() const = 0;
    /// Lowest and highest corner, map units.
    virtual HRESULT getBoundingBox(geometry::CPPOINT* min, geometry::CPPOINT* max) const = 0;
    virtual float getLengthInMeters() const = 0;
    virtual float getLengthInUnits() const = 0;
};

/// The route's direction list in route order.
class IPRouteElementList {
public:
    virtual ~IPRouteElementList() = default;
    virtual int getCount() const = 0;
    /// The element at an index below the count.
    virtual const IPRouteElement* getAt(int index) const = 0;
};

using CPPolylineList = std::vector<std::unique_ptr<geometry::CPPolylineGeometry>>;
using CPPointList = std::vector<std::unique_ptr<geometry::CPPointGeometry>>;

class IPRouteLink {
public:
    virtual ~IPRouteLink() = default;
    /// Set by a successful calculation, cleared when the stops change.
    virtual bool isRouteValid() = 0;
    /// Whether the calculator holds its route as one polyline.
    virtual bool hasRouteLine() = 0;
    /// The routing module's switch for map matching onto the route; the fix's
    /// matcher snaps to the route only while it is on.
    virtual std::uint8_t mapMatchingSwitch() = 0;
    /// The schedule's element being followed (-1 before the first fix).
    virtual int getCurrentElement() = 0;
    /// The schedule's elements; never null.
    virtual const IPRouteElementList* getElements() = 0;
    /// The route as at most one line (none without a valid route) and one
    /// point per stop in stop order; the caller owns what it receives.
    virtual HRESULT getCorridorGeometry(CPPolylineList& lines, CPPointList& stops) = 0;
    /// E_FAIL for a null or already listed subscriber.
    virtual HRESULT addChangeSubscriber(CPChangeRouteCalculatorSubscriber* subscriber) = 0;
    /// Takes out the first occurrence; 0 whether or not it was listed.
    virtual HRESULT removeChangeSubscriber(CPChangeRouteCalculatorSubscriber* subscriber) = 0;
};

/// A held calculator: the reference keeps it alive, the link reads it.
struct SPRouteLink {
    base::CPSmartPtr<base::CPRefCount> holder;
    IPRouteLink* link = nullptr;

    explicit operator bool() const { return link != nullptr; }
    IPRouteLink* operator->() const { return link; }
    bool operator==(const SPRouteLink& other) const { return link == other.link; }
};

/// Fills out with the process-wide calculator, creating it on first use.
using RouteLinkHook = HRESULT (*)(SPRouteLink* out);
void setRouteLinkHook(RouteLinkHook hook);
/// The process-wide calculator; E_FAIL and out untouched without a hook, or
/// when the hook fails.
HRESULT getRouteLink(SPRouteLink* out);

}  // namespace routing
