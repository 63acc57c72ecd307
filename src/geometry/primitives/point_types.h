#pragma once

// The integer map point and the two integer rectangle forms that the point-array
// algorithms work on. Map units, y growing northward.

#include "base/coords/d_point.h"

#include <cstdint>

namespace geometry {

/// The integer map point is base's, so that its double-precision twin can convert to and from it.
using base::CPPOINT;

/// Rectangle held as min x, min y, max x, max y (used by the segment tests and filters).
struct SPMinMaxRect {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
};

/// Rectangle held as left, top, right, bottom; top is the larger y (used by the clippers).
struct SPEdgeRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// Position code bits of a point against a rectangle; 0 means inside or on the border.
enum : int {
    kOutLeft = 1,
    kOutRight = 2,
    kOutBelow = 4,
    kOutAbove = 8,
};

inline int outcode(const CPPOINT& p, const SPMinMaxRect& r) {
    int c = 0;
    if (p.x < r.minX) c += kOutLeft;
    if (p.x > r.maxX) c += kOutRight;
    if (p.y < r.minY) c += kOutBelow;
    if (p.y > r.maxY) c += kOutAbove;
    return c;
}

inline int outcode(const CPPOINT& p, const SPEdgeRect& r) {
    int c = 0;
    if (p.x < r.left) c += kOutLeft;
    if (p.x > r.right) c += kOutRight;
    if (p.y < r.bottom) c += kOutBelow;
    if (p.y > r.top) c += kOutAbove;
    return c;
}

}  // namespace geometry
