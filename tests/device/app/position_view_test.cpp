// The map's position view as the receiver's fix comes and goes: the speed shown belongs to a fix that holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_flow.h"
#include "device/app/gps_tracker.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/pages/map_page.h"
#include "device/services/gps_manager.h"
#include "device/services/nmea_sentence.h"
#include "support/nmea_trace.h"

namespace {

using device::CPGPSManager;

class PositionView : public apptest::ClockedTownFlow {
protected:
    void TearDown() override {
        CPGPSManager::getInstance().getInfo().reset();
        apptest::ClockedTownFlow::TearDown();
    }

    /// One second of driving east through the town at 64 km/h (34.56 knots), and the tracking step after it.
    void driveOneSecond(int second) {
        char time[16];
        std::snprintf(time, sizeof time, "1200%02d", second);
        const std::string rmc = testsupport::nmeaSentence(
            {"GPRMC", time, "A", "5207.920", "N", "01912.120", "E", "34.56", "90.0", "291226", "", ""});
        const std::string moved = testsupport::nmeaMovedOn(rmc, 90.0, 17.8 * second);
        device::SPNMEASentence nmea(moved.c_str(), moved.size());
        ASSERT_TRUE(nmea.checkChecksum()) << moved;
        CPGPSManager::getInstance().getReceiver().parseSentence(nmea);
        clock.advance(1000);
        device::CPGPSTracker::getInstance().updatePosition(true);
    }
};

TEST_F(PositionView, TheSpeedOfALostFixIsNotShown) {
    view()->showPage(0, device::CPMapPg::kPosition, nullptr, 0);
    pump();
    for (int s = 1; s <= 3; ++s) driveOneSecond(s);
    const device::SPNavigationInfo& shown = device::CPNavigationInfoProvider::getInstance().getDisplayInfo();
    ASSERT_TRUE(shown.fixValid);
    EXPECT_NEAR(shown.speed, 64.0f, 0.5f);

    // The receiver stops, as when a demonstration drive ends: the GPS state keeps its last speed, the fix goes.
    CPGPSManager::getInstance().getInfo().reset();
    clock.advance(1000);
    device::CPGPSTracker::getInstance().updatePosition(true);
    EXPECT_FALSE(shown.fixValid);
    EXPECT_EQ(shown.speed, 0.0f);
    EXPECT_NEAR(shown.maximumSpeed, 64.0f, 0.5f) << "the highest speed of the drive stays";
}

}  // namespace
