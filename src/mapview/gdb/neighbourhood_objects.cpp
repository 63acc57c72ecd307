/*
 * Draws routing neighbourhoods as overlays, with one drawGeometry for each kind of area. Each
 * drawing first asks visibleNeighbourhood for the wrapped data and succeeds without drawing when
 * that is missing or hidden. It then reads the shape and hands it to the view in the shared
 * neighbourhood pattern. The road version also borrows the route's line style from the library, so
 * it has to save, change, use and restore that style in this order.
 */
#include "mapview/gdb/neighbourhood_objects.h"

#include "geometry/primitives/clip.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/view/gp.h"
#include "routing/areas/neighbourhood.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_types.h"
#include "styling/pdc.h"

#include <cmath>
#include <vector>

namespace mapview {

using base::E_FAIL;
using base::S_OK;

// The parent named here is CPGraphicObjectClass, although the C++ base is
// CPGraphicNeighbourhoodBase, because that base declares no class object of its own. The last
// argument is the routing type that drawGeometry casts to.
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicPointNeighbourhood, CPGraphicPointNeighbourhoodClass, CPGraphicObjectClass,
                             routing::CPPointNeighbourhood::CPPointNeighbourhoodClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicLineNeighbourhood, CPGraphicLineNeighbourhoodClass, CPGraphicObjectClass,
                             routing::CPLineNeighbourhood::CPLineNeighbourhoodClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicRoadNeighbourhood, CPGraphicRoadNeighbourhoodClass, CPGraphicObjectClass,
                             routing::CPRoadNeighbourhood::CPRoadNeighbourhoodClass::instance())

namespace {

constexpr std::int32_t kPattern = styling::kIdDefPatternNeighbourhood;
// This style belongs to the library, not to one drawing, so whatever the road band changes in it
// must be put back.
constexpr std::int32_t kRouteLine = styling::kIdDefRouteLine;
/// The route band's lines are clipped to the view widened by this share on every side.
constexpr double kClipMargin = 0.2;

const SPDRect kNoExtent{};

/// The wrapped neighbourhood of the kind when it is there and visible, else null.
template <class T>
T* visibleNeighbourhood(const base::CPSmartPtr<data::CPObject>& object) {
    auto* n = dynamic_cast<T*>(object.get());
    return (n && n->isVisible()) ? n : nullptr;
}

/// Starts the translucent drawing in the pattern's colour; a batch under way is left as it is.
void beginTranslucent(styling::CPGL* library, styling::CPDC* dc) {
    styling::CPGLObject* object = nullptr;
    if (!library || base::failed(library->getObject(kPattern, object)) || !object) return;
    auto* pattern = dynamic_cast<styling::CPGLPatternTransparent*>(object);
    // The colour comes from the base style class and needs no cast. A style that is not a
    // transparent pattern gets alpha 255, which is fully opaque.
    base::ignoreResult(library->beginAlphaBatch(dc, object->getColor(), pattern ? pattern->getAlpha() : 255),
                       styling::kRedrawnNextFrame);
}

/// The circle's centre and radius; false when either cannot be read.
bool readCircle(const geometry::CPCircleGeometry& circle, SPDPoint& centre, int& radius) {
    int x = 0, y = 0;
    if (base::failed(circle.getCentre(&x, &y)) || base::failed(circle.getRadius(&radius))) return false;
    centre = SPDPoint(static_cast<double>(x), static_cast<double>(y));
    return true;
}

}  // namespace

// The answer is never null: a missing object, a failed read and a missing rectangle all give the
// address of the static kNoExtent, which outlives the call.
const SPDRect* CPGraphicNeighbourhoodBase::getExtent() {
    auto* n = dynamic_cast<routing::CPNeighbourhood*>(peekObject());
    base::SPDRect* rect = nullptr;
    if (!n || base::failed(n->getBoundingRect(&rect)) || !rect) return &kNoExtent;
    return rect;
}

