#include "node_location_index.h"

#include <osmium/index/index.hpp>

#include <algorithm>
#include <iterator>

namespace mapbuild {

CPNodeLocationIndex::Block& CPNodeLocationIndex::blockFor(std::uint64_t number) {
    if (last_ < blocks_.size() && blocks_[last_].number == number) return blocks_[last_];
    if (blocks_.empty() || blocks_.back().number < number) {
        // The block filled before is done with in sorted input: it gives
        // back what its lists grew beyond their size.
        if (!blocks_.empty()) {
            blocks_.back().offsets.shrink_to_fit();
            blocks_.back().values.shrink_to_fit();
        }
        blocks_.push_back({number, {}, {}, {}});
        last_ = blocks_.size() - 1;
        return blocks_.back();
    }
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), number,
                                     [](const Block& b, std::uint64_t n) { return b.number < n; });
    last_ = static_cast<std::size_t>(at - blocks_.begin());
    if (at != blocks_.end() && at->number == number) return *at;
    return *blocks_.insert(at, Block{number, {}, {}, {}});
}

const CPNodeLocationIndex::Block* CPNodeLocationIndex::findBlock(std::uint64_t number) const noexcept {
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), number,
                                     [](const Block& b, std::uint64_t n) { return b.number < n; });
    return at != blocks_.end() && at->number == number ? &*at : nullptr;
}

void CPNodeLocationIndex::makeDense(Block& block) {
    block.dense.assign(kBlockSize, osmium::Location());
    for (std::size_t i = 0; i < block.offsets.size(); ++i) block.dense[block.offsets[i]] = block.values[i];
    std::vector<std::uint16_t>().swap(block.offsets);
    std::vector<osmium::Location>().swap(block.values);
}

void CPNodeLocationIndex::set(osmium::unsigned_object_id_type id, osmium::Location value) {
    Block& block = blockFor(id >> kBlockBits);
    const auto offset = static_cast<std::uint16_t>(id & (kBlockSize - 1));
    if (!block.dense.empty()) {
        if (!block.dense[offset].is_defined()) ++count_;
        block.dense[offset] = value;
        return;
    }
    if (block.offsets.empty() || block.offsets.back() < offset) {
        block.offsets.push_back(offset);
        block.values.push_back(value);
        ++count_;
    } else {
        const auto at = std::lower_bound(block.offsets.begin(), block.offsets.end(), offset);
        const auto index = at - block.offsets.begin();
        if (*at == offset) {
            block.values[static_cast<std::size_t>(index)] = value;
            return;
        }
        block.offsets.insert(at, offset);
        block.values.insert(block.values.begin() + index, value);
        ++count_;
    }
    if (block.offsets.size() >= kDenseFrom) makeDense(block);
}

osmium::Location CPNodeLocationIndex::get_noexcept(osmium::unsigned_object_id_type id) const noexcept {
    const Block* block = findBlock(id >> kBlockBits);
    if (!block) return osmium::Location();
    const auto offset = static_cast<std::uint16_t>(id & (kBlockSize - 1));
    if (!block->dense.empty()) return block->dense[offset];
    const auto at = std::lower_bound(block->offsets.begin(), block->offsets.end(), offset);
    if (at == block->offsets.end() || *at != offset) return osmium::Location();
    return block->values[static_cast<std::size_t>(at - block->offsets.begin())];
}

osmium::Location CPNodeLocationIndex::get(osmium::unsigned_object_id_type id) const {
    const osmium::Location at = get_noexcept(id);
    if (!at.is_defined()) throw osmium::not_found{id};
    return at;
}

std::size_t CPNodeLocationIndex::used_memory() const {
    std::size_t bytes = blocks_.capacity() * sizeof(Block);
    for (const Block& b : blocks_)
        bytes += b.offsets.capacity() * sizeof(std::uint16_t) +
                 (b.values.capacity() + b.dense.capacity()) * sizeof(osmium::Location);
    return bytes;
}

void CPNodeLocationIndex::clear() {
    std::vector<Block>().swap(blocks_);
    last_ = 0;
    count_ = 0;
}

}  // namespace mapbuild
