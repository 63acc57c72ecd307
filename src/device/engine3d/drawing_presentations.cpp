/*
 * Turns a line or area object into styled geometry for one pass of the scene. Both build methods
 * read the object's points into scratch buffers of the scene context, clip them where needed,
 * simplify them with the context's tolerances and hand the result to the style set. What is drawn
 * depends on entries of the presentation record: entry 0 is the object's own style, and the other
 * entries are optional extras. An entry's priority is compared with the pass in the context, so
 * the caller must set m_nPass before it calls a build method.
 */
#include "device/engine3d/drawing_presentations.h"

#include "data/shapes.h"
#include "device/engine3d/outline_drawing.h"
#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>
#include <cmath>

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

// With a resolver, the copy is cleared and filled again for this single feature code and the
// current view, so the priority compared is the fresh one and not that of the record passed in. An
// answer below 1 keeps the line out of the pass. Without a resolver the given record decides.
bool CPDrawingLinePresentation3D::isGeometryInPass(const SPObjectSet3D&, const IPPresentation& record,
                                                   CPSceneContext3D& context, int pass) {
    IPPresentation fresh = record;
    if (context.m_pResolver) {
        const SPQuadRect view = toQuadRect(context.m_rcView);
        int maxPriority = 0;
        fresh.clear();
        const std::uint16_t code = record.featureCode;
        if (context.m_pResolver->resolveCodes(1, &code, &view, context.m_nScale, &fresh, &maxPriority) < 1)
            return false;
    }
    const SPPresentationEntry* own = fresh.findEntry(0);
    return own && own->priority == pass;
}

SPSceneRect CPDrawingLinePresentation3D::getBounds(data::CPObject* object) {
    SPSceneRect r;
    objectBounds(object, r);
    return r;
}

// The pass is checked here against the record passed in. A wrong type, a missing entry 0, fewer
// than two points or a buffer that cannot be had all end in 0 with nothing drawn, so the caller
// cannot tell them from success.
int CPDrawingLinePresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                               CPSceneContext3D& context, std::int32_t passThrough) {
    auto* line = dynamic_cast<data::CPLine*>(object.get());
    const SPPresentationEntry* own = record.findEntry(0);
    if (!line || !own || own->priority != context.m_nPass) return 0;
    const std::uint16_t code = object->getFeatureCode();
    int n = 0;
    if (base::failed(line->getPointCount(&n)) || n < 2) return 0;

    // Clipping can yield more points than it is given, because a segment that crosses the
    // rectangle brings its own entry and exit points. Five points make four segments with at most
    // eight such ends, and the capacity is then 12. The buffers use different slots since they are
    // in use together.
    const auto capacity = 2u * static_cast<std::uint32_t>(n) + 2u;
    CPPOINT* points = context.reservePoints(3, static_cast<std::uint32_t>(n));
    CPPOINT* simplified = context.reservePoints(0, capacity);
    std::int32_t* pieceCounts = context.reserveIntegers(0, capacity);
    CPPOINT* clipped = context.reservePoints(2, capacity);
    if (!points || !simplified || !pieceCounts || !clipped) return 0;
    // On the way in this is the room in the buffer, on the way out the number of points copied. A
    // count above n would mean points beyond the reserved room, so it is refused.
    int read = n;
    if (base::failed(line->copyPoints(points, &read, false)) || read < 2 || read > n) return 0;

    int total = 0;
    int pieces = 0;
    base::ignoreResult(
        geometry::clipPolylineToRect(points, read, clipped, pieceCounts, &total, &pieces, toDRect(context.m_rcClip)),
        "this step always answers success");
    if (total <= 1) return 0;

    // Special feature codes get a finer tolerance and keep more of their shape: a tolerance of 10
    // with a ratio of 4 becomes 2.5. The test for a ratio above 0 also prevents a division by
    // zero.
    float tolerance = context.m_fTolerance;
    if (context.m_settings.isSpecial(code) && context.m_settings.m_nSpecialRatio > 0)
        tolerance /= static_cast<float>(context.m_settings.m_nSpecialRatio);
    const SPPresentationEntry* casing = record.findEntry(3);
    const SPPresentationEntry* centre = record.findEntry(4);
    const SPPresentationEntry* symbol = record.findEntry(2);

    // The clipped pieces lie end to end in one buffer, so the pointer moves on by each piece's own
    // count. With counts 3 and 4 the second piece starts at index 3. The simplified buffer is
    // filled anew for each piece.
    const CPPOINT* piece = clipped;
    for (int p = 0; p < pieces; ++p) {
        int k = 0;
        base::ignoreResult(geometry::simplifyPolyline(piece, pieceCounts[p], simplified, &k, tolerance),
                           "this step always answers success");
        piece += pieceCounts[p];
        m_pStyleSet->drawLineStyled(passThrough, context, own->glObjId, casing ? casing->glObjId : 0,
                                    centre ? centre->glObjId : 0, simplified, k);
        if (symbol && k > 1) {
            // The symbol sits on the middle segment by point count, not by length. Five points
            // give i = 2 and the midpoint of points 1 and 2; two points give i = 1, so i - 1 never
            // falls below 0. The coordinates become floats before they are added, which avoids
            // integer overflow.
            const int i = k / 2;
            const float x = (static_cast<float>(simplified[i].x) + static_cast<float>(simplified[i - 1].x)) * 0.5f;
            const float y = (static_cast<float>(simplified[i].y) + static_cast<float>(simplified[i - 1].y)) * 0.5f;
            m_pStyleSet->drawSymbol(passThrough, context, symbol->glObjId, x, y, nullptr);
        }
    }
    return 0;
}

