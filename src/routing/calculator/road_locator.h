#pragma once

// The stop binding and the road snapping of the device program: whole roads
// of the road layer, found by the data set's whole-road search.

#include "features/road_search.h"
#include "routing/calculator/route_calculator.h"

#include <memory>

namespace routing {

/// The nearest whole road that the route type may use: pedestrians take any
/// road joined to the road graph, every other type only roads that the
/// graph carries open.
class CPWholeRoadLocator : public IPRoadLocator {
public:
    /// S_OK with the road, its distance (map units), its direction at the
    /// nearest point and that point; E_FAIL and out untouched when none.
    HRESULT findNearestRoad(const base::SPDPoint& position, int routeType, SPNearestRoad* out) override;
    /// The same among the roads whose first graph link the route type's vehicle may use.
    HRESULT findNearestOpenRoad(const base::SPDPoint& position, int routeType, SPNearestRoad* out) override;
    /// The search mode of the whole-road search for a route type.
    static int searchModeOf(int routeType);

private:
    HRESULT find(const base::SPDPoint& position, int routeType, const features::RoadAcceptance& accept,
                 SPNearestRoad* out);
};

/// The locator of this program's flavour: whole roads on the device; null on
/// the PC, whose stops bind themselves to routing-level road elements.
std::unique_ptr<IPRoadLocator> createFlavourRoadLocator();

}  // namespace routing
