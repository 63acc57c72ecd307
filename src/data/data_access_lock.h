#pragma once

// The process-wide locks of the data-file layer. The data-access lock guards
// on-demand mapping and every proxy-region index and proxy-region operation;
// the region-usage lock guards the region-usage map and is taken before the
// data-access lock when both are needed. Both are re-entrant. The device
// program is single-threaded in these paths and takes neither.

#include <mutex>

namespace data {

std::recursive_mutex& dataAccessMutex();
std::recursive_mutex& regionUsageMutex();

/// Holds one of the two locks for a scope, in the PC program only.
class CPDataLockGuard {
public:
    explicit CPDataLockGuard(std::recursive_mutex& mutex);
    ~CPDataLockGuard();
    CPDataLockGuard(const CPDataLockGuard&) = delete;
    CPDataLockGuard& operator=(const CPDataLockGuard&) = delete;

private:
    std::recursive_mutex* m_mutex;
};

}  // namespace data
