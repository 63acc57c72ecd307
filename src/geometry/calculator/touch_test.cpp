// Whether two geometries touch or cross. A circle takes part as its
// circumference; polygons and route neighbourhoods as areas.

#include <cmath>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator/workers.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry::calc {

using base::failed;
using base::S_OK;

namespace {

// Returns success without writing the result, so "does not touch" reaches the caller only as the 0
// it stored there beforehand.
HRESULT none(const G*, const G*, int*) { return S_OK; }

// Adapts a worker written for one order of kinds to the opposite order. The worker is a template
// argument, so each instance is a plain function that fits a TouchFn table slot, and a mixed pair
// needs only one implementation.
template <TouchFn F>
HRESULT swapped(const G* a, const G* b, int* r) {
    return F(b, a, r);
}

HRESULT pointPoint(const G* a, const G* b, int* r) {
    *r = pt(a).isNear(&pt(b)) ? 1 : 0;
    return S_OK;
}

// Serves both polylines and circles through their common linear base. For a circle this accepts
// one unit either side of the radius: with radius 10, distances 9 to 11 count. Whatever the
// failure was, the caller sees kGeomErrInvalidArg.
HRESULT pointLine(const G* a, const G* b, int* r) {
    return failed(static_cast<const CPLinearGeometry*>(b)->isPointOnLine(&pt(a), r)) ? kGeomErrInvalidArg : S_OK;
}

HRESULT pointPolygon(const G* a, const G* b, int* r) {
    // The check has to be here, because contains is given the local v and would not notice a null
    // r. The local also keeps *r unchanged on failure.
    if (!r) return kGeomErrNullOutput;
    int v = 0;
    if (failed(poly(b).contains(&pt(a), &v))) return kGeomErrFailed;
    *r = v;
    return S_OK;
}

// X against every member of a collection, X passed first.
HRESULT anyMember(const G* x, const G* c, int* r) {
    const auto members = membersOf(coll(c));
    // An empty collection is an error, not a "no"; callers that may hold one must test for it
    // first, as againstParts does.
    if (members.empty()) return kGeomErrInvalidArg;
    int found = 0;
    for (G* m : members) {
        if (found) break;
        // Going back through the calculator lets members differ in kind. The first hit ends the
        // loop, so a later member that would fail is then never looked at.
        if (failed(CPGeomCalculator::intersects(x, m, &found))) return kGeomErrInvalidArg;
    }
    *r = found;
    return S_OK;
}

// Tests pairs until one touches. An empty first collection is an error, while an empty second one
// simply leaves the answer at 0. Unlike anyMember, it passes on the error code of a failed pair
// unchanged.
HRESULT memberPairs(const G* a, const G* b, int* r) {
    const auto first = membersOf(coll(a));
    if (first.empty()) return kGeomErrInvalidArg;
    const auto second = membersOf(coll(b));
    int found = 0;
    for (G* m : first) {
        if (found) break;
        for (G* n : second) {
            if (found) break;
            const HRESULT hr = CPGeomCalculator::intersects(m, n, &found);
            if (failed(hr)) return hr;
        }
    }
    *r = found;
    return S_OK;
}

// Compares every segment of one polyline with every segment of the other, using two box tests to
// avoid most of the exact ones. A polyline with a single point has no segment, so it yields 0
// rather than an error.
HRESULT segmentPairs(const G* a, const G* b, int* r) {
    if (!r) return kGeomErrNullOutput;
    *r = 0;
    const auto& la = line(a);
    const auto& lb = line(b);
    if (la.getPointCount() == 0 || lb.getPointCount() == 0) return kGeomErrInvalidArg;
    CPPOINT alo{}, ahi{}, blo{}, bhi{};
    base::ignoreResult(
        la.getBoundingBox(&alo, &ahi),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        lb.getBoundingBox(&blo, &bhi),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    // The index names the end of a segment, hence the start at 1 and the access to i - 1.
    for (uint32_t i = 1; i < la.getPointCount(); ++i) {
        const P a1(la.at(i - 1)), a2(la.at(i));
        // Segments whose boxes stay more than the 1-unit tolerance apart cannot touch.
        const int64_t minX = std::min(a1.x(), a2.x()) - 2LL, maxX = std::max(a1.x(), a2.x()) + 2LL;
        // The long long constant widens the sum to 64 bits, so coordinates near the int limits do
        // not wrap. For ends at y 4 and 10 the range becomes 2 to 12: a segment starting at 12 is
        // still tested, one starting at 13 is skipped.
        const int64_t minY = std::min(a1.y(), a2.y()) - 2LL, maxY = std::max(a1.y(), a2.y()) + 2LL;
        // First the whole of the second polyline: if its box is out of reach, the inner loop is
        // saved altogether.
        if (maxX < blo.x || minX > bhi.x || maxY < blo.y || minY > bhi.y) continue;
        for (uint32_t j = 1; j < lb.getPointCount(); ++j) {
            const CPPOINT& b1 = lb.at(j - 1);
            const CPPOINT& b2 = lb.at(j);
            if (std::max(b1.x, b2.x) < minX || std::min(b1.x, b2.x) > maxX || std::max(b1.y, b2.y) < minY ||
                std::min(b1.y, b2.y) > maxY)
                continue;
            const HRESULT hr = segmentsIntersect(a1, a2, P(b1), P(b2), r, nullptr);
            if (failed(hr)) return hr;
            if (*r == 1) return S_OK;
        }
    }
    return S_OK;
}

// Asks for the actual intersection of each segment with the circle and keeps only whether there
// was one. The points go into a scratch collection that is fresh for each segment and then
// dropped.
HRESULT segmentsCircle(const G* a, const G* b, int* r) {
    if (!r) return kGeomErrNullOutput;
    const auto& l = line(a);
    if (l.getPointCount() < 2) return kGeomErrInvalidArg;
    HRESULT last = kGeomErrNoCommon;
    for (uint32_t i = 1; i < l.getPointCount(); ++i) {
        CPGeometryCollection scratch;
        last = segmentCircleIntersection(P(l.at(i - 1)), P(l.at(i)), circ(b), &scratch, 0);
        // kGeomErrNoCommon is the ordinary "no" for one segment and must not end the search; other
        // codes are real failures.
        if (last != S_OK && last != kGeomErrNoCommon) return last;
        if (last == S_OK) break;
    }
    *r = last == S_OK ? 1 : 0;
    return S_OK;
}

// Two circumferences meet when the centre distance lies between the difference and the sum of the
// radii, widened by one unit at both ends. For radii 5 and 3 that is more than 1 and less than 9.
// Concentric circles of equal radius count as touching, since -1 < 0.
HRESULT circleCircle(const G* a, const G* b, int* r) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, r1 = 0, r2 = 0;
    if (failed(circ(a).getCentre(&x1, &y1)) || failed(circ(b).getCentre(&x2, &y2)) || failed(circ(a).getRadius(&r1)) ||
        failed(circ(b).getRadius(&r2)))
        return kGeomErrInvalidArg;
    // Subtracting in 64 bits keeps centres at opposite ends of the int range from overflowing.
    const double dx = static_cast<double>(static_cast<int64_t>(x2) - x1);
    const double dy = static_cast<double>(static_cast<int64_t>(y2) - y1);
    const double d = std::sqrt(dx * dx + dy * dy);
    const double rr1 = r1, rr2 = r2;
    *r = (std::fabs(rr1 - rr2) - 1 < d && d < rr1 + rr2 + 1) ? 1 : 0;
    return S_OK;
}

// The line is a polyline or a circle.
HRESULT lineAgainstPolygon(const G* l, const G* pg, int* r) {
    // One point is enough to tell inside from outside: a line that crosses no ring lies wholly on
    // one side, so its first point speaks for all of it.
    P first;
    if (failed(CPGeomCalculator::getFirstPoint(l, &first))) return kGeomErrFailed;
    const auto rings = membersOf(poly(pg).rings());
    for (G* ring : rings) {
        const int kind = ring->getGeometryType();
        if (kind != kClassPolyline && kind != kClassCircle) return kGeomErrFailed;
        int inside = 0;
        if (failed(poly(pg).contains(&first, &inside))) return kGeomErrFailed;
        if (inside) {
            *r = 1;
            return S_OK;
        }
        int hit = 0;
        if (failed(CPGeomCalculator::intersects(ring, l, &hit))) return kGeomErrFailed;
        if (hit) {
            *r = 1;
            return S_OK;
        }
    }
    *r = 0;
    return S_OK;
}

// Applies the same first-point and ring tests to each member in turn, stopping at the first that
// touches. A member whose first point is outside may still cross a ring, so both tests are needed.
HRESULT membersAgainstPolygon(const G* c, const G* pg, int* r) {
    *r = 0;
    const auto members = membersOf(coll(c));
    if (members.empty()) return kGeomErrInvalidArg;
    const auto rings = membersOf(poly(pg).rings());
    for (G* m : members) {
        P first;
        int inside = 0;
        if (failed(CPGeomCalculator::getFirstPoint(m, &first)) || failed(poly(pg).contains(&first, &inside)))
            return kGeomErrInvalidArg;
        if (inside) {
            *r = 1;
            return S_OK;
        }
        // Without rings there is nothing left to cross, and the answer stays at the 0 set on
        // entry.
        if (rings.empty()) return S_OK;
        for (G* ring : rings) {
            if (*r) break;
            const HRESULT hr = CPGeomCalculator::intersects(m, ring, r);
            if (failed(hr)) return hr;
        }
        if (*r) return S_OK;
    }
    return S_OK;
}

// Runs the rings of each polygon against the area of the other. Both directions are needed: if b
// lies wholly inside a, no rings cross and a's rings start outside b, so only the second pass,
// with b's rings against a, finds the overlap.
HRESULT polygonPolygon(const G* a, const G* b, int* r) {
    *r = 0;
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto rings = membersOf(poly(x).rings());
        if (rings.empty()) return kGeomErrInvalidArg;
        for (G* ring : rings) {
            const HRESULT hr = lineAgainstPolygon(ring, y, r);
            if (failed(hr)) return hr;
            if (*r) return S_OK;
        }
    }
    return S_OK;
}

