// The common parts of two geometries: points where a point lies on the other
// geometry or where lines cross, pieces of line where lines overlap or run
// inside an area, and the common polygon of two polygons. Workers only add to
// the caller's collection.

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator/workers.h"
#include "geometry/numeric.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry::calc {

using base::failed;
using base::S_OK;

namespace {

// Fills the row and column of the kind without a class. It answers S_OK although nothing is added.
HRESULT none(const G*, const G*, CPGeometryCollection*) { return S_OK; }
// Marks a pair that is not supported. Finds does not pass over this code as it does
// kGeomErrNoCommon, so one such member makes itself known to the loop over a collection.
HRESULT notForPair(const G*, const G*, CPGeometryCollection*) { return kGeomErrNotForPair; }

// Swaps the operands so that one worker serves both halves of the table. The worker is a template
// argument, which makes every instance a plain function that fits a table entry.
template <IntersectionFn F>
HRESULT mirror(const G* a, const G* b, CPGeometryCollection* r) {
    return F(b, a, r);
}

// The collection receives its own copy, so a caller may pass a local, as isCircleCircle does. Any
// failure is reported as kGeomErrFailed.
HRESULT addCopy(CPGeometryCollection* r, const G* g) { return failed(r->appendGeometry(g)) ? kGeomErrFailed : S_OK; }

// The points need not be equal, just near. The first operand is the one stored, so swapping the
// operands can give a slightly different point.
HRESULT pointPoint(const G* a, const G* b, CPGeometryCollection* r) {
    if (!pt(a).isNear(&pt(b))) return kGeomErrNoCommon;
    return addCopy(r, a);
}

// Serves a point against a circle as well, where the outline counts and not the disc. Asking
// intersects keeps this answer in step with the touch test for the same pair.
HRESULT pointLine(const G* a, const G* b, CPGeometryCollection* r) {
    int hit = 0;
    if (failed(CPGeomCalculator::intersects(a, b, &hit))) return kGeomErrFailed;
    return hit == 1 ? addCopy(r, a) : kGeomErrNoCommon;
}

HRESULT pointCollection(const G* a, const G* b, CPGeometryCollection* r) {
    int hit = 0;
    if (failed(CPGeomCalculator::intersects(a, b, &hit))) return kGeomErrFailed;
    return hit != 0 ? addCopy(r, a) : kGeomErrNoCommon;
}

// The neighbourhood is an area, so containment decides and a point well inside is a find.
HRESULT pointHood(const G* a, const G* b, CPGeometryCollection* r) {
    int in = 0;
    if (failed(hood(b).contains(&pt(a), &in))) return kGeomErrFailed;
    return in ? r->appendGeometry(a) : kGeomErrNoCommon;
}

/// Accumulates member results: 0 is a find, kGeomErrNoCommon is passed over.
struct Finds {
    bool found = false;
    // Turns "nothing in common" into S_OK so that the caller's loop goes on, and hands other codes
    // back for the loop to stop on. Members answering nothing, a find, nothing therefore end in
    // S_OK from result().
    HRESULT take(HRESULT hr) {
        if (hr == S_OK) found = true;
        return hr == kGeomErrNoCommon ? S_OK : hr;
    }
    HRESULT result() const { return found ? S_OK : kGeomErrNoCommon; }
};

// Goes back through the public entry, so a member may be of another kind, even a collection
// itself. An empty collection is an invalid argument here and not "nothing in common", which is
// why segmentPolygonIntersection skips its call when there are no rings. Parts added before a
// failing member stay in r.
HRESULT polylineCollection(const G* a, const G* b, CPGeometryCollection* r) {
    const auto members = membersOf(coll(b));
    if (members.empty()) return kGeomErrInvalidArg;
    Finds finds;
    for (G* m : members) {
        const HRESULT hr = finds.take(CPGeomCalculator::intersection(a, m, r));
        if (failed(hr)) return hr;
    }
    return finds.result();
}

// Tries each member of one side against each of the other: 2 and 3 members make 6 calls. Nothing
// removes duplicates, so a part shared by several pairs is added once for each pair.
HRESULT collectionCollection(const G* a, const G* b, CPGeometryCollection* r) {
    const auto first = membersOf(coll(a));
    if (first.empty()) return kGeomErrInvalidArg;
    const auto second = membersOf(coll(b));
    if (second.empty()) return kGeomErrNoCommon;
    Finds finds;
    for (G* m : first)
        for (G* n : second) {
            const HRESULT hr = finds.take(CPGeomCalculator::intersection(m, n, r));
            if (failed(hr)) return hr;
        }
    return finds.result();
}

// The circle is passed first, so the members are looked up in the circle's row of the table.
HRESULT collectionCircle(const G* a, const G* b, CPGeometryCollection* r) {
    const auto members = membersOf(coll(a));
    if (members.empty()) return kGeomErrInvalidArg;
    Finds finds;
    for (G* m : members) {
        const HRESULT hr = finds.take(CPGeomCalculator::intersection(b, m, r));
        if (failed(hr)) return hr;
    }
    return finds.result();
}

// Mode 0 asks for crossings with the outline, because a circle is a curve here. A line wholly
// inside the circle has nothing in common with it.
HRESULT polylineCircle(const G* a, const G* b, CPGeometryCollection* r) {
    return CPGeomCalculator::lineAgainstCircle(&line(a), &circ(b), r, 0);
}

HRESULT polylineHood(const G* a, const G* b, CPGeometryCollection* r) {
    CPGeometryCollection parts;
    if (failed(hood(b).decompose(&parts)) || parts.empty()) return kGeomErrFailed;
    // The neighbourhood is an area made of rings and discs, and the line is cut against one part
    // at a time. Discs use mode 1, which keeps the pieces inside, unlike the outline crossings
    // that polylineCircle asks for.
    for (G* part : membersOf(parts)) {
        HRESULT hr = S_OK;
        if (part->getGeometryType() == kClassPolyline)
            hr = CPGeomCalculator::lineInsideRing(&line(a), &line(part), r);
        else if (part->getGeometryType() == kClassCircle)
            hr = CPGeomCalculator::lineAgainstCircle(&line(a), &circ(part), r, 1);
        else
            return kGeomErrInvalidArg;
        if (hr != S_OK && hr != kGeomErrNoCommon) return kGeomErrFailed;
    }
    // lineInsideRing answers S_OK for a crossing even when no piece lies inside, so the return
    // codes alone do not tell whether something was added.
    if (r->empty()) return kGeomErrNoCommon;
    return CPGeomCalculator::mergeRings(r);
}

HRESULT pointPolygon(const G* a, const G* b, CPGeometryCollection* r) {
    int in = 0;
    if (failed(poly(b).contains(&pt(a), &in))) return kGeomErrFailed;
    return in ? r->appendGeometry(a) : kGeomErrNoCommon;
}

HRESULT circlePolygon(const G* a, const G* b, CPGeometryCollection* r) {
    int hit = 0;
    // The circle is reported whole or not at all. When its outline meets a ring, the call is
    // refused. Otherwise the outline lies entirely on one side, and one of its points settles
    // which: a circle around (0, 0) with radius 5 is judged by (0, 5).
    if (failed(CPGeomCalculator::intersects(&poly(b).rings(), a, &hit)) || hit) return kGeomErrInvalidArg;
    P first;
    int in = 0;
    if (failed(CPGeomCalculator::getFirstPoint(a, &first)) || failed(poly(b).contains(&first, &in)))
        return kGeomErrInvalidArg;
    return in ? r->appendGeometry(a) : kGeomErrNoCommon;
}

HRESULT polygonPolygon(const G* a, const G* b, CPGeometryCollection* r) {
    bool found = false;
    // The outline of the common area consists of the stretches of each polygon's rings that run
    // inside the other polygon, so the clipping is done in both directions. One direction may find
    // nothing, for instance when one polygon lies well within the other.
    for (const auto& [x, y] : {std::pair{b, a}, std::pair{a, b}}) {
        for (G* ring : membersOf(poly(x).rings())) {
            if (ring->getGeometryType() != kClassPolyline) return kGeomErrFailed;
            const HRESULT hr = isPolylinePolygon(ring, y, r);
            if (hr == S_OK)
                found = true;
            else if (hr != kGeomErrNoCommon)
                return kGeomErrInvalidArg;
        }
    }
    if (!found) return kGeomErrNoCommon;
    // Pieces from the two directions meet where the outlines cross. They have to be joined into
    // long lines before the loop below closes each line by itself.
    if (failed(CPGeomCalculator::joinLines(r))) return kGeomErrFailed;
    CPPolygonGeometry common;
    // Taken before the loop, because detaching shrinks the collection.
    const int n = r->count();
    for (int i = 0; i < n; ++i) {
        G* g = nullptr;
        if (failed(r->detachFirstGeometry(&g))) return kGeomErrFailed;
        // Detaching hands the piece over to this function; the holder frees it on every way out,
        // the early returns included.
        std::unique_ptr<G> member(g);
        if (g->getGeometryType() != kClassPolyline) return kGeomErrFailed;
        auto* piece = static_cast<CPPolylineGeometry*>(g);
        // A copy and not a reference, since adding a point may move the stored vertices. Repeating
        // the first vertex closes the outline: A, B, C becomes A, B, C, A.
        const CPPOINT start = piece->at(0);
        if (failed(piece->addPoint(&start)) || failed(common.appendOutlinePart(piece))) return kGeomErrFailed;
    }
    return r->appendGeometry(&common);
}

// Rows: point, polyline, collection, circle, polygon, (54), route neighbourhood.
constexpr IntersectionFn kTable[7][7] = {
    {pointPoint, pointLine, pointCollection, pointLine, pointPolygon, none, pointHood},
    {mirror<pointLine>, isPolylinePolyline, polylineCollection, polylineCircle, isPolylinePolygon, none, polylineHood},
    {mirror<pointCollection>, mirror<polylineCollection>, collectionCollection, collectionCircle, notForPair, none,
     notForPair},
    {mirror<pointLine>, mirror<polylineCircle>, mirror<collectionCircle>, isCircleCircle, circlePolygon, none,
     notForPair},
    {mirror<pointPolygon>, mirror<isPolylinePolygon>, notForPair, mirror<circlePolygon>, polygonPolygon, none,
     notForPair},
    {none, none, none, none, none, none, none},
    {mirror<pointHood>, mirror<polylineHood>, notForPair, notForPair, notForPair, none, notForPair},
};

}  // namespace

