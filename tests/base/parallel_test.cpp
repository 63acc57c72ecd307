#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ParallelFor, EveryItemIsWorkedOnceInRangesOfAtMostTheGrain) {
    struct Case {
        std::size_t count, grain;
        unsigned threads;
    };
    for (const Case c :
         {Case{0, 4, 4}, Case{1, 4, 4}, Case{10, 3, 1}, Case{1000, 7, 4}, Case{64, 64, 8}, Case{5, 0, 3}}) {
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<bool> tooLong{false};
        base::parallelFor(
            c.count, c.grain,
            [&](std::size_t begin, std::size_t end) {
                if (end - begin > std::max<std::size_t>(c.grain, 1) || begin >= end) tooLong = true;
                for (std::size_t i = begin; i < end; ++i) ++seen[i];
            },
            c.threads);
        EXPECT_FALSE(tooLong) << c.count << " in " << c.grain;
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i].load(), 1) << i << " of " << c.count;
    }
}

TEST(ParallelFor, RangesRunOnSeveralThreadsWithTheCallerAmongThem) {
    std::mutex lock;
    std::set<std::thread::id> workers;
    std::atomic<int> waiting{0};
    // Each of the first four ranges waits until all four have started: they cannot run one after another.
    base::parallelFor(
        4, 1,
        [&](std::size_t, std::size_t) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                workers.insert(std::this_thread::get_id());
            }
            ++waiting;
            while (waiting.load() < 4) std::this_thread::yield();
        },
        4);
    EXPECT_EQ(workers.size(), 4u);
    EXPECT_TRUE(workers.count(std::this_thread::get_id()));
}

TEST(ParallelFor, AThrownErrorReachesTheCallerAndStopsTheRangesNotYetStarted) {
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<std::size_t> started{0};
        EXPECT_THROW(base::parallelFor(
                         1000, 1,
                         [&](std::size_t begin, std::size_t) {
                             ++started;
                             if (begin == 3) throw std::runtime_error("damaged");
                         },
                         threads),
                     std::runtime_error);
        // One thread stops at once; several may have started a few more ranges meanwhile.
        if (threads == 1) {
            EXPECT_EQ(started.load(), 4u);
        }
    }
}

TEST(ParallelFor, TheWorkerCountIsBetweenOneAndTheLimit) {
    EXPECT_GE(base::workerCount(), 1u);
    EXPECT_LE(base::workerCount(), base::kMaxWorkers);
}

}  // namespace
