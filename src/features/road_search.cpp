#include "features/road_search.h"

#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/shapes.h"
#include "features/fc_road.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <limits>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;
using data::CPObject;

namespace {

constexpr double kStartHalfSizeMetres = 1000.0;
constexpr double kLastHalfSizeUnits = 50000.0;

/// One element met by a scan: the road, its element number and its line.
struct SPScannedElement {
    data::CPObject* road;
    int element;
    geometry::CPPolylineGeometry* polyline;
    int fileKind;
};

/// Walks the elements of the routing-level roads of the road layer in the
/// rectangle, in collection and element order.
template <class Visit>
void scanRoads(data::CPObjectCache& cache, const base::SPDRect& rect, Visit&& visit) {
    data::CPCollectionArray collections;
    if (base::failed(cache.getObjectsByLayer(kRoadLayerMask, rect, collections))) return;
    geometry::CPPolylineGeometry piece;
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        data::CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        data::registerCachedRegion(collection->getFileIndex(), collection->getRegionKey() & 0x7FFF);
        data::CPCache* source = cache.getCache(collection->getFileIndex());
        const int fileKind = source != nullptr ? source->getFileKind() : 0;
        int position = collection->getFirstPosition();
        while (position != 0) {
            CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&position, &object)) || !object) continue;
            CPFCRoad* road = asFCRoad(object.get());
            if (road == nullptr) continue;
            const int count = road->getElementCount();
            for (int element = 0; element < count; ++element) {
                if (base::failed(road->getElementPolyline(element, &piece))) continue;
                visit(SPScannedElement{object.get(), element, &piece, fileKind});
            }
        }
    }
}

kernel::SPObjectRef referenceOf(const SPScannedElement& element) {
    data::IDObject_t id = data::kNullObjectId;
    element.road->getId(&id);
    return kernel::SPObjectRef(id, static_cast<std::uint32_t>(element.element));
}

float distanceTo(int x, int y, const geometry::CPPolylineGeometry& polyline) {
    double distance = 0.0;
    if (base::failed(geometry::pointDistance(geometry::CPPointGeometry(x, y), polyline, &distance))) {
        return std::numeric_limits<float>::max();
    }
    return static_cast<float>(distance);
}

base::SPDRect squareAround(double x, double y, double h) {
    base::SPDRect rect;
    rect.set(x - h, y + h, x + h, y - h);
    return rect;
}

}  // namespace

geometry::SPMinMaxRect lineBounds(const geometry::CPPolylineGeometry& line) {
    geometry::SPMinMaxRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const geometry::CPPOINT* points = line.getPoints();
    for (std::uint32_t i = 0; i < line.getPointCount(); ++i) {
        box.minX = std::min(box.minX, points[i].x), box.maxX = std::max(box.maxX, points[i].x);
        box.minY = std::min(box.minY, points[i].y), box.maxY = std::max(box.maxY, points[i].y);
    }
    return box;
}

double boxDistanceSquared(const geometry::SPMinMaxRect& box, int x, int y) {
    const double dx = std::max({0.0, double(box.minX) - x, double(x) - box.maxX});
    const double dy = std::max({0.0, double(box.minY) - y, double(y) - box.maxY});
    return (dx * dx + dy * dy) * (1.0 - 1e-5);
}

HRESULT findNearestRoadElement(int x, int y, kernel::SPObjectRef* out, geometry::CPPOINT* point, int filter) {
    if (out == nullptr) return E_INVALIDARG;
    *out = kernel::SPObjectRef();
    if (filter != kAccessAny) return E_INVALIDARG;
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;

    const double start = cache->metersToUnits(kStartHalfSizeMetres);
    double h = start, step = start;
    float best = std::numeric_limits<float>::max();
    CPSmartPtr<CPObject> bestRoad;
    int bestElement = -1;
    for (;;) {
        const float limit = static_cast<float>(h);
        scanRoads(*cache, squareAround(x, y, h), [&](const SPScannedElement& element) {
            if (element.fileKind != 0) return;
            // A line whose box lies beyond the limit or the best so far cannot win.
            const double bound = std::min<double>(limit, best);
            if (boxDistanceSquared(lineBounds(*element.polyline), x, y) >= bound * bound) return;
            const float distance = distanceTo(x, y, *element.polyline);
            if (!(distance < limit) || !(distance < best)) return;
            best = distance;
            *out = referenceOf(element);
            bestRoad = element.road;
            bestElement = element.element;
        });
        if (h > kLastHalfSizeUnits || bestRoad) break;
        h += step;
        step *= 2;
    }
    if (!bestRoad) return E_FAIL;
    geometry::CPPolylineGeometry line;
    if (point != nullptr && base::succeeded(asFCRoad(bestRoad.get())->getElementPolyline(bestElement, &line))) {
        geometry::CPPointGeometry nearest;
        const geometry::CPPointGeometry from(x, y);
        if (base::succeeded(line.getNearestPoint(&from, &nearest))) *point = *nearest.getPoint();
    }
    return S_OK;
}

HRESULT findRoadElementsNear(const base::SPDPoint& point, double radiusMetres, base::CPArray<kernel::SPObjectRef>& refs,
                             base::CPArray<float>& distances, int filter) {
    if (filter != kAccessAny) return E_INVALIDARG;
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return S_OK;
    const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
    const double h = cache->metersToUnits(radiusMetres);
    const float limit = static_cast<float>(h);
    scanRoads(*cache, squareAround(x, y, h), [&](const SPScannedElement& element) {
        const float distance = distanceTo(x, y, *element.polyline);
        if (!(distance <= limit)) return;
        const kernel::SPObjectRef ref = referenceOf(element);
        for (std::uint32_t i = 0; i < refs.getSize(); ++i) {
            if (refs[i] == ref) return;
        }
        refs.add(ref);
        distances.add(distance);
    });
    return S_OK;
}

HRESULT findRoadElementsInRect(const base::SPDRect& rect, base::CPArray<kernel::SPObjectRef>& refs, int filter) {
    if (filter != kAccessAny) return E_INVALIDARG;
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return S_OK;
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
    base::SPDRect normal;
    normal.set(left, top, right, bottom);
    scanRoads(*cache, normal, [&](const SPScannedElement& element) {
        geometry::CPPointGeometry min, max;
        if (base::failed(element.polyline->getBounds(&min, &max))) return;
        const auto lo = *min.getPoint(), hi = *max.getPoint();
        if (hi.x < left || lo.x > right || hi.y < bottom || lo.y > top) return;
        refs.add(referenceOf(element));
    });
    return S_OK;
}

}  // namespace features
