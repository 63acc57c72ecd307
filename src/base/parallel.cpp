#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

unsigned workerCount() {
    static const unsigned count = [] {
        if (const char* set = std::getenv("WENDAR_THREADS"); set && *set) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(set, &end, 10);
            if (end && *end == '\0' && n >= 1) return static_cast<unsigned>(std::min<unsigned long>(n, kMaxWorkers));
        }
        return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
    }();
    return count;
}

void parallelFor(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work,
                 unsigned threads) {
    if (count == 0) return;
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t ranges = (count + grain - 1) / grain;
    threads = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), ranges));
    if (threads == 1) {
        for (std::size_t begin = 0; begin < count; begin += grain) work(begin, std::min(count, begin + grain));
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        while (!failed.load(std::memory_order_relaxed)) {
            const std::size_t range = next.fetch_add(1, std::memory_order_relaxed);
            if (range >= ranges) return;
            const std::size_t begin = range * grain;
            try {
                work(begin, std::min(count, begin + grain));
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(run);
    run();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace base
