/*
 * Reads the rings of an area object and draws them as border lines or as a filled polygon, both
 * clipped to the context's view rectangle. readOutline checks the data and yields an outline that
 * may point into scratch array 0 or at the reader's own data. Both drawing functions work in
 * scratch arrays 1 to 3, so they leave the outline intact and can run one after the other on it.
 * Reading another outline through the same context can overwrite the first.
 */
#include "device/engine3d/outline_drawing.h"

#include "data/shapes.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>

namespace device {

using base::CPPOINT;

namespace {

/// Clipping a polygon may split its rings; the ring counts are reserved with room for this many at least.
constexpr std::uint32_t kClipRings = 2000;

}  // namespace

bool SPAreaScratch::reserve(CPSceneContext3D& context, int points, int rings) {
    // Room for points that clipping adds: 100 points in 2 rings reserve 600 + 32 + 16 = 648
    // points. The ring capacity is then 2000, since twice the ring count is far below the minimum.
    const std::uint32_t bigger =
        6u * static_cast<std::uint32_t>(points) + 16u * static_cast<std::uint32_t>(rings) + 16u;
    const auto ringCapacity = std::max(kClipRings, 2u * static_cast<std::uint32_t>(rings));
    simplified = context.reservePoints(1, bigger);
    simplifiedCounts = context.reserveIntegers(1, ringCapacity);
    clipped = context.reservePoints(2, bigger);
    clippedCounts = context.reserveIntegers(2, ringCapacity);
    work = context.reservePoints(3, bigger);
    return simplified && simplifiedCounts && clipped && clippedCounts && work;
}

bool readOutline(CPSceneContext3D& context, int pointCount, int ringCount, const OutlineReader& read, SPOutline& out) {
    if (pointCount <= 0 || ringCount <= 0) return false;
    CPPOINT* points = context.reservePoints(0, static_cast<std::uint32_t>(pointCount));
    std::int32_t* rings = context.reserveIntegers(0, static_cast<std::uint32_t>(ringCount));
    if (!points || !rings) return false;
    // The reader may redirect the pointers to its own data and report smaller counts. Counts above
    // the announced size are refused, because the buffers were reserved for that size only.
    if (base::failed(read(points, rings, &out.points, &out.rings, &out.pointCount, &out.ringCount)) || !out.points ||
        !out.rings || out.pointCount <= 0 || out.ringCount <= 0 || out.pointCount > pointCount ||
        out.ringCount > ringCount)
        return false;
    // The drawing functions step through the points by ring size, so the sizes must add up exactly
    // or they would run past the array. The 64-bit sum cannot wrap on bad sizes. An empty ring is
    // accepted, a negative one is not.
    std::int64_t sum = 0;
    for (int r = 0; r < out.ringCount; ++r) {
        if (out.rings[r] < 0) return false;
        sum += out.rings[r];
    }
    return sum == out.pointCount;
}

OutlineReader rawGeometryOf(data::CPArea& area) {
    // The reader keeps a reference to the area, which must outlive it.
    return [&area](CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points, const int** rings, int* pointCount,
                   int* ringCount) {
        return area.getRawGeometry(pointBuffer, ringBuffer, points, rings, pointCount, ringCount);
    };
}

int drawOutlineBorder(CPStyleSet3D& styles, std::int32_t passThrough, CPSceneContext3D& context,
                      const SPOutline& outline, std::uint16_t style, float tolerance) {
    // Rings are handled one at a time, so the longest one sets the capacity: 50 points reserve
    // 102.
    int longest = 0;
    for (int r = 0; r < outline.ringCount; ++r) longest = std::max(longest, outline.rings[r]);
    const auto capacity = 2u * static_cast<std::uint32_t>(longest) + 2u;
    CPPOINT* simplified = context.reservePoints(1, capacity);
    std::int32_t* pieceCounts = context.reserveIntegers(1, capacity);
    CPPOINT* clipped = context.reservePoints(2, capacity);
    if (!simplified || !pieceCounts || !clipped) return 0;

    int visible = 0;
    const CPPOINT* part = outline.points;
    for (int r = 0; r < outline.ringCount; ++r) {
        const int count = outline.rings[r];
        int total = 0;
        int pieces = 0;
        // A ring of fewer than two points has no segment to clip. Its total stays 0 and it is
        // skipped below.
        if (count >= 2)
            base::ignoreResult(geometry::clipPolylineToRect(part, count, clipped, pieceCounts, &total, &pieces,
                                                            toDRect(context.m_rcView)),
                               "this step always answers success");
        // Must come before the skip, or the next ring would start at this ring's points.
        part += count;
        if (total < 2) continue;
        visible += total;
        const CPPOINT* piece = clipped;
        for (int p = 0; p < pieces; ++p) {
            int k = 0;
            base::ignoreResult(geometry::simplifyPolyline(piece, pieceCounts[p], simplified, &k, tolerance),
                               "this step always answers success");
            // The pieces of a clipped ring lie back to back, so each count leads to the start of
            // the next piece. The advance uses the count before simplification.
            piece += pieceCounts[p];
            if (k > 1) styles.drawLine(passThrough, context, style, simplified, k);
        }
    }
    return visible;
}

void drawOutlineArea(CPStyleSet3D& styles, std::int32_t passThrough, CPSceneContext3D& context,
                     const SPOutline& outline, std::uint16_t fill) {
    SPAreaScratch scratch;
    if (!scratch.reserve(context, outline.pointCount, outline.ringCount)) return;
    // The names bind by position and must follow the member order of SPAreaScratch.
    const auto [simplified, simplifiedCounts, clipped, clippedCounts, work] = scratch;

    const CPPOINT* points = outline.points;
    const int* rings = outline.rings;
    int pointCount = outline.pointCount;
    int ringCount = outline.ringCount;
    int clippedPoints = 0;
    int clippedRings = 0;
    // If clipping fails, the whole outline goes on to simplification unclipped. If it succeeds
    // with no rings left, the area is out of view and nothing is drawn.
    if (base::succeeded(geometry::clipMultiPolygonToRect(points, rings, pointCount, ringCount, work, clipped,
                                                         clippedCounts, &clippedPoints, &clippedRings,
                                                         toDRect(context.m_rcView)))) {
        points = clipped;
        rings = clippedCounts;
        pointCount = clippedPoints;
        ringCount = clippedRings;
    }
    if (ringCount <= 0) return;
    int outPoints = 0;
    int outRings = 0;
    // Reads from the clipped arrays or the outline and writes to array 1, so input and output
    // never overlap.
    outRings = thinRingsWithoutCrossing(points, rings, pointCount, ringCount, simplified, simplifiedCounts, outPoints,
                                        context.m_fAreaTolerance, context.m_fMinAreaExtent);
    if (outRings > 0) styles.drawArea(passThrough, context, 0, fill, simplified, simplifiedCounts, outRings);
}

}  // namespace device
