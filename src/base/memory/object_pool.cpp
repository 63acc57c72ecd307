/*
 * Threads the elements of each block onto that block's own free list, while the pool keeps two
 * doubly linked lists: every block, and the blocks that still have a free element. Allocation pops
 * from the head block of the second list and makes a new block only when the pool's free count is
 * zero. Release finds the block through the offset stored behind the element. The pool's free
 * count is the sum of its blocks' counts, so each step changes both together.
 */
#include "base/memory/object_pool.h"

#include <unistd.h>

#include <cstring>

#include "base/memory/block_memory.h"

namespace base {

/// One block of a pool: its memory, its free list and its places in the pool's two lists (all blocks, blocks with
/// a free element).
class CPObjectPoolBlock {
public:
    explicit CPObjectPoolBlock(CPObjectPoolBase& pool) : m_pool(pool) {}

    /// Takes and lays out the block memory; false leaves the block without memory.
    bool initMemory();
    /// Gives the memory back and takes the block's elements off the pool's free count.
    void freeMemory();

    CPObjectPoolBase& m_pool;
    uint32_t m_free = 0;
    char* m_memory = nullptr;
    void* m_freeList = nullptr;
    CPObjectPoolBlock* m_nextAll = nullptr;
    CPObjectPoolBlock* m_prevAll = nullptr;
    CPObjectPoolBlock* m_nextFree = nullptr;
    CPObjectPoolBlock* m_prevFree = nullptr;
};

namespace {

size_t systemPageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

size_t roundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

void* readLink(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

void writeLink(void* element, void* next) { std::memcpy(element, &next, sizeof next); }

constexpr size_t kMaxBlockSize = 65535;  // offsets are 16 bits

}  // namespace

bool CPObjectPoolBlock::initMemory() {
    const size_t size = m_pool.m_blockSize;
    if (canAllocate(size) < 0) return false;
    m_memory = static_cast<char*>(allocateBlockMemory(size));
    if (m_memory == nullptr) return false;
    m_free = m_pool.m_elementsPerBlock;
    m_pool.m_freeElements += m_pool.m_elementsPerBlock;
    writeLink(m_memory, this);  // the block's record pointer, found again from an element
    const size_t count = (size - m_pool.m_firstElement) / m_pool.m_elementSize;
    char* previous = nullptr;
    for (size_t i = 0; i < count; ++i) {
        char* element = m_memory + m_pool.m_firstElement + i * m_pool.m_elementSize;
        const uint16_t offset = static_cast<uint16_t>(element - m_memory);
        // The offset may land on an odd address, as behind a 21-byte object, so it is copied
        // bytewise rather than assigned.
        std::memcpy(element + m_pool.m_objectSize, &offset, sizeof offset);
        writeLink(element, nullptr);
        if (previous != nullptr) {
            // Linking in address order makes a new block hand out its elements from the lowest
            // address up.
            writeLink(previous, element);
        } else {
            m_freeList = element;
        }
        previous = element;
    }
    return true;
}

void CPObjectPoolBlock::freeMemory() {
    if (m_memory == nullptr) return;
    // Elements still in use left both counts when they were handed out, so only the free ones are
    // subtracted.
    m_pool.m_freeElements -= m_free;
    freeBlockMemory(m_memory);
    m_free = 0;
    m_memory = nullptr;
    m_freeList = nullptr;
}

CPObjectPoolBase::CPObjectPoolBase(const char* name, size_t objectSize, size_t objectAlign, uint32_t hint)
    : m_name(name) {
    // The object part must also hold the free-list link, and elements keep the alignment of the object and of the
    // link; the first element follows the block's record pointer.
    const size_t align = objectAlign > alignof(void*) ? objectAlign : alignof(void*);
    m_objectSize = objectSize > sizeof(void*) ? objectSize : sizeof(void*);
    // The 2 extra bytes hold the offset. With 8-byte pointers, a 20-byte object aligned to 4 takes
    // roundUp(22, 8) = 24 bytes, with its offset in bytes 20 and 21.
    m_elementSize = roundUp(m_objectSize + 2, align);
    m_firstElement = roundUp(sizeof(void*), align);
    const size_t header = m_firstElement;
    const size_t n = hint == 0 ? 10 : hint;
    const size_t unit = hint == 0 ? systemPageSize() : hint * m_elementSize;
    // Fills whole units that hold the header and at least n elements. With 24-byte elements, an
    // 8-byte header and 4096-byte pages, hint 0 gives (4096 - 8) / 24 = 170 elements; hint 100
    // gives two units of 2400 bytes and (4800 - 8) / 24 = 199.
    size_t perBlock = (unit * ((n * m_elementSize + header) / unit + 1) - header) / m_elementSize;
    if (perBlock * m_elementSize + header > kMaxBlockSize) perBlock = (kMaxBlockSize - header) / m_elementSize;
    if (perBlock == 0) perBlock = 1;
    m_elementsPerBlock = static_cast<uint32_t>(perBlock);
    m_blockSize = perBlock * m_elementSize + header;
    if (m_blockSize < 4096) m_blockSize = 4096;
}

CPObjectPoolBase::~CPObjectPoolBase() { releaseAll(); }

void* CPObjectPoolBase::allocate() {
    // Full blocks leave the free-block list, so m_currentBlock is null exactly when this count is
    // zero, and the code below can use it unchecked.
    if (m_freeElements == 0) {
        auto* block = new (std::nothrow) CPObjectPoolBlock(*this);
        if (block == nullptr) return nullptr;
        if (!block->initMemory()) {
            delete block;  // a block without memory is never kept
            return nullptr;
        }
        block->m_nextAll = m_firstBlock;
        if (m_firstBlock != nullptr) m_firstBlock->m_prevAll = block;
        m_firstBlock = block;
        block->m_nextFree = m_currentBlock;
        if (m_currentBlock != nullptr) m_currentBlock->m_prevFree = block;
        m_currentBlock = block;
        ++m_blockCount;
    }
    CPObjectPoolBlock* block = m_currentBlock;
    void* element = block->m_freeList;
    block->m_freeList = readLink(element);
    --block->m_free;
    --m_freeElements;
    if (block->m_free == 0) unlinkFree(block);
    ++m_elementsInUse;
    return element;
}

void CPObjectPoolBase::release(void* element) {
    uint16_t offset;
    // These two bytes must still be as initMemory wrote them. An offset of 56 puts the block start
    // 56 bytes before the element, and the word there gives the record.
    std::memcpy(&offset, static_cast<char*>(element) + m_objectSize, sizeof offset);
    char* memory = static_cast<char*>(element) - offset;
    auto* block = static_cast<CPObjectPoolBlock*>(readLink(memory));

    writeLink(element, block->m_freeList);
    block->m_freeList = element;
    ++block->m_free;
    ++m_freeElements;
    if (block->m_free == 1) {  // it was full: it becomes the current block
        block->m_prevFree = nullptr;
        block->m_nextFree = m_currentBlock;
        if (m_currentBlock != nullptr) m_currentBlock->m_prevFree = block;
        m_currentBlock = block;
    }
    // With one element per block the test above holds too, so the block is linked in and at once
    // taken out again. Both lists must let go of it before dropBlock deletes the record.
    if (block->m_free == m_elementsPerBlock) {
        unlinkFree(block);
        unlinkAll(block);
        dropBlock(block);
    }
    --m_elementsInUse;
}

// Needs no unlinking, since both heads are cleared at the end. Dropping the blocks brings the free
// count to zero, so a later allocate starts with a new block.
void CPObjectPoolBase::releaseAll() {
    CPObjectPoolBlock* block = m_firstBlock;
    while (block != nullptr) {
        CPObjectPoolBlock* next = block->m_nextAll;
        dropBlock(block);
        block = next;
    }
    m_firstBlock = nullptr;
    m_currentBlock = nullptr;
}

void* CPObjectPoolBase::allocateFromHeap() {
    void* element = ::operator new(m_elementSize, std::nothrow);
    if (element == nullptr) return nullptr;
    const uint16_t mark = 0;  // block elements start behind the record pointer, never at offset 0
    std::memcpy(static_cast<char*>(element) + m_objectSize, &mark, sizeof mark);
    return element;
}

// Holds only for memory laid out with this pool's m_objectSize, since the offset is looked for
// there.
bool CPObjectPoolBase::isHeapElement(const void* element) const {
    uint16_t offset;
    std::memcpy(&offset, static_cast<const char*>(element) + m_objectSize, sizeof offset);
    return offset == 0;
}

void CPObjectPoolBase::releaseAnywhere(void* element) {
    if (isHeapElement(element)) {
        ::operator delete(element);
    } else {
        release(element);
    }
}

void CPObjectPoolBase::unlinkFree(CPObjectPoolBlock* block) {
    if (block->m_prevFree != nullptr) block->m_prevFree->m_nextFree = block->m_nextFree;
    if (block->m_nextFree != nullptr) block->m_nextFree->m_prevFree = block->m_prevFree;
    if (m_currentBlock == block) m_currentBlock = block->m_nextFree;
    block->m_nextFree = block->m_prevFree = nullptr;
}

void CPObjectPoolBase::unlinkAll(CPObjectPoolBlock* block) {
    if (block->m_prevAll != nullptr) block->m_prevAll->m_nextAll = block->m_nextAll;
    if (block->m_nextAll != nullptr) block->m_nextAll->m_prevAll = block->m_prevAll;
    if (m_firstBlock == block) m_firstBlock = block->m_nextAll;
    block->m_nextAll = block->m_prevAll = nullptr;
}

// Leaves the list links alone: callers unlink the block first or clear both heads afterwards.
void CPObjectPoolBase::dropBlock(CPObjectPoolBlock* block) {
    block->freeMemory();
    delete block;
    --m_blockCount;
}

}  // namespace base
