/*
 * Draws administrative units on the map and gives line, area and circle graphic objects typed
 * access to the kernel object they wrap. What a unit shows comes from presentation attributes
 * looked up by its feature code and the scale: the geometry pass takes border and fill, the label
 * pass takes the name with an optional symbol, and each part is drawn only at the level its
 * presentation belongs to. The outline is read anew from the kernel for each geometry or selection
 * drawing, while the bounding box is kept after the first request. A unit that is not to be drawn
 * is no error: the drawing methods answer S_OK.
 */
#include "mapview/gdb/shape_objects.h"

#include "features/admin_unit.h"
#include "geometry/point_geometry.h"
#include "mapview/gdb/draw_steps.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp.h"
#include "styling/draw_result.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mapview {

using base::CPSmartPtr;
using base::S_OK;

// The last argument ties a graphic class to the kernel class it wraps. The three shapes are
// abstract and descend from the spatial class; the administrative unit descends straight from the
// general graphic object class.
MAPVIEW_DEFINE_ABSTRACT_GRAPHIC_CLASS(CPGraphicLineObject, CPGraphicLineObjectClass,
                                      CPGraphicSpatialObject::CPGraphicSpatialObjectClass,
                                      data::CPLine::CPLineClass::instance())
MAPVIEW_DEFINE_ABSTRACT_GRAPHIC_CLASS(CPGraphicAreaObject, CPGraphicAreaObjectClass,
                                      CPGraphicSpatialObject::CPGraphicSpatialObjectClass,
                                      data::CPArea::CPAreaClass::instance())
MAPVIEW_DEFINE_ABSTRACT_GRAPHIC_CLASS(CPGraphicCircleObject, CPGraphicCircleObjectClass,
                                      CPGraphicSpatialObject::CPGraphicSpatialObjectClass,
                                      data::CPCircle::CPCircleClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicAdminUnitObject, CPGraphicAdminUnitObjectClass, CPGraphicObjectClass,
                             features::CPAdminUnit::CPAdminUnitClass::instance())

CPGraphicAggregateObject::CPGraphicAggregateObjectClass::CPGraphicAggregateObjectClass()
    : CPGraphicObjectClass(&CPGraphicObjectClass::instance()) {}

CPGraphicAggregateObject::CPGraphicAggregateObjectClass&
CPGraphicAggregateObject::CPGraphicAggregateObjectClass::instance() {
    // The descriptor is created on first use and never deleted, so references to it stay valid
    // even while other static objects are destroyed at exit.
    static auto* const descriptor = new CPGraphicAggregateObjectClass();
    return *descriptor;
}

// Success does not mean that there is an object: callers must test the pointer, which is set to
// null here, and not only the result.
HRESULT CPGraphicAggregateObject::CPGraphicAggregateObjectClass::createInstance(CPGraphicObject** out) const {
    if (out) *out = nullptr;
    return S_OK;
}

const data::CPObjectClass* CPGraphicAggregateObject::CPGraphicAggregateObjectClass::getObjectClass() const {
    return &data::CPAggregate::CPAggregateClass::instance();
}

