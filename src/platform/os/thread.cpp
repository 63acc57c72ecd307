#include "platform/os/thread.h"

#include <pthread.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

struct Thread::State {
    std::mutex lock;
    std::mutex joinLock;  // one joiner at a time
    std::condition_variable ended;
    bool done = false;
    bool joined = false;
    std::uint32_t exitCode = STILL_ACTIVE;
    std::uint32_t terminateCode = 1;
    bool terminating = false;
    pthread_t handle{};
    Body body;

    void join() {
        std::lock_guard<std::mutex> hold(joinLock);
        if (!joined) ::pthread_join(handle, nullptr);
        joined = true;
    }

    void finish(std::uint32_t code) {
        std::lock_guard<std::mutex> hold(lock);
        if (done) return;
        exitCode = code;
        done = true;
        ended.notify_all();
    }
};

namespace {

thread_local Thread::State* current = nullptr;

void* threadEntry(void* argument) {
    auto* owned = static_cast<std::shared_ptr<Thread::State>*>(argument);
    const std::shared_ptr<Thread::State> state = std::move(*owned);
    delete owned;
    current = state.get();
    std::uint32_t code = 0;
    try {
        code = state->body();
    } catch (const ThreadTerminated&) {
        std::lock_guard<std::mutex> hold(state->lock);
        code = state->terminateCode;
    }
    current = nullptr;
    state->finish(code);
    return nullptr;
}

}  // namespace

void checkTermination() {
    if (!current) return;
    std::lock_guard<std::mutex> hold(current->lock);
    if (current->terminating) throw ThreadTerminated{};
}

void sleepUnlessTerminated(std::uint32_t milliseconds) {
    if (!current) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    std::unique_lock<std::mutex> hold(current->lock);
    if (current->ended.wait_for(hold, std::chrono::milliseconds(milliseconds), [] { return current->terminating; }))
        throw ThreadTerminated{};
}

Thread::~Thread() {
    if (!state_) return;
    if (isRunning() && !terminate(1)) {
        // It never reaches a waiting point: leave it running rather than hang.
        ::pthread_detach(state_->handle);
        return;
    }
    state_->join();
}

Error Thread::start(Body body) {
    if (state_ && isRunning()) return ERROR_ALREADY_EXISTS;
    if (state_) state_->join();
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
    state_->join();
    return WAIT_OBJECT_0;
}

bool Thread::terminate(std::uint32_t exitCode) {
    if (!state_) return true;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        if (state_->done) return true;
        state_->terminateCode = exitCode;
        state_->terminating = true;
        state_->ended.notify_all();
    }
    return wait(5000) == WAIT_OBJECT_0;
}

}  // namespace platform