// Route neighbourhoods.

HRESULT pointHood(const G* a, const G* b, int* r) { return hood(b).contains(&pt(a), r); }

// Tests a polyline against the route lines with the line radius, then against the route points
// with the point radius. The first part costs one distance call per pair of segments, ending at
// the first pair that is close enough.
HRESULT polylineHood(const G* a, const G* b, int* r) {
    // The getters used below are called on a non-const object; this function itself changes
    // nothing in the neighbourhood.
    auto& n = const_cast<CPRouteNeighbourhoodGeometry&>(hood(b));
    int rl = 0, rp = 0;
    CPGeometryCollection *lines = nullptr, *points = nullptr;
    if (failed(n.getLineRadius(&rl)) || failed(n.getPointRadius(&rp)) || failed(n.getLines(&lines)) ||
        failed(n.getPoints(&points)) || !lines || !points)
        return kGeomErrInvalidArg;
    const auto& l = line(a);
    if (l.getPointCount() < 2) return kGeomErrInvalidArg;
    for (G* member : membersOf(*lines)) {
        const auto& route = line(member);
        if (route.getPointCount() == 0) return kGeomErrFailed;
        for (uint32_t i = 1; i < route.getPointCount(); ++i) {
            CPPolylineGeometry seg;
            base::ignoreResult(seg.addPoint(&route.at(i - 1)),
                               "fails only for a missing point or when memory runs out");
            base::ignoreResult(seg.addPoint(&route.at(i)), "fails only for a missing point or when memory runs out");
            for (uint32_t j = 1; j < l.getPointCount(); ++j) {
                CPPolylineGeometry pq;
                base::ignoreResult(pq.addPoint(&l.at(j - 1)), "fails only for a missing point or when memory runs out");
                base::ignoreResult(pq.addPoint(&l.at(j)), "fails only for a missing point or when memory runs out");
                double d = 0;
                if (failed(CPGeomCalculator::distance(&seg, &pq, &d))) return kGeomErrInvalidArg;
                // The comparison is strict: with a line radius of 10, a distance of exactly 10
                // does not count here, whereas the point test at the end accepts a distance equal
                // to its radius.
                if (rl > d) {
                    *r = 1;
                    return S_OK;
                }
            }
        }
    }
    // The points decide: a limit of the point radius makes "beyond the limit"
    // mean that no point is near enough.
    *r = 0;
    if (points->empty()) return S_OK;
    double d = 0;
    const double limit = rp;
    P onLine, onPoint;
    const HRESULT hr = nwPolylineCollection(a, points, &limit, &d, &onLine, &onPoint);
    // This has to come before the general failure test, because beyond the limit is a valid "no"
    // and not an error.
    if (hr == kGeomErrBeyondLimit) return S_OK;
    if (failed(hr)) return kGeomErrFailed;
    *r = d <= rp ? 1 : 0;
    return S_OK;
}

