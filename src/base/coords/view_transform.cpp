/*
 * Keeps a view's forward and inverse matrices in step with its scale, origin, angle and centre,
 * and converts points and rectangles through them. Each setter stores its parameters and ends in
 * recompute, so the const conversions find both matrices ready. panBy, centreOn and fitRect work
 * out a new origin, fitRect a scale too, and then go the same way. centreOn divides by the current
 * scale, which must therefore be set first and be nonzero.
 */
#include "base/coords/view_transform.h"

#include <algorithm>
#include <cmath>

namespace base {

namespace {

using Matrix = CPViewTransform::Matrix;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += a[row * 3 + k] * b[k * 3 + col];
            r[row * 3 + col] = sum;
        }
    return r;
}

/// The inverse by cofactors over the determinant, transposed.
Matrix invert(const Matrix& m) {
    // For the matrices built in recompute the determinant is minus the scale squared, since
    // rotation and translation leave it alone: a scale of 2 gives -4. A scale of 0 has no finite
    // inverse.
    const double c0 = m[4] * m[8] - m[5] * m[7];
    const double c1 = -(m[3] * m[8] - m[5] * m[6]);
    const double c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    const double cof[9] = {
        c0,
        c1,
        c2,
        -(m[1] * m[8] - m[2] * m[7]),
        m[0] * m[8] - m[2] * m[6],
        -(m[0] * m[7] - m[1] * m[6]),
        m[1] * m[5] - m[2] * m[4],
        -(m[0] * m[5] - m[2] * m[3]),
        m[0] * m[4] - m[1] * m[3],
    };
    Matrix r{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r[row * 3 + col] = cof[col * 3 + row] / det;
    return r;
}

int toPixel(double v) {
    // Saturate: a point far off screen must not wrap around onto it.
    const double t = std::trunc(v);
    const double pixel = v < 0.0 ? t - 1.0 : t;
    // The test is negated so that NaN, which fails every ordered comparison, lands here too: it
    // gives 0, while a value at or below the least int gives that int. The cast below then sees
    // only values that fit.
    if (!(pixel > -2147483648.0)) return pixel != pixel ? 0 : -2147483647 - 1;
    if (pixel > 2147483647.0) return 2147483647;
    return static_cast<int>(pixel);
}

}  // namespace

CPViewTransform::CPViewTransform(double angle, const SPDPoint& centre, double scale, const SPDPoint& origin) {
    set(angle, centre, scale, origin);
}

void CPViewTransform::set(double angle, const SPDPoint& centre, double scale, const SPDPoint& origin) {
    angle_ = angle;
    centre_ = centre;
    scale_ = scale;
    origin_ = origin;
    recompute();
}

void CPViewTransform::setOrigin(double x, double y) {
    origin_ = SPDPoint(x, y);
    recompute();
}

void CPViewTransform::getOrigin(double& x, double& y) const {
    x = origin_.x;
    y = origin_.y;
}

void CPViewTransform::setScale(double scale) {
    scale_ = scale;
    recompute();
}

void CPViewTransform::setRotation(double angle, const SPDPoint& centre) {
    angle_ = angle;
    centre_ = centre;
    recompute();
}

bool CPViewTransform::rotated() const { return !isNearZero(angle_); }

void CPViewTransform::recompute() {
    Matrix s{};
    s[0] = scale_;
    s[4] = -scale_;
    s[8] = 1.0;
    Matrix t{1, 0, 0, 0, 1, 0, origin_.x, origin_.y, 1};
    // With row vectors the left factor acts first: the origin is added in map units, then the sum
    // is scaled and y flipped. With scale 2 and origin (10, -30) the map point (5, 20) goes to ((5
    // + 10) * 2, -(20 - 30) * 2) = (30, 20).
    forward_ = multiply(t, s);
    if (rotated()) {
        const double c = std::cos(angle_), sn = std::sin(angle_);
        // The centre's pixel in the unrotated view. The last row of r brings this pixel back onto
        // itself after the turn, so the view revolves about it and not about pixel (0, 0).
        const double px = scale_ * (centre_.x + origin_.x);
        const double py = -scale_ * (centre_.y + origin_.y);
        const Matrix r{c, sn, 0, -sn, c, 0, px - px * c + py * sn, py - px * sn - py * c, 1};
        forward_ = multiply(forward_, r);
    }
    inverse_ = invert(forward_);
}

