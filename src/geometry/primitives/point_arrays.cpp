/*
 * Tests integer points, segments, polylines and rings against rectangles and each other, and
 * copies point arrays while dropping repeated neighbours. The geometric tests are templates run
 * with a wide integer, float or double, so the forms share one rule and differ in rounding.
 * Rectangle tests on lines first compare the outcodes of both ends and compute cross products only
 * when these leave the answer open. Arrays of several parts are stored back to back, and the
 * functions that look at single parts find each one by adding up the counts before it.
 */
#include "geometry/primitives/point_arrays.h"

#include <cmath>

#include "base/coords/d_point.h"
#include "geometry/numeric.h"
#include "geometry/primitives/arithmetic.h"

namespace geometry {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using detail::cross;
using detail::diff;
using detail::dot;

// The order is minX, minY, maxX, maxY, so bottom comes before top; the edge form below uses left,
// top, right, bottom. Fractions are cut, so a right side of 10.7 becomes 10.
SPMinMaxRect toMinMaxRect(const base::SPDRect& rect) {
    return {truncToInt(rect.left), truncToInt(rect.bottom), truncToInt(rect.right), truncToInt(rect.top)};
}

SPEdgeRect toEdgeRect(const base::SPDRect& rect) {
    return {truncToInt(rect.left), truncToInt(rect.top), truncToInt(rect.right), truncToInt(rect.bottom)};
}

// Grows the rectangle outward to whole units, so that a later cut to integers takes nothing off
// it. A left side of -0.5 becomes -1, where cutting the fraction directly would give 0.
base::SPDRect wholeUnitsAround(const base::SPDRect& rect) {
    base::SPDRect whole;
    whole.set(std::floor(rect.left), std::ceil(rect.top), std::ceil(rect.right), std::floor(rect.bottom));
    return whole;
}

namespace {

template <class T>
int segmentInRect(const CPPOINT& a, int ca, const CPPOINT& b, int cb, const SPMinMaxRect& r) {
    // A shared bit means both ends lie beyond the same side, so the segment cannot reach the
    // rectangle. This also lets the corner test below treat the segment as a full line: b is never
    // beyond a side that a is beyond.
    if ((ca & cb) != 0) return 0;
    if (ca == 0 || cb == 0) return 1;
    if (ca + cb == 12 || ca + cb == 3) return 1;
    const CPPOINT lt{r.minX, r.maxY}, rt{r.maxX, r.maxY}, lb{r.minX, r.minY}, rb{r.maxX, r.minY};
    // Two corners chosen by A's position; the segment passes between them when the
    // cross products at the corners have the signs below (0 counts as either).
    const CPPOINT* k1 = nullptr;
    const CPPOINT* k2 = nullptr;
    bool firstNonPositive = true;
    // The two corners are the outermost ones of the rectangle as seen from a, and the line meets
    // the rectangle when it passes between them. firstNonPositive records which way round the pair
    // is listed.
    switch (ca) {
    case kOutAbove:
        k1 = &lt;
        k2 = &rt;
        break;
    case kOutAbove + kOutRight:
        k1 = &lt;
        k2 = &rb;
        break;
    case kOutAbove + kOutLeft:
        k1 = &lb;
        k2 = &rt;
        break;
    case kOutBelow:
        k1 = &lb;
        k2 = &rb;
        firstNonPositive = false;
        break;
    case kOutBelow + kOutRight:
        k1 = &lb;
        k2 = &rt;
        firstNonPositive = false;
        break;
    case kOutBelow + kOutLeft:
        k1 = &lt;
        k2 = &rb;
        firstNonPositive = false;
        break;
    case kOutRight:
        k1 = &rt;
        k2 = &rb;
        break;
    case kOutLeft:
        k1 = &lt;
        k2 = &lb;
        firstNonPositive = false;
        break;
    default:
        return 0;
    }
    const T c1 = cross<T>(*k1, a, b);
    const T c2 = cross<T>(*k2, a, b);
    // Zero is accepted, so touching a corner counts. With a rectangle from 0 to 10, (5,15)-(15,5)
    // touches (10,10) and gives 1, while (5,16)-(16,5) passes outside that corner and gives 0.
    if (firstNonPositive) return (c1 <= T(0) && c2 >= T(0)) ? 1 : 0;
    return (c1 >= T(0) && c2 <= T(0)) ? 1 : 0;
}

// Only segments count: a single point gives 0 even inside the rectangle, and so does a ring that
// surrounds it without touching. Each vertex code is carried over to the next segment, so it is
// computed once.
template <class T>
int polylineInRect(const CPPOINT* points, int count, const SPMinMaxRect& r) {
    if (count < 2) return 0;
    int prev = outcode(points[0], r);
    for (int i = 1; i < count; ++i) {
        const int code = outcode(points[i], r);
        if (segmentInRect<T>(points[i - 1], prev, points[i], code, r)) return 1;
        prev = code;
    }
    return 0;
}

// u x v with u = A - B's origin, as the crossing rule words it.
template <class T>
T crossVec(const CPPOINT& u1, const CPPOINT& u0, const CPPOINT& v1, const CPPOINT& v0) {
    const T l = diff<T>(u1.x, u0.x) * diff<T>(v1.y, v0.y);
    const T r = diff<T>(u1.y, u0.y) * diff<T>(v1.x, v0.x);
    return l - r;
}

template <class T>
T dotVec(const CPPOINT& u1, const CPPOINT& u0, const CPPOINT& v1, const CPPOINT& v0) {
    const T l = diff<T>(u1.x, u0.x) * diff<T>(v1.x, v0.x);
    const T r = diff<T>(u1.y, u0.y) * diff<T>(v1.y, v0.y);
    return l + r;
}

template <class T>
bool opposite(T a, T b) {
    return (a > T(0) && b < T(0)) || (a < T(0) && b > T(0));
}

// The segments p-q and r-s cross when the four-sided figure p, r, q, s turns the same way at every
// corner. For (0,0)-(10,10) and (10,0)-(0,10) all four cross products are 100, so the result is 1;
// two opposite signs in a row end the test early.
template <class T>
int crossSegments(const CPPOINT& p, const CPPOINT& q, const CPPOINT& r, const CPPOINT& s) {
    const T c1 = crossVec<T>(r, p, s, p);
    // A zero product puts this corner on the line through its two neighbours. The dot product is
    // then zero or negative exactly when the corner lies between them or on one of them, and that
    // decides the result at once.
    if (c1 == T(0)) return dotVec<T>(r, p, s, p) <= T(0) ? 1 : 0;
    const T c2 = crossVec<T>(r, q, r, p);
    if (c2 == T(0)) return dotVec<T>(r, q, r, p) <= T(0) ? 1 : 0;
    if (opposite(c1, c2)) return 0;
    const T c3 = crossVec<T>(s, q, r, q);
    if (c3 == T(0)) return dotVec<T>(s, q, r, q) <= T(0) ? 1 : 0;
    if (opposite(c2, c3)) return 0;
    const T c4 = crossVec<T>(s, p, s, q);
    if (c4 == T(0)) return dotVec<T>(s, p, s, q) <= T(0) ? 1 : 0;
    return opposite(c3, c4) ? 0 : 1;
}

// Excess beyond the rectangle on each side, and the corner test.
template <class T>
int nearRect(const CPPOINT& p, T n, T d2, const SPMinMaxRect& r) {
    const T above = diff<T>(p.y, r.maxY);
    const T below = diff<T>(r.minY, p.y);
    const T right = diff<T>(p.x, r.maxX);
    const T left = diff<T>(r.minX, p.x);
    // Quick rejection by side; n is the reach straight out from an edge, and d2 below is the
    // squared reach around a corner.
    if (above > n || below > n || right > n || left > n) return 0;
    const T ey = above > T(0) ? above : (below > T(0) ? below : T(0));
    const T ex = right > T(0) ? right : (left > T(0) ? left : T(0));
    // Only a point beyond two sides at once is measured to the corner. For a rectangle from 0 to
    // 10 and distance 5, (13,14) gives 9 + 16 = 25 and is near, while (14,14) gives 32 and is not,
    // although each excess is below 5.
    if (ey > T(0) && ex > T(0)) {
        const T sum = ex * ex + ey * ey;
        return sum <= d2 ? 1 : 0;
    }
    return 1;
}

}  // namespace

// ca and cb must be the outcodes of a and b for this same rectangle; they are used as given and
// not checked.
int isSegmentInRectI(const CPPOINT& a, int ca, const CPPOINT& b, int cb, const SPMinMaxRect& r) {
    return segmentInRect<detail::Wide>(a, ca, b, cb, r);
}
int isSegmentInRectF(const CPPOINT& a, int ca, const CPPOINT& b, int cb, const SPMinMaxRect& r) {
    return segmentInRect<float>(a, ca, b, cb, r);
}
int isSegmentInRect(const CPPOINT& a, int ca, const CPPOINT& b, int cb, const SPMinMaxRect& r) {
    return segmentInRect<double>(a, ca, b, cb, r);
}

int isPolylineInRectI(const CPPOINT* p, int n, const SPMinMaxRect& r) { return polylineInRect<detail::Wide>(p, n, r); }
int isPolylineInRectF(const CPPOINT* p, int n, const SPMinMaxRect& r) { return polylineInRect<float>(p, n, r); }
int isPolylineInRect(const CPPOINT* p, int n, const SPMinMaxRect& r) { return polylineInRect<double>(p, n, r); }

int segmentsCrossI(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2) {
    return crossSegments<detail::Wide>(a1, a2, b1, b2);
}
int segmentsCrossF(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2) {
    return crossSegments<float>(a1, a2, b1, b2);
}
int segmentsCross(const CPPOINT& a1, const CPPOINT& a2, const CPPOINT& b1, const CPPOINT& b2) {
    return crossSegments<double>(a1, a2, b1, b2);
}

int isPointNearRectI(const CPPOINT& p, float distance, const SPMinMaxRect& r) {
    const detail::Wide n = roundFloatToInt(distance);
    // The square is taken from the unrounded distance, in double, and then cut to a whole number.
    // A distance of 2.6 thus reaches 3 units from an edge, while the squared limit at a corner is
    // 6.
    const detail::Wide d2 = static_cast<int64_t>(static_cast<double>(distance) * distance);
    return nearRect<detail::Wide>(p, n, d2, r);
}
int isPointNearRectF(const CPPOINT& p, float distance, const SPMinMaxRect& r) {
    const float n = static_cast<float>(roundFloatToInt(distance));
    const float d2 = distance * distance;
    return nearRect<float>(p, n, d2, r);
}
int isPointNearRect(const CPPOINT& p, double distance, const SPMinMaxRect& r) {
    return nearRect<double>(p, distance, distance * distance, r);
}

// Counts the edges crossed by a ray running left from p; an odd count means inside. The counter
// may wrap at 256 without harm, since that is an even number. The ring must end with its first
// point, or the closing edge is missed.
int isPointInRing(const CPPOINT& p, const CPPOINT* ring, int count) {
    uint8_t crossings = 0;
    for (int i = 1; i < count; ++i) {
        const CPPOINT& a = ring[i - 1];
        const CPPOINT& b = ring[i];
        if (a.y == b.y) continue;
        // A vertex at the height of p counts as below it, so two edges that pass through the ray
        // at a shared vertex are counted once, not twice.
        if (a.y <= p.y && b.y <= p.y) continue;
        if (a.y > p.y && b.y > p.y) continue;
        bool counts = false;
        // An upright edge at the x of p counts as crossed, so points on the border do not all give
        // the same answer. In a square from 0 to 10, (0,5) is inside with one crossing and (10,5)
        // is outside with two.
        if (a.x <= p.x && b.x <= p.x) {
            counts = true;
        } else if (!(a.x > p.x && b.x > p.x)) {
            using detail::Wide;
            const Wide dx = diff<Wide>(b.x, a.x), dy = diff<Wide>(b.y, a.y);
            const Wide px = diff<Wide>(p.x, a.x), py = diff<Wide>(p.y, a.y);
            // Compares the edge's x at the height of p with p.x, multiplied by dy to avoid a
            // division, so the comparison turns round when dy is negative. For the edge
            // (0,0)-(10,10) and p = (7,5), 50 < 70 counts as a crossing.
            counts = dy > 0 ? dx * py < px * dy : dx * py > px * dy;
        }
        if (counts) ++crossings;
    }
    return crossings & 1;
}

int isPointInRingD(const CPPOINT* ring, int count, const CPPOINT& p) {
    uint8_t crossings = 0;
    for (int i = 1; i < count; ++i)
        if (crossesRayLeftD(ring[i - 1], ring[i], p)) ++crossings;
    return crossings & 1;
}

// Drops only repeats that follow each other, so A, B, A stays whole. If one point remains it is
// written twice, so dst needs room for two points even when n is 1; the result 1 marks this case
// and the empty one.
int removeDuplicatePoints(const CPPOINT* src, int n, CPPOINT* dst, int* outCount) {
    int count = 0;
    if (n >= 1) {
        dst[count++] = src[0];
        for (int i = 1; i < n; ++i)
            if (!(src[i] == dst[count - 1])) dst[count++] = src[i];
    }
    if (count <= 1) {
        if (count == 1) dst[1] = dst[0];
        *outCount = count == 1 ? 2 : 0;
        return 1;
    }
    *outCount = count;
    return 0;
}

// A single point is copied once and reported as E_FAIL, not doubled. Two or more equal points
// become a pair and still give S_OK, because the result of the call below is not used.
HRESULT copyWithoutDuplicates(const CPPOINT* src, int n, CPPOINT* dst, int* outCount) {
    if (n < 2) {
        if (n == 1) dst[0] = src[0];
        *outCount = n < 0 ? 0 : n;
        return E_FAIL;
    }
    removeDuplicatePoints(src, n, dst, outCount);
    return S_OK;
}

HRESULT removeDuplicatePointsInPlace(CPPOINT* points, int* count) {
    const int n = *count;
    if (n <= 1) return E_FAIL;
    int kept = 1;
    for (int i = 1; i < n; ++i)
        if (!(points[i] == points[kept - 1])) points[kept++] = points[i];
    // All points were equal. The array held at least two on entry, so writing points[1] stays
    // within it; the caller gets E_FAIL together with a usable pair.
    if (kept < 2) {
        points[1] = points[0];
        *count = 2;
        return E_FAIL;
    }
    *count = kept;
    return S_OK;
}

namespace {

HRESULT multiCopy(const CPPOINT* src, const int* partCounts, int parts, CPPOINT* dst, int* dstCounts, int* outPoints,
                  int* outParts, bool dropShortParts) {
    int total = 0, kept = 0, offset = 0;
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        const HRESULT hr = copyWithoutDuplicates(src + offset, partCounts[part], dst + total, &count);
        // The source offset must move before a part can be skipped, while the output position
        // moves only for kept parts, so the next part overwrites a dropped one. Counts 3, 1, 2
        // without repeats give counts 3, 2, with the last part read from index 4 and written at
        // index 3.
        offset += partCounts[part];
        if (base::failed(hr) && dropShortParts) continue;
        dstCounts[kept++] = count;
        total += count;
    }
    *outPoints = total;
    *outParts = kept;
    return (dropShortParts && kept == 0) ? E_FAIL : S_OK;
}

}  // namespace

