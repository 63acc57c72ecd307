/*
 * Checks the chained hash map through its public calls: storing, lookup, removal, enumeration and
 * resizing. A long random run compares it with std::unordered_map, and smaller tests pin what that
 * comparison cannot see, namely the order of enumeration and the hash values. Enumeration walks
 * the buckets by index and each bucket from its newest entry, so the hash of a key type decides
 * the order in which callers meet the entries.
 */
#include "base/containers/hash_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

using base::CPHashMap;
using base::CPPosition;

namespace {

// Collects the entries in the map's own order. getNextAssoc hands out the entry at the position
// and moves the position on; it turns false after the last entry, which ends the loop. The map
// must not change meanwhile.
template <class K, class V, class T>
std::vector<std::pair<K, V>> enumerate(const CPHashMap<K, V, T>& map) {
    std::vector<std::pair<K, V>> out;
    for (CPPosition pos = map.getStartPosition(); pos;) {
        K k{};
        V v{};
        map.getNextAssoc(pos, k, v);
        out.emplace_back(k, v);
    }
    return out;
}

}  // namespace

TEST(HashMap, NewMapIsEmptyAndAllocatesNothing) {
    CPHashMap<std::uint32_t, void*> map;
    EXPECT_EQ(map.getCount(), 0);
    EXPECT_FALSE(map.getStartPosition());
    void* v = nullptr;
    EXPECT_FALSE(map.lookup(5, v));
    EXPECT_FALSE(map.removeKey(5));
    EXPECT_EQ(map.get(5), nullptr);
}

TEST(HashMap, RandomOperationsMatchAnUnorderedMap) {
    // The fixed seed makes a failure repeatable, and only 500 distinct keys make overwrites,
    // removals and hits frequent.
    std::mt19937 rng(5);
    CPHashMap<std::uint32_t, std::uint32_t> map(7);
    std::unordered_map<std::uint32_t, std::uint32_t> oracle;
    for (int step = 0; step < 20000; ++step) {
        const std::uint32_t key = rng() % 500;
        switch (rng() % 4) {
        case 0:
        case 1: {
            const std::uint32_t value = rng();
            map.setAt(key, value);
            oracle[key] = value;
            break;
        }
        case 2:
            ASSERT_EQ(map.removeKey(key), oracle.erase(key) == 1);
            break;
        case 3:
            // A missing key must be created with the value 0, as the oracle does, so the first
            // increment gives 1.
            map[key] += 1;
            oracle[key] += 1;
            break;
        }
        ASSERT_EQ(map.getCount(), static_cast<int>(oracle.size()));
        std::uint32_t v = 0;
        const std::uint32_t probe = rng() % 500;
        const auto it = oracle.find(probe);
        ASSERT_EQ(map.lookup(probe, v), it != oracle.end());
        if (it != oracle.end()) {
            ASSERT_EQ(v, it->second);
        }
        {  // the whole map after every step
            auto all = enumerate(map);
            ASSERT_EQ(all.size(), oracle.size());
            // Together with the equal sizes, this catches stale entries and wrong values; at()
            // throws if the map yields a key the oracle lacks.
            for (const auto& [k, val] : all) ASSERT_EQ(oracle.at(k), val);
        }
    }
}

TEST(HashMap, ExistingKeyKeepsItsPlace) {
    CPHashMap<std::uint32_t, int> map;
    for (std::uint32_t k = 0; k < 40; ++k) map.setAt(k, 1);
    const auto before = enumerate(map);
    // Overwriting, by setAt or by index, must change the value in place. Removing and adding the
    // key again would move it to the front of its bucket and alter the order.
    map.setAt(17, 2);
    map[3] = 5;
    EXPECT_EQ(map.getCount(), 40);
    auto after = enumerate(map);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].first, before[i].first);
}

TEST(HashMap, SixteenBitCodesShareABucketNewestFirst) {
    CPHashMap<std::uint16_t, std::uint16_t> codes;
    // Keys 0 to 15 fall into one bucket, so they come out as 15 down to 0. Key 16 was added last
    // but still comes last, because its bucket has a higher index.
    for (std::uint16_t k = 0; k < 16; ++k) codes.setAt(k, static_cast<std::uint16_t>(k * 2));
    codes.setAt(16, 1);  // bucket 1
    const auto all = enumerate(codes);
    ASSERT_EQ(all.size(), 17u);
    for (std::uint16_t i = 0; i < 16; ++i) EXPECT_EQ(all[i].first, 15 - i);
    EXPECT_EQ(all[16].first, 16);
}

