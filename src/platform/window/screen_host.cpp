#include "platform/window/screen_host.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/os/text.h"
#include "platform/window/window_system.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

/// How long a window that must be seen at once waits for the display to map it.
constexpr qint64 kExposeWaitMs = 2000;

std::uint32_t virtualKeyOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint32_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

int qtKeyOf(std::uint32_t vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_END:
        return Qt::Key_End;
    default:
        return Qt::Key_unknown;
    }
}

WParam keyStates(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WParam w = 0;
    if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
    if (buttons & Qt::RightButton) w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) w |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) w |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) w |= MK_CONTROL;
    return w;
}

void queueInput(Window* target, std::uint32_t message, WParam wParam, LParam lParam) {
    if (!target || !target->isCreated()) return;
    static_cast<MessageLoop::Impl*>(target->loopHandle())->postInput({target->handle(), message, wParam, lParam});
}

class HostWidget : public QWidget {
public:
    explicit HostWidget(Window& top) : top_(top) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    BitmapRef snapshot() const {
        const BitmapRef& surface = top_.surface();
        if (!surface) return nullptr;
        BitmapRef copy = surface->convertTo(Bitmap::Format::Rgb32);
        if (!copy) return nullptr;
        const CaretState caret = caretState();
        Window* owner = Window::fromHandle(caret.window);
        if (caret.visible && owner && owner->topLevel() == &top_) {
            DeviceContext dc;
            dc.selectObject(copy);
            const Point at = owner->clientToScreen({caret.rect.left, caret.rect.top});
            const Point base = top_.clientToScreen({0, 0});
            dc.patBlt(at.x - base.x, at.y - base.y, caret.rect.width(), caret.rect.height(), DSTINVERT);
        }
        return copy;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const BitmapRef shown = snapshot();
        if (shown)
            p.drawImage(0, 0, wrapBitmapConst(*shown));
        else
            p.fillRect(rect(), Qt::black);
    }

    void resizeEvent(QResizeEvent*) override {
        const Rect r = top_.windowRect();
        if (r.width() != width() || r.height() != height()) top_.moveWindow(r.left, r.top, width(), height(), true);
    }

    void mousePressEvent(QMouseEvent* e) override { mouse(e, false); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, false); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, true); }
    void wheelEvent(QWheelEvent* e) override { wheel(e); }

    // The close button of a desktop window asks the top-level window to close (WM_CLOSE), which decides; a
    // device's screen has none and stays.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (closable_) queueInput(&top_, WM_CLOSE, 0, 0);
    }

    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }

private:
    void mouse(QMouseEvent* e, bool doubleClick) {
        QPoint pos = e->position().toPoint();
        const Point base = top_.clientToScreen({0, 0});
        if (const auto clip = Window::cursorClip()) {
            pos.setX(std::clamp(pos.x() + base.x, clip->left, clip->right - 1) - base.x);
            pos.setY(std::clamp(pos.y() + base.y, clip->top, clip->bottom - 1) - base.y);
        }
        Window* target = Window::getCapture();
        if (!target || target->topLevel() != &top_) target = top_.childFromPoint({pos.x(), pos.y()});
        if (!target->isEnabled()) return;
        const Point client = target->screenToClient({pos.x() + base.x, pos.y() + base.y});
        std::uint32_t message = WM_MOUSEMOVE;
        const bool left = e->button() == Qt::LeftButton, right = e->button() == Qt::RightButton;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            message = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            message = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
            break;
        case QEvent::MouseButtonDblClick:
            if (target->takesDoubleClicks())
                message = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDOWN;
            else
                message = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
            break;
        default:
            message = WM_MOUSEMOVE;
            break;
        }
        (void)doubleClick;
        queueInput(target, message, keyStates(e->buttons(), e->modifiers()), makeLParam(client.x, client.y));
    }

    // The wheel goes to the window under the pointer (or the capturing one), its delta in the high word of wParam
    // in units of 120 a notch, the pointer in screen coordinates. A touchpad's fractions of a notch are summed until
    // they make a whole one, so that a slow swipe still zooms.
    void wheel(QWheelEvent* e) {
        e->accept();
        wheelRest_ += e->angleDelta().y();
        const int notches = wheelRest_ / kNotch;
        if (notches == 0) return;
        wheelRest_ -= notches * kNotch;
        const QPoint pos = e->position().toPoint();
        Window* target = Window::getCapture();
        if (!target || target->topLevel() != &top_) target = top_.childFromPoint({pos.x(), pos.y()});
        if (!target->isEnabled()) return;
        const Point base = top_.clientToScreen({0, 0});
        const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * kNotch));
        const WParam wParam = (static_cast<WParam>(delta) << 16) | keyStates(e->buttons(), e->modifiers());
        queueInput(target, WM_MOUSEWHEEL, wParam, makeLParam(pos.x() + base.x, pos.y() + base.y));
    }

    void key(QKeyEvent* e, bool down) {
        Window* target = Window::getFocus();
        if (!target || target->topLevel() != &top_) target = &top_;
        const std::uint32_t vk = virtualKeyOf(e->key());
        if (vk) queueInput(target, down ? WM_KEYDOWN : WM_KEYUP, vk, e->isAutoRepeat() ? (1 << 30) | 1 : 1);
        if (down)
            for (const QChar c : e->text())
                if (c.unicode() >= 0x20 || c.unicode() == 0x08 || c.unicode() == 0x0D || c.unicode() == 0x1B)
                    queueInput(target, WM_CHAR, c.unicode(), 1);
    }

