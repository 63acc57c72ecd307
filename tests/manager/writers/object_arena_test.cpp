#include "manager/writers/object_arena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Enough objects to fill several blocks: each keeps its address and value
// while later ones are made, and all are destroyed once, in making order.
TEST(ObjectArena, ObjectsKeepTheirPlaceAndAreDestroyedOnceInMakingOrder) {
    std::vector<int> destroyed;
    struct Tracked {
        Tracked(int v, std::vector<int>* log) : value(v), log(log) {}
        ~Tracked() { log->push_back(value); }
        int value;
        std::vector<int>* log;
        char padding[40] = {};
    };
    constexpr int kCount = 200'000;
    {
        manager::CPObjectArena<Tracked> arena;
        std::vector<Tracked*> made;
        for (int i = 0; i < kCount; ++i) made.push_back(arena.make(i, &destroyed));
        EXPECT_EQ(arena.size(), static_cast<std::size_t>(kCount));
        for (int i = 0; i < kCount; ++i) ASSERT_EQ(made[i]->value, i);
        EXPECT_EQ(made[1] - made[0], 1);  // neighbours in memory
        EXPECT_TRUE(destroyed.empty());
    }
    ASSERT_EQ(destroyed.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(destroyed[i], i);
}

}  // namespace
