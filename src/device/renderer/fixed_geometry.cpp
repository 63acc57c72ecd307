/*
 * Works out how points, segments, rectangles and lines in 16.16 coordinates lie to each other. The
 * segment tests compare bounding boxes first, then the signs of fixedOrientation(), and the
 * distance test adds perpendicular feet. Products keep only 32 bits, so they must stay below
 * 32768.0: 200.0 * 200.0 would already wrap.
 */
#include "device/renderer/fixed_geometry.h"

namespace device {
namespace {

// A value passed once through single precision: exact below 256.0, 24 significant bits above.
CPFixed throughFloat(CPFixed v) { return fixedFromFloat(fixedToFloat(v)); }

CPFixed minOf(CPFixed a, CPFixed b) { return b < a ? b : a; }
CPFixed maxOf(CPFixed a, CPFixed b) { return a < b ? b : a; }

}  // namespace

// The first point needs reset, which puts both corners on it. The else branches rely on first not
// exceeding second, so that one point cannot have to move both.
void CPFixedRect::extend(const CPFixedVector2& p, bool reset) {
    if (reset) {
        first = second = p;
        return;
    }
    if (p.x < first.x) {
        first.x = p.x;
    } else if (p.x > second.x) {
        second.x = p.x;
    }
    if (p.y < first.y) {
        first.y = p.y;
    } else if (p.y > second.y) {
        second.y = p.y;
    }
}

CPFixedRect CPFixedRect::normalized() const {
    return {minOf(first.x, second.x), minOf(first.y, second.y), maxOf(first.x, second.x), maxOf(first.y, second.y)};
}

// Twice the signed area of the triangle a, b, p: positive when p is left of the direction a to b
// with y up. (0,0), (1,0), (0,1) gives 1.0. Products are rounded one by one, so points on a
// slanted line may miss zero by a few words.
CPFixed fixedOrientation(const CPFixedVector2& a, const CPFixedVector2& b, const CPFixedVector2& p) {
    return (a.x - p.x) * b.y + (p.y - a.y) * b.x + a.y * p.x - p.y * a.x;
}

bool fixedIsBetween(const CPFixedVector2& p1, const CPFixedVector2& p2, const CPFixedVector2& q) {
    return minOf(p1.x, p2.x) <= q.x && q.x <= maxOf(p1.x, p2.x) && minOf(p1.y, p2.y) <= q.y && q.y <= maxOf(p1.y, p2.y);
}

bool CPFixedSegment::intersectsRect(const CPFixedRect& r) const {
    if (!boundingBox().intersects(r)) return false;
    const CPFixedVector2 corners[4] = {
        {r.first.x, r.first.y}, {r.first.x, r.second.y}, {r.second.x, r.first.y}, {r.second.x, r.second.y}};
    int above = 0, below = 0;
    for (const auto& corner : corners) {
        const CPFixed side = fixedOrientation(start, end, corner);
        if (side > FIXED_ZERO) ++above;
        if (side < FIXED_ZERO) ++below;
    }
    // A corner exactly on the line counts for neither side, so touching it is an intersection.
    return above != 4 && below != 4;
}

bool CPFixedSegment::intersects(const CPFixedSegment& b) const {
    const CPFixedRect boxA = boundingBox(), boxB = b.boundingBox();
    if (!boxA.intersects(boxB)) return false;
    const CPFixed d1 = fixedOrientation(b.start, b.end, start);
    const CPFixed d2 = fixedOrientation(b.start, b.end, end);
    const CPFixed d3 = fixedOrientation(start, end, b.start);
    const CPFixed d4 = fixedOrientation(start, end, b.end);
    // Products round toward minus infinity, so a tiny negative one stays below zero. An end on the
    // other line gives 0 and is left to the tests below.
    if (d1 * d2 < FIXED_ZERO && d3 * d4 < FIXED_ZERO) return true;
    if (d1 == FIXED_ZERO && boxB.contains(start)) return true;
    if (d2 == FIXED_ZERO && boxB.contains(end)) return true;
    if (d3 == FIXED_ZERO && boxA.contains(b.start)) return true;
    if (d4 == FIXED_ZERO && boxA.contains(b.end)) return true;
    return false;
}

CPFixedVector2 CPFixedSegment::perpendicularFoot(const CPFixedVector2& p) const {
    CPFixedVector2 d = end - start;
    d.normalize();
    // Ends that are equal in single precision have no direction, so start is returned before the
    // divisions by length.
    if (fixedToFloat(start.x) == fixedToFloat(end.x) && fixedToFloat(start.y) == fixedToFloat(end.y)) return start;
    const CPFixedVector2 v = p - start;
    const CPFixed length = fixedVectorLength(d);
    const CPFixed t = throughFloat((d.x * v.x + d.y * v.y) / length);
    const CPFixedVector2 e(d.x / length, d.y / length);
    return start + CPFixedVector2(e.x * t, e.y * t);
}

CPFixedVector2 CPFixedSegment::closestPoint(const CPFixedVector2& p) const {
    CPFixedVector2 d = end - start;
    const CPFixed length = fixedVectorLength(d);
    d.normalize();
    const CPFixedVector2 v = p - start;
    const CPFixed t = d.y * v.y + d.x * v.x;
    // t is the distance along the segment: from (0,0) to (4,0), the point (6,1) gives about 6,
    // past the length of 4, and so the end.
    if (t <= FIXED_ZERO) return start;
    if (t < length) return start + CPFixedVector2(d.x * t, d.y * t);
    return end;
}

bool CPFixedSegment::isWithinDistance(const CPFixedSegment& b, CPFixed tolerance) const {
    CPFixedRect boxA = boundingBox(), boxB = b.boundingBox();
    boxA.inflate(tolerance, tolerance);
    boxB.inflate(tolerance, tolerance);
    if (!boxA.intersects(boxB)) return false;
    if (intersects(b)) return true;
    const float tol = fixedToFloat(tolerance);
    const float limit = tol * tol;
    auto footNear = [limit](const CPFixedSegment& onto, const CPFixedVector2& point) {
        const CPFixedVector2 f = onto.perpendicularFoot(point);
        // The foot lies on the endless line, so it counts only when it falls between the ends.
        return fixedIsBetween(onto.start, onto.end, f) && fixedToFloat((point - f).lengthSquared()) <= limit;
    };
    return footNear(*this, b.start) || footNear(*this, b.end) || footNear(b, start) || footNear(b, end);
}

// Returns 1 for a crossing, 0 for parallel lines and 2 for the same line; out is written only for
// 1. Near-vertical directions are handled apart, as their slope would divide by almost zero. The
// lines y = x + 1 and y = 3 - x give x = (3 - 1) / (1 + 1) = 1 and y = 2.
int fixedLineIntersection(const CPFixedVector2& p, const CPFixedVector2& u, const CPFixedVector2& q,
                          const CPFixedVector2& w, CPFixedVector2& out) {
    const bool uVertical = fixedIsNearlyZero(u.x), wVertical = fixedIsNearlyZero(w.x);
    if (uVertical && wVertical) return fixedIsNearlyZero(p.x - q.x) ? 2 : 0;
    if (uVertical) {
        const CPFixed k = w.y / w.x;
        out = {p.x, q.y + (-k) * q.x + p.x * k};
        return 1;
    }
    if (wVertical) {
        const CPFixed k = u.y / u.x;
        out = {q.x, p.y + (-k) * p.x + q.x * k};
        return 1;
    }
    const CPFixed k1 = u.y / u.x, k2 = w.y / w.x;
    const CPFixed b1 = p.y + (-k1) * p.x, b2 = q.y + (-k2) * q.x;
    if (fixedIsNearlyZero(k1 - k2)) return fixedIsNearlyZero(b2 - b1) ? 2 : 0;
    out.x = (b2 - b1) / (k1 - k2);
    out.y = out.x * k1 + b1;
    return 1;
}

}  // namespace device