namespace {

// The local smart pointer holds the kernel object while it is cast. The result is null when
// nothing is wrapped or the wrapped object is not a T, so callers have to test it.
template <class T>
CPSmartPtr<T> typed(CPGraphicObject& object) {
    const CPSmartPtr<data::CPObject> held = object.getObject();
    return CPSmartPtr<T>(dynamic_cast<T*>(held.get()));
}

// Presentation attributes of a unit's feature code.
constexpr std::size_t kUnitFont = 1;
constexpr std::size_t kUnitLabel = 2;
constexpr std::size_t kUnitFill = 3;
// Fill and border are the two attributes of the geometry pass. getPriorities, isGeometryVisible
// and drawGeometry all work with this pair, so a new geometry attribute has to be added to all
// three.
constexpr std::size_t kUnitBorder = 4;
constexpr std::size_t kUnitExtraLabel = 7;
// Preferred line style of a selected unit; drawSelection falls back to the border style when the
// profile has none.
constexpr std::uint16_t kUnitSelectionAttribute = 5;
// Length in char16_t units of the buffers for both the name and the description.
constexpr unsigned kUnitTextLength = 256;

// The unit's outline: all rings' points and their counts.
struct SPOutline {
    // The buffers are storage offered to the kernel; drawing code reads through the points and
    // rings pointers that getOutline sets. Keep the struct alive, and do not copy it, while those
    // pointers are in use.
    std::vector<base::CPPOINT> pointBuffer;
    std::vector<int> ringBuffer;
    const base::CPPOINT* points = nullptr;
    const int* rings = nullptr;
    int pointCount = 0;
    int ringCount = 0;
};

// Asks for the counts first, sizes the buffers by them, then fetches the data. False means that
// there is nothing to draw: a failed call, a count below one or a null pointer in the answer.
bool readOutline(features::CPAdminUnit& unit, SPOutline& out) {
    int points = 0, rings = 0;
    if (base::failed(unit.getOutlineCounts(&points, &rings)) || points < 1 || rings < 1) return false;
    out.pointBuffer.resize(points);
    out.ringBuffer.resize(rings);
    if (base::failed(unit.getOutline(out.pointBuffer.data(), out.ringBuffer.data(), &out.points, &out.rings,
                                     &out.pointCount, &out.ringCount)))
        return false;
    return out.points && out.rings && out.pointCount > 0;
}

// The unit's bounding box from the kernel (bottom, top, left, right).
bool unitBounds(features::CPAdminUnit& unit, SPDRect& out) {
    geometry::CPPointGeometry min, max;
    if (base::failed(unit.getBounds(&min, &max))) return false;
    // Reached only when the kernel gave both corners, so a failure leaves the caller's rectangle
    // as it was.
    out = rectBetween(min, max);
    return true;
}

}  // namespace

CPSmartPtr<data::CPLine> CPGraphicLineObject::getLine() { return typed<data::CPLine>(*this); }
CPSmartPtr<data::CPArea> CPGraphicAreaObject::getArea() { return typed<data::CPArea>(*this); }
CPSmartPtr<data::CPCircle> CPGraphicCircleObject::getCircle() { return typed<data::CPCircle>(*this); }

// ---- administrative units

CPGraphicAdminUnitObject::~CPGraphicAdminUnitObject() { delete m_pExtent; }

// Works on m_object as it stands, without the refresh that getObject brings. Null when nothing is
// wrapped, when the object is not an administrative unit or when its flag is not zero, so a single
// null test covers all three cases.
features::CPAdminUnit* CPGraphicAdminUnitObject::drawnUnit() {
    auto* unit = dynamic_cast<features::CPAdminUnit*>(m_object.get());
    return unit && unit->getFlag() == 0 ? unit : nullptr;
}

HRESULT CPGraphicAdminUnitObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    appendPriorities(cache, featureCode, scale, {kUnitFill, kUnitBorder}, out, count);
    return S_OK;
}

HRESULT CPGraphicAdminUnitObject::getLabelPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                     base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                     styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    appendPriorities(cache, featureCode, scale, {kUnitFont, kUnitLabel}, out, count);
    return S_OK;
}

const SPDRect* CPGraphicAdminUnitObject::getExtent() {
    if (m_pExtent) return m_pExtent;
    // The rectangle is allocated before the bounds are read, so the answer is never null. Without
    // a unit, or when its bounds cannot be read, the default rectangle is kept and returned from
    // then on. The flag tested by drawnUnit plays no part here.
    m_pExtent = new SPDRect();
    if (auto* unit = dynamic_cast<features::CPAdminUnit*>(m_object.get())) unitBounds(*unit, *m_pExtent);
    return m_pExtent;
}

