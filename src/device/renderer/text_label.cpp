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
        if (m_vDirection.isZero()) {
            info.start = v[0];
            info.end = v[n - 1];
        } else {
            // The left edge of the first glyph and the right edge of the last.
            info.start = (v[0] + v[1]) / FIXED_TWO;
            info.end = (v[n - 2] + v[n - 1]) / FIXED_TWO;
        }
    }
    return 1;
}

std::int32_t CPGLTextLabel::draw(SPGLDrawContext&) {
    if (m_pBox) m_pBox->draw();
    if (!m_uTexture || !m_pGeometry || m_pGeometry->vertexCount <= 0) return 0x10000000;
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl) return 0x10000000;
    gl->enableVertexArray();
    gl->disableColorArray();
    gl->enableTexCoordArray();
    gl->enableTexturing();
    gl->setFlatShading();
    gl->disableDepthTest();
    gl->enableBlending();
    glTexCoordPointer(2, GL_FIXED, 0, m_pGeometry->texCoords);
    glVertexPointer(3, GL_FIXED, 0, m_pGeometry->vertices);
    if (m_uOutlineTexture && (m_crOutline >> 24) != 0) {
        glBindTexture(GL_TEXTURE_2D, m_uOutlineTexture);
        gl->setColor(m_crOutline);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_pGeometry->vertexCount);
    }
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
    gl->setColor(m_pGeometry->colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, m_pGeometry->vertexCount);
    return 0;
}

}  // namespace device
