#pragma once

// The line of every road, boundary and route: an ordered array of integer map
// points with a cached bounding box. The array holds exactly the points (no
// spare capacity); every change of the count reallocates it. A shared array
// belongs to its creator (mapped map data, a record): the polyline may change
// its points in place but never frees it, and owns its array from the first
// reallocation on.

#include "base/coords/d_point.h"
#include "geometry/linear_geometry.h"

namespace geometry {

class CPGeometryCollection;

class CPPolylineGeometry : public CPLinearGeometry {
public:
    CPPolylineGeometry() = default;
    /// Uses the array directly; with `share` non-zero it stays the caller's.
    CPPolylineGeometry(uint32_t count, CPPOINT* points, int share);
    CPPolylineGeometry(const CPPolylineGeometry& other);
    CPPolylineGeometry& operator=(const CPPolylineGeometry& other) {
        assign(other);
        return *this;
    }
    ~CPPolylineGeometry() override;

    /// A line that owns a copy of the points.
    static CPPolylineGeometry copyOf(const CPPOINT* points, uint32_t count);

    // Storage.
    void setPoints(uint32_t count, CPPOINT* points, int share);
    void assign(const CPPolylineGeometry& other);
    CPPOINT* getPoints() { return m_pPoints; }
    const CPPOINT* getPoints() const { return m_pPoints; }
    uint32_t getPointCount() const { return m_nPoints; }
    /// Single-precision length with the table-driven square root.
    float getLength() const;
    HRESULT getBoundingBox(CPPOINT* min, CPPOINT* max) const;
    HRESULT getMidPoint(CPPOINT* out) const;
    /// Projection of a double point onto the line; returns the squared distance
    /// in single precision. All out parameters but `foot` may be null.
    float projectPoint(const base::SPDPoint* p, base::SPDPoint* foot, float* pathLength, float* bearing,
                       float* overshoot, int* side) const;
    HRESULT getNearestVertex(const CPPointGeometry* p, CPPointGeometry* out) const;
    HRESULT getNextPoint(CPPOINT* out, int* index) const;
    HRESULT getPreviousPoint(CPPOINT* out, int* index) const;

    // Common geometry operations.
    HRESULT serialize(base::CPArchive& archive) override;
    [[nodiscard]] HRESULT writeCompact(base::CPArchive& archive, int withTag) const override;
    uint16_t getClassId() const override { return kClassPolyline; }
    HRESULT clone(CPGeometry** out) const override;
    HRESULT createEmpty(CPGeometry** out) const override;
    HRESULT isValid(int* out) const override;
    HRESULT getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const override;
    HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const override;
    int getGeometryType() const override { return kClassPolyline; }
    using CPGeometry::getGeometryType;
    HRESULT rotate(const CPPointGeometry* centre, const double* angle) override;
    HRESULT scale(const CPPointGeometry* centre, const double* factor) override;
    HRESULT move(int dx, int dy) override;
    HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) override;
    HRESULT contains(const CPPointGeometry* p, int* out) const override;
    int intersectsRect(const base::SPDRect* rect) const override;

    // Line operations.
    HRESULT getLastPoint(CPPointGeometry* out) const override;
    HRESULT getLength(double* out) const override;
    HRESULT getNearestFoot(const CPPointGeometry* p, CPPointGeometry* out, int mode) const override;
    HRESULT getPointAtDistance(const double* distance, const double* offset, CPPointGeometry* out) const override;
    HRESULT getPointAtDistance(const double* distance, CPPointGeometry* out) const override;
    HRESULT getSelfIntersections(CPGeometryCollection** out) const override;
    HRESULT getFirstPoint(CPPointGeometry* out) const override;
    HRESULT isClosed(int* out) const override;
    HRESULT isPointOnLine(const CPPointGeometry* p, int* out) const override;
    HRESULT isSelfIntersecting(int* out) const override;
    HRESULT getArea(double* out) const override;
    HRESULT getPointAtDistanceFrom(const double* distance, const CPPointGeometry* end, const double* offset,
                                   CPPointGeometry* out) const override;
    HRESULT getPointAtDistanceFrom(const double* distance, const CPPointGeometry* end,
                                   CPPointGeometry* out) const override;
    HRESULT getPointAtDistanceFromEnd(const double* distance, const double* offset,
                                      CPPointGeometry* out) const override;
    HRESULT getPointAtDistanceFromEnd(const double* distance, CPPointGeometry* out) const override;

