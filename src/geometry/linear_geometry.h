#pragma once

// The abstract base of line-like geometries (polylines and circles): length,
// end points, points at a distance, feet of perpendiculars, closure,
// self-intersection and enclosed area. Positive offsets lie to the left of
// the direction of walking (y axis up).

#include "geometry/point_geometry.h"

namespace geometry {

class CPGeometryCollection;

class CPLinearGeometry : public CPGeometry {
public:
    virtual HRESULT getLastPoint(CPPointGeometry* out) const = 0;
    virtual HRESULT getLength(double* out) const = 0;
    /// Mode 300 lets the foot fall up to 1 unit outside a segment; any other mode allows nothing.
    virtual HRESULT getNearestFoot(const CPPointGeometry* p, CPPointGeometry* out, int mode) const = 0;
    virtual HRESULT getPointAtDistance(const double* distance, const double* offset, CPPointGeometry* out) const = 0;
    virtual HRESULT getPointAtDistance(const double* distance, CPPointGeometry* out) const = 0;
    virtual HRESULT getSelfIntersections(CPGeometryCollection** out) const = 0;
    virtual HRESULT getFirstPoint(CPPointGeometry* out) const = 0;
    virtual HRESULT isClosed(int* out) const = 0;
    virtual HRESULT isPointOnLine(const CPPointGeometry* p, int* out) const = 0;
    virtual HRESULT isSelfIntersecting(int* out) const = 0;
    virtual HRESULT getArea(double* out) const = 0;
    virtual HRESULT getPointAtDistanceFrom(const double* distance, const CPPointGeometry* end, const double* offset,
                                           CPPointGeometry* out) const = 0;
    virtual HRESULT getPointAtDistanceFrom(const double* distance, const CPPointGeometry* end,
                                           CPPointGeometry* out) const = 0;
    virtual HRESULT getPointAtDistanceFromEnd(const double* distance, const double* offset,
                                              CPPointGeometry* out) const = 0;
    virtual HRESULT getPointAtDistanceFromEnd(const double* distance, CPPointGeometry* out) const = 0;
};

}  // namespace geometry
