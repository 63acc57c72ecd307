#pragma once

// An N x N tiling of an OpenStreetMap file: a country-size data set made of
// copies of a small one, for measuring the tools and programs at scale.
//
//   +-----+-----+-----+
//   |  7  |  8  |  9  |     Tile k is the input shifted by its column times
//   +--=--+--=--+--=--+     the input's width and by its row times its
//   |  4  =  5  =  6  |     height; "=" are the generated roads that join
//   +--=--+--=--+--=--+     each tile to the one east and the one north of
//   |  1  =  2  =  3  |     it, between their nearest border nodes.
//   +-----+-----+-----+
//
// Ids are renumbered densely by kind (the objects of tile k follow those of
// tile k - 1), so that the copies never clash and an index by id stays
// small. Settlements keep their names with the tile's number appended
// ("Vaduz 12"), and so do the towns that addresses name; every other name
// stays as it is.

#include <osmium/memory/buffer.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace osmtile {

/// The input, read once and kept: objects without their metadata.
struct SPSource {
    std::vector<osmium::memory::Buffer> buffers;
    /// Every id of each kind, sorted: an object's new id is its rank.
    std::vector<osmium::object_id_type> nodeIds, wayIds, relationIds;
    osmium::Box extent;  // of every node's location
};

/// Two nodes of the input that a generated road joins, the second in the
/// neighbouring tile.
struct SPJoin {
    osmium::object_id_type from = 0, to = 0;  // ids in the input
    osmium::Location fromAt, toAt;            // locations in the input
    const char* highway = nullptr;            // the class of the generated road
};

/// The joins of a tile to its eastern and its northern neighbour; `valid`
/// is false when the input has no roads to join.
struct SPJoins {
    SPJoin east, north;
    bool valid = false;
};

struct SPTilingReport {
    std::uint64_t nodes = 0, ways = 0, relations = 0, joins = 0, settlements = 0;
};

/// Reads a whole OpenStreetMap file (PBF or XML); throws what libosmium throws.
SPSource readSource(const std::string& path);

/// The joins between neighbouring tiles: of the car roads that connect with
/// most of the others and that can be driven both ways, of the highest class
/// that reaches both edges and without a barrier, the pair of nodes at
/// their eastern and western edges that lie nearest each other once the
/// western one is shifted by the input's width, and the same to the north.
SPJoins findJoins(const SPSource& source);

/// Writes the tiling into `output` (its format from its name); throws what
/// libosmium throws.
SPTilingReport writeTiling(const SPSource& source, const SPJoins& joins, int grid, const std::string& output);

}  // namespace osmtile
