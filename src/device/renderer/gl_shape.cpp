/*
 * Draws flat or shaded shapes from fixed-point vertices: a triangle strip with an optional border,
 * then a triangle, then a fan, each part being optional. The strip may be borrowed or owned, its
 * colour array is always owned, and the triangle and fan arrays are borrowed, so their owner must
 * keep them alive while the shape can be drawn. A strip has to be set before its colours or
 * border, because setting one clears those decorations.
 */
#include "device/renderer/gl_shape.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace device {

namespace {

constexpr GLColour kTriangleTipColour = 0xFFFF1E78;

}  // namespace

CPGLShape::~CPGLShape() {
    dropStrip();
    std::free(m_pStripColours);
    m_pStripColours = nullptr;
    m_pTriangle = nullptr;
    m_pFan = nullptr;
    m_pFanColours = nullptr;
    m_nFan = 0;
}

// Frees the vertices only if they came from `setStripCopy`; a borrowed array is merely forgotten.
void CPGLShape::dropStrip() {
    if (m_bOwnsStrip) std::free(m_pStrip);
    m_pStrip = nullptr;
    m_nStrip = 0;
    m_bOwnsStrip = 0;
}

// Borrows the array. Decorations are cleared because the colour array is sized for the old vertex
// count. Bad input is refused before anything changes, so the previous strip survives.
int CPGLShape::setStrip(CPFixedVector3* vertices, std::int32_t count) {
    if (!vertices || count < 3) return 0;
    dropStrip();
    clearDecorations();
    m_pStrip = vertices;
    m_nStrip = count;
    return 1;
}

int CPGLShape::setStripCopy(const CPFixedVector3* vertices, std::int32_t count) {
    if (!vertices || count < 3) return 0;
    auto* copy = static_cast<CPFixedVector3*>(std::malloc(sizeof(CPFixedVector3) * static_cast<std::size_t>(count)));
    if (!copy) return 0;
    std::memcpy(copy, vertices, sizeof(CPFixedVector3) * static_cast<std::size_t>(count));
    setStrip(copy, count);
    // Set only after `setStrip`, whose `dropStrip` clears the flag; set earlier, it would be lost
    // and the copy never freed.
    m_bOwnsStrip = 1;
    return 1;
}

// The strip itself, the fill colour and the triangle are kept.
void CPGLShape::clearDecorations() {
    std::free(m_pStripColours);
    m_pStripColours = nullptr;
    m_crBorder = 0;
    m_fxBorderWidth = FIXED_ZERO;
    m_bBorder = 0;
    m_pFan = nullptr;
    m_pFanColours = nullptr;
    m_nFan = 0;
}

// Ignored while there is no strip.
void CPGLShape::setBorderVisible(bool on) {
    if (m_nStrip > 0) m_bBorder = on ? 1 : 0;
}

std::int32_t CPGLShape::setStripColours(GLColour colourA, GLColour colourB) {
    if (m_nStrip <= 0) return 0;
    std::free(m_pStripColours);
    m_pStripColours = static_cast<GLColour*>(std::malloc(sizeof(GLColour) * static_cast<std::size_t>(m_nStrip)));
    if (!m_pStripColours) return 0;
    // In a strip of glyph quads the even vertices are the upper ones, so colourB shades the top
    // and colourA the bottom.
    for (std::int32_t i = 0; i < m_nStrip; ++i) m_pStripColours[i] = (i % 2 == 0) ? colourB : colourA;
    return m_nStrip;
}

// Reading two entries is enough because the colours alternate, and a strip has at least three
// vertices. Without colours the outputs stay unchanged.
int CPGLShape::getStripColours(GLColour& outA, GLColour& outB) const {
    if (!m_pStripColours) return 0;
    outA = m_pStripColours[1];
    outB = m_pStripColours[0];
    return 1;
}

void CPGLShape::setTriangle(CPFixedVector3* vertices, GLColour colour) {
    m_pTriangle = vertices;
    m_crTriangle = colour;
}

// Invalid input is ignored and leaves an earlier fan in place.
void CPGLShape::setFan(CPFixedVector3* vertices, GLColour* colours, std::int32_t count) {
    if (!vertices || !colours || count < 5) return;
    m_pFan = vertices;
    m_pFanColours = colours;
    m_nFan = count;
}

// The border of a strip of glyph quads (top-left, bottom-left, top-right, bottom-right per glyph):
//
//   0---2   4---6        0-1 and (n-2)-(n-1): the two ends
//   |   |   |   |        0-2, 4-6, ...: every glyph's top edge
//   1---3   5---7        1-3, 5-7, ...: every glyph's bottom edge
void CPGLShape::draw() const {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return;
    gl->enableVertexArray();
    gl->disableTexCoordArray();
    gl->disableTexturing();
    gl->disableDepthTest();
    gl->enableBlending();
    if (m_pStrip && m_nStrip > 0) {
        if (m_pStripColours) {
            gl->enableColorArray();
            gl->setSmoothShading();
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_pStripColours);
        } else {
            gl->disableColorArray();
            gl->setFlatShading();
            gl->setColor(m_crFill);
        }
        glVertexPointer(3, GL_FIXED, 0, m_pStrip);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nStrip);
        if (m_bBorder) {
            gl->disableColorArray();
            gl->setFlatShading();
            gl->setColor(m_crBorder);
            glLineWidthx(m_fxBorderWidth.word);
            // At least three vertices keep n - 2 in range. The local array suffices, since GL
            // reads client arrays during the draw call.
            const CPFixedVector3 ends[4] = {m_pStrip[0], m_pStrip[1], m_pStrip[m_nStrip - 2], m_pStrip[m_nStrip - 1]};
            glVertexPointer(3, GL_FIXED, 0, ends);
            glDrawArrays(GL_LINES, 0, 4);
            // Skipping every other vertex picks out one edge: with 8 vertices the first pass sees
            // 0, 2, 4, 6 and draws 0-2 and 4-6, and starting one vertex later gives 1-3 and 5-7.
            const GLsizei stride = 2 * sizeof(CPFixedVector3);
            glVertexPointer(3, GL_FIXED, stride, m_pStrip);
            glDrawArrays(GL_LINES, 0, m_nStrip / 2);
            glVertexPointer(3, GL_FIXED, stride, m_pStrip + 1);
            glDrawArrays(GL_LINES, 0, m_nStrip / 2);
        }
    }
    if (m_pTriangle) {
        // The first and last corners share the fixed tip colour, and the middle one has the
        // caller's, so the triangle blends between them.
        const GLColour colours[3] = {kTriangleTipColour, m_crTriangle, kTriangleTipColour};
        gl->enableColorArray();
        gl->setSmoothShading();
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
        glVertexPointer(3, GL_FIXED, 0, m_pTriangle);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    if (m_pFan && m_nFan > 0) {
        gl->enableColorArray();
        gl->setSmoothShading();
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_pFanColours);
        glVertexPointer(3, GL_FIXED, 0, m_pFan);
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nFan);
    }
    // Left enabled, the colour array could make a later draw read the local triangle colours after
    // they are gone.
    gl->disableColorArray();
}

std::int32_t CPGLShapeObject::draw(SPGLDrawContext&) {
    if (m_pShape) m_pShape->draw();
    return 0;
}

}  // namespace device
