#pragma once

// Where a neighbourhood search looks: around a point (the GPS position or a
// point chosen on the map), around the stops of the calculated route, or
// along the whole route; and what the search pages read of that route. All
// lengths are map units.

#include "base/coords/d_point.h"
#include "base/text/cp_string.h"
#include "geometry/polyline_geometry.h"
#include "routing/areas/neighbourhood.h"
#include "search/qsi_searcher.h"

#include <memory>
#include <vector>

namespace device {

/// A stop of the calculated route: its name and position.
struct SPSearchStop {
    base::CPString name;
    base::SPDPoint position;
};

/// The centre of the object's bounds, in map units; false when it has none.
bool getObjectCentre(data::CPObject& object, base::SPDPoint& out);
/// Whether the route calculator holds a calculated route.
bool isRouteCalculated();
/// The stops of the route calculator, in order.
std::vector<SPSearchStop> getRouteStops();
/// The line of the calculated route; null without one.
const geometry::CPPolylineGeometry* getRouteLine();

/// A filter of the search over one of the kernel's neighbourhoods, which the data-set manager holds as a map
/// object: a circle about a point, or the corridor along the calculated route with a circle about each stop.
/// Lengths are whole map units; a part of length 0 takes nothing.
class CPSearchArea : public CPSearchNeighbourhood {
public:
    /// A hidden point neighbourhood about (0, 0) of radius 0; null when the data-set manager cannot make it.
    static CPSearchArea* createPoint();
    /// A hidden route neighbourhood of zero widths; null when the data-set manager cannot make it or the widths
    /// cannot be set.
    static CPSearchArea* createRoute();
    /// Takes the neighbourhood out of the data-set manager.
    ~CPSearchArea() override;

    base::SPDRect getBounds() override;
    bool contains(const geometry::CPPOINT& point, double* distance) override;

    /// The kernel's neighbourhood of its kind, or null.
    routing::CPPointNeighbourhood* point() const;
    routing::CPRoadNeighbourhood* road() const;

private:
    explicit CPSearchArea(base::CPSmartPtr<data::CPObject> object);
    base::CPSmartPtr<data::CPObject> object_;
    routing::CPNeighbourhood* area_ = nullptr;
};

/// The calculated route as the along-route test of the searchers reads it:
/// an object is near when it lies within the distance of the route line, and,
/// with the forward flag, not behind the vehicle.
class CPCalculatedSearchRoute : public CPSearchRoute {
public:
    base::SPDRect getBounds() override;
    int isNear(data::CPObject& object, double maxDistance, double* distance, int forwardOnly) override;
    /// The position of the vehicle along the route (map units), for the forward test.
    double travelled = 0.0;
};

/// The process's along-route test, over the route of the moment.
CPCalculatedSearchRoute& getCalculatedSearchRoute();

}  // namespace device
