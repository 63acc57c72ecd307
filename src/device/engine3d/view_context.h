#pragma once

// The objects that draw the frames of one map window (render context, frame renderer, perspective view) and the
// frame cycle itself: each frame decides whether the scene must be rebuilt for a loaded area around the view,
// has the engine rebuild it, and draws it. Panning within a tenth of the view or zooming by less than a fifth of
// the scale redraws the existing scene without asking the engine.

#include "device/renderer/gl_render_context.h"
#include "device/renderer/gl_renderer.h"
#include "device/renderer/render_types.h"
#include "device/renderer/view3d.h"

#include <cstdint>
#include <memory>

namespace device {

class CPCamera3D;

/// Drawing profiles (graphic-database class ids) of the night colours.
inline constexpr int kNightProfileA = 227;
inline constexpr int kNightProfileB = 229;
/// Base colours of the background shades (0xAABBGGRR).
inline constexpr std::uint32_t kNightBaseColour = 0xFF8F581Bu;
inline constexpr std::uint32_t kDayBaseColour = 0xFFBF7523u;

/// Kinds of frame that `render` is asked for.
inline constexpr int kFrameNormal = 0;
inline constexpr int kFrameRebuild = 1;
inline constexpr int kFrameQuick = 2;

class CPViewContext3D {
public:
    CPViewContext3D(std::unique_ptr<CPView3D> view, std::unique_ptr<CPGLRenderContext> renderContext,
                    std::unique_ptr<CPGLRenderer> renderer);
    ~CPViewContext3D();
    CPViewContext3D(const CPViewContext3D&) = delete;
    CPViewContext3D& operator=(const CPViewContext3D&) = delete;

    /// Binds the camera controller, loads the renderer's resources (with the current GL context) and starts with
    /// the day profile.
    void init(CPCamera3D* camera);
    void setProfile(int profileId);
    /// One frame: `type` 0 rebuilds when needed, 1 always, any other value never; `flag` draws even an unchanged
    /// view. Returns 0.
    int render(int type, int flag);

    CPView3D* view() const { return m_pView.get(); }
    CPGLRenderContext* renderContext() const { return m_pRenderContext.get(); }
    CPGLRenderer* renderer() const { return m_pRenderer.get(); }
    int profileId() const { return m_nProfileId; }
    /// The loaded area of the last rebuild (top the smaller y, as the view reports it).
    const SPGLMapRect& loadedArea() const { return m_loadedArea; }

private:
    bool needsRebuild(int type, const SPGLMapRect& visible, std::int32_t scale);

    std::unique_ptr<CPGLRenderContext> m_pRenderContext;
    std::unique_ptr<CPGLRenderer> m_pRenderer;
    std::unique_ptr<CPView3D> m_pView;
    CPCamera3D* m_pCamera = nullptr;
    int m_nProfileId = 0;
    std::int32_t m_bAreaValid = 0;
    // One map window exists; its frame state lives here.
    SPGLMapRect m_loadedArea;
    SPGLMapRect m_previousVisible;
    std::int32_t m_nRebuildScale = 0;
};

}  // namespace device
