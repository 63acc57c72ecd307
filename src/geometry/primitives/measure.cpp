/*
 * Computes angles, lengths, areas, distances and nearest points on integer point arrays, with
 * template walks shared between the precisions. The public functions pick a form, or a set of
 * callbacks for foot, squared distance and length, and hand it to those walks, which keep no state
 * between calls. The nearest-foot and nearest-point searches take one candidate per segment, rank
 * the candidates by squared distance, and add up path lengths only when the caller passes pointers
 * for them. No ring function joins the last point to the first, so a ring has to repeat its first
 * point at the end.
 */
#include "geometry/primitives/measure.h"

#include <cmath>
#include <limits>

#include "geometry/numeric.h"
#include "geometry/primitives/arithmetic.h"
#include "geometry/primitives/point_arrays.h"

namespace geometry {

using detail::diff;
using detail::Wide;

namespace {

// The single and double forms share their walks; these traits hold what differs:
// the length type with its square root, and the rule that rounds an offset back to map units.
struct SingleForm {
    using Len = float;
    static float length(const CPPOINT& a, const CPPOINT& b) { return distanceF(a, b); }
    static int32_t round(float v) { return roundFloatToInt(v); }
};

struct DoubleForm {
    using Len = double;
    static double length(const CPPOINT& a, const CPPOINT& b) { return distanceD(a, b); }
    // Half a unit is added before the fraction is cut, so 7.8 becomes 8 and 2.3 becomes 2.
    static int32_t round(double v) { return truncToInt(v + 0.5); }
};

// The sums are taken in 64 bits because adding two int32_t values directly could overflow, which
// is undefined behaviour.
CPPOINT offsetPoint(const CPPOINT& p, int32_t dx, int32_t dy) {
    return {static_cast<int32_t>(static_cast<int64_t>(p.x) + dx), static_cast<int32_t>(static_cast<int64_t>(p.y) + dy)};
}

// Turns an acute angle a (0 to 90) into a full-circle one from the signs of the dot product d and
// cross product c. With a = 30 the results are 30, 150 (d negative), 210 (both negative) and 330
// (c negative).
int quadrantAngle(float d, float c, int a) {
    if (d >= 0.0f && c >= 0.0f) return a;
    if (d < 0.0f && c >= 0.0f) return 180 - a;
    if (d < 0.0f) return 180 + a;
    return 360 - a;
}

// Squared cosine of the angle between the vectors and the dot and cross products, in single precision.
bool squaredCosine(int x1, int y1, int x2, int y2, float* d, float* c, int* a) {
    const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
    const float n1 = squaredLength(fx1, fy1);
    const float n2 = squaredLength(fx2, fy2);
    const float n = n1 * n2;
    // Whole-number vectors have a squared length of at least 1 unless they are zero, so a product
    // below 1 means that a vector has no direction. The outputs are left unset then and must not
    // be read.
    if (n < 1.0f) return false;
    *d = dotProductF(fx1, fy1, fx2, fy2);
    *c = crossProductF(fx1, fy1, fx2, fy2);
    // Squaring the dot product loses its sign, so the angle found is the acute one; callers
    // restore the rest from d and c. Working with squares also saves the square roots for the two
    // lengths.
    const float d2 = *d * *d;
    const float q = d2 / n;
    *a = acosDegreesFromSquare(q);
    return true;
}

template <class Form>
typename Form::Len pathLength(const CPPOINT* points, int from, int to) {
    // An empty range, as for a polyline of one point or none, leaves the sum at 0.
    typename Form::Len sum = 0;
    for (int i = from + 1; i <= to; ++i) sum += Form::length(points[i - 1], points[i]);
    return sum;
}

// Closes in from both ends, each time extending the side that is not longer, until one segment is
// left between them. This finds the total length and the segment holding the middle in a single
// pass, without storing segment lengths.
template <class Form>
void halfLength(const CPPOINT* points, int n, CPPOINT* out) {
    using Len = typename Form::Len;
    int j = 1, m = n - 1;
    Len f = 0, b = 0;
    while (j < m) {
        if (b > f) {
            f += Form::length(points[j - 1], points[j]);
            ++j;
        } else {
            b += Form::length(points[m - 1], points[m]);
            --m;
        }
    }
    const int k = j;
    const Len s = Form::length(points[k - 1], points[k]);
    int from = k - 1;
    Len start = f, t = s;
    // The middle can fall outside the remaining segment, but then it lies in the segment last
    // added to the longer side, because that side was not the longer one before that step. A side
    // longer than the rest has at least one segment, so points[k + 1] and points[k - 2] exist in
    // their branches.
    if (b > f + s) {
        from = k;
        start = f + s;
        t = Form::length(points[k], points[k + 1]);
    } else if (f > b + s) {
        from = k - 2;
        t = Form::length(points[k - 2], points[k - 1]);
        start = f - t;
    }
    const Len total = f + s + b;
    const Len half = total / 2;
    // Segment lengths 1, 1, 10 leave f = 1, s = 1, b = 10, so from moves to the last segment with
    // start = 2 and t = 10; half is 6 and r = (6 - 2) / 10 = 0.4 of that segment.
    const Len r = (half - start) / t;
    const CPPOINT& p = points[from];
    const CPPOINT& q = points[from + 1];
    const Len gx = static_cast<Len>(diff<Len>(q.x, p.x) * r);
    const Len gy = static_cast<Len>(diff<Len>(q.y, p.y) * r);
    *out = offsetPoint(p, Form::round(gx), Form::round(gy));
}

template <class Form>
int atDistance(const CPPOINT* points, int n, typename Form::Len distance, typename Form::Len offset, CPPOINT* out,
               bool fromEnd) {
    using Len = typename Form::Len;
    Len sum = 0;
    for (int step = 1; step < n; ++step) {
        // Walking from the end swaps the roles of the two vertices, so p is the one reached first
        // in either direction. The offset side follows the walk as well: a positive offset is to
        // the left of the backward direction.
        const int pi = fromEnd ? n - step : step - 1;
        const int qi = fromEnd ? n - step - 1 : step;
        const CPPOINT& p = points[pi];
        const CPPOINT& q = points[qi];
        const Len c = Form::length(p, q);
        sum += c;
        // A distance equal to the sum ends in this segment, so the full path length still finds
        // the last vertex. A longer distance runs out of segments and gives -1.
        if (!(distance <= sum)) continue;
        const Len dx = diff<Len>(q.x, p.x), dy = diff<Len>(q.y, p.y);
        // sum already includes this segment, so c + distance - sum is the part of the distance
        // that falls within it. For (0,0), (10,0), (10,10) and distance 15, the second step has c
        // = 10, sum = 20 and f = 0.5, giving (10,5).
        const Len f = (c + distance - sum) / c;
        Len g = dx * f, h = dy * f;
        if (offset != 0) {
            // (-dy, dx) is the segment direction turned left by 90 degrees, and dividing by c
            // scales it to the offset. In the example above, an offset of -2 moves the point right
            // to (12,5).
            const Len k = offset / c;
            g = g - dy * k;
            h = h + dx * k;
        }
        *out = offsetPoint(p, Form::round(g), Form::round(h));
        return pi;
    }
    return -1;
}

// Distance from p to a segment without rounding the foot, in the precision T.
template <class T>
T segmentDistance2(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b) {
    const T ex = diff<T>(p.x, a.x), ey = diff<T>(p.y, a.y);
    const T dx = diff<T>(b.x, a.x), dy = diff<T>(b.y, a.y);
    const T len = dx * dx + dy * dy;
    const T t = ex * dx + ey * dy;
    // t is the projection of p on the segment scaled by len, so comparing it with 0 and len finds
    // the nearest end without dividing. The len test keeps a segment of zero length away from the
    // division below.
    if (len == T(0) || t <= T(0)) return ex * ex + ey * ey;
    if (t >= len) {
        const T fx = diff<T>(p.x, b.x), fy = diff<T>(p.y, b.y);
        return fx * fx + fy * fy;
    }
    const T r = t / len;
    // This is the vector from p to the exact foot. For p = (3,4) and the segment (0,0)-(10,0), t =
    // 30, len = 100 and r = 0.3, which leaves (0,-4) and a result of 16.
    const T fx = dx * r - ex, fy = dy * r - ey;
    return fx * fx + fy * fy;
}

// Squared distance between two points in the distance type of a form.
inline int64_t dist2I(const CPPOINT& a, const CPPOINT& b) { return squaredDistance64(a, b); }
inline float dist2F(const CPPOINT& a, const CPPOINT& b) { return squaredDistanceF(a, b); }
inline double dist2D(const CPPOINT& a, const CPPOINT& b) { return squaredDistanceD(a, b); }

// Searches the feet only and ignores the vertices, so it can find nothing, for example when p lies
// beyond an end of a straight line. dist2 then holds the largest value of its type and out is
// untouched.
template <class Dist, class Len, class Footer, class Dister, class Lengther>
bool nearestFoot(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, Dist* dist2, Len* before, Len* after,
                 Footer foot, Dister d2, Lengther len) {
    Dist best = std::numeric_limits<Dist>::max();
    int seg = -1;
    CPPOINT bestFoot{};
    for (int i = 1; i < n; ++i) {
        CPPOINT f;
        if (foot(p, pts[i - 1], pts[i], &f) != 0) continue;
        const Dist d = d2(p, f);
        // The strict comparison keeps the earlier segment when two feet are equally near.
        if (d < best) {
            best = d;
            bestFoot = f;
            seg = i;
        }
    }
    *dist2 = best;
    if (seg > 0) *out = bestFoot;
    auto path = [&](int from, int to) {
        Len s = 0;
        for (int i = from + 1; i <= to; ++i) s += len(pts[i - 1], pts[i]);
        return s;
    };
    // seg is the index of the later vertex of the winning segment. Without a foot, both lengths
    // are straight lines from p to the first and last points rather than path lengths.
    if (before) *before = seg > 0 ? path(0, seg - 1) + len(bestFoot, pts[seg - 1]) : len(p, pts[0]);
    if (after) *after = seg > 0 ? len(bestFoot, pts[seg]) + path(seg, n - 1) : len(p, pts[n - 1]);
    return seg > 0;
}

// Unlike the search for feet, this one always has an answer, since it starts from the first
// vertex; pts must therefore hold at least one point.
template <class Dist, class Len, class Footer, class Dister, class Lengther>
int nearestPoint(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, Dist* dist2, Len* before, Len* after,
                 Footer foot, Dister d2, Lengther len) {
    CPPOINT best = pts[0];
    Dist bestD = d2(p, pts[0]);
    int result = -1;
    // Index 2 can mean vertex 2 or a foot between vertices 2 and 3, so the index alone cannot
    // choose the right path lengths below.
    bool onFoot = false;
    for (int i = 1; i < n; ++i) {
        CPPOINT c;
        int index;
        bool isFoot = foot(p, pts[i - 1], pts[i], &c) == 0;
        if (isFoot) {
            index = i - 1;
        } else {
            // Without a foot, the segment's end vertex stands in. Its start needs no test: the
            // previous step took either that vertex or a foot on the segment leading to it, which
            // before rounding is at least as near.
            c = pts[i];
            index = i;
        }
        const Dist d = d2(p, c);
        if (d < bestD) {
            bestD = d;
            best = c;
            result = index;
            onFoot = isFoot;
        }
    }
    *out = best;
    *dist2 = bestD;
    auto path = [&](int from, int to) {
        Len s = 0;
        for (int i = from + 1; i <= to; ++i) s += len(pts[i - 1], pts[i]);
        return s;
    };
    // For the first vertex the lengths are straight lines from p; in the other cases they follow
    // the polyline from the chosen point.
    if (result < 0) {
        if (before) *before = len(p, pts[0]);
        if (after) *after = len(p, pts[n - 1]);
    } else if (onFoot) {
        if (before) *before = path(0, result) + len(best, pts[result]);
        if (after) *after = len(best, pts[result + 1]) + path(result + 1, n - 1);
    } else {
        if (before) *before = path(0, result);
        if (after) *after = path(result, n - 1);
    }
    return result;
}

}  // namespace

// Angle from the first vector to the second, counter-clockwise with y growing northward, in whole
// degrees. A zero vector gives 0, which cannot be told from a real angle of 0.
int vectorAngleDegInt(int x1, int y1, int x2, int y2) {
    float d, c;
    int a;
    if (!squaredCosine(x1, y1, x2, y2, &d, &c, &a)) return 0;
    return quadrantAngle(d, c, a);
}

// The cross product is ignored, so the result stays within 0 to 180 and does not depend on which
// vector comes first.
int vectorAngleUnsignedDegInt(int x1, int y1, int x2, int y2) {
    float d, c;
    int a;
    if (!squaredCosine(x1, y1, x2, y2, &d, &c, &a)) return 0;
    return d >= 0.0f ? a : 180 - a;
}

double vectorAngleDeg(double x1, double y1, double x2, double y2) {
    double r = std::atan2(y2, x2) - std::atan2(y1, x1);
    // The difference of two atan2 results lies between minus and plus one full turn, so adding one
    // turn is enough. From (1,0) to (0,-1) it is -90 degrees, which becomes 270.
    if (r < 0) r += 6.283185307179586;
    return r * 57.29577951308232;
}

float polylineLengthF(const CPPOINT* points, int count) { return pathLength<SingleForm>(points, 0, count - 1); }
double polylineLength(const CPPOINT* points, int count) { return pathLength<DoubleForm>(points, 0, count - 1); }

// Sums a trapezoid between each edge and the x axis. The ring (0,0), (10,0), (10,10), (0,10),
// (0,0) adds 0, 0, 10 * 20 and 0, so half the sum is 100, positive for counter-clockwise order.
float ringSignedAreaF(const CPPOINT* points, int n, float* signedArea) {
    float sum = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const float dx = diff<float>(points[i].x, points[i + 1].x);
        const float sy = static_cast<float>(static_cast<int64_t>(points[i + 1].y) + points[i].y);
        sum += dx * sy;
    }
    const float s = sum * 0.5f;
    if (signedArea) *signedArea = s;
    return s < 0 ? -s : s;
}

