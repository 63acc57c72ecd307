#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/road.h"
#include "features/road_search.h"
#include "features/search_lock.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

// The searches of the device program, over whole roads.

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;
using data::CPObject;

namespace {

constexpr double kStartHalfSizeMetres = 1000.0;
constexpr double kLastHalfSizeUnits = 50000.0;
constexpr double kNoValue = 1e200;
// Ferries and the two kinds of tracks; no route point binds to them.
constexpr std::uint16_t kUnboundFeatureCodes[] = {10170, 10370, 10375};
// Link classes of minor roads, which settlements do not snap to above level 5.
constexpr int kMinorLinkClasses[] = {6, 7, 12, 13, 14, 15};
constexpr int kHighestSnappedMinorLevel = 5;

base::SPDRect squareAround(double x, double y, double h) {
    base::SPDRect rect;
    rect.set(x - h, y + h, x + h, y - h);
    return rect;
}

/// Walks the roads of the road layer in the rectangle, in collection order.
/// `visit` gets the object, its road interface and the file kind of its source.
/// Objects whose stored rectangle `passOver` answers true for are stepped over
/// without being created; without it every object is walked.
template <class Visit>
void scanWholeRoads(data::CPObjectCache& cache, const base::SPDRect& rect, const RoadSearchProgress& progress,
                    Visit&& visit, const std::function<bool(const data::CPRECT&)>& passOver = nullptr) {
    data::CPCollectionArray collections;
    if (base::failed(cache.getObjectsByLayer(kWholeRoadLayerMask, rect, collections))) return;
    data::walkCollectedObjects(collections, passOver,
                               [&](CPSmartPtr<CPObject>& object, data::CPObjectCollection& collection) {
                                   if (progress) progress();
                                   CPRoad* road = asRoad(object.get());
                                   if (road == nullptr) return true;
                                   data::CPCache* source = cache.getCache(collection.getFileIndex());
                                   visit(object, *road, source != nullptr ? source->getFileKind() : 0);
                                   return true;
                               });
}

/// Whether a line inside the box cannot count for the nearest-road search:
/// it lies beyond the pass's half-size, or (unweighed) not nearer than the
/// best so far. The box may be the line's own or a larger one that holds it.
bool outOfReach(const geometry::SPMinMaxRect& box, int x, int y, double limit, double best, int mode) {
    const double distance = boxDistanceSquared(box, x, y);
    if (distance > limit * limit) return true;
    return mode != kRoadModeSettlement && distance >= best * best;
}

data::CPRoadGraph* graphFor(int mode) {
    data::CPRoadGraph* graph = nullptr;
    if (mode != kRoadModeAny && base::failed(data::getRoadGraph(&graph))) graph = nullptr;
    return graph;
}

data::IDObject_t idOf(CPObject& object) {
    data::IDObject_t id = data::kNullObjectId;
    object.getId(&id);
    return id;
}

/// The road's line, or null.
geometry::CPPolylineGeometry* lineOf(CPRoad& road) { return road.getPolyline(); }

/// Double-precision distance from (x, y) to the road's line; false without one.
bool roadDistance(CPRoad& road, int x, int y, double* distance) {
    const geometry::CPPolylineGeometry* line = lineOf(road);
    return line != nullptr && line->getPointCount() > 0 &&
           base::succeeded(geometry::pointDistance(geometry::CPPointGeometry(x, y), *line, distance));
}

/// The weighed value of a road for settlements, from its first link; false
/// when the road is refused.
bool settlementValue(data::CPRoadGraph* graph, CPRoad& road, double distance, double* value) {
    if (graph == nullptr) return false;
    const data::IDLinkGlobal_t link = graph->getFirstLink(idOf(road));
    if (link == data::kNullLink) return false;
    const int level = graph->getLinkLevel(link);
    const int linkClass = graph->getLinkClass(link);
    const bool minor =
        std::find(std::begin(kMinorLinkClasses), std::end(kMinorLinkClasses), linkClass) != std::end(kMinorLinkClasses);
    if (minor && level > kHighestSnappedMinorLevel) return false;
    const double near = distance + 296.0, weight = level + 3.0;
    *value = 2.0 * near * near * weight * weight;
    return true;
}

void nearestPointOf(CPRoad& road, int x, int y, geometry::CPPOINT* point) {
    const geometry::CPPolylineGeometry* line = lineOf(road);
    geometry::CPPointGeometry nearest;
    const geometry::CPPointGeometry from(x, y);
    if (line != nullptr && base::succeeded(line->getNearestPoint(&from, &nearest))) *point = *nearest.getPoint();
}

}  // namespace

