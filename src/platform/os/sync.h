#pragma once

// Locks within a process and interlocked operations on shared words.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

/// A recursive lock: the thread that holds it may enter again.
class CriticalSection {
public:
    void enter() { mutex_.lock(); }
    bool tryEnter() { return mutex_.try_lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

/// Holds a critical section for its scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.enter(); }
    ~CriticalSectionLock() { section_.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& section_;
};

// Interlocked operations on plain 32-bit words (and pointers) that other
// threads touch the same way. Increment and decrement give the new value,
// the others the old one.
inline std::int32_t interlockedIncrement(std::int32_t& value) { return std::atomic_ref(value).fetch_add(1) + 1; }
inline std::int32_t interlockedDecrement(std::int32_t& value) { return std::atomic_ref(value).fetch_sub(1) - 1; }
inline std::int32_t interlockedExchange(std::int32_t& value, std::int32_t next) {
    return std::atomic_ref(value).exchange(next);
}
inline std::int32_t interlockedExchangeAdd(std::int32_t& value, std::int32_t add) {
    return std::atomic_ref(value).fetch_add(add);
}
inline std::int32_t interlockedCompareExchange(std::int32_t& value, std::int32_t exchange, std::int32_t comparand) {
    std::atomic_ref(value).compare_exchange_strong(comparand, exchange);
    return comparand;
}
template <class T>
T* interlockedCompareExchangePointer(T*& target, T* exchange, T* comparand) {
    std::atomic_ref(target).compare_exchange_strong(comparand, exchange);
    return comparand;
}

}  // namespace platform
