// The rings that the map builder keeps in blocks until they become objects:
// every ring reads back as it was added, wherever the blocks end.
#include "mapbuild/shape_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mapbuild::CPShapeStore;
using mapbuild::SPGeoLine;

// A ring of n points whose values say which ring and which point they are.
SPGeoLine ring(std::size_t which, std::size_t n) {
    SPGeoLine points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<double>(which), static_cast<double>(i)});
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
            EXPECT_EQ(back[j].lon, static_cast<double>(i));
            EXPECT_EQ(back[j].lat, static_cast<double>(j));
        }
        EXPECT_EQ(back.back().lat, static_cast<double>(sizes[i] - 1)) << "ring " << i;
    }
    EXPECT_EQ(kept[0].block, kept[1].block);
    EXPECT_NE(kept[1].block, kept[2].block);
    EXPECT_EQ(kept[2].block, kept[4].block)
        << "a large ring takes a block of its own, and small ones go on where they were";
    EXPECT_TRUE(store.add({}).count == 0);
}

}  // namespace
