// Breaks and time windows during the drive.

#include "routing/search/post_calc_options.h"

#include "base/io/archive.h"
#include "base/io/mem_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using routing::CPPostCalcOptions;
using routing::SPBreakRule;
using routing::SPTimeOfDay;
using routing::SPTimeWindows;

// Gives a time of day in the form the break time calls return, for direct comparison. It uses
// EXPECT because ASSERT needs a function returning void; a failed conversion is reported and the
// test goes on.
std::int64_t at(int h, int m, float s) {
    routing::CalendarTime t = 0;
    EXPECT_EQ(routing::makeTimeOfDay(h, m, s, &t), base::S_OK);
    return t;
}

TEST(TimeWindows, AWindowFiresOnceWithinTheHourAfterItsTime) {
    CPPostCalcOptions options;
    SPTimeWindows windows;
    // The last argument is the value that getEventValue returns for the window. Slot 1 stays
    // empty, and the slots need not be in order of time.
    windows.set(0, SPTimeOfDay(10, 0, 0, 7));
    windows.set(2, SPTimeOfDay(9, 0, 0, 9));
    base::ignoreResult(options.setTimeWindows(windows), "setup: the checks that follow see what it did");
    int event = 0;
    EXPECT_EQ(options.testTimeWindows(8, 59, 0, &event), 0) << "09:00 is not due at 08:59";
    EXPECT_EQ(options.testTimeWindows(9, 30, 0, &event), 1);
    EXPECT_EQ(event, routing::kEventThirdWindow);
    // Still within the hour after 09:00, but that window has fired and 10:00 is not due yet.
    EXPECT_EQ(options.testTimeWindows(9, 59, 59, &event), 0);
    EXPECT_EQ(options.testTimeWindows(11, 0, 0, &event), 1) << "the last second of the hour";
    EXPECT_EQ(event, routing::kEventFirstWindow);
    EXPECT_EQ(options.testTimeWindows(10, 30, 0, &event), 0) << "once";
    options.resetDay();
    // At exactly 10:00:00 both windows are due again, the 09:00 one in its last second and the
    // 10:00 one in its first. The check asks only that one fires, not which.
    EXPECT_EQ(options.testTimeWindows(10, 0, 0, &event), 1) << "again after a new day";
    EXPECT_EQ(options.testTimeWindows(11, 0, 1, &event), 0);
    EXPECT_EQ(windows.getEventValue(routing::kEventFirstWindow), 7);
    EXPECT_EQ(windows.getEventValue(routing::kEventSecondWindow), 0) << "not set";
    EXPECT_TRUE(SPTimeWindows::isTimedEventType(17));
    EXPECT_FALSE(SPTimeWindows::isTimedEventType(15));
}

TEST(TimeWindows, WindowsTravelThroughTheArchive) {
    SPTimeWindows windows;
    windows.set(1, SPTimeOfDay(13, 45, 10, 300));
    base::CPMemFile out(64);
    base::CPArchive store(&out, base::kArchiveStore);
    base::ignoreResult(windows.serialize(store), "setup: the checks that follow see what it did");
    std::uint32_t length = 0;
    EXPECT_EQ(out.getLength(length), base::S_OK);
    // The sum is 52 bytes: an empty window costs just its presence word of 4, a set one 4 + 36 +
    // 4.
    EXPECT_EQ(length, 4u + (4 + 36 + 4) + 4) << "presence words, and the record and value of the second";
    std::vector<std::uint8_t> bytes(out.getData(), out.getData() + length);
    base::CPMemFile in(bytes.data(), length);
    base::CPArchive load(&in, base::kArchiveLoad);
    SPTimeWindows back;
    // Filled before loading to show that a window absent from the archive is cleared and does not
    // keep its old content.
    back.set(0, SPTimeOfDay(1, 1, 1, 1));
    base::ignoreResult(back.serialize(load), "setup: the checks that follow see what it did");
    // A null pointer is allowed when only the presence of the window is asked for.
    EXPECT_FALSE(back.getFirst(nullptr));
    SPTimeOfDay second;
    ASSERT_TRUE(back.getSecond(&second));
    EXPECT_EQ(second.hour, 13);
    EXPECT_EQ(second.minute, 45);
    EXPECT_EQ(second.second, 10);
    EXPECT_EQ(second.value, 300);
}

