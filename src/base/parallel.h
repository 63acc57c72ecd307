#pragma once

// Work spread over the machine's cores: the tools' long passes, whose items do not depend on one another, hand
// them out here in ranges and keep the order of their results themselves.

#include <cstddef>
#include <functional>

namespace base {

/// The threads that a pass may use: the machine's hardware threads, at most `kMaxWorkers` and at least one.
/// WENDAR_THREADS, a number from 1 up, sets it for the process (1: everything on the calling thread).
unsigned workerCount();

inline constexpr unsigned kMaxWorkers = 8;

/// Calls `work(begin, end)` for ranges of at most `grain` items that together cover [0, count) once each,
/// on up to `threads` threads of which the caller is one, and returns when every range is done. Ranges are
/// handed out in order, but finish in any order. The first exception that a range throws is thrown again
/// here once the others have stopped; the ranges not yet started are then not started. The helper threads are
/// made once and kept for the calls after; a call made from inside a range, or while another thread's call has
/// them, works its ranges on the calling thread alone.
void parallelFor(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work,
                 unsigned threads = workerCount());

}  // namespace base
