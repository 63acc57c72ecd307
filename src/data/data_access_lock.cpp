#include "data/data_access_lock.h"

#include "data/data_flavour.h"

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
    : m_mutex(dataFlavour().takesDataLocks ? &mutex : nullptr),
      m_first(m_mutex && m_mutex == &dataAccessMutex() ? &regionUsageMutex() : nullptr) {
    if (m_first) m_first->lock();
    if (m_mutex) m_mutex->lock();
}

CPDataLockGuard::~CPDataLockGuard() {
    if (m_mutex) m_mutex->unlock();
    if (m_first) m_first->unlock();
}

}  // namespace data
