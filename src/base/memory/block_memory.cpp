/*
 * Forwards block requests to one replaceable pair of functions held in a function-local static,
 * and tells the system which pages it may take back or make large. The page functions round
 * inward, so that bytes outside the given range are never affected. A range without a whole page
 * in it is left alone.
 */
#include "base/memory/block_memory.h"

#include "platform/os/large_blocks.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace base {
namespace {

constexpr long kTrimFromBytes = 128L << 20;

void* heapAllocate(size_t size) { return std::malloc(size); }
void heapRelease(void* block) { std::free(block); }

BlockAllocator& installed() {
    static BlockAllocator allocator{&heapAllocate, &heapRelease};
    return allocator;
}

}  // namespace

void* allocateBlockMemory(size_t size) { return size == 0 ? nullptr : installed().allocate(size); }

int freeBlockMemory(void* block) {
    // The pair installed now releases the block, whichever pair made it, so a swap while blocks
    // are out needs two compatible pairs.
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

void returnFreeHeapPages() {
    rusage usage{};
    // ru_maxrss is the peak in kilobytes, not the present size: once 131072 has been reached,
    // every later call trims.
    if (::getrusage(RUSAGE_SELF, &usage) == 0 && usage.ru_maxrss * 1024L < kTrimFromBytes) return;
    malloc_trim(0);
    platform::returnKeptLargeBlocks();
}

void returnPagesOf(void* data, size_t bytes) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // With 4096-byte pages, 10000 bytes at address 5000 give first 8192 and last 12288: one page
    // goes back, and the partial pages at both ends stay.
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + bytes) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void adviseLargePages(void* data, size_t bytes) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t last = (begin + bytes) / kLargePage * kLargePage;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace base
