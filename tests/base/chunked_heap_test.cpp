/*
 * Tests a binary heap, the chunked array with its slot arithmetic, and an open-addressing hash set
 * of object pointers. The random tests use fixed seeds and run each operation on a simple model as
 * well: a multiset, a plain vector heap or a std::set. Heap and set mostly hold pointers to nodes
 * owned by the test, so the vectors of nodes are sized before any address is taken. Order among
 * equal costs and the placing of colliding keys are tested as firmly as the plain results.
 */
#include "base/containers/chunked_heap.h"
#include "base/containers/hash_set.h"
#include "heap_lockstep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace base;

namespace {

// Serves both containers: cost orders the heap and id is the key in the set. Some set tests keep
// the node's hash in link.
struct Node {
    std::uint32_t link = 0;
    std::uint32_t id = 0;
    float cost = 0;
    int order = 0;  // when it was pushed
};

// True when x has to leave after y, which puts the lowest cost on top. Equal costs give false both
// ways, so neither moves past the other.
struct CostAfter {
    bool operator()(const Node* x, const Node* y) const { return y->cost < x->cost; }
};

struct NodeId {
    std::uint32_t operator()(const Node& n) const { return n.id; }
};

using NodeSet = CPHashSet<Node, NodeId>;

}  // namespace

TEST(BinaryHeap, ChunksComeAndGo) {
    // std::greater says that the larger value leaves later, so the smallest is popped first.
    CPBinaryHeap<int, std::greater<int>> heap;
    EXPECT_TRUE(heap.isEmpty());
    EXPECT_EQ(heap.getSize(), 0);
    heap.push(1);
    EXPECT_EQ(heap.pop(), 1);
    EXPECT_TRUE(heap.isEmpty());
    // The last chunk is kept when the heap runs empty.
    EXPECT_EQ(heap.getChunkCount(), 1);
    for (int i = 0; i < 99; ++i) heap.push(i);
    // A chunk has 100 slots, and the next one is fetched as soon as the current one is full. One
    // pop then takes the heap back to a single chunk.
    EXPECT_EQ(heap.getChunkCount(), 2);  // slot 0 plus 99 elements fill the first chunk
    heap.pop();
    EXPECT_EQ(heap.getChunkCount(), 1);
    CPBinaryHeap<int, std::greater<int>> empty;
    // Popping an empty heap returns a default value and leaves the size at zero, so the push and
    // pop that follow work as usual.
    EXPECT_EQ(empty.pop(), 0);
    EXPECT_TRUE(empty.isEmpty());
    empty.push(4);
    EXPECT_EQ(empty.pop(), 4);
}

// b rises above a, since 3 is below 5. c equals b and therefore stays beneath it. Popping b moves
// the last element, c, to the top, where it is already cheaper than a.
TEST(BinaryHeap, EqualCostsLeaveByTheSiftRules) {
    Node a{0, 1, 5}, b{0, 2, 3}, c{0, 3, 3};
    CPBinaryHeap<Node*, CostAfter> heap;
    heap.push(&a);
    heap.push(&b);
    heap.push(&c);
    EXPECT_EQ(heap.pop(), &b);  // the first 3 rose to the top
    EXPECT_EQ(heap.pop(), &c);
    EXPECT_EQ(heap.pop(), &a);
}

TEST(BinaryHeap, RandomOperationsMatchBruteForce) {
    std::mt19937 rng(9);
    CPBinaryHeap<int, std::greater<int>> heap;
    std::multiset<int> oracle;
    for (int step = 0; step < 30000; ++step) {
        // Two pushes for each pop on average, so the heap ends near 10000 elements, or about 100
        // chunks. An empty model forces a push.
        if (oracle.empty() || rng() % 3) {
            const int v = static_cast<int>(rng() % 1000);
            heap.push(v);
            oracle.insert(v);
        } else {
            ASSERT_EQ(heap.pop(), *oracle.begin());
            oracle.erase(oracle.begin());
        }
        ASSERT_EQ(heap.getSize(), static_cast<int>(oracle.size()));
    }
}

