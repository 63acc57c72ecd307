#include "base/memory/block_memory.h"

#include <malloc.h>

#include <cstdlib>

namespace base {
namespace {

void* heapAllocate(size_t size) { return std::malloc(size); }
void heapRelease(void* block) { std::free(block); }

BlockAllocator& installed() {
    static BlockAllocator allocator{&heapAllocate, &heapRelease};
    return allocator;
}

}  // namespace

void* allocateBlockMemory(size_t size) { return size == 0 ? nullptr : installed().allocate(size); }

int freeBlockMemory(void* block) {
    if (block != nullptr) installed().release(block);
    return 0;
}

int canAllocate(size_t) { return 0; }

BlockAllocator setBlockAllocator(BlockAllocator allocator) {
    const BlockAllocator previous = installed();
    installed() = allocator;
    return previous;
}

BlockAllocator heapBlockAllocator() { return {&heapAllocate, &heapRelease}; }

void returnFreeHeapPages() { malloc_trim(0); }

}  // namespace base
