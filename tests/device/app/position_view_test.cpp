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
#include "platform/os/clock.h"
#include "platform/os/text.h"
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

TEST_F(PositionView, TheClockGoesOnWithoutAReceiverToReport) {
    view()->showPage(0, device::CPMapPg::kPosition, nullptr, 0);
    pump();
    device::CPMapDashboard* dashboard = device::CPMapPg::fromView()->getDashboard();
    ASSERT_NE(dashboard, nullptr);
    ASSERT_EQ(dashboard->getCustomKind(device::CPMapPg::kPosition), device::CPMapDashboard::kClock);
    const auto timeOfDay = [] {
        const platform::SystemTime now = platform::localTime();
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 24, now.minute % 60);
        return std::string(text);
    };
    // No fix comes, so nothing reports; the minutes go on all the same, second by second.
    for (int minute = 0; minute < 3; ++minute) {
        for (int s = 0; s < 60; ++s) {
            clock.advance(1000);
            pump();
        }
        EXPECT_EQ(platform::toUtf8(dashboard->custom().getText().getTextPtr()), timeOfDay()) << minute;
    }
}

}  // namespace
