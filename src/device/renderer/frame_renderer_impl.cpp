/*
 * Draws the map frame together with the overlays on it. drawFrame first collects the screen areas
 * of the buttons and the position symbol in m_screenObjects, hands that list to the scene list,
 * and paints the overlays over the result before presenting. The position setters pass their value
 * straight to the marker and also raise a flag that positionSymbolChanged hands out once. load
 * comes before the first frame, since it sizes the scene arena and sets the overlay up.
 */
#include "device/renderer/frame_renderer_impl.h"

#include "device/renderer/font_set.h"
#include "device/renderer/screen_objects.h"
#include "device/renderer/texture_manager.h"
#include "device/renderer/view3d_impl.h"

namespace device {

CPGLRendererImpl::CPGLRendererImpl() : m_pSceneList(std::make_unique<CPGLSceneListImpl>()) {}

namespace {

/// Road texts keep 8 mm of screen apart, in normalised screen units.
CPFixed overlapThreshold(const CPView3D& view) {
    const auto* plan = dynamic_cast<const CPGLPlanView*>(&view);
    // Normalised units span 2 across the screen, so 8 mm become 0.16 on a width of 100 mm and 0.08
    // on 200 mm. A view that is no plan view, or has no positive width, counts as 100 mm wide,
    // which also keeps zero out of the division.
    const float widthMm = plan && plan->m_fxWidthMm.word > 0 ? fixedToFloat(plan->m_fxWidthMm) : 100.0f;
    return fixedFromFloat(2.0f * 8.0f / widthMm);
}

}  // namespace

CPGLRendererImpl::~CPGLRendererImpl() {
    clearScreenObjects(m_screenObjects);
    if (CPGLTextureManager* manager = getTextureManager()) manager->clearAll();
    m_pRenderContext = nullptr;
}

int CPGLRendererImpl::load(CPGLRenderContext* renderContext) {
    m_pRenderContext = renderContext;
    const auto* own = dynamic_cast<CPGLRenderContextImpl*>(renderContext);
    const int arena = m_pSceneList && m_pSceneList->setupArena(kArenaBytes) ? 1 : 0;
    // Runs even when the arena could not be set up, so a result of 0 does not tell which of the
    // two steps failed.
    const int overlay = m_overlay.setUp(own ? own->getResourceFolder() : nullptr);
    return arena && overlay ? 1 : 0;
}

void CPGLRendererImpl::arrangeButtons(std::int32_t mode, std::int32_t, bool zoom, bool rotate, bool alternative) {
    // The alternative layout of the navigation view shows the community button.
    m_overlay.m_controls.setMode(mode, zoom, rotate, alternative);
}

void CPGLRendererImpl::layoutButtons(std::int32_t width, std::int32_t height) {
    m_overlay.m_controls.layout(fixedFromInt(width), fixedFromInt(height));
}

void CPGLRendererImpl::drawOverlays(CPView3D& view) {
    auto* perspective = dynamic_cast<CPView3DImpl*>(&view);
    if (!perspective) return;
    const auto* own = dynamic_cast<CPGLRenderContextImpl*>(m_pRenderContext);
    const auto* fonts = own ? dynamic_cast<const CPGLFontSet*>(own->m_pFontSet) : nullptr;
    m_overlay.draw(*perspective, fonts, m_bPositionSymbol != 0, m_bScaleLabel != 0);
}

int CPGLRendererImpl::flush() {
    if (m_pSceneList) m_pSceneList->empty();
    m_overlay.reset();
    return 1;
}

void CPGLRendererImpl::showInfo(const char16_t* text, bool anchored, std::int32_t x, std::int32_t y) {
    // An unanchored call leaves the pin where it was and a null text leaves the text it had; the
    // label is shown again in either case.
    if (anchored) m_overlay.m_pin.setPosition(x, y);
    m_overlay.m_pin.setLabelHidden(0);
    if (text) m_overlay.m_pin.setText(text);
}

GLColour CPGLRendererImpl::backgroundColour(const CPView3D& view) const {
    if (m_pSceneList && m_pSceneList->m_bBackground) return m_pSceneList->m_crBackground;
    if (view.m_nScale <= 1000000) return m_bNightColours ? 0xFF000000 : 0xFFFFFFFF;
    return m_bNightColours ? 0xFFAB2400 : 0xFFE6E0B0;
}

const SPScrObjList* CPGLRendererImpl::reserveScreen(const CPView3D& view) {
    clearScreenObjects(m_screenObjects);
    m_screenObjects.m_fxThreshold = overlapThreshold(view);
    // Controls and marker take up space only in a perspective view, the same condition under which
    // drawOverlays paints them.
    if (const auto* perspective = dynamic_cast<const CPView3DImpl*>(&view)) {
        m_overlay.m_controls.reserveScreen(m_screenObjects, perspective->m_fxWidth, perspective->m_fxHeight);
        if (m_bPositionSymbol) m_overlay.m_marker.reserveScreen(m_screenObjects, *perspective);
    }
    return &m_screenObjects;
}

void CPGLRendererImpl::drawFrame(CPView3D& view, CPCamera3D*, std::int32_t) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl || !gl->isReady()) return;
    m_overlay.resetFrame();
    gl->setClearColor(backgroundColour(view));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Has to precede the scene's drawing, which receives the list of areas already taken; the
    // overlays themselves are painted after the scene so that they end up on top of it.
    reserveScreen(view);
    if (m_pSceneList) m_pSceneList->draw(view, &m_screenObjects);
    clearScreenObjects(m_screenObjects);
    drawOverlays(view);
    gl->swapBuffers();
}

void CPGLRendererImpl::setNightColours(std::int32_t night, std::uint32_t baseColour) {
    m_bNightColours = night;
    m_crBaseColour = baseColour;
}

bool CPGLRendererImpl::positionSymbolChanged(double* x, double* y) {
    if (x) *x = m_fX;
    if (y) *y = m_fY;
    // Reading consumes the flag, even when x and y are null, so only one caller can follow the
    // changes.
    const bool changed = m_bSymbolChanged;
    m_bSymbolChanged = false;
    return changed;
}

void CPGLRendererImpl::setPositionHeading(std::int32_t heading) {
    // The OR keeps an earlier change pending until it is read: a heading that goes from 10 to 20
    // and back to 10 is still reported. The number is handed on as a raw fixed-point word, not
    // converted from whole units as in layoutButtons.
    m_bSymbolChanged |= heading != m_nHeading;
    m_nHeading = heading;
    m_overlay.m_marker.setHeading(CPFixed(heading));
}

void CPGLRendererImpl::setPositionPoint(float x, float y) {
    m_bSymbolChanged |= x != m_fX || y != m_fY;
    m_fX = x;
    m_fY = y;
    m_overlay.m_marker.setPosition(x, y);
}

void CPGLRendererImpl::setPositionFix(std::int32_t hasFix) {
    m_bSymbolChanged |= hasFix != m_bFix;
    m_bFix = hasFix;
    m_overlay.m_marker.setFixColours(hasFix);
}

void CPGLRendererImpl::releaseResources() {
    // The pin's and the scale text's fonts go with the font set; they take the next ones when drawn again.
    m_overlay.m_pin.m_bInitialised = 0;
    m_overlay.m_pin.m_pFont = nullptr;
    m_overlay.m_scaleLabel = SPGLScaleLabel();
    if (CPGLTextureManager* manager = getTextureManager()) manager->clearAll();
}

}  // namespace device
