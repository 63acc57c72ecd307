#include "device/app/message_box.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "config/translation.h"
#include "device/ui/skin_manager.h"
#include "platform/os/clock.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr std::uint32_t kButtonMask = 0x0000000Fu;
constexpr std::uint32_t kYesNo = 4;
constexpr int kTimeoutAnswerShift = 16;
constexpr int kTimeoutShift = 24;

int g_modalDepth = 0;
platform::Window* g_mainWindow = nullptr;
/// The newest box with a time-out whose modal loop runs: only it counts its seconds.
CPMessageBox* g_timedBox = nullptr;
/// How long an older timed box is given to go before a new one takes its place.
constexpr std::uint32_t kHandOverMs = 300;

bool isInput(std::uint32_t message) {
    return (message >= platform::WM_KEYDOWN && message <= platform::WM_CHAR) ||
           (message >= platform::WM_MOUSEMOVE && message <= platform::WM_MOUSEWHEEL);
}

/// Whether a window is the box or lies inside it.
bool liesIn(platform::WindowHandle handle, const platform::Window& box) {
    for (platform::Window* w = platform::Window::fromHandle(handle); w; w = w->parent())
        if (w == &box) return true;
    return false;
}

}  // namespace

CPMessageBox::CPMessageBox(std::uint32_t type, platform::Window* parent)
    : parent_(parent),
      twoButtons_((type & kButtonMask) == kYesNo),
      timeoutSeconds_(type >> kTimeoutShift),
      timeoutAnswer_(static_cast<int>((type >> kTimeoutAnswerShift) & 0xFFu)) {
    bindDispatcher();
    background_.setName(u"stBackground");
    left_.setName(u"btnButtonLeft");
    right_.setName(u"btnButtonRight");
    addControl(&background_);
    addControl(&left_);
    addControl(&right_);
    bindSkin();
    left_.setText(twoButtons_ ? u"APP_YES" : u"APP_OK");
    right_.setText(u"APP_NO");
    handlers_.connect(&left_, kEventStylusUp, [this](const SPControlEvent&) { choose(true); });
    handlers_.connect(&right_, kEventStylusUp, [this](const SPControlEvent&) { choose(false); });
    // The box leaves as much room right of and below its controls as the skin leaves left of and above them.
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
    for (const CPControl* control : getControls()) {
        left = std::min(left, control->getX());
        top = std::min(top, control->getY());
        right = std::max(right, control->getRect().right);
        bottom = std::max(bottom, control->getRect().bottom);
    }
    const std::int32_t width = right + std::max(left, 0), height = bottom + std::max(top, 0);
    const platform::Rect area = parent_ ? parent_->clientRect() : platform::Rect{0, 0, width, height};
    const std::int32_t x = (area.width() - width) / 2, y = (area.height() - height) / 2;
    create(parent_, {x, y, x + width, y + height}, u"MessageBox", false);
    placeButtons();
}

CPMessageBox::~CPMessageBox() {
    if (g_timedBox == this) g_timedBox = nullptr;
    if (isCreated()) killTimer(kTimeoutTimer);
    getDispatcher().owner = nullptr;
    removeAllControls();
    if (isCreated()) destroy();
    if (parent_ && parent_->isCreated()) parent_->invalidateRect(nullptr, true);
}

void CPMessageBox::bindSkin() {
    SPSkin* skin = currentSkin();
    const SPSkinPage* page = skin ? skin->findPage(kSkinPage) : nullptr;
    if (!page) return;
    for (CPControl* control : getControls())
        control->applySkin(page->findControl(control->getType(), control->getName()));
    if (!page->states.empty() && page->states[0] && page->states[0]->background) {
        const platform::Color colour = page->states[0]->background->colour;
        pageBackground_ = std::make_unique<CPPageBackground>(nullptr, colour, colour, colour, colour);
    }
}

void CPMessageBox::placeButtons() {
    if (twoButtons_) return;
    // One button stands in the middle, where the two would meet.
    right_.setVisible(false);
    const platform::Rect both{left_.getX(), left_.getY(), right_.getRect().right, left_.getRect().bottom};
    const std::int32_t x = both.left + (both.width() - left_.getWidth()) / 2;
    left_.setRect({x, left_.getY(), x + left_.getWidth(), left_.getY() + left_.getHeight()});
}

void CPMessageBox::setText(const char16_t* text) { background_.setText(text ? text : u""); }

void CPMessageBox::choose(bool left) {
    if (left) {
        result_ = twoButtons_ ? platform::IDYES : platform::IDOK;
    } else {
        result_ = platform::IDNO;
    }
    ended_ = true;
}

