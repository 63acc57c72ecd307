#pragma once

// The points of a country's shapes while they wait to become objects of the
// data file: in blocks of a fixed size, each ring's points side by side in
// one block. Arrays of their own for millions of small shapes, given back one
// by one while the objects are made among them, would leave the heap full of
// holes that the objects cannot fill; blocks go back to the system whole.
// A point is kept as OpenStreetMap stores it, in 32-bit units of 1e-7
// degrees, half the room of two doubles: the positions that the input gives
// read back exactly, any other to the nearest unit.

#include "road_network.h"

#include <osmium/osm/node_ref_list.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace mapbuild {

class CPShapeStore {
public:
    /// Where one ring's points stand.
    struct SPRing {
        std::uint32_t block = 0, first = 0, count = 0;
    };

    /// Keeps a copy of the points, each within the range of degrees.
    SPRing add(std::span<const SPGeoPoint> points);
    /// Keeps the positions of nodes, every one of them valid, as they are.
    SPRing add(const osmium::NodeRefList& nodes);
    /// The points as a line of their own.
    SPGeoLine line(const SPRing& ring) const;
    /// Gives every block back.
    void clear();

    /// The points of a block; a ring of more has a block to itself.
    static constexpr std::size_t kBlockPoints = std::size_t{1} << 17;

private:
    /// A position in units of 1e-7 degrees.
    struct SPFixedPoint {
        std::int32_t lon, lat;
    };
    /// Room for a ring of `n` points, which the caller fills.
    SPRing place(std::size_t n);
    SPFixedPoint* at(const SPRing& ring) { return blocks_[ring.block].points.get() + ring.first; }
    struct SPBlock {
        std::unique_ptr<SPFixedPoint[]> points;
        std::size_t used = 0, size = 0;
    };
    std::vector<SPBlock> blocks_;
    /// The block that small rings are added to.
    std::size_t open_ = 0;
    bool hasOpen_ = false;
};

}  // namespace mapbuild