// There is no bounds check, so both kinds must have passed isKnownKind. Kind 49 becomes index 0
// and kind 55 index 6; a polyline (50) with a circle (52) reads entry [1][3], polylineCircle.
IntersectionFn intersectionEntry(int firstKind, int secondKind) {
    return kTable[firstKind - kClassPoint][secondKind - kClassPoint];
}

// Compares each segment of one line with each segment of the other. A line of one vertex has no
// segments and so has nothing in common with the other line.
HRESULT isPolylinePolyline(const G* a, const G* b, CPGeometryCollection* r) {
    const auto& la = line(a);
    const auto& lb = line(b);
    if (la.getPointCount() == 0 || lb.getPointCount() == 0) return kGeomErrInvalidArg;
    // Finds are gathered here and moved to r in the last step, so an error before that leaves the
    // caller's collection as it was.
    CPGeometryCollection t;
    const int tolerant = 1;
    bool found = false;
    for (uint32_t i = 1; i < la.getPointCount(); ++i) {
        const CPPOINT& a1 = la.at(i - 1);
        const CPPOINT& a2 = la.at(i);
        // Segments whose boxes stay more than the tolerance apart have nothing in common.
        const int64_t minX = std::min(a1.x, a2.x) - 2LL, maxX = std::max(a1.x, a2.x) + 2LL;
        // The 2LL makes the sums 64 bits wide, so coordinates near the ends of the integer range
        // do not wrap. The margin must not be smaller than the tolerance of segmentIntersection,
        // or near misses it accepts would be skipped.
        const int64_t minY = std::min(a1.y, a2.y) - 2LL, maxY = std::max(a1.y, a2.y) + 2LL;
        for (uint32_t j = 1; j < lb.getPointCount(); ++j) {
            const CPPOINT& b1 = lb.at(j - 1);
            const CPPOINT& b2 = lb.at(j);
            if (std::max(b1.x, b2.x) < minX || std::min(b1.x, b2.x) > maxX || std::max(b1.y, b2.y) < minY ||
                std::min(b1.y, b2.y) > maxY)
                continue;
            const HRESULT hr = segmentIntersection(P(a1), P(a2), P(b1), P(b2), &t, &tolerant);
            if (hr == S_OK)
                found = true;
            else if (hr != kGeomErrNoCommon)
                return hr;
        }
    }
    if (!found) return kGeomErrNoCommon;
    // Crossing points first, in the order found, then the joined overlaps.
    CPGeometryCollection u;
    const int n = t.count();
    // Runs exactly n times: each member leaves the front of t, and overlaps return at its back, so
    // a loop until t is empty would not end. Points go to the front of u and end up reversed
    // there, A, B, C as C, B, A.
    for (int i = 0; i < n; ++i) {
        G* g = nullptr;
        if (failed(t.detachFirstGeometry(&g))) return kGeomErrFailed;
        const HRESULT hr = g->getGeometryType() == kClassPoint ? u.attachGeometryFirst(g) : t.attachGeometry(g);
        // A failed attach leaves g with this function, so it has to be freed here.
        if (failed(hr)) {
            delete g;
            return kGeomErrFailed;
        }
    }
    if (!t.empty() && failed(CPGeomCalculator::joinLines(&t))) return kGeomErrFailed;
    // Moving from the front of u to the front of t reverses the points a second time: C goes in
    // first, then B, then A, which leaves A, B, C ahead of the overlaps.
    while (!u.empty()) {
        G* g = nullptr;
        if (failed(u.detachFirstGeometry(&g))) return kGeomErrFailed;
        if (failed(t.attachGeometryFirst(g))) {
            delete g;
            return kGeomErrFailed;
        }
    }
    return t.moveTo(r);
}

