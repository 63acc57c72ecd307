/*
 * Finds road elements by position and translates between road elements and the links of the
 * routing graph. A positional search asks the object cache for the road layer's collections in a
 * rectangle, walks the routing-level roads in them, measures each element's line and, when an
 * access filter is given, asks the graph whether the element is usable. The link functions compare
 * an element's two end points with the places of a link's nodes, and use lengths to decide between
 * several candidates. A separate search finds the settlement area at or near a point. Results are
 * references made of a road id and an element number, so they stay meaningful after the scanned
 * objects are released.
 */
#include "features/road_search.h"

#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "data/shapes.h"
#include "features/fc_road.h"
#include "features/feature_flavour.h"
#include "features/k5_fc_road.h"
#include "features/record_decoders.h"
#include "features/search_lock.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/measure.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;
using data::CPObject;

namespace {

// The first size is in metres and is converted before use, while the last one is compared directly
// in map units.
constexpr double kStartHalfSizeMetres = 1000.0;
constexpr double kLastHalfSizeUnits = 50000.0;

/// One element met by a scan: the road, its element number and its line.
struct SPScannedElement {
    // Both pointers are borrowed for the length of one visit. The polyline is a single object that
    // the next element overwrites, so a visitor that wants to keep anything has to copy it or take
    // its own reference.
    data::CPObject* road;
    int element;
    geometry::CPPolylineGeometry* polyline;
    int fileKind;
};

/// Walks the elements of the routing-level roads of the road layer in the
/// rectangle, in collection and element order. Objects whose stored
/// rectangle `passOver` answers true for are not even created.
template <class Visit, class Skip>
void scanRoads(data::CPObjectCache& cache, const base::SPDRect& rect, Visit&& visit, Skip&& skipRoad,
               const std::function<bool(const data::CPRECT&)>& passOver) {
    data::CPCollectionArray collections;
    // A failed query visits nothing, which a caller cannot tell from an empty rectangle.
    if (base::failed(cache.getObjectsByLayer(kRoadLayerMask, rect, collections))) return;
    geometry::CPPolylineGeometry piece;
    data::walkCollectedObjects(collections, passOver,
                               [&](CPSmartPtr<CPObject>& object, data::CPObjectCollection& collection) {
                                   CPFCRoad* road = asFCRoad(object.get());
                                   if (road == nullptr || skipRoad(*road)) return true;
                                   data::CPCache* source = cache.getCache(collection.getFileIndex());
                                   const int fileKind = source != nullptr ? source->getFileKind() : 0;
                                   const int count = road->getElementCount();
                                   for (int element = 0; element < count; ++element) {
                                       // An element whose line cannot be read is left out; the
                                       // road's other elements are still visited under their own
                                       // numbers.
                                       if (base::failed(road->getElementPolyline(element, &piece))) continue;
                                       visit(SPScannedElement{object.get(), element, &piece, fileKind});
                                   }
                                   return true;
                               });
}

/// Where an element stands in the walk that `scanRoads` makes: its collection's
/// place in the cache's list, then its position and element number there.
struct SPScanOrder {
    // The starting value sorts behind every real place, so the first real element compares as
    // earlier.
    std::uint32_t collection = UINT32_MAX;
    int position = 0;
    int element = 0;
    bool operator<(const SPScanOrder& other) const {
        if (collection != other.collection) return collection < other.collection;
        if (position != other.position) return position < other.position;
        return element < other.element;
    }
};

/// As `scanRoads` with a pass-over test, but the collections are walked nearest
/// to (x, y) first, so that a close road is met early and the tests that take
/// the best distance so far pass over more of the rest. Each collection's
/// region is marked used in the cache's own order before any is read, as the
/// plain walk marks them all; `visit` also receives the element's place in the
/// plain walk, so that a caller can settle ties as that walk would.
template <class Visit, class Skip>
void scanRoadsNearestFirst(data::CPObjectCache& cache, const base::SPDRect& rect, int x, int y, Visit&& visit,
                           Skip&& skipRoad, const std::function<bool(const data::CPRECT&)>& passOver) {
    data::CPCollectionArray collections;
    if (base::failed(cache.getObjectsByLayer(kRoadLayerMask, rect, collections))) return;
    struct SPPlace {
        double distance;
        std::uint32_t index;
    };
    std::vector<SPPlace> order;
    order.reserve(collections.getSize());
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        data::CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        // Done for every collection before sorting, because the sorted walk would otherwise change
        // the order in which regions are marked as used.
        data::registerCachedRegion(collection->getFileIndex(), collection->getRegionKey() & 0x7FFF);
        data::CPRECT extent{};
        bool valid = false;
        // A collection without a stored extent is read first: nothing says it lies far.
        const double distance = base::succeeded(collection->getExtent(&extent, &valid)) && valid &&
                                        extent.minX <= extent.maxX && extent.minY <= extent.maxY
                                    ? boxDistanceSquared(extent, x, y)
                                    : 0.0;
        order.push_back(SPPlace{distance, c});
    }
    // Many collections can share the distance 0, since their extents all hold the point; the
    // stable sort leaves those in the cache's order.
    std::stable_sort(order.begin(), order.end(),
                     [](const SPPlace& a, const SPPlace& b) { return a.distance < b.distance; });
    geometry::CPPolylineGeometry piece;
    for (const SPPlace& place : order) {
        data::CPObjectCollection& collection = *collections[place.index].get();
        data::CPCache* source = cache.getCache(collection.getFileIndex());
        const int fileKind = source != nullptr ? source->getFileKind() : 0;
        int position = collection.getFirstPosition();
        while (position != 0) {
            // The skip moves the position past objects that the test rejects. Position 0 marks the
            // end, so reaching it here means that nothing is left to read.
            if (passOver && collection.skipByRect(&position, passOver) && position == 0) break;
            // Noted after skipping and before getNext moves on, so it is the place of the object
            // being read and can be compared as a scan order.
            const int at = position;
            CPSmartPtr<CPObject> object;
            if (base::failed(collection.getNext(&position, &object)) || !object) continue;
            CPFCRoad* road = asFCRoad(object.get());
            if (road == nullptr || skipRoad(*road)) continue;
            const int count = road->getElementCount();
            for (int element = 0; element < count; ++element) {
                if (base::failed(road->getElementPolyline(element, &piece))) continue;
                visit(SPScannedElement{object.get(), element, &piece, fileKind}, SPScanOrder{place.index, at, element});
            }
        }
    }
}

