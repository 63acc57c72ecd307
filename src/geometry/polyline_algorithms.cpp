// The geometric algorithms of the polyline: nearest points, projection, walking
// along the line, containment and area of a closed ring, self-intersection,
// splitting, simplification, clipping, crossings and tracing.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "geometry/calculator_hooks.h"
#include "geometry/geometry_collection.h"
#include "geometry/numeric.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry {

using base::failed;
using base::S_OK;
using base::SPDPoint;

namespace {

// Wraps one segment as a two-point polyline, so that the point and distance tests written for
// whole lines can be asked about a single segment.
CPPolylineGeometry segmentLine(const CPPOINT& a, const CPPOINT& b) {
    CPPolylineGeometry line;
    base::ignoreResult(line.addPoint(&a), "fails only for a missing point or when memory runs out");
    base::ignoreResult(line.addPoint(&b), "fails only for a missing point or when memory runs out");
    return line;
}

float fdist2(const CPPOINT& a, const CPPOINT& b) { return squaredDistanceF(a, b); }

float flen(const CPPOINT& a, const CPPOINT& b) { return distanceF(a, b); }

// The sign of the cross product of b - a and p - a. For a (0, 0), b (10, 0) and p (3, 5) it is 50,
// so p is on the left with y pointing up; (3, -5) gives -50. A point on the line gives 0 and
// counts as not left. Doubles keep the products from overflowing int.
bool leftOf(const CPPOINT& a, const CPPOINT& b, const CPPOINT& p) {
    const double v = (static_cast<double>(a.y) - b.y) * p.x + (static_cast<double>(b.x) - a.x) * p.y +
                     (static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x);
    return v > 0;
}

}  // namespace

// Compares the nearest vertex with the nearest perpendicular foot, since the closest point of a
// line is one or the other. A foot at squared distance 9 beats a vertex at 25; on a tie the vertex
// wins.
HRESULT CPPolylineGeometry::getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    CPPointGeometry v;
    base::ignoreResult(getNearestVertex(p, &v),
                       "the point, the output and a vertex are all there, the cases that fail");
    CPPointGeometry f;
    const HRESULT hr = getNearestFoot(p, &f, 301);
    // Having no foot is normal, for instance with a single vertex or a point beyond a corner, and
    // leaves the vertex as the answer. Other failures end the call.
    if (failed(hr) && hr != kGeomErrNoFoot) return hr;
    if (hr == S_OK && fdist2(*p->getPoint(), *f.getPoint()) < fdist2(*p->getPoint(), *v.getPoint()))
        *out = f;
    else
        *out = v;
    return S_OK;
}

// Projects the point on each segment and keeps the closest foot. Segments without a foot are
// passed over, and the first of equally close feet wins. The output is written only when a foot
// was found; a line with fewer than two points has none.
HRESULT CPPolylineGeometry::getNearestFoot(const CPPointGeometry* p, CPPointGeometry* out, int mode) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    bool found = false;
    float best = 0;
    CPPointGeometry bestFoot;
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        const CPPointGeometry a(m_pPoints[i - 1]), b(m_pPoints[i]);
        CPPointGeometry foot;
        const HRESULT hr = projectPointOnSegment(&a, &b, *p, &foot, mode);
        if (hr == kGeomErrNoFoot) continue;
        if (failed(hr)) return hr;
        const float d = fdist2(*p->getPoint(), *foot.getPoint());
        if (!found || d < best) {
            best = d;
            bestFoot = foot;
            found = true;
        }
    }
    if (!found) return kGeomErrNoFoot;
    *out = bestFoot;
    return S_OK;
}

// Walks `distance` units along the line from either end, then steps `offset` units sideways, to
// the left of the walking direction when positive. For (0, 0), (10, 0), (10, 10), distance 15 and
// offset 2, the second segment is reached with 10 walked, the fraction is 0.5, and (10, 5) shifts
// to (8, 5).
HRESULT CPPolylineGeometry::locatePointAtDistance(const double* distance, const double* offset, CPPointGeometry* out,
                                                  char fromStart) const {
    if (!out) return kGeomErrNullOutput;
    if (!distance) return kGeomErrInvalidArg;
    if (m_nPoints < 2) return kGeomErrFailed;
    const double off = offset ? *offset : 0.0;
    // Segment k counted from the chosen end. Walking backwards also swaps its ends, so a is where
    // the walk enters and b where it leaves.
    auto seg = [&](uint32_t k, CPPOINT* a, CPPOINT* b) {
        if (fromStart) {
            *a = m_pPoints[k];
            *b = m_pPoints[k + 1];
        } else {
            *a = m_pPoints[m_nPoints - 1 - k];
            *b = m_pPoints[m_nPoints - 2 - k];
        }
    };
    const uint32_t segments = m_nPoints - 1;
    double walked = 0, len = 0;
    uint32_t k = 0;
    CPPOINT a{}, b{};
    bool taken = false;
    // `walked` is the length before segment k and `len` the length of that segment. A distance
    // that falls exactly on an inner vertex moves on to the next segment, and the last segment is
    // kept when there is no next one.
    while (walked + len <= *distance) {
        if (taken && k + 1 >= segments) break;
        if (taken) ++k;
        walked += len;
        seg(k, &a, &b);
        len = distanceD(a, b);
        taken = true;
        if (k + 1 >= segments) break;
    }
    // A negative distance never enters the loop. The first segment is loaded here, and the
    // fraction below becomes negative, placing the point before the start.
    if (!taken) {
        seg(0, &a, &b);
        len = distanceD(a, b);
    }
    // Up to one unit past the end is tolerated, to absorb rounding in the caller's length. Further
    // out the end point is still written, but together with an error code.
    if (*distance > walked + len + 1) {
        *out = CPPointGeometry(b);
        return kGeomErrInvalidArg;
    }
    if (len == 0) {
        *out = CPPointGeometry(a);  // a zero-length segment: its start is as good as any of its points
        return S_OK;
    }
    const double t = (*distance - walked) / len;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double x = a.x + std::trunc(t * dx), y = a.y + std::trunc(t * dy);
    if (off != 0) {
        const double u = off / len;
        x += std::trunc(-dy * u);
        y += std::trunc(dx * u);
    }
    *out = CPPointGeometry(truncToInt(x), truncToInt(y));
    return S_OK;
}

