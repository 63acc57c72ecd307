/*
 * Checks the red-black tree map: lookup, insertion and removal by key, ordered walks, and the
 * lifetime of stored values. A walk starts at getFirstPosition, and getNextKey returns the key and
 * moves the position on until it is null. verify examines the tree's structure; the tests read a
 * negative result as broken, 0 as an empty tree and otherwise as the black height. A std::map
 * serves as the reference for random operations, and the remaining tests cover key orderings,
 * repeated keys, reference-counted values and the two-level variant.
 */
#include "base/containers/rb_tree.h"
#include "base/containers/ids.h"
#include "base/containers/ref_count.h"
#include "base/text/cp_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

using base::CPPosition;
using base::CRBTree;
using base::kErrKeyExists;
using base::kErrKeyMissing;
using base::S_OK;

namespace {

// Collects the keys by a full walk. getNextKey moves pos itself, so the loop has no step of its
// own, and an empty tree gives an empty vector.
template <class K, class V>
std::vector<K> keysInOrder(const CRBTree<K, V>& tree) {
    std::vector<K> keys;
    for (CPPosition pos = tree.getFirstPosition(); pos;) {
        K k{};
        base::ignoreResult(tree.getNextKey(pos, k), "setup: the checks that follow see what it did");
        keys.push_back(k);
    }
    return keys;
}

// Counts the living instances, so a value leaked by the tree leaves alive above zero and one
// destroyed twice takes it too low.
struct Counted : base::CPRefCount {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

}  // namespace

TEST(RBTree, RandomOperationsMatchAStdMap) {
    std::mt19937 rng(3);
    CRBTree<std::int32_t, int> tree;
    std::map<std::int32_t, int> oracle;
    for (int step = 0; step < 20000; ++step) {
        // The cast comes before the subtraction, as an unsigned difference would wrap. Keys run
        // from -300 to 299, few enough for insertions to meet existing keys and removals to hit
        // present ones often.
        const std::int32_t key = static_cast<std::int32_t>(rng() % 600) - 300;
        const int value = static_cast<int>(rng());
        if (rng() % 3) {
            // emplace leaves an existing entry alone, just as insert must, so both sides keep the
            // first value.
            const bool fresh = oracle.emplace(key, value).second;
            ASSERT_EQ(tree.insert(key, value), fresh ? S_OK : kErrKeyExists);
        } else {
            const bool present = oracle.erase(key) == 1;
            ASSERT_EQ(tree.remove(key), present ? S_OK : kErrKeyMissing);
        }
        {  // the whole tree after every step
            ASSERT_GE(tree.verify(), 0) << "step " << step;
            std::vector<std::int32_t> expected;
            for (const auto& [k, v] : oracle) expected.push_back(k);
            ASSERT_EQ(keysInOrder(tree), expected);
        }
        ASSERT_EQ(tree.getCount(), static_cast<int>(oracle.size()));
        int found = 0;
        // A second, independent key tests lookup of entries that this step did not touch, present
        // or absent.
        const std::int32_t probe = static_cast<std::int32_t>(rng() % 600) - 300;
        const auto it = oracle.find(probe);
        ASSERT_EQ(tree.lookup(probe, found), it == oracle.end() ? kErrKeyMissing : S_OK);
        if (it != oracle.end()) {
            ASSERT_EQ(found, it->second);
        }
    }
}

TEST(RBTree, DuplicateKeepsTheFirstValue) {
    CRBTree<std::uint16_t, int> tree;
    EXPECT_EQ(tree.insert(7, 1), S_OK);
    EXPECT_EQ(tree.insert(7, 2), kErrKeyExists);
    int v = 0;
    EXPECT_EQ(tree.lookup(7, v), S_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(tree.getCount(), 1);
}

TEST(RBTree, RemovingTheOnlyEntryEmptiesTheTree) {
    CRBTree<std::uint32_t, int> tree;
    EXPECT_EQ(tree.remove(1), kErrKeyMissing);
    base::ignoreResult(tree.insert(1, 1), "setup: the checks that follow see what it did");
    EXPECT_EQ(tree.remove(1), S_OK);
    EXPECT_FALSE(tree.getFirstPosition());
    EXPECT_FALSE(tree.getLastPosition());
    EXPECT_EQ(tree.getCount(), 0);
    EXPECT_EQ(tree.verify(), 0);
}

TEST(RBTree, RemovingANodeWhoseSuccessorIsTheLargestKey) {
    CRBTree<std::uint32_t, int> tree;
    for (std::uint32_t k : {20u, 10u, 30u})
        base::ignoreResult(tree.insert(k, static_cast<int>(k)), "setup: the checks that follow see what it did");
    // The tree's last position must follow this move. The node that held 30 is gone, and a last
    // position still aimed at it would refer to a removed node. Key and value are both read back,
    // since both have to move.
    EXPECT_EQ(tree.remove(20), S_OK);  // the root has two children; 30 moves into its node
    std::uint32_t last = 0;
    base::ignoreResult(tree.getKeyAt(tree.getLastPosition(), last), "setup: the checks that follow see what it did");
    EXPECT_EQ(last, 30u);
    int v = 0;
    base::ignoreResult(tree.getValueAt(tree.getLastPosition(), v), "setup: the checks that follow see what it did");
    EXPECT_EQ(v, 30);
    EXPECT_GE(tree.verify(), 0);
}

TEST(RBTree, AscendingInsertionStaysBalanced) {
    CRBTree<std::uint32_t, int> tree;
    // Rising keys would turn an unbalanced tree into a chain of 16384 nodes. The bound below comes
    // to about 15 for this count.
    const int n = 1 << 14;
    for (int i = 0; i < n; ++i)
        base::ignoreResult(tree.insert(static_cast<std::uint32_t>(i), i),
                           "setup: the checks that follow see what it did");
    const int blackHeight = tree.verify();
    ASSERT_GT(blackHeight, 0);
    // Height is at most twice the black height, which is at most log2(n + 1).
    EXPECT_LE(blackHeight, std::log2(n + 1) + 1);
}

TEST(RBTree, KeyKindsWalkInTheirOwnOrder) {
    CRBTree<std::uint32_t, int> unsignedTree;
    // Compared as signed numbers, 0x80000000 and 0xFFFFFFFF would come before 1.
    for (std::uint32_t k : {0x80000000u, 1u, 0xFFFFFFFFu})
        base::ignoreResult(unsignedTree.insert(k, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(keysInOrder(unsignedTree), (std::vector<std::uint32_t>{1u, 0x80000000u, 0xFFFFFFFFu}));

    // Ids order as signed 64-bit little-endian numbers: the kind byte is the
    // lowest byte, the value the highest.
    using base::CPId;
    CRBTree<CPId, int> ids;
    // The last part sets the top bit of the 64-bit number, which makes it negative and puts it
    // first despite its kind. The other two ids differ in the kind alone.
    const CPId negative(1, 0, 0, 0x8000);
    const CPId kind1(1, 5, 0, 0), kind2(2, 5, 0, 0);
    base::ignoreResult(ids.insert(kind2, 2), "setup: the checks that follow see what it did");
    base::ignoreResult(ids.insert(kind1, 1), "setup: the checks that follow see what it did");
    base::ignoreResult(ids.insert(negative, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(keysInOrder(ids), (std::vector<CPId>{negative, kind1, kind2}));

    // Arrays compare element by element from the front: {1, 0, 0xFFFFFFFF} precedes {1, 2, 3}
    // because 0 < 2 settles it before the third element is looked at.
    CRBTree<std::array<std::uint32_t, 3>, int> triples;
    base::ignoreResult(triples.insert({1, 2, 3}, 0), "setup: the checks that follow see what it did");
    base::ignoreResult(triples.insert({1, 0, 0xFFFFFFFF}, 0), "setup: the checks that follow see what it did");
    base::ignoreResult(triples.insert({0, 9, 9}, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(keysInOrder(triples),
              (std::vector<std::array<std::uint32_t, 3>>{{0, 9, 9}, {1, 0, 0xFFFFFFFF}, {1, 2, 3}}));

    CRBTree<base::SPStringKey, int> texts;
    const char a[] = "ab", b[] = "a\xE9", c[] = "a";
    base::ignoreResult(texts.insert({a}, 1), "setup: the checks that follow see what it did");
    base::ignoreResult(texts.insert({b}, 2), "setup: the checks that follow see what it did");
    base::ignoreResult(texts.insert({c}, 3), "setup: the checks that follow see what it did");
    EXPECT_EQ(texts.insert({"ab"}, 4), kErrKeyExists);  // compared by text, not address
    std::vector<int> order;
    for (CPPosition pos = texts.getFirstPosition(); pos;) {
        int v = 0;
        // The value must be read before getNextKey, which moves pos to the following entry.
        base::ignoreResult(texts.getValueAt(pos, v), "setup: the checks that follow see what it did");
        order.push_back(v);
        base::SPStringKey k;
        base::ignoreResult(texts.getNextKey(pos, k), "setup: the checks that follow see what it did");
    }
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));  // bytes unsigned: 0xE9 after 'b'
}

// With this key type an equal key is no error: a new entry goes in front of its equals. The values
// 0, 1 and 2 under key 5 are therefore walked as 2, 1, 0, between the single entries for 4 and 6.
TEST(RBTree, DuplicateKeysAreAllKeptLatestFirst) {
    CRBTree<base::CPKey, int> tree;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tree.insert({5}, i), S_OK);
    base::ignoreResult(tree.insert({4}, 10), "setup: the checks that follow see what it did");
    base::ignoreResult(tree.insert({6}, 11), "setup: the checks that follow see what it did");
    std::vector<int> values;
    for (CPPosition pos = tree.getFirstPosition(); pos;) {
        int v;
        base::ignoreResult(tree.getValueAt(pos, v), "setup: the checks that follow see what it did");
        values.push_back(v);
        base::CPKey k;
        base::ignoreResult(tree.getNextKey(pos, k), "setup: the checks that follow see what it did");
    }
    EXPECT_EQ(values, (std::vector<int>{10, 2, 1, 0, 11}));
    EXPECT_GE(tree.verify(), 0);
}

TEST(RBTree, SmartPointerValuesAreReleased) {
    Counted::alive = 0;
    {
        CRBTree<std::uint16_t, base::CPSmartPtr<Counted>> tree;
        for (std::uint16_t k = 0; k < 20; ++k)
            base::ignoreResult(tree.insert(k, base::CPSmartPtr<Counted>(new Counted)),
                               "setup: the checks that follow see what it did");
        EXPECT_EQ(Counted::alive, 20);
        // The tree held the last reference to this object, so removal destroys it at once.
        base::ignoreResult(tree.remove(3), "setup: the checks that follow see what it did");
        EXPECT_EQ(Counted::alive, 19);
        base::CPSmartPtr<Counted> held;
        base::ignoreResult(tree.lookup(7, held), "setup: the checks that follow see what it did");
        // One reference belongs to the tree and one to held. held is declared later and so goes
        // first at the end of the scope, which leaves the final release to the tree.
        EXPECT_EQ(held->getRefCount(), 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RBTree, ATreeEmptiedByRemovesOrAtOnceTakesEntriesAgain) {
    // Enough entries for several blocks of nodes, removed one by one in a shuffled order and all at once, each
    // time filled again; every value is released exactly once.
    Counted::alive = 0;
    {
        CRBTree<std::uint16_t, base::CPSmartPtr<Counted>> tree;
        std::vector<std::uint16_t> keys(3000);
        // The largest key is 2999 * 7 = 20993, which fits in 16 bits, so all 3000 keys differ and
        // no insertion is refused.
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<std::uint16_t>(i * 7);
        std::mt19937 rng(11);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(keys.begin(), keys.end(), rng);
            for (std::uint16_t k : keys) ASSERT_EQ(tree.insert(k, base::CPSmartPtr<Counted>(new Counted)), S_OK);
            ASSERT_EQ(Counted::alive, 3000);
            ASSERT_GE(tree.verify(), 0);
            // The middle round empties the tree at once and the other two key by key. Round 1 thus
            // fills a tree emptied by removes, and round 2 one emptied by removeAll.
            if (round == 1) {
                tree.removeAll();
            } else {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    ASSERT_EQ(tree.remove(keys[i]), S_OK);
                    // The structure is checked at i = 0, 500 and so on up to 2500, while the tree
                    // shrinks.
                    if (i % 500 == 0) {
                        ASSERT_GE(tree.verify(), 0);
                    }
                }
            }
            EXPECT_EQ(Counted::alive, 0) << "round " << round;
            EXPECT_TRUE(tree.isEmpty());
            EXPECT_EQ(tree.verify(), 0);
        }
        for (std::uint16_t k : {5, 1, 9})
            base::ignoreResult(tree.insert(k, base::CPSmartPtr<Counted>(new Counted)),
                               "setup: the checks that follow see what it did");
        EXPECT_EQ(keysInOrder(tree), (std::vector<std::uint16_t>{1, 5, 9}));
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RBTree, TwoLevelMap) {
    base::CRBTree2L<std::uint32_t, std::uint32_t, int> map;
    EXPECT_EQ(map.insert(1u, 2u, 10), S_OK);
    EXPECT_EQ(map.insert(1u, 3u, 11), S_OK);
    EXPECT_EQ(map.insert(2u, 2u, 12), S_OK);
    // The pair of keys is already there, so the value stays 10, as the lookup at the end confirms.
    EXPECT_EQ(map.insert(1u, 2u, 13), kErrKeyExists);
    // The outer tree counts its first keys, 1 and 2, not the three pairs stored.
    EXPECT_EQ(map.getCount(), 2);
    // lookup hands out a pointer to the inner tree itself, which still belongs to map, so it must
    // not be deleted here or used after map is gone.
    base::CRBTree2L<std::uint32_t, std::uint32_t, int>::Inner* inner = nullptr;
    ASSERT_EQ(map.lookup(1u, inner), S_OK);
    EXPECT_EQ(inner->getCount(), 2);
    int v = 0;
    EXPECT_EQ(inner->lookup(2u, v), S_OK);
    EXPECT_EQ(v, 10);
    // The inner trees go with the outer one; the sanitizer build reports a leak otherwise.
}

TEST(RBTree, TextKeysInCodeUnitOrder) {
    CRBTree<base::CPString, int> tree;
    for (const char16_t* t : {u"Łódź", u"Lodz", u"lodz", u"Lód"})
        base::ignoreResult(tree.insert(base::CPString(t), 0), "setup: the checks that follow see what it did");
    // A separate string object with the same text must count as the same key.
    EXPECT_EQ(tree.insert(base::CPString(u"Lodz"), 1), kErrKeyExists);
    std::vector<std::u16string> keys;
    for (CPPosition pos = tree.getFirstPosition(); pos;) {
        base::CPString k;
        base::ignoreResult(tree.getNextKey(pos, k), "setup: the checks that follow see what it did");
        // The text is copied into the vector because k ends with each pass of the loop.
        keys.emplace_back(k.getTextPtr());
    }
    // 'L' < 'l' < 'Ł' (U+0141) as code units; case matters.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Lodz", u"Lód", u"lodz", u"Łódź"}));
}
