#include "manager/writers/object_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

TEST(ByteArena, PiecesKeepTheirBytesAcrossBlocks) {
    manager::CPByteArena arena;
    std::vector<std::pair<const std::uint8_t*, std::vector<std::uint8_t>>> kept;
    // Small pieces fill many blocks; one larger than any block takes its own.
    for (std::size_t i = 0; i < 100'000; ++i) {
        std::vector<std::uint8_t> bytes(1 + i % 37, static_cast<std::uint8_t>(i));
        if (i == 50'000) bytes.assign(9u << 20, 0xA5);
        kept.emplace_back(arena.keep(bytes.data(), bytes.size()), bytes);
    }
    std::size_t total = 0;
    for (const auto& [at, bytes] : kept) {
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), at));
        total += bytes.size();
    }
    EXPECT_EQ(arena.size(), total);
    arena.clear();
    EXPECT_EQ(arena.size(), 0u);
}

}  // namespace
