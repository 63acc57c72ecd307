#pragma once

// Planar geometry on 16.16 points: rectangles and segments with the tests the label placement and the overlap
// checks need. Orientation values are CPFixed and wrap like every product, so the tests are exact only while
// coordinates and their cross terms stay inside the 16.16 range.

#include "device/renderer/fixed_vector.h"

namespace device {

#pragma pack(push, 1)

/// Two corners; normalised when x1 <= x2 and y1 <= y2. Closed: the border is inside.
struct CPFixedRect {
    CPFixedVector2 first, second;

    CPFixedRect() = default;
    explicit CPFixedRect(const CPFixedVector2& p) : first(p), second(p) {}
    /// The corners as given, in order.
    CPFixedRect(CPFixed x1, CPFixed y1, CPFixed x2, CPFixed y2) : first(x1, y1), second(x2, y2) {}
    /// The bounding box of two points (normalised).
    CPFixedRect(const CPFixedVector2& a, const CPFixedVector2& b) : first(a), second(b) { *this = normalized(); }
    /// The corners as given, in order.
    static CPFixedRect fromCorners(const CPFixedVector2& a, const CPFixedVector2& b) { return {a.x, a.y, b.x, b.y}; }

    /// With reset, becomes (p, p); otherwise grows to hold p.
    void extend(const CPFixedVector2& p, bool reset);
    bool contains(const CPFixedVector2& p) const {
        return first.x <= p.x && p.x <= second.x && first.y <= p.y && p.y <= second.y;
    }
    /// Touching counts.
    bool intersects(const CPFixedRect& o) const {
        return !(o.second.x < first.x || o.first.x > second.x || o.second.y < first.y || o.first.y > second.y);
    }
    void inflate(CPFixed dx, CPFixed dy) {
        first.x -= dx;
        first.y -= dy;
        second.x += dx;
        second.y += dy;
    }
    CPFixedRect normalized() const;
};

struct CPFixedSegment {
    CPFixedVector2 start, end;

    CPFixedSegment() = default;
    CPFixedSegment(CPFixed x1, CPFixed y1, CPFixed x2, CPFixed y2) : start(x1, y1), end(x2, y2) {}
    CPFixedSegment(const CPFixedVector2& a, const CPFixedVector2& b) : start(a), end(b) {}

    CPFixed lengthSquared() const { return (end - start).lengthSquared(); }
    CPFixedVector2 midpoint() const { return (start + end) / FIXED_TWO; }
    CPFixedRect boundingBox() const { return {start, end}; }
    /// Foot of the perpendicular from p on the line through the segment (not clamped to the segment).
    CPFixedVector2 perpendicularFoot(const CPFixedVector2& p) const;
    /// The point of the segment nearest to p.
    CPFixedVector2 closestPoint(const CPFixedVector2& p) const;
    /// Expects a normalised rectangle; a corner on the line counts as touching.
    bool intersectsRect(const CPFixedRect& r) const;
    /// Crossing or touching.
    bool intersects(const CPFixedSegment& other) const;
    /// Whether the segments intersect or an end point of one has its perpendicular foot on the other within the
    /// tolerance. Two end points are never compared with each other directly.
    bool isWithinDistance(const CPFixedSegment& other, CPFixed tolerance) const;
};

#pragma pack(pop)

/// Twice the signed area of the triangle a, b, p: positive when p lies left of the line a to b.
CPFixed fixedOrientation(const CPFixedVector2& a, const CPFixedVector2& b, const CPFixedVector2& p);
/// q lies between p1 and p2 on both axes, ends included, in either order.
bool fixedIsBetween(const CPFixedVector2& p1, const CPFixedVector2& p2, const CPFixedVector2& q);
/// Lines through p along u and through q along w: 0 parallel, 1 one point (written to out), 2 the same line.
int fixedLineIntersection(const CPFixedVector2& p, const CPFixedVector2& u, const CPFixedVector2& q,
                          const CPFixedVector2& w, CPFixedVector2& out);

}  // namespace device
