/*
 * Draws lines, areas and circles of the drawing feature classes, and places their names on or
 * inside them. The getPriorities methods report the priorities of an object's attributes, and
 * drawGeometry or drawLabels then fetches the presentation for the feature code and scale, reads
 * the shape, clips and thins it, and hands it to the view. An object without m_object serves as a
 * legend sample: drawSample works only in that state, while the drawing methods do nothing in it.
 * Names have no geometry here; drawLabels walks the named parts and stops at the first that
 * accepts the text. Work arrays come partly from numbered scratch slots of the context, so a slot
 * must not be refilled while its points are in use.
 */
#include "mapview/gdb/drawing_graphic_objects.h"

#include "data/region_usage.h"
#include "features/drawing_objects.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/circle_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/point_arrays.h"
#include "geometry/primitives/simplify.h"
#include "mapview/gdb/draw_steps.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp.h"
#include "mapview/window/out_reduction.h"
#include "styling/draw_result.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mapview {

using base::CPPOINT;
using base::S_OK;

// Each use lists the graphic class, its class object, the class object of the parent, and the
// features class whose objects it draws. The first three have a shape class as parent, the name
// class has the general spatial one.
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicDrawingLineObject, CPGraphicDrawingLineObjectClass,
                             CPGraphicLineObject::CPGraphicLineObjectClass,
                             features::CPDrawingLine::CPDrawingLineClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicDrawingAreaObject, CPGraphicDrawingAreaObjectClass,
                             CPGraphicAreaObject::CPGraphicAreaObjectClass,
                             features::CPDrawingArea::CPDrawingAreaClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicDrawingCircleObject, CPGraphicDrawingCircleObjectClass,
                             CPGraphicCircleObject::CPGraphicCircleObjectClass,
                             features::CPDrawingCircle::CPDrawingCircleClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicDrawingNameObject, CPGraphicDrawingNameObjectClass,
                             CPGraphicSpatialObject::CPGraphicSpatialObjectClass,
                             features::CPDrawingName::CPDrawingNameClass::instance())

