/*
 * Checks a typed object pool that takes blocks of 4096 bytes from the replaceable block allocator
 * and frees a block as soon as its last element returns. Classes can route their own new and
 * delete through such a pool, either always or by a switch read at run time. With the switch, an
 * object must return to the place it came from even if the switch has changed since. The tests
 * share the global g_usePool and the block allocator, so they set what they need and restore the
 * allocator.
 */
#include "base/memory/object_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "base/memory/block_memory.h"

namespace {

struct Small {
    uint64_t value;
};

// 37 bytes is no multiple of the pointer size, so neighbouring elements are aligned only if the
// pool rounds the size up.
struct Odd {
    char bytes[37];
};

TEST(ObjectPool, TakesMemoryOnlyWhenAsked) {
    base::CPObjectPool<Small> pool("Small");
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.freeElements(), 0u);
    EXPECT_EQ(pool.blockSize(), 4096u);
    // Eight bytes of each block are not available to elements.
    EXPECT_EQ(pool.elementsPerBlock(), (4096u - 8u) / pool.elementSize());
}

TEST(ObjectPool, BlocksComeAndGoWithTheirElements) {
    base::CPObjectPool<Small> pool("Small");
    const uint32_t perBlock = pool.elementsPerBlock();
    std::vector<void*> live;
    for (uint32_t i = 0; i < perBlock; ++i) live.push_back(pool.allocate());
    EXPECT_EQ(pool.blockCount(), 1u);
    void* extra = pool.allocate();  // the first element of a second block
    EXPECT_EQ(pool.blockCount(), 2u);
    pool.release(extra);
    EXPECT_EQ(pool.blockCount(), 1u);  // back to the heap at once
    for (int i = 0; i < 3; ++i) {      // at the boundary every allocation makes a block and every release frees it
        pool.release(pool.allocate());
        EXPECT_EQ(pool.blockCount(), 1u);
    }
    for (void* p : live) pool.release(p);
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.elementsInUse(), 0u);
}

TEST(ObjectPool, ReusesLastInFirstOutAndPrefersTheBlockThatWasFull) {
    base::CPObjectPool<Small> pool("Small");
    const uint32_t perBlock = pool.elementsPerBlock();
    std::vector<void*> first, second;
    // This fills the first block, so the ten elements after it come from a second one.
    for (uint32_t i = 0; i < perBlock; ++i) first.push_back(pool.allocate());
    for (uint32_t i = 0; i < 10; ++i) second.push_back(pool.allocate());
    // The second block has many free elements, but the full first block that gets one back becomes current.
    void* back = first[17];
    pool.release(back);
    EXPECT_EQ(pool.allocate(), back);
    // Within a block: release A then B, and B comes back first.
    pool.release(second[2]);
    pool.release(second[5]);
    // The first block is full again after taking its element back, so allocation returns to the
    // second block and its most recently released element.
    EXPECT_EQ(pool.allocate(), second[5]);
    EXPECT_EQ(pool.allocate(), second[2]);
    for (void* p : first) pool.release(p);
    for (void* p : second) pool.release(p);
    EXPECT_EQ(pool.blockCount(), 0u);
}

TEST(ObjectPool, RandomSequencesKeepElementsDistinctAndAligned) {
    base::CPObjectPool<Odd> odd("Odd");
    base::CPObjectPool<Small> small("Small");
    // The fixed seed repeats the same sequence in each run. At 55 allocations in 100 steps the
    // number of live elements slowly grows, so many blocks are in play.
    std::mt19937 random(11);
    std::vector<std::pair<void*, unsigned char>> live;
    std::set<void*> distinct;
    for (int step = 0; step < 20000; ++step) {
        const bool grow = live.empty() || random() % 100 < 55;
        if (grow) {
            void* p = odd.allocate();
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u);
            ASSERT_TRUE(distinct.insert(p).second);
            // The whole element is filled with its mark and compared before release. An overlap
            // with a neighbour, or a link written into a live element, would change some byte.
            const auto mark = static_cast<unsigned char>(random());
            std::memset(p, mark, sizeof(Odd));
            live.emplace_back(p, mark);
            small.release(small.allocate());
        } else {
            const size_t i = random() % live.size();
            auto [p, mark] = live[i];
            for (size_t b = 0; b < sizeof(Odd); ++b) ASSERT_EQ(static_cast<unsigned char*>(p)[b], mark);
            odd.release(p);
            distinct.erase(p);
            // The last entry fills the gap, so removal needs no shifting. p and mark are copies
            // and are not affected by it.
            live[i] = live.back();
            live.pop_back();
        }
    }
    EXPECT_EQ(odd.elementsInUse(), live.size());
    for (auto& [p, mark] : live) odd.release(p);
    EXPECT_EQ(odd.blockCount(), 0u);
}

