#pragma once

// The block through which an import worker reports to the page that shows
// it: counters that the page's timer reads, the flags of the rendezvous for
// reports that must be seen, and the status and error texts.

#include "base/text/cp_string.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {
class Event;
}

namespace manager {

struct SPImportProgress {
    std::atomic<std::uint32_t> progress{0};  // bytes received, points handled, files copied
    std::atomic<std::uint32_t> total{0};     // 0 shows an empty bar
    std::atomic<float> copyProgress{0};      // share of the file being copied, 0 to 1
    std::atomic<std::uint32_t> running{0};
    std::atomic<std::uint32_t> ok{1};  // 0 while a failed step waits for an answer
    platform::Event* event = nullptr;  // the page's auto-reset event
    std::atomic<std::uint32_t> waiting{1};
    // Called on the worker as a report begins to wait, so that the page need not wait for its next tick.
    std::function<void()> wake;

    void setStatus(const base::CPString& text) {
        std::lock_guard<std::mutex> hold(lock_);
        status_ = text;
    }
    base::CPString getStatus() const {
        std::lock_guard<std::mutex> hold(lock_);
        return status_;
    }
    void setErrorText(const base::CPString& text) {
        std::lock_guard<std::mutex> hold(lock_);
        errorText_ = text;
    }
    base::CPString getErrorText() const {
        std::lock_guard<std::mutex> hold(lock_);
        return errorText_;
    }

private:
    mutable std::mutex lock_;
    base::CPString status_;
    base::CPString errorText_;
};

}  // namespace manager
