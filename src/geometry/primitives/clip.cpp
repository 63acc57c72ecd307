#include "geometry/primitives/clip.h"

#include <cstdint>

#include "geometry/numeric.h"
#include "geometry/primitives/point_arrays.h"
#include "geometry/primitives/simplify.h"

namespace geometry {

using base::HRESULT;
using base::S_OK;

namespace {

inline double d(int32_t v) { return static_cast<double>(v); }

// A crossing on an edge, to the nearest whole unit, halves away from zero. Rounding by adding a half and then
// stepping down from a negative truncation would put every crossing between -1.5 and -0.5 on 0.
inline int32_t nearestUnit(double exact) { return exact < 0 ? -truncToInt(0.5 - exact) : truncToInt(exact + 0.5); }

}  // namespace

int clipSegmentToRect(CPPOINT* p, int cp, CPPOINT* q, int cq, const SPEdgeRect& r) {
    // Each pass moves one end onto an edge; four passes reach the rectangle, the rest guards against an end that
    // rounding leaves just outside. Every crossing is taken on the segment as given, not from an end already moved
    // and rounded, so that a segment cut at two edges in turn still ends within half a unit of its true crossing:
    //
    //        |                    S is moved onto the bottom edge's line first (beyond the left edge),
    //     ---+-------             then onto the left edge: from the rounded first cut, the second would
    //        |  /                 carry the first one's error on.
    //        | /
    //        |/
    //       /|
    //  ----S-+-------
    const double x0 = p->x, y0 = p->y, dx = d(q->x) - p->x, dy = d(q->y) - p->y;
    for (int guard = 0; guard < 16; ++guard) {
        if ((cp & cq) != 0) return 0;
        if (cp == 0 && cq == 0) return 1;
        const bool moveP = cp != 0;
        CPPOINT& s = moveP ? *p : *q;
        const int code = moveP ? cp : cq;
        if (code & (kOutAbove | kOutBelow)) {
            if (dy == 0) return 0;
            const int32_t y = code & kOutAbove ? r.top : r.bottom;
            s.x = nearestUnit(x0 + (y - y0) * dx / dy);
            s.y = y;
        } else {
            if (dx == 0) return 0;
            const int32_t x = code & kOutRight ? r.right : r.left;
            s.y = nearestUnit(y0 + (x - x0) * dy / dx);
            s.x = x;
        }
        (moveP ? cp : cq) = outcode(s, r);
    }
    return 0;
}

HRESULT clipPolylineToRect(const CPPOINT* points, int n, CPPOINT* dst, int* counts, int* total, int* parts,
                           const base::SPDRect& rect) {
    if (n < 2) {
        for (int i = 0; i < n; ++i) dst[i] = points[i];
        *total = n < 0 ? 0 : n;
        return S_OK;
    }
    const SPEdgeRect r = toEdgeRect(rect);
    *parts = 0;
    *total = 0;
    int j = 0;
    while (j < n) {
        int count = 0;
        int k = j;
        for (; k + 1 < n; ++k) {
            CPPOINT a = points[k], b = points[k + 1];
            if (clipSegmentToRect(&a, outcode(a, r), &b, outcode(b, r), r)) {
                dst[(*total)++] = a;
                dst[(*total)++] = b;
                count = 2;
                break;
            }
        }
        if (count == 0) break;
        j = k + 1;
        if (outcode(points[j], r) == 0) {
            ++j;
            while (j < n && outcode(points[j], r) == 0) {
                dst[(*total)++] = points[j];
                ++count;
                ++j;
            }
            if (j < n) {
                CPPOINT a = points[j - 1], b = points[j];
                clipSegmentToRect(&a, 0, &b, outcode(b, r), r);
                dst[(*total)++] = b;
                ++count;
            }
        }
        counts[(*parts)++] = count;
    }
    return S_OK;
}

namespace {

// One pass of the ring clipper against one edge. `outside` says which points lie
// beyond the edge and `cross` gives the crossing between an earlier and a later point.
template <class Outside, class Cross>
void clipRingEdge(const CPPOINT* pts, int n, CPPOINT* dst, int* count, Outside outside, Cross cross) {
    if (n <= 1) {
        for (int i = 0; i < n; ++i) dst[i] = pts[i];
        *count = n < 0 ? 0 : n;
        return;
    }
    int c = 0;
    for (int i = 0; i < n; ++i) {
        const bool out = outside(pts[i]);
        if (i > 0) {
            const bool prevOut = outside(pts[i - 1]);
            if (prevOut && !out) dst[c++] = cross(pts[i - 1], pts[i], true);
            if (!prevOut && out) dst[c++] = cross(pts[i - 1], pts[i], false);
        }
        if (!out) dst[c++] = pts[i];
    }
    if (c > 0 && outside(pts[0])) {
        dst[c] = dst[0];
        ++c;
    }
    *count = c;
}

// The crossing of a horizontal edge at height h between Q (outside when entering,
// inside when leaving) and P, measured from the point that lies outside for an
// entry and inside for an exit, as the passes have always done.
CPPOINT crossHorizontal(const CPPOINT& earlier, const CPPOINT& later, bool, int32_t h) {
    const CPPOINT& q = earlier;
    const CPPOINT& p = later;
    const double t = (d(q.y) - h) * (d(q.x) - p.x) / (d(q.y) - p.y);
    return {truncToInt(d(q.x) - static_cast<double>(static_cast<int64_t>(t))), h};
}

CPPOINT crossVertical(const CPPOINT& earlier, const CPPOINT& later, int32_t v) {
    const CPPOINT& q = earlier;
    const CPPOINT& p = later;
    const double t = (d(v) - p.x) * (d(q.y) - p.y) / (d(q.x) - p.x);
    return {v, truncToInt(d(p.y) + static_cast<double>(static_cast<int64_t>(t)))};
}

}  // namespace

void clipRingTop(const CPPOINT* pts, int n, CPPOINT* dst, int* count, const SPEdgeRect& r) {
    clipRingEdge(
        pts, n, dst, count, [&](const CPPOINT& p) { return p.y > r.top; },
        [&](const CPPOINT& a, const CPPOINT& b, bool e) { return crossHorizontal(a, b, e, r.top); });
}

void clipRingBottom(const CPPOINT* pts, int n, CPPOINT* dst, int* count, const SPEdgeRect& r) {
    clipRingEdge(
        pts, n, dst, count, [&](const CPPOINT& p) { return p.y < r.bottom; },
        [&](const CPPOINT& a, const CPPOINT& b, bool e) { return crossHorizontal(a, b, e, r.bottom); });
}

void clipRingRight(const CPPOINT* pts, int n, CPPOINT* dst, int* count, const SPEdgeRect& r) {
    clipRingEdge(
        pts, n, dst, count, [&](const CPPOINT& p) { return p.x > r.right; },
        [&](const CPPOINT& a, const CPPOINT& b, bool) { return crossVertical(a, b, r.right); });
}

void clipRingLeft(const CPPOINT* pts, int n, CPPOINT* dst, int* count, const SPEdgeRect& r) {
    clipRingEdge(
        pts, n, dst, count, [&](const CPPOINT& p) { return p.x < r.left; },
        [&](const CPPOINT& a, const CPPOINT& b, bool) { return crossVertical(a, b, r.left); });
}

HRESULT clipRingToRect(const CPPOINT* pts, int n, CPPOINT* scratch, CPPOINT* dst, int* count,
                       const base::SPDRect& rect) {
    const SPEdgeRect r = toEdgeRect(rect);
    int c = 0;
    clipRingTop(pts, n, scratch, &c, r);
    clipRingRight(scratch, c, dst, &c, r);
    clipRingBottom(dst, c, scratch, &c, r);
    clipRingLeft(scratch, c, dst, &c, r);
    base::ignoreResult(removeDuplicatePointsInPlace(dst, &c),
                       "fails only for a ring of one point or none, which stays as it is, or of one point repeated, "
                       "which stays as two: either is the clipped ring");
    *count = c;
    return S_OK;
}

HRESULT clipMultiPolygonToRect(const CPPOINT* pts, const int* partCounts, int, int parts, CPPOINT* scratch,
                               CPPOINT* dst, int* dstCounts, int* outPoints, int* outParts, const base::SPDRect& rect) {
    int total = 0, kept = 0, offset = 0;
    for (int part = 0; part < parts; ++part) {
        int c = 0;
        base::ignoreResult(clipRingToRect(pts + offset, partCounts[part], scratch, dst + total, &c, rect),
                           "clipping a ring answers S_OK; a ring wholly outside shows as a count of 0");
        offset += partCounts[part];
        if (c == 0) continue;
        dstCounts[kept++] = c;
        total += c;
    }
    *outPoints = total;
    *outParts = kept;
    return S_OK;
}

namespace {

using SegmentTest = int (*)(const CPPOINT&, int, const CPPOINT&, int, const SPMinMaxRect&);

struct Meets {
    SegmentTest test;
    const SPMinMaxRect& r;
    bool operator()(const CPPOINT& a, const CPPOINT& b) const { return test(a, outcode(a, r), b, outcode(b, r), r); }
};

void filterRuns(const CPPOINT* pts, int n, CPPOINT* dst, int* total, int* counts, int* parts, Meets meets) {
    *total = 0;
    *parts = 0;
    int count = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (meets(pts[i], pts[i + 1])) {
            if (count == 0) {
                dst[(*total)++] = pts[i];
                count = 1;
            }
            dst[(*total)++] = pts[i + 1];
            ++count;
        } else if (count > 0) {
            counts[(*parts)++] = count;
            count = 0;
        }
    }
    if (count > 0) counts[(*parts)++] = count;
}

// The joined walk from segment `first` (which meets) to the end of the points.
// Outside stretches are thinned to the points that keep the line from cutting
// across the rectangle. Returns the number of points up to the end of the last
// segment that meets; with `keepTail` the thinned tail and the last point count too.
int joinedWalk(const CPPOINT* pts, int n, int first, CPPOINT* dst, int c, Meets meets, bool keepTail) {
    dst[c++] = pts[first];
    int lastGood = c;
    int i = first;
    while (i + 1 < n) {
        if (meets(pts[i], pts[i + 1])) {
            dst[c++] = pts[i + 1];
            lastGood = c;
            ++i;
            continue;
        }
        CPPOINT k = pts[i];
        int p = i + 1;
        while (p + 1 < n && !meets(pts[p], pts[p + 1])) {
            if (meets(k, pts[p + 1])) {
                dst[c++] = pts[p];
                k = pts[p];
            }
            ++p;
        }
        if (p + 1 >= n) {
            if (keepTail) {
                dst[c++] = pts[n - 1];
                lastGood = c;
            }
            break;
        }
        dst[c++] = pts[p];
        i = p;
    }
    return lastGood;
}

void filterJoined(const CPPOINT* pts, int n, CPPOINT* dst, int* count, Meets meets) {
    int first = 0;
    while (first + 1 < n && !meets(pts[first], pts[first + 1])) ++first;
    if (first + 1 >= n) {
        *count = 0;
        return;
    }
    *count = joinedWalk(pts, n, first, dst, 0, meets, false);
}

void filterRingJoined(const CPPOINT* pts, int n, CPPOINT* dst, int* count, Meets meets) {
    *count = 0;
    if (n < 2) return;
    if (meets(pts[0], pts[1])) {
        *count = joinedWalk(pts, n, 0, dst, 0, meets, true);
        return;
    }
    int first = 1;
    while (first + 1 < n && !meets(pts[first], pts[first + 1])) ++first;
    if (first + 1 >= n) return;
    // The stretch before the first meeting segment, thinned from the ring's first point.
    int keptStart = -1;
    CPPOINT last = pts[0];
    for (int p = 1; p < first && keptStart < 0; ++p)
        if (meets(last, pts[p + 1])) keptStart = p;
    // Walk back from the ring's end while the closing stretch can be dropped.
    const CPPOINT from = keptStart >= 0 ? pts[keptStart] : pts[first];
    int m = n - 1;
    while (m > first + 1 && !meets(pts[m], pts[m - 1]) && !meets(from, pts[m - 1])) --m;
    int c = 0;
    dst[c++] = pts[m];
    last = pts[0];
    for (int p = 1; p < first; ++p) {
        if (meets(last, pts[p + 1])) {
            dst[c++] = pts[p];
            last = pts[p];
        }
    }
    c = joinedWalk(pts, m + 1, first, dst, c, meets, true);
    *count = c;
}

int filterRings(const CPPOINT* pts, const int* partCounts, int parts, CPPOINT* dst, int* outPoints, int* dstCounts,
                int* outParts, Meets meets) {
    int total = 0, kept = 0, offset = 0;
    for (int part = 0; part < parts; ++part) {
        int c = 0;
        filterRingJoined(pts + offset, partCounts[part], dst + total, &c, meets);
        offset += partCounts[part];
        if (c == 0) continue;
        dstCounts[kept++] = c;
        total += c;
    }
    *outPoints = total;
    *outParts = kept;
    return parts;
}

}  // namespace

