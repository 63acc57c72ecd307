/*
 * Draws points of interest as symbols at their map position, in the one label pass that matches
 * the priority of the record's entry 0. Entry 0 also gives the symbol, and for single points entry
 * 1 gives the font of the name. An object without a usable position draws nothing.
 */
#include "device/engine3d/poi_presentations.h"

#include "data/object.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"

namespace device {

using base::CPSmartPtr;

namespace {

constexpr unsigned kNameLength = 256;

bool positionOf(data::CPObject* object, float& x, float& y) {
    // The cast gives null for a null object or one that is not spatial, and the position then
    // counts as missing.
    auto* spatial = dynamic_cast<data::CPSpatialObject*>(object);
    return spatial && pointOf(spatial->getGeometry(), x, y);
}

}  // namespace

bool CPPOIPresentation3D::isLabelInPass(const SPObjectSet3D&, const IPPresentation& record, CPSceneContext3D&,
                                        int pass) {
    const SPPresentationEntry* own = record.findEntry(0);
    return own && own->priority == pass;
}

int CPPOIPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                     CPSceneContext3D& context, std::int32_t passThrough) {
    const SPPresentationEntry* own = record.findEntry(0);
    // Repeats the pass test of isLabelInPass, so a symbol of priority 3 is drawn only while
    // m_nPass is 3, even if the caller did not ask first.
    if (!own || own->priority != context.m_nPass || !object) return 0;
    float x = 0.0f;
    float y = 0.0f;
    if (!positionOf(object.get(), x, y)) return 0;
    char16_t name[kNameLength] = {};
    // A failed name lookup is not an error: the empty name leads to the plain symbol below. The
    // last element is then forced to zero, so a name that fills the buffer still ends, after at
    // most 255 characters.
    if (base::failed(object->getName(name, kNameLength))) name[0] = 0;
    name[kNameLength - 1] = 0;
    const SPPresentationEntry* font = record.findEntry(1);
    if (name[0] != 0 && font)
        m_pStyleSet->drawSymbolWithLabel(passThrough, context, own->glObjId, x, y, font->glObjId, object->getCodePage(),
                                         name);
    else
        m_pStyleSet->drawSymbol(passThrough, context, own->glObjId, x, y, nullptr);
    return 0;
}

int CPMultiPOIPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                          CPSceneContext3D& context, std::int32_t passThrough) {
    const SPPresentationEntry* own = record.findEntry(0);
    if (!own || own->priority != context.m_nPass || !object) return 0;
    float x = 0.0f;
    float y = 0.0f;
    if (!positionOf(object.get(), x, y)) return 0;
    // Neither a name nor a font entry is looked up, so a font in the record has no effect here.
    m_pStyleSet->drawSymbol(passThrough, context, own->glObjId, x, y, nullptr);
    return 0;
}

}  // namespace device
