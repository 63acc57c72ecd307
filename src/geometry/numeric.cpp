/*
 * Computes the products, distances, roundings and point tests that geometry code builds on, as
 * free functions. Several measures come in 64-bit integer, float and double form, and the forms
 * can differ in their last units, so swapping one for another can change results. Single-precision
 * distances end in fastSqrt, double ones in sqrtDouble. The two lookup tables are built on first
 * use inside the functions that read them and stay constant afterwards.
 */
#include "geometry/numeric.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace geometry {

namespace {

// Each entry serves one pattern of the exponent's lowest bit and the top 7 mantissa bits. Taking
// the root at the middle of the mantissa step spreads the error to both sides.
std::array<uint32_t, 256> makeSqrtTable() {
    std::array<uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int k = i & 127;
        // The exponent bias, 127, is odd, so a clear lowest bit means an odd true exponent:
        // entries 0 to 127 cover values in [2, 4), the rest [1, 2).
        const int e = i < 128 ? 1 : 0;
        const float m = std::ldexp(1.0f + (static_cast<float>(k) + 0.5f) / 128.0f, e);
        const uint32_t root = std::bit_cast<uint32_t>(static_cast<float>(std::sqrt(static_cast<double>(m))));
        // This must match the shift and mask in fastSqrt, which adds the same field back; the
        // entry holds the root's mantissa and the bias correction.
        const uint32_t half = (std::bit_cast<uint32_t>(m) >> 1) & 0x3F800000u;
        table[i] = root - half;
    }
    return table;
}

std::array<uint8_t, 101> makeAcosTable() {
    std::array<uint8_t, 101> table{};
    for (int i = 0; i <= 100; ++i) {
        // The angle falls as i grows: 0 gives 90, 25 gives 60, 50 gives 45 and 100 gives 0, so a
        // byte is wide enough.
        const double deg = std::acos(std::sqrt(i / 100.0)) * 57.29577951308232;
        table[i] = static_cast<uint8_t>(std::lround(deg));
    }
    return table;
}

}  // namespace

float fastSqrt(float v) {
    static const std::array<uint32_t, 256> table = makeSqrtTable();
    const uint32_t b = std::bit_cast<uint32_t>(v);
    // For 4.0 the masked shift gives 0x20000000 and the index is 128; adding that entry yields
    // about 2.004.
    const uint32_t r = ((b >> 1) & 0x3F800000u) + table[(b >> 16) & 0xFFu];
    return std::bit_cast<float>(r);
}

int32_t roundFloatToInt(float x) {
    constexpr float kMagic = 12582912.0f;
    // The volatile store forces the sum into a float, so extra precision or a simplified addition
    // cannot skip the rounding.
    const volatile float sum = x + kMagic;
    return static_cast<int32_t>(std::bit_cast<uint32_t>(static_cast<float>(sum)) - std::bit_cast<uint32_t>(kMagic));
}

// i must lie in 0 to 100; acosDegreesFromSquare clamps before it calls.
uint8_t acosTableEntry(int i) {
    static const std::array<uint8_t, 101> table = makeAcosTable();
    return table[static_cast<size_t>(i)];
}

int acosDegreesFromSquare(float s) {
    const float scaled = s * 100.0f;
    int i = roundFloatToInt(scaled);
    if (i > 100) i = 100;
    if (i < 0) i = 0;
    return acosTableEntry(i);
}

int64_t crossProduct64(int64_t a, int64_t b, int64_t c, int64_t d) {
    // Products wrap modulo 2^64 as the contract says; done unsigned to keep that defined.
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(d) -
                                static_cast<uint64_t>(b) * static_cast<uint64_t>(c));
}

// Positive when q lies left of the direction from (ox, oy) to p, y up: origin (0, 0), p (1, 0) and
// q (0, 1) give 1. The 64-bit origin widens the subtractions.
int64_t orientation64(int64_t ox, int64_t oy, const CPPOINT& p, const CPPOINT& q) {
    return crossProduct64(p.x - ox, p.y - oy, q.x - ox, q.y - oy);
}

float crossProductF(float a, float b, float c, float d) {
    const float ad = a * d;
    const float bc = b * c;
    return ad - bc;
}

