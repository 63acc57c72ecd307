/*
 * Checks a doubly linked list, CPList, and a singly linked one, CPList1, both addressed through
 * CPPosition handles. A handle names an element, not an index, and is expected to stay usable
 * while other elements come and go. The helpers walk a list from either end into a vector, so that
 * wrong links in one direction show even when the other is right. A long random run is compared
 * with std::list, and a counted object shows whether removed elements let go of what they hold.
 */
#include "base/containers/list.h"
#include "base/containers/ref_count.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <vector>

using base::CPList;
using base::CPList1;
using base::CPPosition;

namespace {

// A template because both list classes are walked this way; backward takes CPList only, as it
// needs getTailPosition and getPrev.
template <class L>
std::vector<int> forward(const L& list) {
    std::vector<int> out;
    // getNext returns the element at pos and then moves pos on; it becomes null after the last
    // element, which ends the loop. An empty list gives a null head and so an empty vector.
    for (CPPosition pos = list.getHeadPosition(); pos;) out.push_back(list.getNext(pos));
    return out;
}

std::vector<int> backward(const CPList<int>& list) {
    std::vector<int> out;
    for (CPPosition pos = list.getTailPosition(); pos;) out.push_back(list.getPrev(pos));
    return out;
}

struct Counted : base::CPRefCount {};

}  // namespace

TEST(List, EndsAndInsertionAtNullPositions) {
    CPList<int> list;
    list.addHead(2);
    EXPECT_EQ(list.getHeadPosition(), list.getTailPosition());
    list.insertAfter(CPPosition(), 3);   // appends
    list.insertBefore(CPPosition(), 1);  // prepends
    EXPECT_EQ(forward(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.removeTail(), 3);
    EXPECT_EQ(list.removeTail(), 2);
    EXPECT_EQ(list.removeHead(), 1);
    EXPECT_TRUE(list.isEmpty());
    // Both ends must be null once the last element is gone; a stale one would make the walks above
    // start on a removed element.
    EXPECT_FALSE(list.getHeadPosition());
    EXPECT_FALSE(list.getTailPosition());
}

TEST(List, MoveToHead) {
    CPList<int> list;
    for (int x : {1, 2, 3}) list.addTail(x);
    list.moveToHead(list.getTailPosition());
    EXPECT_EQ(forward(list), (std::vector<int>{3, 1, 2}));
    // Moving the tail away must make its predecessor the new tail, so 2 is last now.
    EXPECT_EQ(list.getAt(list.getTailPosition()), 2);
    // Moving the head to the head must change nothing, neither order nor links nor count.
    list.moveToHead(list.getHeadPosition());
    EXPECT_EQ(forward(list), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(backward(list), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(list.getCount(), 3);
}

TEST(List, RandomOperationsMatchAStdList) {
    // A fixed seed gives the same sequence in each run, so a reported step can be reached again.
    std::mt19937 rng(11);
    CPList<int> list;
    std::list<int> oracle;
    // Each change to the list is repeated here at the same index. Handles are kept for many steps,
    // so the test also shows that they survive changes elsewhere.
    std::vector<CPPosition> positions;  // parallel to the oracle's order
    for (int step = 0; step < 3000; ++step) {
        const int value = static_cast<int>(rng() % 100);
        const std::size_t n = oracle.size();
        const std::size_t at = n ? rng() % n : 0;
        // With an empty list this is end(), so the cases that need an element check n first.
        auto it = std::next(oracle.begin(), static_cast<long>(at));
        switch (rng() % 7) {
        case 0:
            positions.insert(positions.begin(), list.addHead(value));
            oracle.push_front(value);
            break;
        case 1:
            positions.push_back(list.addTail(value));
            oracle.push_back(value);
            break;
        case 2:
            if (n) {
                // The list call runs before the vector shifts its entries, so positions[at] still
                // names the right element. The new handle takes index at here, and at + 1 for
                // insertAfter.
                positions.insert(positions.begin() + static_cast<long>(at), list.insertBefore(positions[at], value));
                oracle.insert(it, value);
            }
            break;
        case 3:
            if (n) {
                positions.insert(positions.begin() + static_cast<long>(at) + 1, list.insertAfter(positions[at], value));
                oracle.insert(std::next(it), value);
            }
            break;
        case 4:
            if (n) {
                list.removeAt(positions[at]);
                positions.erase(positions.begin() + static_cast<long>(at));
                oracle.erase(it);
            }
            break;
        case 5:
            if (n) {
                list.moveToHead(positions[at]);
                // Saved before the erase removes it from the vector. The same handle is used again
                // at the front, so moveToHead must move the element and not replace it.
                const CPPosition p = positions[at];
                positions.erase(positions.begin() + static_cast<long>(at));
                positions.insert(positions.begin(), p);
                oracle.splice(oracle.begin(), oracle, it);
            }
            break;
        case 6:
            // The second draw makes this removal happen about half the time. Four of the seven
            // cases add an element, so the list tends to grow over the run.
            if (n && rng() % 2) {
                EXPECT_EQ(list.removeHead(), oracle.front());
                oracle.pop_front();
                positions.erase(positions.begin());
            }
            break;
        }
        const std::vector<int> expected(oracle.begin(), oracle.end());
        ASSERT_EQ(forward(list), expected) << "step " << step;
        // The backward walk checks the other set of links after each step; ASSERT stops at the
        // first difference, before later steps bury it.
        ASSERT_EQ(backward(list), std::vector<int>(expected.rbegin(), expected.rend()));
        ASSERT_EQ(list.getCount(), static_cast<int>(oracle.size()));
    }
}

TEST(List, RemoveAllReleasesSmartPointers) {
    base::CPSmartPtr<Counted> keep(new Counted);
    CPList<base::CPSmartPtr<Counted>> list;
    for (int i = 0; i < 5; ++i) list.addTail(keep);
    // One reference is held by keep and one by each of the 5 elements. Removing one leaves 5, and
    // removeAll must bring the count back to the 1 of keep.
    EXPECT_EQ(keep->getRefCount(), 6);
    list.removeAt(list.getHeadPosition());
    EXPECT_EQ(keep->getRefCount(), 5);
    list.removeAll();
    EXPECT_EQ(keep->getRefCount(), 1);
    EXPECT_EQ(list.getCount(), 0);
}

TEST(SinglyLinkedList, OrderAndRemoval) {
    CPList1<int> list;
    EXPECT_EQ(list.getCount(), 0);
    list.addTail(2);
    list.addHead(1);
    const CPPosition three = list.addTail(3);
    // three is the last element here, so this covers insertion at the end of the list.
    list.insertAfter(three, 4);
    EXPECT_EQ(forward(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.getCount(), 4);

    // The result is the head after the removal, not the neighbour of the removed element, which
    // would be 2. The arguments may be evaluated in either order, which is harmless here because 3
    // is not the head. three must not be used after this.
    EXPECT_EQ(list.remove(three), list.getHeadPosition());
    EXPECT_EQ(forward(list), (std::vector<int>{1, 2, 4}));
    const CPPosition head = list.getHeadPosition();
    // Removing the head itself gives the new head, the element 2.
    const CPPosition newHead = list.remove(head);
    EXPECT_EQ(list.getAt(newHead), 2);

    CPList1<int> other;
    const CPPosition foreign = other.addHead(9);
    // The null result tells a handle from another list apart from a removal that worked; both
    // lists must come out unchanged.
    EXPECT_FALSE(list.remove(foreign));  // not ours: left alone
    EXPECT_EQ(forward(list), (std::vector<int>{2, 4}));
    EXPECT_EQ(forward(other), (std::vector<int>{9}));
}