namespace {

// Clears the top bit of a 16-bit feature code, so 0x8123 becomes 0x0123; drawLabels retries with
// the result when the full code has no presentation.
constexpr std::uint16_t kCodeMask = 0x7FFF;
// Names of code c follow the visibility of drawings of code c - 500.
constexpr std::uint16_t kNameCodeOffset = 500;
// Areas smaller than this many pixels are not drawn.
constexpr double kMinAreaPixels = 5.0;
// Lengths of the text buffers in char16_t units; the buffers live on the stack and start zeroed,
// so a text that was not read is empty.
constexpr unsigned kNameLength = 256;
constexpr unsigned kDescriptionLength = 1024;
// The offsets in placeNameBySkeleton use the fixed numbers 5 and 11, which fit ten cuts: j - 5
// runs from -5 to 4. Changing this count alone would shift the cuts to one side.
constexpr int kSkeletonCuts = 10;
// Scratch slots of the shapes read here (the clipping steps use 0 to 3).
constexpr int kShapeSlot = 4;
// Receives the thinned copy of one clipped piece at a time. The next piece reuses it, so the copy
// has to be drawn before the piece handler returns.
constexpr int kThinSlot = 2;

// A failed query gives a default-built rectangle instead of an error, so callers go on with that
// value.
SPDRect boundsOf(data::CPSpatialObject& object) {
    geometry::CPPointGeometry min, max;
    if (base::failed(object.getBounds(&min, &max))) return SPDRect();
    return rectBetween(min, max);
}

SPDRect boundsOf(const geometry::CPGeometry& g) {
    geometry::CPPointGeometry min, max;
    if (base::failed(g.getBounds(&min, &max))) return SPDRect();
    return rectBetween(min, max);
}

// The line's points, in place or in a scratch buffer of the context.
int linePoints(SPDrawContext& context, data::CPLine& line, const CPPOINT** out) {
    // The buffer is only an offer: getPoints sets `out` to where the points really are, so callers
    // must read through `out`. The result holds until kShapeSlot is requested again. Every failure
    // answers 0, and callers then walk a line of no points.
    int count = 0;
    if (base::failed(line.getPointCount(&count)) || count < 1) return 0;
    CPPOINT* buffer = context.getPointBuffer(kShapeSlot, count);
    if (!buffer) return 0;
    int read = 0;
    if (base::failed(line.getPoints(buffer, out, &read)) || !*out) return 0;
    return read;
}

// The area's rings, read into the caller's vectors.
bool areaRings(data::CPArea& area, std::vector<CPPOINT>& points, std::vector<int>& counts) {
    // The first counts size the buffers, and getRawGeometry then reports the pointers and counts
    // that apply, which may refer to these local buffers or to memory elsewhere. Copying into the
    // caller's vectors keeps the rings valid after the return. When the answer is false, both
    // vectors are as the caller passed them.
    int pointCount = 0, ringCount = 0;
    if (base::failed(area.getCounts(&pointCount, &ringCount)) || pointCount < 1 || ringCount < 1) return false;
    std::vector<CPPOINT> pointBuffer(pointCount);
    std::vector<int> ringBuffer(ringCount);
    const CPPOINT* at = nullptr;
    const int* rings = nullptr;
    if (base::failed(
            area.getRawGeometry(pointBuffer.data(), ringBuffer.data(), &at, &rings, &pointCount, &ringCount)) ||
        !at || !rings || pointCount < 1)
        return false;
    points.assign(at, at + pointCount);
    counts.assign(rings, rings + ringCount);
    return true;
}

// Refuses null, shapes other than polylines, and lines of one point. midPointOf and the chord code
// rely on this, because they need a first and a last point.
bool isLinePiece(geometry::CPGeometry* g) {
    return g && g->getGeometryType() == geometry::kClassPolyline &&
           static_cast<geometry::CPPolylineGeometry*>(g)->getPointCount() >= 2;
}

// The polyline pieces of what a segment has in common with the polygon.
std::vector<geometry::CPPolylineGeometry*> segmentPieces(const geometry::CPPolygonGeometry& polygon, CPPOINT a,
                                                         CPPOINT b, geometry::CPGeometryCollection& common) {
    // The returned pointers come out of `common`, which is why the caller supplies it and must
    // keep it alive while it uses the pieces. An intersection that fails gives an empty list, the
    // same as a segment that misses the polygon.
    CPPOINT ends[2] = {a, b};
    geometry::CPPolylineGeometry segment(2, ends, 1);
    std::vector<geometry::CPPolylineGeometry*> pieces;
    if (base::failed(geometry::CPGeomCalculator::intersection(&polygon, &segment, &common))) return pieces;
    int count = 0;
    base::ignoreResult(common.getGeometryCount(&count), "a count into a local, which cannot fail");
    for (int i = 0; i < count; ++i) {
        geometry::CPGeometry* g = nullptr;
        base::ignoreResult(
            common.getGeometry(&g, &i),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        if (isLinePiece(g)) pieces.push_back(static_cast<geometry::CPPolylineGeometry*>(g));
    }
    return pieces;
}

CPPOINT midPointOf(const geometry::CPPolylineGeometry& line) {
    CPPOINT m;
    base::ignoreResult(geometry::polylineMidPoint(line.getPoints(), static_cast<int>(line.getPointCount()), &m),
                       "only line pieces of at least two points come here, and their middle is always found");
    return m;
}

// The chord of a line (last point minus first) centred on a point.
void centredChord(const CPPOINT& first, const CPPOINT& last, const CPPOINT& m, CPPOINT out[2]) {
    // The second end is computed from the first plus the full difference, not from m plus half, so
    // integer division cannot shorten the chord. From (0,0) to (7,4) centred on (100,50): the
    // halves are 3 and 2, giving (97,48) and (104,52), still 7 by 4.
    const std::int32_t dx = last.x - first.x;
    const std::int32_t dy = last.y - first.y;
    out[0] = CPPOINT{m.x - dx / 2, m.y - dy / 2};
    out[1] = CPPOINT{out[0].x + dx, out[0].y + dy};
}

// A drawing-name text along points, with the drawing-name label kind.
HRESULT nameAlong(SPDrawContext& context, std::int32_t font, std::uint8_t charset, const CPPOINT* points, int count,
                  const char16_t* text) {
    // The label kind is state of the view, so it is put back before the result is returned, on
    // failure as on success; texts drawn later would otherwise carry the drawing-name kind.
    // Callers make sure that the view is not null.
    context.view->setLabelKind(kLabelDrawingName);
    const HRESULT hr =
        context.view->drawTextAlongPath(context.dc, font, charset, points, count, true, kLiteralText, text);
    context.view->setLabelKind(kLabelNone);
    return hr;
}

}  // namespace

// ---- what drawing lines, areas and circles share

template <class Base>
bool CPGraphicDrawingShapeObject<Base>::isVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                                  styling::CPPresentationCache* cache) {
    // Visibility depends on the presentation cache alone; neither the database nor the object's
    // data is consulted, so this also works for samples.
    return hasPresentation(cache, featureCode, scale);
}

