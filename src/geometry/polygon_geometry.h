#pragma once

// The shape of every area: a set of closed rings. Whether a ring is an outer
// boundary or a hole is not stored; it follows from how many other rings
// contain its first point. A point is inside when an odd number of rings
// contain it; ring orientation plays no part.

#include "geometry/geometry_collection.h"

namespace geometry {

class CPPolygonGeometry : public CPGeometry {
public:
    CPPolygonGeometry() = default;
    /// Rings over consecutive slices of one caller-owned array, which must outlive the polygon.
    CPPolygonGeometry(CPPOINT* points, const int* ringCounts, uint32_t ringCount, int share);
    CPPolygonGeometry(const CPPolygonGeometry&) = delete;
    CPPolygonGeometry& operator=(const CPPolygonGeometry&) = delete;

    HRESULT serialize(base::CPArchive& archive) override;
    [[nodiscard]] HRESULT writeCompact(base::CPArchive& archive, int withTag) const override;
    uint16_t getClassId() const override { return kClassPolygon; }
    HRESULT clone(CPGeometry** out) const override;
    HRESULT createEmpty(CPGeometry** out) const override;
    HRESULT isValid(int* out) const override;
    HRESULT getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const override;
    HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const override;
    int getGeometryType() const override { return kClassPolygon; }
    using CPGeometry::getGeometryType;
    HRESULT rotate(const CPPointGeometry* centre, const double* angle) override;
    HRESULT scale(const CPPointGeometry* centre, const double* factor) override;
    HRESULT move(int dx, int dy) override;
    HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) override;
    HRESULT contains(const CPPointGeometry* p, int* out) const override;
    int intersectsRect(const base::SPDRect* rect) const override;

    HRESULT getArea(double* out) const;
    HRESULT isHole(const int* ringIndex, int* out) const;
    HRESULT getRing(CPGeometry** out, const int* index) const { return m_rings.getGeometry(out, index); }
    HRESULT getLastRing(CPGeometry** out) const { return m_rings.getLastGeometry(out); }
    HRESULT getFirstRing(CPGeometry** out) const { return m_rings.getFirstGeometry(out); }
    HRESULT firstRing(CPGeometry** out) { return m_rings.first(out); }
    HRESULT nextRing(CPGeometry** out) { return m_rings.next(out); }
    HRESULT previousRing(CPGeometry** out) { return m_rings.previous(out); }
    HRESULT getRings(CPGeometryCollection** out);
    HRESULT insertOutlinePart(const CPGeometry* g, const int* index);
    HRESULT appendOutlinePart(const CPGeometry* g);
    HRESULT addOutlinePart(const CPGeometry* g);
    HRESULT detachRing(CPGeometry** out, const int* index);
    HRESULT detachLastRing(CPGeometry** out);
    HRESULT detachFirstRing(CPGeometry** out);
    HRESULT deleteRing(const int* index) { return m_rings.deleteGeometry(index); }
    HRESULT deleteLastRing() { return m_rings.deleteLastGeometry(); }
    HRESULT deleteFirstRing() { return m_rings.deleteFirstGeometry(); }
    HRESULT isOnOutline(const CPPointGeometry* p, int* out) const;
    HRESULT isEmpty(int* out) const { return m_rings.isEmpty(out); }
    HRESULT getRingCount(int* out) const { return m_rings.getGeometryCount(out); }
    HRESULT getRingAndPointCount(int* rings, int* points) const;
    CPPolygonGeometry* assign(const CPPolygonGeometry* other);
    HRESULT insertRings(const CPGeometry* g, const int* index);
    HRESULT appendRings(const CPGeometry* g);
    HRESULT prependRings(const CPGeometry* g);
    HRESULT takeRings(CPGeometryCollection* source);
    /// 1 when g is valid and a closed polyline or a polygon.
    HRESULT canBeRing(const CPGeometry* g, int* out) const;

    const CPGeometryCollection& rings() const { return m_rings; }

private:
    HRESULT ringContains(const CPGeometry* ring, const CPPointGeometry* p, int* out) const;

    mutable CPGeometryCollection m_rings;
};

/// A new polygon whose rings own copies of their points.
CPPolygonGeometry* createPolygon(const CPPOINT* points, const int* ringCounts, uint32_t ringCount);

}  // namespace geometry
