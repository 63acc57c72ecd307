#pragma once

// A pool for the many nodes of one route search: nodes are handed out one after another from a large chunk by
// index, releasing a node only counts it back, and when a chunk has no live node left it starts over and its
// memory goes back to the system. A full chunk is followed by a new one of the same kind.

#include <cstdint>

namespace base {

/// One chunk of nodes; the concrete kind decides where its memory comes from.
class CPPoolChunk {
public:
    static constexpr int32_t kChunkSize = 14000000;

    explicit CPPoolChunk(int32_t elementSize);
    virtual ~CPPoolChunk() = default;
    CPPoolChunk(const CPPoolChunk&) = delete;
    CPPoolChunk& operator=(const CPPoolChunk&) = delete;

    /// A new, empty chunk of the same kind and element size; null when none can be made.
    virtual CPPoolChunk* createNext(int32_t elementSize) = 0;
    /// Obtains and stores the chunk's memory; null when it cannot be had.
    virtual void* allocMemory() = 0;
    /// Gives the memory back (when there is any) and forgets the live nodes; returns 1.
    virtual int freeMemory() = 0;

    /// The next node, mapping the memory first when the chunk has none; null when it cannot be mapped.
    void* take();
    /// Whether the node lies in this chunk's memory.
    bool owns(const void* node) const;
    bool exhausted() const { return m_lastIndex + 1 >= m_capacity; }

    int32_t m_chunkSize = kChunkSize;
    void* m_memory = nullptr;
    int32_t m_elementSize;
    int32_t m_liveCount = 0;
    int32_t m_lastIndex = -1;
    int32_t m_capacity;
    CPPoolChunk* m_nextChunk = nullptr;
};

/// A chunk whose memory is a mapping backed by the paging memory.
class CPMappedPoolChunk : public CPPoolChunk {
public:
    using CPPoolChunk::CPPoolChunk;
    ~CPMappedPoolChunk() override;

    CPPoolChunk* createNext(int32_t elementSize) override;
    void* allocMemory() override;
    int freeMemory() override;
};

class CPChunkPool {
public:
    /// The first chunk is created at once, without memory.
    CPChunkPool(const char* name, int32_t elementSize);
    ~CPChunkPool();
    CPChunkPool(const CPChunkPool&) = delete;
    CPChunkPool& operator=(const CPChunkPool&) = delete;

    /// A node (not cleared), or null when no chunk memory can be had.
    void* allocate();
    /// Counts a node of this pool back; the chunk holding it starts over once none of its nodes is live.
    void release(void* node);

    const char* name() const { return m_name; }
    /// The size of a node in bytes.
    int32_t elementSize() const { return m_elementSize; }
    int32_t elementsInUse() const { return m_elementsInUse; }
    CPPoolChunk* firstChunk() const { return m_firstChunk; }
    CPPoolChunk* currentChunk() const { return m_currentChunk; }

private:
    const char* m_name;
    int32_t m_elementSize;
    int32_t m_chunkElementSize;
    int32_t m_elementsInUse = 0;
    CPPoolChunk* m_firstChunk;
    CPPoolChunk* m_currentChunk;
};

}  // namespace base