double ringSignedArea(const CPPOINT* points, int n, double* signedArea) {
    double sum = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        const double dx = diff<double>(points[i].x, points[i + 1].x);
        const double sy = static_cast<double>(static_cast<int64_t>(points[i + 1].y) + points[i].y);
        sum += dx * sy;
    }
    const double s = sum * 0.5;
    if (signedArea) *signedArea = s;
    return s < 0 ? -s : s;
}

void halfLengthPointF(const CPPOINT* points, int n, CPPOINT* out) { halfLength<SingleForm>(points, n, out); }
void halfLengthPoint(const CPPOINT* points, int n, CPPOINT* out) { halfLength<DoubleForm>(points, n, out); }

int pointAtDistanceFromStartF(const CPPOINT* p, int n, float distance, float offset, CPPOINT* out) {
    return atDistance<SingleForm>(p, n, distance, offset, out, false);
}
int pointAtDistanceFromStart(const CPPOINT* p, int n, double distance, double offset, CPPOINT* out) {
    return atDistance<DoubleForm>(p, n, distance, offset, out, false);
}
int pointAtDistanceFromEndF(const CPPOINT* p, int n, float distance, float offset, CPPOINT* out) {
    return atDistance<SingleForm>(p, n, distance, offset, out, true);
}
int pointAtDistanceFromEnd(const CPPOINT* p, int n, double distance, double offset, CPPOINT* out) {
    return atDistance<DoubleForm>(p, n, distance, offset, out, true);
}

