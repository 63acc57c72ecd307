/*
 * Puts a small window over the application's current one when a busy request outlasts a delay.
 * CPWaitThread::run builds the CPWaitWnd on its own thread, publishes the pointer and pumps
 * messages. Raising the request from another thread stores a time and a flag, which the window's
 * timer picks up to call showBusy; lowering it hides the window at once, under the window's lock.
 * The target provider, background, label width and registered thread are shared by the process and
 * have a separate mutex.
 */
#include "device/ui/busy_window.h"

#include "device/ui/skin_manager.h"
#include "platform/os/clock.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"

namespace device {

base::CPString CPWaitWnd::s_waitText;
std::atomic<int> CPWaitThread::s_bReady{0};

namespace {

constexpr char16_t kSkinPage[] = u"WaitCursor";
// stop() uses this twice: as the count of 1 ms polls and as the timeout of the wait that follows.
constexpr int kStopPolls = 5000;

struct Shared {
    std::mutex lock;
    CPWaitWnd::TargetProvider target;
    std::unique_ptr<CPPageBackground> background;
    std::int32_t labelWidth = -1;  // twice the skinned width, taken once
    platform::Window* lastTarget = nullptr;
    CPWaitThread* thread = nullptr;
};

/// One for the process, as the busy window and its thread are.
Shared& shared() {
    static Shared state;
    return state;
}

}  // namespace

// ---- window

CPWaitWnd::CPWaitWnd() {
    bindDispatcher();
    label_.setName(u"stBackground");
    addControl(&label_);
    icon_.setName(u"stIcon");
    icon_.setFrameCount(kIconFrames);
    icon_.setFrame(0);
    addControl(&icon_);
    if (SPSkin* skin = currentSkin()) {
        if (const SPSkinPage* page = skin->findPage(kSkinPage)) {
            // Skin entries are matched by type and name, which is why both names are set before
            // this loop. A control without an entry keeps its defaults.
            for (CPControl* control : getControls())
                if (const SPSkinControl* entry = page->findControl(control->getType(), control->getName()))
                    control->applySkin(entry);
        }
    }
    create(nullptr, {0, 0, 0, 0}, u"Wendar Wait", false);
    enableWindow(false);
    setTimer(kTimerId, kTimerPeriodMs);
}

// The timer is killed while the window still exists. The controls are members, so they leave the
// owner's list before they are destroyed with the object.
CPWaitWnd::~CPWaitWnd() {
    if (isCreated()) killTimer(kTimerId);
    label_.onHide();
    getDispatcher().owner = nullptr;
    removeAllControls();
    destroy();
}

void CPWaitWnd::setTargetProvider(TargetProvider provider) {
    std::lock_guard guard(shared().lock);
    shared().target = std::move(provider);
}

CPPageBackground* CPWaitWnd::getBackground() {
    Shared& state = shared();
    std::lock_guard guard(state.lock);
    // Built on first use and kept by the shared state, so callers must not delete it. Without a
    // skin page or background the result is null, and the next call tries again.
    if (!state.background) {
        SPSkin* skin = currentSkin();
        const SPSkinPage* page = skin ? skin->findPage(kSkinPage) : nullptr;
        if (page && !page->states.empty() && page->states[0] && page->states[0]->background) {
            const platform::Color colour = page->states[0]->background->colour;
            state.background = std::make_unique<CPPageBackground>(nullptr, colour, colour, colour, colour);
        }
    }
    return state.background.get();
}

void CPWaitWnd::setBusy(bool busy) {
    // The time goes first: a timer tick that sees the new flag then also sees the new time. The
    // other way round, an old time could make the window show without the delay.
    requestTime_.store(platform::tickCount());
    showRequested_.store(busy);
    if (!busy) {
        // The flag is already down, so taking the lock waits for a showBusy(true) in progress and
        // then hides its window; a later tick finds no request.
        std::lock_guard guard(lock_);
        showBusy(false);
    }
}

void CPWaitWnd::showBusy(bool show) {
    if (!show) {
        if (isCreated()) showWindow(platform::SW_HIDE);
        return;
    }
    platform::Window* target = nullptr;
    {
        std::lock_guard guard(shared().lock);
        // The provider runs with the shared lock held, and std::mutex is not recursive: it must
        // not call setTargetProvider, getBackground or CPWaitThread::instance.
        if (shared().target) target = shared().target();
        // Taken once because setRect below widens the label; measuring again would make the window
        // grow with each show.
        if (shared().labelWidth < 0) shared().labelWidth = 2 * label_.getWidth();
    }
    if (!target || !target->isCreated() || !isCreated()) return;
    const platform::Point origin = target->clientToScreen({0, 0});
    const platform::Rect area = target->clientRect();

    const bool hasText = !s_waitText.isEmpty();
    const std::int32_t iconWidth = icon_.getWidth();
    const std::int32_t iconX = icon_.getX();
    // With a skinned label width of 60, an icon 32 wide at x 10 and a text 80 wide, this gives 120
    // + 32 + 10 = 162, and the text extent makes it 242. Without a text it is 32 + 2 * 10 = 52.
    std::int32_t width = (hasText ? shared().labelWidth : 0) + iconWidth + (hasText ? iconX : 2 * iconX);
    label_.setText(s_waitText);
    {
        auto dc = getDC();
        width += label_.getTextExtent(dc.get()).cx;
    }
    const std::int32_t height = label_.getHeight();
    label_.setRect({label_.getX(), label_.getY(), label_.getX() + width, label_.getY() + height});
    label_.setTextArea(
        {label_.getX() + iconWidth + iconX, label_.getY(), label_.getX() + width, label_.getY() + height});
    // Centred on the target's client area: a width of 242 over an area 800 wide that starts at
    // screen x 100 gives 100 + 279 = 379.
    const std::int32_t x = origin.x + (area.width() - width) / 2;
    const std::int32_t y = origin.y + (area.height() - height) / 2;
    moveWindow(x, y, width, height);
    {
        std::lock_guard guard(shared().lock);
        // Showing again over the same window does not take the activation from it.
        shared().lastTarget = target;
    }
    showWindow(platform::SW_SHOW);
    invalidateRect(nullptr, true);
    updateWindow();
}

void CPWaitWnd::onTimer() {
    // The delay is checked at timer ticks, so the window appears somewhat later than 99 ms: with
    // ticks 30, 80 and 130 ms after the request, it shows at 130.
    if (showRequested_.load() && !isVisible() && platform::tickCount() - requestTime_.load() > kShowDelayMs) {
        std::unique_lock guard(lock_, std::try_to_lock);
        // The main thread is hiding the window: try again at the next tick.
        if (guard.owns_lock() && showRequested_.load()) showBusy(true);
    }
    // Four visible ticks of 50 ms make one icon step, about every 200 ms.
    if (isVisible() && ++ticks_ >= 4) {
        icon_.nextFrame();
        invalidateDirtyControls();
        ticks_ = 0;
    }
}

platform::LResult CPWaitWnd::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::WM_TIMER && wParam == kTimerId) {
        onTimer();
        return 0;
    }
    if (dispatchMessage(message, wParam, lParam)) return 1;
    if (message == platform::WM_PAINT) return 0;
    return Window::windowProc(message, wParam, lParam);
}

