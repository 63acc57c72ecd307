/*
 * Draws what lies on top of the rendered map with OpenGL ES fixed-point calls: image controls,
 * bars, the vehicle marker, a labelled pin and the sky. Vertices are computed on the CPU in 16.16
 * numbers and handed to GL as client arrays, under the pixel, world or normalised-screen matrices
 * of the view. The controls are loaded first and then laid out, because drawing, reserving and
 * hit-testing read the corner array that layout fills. Images come from the shared texture manager
 * by slot number, and a control or marker without its image falls back to plain geometry.
 */
#include "device/renderer/map_overlays.h"

#include "config/settings_loader.h"
#include "device/renderer/bitmap_font.h"
#include "device/renderer/fixed_trig.h"
#include "device/renderer/font_set.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/gl_shape.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/scene.h"
#include "device/renderer/screen.h"
#include "device/renderer/texture_manager.h"
#include "device/renderer/view3d_impl.h"

#include <algorithm>
#include <cmath>

namespace device {

namespace {

/// 0xAABBGGRR from red, green, blue and alpha.
constexpr GLColour rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    // Red sits in the lowest byte, so opaque red is 0xFF0000FF. The arguments are not masked: a
    // value above 255 would spill into the next channel.
    return r | g << 8 | b << 16 | a << 24;
}

// Sizes and positions given in nominal pixels are multiplied by this once. A value already stored
// scaled, such as m_fxWidth, must not be multiplied again.
CPFixed screenFactor() { return isHighResolutionScreen() ? FIXED_TWO : FIXED_ONE; }

CPFixed px(int pixels) { return fixedFromInt(pixels); }

/// The GL state of the current context, when there is one.
CPGLContextImpl* state() { return CPGLContextImpl::current(); }

}  // namespace

// ---- image quads

void CPGLImageQuad::clear() {
    // Slot 0 means no image, so a cleared quad is drawn by the fallback path. Corners and sizes
    // keep their values.
    m_bHasTexture = 0;
    m_nSlot = 0;
}

// Stores the scaled size and offset, sets the corners at the origin and takes the image. The
// offset (x, y) goes only into m_fxX and m_fxY, not into the corners: a layout has to add it when
// it calls move.
void CPGLImageQuad::setup(const char16_t* fileName, CPFixed w, CPFixed h, CPFixed x, CPFixed y) {
    const CPFixed k = screenFactor();
    m_fxWidth = w * k;
    m_fxHeight = h * k;
    m_fxX = x * k;
    m_fxY = y * k;
    // Left-bottom, left-top, right-top, right-bottom; the first stored image row lies at the bottom.
    const CPFixed local[12] = {FIXED_ZERO, m_fxHeight, FIXED_ZERO, FIXED_ZERO, FIXED_ZERO, FIXED_ZERO,
                               m_fxWidth,  FIXED_ZERO, FIXED_ZERO, m_fxWidth,  m_fxHeight, FIXED_ZERO};
    std::copy(std::begin(local), std::end(local), m_aLocal);
    std::copy(std::begin(local), std::end(local), m_aScreen);
    // One pair for each corner in the same order as the corner array; changing one order without
    // the other would mirror or twist the image.
    const CPFixed tex[8] = {FIXED_ZERO, FIXED_ZERO, FIXED_ZERO, FIXED_ONE, FIXED_ONE, FIXED_ONE, FIXED_ONE, FIXED_ZERO};
    std::copy(std::begin(tex), std::end(tex), m_aTexCoords);
    if (CPGLTextureManager* manager = getTextureManager()) {
        // A slot of 0 is a failed registration. The quad then stays usable and is drawn without an
        // image.
        m_nSlot = manager->registerTexture(fileName);
        if (m_nSlot) manager->acquireTexture(m_nSlot);
    }
    loadTexture();
}

void CPGLImageQuad::loadTexture() {
    CPGLTextureManager* manager = getTextureManager();
    CPGLTexture* texture = manager && m_nSlot ? manager->acquireTexture(m_nSlot) : nullptr;
    // A missing or damaged image is not looked for again at every frame: the control is drawn without it until
    // the textures are loaded anew.
    m_bHasTexture = texture ? 1 : 0;
    if (texture && texture->isPowerOfTwo()) texture->bind(0, 0);
}

// Unlike move, this takes nominal pixels, scales them itself and ignores the size stored by setup.
// It writes the same corner order, on which hitTest and drawMark depend, and leaves m_aLocal
// alone, so a later move returns to the stored size.
void CPGLImageQuad::place(CPFixed x, CPFixed y, CPFixed w, CPFixed h) {
    const CPFixed k = screenFactor();
    x = x * k, y = y * k, w = w * k, h = h * k;
    const CPFixed q[12] = {x, y + h, FIXED_ZERO, x, y, FIXED_ZERO, x + w, y, FIXED_ZERO, x + w, y + h, FIXED_ZERO};
    std::copy(std::begin(q), std::end(q), m_aScreen);
}

// Takes real screen pixels, already scaled. It starts from m_aLocal each time, so repeated calls
// do not add up.
void CPGLImageQuad::move(CPFixed x, CPFixed y) {
    for (int i = 0; i < 4; ++i) {
        m_aScreen[3 * i] = m_aLocal[3 * i] + x;
        m_aScreen[3 * i + 1] = m_aLocal[3 * i + 1] + y;
        m_aScreen[3 * i + 2] = FIXED_ZERO;
    }
}

// Elements 3 and 4 are the left-top corner, 9 and 10 the right-bottom one. The test holds only
// while the quad is upright, which is why the compass turns its texture and not its corners.
bool CPGLImageQuad::hitTest(const CPFixedVector2& p) const {
    return m_aScreen[3] <= p.x && p.x <= m_aScreen[9] && m_aScreen[4] <= p.y && p.y <= m_aScreen[10];
}

