/*
 * Exercises a reference count that lives inside the object and the smart pointer that moves it,
 * then a lock guard over a critical section. The counting tests reset a static counter of live
 * instances, let holders come and go, and read the counter to catch the moment of deletion.
 * Nothing is deleted by hand: the last holder does it. The lock tests probe the section from a
 * second thread, because a try from the owning thread would not show whether others are kept out.
 */
#include "base/containers/ref_count.h"
#include "base/containers/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using base::CPLock;
using base::CPRefCount;
using base::CPSmartPtr;

namespace {

// Counts live instances so a test can see exactly when one is deleted.
struct Tracked : CPRefCount {
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};

// Having data and a virtual function, it takes up the front of SecondBase, so a CPRefCount pointer
// to the same object holds a different address.
struct OtherBase {
    virtual ~OtherBase() = default;
    int padding[7] = {};
};

// The counted base is not the first base of the object.
struct SecondBase : OtherBase, CPRefCount {
    static inline int alive = 0;
    SecondBase() { ++alive; }
    ~SecondBase() override { --alive; }
};

}  // namespace

TEST(SmartPtr, OwnershipFollowsTheHolders) {
    Tracked::alive = 0;
    auto* object = new Tracked;
    EXPECT_EQ(object->getRefCount(), 0);  // nobody owns a new object
    {
        CPSmartPtr<Tracked> a(object);
        EXPECT_EQ(object->getRefCount(), 1);
        CPSmartPtr<Tracked> b(a);
        EXPECT_EQ(object->getRefCount(), 2);
        b = a;  // same object: no count changes
        a = object;
        EXPECT_EQ(object->getRefCount(), 2);
        a = a;
        EXPECT_EQ(object->getRefCount(), 2);
        b = nullptr;
        EXPECT_TRUE(b.isNull());
        EXPECT_EQ(object->getRefCount(), 1);
        EXPECT_EQ(Tracked::alive, 1);
        a = nullptr;  // the last reference deletes
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_EQ(a.get(), nullptr);
    }
    // Both holders are already null, so their destructors give nothing up; a second destruction
    // would take alive to -1.
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(SmartPtr, ReleaseGivesTheReferenceUpOnce) {
    Tracked::alive = 0;
    auto* object = new Tracked;
    CPSmartPtr<Tracked> keep(object);
    {
        CPSmartPtr<Tracked> other(object);
        other.release();
        EXPECT_TRUE(other.isNull());
        EXPECT_EQ(object->getRefCount(), 1);
        other = object;  // a later assignment does not give the old one up again
        EXPECT_EQ(object->getRefCount(), 2);
    }
    EXPECT_EQ(object->getRefCount(), 1);
    CPSmartPtr<Tracked> moved(std::move(keep));
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_TRUE(keep.isNull());  // NOLINT(bugprone-use-after-move): the moved-from pointer is empty
    // The count of 1 went over with the move, so this release is the last one and deletes; keep is
    // empty and gives nothing up when the test ends.
    moved.release();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(SmartPtr, EmptyHoldersTouchNothing) {
    CPSmartPtr<Tracked> empty;
    empty.release();
    CPSmartPtr<Tracked> copy(empty);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_FALSE(copy);
}

TEST(SmartPtr, ReassignmentReleasesTheOldObjectFirst) {
    Tracked::alive = 0;
    CPSmartPtr<Tracked> holder(new Tracked);
    auto* second = new Tracked;
    holder = second;
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(second->getRefCount(), 1);
}

TEST(SmartPtr, CountsThroughABaseThatIsNotTheFirst) {
    SecondBase::alive = 0;
    {
        CPSmartPtr<SecondBase> a(new SecondBase);
        CPSmartPtr<SecondBase> b = a;
        EXPECT_EQ(static_cast<CPRefCount*>(a.get())->getRefCount(), 2);
    }
    EXPECT_EQ(SecondBase::alive, 0);
}

TEST(SmartPtr, HoldersOnManyThreadsShareOneObject) {
    Tracked::alive = 0;
    CPSmartPtr<Tracked> shared(new Tracked);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                // The count goes up by two and down by two in each of the 80000 passes. A lost
                // update would leave it off 1 after the joins or delete the object early; alive
                // can stay a plain int because only the main thread creates and deletes.
                CPSmartPtr<Tracked> local(shared);
                CPSmartPtr<Tracked> other;
                other = local;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared->getRefCount(), 1);
    shared = nullptr;
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Lock, GuardHoldsTheSectionUntilItEnds) {
    base::CPCriticalSection section;
    auto heldElsewhere = [&section] {
        bool got = false;
        // The join makes got final before it is read, and a successful probe leaves the section
        // free again.
        std::thread([&] {
            got = section.try_lock();
            if (got) section.unlock();
        }).join();
        return !got;
    };
    {
        CPLock guard(&section, 1);
        EXPECT_TRUE(heldElsewhere());
        guard.unlock();
        EXPECT_FALSE(heldElsewhere());
        guard.lock();
        EXPECT_TRUE(heldElsewhere());
    }
    EXPECT_FALSE(heldElsewhere());
    {
        CPLock unheld(&section, 0);  // never entered: destruction leaves nothing
    }
    EXPECT_FALSE(heldElsewhere());
}

TEST(Lock, OwnSectionSerialisesThreads) {
    CPLock lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Entering twice needs leaving twice, or the other threads would wait forever. The
                // counter is a plain int, so 4 * 10000 comes out whole only if the lock keeps the
                // threads apart.
                lock.lock();
                lock.lock();  // re-entrant
                ++counter;
                lock.unlock();
                lock.unlock();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}
