/*
 * Thins integer point arrays in several ways and writes the surviving points, in source order, to
 * the caller's array without checking its size. The methods differ in how they pick points: a
 * corridor followed until a point leaves it, a range split at an outlying point, or a forward pass
 * against a chord. The multi-part forms wrap one of these and pack the kept parts through a
 * running total. The last two functions apply the fixed-point simplifier to polyline and polygon
 * objects by way of a shared scratch buffer.
 */
#include "geometry/primitives/simplify.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "geometry/numeric.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/point_arrays.h"

namespace geometry {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

// Fallback for parts too short to thin; a negative n copies nothing and reports 0.
void copyAll(const CPPOINT* src, int n, CPPOINT* dst, int* outCount) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
    *outCount = n < 0 ? 0 : n;
}

// A float holds whole numbers exactly up to 16,777,216, so larger coordinates may be rounded:
// 16,777,217 becomes 16,777,216.
inline float f(int32_t v) { return static_cast<float>(v); }

// The corridor: a line from the anchor, the squared tolerance scaled by the
// corridor's squared length, and the point of the corridor farthest from the anchor.
struct Corridor {
    // g is the limit for the squared cross product and h its constant term. e starts as the
    // squared length, but simplifyPolyline raises it as the corridor reaches farther, while g
    // stays tied to the first direction.
    float dx = 0, dy = 0, e = 0, g = 0, h = 0;
    CPPOINT far{};

    // Prepares a distance test without division or root: the squared cross product may not exceed
    // the squared length times t. With a at (0,0), toward at (10,0) and t = 4, e is 100 and g is
    // 400; a point 2 units off the line gives 20 * 20 = 400 and passes, one 3 units off gives 900
    // and fails.
    void start(const CPPOINT& a, const CPPOINT& toward, float t) {
        dx = f(a.x) - f(toward.x);
        dy = f(a.y) - f(toward.y);
        e = squaredLength(dx, dy);
        g = e * t;
        const float l = f(a.y) * dx;
        const float r = f(a.x) * dy;
        h = l - r;
        far = toward;
    }
};

// Whether a part's extents in x or y exceed the limit (integers).
bool exceedsExtent(const CPPOINT* pts, int n, int limit) {
    // An empty part does not exceed the limit, so multiAfter drops it.
    if (n <= 0) return false;
    // Held in 64 bits because the difference of two 32-bit coordinates can overflow an int.
    int64_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        if (pts[i].x < minX) minX = pts[i].x;
        if (pts[i].x > maxX) maxX = pts[i].x;
        if (pts[i].y < minY) minY = pts[i].y;
        if (pts[i].y > maxY) maxY = pts[i].y;
    }
    return maxX - minX > limit || maxY - minY > limit;
}

// Flags the points to keep between first and last. An explicit stack keeps very
// long lines from exhausting the call stack; the flags do not depend on the order.
template <class T, class Dist, bool NearestSplit>
void flagRange(const CPPOINT* pts, int first, int last, T tol, uint8_t* flags, Dist dist) {
    std::vector<std::pair<int, int>> work{{first, last}};
    while (!work.empty()) {
        const auto [lo, hi] = work.back();
        work.pop_back();
        // Neighbours have no point between them. The splitting ends here, since a split lies
        // strictly inside its range and both halves are shorter.
        if (hi - lo < 2) continue;
        int split = -1;
        if constexpr (NearestSplit) {
            // Probes m, m+1, m-1, m+2, m-2, ...; a side that runs out of points is
            // left while the other is still probed, so no point of the range is skipped.
            const int m = (lo + hi) / 2;
            if (dist(pts[m], pts[lo], pts[hi]) > tol) split = m;
            for (int d = 1; split < 0; ++d) {
                const int up = m + d, down = m - d;
                // For lo = 0 and hi = 5 the probes are 2, 3, 1, 4; at d = 3 both sides are out of
                // the range and split stays -1.
                if (up >= hi && down <= lo) break;
                if (up < hi && dist(pts[up], pts[lo], pts[hi]) > tol)
                    split = up;
                else if (down > lo && dist(pts[down], pts[lo], pts[hi]) > tol)
                    split = down;
            }
        } else {
            T best{};
            int bestIndex = -1;
            for (int i = lo + 1; i < hi; ++i) {
                const T d = dist(pts[i], pts[lo], pts[hi]);
                // Of several equally far points the first wins.
                if (bestIndex < 0 || d > best) {
                    best = d;
                    bestIndex = i;
                }
            }
            if (bestIndex >= 0 && tol < best) split = bestIndex;
        }
        // No point is out of tolerance, so the stretch collapses to its two ends.
        if (split < 0) continue;
        flags[split] = 1;
        work.push_back({split, hi});
        work.push_back({lo, split});
    }
}