// Expects the pixel matrices to be loaded by the caller. With a texture the quad is white times
// `alpha`, so the image keeps its own colours; `symbol` and `angle` matter only for the fallback.
void CPGLImageQuad::draw(std::uint8_t alpha, int symbol, CPFixed angle) const {
    CPGLContextImpl* gl = state();
    if (!gl) return;
    gl->enableVertexArray();
    gl->disableColorArray();
    gl->setFlatShading();
    gl->disableDepthTest();
    gl->enableBlending();
    CPGLTextureManager* manager = getTextureManager();
    // The texture is acquired by slot at each draw instead of being kept as a pointer;
    // m_bHasTexture stops the request for an image that failed to load.
    CPGLTexture* texture = m_bHasTexture && manager && m_nSlot ? manager->acquireTexture(m_nSlot) : nullptr;
    if (texture) {
        if (texture->isPowerOfTwo()) texture->bind(0, 0);
        gl->enableTexturing();
        gl->enableTexCoordArray();
        gl->setColor(rgba(255, 255, 255, alpha));
        glTexCoordPointer(2, GL_FIXED, 0, &m_aTexCoords[0].word);
        glVertexPointer(3, GL_FIXED, 0, &m_aScreen[0].word);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        gl->disableTexCoordArray();
        gl->disableTexturing();
        return;
    }
    // Without its image the control is a translucent dark square with its mark drawn on it.
    gl->disableTexCoordArray();
    gl->disableTexturing();
    // The fallback has its own fixed translucency and does not use `alpha`. The outline below
    // reuses the same four corners, since the vertex pointer is still set.
    gl->setColor(rgba(0, 0, 100, 100));
    glVertexPointer(3, GL_FIXED, 0, &m_aScreen[0].word);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    gl->setColor(rgba(0, 0, 0, 100));
    glLineWidthx(FIXED_TWO.word);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    drawMark(symbol, angle);
}

// The marks of the controls without images, in the quad's own square:
//
//   zoom in  +     zoom out  -     rotate left  <     rotate right  >     compass  a needle turned by the angle,
//                                                                                  red half to the north
//   community  . . .   (the corner where a tap opens the map page's buttons: a box left empty reads as a
//                       control that is missing)
void CPGLImageQuad::drawMark(int symbol, CPFixed angle) const {
    // The context is not tested here: draw, the caller, has already returned when there is none.
    CPGLContextImpl* gl = state();
    const CPFixed left = m_aScreen[3], top = m_aScreen[4], w = m_aScreen[9] - left, h = m_aScreen[10] - top;
    // The factor 0x5800 is 0.34375, so a 46 pixel square gives a mark reaching about 15.8 pixels
    // from its centre. Everything below is measured in r and so grows with the quad.
    const CPFixed cx = left + w / FIXED_TWO, cy = top + h / FIXED_TWO, r = std::min(w, h) * CPFixed(0x5800);
    std::vector<CPFixed> lines;
    // Adds one line as two x, y, z points, given relative to the centre of the quad.
    auto segment = [&](CPFixed ax, CPFixed ay, CPFixed bx, CPFixed by) {
        lines.insert(lines.end(), {cx + ax, cy + ay, FIXED_ZERO, cx + bx, cy + by, FIXED_ZERO});
    };
    switch (symbol) {
    case CPGLMapControls::kZoomIn:
        segment(-r, FIXED_ZERO, r, FIXED_ZERO);
        segment(FIXED_ZERO, -r, FIXED_ZERO, r);
        break;
    case CPGLMapControls::kZoomOut:
        segment(-r, FIXED_ZERO, r, FIXED_ZERO);
        break;
    case CPGLMapControls::kRotateLeft:
        segment(r / FIXED_TWO, -r, -r / FIXED_TWO, FIXED_ZERO);
        segment(-r / FIXED_TWO, FIXED_ZERO, r / FIXED_TWO, r);
        break;
    case CPGLMapControls::kRotateRight:
        segment(-r / FIXED_TWO, -r, r / FIXED_TWO, FIXED_ZERO);
        segment(r / FIXED_TWO, FIXED_ZERO, -r / FIXED_TWO, r);
        break;
    case CPGLMapControls::kCommunity: {
        // Each dot is a short horizontal line. With r at 15.8 it is about 4 pixels long, and the
        // three centres stand about 10.5 pixels apart (0xAAAA is two thirds).
        const CPFixed dot = r / fixedFromInt(8), gap = r * CPFixed(0xAAAA);
        for (const CPFixed at : {-gap, FIXED_ZERO, gap}) segment(at - dot, FIXED_ZERO, at + dot, FIXED_ZERO);
        break;
    }
    case CPGLMapControls::kCompass: {
        // North is up the screen (y down) at angle 0, turning clockwise with the angle.
        const CPFixed a = fixedDegToRad(angle);
        // The tip is at (s, -c) from the centre: angle 0 points up, and 90 degrees gives (r, 0),
        // to the right. The vector (sx, sy) is perpendicular to it and spans the base shared by
        // both halves.
        const CPFixed s = fixedSin(a) * r, c = fixedCos(a) * r;
        const CPFixed side = r / fixedFromInt(3);
        const CPFixed sx = fixedCos(a) * side, sy = fixedSin(a) * side;
        const CPFixed north[9] = {cx + s,     cy - c,  FIXED_ZERO, cx - sx,   cy - sy,
                                  FIXED_ZERO, cx + sx, cy + sy,    FIXED_ZERO};
        const CPFixed south[9] = {cx - s,     cy + c,  FIXED_ZERO, cx - sx,   cy - sy,
                                  FIXED_ZERO, cx + sx, cy + sy,    FIXED_ZERO};
        gl->setColor(rgba(220, 30, 30, 255));
        glVertexPointer(3, GL_FIXED, 0, &north[0].word);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        gl->setColor(rgba(255, 255, 255, 255));
        glVertexPointer(3, GL_FIXED, 0, &south[0].word);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // The needle is made of filled triangles already drawn, so the line drawing after the
        // switch must be skipped.
        return;
    }
    default:
        // Symbols without a mark, such as the kSpare that the bars pass, end here. Going on would
        // take the address of the first element of an empty vector.
        return;
    }
    gl->setColor(rgba(255, 255, 255, 255));
    glLineWidthx((FIXED_THREE * screenFactor()).word);
    // GL reads the vector's memory directly, so the draw call has to come before `lines` goes out
    // of scope.
    glVertexPointer(3, GL_FIXED, 0, &lines[0].word);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 3));
}

// ---- zoom and progress bars

