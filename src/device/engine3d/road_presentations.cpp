/*
 * Turns road aggregates, road names, bridges and tunnels into cased lines for the current pass,
 * and road names into shields as well. Aggregates and road names read points into scratch slot 3,
 * simplify them into slot 0, clip them into slot 2 when the box leaves the rectangle, and simplify
 * each piece again into slot 1. The slots differ so that no stage overwrites the points it is
 * still reading. Aggregates and bridges look up a record of their own into m_record at the start
 * of each call that uses it, so its content lasts only until the next object or set.
 */
#include "device/engine3d/road_presentations.h"

#include "data/shapes.h"
#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/road.h"
#include "features/road_brunnel.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

// Counts the characters without the terminator; the buffer in buildLabels is one longer to hold
// it.
constexpr int kTextLength = 256;

SPQuadRect quadRectOf(const SPSceneRect& r) {
    return {base::truncToInt(r.left), base::truncToInt(r.top), base::truncToInt(r.right), base::truncToInt(r.bottom)};
}

/// The record of one code at the context's view and scale; false without one or without a resolver.
bool resolve(std::uint16_t code, CPSceneContext3D& context, IPPresentation& record) {
    // Cleared before the first return, so that a failed look-up leaves an empty record and not the
    // entries of the object before.
    record.clear();
    if (!context.m_pResolver) return false;
    const SPQuadRect view = quadRectOf(context.m_rcView);
    int maxPriority = 0;
    // The answer is a count, and one record is enough. The highest priority is an output the call
    // asks for and is not used here.
    return context.m_pResolver->resolveCodes(1, &code, &view, context.m_nScale, &record, &maxPriority) >= 1;
}

// A missing entry becomes id 0, which lets the optional casing and centre lines be passed on
// without a test at each call.
std::uint16_t glIdOf(const SPPresentationEntry* entry) { return entry ? entry->glObjId : 0; }
// A missing entry belongs to no pass, not even pass 0.
bool inPass(const SPPresentationEntry* entry, int pass) { return entry && entry->priority == pass; }

/// The points of a line or an aggregate into scratch array `slot`; the count, 0 when there are none.
int readLine(data::CPObject* object, CPSceneContext3D& context, int slot, CPPOINT*& out) {
    // Callers must go by the returned count: when copying fails after the reservation, `out` is
    // already set although the answer is 0.
    out = nullptr;
    if (auto* aggregate = dynamic_cast<data::CPAggregate*>(object)) {
        const int n = aggregate->getPointCount();
        if (n < 1 || !(out = context.reservePoints(slot, static_cast<std::uint32_t>(n)))) return 0;
        return base::failed(aggregate->copyPoints(out)) ? 0 : n;
    }
    if (auto* line = dynamic_cast<data::CPLine*>(object)) {
        int n = 0;
        if (base::failed(line->getPointCount(&n)) || n < 1) return 0;
        if (!(out = context.reservePoints(slot, static_cast<std::uint32_t>(n)))) return 0;
        // Goes in as the room in the buffer and comes back as the number of points written. It may
        // be smaller than n, but a value above n is refused because only n points were reserved.
        int read = n;
        if (base::failed(line->copyPoints(out, &read, false)) || read < 1 || read > n) return 0;
        return read;
    }
    return 0;
}

/// The visible pieces of a polyline: the whole line when its box lies inside the rectangle, else its clipped
/// pieces (into point slot 2 and integer slot 0). The number of points, 0 when nothing shows.
struct SPPieces {
    // The points of the pieces lie end to end here, with the length of each piece in `counts`.
    const CPPOINT* points = nullptr;
    const std::int32_t* counts = nullptr;
    std::int32_t single = 0;
    int pieces = 0;
    int total = 0;
};

