#pragma once

// Measuring on integer point arrays: angles between vectors, lengths, ring areas,
// points at a path distance with a sideways offset, squared distances from a
// point, perpendicular feet and nearest points on a polyline.
//
// The `I` and `F` forms give squared distances as a 64-bit integer or a float and
// lengths in single precision with the table-driven square root; the plain forms
// work in double precision. Positive offsets lie to the left of the direction of
// walking (y growing northward).

#include <cstdint>

#include "geometry/primitives/point_types.h"

namespace geometry {

int vectorAngleDegInt(int x1, int y1, int x2, int y2);
int vectorAngleUnsignedDegInt(int x1, int y1, int x2, int y2);
double vectorAngleDeg(double x1, double y1, double x2, double y2);

float polylineLengthF(const CPPOINT* points, int count);
double polylineLength(const CPPOINT* points, int count);

/// |signed area|; the signed value (positive counter-clockwise) goes to `signedArea` when given.
float ringSignedAreaF(const CPPOINT* points, int count, float* signedArea = nullptr);
double ringSignedArea(const CPPOINT* points, int count, double* signedArea = nullptr);

/// The point at half the polyline's length; count must be at least 2.
void halfLengthPointF(const CPPOINT* points, int count, CPPOINT* out);
void halfLengthPoint(const CPPOINT* points, int count, CPPOINT* out);

/// Index of the first vertex of the segment holding the point, or -1 (out untouched).
int pointAtDistanceFromStartF(const CPPOINT* points, int count, float distance, float offset, CPPOINT* out);
int pointAtDistanceFromStart(const CPPOINT* points, int count, double distance, double offset, CPPOINT* out);
/// Walking back from the last vertex; the index of the walked segment's later vertex, or -1.
int pointAtDistanceFromEndF(const CPPOINT* points, int count, float distance, float offset, CPPOINT* out);
int pointAtDistanceFromEnd(const CPPOINT* points, int count, double distance, double offset, CPPOINT* out);

int64_t squaredDistanceToSegmentI(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b);
float squaredDistanceToSegmentF(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b);
double squaredDistanceToSegment(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b);

/// Smallest squared distance to a segment; count must be at least 2.
int64_t squaredDistanceToPolylineI(const CPPOINT& p, const CPPOINT* points, int count);
float squaredDistanceToPolylineF(const CPPOINT& p, const CPPOINT* points, int count);
double squaredDistanceToPolyline(const CPPOINT& p, const CPPOINT* points, int count);

/// 0 inside the ring, else the squared distance to its edges.
int64_t squaredDistanceToRingI(const CPPOINT& p, const CPPOINT* ring, int count);
float squaredDistanceToRingF(const CPPOINT& p, const CPPOINT* ring, int count);
double squaredDistanceToRing(const CPPOINT& p, const CPPOINT* ring, int count);

/// 0 with the foot of the perpendicular from p on a-b, 1 when it falls outside.
int perpendicularFootI(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out);
int perpendicularFootF(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out);
int perpendicularFoot(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, CPPOINT* out);

/// True when some segment has a foot; out receives the nearest foot.
bool nearestFootOnPolylineI(const CPPOINT& p, const CPPOINT* points, int count, CPPOINT* out, int64_t* dist2,
                            float* before = nullptr, float* after = nullptr);
bool nearestFootOnPolylineF(const CPPOINT& p, const CPPOINT* points, int count, CPPOINT* out, float* dist2,
                            float* before = nullptr, float* after = nullptr);
bool nearestFootOnPolyline(const CPPOINT& p, const CPPOINT* points, int count, CPPOINT* out, double* dist2,
                           double* before = nullptr, double* after = nullptr);

/// Nearest point among the feet and the vertices: -1 for the first vertex, k for a
/// foot on segment (k, k+1), j for vertex j.
int nearestPointOnPolylineI(const CPPOINT& p, const CPPOINT* points, int count, CPPOINT* out, int64_t* dist2,
                            float* before = nullptr, float* after = nullptr);
int nearestPointOnPolylineF(const CPPOINT& p, const CPPOINT* points, int count, CPPOINT* out, float* dist2,
                            float* before = nullptr, float* after = nullptr);
int nearestPointOnPolyline(const CPPOINT& p, const CPPOINT* points, int count, CPPOINT* out, double* dist2,
                           double* before = nullptr, double* after = nullptr);

}  // namespace geometry
