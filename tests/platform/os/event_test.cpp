/*
 * Checks that events, mutexes and waits behave alike inside one process and between processes. A
 * device folder is set up first, then objects are made by name, and forked children use the same
 * names to set, take or abandon them. A child reports through its exit status, where 0 means that
 * every step went well and other numbers tell which step failed.
 */
#include "platform/os/event.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device_fixture.h"
#include "platform/os/thread.h"

namespace {

using namespace platform;

// Runs a body in a child process and gives its exit status (0..255).
template <class Body>
int inChildProcess(Body body) {
    // The child leaves through _exit, so it never runs the parent's exit handlers or goes on with
    // the remaining tests. Its result has to travel in the exit status, because a failed
    // expectation in the child would not be counted by the parent.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status from 0 to 255 can be mistaken for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Event, ANamedEventSetInOneProcessIsSeenInAnother) {
    ostest::DeviceFolder device;
    Event playing;
    // The first flag asks for manual reset and the second gives the starting state, here not
    // signalled.
    ASSERT_EQ(playing.create(u"HUMLET_PLAYING", true, false), 0u);
    EXPECT_FALSE(playing.alreadyExisted());

    // The player's side: it finds the event made and sets it.
    const int child = inChildProcess([] {
        Event event;
        if (event.create(u"HUMLET_PLAYING", true, false) != 0 || !event.alreadyExisted()) return 1;
        return event.set() == 0 ? 0 : 2;
    });
    EXPECT_EQ(child, 0);
    // The child has already ended, so the event was set before this wait begins; it succeeds
    // because the state stays set until someone takes or resets it.
    EXPECT_EQ(playing.wait(10000), WAIT_OBJECT_0);
}

TEST(Event, ANamedEventLivesOnlyWhileAProcessHoldsIt) {
    ostest::DeviceFolder device;
    {
        Event asked;
        ASSERT_EQ(asked.create(u"HUMLET_PLAYING", true, false), 0u);
        EXPECT_FALSE(asked.alreadyExisted());
    }
    Event again;
    ASSERT_EQ(again.create(u"HUMLET_PLAYING", true, false), 0u);
    EXPECT_FALSE(again.alreadyExisted());  // asking did not keep it alive
    Event stopping;
    EXPECT_EQ(stopping.open(u"HUMLET_STOPPING"), ERROR_FILE_NOT_FOUND);
    // A process that ended without closing holds nothing any more.
    EXPECT_EQ(inChildProcess([] {
                  Event leaked;
                  return leaked.create(u"N2TStop", true, false) == 0 && !leaked.alreadyExisted() ? 0 : 1;
              }),
              0);
    Event after;
    ASSERT_EQ(after.create(u"N2TStop", true, false), 0u);
    EXPECT_FALSE(after.alreadyExisted());
    // Events and mutexes share one set of names, so a mutex cannot be made under a name that a
    // live event holds.
    Mutex clash;
    EXPECT_EQ(clash.create(u"N2TStop", false), ERROR_INVALID_HANDLE);
}

TEST(Event, AutoAndManualResetReleaseAsTheyShould) {
    ostest::DeviceFolder device;
    Event automatic, manual;
    ASSERT_EQ(automatic.create(false, true), 0u);
    ASSERT_EQ(manual.create(true, true), 0u);
    EXPECT_EQ(automatic.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(automatic.wait(0), WAIT_TIMEOUT);  // the wait took the signal
    EXPECT_EQ(manual.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.wait(0), WAIT_OBJECT_0);
    manual.reset();
    EXPECT_EQ(manual.wait(1), WAIT_TIMEOUT);
    // A pulse nobody waits for is lost.
    manual.pulse();
    EXPECT_EQ(manual.wait(0), WAIT_TIMEOUT);
}

TEST(Event, WaitingForSeveralGivesTheFirstSignalled) {
    ostest::DeviceFolder device;
    Event next, stop;
    ASSERT_EQ(next.create(u"NextAudioEvent", false, false), 0u);
    ASSERT_EQ(stop.create(u"StopAudioEvent", false, false), 0u);
    // The order matters: the result of a wait for any is WAIT_OBJECT_0 plus the index, so stop
    // answers as 1.
    Waitable* both[] = {&next, &stop};
    EXPECT_EQ(waitForMultiple(both, false, 0), WAIT_TIMEOUT);

    Thread player;
    Event started;
    ASSERT_EQ(started.create(true, false), 0u);
    ASSERT_EQ(player.start([&] {
        // Signals that the thread is running. Whether stop is set before or after the thread
        // reaches its wait makes no difference, since an automatic event stays set until a wait
        // takes it.
        started.set();
        return waitForMultiple(both, false, INFINITE);
    }),
              0u);
    ASSERT_EQ(started.wait(10000), WAIT_OBJECT_0);
    stop.set();
    ASSERT_EQ(player.wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(player.exitCode(), WAIT_OBJECT_0 + 1);

    next.set();
    // The thread's wait already took stop, so only next is set here. The failed wait must leave
    // next signalled, or the wait for both below could not succeed once stop is set.
    EXPECT_EQ(waitForMultiple(both, true, 0), WAIT_TIMEOUT);  // waiting for all needs both
    stop.set();
    EXPECT_EQ(waitForMultiple(both, true, 0), WAIT_OBJECT_0);
    EXPECT_EQ(waitForMultiple(both, false, 0), WAIT_TIMEOUT);  // and took both
}

TEST(Mutex, TheSingleInstanceMutexKeepsASecondProgramOut) {
    ostest::DeviceFolder device;
    Mutex first;
    ASSERT_EQ(first.create(u"WENDAR_MUTEX", true), 0u);
    EXPECT_FALSE(first.alreadyExisted());
    // A second device program finds the mutex, and cannot take it.
    EXPECT_EQ(inChildProcess([] {
                  Mutex second;
                  if (second.create(u"WENDAR_MUTEX", false) != 0) return 1;
                  if (!second.alreadyExisted()) return 2;
                  // A second create succeeds and only reports that the mutex exists, so ownership
                  // is tested by a wait of 0 that must time out while the parent holds it.
                  return second.wait(0) == WAIT_TIMEOUT ? 0 : 3;
              }),
              0);
    ASSERT_EQ(first.release(), 0u);
    // Creating the mutex as owner counts as one entry, so one release frees it and another has
    // nothing to give back.
    EXPECT_EQ(first.release(), ERROR_NOT_OWNER);
    first.close();
    // Once the first program is gone, the next one starts as the only one.
    EXPECT_EQ(inChildProcess([] {
                  Mutex next;
                  return next.create(u"WENDAR_MUTEX", true) == 0 && !next.alreadyExisted() ? 0 : 1;
              }),
              0);
}

TEST(Mutex, AnOwnerThatEndsAbandonsIt) {
    ostest::DeviceFolder device;
    Mutex mutex;
    ASSERT_EQ(mutex.create(u"lock", false), 0u);
    EXPECT_EQ(inChildProcess([] {
                  Mutex held;
                  return held.open(u"lock") == 0 && held.wait(0) == WAIT_OBJECT_0 ? 0 : 1;
              }),
              0);
    // An abandoned wait still hands over ownership. It counts as the first entry and the next wait
    // as the second, so two releases succeed and the third fails.
    EXPECT_EQ(mutex.wait(10000), WAIT_ABANDONED_0);
    EXPECT_EQ(mutex.wait(0), WAIT_OBJECT_0);  // the owner may enter again
    EXPECT_EQ(mutex.release(), 0u);
    EXPECT_EQ(mutex.release(), 0u);
    EXPECT_EQ(mutex.release(), ERROR_NOT_OWNER);
}

}  // namespace