public:
    bool closable_ = false;

private:
    static constexpr int kNotch = 120;
    Window& top_;
    int wheelRest_ = 0;
};

}  // namespace

struct ScreenHost::Impl {
    Window* top = nullptr;
    QPointer<HostWidget> widget;
    bool pressed = false;
};

namespace {

/// The hosts that exist, by the windows they show.
std::mutex& hostsMutex() {
    static std::mutex m;
    return m;
}
std::vector<const ScreenHost::Impl*>& hosts() {
    static std::vector<const ScreenHost::Impl*> all;
    return all;
}

}  // namespace

bool ScreenHost::isOnScreen(const Window& topLevel) {
    std::lock_guard lock(hostsMutex());
    return std::any_of(hosts().begin(), hosts().end(), [&](const Impl* host) {
        return host->top == &topLevel && host->widget && host->widget->isVisible();
    });
}

ScreenHost::ScreenHost(Window& topLevel, const std::u16string& title, bool resizable)
    : impl_(std::make_unique<Impl>()) {
    ensureGuiApplication();
    impl_->top = &topLevel;
    {
        std::lock_guard lock(hostsMutex());
        hosts().push_back(impl_.get());
    }
    auto* widget = new HostWidget(topLevel);
    impl_->widget = widget;
    widget->setWindowTitle(QString::fromStdU16String(title));
    widget->closable_ = resizable;
    const Rect r = topLevel.windowRect();
    if (resizable)
        widget->resize(std::max(r.width(), 1), std::max(r.height(), 1));
    else
        widget->setFixedSize(std::max(r.width(), 1), std::max(r.height(), 1));
    QPointer<HostWidget> guarded = widget;
    topLevel.surfaceChanged_ = [guarded] {
        if (!guarded) return;
        if (QThread::currentThread() == guarded->thread())
            guarded->update();
        else
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded] {
                    if (guarded) guarded->update();
                },
                Qt::QueuedConnection);
    };
}

ScreenHost::~ScreenHost() {
    {
        std::lock_guard lock(hostsMutex());
        std::erase(hosts(), impl_.get());
    }
    if (impl_->top) impl_->top->surfaceChanged_ = nullptr;
    // The screen goes back to the desktop before the window goes.
    if (impl_->widget && impl_->widget->isFullScreen()) impl_->widget->showNormal();
    delete impl_->widget.data();
}

bool ScreenHost::showOnWholeScreen() {
    if (!impl_->widget) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = impl_->widget->size();
    // Pages are laid out for the device's pixels: only a screen of that size is taken whole. On a larger
    // desktop the device's screen stays a window of its own size, so that nothing is stretched or hidden.
    if (screen && screen->size() == size) {
        impl_->widget->showFullScreen();
        return true;
    }
    impl_->widget->show();
    return false;
}

WindowPlacement ScreenHost::placement() const {
    WindowPlacement out;
    if (!impl_->widget) return out;
    const QWidget& w = *impl_->widget;
    out.showCmd = w.isMaximized() ? 3 : 1;
    // The normal geometry keeps the rectangle that a maximised window goes back to.
    const QRect frame = w.isMaximized() ? w.normalGeometry() : w.geometry();
    out.normalPosition = Rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    return out;
}

