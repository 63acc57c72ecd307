/*
 * Hands out memory blocks by key, with the bookkeeping in the heap pool and only the making and
 * deleting of a block replaced by the virtual pool. alloc and releaseAll reach newBlock and
 * deleteBlock through virtual calls, so a block goes back to the source it came from. One virtual
 * pool is shared by the process.
 */
#include "data/mem_pool.h"

#include "base/memory/mapped_block.h"

#include <new>
#include <vector>

namespace data {

namespace {

CPMemPoolVirt* g_memPoolVirt = nullptr;

}  // namespace

CPMemPoolHeap::CPMemPoolHeap() : m_blocks(10) {}

CPMemPoolHeap::~CPMemPoolHeap() { releaseAll(); }

void CPMemPoolHeap::releaseAll() {
    // The pointers are gathered first, so that both containers are empty before a block is deleted
    // and a second call finds nothing.
    std::vector<SPMemBlock*> blocks;
    for (base::CPPosition pos = m_blocks.getStartPosition(); !pos.isNull();) {
        std::uint32_t key = 0;
        SPMemBlock* block = nullptr;
        m_blocks.getNextAssoc(pos, key, block);
        blocks.push_back(block);
    }
    m_blocks.removeAll();
    blocks.insert(blocks.end(), m_replaced.begin(), m_replaced.end());
    m_replaced.clear();
    for (SPMemBlock* block : blocks) deleteBlock(block);
}

void* CPMemPoolHeap::get(std::uint32_t key) {
    SPMemBlock* block = nullptr;
    return m_blocks.lookup(key, block) && block ? block->address : nullptr;
}

void* CPMemPoolHeap::alloc(std::uint32_t key, int size) {
    // The new block is made before the old one is touched: when it fails, the key keeps its block.
    SPMemBlock* block = newBlock(size);
    if (!block) return nullptr;
    block->inUse = 1;
    // A second block under a key that holds one replaces it. The old block
    // may still be in use by whoever asked for it, so it lives on until the
    // pool goes.
    SPMemBlock* previous = nullptr;
    if (m_blocks.lookup(key, previous) && previous) m_replaced.push_back(previous);
    m_blocks.setAt(key, block);
    return block->address;
}

int CPMemPoolHeap::free(std::uint32_t key) {
    SPMemBlock* block = nullptr;
    if (!m_blocks.lookup(key, block) || !block) return 0;
    // Only the current block goes; blocks that alloc replaced under this key stay until
    // releaseAll.
    m_blocks.removeKey(key);
    deleteBlock(block);
    return 1;
}

SPMemBlock* CPMemPoolHeap::newBlock(int size) {
    if (size <= 0) return nullptr;
    auto* address = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    if (!address) return nullptr;
    // The in-use flag starts at 0, and alloc sets it once it has the block.
    return new SPMemBlock{0, address, size};
}

int CPMemPoolHeap::deleteBlock(SPMemBlock* block) {
    delete[] static_cast<std::uint8_t*>(block->address);
    delete block;
    return 1;
}

// This must run here: in the base destructor the virtual call would reach the heap pool's
// deleteBlock, and delete[] would get a mapped address.
CPMemPoolVirt::~CPMemPoolVirt() { releaseAll(); }

SPMemBlock* CPMemPoolVirt::newBlock(int size) {
    if (size <= 0) return nullptr;
    void* address = base::allocMappedBlock(static_cast<std::uint32_t>(size));
    if (!address) return nullptr;
    return new SPMemBlock{0, address, size};
}

int CPMemPoolVirt::deleteBlock(SPMemBlock* block) {
    base::freeMappedBlock(block->address);
    delete block;
    return 1;
}

CPMemPoolVirt* getMemPoolVirt() {
    if (!g_memPoolVirt) g_memPoolVirt = new CPMemPoolVirt();
    return g_memPoolVirt;
}

void releaseMemPoolVirt() {
    delete g_memPoolVirt;
    // With the pointer cleared, the next getMemPoolVirt makes a new, empty pool.
    g_memPoolVirt = nullptr;
}

}  // namespace data
