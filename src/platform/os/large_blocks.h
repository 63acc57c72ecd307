#pragma once

// Room for large models that are built in memory and walked over and over:
// a request of a few megabytes and more is served from memory that the
// system may back with large pages, so that filling it takes a fault for
// every two megabytes instead of one for every four kilobytes, and walking it
// misses the address cache less. Smaller requests go to the general heap.

#include <memory_resource>

namespace platform {

/// The process's resource for large blocks; thread-safe, never destroyed.
std::pmr::memory_resource* largeBlocks();

/// Gives the blocks that the resource keeps for the next model back to the
/// system. A stage that has done with its model calls this when the next
/// stage does not build one of the same sizes: a table that grew by doubling
/// leaves blocks that no request will ask for again, and those kept stay
/// resident beside everything the next stage makes.
void returnKeptLargeBlocks();

}  // namespace platform