// Finds the last vertex reached after `distance` units. A vertex less than one unit ahead already
// counts as reached: with vertices at 0, 10 and 20, a distance of 9.5 gives the one at 10, and so
// does 15.
HRESULT CPPolylineGeometry::getVertexAtDistance(const double* distance, CPPointGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!distance) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    // Zero needs its own answer: if the first segment were shorter than one unit, the loop would
    // go past the first vertex.
    if (*distance == 0) {
        *out = CPPointGeometry(m_pPoints[0]);
        return S_OK;
    }
    double sum = 0;
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        sum += distanceD(m_pPoints[i - 1], m_pPoints[i]);
        if (sum >= *distance + 1) {
            *out = CPPointGeometry(m_pPoints[i - 1]);
            return S_OK;
        }
    }
    // Beyond the line (less its last unit): the last vertex is the one reached.
    *out = CPPointGeometry(m_pPoints[m_nPoints - 1]);
    return S_OK;
}

// Finds the nearest point on the line, then the first segment that accepts it, and adds the
// lengths before that segment to the part within it. For (0, 0), (1000, 0), (1000, 1000) and the
// point (1300, 400), the nearest point is (1000, 400), the distance 1400 and the side 0, which is
// right.
HRESULT CPPolylineGeometry::getPositionAlong(const CPPointGeometry* p, float* distance, int* side) const {
    if (!p || !distance || !side) return kGeomErrNullOutput;
    CPPointGeometry q;
    const HRESULT hr = getNearestPoint(p, &q);
    if (failed(hr)) {
        base::ignoreResult(
            getSide(p, side),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        return hr;
    }
    if (m_nPoints < 2) return kGeomErrFailed;
    float acc = 0;
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        const CPPOINT& a = m_pPoints[i - 1];
        const CPPOINT& b = m_pPoints[i];
        const CPPolylineGeometry seg = segmentLine(a, b);
        int on = 0;
        base::ignoreResult(
            seg.isPointOnLine(&q, &on),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        if (on) {
            *distance = acc + flen(*q.getPoint(), a);
            *side = leftOf(a, b, *p->getPoint()) ? 1 : 0;
            return S_OK;
        }
        acc += flen(a, b);
    }
    return kGeomErrFailed;
}

// Takes the side from the nearest segment: 1 for left, 0 for right or on its line. When two
// segments are equally near, as at a corner, the earlier one decides.
HRESULT CPPolylineGeometry::getSide(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints < 2) return kGeomErrFailed;
    double best = std::numeric_limits<double>::max();
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        const CPPolylineGeometry seg = segmentLine(m_pPoints[i - 1], m_pPoints[i]);
        double d = 0;
        if (failed(pointDistance(*p, seg, &d))) return kGeomErrFailed;
        if (d < best) {
            best = d;
            *out = leftOf(m_pPoints[i - 1], m_pPoints[i], *p->getPoint()) ? 1 : 0;
        }
    }
    return S_OK;
}

HRESULT CPPolylineGeometry::getNearestSegment(const CPGeometry* g, CPPolylineGeometry* segment,
                                              double* distance) const {
    if (!segment || !distance) return kGeomErrNullOutput;
    if (!g) return kGeomErrInvalidArg;
    if (m_nPoints < 2) return kGeomErrFailed;
    double best = 0;
    uint32_t bestIndex = 0;
    for (uint32_t i = 1; i < m_nPoints; ++i) {
        const CPPolylineGeometry seg = segmentLine(m_pPoints[i - 1], m_pPoints[i]);
        double d = 0;
        if (failed(geometryDistance(g, &seg, &d))) return kGeomErrFailed;
        // Segment i runs from vertex i - 1 to vertex i, so a real index is at least 1 and 0 can
        // stand for "none yet".
        if (bestIndex == 0 || d < best) {
            best = d;
            bestIndex = i;
        }
    }
    base::ignoreResult(segment->clear(), "emptying cannot fail");
    base::ignoreResult(segment->addPoint(&m_pPoints[bestIndex - 1]),
                       "fails only for a missing point or when memory runs out");
    base::ignoreResult(segment->addPoint(&m_pPoints[bestIndex]),
                       "fails only for a missing point or when memory runs out");
    *distance = best;
    return S_OK;
}

// Solves for the fraction t along a-b where the endless line through p and q cuts it. With a (0,
// 0), b (10, 0), p (4, -5) and q (4, 5), the quotient is -40 / -100 = 0.4 and the point (4, 0).
// The result is true only when t is within 0 to 1, but the point is written outside that range
// too, and projectOnSegment relies on this. Parallel lines leave the output untouched.
bool intersectLines(const SPDPoint& a, const SPDPoint& b, const SPDPoint& p, const SPDPoint& q, SPDPoint* out) {
    const float den = static_cast<float>((a.x - b.x) * (q.y - p.y) + (b.y - a.y) * (q.x - p.x));
    if (den == 0.0f) return false;
    const float num = static_cast<float>(a.x * (q.y - p.y) + (a.y - q.y) * p.x + (p.y - a.y) * q.x);
    const float t = num / den;
    out->x = a.x + t * (b.x - a.x);
    out->y = a.y + t * (b.y - a.y);
    return 0.0f <= t && t <= 1.0f;
}

// Makes a second point q at right angles to a-b as seen from p, and cuts that line with a-b. False
// means the foot lies beyond an end, with its position still written, or that a and b coincide.
bool perpendicularFoot(const SPDPoint& a, const SPDPoint& b, const SPDPoint& p, SPDPoint* foot) {
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    SPDPoint q;
    if (dx != 0.0f) {
        const float c = fastSqrt(dx * dx / squaredLength(dx, dy));
        // (k, c) is c times (-dy / dx, 1), which is perpendicular to (dx, dy) whatever c is, so an
        // inexact root changes only how far away q lies. For (3, 4) it is about (-0.8, 0.6).
        const float k = -(dy * c) / dx;
        q = SPDPoint(p.x + static_cast<double>(k) * 10000, p.y + static_cast<double>(c) * 10000);
    } else {
        // A vertical segment has a horizontal perpendicular, and the slope form above would divide
        // by zero.
        q = SPDPoint(p.x - 1, p.y);
    }
    return intersectLines(a, b, p, q, foot);
}

