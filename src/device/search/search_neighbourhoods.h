#pragma once

// Where a neighbourhood search looks: around a point (the GPS position or a
// point chosen on the map), around the stops of the calculated route, or
// along the whole route; and what the search pages read of that route. All
// lengths are map units.

#include "base/coords/d_point.h"
#include "base/text/cp_string.h"
#include "geometry/polyline_geometry.h"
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

/// A circle around a centre; it takes nothing while hidden or of radius 0.
class CPPointNeighbourhood : public CPSearchNeighbourhood {
public:
    base::SPDRect getBounds() override;
    bool contains(const geometry::CPPOINT& point, double* distance) override;

    base::SPDPoint centre;
    double radius = 0.0;
    bool visible = false;
};

/// Circles around the route's first stop, last stop and one stop between, and
/// a band along the whole route line; each part takes nothing at distance 0.
class CPRouteNeighbourhood : public CPSearchNeighbourhood {
public:
    base::SPDRect getBounds() override;
    bool contains(const geometry::CPPOINT& point, double* distance) override;
    /// Takes the route's stops and line as they are now.
    void refresh();

    double fromStart = 0.0, fromEnd = 0.0, alongRoute = 0.0;
    int middleStop = -1;
    double fromMiddle = 0.0;
    bool visible = false;

private:
    std::vector<SPSearchStop> stops_;
    std::unique_ptr<geometry::CPPolylineGeometry> line_;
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