// Halfway between the edges on both axes: left 10, right 30, bottom 0 and top 50 give the point
// (20, 25).
HRESULT CPGraphicAdminUnitObject::getAnchorPoint(const SPDRect& rect, SPDPoint* out) {
    if (!out) return base::E_POINTER;
    *out = SPDPoint(rect.left + (rect.right - rect.left) * 0.5, rect.bottom + (rect.top - rect.bottom) * 0.5);
    return S_OK;
}

bool CPGraphicAdminUnitObject::isVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                         styling::CPPresentationCache* cache) {
    return hasPresentation(cache, featureCode, scale);
}

bool CPGraphicAdminUnitObject::isGeometryVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                                 styling::CPPresentationCache* cache) {
    // One of the two attributes is enough, since drawGeometry draws border and fill independently
    // of each other.
    return hasAnyPresentation(cache, featureCode, scale, {kUnitFill, kUnitBorder});
}

bool CPGraphicAdminUnitObject::hasLabels(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                         styling::CPPresentationCache* cache) {
    return hasAnyPresentation(cache, featureCode, scale, {kUnitFont, kUnitLabel, kUnitExtraLabel});
}

HRESULT CPGraphicAdminUnitObject::drawGeometry(SPDrawContext* context) {
    features::CPAdminUnit* unit = drawnUnit();
    if (!context || !context->view || !unit) return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, unit->getFeatureCode(), context->scale)) return S_OK;
    SPOutline outline;
    if (!readOutline(*unit, outline)) return S_OK;
    // Map size of one pixel at this context; it is the tolerance for thinning the border, so that
    // detail too fine to be seen is not drawn.
    const double pixel = pixelSize(*context);
    CPGP* view = context->view;
    // Border and fill are tested against the level separately. When both belong to the same level,
    // the border is drawn before the fill.
    if (p.inPass(kUnitBorder, context->level)) {
        const std::int32_t style = p.glId(kUnitBorder);
        // The rings lie back to back in one point array. With counts 5 and 4, the first ring uses
        // points 0 to 4 and the second points 5 to 8.
        const base::CPPOINT* ring = outline.points;
        for (int r = 0; r < outline.ringCount; ++r) {
            forEachClippedPiece(*context, ring, outline.rings[r], context->rect,
                                [&](const base::CPPOINT* piece, int count) {
                                    const base::CPPOINT* thin = nullptr;
                                    const int kept = simplifyInto(*context, 2, piece, count, pixel, &thin);
                                    // A piece thinned to a single point has no line left to draw.
                                    if (kept > 1)
                                        base::ignoreResult(view->drawPolyline(context->dc, style, thin, kept, 0, 0, 0),
                                                           styling::kRedrawnNextFrame);
                                    return false;
                                });
            // The step uses the full count of the ring, not the clipped or thinned one; otherwise
            // the next ring would start at the wrong point.
            ring += outline.rings[r];
        }
    }
    if (p.inPass(kUnitFill, context->level))
        fillRings(*context, p.glId(kUnitFill), outline.points, outline.rings, outline.pointCount, outline.ringCount);
    return S_OK;
}

