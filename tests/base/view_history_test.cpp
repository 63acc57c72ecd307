/*
 * Exercises a bounded back and forward history of view states, a seeded random generator, and time
 * functions that read a replaceable platform clock. In the history tests, add makes a state the
 * current one, and the helpers step from it and give the number of the state reached. The clock
 * test swaps in process-wide settings and has to put them back before its local clock goes away.
 */
#include "base/coords/view_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/coords/random.h"
#include "platform/os/clock.h"

namespace {

/// A view is told apart by one number here.
struct View {
    int id = 0;
};
using History = base::CPWndStateListT<View>;

// The number returned belongs to the state arrived at, not the one left: with 1, 2, 3 added, the
// first call gives 2.
int back(History& h) {
    History::State state;
    h.goBack(state);
    return state.transform.id;
}

int forward(History& h) {
    History::State state;
    h.goForward(state);
    return state.transform.id;
}

}  // namespace

TEST(ViewHistory, HoldsOneStateFewerThanItsLimit) {
    History h(10);
    // Nine places and twelve adds leave 4 to 12, with 12 current.
    for (int i = 1; i <= 12; ++i) h.add(View{i});
    EXPECT_EQ(h.getCount(), 9);
    EXPECT_FALSE(h.canGoForward());
    int oldest = 0;
    while (h.canGoBack()) oldest = back(h);
    EXPECT_EQ(oldest, 4);   // 1 to 3 were dropped
    EXPECT_EQ(back(h), 4);  // at the oldest state it stays there
    EXPECT_EQ(forward(h), 5);
}

TEST(ViewHistory, AddingAfterGoingBackDropsTheStatesAhead) {
    History h(10);
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
    h.add(View{1});
    h.add(View{2});
    h.add(View{3});
    EXPECT_EQ(back(h), 2);
    EXPECT_EQ(back(h), 1);
    EXPECT_TRUE(h.canGoForward());
    // At this point 1 is current with 2 and 3 ahead; the add cuts both and leaves 1, 4.
    h.add(View{4});
    EXPECT_FALSE(h.canGoForward());
    EXPECT_EQ(h.getCount(), 2);
    EXPECT_EQ(back(h), 1);
    EXPECT_EQ(forward(h), 4);
}

TEST(ViewHistory, AFullListDropsFromTheShorterSide) {
    History h(4);  // three states
    for (int i = 1; i <= 3; ++i) h.add(View{i});
    back(h);
    back(h);  // at 1: nothing before, two after, so the newest goes
    h.add(View{9});
    EXPECT_EQ(h.getCount(), 2);  // 3 dropped as full, 2 dropped as ahead
    // Dropping the oldest state instead would have lost 1, the very state being viewed.
    EXPECT_EQ(back(h), 1);
}

TEST(Random, RepeatsForTheSameSeedAndStaysInRange) {
    base::CPRandom a;
    unsigned char first[16], second[16];
    a.seed(1234);
    a.getBytes(first, 16);
    a.seed(1234);
    a.getBytes(second, 16);
    EXPECT_EQ(0, std::memcmp(first, second, 16));

    // The runtime's generator from seed 1: 41, 18467, 6334 -> low bytes.
    a.seed(1);
    unsigned char bytes[3];
    a.getBytes(bytes, 3);
    EXPECT_EQ(bytes[0], 41 & 0xFF);
    EXPECT_EQ(bytes[1], 18467 & 0xFF);
    EXPECT_EQ(bytes[2], 6334 & 0xFF);
    a.seed(1);
    // Four outputs make one number, the first in the lowest byte: 0x29, 0x23, 0xBE and 0x84 give
    // 0x84BE2329.
    EXPECT_EQ(a.getInt32(), 41u | ((18467u & 0xFF) << 8) | ((6334u & 0xFF) << 16) | ((26500u & 0xFF) << 24));

    EXPECT_EQ(a.getInRange(7, 7), 7);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 200; ++i) {
        const auto v = a.getInRange(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);
    for (int i = 0; i < 200; ++i) {
        const auto v = a.getInRange(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
    }
    // Both ends are included, so this range holds 2^64 values, a count that wraps to 0 in 64 bits.
    a.getInRange(INT64_MIN, INT64_MAX);  // the whole range does not overflow
}

TEST(Random, TheClockIsThePrograms) {
    platform::ManualClock manual(1709294400000);  // 2024-03-01 12:00 UTC
    platform::setClock(&manual);
    platform::resetTimeSettings();
    platform::TimeZone zone;
    // Local time is UTC minus the bias in minutes, so 12:00 becomes 13:00.
    zone.bias = -60;  // an hour east of UTC
    platform::setTimeZone(zone);
    std::int64_t stored = 0;
    EXPECT_EQ(base::currentTime(&stored), 1709294400);
    EXPECT_EQ(stored, 1709294400);
    const std::tm local = base::localTimeOf(&stored);
    EXPECT_EQ(local.tm_year, 124);
    EXPECT_EQ(local.tm_mon, 2);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour, 13);
    // Days count from 0: 31 in January and 29 in February put 1 March at 60.
    EXPECT_EQ(local.tm_yday, 60);
    EXPECT_EQ(local.tm_wday, 5);
    platform::resetTimeSettings();
    // The platform was given a pointer to the local clock, which must be withdrawn before the
    // clock is destroyed.
    platform::setClock(nullptr);
}

TEST(ViewHistory, KeepsTheMapWindowsViewTransforms) {
    base::CPWndStateList history(10);
    history.add(base::CPViewTransform(0.0, base::SPDPoint{0, 0}, 2.0, base::SPDPoint{10, 20}));
    history.add(base::CPViewTransform(0.5, base::SPDPoint{0, 0}, 4.0, base::SPDPoint{30, 40}));
    base::CPWndState state;
    history.goBack(state);
    EXPECT_EQ(state.transform.getScale(), 2.0);
    double x = 0, y = 0;
    state.transform.getOrigin(x, y);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 20.0);
    history.goForward(state);
    EXPECT_EQ(state.transform.getRotation(), 0.5);
}
