/*
 * Places map texts in two steps: a prepare object measures a text, tests its space against the
 * collision registry and queues it in the drawer, and the drawer later draws the whole queue.
 * Positions are turned into screen points while preparing, so the queue belongs to the view as it
 * was then. The registry links the texts: one that is registered takes part in the tests of those
 * that follow. Each queued text is drawn at most once, and stays in the queue until it is cleared.
 */
#include "mapview/gdb/text_drawer.h"

#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/graphic_object.h"
#include "mapview/view/gp.h"
#include "mapview/window/out_reduction.h"
#include "styling/gl_font.h"
#include "styling/pdc.h"

#include <cmath>

namespace mapview {

using base::S_OK;

namespace {

/// A queued text of one kind with the fields every kind has.
template <class Info>
std::unique_ptr<Info> newTextInfo(CPTextInfo::Kind kind, const char16_t* text, std::int32_t x, std::int32_t y,
                                  std::int16_t angle, std::int32_t tag, std::int32_t fontId, std::int32_t charset) {
    auto info = std::make_unique<Info>();
    // A null text becomes an empty one, because a string cannot be built from a null pointer.
    info->text = text ? text : u"";
    info->x = x;
    info->y = y;
    info->angle = angle;
    info->kind = kind;
    info->tag = tag;
    info->fontId = fontId;
    info->charset = charset;
    return info;
}

// The corner of a text's box that lies on its point; a font without one places it by its top-left corner.
std::int32_t textPosition(const styling::CPGLFont& font) {
    return font.getPosition() ? font.getPosition() : styling::GL_POS_TL;
}

}  // namespace

// The floor makes the fraction positive for negative angles too: 44.5 gives 44 and 44.6 gives 45,
// while -10.4 has floor -11 and fraction 0.6 and so gives -10.
std::int16_t roundTextAngle(double degrees) {
    const double whole = std::floor(degrees);
    return static_cast<std::int16_t>(degrees - whole > 0.5 ? whole + 1 : whole);
}

// ---- queued texts

bool CPBaseTextInfo::takeOnce() {
    if (drawn) return false;
    drawn = true;
    return true;
}

HRESULT CPPointAngleTextInfo::draw(CPGP* view, styling::CPDC* dc) {
    // takeOnce comes first, so the text counts as drawn even when the view is missing or the font
    // cannot be selected; a later call does not try again.
    if (!takeOnce() || !view) return S_OK;
    styling::CPGLFont* font = view->selectFont(dc, fontId, static_cast<std::uint8_t>(charset), false);
    if (!font) return base::E_FAIL;
    return font->drawText(dc, base::truncToInt(anchor.x), base::truncToInt(anchor.y), textPosition(*font), angle, true,
                          text.c_str(), false, nullptr);
}

HRESULT CPPointPointTextInfo::draw(CPGP* view, styling::CPDC* dc) {
    if (!takeOnce() || !view) return S_OK;
    // The last argument differs from that of point texts and matches the one used for measuring in
    // prepareSegmentText. Keep the two alike, so that the text is drawn in the font it was
    // measured with.
    styling::CPGLFont* font = view->selectFont(dc, fontId, static_cast<std::uint8_t>(charset), true);
    if (!font) return base::E_FAIL;
    const platform::Point line[2] = {start, end};
    return font->drawTextOnPath(dc, line, 2, font->getPosition(), 0, text.c_str());
}

// ---- the drawer

CPTextDrawer::CPTextDrawer(CPGP* view, styling::CPDC* dc, CPGPOutReductionByDelete* reduction)
    : m_pView(view), m_pDC(dc), m_pReduction(reduction) {
    // A registry made here belongs to this drawer alone, so its texts are tested only against each
    // other.
    if (!m_pReduction) {
        m_pReduction = new CPGPOutReductionByDelete();
        m_bOwnsReduction = true;
    }
}

CPTextDrawer::~CPTextDrawer() {
    clear();
    // A registry passed in stays with the caller and has to outlive the drawer.
    if (m_bOwnsReduction) delete m_pReduction;
}

HRESULT CPTextDrawer::prepareText(CPTextPrepare* prepare) { return prepare ? prepare->prepare() : base::E_POINTER; }

HRESULT CPTextDrawer::drawText(CPTextPrepare* prepare) {
    const HRESULT hr = prepareText(prepare);
    // Anything but S_OK stops here, a refused label and other success codes included. Texts
    // already queued stay there for a later drawQueued.
    if (hr != S_OK) return hr;
    return drawQueued();
}

void CPTextDrawer::clear() { m_queue.clear(); }

HRESULT CPTextDrawer::drawQueued() {
    std::uint32_t all = 0;
    // A failing text does not stop the rest. The result is S_OK only if all answers are, and a
    // failure bit survives the OR, but the code itself may be a mixture: 0x80004005 and 0x80004003
    // give 0x80004007.
    for (auto& info : m_queue) all |= static_cast<std::uint32_t>(info->draw(m_pView, m_pDC));
    return static_cast<HRESULT>(all);
}

void CPTextDrawer::addPointText(const char16_t* text, std::int32_t x, std::int32_t y, std::int16_t angle,
                                std::int32_t tag, std::int32_t fontId, std::int32_t charset,
                                const base::SPDPoint& anchor, platform::Color colour, const CPGPSize& extent,
                                const CPGPSize& box) {
    auto info = newTextInfo<CPPointAngleTextInfo>(CPTextInfo::kPointText, text, x, y, angle, tag, fontId, charset);
    // Drawing places the text by this screen anchor; x and y only keep the map position.
    info->anchor = anchor;
    info->colour = colour;
    info->extent = extent;
    info->box = box;
    m_queue.push_back(std::move(info));
}

void CPTextDrawer::addSegmentText(const char16_t* text, std::int32_t x, std::int32_t y, std::int16_t angle,
                                  std::int32_t tag, std::int32_t fontId, std::int32_t charset, const CPGPPoint& start,
                                  const CPGPPoint& end) {
    auto info = newTextInfo<CPPointPointTextInfo>(CPTextInfo::kSegmentText, text, x, y, angle, tag, fontId, charset);
    info->start = start;
    info->end = end;
    m_queue.push_back(std::move(info));
}

// ---- preparing texts

CPTextPrepare::CPTextPrepare(CPTextDrawer& drawer, CPGraphicObject& object, SPDrawContext& context)
    : m_drawer(drawer), m_object(object), m_context(context), m_pReduction(drawer.getReduction()) {}

HRESULT CPTextPrepare::prepareSegmentText(std::int32_t tag, std::int32_t fontId, std::int32_t charset,
                                          SPLabelBaseline& baseline, bool registerText, const char16_t* text) {
    CPGP* view = m_drawer.getView();
    styling::CPDC* dc = m_drawer.getDC();
    // Texts switched off or a font id of 0 are not errors: S_OK, with nothing queued or counted.
    if (!view || !view->getDrawTexts() || fontId == 0) return S_OK;
    view->countTextAttempt();
    // Swapping before the angle is taken keeps the text from running right to left. From (50, 0)
    // to (10, 20) becomes from (10, 20) to (50, 0). The caller's baseline is changed too, and a
    // vertical one keeps its order.
    if (baseline.end.x < baseline.start.x) std::swap(baseline.start, baseline.end);
    const std::int16_t angle =
        roundTextAngle(getTextAngle(base::SPDPoint(baseline.start), base::SPDPoint(baseline.end)));
    const base::CPPOINT ends[2] = {baseline.start, baseline.end};
    platform::Point screen[2];
    base::ignoreResult(view->mapPointsToScreen(ends, 2, screen), "a transform by the current view, which cannot fail");
    styling::CPGLFont* font = view->selectFont(dc, fontId, static_cast<std::uint8_t>(charset), true);
    if (!font) return base::E_FAIL;
    platform::Size size, extent;
    const HRESULT measured = font->measureText(dc, text, &size, &extent, nullptr, nullptr);
    if (base::failed(measured)) return measured;
    const CPGPPoint line[2] = {screen[0], screen[1]};
    const std::int32_t kind = view->getLabelKind();
    if (!m_pReduction->canPlaceLine(kind, dc, line, 2, extent.cy, text)) return base::E_FAIL;
    const std::int32_t length = CPGP::pixelDistance(screen[0], screen[1]);
    // The line must be two pixels longer than the text: a width of 80 needs at least 82. On a
    // shorter line the text is neither queued nor registered, yet the result is still that of
    // measuring, so success does not prove that it was queued.
    if (length >= extent.cx + 2) {
        m_drawer.addSegmentText(text, baseline.start.x, baseline.start.y, angle, tag, fontId, charset, line[0],
                                line[1]);
        if (registerText) m_pReduction->addLine(kind, line, 2, extent.cy, text);
    }
    return measured;
}

HRESULT CPTextPrepare::preparePointText(std::int32_t tag, std::int32_t fontId, std::int32_t charset,
                                        const base::CPPOINT& point, platform::Color colour, bool registerText,
                                        const char16_t* text) {
    CPGP* view = m_drawer.getView();
    styling::CPDC* dc = m_drawer.getDC();
    if (!view || !view->getDrawTexts() || fontId == 0) return S_OK;
    view->countTextAttempt();
    platform::Point screen;
    base::ignoreResult(view->mapToScreen(base::SPDPoint(point), screen),
                       "a transform by the current view, which cannot fail");
    styling::CPGLFont* font = view->selectFont(dc, fontId, static_cast<std::uint8_t>(charset), false);
    if (!font) return base::E_FAIL;
    platform::Size size, extent;
    const HRESULT measured = font->measureText(dc, text, &size, &extent, nullptr, nullptr);
    if (base::failed(measured)) return measured;
    const CPGPSize box(extent.cx, extent.cy);
    const std::int32_t kind = view->getLabelKind();
    // The same corner is used for the test, the registration and the drawing, so the box that is
    // reserved is the one the text covers.
    const std::int32_t position = textPosition(*font);
    if (!m_pReduction->canPlaceRect(kind, dc, screen, box, position, text)) return kLabelRefused;
    m_drawer.addPointText(text, point.x, point.y, 0, tag, fontId, charset, base::SPDPoint(screen.x, screen.y), colour,
                          box, box);
    // An unregistered text is still drawn, but does not keep later texts off its place.
    if (registerText) m_pReduction->addText(kind, screen, box, position, text);
    return measured;
}

CPLinearTextPrepare::CPLinearTextPrepare(CPTextDrawer& drawer, CPGraphicObject& object, SPDrawContext& context)
    : CPTextPrepare(drawer, object, context) {
    m_objectId = object.getObjectId();
    // The feature code must be set before the presentations are fetched by it. Without a kernel
    // object it stays 0.
    if (data::CPObject* kernelObject = object.peekObject()) m_featureCode = kernelObject->getFeatureCode();
    m_presentations.fetch(context.presentations, m_featureCode, context.scale);
}

}  // namespace mapview

// The view's side of the drawer: the queued texts are drawn in the colour of the font the view uses now.
namespace mapview {

// The colour is set on the dc given here, while the queue draws with the drawer's own, so both
// should be the same device context.
HRESULT CPGP::drawTextWithDrawer(styling::CPDC* dc, std::int32_t, std::int32_t, std::int32_t, CPTextDrawer* drawer) {
    if (!drawer) return base::E_POINTER;
    // The invalid colour marks that nothing was changed; only a colour really replaced is put
    // back, also after a failed drawing.
    platform::Color previous = platform::kInvalidColor;
    if (dc && m_currentFont) previous = dc->setTextColor(m_currentFont->getColor());
    const HRESULT hr = drawer->drawQueued();
    if (dc && previous != platform::kInvalidColor) dc->setTextColor(previous);
    return hr;
}

}  // namespace mapview
