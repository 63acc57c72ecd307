#pragma once

// Holds the data-set manager's critical section for a scope, when asked to.
// The device program's road and area searches run inside it, so that the
// route calculation does not change the data under them.

#include "data/object_cache.h"

namespace features {

class CPSearchDataLock {
public:
    CPSearchDataLock(data::CPObjectCache& cache, bool take) : m_cache(take ? &cache : nullptr) {
        if (m_cache != nullptr) m_cache->lockData();
    }
    ~CPSearchDataLock() {
        if (m_cache != nullptr) m_cache->unlockData();
    }
    CPSearchDataLock(const CPSearchDataLock&) = delete;
    CPSearchDataLock& operator=(const CPSearchDataLock&) = delete;

private:
    data::CPObjectCache* m_cache;
};

}  // namespace features
