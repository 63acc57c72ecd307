#include "platform/window/message_loop.h"

#include "platform/os/clock.h"
#include "platform/window/input_state.h"
#include "platform/window/window_system.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>

namespace platform {

namespace {

bool onToolkitThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::uint64_t nowMs() { return clock().monotonicMs(); }

}  // namespace

// ---- the queue

void MessageLoop::Impl::notify() {
    wake.notify_all();
    if (gui) {
        if (QCoreApplication* app = QCoreApplication::instance())
            if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread())) d->wakeUp();
    }
}

void MessageLoop::Impl::post(const Message& m) {
    {
        std::lock_guard lock(mutex);
        posted.push_back(m);
    }
    notify();
}

void MessageLoop::Impl::postInput(const Message& m) {
    {
        std::lock_guard lock(mutex);
        input.push_back(m);
    }
    notify();
}

bool MessageLoop::Impl::handleSent() {
    bool any = false;
    for (;;) {
        SentMessage* item = nullptr;
        {
            std::lock_guard lock(mutex);
            if (sent.empty()) break;
            item = sent.front();
            sent.pop_front();
        }
        Window* w = WindowSystem::get().find(item->message.window);
        const LResult result = w ? w->windowProc(item->message.message, item->message.wParam, item->message.lParam) : 0;
        MessageLoop::Impl* sender = item->sender;
        {
            std::lock_guard lock(sender->mutex);
            item->result = result;
            item->done = true;
        }
        sender->notify();
        any = true;
    }
    return any;
}

std::optional<std::uint64_t> MessageLoop::Impl::nextTimerDue() {
    std::lock_guard lock(mutex);
    if (timers.empty()) return std::nullopt;
    std::uint64_t due = timers.front().due;
    for (const Timer& t : timers) due = std::min(due, t.due);
    return due;
}

std::optional<Message> MessageLoop::Impl::next(bool remove) {
    {
        std::lock_guard lock(mutex);
        for (auto* queue : {&posted, &input}) {
            if (!queue->empty()) {
                const Message m = queue->front();
                if (remove) queue->pop_front();
                return m;
            }
        }
        if (quit) {
            if (remove) quit = false;
            return Message{0, WM_QUIT, static_cast<WParam>(exitCode), 0};
        }
    }
    // Painting: the shallowest window that needs it, so parents paint before their children.
    Window* paint = nullptr;
    int paintDepth = 0;
    for (Window* w : windows) {
        if (!w->hasUpdate() || !w->isVisible()) continue;
        int depth = 0;
        for (Window* p = w->parent(); p; p = p->parent()) ++depth;
        if (!paint || depth < paintDepth) {
            paint = w;
            paintDepth = depth;
        }
    }
    if (paint) return Message{paint->handle(), WM_PAINT, 0, 0};
    // Timers: the earliest due one; it is due again an interval after now.
    const std::uint64_t now = nowMs();
    std::lock_guard lock(mutex);
    Timer* due = nullptr;
    for (Timer& t : timers)
        if (t.due <= now && (!due || t.due < due->due)) due = &t;
    if (!due) return std::nullopt;
    const Message m{due->window, WM_TIMER, due->id, 0};
    if (remove) due->due = now + std::max<std::uint32_t>(due->interval, 1);
    return m;
}

// ---- the loop

MessageLoop::MessageLoop() : impl_(std::make_unique<Impl>()) {}

MessageLoop::~MessageLoop() {
    // Windows left on a thread that ends are taken down without messages.
    const std::vector<Window*> left = impl_->windows;
    for (Window* w : left)
        if (w->isCreated() && !w->parent()) w->destroySilently();
}

MessageLoop& MessageLoop::current() {
    thread_local MessageLoop loop;  // made on the thread's first call, ended with the thread
    loop.impl_->gui = onToolkitThread();
    return loop;
}

bool MessageLoop::peekMessage(Message& out, bool remove) {
    if (impl_->gui) QCoreApplication::processEvents(QEventLoop::AllEvents);
    impl_->handleSent();
    if (auto m = impl_->next(remove)) {
        out = *m;
        return true;
    }
    return false;
}