// Coordinates become floats before the subtraction, so beyond 2^24 their low units may already be
// rounded; squaredDistanceF subtracts first.
float orientationF(float ox, float oy, const CPPOINT& p, const CPPOINT& q) {
    return crossProductF(static_cast<float>(p.x) - ox, static_cast<float>(p.y) - oy, static_cast<float>(q.x) - ox,
                         static_cast<float>(q.y) - oy);
}

double crossProductD(double a, double b, double c, double d) { return a * d - b * c; }

double orientationD(double ox, double oy, const CPPOINT& p, const CPPOINT& q) {
    return crossProductD(p.x - ox, p.y - oy, q.x - ox, q.y - oy);
}

int64_t dotProduct64(int64_t a, int64_t b, int64_t c, int64_t d) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(c) +
                                static_cast<uint64_t>(b) * static_cast<uint64_t>(d));
}

float dotProductF(float a, float b, float c, float d) {
    const float ac = a * c;
    const float bd = b * d;
    return ac + bd;
}

double dotProductD(double a, double b, double c, double d) { return a * c + b * d; }

int64_t squaredDistance64(const CPPOINT& p, const CPPOINT& q) {
    // Differences are formed in 64 bits: at the ends of the coordinate range a
    // 32-bit difference would overflow.
    const int64_t dx = static_cast<int64_t>(q.x) - p.x;
    const int64_t dy = static_cast<int64_t>(q.y) - p.y;
    return static_cast<int64_t>(static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy));
}

float squaredDistanceF(const CPPOINT& p, const CPPOINT& q) {
    const float dx = static_cast<float>(static_cast<int64_t>(q.x) - p.x);
    const float dy = static_cast<float>(static_cast<int64_t>(q.y) - p.y);
    return squaredLength(dx, dy);
}

double squaredDistanceD(const CPPOINT& p, const CPPOINT& q) {
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    return dx * dx + dy * dy;
}

float distanceF(const CPPOINT& p, const CPPOINT& q) { return fastSqrt(squaredDistanceF(p, q)); }
double distanceD(const CPPOINT& p, const CPPOINT& q) { return sqrtDouble(squaredDistanceD(p, q)); }
double sqrtDouble(double x) { return std::sqrt(x); }

// Projects p onto the segment and measures to the foot. For a (0, 0), b (5, 5), p (5, 0), t is 25
// of 50, the foot (2.5, 2.5) is cut to (2, 2) and the result is 13, not 12.5.
int64_t segmentDistanceSquared64(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, int64_t dx, int64_t dy,
                                 int64_t lengthSquared) {
    const int64_t ex = static_cast<int64_t>(p.x) - a.x;
    const int64_t ey = static_cast<int64_t>(p.y) - a.y;
    if (lengthSquared == 0) return ex * ex + ey * ey;
    const int64_t t = ex * dx + ey * dy;
    // Comparing t with 0 and lengthSquared picks an end point without dividing.
    if (t <= 0) return ex * ex + ey * ey;
    if (t >= lengthSquared) return squaredDistance64(p, b);
    const float u = static_cast<float>(static_cast<double>(t) / static_cast<double>(lengthSquared));
    const int64_t fx = static_cast<int64_t>(static_cast<double>(dx) * u);
    const int64_t fy = static_cast<int64_t>(static_cast<double>(dy) * u);
    const int64_t rx = fx - ex;
    const int64_t ry = fy - ey;
    return rx * rx + ry * ry;
}

// Follows the same steps as segmentDistanceSquared64 but keeps the foot fractional, so that
// example gives 12.5.
float segmentDistanceSquaredF(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b, float dx, float dy,
                              float lengthSquared) {
    const float ex = static_cast<float>(static_cast<int64_t>(p.x) - a.x);
    const float ey = static_cast<float>(static_cast<int64_t>(p.y) - a.y);
    if (lengthSquared == 0.0f) return squaredLength(ex, ey);
    const float t = dotProductF(ex, ey, dx, dy);
    if (t <= 0.0f) return squaredLength(ex, ey);
    if (t >= lengthSquared) return squaredDistanceF(p, b);
    const float u = t / lengthSquared;
    const float rx = dx * u - ex;
    const float ry = dy * u - ey;
    return squaredLength(rx, ry);
}