TEST(BinaryHeap, ReprioritizeAndClear) {
    // Sized once and never grown, because the heap keeps the addresses of the elements.
    std::vector<Node> nodes(50);
    CPBinaryHeap<Node*, CostAfter> heap;
    for (int i = 0; i < 50; ++i) {
        nodes[i].cost = static_cast<float>(100 + i);
        heap.push(&nodes[i]);
    }
    nodes[42].cost = 1;
    // The cost was changed behind the heap's back, so this call must come before any other heap
    // operation. It lifts the node from cost 142 to the top.
    heap.reprioritize(&nodes[42]);
    Node absent;
    // A node that was never pushed is not found, and the heap stays as it is.
    heap.reprioritize(&absent);
    EXPECT_EQ(heap.pop(), &nodes[42]);
    EXPECT_EQ(heap.pop(), &nodes[0]);
    heap.clear();
    EXPECT_TRUE(heap.isEmpty());
}

TEST(BinaryHeap, TrackedPlacesFollowEveryMoveAndLeaveTheOrderAsItWas) {
    using heaptest::Item;
    // Few distinct costs, so that ties decide much of the order.
    std::mt19937 rng(12);
    std::vector<Item> items(3000);
    // This heap writes each item's slot into the item on every move, while the second one has to
    // search for it. Both get the same operations and must pop the same items, ties included.
    CPBinaryHeap<Item*, heaptest::ItemAfter, heaptest::Places> tracked;
    CPBinaryHeap<Item*, heaptest::ItemAfter> searched;
    std::size_t next = 0;
    for (int step = 0; step < 6000; ++step) {
        // An ASSERT inside the helper leaves only the helper; this macro makes its failure end the
        // test too.
        ASSERT_NO_FATAL_FAILURE(heaptest::stepBoth(rng, items, next, tracked, searched, 4));
        // Places count from 1, because slot 0 of the heap stays unused.
        for (std::int32_t i = 0; i < tracked.getSize(); ++i) ASSERT_EQ(tracked.getAt(i)->place, i + 1);
    }
    Item absent;
    tracked.reprioritize(&absent);  // not in the heap: nothing moves
    while (!tracked.isEmpty()) ASSERT_EQ(tracked.pop(), searched.pop());
}

// A heap laid out in one plain vector, sifting by swaps as the rules say, is
// the oracle: with many ties and tens of chunks, every pop, the order in
// which equal costs leave included, must match it.
TEST(BinaryHeap, PopsAsAPlainSwappingHeapAcrossChunks) {
    // cost decides the order and id tells items of equal cost apart, so a different choice among
    // ties shows up.
    struct Item {
        int cost = 0;
        int id = 0;
    };
    struct After {
        bool operator()(const Item& x, const Item& y) const { return y.cost < x.cost; }
    };
    // With element 0 unused, the parent of i is i / 2 and its children are 2i and 2i + 1.
    std::vector<Item> plain(1);  // element 0 unused
    const After after;
    const auto plainPush = [&](Item x) {
        plain.push_back(x);
        // An item rises only while its parent must strictly leave after it, so equal costs end the
        // climb.
        for (std::size_t i = plain.size() - 1; i > 1 && after(plain[i / 2], plain[i]); i /= 2)
            std::swap(plain[i / 2], plain[i]);
    };
    const auto plainPop = [&] {
        // Copied before the swap and pop_back, which take the element out of the vector. The heap
        // must not be empty.
        const Item top = plain[1];
        std::swap(plain[1], plain.back());
        plain.pop_back();
        const std::size_t last = plain.size() - 1;
        for (std::size_t i = 1; 2 * i <= last;) {
            std::size_t c = 2 * i;
            // The right child is taken only if it is strictly cheaper; on a tie the left one goes
            // up. The heap under test has to make the same choice for the ids to match.
            if (c + 1 <= last && after(plain[c], plain[c + 1])) ++c;
            if (!after(plain[i], plain[c])) break;
            std::swap(plain[i], plain[c]);
            i = c;
        }
        return top;
    };
    std::mt19937 rng(21);
    CPBinaryHeap<Item, After> heap;
    int id = 0;
    for (int round = 0; round < 3; ++round) {
        // Fill far past one chunk, then drain most of it, so that the sifts cross chunk edges both ways.
        for (int k = 0; k < 9000; ++k) {
            const Item x{static_cast<int>(rng() % 40), id++};
            heap.push(x);
            plainPush(x);
            // One pop for every four pushes leaves about 6750 more items per round, some 68
            // chunks, before the drain goes down to 500.
            if (rng() % 4 == 0) {
                const Item a = heap.pop(), b = plainPop();
                ASSERT_EQ(a.id, b.id);
            }
        }
        while (heap.getSize() > 500) {
            const Item a = heap.pop(), b = plainPop();
            ASSERT_EQ(a.id, b.id);
        }
        ASSERT_EQ(heap.getSize(), static_cast<int>(plain.size()) - 1);
    }
}

