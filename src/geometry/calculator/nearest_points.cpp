// Nearest points of two geometries, within a limit or without one, and the
// distance tables built on them. A negative limit means none. A running
// minimum is replaced only by a strictly smaller distance, so among equal
// distances the first found wins. On a failure and beyond the limit the
// distance output is not written.

#include <algorithm>
#include <cmath>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator/workers.h"
#include "geometry/numeric.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry::calc {

using base::failed;
using base::S_OK;

namespace {

// A limit of 0 is a real limit that admits only touching geometries. The pointer is read without a
// test, so callers without a limit pass the address of a negative number, not null.
bool limited(const double* limit) { return *limit >= 0; }
/// The final test: beyond a limit of 0 or more.
bool beyond(const double* limit, double d) { return limited(limit) && *limit < d; }

// The lower and upper corners of an axis-parallel bounding box, as getBounds fills them.
struct Box {
    P lo, hi;
};

HRESULT boxOf(const G* g, Box* b) { return g->getBounds(&b->lo, &b->hi); }

/// kGeomErrBeyondLimit when even the boxes are farther apart than the limit.
HRESULT boxPrecheck(const G* a, const G* b, const double* limit) {
    // Without a limit no box is computed, so a geometry whose bounds cannot be had is still
    // measured.
    if (!limited(limit)) return S_OK;
    Box ba, bb;
    double d = 0;
    if (failed(boxOf(a, &ba)) || failed(boxOf(b, &bb)) ||
        failed(CPGeomCalculator::boxToBoxDistance(&ba.lo, &ba.hi, &bb.lo, &bb.hi, &d)))
        return kGeomErrFailed;
    // Two geometries are never nearer than their boxes, so this can only rule a pair out. With a
    // limit of 5, boxes 8 apart settle the matter, while boxes 3 apart leave it to the exact
    // measurement.
    return *limit < d ? kGeomErrBeyondLimit : S_OK;
}

// The same test as boxPrecheck with the point itself in place of the first box.
HRESULT pointPrecheck(const P& p, const G* b, const double* limit) {
    if (!limited(limit)) return S_OK;
    Box bb;
    double d = 0;
    if (failed(boxOf(b, &bb)) || failed(CPGeomCalculator::pointToBoxDistance(&p, &bb.lo, &bb.hi, &d)))
        return kGeomErrFailed;
    return *limit < d ? kGeomErrBeyondLimit : S_OK;
}

HRESULT circlePrecheck(const CPCircleGeometry& c, const G* b, const double* limit) {
    if (!limited(limit)) return S_OK;
    Box bb;
    P centre;
    int r = 0;
    double d = 0;
    if (failed(c.getCentre(&centre)) || failed(c.getRadius(&r)) || failed(boxOf(b, &bb)) ||
        failed(CPGeomCalculator::pointToBoxDistance(&centre, &bb.lo, &bb.hi, &d)))
        return kGeomErrFailed;
    // The outline comes nearer to the box than the centre does by at most r. With a radius of 10
    // and a limit of 5, a centre 20 from the box is beyond reach, since 15 < 20.
    return r + *limit < d ? kGeomErrBeyondLimit : S_OK;
}

/// Running minimum with the points at which it was reached.
struct Best {
    // Starts at kNoMinimum, so the first distance below it is taken whatever its size.
    double d = kNoMinimum;
    P a, b;
    bool offer(double dist, const P& pa, const P& pb) {
        // Written as a negated comparison so that a distance that is not a number is refused as
        // well as one that is equal or larger.
        if (!(dist < d)) return false;
        d = dist;
        a = pa;
        b = pb;
        return true;
    }
};

// The common ending of the scans: the limit is applied to the finished minimum, and outputs are
// written only when it holds. copyFailure is the code the caller wants for a missing output; the
// limit is tested first, so beyond it a missing output goes unreported.
HRESULT finish(const Best& best, const double* limit, double* d, P* onA, P* onB, HRESULT copyFailure) {
    if (beyond(limit, best.d)) return kGeomErrBeyondLimit;
    if (!onA || !onB || !d) return copyFailure;
    *onA = best.a;
    *onB = best.b;
    *d = best.d;
    return S_OK;
}

// The answer for a geometry that lies in an area: distance 0 with the same point on both sides. No
// limit is tested, because 0 exceeds none.
HRESULT inside(const P& at, double* d, P* onA, P* onB, HRESULT copyFailure) {
    if (!d || !onA || !onB) return copyFailure;
    *d = 0;
    *onA = at;
    *onB = at;
    return S_OK;
}

// Serves a pair of kinds in the opposite order by swapping the inputs and, with them, the output
// points. mirror<nwPointPolyline> called with a polyline and a point runs the point first, and the
// point still arrives in onB.
template <NearestWithinFn F>
HRESULT mirror(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    return F(b, a, limit, d, onB, onA);
}

// Fills the table cells of the kind that is not measured. It reports success without writing, so
// the caller sees whatever its outputs held before.
HRESULT noneNW(const G*, const G*, const double*, double*, P*, P*) { return S_OK; }

HRESULT nwPointPoint(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!onA || !onB || !d) return kGeomErrInvalidArg;
    double dist = 0;
    if (failed(pt(a).getDistance(&pt(b), &dist))) return kGeomErrInvalidArg;
    *onA = pt(a);
    *onB = pt(b);
    // Both points are already written here, so beyond the limit only the distance is withheld.
    if (beyond(limit, dist)) return kGeomErrBeyondLimit;
    *d = dist;
    return S_OK;
}