void ScreenHost::setPlacement(const WindowPlacement& placement) {
    if (!impl_->widget) return;
    const Rect& r = placement.normalPosition;
    if (r.width() < 1 || r.height() < 1) return;
    const QRect wanted(r.left, r.top, r.width(), r.height());
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(wanted)) visible = true;
    if (!visible) return;
    impl_->widget->setGeometry(wanted);
    if (placement.showCmd == 3) impl_->widget->setWindowState(Qt::WindowMaximized);
}

void ScreenHost::show() {
    if (impl_->widget) impl_->widget->show();
}

void ScreenHost::hide() {
    if (impl_->widget) impl_->widget->hide();
}

namespace {

/// Paints a shown window and puts it on the screen now, though its thread runs no loop for a while.
void presentWidget(QWidget& widget) {
    if (hasDisplay()) {
        // The display maps a new window in its own time; what is painted before then is lost.
        QElapsedTimer waited;
        waited.start();
        while (widget.isVisible() && widget.windowHandle() && !widget.windowHandle()->isExposed() &&
               waited.elapsed() < kExposeWaitMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(2);
        }
    }
    widget.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void ScreenHost::presentNow() {
    if (impl_->widget) presentWidget(*impl_->widget);
}

void ScreenHost::injectMouse(MouseAction action, Button button, Point client) {
    if (!impl_->widget) return;
    const Qt::MouseButton b = button == Button::Left    ? Qt::LeftButton
                              : button == Button::Right ? Qt::RightButton
                                                        : Qt::MiddleButton;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton changed = Qt::NoButton;
    Qt::MouseButtons held = Qt::NoButton;
    switch (action) {
    case MouseAction::Down:
        type = QEvent::MouseButtonPress;
        changed = b;
        held = b;
        break;
    case MouseAction::Up:
        type = QEvent::MouseButtonRelease;
        changed = b;
        break;
    case MouseAction::DoubleClick:
        type = QEvent::MouseButtonDblClick;
        changed = b;
        held = b;
        break;
    case MouseAction::Move:
        held = impl_->pressed ? b : Qt::NoButton;
        break;
    }
    if (action == MouseAction::Down) impl_->pressed = true;
    if (action == MouseAction::Up) impl_->pressed = false;
    const QPointF local(client.x, client.y);
    QMouseEvent event(type, local, impl_->widget->mapToGlobal(local), changed, held, Qt::NoModifier);
    QCoreApplication::sendEvent(impl_->widget.data(), &event);
}

void ScreenHost::injectWheel(int delta, Point client) {
    if (!impl_->widget) return;
    const QPointF local(client.x, client.y);
    QWheelEvent event(local, impl_->widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(impl_->widget.data(), &event);
}

void ScreenHost::injectKey(std::uint32_t virtualKey, std::u16string text, bool down) {
    if (!impl_->widget) return;
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKeyOf(virtualKey), Qt::NoModifier,
                    QString::fromStdU16String(text));
    QCoreApplication::sendEvent(impl_->widget.data(), &event);
}

BitmapRef ScreenHost::grab() const { return impl_->widget ? impl_->widget->snapshot() : nullptr; }

// ---- message boxes

namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}
MessageBoxHandler& handlerSlot() {
    static MessageBoxHandler h;
    return h;
}

std::map<int, std::u16string>& buttonTexts() {
    static std::map<int, std::u16string> texts;
    return texts;
}

int defaultButton(std::uint32_t type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

}  // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(handlerMutex());
    return std::exchange(handlerSlot(), std::move(handler));
}

void setMessageBoxButtonText(int answer, std::u16string text) {
    std::lock_guard lock(handlerMutex());
    if (text.empty())
        buttonTexts().erase(answer);
    else
        buttonTexts()[answer] = std::move(text);
}

std::u16string messageBoxButtonText(int answer) {
    std::lock_guard lock(handlerMutex());
    const auto found = buttonTexts().find(answer);
    return found == buttonTexts().end() ? std::u16string() : found->second;
}

