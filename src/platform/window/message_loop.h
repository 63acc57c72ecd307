#pragma once

// One message queue and loop per user-interface thread. Posted messages wait
// in order; messages sent from another thread are handled first, while the
// sender waits for the answer; input follows the posted messages; a window
// that needs painting gets WM_PAINT, and a due timer WM_TIMER, only when
// nothing else is waiting. The thread that runs the toolkit's application
// also pumps the toolkit's events (on-screen input and painting) in its loop.
// Timers run on the programs' one clock, so a test's clock runs them without waiting.

#include "platform/window/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

class Window;

class MessageLoop {
public:
    /// The calling thread's loop, made on first use.
    static MessageLoop& current();

    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    /// Waits for the next message; false when it is WM_QUIT (its exit code in wParam).
    bool getMessage(Message& out);
    /// The next message without waiting; with `remove` false it stays queued.
    bool peekMessage(Message& out, bool remove = true);
    LResult dispatchMessage(const Message& message);
    /// Runs until WM_QUIT and answers its exit code.
    int run();
    /// Handles every message that is ready now, without waiting; answers how many.
    int pump();
    /// Posts WM_QUIT to this thread's queue.
    static void postQuitMessage(int exitCode);
    /// Whether a WM_QUIT waits in this loop's queue: the thread is ending, and modal loops end before they start.
    bool quitPosted() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    MessageLoop();
    std::unique_ptr<Impl> impl_;
};

/// Queues a message for a window of any thread; false for no window, a closed one,
/// or WM_COPYDATA (whose block must stay alive while it is handled: it is sent).
bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);
/// Posts to the calling thread's queue without a window (handled by the loop's owner).
bool postThreadMessage(std::uint32_t message, WParam wParam = 0, LParam lParam = 0);
/// Handles a message at once on the window's thread and answers its result; 0 for no window.
LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);

/// The message number of a name (the same name, in any case, gives the same number
/// in the whole process); 0 for an empty name or when the range is used up.
std::uint32_t registerWindowMessage(std::u16string_view name);

}  // namespace platform