// Parts of fewer than two points are left out, so part numbers can shift; the result is E_FAIL
// when no part remains. The copying form below keeps such parts, and with them the numbering.
HRESULT removeDuplicatePointsMulti(const CPPOINT* src, const int* partCounts, int, int parts, CPPOINT* dst,
                                   int* dstCounts, int* outPoints, int* outParts) {
    return multiCopy(src, partCounts, parts, dst, dstCounts, outPoints, outParts, true);
}

HRESULT copyWithoutDuplicatesMulti(const CPPOINT* src, const int* partCounts, int, int parts, CPPOINT* dst,
                                   int* dstCounts, int* outPoints, int* outParts) {
    return multiCopy(src, partCounts, parts, dst, dstCounts, outPoints, outParts, false);
}

int hasDuplicatePoints(const CPPOINT* points, int count) {
    for (int i = 1; i < count; ++i)
        if (points[i] == points[i - 1]) return 1;
    return 0;
}

// Each part is checked by itself, so a part starting at the point where the previous one ended is
// not a duplicate.
int hasDuplicatePointsMulti(const CPPOINT* points, const int* partCounts, int, int parts) {
    int offset = 0;
    for (int part = 0; part < parts; ++part) {
        if (hasDuplicatePoints(points + offset, partCounts[part])) return 1;
        offset += partCounts[part];
    }
    return 0;
}

