#pragma once

// A window: a rectangle on its top-level window's surface that receives
// messages through its window procedure. Top-level windows own a surface (a
// bitmap of their size) and are shown on screen by a ScreenHost; child windows
// paint into their top-level's surface at their place. A window belongs to
// the thread that creates it and gets its messages through that thread's loop.

#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_types.h"
#include "platform/window/messages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

/// The painting of one WM_PAINT: a context clipped to what needs painting.
struct PaintStruct {
    Rect paint;
    bool erase = false;
    std::unique_ptr<DeviceContext> dc;
};

/// Called for every window the thread creates, before its first message.
using CreationHook = std::function<void(Window&)>;
/// Sets the calling thread's hook (empty to remove it); answers the previous one.
CreationHook setCreationHook(CreationHook hook);

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Creates the window at `rect` (in its parent's client coordinates, or on the screen for
    /// a top-level window). Sends WM_NCCREATE and WM_CREATE; a WM_CREATE answer of -1 (or a
    /// WM_NCCREATE answer of 0) undoes it and answers false.
    bool create(Window* parent, const Rect& rect, std::u16string text = {}, bool visible = true);
    /// Sends WM_DESTROY, destroys the children, then WM_NCDESTROY; the handle is dead afterwards.
    void destroy();
    bool isCreated() const { return handle_ != 0; }

    WindowHandle handle() const { return handle_; }
    /// The loop of the thread that created the window.
    void* loopHandle() const { return loop_; }
    static Window* fromHandle(WindowHandle handle);
    Window* parent() const { return parent_; }
    Window* topLevel();
    const std::vector<Window*>& children() const { return children_; }

    /// The window procedure; the default handles what a plain window does.
    virtual LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam);
    LResult defWindowProc(std::uint32_t message, WParam wParam, LParam lParam);

    // ---- place and visibility
    bool showWindow(int command);
    bool isVisible() const { return visible_; }
    bool moveWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint = true);
    /// In the parent's client coordinates (the screen's for top-level windows).
    Rect windowRect() const { return rect_; }
    Rect clientRect() const { return {0, 0, rect_.width(), rect_.height()}; }
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;
    /// The deepest visible child (or this) under a client point.
    Window* childFromPoint(Point p);
    /// Later siblings lie above earlier ones: a new window goes on top. `bottom` puts it below all its siblings.
    enum class ZOrder { top, bottom };
    /// Moves the window in its siblings' order; the parts it now shows or hides are painted again.
    void setZOrder(ZOrder where);
    /// While set, the window (and what lies in it) draws nothing where a visible sibling above it lies.
    void setClipSiblings(bool on) { clipSiblings_ = on; }
    bool clipsSiblings() const { return clipSiblings_; }
    /// A window that clips its children draws nothing where a visible child lies, also outside a paint.
    void setClipChildren(bool on) { clipChildren_ = on; }
    bool clipsChildren() const { return clipChildren_; }
    /// The window's shape in its client coordinates (null: all of its rectangle). Outside it the window draws
    /// nothing and takes no pointer input, and its parent and the siblings below it show and draw there.
    void setShape(const Region* shape);
    bool hasShape() const { return shape_.has_value(); }
    /// Whether a second click soon after the first reaches the window as a double click; a window that does
    /// not take them gets it as one more button press.
    void setDoubleClicks(bool on) { doubleClicks_ = on; }
    bool takesDoubleClicks() const { return doubleClicks_; }
    void enableWindow(bool enable) { enabled_ = enable; }
    bool isEnabled() const { return enabled_; }
    void setWindowText(std::u16string text) { text_ = std::move(text); }
    const std::u16string& windowText() const { return text_; }

    // ---- painting
    /// Adds a client rectangle (null: all of it) to what needs painting.
    void invalidateRect(const Rect* rect = nullptr, bool erase = true);
    void validateRect(const Rect* rect = nullptr);
    bool hasUpdate() const { return !update_.isEmpty(); }
    Rect updateRect() const;
    /// Sends WM_PAINT now when something needs painting.
    void updateWindow();
    /// Starts painting the update region: sends WM_ERASEBKGND when asked for, and validates.
    bool beginPaint(PaintStruct& paint);
    void endPaint(PaintStruct& paint);
    /// A context on the window's client area, for drawing outside WM_PAINT.
    std::unique_ptr<DeviceContext> getDC();
    /// Shows what was drawn through `getDC` outside a paint (`endPaint` does it for a paint).
    void surfaceDrawn();
    /// The top-level window's surface; null for a window not yet created.
    const BitmapRef& surface();
    void setBackground(Color color) { background_ = color; }

    // ---- timers
    /// Starts or restarts timer `id`: WM_TIMER with wParam `id` every `elapseMs`; answers id (0 on failure).
    std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t elapseMs);
    bool killTimer(std::uintptr_t id);

    // ---- properties: named values kept with the window
    bool setProp(const std::u16string& name, std::intptr_t value);
    std::intptr_t getProp(const std::u16string& name) const;
    std::intptr_t removeProp(const std::u16string& name);

    // ---- input
    /// Mouse input goes to this window until released; the window that loses it gets WM_CAPTURECHANGED.
    Window* setCapture();
    static void releaseCapture();
    static Window* getCapture();
    /// Keyboard input goes to this window; WM_KILLFOCUS to the old one, WM_SETFOCUS to this.
    Window* setFocus();
    static Window* getFocus();
    /// Keeps the pointer inside a rectangle of screen coordinates (null frees it): pointer
    /// positions outside reach the windows as the nearest point inside.
    static void clipCursor(const Rect* screenRect);
    static std::optional<Rect> cursorClip();

private:
    friend class ScreenHost;
    friend class MessageLoop;
    friend struct WindowSystem;

    void resizeSurface();
    Point originOnSurface() const;
    Rect visibleOnSurface() const;
    /// The surface pixels of this window that visible siblings above it (or above a clipping ancestor) hide.
    Region coveredOnSurface() const;
    /// The surface pixels that the window shows: what of its rectangle is visible, cut to its shape.
    Region shownOnSurface() const;
    bool shapeContains(Point client) const { return !shape_ || shape_->contains(client); }
    void destroySilently();

    WindowHandle handle_ = 0;
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
    Rect rect_;
    bool visible_ = false;
    bool enabled_ = true;
    bool clipSiblings_ = false;
    bool clipChildren_ = false;
    bool doubleClicks_ = false;
    std::optional<Region> shape_;
    std::u16string text_;
    Region update_;
    bool erasePending_ = false;
    Color background_ = rgb(255, 255, 255);
    BitmapRef surface_;  // top-level windows only
    std::map<std::u16string, std::intptr_t> props_;
    void* loop_ = nullptr;                  // the owning thread's loop
    std::function<void()> surfaceChanged_;  // set by the screen host
};

/// The caret: one in the process at a time, drawn inverted over its window by the screen host.
bool createCaret(Window& window, std::int32_t width, std::int32_t height);
bool destroyCaret();
bool setCaretPos(std::int32_t x, std::int32_t y);
bool showCaret();
bool hideCaret();
struct CaretState {
    WindowHandle window = 0;
    Rect rect;  // in the window's client coordinates
    bool visible = false;
};
CaretState caretState();

/// The program's own top-level windows that exist, in the order they were created.
std::vector<WindowHandle> topLevelWindows();
/// The first of the program's top-level windows whose text is `title`; null when there is none.
Window* findWindow(std::u16string_view title);

}  // namespace platform