// The form without tests: every road is read, and the empty function means that no stored
// rectangle is consulted.
template <class Visit>
void scanRoads(data::CPObjectCache& cache, const base::SPDRect& rect, Visit&& visit) {
    scanRoads(
        cache, rect, visit, [](CPFCRoad&) { return false; }, nullptr);
}

kernel::SPObjectRef referenceOf(const SPScannedElement& element) {
    data::IDObject_t id = data::kNullObjectId;
    element.road->getId(&id);
    return kernel::SPObjectRef(id, static_cast<std::uint32_t>(element.element));
}

// A line that cannot be measured gets the largest float, which fails the callers' distance limits,
// so it drops out without a separate error path.
float distanceTo(int x, int y, const geometry::CPPolylineGeometry& polyline) {
    double distance = 0.0;
    if (base::failed(geometry::pointDistance(geometry::CPPointGeometry(x, y), polyline, &distance))) {
        return std::numeric_limits<float>::max();
    }
    return static_cast<float>(distance);
}

/// The graph a filter needs; none for filter 0.
/// Whether a wider search can still find a road that the graph lets through: without a graph, or with one found
/// damaged, no road is let through, and each wider square would read more of the map for nothing.
bool graphCanConfirm(const data::CPRoadGraph* graph, bool needed) {
    return !needed || (graph != nullptr && !graph->m_bGraphsCheckFailed);
}

// Gives null for the unfiltered case even when a graph exists. isRoadElementUsable accepts
// everything for that filter before it looks at the graph, so null does no harm there.
data::CPRoadGraph* roadGraph(int filter) {
    data::CPRoadGraph* graph = nullptr;
    if (filter != kAccessAny && base::failed(data::getRoadGraph(&graph))) graph = nullptr;
    return graph;
}

// These classes are the ones that the pedestrian and bicycle filters refuse.
bool isMotorwayClass(int roadClass) { return roadClass == 1 || roadClass == 2 || roadClass == 8; }