// Shared body of the flag-based simplifiers. The ends are flagged up front because flagRange marks
// only points strictly between them. With two points or fewer, flags is left untouched.
template <class T, class Dist, bool NearestSplit>
void flagSimplify(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, T tol, uint8_t* flags, Dist dist) {
    if (n <= 2) {
        copyAll(src, n, dst, outCount);
        return;
    }
    for (int i = 0; i < n; ++i) flags[i] = 0;
    flags[0] = flags[n - 1] = 1;
    flagRange<T, Dist, NearestSplit>(src, 0, n - 1, tol, flags, dist);
    *outCount = compactFlaggedPoints(dst, src, n, flags);
}

// Simplifies first and tests the extent of the result, whereas simplifyParts tests the source
// part. A rejected part has already been written at dst + total, but total does not move, so the
// next part overwrites it.
template <class Simplify>
void multiAfter(const int* partCounts, int parts, const CPPOINT* src, int* dstCounts, int* outParts, CPPOINT* dst,
                int* outPoints, int minExtent, Simplify simplify) {
    int total = 0, kept = 0, offset = 0;
    for (int part = 0; part < parts; ++part) {
        int count = 0;
        simplify(src + offset, partCounts[part], dst + total, &count, offset);
        offset += partCounts[part];
        if (!exceedsExtent(dst + total, count, minExtent)) continue;
        dstCounts[kept++] = count;
        total += count;
    }
    *outParts = kept;
    *outPoints = total;
}

// Single pass without flags: an inner point stays when it lies farther than the tolerance from the
// segment between the last kept point and the final point of the part.
template <class T, class Dist>
void sequential(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, T tol, Dist dist) {
    if (n <= 2) {
        copyAll(src, n, dst, outCount);
        return;
    }
    int count = 0;
    dst[count++] = src[0];
    CPPOINT anchor = src[0];
    for (int i = 1; i < n - 1; ++i) {
        if (dist(src[i], anchor, src[n - 1]) > tol) {
            dst[count++] = src[i];
            anchor = src[i];
        }
    }
    dst[count++] = src[n - 1];
    *outCount = count;
}

/// Simplifies every part that is not within the extent with `simplify` and
/// packs the kept parts one after another; parts within it are dropped.
template <class Simplify>
HRESULT simplifyParts(const CPPOINT* src, const int* partCounts, int parts, CPPOINT* dst, int* dstCounts,
                      int* outPoints, int* outParts, double minExtent, Simplify simplify) {
    int total = 0, kept = 0, offset = 0;
    for (int part = 0; part < parts; ++part) {
        const CPPOINT* p = src + offset;
        const int n = partCounts[part];
        // Must advance before the skip below, or a dropped part would shift the start of those
        // after it.
        offset += n;
        if (isWithinExtent(p, n, minExtent)) continue;
        int count = 0;
        base::ignoreResult(simplify(p, n, dst + total, &count),
                           "both simplifications answer S_OK for any part, a short one copied as it is");
        dstCounts[kept++] = count;
        total += count;
    }
    *outPoints = total;
    *outParts = kept;
    return S_OK;
}

}  // namespace

