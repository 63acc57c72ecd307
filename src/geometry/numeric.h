#pragma once

// Numeric helpers shared by the point-array algorithms, the geometry classes and
// their callers: exact 64-bit products, single- and double-precision variants,
// the table-driven square root and arc cosine, rounding and small point tests.
// Which precision a caller uses is part of its own contract.

#include <cstdint>

#include "geometry/primitives/point_types.h"

namespace geometry {

/// Approximate single-precision square root: the exponent is halved and the
/// mantissa looked up in a 256-entry table; within about 0.2 % of the true root.
/// Zero gives a tiny positive value; negative and non-normal inputs are outside its use.
float fastSqrt(float v);
/// x * x + y * y in single precision.
inline float squaredLength(float x, float y) {
    const float a = x * x;
    const float b = y * y;
    return a + b;
}

/// Rounds to the nearest integer, halves to even, in single precision (exact for |x| < 2^22).
int32_t roundFloatToInt(float x);
/// The angle in whole degrees (0 to 90) whose squared cosine is s, from a 101-entry table.
int acosDegreesFromSquare(float s);
/// The table itself: entry i is round(acos(sqrt(i / 100))) in degrees.
uint8_t acosTableEntry(int i);

int64_t crossProduct64(int64_t a, int64_t b, int64_t c, int64_t d);
int64_t orientation64(int64_t ox, int64_t oy, const CPPOINT& p, const CPPOINT& q);
float crossProductF(float a, float b, float c, float d);
float orientationF(float ox, float oy, const CPPOINT& p, const CPPOINT& q);
double crossProductD(double a, double b, double c, double d);
double orientationD(double ox, double oy, const CPPOINT& p, const CPPOINT& q);
int64_t dotProduct64(int64_t a, int64_t b, int64_t c, int64_t d);
float dotProductF(float a, float b, float c, float d);
double dotProductD(double a, double b, double c, double d);

int64_t squaredDistance64(const CPPOINT& p, const CPPOINT& q);
float squaredDistanceF(const CPPOINT& p, const CPPOINT& q);
double squaredDistanceD(const CPPOINT& p, const CPPOINT& q);
float distanceF(const CPPOINT& p, const CPPOINT& q);
double distanceD(const CPPOINT& p, const CPPOINT& q);
double sqrtDouble(double x);

/// Squared distance from p to the segment a-b whose vector (dx, dy) and squared
/// length the caller gives; the foot offset is truncated to whole units.
int64_t segmentDistanceSquared64(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, int64_t dx, int64_t dy,
                                 int64_t lengthSquared);
float segmentDistanceSquaredF(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, float dx, float dy,
                              float lengthSquared);

/// Position code of p against a rectangle read as (left, smallest y, right, largest y).
int pointOutcode(const CPPOINT& p, const SPMinMaxRect& r);
/// Position code of p against a rectangle read as (left, largest y, right, smallest y).
int pointOutcodeRect(const CPPOINT& p, const SPEdgeRect& r);

/// One edge of the crossing-parity rule, exact: 1 when the edge a-b crosses the
/// ray from p toward smaller x (lower end included, upper excluded).
int crossesRayLeft64(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b);
/// The same in double precision with closed height ranges.
int crossesRayLeftD(const CPPOINT& a, const CPPOINT& b, const CPPOINT& p);

inline double intToDouble(int x) { return static_cast<double>(x); }
/// value rounded to a multiple of 10^exponent, in single precision.
float roundToPowerOfTen(float value, float exponent);
inline float absFloat(float x) { return x < 0.0f ? -x : x; }
float powFloat(float base, float exponent);

void reversePoints(CPPOINT* out, const CPPOINT* in, int n);
int compactFlaggedPoints(CPPOINT* out, const CPPOINT* in, int n, const uint8_t* flags);
/// 1 when the x and y extents of the points are both at most size.
int fitsInSize(const CPPOINT* points, int n, int size);
bool isWithin(const CPPOINT& p, const CPPOINT& q, int tolerance);
inline bool isNearPoint(const CPPOINT& p, const CPPOINT& q) { return isWithin(p, q, 1); }

/// Truncation toward zero, saturating at the ends of the range (base's).
using base::truncToInt;

}  // namespace geometry