/// The first and last point of an element; false when it has none.
bool elementEnds(CPFCRoad* road, int element, geometry::CPPOINT* first, geometry::CPPOINT* last,
                 double* length = nullptr) {
    // Read in place on the road's line, as `getElementPolyline` would cut it.
    if (road == nullptr || element < 0 || element >= road->getElementCount()) return false;
    int a = 0, b = 0;
    if (base::failed(road->getElementPointRange(element, &a, &b))) return false;
    const geometry::CPPolylineGeometry* line = road->getPolyline();
    // Both indexes are inclusive, so b itself has to be a valid point. A range of 3 to 7 covers
    // five points, hence the b - a + 1 below.
    if (line == nullptr || a < 0 || b < a || static_cast<std::uint32_t>(b) >= line->getPointCount()) return false;
    const geometry::CPPOINT* points = line->getPoints();
    *first = points[a];
    *last = points[b];
    if (length != nullptr) *length = b == a ? 0.0 : geometry::polylineLength(points + a, b - a + 1);
    return true;
}

int roadLinks(data::CPRoadGraph* graph, CPFCRoad* road, const geometry::CPPOINT& a, const geometry::CPPOINT& b,
              IDLinkGlobal_t* links, int capacity) {
    if (graph == nullptr || links == nullptr || capacity <= 0) return 0;
    data::SPRoadLinkRequest request;
    road->getId(&request.road);
    request.ax = a.x, request.ay = a.y, request.bx = b.x, request.by = b.y;
    request.links = links;
    request.maximum = capacity;
    // The clamp keeps the count within the caller's array, so callers can use it directly as a
    // loop bound.
    return std::clamp(graph->findRoadLinks(request), 0, capacity);
}

data::CPRoadGraph* singletonGraph() {
    data::CPRoadGraph* graph = nullptr;
    return base::succeeded(data::getRoadGraph(&graph)) ? graph : nullptr;
}

// The caller supplies the three bytes, so that the view built on them does not point into a
// finished call. The array reference makes any other size fail to compile.
SPLinkAttributes* attributesOf(data::CPRoadGraph* graph, IDLinkGlobal_t link, std::uint8_t (&bytes)[3],
                               SPLinkAttributes& out) {
    if (!graph->getLinkLengthBytes(link, bytes)) return nullptr;
    out = SPLinkAttributes(base::ByteView(std::span<const std::uint8_t>(bytes, 3)));
    return &out;
}

/// The fetched routing-level road of a reference, or null.
CPSmartPtr<CPObject> fetchRoad(data::IDObject_t id) {
    // The returned pointer holds the object. Callers keep it in a local for as long as they use
    // the plain road pointer taken from it.
    CPSmartPtr<CPObject> object = data::fetchObjectById(id);
    return asFCRoad(object.get()) != nullptr ? object : nullptr;
}

base::SPDRect squareAround(double x, double y, double h) {
    base::SPDRect rect;
    // The order is left, top, right, bottom, with y growing upwards, so the top edge is y + h.
    rect.set(x - h, y + h, x + h, y - h);
    return rect;
}

}  // namespace

geometry::SPMinMaxRect lineBounds(const geometry::CPPolylineGeometry& line) {
    // The box starts inside out. A line without points leaves it so, and its distance then comes
    // out far beyond any search bound, which passes the line over.
    geometry::SPMinMaxRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const geometry::CPPOINT* points = line.getPoints();
    for (std::uint32_t i = 0; i < line.getPointCount(); ++i) {
        box.minX = std::min(box.minX, points[i].x), box.maxX = std::max(box.maxX, points[i].x);
        box.minY = std::min(box.minY, points[i].y), box.maxY = std::max(box.maxY, points[i].y);
    }
    return box;
}

// Gives 0 for a point inside the box. For a box from 10 to 20 on both axes and the point (23, 24),
// dx is 3 and dy is 4, so the result is a little under 25. The differences are taken as doubles,
// so far-apart integers do not overflow.
double boxDistanceSquared(const geometry::SPMinMaxRect& box, int x, int y) {
    const double dx = std::max({0.0, double(box.minX) - x, double(x) - box.maxX});
    const double dy = std::max({0.0, double(box.minY) - y, double(y) - box.maxY});
    // The small reduction makes the test lenient: with a bound of 5, a box exactly 5 away gives
    // 24.99975, below 25, and its road is still measured. Distances are rounded to float, and
    // elements at equal distance still have to be compared by scan order.
    return (dx * dx + dy * dy) * (1.0 - 1e-5);
}

