#pragma once

// The state of the mouse as of the input message being handled: which buttons
// are held and where the pointer is on the screen. The message loop updates it
// from every mouse message it dispatches, so that a handler sees the state that
// belongs to its message; code that feeds input by hand (tests, scripted demos)
// sets it through the same calls.

#include "platform/gfx/drawing_types.h"
#include "platform/window/messages.h"

#include <cstdint>

namespace platform {

class Window;

// Virtual keys of the mouse buttons.
enum : std::uint32_t { VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04 };

/// Negative while the key or button is held down, else 0. Only the mouse buttons are tracked.
std::int16_t getKeyState(std::uint32_t virtualKey);
/// The pointer position in screen coordinates.
Point getCursorPos();
/// Sets the pointer position (screen coordinates), kept inside the cursor clip rectangle when there is one.
void setCursorPos(Point screen);
/// Sets the held buttons from the MK_ flags of a mouse message.
void setMouseButtons(WParam keyStates);
/// Updates the state from a mouse message that a window is about to handle; other messages change nothing.
void noteMouseInput(const Window& window, std::uint32_t message, WParam wParam, LParam lParam);

}  // namespace platform
