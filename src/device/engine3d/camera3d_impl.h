#pragma once

// The input and animation controller of the 3D map window: the finger drags the map, the wheel zooms around the
// pointer, the on-screen buttons zoom, rotate and tilt with auto-repeat, a tap brings the tapped point to the
// centre and a long press looks up the address under it. Pointer positions are kept with y from the bottom edge.

#include "device/renderer/camera3d.h"

#include <cstdint>

namespace device {

class CPView3D;
class CPGLRenderer;

class CPCamera3DImpl : public CPCamera3D {
public:
    static constexpr std::uintptr_t kRepeatTimer = 1001;
    static constexpr std::uint32_t kRepeatMs = 20;
    static constexpr std::uintptr_t kSettleTimer = 1002;
    static constexpr std::uint32_t kSettleMs = 300;
    /// A drag starts once the pointer left a circle of this many pixels around the press.
    static constexpr std::int32_t kDragPixels = 16;
    /// A long press is answered after this long, while the pointer stays within kPickPixels.
    static constexpr std::uint32_t kLongPressMs = 500;
    static constexpr std::int32_t kPickPixels = 30;
    /// Zoom buttons step at most once this often while held.
    static constexpr std::uint32_t kZoomRepeatMs = 150;
    /// The compass tilts the view up to this and back.
    static constexpr std::int32_t kCompassTilt = 65 << 16;

    enum Button : std::int32_t { kNone, kZoomIn, kZoomOut, kRotateRight, kRotateLeft, kCommunity, kCompass };
    enum Kind { kPress, kRepeat, kRelease };

    explicit CPCamera3DImpl(IPTimerHost* timers);

    int onTimer(std::uintptr_t id) override;
    int onPointerMove(const CPFixedVector2& position, std::uint32_t keys) override;
    int onWheel(const CPFixedVector2& position, std::int32_t notches) override;
    int onPointerDown(const CPFixedVector2& position, std::uint32_t keys) override;
    int onPointerUp(const CPFixedVector2& position, std::uint32_t keys) override;
    int onDoubleClick(const CPFixedVector2& position, std::uint32_t keys) override;
    int onOtherButtonDown(const CPFixedVector2&, std::uint32_t) override { return 1; }
    int onOtherButtonUp(const CPFixedVector2&, std::uint32_t) override { return 1; }
    int onOtherButtonDoubleClick(const CPFixedVector2&, std::uint32_t) override { return 1; }
    int onKeyDown(std::uintptr_t, std::uint32_t, std::uint32_t) override { return 1; }
    int onSysKeyDown(std::uintptr_t, std::uint32_t, std::uint32_t) override { return 1; }
    int onChar(std::uintptr_t, std::uint32_t, std::uint32_t) override { return 1; }
    int onSize(const CPFixedVector2& size) override;
    int setMode(std::int32_t mode, std::int32_t flag) override;
    int resetInteraction(std::int32_t value) override;
    int onPaint(std::int32_t type, std::int32_t flag) override;
    int onCommand(std::uintptr_t, std::intptr_t) override { return 0; }
    int onDestroy() override { return 0; }
    float getTiltAngle() const override { return static_cast<float>(m_fxPreferredTilt.word) / 65536.0f; }
    void setTiltAngle(float degrees) override { m_fxPreferredTilt = fixedFromFloat(degrees); }
    std::int32_t getMode() const override { return m_nMode; }
    void setLongPressHandler(void* handler) override { m_pSelection = handler; }
    CPCamera3D* setView(CPViewContext3D* viewContext) override;
    CPFixedVector2 toPixels(const CPFixedVector2& normalised) const override;
    CPFixedVector2 toNormalised(const CPFixedVector2& pixels) const override;

    void set3DView(std::int32_t on) override;
    void flushCaches() override;
    float getTilt() const override;
    std::int32_t is3DView() const override;

    /// The pointer as -1 to 1 with y up, and as the pixel (y down) that the buttons are hit-tested at.
    CPFixedVector2 getTouchPointNormalised() const;
    CPFixedVector2 getTouchPoint() const;

    IPTimerHost* m_pTimers = nullptr;
    CPViewContext3D* m_pView = nullptr;
    void* m_pSelection = nullptr;
    std::int32_t m_nMode = kModeFollow;
    std::uintptr_t m_nPressTimer = 0;
    std::uintptr_t m_nReleaseTimer = 0;
    std::uint32_t m_nPressTick = 0;
    std::uint32_t m_nLastEventTick = 0;
    std::uint32_t m_nLastStepTick = 0;
    std::int32_t m_bPressed = 0;
    std::int32_t m_nButton = kNone;
    std::int32_t m_bTiltDown = 0;
    CPFixedVector2 m_vSize{FIXED_ONE, FIXED_ONE};
    CPFixedVector2 m_vPointer{FIXED_ZERO, FIXED_ZERO};
    CPFixedVector2 m_vPressPos{FIXED_ZERO, FIXED_ZERO};
    CPFixed m_fxPreferredTilt = fixedFromInt(60);
    std::int32_t m_bPicked = 0;

private:
    CPView3D* view() const;
    CPGLRenderer* renderer() const;
    void frame(std::int32_t type, std::int32_t flag = 0);
    void setTouchPoint(const CPFixedVector2& position);
    /// Whole pixels between the press and the pointer now.
    std::int32_t distanceFromPress() const;
    /// Runs a button's action; answers whether a quick frame is wanted.
    bool action(std::int32_t button, std::uint32_t tick, Kind kind);
    bool zoomStep(std::int32_t button, std::uint32_t tick, Kind kind);
    bool rotate(std::int32_t button, std::uint32_t tick);
    bool compass(std::uint32_t tick, Kind kind);
    int pickPoint(const CPFixedVector2& ndc);
};

}  // namespace device
