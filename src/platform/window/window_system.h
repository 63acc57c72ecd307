#pragma once

// The process-wide bookkeeping of windows shared by the window sources: the
// handle table, capture, focus and the caret.

#include "platform/window/message_loop.h"
#include "platform/window/window.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

struct WindowSystem {
    static WindowSystem& get();

    std::recursive_mutex mutex;
    std::map<WindowHandle, Window*> windows;
    WindowHandle nextHandle = 1;
    Window* capture = nullptr;
    Window* focus = nullptr;
    CaretState caret;
    std::optional<Rect> cursorClip;

    WindowHandle add(Window* window);
    void remove(WindowHandle handle);
    Window* find(WindowHandle handle);
};

struct SentMessage {
    Message message;
    LResult result = 0;
    bool done = false;
    MessageLoop::Impl* sender = nullptr;
};

struct Timer {
    WindowHandle window = 0;
    std::uintptr_t id = 0;
    std::uint32_t interval = 0;
    std::uint64_t due = 0;
};

struct MessageLoop::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Message> posted;
    std::deque<Message> input;
    std::deque<SentMessage*> sent;
    std::vector<Timer> timers;
    std::vector<Window*> windows;  // created on this thread, in creation order
    bool quit = false;
    int exitCode = 0;
    bool gui = false;  // the thread runs the toolkit

    void post(const Message& m);
    void postInput(const Message& m);
    void notify();
    bool handleSent();
    std::optional<Message> next(bool remove);
    std::optional<std::uint64_t> nextTimerDue();
};

}  // namespace platform