// Breaks the neighbourhood into parts and looks for contact with them. If there is none, x may
// still lie entirely within, which the first points of its members then settle.
HRESULT againstParts(const G* x, const G* b, int* r) {
    CPGeometryCollection parts;
    if (failed(hood(b).decompose(&parts))) return kGeomErrInvalidArg;
    int hit = 0;
    // The collection workers reject an empty collection, so the test is skipped when there are no
    // parts.
    if (!parts.empty()) {
        if (failed(touchGeometryCollection(x, &parts, &hit))) return kGeomErrInvalidArg;
    }
    if (hit) {
        *r = 1;
        return S_OK;
    }
    // A collection lies within the corridor when any of its members does,
    // not only its first one.
    const std::vector<G*> members =
        x->getGeometryType() == kClassCollection ? membersOf(coll(x)) : std::vector<G*>{const_cast<G*>(x)};
    for (G* m : members) {
        P first;
        if (failed(CPGeomCalculator::getFirstPoint(m, &first))) return kGeomErrInvalidArg;
        if (failed(hood(b).contains(&first, r))) return kGeomErrInvalidArg;
        if (*r) return S_OK;
    }
    return S_OK;
}

// Decomposes each neighbourhood in turn and tests its parts against the other one whole. The
// second direction catches a neighbourhood enclosed by the one that was broken up first.
HRESULT hoodHood(const G* a, const G* b, int* r) {
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        CPGeometryCollection parts;
        if (failed(hood(y).decompose(&parts))) return kGeomErrInvalidArg;
        if (parts.empty()) continue;
        if (failed(againstParts(&parts, x, r))) return kGeomErrInvalidArg;
        if (*r) return S_OK;
    }
    *r = 0;
    return S_OK;
}

