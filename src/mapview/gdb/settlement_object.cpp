/*
 * Draws settlements on the map as a filled area with a boundary line, a name with or without a
 * symbol, a legend sample and a selection mark with a description. The styles come from
 * presentation attributes of the settlement's feature code: the map passes fetch them as a set for
 * the current scale, while the sample and the selection look them up one by one in the owner's
 * profile. An object holding a settlement serves the map passes and the selection, and an object
 * holding none serves the sample. The priority methods report the levels at which the geometry and
 * label passes then draw. The drawing methods answer S_OK even when there was nothing to draw or a
 * drawing call failed.
 */
#include "mapview/gdb/settlement_object.h"

#include "features/settlement.h"
#include "mapview/gdb/draw_steps.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp.h"
#include "mapview/window/out_reduction.h"
#include "styling/draw_result.h"
#include "styling/gl_color.h"
#include "styling/pdc.h"
#include "styling/profile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mapview {

using base::CPPOINT;
using base::S_OK;

MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicSettlementObject, CPGraphicSettlementObjectClass, CPGraphicObjectClass,
                             features::CPSettlement::CPSettlementClass::instance())

namespace {

// Presentation attributes of a settlement's feature code.
constexpr std::size_t kNameFont = 1;
constexpr std::size_t kSymbol = 2;
constexpr std::size_t kFill = 3;
constexpr std::size_t kOutline = 4;
constexpr std::uint16_t kSelectionOutline = 5;
// Size classes 1 to 4 name their font in attributes 6 to 9.
constexpr std::size_t kFirstClassFont = 6;
constexpr unsigned kNameLength = 256;
constexpr unsigned kDescriptionLength = 1024;
constexpr int kMinRingTable = 2000;

// Read the outline through points and rings, which getOutlineData sets, and not through the
// vectors, which are only the storage offered to it. The pointers may lead into those vectors, so
// keep the struct alive and uncopied while they are in use.
struct SPOutline {
    std::vector<CPPOINT> pointBuffer;
    std::vector<int> ringBuffer;
    const CPPOINT* points = nullptr;
    const int* rings = nullptr;
    int pointCount = 0;
    int ringCount = 0;
};

// Works in two steps: ask for the sizes, then have the data filled in. False means there is no
// usable outline, which covers a failed call as well as an empty point or ring table, so after
// true the callers may read rings[0] without a further test.
bool readOutline(features::CPSettlement& settlement, SPOutline& out) {
    int points = 0, rings = 0;
    if (base::failed(settlement.getOutlineSize(&points, &rings)) || points < 1 || rings < 1) return false;
    out.pointBuffer.resize(points);
    // The ring table never has fewer than kMinRingTable entries: 3 rings still get 2000, while
    // 2500 rings get 2500. The point buffer is sized exactly as reported.
    out.ringBuffer.resize(std::max(rings, kMinRingTable));
    if (base::failed(settlement.getOutlineData(out.pointBuffer.data(), out.ringBuffer.data(), &out.points, &out.rings,
                                               &out.pointCount, &out.ringCount)))
        return false;
    return out.points && out.rings && out.pointCount > 0 && out.ringCount > 0;
}

// The presentation that (code, attribute) resolves to in the owner's profile, and its matching one at the scale.
base::CPSmartPtr<styling::CPPresentation> profileEntry(const CPGraphicObject& object, std::uint16_t featureCode,
                                                       std::uint16_t attribute) {
    base::CPSmartPtr<styling::CPPresentation> found;
    CPGraphicDatabase* owner = object.getOwner();
    const auto profile = owner ? owner->getProfile() : nullptr;
    // An object without an owner, or an owner without a profile, gives the same empty pointer as
    // an attribute that is not found, so callers have one case to test.
    if (profile)
        base::ignoreResult(profile->getPresentation(&featureCode, &attribute, found),
                           "a miss leaves the pointer empty, and the empty pointer is the answer");
    return found;
}

// Gives 0 when the presentation yields no ordinary one to take an id from.
std::int32_t glIdOf(const base::CPSmartPtr<styling::CPPresentation>& p) {
    const auto* ordinary = CPGraphicObject::ordinaryOf(p.get());
    return ordinary ? ordinary->getGLObjID() : 0;
}

}  // namespace

CPGraphicSettlementObject::~CPGraphicSettlementObject() { delete m_pExtent; }