// Finds the crossings as if the second centre lay straight to the right of the first, then turns
// them about the first centre into place.
HRESULT isCircleCircle(const G* a, const G* b, CPGeometryCollection* r) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, r1 = 0, r2 = 0;
    if (failed(circ(a).getCentre(&x1, &y1)) || failed(circ(b).getCentre(&x2, &y2)) || failed(circ(a).getRadius(&r1)) ||
        failed(circ(b).getRadius(&r2)))
        return kGeomErrInvalidArg;
    const double R = std::max(r1, r2), rs = std::min(r1, r2);
    // The difference is taken in 64 bits, because two int coordinates far apart can differ by more
    // than an int holds.
    const double dx = static_cast<double>(static_cast<int64_t>(x2) - x1);
    const double dy = static_cast<double>(static_cast<int64_t>(y2) - y1);
    const double d = std::sqrt(dx * dx + dy * dy);
    // Half the perimeter of the triangle whose sides are the two radii and the distance between
    // the centres.
    const double s = (static_cast<double>(r1) + r2 + d) * 0.5;
    if (d == s || static_cast<double>(r1) + r2 < d || d < R - rs) return kGeomErrNoCommon;
    // The same circle twice has no single crossing points; it has nothing to report.
    if (d == 0) return kGeomErrNoCommon;
    // The half-angle formula for the angle at the second centre. Neither divisor is zero here: d
    // was just tested, and a zero r2 has already returned above. With both radii 5 and d = 6, s is
    // 8, arg is the root of 0.2, and the cosine of beta is 0.6, so h is 4 and along is 3; 3 and 4
    // do give the radius 5.
    const double arg = std::sqrt((s - r2) * (s - d) / (d * r2));
    // Rounding can lift arg a little above 1, where asin would return NaN.
    const double beta = 2 * std::asin(std::min(1.0, arg));
    const double h = r2 * std::sin(beta);
    const double along = d - r2 * std::cos(beta);
    // The direction from the first centre to the second with its sign reversed, up to a full turn.
    // A second centre straight along positive y lies at 90 degrees and gives 270. Equal x values
    // have their own branch because dy / dx has no finite value there.
    double phi = 0;
    if (x1 < x2)
        phi = y1 < y2 ? -std::atan(dy / dx) : 6.283185307179586 - std::atan(dy / dx);
    else if (x1 == x2)
        phi = y1 < y2 ? 4.71238898038469 : 1.5707963267948966;
    else
        phi = 3.141592653589793 - std::atan(dy / dx);
    const P c1(x1, y1);
    P p1(truncToInt(x1 + along), truncToInt(y1 - h));
    turnAbout(c1, phi, &p1);
    if (failed(addCopy(r, &p1))) return kGeomErrFailed;
    // With h at 0 both points would be the same one, so the second is left out.
    if (h != 0) {
        P p2(truncToInt(x1 + along), truncToInt(y1 + h));
        turnAbout(c1, phi, &p2);
        if (failed(addCopy(r, &p2))) return kGeomErrFailed;
    }
    return S_OK;
}

