#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

namespace {

// One call's ranges, shared by the caller and the helpers that join it. It lives on the caller's stack: the
// caller leaves only once every helper that joined has let go of it.
struct Job {
    std::size_t count = 0;
    std::size_t grain = 1;
    std::size_t ranges = 0;
    const std::function<void(std::size_t, std::size_t)>* work = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureLock;
    std::exception_ptr failure;

    void run() {
        while (!failed.load(std::memory_order_relaxed)) {
            const std::size_t range = next.fetch_add(1, std::memory_order_relaxed);
            if (range >= ranges) return;
            const std::size_t begin = range * grain;
            try {
                (*work)(begin, std::min(count, begin + grain));
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    }
};

// True on the pool's own threads: a pass started from inside a range runs on the thread that started it.
thread_local bool insidePool = false;

// Helper threads made once, on the first call that wants them, and woken for each call after. One call uses
// the pool at a time; a call made while it is taken (from inside a range, or from another thread meanwhile)
// works its ranges on its own thread, which gives the same result.
class Pool {
public:
    ~Pool() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    /// Runs `job` on the caller and up to `helpers` pool threads; false, without running it, if the pool is taken.
    bool run(Job& job, unsigned helpers) {
        bool idle = false;
        if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) return false;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Threads are only added: a thread that cannot be made (or kept) leaves the pass to those there are.
            try {
                while (threads_.size() < helpers) threads_.emplace_back([this] { serve(); });
            } catch (const std::exception&) {
            }
            job_ = &job;
            seats_ = std::min<std::size_t>(helpers, threads_.size());
        }
        wake_.notify_all();
        job.run();
        std::unique_lock<std::mutex> hold(lock_);
        job_ = nullptr;
        seats_ = 0;
        done_.wait(hold, [this] { return joined_ == 0; });
        busy_.store(false, std::memory_order_release);
        return true;
    }

private:
    void serve() {
        insidePool = true;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stopping_ || seats_ > 0; });
            if (stopping_) return;
            --seats_;
            ++joined_;
            Job* job = job_;
            hold.unlock();
            job->run();
            hold.lock();
            if (--joined_ == 0) done_.notify_one();
        }
    }

    std::atomic<bool> busy_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    Job* job_ = nullptr;
    std::size_t seats_ = 0;
    unsigned joined_ = 0;
    bool stopping_ = false;
};

Pool& pool() {
    static Pool shared;
    return shared;
}

}  // namespace

void parallelFor(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work,
                 unsigned threads) {
    if (count == 0) return;
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t ranges = (count + grain - 1) / grain;
    threads = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), ranges));
    Job job;
    job.count = count;
    job.grain = grain;
    job.ranges = ranges;
    job.work = &work;
    if (threads == 1 || insidePool || !pool().run(job, threads - 1)) job.run();
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace base
