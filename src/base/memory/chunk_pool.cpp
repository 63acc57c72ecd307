#include "base/memory/chunk_pool.h"

#include <new>

#include "base/memory/mapped_block.h"

namespace base {

CPPoolChunk::CPPoolChunk(int32_t elementSize)
    : m_elementSize(elementSize > 0 ? elementSize : 1), m_capacity(kChunkSize / m_elementSize) {}

void* CPPoolChunk::take() {
    if (m_memory == nullptr && allocMemory() == nullptr) return nullptr;
    const int32_t index = m_lastIndex + 1;
    ++m_liveCount;
    m_lastIndex = index;
    return static_cast<char*>(m_memory) + static_cast<int64_t>(index) * m_elementSize;
}

bool CPPoolChunk::owns(const void* node) const {
    if (m_memory == nullptr) return false;
    const char* start = static_cast<const char*>(m_memory);
    const char* p = static_cast<const char*>(node);
    return p >= start && p < start + static_cast<int64_t>(m_capacity) * m_elementSize;
}

CPMappedPoolChunk::~CPMappedPoolChunk() {
    if (m_memory != nullptr) freeMappedBlock(m_memory);
}

CPPoolChunk* CPMappedPoolChunk::createNext(int32_t elementSize) {
    return new (std::nothrow) CPMappedPoolChunk(elementSize);
}

void* CPMappedPoolChunk::allocMemory() {
    m_memory = allocMappedBlock(static_cast<uint32_t>(m_chunkSize));
    return m_memory;
}

int CPMappedPoolChunk::freeMemory() {
    if (m_memory != nullptr) freeMappedBlock(m_memory);
    m_memory = nullptr;
    m_liveCount = 0;
    return 1;
}

CPChunkPool::CPChunkPool(const char* name, int32_t elementSize)
    : m_name(name),
      m_elementSize(elementSize),
      m_chunkElementSize(elementSize),
      m_firstChunk(new (std::nothrow) CPMappedPoolChunk(elementSize)),
      m_currentChunk(m_firstChunk) {}

CPChunkPool::~CPChunkPool() {
    CPPoolChunk* chunk = m_firstChunk;
    while (chunk != nullptr) {
        CPPoolChunk* next = chunk->m_nextChunk;
        chunk->freeMemory();
        delete chunk;
        chunk = next;
    }
}

void* CPChunkPool::allocate() {
    if (m_currentChunk == nullptr) return nullptr;
    // A chunk is full when its index reaches the end, whether or not some of its nodes were released: their slots
    // are not handed out again until the whole chunk is empty.
    if (m_currentChunk->exhausted()) {
        CPPoolChunk* next = m_currentChunk->createNext(m_chunkElementSize);
        if (next == nullptr) return nullptr;
        m_currentChunk->m_nextChunk = next;
        m_currentChunk = next;
    }
    void* node = m_currentChunk->take();
    if (node == nullptr) return nullptr;
    ++m_elementsInUse;
    return node;
}

void CPChunkPool::release(void* node) {
    // Nodes are counted back against the chunk that holds them, so that no chunk starts over while any of its
    // nodes is still in use.
    CPPoolChunk* owner = nullptr;
    for (CPPoolChunk* chunk = m_firstChunk; chunk != nullptr; chunk = chunk->m_nextChunk) {
        if (chunk->owns(node)) {
            owner = chunk;
            break;
        }
    }
    if (owner == nullptr || owner->m_liveCount <= 0) return;
    if (--owner->m_liveCount == 0) {
        owner->m_lastIndex = -1;
        owner->freeMemory();
    }
    --m_elementsInUse;
}

}  // namespace base