// e and f start as the vector from a to p and keep that value when a equals b or p projects at or
// before a. The other branches replace them with a vector to the foot or to b.
int64_t squaredDistanceToSegmentI(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b) {
    Wide e = diff<Wide>(p.x, a.x), f = diff<Wide>(p.y, a.y);
    if (!(a == b)) {
        const Wide dx = diff<Wide>(b.x, a.x), dy = diff<Wide>(b.y, a.y);
        const Wide t = e * dx + f * dy;
        if (t > 0) {
            const Wide len = dx * dx + dy * dy;
            if (t < len) {
                const float r = static_cast<float>(static_cast<double>(t) / static_cast<double>(len));
                // The cast cuts the foot offset to whole units, so the distance is to a grid point
                // near the true foot. For p = (3,4) and (0,0)-(10,1), the offset (3.37, 0.34)
                // becomes (3,0) and the result is 16, against about 13.6 unrounded.
                e = static_cast<Wide>(static_cast<int64_t>(static_cast<float>(dx) * r)) - e;
                f = static_cast<Wide>(static_cast<int64_t>(static_cast<float>(dy) * r)) - f;
            } else {
                e = diff<Wide>(p.x, b.x);
                f = diff<Wide>(p.y, b.y);
            }
        }
    }
    const Wide sum = e * e + f * f;
    // Limits the wide sum to the largest int64_t; plain narrowing could turn a very distant point
    // into a near or negative distance.
    return sum > static_cast<Wide>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                        : static_cast<int64_t>(sum);
}

