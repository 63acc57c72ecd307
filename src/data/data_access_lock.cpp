#include "data/data_access_lock.h"

#include "kernel/config/flavour.h"

namespace data {

std::recursive_mutex& dataAccessMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::recursive_mutex& regionUsageMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

CPDataLockGuard::CPDataLockGuard(std::recursive_mutex& mutex)
    : m_mutex(kernel::flavour().kind == kernel::FlavourKind::device ? nullptr : &mutex) {
    if (m_mutex) m_mutex->lock();
}

CPDataLockGuard::~CPDataLockGuard() {
    if (m_mutex) m_mutex->unlock();
}

}  // namespace data