bool MessageLoop::getMessage(Message& out) {
    for (;;) {
        if (peekMessage(out, true)) return out.message != WM_QUIT;
        const auto due = impl_->nextTimerDue();
        if (impl_->gui) {
            // The toolkit waits for its own events and for our wake-up; a timer ends the wait at the next due time.
            QTimer timer;
            timer.setSingleShot(true);
            if (due) {
                const std::uint64_t now = nowMs();
                timer.start(static_cast<int>(std::min<std::uint64_t>(*due > now ? *due - now : 0, 60000)));
            }
            {
                std::lock_guard lock(impl_->mutex);
                if (!impl_->posted.empty() || !impl_->input.empty() || !impl_->sent.empty() || impl_->quit) continue;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        std::unique_lock lock(impl_->mutex);
        const auto ready = [&] {
            return !impl_->posted.empty() || !impl_->input.empty() || !impl_->sent.empty() || impl_->quit;
        };
        if (ready()) continue;
        bool painting = false;
        for (Window* w : impl_->windows) painting |= w->hasUpdate() && w->isVisible();
        if (painting) continue;
        if (due) {
            const std::uint64_t now = nowMs();
            if (*due > now) impl_->wake.wait_for(lock, std::chrono::milliseconds(*due - now), ready);
        } else {
            impl_->wake.wait(lock, ready);
        }
    }
}

LResult MessageLoop::dispatchMessage(const Message& message) {
    if (message.window == 0) return 0;
    Window* w = WindowSystem::get().find(message.window);
    if (!w) return 0;
    noteMouseInput(*w, message.message, message.wParam, message.lParam);
    return w->windowProc(message.message, message.wParam, message.lParam);
}

int MessageLoop::run() {
    Message m;
    while (getMessage(m)) dispatchMessage(m);
    return static_cast<int>(m.wParam);
}

int MessageLoop::pump() {
    int count = 0;
    Message m;
    while (peekMessage(m, true)) {
        if (m.message == WM_QUIT) {
            // Left for run() or getMessage() to see.
            std::lock_guard lock(impl_->mutex);
            impl_->quit = true;
            impl_->exitCode = static_cast<int>(m.wParam);
            break;
        }
        dispatchMessage(m);
        ++count;
    }
    return count;
}

void MessageLoop::postQuitMessage(int exitCode) {
    Impl& impl = current().impl();
    {
        std::lock_guard lock(impl.mutex);
        impl.quit = true;
        impl.exitCode = exitCode;
    }
    impl.notify();
}

bool MessageLoop::quitPosted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->quit;
}

// ---- messages to windows

namespace {

MessageLoop::Impl* loopOf(Window* w) { return w ? static_cast<MessageLoop::Impl*>(w->loopHandle()) : nullptr; }

}  // namespace

bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_COPYDATA) return false;
    std::lock_guard lock(WindowSystem::get().mutex);
    Window* w = WindowSystem::get().find(window);
    if (!w) return false;
    loopOf(w)->post({window, message, wParam, lParam});
    return true;
}

bool postThreadMessage(std::uint32_t message, WParam wParam, LParam lParam) {
    MessageLoop::current().impl().post({0, message, wParam, lParam});
    return true;
}

LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    MessageLoop::Impl* target = nullptr;
    Window* w = nullptr;
    {
        std::lock_guard lock(WindowSystem::get().mutex);
        w = WindowSystem::get().find(window);
        if (!w) return 0;
        target = loopOf(w);
    }
    if (target == &MessageLoop::current().impl()) return w->windowProc(message, wParam, lParam);
    // Another thread's window: its loop handles the message while this thread waits,
    // still answering what is sent to it meanwhile.
    MessageLoop::Impl& self = MessageLoop::current().impl();
    SentMessage item{{window, message, wParam, lParam}, 0, false, &self};
    {
        std::lock_guard lock(target->mutex);
        target->sent.push_back(&item);
    }
    target->notify();
    for (;;) {
        self.handleSent();
        std::unique_lock lock(self.mutex);
        if (item.done) return item.result;
        self.wake.wait(lock, [&] { return item.done || !self.sent.empty(); });
        if (item.done) return item.result;
    }
}

std::uint32_t registerWindowMessage(std::u16string_view name) {
    if (name.empty()) return 0;
    static std::mutex m;
    static std::map<std::u16string, std::uint32_t> names;
    std::u16string key(name);
    for (char16_t& c : key)
        if (c < 0x80) c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
    std::lock_guard lock(m);
    const auto found = names.find(key);
    if (found != names.end()) return found->second;
    const std::uint32_t id = kFirstRegisteredMessage + static_cast<std::uint32_t>(names.size());
    if (id > kLastRegisteredMessage) return 0;
    names.emplace(std::move(key), id);
    return id;
}

}  // namespace platform