// Follows a corridor from an anchor through the first differing point. Later points fit while they
// lie within the tolerance of that line and either reach farther from the anchor than before or
// fall back from the farthest point by no more than the tolerance. When a point breaks out, the
// one before it is written and becomes the new anchor.
HRESULT simplifyPolyline(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, double tolerance) {
    if (n < 2) {
        copyAll(src, n, dst, outCount);
        return S_OK;
    }
    const float tf = static_cast<float>(tolerance);
    const float t = tf * tf;
    int count = 0;
    dst[count++] = src[0];
    CPPOINT a = src[0];
    // Copies of the first point are skipped, as the corridor needs a different point for its
    // direction.
    int k = 1;
    while (k < n && src[k] == a) ++k;
    // All points coincide; the result is that point twice.
    if (k == n) {
        dst[count++] = src[n - 1];
        *outCount = count;
        return S_OK;
    }
    Corridor c;
    c.start(a, src[k], t);
    for (int j = k + 1; j < n; ++j) {
        const CPPOINT& p = src[j];
        const float jl = f(p.x) * c.dy;
        const float jr = f(p.y) * c.dx;
        const float jv = (jl - jr) + c.h;
        bool breaks = true;
        if (jv * jv <= c.g) {
            const float kx = f(a.x) - f(p.x), ky = f(a.y) - f(p.y);
            const float kk = squaredLength(kx, ky);
            if (kk > c.e) {
                c.far = p;
                c.e = kk;
                breaks = false;
            } else {
                // The line has turned back towards the anchor. Within the tolerance of the
                // farthest point this is ignored; beyond it the turning point has to be kept.
                const float bx = f(p.x) - f(c.far.x), by = f(p.y) - f(c.far.y);
                breaks = squaredLength(bx, by) > t;
            }
        }
        if (!breaks) continue;
        dst[count++] = src[j - 1];
        a = src[j - 1];
        c.start(a, p, t);
    }
    dst[count++] = src[n - 1];
    *outCount = count;
    return S_OK;
}

// The unnamed argument is not needed, since the walk over partCounts finds the parts by itself.
HRESULT simplifyMultiPolyline(const CPPOINT* src, const int* partCounts, int, int parts, CPPOINT* dst, int* dstCounts,
                              int* outPoints, int* outParts, double tolerance, double minExtent) {
    return simplifyParts(src, partCounts, parts, dst, dstCounts, outPoints, outParts, minExtent,
                         [tolerance](const CPPOINT* p, int n, CPPOINT* out, int* count) {
                             return simplifyPolyline(p, n, out, count, tolerance);
                         });
}

// The last template argument picks the split: false for the farthest point, true for the outlying
// one nearest the middle.
void simplifyDouglasPeuckerF(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, float tol, uint8_t* flags) {
    flagSimplify<float, decltype(&squaredDistanceToSegmentF), false>(src, n, dst, outCount, tol, flags,
                                                                     squaredDistanceToSegmentF);
}

void simplifyDouglasPeuckerI(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, int64_t tol, uint8_t* flags) {
    flagSimplify<int64_t, decltype(&squaredDistanceToSegmentI), false>(src, n, dst, outCount, tol, flags,
                                                                       squaredDistanceToSegmentI);
}

void simplifyNearestSplitF(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, float tol, uint8_t* flags) {
    flagSimplify<float, decltype(&squaredDistanceToSegmentF), true>(src, n, dst, outCount, tol, flags,
                                                                    squaredDistanceToSegmentF);
}

void simplifyNearestSplitI(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, int64_t tol, uint8_t* flags) {
    flagSimplify<int64_t, decltype(&squaredDistanceToSegmentI), true>(src, n, dst, outCount, tol, flags,
                                                                      squaredDistanceToSegmentI);
}

void simplifyDouglasPeuckerMulti(const int* partCounts, int parts, const CPPOINT* src, int, int* dstCounts,
                                 int* outParts, CPPOINT* dst, int* outPoints, float tol, int minExtent,
                                 uint8_t* flags) {
    multiAfter(partCounts, parts, src, dstCounts, outParts, dst, outPoints, minExtent,
               [&](const CPPOINT* p, int n, CPPOINT* d, int* c, int offset) {
                   // Each part gets its own slice, so a flag has the same index as its source
                   // point.
                   simplifyDouglasPeuckerF(p, n, d, c, tol, flags + offset);
               });
}

void simplifyNearestSplitMulti(const int* partCounts, int parts, const CPPOINT* src, int, int* dstCounts, int* outParts,
                               CPPOINT* dst, int* outPoints, float tol, int minExtent, uint8_t* flags) {
    multiAfter(partCounts, parts, src, dstCounts, outParts, dst, outPoints, minExtent,
               [&](const CPPOINT* p, int n, CPPOINT* d, int* c, int offset) {
                   simplifyNearestSplitF(p, n, d, c, tol, flags + offset);
               });
}

