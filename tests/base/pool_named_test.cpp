/*
 * Checks a pool that carves fixed-size elements out of buffers, each twice as large as the one
 * before, and links released elements into a free list. releaseAll keeps the buffers and hands
 * them out again, while reset gives them up but remembers how large they had grown. Pools also
 * enter a shared registry, which supplies a text report and can free them all at once. Some tests
 * swap the global block allocator or the release hook and must put it back before they end.
 */
#include "base/memory/named_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/block_memory.h"

namespace {

using base::CPNamedPool;

// A free element stores the link to the next one in its own bytes, so anything smaller than a
// pointer is widened to pointer size.
TEST(NamedPool, SmallElementsStillHoldTheFreeLink) {
    for (size_t size : {1u, 2u, 3u}) {
        CPNamedPool pool(size, 4, "tiny");
        EXPECT_EQ(pool.elementSize(), sizeof(void*));
    }
}

TEST(NamedPool, BuffersDoubleAndAreCarvedFromTheirEnd) {
    CPNamedPool pool(16, 1, "one");
    char* first = static_cast<char*>(pool.allocate());
    EXPECT_EQ(pool.bufferCount(), 1);
    char* second = static_cast<char*>(pool.allocate());  // a buffer of two, its upper element first
    char* third = static_cast<char*>(pool.allocate());
    EXPECT_EQ(pool.bufferCount(), 2);
    EXPECT_EQ(second, third + 16);
    // The buffers hold 1 and 2 elements, 3 * 16 = 48 bytes, and the next would hold 4, which is 64
    // bytes.
    EXPECT_EQ(pool.nextBufferSize(), 64u);
    EXPECT_EQ(pool.bufferMemory(), 48u);
    pool.release(second);
    EXPECT_EQ(pool.allocate(), second);  // released elements come back first
    EXPECT_EQ(pool.elementsInUse(), 3);
    EXPECT_EQ(pool.peak(), 3);
    (void)first;
}

TEST(NamedPool, ReleasingAllHandsTheHeldBuffersOutAgainAsAFreshPoolWould) {
    CPNamedPool pool(16, 1, "all");
    std::vector<void*> fresh;
    for (int i = 0; i < 7; ++i) fresh.push_back(pool.allocate());  // buffers of 1, 2 and 4
    // This element is now on the free list and also inside a held buffer. releaseAll has to drop
    // the list, or the element would come out twice in the second pass.
    pool.release(fresh[3]);
    pool.releaseAll();
    EXPECT_EQ(pool.elementsInUse(), 0);
    EXPECT_EQ(pool.peak(), 7);
    std::vector<void*> again;
    for (int i = 0; i < 7; ++i) again.push_back(pool.allocate());
    EXPECT_EQ(again, fresh);  // the released one is not handed out twice
    EXPECT_EQ(pool.bufferCount(), 3);
    pool.allocate();  // past the held buffers: a new one, twice the last
    EXPECT_EQ(pool.bufferCount(), 4);
    // The buffers now hold 1 + 2 + 4 + 8 = 15 elements.
    EXPECT_EQ(pool.bufferMemory(), 15u * 16u);
    pool.releaseAll();
    pool.reset();
    EXPECT_EQ(pool.bufferCount(), 0);
    EXPECT_NE(pool.allocate(), nullptr);
}

// A buffer of a large page or more is carved from a large-page boundary on, before and after releasing all; the
// whole buffer is usable, its elements inside one span of its size.
TEST(NamedPool, LargeBuffersLieOnLargePageBoundaries) {
    constexpr size_t kLargePage = size_t{2} << 20;
    // 131072 elements of 64 bytes fill one buffer of exactly 8 MB.
    constexpr uint32_t kCount = 4 * kLargePage / 64;
    CPNamedPool pool(64, kCount, "large");
    for (int round = 0; round < 2; ++round) {
        const auto first = reinterpret_cast<uintptr_t>(pool.allocate());
        // Elements come from the top down, so the first one ends where the buffer ends, and that
        // end lies on a 2 MB boundary.
        EXPECT_EQ((first + 64) % kLargePage, 0u);
        uintptr_t lowest = first;
        for (uint32_t i = 1; i < kCount; ++i) lowest = std::min(lowest, reinterpret_cast<uintptr_t>(pool.allocate()));
        EXPECT_EQ(pool.bufferCount(), 1);
        EXPECT_EQ(lowest, first + 64 - 4 * kLargePage);
        pool.releaseAll();
    }
}

TEST(NamedPool, ResetKeepsTheLargestBufferSize) {
    CPNamedPool pool(8, 2, "two");
    // 14 elements fill buffers of 2, 4 and 8, and the next size is 16. After the reset, growth
    // resumes at 8, the largest buffer made, not at the initial 2: 64 bytes first, then 128 more
    // for the tenth to last allocations beyond it.
    for (int i = 0; i < 2 + 4 + 8; ++i) pool.allocate();
    EXPECT_EQ(pool.bufferCount(), 3);
    EXPECT_EQ(pool.nextBufferSize(), 16u * 8u);
    pool.reset();
    EXPECT_EQ(pool.bufferCount(), 0);
    pool.allocate();
    EXPECT_EQ(pool.bufferMemory(), 8u * 8u);
    for (int i = 0; i < 8; ++i) pool.allocate();
    EXPECT_EQ(pool.bufferMemory(), 8u * 8u + 16u * 8u);
}

int g_budget = 0;
// Serves g_budget requests and refuses the rest.
void* budgeted(size_t size) { return g_budget-- > 0 ? std::malloc(size) : nullptr; }
void heapFree(void* block) { std::free(block); }

TEST(NamedPool, NoBufferMeansNull) {
    const base::BlockAllocator previous = base::setBlockAllocator({&budgeted, &heapFree});
    // One request succeeds and gives a buffer of one element. The next allocation needs a second
    // buffer and gets null, but the pool can still grow once the former allocator is back.
    g_budget = 1;
    CPNamedPool pool(8, 1, "budget");
    EXPECT_NE(pool.allocate(), nullptr);
    EXPECT_EQ(pool.allocate(), nullptr);
    base::setBlockAllocator(previous);
    EXPECT_NE(pool.allocate(), nullptr);

    CPNamedPool full(8, 1, "full");  // at most sixteen buffers
    // Sixteen doubling buffers that start at one element hold 1 + 2 + ... + 32768 = 65535 in
    // total, so the next call finds no room.
    for (int i = 0; i < (1 << 16) - 1; ++i) ASSERT_NE(full.allocate(), nullptr);
    EXPECT_EQ(full.allocate(), nullptr);
}

int g_hookCalls = 0;
void countHook() { ++g_hookCalls; }

TEST(NamedPool, RegistryReportsResetsAndStopsAtSixteen) {
    // Pools living elsewhere in the program may be registered already, so the counts are compared
    // with this one.
    const int before = CPNamedPool::registeredCount();
    {
        CPNamedPool a(24, 4, "Alpha");
        EXPECT_EQ(CPNamedPool::registeredCount(), before + 1);
        a.allocate();
        const std::string report = CPNamedPool::report();
        EXPECT_EQ(report.rfind("\r\n blocks |nextSize| AlocBuf|  AlocMem | Buffers|  Size  |  usedMem | Name \r\n", 0),
                  0u);
        // One element of 24 bytes is in use out of a buffer of 4, which takes 96 bytes; the next
        // buffer would hold 8, hence 192.
        EXPECT_NE(report.find("      1 |    192 |      4 |       96 |      1 |     24 |       24 | Alpha\r\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("Memeory Alloc = "), std::string::npos);

        CPNamedPool::setReleaseHook(&countHook);
        CPNamedPool::freeAllPools();
        CPNamedPool::setReleaseHook(nullptr);
        EXPECT_EQ(g_hookCalls, 1);
        EXPECT_EQ(a.bufferCount(), 0);

        std::vector<std::unique_ptr<CPNamedPool>> more;
        // This makes one pool more than the registry has room for, so the last one stays out of
        // it.
        for (int i = CPNamedPool::registeredCount(); i < CPNamedPool::kMaxRegistered + 1; ++i)
            more.push_back(std::make_unique<CPNamedPool>(8, 1, "more"));
        EXPECT_EQ(CPNamedPool::registeredCount(), CPNamedPool::kMaxRegistered);
        EXPECT_NE(more.back()->allocate(), nullptr);  // unregistered, but it works all the same
    }
    EXPECT_EQ(CPNamedPool::registeredCount(), before);
    if (before == 0) {
        EXPECT_STREQ(CPNamedPool::report(),
                     "\r\n blocks |nextSize| AlocBuf|  AlocMem | Buffers|  Size  |  usedMem | Name \r\n"
                     "Memeory Alloc = 0\r\n");
    }
}

}  // namespace