HRESULT nwPointPolyline(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    // The box test comes first because it can spare the walk along the polyline.
    HRESULT hr = pointPrecheck(pt(a), b, limit);
    if (hr != S_OK) return hr;
    P q;
    double dist = 0;
    if (failed(line(b).getNearestPoint(&pt(a), &q)) || failed(pt(a).getDistance(&q, &dist))) return kGeomErrFailed;
    if (beyond(limit, dist)) return kGeomErrBeyondLimit;
    if (!onA || !onB || !d) return kGeomErrFailed;
    *onA = pt(a);
    *onB = q;
    *d = dist;
    return S_OK;
}

HRESULT nwPointCircle(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    P q;
    double dist = 0;
    if (failed(circ(b).getNearestPoint(&pt(a), &q)) || failed(pt(a).getDistance(&q, &dist))) return kGeomErrFailed;
    if (*limit > 0 && *limit < dist) return kGeomErrBeyondLimit;
    *onA = pt(a);
    *onB = q;
    *d = dist;
    return S_OK;
}

/// Every member of the collection against `x`, x first; stops at 0 when asked.
HRESULT overMembers(const G* x, const CPGeometryCollection& c, Best* best, bool stopAtZero, HRESULT kindFailure) {
    for (G* m : membersOf(c)) {
        const int kind = m->getGeometryType();
        // Unknown kinds are refused before they reach nearestPoints; the code for this is chosen
        // by the caller.
        if (failed(CPGeomCalculator::isKnownKind(&kind))) return kindFailure;
        double dist = 0;
        P pa, pb;
        // No limit is passed on, so a member that is too far away does not end the scan with an
        // error. The limit belongs to the minimum over all members, which the callers hand to
        // finish.
        const HRESULT hr = CPGeomCalculator::nearestPoints(x, m, &dist, &pa, &pb);
        if (failed(hr)) return hr;
        // best belongs to the caller and may already hold a minimum from an earlier call, which is
        // how nwCollectionCollection carries one over several scans. An empty collection would
        // leave it untouched, so the callers test for that themselves.
        best->offer(dist, pa, pb);
        if (stopAtZero && best->d == 0) break;
    }
    return S_OK;
}

// Segments of a polyline; a line of one vertex counts as one segment of zero length.
template <class F>
HRESULT forSegments(const CPPolylineGeometry& l, F&& visit) {
    // A line without vertices gets no visit and counts as success. Any code other than S_OK from
    // the visitor ends the walk and is handed back, which lets S_FALSE serve as an early stop that
    // failed() does not take for an error.
    const uint32_t n = l.getPointCount();
    if (n == 1) return visit(l.at(0), l.at(0));
    for (uint32_t i = 1; i < n; ++i) {
        const HRESULT hr = visit(l.at(i - 1), l.at(i));
        if (hr != S_OK) return hr;
    }
    return S_OK;
}

/// The exact distance of two segments, used to pass over pairs that cannot
/// come nearer than the running minimum.
double exactSegmentDistance(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2) {
    // The sign tells on which side of the line from o to p the point q lies. For o = (0,0), p =
    // (10,0), q = (5,3) the product is 10 * 3 - 0 * 5 = 30, hence 1. Converting to double before
    // subtracting keeps large coordinates from overflowing.
    auto orient = [](const CPPOINT& o, const CPPOINT& p, const CPPOINT& q) {
        const double v = (static_cast<double>(p.x) - o.x) * (static_cast<double>(q.y) - o.y) -
                         (static_cast<double>(p.y) - o.y) * (static_cast<double>(q.x) - o.x);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    const int o1 = orient(a1, a2, b1), o2 = orient(a1, a2, b2), o3 = orient(b1, b2, a1), o4 = orient(b1, b2, a2);
    // Only a true crossing, with the ends of each segment on opposite sides of the other, is
    // caught here. Touching or overlapping segments give a 0 among the signs and fall through to
    // the end distances, which are 0 for them too.
    if (o1 * o2 < 0 && o3 * o4 < 0) return 0;
    const P pa1(a1), pa2(a2), pb1(b1), pb2(b2);
    // Segments that do not cross are nearest at an end of one of them, so four end-to-segment
    // distances suffice. Comparing squares leaves a single root to take.
    const double d = std::min({pointSegmentSquaredDistance(pa1, b1, b2), pointSegmentSquaredDistance(pa2, b1, b2),
                               pointSegmentSquaredDistance(pb1, a1, a2), pointSegmentSquaredDistance(pb2, a1, a2)});
    return std::sqrt(d);
}

// Points found on segments are truncated to whole units, which can bring a
// measured distance below the exact one by less than this.
constexpr double kTruncationSlack = 3.0;

}  // namespace

HRESULT nwPointCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    HRESULT hr = pointPrecheck(pt(a), b, limit);
    // The beyond-limit answer passes through unchanged; other failures of the box test become
    // kGeomErrFailed.
    if (hr != S_OK) return hr == kGeomErrBeyondLimit ? hr : kGeomErrFailed;
    if (coll(b).empty()) return kGeomErrInvalidArg;
    Best best;
    // Stopping at the first member at distance 0 does not change the answer, since nothing can be
    // strictly smaller.
    hr = overMembers(a, coll(b), &best, true, kGeomErrInvalidArg);
    if (failed(hr)) return hr;
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

