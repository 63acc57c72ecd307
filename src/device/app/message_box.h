#pragma once
// The program's own message box: a skinned popup over the main window with the
// message and one button (OK) or two (Yes, No), run modally inside the program's
// message loop. The type word is that of the framework's boxes: bits 0-3 the
// buttons, 4-7 the icon, 16-23 the answer on time-out, 24-31 the time-out in
// seconds (0 for none).

#include <cstdint>

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/control_owner.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"
#include "platform/window/window.h"

namespace device {

class CPMessageBox : public platform::Window, public CPControlOwner {
public:
    static constexpr std::uintptr_t kTimeoutTimer = 49274;
    static constexpr std::uint32_t kTimeoutTickMs = 1000;
    static constexpr char16_t kSkinPage[] = u"MessageBox";

    CPMessageBox(std::uint32_t type, platform::Window* parent);
    ~CPMessageBox() override;

    /// Translates the text; a '|' breaks the line.
    void setText(const char16_t* text);
    /// Shows the box centred over its parent and answers IDOK, IDYES, IDNO or the time-out answer. A quit
    /// request ends the box with its last button's answer and stays queued for the outer loop.
    int doModal();

    /// Chooses a button as a tap on it does (tests and scripted runs).
    void choose(bool left);
    bool hasTwoButtons() const { return twoButtons_; }
    CPStatic& text() { return background_; }

    platform::Window* getWindow() override { return this; }
    CPPageBackground* getBackground() override { return pageBackground_.get(); }
    void onControlEvent(const SPControlEvent& event) override { handlers_.dispatch(event); }
    void clearEventHandlers() override { handlers_.clear(); }
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    /// Boxes whose modal loop runs now; one count for the process, as the boxes stack over one screen.
    static int modalDepth();

private:
    void bindSkin();
    void placeButtons();
    void onTimer();
    /// Ends the box with its time-out answer, as when nobody answered it in time.
    void timeOut();

    platform::Window* parent_;
    bool twoButtons_;
    std::uint32_t timeoutSeconds_;
    int timeoutAnswer_;
    std::uint32_t shownAt_ = 0;
    int result_ = 0;
    /// Set once an answer is given; a time-out answer may be any number, 0 too.
    bool ended_ = false;
    CPStatic background_;
    CPButton left_;
    CPButton right_;
    CPEventHandlers handlers_;
    std::unique_ptr<CPPageBackground> pageBackground_;
};

/// Shows every message box of the program in the skinned form over the main window once a skin for the screen
/// is loaded; before that, or on a toolkit without a display, the plain box answers. Answers whether it took
/// over (a handler already set, as by tests, is kept).
/// The main window is kept for the process: the platform's message-box handler that shows the boxes carries no
/// window of its own.
bool installSkinnedMessageBoxes(platform::Window* mainWindow);
void removeSkinnedMessageBoxes();

}  // namespace device
