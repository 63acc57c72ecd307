/*
 * Checks that base::parallelFor splits a count of items into ranges no longer than the grain,
 * works each item once, and passes an exception on to the caller. Callbacks run on several threads
 * at once, so they report through atomics or under a mutex, and most expectations are evaluated
 * after the call has returned. Further tests reuse the worker pool after errors, nest calls and
 * start them from several threads.
 */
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
    // The cases include no items at all, fewer items than the grain, one range that holds
    // everything, and a grain of 0, which has to behave as 1.
    for (const Case c :
         {Case{0, 4, 4}, Case{1, 4, 4}, Case{10, 3, 1}, Case{1000, 7, 4}, Case{64, 64, 8}, Case{5, 0, 3}}) {
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<bool> tooLong{false};
        base::parallelFor(
            c.count, c.grain,
            [&](std::size_t begin, std::size_t end) {
                // An empty or reversed range also sets the flag. For a reversed one the unsigned
                // difference would wrap to a huge number.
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
                // The lock must be released before the wait below. Held any longer, it would keep
                // the other ranges from registering, and the count would never reach four. With
                // fewer than four threads at work the test hangs instead of failing.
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
                             // A single thread takes the ranges in order, so those starting at 0,
                             // 1, 2 and 3 have begun when this throws, which makes four.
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

TEST(ParallelFor, ThePoolServesCallAfterCallAlsoAfterAnError) {
    // Many short calls with differing thread counts, one of them failing: each covers its items exactly.
    for (int round = 0; round < 200; ++round) {
        const unsigned threads = 1 + round % 6;
        const std::size_t count = 1 + static_cast<std::size_t>(round) * 3;
        std::atomic<std::size_t> sum{0};
        if (round == 50) {
            // Each range throws here, possibly several at once, yet the caller gets one exception
            // and the following rounds must work as before.
            EXPECT_THROW(base::parallelFor(
                             count, 1, [](std::size_t, std::size_t) { throw std::logic_error("stop"); }, threads),
                         std::logic_error);
            continue;
        }
        base::parallelFor(
            count, 2,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) sum += i + 1;
            },
            threads);
        // The items add 1 to count, so a skipped or repeated item shifts the total; for a count of
        // 4 it is 10.
        EXPECT_EQ(sum.load(), count * (count + 1) / 2) << "round " << round;
    }
}

TEST(ParallelFor, NestedAndConcurrentCallsFinishWithEveryItemWorked) {
    constexpr std::size_t kOuter = 16, kInner = 50;
    auto nested = [] {
        std::vector<std::atomic<int>> seen(kOuter * kInner);
        base::parallelFor(
            kOuter, 1,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t o = begin; o < end; ++o) {
                    base::parallelFor(
                        kInner, 3,
                        [&](std::size_t b, std::size_t e) {
                            // Each outer item owns 50 counters: outer item 2 with inner item 5
                            // uses counter 105.
                            for (std::size_t i = b; i < e; ++i) ++seen[o * kInner + i];
                        },
                        4);
                }
            },
            4);
        int wrong = 0;
        for (const std::atomic<int>& s : seen) wrong += s.load() != 1;
        return wrong;
    };
    EXPECT_EQ(nested(), 0);
    // Two callers at once: one has the pool, the other works on its own thread; neither waits on the other.
    std::vector<int> wrong(3, -1);
    std::vector<std::thread> callers;
    // c is captured by value because the loop goes on changing it. Each thread writes its own
    // element, and the joins come before the reading; an element never written would stay -1 and
    // fail.
    for (std::size_t c = 0; c < wrong.size(); ++c) callers.emplace_back([&, c] { wrong[c] = nested(); });
    for (std::thread& t : callers) t.join();
    for (const int w : wrong) EXPECT_EQ(w, 0);
}

TEST(ParallelFor, TheWorkerCountIsBetweenOneAndTheLimit) {
    EXPECT_GE(base::workerCount(), 1u);
    EXPECT_LE(base::workerCount(), base::kMaxWorkers);
}

}  // namespace
