#include "platform/os/thread.h"

#include <pthread.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

struct Thread::State {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool joined = false;
    std::uint32_t exitCode = STILL_ACTIVE;
    std::uint32_t terminateCode = 1;
    pthread_t handle{};
    Body body;

    void finish(std::uint32_t code) {
        std::lock_guard<std::mutex> hold(lock);
        if (done) return;
        exitCode = code;
        done = true;
        ended.notify_all();
    }
};

namespace {

// Records the end of the thread also when it is unwound by terminate().
struct EndGuard {
    std::shared_ptr<Thread::State> state;
    bool returned = false;
    std::uint32_t code = 0;
    ~EndGuard() { state->finish(returned ? code : state->terminateCode); }
};

void* threadEntry(void* argument) {
    auto* owned = static_cast<std::shared_ptr<Thread::State>*>(argument);
    EndGuard guard{std::move(*owned)};
    delete owned;
    guard.code = guard.state->body();
    guard.returned = true;
    return nullptr;
}

}  // namespace

Thread::~Thread() {
    if (!state_) return;
    if (isRunning()) terminate(1);
    if (!state_->joined) ::pthread_join(state_->handle, nullptr);
}

Error Thread::start(Body body) {
    if (state_ && isRunning()) return ERROR_ALREADY_EXISTS;
    if (state_ && !state_->joined) ::pthread_join(state_->handle, nullptr);
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    auto* argument = new std::shared_ptr<State>(state);
    if (::pthread_create(&state->handle, nullptr, threadEntry, argument) != 0) {
        delete argument;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    state_ = std::move(state);
    return ERROR_SUCCESS;
}

std::uint32_t Thread::exitCode() const {
    if (!state_) return 0;
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->exitCode;
}

std::uint32_t Thread::wait(std::uint32_t timeoutMs) {
    if (!state_) return WAIT_FAILED;
    std::unique_lock<std::mutex> hold(state_->lock);
    const auto isDone = [this] { return state_->done; };
    if (timeoutMs == INFINITE) {
        state_->ended.wait(hold, isDone);
    } else if (!state_->ended.wait_for(hold, std::chrono::milliseconds(timeoutMs), isDone)) {
        return WAIT_TIMEOUT;
    }
    hold.unlock();
    if (!state_->joined) {
        ::pthread_join(state_->handle, nullptr);
        state_->joined = true;
    }
    return WAIT_OBJECT_0;
}

bool Thread::terminate(std::uint32_t exitCode) {
    if (!state_) return true;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        if (state_->done) return true;
        state_->terminateCode = exitCode;
    }
    if (::pthread_cancel(state_->handle) != 0) return false;
    return wait(INFINITE) == WAIT_OBJECT_0;
}

std::uint32_t currentThreadId() { return std::uint32_t(::gettid()); }

}  // namespace platform