// ---- thread

CPWaitThread::~CPWaitThread() { stop(); }

CPWaitThread* CPWaitThread::instance() {
    std::lock_guard guard(shared().lock);
    return shared().thread;
}

bool CPWaitThread::start() {
    if (thread_.isRunning()) return true;
    thread_.setPriority(platform::THREAD_PRIORITY_NORMAL);
    // A nonzero result from the platform thread means that it did not start; the object is then
    // not registered for instance().
    if (thread_.start([this] { return run(); })) return false;
    std::lock_guard guard(shared().lock);
    shared().thread = this;
    return true;
}

std::uint32_t CPWaitThread::run() {
    auto window = std::make_unique<CPWaitWnd>();
    // The pointer is published before s_bReady, so whoever reads 1 during start-up finds the
    // window. On the way out it is cleared before the window is destroyed, so later calls to
    // setBusy find null and return.
    window_.store(window.get());
    s_bReady.store(1);
    platform::MessageLoop::current().run();
    s_bReady.store(0);
    window_.store(nullptr);
    window.reset();
    return 0;
}

bool CPWaitThread::stop() {
    if (!thread_.isStarted()) return true;
    if (CPWaitWnd* window = window_.load()) platform::postMessage(window->handle(), platform::WM_QUIT, 0, 0);
    for (int poll = 0; poll < kStopPolls && s_bReady.load(); ++poll) platform::sleepMs(1);
    const bool ended = thread_.wait(kStopPolls) == platform::WAIT_OBJECT_0;
    std::lock_guard guard(shared().lock);
    // The registration is dropped even when the wait timed out, but a different thread registered
    // since then is left alone.
    if (shared().thread == this) shared().thread = nullptr;
    return ended;
}

void CPWaitThread::setBusy(int busy) {
    CPWaitWnd* window = window_.load();
    if (!window) return;
    if (busy) {
        // The priority is raised before the request and lowered after the hide, so the timer can
        // get its turn beside a main thread that keeps the processor.
        thread_.setPriority(platform::THREAD_PRIORITY_ABOVE_NORMAL);
        window->setBusy(true);
    } else {
        window->setBusy(false);
        thread_.setPriority(platform::THREAD_PRIORITY_NORMAL);
    }
}

int CPWaitThread::isBusy() const {
    CPWaitWnd* window = window_.load();
    // This reports the request, not the visible window: it is already 1 during the first 99 ms,
    // before anything shows.
    return window && window->isShowRequested() ? 1 : 0;
}

int isBusyWindowShown() {
    CPWaitThread* thread = CPWaitThread::instance();
    return thread ? thread->isBusy() : 0;
}

}  // namespace device