void simplifySequentialF(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, float tol) {
    sequential(src, n, dst, outCount, tol, squaredDistanceToSegmentF);
}

void simplifySequentialI(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, int64_t tol) {
    sequential(src, n, dst, outCount, tol, squaredDistanceToSegmentI);
}

// Takes a plain distance and squares it: 3 becomes the squared tolerance 9.
void simplifySequentialByDistance(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, float distance) {
    simplifySequentialF(src, n, dst, outCount, distance * distance);
}

void simplifySequentialMulti(const int* partCounts, int parts, const CPPOINT* src, int, int* dstCounts, int* outParts,
                             CPPOINT* dst, int* outPoints, float tol, int minExtent) {
    multiAfter(partCounts, parts, src, dstCounts, outParts, dst, outPoints, minExtent,
               [&](const CPPOINT* p, int n, CPPOINT* d, int* c, int) { simplifySequentialF(p, n, d, c, tol); });
}

// Stretches a chord from the last kept point b to point i and probes points in between; when one
// is too far off, point i - 1 is kept and becomes the new b. The flags in fixed are consulted only
// when index is given as well. Entries of index for dropped points keep the caller's value.
HRESULT simplifyWithFixedPoints(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, double tolerance,
                                const int* fixed, int* index) {
    if (n <= 1) {
        copyAll(src, n, dst, outCount);
        if (n == 1 && index) index[0] = 0;
        return S_OK;
    }
    int count = 0;
    if (index) index[0] = 0;
    dst[count++] = src[0];
    int b = 0;
    const double t = tolerance * tolerance;
    for (int i = 2; i < n; ++i) {
        bool keep = false;
        if (fixed && index && fixed[i - 1] == 1) {
            keep = true;
        } else {
            // The same squared cross product test as in Corridor, but in double. For b at (0,0), i
            // at (10,0) and tolerance 2, lim is 100 * 4 = 400; a probe at (5,3) gives v = 30, and
            // 900 > 400 keeps point i - 1.
            const double dx = static_cast<double>(src[b].x) - src[i].x;
            const double dy = static_cast<double>(src[b].y) - src[i].y;
            const double e = dx * src[b].y - dy * src[b].x;
            const double lim = (dx * dx + dy * dy) * t;
            // Probes walk out from the middle: g, g-1, g+1, g-2, g+2, ...
            int g = (b + i) / 2;
            for (int l = 1; g > b && g < i; ++l) {
                const double v = dy * src[g].x - dx * src[g].y + e;
                if (v * v > lim) {
                    keep = true;
                    break;
                }
                g += (l & 1) ? -l : l;
            }
        }
        if (!keep) continue;
        if (index) index[i - 1] = count;
        dst[count++] = src[i - 1];
        b = i - 1;
    }
    if (index) index[n - 1] = count;
    dst[count++] = src[n - 1];
    *outCount = count;
    return S_OK;
}

// Runs the simplifier once per scale, each time on the output of the scale before. dst gets the
// points of the first scale, and levels is indexed by position in dst. The status tells whether
// the last point looked up was found in dst; without scales it is S_OK with a count of 0.
HRESULT simplifyLevels(const CPPOINT* src, int n, CPPOINT* dst, int* outCount, const double* scales, int scaleCount,
                       int* levels, double dotsPerInch, const int* fixed, int* index) {
    for (int i = 0; i < n; ++i) {
        dst[i] = CPPOINT{};
        levels[i] = 0;
    }
    *outCount = 0;
    // An inch is 2.54 cm, so 96 dots per inch are about 3780 dots per metre. At scale 10000 the
    // tolerance is 10000 / 3780, about 2.65, the length one dot covers.
    const double dotsPerMetre = dotsPerInch / 2.54 * 100.0;
    std::vector<CPPOINT> current(src, src + (n > 0 ? n : 0));
    std::vector<CPPOINT> next(current.size());
    int resultCount = 0;
    bool lastFound = true;
    for (int level = 0; level < scaleCount; ++level) {
        int count = 0;
        base::ignoreResult(simplifyWithFixedPoints(current.data(), static_cast<int>(current.size()), next.data(),
                                                   &count, scales[level] / dotsPerMetre, fixed, index),
                           "the simplification answers S_OK for any line, a short one copied as it is");
        if (level == 0) {
            for (int i = 0; i < count; ++i) dst[i] = next[i];
            resultCount = count;
            *outCount = count;
        }
        // Later levels keep the order of the points, so the search goes on behind the last match;
        // repeated coordinates thus match successive entries.
        int cursor = 0;
        for (int i = 0; i < count; ++i) {
            int at = cursor;
            while (at < resultCount && !(dst[at] == next[i])) ++at;
            lastFound = at < resultCount;
            if (!lastFound) continue;
            levels[at] = level;
            cursor = at + 1;
        }
        current.assign(next.begin(), next.begin() + count);
    }
    return lastFound ? S_OK : E_FAIL;
}

