/*
 * Supplies the geometric steps between map objects and drawing: bounds and rectangle tests, the
 * label point of a line, clipping and thinning. The functions keep no state of their own;
 * firstVisiblePiece alone works in the context's scratch arrays, and its result lives there. Area
 * outlines go through thinRingsWithoutCrossing, which relies on ringsCross to reject a thinning
 * that folds the outline over itself.
 */
#include "device/engine3d/scene_geometry.h"

#include "geometry/point_geometry.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace device {

// The result is zeroed first, so an object that is not spatial or has no bounds leaves an all-zero
// rectangle along with false.
bool objectBounds(data::CPObject* object, SPSceneRect& out) {
    out = SPSceneRect();
    auto* spatial = dynamic_cast<data::CPSpatialObject*>(object);
    if (!spatial) return false;
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    if (base::failed(spatial->getBounds(&min, &max))) return false;
    out.left = static_cast<float>(min.x());
    out.bottom = static_cast<float>(min.y());
    out.right = static_cast<float>(max.x());
    out.top = static_cast<float>(max.y());
    return true;
}

base::SPDRect toDRect(const SPSceneRect& r) {
    base::SPDRect d;
    d.bottom = r.bottom;
    d.top = r.top;
    d.left = r.left;
    d.right = r.right;
    return d;
}

float largerSide(const SPSceneRect& r) { return std::max(std::fabs(r.right - r.left), std::fabs(r.top - r.bottom)); }

// The tolerance widens the outer rectangle on each side: with 5, an inner left of 96 still lies
// within an outer left of 100. A negative tolerance demands a margin instead.
bool liesWithin(const SPSceneRect& inner, const SPSceneRect& outer, float tolerance) {
    return inner.bottom >= outer.bottom - tolerance && inner.top <= outer.top + tolerance &&
           inner.left >= outer.left - tolerance && inner.right <= outer.right + tolerance;
}

