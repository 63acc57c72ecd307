/*
 * Lays out, hit-tests and draws a board of stacked rows. The constructor builds one fixed template
 * of two triangles a row; hitTest() and draw() each rescale it for the viewport they are given, so
 * neither depends on the other having run. Texts, selection and the shown flag persist between
 * calls. The font is borrowed, so it must stay alive until it is replaced or cleared.
 */
#include "device/renderer/sign_board.h"

#include "device/renderer/bitmap_font.h"
#include "device/renderer/font_set.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/screen.h"

#include <algorithm>

namespace device {

namespace {

constexpr CPFixed kRowWidth(51118);  // 0.78
constexpr CPFixed kRowHeight(7864);  // 0.12
// Red sits in the lowest byte and alpha in the highest: this is (100, 100, 235) with alpha 180.
constexpr GLColour kRowColour = 100u | 100u << 8 | 235u << 16 | 180u << 24;
constexpr GLColour kSelectedColour = 200u | 200u << 8 | 0u << 16 | 220u << 24;
constexpr GLColour kBlack = 0xFF000000u;

}  // namespace

CPGLSignBoard::CPGLSignBoard() {
    for (std::int32_t r = 0; r < kRows; ++r) {
        // Neighbouring rows share an edge exactly: r = 1 runs from -0.12 to -0.24. Corners 0, 1, 2
        // and 5 are top left, bottom left, top right and bottom right, an order that hitTest() and
        // the outline in draw() rely on.
        const CPFixed top = -kRowHeight * fixedFromInt(r), bottom = top - kRowHeight;
        const CPFixedVector3 corners[6] = {{FIXED_ZERO, top, FIXED_ZERO},    {FIXED_ZERO, bottom, FIXED_ZERO},
                                           {kRowWidth, top, FIXED_ZERO},     {kRowWidth, top, FIXED_ZERO},
                                           {FIXED_ZERO, bottom, FIXED_ZERO}, {kRowWidth, bottom, FIXED_ZERO}};
        std::copy(std::begin(corners), std::end(corners), m_aTemplate + 6 * r);
    }
    setText(1, u"qwertyuiopasdfghjklzxcvbnm12345");
}

int CPGLSignBoard::setFont(const CPGLFontSet* fonts) {
    m_pFont = fonts ? fonts->getFont(1) : nullptr;
    if (!m_pFont) return 0;
    m_bChanged = 1;
    return 1;
}

void CPGLSignBoard::setRowCount(std::int32_t rows) {
    if (rows >= 1 && rows <= kRows) m_nRows = rows;
}

int CPGLSignBoard::setText(std::int32_t row, const char16_t* text) {
    if (row < 1 || row > kRows) return 0;
    char16_t* slot = m_aTexts[row - 1];
    int n = 0;
    // Null text empties the row; longer text is cut so that the last unit stays free for the
    // terminator.
    for (; text && text[n] && n < kTextCapacity - 1; ++n) slot[n] = text[n];
    slot[n] = u'\0';
    return 1;
}

void CPGLSignBoard::toggleShown() {
    m_bShown = m_bShown ? 0 : 1;
    if (!m_bShown) m_nSelected = 0;
}

void CPGLSignBoard::scaleTo(CPFixed width, CPFixed height) {
    // The screen is 2 normalised units wide, so at 1000 pixels a scale of 500 / 1000 = 0.5 makes a
    // row 0.39 units, or 195 pixels, wide. Both sizes must be positive, which the callers check
    // first.
    const CPFixed pixels = fixedFromInt(isHighResolutionScreen() ? 1000 : 500);
    m_fxWidthScale = pixels / width;
    m_fxHeightScale = pixels / height;
    for (std::int32_t i = 0; i < 6 * kRows; ++i)
        m_aScaled[i] = {m_aTemplate[i].x * m_fxWidthScale - FIXED_ONE, m_aTemplate[i].y * m_fxHeightScale + FIXED_ONE,
                        FIXED_ZERO};
}

int CPGLSignBoard::hitTest(const CPFixedVector2& pixel, CPFixed width, CPFixed height) {
    if (width.word <= 0 || height.word <= 0) return 0;
    scaleTo(width, height);
    const CPFixed nx = pixel.x * FIXED_TWO / width - FIXED_ONE, ny = FIXED_ONE - pixel.y * FIXED_TWO / height;
    // A touch on the edge between two rows goes to the upper one, and a miss leaves the earlier
    // selection.
    for (std::int32_t r = 0; r < m_nRows; ++r) {
        const CPFixedVector3* q = m_aScaled + 6 * r;
        if (nx >= q[0].x && nx <= q[2].x && ny <= q[0].y && ny >= q[1].y) {
            m_nSelected = r + 1;
            return 1;
        }
    }
    return 0;
}

void CPGLSignBoard::draw(CPFixed width, CPFixed height, CPGLFrameArena& arena) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl || !m_bShown || width.word <= 0 || height.word <= 0) return;
    scaleTo(width, height);
    gl->beginFlatOverlay(true);
    glVertexPointer(3, GL_FIXED, 0, &m_aScaled[0].x.word);
    for (std::int32_t r = 0; r < m_nRows; ++r) {
        gl->setColor(r + 1 == m_nSelected ? kSelectedColour : kRowColour);
        glDrawArrays(GL_TRIANGLES, 6 * r, 6);
    }
    // The outline round every row, which also separates one row from the next.
    gl->setColor(kBlack);
    glLineWidthx(FIXED_ONE.word);
    for (std::int32_t r = 0; r < m_nRows; ++r) {
        const CPFixedVector3* q = m_aScaled + 6 * r;
        const CPFixedVector3 loop[4] = {q[0], q[1], q[5], q[2]};
        glVertexPointer(3, GL_FIXED, 0, &loop[0].x.word);
        glDrawArrays(GL_LINE_LOOP, 0, 4);
    }
    if (!m_pFont || !m_aTexts[0][0]) return;
    const SPTextPlacement placement = screenTextPlacement(kBlack);
    SPTextGeometry* text = m_pFont->buildTextIn(arena, &placement, m_aTexts[0]);
    if (!text || text->vertexCount < 4) return;
    // The first row's text, scaled as the board and standing at the row's top left.
    const CPFixed drop = text->vertices[0].y * m_fxHeightScale / fixedFromInt(1000);
    for (std::int32_t i = 0; i < text->vertexCount; ++i) {
        CPFixedVector3& v = text->vertices[i];
        v = {v.x * m_fxWidthScale / fixedFromInt(1000) + m_aScaled[0].x,
             v.y * m_fxHeightScale / fixedFromInt(1000) + m_aScaled[0].y - drop, FIXED_ZERO};
    }
    m_pFont->bind();
    CPGLBitmapFont::drawGeometry(*text);
    gl->disableTexCoordArray();
    gl->disableTexturing();
}

}  // namespace device