// Null when there is no object, when the object is not a settlement and when the settlement is
// hidden, so the map passes and the selection need a single test. getExtent and hitTest cast
// m_object themselves and therefore also answer for a hidden settlement.
features::CPSettlement* CPGraphicSettlementObject::shownSettlement() const {
    auto* settlement = dynamic_cast<features::CPSettlement*>(m_object.get());
    return settlement && !settlement->isHidden() ? settlement : nullptr;
}

HRESULT CPGraphicSettlementObject::getPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                 base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                 styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // These are the two attributes drawGeometry tests with inPass, and isGeometryVisible asks for
    // the same pair. A part drawn under a further attribute has to be added in all three places.
    appendPriorities(cache, featureCode, scale, {kFill, kOutline}, out, count);
    return S_OK;
}

HRESULT CPGraphicSettlementObject::getLabelPriorities(CPGraphicDatabase*, std::uint32_t scale,
                                                      base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                      styling::CPPresentationCache* cache, std::uint16_t featureCode) {
    // The label priorities do not ask for presentation 0.
    CPPresentationSet p;
    p.fetch(cache, featureCode, scale);
    // All four size class fonts are reported because the feature code alone does not tell which
    // class a settlement has; drawLabels picks one of them per settlement.
    for (std::size_t i : {kNameFont, kSymbol, std::size_t{6}, std::size_t{7}, std::size_t{8}, std::size_t{9}})
        p.appendPriority(i, out, count);
    return S_OK;
}

// Computed on the first call and kept; the object owns the rectangle, so callers must not delete
// it. It is stored before the bounds are read, so when they cannot be read the default rectangle
// is kept and later calls do not try again.
const SPDRect* CPGraphicSettlementObject::getExtent() {
    if (m_pExtent) return m_pExtent;
    m_pExtent = new SPDRect();
    auto* settlement = dynamic_cast<features::CPSettlement*>(m_object.get());
    geometry::CPPointGeometry min, max;
    if (settlement && base::succeeded(settlement->getBounds(&min, &max))) *m_pExtent = rectBetween(min, max);
    return m_pExtent;
}

// The anchor depends on the rectangle alone and not on where the settlement lies: 10 to 30 across
// and 40 to 60 up gives (20, 50).
HRESULT CPGraphicSettlementObject::getAnchorPoint(const SPDRect& rect, SPDPoint* out) {
    if (!out) return base::E_POINTER;
    *out = SPDPoint((rect.left + rect.right) * 0.5, (rect.bottom + rect.top) * 0.5);
    return S_OK;
}

// Asks the settlement's own geometry and not the box from getExtent. No settlement or no geometry
// counts as a miss.
bool CPGraphicSettlementObject::hitTest(const SPDRect& rect) {
    auto* settlement = dynamic_cast<features::CPSettlement*>(m_object.get());
    geometry::CPGeometry* shape = settlement ? settlement->getGeometry() : nullptr;
    return shape && shape->intersectsRect(&rect) != 0;
}

bool CPGraphicSettlementObject::isVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                          styling::CPPresentationCache* cache) {
    return hasPresentation(cache, featureCode, scale);
}

bool CPGraphicSettlementObject::isGeometryVisible(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                                  styling::CPPresentationCache* cache) {
    return hasAnyPresentation(cache, featureCode, scale, {kFill, kOutline});
}

bool CPGraphicSettlementObject::hasLabels(CPGraphicDatabase*, std::uint16_t featureCode, std::uint32_t scale,
                                          styling::CPPresentationCache* cache) {
    return hasAnyPresentation(cache, featureCode, scale, {kNameFont, kSymbol});
}

HRESULT CPGraphicSettlementObject::drawGeometry(SPDrawContext* context) {
    features::CPSettlement* settlement = shownSettlement();
    if (!context || !context->view || !settlement) return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, settlement->getFeatureCode(), context->scale)) return S_OK;
    SPOutline outline;
    const bool hasOutline = readOutline(*settlement, outline);
    const double pixel = pixelSize(*context);
    CPGP* view = context->view;
    if (p.inPass(kOutline, context->level) && hasOutline) {
        const std::int32_t style = p.glId(kOutline);
        // rings[0] is the point count of the first ring, so only that ring gets a boundary line,
        // whereas the fill below is given the whole ring table. The line is cut to the view first,
        // and each piece is then thinned by the size of a pixel.
        const int left = forEachClippedPiece(
            *context, outline.points, outline.rings[0], context->rect, [&](const CPPOINT* piece, int n) {
                const CPPOINT* thin = nullptr;
                const int kept = simplifyInto(*context, 2, piece, n, pixel, &thin);
                // Thinning can leave a single point, which makes no line; two points are the least
                // that is drawn.
                if (kept > 1)
                    base::ignoreResult(view->drawPolyline(context->dc, style, thin, kept, 0, 0, 0),
                                       styling::kRedrawnNextFrame);
                return false;
            });
        // A boundary wholly outside the view ends the pass, the area included.
        if (left < 2) return S_OK;
    }
    if (p.inPass(kFill, context->level) && hasOutline)
        fillRings(*context, p.glId(kFill), outline.points, outline.rings, outline.pointCount, outline.ringCount);
    return S_OK;
}

