/*
 * Checks the sorting and searching helpers against std::sort, linear scans and orders worked out
 * by hand. sortRange takes a pointer, a count, the first and last index, and an order that says
 * whether one element goes before another; CPArray::sort is checked on random data and with an
 * order of its own. Bisection needs a sorted array, so its test sorts before it looks anything up.
 */
#include "base/containers/sort.h"
#include "base/containers/array.h"
#include "base/containers/ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace base;

namespace {

struct RegionRecord {
    std::uint16_t code;
    std::int32_t reference;
    std::uint32_t rest;
};
// Code ascending; equal codes: reference descending.
struct RegionOrder {
    bool operator()(const RegionRecord& x, const RegionRecord& y) const {
        if (x.code != y.code) return x.code < y.code;
        return x.reference > y.reference;
    }
};

struct TextUse {
    int uses;
    std::string text;
};
// Use count descending, then length ascending, then bytes unsigned.
struct StringTableOrder {
    bool operator()(const TextUse* x, const TextUse* y) const {
        if (x->uses != y->uses) return x->uses > y->uses;
        if (x->text.size() != y->text.size()) return x->text.size() < y->text.size();
        // Both sizes are equal by now, so one length bounds both reads.
        return std::memcmp(x->text.data(), y->text.data(), x->text.size()) < 0;
    }
};

// Counts comparisons, to show which work the quicksort leaves undone.
struct CountingLess {
    // A pointer lets copies of the comparator add to one total, and lets the const call operator
    // count.
    int* calls;
    bool operator()(int a, int b) const {
        ++*calls;
        return a < b;
    }
};

}  // namespace

TEST(Sort, RandomArraysOfEverySize) {
    std::mt19937 rng(2);
    for (int n = 0; n < 300; ++n) {
        for (int spread : {3, 1000000}) {
            CPArray<std::uint32_t> a;
            std::vector<std::uint32_t> v;
            for (int i = 0; i < n; ++i) {
                // Spread 3 gives many duplicates. Spread 1000000 can give values on both sides of
                // 0x80000000, which a signed comparison would put in the wrong order.
                const std::uint32_t x = rng() % static_cast<std::uint32_t>(spread) + 0x7FFFFFF0u;
                a.add(x);
                v.push_back(x);
            }
            a.sort();
            std::sort(v.begin(), v.end());
            ASSERT_TRUE(std::equal(a.begin(), a.end(), v.begin(), v.end())) << n;
        }
    }
}

TEST(Sort, SortedReversedAndSubranges) {
    std::vector<int> up(500), down(500);
    for (int i = 0; i < 500; ++i) up[i] = i, down[i] = 500 - i;
    sorting::sortRange(up.data(), 500, -1, -1, std::less<>());
    sorting::sortRange(down.data(), 500, -1, -1, std::less<>());
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));

    std::vector<int> part = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    // The last index is included: places 2 to 5 hold 7, 6, 5, 4 and come out as 4, 5, 6, 7, with
    // the rest untouched.
    sorting::sortRange(part.data(), 10, 2, 5, std::less<>());
    EXPECT_EQ(part, (std::vector<int>{9, 8, 4, 5, 6, 7, 3, 2, 1, 0}));
    // Bounds that are reversed, negative or past the end make the whole array get sorted.
    for (auto range : {std::pair{5, 2}, std::pair{-1, 3}, std::pair{3, 10}}) {
        std::vector<int> whole = {3, 1, 2, 0, 4};
        sorting::sortRange(whole.data(), 5, range.first, range.second, std::less<>());
        EXPECT_EQ(whole, (std::vector<int>{0, 1, 2, 3, 4})) << range.first << ".." << range.second;
    }
}

TEST(Sort, ShortArraysGoStraightToTheInsertionSort) {
    // Eleven elements: the quicksort returns at once, so the backward pass and
    // the insertion steps are all the comparisons there are.
    std::vector<int> v = {5, 3, 8, 1, 9, 2, 7, 4, 6, 0, 10};
    int calls = 0;
    sorting::sortRange(v.data(), 11, -1, -1, CountingLess{&calls});
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    int bound = 10;  // the backward pass
    // Element k has k elements before it, so placing it costs at most k comparisons: 10 + (2 + ...
    // + 10) = 64 in all.
    for (int k = 2; k <= 10; ++k) bound += k;
    EXPECT_LE(calls, bound);
}