HRESULT CPGraphicAdminUnitObject::drawLabels(SPDrawContext* context) {
    features::CPAdminUnit* unit = drawnUnit();
    if (!context || !context->view || !unit) return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, unit->getFeatureCode(), context->scale)) return S_OK;
    // The font decides whether anything is drawn: without a font at this level, not even the
    // symbol appears.
    if (!p.inPass(kUnitFont, context->level)) return S_OK;
    SPDRect extent;
    if (!unitBounds(*unit, extent)) return S_OK;
    // The name goes to the middle of the whole unit, whatever part of it is in view.
    const SPDPoint point(extent.left + (extent.right - extent.left) / 2,
                         extent.bottom + (extent.top - extent.bottom) / 2);
    // The buffer starts zeroed, so a name that could not be read ends in the empty test below.
    char16_t name[kUnitTextLength] = {};
    base::ignoreResult(unit->getName(name, kUnitTextLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    if (name[0] == 0) return S_OK;
    CPGP* view = context->view;
    // Symbol and name go out in one call when the symbol belongs to this level too; otherwise the
    // name is drawn alone at the same point.
    if (p.inPass(kUnitLabel, context->level)) {
        base::ignoreResult(
            view->drawSymbolWithLabel(context->dc, false, false, p.glId(kUnitLabel), point, 0, p.glId(kUnitFont),
                                      getCharSet(), nullptr, true, false, false, nullptr, kLiteralText, name),
            styling::kRedrawnNextFrame);
    } else {
        base::ignoreResult(view->drawText(context->dc, p.glId(kUnitFont), getCharSet(), point, 0, nullptr, true, false,
                                          nullptr, kLiteralText, name),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

HRESULT CPGraphicAdminUnitObject::drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect,
                                             std::uint16_t featureCode, std::uint32_t scale) {
    // The sample is meant for a graphic object that wraps no unit; one with a unit draws nothing
    // here.
    if (m_object || !view || !dc) return S_OK;
    if (sampleOutOfScale(*this, featureCode, scale)) return S_OK;
    const std::int32_t line = profileGlId(*this, featureCode, kUnitBorder, scale);
    const std::int32_t pattern = profileGlId(*this, featureCode, kUnitFill, scale);
    if (line == 0 && pattern == 0) return S_OK;
    const double f = dc->isPrinting() ? 2.5 : 0.5;
    const double w = rect.right - rect.left;
    const double h = rect.top - rect.bottom;
    // Six corners of a made-up outline, the last equal to the first so that the polyline closes.
    // In a rectangle from (0, 0) to (100, 40) with f at 0.5 they are (0, 20), (50, 40), (100, 20),
    // (75, 0), (50, 20) and (0, 20).
    const SPDPoint shape[6] = {{rect.left, rect.bottom + f * h},
                               {rect.left + f * w, rect.top},
                               {rect.right, rect.top - f * h},
                               {rect.right - f * w / 2, rect.bottom},
                               {rect.right - f * w, rect.bottom + f * h},
                               {rect.left, rect.bottom + f * h}};
    // The fill comes first so that the border line drawn next stays on top of it.
    if (pattern != 0)
        base::ignoreResult(view->drawDPolygon(dc, kDefaultLineStyleId, pattern, shape, 6), styling::kRedrawnNextFrame);
    if (line != 0) base::ignoreResult(view->drawDPolyline(dc, line, shape, 6, 0, 0), styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicAdminUnitObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                                styling::CPPresentationCache*, const SPDRect&, const SPDPoint& anchor,
                                                SPDRect* calloutRect) {
    features::CPAdminUnit* unit = drawnUnit();
    if (!view || !unit) return S_OK;
    const std::uint16_t featureCode = unit->getFeatureCode();
    // The profile is asked with scale 0 and not the map's scale, which this method ignores. A
    // style still 0 after the fallback means no outline, but the callout is drawn all the same.
    std::int32_t style = profileGlId(*this, featureCode, kUnitSelectionAttribute, 0);
    if (style == 0) style = profileGlId(*this, featureCode, kUnitBorder, 0);
    SPOutline outline;
    if (style != 0 && readOutline(*unit, outline)) {
        // Rings are drawn whole here, neither clipped to the view nor thinned as in drawGeometry.
        const base::CPPOINT* ring = outline.points;
        for (int r = 0; r < outline.ringCount; ++r) {
            if (outline.rings[r] > 0)
                base::ignoreResult(view->drawPolyline(dc, style, ring, outline.rings[r], 0, 0, 0),
                                   styling::kRedrawnNextFrame);
            // Advancing outside the test keeps the position right for empty rings as well.
            ring += outline.rings[r];
        }
    }
    char16_t text[kUnitTextLength] = {};
    base::ignoreResult(unit->getDescription(text, kUnitTextLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // Without a description there is no callout, and calloutRect keeps the value the caller gave
    // it.
    if (text[0] != 0)
        base::ignoreResult(view->drawTextMarker(dc, getCharSet(), anchor, true, calloutRect, kLiteralText, text),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

}  // namespace mapview
