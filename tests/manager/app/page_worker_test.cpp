#include "manager/app/page_worker.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "manager/app/import_config.h"
#include "manager/app/import_progress.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"

#include <gtest/gtest.h>

using namespace manager;

namespace {

// Program time that moves only when the code under test sleeps; each sleep
// first lets `onSleep` run, so that a worker can be let finish at that point.
class SteppedClock : public platform::ManualClock {
public:
    SteppedClock() { platform::setClock(this); }
    ~SteppedClock() override { platform::setClock(nullptr); }
    void sleep(std::uint32_t milliseconds) override {
        if (onSleep) onSleep();
        ManualClock::sleep(milliseconds);
    }
    std::function<void()> onSleep;
};

// Real time, never the program's: how long the test lets a thread that should end at once take.
bool endsSoon(const CPPageWorker& worker) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!worker.ended() && std::chrono::steady_clock::now() < due) std::this_thread::yield();
    return worker.ended();
}

struct Stuck {
    const char* worker;
    std::uint32_t limitMs;
};

class CancelWaitsAtMost : public ::testing::TestWithParam<Stuck> {};

}  // namespace

// A worker caught in a step that never looks at its flag: cancelling gives up
// after its limit of program time and leaves it to end at its next check.
TEST_P(CancelWaitsAtMost, ItsLimitForAWorkerThatDoesNotStop) {
    SteppedClock clock;
    SPImportProgress block;
    platform::Event event;
    event.create(false, false);
    block.event = &event;
    block.running = 1;
    getImportPOIConfig().workerRunning = 1;
    std::atomic<bool> release{false};
    CPPageWorker worker;
    worker.start([&] {
        while (!release) std::this_thread::yield();
    });

    const std::uint64_t before = clock.monotonicMs();
    EXPECT_FALSE(cancelImportWorker(block, worker, GetParam().limitMs));
    EXPECT_EQ(clock.monotonicMs() - before, kCancelGraceMs + GetParam().limitMs);
    EXPECT_EQ(block.running, 0u);
    EXPECT_EQ(getImportPOIConfig().workerRunning, 0u);
    EXPECT_FALSE(worker.ended());
    EXPECT_TRUE(worker.joinable());

    release = true;
    EXPECT_TRUE(endsSoon(worker));
    worker.join();
    getImportPOIConfig().workerRunning = 1;
}

INSTANTIATE_TEST_SUITE_P(PageWorker, CancelWaitsAtMost,
                         ::testing::Values(Stuck{"Search", kSearchCancelWaitMs}, Stuck{"Import", kImportCancelWaitMs}),
                         [](const auto& info) { return std::string(info.param.worker); });

TEST(PageWorker, CancelWakesAWaitingReportAndReturnsOnceTheWorkerHasEnded) {
    SteppedClock clock;
    SPImportProgress block;
    platform::Event event;
    event.create(false, false);
    block.event = &event;
    block.running = 1;
    std::atomic<bool> sawStop{false};
    CPPageWorker worker;
    worker.start([&] {
        // A report that waits for the page without limit, as the generating worker's do.
        block.waiting = 1;
        event.wait(platform::INFINITE);
        block.waiting = 0;
        sawStop = block.running == 0;
    });
    clock.onSleep = [&] { EXPECT_TRUE(endsSoon(worker)); };

    const std::uint64_t before = clock.monotonicMs();
    EXPECT_TRUE(cancelImportWorker(block, worker, kImportCancelWaitMs));
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(clock.monotonicMs() - before, kCancelGraceMs);
    getImportPOIConfig().workerRunning = 1;
}
