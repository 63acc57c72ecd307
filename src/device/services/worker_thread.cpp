/*
 * Runs a derived object's run() on a platform thread and ends it in two stages: a stop flag that
 * run() has to poll, then forced termination. createThread clears the flag and starts the thread;
 * stopThread sets it, waits, and uses the exit code to decide whether force is needed. Both sides
 * take the object's lock around the flag.
 */
#include "device/services/worker_thread.h"

#include "platform/os/clock.h"

namespace device {

CPWorkerThread::CPWorkerThread() : lock_(new platform::CriticalSection) {}

CPWorkerThread::~CPWorkerThread() {
    if (thread_.isRunning()) thread_.terminate(1);
    if (ownsLock_) delete lock_;
}

bool CPWorkerThread::createThread() {
    {
        // Cleared before the start, so that the new run() cannot read the initial 1 or a request
        // left by an earlier stop.
        platform::CriticalSectionLock hold(*lock_);
        stopRequested_ = 0;
    }
    startTick_ = platform::tickCount();
    if (thread_.start([this] { return run(); }) != 0) return false;
    thread_.setPriority(platform::THREAD_PRIORITY_ABOVE_NORMAL);
    return true;
}

std::uint32_t CPWorkerThread::stopThread(std::uint32_t timeoutMs) {
    if (!thread_.isStarted()) return 0;
    requestStop();
    thread_.setPriority(platform::THREAD_PRIORITY_HIGHEST);
    const std::uint32_t code = wait(timeoutMs);
    // STILL_ACTIVE here means that the wait ran out, so run() must not return that value as its
    // own result.
    if (code != platform::STILL_ACTIVE) return code;
    terminate();
    return thread_.exitCode();
}

std::uint32_t CPWorkerThread::wait(std::uint32_t timeoutMs) {
    if (!thread_.isStarted()) return 0;
    if (thread_.isRunning()) thread_.wait(timeoutMs);
    return thread_.exitCode();
}

bool CPWorkerThread::terminate() { return !thread_.isRunning() || thread_.terminate(1); }

bool CPWorkerThread::isStopRequested() {
    platform::CriticalSectionLock hold(*lock_);
    return stopRequested_ != 0;
}

void CPWorkerThread::requestStop() {
    platform::CriticalSectionLock hold(*lock_);
    stopRequested_ = 1;
}

bool CPWorkerThread::isRunning() const { return thread_.isStarted() && thread_.isRunning(); }

}  // namespace device
