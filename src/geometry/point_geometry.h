#pragma once

// A single map position, and the kernel's general point value: most geometric
// operations take and return their points as point geometries.

#include "geometry/geometry.h"

namespace geometry {

class CPPointGeometry : public CPGeometry {
public:
    CPPointGeometry() = default;
    CPPointGeometry(int32_t x, int32_t y) : m_pt{x, y} {}
    explicit CPPointGeometry(const CPPOINT& p) : m_pt(p) {}

    HRESULT serialize(base::CPArchive& archive) override;
    [[nodiscard]] HRESULT writeCompact(base::CPArchive& archive, int withTag) const override;
    uint16_t getClassId() const override { return kClassPoint; }
    HRESULT clone(CPGeometry** out) const override;
    HRESULT createEmpty(CPGeometry** out) const override;
    HRESULT isValid(int* out) const override;
    HRESULT getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const override;
    HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const override;
    int getGeometryType() const override { return kClassPoint; }
    using CPGeometry::getGeometryType;
    HRESULT rotate(const CPPointGeometry* centre, const double* angle) override;
    HRESULT scale(const CPPointGeometry* centre, const double* factor) override;
    HRESULT move(int dx, int dy) override;
    HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) override;
    /// 1 when p is within 1 unit of this point on both axes.
    HRESULT contains(const CPPointGeometry* p, int* out) const override;
    int intersectsRect(const base::SPDRect* rect) const override;

    /// Euclidean distance in double precision.
    virtual HRESULT getDistance(const CPPointGeometry* other, double* out) const;

    HRESULT getX(int* out) const {
        *out = m_pt.x;
        return base::S_OK;
    }
    HRESULT getY(int* out) const {
        *out = m_pt.y;
        return base::S_OK;
    }
    HRESULT setX(int x) {
        m_pt.x = x;
        return base::S_OK;
    }
    HRESULT setY(int y) {
        m_pt.y = y;
        return base::S_OK;
    }
    HRESULT setPoint(const CPPointGeometry* other) {
        m_pt = other->m_pt;
        return base::S_OK;
    }
    /// True when both coordinates differ by at most 1 unit.
    bool isNear(const CPPointGeometry* other) const;
    CPPOINT* getPoint() { return &m_pt; }
    const CPPOINT* getPoint() const { return &m_pt; }

    int32_t x() const { return m_pt.x; }
    int32_t y() const { return m_pt.y; }

private:
    CPPOINT m_pt;
};

/// The point rotation, scaling and move on a bare point, with the class's formulas.
void rotatePoint(const CPPointGeometry* centre, const double* angle, CPPOINT* point);
void scalePoint(const CPPointGeometry* centre, const double* factor, CPPOINT* point);
void movePoint(int dx, int dy, CPPOINT* point);

}  // namespace geometry