HRESULT CPGraphicSettlementObject::drawLabels(SPDrawContext* context) {
    features::CPSettlement* settlement = shownSettlement();
    if (!context || !context->view || !settlement) return S_OK;
    CPPresentationSet p;
    if (!p.fetch(context->presentations, settlement->getFeatureCode(), context->scale)) return S_OK;
    std::size_t font = kNameFont;
    const int sizeClass = settlement->getCategory();
    // Size class 3 looks for attribute 6 + 3 - 1 = 8. A class outside 1 to 4, or one whose font is
    // missing from the set, keeps the general name font.
    if (sizeClass >= 1 && sizeClass <= 4 && p.has(kFirstClassFont + sizeClass - 1))
        font = kFirstClassFont + sizeClass - 1;
    // The chosen font alone decides the pass. The symbol is not tested for a level of its own,
    // since it is drawn in one call with the name.
    if (!p.inPass(font, context->level)) return S_OK;
    CPPOINT position;
    if (base::failed(settlement->getPosition(&position))) return S_OK;
    char16_t name[kNameLength] = {};
    base::ignoreResult(settlement->getUnitName(name, kNameLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // Without a name nothing shows, not even the symbol.
    if (name[0] == 0) return S_OK;
    CPGP* view = context->view;
    // The label kind stays set on the view until it is put back to kLabelNone at the end. A return
    // added between the two would leave later labels marked as settlement labels.
    view->setLabelKind(kLabelSettlement);
    if (p.has(kSymbol)) {
        base::ignoreResult(view->drawSymbolWithLabel(context->dc, false, false, p.glId(kSymbol), SPDPoint(position), 0,
                                                     p.glId(font), getCharSet(), styling::CPGLColor::getTransparent(),
                                                     true, false, false, nullptr, kLiteralText, name),
                           styling::kRedrawnNextFrame);
    } else {
        base::ignoreResult(
            view->drawText(context->dc, p.glId(font), getCharSet(), SPDPoint(position), 0,
                           styling::CPGLColor::getTransparent(), true, false, nullptr, kLiteralText, name),
            styling::kRedrawnNextFrame);
    }
    view->setLabelKind(kLabelNone);
    return S_OK;
}

HRESULT CPGraphicSettlementObject::drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect,
                                              std::uint16_t featureCode, std::uint32_t scale) {
    // Only an object without a feature draws a sample; one that holds a settlement leaves here.
    if (m_object || !view || !dc || sampleOutOfScale(*this, featureCode, scale)) return S_OK;
    const auto s2 = profileEntry(*this, featureCode, kSymbol);
    const auto s3 = profileEntry(*this, featureCode, kFill);
    const auto s4 = profileEntry(*this, featureCode, kOutline);
    // An outline style alone gives no sample, because the boundary is drawn only around a filled
    // shape.
    if (!s2 && !s3) return S_OK;
    base::CPSmartPtr<styling::CPPresentation> f, g, h;
    const styling::UINT at = scale;
    if (scale != 0) {
        if (s3)
            base::ignoreResult(s3->getPresentationAtScale(&at, g, 0),
                               "a miss leaves the output empty, which the lines below test");
        if (s2)
            base::ignoreResult(s2->getPresentationAtScale(&at, f, 0),
                               "a miss leaves the output empty, which the lines below test");
        // The nearest scale is tried only when neither symbol nor fill exists at the requested
        // one, and the fill only when the symbol has no nearest either. A fill that matches the
        // scale is thus shown alone, without a symbol borrowed from another scale. The outline has
        // no such fallback.
        if (!f && !g) {
            if (s2)
                base::ignoreResult(s2->getNearestPresentation(&at, f),
                                   "a miss leaves the output empty, which the lines below test");
            if (!f && s3)
                base::ignoreResult(s3->getNearestPresentation(&at, g),
                                   "a miss leaves the output empty, which the lines below test");
        }
        if (s4)
            base::ignoreResult(s4->getPresentationAtScale(&at, h, 0),
                               "a miss leaves the output empty, which the lines below test");
    } else {
        // Scale 0 asks for the default presentations: the symbol if it has one, else the fill. The
        // outline is not fetched here, so h stays empty and the shape has no boundary.
        if (s2)
            base::ignoreResult(s2->getDefaultPresentation(f),
                               "a miss leaves the output empty, which the lines below test");
        if (!f && s3)
            base::ignoreResult(s3->getDefaultPresentation(g),
                               "a miss leaves the output empty, which the lines below test");
    }
    const double l = rect.left, r = rect.right, b = rect.bottom, t = rect.top;
    if (g) {
        // On screen u = 0.5 cuts the corners: a rectangle 100 wide and 40 high gives (0,20),
        // (50,40), (100,20), (75,0), (50,0), (0,20). In print u = 1 gives (0,40), (100,40),
        // (100,0), (50,0), (0,0), (0,40), which is the full rectangle. The last point repeats the
        // first, so the polyline closes as well.
        const double u = dc->isPrinting() ? 1.0 : 0.5;
        const SPDPoint shape[6] = {{l, b + u * (t - b)},
                                   {l + u * (r - l), t},
                                   {r, t + u * (b - t)},
                                   {r + u * (l - r) / 2, b},
                                   {r + u * (l - r), b + u * (t - b)},
                                   {l, b + u * (t - b)}};
        base::ignoreResult(view->drawDPolygon(dc, kDefaultLineStyleId, glIdOf(g), shape, 6),
                           styling::kRedrawnNextFrame);
        if (h) base::ignoreResult(view->drawDPolyline(dc, glIdOf(h), shape, 6, 0, 0), styling::kRedrawnNextFrame);
    }
    // The symbol comes last so that it lies over the filled shape, at the middle of the rectangle.
    if (f) {
        base::ignoreResult(view->drawSymbol(dc, false, false, glIdOf(f), SPDPoint(l + (r - l) / 2, b + (t - b) / 2), 0,
                                            true, true, nullptr, nullptr),
                           styling::kRedrawnNextFrame);
    }
    return S_OK;
}

HRESULT CPGraphicSettlementObject::drawSelection(std::uint32_t, void*, CPGP* view, styling::CPDC* dc,
                                                 styling::CPPresentationCache*, const SPDRect&, const SPDPoint& anchor,
                                                 SPDRect* calloutRect) {
    features::CPSettlement* settlement = shownSettlement();
    if (!view || !settlement) return S_OK;
    const std::uint16_t featureCode = settlement->getFeatureCode();
    // A feature code without a selection outline of its own is marked with its ordinary outline.
    // Either one is taken in its default presentation, because the selection does not depend on
    // the scale.
    auto outlineEntry = profileEntry(*this, featureCode, kSelectionOutline);
    if (!outlineEntry) outlineEntry = profileEntry(*this, featureCode, kOutline);
    base::CPSmartPtr<styling::CPPresentation> style;
    if (outlineEntry)
        base::ignoreResult(outlineEntry->getDefaultPresentation(style),
                           "a miss leaves the output empty, which the lines below test");
    SPOutline outline;
    // The first ring goes to the view whole, without the clipping and thinning done in
    // drawGeometry.
    if (style && readOutline(*settlement, outline))
        base::ignoreResult(view->drawPolyline(dc, glIdOf(style), outline.points, outline.rings[0], 0, 0, 0),
                           styling::kRedrawnNextFrame);
    // Attribute 0 decides whether a description is shown at all; the outline above is drawn either
    // way. calloutRect is passed only to drawTextMarker, so on the returns before it, and with an
    // empty description, it keeps what the caller put there.
    if (!profileEntry(*this, featureCode, 0)) return S_OK;
    // The description hangs from the anchor, or from the settlement's own point when no anchor was given; a
    // settlement whose point cannot be read has nothing else to hang it from.
    const bool anchored = anchor.x != 0 || anchor.y != 0;
    // An anchor of exactly (0, 0) means that none was given, while (0, 5) is used as it stands.
    // The settlement's position is read only in the first case, so a position that cannot be read
    // does no harm when there is an anchor.
    CPPOINT own{};
    if (!anchored && base::failed(settlement->getPosition(&own))) return S_OK;
    const SPDPoint point = anchored ? anchor : SPDPoint(own);
    char16_t text[kDescriptionLength] = {};
    base::ignoreResult(settlement->getDescription(text, kDescriptionLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    if (text[0] != 0)
        base::ignoreResult(view->drawTextMarker(dc, getCharSet(), point, true, calloutRect, kLiteralText, text),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

}  // namespace mapview
