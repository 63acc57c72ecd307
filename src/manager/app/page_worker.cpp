/*
 * Runs one piece of work at a time on a thread and waits for it by polling an atomic flag, because
 * std::thread has no join with a time limit.
 */
#include "manager/app/page_worker.h"

#include "manager/app/import_config.h"
#include "manager/app/import_progress.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"

#include <algorithm>

namespace manager {

namespace {
// The step of the bounded wait: short beside the page's 10 ms timer.
constexpr std::uint32_t kWaitStepMs = 10;
}  // namespace

void CPPageWorker::start(std::function<void()> work) {
    join();
    // Cleared before the thread exists; otherwise waitAtMost could read the previous worker's true
    // and block in join() without a limit.
    ended_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        ended_ = true;
    });
}

bool CPPageWorker::waitAtMost(std::uint32_t limitMs) {
    const std::uint64_t due = platform::clock().monotonicMs() + limitMs;
    while (!ended_) {
        const std::uint64_t now = platform::clock().monotonicMs();
        if (now >= due) return false;
        // The last sleep is cut to the time left: with 4 ms to go it asks for 4, not 10.
        platform::sleepMs(static_cast<std::uint32_t>(std::min<std::uint64_t>(kWaitStepMs, due - now)));
    }
    join();
    return true;
}

void CPPageWorker::join() {
    if (thread_.joinable()) thread_.join();
}

bool cancelImportWorker(SPImportProgress& block, CPPageWorker& worker, std::uint32_t limitMs) {
    block.running = 0;
    getImportPOIConfig().workerRunning = 0;
    if (block.event) block.event->set();
    platform::sleepMs(kCancelGraceMs);
    return worker.waitAtMost(limitMs);
}

}  // namespace manager