// Returns the squared distance from p to the segment, with the closest point in `foot`.
// `overshoot`, also squared, tells how far the perpendicular foot lies beyond the nearer end, and
// is 0 when the foot falls on the segment.
float projectOnSegment(const SPDPoint& a, const SPDPoint& b, const SPDPoint& p, SPDPoint* foot, float* overshoot) {
    auto d2 = [](const SPDPoint& u, const SPDPoint& v) {
        const float dx = static_cast<float>(u.x - v.x), dy = static_cast<float>(u.y - v.y);
        return squaredLength(dx, dy);
    };
    // A segment without length has no direction to build a perpendicular from, so its one point is
    // the foot.
    if (a.x == b.x && a.y == b.y) {
        *foot = a;
        *overshoot = d2(p, a);
        return *overshoot;
    }
    *overshoot = 0;
    SPDPoint f;
    if (perpendicularFoot(a, b, p, &f)) {
        *foot = f;
        return d2(p, f);
    }
    // The foot is off the segment, so the nearer end takes its place. For a (0, 0), b (10, 0) and
    // p (13, 4) the squared distances are 185 and 25: b is the foot, 25 is returned, and the
    // overshoot from (10, 0) to (13, 0) is 9.
    const float dA = d2(p, a), dB = d2(p, b);
    if (dB > dA) {
        *overshoot = d2(a, f);
        *foot = a;
        return dA;
    }
    *overshoot = d2(b, f);
    *foot = b;
    return dB;
}

// Projects p on every segment and reports on the closest one, returning the squared distance. Each
// output pointer may be null. `p` itself must be given once the line has two points.
float CPPolylineGeometry::projectPoint(const SPDPoint* p, SPDPoint* foot, float* pathLength, float* bearing,
                                       float* overshoot, int* side) const {
    float best = FLT_MAX;
    uint32_t k = 0;
    SPDPoint bestFoot;
    for (uint32_t i = 0; i + 1 < m_nPoints; ++i) {
        const SPDPoint a(m_pPoints[i].x, m_pPoints[i].y), b(m_pPoints[i + 1].x, m_pPoints[i + 1].y);
        SPDPoint f;
        float o = 0;
        const float d = projectOnSegment(a, b, *p, &f, &o);
        // With `>=` the later of two equally close segments wins, so a foot on an inner vertex
        // belongs to the segment that starts there.
        if (best >= d) {
            bestFoot = f;
            best = d;
            k = i;
            const CPPOINT ft{truncToInt(f.x), truncToInt(f.y)};
            // Overshoot has a meaning only past the two ends of the whole line. At an inner vertex
            // the line goes on, so the value is cleared.
            if (o > 0 && !(ft == m_pPoints[0]) && !(ft == m_pPoints[m_nPoints - 1])) o = 0;
            if (overshoot) *overshoot = o;
        }
    }
    if (foot) *foot = bestFoot;
    // Without a segment there is nothing to measure: the result stays FLT_MAX, and bearing, path
    // length and side are left as the caller set them.
    if (m_nPoints < 2) return best;
    const CPPOINT& a = m_pPoints[k];
    const CPPOINT& b = m_pPoints[k + 1];
    if (bearing) {
        const int64_t vx = static_cast<int64_t>(b.x) - a.x, vy = static_cast<int64_t>(b.y) - a.y;
        // The angle is that of the chosen segment's direction, taken with the vector (0, 1) as the
        // other argument. A full turn is folded back to 0.
        int deg = vectorAngleDegInt(static_cast<int>(vx), static_cast<int>(vy), 0, 1);
        if (deg >= 360) deg -= 360;
        *bearing = static_cast<float>(deg);
    }
    if (pathLength) {
        const CPPOINT ft{truncToInt(bestFoot.x), truncToInt(bestFoot.y)};
        float sum = 0;
        // Adds the whole segments before the chosen one; the part from its start to the foot, cut
        // to whole coordinates, comes on top.
        for (uint32_t i = 1; i <= k; ++i) sum += flen(m_pPoints[i - 1], m_pPoints[i]);
        *pathLength = sum + flen(a, ft);
    }
    if (side) *side = sideOfSegment(a, b, *p);
    return best;
}

// The same cross product test as leftOf, for a point with fractional coordinates: 1 on the left of
// a-b with y up, 0 on the right or on the line.
int sideOfSegment(const CPPOINT& a, const CPPOINT& b, const SPDPoint& p) {
    const double v = (static_cast<double>(a.x) - b.x) * (a.y - p.y) - (a.x - p.x) * (static_cast<double>(a.y) - b.y);
    return v > 0 ? 1 : 0;
}

