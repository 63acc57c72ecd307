#pragma once

// Per-class pools of fixed-size elements. A pool cuts page-sized blocks into elements, hands them out and takes
// them back in constant time, and gives a block back to the heap as soon as its last element returns.
//
// Block layout: the first pointer-sized word points at the block's record; elements follow back to back. After the
// object part of each element lie two bytes holding the element's offset from the block start, which lead from an
// element to its block without a search (so a block stays below 64 KiB). A free element holds the next free element
// of its block in its first word. Element memory is never cleared.

#include <cstddef>
#include <cstdint>
#include <new>

namespace base {

class CPObjectPoolBlock;

/// The untyped pool; CPObjectPool<T> sizes it for T.
class CPObjectPoolBase {
public:
    /// Stores the name and sizes the pool for objects of objectSize bytes (hint 0: one page per block). Takes no
    /// memory.
    CPObjectPoolBase(const char* name, size_t objectSize, size_t objectAlign, uint32_t hint);
    ~CPObjectPoolBase();
    CPObjectPoolBase(const CPObjectPoolBase&) = delete;
    CPObjectPoolBase& operator=(const CPObjectPoolBase&) = delete;

    /// An uninitialised element, or null when no block memory can be had.
    void* allocate();
    /// Takes back an element of this pool (never null).
    void release(void* element);
    /// Gives every block back; objects still alive lose their memory.
    void releaseAll();

    /// An element from the general heap, laid out like a pool element but marked with the offset 0, which no
    /// element of a block carries; the pool's counts do not change. Null when the heap gives nothing.
    void* allocateFromHeap();
    /// Takes back an element of allocate or of allocateFromHeap (never null), whichever it came from.
    void releaseAnywhere(void* element);
    /// Whether an element of this pool's size came from allocateFromHeap.
    bool isHeapElement(const void* element) const;

    const char* name() const { return m_name; }
    uint32_t elementsPerBlock() const { return m_elementsPerBlock; }
    uint32_t freeElements() const { return m_freeElements; }
    size_t blockSize() const { return m_blockSize; }
    size_t elementSize() const { return m_elementSize; }
    uint32_t elementsInUse() const { return m_elementsInUse; }
    uint32_t blockCount() const { return m_blockCount; }

private:
    friend class CPObjectPoolBlock;

    void unlinkFree(CPObjectPoolBlock* block);
    void unlinkAll(CPObjectPoolBlock* block);
    void dropBlock(CPObjectPoolBlock* block);

    const char* m_name;
    uint32_t m_elementsPerBlock = 0;
    uint32_t m_freeElements = 0;
    size_t m_blockSize = 0;
    size_t m_elementSize = 0;
    size_t m_objectSize = 0;
    size_t m_firstElement = 0;
    uint32_t m_elementsInUse = 0;
    CPObjectPoolBlock* m_firstBlock = nullptr;
    CPObjectPoolBlock* m_currentBlock = nullptr;
    uint32_t m_blockCount = 0;
};

/// The pool of one class T, named after it.
template <class T>
class CPObjectPool : public CPObjectPoolBase {
public:
    explicit CPObjectPool(const char* name, uint32_t hint = 0) : CPObjectPoolBase(name, sizeof(T), alignof(T), hint) {}
};

/// Gives a class allocation from its own pool: derive T from CPPooledObject<T> and give T a
/// `static constexpr const char* kPoolName`. The pool is created at the first allocation and destroyed at exit in
/// reverse order of creation. When no memory can be had, `new T` yields null and constructs nothing.
template <class T>
class CPPooledObject {
public:
    static CPObjectPool<T>& objectPool() {
        static CPObjectPool<T> pool(T::kPoolName);
        return pool;
    }
    static void* operator new(size_t) noexcept { return objectPool().allocate(); }
    static void operator delete(void* element) noexcept {
        if (element != nullptr) objectPool().release(element);
    }
};

/// Like CPPooledObject, but Choice::usesPool() decides at each allocation whether the element comes from the
/// pool or from the general heap (one program pools its objects, another keeps the heap). An element knows where
/// it came from, so an object may outlive a change of that answer. A derived class of another size that does not
/// bring its own pool falls back to the plain heap. Classes derived from a pooled class that pool themselves too
/// bring the operators of their own base in with using-declarations.
template <class T, class Choice>
class CPSwitchedPooledObject {
public:
    static CPObjectPool<T>& objectPool() {
        static CPObjectPool<T> pool(T::kPoolName);
        return pool;
    }
    static void* operator new(size_t size) noexcept {
        if (size != sizeof(T)) return ::operator new(size, std::nothrow);
        return Choice::usesPool() ? objectPool().allocate() : objectPool().allocateFromHeap();
    }
    static void operator delete(void* element, size_t size) noexcept {
        if (element == nullptr) return;
        if (size != sizeof(T)) {
            ::operator delete(element);
            return;
        }
        objectPool().releaseAnywhere(element);
    }
};

}  // namespace base
