/*
 * Pins down how CPArray sizes its buffer, fills gaps, shifts elements and copies them. Most tests
 * check exact capacities or contents after a few hand-picked calls; one runs thousands of random
 * calls beside a std::vector that serves as the model. The capacity numbers follow one rule: a
 * first buffer has exactly the size needed, and later growth adds a step that depends on the size
 * unless the caller has set one.
 */
#include "base/containers/array.h"
#include "base/containers/ref_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using base::CPArray;

namespace {

// Copies only the elements in use, so spare capacity never takes part in a comparison.
template <class T>
std::vector<T> contents(const CPArray<T>& a) {
    return std::vector<T>(a.begin(), a.end());
}

struct Counted : base::CPRefCount {};

}  // namespace

TEST(Array, AddGrowsByTheSizeDependentStep) {
    CPArray<int> a;
    a.add(1);
    // The first buffer fits exactly. The second add outgrows it by a step of 1 / 8 = 0, raised to
    // the minimum of 4, which gives 5.
    EXPECT_EQ(a.getMaxSize(), 1u);
    a.add(2);
    EXPECT_EQ(a.getMaxSize(), 5u);
    const int* before = a.getData();
    a.add(3);
    EXPECT_EQ(a.getData(), before);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
}

TEST(Array, StepWhenTheBufferMoves) {
    struct Case {
        std::uint32_t size;
        std::uint32_t step;
    };
    // The step is an eighth of the size, rounded down and kept within 4 to 1024. The cases sit on
    // both sides of each change: 39 / 8 gives 4, 40 / 8 gives 5, and from 8192 on the step stays
    // 1024.
    for (const Case c : {Case{1, 4}, Case{39, 4}, Case{40, 5}, Case{47, 5}, Case{48, 6}, Case{8184, 1023},
                         Case{8191, 1023}, Case{8192, 1024}, Case{100000, 1024}}) {
        CPArray<std::uint8_t> a;
        a.setSize(c.size);
        ASSERT_EQ(a.getMaxSize(), c.size);
        a.add(7);
        EXPECT_EQ(a.getMaxSize(), c.size + c.step) << "size " << c.size;
    }
    CPArray<int> big;
    big.setSize(10);
    big.setSize(100);  // beyond the step: exactly the new size
    EXPECT_EQ(big.getMaxSize(), 100u);
}

TEST(Array, GrowStepSetAndReset) {
    CPArray<int> a;
    a.setSize(10, 50);
    a.add(1);
    EXPECT_EQ(a.getMaxSize(), 60u);
    a.setSize(61, -1);  // -1 keeps the step
    EXPECT_EQ(a.getMaxSize(), 110u);
    // The step comes from the old size of 61, not from the capacity of 110, so the buffer grows to
    // 110 + 7.
    a.setSize(111, 0);  // 0: from the size again, 61 / 8 = 7
    EXPECT_EQ(a.getMaxSize(), 117u);
}

TEST(Array, SizeZeroFreesAndShrinkingKeepsCapacity) {
    CPArray<int> a;
    a.setSize(10);
    for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(a[i], 0);
    for (std::uint32_t i = 0; i < 10; ++i) a[i] = 9;
    // The old nines remain in the buffer beyond the new size, so growing again has to clear slots
    // 3 to 5.
    a.setSize(3);
    EXPECT_EQ(a.getMaxSize(), 10u);
    a.setSize(6);  // slots prepared afresh
    EXPECT_EQ(contents(a), (std::vector<int>{9, 9, 9, 0, 0, 0}));
    // Frees the buffer, unlike shrinking to 3, so the next add starts again with an exact fit of
    // one.
    a.setSize(0);
    EXPECT_EQ(a.getData(), nullptr);
    a.add(1);
    EXPECT_EQ(a.getMaxSize(), 1u);
}