void CPGLZoomBar::setup(std::int32_t steps) {
    m_bEnabled = 1;
    m_pBackground = std::make_unique<CPGLImageQuad>();
    m_pBackground->setup(u"bgZoomBar.bmp", px(8), px(80), FIXED_ZERO, FIXED_ZERO);
    // A negative count becomes 0. m_nSteps stays equal to the size of m_steps, which the index
    // arithmetic in draw relies on.
    m_nSteps = std::max(steps, 0);
    m_steps.assign(static_cast<std::size_t>(m_nSteps), CPGLImageQuad{});
    for (CPGLImageQuad& q : m_steps) q.setup(u"grZoomBar.bmp", px(46), px(46), FIXED_ZERO, FIXED_ZERO);
}

void CPGLZoomBar::draw(CPFixed steps) const {
    if (!m_bEnabled || !m_pBackground) return;
    m_pBackground->draw(255, CPGLMapControls::kSpare);
    // The fraction is dropped and the count capped, so the index cannot fall below 0. With 5
    // squares and a value of 2.75, n is 2 and squares 4 and 3 are drawn; a negative value draws
    // none.
    const std::int32_t n = std::min(steps.word >> 16, m_nSteps);
    for (std::int32_t i = m_nSteps - 1; i >= m_nSteps - n; --i)
        m_steps[static_cast<std::size_t>(i)].draw(255, CPGLMapControls::kSpare);
}

CPGLProgressBar::CPGLProgressBar() {
    for (CPGLImageQuad& q : m_background) q.clear();
    for (CPGLImageQuad& q : m_foreground) q.clear();
}

void CPGLProgressBar::setup() {
    // Until this runs the piece count is 0, and draw refuses every positive count.
    m_nPieces = kPieces;
    for (CPGLImageQuad& q : m_background) q.setup(u"bgProgressBar.bmp", px(4), px(8), px(4), px(28));
    for (CPGLImageQuad& q : m_foreground) q.setup(u"grProgressBar.bmp", px(4), px(8), FIXED_ZERO, FIXED_ZERO);
}

void CPGLProgressBar::draw(CPFixed background, CPFixed foreground) const {
    const std::int32_t b = background.word >> 16, f = foreground.word >> 16;
    // A count that is too large draws nothing at all, where the zoom bar would cap it. This also
    // keeps both loops inside the arrays.
    if (!m_bEnabled || b > m_nPieces || f > m_nPieces) return;
    for (std::int32_t i = 0; i < b; ++i) m_background[static_cast<std::size_t>(i)].draw(255, CPGLMapControls::kSpare);
    for (std::int32_t i = 0; i < f; ++i) m_foreground[static_cast<std::size_t>(i)].draw(255, CPGLMapControls::kSpare);
}

// ---- controls

std::int32_t CPGLMapControls::s_bShowCompass = 1;
// Both flags are static and so shared by all instances; a later load replaces them for everyone.
std::int32_t CPGLMapControls::s_bShowScale = 0;

CPGLMapControls::CPGLMapControls() {
    for (CPGLImageQuad& q : m_quads) q.clear();
}

int CPGLMapControls::load() {
    struct Image {
        const char16_t* file;
        int w, h, x, y;
    };
    // The rows follow the order of the Control values, because the row number is also the index
    // into m_quads. The compass row carries a vertical offset of 10, but its place on the screen
    // is set by placeCompass.
    static constexpr Image kImages[kSpare] = {{u"btZoomIn.bmp", 46, 46, 0, 0},      {u"btZoomOut.bmp", 46, 46, 0, 0},
                                              {u"btRotateLt.bmp", 46, 46, 0, 0},    {u"btRotateRt.bmp", 46, 46, 0, 0},
                                              {u"btMnCommunity.bmp", 46, 46, 0, 0}, {u"compass.bmp", 50, 50, 0, 10}};
    // Stops before kSpare, whose quad has no image and stays cleared.
    for (int i = 0; i < kSpare; ++i)
        m_quads[i].setup(kImages[i].file, px(kImages[i].w), px(kImages[i].h), px(kImages[i].x), px(kImages[i].y));
    // When the key cannot be opened, the two flags keep the values they had and loading goes on.
    kernel::CPSettingsLoader settings;
    if (base::succeeded(settings.createKey(base::kHKeyCurrentUser, u"Wendar\\Map", base::kKeyAllAccess))) {
        // A value that is missing or neither 0 nor 1 is replaced by the default, also in the settings.
        auto flag = [&](const char16_t* name, std::uint32_t fallback) {
            // The number is unsigned, so the single test against 1 catches every bad value: a
            // stored 7 for ShowScale yields 0, and 0 is written back.
            std::uint32_t value = fallback;
            if (base::failed(settings.readDWord(value, name)) || value > 1) {
                value = fallback;
                // A default that cannot be stored is taken again at the next start.
                (void)settings.writeDWord(value, name);
            }
            return static_cast<std::int32_t>(value);
        };
        s_bShowCompass = flag(u"ShowCompass", 1);
        s_bShowScale = flag(u"ShowScale", 0);
        base::ignoreResult(settings.closeSettings(true),
                           "defaults that cannot be stored are taken again at the next start");
    }
    // Set even if images or settings failed, since the controls can be drawn without them. It
    // opens layout, reserveScreen and shownBoxes.
    m_bLoaded = 1;
    return 1;
}

