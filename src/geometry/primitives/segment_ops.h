#pragma once

// Segment-level operations shared by the polyline algorithms and the pairwise
// geometry workers: point on segment, segment crossings and overlaps, the foot
// of a perpendicular, nearest points of two segments and the parts of a
// segment on a circle. Lines are handled in slope-intercept form in double
// precision, vertical lines separately.

#include "geometry/geometry.h"

namespace geometry {

class CPPointGeometry;
class CPGeometryCollection;
class CPCircleGeometry;

/// Tolerance flag 1 selects the 1-unit tolerance; any other value exact tests.
HRESULT isPointOnSegment(const CPPointGeometry& start, const CPPointGeometry& end, const CPPointGeometry& point,
                         int* result, const int* toleranceFlag);
HRESULT segmentsIntersect(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                          const CPPointGeometry& b2, int* result, CPPointGeometry* at);
HRESULT collinearOverlap(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                         const CPPointGeometry& b2, CPPointGeometry* first, CPPointGeometry* second);
HRESULT verticalOverlap(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                        const CPPointGeometry& b2, CPPointGeometry* first, CPPointGeometry* second);
/// Adds the common point (a point) or the common stretch (a two-point polyline) to `out`.
HRESULT segmentIntersection(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                            const CPPointGeometry& b2, CPGeometryCollection* out, const int* toleranceFlag);
/// Mode 300 gives a slack of 1 unit; kGeomErrNoFoot when the foot falls outside.
HRESULT projectPointOnSegment(const CPPointGeometry* start, const CPPointGeometry* end, const CPPointGeometry& point,
                              CPPointGeometry* out, int mode);
HRESULT segmentNearestPoints(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                             const CPPointGeometry& b2, double* distance, CPPointGeometry* onA, CPPointGeometry* onB);
/// Mode 1: the piece of the segment inside the disc; other modes: the crossing points.
HRESULT segmentCircleIntersection(const CPPointGeometry& start, const CPPointGeometry& end,
                                  const CPCircleGeometry& circle, CPGeometryCollection* out, int mode);

/// 1 when the two segments' ends coincide (within 1 unit) in either order.
HRESULT sameSegment(const CPPointGeometry& a1, const CPPointGeometry& a2, const CPPointGeometry& b1,
                    const CPPointGeometry& b2, int* out);

}  // namespace geometry
