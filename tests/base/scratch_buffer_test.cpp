/*
 * Checks buffers that keep their block until more room is asked for, a reply buffer that grows by
 * 4096 bytes, and a point cache that hands out consecutive runs.
 */
#include "base/memory/scratch_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace base;

TEST(ScratchBuffer, ReserveKeepsOrReplaces) {
    CPScratchBuffer<std::int32_t> buffer;
    std::int32_t* first = buffer.reserve(10);
    for (int i = 0; i < 10; ++i) first[i] = i;
    EXPECT_EQ(buffer.reserve(5), first);
    EXPECT_EQ(first[9], 9);
    // 20 exceeds the capacity of 10, so the block may be replaced and first must not be used from
    // here on.
    buffer.reserve(20);
    EXPECT_EQ(buffer.getCapacity(), 20);
    buffer.clear();
    EXPECT_EQ(buffer.get(), nullptr);
    EXPECT_EQ(buffer.getCapacity(), 0);
    buffer.clear();
    EXPECT_EQ(buffer.getCapacity(), 0);
}

TEST(ScratchBuffer, GrowKeepsContents) {
    struct Record {
        std::uint8_t bytes[17];
    };
    CPScratchBuffer<Record> buffer;
    EXPECT_EQ(buffer.grow(0), nullptr);
    EXPECT_EQ(buffer.grow(-1), nullptr);
    Record* r = buffer.grow(5);
    EXPECT_EQ(buffer.getCapacity(), 5);
    for (int i = 0; i < 5; ++i) std::memset(r[i].bytes, i + 1, 17);
    // grow adds to the capacity, 5 + 3 = 8, and may move the records, so r is taken anew.
    r = buffer.grow(3);
    EXPECT_EQ(buffer.getCapacity(), 8);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].bytes[16], i + 1);
    EXPECT_EQ(buffer.grow(0), r);
}

TEST(ReplyBuffer, GrowsInSteps) {
    std::uint8_t* buffer = nullptr;
    EXPECT_EQ(growReply(-1, buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(growReply(0, buffer), 4096);
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5A, 4096);
    EXPECT_EQ(growReply(4096, buffer), 8192);
    EXPECT_EQ(buffer[4095], 0x5A);
    delete[] buffer;
}

// Runs are named by the index of their first point: 4 points take 0 to 3, the next 6 take 4 to 9.
// A refused request leaves the caller's index alone, here at -1.
TEST(PointRuns, ExactFitAndRefusal) {
    CPScreenPointCache cache(10);
    std::int32_t first = -1, second = -1;
    SPIntPoint* a = cache.allocateRun(4, first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first, 0);
    SPIntPoint* b = cache.allocateRun(6, second);  // exactly the rest
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(second, 4);
    b[5] = SPIntPoint(7, 8);
    std::int32_t index = -1;
    EXPECT_EQ(cache.allocateRun(1, index), nullptr);
    EXPECT_EQ(index, -1);
    std::int32_t length = 0;
    EXPECT_EQ(cache.getRun(4, length), b);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(cache.getRun(10, length), nullptr);
    cache.reset();
    EXPECT_NE(cache.allocateRun(10, index), nullptr);
}