HRESULT nwPolylineCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (limited(limit)) {
        Box ba, bb;
        if (failed(boxOf(a, &ba)) || failed(boxOf(b, &bb))) return kGeomErrInvalidArg;
        // Box corners are whole units, so cutting the limit down loses nothing. With a limit of
        // 5.9 the test uses 5, and the first gap it rejects is 6, which does exceed 5.9. The sums
        // are made in 64 bits so that corners near the ends of the int range do not wrap.
        const int64_t w = truncToInt(*limit);
        // The axes are tested separately, which is weaker than a distance between boxes. Gaps of 4
        // and 4 pass a limit of 5 although the corners are about 5.66 apart; finish settles such
        // cases.
        const bool apart =
            static_cast<int64_t>(ba.hi.x()) + w < bb.lo.x() || static_cast<int64_t>(ba.lo.x()) - w > bb.hi.x() ||
            static_cast<int64_t>(ba.hi.y()) + w < bb.lo.y() || static_cast<int64_t>(ba.lo.y()) - w > bb.hi.y();
        if (apart) return kGeomErrBeyondLimit;
    }
    if (coll(b).empty()) return kGeomErrInvalidArg;
    Best best;
    const HRESULT hr = overMembers(a, coll(b), &best, false, kGeomErrFailed);
    if (failed(hr)) return hr;
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

HRESULT nwCollectionCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    HRESULT hr = boxPrecheck(a, b, limit);
    if (hr != S_OK) return hr;
    const auto first = membersOf(coll(a));
    if (first.empty() || coll(b).empty()) return kGeomErrInvalidArg;
    // One minimum is kept across all members of the first collection, so equal distances go to the
    // earliest member of a and, within it, the earliest of b.
    Best best;
    for (G* m : first) {
        hr = overMembers(m, coll(b), &best, false, kGeomErrInvalidArg);
        if (failed(hr)) return hr;
    }
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

HRESULT nwCircleCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    // This test uses centre and radius rather than the box of the circle, so it does not count the
    // empty corners of that box as near.
    HRESULT hr = circlePrecheck(circ(a), b, limit);
    if (hr != S_OK) return hr;
    if (coll(b).empty()) return kGeomErrInvalidArg;
    Best best;
    hr = overMembers(a, coll(b), &best, false, kGeomErrFailed);
    if (failed(hr)) return hr;
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

// Lines and circles.

/// The gap between two ranges on one axis; 0 where they overlap.
double rangeGap(double lo1, double hi1, double lo2, double hi2) {
    // Ranges 0 to 10 and 15 to 20 are 5 apart in either order; ranges that merely touch give 0.
    return lo2 > hi1 ? lo2 - hi1 : (lo1 > hi2 ? lo1 - hi2 : 0.0);
}

/// The box of a segment.
struct SegBox {
    // Kept in double so that the gaps and their squares can be formed without integer overflow.
    double minX, maxX, minY, maxY;
};

SegBox segBoxOf(const CPPOINT& p1, const CPPOINT& p2) {
    return {static_cast<double>(std::min(p1.x, p2.x)), static_cast<double>(std::max(p1.x, p2.x)),
            static_cast<double>(std::min(p1.y, p2.y)), static_cast<double>(std::max(p1.y, p2.y))};
}

// Adds the gaps of both axes, so 3 and 4 give 7 and not the true 5. That is enough to rank boxes
// in startingBound, but the value must not be compared with a distance or a limit.
double boxGap(const SegBox& a, const SegBox& b) {
    return rangeGap(a.minX, a.maxX, b.minX, b.maxX) + rangeGap(a.minY, a.maxY, b.minY, b.maxY);
}

/// A first upper bound of the distance between two lines: that of the pair of segments whose boxes lie nearest,
/// the first line's segment chosen against the second line's box. No bound when it cannot be measured.
double startingBound(const CPPolylineGeometry& la, const CPPolylineGeometry& lb, const Box& bb,
                     const std::vector<SegBox>& boxes) {
    const SegBox whole{static_cast<double>(bb.lo.x()), static_cast<double>(bb.hi.x()), static_cast<double>(bb.lo.y()),
                       static_cast<double>(bb.hi.y())};
    // A line of one vertex still gives one segment. The min() on the second index below then picks
    // the same vertex again instead of reading past the end.
    const uint32_t na = la.getPointCount() > 1 ? la.getPointCount() - 1 : 1;
    uint32_t ia = 0, ib = 0;
    double bestGap = kNoMinimum;
    for (uint32_t i = 0; i < na; ++i) {
        const double g = boxGap(segBoxOf(la.at(i), la.at(std::min(i + 1, la.getPointCount() - 1))), whole);
        if (g < bestGap) {
            bestGap = g;
            ia = i;
        }
    }
    const CPPOINT& a1 = la.at(ia);
    const CPPOINT& a2 = la.at(std::min(ia + 1, la.getPointCount() - 1));
    const SegBox first = segBoxOf(a1, a2);
    bestGap = kNoMinimum;
    // The index of a box is also the index of its segment in lb, so boxes must have been filled in
    // walking order, as forSegments does.
    for (uint32_t j = 0; j < boxes.size(); ++j) {
        const double g = boxGap(first, boxes[j]);
        if (g < bestGap) {
            bestGap = g;
            ib = j;
        }
    }
    const CPPOINT& b1 = lb.at(ib);
    const CPPOINT& b2 = lb.at(std::min(ib + 1, lb.getPointCount() - 1));
    double dist = 0;
    P pa, pb;
    // The bound is the measured distance of a real pair, so the minimum cannot lie above it. It
    // costs one walk over each line instead of one over all pairs. A failed or negative
    // measurement only means that pruning starts without a bound.
    if (base::succeeded(segmentNearestPoints(P(a1), P(a2), P(b1), P(b2), &dist, &pa, &pb)) && dist >= 0) return dist;
    return kNoMinimum;
}

