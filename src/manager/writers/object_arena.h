#pragma once

// Objects of one class made one after another into blocks that the arena
// owns: no allocation of its own for each object, neighbours in making order
// are neighbours in memory, and an object keeps its address until the arena
// goes. Objects are never given back one by one; the arena destroys them all,
// in the order they were made, when it is destroyed. A writer that drops an
// object from its model simply stops referring to it. Large blocks come from
// the room for large models.

#include "base/result.h"
#include "platform/os/file.h"
#include "platform/os/large_blocks.h"
#include "platform/os/mapping.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace manager {

template <class T>
class CPObjectArena {
public:
    CPObjectArena() = default;
    CPObjectArena(const CPObjectArena&) = delete;
    CPObjectArena& operator=(const CPObjectArena&) = delete;
    ~CPObjectArena() { clear(); }

    /// A new object built from the arguments.
    template <class... ARGS>
    T* make(ARGS&&... args) {
        if (blocks_.empty() || used_ == blocks_.back().capacity) addBlock();
        Block& block = blocks_.back();
        T* object = ::new (static_cast<void*>(block.slots + used_)) T(std::forward<ARGS>(args)...);
        ++used_;
        ++count_;
        return object;
    }
    /// Objects made and not yet destroyed.
    std::size_t size() const { return count_; }
    /// Destroys every object and gives the blocks back.
    void clear() {
        // Every object here is a T itself, never of a class derived from it:
        // its own destructor is called without asking the object, so that
        // one with nothing to do is not read back from memory to be told so.
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const std::size_t n = b + 1 == blocks_.size() ? used_ : blocks_[b].capacity;
            for (std::size_t i = 0; i < n; ++i) std::launder(reinterpret_cast<T*>(blocks_[b].slots + i))->T::~T();
        }
        for (const Block& block : blocks_)
            room()->deallocate(block.slots, block.capacity * sizeof(Slot), alignof(Slot));
        blocks_.clear();
        used_ = 0;
        count_ = 0;
    }

private:
    struct alignas(T) Slot {
        std::byte bytes[sizeof(T)];
    };
    struct Block {
        Slot* slots;
        std::size_t capacity;
    };
    static std::pmr::memory_resource* room() { return platform::largeBlocks(); }
    /// Blocks double from a few kilobytes up to a few megabytes: a small model
    /// takes little, a large one needs few blocks.
    static constexpr std::size_t kFirstBlock = std::max<std::size_t>(8, 4096 / sizeof(T));
    static constexpr std::size_t kLargestBlock = std::max<std::size_t>(kFirstBlock, (4u << 20) / sizeof(T));

    void addBlock() {
        const std::size_t capacity =
            blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * blocks_.back().capacity);
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back({static_cast<Slot*>(room()->allocate(capacity * sizeof(Slot), alignof(Slot))), capacity});
        used_ = 0;
    }

    std::vector<Block> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::size_t count_ = 0;
};

/// Bytes of many small records side by side in blocks that the arena owns:
/// no allocation of their own, no header beside each, and every piece stays
/// in place until the arena goes. Pieces are never given back one by one.
///
/// A country's map packs some hundred megabytes here, written once and read
/// a few times over, a region's worth at a time. Such an arena may keep its
/// large blocks in a spill file: each block is a shared mapping of its piece
/// of the file, its pages leave the process's memory once it is full, and
/// `dropResident` lets go of those read back since. The pieces keep their
/// addresses throughout.
class CPByteArena {
public:
    CPByteArena() = default;
    CPByteArena(const CPByteArena&) = delete;
    CPByteArena& operator=(const CPByteArena&) = delete;
    ~CPByteArena() { clear(); }

    /// Keeps the large blocks made from now on in a new file at `path`. The
    /// file's name is removed at once, so that no way out of the program
    /// leaves it behind; its room goes back when the arena is cleared. A
    /// block that the disk has no room for stays in memory, as does every
    /// block when the file cannot be made (the answer then).
    base::HRESULT spillTo(std::u16string_view path);
    bool spills() const { return spill_.isOpen(); }
    /// Lets the pages of the spilled blocks go from memory; they are read
    /// back from the file where they are used again.
    void dropResident();

    /// Room for `n` bytes, not aligned.
    std::uint8_t* allocate(std::size_t n) {
        if (blocks_.empty() || blocks_.back().capacity - used_ < n) addBlock(n);
        std::uint8_t* at = blocks_.back().bytes + used_;
        used_ += n;
        handedOut_ += n;
        return at;
    }
    /// A copy of the bytes that stays in place.
    const std::uint8_t* keep(const std::uint8_t* bytes, std::size_t n) {
        std::uint8_t* at = allocate(n);
        if (n) std::memcpy(at, bytes, n);
        return at;
    }
    /// The bytes handed out so far.
    std::size_t size() const { return handedOut_; }
    void clear();

private:
    struct Block {
        std::uint8_t* bytes;
        std::size_t capacity;
        bool spilled = false;
    };
    static std::pmr::memory_resource* room() { return platform::largeBlocks(); }
    /// Blocks double from a few kilobytes up to a few megabytes; a larger
    /// piece takes a block of its own size. Only blocks of the largest size
    /// and more are spilled: a small model never touches the disk.
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kLargestBlock = 4u << 20;

    void addBlock(std::size_t atLeast);
    /// A block of the spill file, or none when the file has no room for it.
    std::uint8_t* spilledBlock(std::size_t capacity);

    std::vector<Block> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::size_t handedOut_ = 0;
    platform::File spill_;
    std::uint64_t spillLength_ = 0;
    std::vector<platform::MappedView> views_;
};

}  // namespace manager