// 100500 elements in chunks of 100 need more than a thousand chunks. Reading index 100499 reaches
// the last of them, and shrinking to nothing still leaves one chunk.
TEST(ChunkedArray, PastTheFirstThousandChunks) {
    CPChunkedArray<int> a;
    a.init(0);
    for (int i = 0; i < 100500; ++i) a.grow() = i;
    EXPECT_EQ(a.getCount(), 100500);
    EXPECT_EQ(a.getAt(100499), 100499);
    EXPECT_EQ(a.getAt(31337), 31337);
    for (int i = 0; i < 100500; ++i) a.shrink();
    EXPECT_EQ(a.getCount(), 0);
    EXPECT_EQ(a.getChunkCount(), 1);
}

TEST(ChunkedArray, SlotsOfHalvesAndDoublesNeedNoDivision) {
    using Array = CPChunkedArray<int>;
    Array a;
    // With 100 slots to a chunk, index 350 is chunk 3, offset 50. Its half, 175, is chunk 1,
    // offset 75: the odd chunk adds 50 to half the offset. Its double, 700, is chunk 7, offset 0,
    // where the doubled offset carries over. slotOf is pure arithmetic, so the array needs no
    // elements yet.
    for (std::int32_t i = 1; i < 50000; ++i) {
        const Array::SPSlot s = a.slotOf(i), half = Array::halfOf(s), twice = Array::doubleOf(s);
        const Array::SPSlot wantHalf = a.slotOf(i / 2), wantTwice = a.slotOf(2 * i);
        ASSERT_EQ(half.chunk, wantHalf.chunk) << i;
        ASSERT_EQ(half.offset, wantHalf.offset) << i;
        ASSERT_EQ(twice.chunk, wantTwice.chunk) << i;
        ASSERT_EQ(twice.offset, wantTwice.offset) << i;
    }
    a.init(0);
    for (int i = 0; i < 250; ++i) {
        a.grow() = i;
        // After 100 elements the last slot must be offset 99 of the first chunk, not offset 0 of
        // the next one.
        ASSERT_EQ(a.at(a.lastSlot()), i);  // also where the last chunk has just filled
    }
}

