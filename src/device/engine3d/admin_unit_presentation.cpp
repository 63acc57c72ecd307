#include "device/engine3d/admin_unit_presentation.h"

#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/admin_unit.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

constexpr unsigned kNameLength = 256;
constexpr std::uint32_t kClipRings = 2000;

/// The unit's outline as read: points and points per ring, checked to add up.
struct SPOutline {
    const CPPOINT* points = nullptr;
    const int* rings = nullptr;
    int pointCount = 0;
    int ringCount = 0;
};

bool readOutline(features::CPAdminUnit& unit, CPSceneContext3D& context, SPOutline& out) {
    int n = 0;
    int m = 0;
    if (base::failed(unit.getOutlineCounts(&n, &m)) || n <= 0 || m <= 0) return false;
    CPPOINT* points = context.reservePoints(0, static_cast<std::uint32_t>(n));
    std::int32_t* rings = context.reserveIntegers(0, static_cast<std::uint32_t>(m));
    if (!points || !rings) return false;
    if (base::failed(unit.getOutline(points, rings, &out.points, &out.rings, &out.pointCount, &out.ringCount)) ||
        !out.points || !out.rings || out.pointCount <= 0 || out.ringCount <= 0 || out.pointCount > n ||
        out.ringCount > m)
        return false;
    std::int64_t sum = 0;
    for (int r = 0; r < out.ringCount; ++r) {
        if (out.rings[r] < 0) return false;
        sum += out.rings[r];
    }
    return sum == out.pointCount;
}

}  // namespace

void CPAdminUnitPresentation3D::drawBoundary(features::CPAdminUnit& unit, const SPPresentationEntry& entry,
                                             CPSceneContext3D& context, std::int32_t passThrough) {
    SPOutline outline;
    if (!readOutline(unit, context, outline)) return;
    int longest = 0;
    for (int r = 0; r < outline.ringCount; ++r) longest = std::max(longest, outline.rings[r]);
    const auto capacity = 2u * static_cast<std::uint32_t>(longest) + 2u;
    CPPOINT* simplified = context.reservePoints(1, capacity);
    std::int32_t* pieceCounts = context.reserveIntegers(1, capacity);
    CPPOINT* clipped = context.reservePoints(2, capacity);
    if (!simplified || !pieceCounts || !clipped) return;

    const CPPOINT* part = outline.points;
    for (int r = 0; r < outline.ringCount; ++r) {
        const int count = outline.rings[r];
        int total = 0;
        int pieces = 0;
        if (count >= 2)
            geometry::clipPolylineToRect(part, count, clipped, pieceCounts, &total, &pieces, toDRect(context.m_rcView));
        part += count;
        if (total < 2) continue;
        const CPPOINT* piece = clipped;
        for (int p = 0; p < pieces; ++p) {
            int k = 0;
            geometry::simplifyPolyline(piece, pieceCounts[p], simplified, &k, context.m_fAreaTolerance4);
            piece += pieceCounts[p];
            if (k > 1) m_pStyleSet->drawLine(passThrough, context, entry.glObjId, simplified, k);
        }
    }
}

void CPAdminUnitPresentation3D::drawArea(features::CPAdminUnit& unit, const SPPresentationEntry& entry,
                                         CPSceneContext3D& context, std::int32_t passThrough) {
    SPOutline outline;
    if (!readOutline(unit, context, outline)) return;
    const std::uint32_t bigger =
        6u * static_cast<std::uint32_t>(outline.pointCount) + 16u * static_cast<std::uint32_t>(outline.ringCount) + 16u;
    const auto ringCapacity = std::max(kClipRings, 2u * static_cast<std::uint32_t>(outline.ringCount));
    CPPOINT* simplified = context.reservePoints(1, bigger);
    std::int32_t* simplifiedCounts = context.reserveIntegers(1, ringCapacity);
    CPPOINT* clipped = context.reservePoints(2, bigger);
    std::int32_t* clippedCounts = context.reserveIntegers(2, ringCapacity);
    CPPOINT* work = context.reservePoints(3, bigger);
    if (!simplified || !simplifiedCounts || !clipped || !clippedCounts || !work) return;

    const CPPOINT* points = outline.points;
    const int* rings = outline.rings;
    int pointCount = outline.pointCount;
    int ringCount = outline.ringCount;
    int clippedPoints = 0;
    int clippedRings = 0;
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
    geometry::simplifyMultiPolyline(points, rings, pointCount, ringCount, simplified, simplifiedCounts, &outPoints,
                                    &outRings, context.m_fAreaTolerance, context.m_fMinAreaExtent);
    if (outRings > 0)
        m_pStyleSet->drawArea(passThrough, context, 0, entry.glObjId, simplified, simplifiedCounts, outRings);
}

int CPAdminUnitPresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                             CPSceneContext3D& context, std::int32_t passThrough) {
    auto* unit = dynamic_cast<features::CPAdminUnit*>(object.get());
    if (!unit || unit->getFlag() != 0 || !record.findEntry(0)) return 0;
    const SPPresentationEntry* boundary = record.findEntry(isSecondaryKind(*unit) ? kBoundarySecondary : kBoundary);
    if (boundary && boundary->priority == context.m_nPass) {
        int n = 0;
        int m = 0;
        // A unit without an outline has neither boundary nor area.
        if (base::failed(unit->getOutlineCounts(&n, &m)) || n <= 0 || m <= 0) return 0;
        drawBoundary(*unit, *boundary, context, passThrough);
    }
    const SPPresentationEntry* area = record.findEntry(kArea);
    if (area && area->priority == context.m_nPass) drawArea(*unit, *area, context, passThrough);
    return 0;
}

int CPAdminUnitPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                           CPSceneContext3D& context, std::int32_t passThrough) {
    auto* unit = dynamic_cast<features::CPAdminUnit*>(object.get());
    if (!unit || unit->getFlag() != 0 || !record.findEntry(0)) return 0;
    const SPPresentationEntry* font = record.findEntry(isSecondaryKind(*unit) ? kFontSecondary : kFont);
    if (!font || font->priority != context.m_nPass) return 0;
    SPSceneRect extent;
    if (!objectBounds(unit, extent)) return 0;
    const float x = extent.left + (extent.right - extent.left) * 0.5f;
    const float y = extent.bottom + (extent.top - extent.bottom) * 0.5f;
    char16_t name[kNameLength] = {};
    if (base::failed(unit->getName(name, kNameLength))) name[0] = 0;
    name[kNameLength - 1] = 0;
    if (name[0] == 0) return 0;
    const int codePage = unit->getCodePage();
    const SPPresentationEntry* symbol = record.findEntry(kSymbol);
    if (symbol && symbol->priority == context.m_nPass)
        m_pStyleSet->drawSymbolWithLabel(passThrough, context, symbol->glObjId, x, y, font->glObjId, codePage, name);
    else
        m_pStyleSet->drawPointLabel(passThrough, context, font->glObjId, codePage, x, y, name);
    return 0;
}

}  // namespace device