// Marks the selected shape with a fixed symbol at the anchor. The shape itself is not redrawn, so
// the answer is the same for lines, areas and circles, and calloutRect is passed on to the view's
// symbol call.
template <class Base>
HRESULT CPGraphicDrawingShapeObject<Base>::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                                         styling::CPPresentationCache*, const SPDRect&,
                                                         const SPDPoint& anchor, SPDRect* calloutRect) {
    if (!view) return S_OK;
    return view->drawSymbol(dc, false, false, kSelectedRoadSymbolId, anchor, 0, true, true, calloutRect, nullptr);
}

// The member bodies stand in this source file, so they are generated here for the three bases in
// use. The lines must follow the definitions above, and a further base needs its own line or its
// users will not link.
template class CPGraphicDrawingShapeObject<CPGraphicLineObject>;
template class CPGraphicDrawingShapeObject<CPGraphicAreaObject>;
template class CPGraphicDrawingShapeObject<CPGraphicCircleObject>;

// ---- drawing lines

HRESULT CPGraphicDrawingLineObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                  base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                  styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // A code without presentation at this scale adds no priority and still answers success.
    // Attribute 0 is the one that drawGeometry tests against the pass.
    CPPresentationSet p;
    if (p.fetch(cache, featureCode, scale)) p.appendPriority(0, out, count);
    return S_OK;
}

// Draws the line if attribute 0 belongs to the pass of context->level. The cast gives null both
// for an object without data and for data of another type, and either ends the call with success.
HRESULT CPGraphicDrawingLineObject::drawGeometry(SPDrawContext* context) {
    auto* line = dynamic_cast<data::CPLine*>(m_object.get());
    if (!context || !context->view || !line) return S_OK;
    const std::uint16_t featureCode = line->getFeatureCode();
    CPPresentationSet p;
    if (!p.fetch(context->presentations, featureCode, context->scale) || !p.inPass(0, context->level)) return S_OK;
    const CPPOINT* points = nullptr;
    const int count = linePoints(*context, *line, &points);
    const double pixel = pixelSize(*context);
    const std::int32_t style = p.glId(0);
    // Each piece inside the view is drawn by itself, so a line that leaves the rectangle and comes
    // back is not joined across the gap. Both exits of the handler answer false, because true
    // would end the walk before the remaining pieces.
    forEachClippedPiece(*context, points, count, context->rect, [&](const CPPOINT* piece, int n) {
        // Lines of this code keep all the points of the clipped piece; the others are thinned to
        // one pixel.
        if (featureCode == kUnsimplifiedLineCode) {
            if (n > 1)
                base::ignoreResult(context->view->drawPolyline(context->dc, style, piece, n, 0, 0, 0),
                                   styling::kRedrawnNextFrame);
            return false;
        }
        const CPPOINT* thin = nullptr;
        const int kept = simplifyInto(*context, kThinSlot, piece, n, pixel, &thin);
        // Thinning can leave a single point, which makes no line and is skipped.
        if (kept > 1)
            base::ignoreResult(context->view->drawPolyline(context->dc, style, thin, kept, 0, 0, 0),
                               styling::kRedrawnNextFrame);
        return false;
    });
    return S_OK;
}

HRESULT CPGraphicDrawingLineObject::drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect,
                                               std::uint16_t featureCode, std::uint32_t scale) {
    // An object that holds data is no legend sample and draws nothing here. A scale beyond the
    // profile's limit, or a missing style below, leaves the legend field empty and still answers
    // success.
    if (m_object || !view || !dc || sampleOutOfScale(*this, featureCode, scale)) return S_OK;
    const std::int32_t style = profileGlId(*this, featureCode, 0, scale);
    if (style == 0) return S_OK;
    const double y = rect.bottom + (rect.top - rect.bottom) / 2;
    // On a printer the sample runs one more rectangle width to the right: with left 0 and right 40
    // it ends at 80.
    const double endX = dc->isPrinting() ? rect.right + (rect.right - rect.left) : rect.right;
    const SPDPoint line[2] = {{rect.left, y}, {endX, y}};
    base::ignoreResult(view->drawDPolyline(dc, style, line, 2, 0, 0), styling::kRedrawnNextFrame);
    return S_OK;
}

