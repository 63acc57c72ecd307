#pragma once

// The process-wide locks of the data-file layer. The data-access lock guards
// on-demand mapping and every proxy-region index and proxy-region operation;
// the region-usage lock guards the region-usage map and is taken before the
// data-access lock when both are needed. Both are re-entrant. The device
// program is single-threaded in these paths and takes neither.
//
// Work under the data-access lock marks regions used (handing out objects and
// ghosts) and purges a file's regions (letting go of a mapping to make room
// for another), both of which need the region-usage lock. So that no thread
// ever waits for the region-usage lock while it holds the data-access lock,
// a guard of the data-access lock takes the region-usage lock first and holds
// both; a guard of the region-usage lock takes that lock alone.

#include <mutex>

namespace data {

std::recursive_mutex& dataAccessMutex();
std::recursive_mutex& regionUsageMutex();

/// Holds one of the two locks for a scope, in the PC program only; the
/// data-access lock comes with the region-usage lock, taken before it. Only
/// these guards may take the two locks.
class CPDataLockGuard {
public:
    explicit CPDataLockGuard(std::recursive_mutex& mutex);
    ~CPDataLockGuard();
    CPDataLockGuard(const CPDataLockGuard&) = delete;
    CPDataLockGuard& operator=(const CPDataLockGuard&) = delete;

private:
    std::recursive_mutex* m_mutex;
    /// The region-usage lock taken ahead of the data-access lock, or null.
    std::recursive_mutex* m_first;
    /// This thread's depth in the lock guarded, or null when no lock is taken at all.
    int* m_depth;
};

}  // namespace data
