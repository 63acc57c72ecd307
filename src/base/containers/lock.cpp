/*
 * Enters and leaves a borrowed or an owned section, counting entries only for the borrowed one.
 */
#include "base/containers/lock.h"

namespace base {

CPLock::CPLock(CPCriticalSection* section, int mode) : m_external(section) {
    if (m_external && mode == 1) lock();
}

CPLock::~CPLock() {
    if (!m_external) return;
    while (m_held > 0) unlock();
}

void CPLock::lock() {
    section().lock();
    if (m_external) ++m_held;
}

void CPLock::unlock() {
    if (m_external) {
        if (m_held == 0) return;  // never left more often than entered
        // Counted down before leaving, while the section is still held.
        --m_held;
    }
    section().unlock();
}

}  // namespace base