SPPieces visiblePieces(const CPPOINT* points, int n, const SPSceneRect& box, const SPSceneRect& rect,
                       CPSceneContext3D& context) {
    SPPieces out;
    if (liesWithin(box, rect, 0.0f)) {
        out.single = n;
        out.points = points;
        out.counts = &out.single;
        out.pieces = 1;
        out.total = n;
        return out;
    }
    // A straight segment meets a rectangle in at most one stretch, so n points give at most n - 1
    // stretches of two points. For n = 5 that is 8 points, against a capacity of 12; the same
    // bound is ample for the counts.
    const auto capacity = 2u * static_cast<std::uint32_t>(n) + 2u;
    CPPOINT* clipped = context.reservePoints(2, capacity);
    std::int32_t* counts = context.reserveIntegers(0, capacity);
    // Without scratch memory the result stays at zero pieces and zero points, which callers treat
    // like a line that does not show.
    if (!clipped || !counts) return out;
    base::ignoreResult(geometry::clipPolylineToRect(points, n, clipped, counts, &out.total, &out.pieces, toDRect(rect)),
                       "this step always answers success");
    out.points = clipped;
    out.counts = counts;
    return out;
}

/// Draws every piece, simplified once more, as a cased line.
void drawPieces(CPStyleSet3D& styles, CPSceneContext3D& context, std::int32_t passThrough, const SPPieces& pieces,
                float tolerance, std::uint16_t main, std::uint16_t casing, std::uint16_t centre) {
    const CPPOINT* piece = pieces.points;
    for (int p = 0; p < pieces.pieces; ++p) {
        const int count = pieces.counts[p];
        CPPOINT* simplified = context.reservePoints(1, static_cast<std::uint32_t>(std::max(count, 1)));
        if (!simplified) return;
        int k = 0;
        base::ignoreResult(geometry::simplifyPolyline(piece, count, simplified, &k, tolerance),
                           "this step always answers success");
        // A piece that shrinks to a single point has no length to draw.
        if (k > 1) styles.drawLineStyled(passThrough, context, main, casing, centre, simplified, k);
        // The step is the piece's length before simplifying, not k. With counts 3 and 2 the second
        // piece starts at index 3, however few points of the first were drawn.
        piece += count;
    }
}

}  // namespace

// ---- road aggregates

bool CPRoadAggregatePresentation3D::resolveOwn(std::uint16_t featureCode, CPSceneContext3D& context) {
    // An aggregate with code 700 takes the record of code 400. Demanding entry 0 here is what
    // allows the callers to use findEntry(0) without a null test.
    return resolve(static_cast<std::uint16_t>(featureCode - kCodeOffset), context, m_record) &&
           m_record.findEntry(0) != nullptr;
}

bool CPRoadAggregatePresentation3D::isGeometryInPass(const SPObjectSet3D& set, const IPPresentation&,
                                                     CPSceneContext3D& context, int) {
    if (!resolveOwn(set.featureCode, context)) return false;
    const SPPresentationEntry* casing = m_record.findEntry(3);
    // A main line of priority 4 with a casing of priority 7 is drawn in pass 7, both lines
    // together. A missing casing counts as 0 and leaves the main priority to decide.
    const int pass = std::max<int>(m_record.findEntry(0)->priority, casing ? casing->priority : 0);
    return pass == context.m_nPass;
}

bool CPRoadAggregatePresentation3D::isLabelInPass(const SPObjectSet3D& set, const IPPresentation&,
                                                  CPSceneContext3D& context, int) {
    return resolveOwn(set.featureCode, context) && m_record.findEntry(6) != nullptr;
}

int CPRoadAggregatePresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation&,
                                                 CPSceneContext3D& context, std::int32_t passThrough) {
    // Pass 0 draws nothing. The priority is not compared again here, so the choice of pass rests
    // on isGeometryInPass having been asked first.
    if (context.m_nPass == 0 || !object || !resolveOwn(object->getFeatureCode(), context)) return 0;
    CPPOINT* points = nullptr;
    const int n = readLine(object.get(), context, 3, points);
    if (n < 2) return 0;
    CPPOINT* simplified = context.reservePoints(0, 2u * static_cast<std::uint32_t>(n));
    if (!simplified) return 0;
    int k = 0;
    base::ignoreResult(geometry::simplifyPolyline(points, n, simplified, &k, context.m_fTolerance),
                       "this step always answers success");
    SPSceneRect box;
    objectBounds(object.get(), box);
    // The box is that of the whole object, taken before simplifying. Aggregates are cut at
    // m_rcLabel, whereas road names are cut at m_rcView.
    const SPPieces pieces = visiblePieces(simplified, k, box, context.m_rcLabel, context);
    if (pieces.total <= 1) return 0;
    drawPieces(*m_pStyleSet, context, passThrough, pieces, context.m_fTolerance, m_record.findEntry(0)->glObjId,
               glIdOf(m_record.findEntry(3)), glIdOf(m_record.findEntry(4)));
    return 0;
}