// Width and height are real window pixels, and the quad fields are already scaled, so no factor
// appears here. In an 800 x 480 window at factor 1, zoom in goes to (754, 0), zoom out to (754,
// 434), rotate left to (46, 434) and rotate right to (708, 434).
void CPGLMapControls::layout(CPFixed width, CPFixed height) {
    if (!m_bLoaded) return;
    auto at = [this](int i, CPFixed x, CPFixed y) { m_quads[i].move(x, y); };
    const CPGLImageQuad* q = m_quads;
    // The stored offset acts as a margin from the nearest window edge, so it is subtracted at the
    // right and bottom and added at the left and top.
    at(kZoomIn, width - q[kZoomIn].m_fxWidth - q[kZoomIn].m_fxX, q[kZoomIn].m_fxY);
    at(kZoomOut, width - q[kZoomOut].m_fxWidth - q[kZoomOut].m_fxX,
       height - q[kZoomOut].m_fxHeight - q[kZoomOut].m_fxY);
    // The turning pair keeps off the middle of the bottom edge, where the position view shows the vehicle and the
    // route's start often lies: each stands beside a corner of that edge, turning towards its own side.
    //
    //   +--------------------------------+
    //   |                            [+] |
    //   |                                |
    //   |               ^                |   the vehicle a quarter of the eye distance below the middle
    //   |[.][<]                   [>][-] |
    //   +--------------------------------+
    at(kRotateLeft, q[kCommunity].m_fxWidth + q[kRotateLeft].m_fxX,
       height - q[kRotateLeft].m_fxHeight - q[kRotateLeft].m_fxY);
    // The width of the zoom-out quad is subtracted because that button fills the corner; rotate
    // right stands just left of it.
    at(kRotateRight, width - q[kZoomOut].m_fxWidth - q[kRotateRight].m_fxWidth - q[kRotateRight].m_fxX,
       height - q[kRotateRight].m_fxHeight - q[kRotateRight].m_fxY);
    at(kCommunity, q[kCommunity].m_fxX, height - q[kCommunity].m_fxHeight - q[kCommunity].m_fxY);
    placeCompass();
}

void CPGLMapControls::placeCompass() {
    // Modes 1 and 3 leave 10 nominal pixels above the compass, mode 2 puts it at the very top. In
    // any other mode the quad stays where it was last placed. Called from both layout and setMode,
    // so the order of those two does not matter.
    if (m_nMode == 1 || m_nMode == 3)
        m_quads[kCompass].place(FIXED_ZERO, px(10), px(50), px(50));
    else if (m_nMode == 2)
        m_quads[kCompass].place(FIXED_ZERO, FIXED_ZERO, px(50), px(50));
}

void CPGLMapControls::setMode(std::int32_t mode, bool zoom, bool rotate, bool community) {
    m_nMode = mode;
    m_bZoomShown = zoom ? 1 : 0;
    m_bRotateShown = rotate ? 1 : 0;
    m_bCommunityShown = community ? 1 : 0;
    // Mode 2 alone turns the progress bar on, and the bar starts full. The zoom bar is switched
    // off by every mode change.
    m_bProgressShown = mode == 2 ? 1 : 0;
    m_bZoomBarShown = 0;
    m_progressBar.m_bEnabled = m_bProgressShown;
    if (m_bProgressShown) m_progressBar.m_fProgress = 1.0f;
    placeCompass();
}

void CPGLMapControls::draw(CPView3DImpl& view) {
    // The compass turns against the map: a view heading of 30 degrees gives a needle at -30.
    m_fxCompassAngle = fixedFromFloat(-fixedToFloat(CPFixed(view.m_fxHeading)));
    view.setPixelMatrices();
    if (m_bCommunityShown) m_quads[kCommunity].draw(255, kCommunity);
    if (m_bZoomShown) {
        m_quads[kZoomIn].draw(255, kZoomIn);
        m_quads[kZoomOut].draw(255, kZoomOut);
    }
    if (m_bRotateShown) {
        m_quads[kRotateLeft].draw(255, kRotateLeft);
        m_quads[kRotateRight].draw(255, kRotateRight);
    }
    // Leaves before the texture matrix is touched, so there is nothing to restore on this path.
    if (s_bShowCompass != 1) return;
    // The image turns inside its fixed square.
    CPFixedMatrix4 turn, to, back, rotation;
    to.translation(FIXED_HALF, FIXED_HALF, FIXED_ZERO);
    rotation.axisRotation('z', fixedDegToRad(m_fxCompassAngle));
    back.translation(-FIXED_HALF, -FIXED_HALF, FIXED_ZERO);
    // The product moves the image centre to the origin, turns it and moves it back, so the point
    // (0.5, 0.5) stays fixed. Without the two shifts the image would turn round its corner and
    // leave the square.
    turn = to;
    turn *= rotation;
    turn *= back;
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixx(&turn.word(0).word);
    m_quads[kCompass].draw(255, kCompass, m_fxCompassAngle);
    // The texture matrix is global GL state: left in place, it would turn every textured thing
    // drawn afterwards. The matrix mode is put back for the same reason.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void CPGLMapControls::reserveScreen(SPScrObjList& list, CPFixed width, CPFixed height) const {
    // Also protects the divisions below from a viewport of zero size.
    if (!m_bLoaded || width.word <= 0 || height.word <= 0) return;
    // Maps pixels to the range -1 to 1 and flips y. In an 800 x 480 viewport the pixel (754, 46)
    // becomes about (0.885, 0.808).
    const auto reserve = [&](const CPGLImageQuad& q) {
        // The quad's left-top and right-bottom pixels (y down) in normalised screen units (y up).
        const CPFixedVector2 a{q.m_aScreen[3] * FIXED_TWO / width - FIXED_ONE,
                               FIXED_ONE - q.m_aScreen[4] * FIXED_TWO / height};
        const CPFixedVector2 b{q.m_aScreen[9] * FIXED_TWO / width - FIXED_ONE,
                               FIXED_ONE - q.m_aScreen[10] * FIXED_TWO / height};
        addScreenObject(list, kScrObjBox, a, b, nullptr, nullptr, 1);
    };
    // The same conditions as in draw and shownBoxes; a control added to one of the three has to be
    // added to the others.
    if (m_bZoomShown) reserve(m_quads[kZoomIn]), reserve(m_quads[kZoomOut]);
    if (m_bRotateShown) reserve(m_quads[kRotateLeft]), reserve(m_quads[kRotateRight]);
    if (m_bCommunityShown) reserve(m_quads[kCommunity]);
    if (s_bShowCompass == 1) reserve(m_quads[kCompass]);
}

