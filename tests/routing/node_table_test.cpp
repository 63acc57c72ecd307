// The search's hash tables against a standard set under random inserts and removals.

#include "routing/search/node_table.h"

#include "routing/search/path_calc.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Checks the search's hash table by running it beside a std::set that records which keys should be
// held. The table is given raw pointers while a vector of unique_ptr owns the entries. The hashing
// policy forces collisions, so removal, growth and draining must all cope with long probe runs.
struct Entry {
    std::uint32_t key;
};
/// Keys of few distinct hashes, so that probe runs are long and wrap round the end.
struct Crowded {
    // Keys 997 apart collide: 1 and 998 both give 2371. With 40000 keys, about 40 share each hash.
    static std::uint32_t hashKey(std::uint32_t key) { return key % 997 * 2371; }
    static bool matches(const Entry* e, std::uint32_t key) { return e->key == key; }
    // Must agree with hashKey, or a lookup by key would start probing at another slot than the
    // insert did.
    static std::uint32_t hash(const Entry* e) { return hashKey(e->key); }
    static bool same(const Entry* a, const Entry* b) { return a == b; }
};

TEST(NodeTable, SizesComeFromThePrimeList) {
    EXPECT_EQ(routing::nodeTableSize(200), 32749u) << "small requests count as 16384";
    EXPECT_EQ(routing::nodeTableSize(16384), 32749u);
    EXPECT_EQ(routing::nodeTableSize(40000), 65521u);
    EXPECT_EQ(routing::nodeTableSize(730000), 786433u);
    EXPECT_EQ(routing::nextNodeTableSize(16381), 32749u);
    // The largest size has no successor and returns itself.
    EXPECT_EQ(routing::nextNodeTableSize(2147483647u), 2147483647u);
}

TEST(NodeTable, RemovalsCloseTheirGapsAndGrowthKeepsEveryEntry) {
    routing::CPNodeTable<Entry, Crowded> table(0);
    std::vector<std::unique_ptr<Entry>> entries;
    std::set<std::uint32_t> held;
    std::mt19937 rng(3);
    for (std::uint32_t k = 0; k < 40000; ++k) entries.push_back(std::make_unique<Entry>(Entry{k}));
    for (std::size_t k = 0; k < 26000; ++k) {
        table.insert(entries[k].get());
        held.insert(entries[k]->key);
    }
    // 26000 entries exceed 0.75 x 32749 = 24561. The limit for 65521 is 49140, above the 40000
    // entries there are, so the random phase causes no further growth.
    EXPECT_EQ(table.size(), 65521u) << "it grew past three quarters of 32749";
    for (int step = 0; step < 40000; ++step) {
        Entry* e = entries[rng() % entries.size()].get();
        if (held.count(e->key)) {
            ASSERT_TRUE(table.remove(e));
            held.erase(e->key);
        } else {
            table.insert(e);
            held.insert(e->key);
        }
        // A full check looks up held and absent keys alike. The last one runs at step 35000; the
        // count and the walk below judge the final state.
        if (step % 5000 == 0) {
            for (const auto& candidate : entries)
                ASSERT_EQ(table.find(candidate->key) != nullptr, held.count(candidate->key) == 1) << candidate->key;
        }
    }
    EXPECT_EQ(table.count(), held.size());
    std::size_t seen = 0;
    table.forEach([&](Entry* e) {
        ++seen;
        EXPECT_EQ(held.count(e->key), 1u);
    });
    EXPECT_EQ(seen, held.size());
}

TEST(NodeTable, DrainingHandsOutEveryEntryOnceAndEmptiesTheTable) {
    // A few entries empty only the slots they took; many empty the whole table.
    for (const std::uint32_t entriesHeld : {50u, 20000u}) {
        routing::CPNodeTable<Entry, Crowded> table(0);
        std::vector<std::unique_ptr<Entry>> entries;
        for (std::uint32_t k = 0; k < entriesHeld; ++k) entries.push_back(std::make_unique<Entry>(Entry{k}));
        for (auto& e : entries) table.insert(e.get());
        for (std::uint32_t k = 0; k < entriesHeld; k += 3) ASSERT_TRUE(table.remove(entries[k].get()));
        for (std::uint32_t k = 0; k < entriesHeld; k += 3) table.insert(entries[k].get());
        // A multiset keeps duplicates, so its size and the number of distinct keys together show
        // that each entry came once.
        std::multiset<std::uint32_t> seen;
        table.drain([&](Entry* e) { seen.insert(e->key); });
        EXPECT_EQ(seen.size(), entriesHeld);
        EXPECT_EQ(std::set<std::uint32_t>(seen.begin(), seen.end()).size(), entriesHeld) << "each entry once";
        EXPECT_EQ(table.count(), 0u);
        std::size_t left = 0;
        table.forEach([&](Entry*) { ++left; });
        EXPECT_EQ(left, 0u);
        // A drained table must accept entries again, and key 2, held before, must not turn up
        // through a leftover pointer.
        table.insert(entries[1].get());
        EXPECT_EQ(table.find(1u), entries[1].get());
        EXPECT_EQ(table.find(2u), nullptr);
    }
}

}  // namespace