bool hasDisplay() {
    ensureGuiApplication();
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

namespace {

std::atomic<bool> g_boxesCancelled{false};

/// The toolkit's boxes that are up now, on the toolkit's thread.
std::vector<QPointer<QMessageBox>>& openBoxes() {
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

/// The answer of a box that nobody answered because the program is ending: the one that does nothing.
int quietAnswer(std::uint32_t type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

bool onToolkitThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

/// Runs `ask` on the toolkit's thread, which owns every window on the screen, and hands its answer back. The
/// asking thread waits, and still answers what other threads send to its windows meanwhile.
int askOnToolkitThread(const std::function<int()>& ask) {
    MessageLoop::Impl& self = MessageLoop::current().impl();
    int answer = 0;
    bool done = false;
    // The event loop owns the queued call and frees it once made; the static analysis cannot follow it into the
    // library and would take it for a leak.
#ifndef __clang_analyzer__
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            const int given = ask();
            {
                std::lock_guard lock(self.mutex);
                answer = given;
                done = true;
            }
            self.notify();
        },
        Qt::QueuedConnection);
#endif
    for (;;) {
        self.handleSent();
        std::unique_lock lock(self.mutex);
        if (done) return answer;
        self.wake.wait(lock, [&] { return done || !self.sent.empty(); });
        if (done) return answer;
    }
}

int toolkitMessageBox(const std::u16string& text, const std::u16string& caption, std::uint32_t type);

}  // namespace

void cancelMessageBoxes() {
    g_boxesCancelled.store(true);
    // The event loop owns the queued call and frees it once made; the static analysis cannot follow it into the
    // library and would take it for a leak.
#ifndef __clang_analyzer__
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [] {
                for (const QPointer<QMessageBox>& box : openBoxes())
                    if (box) box->done(QMessageBox::Cancel);
            },
            Qt::QueuedConnection);
#endif
}

int messageBox(Window* owner, const std::u16string& text, const std::u16string& caption, std::uint32_t type) {
    if (g_boxesCancelled.load()) return quietAnswer(type);
    // A thread that was told to end asks nothing more: its box would close at once, as a modal loop that meets the
    // quit does, and the quit stays queued for the thread's own loop.
    if (MessageLoop::current().quitPosted()) return quietAnswer(type);
    (void)owner;  // the toolkit's box stands alone, above every window shown
    MessageBoxHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    ensureGuiApplication();
    // On a screen every box is a window of the toolkit's thread: a box asked on another thread is shown there,
    // and the answer comes back to the thread that asked.
    if (!onToolkitThread() && hasDisplay()) {
        return askOnToolkitThread([&] {
            if (g_boxesCancelled.load()) return quietAnswer(type);
            return handler ? handler(text, caption, type) : toolkitMessageBox(text, caption, type);
        });
    }
    if (handler) return handler(text, caption, type);
    if (!hasDisplay() || !onToolkitThread()) {
        std::cerr << toUtf8(caption) << ": " << toUtf8(text) << "\n";
        return defaultButton(type);
    }
    return toolkitMessageBox(text, caption, type);
}

namespace {

int toolkitMessageBox(const std::u16string& text, const std::u16string& caption, std::uint32_t type) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdU16String(caption));
    box.setText(QString::fromStdU16String(text));
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MB_RETRYCANCEL:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    default:
        buttons = QMessageBox::Ok;
        break;
    }
    box.setStandardButtons(buttons);
    const std::pair<QMessageBox::StandardButton, int> answers[] = {{QMessageBox::Ok, IDOK},
                                                                   {QMessageBox::Cancel, IDCANCEL},
                                                                   {QMessageBox::Yes, IDYES},
                                                                   {QMessageBox::No, IDNO},
                                                                   {QMessageBox::Retry, IDRETRY}};
    for (const auto& [standard, answer] : answers) {
        QAbstractButton* button = box.button(standard);
        const std::u16string named = messageBoxButtonText(answer);
        if (button && !named.empty()) button->setText(QString::fromStdU16String(named));
    }
    // A display without a window manager keeps no box above the windows shown before it: the screens shown now
    // (a start-up picture) step aside while the box asks, and come back once it is answered.
    std::vector<QPointer<QWidget>> aside;
    {
        std::lock_guard lock(hostsMutex());
        for (const ScreenHost::Impl* host : hosts())
            if (host->widget && host->widget->isVisible()) aside.emplace_back(host->widget.data());
    }
    for (const QPointer<QWidget>& widget : aside) widget->hide();
    openBoxes().emplace_back(&box);
    const int chosen = g_boxesCancelled.load() ? QMessageBox::Cancel : box.exec();
    std::erase_if(openBoxes(), [&](const QPointer<QMessageBox>& open) { return !open || open == &box; });
    box.hide();
    for (const QPointer<QWidget>& widget : aside) {
        if (!widget) continue;
        widget->show();
        presentWidget(*widget);
    }
    if (g_boxesCancelled.load()) return quietAnswer(type);
    switch (chosen) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Retry:
        return IDRETRY;
    default:
        return IDCANCEL;
    }
}

}  // namespace

}  // namespace platform
