#pragma once

// Single-precision vectors and segments whose one decision is whether two
// segments come within a distance of each other. The label placement of the
// map view asks it for every pair of segments of two lines. An `SPFSegment`
// also serves as an axis-aligned box when start holds the smallest and end the
// largest coordinates.

namespace geometry {

struct SPFPoint {
    float x = 0;
    float y = 0;

    SPFPoint& operator+=(const SPFPoint& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    SPFPoint operator-(const SPFPoint& v) const { return {x - v.x, y - v.y}; }
    SPFPoint operator*(float f) const { return {x * f, y * f}; }
    SPFPoint operator/(float f) const { return {x / f, y / f}; }
    float dot(const SPFPoint& v) const;
    float length() const;
    float lengthSquared() const;
    /// Scales to unit length; a zero vector stays zero.
    SPFPoint& normalize();
};

struct SPFSegment {
    SPFPoint start;
    SPFPoint end;

    SPFSegment() = default;
    SPFSegment(float x0, float y0, float x1, float y1) : start{x0, y0}, end{x1, y1} {}
    SPFSegment(const SPFPoint& a, const SPFPoint& b) : start(a), end(b) {}

    void set(float x0, float y0, float x1, float y1) {
        start = {x0, y0};
        end = {x1, y1};
    }
    void setPoints(const SPFPoint& a, const SPFPoint& b) {
        start = a;
        end = b;
    }
    float getMinX() const { return start.x < end.x ? start.x : end.x; }
    float getMaxX() const { return start.x > end.x ? start.x : end.x; }
    float getMinY() const { return start.y < end.y ? start.y : end.y; }
    float getMaxY() const { return start.y > end.y ? start.y : end.y; }
    void getBounds(SPFSegment* box) const { *box = getBounds(); }
    SPFSegment getBounds() const { return {getMinX(), getMinY(), getMaxX(), getMaxY()}; }
    /// On a normalised box: the point lies inside or on the border.
    bool contains(const SPFPoint& p) const;
    /// On normalised boxes: true unless one lies wholly beside the other (touching overlaps).
    bool overlaps(const SPFSegment& box) const;
    void inflate(float d) { inflate(d, d); }
    void inflate(float dx, float dy);
    bool intersects(const SPFSegment& other) const;
    /// True when the segments cross, or an end point's perpendicular foot on the
    /// other segment lies within `d`. End-to-end distances alone are not measured.
    bool isWithinDistance(const SPFSegment& other, float d) const;
};

/// Cross product of (end - s.start) and (p - s.start): positive when p lies left of the direction.
float orientation(const SPFSegment& s, const SPFPoint& end, const SPFPoint& p);
/// The foot of the perpendicular from p on the infinite line through s.
void projectOntoLine(SPFPoint* out, const SPFSegment& s, const SPFPoint& p);
/// True when (px, py) lies within the box of the two ends, bounds included.
bool isInSpan(float x0, float y0, float x1, float y1, float px, float py);

}  // namespace geometry