namespace {

/// True when the box that a road's record keeps for it, which holds every point
/// of its line, lies at least `bound` from (x, y); false when it has none.
bool storedBoxBeyond(CPFCRoad& road, int x, int y, double bound) {
    geometry::CPPointGeometry min, max;
    // Without a stored box nothing can be ruled out, so the road goes on to the exact tests.
    if (base::failed(road.getBounds(&min, &max))) return false;
    geometry::SPMinMaxRect box;
    box.minX = min.getPoint()->x, box.minY = min.getPoint()->y;
    box.maxX = max.getPoint()->x, box.maxY = max.getPoint()->y;
    return boxDistanceSquared(box, x, y) >= bound * bound;
}

}  // namespace

// Searches growing squares around the point and stops at the first one that yields an acceptable
// element. The reference is emptied at the start, so after E_FAIL for a missing cache or a
// fruitless search it names no road.
HRESULT findNearestRoadElement(int x, int y, kernel::SPObjectRef* out, geometry::CPPOINT* point, int filter,
                               const ElementAcceptance& accept) {
    if (out == nullptr) return E_INVALIDARG;
    *out = kernel::SPObjectRef();
    data::CPRoadGraph* graph = roadGraph(filter);
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;

    const double start = cache->metersToUnits(kStartHalfSizeMetres);
    // The half size doubles with each pass. If the start came to 1000 units, the passes would be
    // 1000, 2000, 4000 and so on up to 64000, the first size above the last limit, which is still
    // searched.
    double h = start, step = start;
    float best = std::numeric_limits<float>::max();
    CPSmartPtr<CPObject> bestRoad;
    int bestElement = -1;
    for (;;) {
        // Only elements within the half size count, not those in the corners. With a half size of
        // 1000, a road at offset (900, 900) is about 1273 away, and one 1100 due east would be
        // nearer but outside the square; the next pass compares both.
        const float limit = static_cast<float>(h);
        // Of elements at one distance, the one the cache lists first wins, whatever order they are met in.
        SPScanOrder bestOrder;
        scanRoadsNearestFirst(
            *cache, squareAround(x, y, h), x, y,
            [&](const SPScannedElement& element, const SPScanOrder& order) {
                // Elements from files of any other kind are not candidates.
                if (element.fileKind != 0) return;
                // A line whose box lies beyond the limit or the best so far cannot win.
                const double bound = std::min<double>(limit, best);
                if (boxDistanceSquared(lineBounds(*element.polyline), x, y) >= bound * bound) return;
                const float distance = distanceTo(x, y, *element.polyline);
                if (!(distance < limit)) return;
                // An equal distance gets through only for an element earlier in the cache's list.
                // This makes the answer independent of the nearest-first walk.
                if (!(distance < best) && !(distance == best && order < bestOrder)) return;
                // The graph and the caller's test are asked last, for elements that would
                // otherwise win. An element refused here must not change best, or it would hide
                // usable ones farther away.
                if (!isRoadElementUsable(graph, asFCRoad(element.road), element.element, filter)) return;
                CPFCRoad* fc = asFCRoad(element.road);
                if (accept && (fc == nullptr || !accept(*fc, element.element))) return;
                best = distance;
                bestOrder = order;
                *out = referenceOf(element);
                bestRoad = element.road;
                bestElement = element.element;
            },
            [&](CPFCRoad& road) {
                // No element of a road whose whole line lies beyond the bound can win. The box
                // its record keeps says so for most roads of a region without decoding the line.
                const double bound = std::min<double>(limit, best);
                // The stored box is tried first because getPolyline may have to decode the line. A
                // road without a line is not skipped here; its elements are then judged one by
                // one.
                if (storedBoxBeyond(road, x, y, bound)) return true;
                const geometry::CPPolylineGeometry* line = road.getPolyline();
                if (line == nullptr) return false;
                return boxDistanceSquared(lineBounds(*line), x, y) >= bound * bound;
            },
            // The same test on the region's rectangle table, which holds the box of
            // every object, passes over most roads before they are even built.
            [&](const data::CPRECT& box) {
                const double bound = std::min<double>(limit, best);
                return boxDistanceSquared(box, x, y) >= bound * bound;
            });
        // The search ends with a find, with the largest square done, or when no element could pass
        // the filter however far it looks.
        if (h > kLastHalfSizeUnits || bestRoad || !graphCanConfirm(graph, filter != kAccessAny)) break;
        h += step;
        step *= 2;
    }
    if (!bestRoad) return E_FAIL;
    geometry::CPPolylineGeometry line;
    // The point is written only if the line and its nearest point can be read. Otherwise it keeps
    // its old value and the result is still S_OK, since the element itself was found.
    if (point != nullptr && base::succeeded(asFCRoad(bestRoad.get())->getElementPolyline(bestElement, &line))) {
        geometry::CPPointGeometry nearest;
        const geometry::CPPointGeometry from(x, y);
        if (base::succeeded(line.getNearestPoint(&from, &nearest))) *point = *nearest.getPoint();
    }
    return S_OK;
}

