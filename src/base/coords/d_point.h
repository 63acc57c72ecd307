#pragma once

// Double-precision points, rectangles and the rotation about a centre that
// the view transform, the map window and the geometry primitives share.

#include <cstdint>

namespace base {

/// An integer map point: x then y, each a signed 32-bit value in map units.
struct CPPOINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CPPOINT&, const CPPOINT&) = default;
};

/// A double-precision point.
struct SPDPoint {
    double x = 0.0;
    double y = 0.0;

    constexpr SPDPoint() = default;
    constexpr SPDPoint(double px, double py) : x(px), y(py) {}
    constexpr SPDPoint(int px, int py) : x(px), y(py) {}
    constexpr explicit SPDPoint(const CPPOINT& p) : x(p.x), y(p.y) {}

    /// The map point, each coordinate truncated towards zero (and held
    /// within the 32-bit range).
    CPPOINT& toPoint(CPPOINT& out) const;

    /// (min of the x values, min of the y values).
    SPDPoint& minWith(const SPDPoint& o, SPDPoint& out) const {
        out = SPDPoint(x < o.x ? x : o.x, y < o.y ? y : o.y);
        return out;
    }
    /// (max of the x values, max of the y values).
    SPDPoint& maxWith(const SPDPoint& o, SPDPoint& out) const {
        out = SPDPoint(x > o.x ? x : o.x, y > o.y ? y : o.y);
        return out;
    }
    friend constexpr bool operator==(const SPDPoint&, const SPDPoint&) = default;
};

/// A double-precision rectangle, stored bottom, top, left, right. Bottom is
/// the smallest y and top the largest in map space; the rectangle is not
/// normalised by the operations that build it.
struct SPDRect {
    double bottom = 0.0;
    double top = 0.0;
    double left = 0.0;
    double right = 0.0;

    constexpr SPDRect() = default;
    /// From the minimum and the maximum corner.
    SPDRect(const SPDPoint& min, const SPDPoint& max) : bottom(min.y), top(max.y), left(min.x), right(max.x) {}

    /// Widens the rectangle by dx on the left and the right and by dy at the bottom and the top.
    void inflate(double dx, double dy) {
        left -= dx;
        right += dx;
        bottom -= dy;
        top += dy;
    }
    void set(double l, double t, double r, double b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    /// True when the two overlap, touching edges counting; both are
    /// normalised first.
    /// Widens the rectangle to take in the other one.
    void unite(const SPDRect& o) {
        left = left < o.left ? left : o.left;
        bottom = bottom < o.bottom ? bottom : o.bottom;
        right = right > o.right ? right : o.right;
        top = top > o.top ? top : o.top;
    }
    bool intersects(const SPDRect& o) const;
    /// True for a point inside or on an edge.
    bool contains(const SPDPoint& p) const;
    /// Width or height below 1e-10.
    bool isDegenerate() const;
    friend constexpr bool operator==(const SPDRect&, const SPDRect&) = default;
};

/// A rotation by an angle (radians) about a centre, kept as the row-vector
/// matrix [cos sin 0; -sin cos 0; tx ty 1].
struct CPRotation {
    double angle = 0.0;
    SPDPoint centre;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    CPRotation() = default;
    CPRotation(double a, const SPDPoint& c) { set(a, c); }

    void set(double a, const SPDPoint& c);
    SPDPoint& transform(const SPDPoint& in, SPDPoint& out) const;
    /// Transforms the corners (left, top) and (right, bottom) only; the
    /// result is not reordered.
    SPDRect& transformRect(const SPDRect& in, SPDRect& out) const;
};

/// Converts a double to a 32-bit integer by truncation toward zero, saturating
/// at the ends of the range (NaN gives 0).
std::int32_t truncToInt(double v);

/// True when -1e-10 < x < 1e-10.
bool isNearZero(double x);
double absDouble(double x);

}  // namespace base
