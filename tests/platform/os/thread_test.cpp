/*
 * Runs real threads against the thread, event, clock and interlocked wrappers and checks the codes
 * they hand back. A thread is held on an event or in a long sleep, so its running state can be
 * looked at before it is let go or terminated. The last test lets four threads raise two shared
 * counters, one by interlocked calls and one under a critical section.
 */
#include "platform/os/thread.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/os/sync.h"

namespace {

using namespace platform;

TEST(Thread, GivesItsExitCodeAndWaitsWithATimeOut) {
    ostest::DeviceFolder device;
    Event go;
    ASSERT_EQ(go.create(true, false), 0u);
    Thread thread;
    EXPECT_EQ(thread.wait(0), WAIT_FAILED);
    ASSERT_EQ(thread.start([&] { return go.wait(INFINITE) == WAIT_OBJECT_0 ? 7u : 8u; }), 0u);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.exitCode(), STILL_ACTIVE);
    // The event is still unset, so the thread cannot have ended and this short wait has to time
    // out.
    EXPECT_EQ(thread.wait(1), WAIT_TIMEOUT);
    EXPECT_EQ(thread.start([] { return 0u; }), ERROR_ALREADY_EXISTS);
    go.set();
    EXPECT_EQ(thread.wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(thread.exitCode(), 7u);
    EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, ATerminatedThreadEndsWithTheGivenCode) {
    ostest::DeviceFolder device;
    Event never;
    ASSERT_EQ(never.create(true, false), 0u);
    Thread stuck, sleeper;
    ASSERT_EQ(stuck.start([&] { return never.wait(INFINITE); }), 0u);
    ASSERT_EQ(sleeper.start([] {
        HostClock().sleep(600000);
        return 0u;
    }),
              0u);
    EXPECT_TRUE(stuck.terminate(1));
    EXPECT_EQ(stuck.exitCode(), 1u);
    EXPECT_TRUE(sleeper.terminate(0xFFFFFFFFu));
    EXPECT_EQ(sleeper.exitCode(), 0xFFFFFFFFu);
}

TEST(Sync, InterlockedCountingHoldsUnderContention) {
    std::int32_t count = 0;
    std::int32_t guarded = 0;
    CriticalSection section;
    Thread threads[4];
    for (auto& t : threads)
        ASSERT_EQ(t.start([&] {
            for (int i = 0; i < 20000; ++i) {
                interlockedIncrement(count);
                CriticalSectionLock lock(section);
                CriticalSectionLock again(section);  // the holder may enter again
                ++guarded;
            }
            return 0u;
        }),
                  0u);
    for (auto& t : threads) t.wait(INFINITE);
    EXPECT_EQ(count, 80000);
    EXPECT_EQ(guarded, 80000);
    // 80000 is not 1, so nothing is exchanged; the next call matches and stores 5. The add returns
    // the old 5 and leaves 7, the decrement returns the new 6.
    EXPECT_EQ(interlockedCompareExchange(count, 5, 1), 80000);
    EXPECT_EQ(interlockedCompareExchange(count, 5, 80000), 80000);
    EXPECT_EQ(interlockedExchangeAdd(count, 2), 5);
    EXPECT_EQ(interlockedDecrement(count), 6);
}

}  // namespace