// Appends to both arrays in step, so entry i of distances belongs to entry i of refs, provided
// they had equal sizes on entry. A missing cache gives S_OK with nothing added.
HRESULT findRoadElementsNear(const base::SPDPoint& point, double radiusMetres, base::CPArray<kernel::SPObjectRef>& refs,
                             base::CPArray<float>& distances, int filter) {
    data::CPRoadGraph* graph = roadGraph(filter);
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return S_OK;
    const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
    const double h = cache->metersToUnits(radiusMetres);
    const float limit = static_cast<float>(h);
    scanRoads(*cache, squareAround(x, y, h), [&](const SPScannedElement& element) {
        const float distance = distanceTo(x, y, *element.polyline);
        // The radius itself is included here, whereas findNearestRoadElement wants a distance
        // strictly below its limit.
        if (!(distance <= limit)) return;
        const kernel::SPObjectRef ref = referenceOf(element);
        // References already in the list on entry count as well, so repeated calls with the same
        // arrays gather each element once, with the distance from the first call that met it.
        for (std::uint32_t i = 0; i < refs.getSize(); ++i) {
            if (refs[i] == ref) return;
        }
        if (!isRoadElementUsable(graph, asFCRoad(element.road), element.element, filter)) return;
        refs.add(ref);
        distances.add(distance);
    });
    return S_OK;
}

HRESULT findRoadElementsInRect(const base::SPDRect& rect, base::CPArray<kernel::SPObjectRef>& refs, int filter) {
    data::CPRoadGraph* graph = roadGraph(filter);
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return S_OK;
    // The corners may come in either order; the sorted values serve both the cache query and the
    // overlap test.
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
    base::SPDRect normal;
    normal.set(left, top, right, bottom);
    scanRoads(*cache, normal, [&](const SPScannedElement& element) {
        geometry::CPPointGeometry min, max;
        if (base::failed(element.polyline->getBounds(&min, &max))) return;
        const auto lo = *min.getPoint(), hi = *max.getPoint();
        // Boxes are compared, touching edges included, so a diagonal element can be reported
        // although its line passes the rectangle by. Nothing here removes repeats.
        if (hi.x < left || lo.x > right || hi.y < bottom || lo.y > top) return;
        if (!isRoadElementUsable(graph, asFCRoad(element.road), element.element, filter)) return;
        refs.add(referenceOf(element));
    });
    return S_OK;
}

}  // namespace features

