/*
 * Checks a pool that hands out fixed-size nodes by a rising index within large mapped chunks.
 * Released slots are not reused one by one: a chunk counts its live nodes and gives its memory
 * back when the last one goes, after which its index starts over. When the index reaches the end,
 * the pool moves on to a new chunk.
 */
#include "base/memory/chunk_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/memory/mapped_block.h"

namespace {

// Nodes of 1.4 MB: ten to a chunk.
constexpr int32_t kNode = base::CPPoolChunk::kChunkSize / 10;

TEST(ChunkPool, NodesComeByIndexAndTheChunkStartsOverWhenEmpty) {
    base::CPChunkPool pool("CPPathNode", kNode);
    EXPECT_EQ(pool.firstChunk()->m_memory, nullptr);
    char* first = static_cast<char*>(pool.allocate());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(base::isMappedBlock(first), 1);
    char* second = static_cast<char*>(pool.allocate());
    EXPECT_EQ(second, first + kNode);
    pool.release(first);
    EXPECT_NE(pool.firstChunk()->m_memory, nullptr);  // one node still live: memory and index kept
    // Slot 0 is free again, but the index goes on to slot 2.
    EXPECT_EQ(pool.allocate(), first + 2 * kNode);
    pool.release(second);
    pool.release(first + 2 * kNode);
    EXPECT_EQ(pool.firstChunk()->m_memory, nullptr);  // the last live node gave the memory back
    EXPECT_EQ(pool.elementsInUse(), 0);
    char* again = static_cast<char*>(pool.allocate());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool.firstChunk()->m_lastIndex, 0);
    pool.release(again);
}

TEST(ChunkPool, AFullChunkIsFollowedByANewOneAndReleasedSlotsAreNotReused) {
    base::CPChunkPool pool("CPPathNode", kNode);
    std::vector<void*> nodes;
    for (int i = 0; i < 10; ++i) nodes.push_back(pool.allocate());
    // Indices 0 to 9 are used up, so this release makes no room in the chunk.
    pool.release(nodes[3]);  // nine live, but the index is at the end
    void* next = pool.allocate();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(pool.currentChunk(), pool.firstChunk());
    EXPECT_EQ(next, pool.currentChunk()->m_memory);  // index 0 of the new chunk
    for (int i = 0; i < 10; ++i)
        if (i != 3) pool.release(nodes[static_cast<size_t>(i)]);
    EXPECT_EQ(pool.firstChunk()->m_memory, nullptr);  // counted back against its own chunk
    EXPECT_NE(pool.currentChunk()->m_memory, nullptr);
    pool.release(next);
    EXPECT_EQ(pool.elementsInUse(), 0);
}

// A chunk whose memory request fails and is counted, so the test can see that take asks again on
// the next call.
class FailingChunk : public base::CPPoolChunk {
public:
    using CPPoolChunk::CPPoolChunk;
    CPPoolChunk* createNext(int32_t) override { return nullptr; }
    void* allocMemory() override {
        ++attempts;
        return nullptr;
    }
    int freeMemory() override { return 1; }
    int attempts = 0;
};

TEST(ChunkPool, AChunkWithoutMemoryGivesNullAndTriesAgain) {
    FailingChunk chunk(kNode);
    EXPECT_EQ(chunk.take(), nullptr);
    EXPECT_EQ(chunk.take(), nullptr);
    EXPECT_EQ(chunk.attempts, 2);
    EXPECT_EQ(chunk.m_liveCount, 0);
    // A failed take must not move the index or the live count; -1 means that no slot has been
    // handed out yet.
    EXPECT_EQ(chunk.m_lastIndex, -1);
}

}  // namespace
