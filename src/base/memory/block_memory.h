#pragma once

// Where the pools get their blocks: the process heap, through one replaceable pair of functions so that a test
// can make memory run out at a chosen moment.

#include <cstddef>

namespace base {

/// size bytes from the process heap, suitably aligned for any object; null when none is available or size is 0.
void* allocateBlockMemory(size_t size);
/// Gives a block of allocateBlockMemory back; null is ignored. Returns 0.
int freeBlockMemory(void* block);

/// Asked before a pool block of that many bytes is taken; a negative answer refuses it. Always 0 (allowed).
int canAllocate(size_t size);

/// The functions behind allocateBlockMemory and freeBlockMemory. Both must be set; the default is malloc and free.
struct BlockAllocator {
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};

/// Installs an allocator and returns the one it replaces.
BlockAllocator setBlockAllocator(BlockAllocator allocator);
/// The allocator installed at start.
BlockAllocator heapBlockAllocator();

/// Gives the whole free pages of the process heap back to the system, and
/// with them the large blocks kept for the next model. The heap keeps what a
/// stage of a large job frees, in holes between the blocks still in use, and
/// would hold it resident while the next stage grows; the kept blocks, of the
/// sizes that the stage's tables grew through, would stand beside it too. A
/// process that has never held 128 MB resident is left as it is: its heap
/// has little to give back, and the next stage would fault the pages in
/// again at once, which costs more than the trim saves.
void returnFreeHeapPages();

/// Gives back the pages that lie wholly inside [data, data + bytes) of a
/// block still in use, whose bytes there its owner has done with: a large
/// array read once from front to back need not stay resident behind the
/// reader. Those bytes read as zeros afterwards.
void returnPagesOf(void* data, size_t bytes);

/// Offers the whole large pages (2 MB) that lie inside [data, data + bytes)
/// to the system's large pages: a block of many megabytes that is walked at
/// random then misses the address cache far less. Only a hint, for a block
/// that its owner fills and keeps: a page touched at all is then resident
/// whole.
void adviseLargePages(void* data, size_t bytes);

}  // namespace base