std::vector<std::array<std::int32_t, 4>> CPGLMapControls::shownBoxes() const {
    std::vector<std::array<std::int32_t, 4>> boxes;
    if (!m_bLoaded) return boxes;
    const auto add = [&](const CPGLImageQuad& q) {
        // The box around the quad's four corners (x, y, z each), in whole pixels rounded outwards.
        std::int32_t x0 = q.m_aScreen[0].word, x1 = x0, y0 = q.m_aScreen[1].word, y1 = y0;
        for (int corner = 1; corner < 4; ++corner) {
            x0 = std::min(x0, q.m_aScreen[3 * corner].word), x1 = std::max(x1, q.m_aScreen[3 * corner].word);
            y0 = std::min(y0, q.m_aScreen[3 * corner + 1].word), y1 = std::max(y1, q.m_aScreen[3 * corner + 1].word);
        }
        // The shift rounds down, and adding 0xFFFF first rounds up: edges at 10.25 and 55.5 become
        // 10 and 56, while a whole 46 stays 46.
        const std::int32_t left = x0 >> 16, top = y0 >> 16, right = (x1 + 0xFFFF) >> 16, bottom = (y1 + 0xFFFF) >> 16;
        // A box without area is left out, so the result can hold fewer boxes than there are shown
        // controls.
        if (right > left && bottom > top) boxes.push_back({left, top, right, bottom});
    };
    if (m_bZoomShown) add(m_quads[kZoomIn]), add(m_quads[kZoomOut]);
    if (m_bRotateShown) add(m_quads[kRotateLeft]), add(m_quads[kRotateRight]);
    if (m_bCommunityShown) add(m_quads[kCommunity]);
    if (s_bShowCompass == 1) add(m_quads[kCompass]);
    return boxes;
}

// The first match wins. The results are codes of their own, not Control values: kRotateLeft is 2
// in the enum but answers 4. The zoom and rotate pairs answer only while shown; the community and
// compass quads are tested whatever their flags say.
std::int32_t CPGLMapControls::hitTest(const CPFixedVector2& p) const {
    if (m_bZoomShown) {
        if (m_quads[kZoomIn].hitTest(p)) return 1;
        if (m_quads[kZoomOut].hitTest(p)) return 2;
    }
    if (m_bRotateShown) {
        if (m_quads[kRotateLeft].hitTest(p)) return 4;
        if (m_quads[kRotateRight].hitTest(p)) return 3;
    }
    if (m_quads[kCommunity].hitTest(p)) return 5;
    if (m_quads[kCompass].hitTest(p)) return 6;
    return 0;
}

// ---- GPS marker

namespace {

// The arrow: two halves of two triangles each, tip along +y, the ridge from the tip to the notch raised.
constexpr std::int32_t kArrow[36] = {0,      26214,  6553,  -23592, -26214, 6553,  0,     -13107, 13107,
                                     -23592, -26214, 6553,  0,      -13107, 6553,  0,     -13107, 13107,
                                     0,      26214,  6553,  0,      -13107, 13107, 23592, -26214, 6553,
                                     0,      -13107, 13107, 0,      -13107, 6553,  23592, -26214, 6553};
// A square from -1 to 1 in strip order, raised by about 0.1. After scaling, the image is therefore
// twice the marker size across.
constexpr std::int32_t kImageQuad[12] = {-65536, -65536, 6553, 65536, -65536, 6553,
                                         -65536, 65536,  6553, 65536, 65536,  6553};
// Raw 16.16 numbers, where 65536 is 1.0, in the order of the strip's corners.
constexpr std::int32_t kImageTex[8] = {0, 0, 65536, 0, 0, 65536, 65536, 65536};

}  // namespace

// The tint is still 0 here, which lets setFixColours run although the fix state already equals 0.
// The call raises the changed flag, so it is cleared afterwards.
CPGLGpsMarker::CPGLGpsMarker() { setFixColours(0), m_bChanged = 0, m_bFix = 0; }

void CPGLGpsMarker::loadImage() {
    if (m_nSlot) return;
    CPGLTextureManager* manager = getTextureManager();
    if (!manager) return;
    m_nSlot = manager->registerTexture(u"gps.bmp");
    // Giving the slot up on failure makes the marker use the arrow, for drawing and for the
    // reserved area alike, and lets a later call try again.
    if (m_nSlot && !manager->acquireTexture(m_nSlot)) m_nSlot = 0;
}

void CPGLGpsMarker::setPosition(float x, float y) {
    // The first position always counts, even (0, 0), which equals the initial fields. Later, an
    // identical position does not raise the changed flag.
    if (m_bHasPosition && x == m_fX && y == m_fY) return;
    m_fX = x;
    m_fY = y;
    m_bChanged = m_bHasPosition = 1;
}

void CPGLGpsMarker::setHeading(CPFixed degrees) {
    const CPFixed radians = fixedDegToRad(degrees);
    // Compared in radians after the conversion, so the matrix is rebuilt only when the fixed-point
    // angle really differs.
    if (radians == m_fxHeading) return;
    m_fxHeading = radians;
    m_bChanged = 1;
    m_mHeading.axisRotation('z', radians);
}

void CPGLGpsMarker::setHeadingFromDirection(CPFixedVector2 direction) {
    direction.normalize();
    // The arc cosine gives 0 to pi and cannot tell left from right; the sign of x decides.
    // Direction (1, 0) gives pi/2, negated to -pi/2, which turns the +y tip of the arrow towards
    // +x.
    CPFixed radians = fixedAcos(direction.y);
    if (direction.x > FIXED_ZERO) radians = -radians;
    if (radians == m_fxHeading) return;
    m_fxHeading = radians;
    m_bChanged = 1;
    m_mHeading.axisRotation('z', radians);
}

void CPGLGpsMarker::setFixColours(std::int32_t fixValid) {
    // A tint of 0 means that no colours were ever set, so the first call is not skipped.
    if (fixValid == m_bFix && m_crTint) return;
    m_bFix = fixValid;
    m_bChanged = 1;
    if (fixValid) {
        m_crTint = rgba(255, 255, 255, 255);
        m_crLeft = rgba(85, 135, 220, 255);
        m_crRight = rgba(140, 175, 230, 255);
        m_crShadow = rgba(0, 0, 0, 200);
    } else {
        m_crTint = rgba(190, 190, 190, 127);
        m_crLeft = m_crRight = rgba(240, 60, 60, 200);
        m_crShadow = rgba(80, 20, 20, 150);
    }
}

