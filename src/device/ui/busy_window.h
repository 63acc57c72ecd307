#pragma once
// The busy window: a small top-most pop-up with a turning icon and a short
// text, owned by a thread of its own, shown while the main thread is busy for
// longer than 99 ms. The main thread only raises and lowers the request; the
// busy thread's timer shows the window and turns the icon.

#include "base/text/cp_string.h"
#include "device/ui/control_owner.h"
#include "device/ui/image_controls.h"
#include "device/ui/page.h"
#include "platform/os/thread.h"
#include "platform/window/window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace device {

/// The body of the busy window, whose text area starts after the icon.
class CPWaitLabel : public CPImageLabel {
public:
    void setTextArea(const platform::Rect& area) { textRect_ = area; }
};

class CPWaitWnd : public platform::Window, public CPControlOwner {
public:
    static constexpr std::uintptr_t kTimerId = 53734;
    static constexpr std::uint32_t kTimerPeriodMs = 50;
    /// A request must last longer than this before the window shows.
    static constexpr std::uint32_t kShowDelayMs = 99;
    static constexpr int kIconFrames = 4;

    /// Makes the controls from the skin page "WaitCursor", the window and its timer.
    CPWaitWnd();
    ~CPWaitWnd() override;

    /// Lays the window out over the target and shows it, or hides it.
    void showBusy(bool show);
    /// Main thread: raises or lowers the request.
    void setBusy(bool busy);
    bool isShowRequested() const { return showRequested_.load(); }
    std::mutex& lock() { return lock_; }

    platform::Window* getWindow() override { return this; }
    CPPageBackground* getBackground() override;
    void onControlEvent(const SPControlEvent& event) override { handlers_.dispatch(event); }
    void clearEventHandlers() override { handlers_.clear(); }

    CPWaitLabel& label() { return label_; }
    CPImage& icon() { return icon_; }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    /// The text shown; set by the application between busy periods. One for the process, as the busy window is: it
    /// is read by the busy thread, which outlives no application.
    static base::CPString s_waitText;
    /// The window the busy window is centred over: the splash window while it exists, else the main window.
    using TargetProvider = std::function<platform::Window*()>;
    static void setTargetProvider(TargetProvider provider);

private:
    void onTimer();

    std::mutex lock_;
    CPWaitLabel label_;
    CPImage icon_;
    std::atomic<bool> showRequested_{false};
    std::atomic<std::uint32_t> requestTime_{0};
    CPEventHandlers handlers_;
    int ticks_ = 0;
};

/// The thread that owns the busy window and runs its message loop.
class CPWaitThread final {
public:
    CPWaitThread() = default;
    /// Stops the thread when it still runs.
    ~CPWaitThread();
    CPWaitThread(const CPWaitThread&) = delete;
    CPWaitThread& operator=(const CPWaitThread&) = delete;

    /// Starts the thread; it makes the window and then sets `s_bReady`.
    bool start();
    /// Posts WM_QUIT to the busy window and waits at most 5000 polls of 1 ms for the loop to end.
    bool stop();
    virtual void setBusy(int busy);
    int isBusy() const;
    void setWaitText(const char16_t* text) { CPWaitWnd::s_waitText = text ? text : u""; }
    CPWaitWnd* getWindow() const { return window_.load(); }
    int getPriority() const { return thread_.priority(); }

    /// 1 from the end of the thread's set-up until its loop has returned; one for the process, as there is one busy
    /// thread.
    static std::atomic<int> s_bReady;
    /// The thread the application started, or null.
    static CPWaitThread* instance();

private:
    std::uint32_t run();

    platform::Thread thread_;
    std::atomic<CPWaitWnd*> window_{nullptr};
};

/// The busy window's shown flag, 0 when there is no busy thread or window.
int isBusyWindowShown();

}  // namespace device
