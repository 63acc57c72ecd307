/*
 * Writes the name of a drawing along the lines and inside the areas it belongs to. buildLabels
 * reads the text into m_szText and walks the named objects: lines are labelled on their visible
 * pieces, and the first area that answers with a positive value ends the walk. For an area,
 * labelArea clips and simplifies the outline and tries a level chord through the middle; if that
 * yields no piece, placeInArea builds a path from several chords. The text must be read before any
 * labelling, and the context's scratch buffers are reused from one object to the next.
 */
#include "device/engine3d/drawing_name_presentation.h"

#include "data/shapes.h"
#include "device/engine3d/outline_drawing.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/drawing_objects.h"
#include "features/record_decoders.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/geometry_collection.h"
#include "geometry/point_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>
#include <vector>

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

constexpr unsigned kTextLength = 256;
constexpr int kChords = 10;

// Converts with clamping, because a plain cast of a value out of range is undefined. The negated
// test also catches NaN, which becomes 0; 12.7 gives 12 and 3e9 gives INT32_MAX.
std::int32_t whole(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

/// The first polyline piece of the chord's intersection with the area, or null.
const geometry::CPPolylineGeometry* firstPiece(geometry::CPGeometryCollection& result) {
    int count = 0;
    base::ignoreResult(result.getGeometryCount(&count),
                       "a count only reads the list size; a failure leaves it at 0 and no piece is found");
    for (int i = 0; i < count; ++i) {
        geometry::CPGeometry* g = nullptr;
        // Pieces of another type, such as a point where the chord only touches the area, are
        // passed over.
        if (base::succeeded(result.getGeometry(&g, &i)) && g && g->getGeometryType() == geometry::kClassPolyline)
            return static_cast<const geometry::CPPolylineGeometry*>(g);
    }
    return nullptr;
}

/// A two-point line over the caller's ends and its intersection with the area.
bool intersectChord(CPPOINT (&ends)[2], const geometry::CPPolygonGeometry& area, geometry::CPGeometryCollection& result,
                    geometry::CPPolylineGeometry& chord) {
    chord.setPoints(2, ends, 1);
    return base::succeeded(geometry::CPGeomCalculator::intersection(&chord, &area, &result));
}

}  // namespace

SPSceneRect CPDrawingNamePresentation3D::getBounds(data::CPObject* object) {
    SPSceneRect r;
    objectBounds(object, r);
    return r;
}

bool CPDrawingNamePresentation3D::readText(features::CPDrawingName& name) {
    // Emptied before the call and terminated after it, so the buffer is a valid string even on
    // failure. Success can still mean an empty text, which callers test for themselves.
    m_szText[0] = 0;
    const bool ok = base::succeeded(name.getName(m_szText, kTextLength));
    m_szText[kTextLength - 1] = 0;
    return ok;
}

void CPDrawingNamePresentation3D::labelLine(data::CPLine& line, std::uint16_t font, int codePage,
                                            CPSceneContext3D& context, std::int32_t passThrough) {
    SPSceneRect extent;
    // Lines outside the view are dropped by their extent, before any buffer is reserved or point
    // read.
    if (!objectBounds(&line, extent) || !overlaps(extent, context.m_rcView)) return;
    int n = 0;
    if (base::failed(line.getPointCount(&n)) || n < 2) return;
    // Clipping can cut one line into several pieces and add points at the edges, so the room is
    // more than doubled: 10 points reserve 22.
    const auto capacity = 2u * static_cast<std::uint32_t>(n) + 2u;
    CPPOINT* points = context.reservePoints(3, static_cast<std::uint32_t>(n));
    std::int32_t* pieceCounts = context.reserveIntegers(0, capacity);
    CPPOINT* clipped = context.reservePoints(2, capacity);
    CPPOINT* simplified = context.reservePoints(0, capacity);
    if (!points || !pieceCounts || !clipped || !simplified) return;
    int read = n;
    // The count may change during the copy; one above n would not fit the reserved buffer.
    if (base::failed(line.copyPoints(points, &read, false)) || read < 2 || read > n) return;
    int total = 0;
    int pieces = 0;
    base::ignoreResult(
        geometry::clipPolylineToRect(points, read, clipped, pieceCounts, &total, &pieces, toDRect(context.m_rcView)),
        "this step always answers success");
    if (total < 2 || m_szText[0] == 0) return;
    const CPPOINT* piece = clipped;
    for (int p = 0; p < pieces; ++p) {
        int k = 0;
        base::ignoreResult(geometry::simplifyPolyline(piece, pieceCounts[p], simplified, &k, context.m_fAreaTolerance4),
                           "this step always answers success");
        // The pieces lie end to end, so the step is the count before simplifying. With pieces of 4
        // and 3 points, the second starts at index 4 however few points the first one kept.
        piece += pieceCounts[p];
        if (k > 1) m_pStyleSet->drawLineLabel(passThrough, context, font, codePage, simplified, k, m_szText);
    }
}

