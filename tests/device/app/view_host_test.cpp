// What the page view asks of the program around it: the kernel's map window, whether the receiver has a live fix,
// and the view timer's day/night check of the map.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_flow.h"
#include "device/app/base_configuration.h"
#include "device/app/pages/map_page.h"
#include "device/engine3d/map_window.h"
#include "device/engine3d/view_context.h"
#include "device/services/gps_clock.h"
#include "device/services/gps_manager.h"
#include "device/services/nmea_sentence.h"
#include "platform/os/clock.h"
#include "support/nmea_trace.h"

namespace {

using device::CPGPSClock;
using device::CPGPSManager;
using device::CPMapPg;

/// One second of a receiver over the town on a winter evening, long after sunset there.
void feedEveningFix() {
    // Both sentences carry the same time and position: 5207.920 N is 52 degrees and 7.920 minutes,
    // or 52.132 degrees, and 01912.120 E is 19.202. RMC also brings the date, which GGA lacks and
    // which the time of sunset depends on.
    const std::vector<std::string> epoch{
        testsupport::nmeaSentence(
            {"GPGGA", "212300", "5207.920", "N", "01912.120", "E", "1", "07", "1.2", "120.0", "M", "0.0", "M", "", ""}),
        testsupport::nmeaSentence(
            {"GPRMC", "212300", "A", "5207.920", "N", "01912.120", "E", "0.0", "0.0", "291226", "", ""})};
    for (const std::string& line : epoch) {
        device::SPNMEASentence nmea(line.c_str(), line.size());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(nmea.checkChecksum()) << line;
        CPGPSManager::getInstance().getReceiver().parseSentence(nmea);
    }
}

// Tests declared with TEST_F on this class have no parameter, so GetParam must not be called here.
// A parameterised subclass passes its value in by overriding switching(), which userSettings
// reads.
class ViewHost : public apptest::SampleTownFlow, public ::testing::WithParamInterface<bool> {
protected:
    std::string userSettings() const override {
        return std::string("[Wendar\\GPS]\nAutoProfileSwitching=") + (switching() ? "1" : "0") + "\n";
    }
    virtual bool switching() const { return true; }

    void SetUp() override {
        // Done before the base fixture sets up, so clock state left by an earlier test in the
        // process is gone by then.
        CPGPSClock::resetState();
        apptest::SampleTownFlow::SetUp();
    }
    void TearDown() override {
        // The GPS manager is a singleton that outlives the test. A status left over from
        // feedEveningFix would break the tests that begin without a fix.
        CPGPSManager::getInstance().getInfo().fixStatus = 0;
        CPGPSClock::destroyInstance();
        CPGPSClock::resetState();
        platform::resetTimeSettings();
        apptest::SampleTownFlow::TearDown();
    }

    // Returns null when the page or its map window is missing. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value, so callers must test the result
    // themselves.
    CPMapPg* openMap() {
        view()->showPage(0, CPMapPg::kPosition, nullptr, 0);
        pump();
        auto* map = dynamic_cast<CPMapPg*>(view()->getPage(0));
        EXPECT_NE(map, nullptr);
        EXPECT_TRUE(map && map->getMapWnd());
        return map && map->getMapWnd() ? map : nullptr;
    }
    /// The view's five-second tick, as its timer delivers it.
    void tick() { platform::sendMessage(view()->handle(), platform::WM_TIMER, device::CQVView::kTimerId, 0); }
    // Read from the view context of the map window, so it shows the profile the map has and not
    // just the configuration's nightMode.
    int profile(CPMapPg& map) const { return map.getMapWnd()->viewContext()->profileId(); }
};

TEST_F(ViewHost, TheKernelWorksWithTheMapPagesMapWindow) {
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(0));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMapWnd(), nullptr);
    EXPECT_EQ(kernel::CPKernel::getInstance()->getCurrentMapWnd(), map->getMapWnd());
}

TEST_F(ViewHost, OnlyALiveFixCounts) {
    device::CPAppViewHost host(app);
    EXPECT_FALSE(host.hasLiveFix()) << "no fix yet";
    feedEveningFix();
    EXPECT_TRUE(host.hasLiveFix());
    // Only the status is overwritten; the rest of the fix stays as it was fed, so the status alone
    // decides.
    CPGPSManager::getInstance().getInfo().fixStatus = 'V';
    EXPECT_FALSE(host.hasLiveFix()) << "the receiver reports a void fix";
}

class DayNightSwitching : public ViewHost {
protected:
    bool switching() const override { return GetParam(); }
};

TEST_P(DayNightSwitching, ALiveFixAtNightTurnsTheMapToNightOnlyWhenSwitchingIsOn) {
    device::CPBaseConfiguration* config = app.getBaseConfiguration();
    ASSERT_NE(config, nullptr);
    // The configuration and, below, the map profile both start at day, so a later change to night
    // can only come from a tick.
    config->nightMode = 0;
    CPMapPg* map = openMap();
    ASSERT_NE(map, nullptr);
    map->setProfile(false, false, false);

    tick();
    EXPECT_EQ(config->nightMode, 0) << "without a fix the clock is not asked";
    EXPECT_EQ(profile(*map), CPMapPg::kProfileDay);

    feedEveningFix();
    tick();
    if (GetParam()) {
        EXPECT_EQ(config->nightMode, 1);
        EXPECT_EQ(profile(*map), CPMapPg::kProfileNight);
    } else {
        EXPECT_EQ(config->nightMode, 0) << "the owner switches the profiles himself";
        EXPECT_EQ(profile(*map), CPMapPg::kProfileDay);
    }
    EXPECT_EQ(CPGPSClock::instance(), nullptr) << "the clock lives only for the check";
}

// Runs the test twice, with the setting written as 0 and as 1; the suffix Off or On tells the runs
// apart.
INSTANTIATE_TEST_SUITE_P(Setting, DayNightSwitching, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