TEST(HashMap, BucketsInIndexOrder) {
    // With 16-bit keys to pointers a key is its own hash: bucket = key mod 17.
    CPHashMap<std::uint16_t, void*> map;
    // 20, 3 and 37 all leave 3 when divided by 17 and so collide, while 16 and 0 get buckets of
    // their own.
    for (std::uint16_t k : {20, 3, 37, 16, 0}) map.setAt(k, nullptr);
    std::vector<std::uint16_t> keys;
    for (const auto& [k, v] : enumerate(map)) keys.push_back(k);
    // buckets: 0 -> {0}, 3 -> {37, 3, 20} newest first, 16 -> {16}
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0, 37, 3, 20, 16}));
}

TEST(HashMap, InitHashTableDropsEntries) {
    CPHashMap<std::uint32_t, int> map;
    map.setAt(1, 1);
    // Changing the number of buckets discards the entries instead of rehashing them, so the size
    // has to be chosen before filling.
    map.initHashTable(10001);
    EXPECT_EQ(map.getCount(), 0);
    EXPECT_EQ(map.getHashTableSize(), 10001u);
    map.setAt(1, 2);
    EXPECT_EQ(map.get(1), 2);
}

TEST(HashMap, EmptiedMapStartsAFreshBlock) {
    CPHashMap<std::uint32_t, int> map(4);
    for (std::uint32_t k = 0; k < 6; ++k) map.setAt(k, 1);
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_TRUE(map.removeKey(k));
    EXPECT_FALSE(map.getStartPosition());
    map.setAt(9, 3);  // runs on fresh memory; the sanitizer build would see a reuse fault
    EXPECT_EQ(map.get(9), 3);
    int v = 0;
    EXPECT_FALSE(map.lookup(0, v));
}

TEST(HashMap, StoredNullLooksLikeAMiss) {
    base::CPMapPtrToPtr map;
    int x = 0;
    map.setAt(&x, nullptr);
    EXPECT_EQ(map.get(&x), nullptr);
    // Starts non-null, so the check below proves that lookup wrote the stored null. Only the
    // returned bool tells a stored null from a missing key; get gives null for both.
    void* v = &x;
    EXPECT_TRUE(map.lookup(&x, v));
    EXPECT_EQ(v, nullptr);
}

TEST(HashMap, OneAtATimeHashTakesBytesAsSigned) {
    // Worked by hand: one byte 0xFF adds -1, i.e. 0xFFFFFFFF.
    const std::uint8_t byte = 0xFF;
    std::uint32_t h = 0xFFFFFFFFu;
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    EXPECT_EQ(base::hashOneAtATimeSigned(&byte, 1), h);
    const std::uint8_t small = 0x7F;
    // 0x7F is the largest byte that is not negative when signed, so it enters the sum unchanged.
    std::uint32_t g = 0x7F;
    g += g << 10;
    g ^= g >> 6;
    g += g << 3;
    g ^= g >> 11;
    g += g << 15;
    EXPECT_EQ(base::hashOneAtATimeSigned(&small, 1), g);
}

TEST(HashMap, TextKeysHashByUnitsAndKeepCase) {
    CPHashMap<base::CPString, void*> map;
    int a = 0, b = 0;
    map.setAt(base::CPString(u"Kraków"), &a);
    map.setAt(base::CPString(u"kraków"), &b);
    // The two spellings differ only in the case of the first letter and remain separate entries.
    EXPECT_EQ(map.getCount(), 2);
    EXPECT_EQ(map.get(base::CPString(u"Kraków")), &a);
    EXPECT_EQ(map.get(base::CPString(u"KRAKÓW")), nullptr);
    // "ab": (0 * 33 + 'a') * 33 + 'b' = 3299, bucket 3299 mod 17 = 1.
    using TextTraits = base::CPHashTraits<base::CPString, void*>;
    EXPECT_EQ(TextTraits::hash(base::CPString(u"ab")), 3299u);
    EXPECT_TRUE(map.removeKey(base::CPString(u"kraków")));
    base::CPString key;
    void* value = nullptr;
    CPPosition pos = map.getStartPosition();
    map.getNextAssoc(pos, key, value);
    EXPECT_EQ(key, base::CPString(u"Kraków"));
    // One entry was left after the removal, so a single step exhausts the enumeration.
    EXPECT_FALSE(pos);
}
