#include "base/containers/id_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Checked against the standard set over ids that differ in their low bits, in
// their high bits and at random, across growth and after emptying.
TEST(IdSet, AgreesWithAnOrderedSetAcrossGrowthAndClearing) {
    base::CPIdSet set(4);
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        std::set<std::uint32_t> oracle;
        for (int i = 0; i < 5000; ++i) {
            const std::uint32_t id = i % 3 == 0   ? static_cast<std::uint32_t>(i + 1)
                                     : i % 3 == 1 ? static_cast<std::uint32_t>(i) << 20 | 1
                                                  : random() % 20000 + 1;
            EXPECT_EQ(set.insert(id), oracle.insert(id).second) << id;
        }
        EXPECT_EQ(set.size(), oracle.size());
        for (const std::uint32_t id : oracle) ASSERT_TRUE(set.contains(id)) << id;
        for (std::uint32_t id = 0; id < 30000; ++id) ASSERT_EQ(set.contains(id), oracle.count(id) == 1) << id;
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_FALSE(set.contains(1));
    }
}

TEST(IdSet, KeepsZeroLikeAnyOtherId) {
    base::CPIdSet set;
    EXPECT_FALSE(set.contains(0));
    EXPECT_TRUE(set.insert(0));
    EXPECT_FALSE(set.insert(0));
    EXPECT_TRUE(set.contains(0));
    EXPECT_EQ(set.size(), 1u);
    set.clear();
    EXPECT_FALSE(set.contains(0));
}

}  // namespace
