/*
 * Reports a label's placement data and draws its glyph strip. Drawing passes over the same
 * vertices twice, the halo first, so that the letters land on top of it.
 */
#include "device/renderer/text_label.h"

namespace device {

std::int32_t CPGLTextLabel::getLabelInfo(const CPFixedVector3&, SPGLLabelInfo& info) {
    info.suppress = m_bNoPriority;
    info.collision = m_nPriority;
    info.worldAnchored = m_nSize;
    if (m_nSize != 0) info.position = m_vPosition;
    info.direction = m_vDirection;
    if (m_pGeometry && m_pGeometry->vertexCount > 0) {
        const CPFixedVector3* v = m_pGeometry->vertices;
        const std::int32_t n = m_pGeometry->vertexCount;
        // Without a direction the ends are simply the first and last strip vertices.
        if (m_vDirection.isZero()) {
            info.start = v[0];
            info.end = v[n - 1];
        } else {
            // The left edge of the first glyph and the right edge of the last.
            info.start = (v[0] + v[1]) / FIXED_TWO;
            // Each quad holds four vertices in strip order, so for two glyphs (n = 8) the end is
            // the midpoint of v[6] and v[7].
            info.end = (v[n - 2] + v[n - 1]) / FIXED_TWO;
            info.top = v[0];
        }
    }
    return 1;
}

std::int32_t CPGLTextLabel::draw(SPGLDrawContext& context) {
    const std::int32_t halo = drawLayer(context, 0);
    // A missing halo also yields 0, so the letters still follow; any other result ends the draw.
    return halo == 0 ? drawLayer(context, 2) : halo;
}

std::int32_t CPGLTextLabel::drawLayer(SPGLDrawContext&, int layer) {
    if (layer == 1) return 0;
    if (layer == 0 && m_pBox) m_pBox->draw();
    if (!m_uTexture || !m_pGeometry || m_pGeometry->vertexCount <= 0) return 0x10000000;
    const bool halo = m_uOutlineTexture && (m_crOutline >> 24) != 0;
    if (layer == 0 && !halo) return 0;
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return 0x10000000;
    gl->beginTexturedOverlay();
    // Halo and letters share these coordinates, so both textures need the same glyph layout.
    glTexCoordPointer(2, GL_FIXED, 0, m_pGeometry->texCoords);
    glVertexPointer(3, GL_FIXED, 0, m_pGeometry->vertices);
    glBindTexture(GL_TEXTURE_2D, layer == 0 ? m_uOutlineTexture : m_uTexture);
    gl->setColor(layer == 0 ? m_crOutline : m_pGeometry->colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, m_pGeometry->vertexCount);
    return 0;
}

}  // namespace device
