#include "manager/writers/object_slots.h"

#include "platform/os/large_blocks.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace manager {

namespace {

/// Blocks of a size double from a few kilobytes up to a few megabytes: a
/// small model takes little, a country's needs few blocks, and those come
/// from the room for large models.
constexpr std::size_t kFirstBlock = 4096;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;

/// The slots of one size: the freed ones in a list threaded through their
/// first word, then the rest of the newest block, never handed out yet.
struct SPSlotSize {
    void* freed = nullptr;
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    std::vector<std::pair<std::byte*, std::size_t>> blocks;
    std::size_t live = 0;
};

struct SPSlotRoom {
    std::mutex mutex;
    std::array<SPSlotSize, CPObjectSlots::kLargestSlot / CPObjectSlots::kStep> sizes;
};

// Never destroyed: an object may be given back after the statics have gone.
SPSlotRoom& slotRoom() {
    static SPSlotRoom* const room = new SPSlotRoom;
    return *room;
}

bool pooled(std::size_t bytes) { return bytes != 0 && bytes <= CPObjectSlots::kLargestSlot; }

std::size_t sizeIndex(std::size_t bytes) { return (bytes + CPObjectSlots::kStep - 1) / CPObjectSlots::kStep - 1; }

void addBlock(SPSlotSize& size, std::size_t slot) {
    const std::size_t bytes =
        size.blocks.empty() ? std::max(kFirstBlock, slot) : std::min(kLargestBlock, 2 * size.blocks.back().second);
    size.blocks.reserve(size.blocks.size() + 1);
    auto* block = static_cast<std::byte*>(platform::largeBlocks()->allocate(bytes, CPObjectSlots::kStep));
    size.blocks.emplace_back(block, bytes);
    size.next = block;
    size.end = block + bytes / slot * slot;
}

}  // namespace

void* CPObjectSlots::allocate(std::size_t bytes) {
    if (!pooled(bytes)) return ::operator new(bytes);
    const std::size_t index = sizeIndex(bytes), slot = (index + 1) * kStep;
    SPSlotRoom& room = slotRoom();
    const std::lock_guard lock(room.mutex);
    SPSlotSize& size = room.sizes[index];
    void* at = size.freed;
    if (at) {
        size.freed = *static_cast<void**>(at);
    } else {
        if (static_cast<std::size_t>(size.end - size.next) < slot) addBlock(size, slot);
        at = size.next;
        size.next += slot;
    }
    ++size.live;
    return at;
}

void CPObjectSlots::deallocate(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (!pooled(bytes)) {
        ::operator delete(p);
        return;
    }
    SPSlotRoom& room = slotRoom();
    const std::lock_guard lock(room.mutex);
    SPSlotSize& size = room.sizes[sizeIndex(bytes)];
    *static_cast<void**>(p) = size.freed;
    size.freed = p;
    if (--size.live > 0) return;
    for (const auto& [block, length] : size.blocks) platform::largeBlocks()->deallocate(block, length, kStep);
    decltype(size.blocks)().swap(size.blocks);
    size.freed = nullptr;
    size.next = size.end = nullptr;
}

std::size_t CPObjectSlots::liveObjects(std::size_t bytes) {
    if (!pooled(bytes)) return 0;
    SPSlotRoom& room = slotRoom();
    const std::lock_guard lock(room.mutex);
    return room.sizes[sizeIndex(bytes)].live;
}

std::size_t CPObjectSlots::blockBytes(std::size_t bytes) {
    if (!pooled(bytes)) return 0;
    SPSlotRoom& room = slotRoom();
    const std::lock_guard lock(room.mutex);
    std::size_t total = 0;
    for (const auto& block : room.sizes[sizeIndex(bytes)].blocks) total += block.second;
    return total;
}

}  // namespace manager
