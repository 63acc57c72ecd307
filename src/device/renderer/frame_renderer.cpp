/*
 * Runs the frame cycle around one scene list, which load gives its arena, flush empties and
 * drawFrame draws between the clear and the buffer swap; with no current GL context drawFrame
 * returns before making a GL call.
 */
#include "device/renderer/frame_renderer.h"

#include "device/renderer/texture_manager.h"

namespace device {

CPGLRenderer::CPGLRenderer() : m_pSceneList(std::make_unique<CPGLSceneList>()) {}

CPGLRenderer::~CPGLRenderer() {
    if (CPGLTextureManager* manager = getTextureManager()) manager->clearAll();
    m_pRenderContext = nullptr;
}

int CPGLRenderer::load(CPGLRenderContext* renderContext) {
    m_pRenderContext = renderContext;
    if (CPGLTextureManager* manager = getTextureManager())
        manager->setResourceFolder(renderContext ? renderContext->getResourceFolder() : nullptr);
    return m_pSceneList && m_pSceneList->setupArena(kArenaBytes) ? 1 : 0;
}

int CPGLRenderer::flush() {
    if (m_pSceneList) m_pSceneList->empty();
    return 1;
}

GLColour CPGLRenderer::backgroundColour(const CPView3D& view) const {
    if (m_pSceneList && m_pSceneList->m_bBackground) return m_pSceneList->m_crBackground;
    // The scale limit is inclusive: at 1000000 the ground is white by day and black by night, at
    // 1000001 it turns light blue (red B0, green E0, blue E6) or dark blue.
    if (view.m_nScale <= 1000000) return m_bNightColours ? 0xFF000000 : 0xFFFFFFFF;
    return m_bNightColours ? 0xFFAB2400 : 0xFFE6E0B0;
}

void CPGLRenderer::drawFrame(CPView3D& view, std::int32_t) {
    CPGLContext* gl = CPGLContext::current();
    if (!gl) return;
    gl->setClearColor(backgroundColour(view));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_pSceneList) m_pSceneList->draw(view);
    gl->swapBuffers();
}

}  // namespace device