// ---- drawing areas

HRESULT CPGraphicDrawingAreaObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                  base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                  styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // Both attributes are reported because drawGeometry can draw the fill (0) and the outline (1)
    // in different passes.
    appendPriorities(cache, featureCode, scale, {0, 1}, out, count);
    return S_OK;
}

// Prepares the rings once and then chooses between one combined call and separate calls for
// outline and fill, depending on their priorities.
HRESULT CPGraphicDrawingAreaObject::drawGeometry(SPDrawContext* context) {
    auto* area = dynamic_cast<data::CPArea*>(m_object.get());
    if (!context || !context->view || !area) return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, area->getFeatureCode(), context->scale)) return S_OK;
    std::vector<CPPOINT> points;
    std::vector<int> counts;
    if (!areaRings(*area, points, counts)) return S_OK;
    const double pixel = pixelSize(*context);
    const SPDRect* extent = getExtent();
    // The larger side decides. With a pixel of 10 map units the limit is 50: an area of 49 by 30
    // is left out, one of 60 by 2 goes on. prepareRings applies the same limit to the single
    // rings, so small islands or holes of a large area drop out too.
    if (!extent || std::max(std::fabs(extent->right - extent->left), std::fabs(extent->top - extent->bottom)) <
                       kMinAreaPixels * pixel)
        return S_OK;
    // The test and the clipping must use the same widened rectangle. An area that lies wholly
    // inside it skips the clipping and keeps its stored edges.
    const SPDRect wide = fillClipRect(*context);
    const bool clip = !isInside(*extent, wide);
    // The result holds plain pointers and owns nothing, so `points` and `counts` stay in scope
    // until the last draw call below.
    const SPPreparedRings rings =
        prepareRings(*context, points.data(), counts.data(), static_cast<int>(points.size()),
                     static_cast<int>(counts.size()), clip, pixel, kMinAreaPixels * pixel, &wide);
    if (rings.ringCount < 1) return S_OK;
    CPGP* view = context->view;
    // With equal priorities one call draws outline and fill together. With different ones each
    // part is drawn only in its own pass, which lets other objects come between them. The cases
    // that take a single call make no pass test of their own.
    if (p.has(1) && p.priority(1) == p.priority(0)) {
        base::ignoreResult(view->drawPolyPolygon(context->dc, p.glId(1), p.glId(0), rings.points, rings.counts,
                                                 rings.totalPoints, rings.ringCount),
                           styling::kRedrawnNextFrame);
    } else if (p.has(1)) {
        if (p.inPass(1, context->level)) {
            // The argument order differs between the two calls: the polyline call takes the number
            // of rings before the total of points, the polygon call the total first. Both are
            // integers, so the compiler would not notice a swap.
            base::ignoreResult(view->drawPolyPolyline(context->dc, p.glId(1), rings.points, rings.counts,
                                                      rings.ringCount, rings.totalPoints, 0, 0),
                               styling::kRedrawnNextFrame);
        }
        if (p.inPass(0, context->level)) {
            base::ignoreResult(view->drawPolyPolygon(context->dc, 0, p.glId(0), rings.points, rings.counts,
                                                     rings.totalPoints, rings.ringCount),
                               styling::kRedrawnNextFrame);
        }
    } else {
        // Without attribute 1 there is no outline, and 0 goes in its place.
        base::ignoreResult(view->drawPolyPolygon(context->dc, 0, p.glId(0), rings.points, rings.counts,
                                                 rings.totalPoints, rings.ringCount),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

HRESULT CPGraphicDrawingAreaObject::drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect,
                                               std::uint16_t featureCode, std::uint32_t scale) {
    if (m_object || !view || !dc || sampleOutOfScale(*this, featureCode, scale)) return S_OK;
    const std::int32_t pattern = profileGlId(*this, featureCode, 0, scale);
    if (pattern == 0) return S_OK;
    double bottom = rect.bottom;
    double right = rect.right;
    // On a printer the sample grows by half its size to the right and downwards. With left 0,
    // right 40, top 20 and bottom 0, right becomes 60 and bottom -10; left and top stay.
    if (dc->isPrinting()) {
        bottom += (rect.bottom - rect.top) / 2;
        right += (rect.right - rect.left) / 2;
    }
    // The ring is closed by repeating its first corner, hence five points for four corners.
    const SPDPoint ring[5] = {
        {rect.left, bottom}, {rect.left, rect.top}, {right, rect.top}, {right, bottom}, {rect.left, bottom}};
    base::ignoreResult(view->drawDPolygon(dc, 0, pattern, ring, 5), styling::kRedrawnNextFrame);
    return S_OK;
}

// ---- drawing circles

HRESULT CPGraphicDrawingCircleObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                    base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                    styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // Only attribute 0 is reported, since drawGeometry draws the whole circle in the pass of that
    // attribute.
    CPPresentationSet p;
    if (p.fetch(cache, featureCode, scale)) p.appendPriority(0, out, count);
    return S_OK;
}