// box[0] holds the smallest and box[1] the largest coordinates. Points outside are moved onto the
// border rather than cut off, so the count stays the same and neighbours can become equal.
int clampPoints(CPPOINT* points, int count, const CPPOINT* box) {
    for (int i = 0; i < count; ++i) {
        CPPOINT& p = points[i];
        if (p.x < box[0].x) p.x = box[0].x;
        if (p.x > box[1].x) p.x = box[1].x;
        if (p.y < box[0].y) p.y = box[0].y;
        if (p.y > box[1].y) p.y = box[1].y;
    }
    return count;
}

HRESULT getPointsBounds(const CPPOINT* points, int count, CPPOINT* outMin, CPPOINT* outMax) {
    if (count <= 0) return E_FAIL;  // no point to start from
    CPPOINT lo = points[0], hi = points[0];
    for (int i = 1; i < count; ++i) {
        if (points[i].x < lo.x) lo.x = points[i].x;
        if (points[i].y < lo.y) lo.y = points[i].y;
        if (points[i].x > hi.x) hi.x = points[i].x;
        if (points[i].y > hi.y) hi.y = points[i].y;
    }
    *outMin = lo;
    *outMax = hi;
    return S_OK;
}

// Checks width and height separately, not the diagonal, and stops at the first point that exceeds
// the limit. The differences are taken in double because subtracting two distant int32_t values
// could overflow.
int isWithinExtent(const CPPOINT* points, int count, double limit) {
    if (count <= 0) return 1;
    int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 0; i < count; ++i) {
        if (points[i].x < minX) minX = points[i].x;
        if (points[i].x > maxX) maxX = points[i].x;
        if (static_cast<double>(maxX) - minX > limit) return 0;
        if (points[i].y < minY) minY = points[i].y;
        if (points[i].y > maxY) maxY = points[i].y;
        if (static_cast<double>(maxY) - minY > limit) return 0;
    }
    return 1;
}

// Looks at vertices only: a line that crosses the rectangle without a vertex in it gives 0 here,
// but 1 from the polyline test.
int hasPointInRect(const CPPOINT* points, int count, const base::SPDRect& rect) {
    const SPEdgeRect r = toEdgeRect(rect);
    for (int i = 0; i < count; ++i)
        if (outcode(points[i], r) == 0) return 1;
    return 0;
}

void copyPoints(const CPPOINT* src, int count, CPPOINT* dst, int* outCount) {
    for (int i = 0; i < count; ++i) dst[i] = src[i];
    *outCount = count;
}

// points must equal the sum of srcCounts; the two arrays are copied independently and this is not
// checked.
void copyPointsAndCounts(const CPPOINT* srcPoints, const int* srcCounts, int points, int parts, CPPOINT* dstPoints,
                         int* dstCounts, int* outPoints, int* outParts) {
    for (int i = 0; i < points; ++i) dstPoints[i] = srcPoints[i];
    for (int i = 0; i < parts; ++i) dstCounts[i] = srcCounts[i];
    *outPoints = points;
    *outParts = parts;
}

}  // namespace geometry