// The comparisons are strict, so a point on an edge counts as inside. A corner region combines one
// vertical and one horizontal code.
int pointOutcode(const CPPOINT& p, const SPMinMaxRect& r) {
    int code = p.y > r.maxY ? kOutAbove : (p.y < r.minY ? kOutBelow : 0);
    if (p.x > r.maxX)
        code |= kOutRight;
    else if (p.x < r.minX)
        code |= kOutLeft;
    return code;
}

int pointOutcodeRect(const CPPOINT& p, const SPEdgeRect& r) { return outcode(p, r); }

int crossesRayLeft64(const CPPOINT& p, const CPPOINT& a, const CPPOINT& b) {
    if (a.y == b.y) return 0;
    const int32_t lo = a.y < b.y ? a.y : b.y;
    const int32_t hi = a.y < b.y ? b.y : a.y;
    // With the upper end excluded, a vertex at p's height where the line keeps rising counts for
    // one of its two edges, which keeps the parity right.
    if (p.y < lo || p.y >= hi) return 0;
    if (p.x >= a.x && p.x >= b.x) return 1;
    if (p.x < a.x && p.x < b.x) return 0;
    const int64_t l = (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(p.y) - a.y);
    const int64_t m = (static_cast<int64_t>(b.y) - a.y) * (static_cast<int64_t>(p.x) - a.x);
    // Compares p.x with the edge's x at p's height, multiplied out to avoid division; a falling
    // edge has a negative factor, so the test flips. Edge (0, 0) to (10, 10) with p (7, 5)
    // compares 70 with 50 and gives 1.
    return b.y > a.y ? (m > l ? 1 : 0) : (l > m ? 1 : 0);
}

// Takes p last, unlike crossesRayLeft64. An end at p's height passes the height test for both
// edges that share it.
int crossesRayLeftD(const CPPOINT& a, const CPPOINT& b, const CPPOINT& p) {
    if ((p.y < a.y && p.y < b.y) || (p.y > a.y && p.y > b.y)) return 0;
    if (a.x < p.x && b.x < p.x) return 1;
    if (p.x >= a.x || p.x >= b.x) {
        if (a.y == b.y) return 0;  // a level edge at the ray's height with an end at or right of p
        const double at = a.x + (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) /
                                    (static_cast<double>(b.y) - a.y);
        return p.x > at ? 1 : 0;
    }
    return 0;
}

// Halves go up, toward positive infinity: with exponent 2, 250 gives 300 and -250 gives -200.
float roundToPowerOfTen(float value, float exponent) {
    const float c = powFloat(10.0f, exponent);
    const float q = value / c;
    return c * std::floor(q + 0.5f);
}

float powFloat(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// The arrays must not overlap, since early writes would replace points still to be read.
void reversePoints(CPPOINT* out, const CPPOINT* in, int n) {
    for (int i = 0; i < n; ++i) out[i] = in[n - 1 - i];
}

// Keeps the order of the points. out may be the same array as in, because the write position never
// passes the read position.
int compactFlaggedPoints(CPPOINT* out, const CPPOINT* in, int n, const uint8_t* flags) {
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (flags[i] != 0) out[count++] = in[i];
    return count;
}

int fitsInSize(const CPPOINT* points, int n, int size) {
    if (n <= 0) return 1;
    int64_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < n; ++i) {
        if (points[i].x < minX) minX = points[i].x;
        if (points[i].x > maxX) maxX = points[i].x;
        if (points[i].y < minY) minY = points[i].y;
        if (points[i].y > maxY) maxY = points[i].y;
        // Extents can only grow, so the first excess settles the answer.
        if (maxX - minX > size || maxY - minY > size) return 0;
    }
    return 1;
}

// Tests a square, not a circle: offsets of (3, 3) pass a tolerance of 3.
bool isWithin(const CPPOINT& p, const CPPOINT& q, int tolerance) {
    return std::llabs(static_cast<int64_t>(p.x) - q.x) <= tolerance &&
           std::llabs(static_cast<int64_t>(p.y) - q.y) <= tolerance;
}

}  // namespace geometry
