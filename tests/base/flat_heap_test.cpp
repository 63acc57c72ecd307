#include "base/containers/flat_heap.h"

#include "base/containers/chunked_heap.h"
#include "heap_lockstep.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace base;

using heaptest::Item;
using heaptest::ItemAfter;
using heaptest::Places;

// The chunked heap is the oracle (its own tests hold it to a plain swapping heap): with few distinct costs, so
// that ties decide much of the order, every pop matches it, and the places told follow every move.
TEST(FlatBinaryHeap, PopsAsTheChunkedHeapThroughPushesRisesAndReuse) {
    std::mt19937 rng(44);
    std::vector<Item> items(20000);
    CPFlatBinaryHeap<Item*, ItemAfter, Places> flat;
    CPBinaryHeap<Item*, ItemAfter> chunked;
    for (int round = 0; round < 3; ++round) {
        std::size_t next = 0;
        for (int step = 0; step < 30000; ++step) {
            ASSERT_NO_FATAL_FAILURE(heaptest::stepBoth(rng, items, next, flat, chunked, 5));
            ASSERT_EQ(flat.getSize(), chunked.getSize());
        }
        for (std::int32_t i = 0; i < flat.getSize(); ++i) ASSERT_EQ(flat.getAt(i)->place, i + 1);
        // Emptied for the next round as the search empties it between calculations.
        for (std::int32_t i = 0; i < flat.getSize(); ++i) flat.getAt(i)->place = 0;
        if (round == 0) {
            flat.clear();
        } else {
            flat.release(16);
        }
        chunked.clear();
        EXPECT_TRUE(flat.isEmpty());
        EXPECT_EQ(flat.pop(), nullptr);  // an empty heap gives a default element and stays empty
        EXPECT_TRUE(flat.isEmpty());
    }
    Item absent;
    flat.reprioritize(&absent);  // not in the heap: nothing moves
    EXPECT_TRUE(flat.isEmpty());
}