// Rectangles that merely share a border or a corner count as overlapping.
bool overlaps(const SPSceneRect& a, const SPSceneRect& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// Finds the point halfway along the line's length, not the middle vertex. For (0,0), (10,0),
// (10,30) the length is 40; after the first 10 another 10 of the 30 remain, giving (10,10).
bool midpointOfPolyline(const base::CPPOINT* p, int count, float& x, float& y) {
    if (!p || count < 2) return false;
    auto length = [&](int i) { return std::hypot(double(p[i + 1].x) - p[i].x, double(p[i + 1].y) - p[i].y); };
    double total = 0.0;
    for (int i = 0; i + 1 < count; ++i) total += length(i);
    double left = total / 2.0;
    for (int i = 0; i + 1 < count; ++i) {
        const double l = length(i);
        // The last segment is accepted regardless, so rounding in the running remainder cannot
        // carry the search past the end. Zero-length segments yield their start point rather than
        // a division by zero.
        if (left <= l || i + 2 == count) {
            const double t = l > 0.0 ? std::min(left / l, 1.0) : 0.0;
            x = static_cast<float>(p[i].x + (double(p[i + 1].x) - p[i].x) * t);
            y = static_cast<float>(p[i].y + (double(p[i + 1].y) - p[i].y) * t);
            return true;
        }
        left -= l;
    }
    return false;
}

bool pointOf(geometry::CPGeometry* g, float& x, float& y) {
    // The type check has to come before the static_cast, which does no check itself. On false, x
    // and y are untouched.
    if (!g || g->getGeometryType() != geometry::kClassPoint) return false;
    const auto* point = static_cast<const geometry::CPPointGeometry*>(g);
    x = static_cast<float>(point->x());
    y = static_cast<float>(point->y());
    return true;
}

// The fraction is taken off each side: 0.1 turns 0 to 100 into 10 to 90. At 0.5 the rectangle
// collapses to its centre, and beyond that its sides swap over.
SPSceneRect shrunkBy(const SPSceneRect& r, float fraction) {
    const float dx = (r.right - r.left) * fraction, dy = (r.top - r.bottom) * fraction;
    SPSceneRect inner = r;
    inner.left += dx;
    inner.right -= dx;
    inner.bottom += dy;
    inner.top -= dy;
    return inner;
}

// Clips the line to the rectangle and thins the first resulting piece; later pieces are ignored.
// The points must not come from point slots 0 or 2, which are overwritten here. The piece returned
// lies in slot 0, so it lasts only until that slot is next used. On 0 the piece must not be read,
// as it may not have been set.
int firstVisiblePiece(CPSceneContext3D& context, const base::CPPOINT* points, int count, const SPSceneRect& rect,
                      const base::CPPOINT*& piece) {
    if (count < 2) return 0;
    const auto capacity = 2u * static_cast<std::uint32_t>(count) + 2u;
    base::CPPOINT* clipped = context.reservePoints(2, capacity);
    std::int32_t* counts = context.reserveIntegers(0, capacity);
    base::CPPOINT* simplified = context.reservePoints(0, capacity);
    if (!clipped || !counts || !simplified) return 0;
    int total = 0, pieces = 0;
    base::ignoreResult(geometry::clipPolylineToRect(points, count, clipped, counts, &total, &pieces, toDRect(rect)),
                       "this step always answers success");
    if (total < 2 || pieces < 1) return 0;
    int k = 0;
    // The pieces lie one after another in the clipped array, so its start together with counts[0]
    // describes exactly the first one.
    base::ignoreResult(geometry::simplifyPolyline(clipped, counts[0], simplified, &k, context.m_fTolerance2),
                       "this step always answers success");
    piece = simplified;
    return k;
}

SPQuadRect toQuadRect(const SPSceneRect& r) {
    const auto whole = [](float v) {
        // Written as a negated comparison so that NaN also lands here. Converting a float outside
        // the 32-bit range is undefined, hence both limits are handled before the cast, which
        // drops the fraction towards zero.
        if (!(v > -2147483648.0f)) return INT32_MIN;
        if (v >= 2147483648.0f) return INT32_MAX;
        return static_cast<std::int32_t>(v);
    };
    return {whole(r.left), whole(r.top), whole(r.right), whole(r.bottom)};
}

namespace {

/// The side of c from the line through a and b: positive, negative or 0.
int sideOf(const base::CPPOINT& a, const base::CPPOINT& b, const base::CPPOINT& c) {
    // The differences are formed in 64 bits because subtracting two 32-bit coordinates can
    // overflow.
    const std::int64_t cross =
        (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) - (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
    return (cross > 0) - (cross < 0);
}

bool properlyCross(const base::CPPOINT& a, const base::CPPOINT& b, const base::CPPOINT& c, const base::CPPOINT& d) {
    // A cheap rejection: segments whose bounding boxes are apart cannot meet.
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return false;
    // Each segment must have the other's ends strictly on opposite sides. A shared end or a touch
    // gives a side of 0 and is no crossing, so neighbouring segments of a ring do not report each
    // other.
    return sideOf(a, b, c) * sideOf(a, b, d) < 0 && sideOf(c, d, a) * sideOf(c, d, b) < 0;
}

/// Past this many segments the test for crossings costs more than the frame can give to one area.
constexpr int kMostSegmentsTested = 20000;

}  // namespace

bool ringsCross(const base::CPPOINT* points, const std::int32_t* rings, int ringCount) {
    // The segments in the order of their left ends: a segment can only cross those that start before its right
    // end.
    struct Segment {
        std::int32_t left, right;
        int first;
    };
    std::vector<Segment> segments;
    int at = 0;
    for (int r = 0; r < ringCount; ++r) {
        // Joins only consecutive points within a ring, so its closing side is tested only if the
        // ring repeats its first point at the end.
        for (int i = 0; i + 1 < rings[r]; ++i) {
            const base::CPPOINT& a = points[at + i];
            const base::CPPOINT& b = points[at + i + 1];
            segments.push_back({std::min(a.x, b.x), std::max(a.x, b.x), at + i});
        }
        at += rings[r];
    }
    // False here means untested, not free of crossings.
    if (static_cast<int>(segments.size()) > kMostSegmentsTested) return false;
    std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.left < b.left; });
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const base::CPPOINT& a = points[segments[i].first];
        const base::CPPOINT& b = points[segments[i].first + 1];
        for (std::size_t j = i + 1; j < segments.size() && segments[j].left <= segments[i].right; ++j)
            if (properlyCross(a, b, points[segments[j].first], points[segments[j].first + 1])) return true;
    }
    return false;
}

// Returns the number of rings written. Both output arrays need room for the full input, pointCount
// points and ringCount counts, because the input may be copied over whole. They must not overlap
// the input, which is read again after each attempt.
int thinRingsWithoutCrossing(const base::CPPOINT* points, const int* rings, int pointCount, int ringCount,
                             base::CPPOINT* out, std::int32_t* outCounts, int& outPoints, double tolerance,
                             double minExtent) {
    int outRings = 0;
    // The second attempt halves the tolerance, for example 8 and then 4, while minExtent stays the
    // same.
    for (int attempt = 0; attempt < 2; ++attempt, tolerance *= 0.5) {
        outPoints = 0;
        outRings = 0;
        base::ignoreResult(geometry::simplifyMultiPolyline(points, rings, pointCount, ringCount, out, outCounts,
                                                           &outPoints, &outRings, tolerance, minExtent),
                           "a failure leaves the counts at 0, which the callers test");
        if (outRings <= 0 || !ringsCross(out, outCounts, outRings)) return outRings;
    }
    // Thinning folds these rings at any tolerance worth having: they are drawn as the map holds them.
    if (ringsCross(points, rings, ringCount) || outRings <= 0) return outRings;
    std::copy(points, points + pointCount, out);
    std::copy(rings, rings + ringCount, outCounts);
    outPoints = pointCount;
    return ringCount;
}

}  // namespace device
