/*
 * One mutex guards the queue and its flags, and reader and taker wait on one condition variable,
 * so changes wake all waiters and each tests its own condition again.
 */
#include "buffer_relay.h"

namespace mapbuild {

bool CPBufferRelay::put(SPReadBuffer&& buffer) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return stopped_ || waiting_.size() < capacity_; });
    // Comes before the push, so that a reader woken by `stop` adds nothing to the cleared queue.
    if (stopped_) return false;
    waiting_.push_back(std::move(buffer));
    changed_.notify_all();
    return true;
}

void CPBufferRelay::close(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    failure_ = std::move(failure);
    changed_.notify_all();
}

std::optional<SPReadBuffer> CPBufferRelay::take() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty()) {
        // Reached only once closed and drained; the exchange empties `failure_`, so a further
        // `take` returns none.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return std::nullopt;
    }
    SPReadBuffer next = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    return next;
}

void CPBufferRelay::stop() {
    const std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    waiting_.clear();
    changed_.notify_all();
}

}  // namespace mapbuild