// Cuts the line one segment at a time. A line of one vertex has no segment and reports nothing in
// common.
HRESULT isPolylinePolygon(const G* a, const G* b, CPGeometryCollection* r) {
    const auto& l = line(a);
    if (l.getPointCount() == 0) return kGeomErrInvalidArg;
    bool found = false;
    for (uint32_t i = 1; i < l.getPointCount(); ++i) {
        const P p(l.at(i - 1)), q(l.at(i));
        const HRESULT hr = CPGeomCalculator::segmentPolygonIntersection(&p, &q, &poly(b), r);
        if (hr == S_OK) {
            found = true;
            continue;
        }
        if (hr != kGeomErrNoCommon) return hr;
        int inP = 0, inQ = 0;
        if (failed(poly(b).contains(&p, &inP)) || failed(poly(b).contains(&q, &inQ))) return kGeomErrFailed;
        if (inP && inQ) {
            // newSegment hands over a new object, which belongs to the collection once attached.
            // Until then it is freed here, and deleting a null pointer does nothing.
            CPPolylineGeometry* piece = newSegment(l.at(i - 1), l.at(i));
            if (!piece || failed(r->attachGeometry(piece))) {
                delete piece;
                return kGeomErrFailed;
            }
            found = true;
        }
    }
    if (!found) return kGeomErrNoCommon;
    // The pieces come segment by segment, so a line that bends inside the polygon arrives in
    // several parts. Joining makes them one line again.
    return CPGeomCalculator::joinLines(r);
}

}  // namespace geometry::calc