// The answer steers the loop in buildLabels: negative is an error that ends it, positive means
// this area has settled the matter, and 0 lets the next object try.
int CPDrawingNamePresentation3D::labelArea(features::CPDrawingName& name, data::CPArea& area,
                                           const IPPresentation& record, CPSceneContext3D& context,
                                           std::int32_t passThrough) {
    int n = 0;
    int m = 0;
    if (base::failed(area.getCounts(&n, &m)) || n <= 0 || m <= 0) return 0;
    SPAreaScratch scratch;
    // All buffers are reserved before the outline is read, so a shortage of memory ends the call
    // before any work is done.
    if (!scratch.reserve(context, n, m) || !context.reservePoints(0, static_cast<std::uint32_t>(n)) ||
        !context.reserveIntegers(0, static_cast<std::uint32_t>(m)))
        return base::E_OUTOFMEMORY;
    const auto [simplified, simplifiedCounts, clipped, clippedCounts, work] = scratch;
    SPOutline stored;
    if (!readOutline(context, n, m, rawGeometryOf(area), stored)) return 0;
    const auto [points, rings, pointCount, ringCount] = stored;

    int clippedPoints = 0;
    int clippedRings = 0;
    base::ignoreResult(
        geometry::clipMultiPolygonToRect(points, rings, pointCount, ringCount, work, clipped, clippedCounts,
                                         &clippedPoints, &clippedRings, toDRect(context.m_rcView)),
        "a failure leaves the counts at 0, which the next lines test");
    int outPoints = 0;
    int outRings = 0;
    // Nothing is left to simplify when the area lies outside the view. The tolerance is five times
    // the area tolerance, as this outline only places the text and is not drawn.
    if (clippedRings > 0)
        base::ignoreResult(geometry::simplifyMultiPolyline(clipped, clippedCounts, clippedPoints, clippedRings,
                                                           simplified, simplifiedCounts, &outPoints, &outRings,
                                                           5.0 * context.m_fAreaTolerance, context.m_fMinAreaExtent),
                           "a failure leaves the counts at 0, which the next lines test");
    if (outRings <= 0) return 0;

    // Not tested here: buildLabels has already returned if entry 0 is missing, and any new caller
    // must do the same.
    const SPPresentationEntry* font = record.findEntry(0);
    const geometry::CPPolygonGeometry polygon(simplified, simplifiedCounts, static_cast<std::uint32_t>(outRings), 1);
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    if (base::failed(polygon.getBounds(&min, &max))) return 1;
    // Added as doubles, since the sum of two large coordinates could overflow an integer; the
    // width below is taken in 64 bits for the same reason.
    const double centreY = (static_cast<double>(min.y()) + max.y()) / 2.0;
    float width = 0.0f;
    float height = 0.0f;
    m_pStyleSet->measureText(passThrough, context, font->glObjId, m_szText, width, height);
    CPPOINT ends[2] = {{max.x(), whole(centreY)}, {min.x(), whole(centreY)}};
    // A text wider than the visible part of the area is not drawn: 400 against a box of 300 ends
    // here. The answer of 1 also keeps later objects from being tried.
    if (static_cast<float>(std::int64_t{ends[0].x} - ends[1].x) < width) return 1;
    geometry::CPPolylineGeometry chord;
    geometry::CPGeometryCollection result;
    // An area with bays can cut the chord into several pieces; the first one carries the name.
    if (intersectChord(ends, polygon, result, chord))
        if (const geometry::CPPolylineGeometry* piece = firstPiece(result)) {
            // The piece is const and comes from the result collection, so the label works on a
            // copy of its points.
            std::vector<CPPOINT> path(piece->getPoints(), piece->getPoints() + piece->getPointCount());
            m_pStyleSet->drawLineLabel(passThrough, context, font->glObjId, name.getCodePage(), path.data(),
                                       static_cast<std::int32_t>(path.size()), m_szText);
            return 1;
        }
    // Reached only when the level chord gave no piece. The answer is 1 whether or not this second
    // attempt draws.
    placeInArea(name, context, passThrough, record, polygon);
    return 1;
}

