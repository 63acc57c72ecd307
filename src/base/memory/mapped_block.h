#pragma once

// Large blocks that should not weigh on the heap: mappings backed by the
// system's paging memory or, on request, by a swap file in a chosen folder.
// Each is found again by its base address. Also the raw allocation routines
// of element arrays and a list of reserved address-space regions.

#include <cstdint>

namespace base {

/// A new read-write block of `size` bytes, or null (size 0, or the mapping failed).
void* allocMappedBlock(std::uint32_t size);
/// 1 when the block was released or the address is null, 0 for an address that is no mapped block.
int freeMappedBlock(void* base);
int isMappedBlock(const void* base);

/// The folder of the swap files; none means the root folder "\".
void setSwapFileDirectory(const char16_t* folder);
void freeSwapFileDirectory();
/// A new block backed by the file "swp1.tmp" of the swap folder, or null. The
/// file is held unshared while the block lives, so a second block in the same
/// folder fails; it stays on disk when the block is freed.
void* allocSwapFileBlock(std::uint32_t size);
int freeSwapFileBlock(void* base);
int isSwapFileBlock(const void* base);

/// Plain allocation; null for a size of 0 or less, or when memory is exhausted.
void* allocBytes(std::int64_t size);
/// Ignores null.
void freeBytes(void* block);
void* allocQWordArray(std::int64_t count);
void* allocDWordArray(std::int64_t count);
void freeElementArray(void* block);
/// A block for the new count holding the first `keep` elements of the old one, which is released.
void* reallocQWordArray(std::int64_t count, void* block, std::int64_t keep);
void* reallocDWordArray(std::int64_t count, void* block, std::int64_t keep);
/// Null for a count of 0 or less, else `count` 8-byte elements set to 0.
void* allocZeroedQWordArray(std::int64_t count);

/// Reserves one region of the allocation granularity (64 KB) and keeps it in the list.
void reserveBlock();
/// Releases every reserved region and empties the list.
void releaseReservedBlocks();
/// The regions in the list.
int reservedBlockCount();

}  // namespace base