namespace geometry {

using base::failed;
using base::S_OK;
using calc::P;

namespace {

/// Adds a copy of p to the points unless one within 1 unit is there already.
void addDistinct(std::vector<P>* points, const P& p) {
    // The point already there wins and the new one is dropped, so the order in which callers add
    // points decides which of two near ones is kept.
    for (const P& q : *points)
        if (q.isNear(&p)) return;
    points->push_back(p);
}

/// The pieces between neighbouring points whose midpoints the shape contains.
template <class Contains>
HRESULT piecesBetween(std::vector<P>& points, const P& from, CPGeometryCollection* result, Contains&& contains,
                      bool* added) {
    // Pointers into points are sorted in place of the points themselves, so the vector must not
    // grow while they are in use.
    std::vector<P*> order;
    for (P& p : points) order.push_back(&p);
    // The points lie along one segment and from is its start, so increasing distance is the order
    // along the segment.
    if (failed(CPGeomCalculator::sortByDistance(order.data(), &from, static_cast<int>(order.size()))))
        return kGeomErrFailed;
    // The cuts include the places where the segment crosses the outline, so a single midpoint
    // speaks for the whole gap: between (0, 0) and (10, 0), the point (5, 0) decides. Writing i +
    // 1 on the left keeps the test right for an empty list, where size() - 1 would wrap.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        const P& u = *order[i];
        const P& v = *order[i + 1];
        // Sums in 64 bits: points near the ends of the range must not wrap.
        const P m(truncToInt(static_cast<double>(static_cast<int64_t>(u.x()) + v.x()) * 0.5),
                  truncToInt(static_cast<double>(static_cast<int64_t>(u.y()) + v.y()) * 0.5));
        int in = 0;
        if (failed(contains(m, &in))) return kGeomErrFailed;
        if (!in) continue;
        CPPolylineGeometry* piece = calc::newSegment(*u.getPoint(), *v.getPoint());
        if (!piece || failed(result->attachGeometry(piece))) {
            delete piece;
            return kGeomErrFailed;
        }
        *added = true;
    }
    return S_OK;
}

}  // namespace