namespace features {

// Prefers an area that holds the point; failing that, the nearest one. distance and inside are
// written even when E_FAIL says that nothing was found, distance being 1e30 then, while out is
// written only on success.
HRESULT findAreaAtPoint(int x, int y, CPSmartPtr<CPObject>* out, double* distance, int* inside) {
    data::CPObjectCache* cache = nullptr;
    if (out == nullptr || base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    const SPFeatureFlavour& flavour = featureFlavour();
    // A local of the whole function, so whatever it locks for this flavour stays locked until the
    // collections have been read.
    const CPSearchDataLock lock(*cache, flavour.areaSearchLocksData);
    double best = 1e30;
    int within = 0;
    CPSmartPtr<CPObject> nearest, containing;
    data::CPCollectionArray collections;
    const double h = cache->metersToUnits(100.0);
    const base::SPDRect square = squareAround(x, y, h);
    base::ignoreResult(cache->getObjectsByLayer(flavour.areaLayerMask, square, collections),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    const geometry::CPPointGeometry from(x, y);
    // The first area found to hold the point ends both loops, so among overlapping areas the one
    // that the cache lists first is taken.
    for (std::uint32_t c = 0; c < collections.getSize() && !containing; ++c) {
        data::CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        data::registerCachedRegion(collection->getFileIndex(), collection->getRegionKey() & 0x7FFF);
        data::CPCache* source = cache->getCache(collection->getFileIndex());
        if (source != nullptr && source->getFileKind() != 0) continue;
        int position = collection->getFirstPosition();
        while (position != 0 && !containing) {
            CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&position, &object)) || !object) continue;
            void* answer = nullptr;
            if (base::failed(object->queryInterface(kClassSettlement, &answer)) || answer == nullptr) continue;
            geometry::CPGeometry* shape = static_cast<data::CPSpatialObject*>(answer)->getGeometry();
            geometry::CPPointGeometry lo, hi;
            if (shape == nullptr || base::failed(shape->getBounds(&lo, &hi))) continue;
            // A box of at most one unit in each direction is treated as a bare point.
            if (std::abs(lo.getPoint()->x - hi.getPoint()->x) <= 1 &&
                std::abs(lo.getPoint()->y - hi.getPoint()->y) <= 1) {
                continue;  // a settlement without an area
            }
            double d = 0.0;
            if (base::failed(geometry::geometryDistance(&from, shape, &d))) continue;
            int holds = 0;
            base::ignoreResult(shape->contains(&from, &holds),
                               "a shape that cannot tell leaves holds at 0: the point counts as outside");
            // A region holds every settlement that starts in it, so the collections read for the square also bring
            // outlines kilometres away. Only one that holds the point or reaches into the square is an answer.
            if (!holds && d > h && !shape->intersectsRect(&square)) continue;
            // The strict comparison leaves the earlier area in place when two lie equally far
            // away.
            if (d < best) {
                best = d;
                nearest = object;
            }
            // Kept apart from nearest, so an area that holds the point wins even if another one
            // gave an equal or smaller distance.
            if (holds) {
                within = 1;
                containing = object;
            }
        }
    }
    if (distance != nullptr) *distance = best;
    if (inside != nullptr) *inside = within;
    if (!containing && !nearest) return E_FAIL;
    *out = containing ? containing : nearest;
    return S_OK;
}

// Gives 1 when an element may be used under the filter. Everything but the unfiltered case needs a
// graph, readable end points and at least one connected link; the attributes of the first link
// then decide.
int isRoadElementUsable(data::CPRoadGraph* graph, CPFCRoad* road, int element, int filter) {
    if (filter == kAccessAny) return 1;
    if (graph == nullptr || road == nullptr) return 0;
    IDLinkGlobal_t links[2] = {};
    geometry::CPPOINT first{}, last{};
    if (!elementEnds(road, element, &first, &last)) return 0;
    // Two links are asked for because the number matters below: a lone link is treated differently
    // from a pair.
    const int count = roadLinks(graph, road, first, last, links, 2);
    if (count == 0 || graph->isLinkDisconnected(links[0])) return 0;
    std::uint8_t bytes[3] = {};
    SPLinkAttributes attributes{base::ByteView()};
    if (attributesOf(graph, links[0], bytes, attributes) == nullptr) return 0;
    const int access = attributes.accessCode();
    const bool motorway = isMotorwayClass(attributes.roadClass());
    // Pedestrians are decided before the test of the single link's flags, so those flags close an
    // element to the other filters but not to them.
    if (filter == kAccessPedestrians) return access != tpBike && !motorway ? 1 : 0;
    if (count == 1 && attributes.hasFlagBits3And4()) return 0;
    switch (filter) {
    case kAccessBicycles:
        return access != tpPedestrian && !motorway ? 1 : 0;
    case kAccessCars:
        return attributes.isOpenForCars() ? 1 : 0;
    case kAccessMotorVehicles:
        return attributes.isOpenForVehicles() ? 1 : 0;
    // A filter value not listed here accepts any element that got this far, that is, one with a
    // connected link and readable attributes.
    default:
        return 1;
    }
}

