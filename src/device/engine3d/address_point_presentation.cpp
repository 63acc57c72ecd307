/*
 * Draws an address point in the pass that equals the priority of the record's entry 0, which also
 * supplies the symbol, while entry 1 supplies the font of the house number.
 */
#include "device/engine3d/address_point_presentation.h"

#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/address_point.h"

namespace device {

using base::CPSmartPtr;

bool CPAddressPointPresentation3D::isLabelInPass(const SPObjectSet3D&, const IPPresentation& record, CPSceneContext3D&,
                                                 int pass) {
    const SPPresentationEntry* own = record.findEntry(0);
    return own && own->priority == pass;
}

int CPAddressPointPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                              CPSceneContext3D& context, std::int32_t passThrough) {
    const SPPresentationEntry* own = record.findEntry(0);
    if (!own || own->priority != context.m_nPass) return 0;
    auto* point = dynamic_cast<features::CPAddressPoint*>(object.get());
    float x = 0.0f;
    float y = 0.0f;
    if (!point || !pointOf(point->getGeometry(), x, y)) return 0;
    constexpr int kLength = static_cast<int>(sizeof(m_szText) / sizeof(m_szText[0]));
    // The buffer is a member reused from point to point, so it is emptied first and again on
    // failure; otherwise the previous number could appear here.
    m_szText[0] = 0;
    if (base::failed(point->getHouseNumber(m_szText, kLength))) m_szText[0] = 0;
    m_szText[kLength - 1] = 0;
    const SPPresentationEntry* font = record.findEntry(1);
    // Without a number or a font the text is skipped, but the symbol below is still drawn.
    if (m_szText[0] != 0 && font)
        m_pStyleSet->drawPointLabel(passThrough, context, font->glObjId, point->getCodePage(), x, y, m_szText);
    m_pStyleSet->drawSymbol(passThrough, context, own->glObjId, x, y, nullptr);
    return 0;
}

}  // namespace device
