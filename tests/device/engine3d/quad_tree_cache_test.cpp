/*
 * Checks which slot of the cache serves a scale step and what remains of a slot after clearing.
 * One call both looks a step up and, on a miss, binds it to the next slot in rotation, so the
 * order of the calls decides where each tree ends up.
 */
#include "device/engine3d/quad_tree_cache.h"

#include <gtest/gtest.h>

#include "scene_fakes.h"

using namespace device;
using namespace scenetest;

TEST(QuadTreeCache, TakesTheSlotsOverInTurnWhateverTheirUse) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    CPQuadTreeCache cache;
    std::vector<CPQuadTreeIndex*> bound;
    // Seven distinct steps fill the seven slots, in the order 1 to 6 and then 0.
    for (int step : {1000, 2000, 5000, 10000, 20000, 50000, 100000}) bound.push_back(cache.find(step));
    // The first step went to slot 1, the seventh to slot 0.
    EXPECT_EQ(bound[0], &cache.index(1));
    EXPECT_EQ(bound[5], &cache.index(6));
    EXPECT_EQ(bound[6], &cache.index(0));
    EXPECT_EQ(cache.lastSlot(), 0);

    // A hit changes nothing, not even the slot to be taken next.
    EXPECT_EQ(cache.find(1000), bound[0]);
    EXPECT_EQ(cache.lastSlot(), 0);
    EXPECT_EQ(cache.find(200000), &cache.index(1)) << "the eighth step takes over the first one bound";
    EXPECT_EQ(cache.key(1), 200000);
    EXPECT_EQ(cache.find(500000), &cache.index(2));
    EXPECT_EQ(cache.find(1000), &cache.index(3)) << "1000 was evicted and comes back into the next slot";
}

TEST(QuadTreeCache, FindsAStepBelowTheLastSlotOnTheSecondPass) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    CPQuadTreeCache cache;
    for (int step : {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000}) cache.find(step);
    // Nine misses go round once and two further, to slot 2. Step 100000, the seventh, sits in slot
    // 0, below the last slot, so the search has to wrap round to find it.
    ASSERT_EQ(cache.lastSlot(), 2);
    ASSERT_EQ(cache.key(0), 100000);
    EXPECT_EQ(cache.find(100000), &cache.index(0));
    EXPECT_EQ(cache.find(500000), &cache.index(2));
    EXPECT_EQ(cache.lastSlot(), 2);
}

TEST(QuadTreeCache, ClearAllEmptiesTheTreesButKeepsTheirSteps) {
    TestDataSet set(3, {0, 0, 100000, 100000});
    set.region->add(makeObject(2001, 1, {10, 20, 20, 10}));
    FixedCodes codes({2001});
    CPQuadTreeCache cache;
    cache.setDataSource(&codes);
    CPQuadTreeIndex* tree = cache.find(10000);
    SPQuadTreeGroup* groups = nullptr;
    int count = 0;
    EXPECT_EQ(tree->load({0, 100, 100, 0}, 10000, &groups, &count, nullptr, 0.0), 1);
    cache.clearAll();
    // The tree forgets its step but the slot keeps its key. The next lookup therefore returns the
    // same tree, which then has to load again.
    EXPECT_EQ(tree->scaleStep(), -1);
    EXPECT_EQ(tree->root()->objectCount(), 0u);
    EXPECT_EQ(cache.find(10000), tree);
    EXPECT_EQ(tree->load({0, 100, 100, 0}, 10000, &groups, &count, nullptr, 0.0), 1) << "it reloads";

    cache.resetDataSources();
    // The slots share one source, which is reset once for each of them.
    EXPECT_EQ(codes.resets, CPQuadTreeCache::kSlots);
}
