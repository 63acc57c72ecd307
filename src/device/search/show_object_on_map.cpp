#include "device/search/show_object_on_map.h"

#include "data/object_cache.h"
#include "device/engine3d/map_window.h"
#include "device/search/search_page.h"
#include "device/ui/page_view.h"
#include "features/drawing_objects.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/road_brunnel.h"
#include "geometry/point_geometry.h"
#include "search/qsi_searcher.h"

#include <cmath>

namespace device {

using base::SPDPoint;
using base::SPDRect;

namespace {

constexpr double kPointMarginMetres = 100.0;
constexpr double kWidening = 1.5;

int classOf(data::CPObject& object) {
    const data::CPObjectClass* c = object.getClass();
    return c ? c->getClassId() : 0;
}

bool boundsOf(data::CPObject& object, SPDRect& rect) {
    auto* spatial = dynamic_cast<data::CPSpatialObject*>(objectAs<data::CPObject>(&object, data::kClassSpatialObject));
    if (!spatial) return false;
    geometry::CPPointGeometry low, high;
    if (base::failed(spatial->getBounds(&low, &high))) return false;
    const int x0 = low.x(), y0 = low.y(), x1 = high.x(), y1 = high.y();
    rect = SPDRect(SPDPoint(x0, y0), SPDPoint(x1, y1));
    return true;
}

bool isPoint(const SPDRect& r) { return r.left == r.right && r.bottom == r.top; }

/// Sets the view so that the rectangle (map units) fills it with some room around; a single point is seen with
/// 100 m on every side.
void showRect(SPDRect rect, IPObjectMapView& view) {
    if (isPoint(rect)) {
        const double margin = metresToMapUnits(1.0) * kPointMarginMetres;
        rect.inflate(margin, margin);
    }
    const double cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
    const double hw = (rect.right - rect.left) / 2 * kWidening, hh = (rect.top - rect.bottom) / 2 * kWidening;
    rect = SPDRect(SPDPoint(cx - hw, cy - hh), SPDPoint(cx + hw, cy + hh));
    std::int32_t scale = view.scaleForRect(rect);
    if (scale < view.getMinScale()) scale = view.getMinScale();
    view.setScaleAndCentre(scale, cx, cy);
}

}  // namespace

bool getObjectRect(data::CPObject& object, SPDRect& rect) {
    rect = SPDRect();
    switch (classOf(object)) {
    case features::kClassRoad:
    case features::kClassRoadBrunnel: {
        // A road is seen with as much again on every side:
        //     +-----------+
        //     |   +---+   |
        //     |   |###|   |   three times its width and height
        //     |   +---+   |
        //     +-----------+
        if (!boundsOf(object, rect)) return false;
        const double w = std::fabs(rect.right - rect.left), h = std::fabs(rect.top - rect.bottom);
        rect.inflate(w, h);
        return true;
    }
    case features::kClassDrawingName: {
        base::CPSmartPtr<data::CPObject> named;
        auto* name = dynamic_cast<features::CPDrawingName*>(&object);
        // Without the drawing object the rectangle stays all 0, and the view does not move.
        if (name && base::succeeded(name->getFirstNamedObject(&named)) && named) boundsOf(*named, rect);
        return true;
    }
    default:
        return boundsOf(object, rect);
    }
}

void showObjectOnMap(const base::CPSmartPtr<data::CPObject>& object, IPObjectMapView& view) {
    if (!object) return;
    SPDRect rect;
    if (!getObjectRect(*object, rect)) {
        // Another kind of object: its searchable geometry, at a fixed scale on its upper-left corner.
        auto* searchable = objectAs<features::IPSearchable>(object.get(), features::kClassSearchable);
        geometry::CPGeometry* shape = searchable ? searchable->getSearchGeometry() : nullptr;
        geometry::CPPointGeometry low, high;
        if (!shape || base::failed(shape->getBounds(&low, &high))) return;
        int x = 0, y = 0;
        base::ignoreResult(
            low.getX(&x),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            high.getY(&y),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        view.setScaleAndCentre(kPointObjectScale, x, y);
        return;
    }
    if (rect.left == 0 && rect.right == 0 && rect.bottom == 0 && rect.top == 0) return;
    if (isPoint(rect) && classOf(*object) == features::kClassPOI) {
        if (const std::int32_t scale = view.getSinglePointScale(); scale != 0) {
            view.setScaleAndCentre(scale, rect.left, rect.bottom);
            return;
        }
    }
    showRect(rect, view);
}

void showPointOnMap(double x, double y, IPObjectMapView& view) {
    showRect(SPDRect(SPDPoint(x, y), SPDPoint(x, y)), view);
}

void refreshMapDocument() {
    CPMapDocument* document = existingMapDocument();
    if (!document) return;
    document->setUpdateNeeded(true);
    // A refresh held back while the map's layers are hidden comes with the next paint that shows them.
    if (base::failed(document->refreshWindows())) return;
}

}  // namespace device
