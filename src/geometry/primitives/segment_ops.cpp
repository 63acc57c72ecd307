/*
 * Relates pairs of integer-point segments, and a segment and a circle: whether they meet, where,
 * what they share, and how far apart they lie. Lines are handled as slope and intercept in
 * floating point, with vertical ones apart. A crossing of two endless lines is brought back to
 * whole units and then tested against both segments, so isPointOnSegment and its tolerance decide
 * most answers. Parallel lines go to the overlap routines instead, and segmentNearestPoints first
 * asks segmentsIntersect and projects ends when nothing touches. Having nothing in common is
 * reported as kGeomErrNoCommon, which segmentsIntersect turns into a result of 0 with S_OK.
 */
#include "geometry/primitives/segment_ops.h"

#include <cmath>
#include <utility>

#include "geometry/calculator_hooks.h"
#include "geometry/circle_geometry.h"
#include "geometry/geometry_collection.h"
#include "geometry/numeric.h"
#include "geometry/polyline_geometry.h"

namespace geometry {

using base::failed;
using base::S_OK;

namespace {

// The line y = m * x + c. When vertical is set, m and c stay 0 and mean nothing, so test the flag
// before using them.
struct Line {
    bool vertical = false;
    double m = 0, c = 0;
};

// Differences are taken in double, so far-apart ends cannot overflow 32 bits. The ends (0,1) and
// (4,3) give m = 0.5 and c = 1. Two equal ends count as vertical, which also keeps the division
// from zero.
Line lineOf(const CPPointGeometry& a, const CPPointGeometry& b) {
    Line l;
    if (a.x() == b.x()) {
        l.vertical = true;
        return l;
    }
    l.m = (static_cast<double>(b.y()) - a.y()) / (static_cast<double>(b.x()) - a.x());
    l.c = a.y() - l.m * a.x();
    return l;
}

// The return value says whether the test ran; the answer itself is in *on, which keeps its old
// value on failure.
bool onSegmentTolerant(const CPPointGeometry& s, const CPPointGeometry& e, const CPPointGeometry& p, bool* on) {
    int r = 0;
    const int flag = 1;
    if (failed(isPointOnSegment(s, e, p, &r, &flag))) return false;
    *on = r == 1;
    return true;
}

CPPointGeometry pointFrom(double x, double y) { return CPPointGeometry(truncToInt(x), truncToInt(y)); }

HRESULT addPolyline(CPGeometryCollection* out, const CPPointGeometry& a, const CPPointGeometry& b) {
    auto* line = new (std::nothrow) CPPolylineGeometry();
    if (!line) return kGeomErrFailed;
    base::ignoreResult(line->addPoint(&a), "fails only for a missing point or when memory runs out");
    base::ignoreResult(line->addPoint(&b), "fails only for a missing point or when memory runs out");
    // Once attached, the line is left to the collection; when attaching fails it still belongs to
    // this function and must be deleted here.
    if (failed(out->attachGeometry(line))) {
        delete line;
        return kGeomErrFailed;
    }
    return S_OK;
}

HRESULT addPoint(CPGeometryCollection* out, const CPPointGeometry& p) {
    return failed(out->appendGeometry(&p)) ? kGeomErrFailed : S_OK;
}

// The overlap of four ends sorted along one axis.
template <class Key>
HRESULT overlapSorted(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                      const CPPointGeometry& b2, CPPointGeometry* first, CPPointGeometry* second, Key key) {
    // After sorting, the two middle ends bound the shared stretch, if there is one. Along x, 0 to
    // 10 and 6 to 15 sort to 0, 6, 10, 15, so the overlap runs from 6 to 10. Segments that touch
    // end to end give two equal middle ends.
    CPPointGeometry ends[4] = {a1, a2, b1, b2};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (key(ends[j]) < key(ends[i])) std::swap(ends[i], ends[j]);
    const CPPointGeometry mid(truncToInt((static_cast<double>(ends[1].x()) + ends[2].x()) / 2),
                              truncToInt((static_cast<double>(ends[1].y()) + ends[2].y()) / 2));
    // The middle pair exists even when there is a gap, so its midpoint must lie on both segments.
    // For 0 to 4 and 10 to 16 it is 7, which is on neither. The test is tolerant: 0 to 4 and 6 to
    // 9 have midpoint 5, one unit from both, and still count as overlapping.
    bool onA = false, onB = false;
    if (!onSegmentTolerant(a1, a2, mid, &onA) || !onSegmentTolerant(b1, b2, mid, &onB)) return kGeomErrFailed;
    if (!onA || !onB) return kGeomErrNoCommon;
    // Distances from a1 order the output: first is the end nearer to a1, so the overlap runs in
    // the direction of a, whatever the direction of b.
    double d2 = 0, d3 = 0;
    if (failed(a1.getDistance(&ends[1], &d2)) || failed(a1.getDistance(&ends[2], &d3))) return kGeomErrFailed;
    if (!first || !second) return kGeomErrFailed;
    *first = d3 > d2 ? ends[1] : ends[2];
    *second = d3 > d2 ? ends[2] : ends[1];
    return S_OK;
}

// The nearest point of segment a-b to p: the foot when it falls inside, else the nearer end.
CPPointGeometry nearestOnSegment(const CPPointGeometry& a, const CPPointGeometry& b, const CPPointGeometry& p,
                                 double* distance) {
    CPPointGeometry foot;
    CPPointGeometry best = a;
    // Mode 301 is not 300, so the projection allows no margin past the ends, and a failure leads
    // to the comparison of the two ends below. On a tie the end a wins.
    if (base::succeeded(projectPointOnSegment(&a, &b, p, &foot, 301))) {
        best = foot;
    } else {
        double da = 0, db = 0;
        base::ignoreResult(
            p.getDistance(&a, &da),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            p.getDistance(&b, &db),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        best = db < da ? b : a;
    }
    // Measured to the whole-unit point that is returned, not to the exact foot, so distance and
    // point agree.
    base::ignoreResult(
        p.getDistance(&best, distance),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    return best;
}

}  // namespace

// A null toleranceFlag, or a value other than 1, asks for the strict test. *result is 0 unless the
// point is found to be on the segment; S_OK only says that the test ran.
HRESULT isPointOnSegment(const CPPointGeometry& s, const CPPointGeometry& e, const CPPointGeometry& p, int* result,
                         const int* toleranceFlag) {
    if (!result) return kGeomErrNullOutput;
    *result = 0;
    const bool tolerant = toleranceFlag && *toleranceFlag == 1;
    // u widens the ranges along an axis and lim bounds a squared distance. With tolerance, a
    // diagonal neighbour passes (1 + 1 = 2) and a point two units off along an axis does not (4).
    const double u = tolerant ? 1 : 0, lim = tolerant ? 2 : 0;
    const double px = p.x(), py = p.y(), sx = s.x(), sy = s.y(), ex = e.x(), ey = e.y();
    const double minX = std::min(sx, ex), maxX = std::max(sx, ex), minY = std::min(sy, ey), maxY = std::max(sy, ey);
    const double wS = (px - sx) * (px - sx) + (py - sy) * (py - sy);
    const double wE = (px - ex) * (px - ex) + (py - ey) * (py - ey);
    // Catches points just past an end, which the unwidened ranges along the segment in the two
    // axis-parallel branches would refuse.
    const bool nearEnd = wS <= lim || wE <= lim;
    bool on = false;
    // Axis-parallel segments are taken out first because the general branch divides by the x
    // difference and by the slope. A segment of two equal ends also lands here.
    if (s.x() == e.x()) {
        on = (px - u <= sx && sx <= px + u && minY <= py && py <= maxY) || nearEnd;
    } else if (s.y() == e.y()) {
        on = (py - u <= sy && sy <= py + u && minX <= px && px <= maxX) || nearEnd;
    } else {
        const double m = (ey - sy) / (ex - sx);
        const double c = sy - m * sx;
        // Drops a perpendicular from p, with slope n, and finds where it meets the line. For (0,0)
        // to (4,4) and p = (3,2), m = 1 and n = -1, the foot is (2.5,2.5) and d2 is 0.5: on the
        // segment with tolerance, off it without.
        const double n = -1.0 / m;
        const double fx = ((py - px * n) - c) / (m - n);
        const double fy = c + m * fx;
        const double d2 = (fx - px) * (fx - px) + (fy - py) * (fy - py);
        const bool inBox = minX - u <= fx && fx <= maxX + u && minY - u <= fy && fy <= maxY + u;
        on = d2 <= lim && (inBox || nearEnd);
    }
    if (on) *result = 1;
    return S_OK;
}

// *result is written only when S_OK is returned, and *at only when the segments meet. The
// on-segment tests here are always tolerant. For overlapping segments, *at is the end of the
// overlap nearer to a1.
HRESULT segmentsIntersect(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                          const CPPointGeometry& b2, int* result, CPPointGeometry* at) {
    if (!result) return kGeomErrNullOutput;
    const Line la = lineOf(a1, a2), lb = lineOf(b1, b2);
    CPPointGeometry candidate;
    if (!la.vertical && !lb.vertical) {
        // Slopes within 0.001 count as parallel, which also keeps the division below away from a
        // tiny divisor. Such lines can share points only if their intercepts agree as closely.
        if (std::fabs(la.m - lb.m) <= 0.001) {
            if (std::fabs(la.c - lb.c) > 0.001) {
                *result = 0;
                return S_OK;
            }
            CPPointGeometry second;
            const HRESULT hr = collinearOverlap(a1, a2, b1, b2, &candidate, &second);
            if (hr == kGeomErrNoCommon) {
                *result = 0;
                return S_OK;
            }
            if (failed(hr)) return kGeomErrFailed;
        } else {
            const double x = (lb.c - la.c) / (la.m - lb.m);
            candidate = pointFrom(x, la.c + la.m * x);
        }
    } else if (la.vertical && !lb.vertical) {
        candidate = pointFrom(a1.x(), a1.x() * lb.m + lb.c);
    } else if (lb.vertical && !la.vertical) {
        candidate = pointFrom(b1.x(), b1.x() * la.m + la.c);
    } else {
        CPPointGeometry second;
        const HRESULT hr = verticalOverlap(a1, a2, b1, b2, &candidate, &second);
        if (hr == kGeomErrNoCommon) {
            *result = 0;
            return S_OK;
        }
        if (failed(hr)) return kGeomErrFailed;
    }
    // The candidate is where the endless lines meet, which may be beyond either segment.
    // (0,0)-(2,2) and (0,10)-(10,0) have lines meeting at (5,5), off the first segment, so the
    // result is 0. Tolerance is needed because bringing the crossing to whole units can move it
    // off both lines.
    bool onA = false, onB = false;
    if (!onSegmentTolerant(a1, a2, candidate, &onA) || !onSegmentTolerant(b1, b2, candidate, &onB))
        return kGeomErrFailed;
    *result = onA && onB ? 1 : 0;
    if (*result && at) *at = candidate;
    return S_OK;
}

// Does not check that the segments share a line; the callers here compare slope and intercept
// first. Sorting by x orders the ends along any line that is not vertical.
HRESULT collinearOverlap(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                         const CPPointGeometry& b2, CPPointGeometry* first, CPPointGeometry* second) {
    return overlapSorted(a1, a2, b1, b2, first, second, [](const CPPointGeometry& p) { return p.x(); });
}

// The x values must be equal exactly, so verticals one unit apart have nothing in common. With x
// the same for all four ends, only y can order them.
HRESULT verticalOverlap(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                        const CPPointGeometry& b2, CPPointGeometry* first, CPPointGeometry* second) {
    if (a1.x() != a2.x() || b1.x() != a2.x() || b2.x() != a2.x()) return kGeomErrNoCommon;
    return overlapSorted(a1, a2, b1, b2, first, second, [](const CPPointGeometry& p) { return p.y(); });
}

// Adds a point for a crossing or a two-point polyline for an overlap to what out already holds.
// The caller's flag governs the point tests, while overlaps are judged tolerantly whatever the
// flag.
HRESULT segmentIntersection(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                            const CPPointGeometry& b2, CPGeometryCollection* out, const int* toleranceFlag) {
    if (!out) return kGeomErrNullOutput;
    const double t = (toleranceFlag && *toleranceFlag == 1) ? 1.0 : 0.0;
    const Line la = lineOf(a1, a2), lb = lineOf(b1, b2);
    auto overlap = [&](bool vertical) {
        CPPointGeometry f, s;
        const HRESULT hr =
            vertical ? verticalOverlap(a1, a2, b1, b2, &f, &s) : collinearOverlap(a1, a2, b1, b2, &f, &s);
        if (hr == kGeomErrNoCommon) return hr;
        if (failed(hr)) return kGeomErrFailed;
        return addPolyline(out, f, s);
    };
    // From here on at most one line is vertical, so the branches below can rely on m and c of the
    // other.
    if (la.vertical && lb.vertical) return overlap(true);
    double x = 0, y = 0;
    if (!la.vertical && !lb.vertical && std::fabs(la.m - lb.m) <= 0.001) {
        if (std::fabs(la.c - lb.c) <= 0.001) return overlap(false);
        return kGeomErrNoCommon;
    }
    if (la.vertical) {
        x = a1.x();
        y = x * lb.m + lb.c;
    } else if (lb.vertical) {
        x = b1.x();
        y = x * la.m + la.c;
    } else {
        x = (lb.c - la.c) / (la.m - lb.m);
        y = x * la.m + la.c;
    }
    // Nearly parallel lines can meet far outside the 32-bit range: slopes 0.002 apart with
    // intercepts 10,000,000 apart put x at 5,000,000,000. Such a crossing cannot be on either
    // segment and must be dropped before the conversion to integers.
    if (x > 2147483647.0 || y > 2147483647.0 || x < -2147483648.0 || y < -2147483648.0) return kGeomErrNoCommon;
    const CPPointGeometry candidate = pointFrom(x, y);
    // Keeps repeated calls on one collection from piling up the same point: a candidate within t
    // of the content is not added, and the answer is S_OK. This comes before the on-segment tests.
    if (!out->empty()) {
        double d = 0;
        if (failed(pointDistance(candidate, *out, &d))) return kGeomErrFailed;
        if (d <= t) return S_OK;
    }
    int onA = 0, onB = 0;
    if (failed(isPointOnSegment(a1, a2, candidate, &onA, toleranceFlag)) ||
        failed(isPointOnSegment(b1, b2, candidate, &onB, toleranceFlag)))
        return kGeomErrFailed;
    if (!onA || !onB) return kGeomErrNoCommon;
    return addPoint(out, candidate);
}

// Mode 300 accepts a foot up to one unit past an end; other modes allow no margin. For
// (0,0)-(10,0) and q = (11,5), mode 300 gives (11,0) and the others kGeomErrNoFoot, with *out left
// as it was.
HRESULT projectPointOnSegment(const CPPointGeometry* s, const CPPointGeometry* e, const CPPointGeometry& q,
                              CPPointGeometry* out, int mode) {
    if (!out) return kGeomErrNullOutput;
    if (!s || !e) return kGeomErrInvalidArg;
    const double l = mode == 300 ? 1 : 0;
    const double minX = std::min(s->x(), e->x()), maxX = std::max(s->x(), e->x());
    const double minY = std::min(s->y(), e->y()), maxY = std::max(s->y(), e->y());
    if (s->y() == e->y()) {
        if (q.x() < minX - l || q.x() > maxX + l) return kGeomErrNoFoot;
        *out = CPPointGeometry(q.x(), s->y());
        return S_OK;
    }
    if (s->x() == e->x()) {
        if (q.y() < minY - l || q.y() > maxY + l) return kGeomErrNoFoot;
        *out = CPPointGeometry(s->x(), q.y());
        return S_OK;
    }
    // The differences are taken in 64 bits, then each step is stored in single precision. Merging
    // or widening steps can change the rounded foot.
    const float m = static_cast<float>(static_cast<float>(static_cast<int64_t>(e->y()) - s->y()) /
                                       static_cast<float>(static_cast<int64_t>(e->x()) - s->x()));
    const float sxm = static_cast<float>(s->x()) * m;
    const float c = static_cast<float>(s->y()) - sxm;
    const float n = -1.0f / m;
    const float qxn = static_cast<float>(q.x()) * n;
    const float num = (static_cast<float>(q.y()) - qxn) - c;
    const float den = m - n;
    const float fx = num / den;
    const float mfx = m * fx;
    const float fy = c + mfx;
    // Rounds to the nearest unit with halves going up, so 2.5 becomes 3 and -2.5 becomes -2. The
    // later conversion in pointFrom gets whole numbers.
    const double rx = std::floor(static_cast<double>(fx) + 0.5), ry = std::floor(static_cast<double>(fy) + 0.5);
    // A foot outside the segment's box passes only within lim of an end. With mode 300 that is one
    // unit straight along an axis; with lim at 0 none passes.
    if (rx < minX || rx > maxX || ry < minY || ry > maxY) {
        const float dsx = static_cast<float>(rx - s->x()), dsy = static_cast<float>(ry - s->y());
        const float dex = static_cast<float>(rx - e->x()), dey = static_cast<float>(ry - e->y());
        const float lim = static_cast<float>(l * l);
        if (!(squaredLength(dsx, dsy) <= lim || squaredLength(dex, dey) <= lim)) return kGeomErrNoFoot;
    }
    *out = pointFrom(rx, ry);
    return S_OK;
}

// When two segments do not touch, the shortest link between them starts at one of the four ends,
// so projecting each end on the other segment is enough. onA is always the point for segment a and
// onB the one for segment b.
HRESULT segmentNearestPoints(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                             const CPPointGeometry& b2, double* distance, CPPointGeometry* onA, CPPointGeometry* onB) {
    if (!distance || !onA || !onB) return kGeomErrNullOutput;
    int touch = 0;
    CPPointGeometry at;
    if (failed(segmentsIntersect(a1, a2, b1, b2, &touch, &at))) return kGeomErrInvalidArg;
    if (touch) {
        *distance = 0;
        *onA = at;
        *onB = at;
        return S_OK;
    }
    struct Candidate {
        double d;
        CPPointGeometry a, b;
    };
    Candidate best{0, {}, {}};
    const CPPointGeometry* ends[4] = {&a1, &a2, &b1, &b2};
    for (int i = 0; i < 4; ++i) {
        double d = 0;
        Candidate c;
        if (i < 2) {
            c.b = nearestOnSegment(b1, b2, *ends[i], &d);
            c.a = *ends[i];
        } else {
            c.a = nearestOnSegment(a1, a2, *ends[i], &d);
            c.b = *ends[i];
        }
        c.d = d;
        // best starts with distance 0, so the first candidate must be taken without comparison. On
        // ties the earlier one stays.
        if (i == 0 || c.d < best.d) best = c;
        if (d == 0) break;
    }
    *distance = best.d;
    *onA = best.a;
    *onB = best.b;
    return S_OK;
}

// Mode 1 treats the circle as a filled disc and adds the piece of the segment inside it as a
// polyline. Other modes add the points where the segment meets the outline.
HRESULT segmentCircleIntersection(const CPPointGeometry& s, const CPPointGeometry& e, const CPCircleGeometry& circle,
                                  CPGeometryCollection* out, int mode) {
    if (!out) return kGeomErrNullOutput;
    int cxi = 0, cyi = 0, r = 0;
    if (failed(circle.getCentre(&cxi, &cyi)) || failed(circle.getRadius(&r))) return kGeomErrInvalidArg;
    int sIn = 0, eIn = 0;
    if (failed(circle.contains(&s, &sIn)) || failed(circle.contains(&e, &eIn))) return kGeomErrInvalidArg;
    const bool disc = mode == 1;
    // A disc is convex, so with both ends inside the whole segment is inside, and it can reach the
    // outline only at its ends.
    if (sIn && eIn) {
        if (disc) return addPolyline(out, s, e);
        bool added = false;
        for (const CPPointGeometry* end : {&s, &e}) {
            double d = 0;
            base::ignoreResult(pointDistance(*end, circle, &d),
                               "the distance from a point to a circle is always measured");
            if (d < 1) {
                if (failed(addPoint(out, *end))) return kGeomErrFailed;
                added = true;
            }
        }
        return added ? S_OK : kGeomErrNoCommon;
    }
    const double cx = cxi, cy = cyi, R = r;
    // Moves the centre to the origin, which reduces the circle to x * x + y * y = R * R; 64 bits
    // keep the differences from overflowing.
    const int64_t x1 = static_cast<int64_t>(s.x()) - cxi, y1 = static_cast<int64_t>(s.y()) - cyi;
    const int64_t x2 = static_cast<int64_t>(e.x()) - cxi, y2 = static_cast<int64_t>(e.y()) - cyi;
    CPPointGeometry found[2];
    int count = 0;
    if (x1 == x2) {
        // On a vertical line the ordinates are plus and minus the root: R = 5 and x1 = 3 give 16,
        // so 4 and -4.
        const double dd = R * R - static_cast<double>(x1) * x1;
        if (dd < 0) return kGeomErrNoCommon;
        const double root = std::sqrt(dd);
        const double lo = static_cast<double>(std::min(y1, y2)) - (disc ? 1 : 0);
        const double hi = static_cast<double>(std::max(y1, y2)) + (disc ? 1 : 0);
        for (double v : {root, -root})
            if (lo <= v && v <= hi) found[count++] = pointFrom(x1 + cx, std::trunc(v) + cy);
    } else {
        const double m = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
        const double c = y1 - x1 * m;
        // Discriminant of the quadratic left after putting y = m * x + c into the circle; below 0
        // the line misses it. With m = 0, c = 3 and R = 5, t is 64 and the abscissas are 4 and -4.
        const double t = 4 * m * m * c * c - 4 * (m * m + 1) * (c * c - R * R);
        if (t < 0) return kGeomErrNoCommon;
        // The ordinates come from the exact abscissas: on a steep line a
        // truncated abscissa would move the point far along the line, off the circle.
        const double xa = (std::sqrt(t) - 2 * m * c) / (2 * m * m + 2);
        const double xb = (-std::sqrt(t) - 2 * m * c) / (2 * m * m + 2);
        // The roots belong to the endless line, so a one-segment polyline is used to keep those on
        // the segment itself.
        CPPolylineGeometry seg;
        base::ignoreResult(seg.addPoint(&s), "fails only for a missing point or when memory runs out");
        base::ignoreResult(seg.addPoint(&e), "fails only for a missing point or when memory runs out");
        for (double xv : {xa, xb}) {
            const CPPointGeometry cand = pointFrom(std::trunc(xv) + cx, std::trunc(xv * m + c) + cy);
            int on = 0;
            if (failed(seg.isPointOnLine(&cand, &on))) return kGeomErrFailed;
            if (on) found[count++] = cand;
        }
    }
    if (!disc) {
        for (int i = 0; i < count; ++i)
            if (failed(addPoint(out, found[i]))) return kGeomErrFailed;
        return count > 0 ? S_OK : kGeomErrNoCommon;
    }
    // One crossing with one end inside: the piece runs from the crossing to that inner end. Both
    // ends inside has returned earlier, so at most one flag is set. A single point with no inner
    // end makes no piece and gives kGeomErrNoCommon.
    if (count == 1 && (sIn || eIn)) found[count++] = sIn ? s : e;
    if (count != 2) return kGeomErrNoCommon;
    return addPolyline(out, found[0], found[1]);
}

// Direction does not matter: the ends are compared in both pairings, using isNear rather than
// equality.
HRESULT sameSegment(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                    const CPPointGeometry& b2, int* out) {
    if (!out) return kGeomErrNullOutput;
    *out = ((a1.isNear(&b1) && a2.isNear(&b2)) || (a1.isNear(&b2) && a2.isNear(&b1))) ? 1 : 0;
    return S_OK;
}

}  // namespace geometry
