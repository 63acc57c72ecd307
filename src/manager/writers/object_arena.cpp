#include "manager/writers/object_arena.h"

namespace manager {

base::HRESULT CPByteArena::spillTo(std::u16string_view path) {
    platform::File file;
    if (const platform::Error error =
            file.open(path, platform::FileAccess::ReadWrite, platform::FileDisposition::CreateNew))
        return base::fromWin32(static_cast<std::uint32_t>(error));
    // Open, the file stays whatever becomes of its name.
    if (const platform::Error error = platform::deleteFile(path)) {
        (void)file.close();  // it is left behind: the error to answer is the removal's
        return base::fromWin32(static_cast<std::uint32_t>(error));
    }
    spill_ = std::move(file);
    spillLength_ = 0;
    return base::S_OK;
}

void CPByteArena::dropResident() {
    // A view is dropped only to save room: one that keeps its pages still
    // reads and writes as before.
    for (const platform::MappedView& view : views_) (void)view.dropResident();
}

void CPByteArena::clear() {
    for (const Block& block : blocks_)
        if (!block.spilled) room()->deallocate(block.bytes, block.capacity, 1);
    blocks_.clear();
    views_.clear();
    used_ = 0;
    handedOut_ = 0;
    if (spill_.isOpen()) {
        // The file's room goes back with it; a later model fills no spill.
        (void)spill_.close();  // the file has no name, and nothing in it is kept
        spillLength_ = 0;
    }
}

void CPByteArena::addBlock(std::size_t atLeast) {
    const std::size_t next = blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * blocks_.back().capacity);
    const std::size_t capacity = std::max(next, atLeast);
    blocks_.reserve(blocks_.size() + 1);
    // The block filled last is written and done with: its pages leave memory.
    if (!blocks_.empty() && blocks_.back().spilled) (void)views_.back().dropResident();
    if (capacity >= kLargestBlock && spill_.isOpen())
        if (std::uint8_t* bytes = spilledBlock(capacity)) {
            blocks_.push_back({bytes, capacity, true});
            used_ = 0;
            return;
        }
    blocks_.push_back({static_cast<std::uint8_t*>(room()->allocate(capacity, 1)), capacity});
    used_ = 0;
}

std::uint8_t* CPByteArena::spilledBlock(std::size_t capacity) {
    // Blocks start on pages of the file, so that each maps on its own.
    constexpr std::uint64_t kPage = 1u << 16;
    const std::uint64_t at = (spillLength_ + kPage - 1) / kPage * kPage;
    const std::uint64_t end = at + capacity;
    // Growing the mapping takes the room on the disk before the block is
    // handed out: a disk that fills shows here, where the block can still
    // come from memory, and not as a fault when a piece is written into it.
    platform::FileMapping mapping;
    platform::MappedView view;
    if (mapping.create(spill_, platform::MapProtection::ReadWrite, end) || view.map(mapping, at, capacity, true))
        return nullptr;
    spillLength_ = end;
    views_.push_back(std::move(view));
    return reinterpret_cast<std::uint8_t*>(views_.back().data());
}

}  // namespace manager
