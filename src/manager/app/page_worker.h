#pragma once

// The worker thread of a wizard page, which the page can wait for with a
// limit: a worker that misses the limit goes on in the background until its
// next check of the running flag, and is joined when the page goes or starts
// the next one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace manager {

struct SPImportProgress;

class CPPageWorker {
public:
    CPPageWorker() = default;
    ~CPPageWorker() { join(); }
    CPPageWorker(const CPPageWorker&) = delete;
    CPPageWorker& operator=(const CPPageWorker&) = delete;

    /// Starts `work` on a new thread; an earlier worker is joined first.
    void start(std::function<void()> work);
    /// True while a thread has been started and not yet joined.
    bool joinable() const { return thread_.joinable(); }
    /// True once the work has returned (or when none was started).
    bool ended() const { return ended_; }
    /// Waits on the program's clock for at most `limitMs` milliseconds; true,
    /// with the thread joined, when the work has returned by then.
    bool waitAtMost(std::uint32_t limitMs);
    void join();

private:
    std::thread thread_;
    std::atomic<bool> ended_{true};
};

/// How long cancelling waits for the worker that measures a storage's data
/// sets, and for the workers that read or generate an import.
inline constexpr std::uint32_t kSearchCancelWaitMs = 15000;
inline constexpr std::uint32_t kImportCancelWaitMs = 5000;
/// The time a cancelled worker is given to see its flag before the wait.
inline constexpr std::uint32_t kCancelGraceMs = 100;

/// Stops a process page's worker as the page's Cancel does: clears the
/// block's and the import configuration's running flags, wakes a report that
/// waits, lets the worker see that, and then waits at most `limitMs` for its
/// end. True when the worker has ended.
bool cancelImportWorker(SPImportProgress& block, CPPageWorker& worker, std::uint32_t limitMs);

}  // namespace manager
