/*
 * Runs the heap and virtual pools through one shared sequence of keyed calls, then tests
 * replacement under a live key and release of the process-wide pool separately.
 */
#include "data/mem_pool.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace data;

TEST(MemPool, BlocksAreFoundByTheirKeysUntilFreed) {
    CPMemPoolHeap heap;
    CPMemPoolVirt virt;
    for (CPMemPool* pool : {static_cast<CPMemPool*>(&heap), static_cast<CPMemPool*>(&virt)}) {
        EXPECT_EQ(pool->get(1), nullptr);
        EXPECT_EQ(pool->free(1), 0);
        auto* low = static_cast<std::uint8_t*>(pool->alloc(0x00000001u, 4096));
        // The two keys differ only in the top bit, so a lookup that dropped it would confuse the
        // blocks.
        auto* high = static_cast<std::uint8_t*>(pool->alloc(0x80000001u, 100000));
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        EXPECT_NE(low, high);
        std::memset(low, 0x11, 4096);
        std::memset(high, 0x22, 100000);
        EXPECT_EQ(pool->get(0x00000001u), low);
        EXPECT_EQ(pool->get(0x80000001u), high);
        EXPECT_EQ(low[4095], 0x11);
        EXPECT_EQ(pool->free(0x00000001u), 1);
        EXPECT_EQ(pool->get(0x00000001u), nullptr);
        EXPECT_EQ(pool->free(0x00000001u), 0);
        EXPECT_EQ(pool->get(0x80000001u), high);
        // A zero-size request must give null and leave no entry under key 7.
        EXPECT_EQ(pool->alloc(7, 0), nullptr);
        EXPECT_EQ(pool->get(7), nullptr);
    }
}

TEST(MemPool, ABlockReplacedUnderItsKeyStaysValidUntilThePoolGoes) {
    CPMemPoolHeap pool;
    auto* first = static_cast<std::uint8_t*>(pool.alloc(5, 64));
    std::memset(first, 1, 64);
    auto* second = static_cast<std::uint8_t*>(pool.alloc(5, 64));
    EXPECT_EQ(pool.get(5), second);
    // Reads the last byte through the old pointer, which key 5 no longer reaches.
    EXPECT_EQ(first[63], 1);  // still readable (the sanitizer build would say otherwise)
}

TEST(MemPool, TheProcessPoolIsMadeOnceAndCanBeReleased) {
    CPMemPoolVirt* pool = getMemPoolVirt();
    EXPECT_EQ(getMemPoolVirt(), pool);
    ASSERT_NE(pool->alloc(9, 10), nullptr);
    releaseMemPoolVirt();
    // A repeated release must be harmless.
    releaseMemPoolVirt();
    // After release `pool` is stale, so the pool is fetched again and must not know key 9.
    EXPECT_EQ(getMemPoolVirt()->get(9), nullptr);
    releaseMemPoolVirt();
}
