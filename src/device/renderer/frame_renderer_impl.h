#pragma once

// One frame of the map: the screen is cleared to the background of the scale and the day or night scheme (or to the
// colour of a background area of the scene), the scene list draws itself under the view's matrices, and the frame
// is presented.

#include "device/renderer/gl_overlay.h"
#include "device/renderer/gl_renderer.h"
#include "device/renderer/render_context_impl.h"
#include "device/renderer/screen_objects.h"

#include <memory>

namespace device {

class CPGLRendererImpl : public CPGLRenderer {
public:
    static constexpr std::uint32_t kArenaBytes = 0x140000;

    CPGLRendererImpl();
    ~CPGLRendererImpl() override;
    CPGLRendererImpl(const CPGLRendererImpl&) = delete;
    CPGLRendererImpl& operator=(const CPGLRendererImpl&) = delete;

    /// Takes the render context, gives the texture manager its folder and sets the arena up; 1 when it was.
    int load(CPGLRenderContext* renderContext) override;
    /// Empties the scene list; answers 1.
    int flush();
    const SPScrObjList* reserveScreen(const CPView3D& view) override;
    void drawFrame(CPView3D& view, CPCamera3D* camera, std::int32_t rebuilt) override;
    /// The packed colour the frame is cleared to.
    GLColour backgroundColour(const CPView3D& view) const;

    void setNightColours(std::int32_t night, std::uint32_t baseColour) override;
    CPGLSceneList* sceneList() override { return m_pSceneList.get(); }
    bool positionSymbolChanged(double* x, double* y) override;
    void setPositionHeading(std::int32_t heading) override;
    void setPositionPoint(float x, float y) override;
    void setPositionFix(std::int32_t hasFix) override;
    void releaseResources() override;
    std::int32_t buttonAt(const CPFixedVector2& pixel) const override { return m_overlay.m_controls.hitTest(pixel); }
    void arrangeButtons(std::int32_t mode, std::int32_t flag, bool zoom, bool rotate, bool alternative) override;
    void layoutButtons(std::int32_t width, std::int32_t height) override;
    std::vector<std::array<std::int32_t, 4>> buttonBoxes() const override { return m_overlay.m_controls.shownBoxes(); }
    void setPositionScheme(std::int32_t scheme) override { m_overlay.m_marker.setFixColours(scheme); }
    void showInfo(const char16_t* text, bool anchored, std::int32_t x, std::int32_t y) override;
    void clearInfo() override { m_overlay.m_pin.reset(); }
    /// The overlays over a perspective view, in their order: GPS marker, sky, map pin, controls, scale text.
    void drawOverlays(CPView3D& view);

    CPGLRenderContext* m_pRenderContext = nullptr;
    std::unique_ptr<CPGLSceneListImpl> m_pSceneList;
    std::int32_t m_bNightColours = 0;
    std::uint32_t m_crBaseColour = 0;
    /// The screen areas taken by labels and icons, emptied at the start of every frame.
    SPScrObjList m_screenObjects;
    CPGLOverlay m_overlay;

private:
    // The position symbol's state; its drawing belongs to the overlays.
    std::int32_t m_nHeading = 0;
    float m_fX = 0.0f, m_fY = 0.0f;
    std::int32_t m_bFix = 0;
    bool m_bSymbolChanged = false;
};

}  // namespace device