// Casts a ray from the point toward growing x and counts how often the ring crosses it; an odd
// count means inside. A point on the outline also counts as inside. A line that isn't closed is an
// error, not an answer of 0.
HRESULT CPPolylineGeometry::contains(const CPPointGeometry* p, int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    int closed = 0;
    if (failed(isClosed(&closed)) || !closed) return kGeomErrFailed;
    const double px = p->x(), py = p->y();
    int crossings = 0;
    const uint32_t n = m_nPoints;
    auto side = [&](uint32_t i) { return static_cast<double>(m_pPoints[i].y) - py; };
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const CPPOINT& a = m_pPoints[i];
        const CPPOINT& b = m_pPoints[i + 1];
        // A segment wholly to the left of the point can't meet the ray.
        if (std::max<double>(a.x, b.x) < px) continue;
        // The ends lie strictly on opposite sides of the ray's height, so the slope below is never
        // 0. Segments that touch that height with an end give 0 here and go to the branch below.
        if (side(i) * side(i + 1) < 0) {
            if (a.x == b.x) {
                ++crossings;
                continue;
            }
            const double k = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
            // Compares heights at px instead of computing where the ray is hit. For (0, 0)-(10,
            // 10) and the point (2, 5), yAt is 2; a rising line that is lower than the point here
            // meets its height further right, at x 5, so it counts.
            const double yAt = k * px + (a.y - k * a.x);
            if ((k > 0 && py >= yAt) || (k < 0 && py <= yAt)) ++crossings;
        } else if (b.y == p->y() && b.x >= p->x()) {
            // The segment ends on the ray: look past the points on the ray's line
            // for the next point off it, and count a crossing when the outline goes across.
            uint32_t j = i + 2;
            while (j < n && m_pPoints[j].y == p->y()) ++j;
            if (j < n) {
                // Outline heights of -5, 0, 5 around the ray cross it, while -5, 0, -5 only touch
                // it and must not count. The segment resumed after this starts on the ray, gives a
                // product of 0, and so isn't counted a second time.
                if (side(i) * side(j) < 0) ++crossings;
                i = j - 2;  // continue with the segment from the last point on the line
                continue;
            }
            // The outline ran out while still on the ray. As the ring is closed, it continues at
            // its beginning, so the first early point off the ray shows whether the outline goes
            // across.
            uint32_t w = 0;
            while (w < i && m_pPoints[w].y == p->y()) ++w;
            if (w < i && side(i) * side(w) < 0) ++crossings;
            break;
        }
    }
    if (crossings & 1) {
        *out = 1;
        return S_OK;
    }
    // An even count can still belong to a point on the outline, because the ray test isn't
    // decisive there.
    return isPointOnLine(p, out);
}

// Sums the signed trapezoids between each segment and the x axis and drops the sign, so ring
// direction doesn't matter. The square (0, 0), (10, 0), (10, 10), (0, 10), (0, 0) sums to -100 and
// gives 100. Four points are the least, a triangle with its closing point.
HRESULT CPPolylineGeometry::getArea(double* out) const {
    if (!out) return kGeomErrNullOutput;
    int closed = 0;
    if (m_nPoints < 4 || failed(isClosed(&closed)) || !closed) return kGeomErrFailed;
    double sum = 0;
    for (uint32_t i = 0; i + 1 < m_nPoints; ++i)
        sum += (static_cast<double>(m_pPoints[i].y) + m_pPoints[i + 1].y) * 0.5 *
               (static_cast<double>(m_pPoints[i + 1].x) - m_pPoints[i].x);
    *out = std::fabs(sum);
    return S_OK;
}

// Tests pairs of segments that aren't neighbours and stops at the first hit. Neighbours share a
// vertex and would always meet, hence the start at i + 2. Fewer than four points have no such
// pair.
HRESULT CPPolylineGeometry::isSelfIntersecting(int* out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints == 0) return kGeomErrFailed;
    *out = 0;
    if (m_nPoints < 4) return S_OK;
    const uint32_t segs = m_nPoints - 1;
    const bool closed = isNearPoint(m_pPoints[0], m_pPoints[m_nPoints - 1]);
    for (uint32_t i = 0; i < segs; ++i)
        for (uint32_t j = i + 2; j < segs; ++j) {
            // In a closed line the first and last segments are neighbours too, since they meet at
            // the closing point.
            if (closed && i == 0 && j == segs - 1) continue;
            const CPPointGeometry a1(m_pPoints[i]), a2(m_pPoints[i + 1]), b1(m_pPoints[j]), b2(m_pPoints[j + 1]);
            int hit = 0;
            const HRESULT hr = segmentsIntersect(a1, a2, b1, b2, &hit, nullptr);
            if (failed(hr)) return hr;
            if (hit) {
                *out = 1;
                return S_OK;
            }
        }
    return S_OK;
}

// Collects the distinct crossing points of segments that aren't neighbours. A null output with
// S_OK means there are none; otherwise the caller owns the collection. Each new point goes to the
// front, so the order is the reverse of discovery.
HRESULT CPPolylineGeometry::getSelfIntersections(CPGeometryCollection** out) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints == 0) return kGeomErrFailed;
    *out = nullptr;
    if (m_nPoints < 4) return S_OK;
    auto* found = new (std::nothrow) CPGeometryCollection();
    if (!found) return kGeomErrNoMemory;
    const uint32_t segs = m_nPoints - 1;
    const bool closed = isNearPoint(m_pPoints[0], m_pPoints[m_nPoints - 1]);
    for (uint32_t i = 0; i < segs; ++i)
        for (uint32_t j = i + 2; j < segs; ++j) {
            if (closed && i == 0 && j == segs - 1) continue;
            const CPPOINT* e[4] = {&m_pPoints[i], &m_pPoints[i + 1], &m_pPoints[j], &m_pPoints[j + 1]};
            // Pairs that touch at their end points are passed over, so a line that merely revisits
            // one of its vertices reports no crossing there. isSelfIntersecting has no such
            // exception.
            if (isNearPoint(*e[0], *e[2]) || isNearPoint(*e[0], *e[3]) || isNearPoint(*e[1], *e[2]) ||
                isNearPoint(*e[1], *e[3]))
                continue;
            const CPPointGeometry a1(*e[0]), a2(*e[1]), b1(*e[2]), b2(*e[3]);
            int hit = 0;
            CPPointGeometry at;
            const HRESULT hr = segmentsIntersect(a1, a2, b1, b2, &hit, &at);
            if (failed(hr)) {
                delete found;
                return hr;
            }
            if (!hit) continue;
            // Several segments through one spot produce the same point once per pair; only the
            // first is kept.
            bool known = false;
            base::ignoreResult(found->forEach([&](CPGeometry* g) {
                if (static_cast<CPPointGeometry*>(g)->isNear(&at)) known = true;
                return S_OK;
            }),
                               kVisitNeverFails);
            if (!known)
                base::ignoreResult(found->prependGeometry(&at),
                                   "fails only for a missing point or when memory runs out");
        }
    if (found->empty()) {
        delete found;
        return S_OK;
    }
    *out = found;
    return S_OK;
}

