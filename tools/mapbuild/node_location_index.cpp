/*
 * Stores node positions by id in blocks kept in ascending order, and answers lookups from memory
 * or from a working file. `set` gets its block from `blockFor`, which sends the last block to the
 * file when a higher one starts; `get_noexcept` finds the block through `findBlock` and reads
 * filed ones through a small cache. `blocks_`, `numbers_` and `slotOfNumber_` describe the same
 * order and have to change together. Without a file the same paths work on memory alone.
 */
#include "node_location_index.h"

#include <osmium/index/index.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

namespace mapbuild {
namespace {

// The listing's size rounded up to a multiple of 8, so that the positions after it start aligned:
// 3 offsets take 6 bytes and are padded to 8, 5 take 10 and are padded to 16. Writing and reading
// both rely on this figure to find the positions.
std::size_t listingOffsetBytes(std::size_t count) { return (count * sizeof(std::uint16_t) + 7) / 8 * 8; }

/// Reads all of `length` bytes at `at`; false when the file gives less.
bool readAt(int fd, void* bytes, std::size_t length, std::uint64_t at) {
    auto* to = static_cast<std::byte*>(bytes);
    while (length > 0) {
        // A read may give fewer bytes than asked for, so the loop goes on from where it stopped;
        // one interrupted by a signal is repeated. Zero means the end of the file and counts as
        // failure.
        const ssize_t n = ::pread(fd, to, length, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n, at += static_cast<std::uint64_t>(n), length -= static_cast<std::size_t>(n);
    }
    return true;
}

/// Writes all of `bytes` at `at`; false when the file takes less (a full disk).
bool writeAt(int fd, const void* bytes, std::size_t length, std::uint64_t at) {
    const auto* from = static_cast<const std::byte*>(bytes);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, from, length, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n, at += static_cast<std::uint64_t>(n), length -= static_cast<std::size_t>(n);
    }
    return true;
}

/// The place of the first of `count` ascending offsets that is not below
/// `offset`. The search takes no branch on what it reads: the ways' lookups
/// scatter over the blocks, and a branch that the processor guessed wrong
/// at each step would cost more than the steps themselves.
std::size_t firstNotBelow(const std::uint16_t* offsets, std::size_t count, std::uint16_t offset) {
    // The last line reads `*base`, which an empty list does not have.
    if (count == 0) return 0;
    const std::uint16_t* base = offsets;
    while (count > 1) {
        const std::size_t half = count / 2;
        // Moves up by `half` or by nothing. For 9 in {2, 5, 9, 12}: 9 at place 2 is not below, so
        // the base stays; 5 at place 1 is below, so it moves to 1; the final comparison adds one
        // and gives 2. When all offsets are below, the result is `count`, which callers must test
        // before they read.
        base += static_cast<std::size_t>(base[half] < offset) * half;
        count -= half;
    }
    return static_cast<std::size_t>(base - offsets) + static_cast<std::size_t>(*base < offset);
}

}  // namespace

CPNodeLocationIndex::CPNodeLocationIndex(const std::filesystem::path& folder) {
    std::string pattern = (folder / "node-positions-XXXXXX").string();
    // `mkstemp` writes the chosen name into `pattern`, which is then the name to unlink. On
    // failure `fd_` is negative, and `blockFor` files nothing.
    fd_ = ::mkstemp(pattern.data());
    // Nameless from the start: nothing is left behind when the build stops.
    if (fd_ >= 0 && ::unlink(pattern.c_str()) != 0) closeFile();
}

CPNodeLocationIndex::~CPNodeLocationIndex() { closeFile(); }

// Can be called again at no harm, since `fd_` is reset. Closing the descriptor also gives up the
// unlinked file's space.
void CPNodeLocationIndex::closeFile() noexcept {
    std::vector<SPCachedBlock>().swap(cache_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t CPNodeLocationIndex::filedLength(const Block& block) {
    const std::size_t count = block.filedCount;
    return (block.filedDense ? 0 : listingOffsetBytes(count)) + count * sizeof(osmium::Location);
}

// The pointer holds only until the next call, which may reuse the slot. A block's place in the
// file is the cache key: `fileEnd_` only grows until `clear`, which empties the cache as well, so
// a key never comes to mean other bytes.
const std::byte* CPNodeLocationIndex::filedBytes(const Block& block) const noexcept {
    if (lastCached_ < cache_.size() && cache_[lastCached_].filedAt == block.filedAt) {
        cache_[lastCached_].lastUse = ++uses_;
        return cache_[lastCached_].bytes.data();
    }
    std::size_t victim = 0;
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].filedAt == block.filedAt) {
            lastCached_ = i;
            cache_[i].lastUse = ++uses_;
            return cache_[i].bytes.data();
        }
        // Remembers the slot used longest ago, for when the block is not found and all slots are
        // taken.
        if (cache_[i].lastUse < cache_[victim].lastUse) victim = i;
    }
    try {
        if (cache_.size() < kCachedBlocks) {
            cache_.emplace_back();
            victim = cache_.size() - 1;
        }
        SPCachedBlock& slot = cache_[victim];
        const std::size_t length = filedLength(block);
        // The slot is marked as holding nothing before its bytes change, so a failed read cannot
        // leave it passing for its former block.
        slot.filedAt = Block::kInMemory;
        slot.bytes.resize(length);
        if (!readAt(fd_, slot.bytes.data(), length, block.filedAt)) return nullptr;
        slot.filedAt = block.filedAt;
        slot.lastUse = ++uses_;
        lastCached_ = victim;
        return slot.bytes.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CPNodeLocationIndex::file(Block& block) {
    const bool dense = !block.dense.empty();
    const std::size_t count = dense ? kBlockSize : block.offsets.size();
    if (count == 0) return;
    const std::size_t offsetBytes = dense ? 0 : listingOffsetBytes(count);
    const std::size_t length = offsetBytes + count * sizeof(osmium::Location);
    // A block that cannot be written, or then mapped, stays where it is; the
    // next one is written over what it left.
    const std::uint64_t at = fileEnd_;
    // The listing's padding is not written, only skipped, as the positions go to `offsetBytes`
    // past the start.
    const bool written =
        dense ? writeAt(fd_, block.dense.data(), length, at)
              : writeAt(fd_, block.offsets.data(), count * sizeof(std::uint16_t), at) &&
                    writeAt(fd_, block.values.data(), count * sizeof(osmium::Location), at + offsetBytes);
    if (!written) return;
    fileEnd_ += length;
    // The block's own lists are released only after the whole write has succeeded. From then on
    // `filedCount` and `filedDense` are what tells its length and form.
    block.filedAt = at;
    block.filedCount = static_cast<std::uint32_t>(count);
    block.filedDense = dense;
    std::vector<std::uint16_t>().swap(block.offsets);
    std::vector<osmium::Location>().swap(block.values);
    std::vector<osmium::Location>().swap(block.dense);
    ++filed_;
}

// The block's old place in the file is not used again. The block then stays in memory until
// `clear`, because `blockFor` files only the last block, when a higher one is started.
void CPNodeLocationIndex::unfile(Block& block) {
    const std::size_t count = block.filedCount;
    const std::size_t offsetBytes = block.filedDense ? 0 : listingOffsetBytes(count);
    bool read = false;
    if (block.filedDense) {
        block.dense.resize(count);
        read = readAt(fd_, block.dense.data(), count * sizeof(osmium::Location), block.filedAt);
    } else {
        block.offsets.resize(count);
        block.values.resize(count);
        read = readAt(fd_, block.offsets.data(), count * sizeof(std::uint16_t), block.filedAt) &&
               readAt(fd_, block.values.data(), count * sizeof(osmium::Location), block.filedAt + offsetBytes);
    }
    // `filedAt` is still set here, so after the throw the block counts as filed, as before, and no
    // half-read list is left in it.
    if (!read) {
        std::vector<std::uint16_t>().swap(block.offsets);
        std::vector<osmium::Location>().swap(block.values);
        std::vector<osmium::Location>().swap(block.dense);
        throw std::runtime_error("the node positions kept in the working folder could not be read back");
    }
    block.filedAt = Block::kInMemory;
    --filed_;
}

osmium::Location CPNodeLocationIndex::getFiled(const Block& block, std::uint16_t offset) const noexcept {
    const std::byte* bytes = filedBytes(block);
    if (!bytes) {
        readBackFailed_ = true;
        return osmium::Location();
    }
    const std::size_t count = block.filedCount;
    osmium::Location value;
    if (block.filedDense) {
        // An id absent from the array has an undefined position stored in its place, so it needs
        // no test of its own.
        std::memcpy(&value, bytes + offset * sizeof(osmium::Location), sizeof value);
        return value;
    }
    const auto* offsets = reinterpret_cast<const std::uint16_t*>(bytes);
    const std::size_t at = firstNotBelow(offsets, count, offset);
    // The search gives the place where the offset would stand, so both the end and a different
    // offset mean that the id was not set.
    if (at == count || offsets[at] != offset) return osmium::Location();
    std::memcpy(&value, bytes + listingOffsetBytes(count) + at * sizeof(osmium::Location), sizeof value);
    return value;
}

// Finds or makes the block with this number. The reference holds only until the next block is
// added, which may move them all.
CPNodeLocationIndex::Block& CPNodeLocationIndex::blockFor(std::uint64_t number) {
    if (last_ < blocks_.size() && blocks_[last_].number == number) return blocks_[last_];
    if (blocks_.empty() || blocks_.back().number < number) {
        // The block filled before is done with in sorted input: it gives
        // back what its lists grew beyond their size.
        // With a file, it goes there.
        if (!blocks_.empty() && fd_ >= 0) {
            file(blocks_.back());
        } else if (!blocks_.empty()) {
            blocks_.back().offsets.shrink_to_fit();
            blocks_.back().values.shrink_to_fit();
        }
        blocks_.push_back({number, {}, {}, {}});
        numbers_.push_back(number);
        last_ = blocks_.size() - 1;
        noteSlots(last_);
        return blocks_.back();
    }
    // A lower number than the last one: the block exists or is inserted in its place, at the same
    // index in both vectors. The last number is not below this one, so the search does not reach
    // the end.
    const auto at = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    last_ = static_cast<std::size_t>(at - numbers_.begin());
    if (at != numbers_.end() && *at == number) return blocks_[last_];
    numbers_.insert(at, number);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(last_), Block{number, {}, {}, {}});
    // The blocks after it moved up by one: no more work than the moving.
    noteSlots(last_);
    return blocks_[last_];
}

// Needed after each insertion, since every later block has moved: one inserted at place 3 makes
// the entries from place 3 on out of date.
void CPNodeLocationIndex::noteSlots(std::size_t first) {
    for (std::size_t i = first; i < blocks_.size(); ++i) {
        const std::uint64_t number = blocks_[i].number;
        // Numbers ascend, so the blocks after this one are beyond the table too.
        if (number >= kDirectNumbers) break;
        if (number >= slotOfNumber_.size()) slotOfNumber_.resize(number + 1, 0);
        // Stored one higher so that 0, which `resize` fills in, can mean no block.
        slotOfNumber_[number] = static_cast<std::uint32_t>(i + 1);
    }
}

const CPNodeLocationIndex::Block* CPNodeLocationIndex::findBlock(std::uint64_t number) const noexcept {
    if (number < kDirectNumbers) {
        const std::uint32_t slot = number < slotOfNumber_.size() ? slotOfNumber_[number] : 0;
        return slot ? &blocks_[slot - 1] : nullptr;
    }
    const std::size_t count = numbers_.size();
    // Tries the block found last and the one after it before searching all the numbers.
    for (const std::size_t near : {lastFound_, lastFound_ + 1})
        if (near < count && numbers_[near] == number) {
            lastFound_ = near;
            return &blocks_[near];
        }
    const auto at = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (at == numbers_.end() || *at != number) return nullptr;
    lastFound_ = static_cast<std::size_t>(at - numbers_.begin());
    return &blocks_[lastFound_];
}

// Ids that the listing lacks keep the undefined position the array is filled with; `set` and the
// lookups recognise them by it.
void CPNodeLocationIndex::makeDense(Block& block) {
    block.dense.assign(kBlockSize, osmium::Location());
    for (std::size_t i = 0; i < block.offsets.size(); ++i) block.dense[block.offsets[i]] = block.values[i];
    std::vector<std::uint16_t>().swap(block.offsets);
    std::vector<osmium::Location>().swap(block.values);
}

void CPNodeLocationIndex::set(osmium::unsigned_object_id_type id, osmium::Location value) {
    Block& block = blockFor(id >> kBlockBits);
    // A filed block's lists are empty, so it must be read back before the tests below, which would
    // take it for a new one.
    if (block.filedAt != Block::kInMemory) unfile(block);
    // The low 16 bits: id 65,541 is offset 5 in block 1.
    const auto offset = static_cast<std::uint16_t>(id & (kBlockSize - 1));
    if (!block.dense.empty()) {
        // Only a position that was undefined raises the count; replacing one leaves `size` as it
        // was.
        if (!block.dense[offset].is_defined()) ++count_;
        block.dense[offset] = value;
        return;
    }
    if (block.offsets.empty() || block.offsets.back() < offset) {
        block.offsets.push_back(offset);
        block.values.push_back(value);
        ++count_;
    } else {
        // The last offset is not below this one, so `at` points at an entry and can be read.
        const auto at = std::lower_bound(block.offsets.begin(), block.offsets.end(), offset);
        // Taken before the insertion, which invalidates `at`; the position has to go in at the
        // same index as its offset.
        const auto index = at - block.offsets.begin();
        if (*at == offset) {
            block.values[static_cast<std::size_t>(index)] = value;
            return;
        }
        block.offsets.insert(at, offset);
        block.values.insert(block.values.begin() + index, value);
        ++count_;
    }
    // The limit works out at 52,428 ids, where either form takes about 512 KB.
    if (block.offsets.size() >= kDenseFrom) makeDense(block);
}

osmium::Location CPNodeLocationIndex::get_noexcept(osmium::unsigned_object_id_type id) const noexcept {
    const Block* block = findBlock(id >> kBlockBits);
    if (!block) return osmium::Location();
    const auto offset = static_cast<std::uint16_t>(id & (kBlockSize - 1));
    // Must come before the tests on the lists, which are empty for a filed block.
    if (block->filedAt != Block::kInMemory) return getFiled(*block, offset);
    if (!block->dense.empty()) return block->dense[offset];
    const std::size_t count = block->offsets.size();
    const std::size_t at = firstNotBelow(block->offsets.data(), count, offset);
    if (at == count || block->offsets[at] != offset) return osmium::Location();
    return block->values[at];
}

osmium::Location CPNodeLocationIndex::get(osmium::unsigned_object_id_type id) const {
    const osmium::Location at = get_noexcept(id);
    // A block that could not be read back ends here too; `readBackFailed` tells that case from an
    // id never set.
    if (!at.is_defined()) throw osmium::not_found{id};
    return at;
}

// Counts capacity rather than size, so room that the vectors have reserved but not filled is
// included. The cached copies of filed blocks are not.
std::size_t CPNodeLocationIndex::used_memory() const {
    std::size_t bytes = blocks_.capacity() * sizeof(Block) + numbers_.capacity() * sizeof(std::uint64_t) +
                        slotOfNumber_.capacity() * sizeof(std::uint32_t);
    for (const Block& b : blocks_)
        bytes += b.offsets.capacity() * sizeof(std::uint16_t) +
                 (b.values.capacity() + b.dense.capacity()) * sizeof(osmium::Location);
    return bytes;
}

void CPNodeLocationIndex::clear() {
    // Swapping with an empty vector gives the memory back, which `clear` on the vector need not
    // do.
    std::vector<Block>().swap(blocks_);
    std::vector<std::uint64_t>().swap(numbers_);
    std::vector<std::uint32_t>().swap(slotOfNumber_);
    last_ = 0;
    lastFound_ = 0;
    count_ = 0;
    // File places start again at 0, so an old cached copy would be taken for a new block filed at
    // the same place.
    std::vector<SPCachedBlock>().swap(cache_);
    lastCached_ = 0;
    // If the file cannot be emptied it is given up, and the index goes on in memory alone.
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) closeFile();
    fileEnd_ = 0;
    filed_ = 0;
}

}  // namespace mapbuild
