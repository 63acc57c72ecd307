#include "data/data_access_lock.h"

#include "data/data_flavour.h"

namespace data {

namespace {

// How deep this thread holds each lock through the guards. A guard of a lock
// that the thread holds already takes nothing, which keeps the nested guards
// of the object paths cheap; holding the data-access lock implies holding the
// region-usage lock.
thread_local int t_accessDepth = 0;
thread_local int t_usageDepth = 0;

}  // namespace

std::recursive_mutex& dataAccessMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::recursive_mutex& regionUsageMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

CPDataLockGuard::CPDataLockGuard(std::recursive_mutex& mutex) : m_mutex(nullptr), m_first(nullptr), m_depth(nullptr) {
    if (!dataFlavour().takesDataLocks) return;
    std::recursive_mutex& access = dataAccessMutex();
    m_depth = &mutex == &access ? &t_accessDepth : &t_usageDepth;
    if (t_accessDepth == 0 && *m_depth == 0) {
        // The region-usage lock first, as everywhere else.
        if (m_depth == &t_accessDepth && t_usageDepth == 0) m_first = &regionUsageMutex();
        m_mutex = &mutex;
        if (m_first) m_first->lock();
        m_mutex->lock();
    }
    ++*m_depth;
}

CPDataLockGuard::~CPDataLockGuard() {
    if (!m_depth) return;
    --*m_depth;
    if (m_mutex) m_mutex->unlock();
    if (m_first) m_first->unlock();
}

}  // namespace data
