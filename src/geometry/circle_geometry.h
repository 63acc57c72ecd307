#pragma once

// A circle: a centre and an integer radius in map units. As a line it is its
// circumference; arc lengths are measured from the east point (cx + r, cy)
// clockwise. Valid while the radius is 0 or more.

#include "geometry/linear_geometry.h"

namespace geometry {

class CPCircleGeometry : public CPLinearGeometry {
public:
    CPCircleGeometry() = default;
    /// Stores the radius as given, negative or not.
    CPCircleGeometry(const CPPointGeometry& centre, const int& radius) : m_centre(centre), m_radius(radius) {}
    CPCircleGeometry(const CPCircleGeometry&) = default;
    CPCircleGeometry& operator=(const CPCircleGeometry& other) { return assign(other); }

    HRESULT serialize(base::CPArchive& archive) override;
    [[nodiscard]] HRESULT writeCompact(base::CPArchive& archive, int withTag) const override;
    uint16_t getClassId() const override { return kClassCircle; }
    HRESULT clone(CPGeometry** out) const override;
    HRESULT createEmpty(CPGeometry** out) const override;
    HRESULT isValid(int* out) const override;
    HRESULT getNearestPoint(const CPPointGeometry* from, CPPointGeometry* out) const override;
    HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const override;
    int getGeometryType() const override { return kClassCircle; }
    using CPGeometry::getGeometryType;
    HRESULT rotate(const CPPointGeometry* origin, const double* angle) override;
    HRESULT scale(const CPPointGeometry* origin, const double* factor) override;
    HRESULT move(int dx, int dy) override;
    HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) override;
    /// 1 when the point lies strictly inside.
    HRESULT contains(const CPPointGeometry* p, int* out) const override;
    int intersectsRect(const base::SPDRect*) const override { return 0; }

    HRESULT getLastPoint(CPPointGeometry*) const override { return kGeomErrNotForKind; }
    HRESULT getLength(double* out) const override;
    /// The point of the circumference on the ray from the centre through p; the mode is not used.
    HRESULT getNearestFoot(const CPPointGeometry* p, CPPointGeometry* out, int mode) const override;
    HRESULT getPointAtDistance(const double* distance, const double* offset, CPPointGeometry* out) const override;
    HRESULT getPointAtDistance(const double* distance, CPPointGeometry* out) const override;
    HRESULT getSelfIntersections(CPGeometryCollection** out) const override;
    HRESULT getFirstPoint(CPPointGeometry*) const override { return kGeomErrNotForKind; }
    HRESULT isClosed(int* out) const override;
    /// 1 when the point lies on the circumference within 1 unit.
    HRESULT isPointOnLine(const CPPointGeometry* p, int* out) const override;
    HRESULT isSelfIntersecting(int* out) const override;
    HRESULT getArea(double* out) const override;
    HRESULT getPointAtDistanceFrom(const double*, const CPPointGeometry*, const double*,
                                   CPPointGeometry*) const override {
        return kGeomErrNotForPair;
    }
    HRESULT getPointAtDistanceFrom(const double*, const CPPointGeometry*, CPPointGeometry*) const override {
        return kGeomErrNotForPair;
    }
    HRESULT getPointAtDistanceFromEnd(const double*, const double*, CPPointGeometry*) const override {
        return kGeomErrNotForPair;
    }
    HRESULT getPointAtDistanceFromEnd(const double*, CPPointGeometry*) const override { return kGeomErrNotForPair; }

    HRESULT getCentre(int* x, int* y) const;
    HRESULT getCentre(CPPointGeometry* out) const;
    HRESULT getRadius(int* out) const;
    HRESULT setCentre(const CPPointGeometry& p);
    HRESULT setRadius(const int* r);
    CPCircleGeometry& assign(const CPCircleGeometry& other);
    /// 1 when the centres are near (1 unit on both axes) and the radii differ by at most 1.
    HRESULT equals(const CPCircleGeometry& other) const;

private:
    double distanceFromCentre(const CPPointGeometry& p) const;

    CPPointGeometry m_centre;
    int32_t m_radius = 0;
};

}  // namespace geometry
