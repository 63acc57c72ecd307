#pragma once

// A pool of equal-sized elements carved from heap buffers that double in size, one buffer after another. Released
// elements go on a free list and are reused first; buffers go back to the heap only when the pool is reset or
// destroyed. Every pool enters a process-wide registry of at most 16 pools, through which all of them can be reset
// together and a usage report produced. No lock: one thread at a time.

#include <cstddef>
#include <cstdint>

namespace base {

class CPNamedPool {
public:
    static constexpr int kMaxRegistered = 16;
    static constexpr int kMaxBuffers = 16;

    /// The element size is raised to hold a pointer and rounded up to pointer alignment. The first buffer holds
    /// initialCount elements. No memory is taken yet.
    CPNamedPool(size_t elementSize, uint32_t initialCount, const char* name);
    ~CPNamedPool();
    CPNamedPool(const CPNamedPool&) = delete;
    CPNamedPool& operator=(const CPNamedPool&) = delete;

    /// An element, not cleared; null when the heap gives no buffer or all 16 buffers are in use.
    void* allocate();
    /// Puts the element on the free list; memory is not given back.
    void release(void* element);
    /// Takes every element back at once, as if each had been released, and keeps the buffers: elements are handed
    /// out again in the order of a fresh pool, one after another in memory. Only for a pool none of whose
    /// elements is still used.
    void releaseAll();
    /// Gives every buffer back (the last first) and empties the pool. The next buffer is as large as the largest
    /// one before the reset. The live count and the peak are kept.
    void reset();
    /// Leaves the registry; nothing happens when the pool is not in it.
    void unregister();

    const char* name() const { return m_name; }
    size_t elementSize() const { return m_elementSize; }
    int32_t elementsInUse() const { return m_elementsInUse; }
    int32_t peak() const { return m_peak; }
    int bufferCount() const { return m_bufferCount; }
    size_t nextBufferSize() const { return m_nextBufferSize; }
    /// Bytes of all buffers held.
    size_t bufferMemory() const;

    /// Resets every registered pool in registry order.
    static void resetAll();
    /// resetAll, then the release hook (the tessellator's queue buffers).
    static void freeAllPools();
    /// Called by freeAllPools after the pools are reset; null for none.
    static void setReleaseHook(void (*hook)());
    /// The buffer memory of all registered pools.
    static size_t totalMemory();
    /// The usage report, one line per registered pool. Points at a static buffer that the next call overwrites.
    static const char* report();
    static int registeredCount();

private:
    bool addBuffer();

    void* m_freeList = nullptr;
    char* m_buffers[kMaxBuffers] = {};
    size_t m_bufferSizes[kMaxBuffers] = {};
    int m_bufferCount = 0;
    /// The buffer being carved; buffers after it are held but unused since `releaseAll`.
    int m_currentIndex = -1;
    char* m_currentBuffer = nullptr;
    size_t m_elementSize;
    size_t m_nextBufferSize;
    size_t m_bytesLeft = 0;
    size_t m_initialBufferSize;
    const char* m_name;
    int32_t m_elementsInUse = 0;
    int32_t m_peak = 0;
};

}  // namespace base