bool CPGLGpsMarker::placement(const CPView3DImpl& view, CPFixedVector3& p, CPFixed& size) const {
    if (!m_bHasPosition || !m_bEnabled) return false;
    // Decides for both drawing and reserving, so the two agree on whether and how large the marker
    // appears. On false the caller must not use the outputs.
    p = {mapToSceneX(view.m_transform, m_fX), mapToSceneY(view.m_transform, m_fY), FIXED_ZERO};
    // A vehicle beyond the far plane cannot be seen, and its scene point may have been cut at the end of the
    // fixed-point range, where the marker's own arithmetic would overflow and smear it across the frame.
    if (p.x > view.m_fxFar || -p.x > view.m_fxFar || p.y > view.m_fxFar || -p.y > view.m_fxFar) return false;
    // Six millimetres near, four far, between 1 : 2000 and 1 : 50000.
    const float d = static_cast<float>(view.m_nScale);
    // The middle branch meets both ends without a jump: 6 at 2000, 5 at 26000 and 4 at 50000.
    const float m = d <= 2000.0f ? 6.0f : d >= 50000.0f ? 6.0f / 1.5f : 6.0f - (d - 2000.0f) / 24000.0f;
    // Millimetres on the screen become scene units here, so the marker keeps its apparent size
    // when the map scale changes.
    size = view.m_fxGroundPerMm * fixedFromFloat(m) * screenFactor();
    return true;
}

void CPGLGpsMarker::update(CPView3DImpl& view) {
    // Cleared before the placement test, so the flag also drops when the marker turns out not to
    // be drawn.
    m_bChanged = 0;
    CPFixedVector3 p;
    CPFixed size;
    if (!placement(view, p, size)) return;
    // drawAt produces scene coordinates, so the world matrices must be in place before it runs.
    view.setWorldMatrices();
    drawAt(p, size);
}

void CPGLGpsMarker::reserveScreen(SPScrObjList& list, const CPView3DImpl& view) const {
    CPFixedVector3 p;
    CPFixed size;
    if (!placement(view, p, size)) return;
    // The square the marker turns in, as the screen shows it: the image fills its model's square, the arrow
    // reaches 0.4 of it from the point.
    const CPFixed r = m_nSlot ? size : size * CPFixed(26214);
    CPFixedVector2 low{FIXED_ONE, FIXED_ONE}, high{-FIXED_ONE, -FIXED_ONE};
    // All four corners are projected because a turned or tilted view makes an irregular shape of
    // the ground square; two opposite corners would not bound it.
    for (const CPFixed dx : {-r, r})
        for (const CPFixed dy : {-r, r}) {
            const CPFixedVector2 n = view.projectWorld({p.x + dx, p.y + dy, FIXED_ZERO});
            low = {std::min(low.x, n.x), std::min(low.y, n.y)};
            high = {std::max(high.x, n.x), std::max(high.y, n.y)};
        }
    if (low.x > high.x || low.y > high.y) return;
    addScreenObject(list, kScrObjBox, low, high, nullptr, nullptr, 1);
}

void CPGLGpsMarker::drawAt(const CPFixedVector3& p, CPFixed scale) {
    CPGLContextImpl* gl = state();
    if (!gl) return;
    gl->enableVertexArray();
    gl->disableColorArray();
    gl->disableTexCoordArray();
    gl->disableTexturing();
    gl->setFlatShading();
    gl->disableDepthTest();
    gl->enableBlending();
    CPFixedMatrix4 model, scaling;
    // The order matters: a vertex is scaled first, then turned about the marker's own origin, then
    // moved to the scene point.
    model.translation(p.x, p.y, FIXED_ZERO);
    model *= m_mHeading;
    scaling.scaling(scale, scale, scale, FIXED_ONE);
    model *= scaling;
    auto transform = [&](const std::int32_t* in, int count, CPFixed* out) {
        for (int i = 0; i < count; ++i) {
            const CPFixedVector4 v =
                model.transform({CPFixed(in[3 * i]), CPFixed(in[3 * i + 1]), CPFixed(in[3 * i + 2]), FIXED_ONE});
            out[3 * i] = v.x, out[3 * i + 1] = v.y, out[3 * i + 2] = v.z;
        }
    };
    auto clearDepth = [&] {
        // Throws away the depth of the map, so the map cannot hide the marker. The depth test
        // remains useful for the arrow, whose raised faces must cover one another correctly in a
        // tilted view.
        gl->enableDepthTest();
        glClearDepthx(FIXED_ONE.word);
        glDepthRangex(0, FIXED_HALF.word);
        glClear(GL_DEPTH_BUFFER_BIT);
    };
    CPGLTextureManager* manager = getTextureManager();
    // A null texture, from a missing slot or a failed acquire, leads on to the arrow below.
    CPGLTexture* texture = m_nSlot && manager ? manager->acquireTexture(m_nSlot) : nullptr;
    if (texture) {
        CPFixed quad[12];
        transform(kImageQuad, 4, quad);
        clearDepth();
        gl->disableDepthTest();
        if (texture->isPowerOfTwo()) texture->bind(0, 0);
        gl->enableTexturing();
        gl->enableTexCoordArray();
        gl->setColor(m_crTint);
        glTexCoordPointer(2, GL_FIXED, 0, kImageTex);
        glVertexPointer(3, GL_FIXED, 0, &quad[0].word);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl->disableTexCoordArray();
        gl->disableTexturing();
        return;
    }
    CPFixed arrow[36];
    // Twelve vertices: 0 to 5 form the left half and 6 to 11 the right half, which the two
    // coloured draws below rely on.
    transform(kArrow, 12, arrow);
    // The shadow: the first triangle of each half flattened onto the ground.
    CPFixed shadow[18];
    std::copy(arrow, arrow + 9, shadow);
    std::copy(arrow + 18, arrow + 27, shadow + 9);
    // Only the height is removed, so the shadow has the outline of the arrow and lies at ground
    // level below it.
    for (int i = 0; i < 6; ++i) shadow[3 * i + 2] = FIXED_ZERO;
    // Drawn before the depth is cleared and with the depth test off, so it lies over the map and
    // the arrow then covers it.
    gl->setColor(m_crShadow);
    glVertexPointer(3, GL_FIXED, 0, &shadow[0].word);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    clearDepth();
    // The shadow's array is still set at this point, so the pointer has to be moved to the arrow
    // before the halves are drawn.
    glVertexPointer(3, GL_FIXED, 0, &arrow[0].word);
    gl->setColor(m_crLeft);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    gl->setColor(m_crRight);
    glDrawArrays(GL_TRIANGLES, 6, 6);
    gl->setColor(rgba(0, 0, 0, 255));
    glLineWidthx(FIXED_ONE.word);
    glDrawArrays(GL_LINE_LOOP, 0, 12);
    gl->disableDepthTest();
    // Gives the full depth range back, as clearDepth had halved it.
    glDepthRangex(0, FIXED_ONE.word);
}