// Cuts the segment wherever it meets a ring, then keeps the gaps whose midpoint the polygon
// contains. A kept gap is a separate two-point line, even when its neighbour is kept too.
HRESULT CPGeomCalculator::segmentPolygonIntersection(const CPPointGeometry* start, const CPPointGeometry* end,
                                                     const CPPolygonGeometry* polygon, CPGeometryCollection* result) {
    if (!result) return kGeomErrNullOutput;
    if (!start || !end || !polygon) return kGeomErrInvalidArg;
    const CPGeometryCollection& rings = polygon->rings();
    std::unique_ptr<CPPolylineGeometry> s(calc::newSegment(*start->getPoint(), *end->getPoint()));
    if (!s) return kGeomErrNoMemory;
    CPGeometryCollection t;
    // Without rings the call would come back as an invalid argument from polylineCollection.
    // Skipping it leaves t empty, and the midpoint of the whole segment decides.
    if (!rings.empty()) {
        const HRESULT hr = intersection(s.get(), &rings, &t);
        if (failed(hr) && hr != kGeomErrNoCommon) return kGeomErrFailed;
    }
    std::vector<P> points;
    const int n = t.count();
    for (CPGeometry* g : calc::membersOf(t)) {
        if (g->getGeometryType() == kClassPoint) {
            addDistinct(&points, calc::pt(g));
        } else if (g->getGeometryType() == kClassPolyline) {
            // Where the segment runs along a ring, the vertices of the overlap become cuts, so
            // that stretch is judged by its own midpoint.
            for (uint32_t i = 0; i < calc::line(g).getPointCount(); ++i) addDistinct(&points, P(calc::line(g).at(i)));
        } else {
            return kGeomErrFailed;
        }
    }
    if (n > 0) {
        // The ends go in after the crossings, so an end within a unit of a crossing is dropped and
        // the piece begins at the crossing. This avoids tiny pieces at the ends.
        addDistinct(&points, *start);
        addDistinct(&points, *end);
    } else {
        // Added without the nearness test, so that even a segment shorter than a unit keeps two
        // points and has a midpoint to test.
        points.push_back(*start);
        points.push_back(*end);
    }
    bool added = false;
    const HRESULT hr = piecesBetween(
        points, *start, result, [&](const P& m, int* in) { return polygon->contains(&m, in); }, &added);
    if (failed(hr)) return hr;
    return added ? S_OK : kGeomErrNoCommon;
}

