/*
 * Implements the rectangle tests, the rotation about a centre and the saturating conversion from
 * double to integer. The rectangle tests sort each pair of edges first, so a rectangle with
 * swapped edges behaves like its ordered twin. A rotation is computed once in set and then applied
 * from its matrix.
 */
#include "base/coords/d_point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace base {

namespace {
constexpr double kNearZero = 1e-10;

struct Span {
    double lo, hi;
};
Span ordered(double a, double b) { return a <= b ? Span{a, b} : Span{b, a}; }
}  // namespace

bool SPDRect::intersects(const SPDRect& o) const {
    const Span ax = ordered(left, right), ay = ordered(bottom, top);
    const Span bx = ordered(o.left, o.right), by = ordered(o.bottom, o.top);
    // Closed intervals overlap when each starts no later than the other ends; both axes must
    // agree.
    return ax.lo <= bx.hi && bx.lo <= ax.hi && ay.lo <= by.hi && by.lo <= ay.hi;
}

bool SPDRect::contains(const SPDPoint& p) const {
    const Span x = ordered(left, right), y = ordered(bottom, top);
    return x.lo <= p.x && p.x <= x.hi && y.lo <= p.y && p.y <= y.hi;
}

bool SPDRect::isDegenerate() const {
    return std::fabs(right - left) < kNearZero || std::fabs(top - bottom) < kNearZero;
}

void CPRotation::set(double a, const SPDPoint& c) {
    angle = a;
    centre = c;
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    matrix[0] = cs;
    matrix[1] = sn;
    matrix[2] = 0;
    matrix[3] = -sn;
    matrix[4] = cs;
    matrix[5] = 0;
    // This translation keeps the centre fixed: putting c into transform cancels the sine and
    // cosine terms and leaves c.
    matrix[6] = c.x - c.x * cs + c.y * sn;
    matrix[7] = c.y - c.x * sn - c.y * cs;
    matrix[8] = 1;
}

SPDPoint& CPRotation::transform(const SPDPoint& in, SPDPoint& out) const {
    // Both results are computed before out is written, so in and out may be the same point.
    const double x = in.x * matrix[0] + in.y * matrix[3] + matrix[6];
    const double y = in.x * matrix[1] + in.y * matrix[4] + matrix[7];
    out = SPDPoint(x, y);
    return out;
}

SPDRect& CPRotation::transformRect(const SPDRect& in, SPDRect& out) const {
    SPDPoint a, b;
    transform(SPDPoint(in.left, in.top), a);
    transform(SPDPoint(in.right, in.bottom), b);
    out.left = a.x;
    out.top = a.y;
    out.right = b.x;
    out.bottom = b.y;
    return out;
}

std::int32_t truncToInt(double v) {
    // Only NaN differs from itself. It and out-of-range values are handled before the cast, whose
    // result would otherwise be undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

CPPOINT& SPDPoint::toPoint(CPPOINT& out) const {
    out.x = truncToInt(x);
    out.y = truncToInt(y);
    return out;
}

bool isNearZero(double x) { return -kNearZero < x && x < kNearZero; }

double absDouble(double x) { return x >= 0 ? x : -x; }

}  // namespace base