// Chains the parts into one line. Parts after the first skip their leading point in walking order,
// which is taken, unchecked, to repeat the end of the part before: 3 and 4 points give 6.
HRESULT joinParts(int parts, const int* reverse, const int* partCounts, const CPPOINT* const* partArrays,
                  CPPOINT* dst) {
    int count = 0;
    for (int part = 0; part < parts; ++part) {
        const int n = partCounts[part];
        for (int i = part == 0 ? 0 : 1; i < n; ++i)
            dst[count++] = reverse[part] != 0 ? partArrays[part][n - 1 - i] : partArrays[part][i];
    }
    return S_OK;
}

HRESULT simplifyMultiWithFixedPoints(const CPPOINT* src, const int* partCounts, int, int parts, CPPOINT* dst,
                                     int* dstCounts, int* outPoints, int* outParts, double tolerance,
                                     double minExtent) {
    return simplifyParts(src, partCounts, parts, dst, dstCounts, outPoints, outParts, minExtent,
                         [tolerance](const CPPOINT* p, int n, CPPOINT* out, int* count) {
                             return simplifyWithFixedPoints(p, n, out, count, tolerance);
                         });
}

}  // namespace geometry

namespace geometry {

namespace {
// One scratch buffer per process, grown as needed; not safe for two threads.
std::vector<CPPOINT>& scratchPoints() {
    static std::vector<CPPOINT> buffer;
    return buffer;
}
}  // namespace

// The result's size is known only after the run, so the points go through the scratch buffer into
// an array of exact size. That array is handed to setPoints and not freed here.
HRESULT simplifyPolylineGeometry(CPPolylineGeometry* polyline, double tolerance) {
    if (!polyline) return kGeomErrInvalidArg;
    const uint32_t n = polyline->getPointCount();
    std::vector<CPPOINT>& scratch = scratchPoints();
    if (scratch.size() < n) scratch.resize(n);
    int count = 0;
    base::ignoreResult(
        simplifyWithFixedPoints(polyline->getPoints(), static_cast<int>(n), scratch.data(), &count, tolerance),
        "the simplification answers S_OK for any line, a short one copied as it is");
    CPPOINT* points = count > 0 ? new (std::nothrow) CPPOINT[static_cast<size_t>(count)] : nullptr;
    if (count > 0 && !points) return kGeomErrNoMemory;  // the polyline keeps its points
    std::copy(scratch.begin(), scratch.begin() + count, points);
    polyline->setPoints(static_cast<uint32_t>(count), points, 0);
    return S_OK;
}

// Simplifies the rings in place, one by one. An error stops the walk with earlier rings already
// changed; the optional totals are written only on success.
HRESULT simplifyPolygonRings(CPPolygonGeometry* polygon, double tolerance, int* totalPoints, int* rings) {
    if (!polygon) return kGeomErrInvalidArg;
    int points = 0, ringCount = 0;
    CPGeometry* ring = nullptr;
    HRESULT hr = polygon->firstRing(&ring);
    while (base::succeeded(hr) && ring) {
        if (ring->getGeometryType() != kClassPolyline) return E_FAIL;
        auto* line = static_cast<CPPolylineGeometry*>(ring);
        hr = simplifyPolylineGeometry(line, tolerance);
        if (base::failed(hr)) return hr;
        points += static_cast<int>(line->getPointCount());
        ++ringCount;
        hr = polygon->nextRing(&ring);
    }
    if (base::failed(hr)) return hr;
    if (totalPoints) *totalPoints = points;
    if (rings) *rings = ringCount;
    return S_OK;
}

}  // namespace geometry
