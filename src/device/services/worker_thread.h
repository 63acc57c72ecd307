#pragma once

// A thread owned by an object: the object's run() is the thread's work, and a
// stop flag under the object's lock asks it to finish.

#include <cstdint>

#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace device {

class CPWorkerThread {
public:
    CPWorkerThread();
    virtual ~CPWorkerThread();
    CPWorkerThread(const CPWorkerThread&) = delete;
    CPWorkerThread& operator=(const CPWorkerThread&) = delete;

    virtual bool start() { return createThread(); }
    /// Asks the thread to finish, waits up to `timeoutMs` and then ends it
    /// forcibly. The thread's exit code; 0 when none was ever started.
    virtual std::uint32_t stop(std::uint32_t timeoutMs) { return stopThread(timeoutMs); }
    /// The exit code after waiting up to `timeoutMs`; STILL_ACTIVE while it runs.
    virtual std::uint32_t wait(std::uint32_t timeoutMs);
    virtual bool terminate();
    virtual bool isStopRequested();
    virtual void requestStop();
    virtual bool isRunning() const;
    virtual std::uint32_t run() = 0;

protected:
    bool createThread();
    std::uint32_t stopThread(std::uint32_t timeoutMs);
    platform::CriticalSection& lock() { return *lock_; }
    std::uint32_t startTick() const { return startTick_; }

private:
    platform::Thread thread_;
    std::int32_t stopRequested_ = 1;  // a thread never started counts as stopped
    platform::CriticalSection* lock_;
    bool ownsLock_ = true;
    std::uint32_t startTick_ = 0;
};

}  // namespace device