// Slot counts come from a fixed series, and the one chosen is greater than the request, so 251
// already leads to 509. The largest request is held at 2147483647. With the second argument true,
// even a request for 100 gets 32749 slots.
TEST(HashSet, SizesAndGrowth) {
    EXPECT_EQ(hashSetSlotCount(200), 251u);
    EXPECT_EQ(hashSetSlotCount(251), 509u);
    EXPECT_EQ(hashSetSlotCount(730000), 786433u);
    EXPECT_EQ(hashSetSlotCount(0xFFFFFFFFu), 2147483647u);
    EXPECT_EQ(NodeSet(100, true).getSlotCount(), 32749u);
    std::vector<Node> nodes(200);
    NodeSet set(200);
    EXPECT_EQ(set.getSlotCount(), 251u);
    // Three quarters of 251 is 188.25, so 188 objects fit without growth and the 189th makes the
    // table move to 509 slots. All of them must be found again after the move.
    for (int i = 0; i < 188; ++i) {
        nodes[i].id = static_cast<std::uint32_t>(i * 7919);
        set.insert(&nodes[i]);
    }
    EXPECT_EQ(set.getSlotCount(), 251u);
    nodes[188].id = 1;
    set.insert(&nodes[188]);  // the 189th reaches three quarters
    EXPECT_EQ(set.getSlotCount(), 509u);
    for (int i = 0; i <= 188; ++i) EXPECT_TRUE(set.contains(&nodes[i]));
}

TEST(HashSet, RandomOperationsKeepClustersFindable) {
    // Few keys spread over few home slots make long probe clusters.
    std::mt19937 rng(4);
    std::vector<std::unique_ptr<Node>> pool;
    std::set<Node*> oracle;
    NodeSet set(200);
    for (int step = 0; step < 20000; ++step) {
        if (oracle.empty() || rng() % 2) {
            pool.push_back(std::make_unique<Node>());
            // Only 400 ids, so many live objects share one. The set must keep them apart by
            // address, while find may return any object with the id, which is why only the id is
            // compared below.
            pool.back()->id = rng() % 400;
            set.insert(pool.back().get());
            oracle.insert(pool.back().get());
        } else {
            auto it = std::next(oracle.begin(), static_cast<long>(rng() % oracle.size()));
            // false leaves the object alive, since the pool owns it. Removed objects can therefore
            // still be asked about in the check further down. A removal must not cut off objects
            // stored later in the same run of slots.
            set.remove(*it, false);
            oracle.erase(it);
        }
        ASSERT_EQ(set.getCount(), oracle.size());
        if (step % 200 == 0) {
            for (Node* n : oracle) {
                ASSERT_TRUE(set.contains(n));
                Node* found = set.find(n->id);
                ASSERT_NE(found, nullptr);
                ASSERT_EQ(found->id, n->id);
            }
            for (const auto& n : pool)
                if (!oracle.count(n.get())) {
                    ASSERT_FALSE(set.contains(n.get()));
                }
        }
    }
}

