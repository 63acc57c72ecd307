#pragma once

// Shows a top-level window on the screen: one toolkit window of the top-level
// window's size that displays its surface and turns the screen's mouse, stylus
// and key input into messages for the window under the pointer, the capturing
// window or the focused one. Under the toolkit's offscreen platform the same
// code runs without a display. Made and used on the thread that runs the toolkit.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_types.h"
#include "platform/window/window.h"

#include <memory>
#include <string>

namespace platform {

/// Where a top-level window stands on the desktop and how it is shown, as it is kept between runs.
struct WindowPlacement {
    std::int32_t length = 44;
    std::int32_t flags = 0;
    /// 1 shown normally, 3 maximised.
    std::int32_t showCmd = 1;
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    /// The window's rectangle on the desktop (its frame left out) when it is neither maximised nor minimised.
    Rect normalPosition;
};
static_assert(sizeof(WindowPlacement) == 44);

class ScreenHost {
public:
    /// A fixed-size host shows a device's screen; a resizable one is a desktop window whose
    /// resizing moves the top-level window (WM_SIZE).
    ScreenHost(Window& topLevel, const std::u16string& title, bool resizable);
    ~ScreenHost();
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    void show();
    /// Whether a host shows the top-level window on the screen now: until then nothing drawn into it is seen.
    static bool isOnScreen(const Window& topLevel);
    /// Shows the window over the whole screen, the desktop's panels included, when the screen has the
    /// window's size, and gives the screen back when the host goes; else shows it as a plain window.
    /// True when it took the whole screen.
    bool showOnWholeScreen();
    void hide();
    /// Puts what the window shows on the screen at once, for a thread that runs no loop for a while (the picture
    /// of a start that is still working): waits a moment for the display to map the window, then paints it.
    void presentNow();

    /// The desktop window's placement now (its rectangle, maximised or not).
    WindowPlacement placement() const;
    /// Puts the desktop window where the placement says; a rectangle that lies on no screen, or is smaller
    /// than a pixel, is ignored so that the window stays reachable. Call it before `show`.
    void setPlacement(const WindowPlacement& placement);

    enum class Button { Left, Right, Middle };
    enum class MouseAction { Down, Up, Move, DoubleClick };
    /// Feeds input through the toolkit as the screen would (for tests and scripted demos).
    void injectMouse(MouseAction action, Button button, Point client);
    /// A turn of the wheel over `client`: 120 a notch away from the user, negative towards.
    void injectWheel(int delta, Point client);
    void injectKey(std::uint32_t virtualKey, std::u16string text, bool down = true);

    /// What the screen shows now: the surface with the caret.
    BitmapRef grab() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// Whether the toolkit shows windows on a display; false under its offscreen platform, where nobody could answer
/// a box that waits for a tap.
bool hasDisplay();

/// Shows a message box and answers the button chosen (IDOK, IDCANCEL, IDYES, ...). Without a
/// display (offscreen) it answers the type's default button, or what the handler chooses. On a display a box
/// asked on another thread is shown by the toolkit's thread, which shows every window, and the asking thread
/// waits for its answer.
int messageBox(Window* owner, const std::u16string& text, const std::u16string& caption, std::uint32_t type);
/// For a program that is ending: closes the boxes that are up with the answer that does nothing (No, Cancel or
/// OK) and answers every later one so at once. Safe from any thread.
void cancelMessageBoxes();
using MessageBoxHandler =
    std::function<int(const std::u16string& text, const std::u16string& caption, std::uint32_t type)>;
/// Replaces the message box (tests, unattended runs); answers the previous handler.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
/// The caption of a message box button by its answer (IDOK, IDYES, ...) in the program's language; an empty text
/// brings the toolkit's own back.
void setMessageBoxButtonText(int answer, std::u16string text);
/// The caption set for that button; empty when none is.
std::u16string messageBoxButtonText(int answer);

}  // namespace platform