HRESULT CPGraphicDrawingCircleObject::drawGeometry(SPDrawContext* context) {
    auto* circle = dynamic_cast<data::CPCircle*>(m_object.get());
    if (!context || !context->view || !circle) return S_OK;
    CPPresentationSet p;
    // A circle needs both attributes: without attribute 1 nothing is drawn, even if attribute 0 is
    // present. The pass is decided by attribute 0 alone.
    if (!p.fetch(context->presentations, circle->getFeatureCode(), context->scale) || !p.has(1) ||
        !p.inPass(0, context->level))
        return S_OK;
    const geometry::CPCircleGeometry* shape = circle->getCircle();
    if (!shape) return S_OK;
    int x = 0, y = 0, radius = 0;
    base::ignoreResult(
        shape->getCentre(&x, &y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        shape->getRadius(&radius),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(context->view->drawCircle(context->dc, p.glId(0), p.glId(1), SPDPoint(x, y), radius),
                       styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicDrawingCircleObject::drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect,
                                                 std::uint16_t featureCode, std::uint32_t scale) {
    if (m_object || !view || !dc || sampleOutOfScale(*this, featureCode, scale)) return S_OK;
    const std::int32_t style = profileGlId(*this, featureCode, 0, scale);
    if (style == 0) return S_OK;
    // The radius is half the smaller side, so the circle fits the rectangle: 40 by 20 gives a
    // radius of 10 around the middle. The side lengths are taken as absolute values, so the result
    // does not depend on which way y runs.
    const double w = std::fabs(rect.right - rect.left);
    const double h = std::fabs(rect.top - rect.bottom);
    const SPDPoint centre((rect.left + rect.right) / 2, (rect.bottom + rect.top) / 2);
    // Passes 0 where drawGeometry passes the GL id of attribute 1.
    base::ignoreResult(view->drawCircle(dc, style, 0, centre, std::min(w, h) / 2), styling::kRedrawnNextFrame);
    return S_OK;
}

// ---- drawing names

bool CPGraphicDrawingNameObject::isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                                           styling::CPPresentationCache* cache) {
    // A name is shown only with the drawings it belongs to. For name code 1700 the sample object
    // of code 1200 is asked, and code 1200 must also have a presentation at this scale. Without a
    // database or a sample the name is hidden.
    if (!database) return false;
    const auto named = static_cast<std::uint16_t>(featureCode - kNameCodeOffset);
    CPGraphicObject* sample = database->getSample(named);
    return sample && sample->isVisible(database, named, scale, cache) && hasPresentation(cache, named, scale);
}

// Shows the object's description, not the bare name, in a marker at the anchor. If the description
// cannot be read, no marker is drawn and the answer is still success.
HRESULT CPGraphicDrawingNameObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                                  styling::CPPresentationCache*, const SPDRect&, const SPDPoint& anchor,
                                                  SPDRect* calloutRect) {
    if (!view || !m_object) return S_OK;
    char16_t text[kDescriptionLength] = {};
    if (base::succeeded(m_object->getDescription(text, kDescriptionLength))) {
        base::ignoreResult(view->drawTextMarker(dc, getCharSet(), anchor, true, calloutRect, kLiteralText, text),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

// Tries the visible pieces of the line in order and stops at the first on which the text is drawn.
// A false answer sends drawLabels on to the next part.
bool CPGraphicDrawingNameObject::nameOnLine(SPDrawContext* context, features::CPDrawingLine* line, const char16_t* text,
                                            std::int32_t font) {
    // The bounds are compared first, so a line outside the view costs no reading of points.
    if (!base::SPDRect(boundsOf(*line)).intersects(context->rect)) return false;
    const CPPOINT* points = nullptr;
    const int count = linePoints(*context, *line, &points);
    // Five pixels, against the one pixel used for drawing the line itself: the text follows a
    // smoother path than the line shows.
    const double tolerance = 5 * pixelSize(*context);
    bool placed = false;
    forEachClippedPiece(*context, points, count, context->rect, [&](const CPPOINT* piece, int n) {
        // An empty text ends the walk at once, and `placed` stays false.
        if (text[0] == 0) return true;
        const CPPOINT* thin = nullptr;
        const int kept = simplifyInto(*context, kThinSlot, piece, n, tolerance, &thin);
        if (kept > 1 && base::succeeded(nameAlong(*context, font, getCharSet(), thin, kept, text))) placed = true;
        return placed;
    });
    return placed;
}

// Looks for a place in three steps: level text on the horizontal cut through the middle of the
// visible part, then the chord of each cut piece, then the skeleton. `placed` tells the caller
// whether to stop; a failed result comes only from measuring the text.
HRESULT CPGraphicDrawingNameObject::nameInArea(SPDrawContext* context, features::CPDrawingArea* area,
                                               const char16_t* text, std::int32_t font, bool& placed) {
    placed = false;
    std::vector<CPPOINT> points;
    std::vector<int> counts;
    if (!areaRings(*area, points, counts)) return S_OK;
    // Only the visible part of the area counts, since the rings are clipped to the context's
    // rectangle. Rings within a hundredth of its larger side in both directions are too small to
    // matter: 10 units for a side of 1000.
    const double side = std::max(std::fabs(context->rect.right - context->rect.left),
                                 std::fabs(context->rect.top - context->rect.bottom));
    const SPPreparedRings rings = prepareRings(*context, points.data(), counts.data(), static_cast<int>(points.size()),
                                               static_cast<int>(counts.size()), true, pixelSize(*context), side / 100);
    if (rings.ringCount < 1) return S_OK;
    // The polygon shares these arrays, which outlive it.
    std::vector<CPPOINT> ringPoints(rings.points, rings.points + rings.totalPoints);
    std::vector<int> ringCounts(rings.counts, rings.counts + rings.ringCount);
    const geometry::CPPolygonGeometry polygon(ringPoints.data(), ringCounts.data(),
                                              static_cast<std::uint32_t>(ringCounts.size()), 1);
    const SPDRect box = boundsOf(polygon);
    // This is the middle of the bounding box, which may lie outside a bent area. It only gives the
    // height of the cut; the text is placed by the pieces that the cut leaves inside.
    const CPPOINT centre{base::truncToInt(box.left + (box.right - box.left) / 2),
                         base::truncToInt(box.bottom + (box.top - box.bottom) / 2)};
    double width = 0, height = 0;
    // Without its font the name cannot be drawn anywhere in the area.
    const HRESULT measured = context->view->measureText(context->dc, font, text, &width, &height);
    if (base::failed(measured)) return measured;

    // Declared before `pieces` and kept through the loop, because the pieces point into it.
    geometry::CPGeometryCollection common;
    auto pieces = segmentPieces(polygon, CPPOINT{base::truncToInt(box.right), centre.y},
                                CPPOINT{base::truncToInt(box.left), centre.y}, common);
    // The longest piece goes first (the first of equally long ones); the others keep their order.
    auto longest = std::max_element(pieces.begin(), pieces.end(),
                                    [](auto* a, auto* b) { return a->getLength() < b->getLength(); });
    // Lengths 30, 80, 50 become 80, 30, 50. The check is needed because for an empty list `longest
    // + 1` would step past the end.
    if (longest != pieces.end()) std::rotate(pieces.begin(), longest, longest + 1);
    for (geometry::CPPolylineGeometry* piece : pieces) {
        const CPPOINT m = midPointOf(*piece);
        // Success ends the search even if the view refused the drawing, as placeNameInside answers
        // for the room found and not for the text drawn.
        if (base::succeeded(placeNameInside(context, text, width, m, font, polygon))) {
            placed = true;
            return S_OK;
        }
        CPPOINT chord[2];
        centredChord(piece->getPoints()[0], piece->getPoints()[piece->getPointCount() - 1], m, chord);
        if (base::succeeded(nameAlong(*context, font, getCharSet(), chord, 2, text))) {
            placed = true;
            return S_OK;
        }
    }
    // Failed HRESULT values are negative, so each success code counts as placed. That includes the
    // cases where the skeleton step draws nothing on purpose, such as names that begin with 9;
    // drawLabels then tries no further part.
    placed = placeNameBySkeleton(context, area, polygon) >= 0;
    return S_OK;
}

// Draws the name at most at one of its parts, in list order. The font is attribute 0 of the name's
// own code, and that attribute also decides the pass.
HRESULT CPGraphicDrawingNameObject::drawLabels(SPDrawContext* context) {
    auto* name = dynamic_cast<features::CPDrawingName*>(m_object.get());
    if (!context || !context->view || !name) return S_OK;
    const std::uint16_t featureCode = name->getFeatureCode();
    CPPresentationSet p;
    // The full code goes first, so a presentation made for it wins over that of the code without
    // its top bit.
    if (!p.fetch(context->presentations, featureCode, context->scale) &&
        !p.fetch(context->presentations, featureCode & kCodeMask, context->scale))
        return S_OK;
    if (!p.inPass(0, context->level)) return S_OK;
    const std::int32_t font = p.glId(0);
    char16_t text[kNameLength] = {};
    if (base::failed(name->getName(text, kNameLength))) return S_OK;
    features::CPObjectList parts;
    base::ignoreResult(name->getNamedObjects(parts),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < parts.getSize(); ++i) {
        data::CPObject* part = parts[i].get();
        if (!part) continue;
        data::IDObject_t id = 0;
        part->getId(&id);
        // The region is registered before the part's geometry is read. The id carries both
        // numbers: 0x00060203 gives source 3 from the low eight bits and region 3 from the bits
        // above the seventeenth.
        data::registerCachedRegion(sourceOfId(id), regionOfId(id));
        // Lines and areas can carry the name; a part of another type falls through both casts and
        // is passed over.
        if (auto* line = dynamic_cast<features::CPDrawingLine*>(part)) {
            if (nameOnLine(context, line, text, font)) return S_OK;
        } else if (auto* area = dynamic_cast<features::CPDrawingArea*>(part)) {
            bool placed = false;
            base::ignoreResult(nameInArea(context, area, text, font, placed),
                               "an area that cannot carry the name leaves `placed` false, and the next part is tried");
            if (placed) return S_OK;
        }
    }
    return S_OK;
}

// Searches for a level span of the text's width at `point`, ring by ring, and draws there. E_FAIL
// means that no ring had room and the caller may try another way. The width is the caller's
// choice: nameInArea passes the measured one, the skeleton step four times as much.
HRESULT CPGraphicDrawingNameObject::placeNameInside(SPDrawContext* context, const char16_t* text, double width,
                                                    const CPPOINT& point, std::int32_t fontId,
                                                    const geometry::CPPolygonGeometry& polygon) {
    if (!context || !context->view) return base::E_FAIL;
    const std::int32_t half = base::truncToInt(width / 2);
    const std::int32_t w = base::truncToInt(width);
    CPPOINT a{point.x - half, point.y};
    CPPOINT b{point.x + half, point.y};
    bool found = false;
    // There is no count to ask for: the loop ends when getRing fails for an index past the last
    // ring, or when a span is found.
    for (int i = 0;; ++i) {
        geometry::CPGeometry* g = nullptr;
        if (base::failed(polygon.getRing(&g, &i)) || !g) break;
        const auto* ring = static_cast<const geometry::CPPolylineGeometry*>(g);
        const CPPOINT* pts = ring->getPoints();
        const int n = static_cast<int>(ring->getPointCount());
        const auto inside = [&](const CPPOINT& p) { return geometry::isPointInRing(p, pts, n) != 0; };
        // The span is first centred on the point. If only one end lies in the ring, it is moved to
        // that side so that the inside end becomes its other end. For width 100 at x = 1000 the
        // ends are 950 and 1050; with only 950 inside, 850 is tried and the span becomes 850 to
        // 950.
        if (inside(a)) {
            if (inside(b)) {
                found = true;
            } else if (const CPPOINT left{a.x - w, point.y}; inside(left)) {
                b = a;
                a = left;
                found = true;
            }
        } else if (inside(b)) {
            // The mirror case: with only 1050 inside, 1150 is tried and the span becomes 1050 to
            // 1150.
            if (const CPPOINT right{b.x + w, point.y}; inside(right)) {
                a = b;
                b = right;
                found = true;
            }
        }
        if (found) break;
    }
    if (!found) return base::E_FAIL;
    // The path is longer than the tested span by one width at each end: a span of 950 to 1050
    // gives a path from 850 to 1150. The ring test covers the span, not these extensions.
    const CPPOINT line[2] = {{a.x - w, point.y}, {b.x + w, point.y}};
    base::ignoreResult(nameAlong(*context, fontId, getCharSet(), line, 2, text),
                       "a name that found room inside the area answers success whether or not its drawing was "
                       "refused there, and is not tried at another place");
    return S_OK;
}

// Cuts the area ten times across its longer direction, joins the middles of the cuts into a line,
// and sets the name at the middle of that line. This follows bent areas where the single level cut
// of nameInArea found no place.
HRESULT CPGraphicDrawingNameObject::placeNameBySkeleton(SPDrawContext* context, features::CPDrawingArea*,
                                                        const geometry::CPPolygonGeometry& polygon) {
    auto* name = dynamic_cast<features::CPDrawingName*>(m_object.get());
    if (!context || !context->view || !name) return S_OK;
    char16_t text[kNameLength] = {};
    base::ignoreResult(name->getName(text, kNameLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // Names that begin with 9 are numbers, which are not spread across areas.
    if (text[0] == 0 || text[0] == u'9') return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, name->getFeatureCode(), context->scale)) return S_OK;
    const std::int32_t font = p.glId(0);
    const SPDRect box = boundsOf(polygon);
    const double cx = box.left + (box.right - box.left) / 2;
    const double cy = box.bottom + (box.top - box.bottom) / 2;
    double width = 0, height = 0;
    const HRESULT measured = context->view->measureText(context->dc, font, text, &width, &height);
    if (base::failed(measured)) return measured;
    // Four text widths set both how far the cuts spread and the room asked of placeNameInside
    // below.
    const double d = 4 * width;
    const bool wide = box.right - box.left > box.top - box.bottom;
    std::vector<CPPOINT> skeleton;
    for (int j = 0; j < kSkeletonCuts; ++j) {
        // The cuts lie around the middle of the box: a text width of 110 gives d = 440 and steps
        // of 40, so offsets from -200 to 160, with j = 5 through the middle. They go in rising
        // order, which keeps the skeleton points in sequence along the area.
        const double offset = (j - 5) * d / 11;
        CPPOINT a, b;
        // A wide box is cut by vertical lines and a tall or square one by horizontal lines, each
        // spanning the whole box. A cut that falls outside the area yields no piece and is left
        // out.
        if (wide) {
            const std::int32_t x = base::truncToInt(cx + offset);
            a = {x, base::truncToInt(box.top)};
            b = {x, base::truncToInt(box.bottom)};
        } else {
            const std::int32_t y = base::truncToInt(cy + offset);
            a = {base::truncToInt(box.right), y};
            b = {base::truncToInt(box.left), y};
        }
        geometry::CPGeometryCollection common;
        const auto pieces = segmentPieces(polygon, a, b, common);
        // A cut that meets the area only in points adds nothing to the skeleton.
        geometry::CPPolylineGeometry* best = nullptr;
        for (auto* piece : pieces)
            if (!best || piece->getLength() > best->getLength()) best = piece;
        if (best) skeleton.push_back(midPointOf(*best));
    }
    // One element more than needed, so that the output array exists even when no cut met the area.
    std::vector<CPPOINT> thin(skeleton.size() + 1);
    int kept = 0;
    // Bends of less than half the text height are smoothed away, as they would not matter to the
    // text.
    base::ignoreResult(
        geometry::simplifyPolyline(skeleton.data(), static_cast<int>(skeleton.size()), thin.data(), &kept, height / 2),
        "this step always answers success");
    // Fewer than two points give the text no direction.
    if (kept <= 1) return S_OK;
    CPPOINT m;
    base::ignoreResult(geometry::polylineMidPoint(thin.data(), kept, &m),
                       "a line of two points or more always has a middle");
    // If there is no level room of four text widths, the name runs along the straight chord
    // between the skeleton's ends, moved to its middle. The result of that drawing is the answer.
    if (base::succeeded(placeNameInside(context, text, d, m, font, polygon))) return S_OK;
    CPPOINT chord[2];
    centredChord(thin[0], thin[kept - 1], m, chord);
    return nameAlong(*context, font, getCharSet(), chord, 2, text);
}

}  // namespace mapview
