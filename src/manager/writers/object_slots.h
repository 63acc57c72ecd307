#pragma once

// The room of the write model's objects. A country's model holds millions of
// small objects, and the general heap puts a header beside each and rounds
// it up besides: here objects of one size stand side by side in blocks kept
// for that size, with nothing between them. A freed slot goes to the next
// object of its size; once no object of a size is left, that size's blocks
// go back. Objects larger than any slot come from the general heap.
// Thread-safe: models may be built on several threads at once.

#include <cstddef>

namespace manager {

class CPObjectSlots {
public:
    /// Slots come in steps of this many bytes, which is also their alignment
    /// in a block: an object of a larger alignment has a size that is a
    /// multiple of it, and takes slots of that size, which keep it.
    static constexpr std::size_t kStep = 8;
    static constexpr std::size_t kLargestSlot = 256;

    /// Room for an object of `bytes`; std::bad_alloc when there is none.
    static void* allocate(std::size_t bytes);
    /// Gives back room that `allocate` gave for the same number of bytes.
    static void deallocate(void* p, std::size_t bytes) noexcept;
    /// Objects of a size that are alive, and the bytes of that size's blocks.
    static std::size_t liveObjects(std::size_t bytes);
    static std::size_t blockBytes(std::size_t bytes);
};

}  // namespace manager
