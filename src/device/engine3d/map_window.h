#pragma once

// The kernel's map window drawing with OpenGL ES: it owns the view context, the GL context and the camera
// controller, turns window messages into calls of the controller, sets the GL context up when the window is
// created, and answers the map window's operations (scale, centre, conversions between map and screen,
// invalidation) through the perspective view.

#include "data/object_id.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/camera3d.h"
#include "device/renderer/gl_context.h"
#include "device/ui/map_document.h"
#include "mapview/window/gp_wnd.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace device {

/// What a 3D map window draws with; the renderer supplies them.
struct SPMapWindowParts {
    std::unique_ptr<CPView3D> view;
    std::unique_ptr<CPGLRenderContext> renderContext;
    std::unique_ptr<CPGLRenderer> renderer;
    std::unique_ptr<CPGLContext> glContext;
    std::unique_ptr<CPCamera3D> camera;
};
using MapWindowPartsFactory = SPMapWindowParts (*)(IPTimerHost& timers);
/// Sets how new 3D map windows get their parts.
void setMapWindowPartsFactory(MapWindowPartsFactory factory);

/// The 152-byte view state that the kernel saves and restores for a map window.
struct SPMapViewState {
    static constexpr std::uint32_t kMagic = 0xFFF8;
    static constexpr std::uint32_t kSize = 152;
    std::array<std::uint8_t, kSize> bytes{};
};

/// A map point in single precision, map units.
struct SPMapPointF {
    float x = 0.0f;
    float y = 0.0f;
};

/// The point that the last long press looked up on the map, and the radius (map units) of a stop made there.
struct SPMapSelection {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

class CPGPWnd_3DImpl : public mapview::CPGPWnd {
public:
    /// A map window moves the view itself only this long after the user last moved it.
    static constexpr std::uint32_t kUserHoldMs = 15000;
    /// The rectangle that an invalidation of the whole window stands for; a paint of it redraws only a change.
    static constexpr std::int32_t kSentinelEdge = 157;
    /// Where the start view goes without a saved centre, when the data holds it (map units).
    static constexpr float kDefaultStartX = 254779.0f;
    static constexpr float kDefaultStartY = 194792.0f;
    static constexpr std::int32_t kDefaultStartScale = 10000;

    /// The parts come from the factory that the renderer installed.
    explicit CPGPWnd_3DImpl(bool autoDelete);
    CPGPWnd_3DImpl(bool autoDelete, SPMapWindowParts parts);
    ~CPGPWnd_3DImpl() override;

    base::HRESULT create(platform::Window* parent, const mapview::CPGPRect& rect, bool visible = true);
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    // The map window's operations.
    base::HRESULT setCentre(double scale, const SPMapPointF& point);
    base::HRESULT setHeading(double degrees, int force);
    base::HRESULT zoomToRect(const base::SPDRect& rect);
    base::HRESULT mapToScreen(const SPMapPointF& point, platform::Point& out) const;
    base::HRESULT mapRectToScreen(const base::SPDRect& rect, platform::Point out[2]) const;
    /// 1 with (0, 0) for a point at or above the horizon.
    base::HRESULT screenToMap(const platform::Point& point, SPMapPointF& out) const;
    /// 1 with an empty rectangle when the first corner lies above the horizon.
    base::HRESULT screenRectToMap(const platform::Rect& rect, base::SPDRect& out) const;
    std::int32_t scaleForRect(const base::SPDRect& rect) const;
    /// The boxes of the on-screen buttons that the renderer shows over the map, in the window's pixels.
    std::vector<platform::Rect> buttonBoxes() const;
    std::int32_t getScale() const;
    void followPosition(std::int32_t scale, const SPMapPointF& point);
    void setScale(std::int32_t scale);
    base::HRESULT getVisibleRect(base::SPDRect& out) const;
    void setProfile(int profileId);
    void requestRebuild();
    base::HRESULT viewState(SPMapViewState& record, bool save);
    /// E_FAIL when the window is gone; null invalidates the sentinel rectangle.
    base::HRESULT invalidate(const platform::Rect* rect, bool erase);
    base::HRESULT update();

    // Added by the 3D window.
    void setSelectionHandler(void* handler);
    void resetInteraction(std::int32_t value);
    void redrawNow();
    void setCameraMode(std::int32_t mode, std::int32_t flag);
    void setPositionFix(std::int32_t hasFix);
    void showStartView();
    /// The id of the object the selection handler found last; the null id without a handler or a find.
    void getSelectionValue(data::IDObject_t& out) const;
    /// Where the selection handler found it; zeros without a handler.
    void getSelectionPoint(SPMapSelection& out) const;

    /// The map page's requests to the next paint: reload the scene, or draw a quick frame.
    void setReloadRequest(bool on) { m_bReload = on; }
    /// Asked of the window itself or of the document it shows.
    bool reloadRequested() const;
    void setQuickFrame(bool on) { m_bQuickFrame = on; }
    /// What the last press or release answered.
    platform::LResult userData() const { return m_nUserData; }

    CPViewContext3D* viewContext() const { return m_pViewContext.get(); }
    CPCamera3D* camera() const { return m_pCamera.get(); }
    CPGLContext* glContext() const { return m_pGLContext.get(); }
    static bool isLeftButtonDown();

private:
    class TimerService : public IPTimerHost {
    public:
        explicit TimerService(CPGPWnd_3DImpl& owner) : m_owner(owner) {}
        std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t milliseconds, int) override;
        void killTimer(std::uintptr_t id) override;

    private:
        CPGPWnd_3DImpl& m_owner;
    };

    platform::LResult firstHandler(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
    /// What the window's message map does with a message the first handler left: the handler of the message, or
    /// the default procedure.
    platform::LResult messageMap(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
    platform::LResult paint();

    // The message map's handlers. Painting, sizing and input are the first handler's; these answer what the
    // window must answer itself and pass the rest on to the default procedure.
    using Handler3D = platform::LResult (CPGPWnd_3DImpl::*)(platform::WParam, platform::LParam);
    static Handler3D handlerOf(std::uint32_t message);
    platform::LResult passOn(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onCreate(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onSize(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onDestroy(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onMove(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onEraseBackground(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onPaint(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onClose(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onButton(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onMouseMove(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onSetCursor(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onNull(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onNotify(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onHScroll(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onVScroll(platform::WParam wParam, platform::LParam lParam);
    platform::LResult onCaptureChanged(platform::WParam wParam, platform::LParam lParam);
    int initGL();
    /// The map document when the window shows one.
    CPMapDocument* mapDocument() const;
    bool drawingSuppressed() const;
    bool userHolds(std::uint32_t since) const;
    void centre(float x, float y, std::int32_t scale);

    TimerService m_timerService;
    CPCamera3D* m_pTimerListener = nullptr;
    void* m_pSelection = nullptr;
    std::unique_ptr<CPViewContext3D> m_pViewContext;
    std::unique_ptr<CPGLContext> m_pGLContext;
    std::unique_ptr<CPCamera3D> m_pCamera;
    bool m_bGLReady = false;
    bool m_bReload = false;
    bool m_bQuickFrame = false;
    platform::LResult m_nUserData = 0;
};

}  // namespace device
