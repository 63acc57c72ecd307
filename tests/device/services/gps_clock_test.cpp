/*
 * Checks how the GPS clock tells summer time and daylight, and how it sets the system's time and
 * zone from a fix. The clock object is a single instance created around a CPGPSInfo; the tests
 * change that object afterwards and call update(), which reads the new values. Its results are
 * partly static flags that outlive the instance, so the fixture resets them before and after a
 * test. A manual clock and a registry file stand in for the machine's own.
 */
#include "device/services/gps_clock.h"

#include <gtest/gtest.h>

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "device/services/gps_info.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace {

using namespace device;

// Keeps the receiver's data, the manual clock and the substitutes for registry and settings that
// the clock under test works on.
class GpsClock : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        CPGPSClock::resetState();
    }
    void TearDown() override {
        CPGPSClock::destroyInstance();
        CPGPSClock::setCountryZones({});
        CPGPSClock::resetState();
        platform::resetTimeSettings();
        // The clock is a member of the fixture, so the platform must let go of it before the
        // fixture is destroyed.
        platform::setClock(nullptr);
        kernel::CPSettingsLoader::closeAll();
    }

    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{kernel::FlavourKind::pc};
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
    platform::ManualClock clock;
    CPGPSInfo info;
};

TEST_F(GpsClock, SummerTimeCoversWholeListedDays) {
    struct Case {
        int year, month, day;
        bool summer;
    };
    // The first and last day of summer time count whole, and the days just outside do not. A July
    // day in 2009 or 2021 is outside the years covered and answers false.
    for (const Case& c : {Case{2012, 3, 25, true}, Case{2012, 10, 28, true}, Case{2012, 3, 24, false},
                          Case{2012, 10, 29, false}, Case{2009, 7, 1, false}, Case{2021, 7, 1, false}})
        EXPECT_EQ(CPGPSClock::isSummerTime(c.year, c.month, c.day), c.summer)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST_F(GpsClock, TellsDayFromNight) {
    CPGPSClock* gpsClock = CPGPSClock::createInstance(info);
    struct Case {
        float latitude, longitude;
        int month, day, hour;
        bool day_;
    };
    // The hours are UTC. At latitude 78 the sun does not set in June nor rise in December, so hour
    // 0 is day and noon is night: cases where no sunrise or sunset exists to compare with.
    for (const Case& c :
         {Case{52, 21, 6, 21, 12, true}, Case{52, 21, 6, 21, 23, false}, Case{52, 21, 12, 21, 15, false},
          Case{78, 15, 6, 21, 0, true}, Case{78, 15, 12, 21, 12, false}}) {
        gpsClock->setFix(c.latitude, c.longitude,
                         {2015, std::uint16_t(c.month), 0, std::uint16_t(c.day), std::uint16_t(c.hour), 0, 0, 0});
        EXPECT_EQ(gpsClock->isDaytime(), c.day_) << c.latitude << " " << c.month << "/" << c.day << " " << c.hour;
    }
    gpsClock->setFix(52, 21, {2015, 6, 0, 21, 12, 0, 0, 0});
    // Called for its effect: the sunrise, sunset, dawn and dusk read below are those of this
    // evaluation.
    gpsClock->isDaytime();
    EXPECT_NEAR(gpsClock->sunrise, 2.2, 0.25);  // about 04:15 local summer time in Warsaw
    EXPECT_NEAR(gpsClock->sunset, 19.0, 0.25);
    EXPECT_LT(gpsClock->dawn, gpsClock->sunrise);
    EXPECT_GT(gpsClock->dusk, gpsClock->sunset);
}

TEST_F(GpsClock, UpdateSetsTimeAndZoneAndReportsChanges) {
    CPGPSClock* gpsClock = CPGPSClock::createInstance(info);
    EXPECT_EQ(gpsClock->update(nullptr), 0) << "no valid fix";

    info.fixStatus = 'A';
    info.latitude = 52;
    info.longitude = 21;
    info.utcTime = {2012, 7, 0, 1, 12, 30, 0, 0};
    const std::int32_t country = 1;
    EXPECT_EQ(gpsClock->update(&country), 1) << "the first evaluation always reports";
    EXPECT_TRUE(CPGPSClock::isDay());
    EXPECT_TRUE(CPGPSClock::dayNightChanged());
    EXPECT_TRUE(CPGPSClock::timeZoneChanged());
    // The bias is the minutes to add to local time to reach UTC, so -120 means two hours east. The
    // system time itself stays UTC, hence hour 12 below.
    EXPECT_EQ(platform::timeZone().bias, -120);
    const platform::SystemTime now = platform::systemTime();
    EXPECT_EQ(now.year, 2012);
    EXPECT_EQ(now.month, 7);
    EXPECT_EQ(now.hour, 12);

    // The same fix again changes nothing, so the result is 0 and both flags fall back to false.
    EXPECT_EQ(gpsClock->update(nullptr), 0);
    EXPECT_FALSE(CPGPSClock::dayNightChanged());
    EXPECT_FALSE(CPGPSClock::timeZoneChanged());

    // At 22:00 in December it is night, and country 2 has a zone of 2.0 without summer time. The
    // bias is again -120, yet the change of zone is reported.
    info.utcTime = {2012, 12, 0, 1, 22, 0, 0, 0};
    CPGPSClock::setCountryZones([](std::int32_t id) { return id == 2 ? 2.0 : 1.0; });
    const std::int32_t other = 2;
    EXPECT_EQ(gpsClock->update(&other), 1);
    EXPECT_FALSE(CPGPSClock::isDay());
    EXPECT_TRUE(CPGPSClock::timeZoneChanged());
    EXPECT_EQ(platform::timeZone().bias, -120);  // two hours east, winter
}

TEST_F(GpsClock, SettingsAreReadAndTheirDefaultsWritten) {
    CPGPSClock* gpsClock = CPGPSClock::createInstance(info);
    // False says that values were missing; the same call stores the defaults, so the next one
    // finds them.
    EXPECT_FALSE(gpsClock->loadSettings());
    EXPECT_TRUE(gpsClock->loadSettings()) << "the defaults were written the first time";
    {
        kernel::CPSettingsLoader loader(base::kHKeyCurrentUser, u"Wendar\\GPS");
        EXPECT_EQ(loader.writeDWord(0, u"UseGlobalTimeFromGPS"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    EXPECT_TRUE(gpsClock->loadSettings());
    // The fix is valid, so the stored 0 is the one thing that keeps update() from setting the
    // time.
    info.fixStatus = 'A';
    info.utcTime = {2012, 7, 0, 1, 12, 30, 0, 0};
    EXPECT_EQ(gpsClock->update(nullptr), 0) << "time from the GPS is off";
    EXPECT_NE(platform::systemTime().year, 2012);
}

}  // namespace
