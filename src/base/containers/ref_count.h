#pragma once

// Intrusive reference counting for objects that several owners share
// (profiles, presentations, cached map objects, GPS fixes, ...).

#include <atomic>
#include <cstdint>
#include <thread>

namespace base {

/// Base of every shared kernel object. The count starts at 0: a new object
/// belongs to nobody until the first `CPSmartPtr` takes it. The count changes
/// only atomically, so references may come and go on several threads.
class CPRefCount {
public:
    CPRefCount() = default;
    // A copy is a new object: it starts unowned whatever the original's count.
    CPRefCount(const CPRefCount&) : m_refCount(0) {}
    CPRefCount& operator=(const CPRefCount&) { return *this; }
    virtual ~CPRefCount() = default;

    /// Adds one reference and returns the new count.
    std::int32_t addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    /// Gives one reference up and returns the new count; whoever receives 0
    /// deletes the object.
    std::int32_t decRef() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    /// The current count; owners compare it with 1 to learn whether anybody
    /// else holds the object.
    std::int32_t getRefCount() const { return m_refCount.load(std::memory_order_acquire); }

private:
    std::atomic<std::int32_t> m_refCount{0};
};

/// Holds one reference to a `CPRefCount` object (or nothing). The holder has
/// a spin lock of its own that serialises giving its reference up through
/// this same holder; two holders of one object have two lock words.
template <class T>
class CPSmartPtr {
public:
    CPSmartPtr() = default;
    CPSmartPtr(T* object) : m_object(object) { addReference(m_object); }
    CPSmartPtr(const CPSmartPtr& other) : m_object(other.m_object) { addReference(m_object); }
    /// Takes the other holder's reference over; no count changes.
    CPSmartPtr(CPSmartPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    template <class U>
    CPSmartPtr(const CPSmartPtr<U>& other) : m_object(other.get()) {
        addReference(m_object);
    }
    ~CPSmartPtr() { release(); }

    CPSmartPtr& operator=(T* object) {
        if (object == m_object) return *this;
        if (m_object) {
            takeLock();
            giveUp(m_object);
            m_lock.store(0, std::memory_order_release);
        }
        m_object = object;
        addReference(m_object);
        return *this;
    }
    CPSmartPtr& operator=(const CPSmartPtr& other) { return *this = other.m_object; }
    CPSmartPtr& operator=(CPSmartPtr&& other) noexcept {
        if (this != &other) {
            *this = other.m_object;
            other = nullptr;
        }
        return *this;
    }

    /// Gives the reference up and leaves the holder empty, so that neither
    /// its destructor nor a later assignment gives it up a second time.
    void release() {
        if (!m_object) return;
        takeLock();
        giveUp(m_object);
        m_object = nullptr;
        m_lock.store(0, std::memory_order_release);
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool isNull() const { return m_object == nullptr; }

    friend bool operator==(const CPSmartPtr& a, const CPSmartPtr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const CPSmartPtr& a, const T* b) { return a.m_object == b; }

private:
    static void addReference(T* object) {
        if (object) static_cast<CPRefCount*>(object)->addRef();
    }
    // Returns true when the object was deleted.
    static bool giveUp(T* object) {
        CPRefCount* counted = object;
        if (!counted || counted->decRef() != 0) return false;
        delete counted;
        return true;
    }
    void takeLock() {
        std::int32_t expected = 0;
        while (!m_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            expected = 0;
            std::this_thread::yield();
        }
    }

    T* m_object = nullptr;
    std::atomic<std::int32_t> m_lock{0};
};

}  // namespace base