int CPDrawingNamePresentation3D::placeInArea(features::CPDrawingName& name, CPSceneContext3D& context,
                                             std::int32_t passThrough, const IPPresentation& record,
                                             const geometry::CPPolygonGeometry& area) {
    // Texts that start with the digit 9 are refused on this path; the level chord in labelArea has
    // no such test.
    if (!readText(name) || m_szText[0] == 0 || m_szText[0] == u'9') return 0;
    const SPPresentationEntry* font = record.findEntry(0);
    if (!font) return 0;
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    if (base::failed(area.getBounds(&min, &max))) return 0;
    const double left = min.x(), bottom = min.y(), right = max.x(), top = max.y();
    float width = 0.0f;
    float height = 0.0f;
    m_pStyleSet->measureText(passThrough, context, font->glObjId, m_szText, width, height);
    const double step = 4.0 * width;
    const double cx = (left + right) / 2.0;
    const double cy = (bottom + top) / 2.0;
    // The chords run across the shorter side and are spread along the longer one, so that the path
    // follows the length of the area.
    const bool wide = right - left > top - bottom;

    CPPOINT path[kChords];
    int count = 0;
    for (int i = 0; i < kChords; ++i) {
        // The spread is tied to the text, not to the area: with a width of 100 the step is 400,
        // and the offsets run from -200 to 160 in steps of 40.
        const double offset = (i - 5) * 0.1 * step;
        CPPOINT ends[2] = {
            wide ? CPPOINT{whole(cx + offset), whole(top)} : CPPOINT{whole(right), whole(cy + offset)},
            wide ? CPPOINT{whole(cx + offset), whole(bottom)} : CPPOINT{whole(left), whole(cy + offset)}};
        geometry::CPPolylineGeometry chord;
        geometry::CPGeometryCollection result;
        // A chord that misses the area adds no point, so the path may hold fewer than kChords. The
        // others keep their order, and the path does not double back along the spread.
        if (!intersectChord(ends, area, result, chord)) continue;
        const geometry::CPPolylineGeometry* piece = firstPiece(result);
        if (!piece) continue;
        double length = 0.0;
        base::ignoreResult(
            chord.getLength(&length),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        const double half = length / 2.0;
        geometry::CPPointGeometry at;
        if (base::succeeded(piece->getPointAtDistance(&half, &at))) path[count++] = *at.getPoint();
    }
    // Bends smaller than half the text height are smoothed away: at a height of 20, deviations up
    // to about 10 do not matter.
    CPPOINT simplified[kChords];
    int kept = 0;
    base::ignoreResult(geometry::simplifyPolyline(path, count, simplified, &kept, height * 0.5),
                       "this step always answers success");
    // A label needs a line to lie along, also in a wide area.
    if (kept < 2) return 0;
    return m_pStyleSet->drawLineLabel(passThrough, context, font->glObjId, name.getCodePage(), simplified, kept,
                                      m_szText);
}

int CPDrawingNamePresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                             CPSceneContext3D& context, std::int32_t passThrough) {
    const SPPresentationEntry* font = record.findEntry(0);
    auto* name = dynamic_cast<features::CPDrawingName*>(object.get());
    // The text is read once for all named objects, and a failed read means no labels at all.
    if (!font || font->priority != context.m_nPass || !name || !readText(*name)) return 0;
    features::CPObjectList named;
    base::ignoreResult(name->getNamedObjects(named),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    const int codePage = name->getCodePage();
    for (std::uint32_t i = 0; i < named.getSize(); ++i) {
        data::CPObject* item = named[i].get();
        if (!item) continue;
        data::IDObject_t id = 0;
        item->getId(&id);
        features::registerCachedRegionOfId(id);
        // A line does not end the walk, so one name can appear on several lines and then in an
        // area.
        if (auto* line = dynamic_cast<features::CPDrawingLine*>(item)) {
            labelLine(*line, font->glObjId, codePage, context, passThrough);
        } else if (auto* area = dynamic_cast<features::CPDrawingArea*>(item)) {
            const int placed = labelArea(*name, *area, record, context, passThrough);
            // Errors go up to the caller unchanged, while a settled area counts as normal success.
            if (placed < 0) return placed;
            if (placed > 0) return 0;
        }
    }
    return 0;
}

}  // namespace device
