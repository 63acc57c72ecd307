/*
 * Runs the screen-space overlays through their life: loading, the per-frame arena, drawing after
 * the scene, and teardown together with the texture manager. `setUp` must come before the first
 * `draw`, and `resetFrame` empties the arena from which the pin and the scale text take their
 * geometry. Fonts are looked up lazily while drawing, so a scene reset only has to mark the scale
 * text as unbound.
 */
#include "device/renderer/gl_overlay.h"

#include "device/renderer/bitmap_font.h"
#include "device/renderer/font_set.h"
#include "device/renderer/screen.h"
#include "device/renderer/texture_manager.h"
#include "device/renderer/view3d_impl.h"

#include <string>

namespace device {

CPGLOverlay::CPGLOverlay() = default;

// The members are destroyed after this body, so by then the texture manager is already gone.
CPGLOverlay::~CPGLOverlay() {
    if (CPGLTextureManager* manager = getTextureManager()) manager->clearAll();
    destroyTextureManager();
}

// The folder is set before anything is loaded. Each step runs even if an earlier one failed, and
// the marker's image has no influence on the result.
int CPGLOverlay::setUp(const char16_t* folder) {
    if (CPGLTextureManager* manager = getTextureManager()) manager->setResourceFolder(folder);
    const int arena = m_batch.init(kArenaBytes);
    const int controls = m_controls.load();
    m_marker.loadImage();
    return arena && controls ? 1 : 0;
}

void CPGLOverlay::resetFrame() { m_batch.reset(); }

void CPGLOverlay::reset() {
    m_pin.reset();
    m_pSignBoard->clearShown();
    m_scaleLabel.m_bBound = 0;
}

void CPGLOverlay::draw(CPView3DImpl& view, const CPGLFontSet* fonts, bool marker, bool scale) {
    if (marker) m_marker.update(view);
    m_sky.draw(view);
    if (!m_pin.m_bInitialised) m_pin.build(fonts);
    m_pin.draw(view, m_batch.m_arena);
    m_controls.draw(view);
    // While no font is available the label stays unbound, so the lookup is repeated on each frame
    // until it succeeds.
    if (!m_scaleLabel.m_bBound) {
        m_scaleLabel.m_pFont = fonts ? fonts->getFont(1) : nullptr;
        m_scaleLabel.m_bBound = m_scaleLabel.m_pFont ? 1 : 0;
    }
    if (scale && CPGLMapControls::s_bShowScale == 1) {
        view.setNdcMatrices();
        drawScaleText(m_scaleLabel, view);
    }
    view.m_nMatrixMode = 0;
}

// The text is laid out from the origin with its baseline there, in the font's screen units; those become
// normalised screen units (the screen spans 2 each way), and the top left of the first letter goes to (-1, 1):
//
//   (-1, 1) +---------------           the white text lies a tenth of a letter's width right of and below a
//           | 1 : 10000                black copy, which reads as a shadow up and to the left
//           |
void CPGLOverlay::drawScaleText(SPGLScaleLabel& label, CPView3DImpl& view) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    // The sizes are divisors just below, so a view without extent draws no text.
    if (!label.m_pFont || !gl || view.m_fxWidth.word <= 0 || view.m_fxHeight.word <= 0) return;
    const CPFixed screenFactor = isHighResolutionScreen() ? FIXED_TWO : FIXED_ONE;
    const CPFixed sx = FIXED_ONE / view.m_fxWidth * screenFactor;
    const CPFixed sy = FIXED_ONE / view.m_fxHeight * screenFactor;
    const std::string digits = " 1 : " + std::to_string(view.m_nScale);
    const std::u16string text(digits.begin(), digits.end());
    SPTextPlacement placement;
    placement.origin = {label.m_fxX, label.m_fxY, FIXED_ZERO};
    placement.direction = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    placement.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    placement.size = 600;
    placement.letterSpacing = 0;
    placement.colour = 0xff000000;
    placement.alignment = 7;
    placement.screenAligned = 1;
    placement.screenSize = 1;
    SPTextGeometry* geometry = label.m_pFont->buildTextIn(m_batch.m_arena, &placement, text.c_str());
    // The first letter's corners v[0] and v[2] are read next, which takes a whole quad.
    if (!geometry || geometry->vertexCount < 4) return;
    CPFixedVector3* v = geometry->vertices;
    const std::int32_t n = geometry->vertexCount;
    // Both values must be taken before the loop overwrites the vertices. 6553 is a raw 16.16
    // fraction, 6553 / 65536, or about a tenth.
    const CPFixed top = v[0].y * sy;
    const CPFixed shadow = v[2].x * sx * CPFixed(6553);
    for (std::int32_t i = 0; i < n; ++i) {
        v[i].x = v[i].x * sx - FIXED_ONE;
        // A vertex at the height of v[0] ends up at 1 + top - top = 1, the upper screen edge, and
        // lower ones fall below it.
        v[i].y = FIXED_ONE + v[i].y * sy - top;
    }
    label.m_pFont->bind();
    CPGLBitmapFont::drawGeometry(*geometry);
    // The same vertices are shifted in place and drawn again, so the black copy has to be drawn
    // first; the white one then covers it.
    for (std::int32_t i = 0; i < n; ++i) {
        v[i].x += shadow;
        v[i].y -= shadow;
    }
    geometry->colour = 0xffffffff;
    CPGLBitmapFont::drawGeometry(*geometry);
    gl->disableTexCoordArray();
    gl->disableTexturing();
}

}  // namespace device