// Gives the number of links written, at most capacity, and 0 for a missing road, a bad element
// number or an unavailable graph.
int findLinksOfRoadElement(CPFCRoad* road, int element, IDLinkGlobal_t* links, int capacity) {
    geometry::CPPOINT first{}, last{};
    if (!elementEnds(road, element, &first, &last)) return 0;
    return roadLinks(singletonGraph(), road, first, last, links, capacity);
}

int getRoadElementLinks(const kernel::SPObjectRef& ref, IDLinkGlobal_t* links, int capacity) {
    const CPSmartPtr<CPObject> object = fetchRoad(ref.id.value);
    CPFCRoad* road = asFCRoad(object.get());
    geometry::CPPOINT first{}, last{};
    if (road == nullptr || !elementEnds(road, static_cast<int>(ref.index), &first, &last)) return 0;
    data::CPRoadGraph* graph = singletonGraph();
    const int n = roadLinks(graph, road, first, last, links, capacity);
    // Past this line there are at least two links, which also proves that graph is not null, since
    // roadLinks gives 0 without one.
    if (n <= 1) return n;
    bool same = true;
    for (int i = 1; i < n; ++i) same = same && graph->getLinkLength(links[i]) == graph->getLinkLength(links[0]);
    if (same) return n;
    // Links of different lengths between the same two places: the element's own length tells them apart.
    double length = 0.0;
    if (!elementEnds(road, static_cast<int>(ref.index), &first, &last, &length)) return n;
    int chosen = graph->getLinkLength(links[0]);
    for (int i = 1; i < n; ++i) {
        // Picks the link length closest to the element's own. For links of 120, 300 and 120 and an
        // element measuring 118.6, the choice is 120.
        const int candidate = graph->getLinkLength(links[i]);
        if (std::abs(candidate - length) < std::abs(chosen - length)) chosen = candidate;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        // Packs the matching links to the front of the same array; kept never runs ahead of i, so
        // no unread entry is overwritten. In the example two links remain. Entries beyond the
        // returned count are leftovers.
        if (graph->getLinkLength(links[i]) == chosen) links[kept++] = links[i];
    }
    return kept;
}

IDLinkGlobal_t getRoadElementLink(const kernel::SPObjectRef& ref) {
    IDLinkGlobal_t link = 0;
    // With room for a single link the comparison of lengths is never reached, so this is the first
    // link that the graph reports. It stays 0 when there is none.
    getRoadElementLinks(ref, &link, 1);
    return link;
}

IDLinkGlobal_t getFirstLinkOfRoadElement(CPFCRoad* road, int element) {
    IDLinkGlobal_t link = 0;
    // Works on a road the caller already holds, so no fetch by id is needed; 0 again means no
    // link.
    findLinksOfRoadElement(road, element, &link, 1);
    return link;
}

kernel::SPObjectRef getLinkRoadElement(IDLinkGlobal_t link) { return getLinkRoadElement(link, nullptr); }