TEST(Breaks, EachRuleKindOnItsOwn) {
    CPPostCalcOptions options;
    options.setDayState(8, 0, 0, 1000.0f);
    SPBreakRule rule;
    rule.setOffset(2, 30, 0);
    rule.distance = 50000;
    rule.setFixedTime(12, 15, 0);
    // Bit 0x01 switches breaks on, 0x02 selects the offset from the day's start, 0x04 the distance
    // and 0x08 the fixed time. With a start at 08:00 and an offset of 2:30 the break is due from
    // 10:30 up to and including 11:30. The distance rule needs 1000 + 50000 = 51000.
    const struct {
        std::uint8_t flags;
        int h, m;
        float distance;
        int expected;
    } cases[] = {
        {0x0E, 11, 0, 99999, 0},  // breaks off: never
        {0x03, 10, 29, 0, 0},    {0x03, 10, 30, 0, 1},   {0x03, 11, 30, 0, 1}, {0x03, 11, 31, 0, 0},
        {0x05, 9, 0, 50999, 0},  {0x05, 9, 0, 51000, 1},  // the distance counts from the last reset
        {0x09, 12, 14, 0, 0},    {0x09, 12, 15, 0, 1},
    };
    for (const auto& c : cases) {
        rule.flags = c.flags;
        base::ignoreResult(options.setBreakRule(rule), "setup: the checks that follow see what it did");
        EXPECT_EQ(options.testBreak(c.h, c.m, 0, c.distance), c.expected)
            << int(c.flags) << " at " << c.h << ":" << c.m;
    }
    // The fixed time fires once until the day is over.
    EXPECT_EQ(options.testBreak(13, 0, 0, 0), 0);
    EXPECT_EQ(options.isAfterDayEnd(14, 59, 59), 0);
    // More than a query: once the day's end is reached the call also starts a new day, which is
    // why the same 13:00 fires in the next check.
    EXPECT_EQ(options.isAfterDayEnd(15, 0, 0), 1);
    EXPECT_EQ(options.testBreak(13, 0, 0, 0), 1);
    EXPECT_EQ(options.isBeforeDayStart(8, 0, 1), 0);
    // The start itself still counts as before the day; one second later does not.
    EXPECT_EQ(options.isBeforeDayStart(8, 0, 0), 1);
}

TEST(Breaks, TheBackwardBreakTimeBorrowsAcrossMidnight) {
    CPPostCalcOptions options;
    options.setDayState(0, 10, 0, 0);
    SPBreakRule rule;
    rule.setOffset(0, 20, 30);
    rule.flags = 0x03;
    base::ignoreResult(options.setBreakRule(rule), "setup: the checks that follow see what it did");
    routing::CalendarTime t = 0;
    ASSERT_EQ(options.breakTimeBackwards(&t), base::S_OK);
    // 00:10:00 less 0:20:30 is 10 minutes 30 seconds before midnight, and the result wraps to the
    // evening.
    EXPECT_EQ(t, at(23, 49, 30));
    ASSERT_EQ(options.breakTime(&t), base::S_OK);
    EXPECT_EQ(t, at(0, 30, 30));
    // Backwards the break is due within the hour before its time.
    EXPECT_EQ(options.testBreakBackwards(23, 49, 31, 0), 0);
    EXPECT_EQ(options.testBreakBackwards(23, 49, 30, 0), 1);
    EXPECT_EQ(options.testBreakBackwards(22, 49, 30, 0), 1);
    EXPECT_EQ(options.testBreakBackwards(22, 49, 29, 0), 0);
    EXPECT_EQ(rule.offsetMinutes(), 20);
    // Hours and minutes each keep their own sign and are not normalised against each other.
    rule.setOffset(-3, -40, 0);
    EXPECT_EQ(rule.offsetHours(), -3) << "the fields are signed";
    EXPECT_EQ(rule.offsetMinutes(), -40);
}

TEST(Breaks, ANewDayStartsAtTheTripPlansStart) {
    routing::SPTripTimeWindows plan;
    ASSERT_EQ(routing::getTripPlan(&plan), base::S_OK);
    EXPECT_EQ(plan.times[0].hour, 8);
    EXPECT_EQ(plan.times[1].hour, 15);
    plan.times[0].hour = 6;
    // The plan is shared by everything that reads it, not held by one options object. It must be
    // set before resetDay, which takes the day's start from it.
    base::ignoreResult(routing::setTripPlan(plan), "setup: the checks that follow see what it did");
    CPPostCalcOptions options;
    options.resetDay();
    SPBreakRule rule;
    rule.setOffset(1, 0, 0);
    rule.flags = 0x03;
    base::ignoreResult(options.setBreakRule(rule), "setup: the checks that follow see what it did");
    // 06:00 plus one hour is 07:00. With the default start of 08:00 the break would not be due
    // before 09:00.
    EXPECT_EQ(options.testBreak(7, 0, 0, 0), 1);
    // Puts the default plan back, since the change would otherwise reach the tests that run after
    // this one.
    base::ignoreResult(routing::setTripPlan(routing::SPTripTimeWindows()),
                       "setup: the checks that follow see what it did");
}

}  // namespace