// ---- map pin

void CPGLMapPin::reset() {
    // The position and the circle points are kept; the empty text alone is enough to stop draw.
    m_bInitialised = 0;
    m_bLabelHidden = 0;
    m_pFont = nullptr;
    m_szText[0] = u'\0';
}

void CPGLMapPin::build(const CPGLFontSet* fonts) {
    // Radius 0.01 round the origin, a point every 20 degrees; the draw scales it to the viewport. The circle marks
    // the point also while no font is there for its label; the font is looked for again until one is.
    const CPFixed radius(655);
    for (int i = 0; i < kCirclePoints; ++i) {
        // Eighteen points at 20 degrees close the circle: the last is at 340, and the fan and the
        // line loop join it to the first.
        const CPFixed a = fixedDegToRad(fixedFromInt(20 * i));
        m_aCircle[3 * i] = fixedCos(a) * radius;
        m_aCircle[3 * i + 1] = fixedSin(a) * radius;
        m_aCircle[3 * i + 2] = FIXED_ZERO;
    }
    m_pFont = fonts ? fonts->getFont(1) : nullptr;
    // Set only once a font is found. Without one, drawLabel returns early and the circle is still
    // drawn.
    m_bInitialised = m_pFont ? 1 : 0;
}

void CPGLMapPin::setPosition(std::int32_t x, std::int32_t y) {
    m_nX = x;
    m_nY = y;
}

void CPGLMapPin::setText(const char16_t* text) {
    int n = 0;
    // Stops one short of the capacity to leave room for the terminator. For null the loop does not
    // run, and the text becomes empty.
    for (; text && text[n] && n < kTextCapacity - 1; ++n) m_szText[n] = text[n];
    m_szText[n] = u'\0';
}

void CPGLMapPin::draw(CPView3DImpl& view, CPGLFrameArena& arena) {
    CPGLContextImpl* gl = state();
    // An empty text draws nothing, unless the label is hidden: then the circle is shown alone.
    if (!gl || (!m_szText[0] && !m_bLabelHidden)) return;
    const CPFixedVector2 p = view.projectWorld(mapToScene(view.m_transform, base::CPPOINT{m_nX, m_nY}));
    // Above the horizon there is no ground, so a point projected there is dropped like one outside
    // the screen.
    const CPFixed top = std::min(CPFixed(view.m_fxHorizonY), FIXED_ONE);
    if (p.x < -FIXED_ONE || p.x > FIXED_ONE || p.y < -FIXED_ONE || p.y > top) return;
    const CPFixed k = fixedFromInt(isHighResolutionScreen() ? 1200 : 600);
    // Dividing by width and height separately keeps the circle round on a screen that is not
    // square. The radius of 0.01 times 1200 / W, times W / 2 pixels per unit, is about 6 pixels
    // whatever W is.
    const CPFixedVector2 circleFactor{fixedFromInt(1200) / view.m_fxWidth, fixedFromInt(1200) / view.m_fxHeight};
    // The label uses 600 or 1200 instead, so its text doubles on a high-resolution screen while
    // the circle does not.
    const CPFixedVector2 labelFactor{k / view.m_fxWidth, k / view.m_fxHeight};
    view.setNdcMatrices();
    // Comes before the circle, so that the circle is drawn over whatever the label puts near the
    // point.
    if (!m_bLabelHidden && m_szText[0]) drawLabel(arena, p, labelFactor, circleFactor);
    for (int i = 0; i < kCirclePoints; ++i) {
        m_aDrawnCircle[3 * i] = m_aCircle[3 * i] * circleFactor.x + p.x;
        m_aDrawnCircle[3 * i + 1] = m_aCircle[3 * i + 1] * circleFactor.y + p.y;
        m_aDrawnCircle[3 * i + 2] = FIXED_ZERO;
    }
    gl->beginFlatOverlay(true);
    gl->setColor(rgba(128, 128, 255, 128));
    glVertexPointer(3, GL_FIXED, 0, &m_aDrawnCircle[0].word);
    glDrawArrays(GL_TRIANGLE_FAN, 0, kCirclePoints);
    gl->disableBlending();
    gl->setColor(rgba(0, 0, 0, 155));
    glLineWidthx(FIXED_ONE.word);
    glDrawArrays(GL_LINE_LOOP, 0, kCirclePoints);
    gl->disableVertexArray();
}

