/*
 * Finds the road nearest to a position and describes it by object, distance, nearest point and
 * direction there. Both public searches end in find() and differ only in the acceptance callback:
 * the plain one passes an empty callback, the open one asks the road graph about a candidate road.
 * find() writes the result only after its last check, so a failed search leaves it as it was.
 */
#include "routing/calculator/road_locator.h"

#include "config/flavour.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "features/road.h"
#include "features/road_search.h"
#include "routing/search/link_attributes.h"
#include "routing/stops/stop.h"

#include <cmath>
#include <numbers>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

/// Degrees from north, clockwise, of the segment of the line nearest to p.
float directionAt(const geometry::CPPolylineGeometry& line, double px, double py) {
    const base::CPPOINT* p = line.getPoints();
    double best = 1e300;
    float direction = 0.0f;
    // Each segment is measured at its point closest to p, with t clamped to the segment's ends.
    // Passing dx before dy makes atan2 count from north: a segment from (0,0) to (10,0) gives 90,
    // its reverse gives -90 and so 270. A line without a segment of any length gives 0.
    for (std::uint32_t k = 1; k < line.getPointCount(); ++k) {
        const double ax = p[k - 1].x, ay = p[k - 1].y, dx = p[k].x - ax, dy = p[k].y - ay;
        const double len2 = dx * dx + dy * dy;
        // A repeated vertex has no direction, and its zero length would be a divisor below.
        if (len2 == 0.0) continue;
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
        const double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
        // On a tie, as at a vertex shared by two segments, the earlier segment gives the
        // direction.
        if (d < best) {
            best = d;
            double deg = std::atan2(dx, dy) * 180.0 / std::numbers::pi;
            if (deg < 0) deg += 360.0;
            direction = static_cast<float>(deg);
        }
    }
    return direction;
}

}  // namespace

int CPWholeRoadLocator::searchModeOf(int routeType) {
    return routeType == kRouteTypePedestrian ? features::kRoadModeConnected : features::kRoadModeOpen;
}

HRESULT CPWholeRoadLocator::findNearestRoad(const base::SPDPoint& position, int routeType, SPNearestRoad* out) {
    return find(position, routeType, {}, out);
}

HRESULT CPWholeRoadLocator::findNearestOpenRoad(const base::SPDPoint& position, int routeType, SPNearestRoad* out) {
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph)) || !graph) return E_FAIL;
    return find(
        position, routeType,
        [graph, routeType](features::CPRoad& road) {
            data::IDObject_t id = data::kNullObjectId;
            road.getId(&id);
            std::uint8_t bytes[3];
            const data::IDLinkGlobal_t link = graph->getFirstLink(id);
            return link != data::kNullLink && graph->getLinkLengthBytes(link, bytes) &&
                   isLinkOpenToMode(SPLinkAttributes{bytes[0], bytes[1], bytes[2]}, routeType) &&
                   reachesOpenNetwork(*graph, link, routeType, true);
        },
        out);
}

HRESULT CPWholeRoadLocator::find(const base::SPDPoint& position, int routeType, const features::RoadAcceptance& accept,
                                 SPNearestRoad* out) {
    if (!out) return base::E_POINTER;
    base::CPSmartPtr<features::CPRoad> road;
    geometry::CPPOINT point{};
    // The search takes whole map units, cut towards zero, while the distance below is measured
    // from the position as given.
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    if (base::failed(features::findNearestRoadElement(x, y, &road, &point, searchModeOf(routeType), accept)) || !road)
        return E_FAIL;
    data::IDObject_t id = data::kNullObjectId;
    road->getId(&id);
    const geometry::CPPolylineGeometry* line = road->getPolyline();
    if (id == data::kNullObjectId || !line || line->getPointCount() == 0) return E_FAIL;
    out->element = kernel::SPObjectRef(id, 0);
    out->point = base::SPDPoint(point.x, point.y);
    out->distance = std::hypot(position.x - point.x, position.y - point.y);
    out->direction = directionAt(*line, point.x, point.y);
    return S_OK;
}

std::unique_ptr<IPRoadLocator> createFlavourRoadLocator() {
    if (kernel::flavour().kind == kernel::FlavourKind::device) return std::make_unique<CPWholeRoadLocator>();
    return nullptr;
}

}  // namespace routing
