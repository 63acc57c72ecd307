/*
 * Runs the frame cycle of one map window. render works out the coming view on a copy, so that an
 * early return leaves the real one untouched, and lets needsRebuild decide whether the loaded
 * scene still serves. It then returns, redraws that scene, or first has the engine fill an emptied
 * scene list. The render context's rebuild flag links the methods: setProfile raises it and the
 * next needsRebuild takes it down. init must come before render, since it supplies the camera and
 * loads the resources.
 */
#include "device/engine3d/view_context.h"

#include "base/coords/d_point.h"
#include "device/engine3d/engine.h"
#include "device/renderer/gl_context.h"
#include "device/renderer/gl_scene_list.h"
#include "device/renderer/render_context_impl.h"
#include "kernel/kernel.h"

#include <cmath>
#include <cstdlib>

namespace device {

CPViewContext3D::CPViewContext3D(std::unique_ptr<CPView3D> view, std::unique_ptr<CPGLRenderContext> renderContext,
                                 std::unique_ptr<CPGLRenderer> renderer)
    : m_pRenderContext(std::move(renderContext)), m_pRenderer(std::move(renderer)), m_pView(std::move(view)) {}

CPViewContext3D::~CPViewContext3D() {
    m_pView.reset();
    m_pRenderer.reset();
    m_pRenderContext.reset();
}

void CPViewContext3D::init(CPCamera3D* camera) {
    m_pCamera = camera;
    kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
    const char16_t* folder = kernel ? kernel->getConfig().get3DResourcePath() : nullptr;
    m_pRenderContext->setResourceFolder(folder ? folder : u"");
    if (auto* own = dynamic_cast<CPGLRenderContextImpl*>(m_pRenderContext.get())) own->setView(m_pView.get());
    if (CPGLContext* gl = CPGLContext::current()) {
        gl->makeCurrent();
        m_pRenderContext->loadIcons();
        gl->releaseCurrent();
    }
    m_pRenderer->load(m_pRenderContext.get());
    const float metres = CP3DEngine::getInstance().metresPerUnit();
    m_pView->m_transform.metresPerUnit = metres > 0.0f ? metres : 1.0f;
    setProfile(kStartProfile);
}

void CPViewContext3D::setProfile(int profileId) {
    // Scene objects keep pointers to their styles, so clearing the styles goes together with a
    // rebuild request; the old scene must not be drawn in between.
    m_pRenderContext->clearStyles();
    m_pRenderContext->m_bRebuild = 1;
    m_nProfileId = profileId;
    CP3DEngine::getInstance().setProfile(profileId);
    const bool night = profileId == kNightProfileA || profileId == kNightProfileB;
    m_pRenderer->setNightColours(night ? 1 : 0, night ? kNightBaseColour : kDayBaseColour);
    m_pRenderContext->m_bNightColours = night ? 1 : 0;
}

bool CPViewContext3D::needsRebuild(int type, const SPGLMapRect& v, std::int32_t scale) {
    bool rebuild = false;
    if (type == kFrameNormal) {
        const SPGLMapRect& a = m_loadedArea;
        const bool outside = v.left < a.left || v.right > a.right || v.top < a.top || v.bottom > a.bottom;
        // Measured against the last rebuild, not the last frame, so small zoom steps add up: built
        // at 10000, the limit is 2000, so 11999 keeps the scene and 12000 rebuilds it.
        const std::int64_t change = std::llabs(std::int64_t{scale} - m_nRebuildScale);
        rebuild = !m_bAreaValid || outside || change >= m_nRebuildScale / 5;
    } else if (type == kFrameRebuild) {
        rebuild = true;
    }
    // A pending request forces a rebuild for every frame type, kFrameQuick included, and is used
    // up here, so the caller must act on the result.
    if (m_pRenderContext->m_bRebuild) {
        m_pRenderContext->m_bRebuild = 0;
        rebuild = true;
    }
    return rebuild;
}

int CPViewContext3D::render(int type, int flag) {
    std::unique_ptr<CPView3D> trial = m_pView->clone();
    trial->update(1);
    const SPGLMapRect v = trial->visibleMapRect();
    const std::int32_t scale = trial->m_nScale;
    const bool rebuild = needsRebuild(type, v, scale);
    if (rebuild) {
        // A view 1000 units wide loads 100 more on each side and can pan that far before
        // needsRebuild finds it outside.
        const std::int32_t dx = (v.right - v.left) / 10;
        const std::int32_t dy = (v.bottom - v.top) / 10;
        m_loadedArea = {v.left - dx, v.top - dy, v.right + dx, v.bottom + dy};
        m_nRebuildScale = scale;
        // Top and bottom change places: the view reports the smaller y as top, while the scene
        // rectangle, which the area builder compares polygon corners with, has the larger y there.
        m_pRenderContext->m_rcScene = {m_loadedArea.left, m_loadedArea.bottom, m_loadedArea.right, m_loadedArea.top};
        m_pRenderContext->m_pBackgroundStyle = nullptr;
        m_bAreaValid = 1;
    } else if (flag == 0 && v == m_previousVisible) {
        double x = 0.0, y = 0.0;
        const bool moved = m_pRenderer->positionSymbolChanged(&x, &y);
        const std::int32_t px = base::truncToInt(x), py = base::truncToInt(y);
        // An unchanged view is drawn only for a position symbol that has moved and now lies inside
        // it.
        if (!moved || px < v.left || px > v.right || py < v.top || py > v.bottom) return 0;
    }
    m_previousVisible = v;
    CPGLContext* gl = CPGLContext::current();
    if (gl) gl->makeCurrent();
    m_pView->update(rebuild ? 1 : 0);
    m_pView->setWorldMatrices();
    if (rebuild) {
        // The list is emptied and attached before updateScene, because the engine builds the scene
        // through the render context.
        CPGLSceneList* list = m_pRenderer->sceneList();
        if (list) list->empty();
        m_pRenderContext->setSceneList(list);
        if (auto* own = dynamic_cast<CPGLRenderContextImpl*>(m_pRenderContext.get()))
            own->setReservedScreen(m_pRenderer->reserveScreen(*m_pView));
        CP3DEngine::getInstance().updateScene(
            {m_loadedArea.left, m_loadedArea.bottom, m_loadedArea.right, m_loadedArea.top}, m_pView->scaleStepAtLeast(),
            m_pView->m_nScale, m_pRenderContext.get());
    }
    const bool multisample = rebuild && gl && gl->m_nSamples != 0;
    if (multisample) gl->setMultisample(true);
    m_pRenderer->drawFrame(*m_pView, m_pCamera, rebuild ? 1 : 0);
    if (multisample) gl->setMultisample(false);
    if (gl) gl->releaseCurrent();
    return 0;
}

}  // namespace device
