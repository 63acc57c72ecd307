// The rings that the map builder keeps in blocks until they become objects:
// every ring reads back as it was added, wherever the blocks end.
#include "mapbuild/shape_store.h"

#include <gtest/gtest.h>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/memory/buffer.hpp>

#include <cstdint>
#include <vector>

namespace {

using mapbuild::CPShapeStore;
using mapbuild::SPGeoLine;

// A position as OpenStreetMap gives it: a whole number of 1e-7 degrees.
double degrees(std::int64_t units) { return static_cast<double>(units) / 10000000; }

// A ring of n points whose values say which ring and which point they are.
SPGeoLine ring(std::size_t which, std::size_t n) {
    SPGeoLine points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({degrees(static_cast<std::int64_t>(which)), degrees(static_cast<std::int64_t>(i))});
    return points;
}

TEST(ShapeStore, RingsReadBackAcrossBlockEnds) {
    constexpr std::size_t block = CPShapeStore::kBlockPoints;
    // The second ring fills the first block to its last point; the third
    // does not fit behind it; the fourth is larger than any block; the fifth
    // goes on in the block of the third.
    const std::vector<std::size_t> sizes{5, block - 5, 7, block + 3, 4};
    CPShapeStore store;
    std::vector<CPShapeStore::SPRing> kept;
    for (std::size_t i = 0; i < sizes.size(); ++i) kept.push_back(store.add(ring(i, sizes[i])));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const SPGeoLine back = store.line(kept[i]);
        ASSERT_EQ(back.size(), sizes[i]) << "ring " << i;
        for (std::size_t j = 0; j < back.size(); j += 997) {
            EXPECT_EQ(back[j].lon, degrees(static_cast<std::int64_t>(i)));
            EXPECT_EQ(back[j].lat, degrees(static_cast<std::int64_t>(j)));
        }
        EXPECT_EQ(back.back().lat, degrees(static_cast<std::int64_t>(sizes[i] - 1))) << "ring " << i;
    }
    EXPECT_EQ(kept[0].block, kept[1].block);
    EXPECT_NE(kept[1].block, kept[2].block);
    EXPECT_EQ(kept[2].block, kept[4].block)
        << "a large ring takes a block of its own, and small ones go on where they were";
    EXPECT_TRUE(store.add({}).count == 0);
}

TEST(ShapeStore, PositionsReadBackAsTheVeryDoublesGiven) {
    // Corners of the range of degrees and points of a real country come
    // back as the very doubles, kept in half their room.
    const SPGeoLine given = {{degrees(1800000000), degrees(900000000)},
                             {degrees(-1800000000), degrees(-900000000)},
                             {degrees(95209837), degrees(471410303)},
                             {degrees(-1), degrees(1)},
                             {0.0, 0.0}};
    CPShapeStore store;
    const SPGeoLine back = store.line(store.add(given));
    ASSERT_EQ(back.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(back[i].lon, given[i].lon) << i;
        EXPECT_EQ(back[i].lat, given[i].lat) << i;
    }
    // Any other position comes back to the nearest unit.
    const SPGeoLine rounded = store.line(store.add(SPGeoLine{{9.52098374, 47.14103036}}));
    EXPECT_EQ(rounded[0].lon, degrees(95209837));
    EXPECT_EQ(rounded[0].lat, degrees(471410304));
}

TEST(ShapeStore, NodesGoInAsTheirPositionsInDegreesWould) {
    const SPGeoLine given = {{degrees(1800000000), degrees(900000000)},
                             {degrees(-1800000000), degrees(-900000000)},
                             {degrees(95209837), degrees(471410303)},
                             {degrees(-1), degrees(1)},
                             {degrees(95209837), degrees(471410303)}};
    osmium::memory::Buffer buffer(1024, osmium::memory::Buffer::auto_grow::yes);
    {
        osmium::builder::WayNodeListBuilder nodes(buffer);
        for (std::size_t i = 0; i < given.size(); ++i)
            nodes.add_node_ref(osmium::NodeRef(static_cast<osmium::object_id_type>(i + 1),
                                               osmium::Location(given[i].lon, given[i].lat)));
    }
    buffer.commit();
    CPShapeStore store;
    const SPGeoLine fromNodes = store.line(store.add(buffer.get<osmium::WayNodeList>(0)));
    const SPGeoLine fromDegrees = store.line(store.add(given));
    ASSERT_EQ(fromNodes.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(fromNodes[i].lon, fromDegrees[i].lon) << i;
        EXPECT_EQ(fromNodes[i].lat, fromDegrees[i].lat) << i;
    }
}

}  // namespace
