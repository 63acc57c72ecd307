#include "device/renderer/frame_renderer_impl.h"

#include "device/renderer/texture_manager.h"

namespace device {

CPGLRendererImpl::CPGLRendererImpl() : m_pSceneList(std::make_unique<CPGLSceneListImpl>()) {}

CPGLRendererImpl::~CPGLRendererImpl() {
    if (CPGLTextureManager* manager = getTextureManager()) manager->clearAll();
    m_pRenderContext = nullptr;
}

int CPGLRendererImpl::load(CPGLRenderContext* renderContext) {
    m_pRenderContext = renderContext;
    if (CPGLTextureManager* manager = getTextureManager())
        if (auto* own = dynamic_cast<CPGLRenderContextImpl*>(renderContext))
            manager->setResourceFolder(own->getResourceFolder());
    return m_pSceneList && m_pSceneList->setupArena(kArenaBytes) ? 1 : 0;
}

int CPGLRendererImpl::flush() {
    if (m_pSceneList) m_pSceneList->empty();
    return 1;
}

GLColour CPGLRendererImpl::backgroundColour(const CPView3D& view) const {
    if (m_pSceneList && m_pSceneList->m_bBackground) return m_pSceneList->m_crBackground;
    if (view.m_nScale <= 1000000) return m_bNightColours ? 0xFF000000 : 0xFFFFFFFF;
    return m_bNightColours ? 0xFFAB2400 : 0xFFE6E0B0;
}

void CPGLRendererImpl::drawFrame(CPView3D& view, CPCamera3D*, std::int32_t) {
    CPGLContextImpl* gl = CPGLContextImpl::current();
    if (!gl || !gl->isReady()) return;
    gl->setClearColor(backgroundColour(view));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_pSceneList) m_pSceneList->draw(view);
    gl->swapBuffers();
}

void CPGLRendererImpl::setNightColours(std::int32_t night, std::uint32_t baseColour) {
    m_bNightColours = night;
    m_crBaseColour = baseColour;
}

bool CPGLRendererImpl::positionSymbolChanged(double* x, double* y) {
    if (x) *x = m_fX;
    if (y) *y = m_fY;
    const bool changed = m_bSymbolChanged;
    m_bSymbolChanged = false;
    return changed;
}

void CPGLRendererImpl::setPositionHeading(std::int32_t heading) {
    m_bSymbolChanged |= heading != m_nHeading;
    m_nHeading = heading;
}

void CPGLRendererImpl::setPositionPoint(float x, float y) {
    m_bSymbolChanged |= x != m_fX || y != m_fY;
    m_fX = x;
    m_fY = y;
}

void CPGLRendererImpl::setPositionFix(std::int32_t hasFix) {
    m_bSymbolChanged |= hasFix != m_bFix;
    m_bFix = hasFix;
}

void CPGLRendererImpl::releaseResources() {
    if (CPGLTextureManager* manager = getTextureManager()) manager->clearAll();
}

}  // namespace device