TEST(HashSet, IdentityKeysAndOwnership) {
    // Static because a local struct cannot use the automatic variables of the function around it.
    static int alive = 0;
    struct Counted : Node {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    Node a{0, 7}, twin{0, 7};
    NodeSet set(10);
    set.insert(&a);
    // contains asks for this very object, so a twin with the same id is not in the set; find goes
    // by the key alone.
    EXPECT_FALSE(set.contains(&twin));
    EXPECT_EQ(set.find(7), &a);
    set.remove(&twin, false);  // not there: nothing changes
    EXPECT_EQ(set.getCount(), 1u);
    set.removeByKey(7);
    EXPECT_EQ(set.getCount(), 0u);

    CPHashSet<Counted, NodeId> owned(10);
    auto* x = new Counted;
    x->id = 1;
    auto* y = new Counted;
    y->id = 2;
    owned.insert(x);
    owned.insert(y);
    // Forgets the objects without deleting them, so x and y can be inserted again. remove with
    // true, and removeAllAndDelete, do delete.
    owned.reset();
    EXPECT_EQ(alive, 2);
    owned.insert(x);
    owned.insert(y);
    owned.remove(x, true);
    EXPECT_EQ(alive, 1);
    owned.removeAllAndDelete();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(owned.getCount(), 0u);
}

TEST(HashSet, EmptyingHandsOutEveryObjectOnceAndLeavesEverySlotEmpty) {
    // A few objects are emptied from the slots they filled; many from the whole table.
    struct KeptHash {
        std::uint32_t operator()(const Node& n) const { return n.id; }
        // Hands the set a hash kept in the object. It must equal hashOfKey of the id, as set
        // below, or a search by key would start at another slot.
        std::uint32_t hashOf(const Node& n) const { return n.link; }
    };
    // Both counts fit the 32749 slots without growth, as 20000 is below three quarters of them.
    for (const std::uint32_t held : {50u, 20000u}) {
        CPHashSet<Node, KeptHash> set(0, true);
        std::vector<Node> nodes(held);
        for (std::uint32_t k = 0; k < held; ++k) {
            nodes[k].id = k;
            nodes[k].link = CPHashSet<Node, KeptHash>::hashOfKey(k);
            set.insert(&nodes[k]);
        }
        // Every third object leaves and returns, so some slots are filled twice. drain must still
        // hand out each object once.
        for (std::uint32_t k = 0; k < held; k += 3) ASSERT_TRUE(set.remove(&nodes[k], false));
        for (std::uint32_t k = 0; k < held; k += 3) set.insert(&nodes[k]);
        ASSERT_EQ(set.findHashed(7, nodes[7].link), &nodes[7]);
        std::multiset<std::uint32_t> seen;
        set.drain([&](Node* n) { seen.insert(n->id); });
        EXPECT_EQ(seen.size(), held);
        EXPECT_EQ(std::set<std::uint32_t>(seen.begin(), seen.end()).size(), held) << "each object once";
        EXPECT_EQ(set.getCount(), 0u);
        for (std::uint32_t k = 0; k < held; ++k) ASSERT_EQ(set.find(k), nullptr);
        // The drained set must work like a new one: an insert is found again, and an object
        // already handed out can no longer be removed.
        set.insert(&nodes[1]);
        EXPECT_EQ(set.find(1), &nodes[1]);
        EXPECT_FALSE(set.remove(&nodes[2], false));
    }
}

TEST(HashSet, AKeysOwnHashPlacesAndFindsEveryObject) {
    // Ids that all hash to a handful of homes: long runs of probing, wrapping round the table's end, and
    // removals that shift objects back into their runs.
    struct FewHomes {
        std::uint32_t operator()(const Node& n) const { return n.id; }
        std::uint32_t hashOf(const Node& n) const { return n.link; }
        // Sends every id to slot 248, 249 or 250, the last three of the 251 slots, so 150 objects
        // must wrap round to slot 0. Id 4 gives 250 - 1 = 249.
        static std::uint32_t hashKey(std::uint32_t id) { return 250u - id % 3u; }
    };
    using Set = CPHashSet<Node, FewHomes>;
    EXPECT_EQ(Set::hashOfKey(4), 249u);
    const std::uint32_t four = 4;
    EXPECT_NE(Set::hashOfKey(four), hashOneAtATime(&four, sizeof four)) << "the byte hash is not used";
    Set set(200);
    std::vector<Node> nodes(150);
    for (std::uint32_t k = 0; k < nodes.size(); ++k) {
        // Multiples of 7 spread over all three homes, since 7k and k leave the same remainder by
        // 3. They also leave id 3 free for the search at the end.
        nodes[k].id = k * 7;
        nodes[k].link = Set::hashOfKey(nodes[k].id);
        set.insert(&nodes[k]);
    }
    // Each removal opens a gap inside a long run. The odd-numbered objects behind it must still be
    // reached from their home slots.
    for (std::uint32_t k = 0; k < nodes.size(); k += 2) ASSERT_TRUE(set.remove(&nodes[k], false));
    for (std::uint32_t k = 0; k < nodes.size(); ++k) {
        const std::uint32_t id = nodes[k].id;
        ASSERT_EQ(set.find(id), k % 2 ? &nodes[k] : nullptr) << id;
        ASSERT_EQ(set.findHashed(id, nodes[k].link), set.find(id)) << id;
        ASSERT_EQ(set.contains(&nodes[k]), k % 2 == 1) << id;
    }
    // The home of id 3 is taken by others, so the search has to pass the whole run and stop at the
    // first empty slot.
    EXPECT_EQ(set.find(3), nullptr) << "an absent id of a crowded home";
}

TEST(HashSet, OneAtATimeHashOfAnId) {
    // 0x00000001 in memory order: bytes 1, 0, 0, 0, worked by hand.
    std::uint32_t h = 0;
    for (std::uint32_t b : {1u, 0u, 0u, 0u}) {
        h += b;
        h += h << 10;
        h ^= h >> 6;
    }
    // The three closing steps run once, after the last byte.
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    const std::uint32_t id = 1;
    EXPECT_EQ(hashOneAtATime(&id, 4), h);
    // A byte of 0x80 or more is needed to tell the two apart: the signed variant adds 0xFF as -1.
    const std::uint8_t high = 0xFF;
    EXPECT_NE(hashOneAtATime(&high, 1), hashOneAtATimeSigned(&high, 1));
}

TEST(HashSet, ClosedSetInMappedMemory) {
    std::vector<Node> nodes(3000);
    CPHashSet<Node, NodeId> closed(730000, true, true);
    EXPECT_EQ(closed.getSlotCount(), 786433u);
    CPHashSet<Node, NodeId> small(100, false, true);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i].id = i;
        small.insert(&nodes[i]);  // grows through several mapped tables
    }
    // Three quarters of 4093 is just under 3070, so the 3000 objects fit and the growth stops
    // there.
    EXPECT_EQ(small.getSlotCount(), 4093u);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) ASSERT_EQ(small.find(i), &nodes[i]);
}

