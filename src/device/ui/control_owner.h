#pragma once
// The owner of a page's controls: it keeps them in order, receives their
// events and turns the page window's messages into calls on them. Every page
// composes its controls in one shared offscreen context and copies only what
// changed to its window.

#include "base/text/cp_string.h"
#include "device/ui/control.h"
#include "platform/gfx/device_context.h"
#include "platform/window/window.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace device {

class CPControlOwner;

/// The background of a page state: a picture tiled as a pattern, or a colour.
/// Brushes are made on first use and may be released at any time.
class CPPageBackground {
public:
    /// Colours are 0x00BBGGRR; -1 is stored as 0.
    CPPageBackground(const char16_t* imageName, platform::Color colour, platform::Color textColour,
                     platform::Color editTextColour, platform::Color editBackColour);
    virtual ~CPPageBackground();
    CPPageBackground(const CPPageBackground&) = delete;
    CPPageBackground& operator=(const CPPageBackground&) = delete;

    virtual void release();
    /// Answers the page's control-colour query for a child window of `kind`
    /// (1 edit, 3 button, 6 static); `ownerDrawn` is a button's owner-drawn style.
    virtual platform::BrushRef ctlColor(const platform::BrushRef& defaultBrush, platform::Window* page,
                                        platform::DeviceContext* dc, platform::Window* window, int kind,
                                        bool ownerDrawn);
    virtual int erase(platform::DeviceContext* dc);
    virtual platform::BrushRef getBrush();

    platform::Color getTextColour() const { return textColour_; }

private:
    void makeBrushes();

    std::unique_ptr<char16_t[]> imageName_;
    platform::Color colour_;
    platform::Color textColour_;
    platform::Color editTextColour_;
    platform::Color editBackColour_;
    platform::BrushRef brush_;
    platform::BrushRef editBrush_;
};

/// Routes one window's messages to the controls of its owner.
struct CPControlDispatcher {
    CPControlOwner* owner = nullptr;        // null: every message is ignored
    bool repaintAll = false;                // set by erase-background, consumed by the next paint
    platform::DeviceContext* dc = nullptr;  // offscreen context to use when none exists yet

    /// Routes one message; answers 1 for the erase-background message, else 0.
    platform::LResult dispatchMessage(std::uint32_t message, platform::WParam wparam, platform::LParam lparam);
    void paint(platform::DeviceContext* dc, bool repaintAll);

private:
    /// Keys and characters go to every visible control; a tab first moves the focus to the next edit.
    void dispatchKey(std::uint32_t message, platform::WParam wparam);
    /// Moves, presses and releases of the pointer go to the control holding the capture, else to the controls
    /// under the point.
    void dispatchPointer(std::uint32_t message, std::int32_t x, std::int32_t y);
};

class CPControlOwner {
public:
    CPControlOwner();
    virtual ~CPControlOwner();
    CPControlOwner(const CPControlOwner&) = delete;
    CPControlOwner& operator=(const CPControlOwner&) = delete;

    virtual void clearEventHandlers() {}
    virtual void onControlEvent(const SPControlEvent& event);
    virtual platform::Window* getWindow() = 0;
    virtual CPPageBackground* getBackground() = 0;

    void addControl(CPControl* control);
    void removeAllControls() { controls_.clear(); }
    void removeControlAt(int index);
    void resetControls();
    CPControl* findControlById(std::int32_t id) const;
    CPControl* findEditAt(std::int32_t x, std::int32_t y) const;
    int showControls();
    int hideControls();
    int invalidateDirtyControls();
    void invalidateAllControls();

    platform::LResult dispatchMessage(std::uint32_t message, platform::WParam wparam, platform::LParam lparam) {
        return dispatcher_.dispatchMessage(message, wparam, lparam);
    }
    void paint(platform::DeviceContext* dc, bool repaintAll) { dispatcher_.paint(dc, repaintAll); }
    void onSetFocus();
    void onKillFocus();
    void focusNextEdit();

    /// Binds the dispatcher to this owner; until then messages are ignored.
    void bindDispatcher() { dispatcher_.owner = this; }
    CPControlDispatcher& getDispatcher() { return dispatcher_; }
    const std::vector<CPControl*>& getControls() const { return controls_; }
    const base::CPString& getSkinPageName() const { return skinPageName_; }
    void setSkinPageName(const char16_t* name) { skinPageName_ = name; }

    /// The context every page draws into; null until the first paint. One for the process, as the screen is.
    static platform::DeviceContext* s_pOffscreenDC;
    /// The shared screen-sized offscreen context, made on first request.
    static platform::DeviceContext* getOffscreenDC(const platform::DeviceContext* dc);
    /// The size of the shared offscreen context (the screen's).
    static void setScreenSize(std::int32_t width, std::int32_t height);

private:
    friend struct CPControlDispatcher;
    /// Creates and shows the caret at the focused edit's caret rectangle.
    void showCaretFor(CPControl* edit);

    base::CPString skinPageName_;
    CPControlDispatcher dispatcher_;
    std::vector<CPControl*> controls_;
};

/// Edit controls say where their caret stands; the owner moves the caret there.
class CPCaretHolder {
public:
    virtual ~CPCaretHolder() = default;
    virtual platform::Rect getCaretRect(platform::DeviceContext* dc) = 0;
};

}  // namespace device