void filterPolylineByRectI(const CPPOINT* p, int n, CPPOINT* dst, int* total, int* counts, int* parts,
                           const SPMinMaxRect& r) {
    filterRuns(p, n, dst, total, counts, parts, Meets{isSegmentInRectI, r});
}
void filterPolylineByRectF(const CPPOINT* p, int n, CPPOINT* dst, int* total, int* counts, int* parts,
                           const SPMinMaxRect& r) {
    filterRuns(p, n, dst, total, counts, parts, Meets{isSegmentInRectF, r});
}
void filterPolylineByRect(const CPPOINT* p, int n, CPPOINT* dst, int* total, int* counts, int* parts,
                          const base::SPDRect& rect) {
    filterPolylineByRectF(p, n, dst, total, counts, parts, toMinMaxRect(rect));
}
void filterPolylineByRectJoinedI(const CPPOINT* p, int n, CPPOINT* dst, int* count, const SPMinMaxRect& r) {
    filterJoined(p, n, dst, count, Meets{isSegmentInRectI, r});
}
void filterPolylineByRectJoinedF(const CPPOINT* p, int n, CPPOINT* dst, int* count, const SPMinMaxRect& r) {
    filterJoined(p, n, dst, count, Meets{isSegmentInRectF, r});
}
void filterPolylineByRectJoined(const CPPOINT* p, int n, CPPOINT* dst, int* count, const base::SPDRect& rect) {
    filterPolylineByRectJoinedF(p, n, dst, count, toMinMaxRect(rect));
}
void filterRingByRectJoinedI(const CPPOINT* p, int n, CPPOINT* dst, int* count, const SPMinMaxRect& r) {
    filterRingJoined(p, n, dst, count, Meets{isSegmentInRectI, r});
}
void filterRingByRectJoinedF(const CPPOINT* p, int n, CPPOINT* dst, int* count, const SPMinMaxRect& r) {
    filterRingJoined(p, n, dst, count, Meets{isSegmentInRectF, r});
}
int filterRingsByRectJoinedI(const CPPOINT* p, int, const int* partCounts, int parts, CPPOINT* dst, int* outPoints,
                             int* dstCounts, int* outParts, const SPMinMaxRect& r) {
    return filterRings(p, partCounts, parts, dst, outPoints, dstCounts, outParts, Meets{isSegmentInRectI, r});
}
int filterRingsByRectJoinedF(const CPPOINT* p, int, const int* partCounts, int parts, CPPOINT* dst, int* outPoints,
                             int* dstCounts, int* outParts, const SPMinMaxRect& r) {
    return filterRings(p, partCounts, parts, dst, outPoints, dstCounts, outParts, Meets{isSegmentInRectF, r});
}

void filterAndSimplify(const CPPOINT* pts, int n, CPPOINT* dst, int* total, int* counts, int* parts,
                       const base::SPDRect& rect, double tolerance) {
    filterPolylineByRect(pts, n, dst, total, counts, parts, rect);
    const float tf = static_cast<float>(tolerance);
    const float t = tf * tf;
    int read = 0, write = 0;
    for (int part = 0; part < *parts; ++part) {
        int c = 0;
        // The simplified piece never outgrows its source, so writing behind the
        // read position overwrites nothing still to be read.
        simplifySequentialF(dst + read, counts[part], dst + write, &c, t);
        read += counts[part];
        counts[part] = c;
        write += c;
    }
    *total = write;
}

}  // namespace geometry