// Rows: point, polyline, collection, circle, polygon, (54), route neighbourhood.
constexpr TouchFn kTable[7][7] = {
    {pointPoint, pointLine, anyMember, pointLine, pointPolygon, none, pointHood},
    {swapped<pointLine>, segmentPairs, anyMember, segmentsCircle, lineAgainstPolygon, none, polylineHood},
    {swapped<anyMember>, swapped<anyMember>, memberPairs, swapped<anyMember>, membersAgainstPolygon, none,
     againstParts},
    {swapped<pointLine>, swapped<segmentsCircle>, anyMember, circleCircle, lineAgainstPolygon, none, againstParts},
    {swapped<pointPolygon>, swapped<lineAgainstPolygon>, swapped<membersAgainstPolygon>, swapped<lineAgainstPolygon>,
     polygonPolygon, none, againstParts},
    {none, none, none, none, none, none, none},
    {swapped<pointHood>, swapped<polylineHood>, swapped<againstParts>, swapped<againstParts>, swapped<againstParts>,
     none, hoodHood},
};

}  // namespace

// The indices are offsets from kClassPoint, so the table's rows and columns must stay in the
// numeric order of the kinds. There is no range check; the caller must pass known kinds.
TouchFn touchEntry(int firstKind, int secondKind) { return kTable[firstKind - kClassPoint][secondKind - kClassPoint]; }

// Fixes the column to collection and picks the row by the kind of x: a point leads to anyMember,
// another collection to memberPairs.
HRESULT touchGeometryCollection(const G* x, const G* c, int* result) {
    return touchEntry(x->getGeometryType(), kClassCollection)(x, c, result);
}

}  // namespace geometry::calc