HRESULT nwPolylinePolyline(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    HRESULT hr = boxPrecheck(a, b, limit);
    if (hr != S_OK) return hr;
    const auto& la = line(a);
    const auto& lb = line(b);
    if (la.getPointCount() == 0 || lb.getPointCount() == 0) return kGeomErrInvalidArg;
    const bool useLimit = limited(limit);
    const double L = *limit;
    Box bb;
    if (failed(boxOf(b, &bb))) return kGeomErrFailed;
    // The boxes of the second line's segments, once.
    thread_local std::vector<SegBox> boxes;
    // The buffer keeps its memory between calls on the same thread. Boxes left from an earlier
    // line would put the index jb out of step, hence the clearing.
    boxes.clear();
    base::ignoreResult(forSegments(lb,
                                   [&](const CPPOINT& b1, const CPPOINT& b2) {
                                       boxes.push_back(segBoxOf(b1, b2));
                                       return S_OK;
                                   }),
                       kVisitNeverFails);
    // Any one pair's measured distance bounds the minimum from above; the
    // pair whose boxes are nearest gives a tight bound to start pruning with.
    const double bound = startingBound(la, lb, bb, boxes);
    Best best;
    // Pairs whose boxes lie farther apart than the bound (plus the truncation
    // slack) cannot reach the minimum and are passed over unmeasured.
    auto beyondBest = [&](double gapX, double gapY) {
        // The bound is kept apart from best because it comes without its points; the scan has to
        // measure that pair again to supply them. Once best falls below the bound, best does the
        // pruning.
        const double limitOfInterest = std::min(best.d, bound);
        // With neither a bound nor a minimum there is nothing to compare with, so no pair is
        // passed over.
        if (limitOfInterest >= kNoMinimum) return false;
        const double reach = limitOfInterest + kTruncationSlack;
        // The single-axis tests come first, then the diagonal one. With a bound of 10 the reach is
        // 13: gaps of 9 and 10 pass on each axis, but 81 + 100 = 181 exceeds 169, so the pair is
        // skipped.
        return gapX > reach || gapY > reach || gapX * gapX + gapY * gapY > reach * reach;
    };
    size_t jb = 0;
    hr = forSegments(la, [&](const CPPOINT& a1, const CPPOINT& a2) {
        const double aMinX = std::min(a1.x, a2.x), aMaxX = std::max(a1.x, a2.x);
        const double aMinY = std::min(a1.y, a2.y), aMaxY = std::max(a1.y, a2.y);
        // Testing against the box of the whole second line can dismiss a segment of the first
        // without entering the inner loop.
        if (beyondBest(rangeGap(aMinX, aMaxX, bb.lo.x(), bb.hi.x()), rangeGap(aMinY, aMaxY, bb.lo.y(), bb.hi.y())))
            return S_OK;
        // The inner walk starts over for each segment of the first line, and the box index with
        // it.
        jb = 0;
        return forSegments(lb, [&](const CPPOINT& b1, const CPPOINT& b2) -> HRESULT {
            // The index advances before any of the early returns, so box and segment stay paired
            // even when a pair is skipped.
            const SegBox& sb = boxes[jb++];
            // Pairs farther apart than the limit on one axis cannot give an accepted answer. If
            // this drops every pair, best.d stays at kNoMinimum.
            if (useLimit && (sb.minX - L > aMaxX || L + sb.maxX < aMinX || sb.minY - L > aMaxY || L + sb.maxY < aMinY))
                return S_OK;
            if (beyondBest(rangeGap(aMinX, aMaxX, sb.minX, sb.maxX), rangeGap(aMinY, aMaxY, sb.minY, sb.maxY)))
                return S_OK;
            const double interest = std::min(best.d, bound);
            // Boxes may overlap while the segments are far apart, as with two parallel diagonals.
            // The exact distance catches these; the slack is subtracted because the measured value
            // may come out smaller than the exact one.
            if (interest < kNoMinimum && exactSegmentDistance(a1, a2, b1, b2) - kTruncationSlack > interest)
                return S_OK;
            double dist = 0;
            P pa, pb;
            const HRESULT r = segmentNearestPoints(P(a1), P(a2), P(b1), P(b2), &dist, &pa, &pb);
            if (failed(r)) return r;
            // A negative distance is no measurement and would otherwise win against every real
            // one.
            if (dist >= 0) best.offer(dist, pa, pb);
            // S_FALSE ends the inner walk, is returned by the outer visitor and so ends the outer
            // walk as well. Later code takes it for success.
            return best.d == 0 ? base::S_FALSE : S_OK;
        });
    });
    if (failed(hr)) return hr;
    if (useLimit && L < best.d) return kGeomErrBeyondLimit;
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

HRESULT nwPolylineCircle(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    // The circle is the second argument here, so the order is turned for the box test.
    HRESULT hr = circlePrecheck(circ(b), a, limit);
    if (hr != S_OK) return hr;
    const auto& l = line(a);
    if (l.getPointCount() == 0) return kGeomErrInvalidArg;
    Best best;
    hr = forSegments(l, [&](const CPPOINT& p, const CPPOINT& q) -> HRESULT {
        double dist = 0;
        P ps, pc;
        const P pp(p), pq(q);
        const HRESULT r = CPGeomCalculator::segmentCircleNearestPoints(&pp, &pq, &circ(b), &dist, &ps, &pc);
        if (failed(r)) return r;
        best.offer(dist, ps, pc);
        // A segment that meets the outline gives 0, and the remaining segments cannot improve on
        // that.
        return best.d == 0 ? base::S_FALSE : S_OK;
    });
    if (failed(hr)) return hr;
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

// Both circles are laid out on a horizontal line through one centre, the pivot. The nearest points
// are read off there and then turned by phi about the pivot into their real position. A circle
// counts as its outline, so one circle inside another still has a distance.
HRESULT nwCircleCircle(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, r1 = 0, r2 = 0;
    if (failed(circ(a).getCentre(&x1, &y1)) || failed(circ(b).getCentre(&x2, &y2)) || failed(circ(a).getRadius(&r1)) ||
        failed(circ(b).getRadius(&r2)))
        return kGeomErrInvalidArg;
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    // The difference is taken in 64 bits because two int coordinates can be farther apart than an
    // int can hold.
    const double dx = static_cast<double>(static_cast<int64_t>(x2) - x1);
    const double dy = static_cast<double>(static_cast<int64_t>(y2) - y1);
    const double dist = std::sqrt(dx * dx + dy * dy);
    // The y difference is taken in the opposite sense to that of x: centres (0,0) and (0,10) give
    // minus 90 degrees. turnAbout has to turn in the matching sense.
    const double phi = std::atan2(static_cast<double>(y1) - y2, static_cast<double>(x2) - x1);
    const double D = std::trunc(dist);
    const double R = std::max(r1, r2), r = std::min(r1, r2);
    double gap = 0;
    P pivot, pa, pb;
    auto at = [](double x, double y) { return P(truncToInt(x), truncToInt(y)); };
    if (static_cast<double>(r1) + r2 < dist) {
        // Circles of radius 10 at (0,0) and radius 5 at (30,0) have a gap of 30 - 10 - 5 = 15. The
        // larger is the pivot, phi is 0, and the points are (10,0) and (25,0).
        gap = dist - r1 - r2;
        if (r2 < r1) {
            pivot = P(x1, y1);
            pa = at(static_cast<double>(x1) + r1, y1);
            pb = at(static_cast<double>(x1) + D - r2, y1);
        } else {
            // With the second centre as pivot the first circle lies to the left at distance D, so
            // its right end faces the left end of the second.
            pivot = P(x2, y2);
            pb = at(static_cast<double>(x2) - r2, y2);
            pa = at(static_cast<double>(x2) + r1 - D, y2);
        }
    } else if (dist <= R - r) {
        // One circle lies within the other, touching at most. Radius 10 at (0,0) and radius 3 at
        // (4,0) give 10 - 4 - 3 = 3, measured from (10,0) to (7,0) on the side where the inner
        // circle comes closest.
        gap = R - dist - r;
        if (r2 < r1) {
            pivot = P(x1, y1);
            pa = at(static_cast<double>(x1) + r1, y1);
            pb = at(static_cast<double>(x1) + D + r2, y1);
        } else {
            pivot = P(x2, y2);
            pb = at(static_cast<double>(x2) - r2, y2);
            pa = at(static_cast<double>(x2) - D - r1, y2);
        }
    } else {
        // Neither apart nor nested, so the outlines meet. The distance is 0 and the first
        // intersection found stands for both points.
        CPGeometryCollection crossings;
        const HRESULT hr = isCircleCircle(a, b, &crossings);
        if (failed(hr) && hr != kGeomErrNoCommon) return hr;
        G* first = nullptr;
        if (failed(crossings.getFirstGeometry(&first)) || !first || first->getGeometryType() != kClassPoint)
            return kGeomErrFailed;
        return inside(pt(first), d, onA, onB, kGeomErrFailed);
    }
    if (*limit > 0 && *limit < gap) return kGeomErrBeyondLimit;
    // Both points turn about the same pivot by the same angle, which keeps their position relative
    // to each other.
    turnAbout(pivot, phi, &pa);
    turnAbout(pivot, phi, &pb);
    *onA = pa;
    *onB = pb;
    *d = gap;
    return S_OK;
}

// Areas.

namespace {

HRESULT nwPointPolygon(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    HRESULT hr = pointPrecheck(pt(a), b, limit);
    if (hr != S_OK) return hr;
    int in = 0;
    if (failed(poly(b).contains(&pt(a), &in))) return kGeomErrFailed;
    if (in) return inside(pt(a), d, onA, onB, kGeomErrFailed);
    // The rings are scanned without a limit and the limit is applied afterwards; the box test
    // above has already dismissed the clear cases.
    const double none = -1;
    double dist = 0;
    P pa, pb;
    if (failed(nwPointCollection(a, &poly(b).rings(), &none, &dist, &pa, &pb))) return kGeomErrFailed;
    if (beyond(limit, dist)) return kGeomErrBeyondLimit;
    *d = dist;
    *onA = pa;
    *onB = pb;
    return S_OK;
}

HRESULT nwPointHood(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    HRESULT hr = pointPrecheck(pt(a), b, limit);
    if (hr != S_OK) return hr;
    int in = 0;
    if (failed(hood(b).contains(&pt(a), &in))) return kGeomErrInvalidArg;
    if (in) return inside(pt(a), d, onA, onB, kGeomErrInvalidArg);
    // The corridor is taken apart only when the point lies outside it. The parts are then measured
    // like any collection.
    CPGeometryCollection parts;
    if (failed(hood(b).decompose(&parts)) || parts.empty()) return kGeomErrInvalidArg;
    return nwPointCollection(a, &parts, limit, d, onA, onB);
}

HRESULT nwCollectionPolygon(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    HRESULT hr = boxPrecheck(a, b, limit);
    if (hr != S_OK) return hr;
    const auto members = membersOf(coll(a));
    if (members.empty()) return kGeomErrInvalidArg;
    Best best;
    for (G* m : members) {
        double dist = 0;
        P pa, pb;
        // Each member is measured against the polygon itself and not against its rings, so a
        // member lying inside the area can count as touching.
        hr = CPGeomCalculator::nearestPoints(m, b, &dist, &pa, &pb);
        if (failed(hr)) return hr;
        best.offer(dist, pa, pb);
        if (best.d == 0) break;
    }
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

HRESULT nwPolylinePolygon(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    HRESULT hr = boxPrecheck(a, b, limit);
    if (hr != S_OK) return hr;
    P first;
    int in = 0;
    if (failed(CPGeomCalculator::getFirstPoint(a, &first)) || failed(poly(b).contains(&first, &in)))
        return kGeomErrFailed;
    // Testing one point is enough: a line that starts outside and enters the area has to cross a
    // ring, and the scan over the rings finds that.
    if (in) return inside(first, d, onA, onB, kGeomErrInvalidArg);
    return nwPolylineCollection(a, &poly(b).rings(), limit, d, onA, onB);
}

HRESULT nwCirclePolygon(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    HRESULT hr = circlePrecheck(circ(a), b, limit);
    if (hr != S_OK) return hr;
    P first;
    int in = 0;
    if (failed(CPGeomCalculator::getFirstPoint(a, &first)) || failed(poly(b).contains(&first, &in)))
        return kGeomErrInvalidArg;
    if (in) return inside(first, d, onA, onB, kGeomErrInvalidArg);
    // Tested here so that a polygon without rings gives kGeomErrFailed; nwCircleCollection would
    // answer with a different code.
    if (poly(b).rings().empty()) return kGeomErrFailed;
    return nwCircleCollection(a, &poly(b).rings(), limit, d, onA, onB);
}

HRESULT nwPolygonPolygon(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    HRESULT hr = boxPrecheck(a, b, limit);
    if (hr != S_OK) return hr;
    const auto ringsA = membersOf(poly(a).rings());
    const auto ringsB = membersOf(poly(b).rings());
    if (ringsA.empty()) return kGeomErrInvalidArg;
    if (ringsB.empty()) return kGeomErrFailed;
    Best best;
    // Two areas can overlap without their outlines meeting when one lies in the other. So the
    // first point of each ring is tested against the opposite polygon, both ways, before ring
    // distances are taken. Containment returns at once, whatever minimum has been found so far.
    for (G* f : ringsA) {
        P first;
        int in = 0;
        if (failed(CPGeomCalculator::getFirstPoint(f, &first)) || failed(poly(b).contains(&first, &in)))
            return kGeomErrInvalidArg;
        if (in) return inside(first, d, onA, onB, kGeomErrFailed);
        for (G* g : ringsB) {
            if (failed(CPGeomCalculator::getFirstPoint(g, &first)) || failed(poly(a).contains(&first, &in)))
                return kGeomErrInvalidArg;
            if (in) return inside(first, d, onA, onB, kGeomErrFailed);
            double dist = 0;
            P pa, pb;
            hr = CPGeomCalculator::nearestPoints(f, g, &dist, &pa, &pb);
            if (failed(hr)) return hr;
            best.offer(dist, pa, pb);
        }
    }
    return finish(best, limit, d, onA, onB, kGeomErrFailed);
}

/// The first point of x inside the neighbourhood gives 0; otherwise `measure`
/// runs against the neighbourhood's parts.
template <class F>
HRESULT againstHoodParts(const G* x, const G* n, double* d, P* onA, P* onB, F&& measure) {
    P first;
    int in = 0;
    if (failed(CPGeomCalculator::getFirstPoint(x, &first)) || failed(hood(n).contains(&first, &in)))
        return kGeomErrInvalidArg;
    if (in) return inside(first, d, onA, onB, kGeomErrInvalidArg);
    // The parts live only until this function returns, so measure must finish its work with them
    // and keep no pointer into them.
    CPGeometryCollection parts;
    if (failed(hood(n).decompose(&parts)) || parts.empty()) return kGeomErrInvalidArg;
    return measure(&parts);
}

HRESULT nwPolylineHood(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    // The limit goes to nwPolylineCollection, which has its own box test against the parts; a line
    // starting inside the corridor has been answered before that.
    return againstHoodParts(a, b, d, onA, onB, [&](const CPGeometryCollection* parts) {
        return nwPolylineCollection(a, parts, limit, d, onA, onB);
    });
}

HRESULT nwCollectionHood(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    // Any member inside the corridor puts the collection at distance 0, not only the first.
    for (G* m : membersOf(coll(a))) {
        P first;
        int in = 0;
        if (failed(CPGeomCalculator::getFirstPoint(m, &first)) || failed(hood(b).contains(&first, &in)))
            return kGeomErrInvalidArg;
        if (in) return inside(first, d, onA, onB, kGeomErrInvalidArg);
    }
    return againstHoodParts(a, b, d, onA, onB, [&](const CPGeometryCollection* parts) {
        return nwCollectionCollection(a, parts, limit, d, onA, onB);
    });
}

HRESULT nwCircleHood(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    return againstHoodParts(a, b, d, onA, onB, [&](const CPGeometryCollection* parts) {
        return nwCircleCollection(a, parts, limit, d, onA, onB);
    });
}

/// 0 at the first point of x when it lies inside the area y.
HRESULT firstPointInside(const G* x, const G* y, bool* in, P* at) {
    int v = 0;
    // The point is written even when it lies outside y, so it means something to the caller only
    // together with in.
    if (failed(CPGeomCalculator::getFirstPoint(x, at)) || failed(y->contains(at, &v))) return kGeomErrInvalidArg;
    *in = v != 0;
    return S_OK;
}

/// Whether the first point of a lies inside b or, failing that, the first point of b inside a; at is that point.
HRESULT eitherFirstPointInside(const G* a, const G* b, bool* in, P* at) {
    if (failed(firstPointInside(a, b, in, at))) return kGeomErrInvalidArg;
    // The second test overwrites the point of the first, which leaves at as the point that in
    // speaks of.
    return *in ? S_OK : firstPointInside(b, a, in, at);
}

HRESULT nwPolygonHood(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    P first;
    bool in = false;
    if (failed(eitherFirstPointInside(a, b, &in, &first))) return kGeomErrInvalidArg;
    if (in) return inside(first, d, onA, onB, kGeomErrInvalidArg);
    CPGeometryCollection parts;
    if (failed(hood(b).decompose(&parts)) || parts.empty()) return kGeomErrInvalidArg;
    // The parts take the first place and the polygon the second, so the output points are swapped
    // to bring the polygon's point back to onA.
    return nwCollectionPolygon(&parts, a, limit, d, onB, onA);
}

HRESULT nwHoodHood(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB) {
    P first;
    bool in = false;
    if (failed(eitherFirstPointInside(a, b, &in, &first))) return kGeomErrInvalidArg;
    if (in) return inside(first, d, onA, onB, kGeomErrInvalidArg);
    CPGeometryCollection partsA, partsB;
    // Both areas are taken apart only after neither was found to contain the first point of the
    // other; the remaining distance is then the minimum over all pairs of parts.
    if (failed(hood(a).decompose(&partsA)) || partsA.empty() || failed(hood(b).decompose(&partsB)) || partsB.empty())
        return kGeomErrInvalidArg;
    return nwCollectionCollection(&partsA, &partsB, limit, d, onA, onB);
}

// Rows: point, polyline, collection, circle, polygon, (54), route neighbourhood.
constexpr NearestWithinFn kNearestWithin[7][7] = {
    {nwPointPoint, nwPointPolyline, nwPointCollection, nwPointCircle, nwPointPolygon, noneNW, nwPointHood},
    {mirror<nwPointPolyline>, nwPolylinePolyline, nwPolylineCollection, nwPolylineCircle, nwPolylinePolygon, noneNW,
     nwPolylineHood},
    {mirror<nwPointCollection>, mirror<nwPolylineCollection>, nwCollectionCollection, mirror<nwCircleCollection>,
     nwCollectionPolygon, noneNW, nwCollectionHood},
    {mirror<nwPointCircle>, mirror<nwPolylineCircle>, nwCircleCollection, nwCircleCircle, nwCirclePolygon, noneNW,
     nwCircleHood},
    {mirror<nwPointPolygon>, mirror<nwPolylinePolygon>, mirror<nwCollectionPolygon>, mirror<nwCirclePolygon>,
     nwPolygonPolygon, noneNW, nwPolygonHood},
    {noneNW, noneNW, noneNW, noneNW, noneNW, noneNW, noneNW},
    {mirror<nwPointHood>, mirror<nwPolylineHood>, mirror<nwCollectionHood>, mirror<nwCircleHood>, mirror<nwPolygonHood>,
     noneNW, nwHoodHood},
};

// Turns a kind into a table index. The table has seven rows, so the kind must lie between
// kClassPoint and kClassPoint + 6; callers have to make sure of that.
int row(int kind) { return kind - kClassPoint; }

// The three thin tables: the nearest points without a limit, the distance,
// and the distance within a limit.

HRESULT nearestPointPoint(const G* a, const G* b, double* d, P* onA, P* onB) {
    // Outputs are tested before measuring and written after it, so a failure leaves all three as
    // they were.
    if (!d || !onA || !onB) return kGeomErrNullOutput;
    double dist = 0;
    if (failed(pt(a).getDistance(&pt(b), &dist))) return kGeomErrInvalidArg;
    *onA = pt(a);
    *onB = pt(b);
    *d = dist;
    return S_OK;
}

HRESULT distancePointPoint(const G* a, const G* b, double* d) {
    if (!d) return kGeomErrNullOutput;
    return failed(pt(a).getDistance(&pt(b), d)) ? kGeomErrInvalidArg : S_OK;
}

// Needs only the distance, so the nearest point stays local and the call avoids the table.
HRESULT distancePointPolyline(const G* a, const G* b, double* d) {
    P q;
    if (failed(line(b).getNearestPoint(&pt(a), &q))) return kGeomErrFailed;
    return failed(pt(a).getDistance(&q, d)) ? kGeomErrFailed : S_OK;
}

HRESULT withinPointPoint(const G* a, const G* b, const double* limit, double* d) {
    double dist = 0;
    if (failed(pt(a).getDistance(&pt(b), &dist))) return kGeomErrInvalidArg;
    if (*limit < dist) return kGeomErrBeyondLimit;
    *d = dist;
    return S_OK;
}

}  // namespace

NearestWithinFn nearestWithinEntry(int firstKind, int secondKind) {
    return kNearestWithin[row(firstKind)][row(secondKind)];
}

NearestFn nearestEntry(int firstKind, int secondKind) {
    if (firstKind == kClassPoint && secondKind == kClassPoint) return nearestPointPoint;
    if (firstKind == 54 || secondKind == 54) return [](const G*, const G*, double*, P*, P*) -> HRESULT { return S_OK; };
    // The lambda captures nothing because it must convert to a plain function pointer. That is why
    // the kinds are read again from the geometries at the call instead of being kept from the
    // lookup.
    return [](const G* a, const G* b, double* d, P* onA, P* onB) -> HRESULT {
        const double none = -1;
        return nearestWithinEntry(a->getGeometryType(), b->getGeometryType())(a, b, &none, d, onA, onB);
    };
}

DistanceFn distanceEntry(int firstKind, int secondKind) {
    if (firstKind == kClassPoint && secondKind == kClassPoint) return distancePointPoint;
    if (firstKind == kClassPoint && secondKind == kClassPolyline) return distancePointPolyline;
    // Distance is symmetric, so the arguments are swapped and there are no points to swap back.
    if (firstKind == kClassPolyline && secondKind == kClassPoint)
        return [](const G* a, const G* b, double* d) { return distancePointPolyline(b, a, d); };
    return [](const G* a, const G* b, double* d) -> HRESULT {
        const double none = -1;
        // The points are not wanted, but functions of the table refuse missing outputs, so two
        // locals take them.
        P pa, pb;
        return nearestWithinEntry(a->getGeometryType(), b->getGeometryType())(a, b, &none, d, &pa, &pb);
    };
}

// The limit is handed through to the table entry, which may answer kGeomErrBeyondLimit without
// writing the distance.
WithinFn withinEntry(int firstKind, int secondKind) {
    if (firstKind == kClassPoint && secondKind == kClassPoint) return withinPointPoint;
    return [](const G* a, const G* b, const double* limit, double* d) -> HRESULT {
        P pa, pb;
        return nearestWithinEntry(a->getGeometryType(), b->getGeometryType())(a, b, limit, d, &pa, &pb);
    };
}

}  // namespace geometry::calc

namespace geometry {

using base::failed;
using base::S_OK;
using calc::P;

HRESULT CPGeomCalculator::segmentCircleNearestPoints(const CPPointGeometry* start, const CPPointGeometry* end,
                                                     const CPCircleGeometry* circle, double* distance,
                                                     CPPointGeometry* onSegment, CPPointGeometry* onCircle) {
    if (!distance || !onSegment || !onCircle) return kGeomErrNullOutput;
    if (!start || !end || !circle) return kGeomErrInvalidArg;
    CPGeometryCollection crossings;
    const HRESULT hr = segmentCircleIntersection(*start, *end, *circle, &crossings, 0);
    // kGeomErrNoCommon is the ordinary answer for a segment that misses the outline and leads on
    // to the measurement below.
    if (failed(hr) && hr != kGeomErrNoCommon) return kGeomErrFailed;
    if (hr == S_OK) {
        CPGeometry* first = nullptr;
        if (failed(crossings.getFirstGeometry(&first)) || !first || first->getGeometryType() != kClassPoint)
            return kGeomErrFailed;
        *distance = 0;
        *onSegment = calc::pt(first);
        *onCircle = calc::pt(first);
        return S_OK;
    }
    P centre;
    int inP = 0, inQ = 0;
    if (failed(circle->getCentre(&centre)) || failed(circle->contains(start, &inP)) ||
        failed(circle->contains(end, &inQ)))
        return kGeomErrInvalidArg;
    // Measures first and writes afterwards, so a failed distance leaves the outputs alone.
    auto report = [&](const P& s, const P& c) {
        double d = 0;
        if (failed(s.getDistance(&c, &d))) return kGeomErrFailed;
        *onSegment = s;
        *onCircle = c;
        *distance = d;
        return S_OK;
    };
    if (inP && inQ) {
        P outline;
        if (failed(circle->getNearestPoint(end, &outline))) return kGeomErrFailed;
        return report(*end, outline);
    }
    P foot;
    // For a segment outside the circle, the point nearest to the centre is also nearest to the
    // outline. It is the foot of the perpendicular from the centre, if that falls on the segment.
    const HRESULT fh = projectPointOnSegment(start, end, centre, &foot, 300);
    // The perpendicular misses the segment, so one of its ends is nearest. Both are measured and
    // the smaller distance is reported; on a tie the end point wins, since start needs a strictly
    // smaller value.
    if (fh == kGeomErrNoFoot) {
        P ps, pq;
        double dp = 0, dq = 0;
        if (failed(circle->getNearestFoot(start, &ps, 300)) || failed(circle->getNearestFoot(end, &pq, 300)) ||
            failed(start->getDistance(&ps, &dp)) || failed(end->getDistance(&pq, &dq)))
            return kGeomErrFailed;
        return dq > dp ? report(*start, ps) : report(*end, pq);
    }
    if (failed(fh)) return kGeomErrFailed;
    P outline;
    if (failed(circle->getNearestFoot(&foot, &outline, 300))) return kGeomErrFailed;
    return report(foot, outline);
}

}  // namespace geometry