// Keeps the parts of the line inside one closed ring. Segments with crossings are cut there; those
// without are taken whole or dropped.
HRESULT CPGeomCalculator::lineInsideRing(const CPPolylineGeometry* line, const CPPolylineGeometry* ring,
                                         CPGeometryCollection* result) {
    if (!result) return kGeomErrNullOutput;
    if (!line || !ring) return kGeomErrInvalidArg;
    int closed = 0;
    if (failed(ring->isClosed(&closed)) || !closed || line->getPointCount() == 0) return kGeomErrInvalidArg;
    bool found = false;
    CPPOINT lo{}, hi{};
    base::ignoreResult(
        ring->getBoundingBox(&lo, &hi),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    for (uint32_t i = 1; i < line->getPointCount(); ++i) {
        const P p(line->at(i - 1)), q(line->at(i));
        int pIn = 0;
        if (failed(ring->contains(&p, &pIn))) return kGeomErrFailed;
        std::vector<P> crossings;
        const bool nearBox = std::max(p.x(), q.x()) >= static_cast<int64_t>(lo.x) - 2 &&
                             std::min(p.x(), q.x()) <= static_cast<int64_t>(hi.x) + 2 &&
                             std::max(p.y(), q.y()) >= static_cast<int64_t>(lo.y) - 2 &&
                             std::min(p.y(), q.y()) <= static_cast<int64_t>(hi.y) + 2;
        // The box test skips just the search for crossings. A segment far from the ring still
        // reaches the branches below and is dropped there because its start is not inside.
        for (uint32_t j = 1; nearBox && j < ring->getPointCount(); ++j) {
            int hit = 0;
            P at;
            const HRESULT hr = segmentsIntersect(p, q, P(ring->at(j - 1)), P(ring->at(j)), &hit, &at);
            if (failed(hr)) return hr;
            if (hit) crossings.push_back(at);
        }
        if (!crossings.empty()) {
            // Set for the crossing itself, before it is known whether a piece lies inside, so S_OK
            // can come with nothing added.
            found = true;
            std::vector<P> points;
            points.push_back(p);
            points.insert(points.end(), crossings.begin(), crossings.end());
            points.push_back(q);
            bool added = false;
            const HRESULT hr = piecesBetween(
                points, p, result, [&](const P& m, int* in) { return ring->contains(&m, in); }, &added);
            if (failed(hr)) return hr;
        } else if (pIn) {
            // Without a crossing the segment lies wholly on one side, but a
            // start within a unit of the outline counts as inside: the end
            // must be inside too, or a segment leaving the ring would be kept.
            int qIn = 0;
            if (failed(ring->contains(&q, &qIn))) return kGeomErrFailed;
            if (!qIn) continue;
            CPPolylineGeometry* piece = calc::newSegment(line->at(i - 1), line->at(i));
            if (!piece || failed(result->attachGeometry(piece))) {
                delete piece;
                return kGeomErrFailed;
            }
            found = true;
        }
    }
    return found ? S_OK : kGeomErrNoCommon;
}

// The mode is handed to segmentCircleIntersection as it is, so this loop serves both outline
// crossings and pieces of the disc. Results stay separate for each segment; nothing is joined
// here.
HRESULT CPGeomCalculator::lineAgainstCircle(const CPPolylineGeometry* line, const CPCircleGeometry* circle,
                                            CPGeometryCollection* result, int mode) {
    if (!result) return kGeomErrNullOutput;
    if (!line || !circle || line->getPointCount() == 0) return kGeomErrInvalidArg;
    bool found = false;
    for (uint32_t i = 1; i < line->getPointCount(); ++i) {
        // A fresh collection for each segment keeps its finds apart from what the caller's
        // collection already holds. It is destroyed at the end of the pass, so the finds are
        // copied into the result and not attached.
        CPGeometryCollection found1;
        const HRESULT hr = segmentCircleIntersection(P(line->at(i - 1)), P(line->at(i)), *circle, &found1, mode);
        if (failed(hr) && hr != kGeomErrNoCommon) return hr;
        for (CPGeometry* g : calc::membersOf(found1)) {
            if (failed(result->appendGeometry(g))) return kGeomErrFailed;
            found = true;
        }
    }
    return found ? S_OK : kGeomErrNoCommon;
}

}  // namespace geometry
