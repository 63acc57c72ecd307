#pragma once

// Two heaps driven through one random mix of pushes, cost drops and pops,
// each pop checked against the other's: the heap tests hold one heap to
// another that way.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace heaptest {

/// An element that knows where it stands in a tracking heap.
struct Item {
    float cost = 0;
    std::int32_t place = 0;
};
struct ItemAfter {
    bool operator()(const Item* x, const Item* y) const { return y->cost < x->cost; }
};
/// Tells each item where the heap put it, 0 once it has left.
struct Places {
    void moved(Item* x, std::int32_t i) const { x->place = i; }
    void left(Item* x) const { x->place = 0; }
    std::int32_t indexOf(Item* x) const { return x->place; }
};

/// One step of the mix, out of `kinds` equally likely: a push of the next
/// item (all kinds but the last two; costs from 20 values, so that ties decide
/// much of the order), a cost drop of an element that `tracked` picks, or a
/// pop from both, which must give the same item and leave it placed nowhere.
template <class Tracked, class Other>
void stepBoth(std::mt19937& rng, std::vector<Item>& items, std::size_t& next, Tracked& tracked, Other& other,
              unsigned kinds) {
    const unsigned what = rng() % kinds;
    if (next < items.size() && (tracked.isEmpty() || what < kinds - 2)) {
        Item* x = &items[next++];
        x->cost = static_cast<float>(rng() % 20);
        tracked.push(x);
        other.push(x);
    } else if (what == kinds - 2 && !tracked.isEmpty()) {
        Item* x = tracked.getAt(static_cast<std::int32_t>(rng() % static_cast<unsigned>(tracked.getSize())));
        x->cost -= static_cast<float>(rng() % 5);
        tracked.reprioritize(x);
        other.reprioritize(x);
    } else if (!tracked.isEmpty()) {
        Item* top = tracked.pop();
        ASSERT_EQ(top, other.pop());
        ASSERT_EQ(top->place, 0);
    }
}

}  // namespace heaptest