// Copies vertices into `before` until a segment holds p, which then ends `before` and starts
// `after`. Neither output is cleared, so both should arrive empty. If no segment holds p, `before`
// gets the whole line, `after` gets nothing, and the result is still S_OK.
HRESULT CPPolylineGeometry::splitAt(const CPPointGeometry* p, CPPolylineGeometry* before,
                                    CPPolylineGeometry* after) const {
    if (!before || !after) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints < 2) return kGeomErrFailed;
    for (uint32_t k = 0; k + 1 < m_nPoints; ++k) {
        base::ignoreResult(before->addPoint(&m_pPoints[k]), "fails only for a missing point or when memory runs out");
        const CPPolylineGeometry seg = segmentLine(m_pPoints[k], m_pPoints[k + 1]);
        int on = 0;
        base::ignoreResult(
            seg.isPointOnLine(p, &on),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        if (on) {
            base::ignoreResult(before->addPoint(p), "fails only for a missing point or when memory runs out");
            base::ignoreResult(after->addPoint(p), "fails only for a missing point or when memory runs out");
            for (uint32_t i = k + 1; i < m_nPoints; ++i)
                base::ignoreResult(after->addPoint(&m_pPoints[i]),
                                   "fails only for a missing point or when memory runs out");
            return S_OK;
        }
    }
    base::ignoreResult(before->addPoint(&m_pPoints[m_nPoints - 1]),
                       "fails only for a missing point or when memory runs out");
    return S_OK;
}

// Splits at the point of the line closest to p, which needn't lie on the line. For vertices A, B,
// C and a nearest point q within B-C, k is 1 and the parts are A, B, q and q, C. Both outputs are
// emptied first, so they are empty after a failure to split.
HRESULT CPPolylineGeometry::splitAtNearest(const CPPointGeometry* p, CPPolylineGeometry* before,
                                           CPPolylineGeometry* after, int* singlePointPart) const {
    if (!before || !after || !singlePointPart) return kGeomErrNullOutput;
    if (!p) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    *singlePointPart = 0;
    base::ignoreResult(before->clear(), "emptying cannot fail");
    base::ignoreResult(after->clear(), "emptying cannot fail");
    CPPOINT q;
    float d2 = 0;
    const int k = nearestPointOnPolylineF(*p->getPoint(), m_pPoints, static_cast<int>(m_nPoints), &q, &d2);
    // The last vertex (also when it is reached as the foot on the last segment)
    // leaves nothing after it to split off.
    if (k == static_cast<int>(m_nPoints) - 1 || q == m_pPoints[m_nPoints - 1]) return base::E_FAIL;
    // k can be -1, when no vertex goes in front of the split; the check keeps that from being used
    // as an index.
    const bool atStart = k >= 0 && q == m_pPoints[k];
    const bool atEnd = q == m_pPoints[k + 1];
    std::vector<CPPOINT> b, a;
    for (int i = 0; i <= k; ++i) b.push_back(m_pPoints[i]);
    // When q coincides with a vertex it is not added again, so neither part starts or ends with a
    // doubled point.
    if (!atStart) b.push_back(q);
    if (!atEnd) a.push_back(q);
    for (uint32_t i = static_cast<uint32_t>(k + 1); i < m_nPoints; ++i) a.push_back(m_pPoints[i]);
    // Hands the line an array of its own; the 0 passes ownership, so nothing is deleted here.
    auto give = [](CPPolylineGeometry* line, const std::vector<CPPOINT>& pts) {
        CPPOINT* arr = new (std::nothrow) CPPOINT[pts.size()];
        if (!arr) return false;
        std::copy(pts.begin(), pts.end(), arr);
        line->setPoints(static_cast<uint32_t>(pts.size()), arr, 0);
        return true;
    };
    if (!give(before, b) || !give(after, a)) return kGeomErrNoMemory;
    if (k == 0 || k == -1) {
        if (b.size() == 1)
            *singlePointPart = 1;
        else if (a.size() == 1)
            *singlePointPart = 2;
        // This code is returned with both parts already filled, so a caller may still use them.
        // With k at 0 and q on the first vertex, `before` holds that single point and the flag is
        // 1.
        if (atStart || atEnd) return kGeomErrSplitAtEnd;
    }
    return S_OK;
}

// Drops vertices that lie within `tolerance` of the segment joining their neighbours, pass after
// pass until one removes nothing. The two end points always stay. Each pass measures against the
// line left by the previous one, so the tolerance limits a single removal, not the total shift.
HRESULT CPPolylineGeometry::simplify(CPPolylineGeometry* out, double tolerance) const {
    if (!out) return kGeomErrNullOutput;
    if (m_nPoints < 3) {
        out->assign(*this);
        return S_OK;
    }
    std::vector<CPPOINT> input(m_pPoints, m_pPoints + m_nPoints);
    for (;;) {
        std::vector<CPPOINT> kept;
        const size_t n = input.size();
        // a is the last vertex kept, b the one on trial and c the one after it.
        CPPOINT a = input[0], b = input[1];
        kept.push_back(a);
        size_t i = 2;
        bool lastAppended = false;
        while (i < n) {
            const CPPOINT c = input[i];
            const CPPointGeometry pa(a), pb(b), pc(c);
            // A spike whose ends coincide, or a run of coinciding points, is kept.
            int degenerate = 0;
            base::ignoreResult(
                sameSegment(pa, pb, pb, pc, &degenerate),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            double d = 0;
            const CPPolylineGeometry ac = segmentLine(a, c);
            if (failed(pointDistance(pb, ac, &d))) return kGeomErrFailed;
            if (degenerate || d > tolerance) {
                kept.push_back(b);
                a = b;
                b = c;
                ++i;
                lastAppended = false;
            } else {
                // With b dropped, c is kept untried, so every second vertex at most goes in one
                // pass. Five points in a straight line shrink to points 0, 2, 4 and in the next
                // pass to 0, 4.
                kept.push_back(c);
                a = c;
                lastAppended = i == n - 1;
                if (i == n - 1) break;
                b = input[i + 1];
                i += 2;
            }
        }
        // If the loop ends with the last vertex still on trial, it is added here, which keeps the
        // end of the line.
        if (!lastAppended) kept.push_back(input[n - 1]);
        const bool removed = kept.size() < n;
        input.swap(kept);
        if (!removed) break;
    }
    CPPOINT* arr = new (std::nothrow) CPPOINT[input.size()];
    if (!arr) return kGeomErrNoMemory;
    std::copy(input.begin(), input.end(), arr);
    out->setPoints(static_cast<uint32_t>(input.size()), arr, 0);
    return S_OK;
}

// Distance to the first n vertices. Zero or a negative n means the whole line, and an n beyond the
// end is cut to the vertex count.
HRESULT CPPolylineGeometry::getDistanceToHead(const CPGeometry* g, const int* n, double* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!g || !n) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    if (*n <= 0) return geometryDistance(g, this, out);
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(*n), m_nPoints);
    // The 1 makes the head refer to this line's own vertices without a copy; it must not outlive
    // the call.
    const CPPolylineGeometry head(count, m_pPoints, 1);
    return geometryDistance(g, &head, out);
}

