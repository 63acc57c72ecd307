#pragma once

// Thinning of integer point arrays: the corridor simplifier used for drawing,
// Douglas-Peucker and its nearest-split variant used by the writers, the
// sequential simplifier, the simplifier with fixed points and its per-scale
// levels. Destination arrays hold at least as many points as the source; the
// multi-part forms write the kept parts one after the other with their counts.

#include <cstdint>

#include "base/result.h"
#include "geometry/primitives/point_types.h"

namespace geometry {

class CPPolylineGeometry;
class CPPolygonGeometry;

base::HRESULT simplifyPolyline(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, double tolerance);
base::HRESULT simplifyMultiPolyline(const CPPOINT* src, const int* partCounts, int totalPoints, int parts, CPPOINT* dst,
                                    int* dstCounts, int* outPoints, int* outParts, double tolerance, double minExtent);

/// Squared tolerance; `flags` holds one byte per source point.
void simplifyDouglasPeuckerF(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, float squaredTolerance,
                             uint8_t* flags);
void simplifyDouglasPeuckerI(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, int64_t squaredTolerance,
                             uint8_t* flags);
void simplifyDouglasPeuckerMulti(const int* partCounts, int parts, const CPPOINT* src, int unused, int* dstCounts,
                                 int* outParts, CPPOINT* dst, int* outPoints, float squaredTolerance, int minExtent,
                                 uint8_t* flags);
void simplifyNearestSplitF(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, float squaredTolerance,
                           uint8_t* flags);
void simplifyNearestSplitI(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, int64_t squaredTolerance,
                           uint8_t* flags);
void simplifyNearestSplitMulti(const int* partCounts, int parts, const CPPOINT* src, int unused, int* dstCounts,
                               int* outParts, CPPOINT* dst, int* outPoints, float squaredTolerance, int minExtent,
                               uint8_t* flags);
void simplifySequentialF(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, float squaredTolerance);
void simplifySequentialI(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, int64_t squaredTolerance);
void simplifySequentialByDistance(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, float distance);
void simplifySequentialMulti(const int* partCounts, int parts, const CPPOINT* src, int unused, int* dstCounts,
                             int* outParts, CPPOINT* dst, int* outPoints, float squaredTolerance, int minExtent);

/// `fixed` (one int per point, 1 = keep) and `index` (output position per kept point) are optional.
base::HRESULT simplifyWithFixedPoints(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, double tolerance,
                                      const int* fixed = nullptr, int* index = nullptr);
/// One level per scale; `levels` receives, per source point, the highest level at which it survives.
base::HRESULT simplifyLevels(const CPPOINT* src, int count, CPPOINT* dst, int* outCount, const double* scales,
                             int scaleCount, int* levels, double dotsPerInch, const int* fixed, int* index);
base::HRESULT joinParts(int parts, const int* reverse, const int* partCounts, const CPPOINT* const* partArrays,
                        CPPOINT* dst);
base::HRESULT simplifyMultiWithFixedPoints(const CPPOINT* src, const int* partCounts, int totalPoints, int parts,
                                           CPPOINT* dst, int* dstCounts, int* outPoints, int* outParts,
                                           double tolerance, double minExtent);

/// Replaces the polyline's points with their simplification. Not reentrant: it
/// works in one scratch buffer per process.
base::HRESULT simplifyPolylineGeometry(CPPolylineGeometry* polyline, double tolerance);
base::HRESULT simplifyPolygonRings(CPPolygonGeometry* polygon, double tolerance, int* totalPoints = nullptr,
                                   int* rings = nullptr);

}  // namespace geometry
