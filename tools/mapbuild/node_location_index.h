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

    /// A later position of the same id replaces the earlier one. Ids may
    /// come in any order; ascending ones (as sorted files give them) cost
    /// the least.
    void set(osmium::unsigned_object_id_type id, osmium::Location value) override;
    /// Throws osmium::not_found for an id never set.
    osmium::Location get(osmium::unsigned_object_id_type id) const override;
    /// An undefined location for an id never set.
    osmium::Location get_noexcept(osmium::unsigned_object_id_type id) const noexcept override;
    std::size_t size() const override { return count_; }
    std::size_t used_memory() const override;
    void clear() override;

private:
    struct Block {
        std::uint64_t number = 0;  // id >> kBlockBits
        // Listing: the ids' low bits ascending, each with its position.
        std::vector<std::uint16_t> offsets;
        std::vector<osmium::Location> values;
        // Array: one position for every id of the range, undefined for the absent.
        std::vector<osmium::Location> dense;
    };

    Block& blockFor(std::uint64_t number);
    const Block* findBlock(std::uint64_t number) const noexcept;
    static void makeDense(Block& block);

    std::vector<Block> blocks_;  // by ascending number
    std::size_t last_ = 0;       // the block set last
    std::size_t count_ = 0;
};

}  // namespace mapbuild
