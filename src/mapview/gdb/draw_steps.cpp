#include "mapview/gdb/draw_steps.h"

#include "geometry/primitives/clip.h"
#include "geometry/primitives/point_arrays.h"
#include "geometry/primitives/simplify.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_object.h"
#include "mapview/view/gp.h"
#include "styling/draw_result.h"
#include "styling/presentation.h"
#include "styling/profile.h"

#include <algorithm>
#include <cmath>

namespace mapview {

namespace {

// Scratch buffer slots: the clipper's output and work arrays, the thinned result.
constexpr int kClipSlot = 0;
constexpr int kWorkSlot = 1;
constexpr int kRingSlot = 3;
constexpr int kClosedSlot = 6;
constexpr int kClipCountSlot = 0;
constexpr int kRingCountSlot = 1;
constexpr int kClosedCountSlot = 2;
// Rings are clipped into a table of at least this many rings.
constexpr int kMinRingTable = 2000;

struct SPRings {
    const base::CPPOINT* points = nullptr;
    const int* counts = nullptr;
    int total = 0;
};

// The clipper walks only the edges it is given, and the map data may store a ring without repeating its first
// point. Such a ring would lose its closing edge at the clip and be cut along a diagonal:
//
//     +-----+          +-----+
//     |     |  ->      |   /      an open ring clipped at the bottom: its
//   --|-----|--      --|-/--      corner at the bottom right is lost
//     +.....+
//
// so every open ring is closed first.
SPRings closedRings(SPDrawContext& context, const base::CPPOINT* points, const int* ringCounts, int totalPoints,
                    int ringCount) {
    bool allClosed = true;
    for (int r = 0, at = 0; r < ringCount && allClosed; at += ringCounts[r], ++r) {
        const int n = ringCounts[r];
        allClosed = n < 2 || (points[at].x == points[at + n - 1].x && points[at].y == points[at + n - 1].y);
    }
    if (allClosed) return {points, ringCounts, totalPoints};
    base::CPPOINT* closed = context.getPointBuffer(kClosedSlot, totalPoints + ringCount);
    std::int32_t* counts = context.getIntBuffer(kClosedCountSlot, ringCount);
    if (!closed || !counts) return {};
    int total = 0;
    for (int r = 0, at = 0; r < ringCount; at += ringCounts[r], ++r) {
        const int n = ringCounts[r];
        std::copy(points + at, points + at + n, closed + total);
        counts[r] = n;
        if (n > 1 && (points[at].x != points[at + n - 1].x || points[at].y != points[at + n - 1].y)) {
            closed[total + n] = points[at];
            ++counts[r];
        }
        total += counts[r];
    }
    return {closed, counts, total};
}

}  // namespace

double pixelSize(const SPDrawContext& context) {
    const double side =
        std::max(std::fabs(context.rect.right - context.rect.left), std::fabs(context.rect.top - context.rect.bottom));
    return context.pixelExtent > 0 ? side / context.pixelExtent : side;
}

int forEachClippedPiece(SPDrawContext& context, const base::CPPOINT* points, int count, const base::SPDRect& rect,
                        const std::function<bool(const base::CPPOINT*, int)>& piece) {
    if (!points || count < 1) return 0;
    base::CPPOINT* clipped = context.getPointBuffer(kClipSlot, 2 * count + 2);
    std::int32_t* counts = context.getIntBuffer(kClipCountSlot, count + 1);
    if (!clipped || !counts) return 0;
    int total = 0, parts = 0;
    base::ignoreResult(
        geometry::clipPolylineToRect(points, count, clipped, counts, &total, &parts, geometry::wholeUnitsAround(rect)),
        "this step always answers success");
    if (total < 2) return total;
    const base::CPPOINT* at = clipped;
    for (int i = 0; i < parts; ++i) {
        if (piece(at, counts[i])) break;
        at += counts[i];
    }
    return total;
}

int simplifyInto(SPDrawContext& context, int slot, const base::CPPOINT* points, int count, double tolerance,
                 const base::CPPOINT** out) {
    base::CPPOINT* dst = context.getPointBuffer(slot, count + 1);
    if (!dst) return 0;
    int kept = 0;
    base::ignoreResult(geometry::simplifyPolyline(points, count, dst, &kept, tolerance),
                       "this step always answers success");
    *out = dst;
    return kept;
}

base::SPDRect fillClipRect(const SPDrawContext& context) {
    base::SPDRect wide = context.rect;
    // Where a unit is no larger than a pixel, a cut at the frame is off by less than a pixel.
    const double pixel = pixelSize(context);
    if (!(pixel > 0) || pixel >= 1) return wide;
    // Closer up, an edge is cut only where it reaches beyond what the drawing layer takes, so that every edge
    // that ends within that is drawn as it is stored; an edge longer than that can still be bent by less than a
    // unit at the frame.
    constexpr double kMarginPixels = 30000;
    wide.inflate(kMarginPixels * pixel, kMarginPixels * pixel);
    return wide;
}

SPPreparedRings prepareRings(SPDrawContext& context, const base::CPPOINT* points, const int* ringCounts,
                             int totalPoints, int ringCount, bool clip, double tolerance, double minExtent,
                             const base::SPDRect* clipRect) {
    SPPreparedRings out;
    if (!points || !ringCounts || totalPoints < 1 || ringCount < 1) return out;
    const base::CPPOINT* source = points;
    const int* sourceCounts = ringCounts;
    int sourceTotal = totalPoints;
    int sourceRings = ringCount;
    if (clip) {
        const SPRings closed = closedRings(context, points, ringCounts, totalPoints, ringCount);
        if (!closed.points) return out;
        points = closed.points;
        ringCounts = closed.counts;
        totalPoints = closed.total;
        // Each edge of the rectangle can add a point per ring edge it cuts.
        const int room = 2 * totalPoints + 8 * ringCount + 8;
        base::CPPOINT* clipped = context.getPointBuffer(kClipSlot, room);
        base::CPPOINT* work = context.getPointBuffer(kWorkSlot, room);
        std::int32_t* counts = context.getIntBuffer(kClipCountSlot, std::max(kMinRingTable, ringCount));
        if (!clipped || !work || !counts) return out;
        int total = 0, rings = 0;
        if (base::failed(geometry::clipMultiPolygonToRect(
                points, ringCounts, totalPoints, ringCount, work, clipped, counts, &total, &rings,
                geometry::wholeUnitsAround(clipRect ? *clipRect : context.rect))))
            return out;
        source = clipped;
        sourceCounts = counts;
        sourceTotal = total;
        sourceRings = rings;
    }
    if (sourceTotal < 1 || sourceRings < 1) return out;
    base::CPPOINT* thinned = context.getPointBuffer(kRingSlot, sourceTotal + 1);
    std::int32_t* thinnedCounts = context.getIntBuffer(kRingCountSlot, sourceRings + 1);
    if (!thinned || !thinnedCounts) return out;
    int total = 0, rings = 0;
    if (base::failed(geometry::simplifyMultiPolyline(source, sourceCounts, sourceTotal, sourceRings, thinned,
                                                     thinnedCounts, &total, &rings, tolerance, minExtent)))
        return out;
    out.points = thinned;
    out.counts = thinnedCounts;
    out.totalPoints = total;
    out.ringCount = rings;
    return out;
}

void fillRings(SPDrawContext& context, std::int32_t patternId, const base::CPPOINT* points, const int* ringCounts,
               int totalPoints, int ringCount) {
    const double side =
        std::max(std::fabs(context.rect.right - context.rect.left), std::fabs(context.rect.top - context.rect.bottom));
    const base::SPDRect wide = fillClipRect(context);
    const SPPreparedRings rings = prepareRings(context, points, ringCounts, totalPoints, ringCount, true,
                                               2 * pixelSize(context), side / 100, &wide);
    if (rings.ringCount > 0 && rings.totalPoints > 0) {
        base::ignoreResult(context.view->drawPolyPolygon(context.dc, 0, patternId, rings.points, rings.counts,
                                                         rings.totalPoints, rings.ringCount),
                           styling::kRedrawnNextFrame);
    }
}

bool sampleOutOfScale(const CPGraphicObject& object, std::uint16_t featureCode, std::uint32_t scale) {
    CPGraphicDatabase* owner = object.getOwner();
    const base::CPSmartPtr<styling::CPProfile> profile = owner ? owner->getProfile() : nullptr;
    if (!profile) return false;
    const styling::WORD attribute = 0;
    base::CPSmartPtr<styling::CPPresentation> found;
    if (base::failed(profile->getPresentation(&featureCode, &attribute, found)) || !found) return false;
    int maxScale = 0;
    return base::succeeded(found->getMaxScale(&maxScale)) && maxScale != 0 &&
           static_cast<std::uint32_t>(maxScale) < scale;
}

std::int32_t profileGlId(const CPGraphicObject& object, std::uint16_t featureCode, std::uint16_t attribute,
                         std::uint32_t scale) {
    base::CPSmartPtr<styling::CPPresentation> found;
    if (!object.lookUpPresentation(featureCode, attribute, scale, found)) return 0;
    const auto* ordinary = CPGraphicObject::ordinaryOf(found.get());
    return ordinary ? ordinary->getGLObjID() : 0;
}

}  // namespace mapview
