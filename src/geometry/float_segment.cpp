/*
 * Tests whether two single-precision segments cross or come within a given distance, going from
 * cheap checks to exact ones. Bounding boxes reject distant pairs, orientation signs then detect a
 * crossing, and perpendicular feet measure what remains. The box tests expect start to hold the
 * smaller coordinates, so both segment queries normalise through getBounds first. No state is kept
 * between calls.
 */
#include "geometry/float_segment.h"

#include <cmath>

namespace geometry {

float SPFPoint::dot(const SPFPoint& v) const {
    const float a = x * v.x;
    const float b = y * v.y;
    return a + b;
}

float SPFPoint::length() const {
    // Squaring in double keeps large float coordinates from overflowing before the root is taken.
    return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

float SPFPoint::lengthSquared() const { return dot(*this); }

SPFPoint& SPFPoint::normalize() {
    const float len = length();
    const float k = len > 0 ? 1.0f / len : 0.0f;
    x *= k;
    y *= k;
    return *this;
}

bool SPFSegment::contains(const SPFPoint& p) const {
    return start.x <= p.x && p.x <= end.x && start.y <= p.y && p.y <= end.y;
}

bool SPFSegment::overlaps(const SPFSegment& b) const {
    return !(end.x < b.start.x || b.end.x < start.x || end.y < b.start.y || b.end.y < start.y);
}

void SPFSegment::inflate(float dx, float dy) {
    start.x -= dx;
    start.y -= dy;
    end.x += dx;
    end.y += dy;
}

// For s from (0,0) to (4,0) and p = (1,2) this gives 4 * 2 - 0 * 1 = 8, so p is on the left; 0
// means collinear.
float orientation(const SPFSegment& s, const SPFPoint& end, const SPFPoint& p) {
    const SPFPoint u = end - s.start;
    const SPFPoint v = p - s.start;
    const float a = u.x * v.y;
    const float b = u.y * v.x;
    return a - b;
}

void projectOntoLine(SPFPoint* out, const SPFSegment& s, const SPFPoint& p) {
    SPFPoint u = s.end - s.start;
    u.normalize();
    // A segment of zero length has no direction; u is then zero and the result is its start point.
    if (s.start.x != s.end.x || s.start.y != s.end.y) {
        const float len = u.length();
        const float t = u.dot(p - s.start) / len;
        u = (u / len) * t;
    }
    u += s.start;
    *out = u;
}

bool isInSpan(float x0, float y0, float x1, float y1, float px, float py) {
    const float lx = x0 < x1 ? x0 : x1, hx = x0 < x1 ? x1 : x0;
    const float ly = y0 < y1 ? y0 : y1, hy = y0 < y1 ? y1 : y0;
    return lx <= px && px <= hx && ly <= py && py <= hy;
}

// a and e place this segment's ends against the other's line, c and b the reverse. Two negative
// products mean a true crossing; a zero counts only if that collinear end also lies in the other
// box.
bool SPFSegment::intersects(const SPFSegment& other) const {
    const SPFSegment boxA = getBounds(), boxB = other.getBounds();
    if (!boxA.overlaps(boxB)) return false;
    const float a = orientation(other, other.end, start);
    const float b = orientation(*this, end, other.end);
    const float c = orientation(*this, end, other.start);
    const float e = orientation(other, other.end, end);
    if (a * e < 0 && c * b < 0) return true;
    return (a == 0 && boxB.contains(start)) || (e == 0 && boxB.contains(end)) ||
           (c == 0 && boxA.contains(other.start)) || (b == 0 && boxA.contains(other.end));
}

bool SPFSegment::isWithinDistance(const SPFSegment& other, float d) const {
    SPFSegment boxA = getBounds(), boxB = other.getBounds();
    // Both boxes grow by d, so this filter is coarse and lets through gaps of up to 2d on an axis.
    boxA.inflate(d);
    boxB.inflate(d);
    if (!boxA.overlaps(boxB)) return false;
    if (intersects(other)) return true;
    const float d2 = d * d;
    struct Probe {
        const SPFPoint& point;
        const SPFSegment& target;
    };
    const Probe probes[4] = {{other.start, *this}, {other.end, *this}, {start, other}, {end, other}};
    for (const Probe& probe : probes) {
        SPFPoint foot;
        projectOntoLine(&foot, probe.target, probe.point);
        // For (0,0)-(4,0), the point (1,2) and d = 2, the foot (1,0) is in the span and 4 <= 4
        // accepts it.
        if (isInSpan(probe.target.start.x, probe.target.start.y, probe.target.end.x, probe.target.end.y, foot.x,
                     foot.y) &&
            (probe.point - foot).lengthSquared() <= d2)
            return true;
    }
    return false;
}

}  // namespace geometry