// The data is examined before the context, so a hidden neighbourhood succeeds even with a null
// context. A circle that cannot be read is an error, while a radius of 0 counts as nothing to
// draw.
HRESULT CPGraphicPointNeighbourhood::drawGeometry(SPDrawContext* context) {
    const auto object = getObject();
    auto* n = visibleNeighbourhood<routing::CPPointNeighbourhood>(object);
    if (!n || !n->getCircle()) return S_OK;
    SPDPoint centre;
    int radius = 0;
    if (!readCircle(*n->getCircle(), centre, radius)) return E_FAIL;
    if (radius == 0) return S_OK;
    if (!context || !context->view) return E_FAIL;
    beginTranslucent(context->view->getGL(), context->dc);
    base::ignoreResult(context->view->drawCircle(context->dc, 0, kPattern, centre, static_cast<double>(radius)),
                       styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicLineNeighbourhood::drawGeometry(SPDrawContext* context) {
    const auto object = getObject();
    auto* n = visibleNeighbourhood<routing::CPLineNeighbourhood>(object);
    if (!n || !n->getGeometry()) return S_OK;
    if (!context || !context->view) return E_FAIL;
    geometry::CPPolygonGeometry polygon;
    // Only the ring at index 0 is filled, so further rings of the outline have no effect. Its
    // class id is tested before the static_cast, which makes no check of its own.
    if (base::failed(n->getGeometry()->getOutlinePolygon(&polygon))) return E_FAIL;
    geometry::CPGeometry* ring = nullptr;
    const int first = 0;
    if (base::failed(polygon.getRing(&ring, &first)) || !ring || ring->getClassId() != geometry::kClassPolyline)
        return E_FAIL;
    const auto* line = static_cast<geometry::CPPolylineGeometry*>(ring);
    if (line->getPointCount() == 0) return E_FAIL;
    std::vector<SPDPoint> points;
    // The last point of the ring is left out, so a ring of 5 points gives 4 corners. Comparing i +
    // 1 avoids subtracting from an unsigned count.
    for (std::uint32_t i = 0; i + 1 < line->getPointCount(); ++i)
        points.emplace_back(static_cast<double>(line->at(i).x), static_cast<double>(line->at(i).y));
    base::ignoreResult(
        context->view->drawDPolygon(context->dc, 0, kPattern, points.data(), static_cast<std::int32_t>(points.size())),
        styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicRoadNeighbourhood::drawGeometry(SPDrawContext* context) {
    const auto object = getObject();
    auto* n = visibleNeighbourhood<routing::CPRoadNeighbourhood>(object);
    if (!n || !n->areWidthsSet()) return S_OK;
    if (!context || !context->view) return E_FAIL;
    CPGP* view = context->view;
    // The style is changed in the library the view draws with.
    styling::CPGL* library = view->getGL() ? view->getGL() : styling::getGL();
    if (!library) return S_OK;
    styling::CPGLObject* patternObject = nullptr;
    styling::CPGLObject* lineObject = nullptr;
    base::ignoreResult(library->getObject(kPattern, patternObject),
                       "a style missing from the library leaves the pointer null, which the lines below test");
    base::ignoreResult(library->getObject(kRouteLine, lineObject),
                       "a style missing from the library leaves the pointer null, which the lines below test");
    // A missing style and a style of another kind both end as null here. The band is then skipped,
    // but the discs at the end are still drawn.
    auto* pattern = dynamic_cast<styling::CPGLPatternTransparent*>(patternObject);
    auto* line = dynamic_cast<styling::CPGLLSTransparent*>(lineObject);

    const int w = n->getLineWidth();
    if (line && pattern) {
        // The route's own line style draws the band for the length of this drawing.
        const std::int32_t savedWidth = line->getWidth();
        const std::uint16_t savedColour = line->getColorIndex();
        const std::uint8_t savedAlpha = line->getAlpha();
        // From here until the saved values are set again nothing may leave the method, or the
        // route would keep the band's look. The returns inside the walk leave only the lambda.
        line->setColorIndex(pattern->getColorIndex());
        line->setAlpha(pattern->getAlpha());
        const auto& transform = view->getTransform();
        const auto a = transform.mapToScreen(SPDPoint(0.0, 0.0));
        // The band is 2 * w map units wide. Two points that far apart in x are mapped to the
        // screen and their distance is the width: with w = 50 and half a pixel to the unit, 100
        // units become 50 pixels.
        const auto b = transform.mapToScreen(SPDPoint(2.0 * w, 2.0 * w));
        const std::int32_t pixels = std::abs(b.x - a.x);
        line->setWidth(context->dc ? context->dc->pixelsToHimetric(pixels) : pixels);
        base::ignoreResult(line->release(), "teardown: nothing is left to undo when letting go fails");
        auto* lineNeighbourhood = n->getLine();
        geometry::CPGeometryCollection* lines = nullptr;
        if (w != 0 && lineNeighbourhood && lineNeighbourhood->getGeometry() &&
            base::succeeded(lineNeighbourhood->getGeometry()->getLines(&lines)) && lines) {
            // The absolute width and height keep the margin positive whichever way the axes run. A
            // view of 1000 by 600 gains 200 at left and right and 120 at top and bottom, which
            // keeps the cut ends of the band away from the edge.
            base::SPDRect clip = context->rect;
            clip.inflate(kClipMargin * std::fabs(clip.right - clip.left),
                         kClipMargin * std::fabs(clip.top - clip.bottom));
            base::ignoreResult(lines->forEach([&](geometry::CPGeometry* g) {
                if (g->getClassId() != geometry::kClassPolyline) return S_OK;
                const auto* route = static_cast<geometry::CPPolylineGeometry*>(g);
                const int count = static_cast<int>(route->getPointCount());
                // A rectangle leaves at most one piece of each segment, and count points make
                // count - 1 segments. Ten points thus give at most 9 pieces with 18 end points,
                // which fits in the 20 places asked for.
                base::CPPOINT* pieces = context->getPointBuffer(0, 2 * count);
                std::int32_t* counts = context->getIntBuffer(0, 2 * count);
                int outPoints = 0, outParts = 0;
                if (!pieces || !counts ||
                    base::failed(geometry::clipPolylineToRect(route->getPoints(), count, pieces, counts, &outPoints,
                                                              &outParts, clip)))
                    return S_OK;
                const base::CPPOINT* at = pieces;
                // The pieces lie one after another in a single buffer. With counts of 4 and 3, the
                // first starts at index 0 and the second at index 4.
                for (int part = 0; part < outParts; ++part) {
                    base::ignoreResult(view->drawPolyline(context->dc, kRouteLine, at, counts[part], 0, 0, 0),
                                       styling::kRedrawnNextFrame);
                    at += counts[part];
                }
                return S_OK;
            }),
                               "each step answers success, so the walk does too");
        }
        line->setWidth(savedWidth);
        line->setColorIndex(savedColour);
        line->setAlpha(savedAlpha);
        base::ignoreResult(line->release(), "teardown: nothing is left to undo when letting go fails");
    }
    // The discs do not depend on the band and are drawn after it. A stop without a usable circle
    // is passed over and the others still appear.
    for (int i = 0; i < n->getPointCount(); ++i) {
        auto* point = n->getPoint(i);
        SPDPoint centre;
        int radius = 0;
        if (!point || !point->getCircle() || !readCircle(*point->getCircle(), centre, radius) || radius == 0) continue;
        base::ignoreResult(view->drawCircle(context->dc, 0, kPattern, centre, static_cast<double>(radius)),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

// The fallback applies when the base class added nothing, which shows in an unchanged count. With
// 3 entries before and after the call, index 3 receives the fallback and the count becomes 4. The
// base class's result is returned either way.
HRESULT CPGraphicRoadNeighbourhood::getPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                                  base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                  styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    const std::int32_t before = count ? *count : 0;
    const HRESULT hr = CPGraphicObject::getPriorities(database, scale, out, count, cache, featureCode);
    if (out && count && *count == before) {
        out->setAtGrow(static_cast<std::uint32_t>(*count), kRoadNeighbourhoodPriority);
        ++*count;
    }
    return hr;
}

HRESULT registerNeighbourhoodGraphicClasses(CPGraphicDatabaseManager* manager) {
    if (!manager) return E_FAIL;
    // The casts give the braced list one element type, without which the loop could not deduce it.
    // The single registrations do not affect the answer.
    for (const CPGraphicObjectClass* c :
         {static_cast<const CPGraphicObjectClass*>(
              &CPGraphicPointNeighbourhood::CPGraphicPointNeighbourhoodClass::instance()),
          static_cast<const CPGraphicObjectClass*>(
              &CPGraphicLineNeighbourhood::CPGraphicLineNeighbourhoodClass::instance()),
          static_cast<const CPGraphicObjectClass*>(
              &CPGraphicRoadNeighbourhood::CPGraphicRoadNeighbourhoodClass::instance())})
        base::ignoreResult(manager->registerObjectClass({c, kClassGenericGraphicDatabase}),
                           "fails only for a missing class");
    return S_OK;
}

}  // namespace mapview
