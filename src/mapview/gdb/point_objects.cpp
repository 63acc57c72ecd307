/*
 * Draws objects that stand at one point, as labels on the map, as legend samples and as
 * selections. A label drawing passes a row of gates before it reaches the view: the kind of
 * object, its presentations at the scale, the current pass and a usable point geometry. Points of
 * interest and groups must also be allowed by the metadata's show state, and address points by the
 * scale. A closed gate answers success, since having nothing to draw is no error. Selections look
 * up their symbol at scale 0 instead of the view's scale, and most of the text they show comes
 * from descriptionOf.
 */
#include "mapview/gdb/point_objects.h"

#include "features/address_point.h"
#include "features/crossroad.h"
#include "features/multi_poi.h"
#include "features/poi.h"
#include "features/user_poi.h"
#include "geometry/point_geometry.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp.h"
#include "mapview/window/out_reduction.h"
#include "metadata/obj_metadata_manager.h"
#include "styling/draw_result.h"
#include "styling/gl_color.h"
#include "styling/presentation.h"

namespace mapview {

using base::CPSmartPtr;
using base::S_OK;

// The parents named here do not mirror the C++ bases throughout. CPGraphicMultiPOIObject derives
// from CPGraphicPOIObject but names the point class as its parent, and the last two derive from
// CPGraphicSelectionOnlyPointObject, which declares no class object.
MAPVIEW_DEFINE_ABSTRACT_GRAPHIC_CLASS(CPGraphicPointObject, CPGraphicPointObjectClass, CPGraphicSpatialObjectClass,
                                      data::CPPoint::CPPointClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicPOIObject, CPGraphicPOIObjectClass, CPGraphicPointObjectClass,
                             features::CPPOI::CPPOIClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicMultiPOIObject, CPGraphicMultiPOIObjectClass, CPGraphicPointObjectClass,
                             features::CPMultiPOI::CPMultiPOIClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicAddressPointObject, CPGraphicAddressPointObjectClass, CPGraphicPointObjectClass,
                             features::CPAddressPoint::CPAddressPointClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicCrossroadObject, CPGraphicCrossroadObjectClass, CPGraphicPointObjectClass,
                             features::CPCrossroad::CPCrossroadClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicXYObject, CPGraphicXYObjectClass, CPGraphicPointObjectClass,
                             features::CPXYFakeObject::CPXYFakeObjectClass::instance())

namespace {

constexpr int kPointGeometryType = 49;
constexpr std::uint16_t kTopBit = 0x8000;
constexpr std::uint16_t kCodeMask = 0x7FFF;
constexpr unsigned kNameLength = 256;
constexpr unsigned kPoiDescriptionLength = 1024;
constexpr unsigned kAddressDescriptionLength = 4096;
// Texts reach the view through this format, so that they are drawn as they stand.
constexpr const char16_t* kLiteral = u"%s";

// The metadata's show state of the code without its top bit; false when the code has no metadata.
bool showState(std::uint16_t featureCode, int& state) {
    // On false, state is left as the caller set it. The callers treat a missing entry differently
    // from state 0: a selection draws nothing without metadata, but draws a text marker for state
    // 0.
    metadata::CPFeatureCodeMetadata* metadata = nullptr;
    metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    if (!catalogue || base::failed(catalogue->getFeatureCodeMetadata(featureCode & kCodeMask, &metadata)) || !metadata)
        return false;
    state = metadata->getShowState();
    return true;
}

// The presentations of the code, else of the code without its top bit.
bool fetchWithFallback(CPPresentationSet& p, styling::CPPresentationCache* cache, std::uint16_t featureCode,
                       std::uint32_t scale) {
    // The code as given wins, and the second fetch runs only when the first finds nothing. Code
    // 0x8123 is tried first, then 0x0123.
    return p.fetch(cache, featureCode, scale) || p.fetch(cache, featureCode & kCodeMask, scale);
}

// Looks up attribute 0 of the code and answers the id of its symbol. The answer 0 stands for no
// symbol, whether the presentation is missing or is not an ordinary one, and the callers draw
// nothing on 0. The id is copied out before the smart pointer lets the presentation go.
std::int32_t profileSymbol(const CPGraphicObject& object, std::uint16_t featureCode, std::uint32_t scale) {
    CPSmartPtr<styling::CPPresentation> found;
    if (!object.lookUpPresentation(featureCode, 0, scale, found)) return 0;
    const auto* ordinary = CPGraphicObject::ordinaryOf(found.get());
    return ordinary ? ordinary->getGLObjID() : 0;
}

std::u16string descriptionOf(data::CPObject* object, unsigned length) {
    std::u16string text(length, u'\0');
    if (!object || base::failed(object->getDescription(text.data(), length))) return {};
    // The buffer is cut at the first null character, so a 12-character description leaves a string
    // of 12. The scan also ends when the buffer is full, because c_str() has a null after the last
    // element.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// An anchor of exactly (0, 0) counts as not given, and the object's own point is used. Both
// coordinates have to be 0: an anchor of (120, 0) is kept.
SPDPoint calloutPoint(const SPDPoint& anchor, const SPDPoint& own) {
    return anchor.x == 0 && anchor.y == 0 ? own : anchor;
}

}  // namespace

// ---- the point family

bool CPGraphicPointObject::position(SPDPoint& out) {
    // The geometry type is tested before the static_cast, which would not notice another shape. On
    // false, out is left untouched, so callers that need the point must test the answer.
    auto* point = dynamic_cast<data::CPPoint*>(m_object.get());
    geometry::CPGeometry* shape = point ? point->getGeometry() : nullptr;
    if (!shape || shape->getGeometryType() != kPointGeometryType) return false;
    const auto* p = static_cast<const geometry::CPPointGeometry*>(shape);
    int x = 0, y = 0;
    base::ignoreResult(
        p->getX(&x), "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        p->getY(&y), "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    out = SPDPoint(x, y);
    return true;
}

// A sample object is one that wraps no map object, so a real object draws nothing here. Half the
// width and half the height are cut to whole units: a rectangle from 10 to 25 has its centre at 10
// + 7 = 17. The vertical centre is counted up from the bottom.
HRESULT CPGraphicPointObject::drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                                         std::uint32_t scale) {
    if (m_object || !view) return S_OK;
    const std::int32_t symbol = profileSymbol(*this, featureCode, scale);
    if (symbol == 0) return S_OK;
    const SPDPoint centre(rect.left + static_cast<double>(static_cast<std::int32_t>((rect.right - rect.left) / 2)),
                          rect.bottom + static_cast<double>(static_cast<std::int32_t>((rect.top - rect.bottom) / 2)));
    base::ignoreResult(view->drawSymbol(dc, false, false, symbol, centre, 0, true, true, nullptr, nullptr),
                       styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicPointObject::getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                                 base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                 styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    return CPGraphicObject::getLabelPriorities(database, scale, out, count, cache, featureCode);
}

// ---- points of interest

HRESULT CPGraphicPOIObject::getRelatedObject(CPSmartPtr<data::CPObject>* out) {
    // The output is released before the cast, so an object that is no point of interest answers
    // success with an empty pointer and not with what the caller had in it.
    if (!out) return base::E_POINTER;
    out->release();
    auto* poi = dynamic_cast<features::CPPOI*>(m_object.get());
    return poi ? poi->getLinkedObject(out) : S_OK;
}

// Asks first for the code as given, then for the code without its top bit if the count has not
// moved. The count decides, not the result, which is dropped in both calls. Without a count there
// is nothing to compare, so the second attempt is not made.
HRESULT CPGraphicPOIObject::getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                               base::CPArray<std::int32_t>* out, std::int32_t* count,
                                               styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    const std::int32_t before = count ? *count : 0;
    base::ignoreResult(CPGraphicObject::getLabelPriorities(database, scale, out, count, cache, featureCode),
                       "what cannot be found adds nothing, and the count read below says what was added");
    if (count && *count == before) {
        base::ignoreResult(
            CPGraphicObject::getLabelPriorities(database, scale, out, count, cache, featureCode & kCodeMask),
            "what cannot be found adds nothing, and the count read below says what was added");
    }
    return S_OK;
}

bool CPGraphicPOIObject::isVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                   styling::CPPresentationCache* cache) {
    // This keeps to the same two steps as fetchWithFallback, so that a point reported as visible
    // also finds its presentations in drawLabels.
    return hasPresentation(cache, featureCode, scale) || hasPresentation(cache, featureCode & kCodeMask, scale);
}

bool CPGraphicPOIObject::isEmphasised() {
    // User points carry their emphasis in the top bit of their feature code.
    auto* user = dynamic_cast<features::CPRWRegularPOIImplementation*>(m_object.get());
    // Other kinds of points fail the cast and are not emphasised, whatever their code. For a user
    // point, 0x8123 is emphasised and 0x0123 is not.
    return user && (user->getFeatureCode() & kTopBit) != 0;
}

// Attribute 0 supplies the symbol and decides the pass, and attribute 1 supplies the font of the
// name. Without a name or without attribute 1 the symbol is drawn alone, so a missing text does
// not hide the point.
HRESULT CPGraphicPOIObject::drawLabels(SPDrawContext* context) {
    if (!context || !context->view || !m_object) return S_OK;
    auto* poi = dynamic_cast<features::CPPOI*>(m_object.get());
    if (!poi) return S_OK;
    const std::uint16_t featureCode = poi->getFeatureCode();
    int state = 0;
    if (!showState(featureCode, state) || state == 0) return S_OK;
    CPPresentationSet p;
    if (!fetchWithFallback(p, context->presentations, featureCode, context->scale)) return S_OK;
    if (!p.inPass(0, context->level)) return S_OK;
    SPDPoint point;
    if (!position(point)) return S_OK;
    char16_t name[kNameLength] = {};
    base::ignoreResult(poi->getName(name, kNameLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");

    const std::int32_t symbol = p.glId(0);
    const bool emphasised = isEmphasised();
    // A label mode of the view places every point of interest, whatever it covers.
    const bool useCollisionTest = context->view->getLabelMode() == 0;
    CPGP* view = context->view;
    if (name[0] != 0 && p.has(1)) {
        // The view keeps the label kind between calls. It is set for this one drawing and reset
        // afterwards, or later labels would be taken for points of interest.
        view->setLabelKind(kLabelPOI);
        base::ignoreResult(view->drawSymbolWithLabel(context->dc, emphasised, false, symbol, point, 0, p.glId(1),
                                                     getCharSet(), styling::CPGLColor::getTransparent(),
                                                     useCollisionTest, true, false, nullptr, kLiteral, name),
                           styling::kRedrawnNextFrame);
        view->setLabelKind(kLabelNone);
    } else {
        base::ignoreResult(view->drawSymbol(context->dc, emphasised, false, symbol, point, 0, useCollisionTest, true,
                                            nullptr, nullptr),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

// Shared by single points and groups, with three outcomes. Show state 0 gives a text marker
// without the symbol, a description together with attribute 2 gives the symbol with its text, and
// anything else gives the symbol alone. In all three a symbol must exist for the code, even where
// it is not drawn.
HRESULT CPGraphicPOIObject::drawPointSelection(CPGP* view, styling::CPDC* dc, styling::CPPresentationCache* cache,
                                               bool group, SPDRect* calloutRect) {
    if (!view || !m_object) return S_OK;
    const std::uint16_t featureCode = m_object->getFeatureCode();
    int state = 0;
    if (!showState(featureCode, state)) return S_OK;
    CPPresentationSet p0;
    // The result is not tested because a failed fetch does not end the drawing: p0 is asked for
    // attribute 2 alone, and the symbol is looked up separately.
    p0.fetch(cache, featureCode, 0);
    const std::int32_t symbol = profileSymbol(*this, featureCode, 0);
    if (symbol == 0) return S_OK;
    SPDPoint point;
    if (!position(point)) return S_OK;
    const std::u16string text = descriptionOf(m_object.get(), kPoiDescriptionLength);
    const bool emphasised = !group && isEmphasised();
    if (state == 0) {
        base::ignoreResult(view->drawTextMarker(dc, getCharSet(), point, true, calloutRect, kLiteral, text.c_str()),
                           styling::kRedrawnNextFrame);
    } else if (!text.empty() && p0.has(2)) {
        // Attribute 2 has to exist in both cases, but only a group takes its font from it, on
        // white. A single point uses the default marker font on black.
        const std::int32_t font = group ? p0.glId(2) : kDefaultMarkerFontId;
        const styling::CPGLColor* background = group ? styling::CPGLColor::getWhite() : styling::CPGLColor::getBlack();
        base::ignoreResult(
            view->drawSymbolWithLabel(dc, emphasised, true, symbol, point, 0, font, getCharSet(), background, false,
                                      false, true, calloutRect, kLiteral, text.c_str()),
            styling::kRedrawnNextFrame);
    } else {
        base::ignoreResult(view->drawSymbol(dc, emphasised, true, symbol, point, 0, true, true,
                                            group ? calloutRect : nullptr, nullptr),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

HRESULT CPGraphicPOIObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                          styling::CPPresentationCache* cache, const SPDRect&, const SPDPoint&,
                                          SPDRect* calloutRect) {
    return drawPointSelection(view, dc, cache, false, calloutRect);
}

// ---- groups of points of interest

HRESULT CPGraphicMultiPOIObject::getRelatedObject(CPSmartPtr<data::CPObject>* out) {
    if (out) out->release();
    return S_OK;
}

HRESULT CPGraphicMultiPOIObject::drawLabels(SPDrawContext* context) {
    if (!context || !context->view || !m_object) return S_OK;
    const std::uint16_t featureCode = m_object->getFeatureCode();
    int state = 0;
    if (!showState(featureCode, state) || state == 0) return S_OK;
    CPPresentationSet p;
    if (!fetchWithFallback(p, context->presentations, featureCode, context->scale)) return S_OK;
    if (!p.inPass(0, context->level)) return S_OK;
    auto* point = dynamic_cast<data::CPPoint*>(m_object.get());
    if (!point) return S_OK;
    // The point geometry is preferred and the general geometry is the substitute, which is why
    // position(), which knows only the latter, is not used. Either one must pass the type test
    // before the cast.
    geometry::CPGeometry* shape = point->getPointGeometry();
    if (!shape) shape = point->getGeometry();
    if (!shape || shape->getGeometryType() != kPointGeometryType) return S_OK;
    const auto* p0 = static_cast<const geometry::CPPointGeometry*>(shape);
    int x = 0, y = 0;
    base::ignoreResult(
        p0->getX(&x), "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        p0->getY(&y), "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    // A group shows one symbol for all its members and never a text.
    base::ignoreResult(context->view->drawSymbol(context->dc, false, false, p.glId(0), SPDPoint(x, y), 0, true, true,
                                                 nullptr, nullptr),
                       styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicMultiPOIObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                               styling::CPPresentationCache* cache, const SPDRect&, const SPDPoint&,
                                               SPDRect* calloutRect) {
    return drawPointSelection(view, dc, cache, true, calloutRect);
}

// ---- address points

HRESULT CPGraphicAddressPointObject::getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                                        base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                        styling::CPPresentationCache* cache,
                                                        std::uint16_t featureCode) {
    return CPGraphicObject::getLabelPriorities(database, scale, out, count, cache, featureCode);
}

bool CPGraphicAddressPointObject::isVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                            styling::CPPresentationCache* cache) {
    // The limit itself is included: 2500 passes and 2501 does not. Unlike points of interest,
    // address points have no second attempt with the top bit cleared.
    return scale <= kAddressPointMaxScale && hasPresentation(cache, featureCode, scale);
}

HRESULT CPGraphicAddressPointObject::drawLabels(SPDrawContext* context) {
    // The scale is tested here again, so the limit holds even when the caller has not asked
    // isVisible first.
    if (!context || !context->view || !m_object || context->scale > kAddressPointMaxScale) return S_OK;
    auto* address = dynamic_cast<features::CPAddressPoint*>(m_object.get());
    if (!address) return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, address->getFeatureCode(), context->scale)) return S_OK;
    if (!p.inPass(0, context->level)) return S_OK;
    SPDPoint point;
    if (!position(point)) return S_OK;
    char16_t number[kNameLength] = {};
    base::ignoreResult(address->getHouseNumber(number, static_cast<int>(kNameLength)),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // The house number is all that an address point draws, so without a number or without
    // attribute 1 nothing appears.
    if (number[0] != 0 && p.has(1)) {
        base::ignoreResult(
            context->view->drawText(context->dc, p.glId(1), getCharSet(), point, 0,
                                    styling::CPGLColor::getTransparent(), true, false, nullptr, kLiteral, number),
            styling::kRedrawnNextFrame);
    }
    return S_OK;
}

HRESULT CPGraphicAddressPointObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                                   styling::CPPresentationCache*, const SPDRect&,
                                                   const SPDPoint& anchor, SPDRect* calloutRect) {
    if (!view || !m_object) return S_OK;
    // The symbol serves only as a condition here: a code without one gets no callout, and the
    // symbol itself is not drawn.
    if (profileSymbol(*this, m_object->getFeatureCode(), 0) == 0) return S_OK;
    SPDPoint own;
    position(own);
    const std::u16string text = descriptionOf(m_object.get(), kAddressDescriptionLength);
    base::ignoreResult(
        view->drawTextMarker(dc, getCharSet(), calloutPoint(anchor, own), true, calloutRect, kLiteral, text.c_str()),
        styling::kRedrawnNextFrame);
    return S_OK;
}

// ---- crossroads and coordinate points

HRESULT CPGraphicSelectionOnlyPointObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                                         styling::CPPresentationCache*, const SPDRect&,
                                                         const SPDPoint& anchor, SPDRect* calloutRect) {
    if (!view || !m_object) return S_OK;
    const std::int32_t symbol = profileSymbol(*this, m_object->getFeatureCode(), 0);
    if (symbol == 0) return S_OK;
    SPDPoint own;
    position(own);
    // The symbol marks the object's own point, while the callout goes to the anchor when one is
    // given, so the two may stand apart. The callout is drawn second and lies on top where they
    // overlap.
    base::ignoreResult(view->drawSymbol(dc, false, true, symbol, own, 0, true, true, nullptr, nullptr),
                       styling::kRedrawnNextFrame);
    const std::u16string text = descriptionOf(m_object.get(), kAddressDescriptionLength);
    base::ignoreResult(
        view->drawTextMarker(dc, getCharSet(), calloutPoint(anchor, own), true, calloutRect, kLiteral, text.c_str()),
        styling::kRedrawnNextFrame);
    return S_OK;
}

}  // namespace mapview
