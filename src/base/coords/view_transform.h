#pragma once

#include <array>
#include <cstddef>

#include "base/containers/ids.h"
#include "base/coords/d_point.h"

namespace base {

/// The affine map between map coordinates (doubles in map units, y growing northward) and screen pixels (integers,
/// y growing downward) that a map window keeps: a translation, a uniform scale with y flipped, and an optional
/// rotation about a centre point. The forward matrix and its inverse are recomputed whenever a parameter changes.
///
/// Matrices are 3 x 3, row by row, and act on row vectors: (x, y) goes to (x m0 + y m3 + m6, x m1 + y m4 + m7).
class CPViewTransform {
public:
    using Matrix = std::array<double, 9>;

    CPViewTransform() = default;
    CPViewTransform(double angle, const SPDPoint& centre, double scale, const SPDPoint& origin);

    void set(double angle, const SPDPoint& centre, double scale, const SPDPoint& origin);

    void setOrigin(double x, double y);
    void getOrigin(double& x, double& y) const;
    /// Pixels per map unit.
    void setScale(double scale);
    double getScale() const { return scale_; }
    /// Angle in radians, about a centre in map units.
    void setRotation(double angle, const SPDPoint& centre);
    double getRotation() const { return angle_; }
    void setScreenRect(const SPDRect& rect) { screenRect_ = rect; }
    const SPDRect& getScreenRect() const { return screenRect_; }

    /// Moves the origin by a vector in map units; on a rotated view the vector is taken in screen directions.
    void panBy(double dx, double dy);
    /// Sets the origin so that the map point lands in the middle of the screen rectangle.
    void centreOn(const SPDRect& screen, const SPDPoint& point);
    /// Chooses scale and origin so that the map rectangle fills the screen rectangle, then applies the rotation.
    void fitRect(const SPDRect& screen, const SPDRect& map, double angle, const SPDPoint* centre);

    SPDPoint transformForward(const SPDPoint& point) const { return apply(forward_, point); }
    SPDPoint transformInverse(const SPDPoint& point) const { return apply(inverse_, point); }

    /// Negative values step one pixel further down, so -0.5 goes to -1 and -2.0 to -3, as the drawing code has
    /// always done.
    SPIntPoint mapToScreen(const SPDPoint& point) const;
    void mapPointsToScreen(const SPIntPoint* points, std::size_t count, SPIntPoint* out) const;
    void mapDoublePointsToScreen(const SPDPoint* points, std::size_t count, SPIntPoint* out) const;
    SPDPoint screenToMap(const SPIntPoint& point) const;
    /// The bounding rectangle of the four screen corners in map units (bottom the least y, top the greatest).
    SPDRect screenRectToMap(const SPDRect& screen) const;

    const Matrix& forwardMatrix() const { return forward_; }
    const Matrix& inverseMatrix() const { return inverse_; }

private:
    static SPDPoint apply(const Matrix& m, const SPDPoint& p) {
        return SPDPoint(p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]);
    }
    bool rotated() const;
    void recompute();

    Matrix forward_{};
    Matrix inverse_{};
    SPDRect screenRect_;
    SPDPoint origin_;
    double scale_ = 0.0;
    double angle_ = 0.0;
    SPDPoint centre_;
};

}  // namespace base