void* refuse(size_t) { return nullptr; }
// Blocks taken before a test swapped the allocator come from elsewhere; this one simply hands the
// pointer to free, which accepts null.
void releaseNothing(void* block) { std::free(block); }

struct Pooled : base::CPPooledObject<Pooled> {
    static constexpr const char* kPoolName = "Pooled";
    explicit Pooled(int v) : value(v) {}
    int value;
};

TEST(ObjectPool, NoMemoryMeansNullAndNoConstruction) {
    const base::BlockAllocator previous = base::setBlockAllocator({&refuse, &releaseNothing});
    base::CPObjectPool<Small> pool("Small");
    EXPECT_EQ(pool.allocate(), nullptr);
    EXPECT_EQ(pool.blockCount(), 0u);
    // The new expression skips the constructor on null only if the class's operator new is
    // declared non-throwing. Otherwise the constructor would write value through a null pointer.
    EXPECT_EQ(new Pooled(3), nullptr);
    base::setBlockAllocator(previous);
    Pooled* p = new Pooled(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, 4);
    EXPECT_EQ(Pooled::objectPool().elementsInUse(), 1u);
    delete p;
    EXPECT_EQ(Pooled::objectPool().blockCount(), 0u);
}

bool g_usePool = false;
struct PoolWhenAsked {
    static bool usesPool() { return g_usePool; }
};

struct Switched : base::CPSwitchedPooledObject<Switched, PoolWhenAsked> {
    static constexpr const char* kPoolName = "Switched";
    // Being virtual, the destructor also makes delete through a Switched pointer pick the operator
    // delete of the object's real class.
    virtual ~Switched() = default;
    uint64_t value = 7;
};

// Both bases bring in operator new, operator delete and objectPool. The using declarations choose
// the child's own; without them the names would be ambiguous.
struct SwitchedChild : Switched, base::CPSwitchedPooledObject<SwitchedChild, PoolWhenAsked> {
    static constexpr const char* kPoolName = "SwitchedChild";
    using base::CPSwitchedPooledObject<SwitchedChild, PoolWhenAsked>::operator new;
    using base::CPSwitchedPooledObject<SwitchedChild, PoolWhenAsked>::operator delete;
    using base::CPSwitchedPooledObject<SwitchedChild, PoolWhenAsked>::objectPool;
    char more[40] = {};
};

// Inherits the operator new of Switched but asks it for more bytes than an element of that pool
// has, so it must be served from the heap.
struct UnpooledChild : Switched {
    char more[24] = {};
};

TEST(SwitchedPool, EachObjectGoesBackWhereItCameFrom) {
    auto& pool = Switched::objectPool();
    g_usePool = false;
    Switched* fromHeap = new Switched;
    EXPECT_EQ(pool.elementsInUse(), 0u);
    EXPECT_TRUE(pool.isHeapElement(fromHeap));
    g_usePool = true;
    Switched* pooled = new Switched;
    EXPECT_EQ(pooled->value, 7u);
    EXPECT_EQ(pool.elementsInUse(), 1u);
    EXPECT_FALSE(pool.isHeapElement(pooled));
    // Going by the current switch would put this heap object into the pool, and the reverse case
    // below would pass a pool element to the heap. The origin has to be told from the object
    // itself.
    delete fromHeap;  // made on the heap, released while the pool is chosen
    EXPECT_EQ(pool.elementsInUse(), 1u);
    g_usePool = false;
    delete pooled;
    EXPECT_EQ(pool.elementsInUse(), 0u);
    EXPECT_EQ(pool.blockCount(), 0u);
}

TEST(SwitchedPool, DerivedClassesUseTheirOwnPoolOrTheHeap) {
    g_usePool = true;
    // Held through the base pointer, so the later delete also proves that the child's pool gets
    // the element back.
    Switched* child = new SwitchedChild;
    EXPECT_EQ(SwitchedChild::objectPool().elementsInUse(), 1u);
    EXPECT_EQ(Switched::objectPool().elementsInUse(), 0u);
    Switched* plain = new UnpooledChild;  // larger than the pool's elements
    EXPECT_EQ(Switched::objectPool().elementsInUse(), 0u);
    delete child;
    delete plain;
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the class's own operator delete freed it above
    EXPECT_EQ(SwitchedChild::objectPool().blockCount(), 0u);
    g_usePool = false;
}

TEST(SwitchedPool, NoPoolMemoryMeansNullButTheHeapStillServes) {
    const base::BlockAllocator previous = base::setBlockAllocator({&refuse, &releaseNothing});
    g_usePool = true;
    // The refusing allocator stands behind the pool only. With the switch off, the same expression
    // succeeds because the heap path does not go through it.
    EXPECT_EQ(new Switched, nullptr);
    g_usePool = false;
    Switched* fromHeap = new Switched;
    base::setBlockAllocator(previous);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the class's own operator delete frees it below
    ASSERT_NE(fromHeap, nullptr);
    delete fromHeap;
}

}  // namespace