// Here n is the number, from 1, of the vertex where the tail begins, not a count of vertices. With
// five vertices and n = 3, `from` is 2 and the vertices at 4, 3 and 2 are used. Their reversed
// order doesn't change a distance.
HRESULT CPPolylineGeometry::getDistanceToTail(const CPGeometry* g, const int* n, double* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!g || !n) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    if (*n <= 0) return geometryDistance(g, this, out);
    const uint32_t from = std::min<uint32_t>(static_cast<uint32_t>(*n), m_nPoints) - 1;
    CPPolylineGeometry tail;
    for (uint32_t i = m_nPoints; i > from; --i)
        base::ignoreResult(tail.addPoint(&m_pPoints[i - 1]), "fails only for a missing point or when memory runs out");
    return geometryDistance(g, &tail, out);
}

}  // namespace geometry

namespace geometry {

namespace {

// A rectangle with its edges included. The minimum values must not exceed the maximum ones, or
// nothing is inside.
struct Box {
    double minX, maxX, minY, maxY;
    bool inside(const CPPOINT& p) const { return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY; }
};

// Where the segment from an inside point to an outside point leaves the box.
CPPOINT boundaryPoint(const CPPOINT& in, const CPPOINT& o, const Box& r) {
    // Upright and level segments are answered first: an upright one would divide by zero in the
    // slope, and a level one would do so below, where c is taken off and the rest divided by k.
    if (in.x == o.x) return {in.x, truncToInt(o.y > r.maxY ? r.maxY : r.minY)};
    if (in.y == o.y) return {truncToInt(o.x > r.maxX ? r.maxX : r.minX), in.y};
    const double k = (static_cast<double>(o.y) - in.y) / (static_cast<double>(o.x) - in.x);
    const double c = in.y - k * in.x;
    const CPPOINT top{truncToInt((r.maxY - c) / k), truncToInt(r.maxY)};
    const CPPOINT bottom{truncToInt((r.minY - c) / k), truncToInt(r.minY)};
    const CPPOINT left{truncToInt(r.minX), truncToInt(k * r.minX + c)};
    const CPPOINT right{truncToInt(r.maxX), truncToInt(k * r.maxX + c)};
    // Outside a corner the segment may leave through either of two edges, and the crossing that
    // lies on the box is the right one. For a box 0 to 10, in (5, 5) and out (15, 20), the right
    // edge is met at y 12.5, off the box, so the top point (8, 10) is taken.
    auto pick = [&](const CPPOINT& first, const CPPOINT& second) { return r.inside(first) ? first : second; };
    const double ox = o.x, oy = o.y;
    if (oy >= r.maxY && r.minX <= ox && ox <= r.maxX) return top;
    if (oy >= r.maxY && ox <= r.minX) return pick(left, top);
    if (r.minY <= oy && oy <= r.maxY && ox < r.minX) return left;
    if (oy <= r.minY && ox <= r.minX) return pick(left, bottom);
    if (oy <= r.minY && ox >= r.minX && ox <= r.maxX) return bottom;
    if (r.minY <= oy && oy <= r.maxY && ox >= r.maxX) return right;
    if (oy >= r.maxY && ox >= r.maxX) return pick(right, top);
    return pick(right, bottom);  // below and right of the box
}

}  // namespace

// Gives the first stretch of the line that lies in the rectangle; later returns into it are not
// included. The corners may come in any order. With nothing in common the output is left as it
// was.
HRESULT CPPolylineGeometry::clipToRect(const CPPointGeometry* corner1, const CPPointGeometry* corner2,
                                       CPPolylineGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!corner1 || !corner2) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    const Box r{static_cast<double>(std::min(corner1->x(), corner2->x())),
                static_cast<double>(std::max(corner1->x(), corner2->x())),
                static_cast<double>(std::min(corner1->y(), corner2->y())),
                static_cast<double>(std::max(corner1->y(), corner2->y()))};
    const SPEdgeRect edges{truncToInt(r.minX), truncToInt(r.maxY), truncToInt(r.maxX), truncToInt(r.minY)};
    int runStart = -1, runEnd = -1;
    CPPOINT entry{}, exit{};
    for (uint32_t i = 0; i < m_nPoints; ++i) {
        const CPPOINT& p = m_pPoints[i];
        const bool in = r.inside(p);
        if (in && runStart < 0) {
            runStart = static_cast<int>(i);
            // A line that starts inside has no crossing to compute, so its first vertex serves as
            // the entry.
            entry = i == 0 ? p : boundaryPoint(p, m_pPoints[i - 1], r);
        } else if (!in && runStart >= 0) {
            exit = boundaryPoint(m_pPoints[i - 1], p, r);
            runEnd = static_cast<int>(i) - 1;
            break;
        } else if (!in && i > 0) {
            // Both ends are outside here and no vertex was inside before, but the segment may
            // still cut through the box. If it does, that piece is the whole answer.
            CPPOINT a = m_pPoints[i - 1], b = p;
            const double sMinX = std::min(a.x, b.x), sMaxX = std::max(a.x, b.x);
            const double sMinY = std::min(a.y, b.y), sMaxY = std::max(a.y, b.y);
            // A cheap test first: a segment wholly beyond one edge can't meet the box.
            if (sMaxX < r.minX || sMinX > r.maxX || sMaxY < r.minY || sMinY > r.maxY) continue;
            if (clipSegmentToRect(&a, outcode(a, edges), &b, outcode(b, edges), edges)) {
                base::ignoreResult(out->clear(), "emptying cannot fail");
                base::ignoreResult(out->addPoint(&a), "fails only for a missing point or when memory runs out");
                base::ignoreResult(out->addPoint(&b), "fails only for a missing point or when memory runs out");
                return S_OK;
            }
        }
    }
    if (runStart < 0) return kGeomErrNoCommon;
    // The line ended while still inside, so its last vertex is also the exit.
    if (runEnd < 0) {
        runEnd = static_cast<int>(m_nPoints) - 1;
        exit = m_pPoints[runEnd];
    }
    std::vector<CPPOINT> pts;
    // Entry and exit are left out when they fall on the neighbouring inside vertex, which would
    // otherwise appear twice.
    if (!isNearPoint(entry, m_pPoints[runStart])) pts.push_back(entry);
    for (int i = runStart; i <= runEnd; ++i) pts.push_back(m_pPoints[i]);
    if (!isNearPoint(exit, m_pPoints[runEnd])) pts.push_back(exit);
    if (failed(out->setPointCount(static_cast<uint32_t>(pts.size())))) return kGeomErrNoMemory;
    for (size_t i = 0; i < pts.size(); ++i) {
        // setPointAt counts its positions from 1.
        const int index = static_cast<int>(i) + 1;
        base::ignoreResult(out->setPointAt(&pts[i], &index), "fails only for a missing point or when memory runs out");
    }
    return S_OK;
}