float squaredDistanceToSegmentF(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b) {
    return segmentDistance2<float>(p, a, b);
}
double squaredDistanceToSegment(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b) {
    return segmentDistance2<double>(p, a, b);
}

namespace {
template <class T, class F>
T polylineDistance(const CPPOINT& p, const CPPOINT* pts, int n, F seg) {
    // A single point is measured as a segment from itself to itself, which the segment functions
    // accept. An empty array is not allowed, because pts[0] is read.
    T best = seg(p, pts[0], pts[n > 1 ? 1 : 0]);
    for (int i = 2; i < n; ++i) {
        const T d = seg(p, pts[i - 1], pts[i]);
        if (d < best) best = d;
    }
    return best;
}
}  // namespace

int64_t squaredDistanceToPolylineI(const CPPOINT& p, const CPPOINT* pts, int n) {
    return polylineDistance<int64_t>(p, pts, n, squaredDistanceToSegmentI);
}
float squaredDistanceToPolylineF(const CPPOINT& p, const CPPOINT* pts, int n) {
    return polylineDistance<float>(p, pts, n, squaredDistanceToSegmentF);
}
double squaredDistanceToPolyline(const CPPOINT& p, const CPPOINT* pts, int n) {
    return polylineDistance<double>(p, pts, n, squaredDistanceToSegment);
}