// The label stands above and to the right of the point, and moves where the screen ends:
//
//      +-------+          right edge passed: shifted left to end at the edge (not past the left one);
//      | text  |          top edge passed:   put under the point, unless that passes the bottom edge.
//      +---+---+
//         /               The leader line runs from the circle's rim to the middle of the edge facing the point.
//        o
void CPGLMapPin::drawLabel(CPGLFrameArena& arena, const CPFixedVector2& point, const CPFixedVector2& labelFactor,
                           const CPFixedVector2& circleFactor) {
    CPGLContextImpl* gl = state();
    if (!m_pFont || !gl) return;
    const SPTextPlacement placement = screenTextPlacement(rgba(0, 0, 0, 255));
    SPTextGeometry* text = m_pFont->buildTextIn(arena, &placement, m_szText);
    // The corners are read as v[0], v[1], v[n - 2] and v[n - 1], which needs at least four
    // vertices.
    if (!text || text->vertexCount < 4) return;
    const std::int32_t n = text->vertexCount;
    CPFixedVector3* v = text->vertices;
    // Changes the arena's vertices in place. The geometry is therefore good for this one draw and
    // is built again for the next.
    for (std::int32_t i = 0; i < n; ++i) v[i] = {v[i].x * labelFactor.x, v[i].y * labelFactor.y, FIXED_ZERO};
    // v[0] is the left-top corner and v[n - 1] the right-bottom one, with y up. The gap is about
    // 0.1 of a unit.
    const CPFixed width = v[n - 1].x - v[0].x, height = v[0].y - v[n - 1].y, gap(6553);
    CPFixed dx = gap, dy = gap;
    if (point.x + width + gap > FIXED_ONE) {
        // With the point at x = 0.8 and a width of 0.5, dx is -0.3 and the label spans 0.5 to 1.0.
        dx = FIXED_ONE - point.x - width;
        // A label wider than the screen keeps its beginning visible: with a width of 2.2 at the
        // same point, dx goes from -2.0 to -1.8, and the left edge lands on -1.
        if (point.x + dx < -FIXED_ONE) dx = -FIXED_ONE - point.x;
    }
    if (point.y + height + gap > FIXED_ONE) {
        // After the shift the top edge lies one gap below the point, as v[0].y cancels out.
        dy = -(v[0].y + gap);
        if (point.y - height + dy < -FIXED_ONE) dy = FIXED_ZERO;
    }
    const CPFixedVector3 shift{point.x + dx, point.y + dy, FIXED_ZERO};
    for (std::int32_t i = 0; i < n; ++i) v[i] += shift;
    CPFixedVector2 end{FIXED_ZERO, FIXED_ZERO};
    // The point above the label takes the middle of the top edge, v[0] to v[n - 2]; below it, the
    // middle of the bottom edge, v[1] to v[n - 1].
    if (point.y > v[0].y)
        end = {(v[0].x + v[n - 2].x) / FIXED_TWO, (v[0].y + v[n - 2].y) / FIXED_TWO};
    else if (point.y < v[1].y)
        end = {(v[1].x + v[n - 1].x) / FIXED_TWO, (v[1].y + v[n - 1].y) / FIXED_TWO};
    CPFixedVector2 towards = end - point;
    towards.normalize();
    // The same radius as in build; the two must change together, or the line would start inside
    // the circle or away from it.
    const CPFixed rim(655);
    const CPFixed line[6] = {point.x + towards.x * rim * circleFactor.x,
                             point.y + towards.y * rim * circleFactor.y,
                             FIXED_ZERO,
                             end.x,
                             end.y,
                             FIXED_ZERO};
    gl->beginFlatOverlay(false);
    gl->setFlatShading();
    gl->setColor(rgba(0, 0, 0, 255));
    glLineWidthx(FIXED_ONE.word);
    glVertexPointer(3, GL_FIXED, 0, &line[0].word);
    glDrawArrays(GL_LINES, 0, 2);
    // The box uses the text's own strip as its outline, after the shift. It follows the leader
    // line and precedes the letters, since later drawing covers earlier.
    CPGLShape box;
    box.setStrip(v, n);
    box.setFillColour(rgba(250, 250, 200, 160));
    box.setBorderColour(rgba(0, 0, 0, 255));
    box.setBorderWidth(FIXED_ONE);
    box.setBorderVisible(true);
    box.draw();
    m_pFont->bind();
    CPGLBitmapFont::drawGeometry(*text);
    gl->disableTexCoordArray();
    gl->disableTexturing();
}

// ---- sky

CPGLSkyGradient::CPGLSkyGradient() { setColour(rgba(27, 88, 143, 255)); }

// Fills three rows of two vertices, four bytes each: the base colour, then 55 and 80 per cent of
// the way to white.
void CPGLSkyGradient::setColour(GLColour base) {
    const std::int32_t alpha = static_cast<std::int32_t>(base >> 24);
    for (int channel = 0; channel < 3; ++channel) {
        const CPFixed c = CPFixed(static_cast<std::int32_t>(((base >> (8 * channel)) & 0xFF) * 65536 / 255));
        const CPFixed values[3] = {c, c + (FIXED_ONE - c) * CPFixed(36044), c + (FIXED_ONE - c) * CPFixed(52428)};
        for (int pair = 0; pair < 3; ++pair) {
            // The conversion truncates, so a red of 27 gives 26, 152 and 209 in the three rows.
            const auto byte = static_cast<std::uint8_t>(std::min(255, (values[pair].word * 255) >> 16));
            m_aColours[8 * pair + channel] = m_aColours[8 * pair + 4 + channel] = byte;
        }
    }
    m_aColours[3] = m_aColours[7] = m_aColours[11] = m_aColours[15] = static_cast<std::uint8_t>(alpha);
    // The lowest row is fully transparent, so the gradient fades out into the map.
    m_aColours[19] = m_aColours[23] = 0;
}

void CPGLSkyGradient::draw(CPView3DImpl& view) {
    const CPFixed h(view.m_fxHorizonY);
    CPGLContextImpl* gl = state();
    // A horizon at or above the upper screen edge leaves no sky to draw.
    if (h >= FIXED_ONE || !gl) return;
    // The middle row lies a quarter of the way from the horizon to the top. The lowest lies as far
    // below it as the top is above: for h = 0.6 the rows are at 1.0, 0.7 and 0.4, so the fade
    // reaches below the horizon.
    m_fxLevel = h + (FIXED_ONE - h) / fixedFromInt(4);
    const CPFixed b = FIXED_ONE - m_fxLevel;
    const CPFixed v[18] = {-FIXED_ONE, FIXED_ONE,     FIXED_ZERO, FIXED_ONE, FIXED_ONE,     FIXED_ZERO,
                           -FIXED_ONE, m_fxLevel,     FIXED_ZERO, FIXED_ONE, m_fxLevel,     FIXED_ZERO,
                           -FIXED_ONE, m_fxLevel - b, FIXED_ZERO, FIXED_ONE, m_fxLevel - b, FIXED_ZERO};
    std::copy(std::begin(v), std::end(v), m_aVertices);
    view.setNdcMatrices();
    // Needed to blend the row colours across the strip; flat shading would give each triangle a
    // single colour. It is set back at the end.
    gl->setSmoothShading();
    gl->disableTexCoordArray();
    gl->disableTexturing();
    gl->disableDepthTest();
    gl->enableVertexArray();
    gl->enableColorArray();
    gl->enableBlending();
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_aColours);
    glVertexPointer(3, GL_FIXED, 0, &m_aVertices[0].word);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 6);
    // While the colour array is on, GL ignores the current colour, so leaving it enabled would
    // break later drawing that uses setColor.
    gl->disableColorArray();
    gl->setFlatShading();
}

}  // namespace device
