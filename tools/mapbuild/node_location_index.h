#pragma once

// The positions of an input's nodes while its ways are read. Ids are kept in
// blocks of 65,536: a block that few ids fall into lists its ids and
// positions, sorted (10 bytes a node); one that most fall into becomes a
// plain array of positions (8 bytes an id of its range). A country whose ids
// were numbered densely then costs 8 bytes a node, and one with the gaps of
// real data a little over 10, without the copies that a single growing array
// makes when it doubles.

#include <osmium/index/map.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace mapbuild {

class CPNodeLocationIndex final : public osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location> {
public:
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
    /// A listing block with this many ids becomes an array: from here on the
    /// array is the smaller of the two.
    static constexpr std::size_t kDenseFrom =
        kBlockSize * sizeof(osmium::Location) / (sizeof(std::uint16_t) + sizeof(osmium::Location));

    CPNodeLocationIndex() = default;
    /// Keeps the blocks that reading has moved past in an unnamed file in
    /// `folder`. Where no file can be made there, or a block cannot be
    /// written to it, the blocks stay in memory.
    explicit CPNodeLocationIndex(const std::filesystem::path& folder);
    ~CPNodeLocationIndex() override;
    CPNodeLocationIndex(const CPNodeLocationIndex&) = delete;
    CPNodeLocationIndex& operator=(const CPNodeLocationIndex&) = delete;

    /// A later position of the same id replaces the earlier one. Ids may
    /// come in any order; ascending ones (as sorted files give them) cost
    /// the least.
    void set(osmium::unsigned_object_id_type id, osmium::Location value) override;
    /// Throws osmium::not_found for an id never set.
    osmium::Location get(osmium::unsigned_object_id_type id) const override;
    /// An undefined location for an id never set.
    osmium::Location get_noexcept(osmium::unsigned_object_id_type id) const noexcept override;
    /// True once a lookup found a filed block that the file could not give
    /// back: that lookup answered as if the id were not set.
    bool readBackFailed() const noexcept { return readBackFailed_; }
    std::size_t size() const override { return count_; }
    /// What the blocks take in memory; those in the file are not counted.
    std::size_t used_memory() const override;
    /// The blocks that lie in the file.
    std::size_t filedBlocks() const { return filed_; }
    void clear() override;

private:
    struct Block {
        std::uint64_t number = 0;  // id >> kBlockBits
        // Listing: the ids' low bits ascending, each with its position.
        std::vector<std::uint16_t> offsets;
        std::vector<osmium::Location> values;
        // Array: one position for every id of the range, undefined for the absent.
        std::vector<osmium::Location> dense;
        // Where the block lies in the file, when it does: its listing's
        // offsets (padded to a multiple of 4 bytes) and then its positions,
        // or the positions of its whole range.
        static constexpr std::uint64_t kInMemory = ~std::uint64_t{0};
        std::uint64_t filedAt = kInMemory;
        std::uint32_t filedCount = 0;
        bool filedDense = false;
    };

    Block& blockFor(std::uint64_t number);
    /// Lists the blocks from `first` on at their places in `blocks_`.
    void noteSlots(std::size_t first);
    const Block* findBlock(std::uint64_t number) const noexcept;
    static void makeDense(Block& block);
    /// Moves a finished block into the file; it stays in memory when that fails.
    void file(Block& block);
    /// Takes a block back from the file into memory, to be set again.
    void unfile(Block& block);
    /// The bytes that a filed block takes in the file.
    static std::size_t filedLength(const Block& block);
    /// The bytes of a filed block, read into the cache; none when the file
    /// cannot be read.
    const std::byte* filedBytes(const Block& block) const noexcept;
    osmium::Location getFiled(const Block& block, std::uint16_t offset) const noexcept;
    void closeFile() noexcept;

    std::vector<Block> blocks_;  // by ascending number
    // The blocks' numbers alone, in the same order: a way's lookups search
    // these rather than the blocks themselves, most of which the search
    // would otherwise pull into the cache for one number each.
    std::vector<std::uint64_t> numbers_;
    /// Block numbers below this (ids below 2^37, all that real data has)
    /// find their block in `slotOfNumber_` without a search.
    static constexpr std::uint64_t kDirectNumbers = std::uint64_t{1} << 21;
    // For each block number below kDirectNumbers up to the highest one set:
    // 1 + the place of its block in `blocks_`, 0 where there is none. Four
    // bytes for every 65,536 ids of the range (under 1 MB for real data),
    // which spares a way's lookups the search whose steps the processor
    // cannot foresee.
    std::vector<std::uint32_t> slotOfNumber_;
    std::size_t last_ = 0;  // the block set last
    // Of the blocks beyond the direct table, the one looked up last: a
    // way's nodes mostly lie in one block, or in the one after it.
    mutable std::size_t lastFound_ = 0;
    std::size_t count_ = 0;

    int fd_ = -1;
    std::uint64_t fileEnd_ = 0;
    std::size_t filed_ = 0;
    // The filed blocks that the ways being read reach into, read back
    // whole, at most 12 MB of them; the one used longest ago makes room for
    // the next. A mapping of the file would hold whatever pages the system
    // chose to map along with those looked up, up to the whole file. A block
    // that cannot be read back answers as if its ids were never set, and
    // `readBackFailed` says so from then on. The index is used from one
    // thread.
    struct SPCachedBlock {
        std::uint64_t filedAt = Block::kInMemory;
        std::uint64_t lastUse = 0;
        std::vector<std::byte> bytes;
    };
    static constexpr std::size_t kCachedBlocks = 24;
    mutable std::vector<SPCachedBlock> cache_;
    mutable std::size_t lastCached_ = 0;
    mutable std::uint64_t uses_ = 0;
    mutable bool readBackFailed_ = false;
};

}  // namespace mapbuild