void CPViewTransform::panBy(double dx, double dy) {
    SPDPoint v(dx, dy);
    if (rotated()) {
        const CPRotation back(-angle_, SPDPoint(0.0, 0.0));
        SPDPoint turned;
        back.transform(v, turned);
        v = turned;
    }
    origin_.x += v.x;
    origin_.y += v.y;
    recompute();
}

void CPViewTransform::centreOn(const SPDRect& screen, const SPDPoint& point) {
    const double w = (screen.right - screen.left) / scale_;
    const double h = (screen.bottom - screen.top) / scale_;
    // Only the rectangle's size counts, as for a screen starting at (0, 0). Unrotated, 800 x 600
    // pixels at scale 2 span 400 x 300 map units; the point (100, 50) gives the origin (100, -200)
    // and lands on pixel (400, 300).
    setOrigin(w / 2.0 - point.x, -(point.y + h / 2.0));
}

void CPViewTransform::fitRect(const SPDRect& screen, const SPDRect& map, double angle, const SPDPoint* centre) {
    const SPDPoint pivot = centre ? *centre : SPDPoint(0.0, 0.0);
    auto scaleFor = [&](const SPDRect& r) {
        // The smaller ratio wins, so the rectangle fits both ways: 400 x 200 map units on 800 x
        // 600 pixels give the ratios 2 across and 3 down, hence the scale 2.
        return std::min(std::fabs(screen.top - screen.bottom) / std::fabs(r.top - r.bottom),
                        std::fabs(screen.right - screen.left) / std::fabs(r.right - r.left));
    };
    double scale = scaleFor(map);
    SPDPoint origin(screen.left / scale - map.left, -map.top - screen.top / scale);
    if (!isNearZero(angle)) {
        const CPRotation back(-angle, pivot);
        SPDRect turned;
        back.transformRect(map, turned);
        scale = scaleFor(turned);
        origin = SPDPoint(screen.left / scale - std::min(turned.left, turned.right),
                          -std::max(turned.bottom, turned.top) - screen.top / scale);
    }
    set(angle, pivot, scale, origin);
}

SPIntPoint CPViewTransform::mapToScreen(const SPDPoint& p) const {
    const Matrix& m = forward_;
    // m[1] and m[3] stay 0 unless recompute applied the rotation, and it asks the same rotated(),
    // so the shorter form below loses nothing.
    if (rotated()) return SPIntPoint(toPixel(p.x * m[0] + p.y * m[3] + m[6]), toPixel(p.x * m[1] + p.y * m[4] + m[7]));
    return SPIntPoint(toPixel(p.x * m[0] + m[6]), toPixel(p.y * m[4] + m[7]));
}

void CPViewTransform::mapPointsToScreen(const SPIntPoint* points, std::size_t count, SPIntPoint* out) const {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = mapToScreen(SPDPoint(static_cast<double>(points[i].x), static_cast<double>(points[i].y)));
}

void CPViewTransform::mapDoublePointsToScreen(const SPDPoint* points, std::size_t count, SPIntPoint* out) const {
    for (std::size_t i = 0; i < count; ++i) out[i] = mapToScreen(points[i]);
}

SPDPoint CPViewTransform::screenToMap(const SPIntPoint& p) const {
    return transformInverse(SPDPoint(static_cast<double>(p.x), static_cast<double>(p.y)));
}

SPDRect CPViewTransform::screenRectToMap(const SPDRect& screen) const {
    // On a rotated view the least and greatest coordinates can fall on any corner, so two opposite
    // ones would not be enough.
    const SPDPoint corners[4] = {
        transformInverse(SPDPoint(screen.left, screen.top)),
        transformInverse(SPDPoint(screen.right, screen.top)),
        transformInverse(SPDPoint(screen.left, screen.bottom)),
        transformInverse(SPDPoint(screen.right, screen.bottom)),
    };
    SPDRect r;
    r.left = r.right = corners[0].x;
    r.bottom = r.top = corners[0].y;
    for (const auto& c : corners) {
        r.left = std::min(r.left, c.x);
        r.right = std::max(r.right, c.x);
        r.bottom = std::min(r.bottom, c.y);
        r.top = std::max(r.top, c.y);
    }
    return r;
}

}  // namespace base