TEST(Array, InsertBeyondTheEndLeavesAZeroGap) {
    CPArray<int> a;
    a.add(1);
    // Inserting at 3 into an array of size 1 zeroes slots 1 and 2 before the three sevens go in.
    a.insertAt(3, 7, 3);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 0, 0, 7, 7, 7}));
    a.insertAt(1, 5, 2);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 5, 5, 0, 0, 7, 7, 7}));
    a.removeAt(2, 0);
    EXPECT_EQ(a.getSize(), 8u);
    a.setAtGrow(8, 4);  // at the size: appends
    EXPECT_EQ(a.getAt(8), 4);
    CPArray<int> b;
    b.add(-1);
    // append returns the index of the first element it added, here b's old size.
    EXPECT_EQ(b.append(a), 1u);
    EXPECT_EQ(b.getSize(), 10u);
    EXPECT_EQ(b.getAt(9), 4);
}

TEST(Array, RandomOperationsMatchAVector) {
    // A fixed seed repeats the same calls in each run, so a reported step can be reached again.
    std::mt19937 rng(7);
    CPArray<int> a;
    std::vector<int> v;
    for (int step = 0; step < 4000; ++step) {
        const int value = static_cast<int>(rng() % 1000);
        const auto size = static_cast<std::uint32_t>(v.size());
        switch (rng() % 6) {
        case 0:
        case 1:
            EXPECT_EQ(a.add(value), size);
            v.push_back(value);
            break;
        case 2: {
            // Positions run up to two past the end. The vector cannot insert there, so the model
            // is first padded with zeros.
            const std::uint32_t at = rng() % (size + 3);
            const std::uint32_t count = 1 + rng() % 3;
            a.insertAt(at, value, count);
            if (at > size) v.resize(at, 0);
            v.insert(v.begin() + at, count, value);
            break;
        }
        case 3:
            if (size) {
                const std::uint32_t at = rng() % size;
                // Cut off at the end, so that the removed range stays inside the array.
                const std::uint32_t count = std::min<std::uint32_t>(1 + rng() % 3, size - at);
                a.removeAt(at, count);
                v.erase(v.begin() + at, v.begin() + at + count);
            }
            break;
        case 4: {
            const std::uint32_t at = rng() % (size + 2);
            a.setAtGrow(at, value);
            if (at >= size) v.resize(at + 1, 0);
            v[at] = value;
            break;
        }
        case 5: {
            const std::uint32_t n = rng() % 40;
            a.setSize(n);
            v.resize(n, 0);
            break;
        }
        }
        ASSERT_EQ(contents(a), v) << "step " << step;
        ASSERT_LE(a.getSize(), a.getMaxSize());
    }
}

// Each element holds one reference and keep holds another: 50 + 1 = 51, then 41 after ten
// removals. Growing to 60 adds null pointers and no references, and two inserts give 43. Moving
// the buffer must neither lose nor add any.
TEST(Array, SmartPointerElementsHoldReferences) {
    auto* object = new Counted;
    base::CPSmartPtr<Counted> keep(object);
    {
        CPArray<base::CPSmartPtr<Counted>> a;
        for (int i = 0; i < 50; ++i) a.add(keep);  // the buffer moves several times
        EXPECT_EQ(object->getRefCount(), 51);
        a.removeAt(40, 10);
        EXPECT_EQ(object->getRefCount(), 41);
        a.setSize(60);
        EXPECT_TRUE(a[59].isNull());
        a.insertAt(0, keep, 2);
        EXPECT_EQ(object->getRefCount(), 43);
    }
    EXPECT_EQ(object->getRefCount(), 1);
}

TEST(Array, CopyAndFind) {
    CPArray<int> a;
    for (int x : {4, 8, 15}) a.add(x);
    CPArray<int> b;
    b.add(99);
    b = a;
    EXPECT_EQ(contents(b), contents(a));
    // By now a has a capacity of 5, but the copy gets exactly the three slots it needs.
    EXPECT_EQ(b.getMaxSize(), 3u);
    // Self-assignment must not drop the elements before they are read.
    b = b;
    EXPECT_EQ(b.getSize(), 3u);
    EXPECT_EQ(b.find(15), 2);
    EXPECT_EQ(b.find(16), -1);
    CPArray<float> f;
    f.setSize(4);
    f.fill(2.5f);
    EXPECT_EQ(f.getAt(3), 2.5f);
}