int64_t squaredDistanceToRingI(const CPPOINT& p, const CPPOINT* ring, int n) {
    return isPointInRing(p, ring, n) ? 0 : squaredDistanceToPolylineI(p, ring, n);
}
float squaredDistanceToRingF(const CPPOINT& p, const CPPOINT* ring, int n) {
    return isPointInRing(p, ring, n) ? 0.0f : squaredDistanceToPolylineF(p, ring, n);
}
double squaredDistanceToRing(const CPPOINT& p, const CPPOINT* ring, int n) {
    return isPointInRing(p, ring, n) ? 0.0 : squaredDistanceToPolyline(p, ring, n);
}

// out is written only when the result is 0. A segment of zero length has no direction and so no
// foot, even when p lies on it.
int perpendicularFootI(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out) {
    if (a == b) return 1;
    const Wide dx = diff<Wide>(b.x, a.x), dy = diff<Wide>(b.y, a.y);
    const Wide t = diff<Wide>(p.x, a.x) * dx + diff<Wide>(p.y, a.y) * dy;
    // Feet on the ends are returned as the exact vertices, so no rounding can shift them.
    if (t == 0) {
        *out = a;
        return 0;
    }
    if (t < 0) return 1;
    const Wide len = dx * dx + dy * dy;
    if (t == len) {
        *out = b;
        return 0;
    }
    if (t > len) return 1;
    // The products stay exact integers up to here, so only the position of an inner foot depends
    // on rounding. For p = (7,5) and (0,0)-(10,3), t = 85, len = 109 and r is about 0.78, giving
    // (8,2).
    const float r = static_cast<float>(static_cast<double>(t) / static_cast<double>(len));
    const float gx = static_cast<float>(dx) * r, gy = static_cast<float>(dy) * r;
    *out = offsetPoint(a, roundFloatToInt(gx), roundFloatToInt(gy));
    return 0;
}

