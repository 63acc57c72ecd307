/*
 * Draws the boundary, the area and the name of an administrative unit. Both build methods drop
 * objects of another type, units with a nonzero flag and records without entry 0. After that, each
 * part is drawn only when its own entry exists and has the priority of the current pass, so one
 * unit can be visited in several passes. The outline is read through the scene context for each
 * part that needs it.
 */
#include "device/engine3d/admin_unit_presentation.h"

#include "device/engine3d/outline_drawing.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/admin_unit.h"

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

constexpr unsigned kNameLength = 256;

// The counts are asked for first because readOutline takes them along with a callback that fetches
// the points. When either step fails the answer is false and the caller draws nothing.
bool readUnitOutline(features::CPAdminUnit& unit, CPSceneContext3D& context, SPOutline& out) {
    int n = 0;
    int m = 0;
    if (base::failed(unit.getOutlineCounts(&n, &m))) return false;
    return readOutline(
        context, n, m,
        [&](CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points, const int** rings, int* pointCount,
            int* ringCount) { return unit.getOutline(pointBuffer, ringBuffer, points, rings, pointCount, ringCount); },
        out);
}

}  // namespace

void CPAdminUnitPresentation3D::drawBoundary(features::CPAdminUnit& unit, const SPPresentationEntry& entry,
                                             CPSceneContext3D& context, std::int32_t passThrough) {
    SPOutline outline;
    if (readUnitOutline(unit, context, outline))
        drawOutlineBorder(*m_pStyleSet, passThrough, context, outline, entry.glObjId, context.m_fAreaTolerance4);
}

void CPAdminUnitPresentation3D::drawArea(features::CPAdminUnit& unit, const SPPresentationEntry& entry,
                                         CPSceneContext3D& context, std::int32_t passThrough) {
    SPOutline outline;
    if (readUnitOutline(unit, context, outline))
        drawOutlineArea(*m_pStyleSet, passThrough, context, outline, entry.glObjId);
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
    // The area is tested apart from the boundary, as its entry may carry another priority and so
    // belong to another pass.
    const SPPresentationEntry* area = record.findEntry(kArea);
    if (area && area->priority == context.m_nPass) drawArea(*unit, *area, context, passThrough);
    return 0;
}

int CPAdminUnitPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                           CPSceneContext3D& context, std::int32_t passThrough) {
    auto* unit = dynamic_cast<features::CPAdminUnit*>(object.get());
    if (!unit || unit->getFlag() != 0 || !record.findEntry(0)) return 0;
    // The font entry decides whether anything is drawn here: without it, or in another pass, the
    // symbol is left out too.
    const SPPresentationEntry* font = record.findEntry(isSecondaryKind(*unit) ? kFontSecondary : kFont);
    if (!font || font->priority != context.m_nPass) return 0;
    SPSceneRect extent;
    if (!objectBounds(unit, extent)) return 0;
    // The middle of the extent, as the near edge plus half the size: left 100 and right 300 give
    // 200.
    const float x = extent.left + (extent.right - extent.left) * 0.5f;
    const float y = extent.bottom + (extent.top - extent.bottom) * 0.5f;
    char16_t name[kNameLength] = {};
    if (base::failed(unit->getName(name, kNameLength))) name[0] = 0;
    name[kNameLength - 1] = 0;
    // A unit without a readable name gets no symbol either.
    if (name[0] == 0) return 0;
    const int codePage = unit->getCodePage();
    const SPPresentationEntry* symbol = record.findEntry(kSymbol);
    // A symbol whose priority differs from this pass is ignored, and the name stands alone at the
    // same point.
    if (symbol && symbol->priority == context.m_nPass)
        m_pStyleSet->drawSymbolWithLabel(passThrough, context, symbol->glObjId, x, y, font->glObjId, codePage, name);
    else
        m_pStyleSet->drawPointLabel(passThrough, context, font->glObjId, codePage, x, y, name);
    return 0;
}

}  // namespace device