// ---- road names

bool CPRoadNamePresentation3D::isGeometryInPass(const SPObjectSet3D&, const IPPresentation& record, CPSceneContext3D&,
                                                int pass) {
    // Entry 5, the main line, decides alone; the priorities of the casing and the centre line do
    // not count.
    return inPass(record.findEntry(5), pass);
}

bool CPRoadNamePresentation3D::isLabelInPass(const SPObjectSet3D&, const IPPresentation& record,
                                             CPSceneContext3D& context, int) {
    return inPass(record.findEntry(8), context.m_nPass);
}

SPSceneRect CPRoadNamePresentation3D::getBounds(data::CPObject* object) {
    SPSceneRect r;
    objectBounds(object, r);
    return r;
}

int CPRoadNamePresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                            CPSceneContext3D& context, std::int32_t passThrough) {
    auto* name = dynamic_cast<data::CPComplex*>(object.get());
    const int pass = context.m_nPass;
    // Entry 0 gives no style here, but a record without it draws no lines.
    if (!name || !record.findEntry(0)) return 0;
    if (!inPass(record.findEntry(5), pass) && !inPass(record.findEntry(6), pass) && !inPass(record.findEntry(7), pass))
        return 0;
    const int parts = name->getComponentCount();
    for (int i = 0; i < parts; ++i) {
        CPSmartPtr<data::CPObject> part = name->getComponent(i);
        CPPOINT* points = nullptr;
        // A missing part, or one that is neither a line nor an aggregate, gives 0 points and is
        // passed over without ending the loop.
        const int n = part ? readLine(part.get(), context, 3, points) : 0;
        if (n < 1) continue;
        CPPOINT* simplified = context.reservePoints(0, 2u * static_cast<std::uint32_t>(n));
        if (!simplified) return 0;
        int k = 0;
        // Twice the tolerance used for aggregates: at a tolerance of 1.5 the points are simplified
        // with 3.0, here and again for each piece.
        base::ignoreResult(geometry::simplifyPolyline(points, n, simplified, &k, 2.0 * context.m_fTolerance),
                           "this step always answers success");
        if (k == 2) continue;
        SPSceneRect box;
        objectBounds(part.get(), box);
        // A part whose box misses the view is dropped before any clipping is done.
        if (!liesWithin(box, context.m_rcView, 0.0f) && !overlaps(box, context.m_rcView)) continue;
        const SPPieces pieces = visiblePieces(simplified, k, box, context.m_rcView, context);
        // The casing and the centre line go out in the same call as the main line, so drawing
        // waits for the pass of entry 5, whatever priorities entries 6 and 7 have.
        if (pieces.total <= 1 || !inPass(record.findEntry(5), pass)) continue;
        drawPieces(*m_pStyleSet, context, passThrough, pieces, 2.0f * context.m_fTolerance,
                   record.findEntry(5)->glObjId, glIdOf(record.findEntry(6)), glIdOf(record.findEntry(7)));
    }
    return 0;
}

int CPRoadNamePresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                          CPSceneContext3D& context, std::int32_t passThrough) {
    auto* name = dynamic_cast<data::CPComplex*>(object.get());
    if (!name || !inPass(record.findEntry(8), context.m_nPass)) return 0;
    char16_t text[kTextLength + 1] = {};
    base::ignoreResult(object->getName(text, kTextLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // The buffer holds 257 characters and index 256 is set to zero after each read, so the text
    // ends even if a read fills all 256 places.
    text[kTextLength] = 0;
    // Only road names have a second text; another kind of complex object with an empty name keeps
    // the empty text, and its symbols are still drawn.
    if (!text[0])
        if (auto* road = dynamic_cast<features::CPRoadName*>(object.get())) {
            base::ignoreResult(road->getSecondText(text, kTextLength),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            text[kTextLength] = 0;
        }
    // The shields keep a margin of 2 % from the edges of the view.
    const SPSceneRect rect = shrunkBy(context.m_rcView, 0.02f);
    const std::uint16_t symbol = glIdOf(record.findEntry(1));
    const int parts = name->getComponentCount();
    for (int i = 0; i < parts; ++i) {
        CPSmartPtr<data::CPObject> part = name->getComponent(i);
        CPPOINT* points = nullptr;
        const int n = part ? readLine(part.get(), context, 3, points) : 0;
        if (n < 2) continue;
        const CPPOINT* piece = nullptr;
        // One piece per part is asked for, so a part that leaves the view and comes back gets a
        // single shield.
        const int k = firstVisiblePiece(context, points, n, rect, piece);
        if (k < 1) continue;
        float x = 0.0f, y = 0.0f;
        // The middle is that of the visible piece, not of the whole part, so a shield can move
        // along its road when the view moves. A piece without a midpoint gets none.
        if (midpointOfPolyline(piece, k, x, y)) m_pStyleSet->drawSymbol(passThrough, context, symbol, x, y, text);
    }
    return 0;
}

// ---- bridges and tunnels

std::int32_t CPRoadBrunnelPresentation3D::elevationOf(int kind) {
    switch (kind) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 4:
        return -1;
    case 0:
    case 3:
    case 5:
        return 0;
    default:
        return -2;
    }
}

bool CPRoadBrunnelPresentation3D::resolveOwn(data::CPObject* object, CPSceneContext3D& context) {
    auto* brunnel = dynamic_cast<features::CPRoadBrunnel*>(object);
    if (!brunnel) return false;
    // The code is checked as an int before it is narrowed to 16 bits. Otherwise 70000 would turn
    // into 4464 and pick the style of an unrelated road.
    const int code = brunnel->getFeatureCodeMinus10300();
    return code >= 0 && code <= 0xFFFF && resolve(static_cast<std::uint16_t>(code), context, m_record) &&
           m_record.findEntry(0) != nullptr;
}

SPSceneRect CPRoadBrunnelPresentation3D::getBounds(data::CPObject* object) {
    SPSceneRect r;
    objectBounds(object, r);
    return r;
}

bool CPRoadBrunnelPresentation3D::isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record,
                                                   CPSceneContext3D& context, int pass) {
    // The first object speaks for the whole set here, while buildGeometry looks up the record
    // again for each object.
    if (set.objects.empty() || !resolveOwn(set.objects.front().get(), context)) return false;
    return inPass(m_record.findEntry(0), pass) || inPass(record.findEntry(7), pass);
}

int CPRoadBrunnelPresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                               CPSceneContext3D& context, std::int32_t passThrough) {
    if (!object || !resolveOwn(object.get(), context)) return 0;
    const features::CPBrunnelParts* parts = nullptr;
    // The cast needs no null test because resolveOwn has already made the same cast succeed on
    // this object.
    if (base::failed(dynamic_cast<features::CPRoadBrunnel*>(object.get())->getParts(&parts)) || !parts) return 0;
    const bool ownPass = inPass(m_record.findEntry(0), context.m_nPass);
    const bool extraPass = inPass(record.findEntry(7), context.m_nPass);
    if (ownPass || extraPass) {
        for (const features::SPBrunnelPart& part : *parts) {
            const std::int32_t elevation = elevationOf(part.kind);
            // An unknown kind keeps the layer of the part before it: kinds 1, 9, 4 give layers 2,
            // 2, -1. The layer is set before the tests below, so a part that is then skipped still
            // changes it.
            if (elevation != -2) context.m_nElevation = elevation;
            // In the extra pass only the raised and sunk parts are drawn again, over the roads they cross.
            if (!ownPass && part.kind == 0) continue;
            if (!part.polyline || part.polyline->getPointCount() < 2) continue;
            // When both passes have the same number, each part is still drawn once, with the
            // styles of the bridge's own record.
            m_pStyleSet->drawLineStyled(passThrough, context, m_record.findEntry(0)->glObjId,
                                        glIdOf(m_record.findEntry(3)), glIdOf(m_record.findEntry(4)),
                                        part.polyline->getPoints(),
                                        static_cast<std::int32_t>(part.polyline->getPointCount()));
        }
    }
    // The context outlives this object, and without the reset whatever is drawn next would inherit
    // the layer of the last part.
    context.m_nElevation = 0;
    return 0;
}

}  // namespace device