// The way back from a link to its element: the road comes from the graph, and the element is the
// one whose ends lie on the link's two nodes. An empty reference means that the link, its road or
// a fitting element could not be found, and elementKind is then 0.
kernel::SPObjectRef getLinkRoadElement(IDLinkGlobal_t link, int* elementKind) {
    if (elementKind != nullptr) *elementKind = 0;
    data::CPRoadGraph* graph = singletonGraph();
    if (graph == nullptr || link == 0) return {};
    geometry::CPPOINT end{}, start{};
    if (base::failed(graph->getNodePosition(graph->getEndNode(link), &end.x, &end.y)) ||
        base::failed(graph->getNodePosition(graph->getStartNode(link), &start.x, &start.y))) {
        return {};
    }
    const double length = graph->getLinkLength(link);
    const data::IDObject_t id = graph->getRoad(link);
    const CPSmartPtr<CPObject> object = fetchRoad(id);
    CPFCRoad* road = asFCRoad(object.get());
    if (road == nullptr) return {};
    int best = -1;
    double bestDifference = std::numeric_limits<float>::max();
    // The elements are measured in place on the road's line: most of them lie
    // elsewhere, and none needs a copy of its own. A stored road hands out its
    // point ranges at once rather than one call for each.
    CPK5FCRoadImpl* stored = asK5FCRoad(object.get());
    // The span points into the stored road, so object has to stay alive through the loop. It is
    // empty for other kinds of road, which are asked element by element.
    const std::span<const SPFCRoadElement> records =
        stored != nullptr ? stored->getElementRecords() : std::span<const SPFCRoadElement>();
    const int count = stored != nullptr ? static_cast<int>(records.size()) : road->getElementCount();
    const geometry::CPPolylineGeometry* line = road->getPolyline();
    for (int e = 0; e < count; ++e) {
        int a = 0, b = 0;
        if (stored != nullptr) {
            a = records[static_cast<std::size_t>(e)].firstPoint, b = records[static_cast<std::size_t>(e)].lastPoint;
        } else if (base::failed(road->getElementPointRange(e, &a, &b))) {
            continue;
        }
        if (line == nullptr || a < 0 || b < a || static_cast<std::uint32_t>(b) >= line->getPointCount()) continue;
        const geometry::CPPOINT first = line->getPoints()[a], last = line->getPoints()[b];
        // Either direction counts, because a link may run against the order of the line's points.
        // The coordinates have to be equal, not just close.
        if (!((first == end && last == start) || (first == start && last == end))) continue;
        // A link of length 0 offers nothing to compare, so the first element with the right ends
        // is taken.
        if (length == 0) {
            best = e;
            break;
        }
        const double elementLength = b == a ? 0.0 : geometry::polylineLength(line->getPoints() + a, b - a + 1);
        const double difference = std::abs(elementLength - length);
        // For a link of 250 and two fitting elements of 248.7 and 310, the differences are 1.3 and
        // 60, and the first is kept. On a tie the lower element number stays.
        if (difference < bestDifference) bestDifference = difference, best = e;
    }
    if (best < 0) return {};
    if (elementKind != nullptr) *elementKind = road->getElementKind(best);
    return kernel::SPObjectRef(id, static_cast<std::uint32_t>(best));
}

data::IDObject_t getLinkRoad(IDLinkGlobal_t link) {
    data::CPRoadGraph* graph = singletonGraph();
    return graph == nullptr || link == 0 ? data::kNullObjectId : graph->getRoad(link);
}

// Looks at all elements of the link's road, not just the link's own. False therefore rules the
// kind out, while true only means that it is possible, and an unreadable road gives true as well.
// The low three bits are compared, so kind has to be 0 to 7.
bool mayLinkElementHaveKind(IDLinkGlobal_t link, int kind) {
    const CPSmartPtr<CPObject> object = fetchRoad(getLinkRoad(link));
    CPFCRoad* road = asFCRoad(object.get());
    if (road == nullptr) return true;
    const int count = road->getElementCount();
    for (int e = 0; e < count; ++e)
        if ((road->getElementKind(e) & 7) == kind) return true;
    return false;
}

std::uint8_t getLinkRoadElementKinds(IDLinkGlobal_t link) {
    const CPSmartPtr<CPObject> object = fetchRoad(getLinkRoad(link));
    CPFCRoad* road = asFCRoad(object.get());
    // All bits set says that no kind can be ruled out, in line with the true that
    // mayLinkElementHaveKind gives for an unreadable road.
    if (road == nullptr) return 0xFF;
    std::uint8_t kinds = 0;
    const int count = road->getElementCount();
    // Each kind from 0 to 7 sets its own bit: elements of kinds 1 and 3 give 2 + 8 = 10. A road
    // without elements gives 0.
    for (int e = 0; e < count; ++e) kinds |= static_cast<std::uint8_t>(1u << (road->getElementKind(e) & 7));
    return kinds;
}

int isRoadElementClosedBothWays(CPFCRoad* road, int element) {
    IDLinkGlobal_t links[2] = {};
    // Room for two links is needed to notice a second one. Only an element with exactly one link
    // can be reported as closed, the same condition that isRoadElementUsable applies.
    if (findLinksOfRoadElement(road, element, links, 2) != 1) return 0;
    data::CPRoadGraph* graph = singletonGraph();
    std::uint8_t bytes[3] = {};
    SPLinkAttributes attributes{base::ByteView()};
    if (graph == nullptr || attributesOf(graph, links[0], bytes, attributes) == nullptr) return 0;
    return attributes.hasFlagBits3And4() ? 1 : 0;
}

}  // namespace features
