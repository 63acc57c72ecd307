#pragma once

// The kernel's critical-section holder.

#include <mutex>

namespace base {

/// A re-entrant critical section: the same thread may enter it again.
using CPCriticalSection = std::recursive_mutex;

/// Either a scoped guard over an existing critical section, or a lock object
/// that owns its own section. Callers use the guard with mode 1 ("enter now")
/// for the rest of a block, and the owning form through paired `lock` and
/// `unlock` calls.
class CPLock {
public:
    /// Owns its own section.
    CPLock() = default;
    /// Over an external section; mode 1 enters it at once.
    explicit CPLock(CPCriticalSection* section, int mode = 1);
    CPLock(const CPLock&) = delete;
    CPLock& operator=(const CPLock&) = delete;
    /// A guard leaves the external section if it still holds it.
    ~CPLock();

    void lock();
    void unlock();

private:
    CPCriticalSection& section() { return m_external ? *m_external : m_own; }

    CPCriticalSection* m_external = nullptr;
    CPCriticalSection m_own;
    // Times this holder has entered the external section and not yet left it,
    // so that destruction leaves it exactly as often as needed.
    int m_held = 0;
};

}  // namespace base
