#pragma once

// Threads with an exit code, a priority and waits with a time-out.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/error.h"
#include "platform/os/wait.h"

namespace platform {

/// The exit code of a thread that still runs.
inline constexpr std::uint32_t STILL_ACTIVE = 259;

/// Priorities as the callers name them; the value is kept with the thread,
/// the host's scheduling is left alone.
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;

class Thread {
public:
    using Body = std::function<std::uint32_t()>;

    Thread() = default;
    /// A thread still running is ended forcibly (see terminate); owners stop
    /// their threads before.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts the body on a new thread; its result becomes the exit code.
    /// ERROR_ALREADY_EXISTS while a thread of this object runs.
    Error start(Body body);
    bool isStarted() const { return state_ != nullptr; }
    bool isRunning() const { return exitCode() == STILL_ACTIVE; }
    /// STILL_ACTIVE while running; 0 when never started.
    std::uint32_t exitCode() const;
    /// WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT before;
    /// WAIT_FAILED when none was started.
    std::uint32_t wait(std::uint32_t timeoutMs);
    /// Ends a running thread at its next waiting point (a sleep, a wait for
    /// an event or a mutex, a serial read): ThreadTerminated unwinds its
    /// stack and the exit code becomes the one given. True when the thread
    /// has ended within five seconds; a thread that never waits cannot be
    /// ended from outside.
    bool terminate(std::uint32_t exitCode);

    void setPriority(int priority) { priority_ = priority; }
    int priority() const { return priority_; }

    struct State;

private:
    std::shared_ptr<State> state_;
    int priority_ = THREAD_PRIORITY_NORMAL;
};

/// Thrown at a waiting point of a thread that is being terminated. It is no
/// std::exception, so that handlers of errors let it pass.
struct ThreadTerminated {};

/// Throws ThreadTerminated when the calling thread is being terminated.
void checkTermination();
/// Sleeps in real time, ending early (with ThreadTerminated) when the
/// calling thread is terminated.
void sleepUnlessTerminated(std::uint32_t milliseconds);

}  // namespace platform