int CPMessageBox::modalDepth() { return g_modalDepth; }

int CPMessageBox::doModal() {
    if (!isCreated()) return twoButtons_ ? platform::IDNO : platform::IDOK;
    result_ = 0;
    ended_ = false;
    setZOrder(ZOrder::top);
    showWindow(platform::SW_SHOW);
    invalidateRect(nullptr, true);
    updateWindow();
    if (timeoutSeconds_ > 0) {
        shownAt_ = platform::tickCount();
        setTimer(kTimeoutTimer, kTimeoutTickMs);
        // An older box still counting gives its own time-out answer as soon as its loop runs again.
        if (g_timedBox && g_timedBox != this) {
            g_timedBox->timeOut();
            platform::sleepMs(kHandOverMs);
        }
        g_timedBox = this;
    }
    // The windows under the box keep off its pixels while it is up, whatever they repaint.
    std::vector<std::pair<platform::Window*, bool>> below;
    if (parent_)
        for (platform::Window* sibling : parent_->children())
            if (sibling != this) {
                below.emplace_back(sibling, sibling->clipsSiblings());
                sibling->setClipSiblings(true);
            }
    ++g_modalDepth;
    platform::MessageLoop& loop = platform::MessageLoop::current();
    platform::Message message;
    while (!ended_) {
        if (!loop.getMessage(message)) {
            // The program is closing: the box gives the answer that does nothing, and the quit goes on.
            platform::MessageLoop::postQuitMessage(static_cast<int>(message.wParam));
            result_ = twoButtons_ ? platform::IDNO : platform::IDOK;
            ended_ = true;
            break;
        }
        // Taps and keys meant for the windows under the box are dropped while it is up.
        if (isInput(message.message) && !liesIn(message.window, *this)) continue;
        loop.dispatchMessage(message);
    }
    --g_modalDepth;
    if (g_timedBox == this) g_timedBox = nullptr;
    if (timeoutSeconds_ > 0) killTimer(kTimeoutTimer);
    showWindow(platform::SW_HIDE);
    for (const auto& [sibling, clips] : below) sibling->setClipSiblings(clips);
    return result_;
}

void CPMessageBox::onTimer() {
    // Whole seconds, truncated: the box answers itself at the first tick after more than its time-out and one
    // second more, so a box of five seconds goes at about seven.
    const std::uint32_t elapsed = (platform::tickCount() - shownAt_) / 1000u;
    if (elapsed > timeoutSeconds_ + 1) timeOut();
}

void CPMessageBox::timeOut() {
    if (isCreated()) killTimer(kTimeoutTimer);
    result_ = timeoutAnswer_;
    ended_ = true;
}

platform::LResult CPMessageBox::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::WM_TIMER && wParam == kTimeoutTimer) {
        onTimer();
        return 0;
    }
    if (dispatchMessage(message, wParam, lParam)) return 1;
    if (message == platform::WM_PAINT) return 0;
    return Window::windowProc(message, wParam, lParam);
}

// ---- the program's message boxes

namespace {

int showSkinned(const std::u16string& text, const std::u16string& caption, std::uint32_t type) {
    platform::Window* main = g_mainWindow;
    if (!main || !main->isCreated() || !platform::ScreenHost::isOnScreen(*main) || !currentSkin() ||
        !currentSkin()->findPage(CPMessageBox::kSkinPage)) {
        // Until the main window is on the screen with its skin the plain box answers: one drawn into a window
        // that nobody sees would wait for a tap that cannot come.
        const platform::MessageBoxHandler skinned = platform::setMessageBoxHandler(nullptr);
        const int answer = platform::messageBox(nullptr, text, caption, type);
        platform::setMessageBoxHandler(skinned);
        return answer;
    }
    CPMessageBox box(type, main);
    box.setText(text.c_str());
    return box.doModal();
}

}  // namespace

bool installSkinnedMessageBoxes(platform::Window* mainWindow) {
    if (!platform::hasDisplay()) return false;
    platform::MessageBoxHandler previous = platform::setMessageBoxHandler(&showSkinned);
    if (previous) {
        platform::setMessageBoxHandler(std::move(previous));
        return false;
    }
    g_mainWindow = mainWindow;
    return true;
}

void removeSkinnedMessageBoxes() {
    if (!g_mainWindow) return;
    platform::setMessageBoxHandler(nullptr);
    g_mainWindow = nullptr;
}

}  // namespace device