    // Editing, iteration and the polyline's own algorithms.
    HRESULT addPoint(const CPPointGeometry* p);
    HRESULT addPoint(const CPPOINT* p);
    HRESULT prependPoint(const CPPointGeometry* p);
    HRESULT prependPoint(const CPPOINT* p);
    HRESULT getFirstPoint(CPPOINT* out) const;
    HRESULT getLastPoint(CPPOINT* out) const;
    /// Joins another line at this line's end; ends meet within 2 units on both axes.
    HRESULT appendLine(const CPPolylineGeometry* other);
    HRESULT prependLine(const CPPolylineGeometry* other);
    HRESULT hasVertex(const CPPointGeometry* p, int* out) const;
    HRESULT reverse();
    HRESULT setPointCount(uint32_t n);
    /// Parity of the crossings of the ray from p with the consecutive pairs (no closing segment).
    int containsPoint(const CPPOINT* p) const;
    HRESULT locatePointAtDistance(const double* distance, const double* offset, CPPointGeometry* out,
                                  char fromStart) const;
    HRESULT locatePointAtDistance(const double* distance, CPPointGeometry* out) const;
    HRESULT getFirstIndex(int* out) const;
    HRESULT getLastIndex(int* out) const;
    HRESULT getPreviousPoint(CPPointGeometry* out, int* index) const;
    HRESULT getNextPoint(CPPointGeometry* out, int* index) const;
    HRESULT getVertexAtDistance(const double* distance, CPPointGeometry* out) const;
    HRESULT getPositionAlong(const CPPointGeometry* p, float* distance, int* side) const;
    HRESULT setPointAt(const CPPointGeometry* p, const int* index);
    HRESULT setPointAt(const CPPOINT* p, const int* index);
    HRESULT clear();
    HRESULT splitAt(const CPPointGeometry* p, CPPolylineGeometry* before, CPPolylineGeometry* after) const;
    HRESULT splitAtNearest(const CPPointGeometry* p, CPPolylineGeometry* before, CPPolylineGeometry* after,
                           int* singlePointPart) const;
    HRESULT simplify(CPPolylineGeometry* out, double tolerance) const;
    HRESULT getSide(const CPPointGeometry* p, int* out) const;
    HRESULT getNearestSegment(const CPGeometry* g, CPPolylineGeometry* segment, double* distance) const;
    HRESULT clipToRect(const CPPointGeometry* corner1, const CPPointGeometry* corner2, CPPolylineGeometry* out) const;
    HRESULT getDistanceToHead(const CPGeometry* g, const int* n, double* out) const;
    HRESULT getDistanceToTail(const CPGeometry* g, const int* n, double* out) const;
    HRESULT findCrossing(const CPPointGeometry* a, const CPPointGeometry* b, int* start, CPGeometryCollection* out,
                         int* nextIndex, const CPPointGeometry* from) const;
    /// A path that follows this line and switches to the other wherever they cross, and back.
    HRESULT traceAlong(const CPPolylineGeometry* other, CPPolylineGeometry* out) const;

    bool isShared() const { return m_bSharedPoints; }
    const CPPOINT& at(uint32_t i) const { return m_pPoints[i]; }

private:
    void replaceArray(CPPOINT* points, uint32_t count);
    /// Replaces the points by a copy of the other line's.
    HRESULT copyPointsOf(const CPPolylineGeometry& other);
    void freeArray();
    void dropBounds() { m_bBoundsValid = false; }
    void computeBounds() const;

    mutable CPPOINT m_ptMin;
    mutable CPPOINT m_ptMax;
    mutable bool m_bBoundsValid = false;
    bool m_bSharedPoints = false;
    CPPOINT* m_pPoints = nullptr;
    uint32_t m_nPoints = 0;
};

/// The point at half the single-precision length of a bare array; returns 0.
HRESULT polylineMidPoint(const CPPOINT* points, int count, CPPOINT* out);

/// Projection of p onto the segment a-b in single precision: the foot (clamped to
/// the nearer end when it falls outside), the overshoot beyond that end, and the
/// squared distance as result.
float projectOnSegment(const base::SPDPoint& a, const base::SPDPoint& b, const base::SPDPoint& p, base::SPDPoint* foot,
                       float* overshoot);
/// 1 when p lies to the left of the direction from a to b (a positive cross product), else 0.
int sideOfSegment(const CPPOINT& a, const CPPOINT& b, const base::SPDPoint& p);
/// Foot of the perpendicular from p on the line a-b; true when it lies between a and b.
bool perpendicularFoot(const base::SPDPoint& a, const base::SPDPoint& b, const base::SPDPoint& p, base::SPDPoint* foot);
/// The crossing of the lines a-b and p-q; true when it lies between a and b.
bool intersectLines(const base::SPDPoint& a, const base::SPDPoint& b, const base::SPDPoint& p, const base::SPDPoint& q,
                    base::SPDPoint* out);

}  // namespace geometry
