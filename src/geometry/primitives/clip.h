#pragma once

// Cutting lines and areas to a view rectangle. Lines are clipped with the
// Cohen-Sutherland method into separate visible pieces; rings are clipped with
// one pass per rectangle edge. The rectangle filters keep the runs of segments
// that meet the rectangle without cutting them. Output (and scratch) arrays are
// sized by the caller, allowing for the crossing points that clipping adds.

#include "base/coords/d_point.h"
#include "base/result.h"
#include "geometry/primitives/point_types.h"

namespace geometry {

/// Moves the ends of a-b onto the visible part; 1 when a part is visible. The
/// ends are changed also when the result is 0.
int clipSegmentToRect(CPPOINT* a, int codeA, CPPOINT* b, int codeB, const SPEdgeRect& rect);
base::HRESULT clipPolylineToRect(const CPPOINT* points, int count, CPPOINT* dst, int* dstCounts, int* outPoints,
                                 int* outParts, const base::SPDRect& rect);
base::HRESULT clipRingToRect(const CPPOINT* points, int count, CPPOINT* scratch, CPPOINT* dst, int* outCount,
                             const base::SPDRect& rect);
void clipRingTop(const CPPOINT* points, int count, CPPOINT* dst, int* outCount, const SPEdgeRect& rect);
void clipRingRight(const CPPOINT* points, int count, CPPOINT* dst, int* outCount, const SPEdgeRect& rect);
void clipRingBottom(const CPPOINT* points, int count, CPPOINT* dst, int* outCount, const SPEdgeRect& rect);
void clipRingLeft(const CPPOINT* points, int count, CPPOINT* dst, int* outCount, const SPEdgeRect& rect);
base::HRESULT clipMultiPolygonToRect(const CPPOINT* points, const int* partCounts, int totalPoints, int parts,
                                     CPPOINT* scratch, CPPOINT* dst, int* dstCounts, int* outPoints, int* outParts,
                                     const base::SPDRect& rect);

void filterPolylineByRectI(const CPPOINT* points, int count, CPPOINT* dst, int* outPoints, int* dstCounts,
                           int* outParts, const SPMinMaxRect& rect);
void filterPolylineByRectF(const CPPOINT* points, int count, CPPOINT* dst, int* outPoints, int* dstCounts,
                           int* outParts, const SPMinMaxRect& rect);
void filterPolylineByRect(const CPPOINT* points, int count, CPPOINT* dst, int* outPoints, int* dstCounts, int* outParts,
                          const base::SPDRect& rect);
void filterPolylineByRectJoinedI(const CPPOINT* points, int count, CPPOINT* dst, int* outCount,
                                 const SPMinMaxRect& rect);
void filterPolylineByRectJoinedF(const CPPOINT* points, int count, CPPOINT* dst, int* outCount,
                                 const SPMinMaxRect& rect);
void filterPolylineByRectJoined(const CPPOINT* points, int count, CPPOINT* dst, int* outCount,
                                const base::SPDRect& rect);
void filterRingByRectJoinedI(const CPPOINT* points, int count, CPPOINT* dst, int* outCount, const SPMinMaxRect& rect);
void filterRingByRectJoinedF(const CPPOINT* points, int count, CPPOINT* dst, int* outCount, const SPMinMaxRect& rect);
int filterRingsByRectJoinedI(const CPPOINT* points, int unused, const int* partCounts, int parts, CPPOINT* dst,
                             int* outPoints, int* dstCounts, int* outParts, const SPMinMaxRect& rect);
int filterRingsByRectJoinedF(const CPPOINT* points, int unused, const int* partCounts, int parts, CPPOINT* dst,
                             int* outPoints, int* dstCounts, int* outParts, const SPMinMaxRect& rect);
void filterAndSimplify(const CPPOINT* points, int count, CPPOINT* dst, int* outPoints, int* dstCounts, int* outParts,
                       const base::SPDRect& rect, double tolerance);

}  // namespace geometry
