#include "platform/window/input_state.h"

#include "platform/window/window.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct InputState {
    std::mutex mutex;
    WParam buttons = 0;
    Point cursor;
};

InputState& state() {
    static InputState s;
    return s;
}

}  // namespace

std::int16_t getKeyState(std::uint32_t virtualKey) {
    std::lock_guard lock(state().mutex);
    WParam flag = 0;
    if (virtualKey == VK_LBUTTON) flag = MK_LBUTTON;
    if (virtualKey == VK_RBUTTON) flag = MK_RBUTTON;
    if (virtualKey == VK_MBUTTON) flag = MK_MBUTTON;
    return (state().buttons & flag) != 0 ? static_cast<std::int16_t>(-128) : 0;
}

Point getCursorPos() {
    std::lock_guard lock(state().mutex);
    return state().cursor;
}

void setCursorPos(Point screen) {
    if (const auto clip = Window::cursorClip(); clip && !clip->isEmpty()) {
        screen.x = std::clamp(screen.x, clip->left, clip->right - 1);
        screen.y = std::clamp(screen.y, clip->top, clip->bottom - 1);
    }
    std::lock_guard lock(state().mutex);
    state().cursor = screen;
}

void setMouseButtons(WParam keyStates) {
    std::lock_guard lock(state().mutex);
    state().buttons = keyStates & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
}

void noteMouseInput(const Window& window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP) return;
    WParam buttons = wParam;
    // The flags of a button message tell the state after the change, except on some hosts for the release.
    if (message == WM_LBUTTONUP) buttons &= ~static_cast<WParam>(MK_LBUTTON);
    if (message == WM_RBUTTONUP) buttons &= ~static_cast<WParam>(MK_RBUTTON);
    if (message == WM_MBUTTONUP) buttons &= ~static_cast<WParam>(MK_MBUTTON);
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) buttons |= MK_LBUTTON;
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) buttons |= MK_RBUTTON;
    if (message == WM_MBUTTONDOWN) buttons |= MK_MBUTTON;
    setMouseButtons(buttons);
    const Point screen = window.clientToScreen({lParamX(lParam), lParamY(lParam)});
    std::lock_guard lock(state().mutex);
    state().cursor = screen;
}

}  // namespace platform