// Finds where a-b meets this line, searching from vertex `start`, and returns the meeting place
// nearest to a. `from`, when given, replaces the start of the first segment searched, so a search
// can resume partway along it. The output holds one point, or two when the lines overlap for a
// stretch.
HRESULT CPPolylineGeometry::findCrossing(const CPPointGeometry* a, const CPPointGeometry* b, int* start,
                                         CPGeometryCollection* out, int* nextIndex, const CPPointGeometry* from) const {
    if (!out || !nextIndex) return kGeomErrNullOutput;
    if (!a || !b || !start) return kGeomErrInvalidArg;
    if (m_nPoints == 0) return kGeomErrFailed;
    if (*start < 1 || static_cast<uint32_t>(*start) > m_nPoints) return kGeomErrInvalidArg;
    const int tolerant = 1;
    double best = 0;
    int bestIndex = 0;
    CPPointGeometry bestA, bestB;
    bool bestIsPair = false;
    CPPOINT segStart = from ? *from->getPoint() : m_pPoints[*start - 1];
    bool skip = false;
    // `start` counts from 1, so as an index from 0 it already names the end of the first segment.
    // Starting at the last vertex leaves nothing to search and gives kGeomErrNoCommon.
    for (uint32_t end = static_cast<uint32_t>(*start); end < m_nPoints; ++end) {
        const CPPOINT segEnd = m_pPoints[end];
        const CPPOINT s0 = segStart;
        segStart = segEnd;
        // The segment after a hit is not tested, as a crossing at the vertex they share would turn
        // up on both. segStart has already moved on, so the chain of segments stays unbroken.
        if (skip) {
            skip = false;
            continue;
        }
        CPGeometryCollection found;
        const HRESULT hr = segmentIntersection(*a, *b, CPPointGeometry(s0), CPPointGeometry(segEnd), &found, &tolerant);
        if (hr == kGeomErrNoCommon) continue;
        if (failed(hr)) return hr;
        skip = true;
        CPGeometry* g = nullptr;
        base::ignoreResult(found.getFirstGeometry(&g), "a miss leaves the output empty, which the lines below test");
        if (!g) continue;
        double d = 0;
        CPPointGeometry first, second;
        bool pair = false;
        if (g->getGeometryType() == kClassPoint) {
            first = *static_cast<CPPointGeometry*>(g);
            base::ignoreResult(
                a->getDistance(&first, &d),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        } else if (g->getGeometryType() == kClassPolyline &&
                   static_cast<CPPolylineGeometry*>(g)->getPointCount() == 2) {
            const auto* piece = static_cast<CPPolylineGeometry*>(g);
            CPPointGeometry e0(piece->at(0)), e1(piece->at(1));
            double d0 = 0, d1 = 0;
            base::ignoreResult(
                a->getDistance(&e0, &d0),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            base::ignoreResult(
                a->getDistance(&e1, &d1),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            // An overlap has two ends; the one nearer to a goes first, so that a tracer enters the
            // stretch from the right side.
            first = d1 < d0 ? e1 : e0;
            second = d1 < d0 ? e0 : e1;
            d = std::min(d0, d1);
            pair = true;
        } else {
            return kGeomErrFailed;
        }
        if (bestIndex == 0 || d < best) {
            best = d;
            // This is the number, counted from 1, of the vertex just after the crossing. A hit
            // between the vertices at indexes 2 and 3 gives 4.
            bestIndex = static_cast<int>(end) + 1;
            bestA = first;
            bestB = second;
            bestIsPair = pair;
        }
    }
    if (bestIndex == 0) return kGeomErrNoCommon;
    base::ignoreResult(out->clear(), "emptying cannot fail");
    base::ignoreResult(out->appendGeometry(&bestA), "fails only for a missing point or when memory runs out");
    if (bestIsPair)
        base::ignoreResult(out->appendGeometry(&bestB), "fails only for a missing point or when memory runs out");
    *nextIndex = bestIndex;
    return S_OK;
}

}  // namespace geometry

namespace geometry {

namespace {

double gap(const CPPOINT& a, const CPPOINT& b) { return distanceD(a, b); }

// The point `units` along the segment from a toward b.
CPPOINT stepAlong(const CPPOINT& a, const CPPOINT& b, double units) {
    CPPolylineGeometry seg;
    base::ignoreResult(seg.addPoint(&a), "fails only for a missing point or when memory runs out");
    base::ignoreResult(seg.addPoint(&b), "fails only for a missing point or when memory runs out");
    CPPointGeometry out(a);
    base::ignoreResult(seg.getPointAtDistance(&units, &out),
                       "fails only when the two points could not be stored, and then the step stays at a");
    return *out.getPoint();
}

// The cast is unchecked, so the collection may hold points only, which is what findCrossing puts
// there.
void appendAll(const CPGeometryCollection& points, CPPolylineGeometry* out) {
    base::ignoreResult(points.forEach([&](CPGeometry* g) {
        base::ignoreResult(out->addPoint(static_cast<CPPointGeometry*>(g)),
                           "fails only for a missing point or when memory runs out");
        return S_OK;
    }),
                       kVisitNeverFails);
}

// The line needs at least one point, since the unsigned count would wrap around at zero.
// traceAlong always adds its first vertex before calling this.
CPPOINT lastOf(const CPPolylineGeometry& l) { return l.at(l.getPointCount() - 1); }

}  // namespace

// Follows this line from its first vertex and changes to the other line at each crossing, then
// back at the next one. On the other line it moves toward higher vertex numbers. `c` and `i` hold
// the position on this line, and `out` gathers the path.
HRESULT CPPolylineGeometry::traceAlong(const CPPolylineGeometry* other, CPPolylineGeometry* out) const {
    if (!out) return kGeomErrNullOutput;
    if (!other || other->m_nPoints == 0 || m_nPoints == 0) return kGeomErrFailed;
    const CPPolylineGeometry w(*other);
    const uint32_t n = m_nPoints, m = w.m_nPoints;
    base::ignoreResult(out->clear(), "emptying cannot fail");
    base::ignoreResult(out->addPoint(&m_pPoints[0]), "fails only for a missing point or when memory runs out");
    CPPOINT c = m_pPoints[0];
    uint32_t i = 0;
    bool justBack = false, endedOnSwitch = false;
    // Every switch consumes at least one point of one of the lines.
    for (uint32_t guard = 0; i + 1 < n; ++guard) {
        // A bound against endless switching between the lines: with 10 and 5 vertices, the walk
        // gives up after round 76.
        if (guard > 4 * (n + m) + 16) return kGeomErrFailed;
        CPPOINT b = c;
        c = m_pPoints[++i];
        while (gap(b, c) <= 2 && i + 1 < n) c = m_pPoints[++i];
        // What is left of this line lies within 2 units, too short to search for crossings, so the
        // walk ends on its last vertex.
        if (gap(b, c) <= 2) {
            base::ignoreResult(out->addPoint(&c), "fails only for a missing point or when memory runs out");
            break;
        }
        // After a return, b is the crossing itself. Starting 2 units further on keeps the search
        // from finding that same crossing again.
        if (justBack) b = stepAlong(b, c, 2);
        justBack = false;
        CPGeometryCollection crossing;
        // The whole of the other line is searched each time, from its first vertex.
        int next = 0, start = 1;
        const CPPointGeometry pb(b), pc(c);
        HRESULT hr = w.findCrossing(&pb, &pc, &start, &crossing, &next, nullptr);
        if (hr == kGeomErrNoCommon) {
            base::ignoreResult(out->addPoint(&c), "fails only for a missing point or when memory runs out");
            continue;
        }
        if (failed(hr)) return hr;
        appendAll(crossing, out);
        // Follow the other line from the crossing until a way back turns up.
        bool back = false, afterSwitch = true;
        CPPOINT prev = lastOf(*out);
        for (uint32_t wi = static_cast<uint32_t>(next); wi >= 1 && wi <= m; ++wi) {
            CPPOINT cur = w.at(wi - 1);
            while (gap(prev, cur) < 2 && wi < m) cur = w.at(wi++);
            if (gap(prev, cur) < 2) {
                base::ignoreResult(out->addPoint(&cur), "fails only for a missing point or when memory runs out");
                break;
            }
            // The first step on the other line begins at a crossing with this one, so it starts 3
            // units ahead; otherwise that crossing would at once be taken for the way back.
            const CPPOINT from = afterSwitch ? stepAlong(prev, cur, 3) : prev;
            afterSwitch = false;
            CPGeometryCollection way;
            // Counted from 1, i names the start of the current segment, and lastCross then
            // replaces that start. Only the part of this line beyond the crossing is searched, so
            // the path can't return to an earlier place.
            int wayNext = 0, wayStart = static_cast<int>(i);
            const CPPointGeometry pf(from), pcur(cur), lastCross(lastOf(*out));
            hr = findCrossing(&pf, &pcur, &wayStart, &way, &wayNext, &lastCross);
            if (base::succeeded(hr)) {
                appendAll(way, out);
                c = lastOf(*out);
                // wayNext counts from 1 and the outer loop adds one before reading, hence the 2.
                // With wayNext 6, i becomes 4 and the walk goes on to index 5, the sixth vertex.
                i = static_cast<uint32_t>(wayNext) >= 2 ? static_cast<uint32_t>(wayNext) - 2 : 0;
                justBack = back = true;
                break;
            }
            if (hr != kGeomErrNoCommon) return hr;
            // There is no way back on this stretch, so the other line's vertex becomes part of the
            // path.
            base::ignoreResult(out->addPoint(&cur), "fails only for a missing point or when memory runs out");
            prev = cur;
        }
        // The other line was used up without leading back, so the walk stops here.
        if (!back) {
            endedOnSwitch = true;
            break;
        }
    }
    // Such a path is still closed off with this line's last vertex, so that it ends where this
    // line ends.
    if (endedOnSwitch)
        base::ignoreResult(out->addPoint(&m_pPoints[n - 1]), "fails only for a missing point or when memory runs out");
    return S_OK;
}

}  // namespace geometry
