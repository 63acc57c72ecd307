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

}  // namespace platform
