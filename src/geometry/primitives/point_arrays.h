#pragma once

// Elementary tests on integer point arrays: segments and polylines against a
// rectangle, segment against segment, point in ring, point near a rectangle,
// removal of consecutive repeats, clamping, bounds and extent.
//
// Most tests come in three numeric forms that agree up to rounding: `I` exact
// integer arithmetic (products in 64 bits), `F` single precision, and the plain
// name in double precision. A ring's array repeats its first point at its end;
// nothing here closes a ring by itself. Output arrays are sized by the caller.

#include <cstdint>

#include "base/coords/d_point.h"
#include "base/result.h"
#include "geometry/primitives/point_types.h"

namespace geometry {

/// Min-max rectangle (min x, min y, max x, max y) of a double rectangle, each value truncated toward zero.
SPMinMaxRect toMinMaxRect(const base::SPDRect& rect);
/// Edge rectangle (left, top, right, bottom) of a double rectangle, each value truncated toward zero.
SPEdgeRect toEdgeRect(const base::SPDRect& rect);
/// The smallest rectangle of whole units that holds a rectangle whose left and bottom are its smaller values.
/// Truncating toward zero moves an edge that lies on the negative side of an axis inwards by up to one unit:
///
///     -3   -2   -1    0    1    2
///      |    |    |    |    |    |
///           [=========+=========]      the view from -2.6 to 1.6
///            [========+====]           truncated: from -2 to 1
///      [==============+==============] whole units around it: from -3 to 2
///
/// so a caller that must not lose the strip at an edge hands the clippers a rectangle of whole units.
base::SPDRect wholeUnitsAround(const base::SPDRect& rect);

int isSegmentInRectI(const CPPOINT& a, int codeA, const CPPOINT& b, int codeB, const SPMinMaxRect& rect);
int isSegmentInRectF(const CPPOINT& a, int codeA, const CPPOINT& b, int codeB, const SPMinMaxRect& rect);
int isSegmentInRect(const CPPOINT& a, int codeA, const CPPOINT& b, int codeB, const SPMinMaxRect& rect);

int isPolylineInRectI(const CPPOINT* points, int count, const SPMinMaxRect& rect);
int isPolylineInRectF(const CPPOINT* points, int count, const SPMinMaxRect& rect);
int isPolylineInRect(const CPPOINT* points, int count, const SPMinMaxRect& rect);

int segmentsCrossI(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2);
int segmentsCrossF(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2);
int segmentsCross(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2);

int isPointNearRectI(const CPPOINT& p, float distance, const SPMinMaxRect& rect);
int isPointNearRectF(const CPPOINT& p, float distance, const SPMinMaxRect& rect);
int isPointNearRect(const CPPOINT& p, double distance, const SPMinMaxRect& rect);

/// Parity of the crossings of the ray from p toward smaller x with the ring's edges.
int isPointInRing(const CPPOINT& p, const CPPOINT* ring, int count);
/// The same with a double-precision crossing test.
int isPointInRingD(const CPPOINT* ring, int count, const CPPOINT& p);

int removeDuplicatePoints(const CPPOINT* src, int count, CPPOINT* dst, int* outCount);
base::HRESULT copyWithoutDuplicates(const CPPOINT* src, int count, CPPOINT* dst, int* outCount);
base::HRESULT removeDuplicatePointsInPlace(CPPOINT* points, int* count);
base::HRESULT removeDuplicatePointsMulti(const CPPOINT* src, const int* partCounts, int totalPoints, int parts,
                                         CPPOINT* dst, int* dstCounts, int* outPoints, int* outParts);
base::HRESULT copyWithoutDuplicatesMulti(const CPPOINT* src, const int* partCounts, int totalPoints, int parts,
                                         CPPOINT* dst, int* dstCounts, int* outPoints, int* outParts);
int hasDuplicatePoints(const CPPOINT* points, int count);
int hasDuplicatePointsMulti(const CPPOINT* points, const int* partCounts, int totalPoints, int parts);

/// Clamps every point into the box given as box[0] (min) and box[1] (max); returns the count.
int clampPoints(CPPOINT* points, int count, const CPPOINT* box);
base::HRESULT getPointsBounds(const CPPOINT* points, int count, CPPOINT* outMin, CPPOINT* outMax);
int isWithinExtent(const CPPOINT* points, int count, double limit);
int hasPointInRect(const CPPOINT* points, int count, const base::SPDRect& rect);
void copyPoints(const CPPOINT* src, int count, CPPOINT* dst, int* outCount);
void copyPointsAndCounts(const CPPOINT* srcPoints, const int* srcCounts, int points, int parts, CPPOINT* dstPoints,
                         int* dstCounts, int* outPoints, int* outParts);

}  // namespace geometry