TEST(Sort, InstanceOrders) {
    CPArray<RegionRecord> regions;
    for (auto r : {RegionRecord{2, 5, 0}, RegionRecord{1, -3, 0}, RegionRecord{2, 9, 0}, RegionRecord{1, 4, 0},
                   RegionRecord{2, -1, 0}})
        regions.add(r);
    regions.sort(-1, -1, RegionOrder());
    std::vector<std::pair<int, int>> got;
    for (const auto& r : regions) got.emplace_back(r.code, r.reference);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 4}, {1, -3}, {2, 9}, {2, 5}, {2, -1}}));

    // As a signed char \xE9 would be negative and come before a; compared unsigned it follows b,
    // and its length of 1 still puts it ahead of aa.
    std::vector<TextUse> texts = {{2, "b"}, {3, "z"}, {2, "aa"}, {2, "a"}, {3, "yy"}, {2, "\xE9"}};
    std::vector<const TextUse*> order;
    for (const auto& t : texts) order.push_back(&t);
    sorting::sortRange(order.data(), static_cast<std::int64_t>(order.size()), -1, -1, StringTableOrder());
    std::vector<std::string> names;
    for (const auto* t : order) names.push_back(t->text);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "yy", "a", "b", "\xE9", "aa"}));
}

TEST(Bisection, MatchesALinearScan) {
    std::mt19937 rng(8);
    for (int round = 0; round < 300; ++round) {
        CPArray<std::uint32_t> a;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) a.add(rng() % 30);
        a.sort();
        // The values stop at 29, so 30 and 31 are looked up past the largest element. With
        // duplicates findFirst must give the lowest index, while findIndex may give any matching
        // one.
        for (std::uint32_t x = 0; x < 32; ++x) {
            const auto first = std::find(a.begin(), a.end(), x);
            const std::int32_t expected = first == a.end() ? -1 : static_cast<std::int32_t>(first - a.begin());
            ASSERT_EQ(a.findFirst(x), expected);
            const std::int32_t any = a.findIndex(x);
            if (expected < 0) {
                ASSERT_EQ(any, -1);
            } else {
                ASSERT_EQ(a.getAt(static_cast<std::uint32_t>(any)), x);
            }
        }
    }
}

TEST(Sort, PairsOfTwentyFourBitValues) {
    struct Pair {
        UInt24_t a, b;
    };
    static_assert(sizeof(Pair) == 6);
    auto less = [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    // 0xFFFF and 0x10000 differ in the third byte: judged by the low 16 bits alone, 0x10000 would
    // be 0 and come first.
    std::vector<Pair> v = {{0x10000, 5}, {0xFFFF, 9}, {0x10000, 1}};
    sorting::sortRange(v.data(), 3, -1, -1, less);
    EXPECT_EQ(static_cast<std::uint32_t>(v[0].a), 0xFFFFu);
    EXPECT_EQ(static_cast<std::uint32_t>(v[1].b), 1u);
}

TEST(Sort, ArchiveNameOrder) {
    // The sign is the reverse of strcmp: 1 means the first name goes ahead, -1 that it goes after.
    EXPECT_EQ(sorting::compareNames(u"abc", u"abd"), 1);
    EXPECT_EQ(sorting::compareNames(u"ab", u"abc"), 1);  // the prefix first
    EXPECT_EQ(sorting::compareNames(u"b", u"a"), -1);
    EXPECT_EQ(sorting::compareNames(u"\xFF01", u"a"), -1);  // units compare unsigned
    EXPECT_EQ(sorting::compareNames(u"x", u"x"), 0);
    const char16_t* names[] = {u"zeta", u"alpha", u"al", u"beta"};
    sorting::sortNames(names, 4);
    EXPECT_EQ(std::u16string(names[0]), u"al");
    EXPECT_EQ(std::u16string(names[1]), u"alpha");
    EXPECT_EQ(std::u16string(names[3]), u"zeta");
}