namespace {
// Same steps as the integer form, but the products are floating point. With large coordinates in
// single precision they are rounded, so whether a foot close to an end is accepted can differ
// between the forms.
template <class Form>
int footIn(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out) {
    using T = typename Form::Len;
    if (a == b) return 1;
    const T dx = diff<T>(b.x, a.x), dy = diff<T>(b.y, a.y);
    const T t = diff<T>(p.x, a.x) * dx + diff<T>(p.y, a.y) * dy;
    if (t == T(0)) {
        *out = a;
        return 0;
    }
    if (t < T(0)) return 1;
    const T len = dx * dx + dy * dy;
    if (t == len) {
        *out = b;
        return 0;
    }
    if (t > len) return 1;
    const T r = t / len;
    *out = offsetPoint(a, Form::round(dx * r), Form::round(dy * r));
    return 0;
}
}  // namespace

int perpendicularFootF(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out) {
    return footIn<SingleForm>(p, a, b, out);
}
int perpendicularFoot(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out) {
    return footIn<DoubleForm>(p, a, b, out);
}

// Integer products decide which segments have a foot and 64-bit distances rank them; only the
// ratio along the segment and the optional path lengths are in single precision.
bool nearestFootOnPolylineI(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, int64_t* dist2, float* before,
                            float* after) {
    return nearestFoot(p, pts, n, out, dist2, before, after, perpendicularFootI, dist2I, SingleForm::length);
}
bool nearestFootOnPolylineF(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, float* dist2, float* before,
                            float* after) {
    return nearestFoot(p, pts, n, out, dist2, before, after, perpendicularFootF, dist2F, SingleForm::length);
}
bool nearestFootOnPolyline(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, double* dist2, double* before,
                           double* after) {
    return nearestFoot(p, pts, n, out, dist2, before, after, perpendicularFoot, dist2D, DoubleForm::length);
}

int nearestPointOnPolylineI(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, int64_t* dist2, float* before,
                            float* after) {
    return nearestPoint(p, pts, n, out, dist2, before, after, perpendicularFootI, dist2I, SingleForm::length);
}
int nearestPointOnPolylineF(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, float* dist2, float* before,
                            float* after) {
    return nearestPoint(p, pts, n, out, dist2, before, after, perpendicularFootF, dist2F, SingleForm::length);
}
int nearestPointOnPolyline(const CPPOINT& p, const CPPOINT* pts, int n, CPPOINT* out, double* dist2, double* before,
                           double* after) {
    return nearestPoint(p, pts, n, out, dist2, before, after, perpendicularFoot, dist2D, DoubleForm::length);
}

}  // namespace geometry