TEST(HashSet, InsertIntoTheSlotAFailedFindEndedAtIsAnInsert) {
    // Few distinct hashes, so that keys collide in long runs; removals in between shift runs back, and the
    // table grows several times. Both sets must hold every object in the very same slots.
    struct FewHashes {
        std::uint32_t operator()(const Node& n) const { return n.id; }
        std::uint32_t hashOf(const Node& n) const { return n.link; }
    };
    using Set = CPHashSet<Node, FewHashes>;
    std::vector<Node> nodes(600);
    // link serves as the stored hash and takes only seven values, so the objects crowd into a few
    // long runs.
    for (std::uint32_t k = 0; k < nodes.size(); ++k) nodes[k] = {k % 7, k, 0.0f, 0};
    Set plain(10);
    Set slotted(10);
    for (std::uint32_t k = 0; k < nodes.size(); ++k) {
        plain.insert(&nodes[k]);
        std::uint32_t slot = 0;
        ASSERT_EQ(slotted.findHashed(k, nodes[k].link, &slot), nullptr);
        // Uses the slot at which the failed search ended. The call must follow that search
        // directly, because any insert or removal in between could move objects or fill the slot.
        slotted.insertInto(&nodes[k], slot);
        // Removes 2, 7, 12 and so on, 120 of the 600 objects, from both sets alike. Object 9,
        // looked up below, stays.
        if (k % 5 == 4) {
            ASSERT_TRUE(plain.remove(&nodes[k - 2], false));
            ASSERT_TRUE(slotted.remove(&nodes[k - 2], false));
        }
    }
    std::uint32_t slot = 0;
    EXPECT_EQ(slotted.findHashed(9, nodes[9].link, &slot), &nodes[9]);
    EXPECT_EQ(slotted.getCount(), plain.getCount());
    EXPECT_EQ(slotted.getSlotCount(), plain.getSlotCount());
    // The two sets are compared with each other, and before the drains, which empty them.
    for (std::uint32_t k = 0; k < nodes.size(); ++k) ASSERT_EQ(slotted.find(k), plain.find(k)) << k;
    std::vector<std::uint32_t> plainOrder, slottedOrder;
    plain.drain([&](Node* n) { plainOrder.push_back(n->id); });
    slotted.drain([&](Node* n) { slottedOrder.push_back(n->id); });
    // With equal slot counts, the same order out of drain stands for the same layout, which a
    // comparison of contents alone would not show.
    EXPECT_EQ(slottedOrder, plainOrder);
}
