/*
 * Draws settlements by turning record entries into calls on the outline helpers and the style set.
 * An entry is drawn only in the pass that equals its priority, so the same settlement may be
 * visited in several passes and add its border, area or name in different ones. Geometry and
 * labels share the tests for a visible settlement and for entry 0. The outline lives in the
 * context's scratch arrays, which drawing may overwrite, so it is valid only until the next
 * drawing step.
 */
#include "device/engine3d/settlement_presentation.h"

#include "device/engine3d/outline_drawing.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/settlement.h"

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

constexpr unsigned kNameLength = 256;
constexpr int kSizeClasses = 4;

/// The settlement when the object is one that is shown on the map; null otherwise.
features::CPSettlement* shownSettlement(data::CPObject* object) {
    auto* settlement = dynamic_cast<features::CPSettlement*>(object);
    return settlement && settlement->isHidden() == 0 ? settlement : nullptr;
}

// Null both for a missing entry and for one that belongs to another pass, so callers need a single
// test.
const SPPresentationEntry* entryInPass(const IPPresentation& record, int index, const CPSceneContext3D& context) {
    const SPPresentationEntry* entry = record.findEntry(index);
    return entry && entry->priority == context.m_nPass ? entry : nullptr;
}

// Asks for the sizes first, since readOutline needs them before it lets the settlement deliver its
// data through the callback.
bool readSettlementOutline(features::CPSettlement& settlement, CPSceneContext3D& context, SPOutline& out) {
    int n = 0;
    int m = 0;
    if (base::failed(settlement.getOutlineSize(&n, &m))) return false;
    return readOutline(
        context, n, m,
        [&](CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points, const int** rings, int* pointCount,
            int* ringCount) {
            return settlement.getOutlineData(pointBuffer, ringBuffer, points, rings, pointCount, ringCount);
        },
        out);
}

}  // namespace

SPSceneRect CPSettlementPresentation3D::getBounds(data::CPObject* object) {
    SPSceneRect r;
    objectBounds(object, r);
    return r;
}

// Category 3 looks for entry 6 + 3 - 1 = 8. A category outside 1 to 4, or a class entry the record
// lacks, falls back to entry 1.
const SPPresentationEntry* CPSettlementPresentation3D::fontEntry(features::CPSettlement& settlement,
                                                                 const IPPresentation& record) {
    const int sizeClass = settlement.getCategory();
    if (sizeClass >= 1 && sizeClass <= kSizeClasses)
        if (const SPPresentationEntry* entry = record.findEntry(kFirstClassFont + sizeClass - 1)) return entry;
    return record.findEntry(kFont);
}

// The border comes before the area because its result decides whether the area is drawn at all.
// When the border belongs to another pass, that test is skipped and the area is drawn by itself.
int CPSettlementPresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                              CPSceneContext3D& context, std::int32_t passThrough) {
    features::CPSettlement* settlement = shownSettlement(object.get());
    if (!settlement || !record.findEntry(0)) return 0;
    SPOutline outline;
    const bool hasOutline = readSettlementOutline(*settlement, context, outline);
    if (const SPPresentationEntry* border = entryInPass(record, kBorder, context)) {
        // A border out of view leaves the area out too.
        if (!hasOutline ||
            drawOutlineBorder(*m_pStyleSet, passThrough, context, outline, border->glObjId, context.m_fTolerance) < 2)
            return 0;
    }
    const SPPresentationEntry* area = entryInPass(record, kArea, context);
    // The border's drawing used the scratch arrays that may hold the outline: read it again.
    if (area && readSettlementOutline(*settlement, context, outline))
        drawOutlineArea(*m_pStyleSet, passThrough, context, outline, area->glObjId);
    return 0;
}

int CPSettlementPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                            CPSceneContext3D& context, std::int32_t passThrough) {
    features::CPSettlement* settlement = shownSettlement(object.get());
    if (!settlement || !record.findEntry(0)) return 0;
    const SPPresentationEntry* font = fontEntry(*settlement, record);
    // Only the font's priority picks the label pass; the symbol's own priority is not looked at.
    if (!font || font->priority != context.m_nPass) return 0;

    float x = 0;
    float y = 0;
    CPPOINT at{};
    // Without a position of its own, the settlement is labelled at the middle of its extent: left
    // 100 and right 300 give x = 200.
    if (base::succeeded(settlement->getPosition(&at))) {
        x = static_cast<float>(at.x);
        y = static_cast<float>(at.y);
    } else {
        SPSceneRect extent;
        if (!objectBounds(settlement, extent)) return 0;
        x = (extent.left + extent.right) * 0.5f;
        y = (extent.bottom + extent.top) * 0.5f;
    }
    char16_t name[kNameLength] = {};
    if (base::failed(settlement->getUnitName(name, kNameLength))) name[0] = 0;
    // Ends the text even if the name filled all 256 units. An empty name draws nothing, not even
    // the symbol.
    name[kNameLength - 1] = 0;
    if (name[0] == 0) return 0;
    const int codePage = settlement->getCodePage();
    if (const SPPresentationEntry* symbol = record.findEntry(kSymbol))
        m_pStyleSet->drawSymbolWithLabel(passThrough, context, symbol->glObjId, x, y, font->glObjId, codePage, name);
    else
        m_pStyleSet->drawPointLabel(passThrough, context, font->glObjId, codePage, x, y, name);
    return 0;
}

}  // namespace device