int isRoadUsable(data::CPRoadGraph* graph, CPRoad& road, int mode) {
    if (mode == kRoadModeAny) return 1;
    if (graph == nullptr) return 0;
    const data::IDObject_t id = idOf(road);
    if (graph->isRoadDisconnected(id)) return 0;
    if (mode == kRoadModeConnected) return 1;
    const std::uint16_t code = road.getFeatureCode();
    if (std::find(std::begin(kUnboundFeatureCodes), std::end(kUnboundFeatureCodes), code) !=
        std::end(kUnboundFeatureCodes)) {
        return 0;
    }
    if (mode == kRoadModeOpen && graph->isRoadClosed(id)) return 0;
    if (mode == kRoadModeRoutable && road.isRoutable() == 0) return 0;
    return 1;
}

HRESULT findNearestRoadElement(int x, int y, CPSmartPtr<CPRoad>* out, geometry::CPPOINT* point, int mode,
                               const RoadAcceptance& accept) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    data::CPRoadGraph* graph = graphFor(mode);
    const CPSearchDataLock lock(*cache, true);

    const float step = static_cast<float>(cache->metersToUnits(kStartHalfSizeMetres));
    float h = step;
    double best = kNoValue;
    CPSmartPtr<CPRoad> found;
    for (;;) {
        const double limit = h;
        scanWholeRoads(
            *cache, squareAround(x, y, h), {},
            [&](CPSmartPtr<CPObject>&, CPRoad& road, int fileKind) {
                if (fileKind != 0) return;
                const geometry::CPPolylineGeometry* line = lineOf(road);
                if (line == nullptr || outOfReach(lineBounds(*line), x, y, limit, best, mode)) return;
                if (!isRoadUsable(graph, road, mode)) return;
                double d = 0.0;
                if (!roadDistance(road, x, y, &d) || d > limit) return;
                double value = d;
                if (mode == kRoadModeSettlement && !settlementValue(graph, road, d, &value)) return;
                if (!(value < best)) return;
                if (accept && !accept(road)) return;
                best = value;
                found = CPSmartPtr<CPRoad>(&road);
            },
            // The region's rectangle table holds a box around every object: most
            // roads of the square are ruled out by it before they are even built.
            [&](const data::CPRECT& box) { return outOfReach(box, x, y, limit, best, mode); });
        if (found) break;
        h += step;
        if (h > kLastHalfSizeUnits) break;
    }
    if (!found) return E_FAIL;
    if (point != nullptr) nearestPointOf(*found, x, y, point);
    *out = found;
    return S_OK;
}

HRESULT findRoadElementsNear(const geometry::SPFPoint& point, double radiusMetres, CPObjectArray& roads,
                             base::CPArray<double>& distances, int mode, const RoadSearchProgress& progress) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return S_OK;
    data::CPRoadGraph* graph = graphFor(mode);
    const CPSearchDataLock lock(*cache, true);
    const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
    const double h = cache->metersToUnits(radiusMetres);
    scanWholeRoads(*cache, squareAround(point.x, point.y, h), progress,
                   [&](CPSmartPtr<CPObject>& object, CPRoad& road, int) {
                       double d = 0.0;
                       if (!roadDistance(road, x, y, &d) || !(d <= h)) return;
                       for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
                           if (roads[i].get() == object.get()) return;
                       }
                       if (!isRoadUsable(graph, road, mode)) return;
                       roads.add(object);
                       distances.add(d);
                   });
    return S_OK;
}

HRESULT findRoadElementsInRect(const base::SPDRect& rect, CPObjectArray& roads, int mode,
                               const RoadSearchProgress& progress) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return S_OK;
    data::CPRoadGraph* graph = graphFor(mode);
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
    base::SPDRect normal;
    normal.set(left, top, right, bottom);
    scanWholeRoads(*cache, normal, progress, [&](CPSmartPtr<CPObject>& object, CPRoad& road, int fileKind) {
        if (fileKind != 0) return;
        const geometry::CPPolylineGeometry* line = lineOf(road);
        if (line == nullptr || line->getPointCount() == 0) return;
        const geometry::SPMinMaxRect box = lineBounds(*line);
        if (box.maxX < left || box.minX > right || box.maxY < bottom || box.minY > top) return;
        if (!isRoadUsable(graph, road, mode)) return;
        roads.add(object);
    });
    return S_OK;
}

}  // namespace features
