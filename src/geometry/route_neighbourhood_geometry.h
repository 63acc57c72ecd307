#pragma once

// The area within a fixed distance of a route: route lines widened to both
// sides by the line radius, and points (such as the stops) widened to discs of
// the point radius. Radii are map units. A point belongs to the area when its
// distance to a line is less than the line radius or to a point less than the
// point radius. Derived shapes are made afresh on every call, except the
// simplified copy of the lines, which is cached until the lines change.

#include "base/containers/array.h"
#include "geometry/geometry_collection.h"

namespace geometry {

class CPPolylineGeometry;
class CPPolygonGeometry;

class CPRouteNeighbourhoodGeometry : public CPGeometry {
public:
    CPRouteNeighbourhoodGeometry() = default;
    CPRouteNeighbourhoodGeometry(const CPRouteNeighbourhoodGeometry&) = delete;
    CPRouteNeighbourhoodGeometry& operator=(const CPRouteNeighbourhoodGeometry&) = delete;
    ~CPRouteNeighbourhoodGeometry() override;

    HRESULT serialize(base::CPArchive& archive) override;
    [[nodiscard]] HRESULT writeCompact(base::CPArchive& archive, int withTag) const override;
    uint16_t getClassId() const override { return kClassRouteNeighbourhood; }
    HRESULT clone(CPGeometry** out) const override;
    HRESULT createEmpty(CPGeometry** out) const override;
    HRESULT isValid(int* out) const override;
    HRESULT getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const override;
    HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const override;
    int getGeometryType() const override { return kClassRouteNeighbourhood; }
    using CPGeometry::getGeometryType;
    HRESULT rotate(const CPPointGeometry* centre, const double* angle) override;
    HRESULT scale(const CPPointGeometry* centre, const double* factor) override;
    HRESULT move(int dx, int dy) override;
    HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) override;
    HRESULT contains(const CPPointGeometry* p, int* out) const override;
    int intersectsRect(const base::SPDRect*) const override { return 0; }

    HRESULT getArea(double* out) const;
    HRESULT setParts(CPGeometryCollection* lines, CPGeometryCollection* points, const int* lineRadius,
                     const int* pointRadius, int firstLineForward);
    HRESULT setPartsFromArrays(base::CPArray<CPGeometry*>* lines, base::CPArray<CPGeometry*>* points,
                               const int* lineRadius, const int* pointRadius, int firstLineForward);
    /// Appends discs round the points and, per line, discs at the vertices and
    /// the rectangle of every segment.
    HRESULT decompose(CPGeometryCollection* out) const;
    HRESULT getSegmentRings(CPGeometryCollection* out) const;
    HRESULT getSegmentRect(const CPPointGeometry* a, const CPPointGeometry* b, CPPolylineGeometry* out) const;
    HRESULT getNearestLineSegment(const CPGeometry* g, CPPolylineGeometry* out) const;
    HRESULT getTotalLength(double* out) const;
    HRESULT addLines(CPGeometryCollection* source);
    HRESULT addPoints(CPGeometryCollection* source);
    HRESULT setLineRadius(int radius);
    HRESULT setPointRadius(int radius);
    HRESULT getLines(CPGeometryCollection** out);
    HRESULT getSimplifiedLines(CPGeometryCollection** out);
    HRESULT getPoints(CPGeometryCollection** out);
    HRESULT getLineRadius(int* out) const;
    HRESULT getPointRadius(int* out) const;
    /// Appends the left and then the right offset side of every line.
    HRESULT getSides(CPGeometryCollection* out) const;
    /// The outline of the corridor round the first line, with flat ends; `sides`
    /// receives copies of that line's raw sides.
    HRESULT getOutlinePolygon(CPPolygonGeometry* polygon, CPGeometryCollection* sides) const;
    HRESULT getOutlinePolygon(CPPolygonGeometry* polygon) const;
    /// The path length along the chained lines to the position nearest to a point.
    HRESULT getDistanceAlongRoute(const CPGeometry* g, double* out) const;

private:
    HRESULT addCleanedLine(CPGeometry* member);
    HRESULT addSide(const CPPolylineGeometry& line, bool forward, CPGeometryCollection* out) const;
    void dropSimplified();

    CPGeometryCollection m_lines;
    CPGeometryCollection m_points;
    int32_t m_lineRadius = 0;
    int32_t m_pointRadius = 0;
    CPGeometryCollection* m_pSimplifiedLines = nullptr;
};

/// Joins lines whose end points lie within 1 unit of each other into longer
/// lines until no two members connect; the registered calculator's form is used
/// when there is one.
HRESULT joinConnectedLines(CPGeometryCollection* lines);

}  // namespace geometry
