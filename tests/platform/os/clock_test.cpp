#include "platform/os/clock.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Puts a manual clock in place for a test and the host's back afterwards.
class ManualTime : public ::testing::Test {
protected:
    ManualTime() { setClock(&clock_); }
    ~ManualTime() override {
        setClock(nullptr);
        resetTimeSettings();
    }
    ManualClock clock_;
};

TEST_F(ManualTime, AnHourOfDrivingPassesInAMoment) {
    const std::uint32_t startTick = tickCount();
    const SystemTime start = systemTime();
    EXPECT_EQ(start, (SystemTime{2024, 3, 5, 1, 12, 0, 0, 0}));
    // The reader loop of a GPS replay: a fix a second, with 50 ms naps.
    int fixes = 0;
    for (std::uint32_t last = tickCount(); tickCount() - startTick < 3600000;) {
        sleepMs(50);
        if (tickCount() - last >= 1000) {
            last = tickCount();
            ++fixes;
        }
    }
    EXPECT_EQ(fixes, 3600);
    EXPECT_EQ(systemTime(), (SystemTime{2024, 3, 5, 1, 13, 0, 0, 0}));
}

TEST_F(ManualTime, SettingTheTimeAndZoneMovesOnlyTheProgramsOwnOffset) {
    // The GPS clock: one hour east in winter, the bias -60 minutes.
    TimeZone zone;
    zone.bias = -60;
    setTimeZone(zone);
    ASSERT_EQ(setSystemTime({2025, 12, 0, 31, 23, 30, 0, 0}), 0u);
    EXPECT_EQ(localTime(), (SystemTime{2026, 1, 4, 1, 0, 30, 0, 0}));
    clock_.advance(90000);
    EXPECT_EQ(systemTime(), (SystemTime{2025, 12, 3, 31, 23, 31, 30, 0}));
    ASSERT_EQ(setLocalTime({2024, 2, 0, 29, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(systemTime(), (SystemTime{2024, 2, 3, 28, 23, 0, 0, 0}));
    EXPECT_EQ(setSystemTime({2023, 2, 0, 29, 0, 0, 0, 0}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setSystemTime({2023, 1, 0, 1, 24, 0, 0, 0}), ERROR_INVALID_PARAMETER);
    // The host's clock is untouched: the clock itself never moved back.
    EXPECT_EQ(clock_.utcMs(), 1709294400000 + 90000);
}

TEST(Clock, CalendarConversionMatchesKnownDates) {
    struct Case {
        std::int64_t ms;
        SystemTime time;
    };
    const Case cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {951782400000, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {-1, {1969, 12, 3, 31, 23, 59, 59, 999}},
        {4102444799999, {2099, 12, 4, 31, 23, 59, 59, 999}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromUnixMs(c.ms), c.time) << c.ms;
        std::int64_t back = 0;
        ASSERT_TRUE(toUnixMs(c.time, back));
        EXPECT_EQ(back, c.ms);
    }
}

}  // namespace