SPSceneRect CPDrawingAreaPresentation3D::getBounds(data::CPObject* object) {
    objectBounds(object, m_rcBounds);
    return m_rcBounds;
}

int CPDrawingAreaPresentation3D::getBounds(data::CPObject* object, SPSceneRect* out) {
    const SPSceneRect r = getBounds(object);
    if (out) *out = r;
    return 1;
}

bool CPDrawingAreaPresentation3D::isTooSmallForGeometry(const SPObjectSet3D&, const SPQuadRect& bounds,
                                                        CPSceneContext3D& context) {
    // The subtraction is done in 64 bits because the difference of two 32-bit coordinates may not
    // fit into 32 bits. Only the larger side counts: an area of 2 by 500 passes a minimum extent
    // of 100.
    const auto w = static_cast<float>(std::int64_t{bounds.right} - bounds.left);
    const auto h = static_cast<float>(std::int64_t{bounds.top} - bounds.bottom);
    return std::max(std::fabs(w), std::fabs(h)) < context.m_fMinAreaExtent;
}

int CPDrawingAreaPresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                               CPSceneContext3D& context, std::int32_t passThrough) {
    const SPPresentationEntry* own = record.findEntry(0);
    auto* area = dynamic_cast<data::CPArea*>(object.get());
    if (!own || !area) return 0;
    int n = 0;
    int m = 0;
    if (base::failed(area->getCounts(&n, &m)) || n <= 0 || m <= 0) return 0;

    SPAreaScratch scratch;
    if (!scratch.reserve(context, n, m)) return 0;
    const auto [simplified, simplifiedCounts, clipped, clippedCounts, work] = scratch;
    SPOutline stored;
    if (!readOutline(context, n, m, rawGeometryOf(*area), stored)) return 0;
    auto [points, rings, pointCount, ringCount] = stored;

    const SPSceneRect b = getBounds(object.get());
    // Clipping is skipped for an area accepted by the label rectangle or no larger than the view
    // on its larger side. In a view 1000 wide and 800 high, an area 900 wide stays whole even if
    // it reaches outside.
    const bool noClip = liesWithin(b, context.m_rcLabel, 0.001f) || !(largerSide(b) > largerSide(context.m_rcView));
    if (!noClip) {
        int clippedPoints = 0;
        int clippedRings = 0;
        base::ignoreResult(
            geometry::clipMultiPolygonToRect(points, rings, pointCount, ringCount, work, clipped, clippedCounts,
                                             &clippedPoints, &clippedRings, toDRect(context.m_rcClip)),
            "a failure leaves the counts at 0, which the next lines test");
        // From here on the same four variables describe either the stored outline or the clipped
        // one, so the thinning below needs no second case.
        points = clipped;
        rings = clippedCounts;
        pointCount = clippedPoints;
        ringCount = clippedRings;
        if (ringCount <= 0) return 0;
    }
    int outPoints = 0;
    int outRings = 0;
    // Thinning can remove rings as well as points, so the drawing calls must use the ring count
    // answered here and not the one before it.
    outRings = thinRingsWithoutCrossing(points, rings, pointCount, ringCount, simplified, simplifiedCounts, outPoints,
                                        context.m_fAreaTolerance, context.m_fMinAreaExtent);
    if (outRings <= 0) return 0;

    // The fill is drawn in its own pass only: another attribute's pass would draw the area a second time.
    const SPPresentationEntry* outline = record.findEntry(1);
    if (!outline) {
        if (own->priority == context.m_nPass)
            m_pStyleSet->drawArea(passThrough, context, 0, own->glObjId, simplified, simplifiedCounts, outRings);
    } else if (outline->priority == own->priority) {
        // With equal priorities the fill and the outline go out in one call, in the one pass they
        // share.
        if (own->priority != context.m_nPass) return 0;
        m_pStyleSet->drawArea(passThrough, context, outline->glObjId, own->glObjId, simplified, simplifiedCounts,
                              outRings);
    } else {
        // With different priorities each part waits for its own pass. An outline of priority 30
        // and a fill of priority 12 are drawn by two separate calls of this method, at passes 30
        // and 12, and the whole preparation above runs for both.
        if (outline->priority == context.m_nPass)
            m_pStyleSet->drawAreaOutline(passThrough, context, outline->glObjId, simplified, simplifiedCounts,
                                         outRings);
        if (own->priority == context.m_nPass)
            m_pStyleSet->drawArea(passThrough, context, outline->glObjId, own->glObjId, simplified, simplifiedCounts,
                                  outRings);
    }
    return 0;
}

}  // namespace device
