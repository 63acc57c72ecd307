#pragma once

// The input and animation controller of the 3D map window as the window uses it: the window hands it every
// pointer, wheel, timer, size, paint and key message; the controller moves the view and asks the window's view
// context for frames. Positions and sizes are 16.16 pixels.

#include "device/renderer/fixed_vector.h"

#include <cstdint>

namespace device {

class CPViewContext3D;

/// Timers on the map window, for the controller's repeat and settle timing.
class IPTimerHost {
public:
    /// Starts timer `id` every `milliseconds`; answers the timer's identifier (0 on failure).
    virtual std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t milliseconds, int unused) = 0;
    virtual void killTimer(std::uintptr_t id) = 0;

protected:
    ~IPTimerHost() = default;
};

class CPCamera3D {
public:
    /// The view mode in which the view follows the vehicle.
    static constexpr std::int32_t kModeFollow = 3;

    virtual ~CPCamera3D() = default;

    virtual int onTimer(std::uintptr_t id) = 0;
    virtual int onPointerMove(const CPFixedVector2& position, std::uint32_t keys) = 0;
    /// `notches` = wheel delta / 120.
    virtual int onWheel(const CPFixedVector2& position, std::int32_t notches) = 0;
    virtual int onPointerDown(const CPFixedVector2& position, std::uint32_t keys) = 0;
    virtual int onPointerUp(const CPFixedVector2& position, std::uint32_t keys) = 0;
    virtual int onDoubleClick(const CPFixedVector2& position, std::uint32_t keys) = 0;
    virtual int onOtherButtonDown(const CPFixedVector2& position, std::uint32_t keys) = 0;
    virtual int onOtherButtonUp(const CPFixedVector2& position, std::uint32_t keys) = 0;
    virtual int onOtherButtonDoubleClick(const CPFixedVector2& position, std::uint32_t keys) = 0;
    virtual int onKeyDown(std::uintptr_t key, std::uint32_t repeat, std::uint32_t flags) = 0;
    virtual int onSysKeyDown(std::uintptr_t key, std::uint32_t repeat, std::uint32_t flags) = 0;
    virtual int onChar(std::uintptr_t character, std::uint32_t repeat, std::uint32_t flags) = 0;
    virtual int onSize(const CPFixedVector2& size) = 0;
    virtual int setMode(std::int32_t mode, std::int32_t flag) = 0;
    virtual int resetInteraction(std::int32_t value) = 0;
    virtual int onPaint(std::int32_t type, std::int32_t flag) = 0;
    virtual int onCommand(std::uintptr_t id, std::intptr_t lParam) = 0;
    virtual int onDestroy() = 0;
    virtual float getTiltAngle() const = 0;
    virtual void setTiltAngle(float degrees) = 0;
    virtual std::int32_t getMode() const = 0;
    virtual void setLongPressHandler(void* handler) = 0;
    virtual CPCamera3D* setView(CPViewContext3D* viewContext) = 0;
    /// A normalised pointer (-1 to 1, y up) in window pixels (y down).
    virtual CPFixedVector2 toPixels(const CPFixedVector2& normalised) const = 0;
    /// A pixel position (y down) as a normalised pointer.
    virtual CPFixedVector2 toNormalised(const CPFixedVector2& pixels) const = 0;

    // What the pages ask of the map: flat or perspective, how far it is tilted, and to drop its styles.

    /// Non-zero: the preferred tilt and the view's tilt become 60 degrees at once, else 0.
    virtual void set3DView(std::int32_t on) = 0;
    /// Empties the render context's style table and has the next frame rebuild the scene.
    virtual void flushCaches() = 0;
    /// The view's tilt in degrees.
    virtual float getTilt() const = 0;
    /// 1 when the view is tilted more than 15 degrees.
    virtual std::int32_t is3DView() const = 0;

    /// A short press on the compass switches between flat and tilted; the map page sets it from its settings.
    std::int32_t m_bTiltToggle = 1;
    /// Ticks (ms) of the user's last zoom, drag or rotation, and of the last drag or rotation.
    std::uint32_t m_nLastManipulationTick = 0;
    std::uint32_t m_nLastPanTick = 0;
};

}  // namespace device
