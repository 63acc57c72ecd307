// The pictures, the zoom and the dashboard's texts of the navigation info record.

#include "device/app/navigation_info_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "device/services/gps_manager.h"
#include "guidance_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"

namespace {

using device::CPNavigationInfoProvider;

// The rows fit pictures numbered in runs: 0 to 2 for three exits, 3 to 6 for four, 7 to 11 for
// five and 12 to 17 for six. The second of four is thus 3 + 1 = 4. Two exits share the first run,
// and the last exit but one of seven or of eight gives 16, like the fifth of six.
TEST(NavigationInfo, RoundaboutPicturesCountTheExitsAndTheExitTaken) {
    const struct {
        int exits, exit, icon;
    } cases[] = {{2, 1, 0}, {3, 1, 0}, {3, 3, 2}, {4, 2, 4}, {5, 1, 7}, {6, 6, 17}, {8, 7, 16}, {7, 6, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(CPNavigationInfoProvider::roundaboutIcon(c.exits, c.exit), c.icon) << c.exits << " exits, " << c.exit;
}

TEST(NavigationInfo, TheZoomGoesOutByAFifthAtMostAndInAtOnce) {
    // The step is measured from the third argument: 10000 and a fifth of it make 12000, although
    // 30000 is asked for.
    EXPECT_EQ(CPNavigationInfoProvider::zoomScale(20000, 30000, 10000), 12000);
    // Going down from 10000 to 6000 is not held back.
    EXPECT_EQ(CPNavigationInfoProvider::zoomScale(20000, 6000, 10000), 6000);
    // The floor wins even with a third argument of 0, where a fifth more would still be 0.
    EXPECT_EQ(CPNavigationInfoProvider::zoomScale(5000, 100, 0), 2000) << "never nearer than 2000";
}

// The pictures lie evenly about 8: changing the side turns 7 into 9, 6 into 10 and 5 into 11.
// Angles of 5, 45 and 120 give the middle picture itself, and so does type 2 at 90 degrees, where
// types 1, 4 and 8 give a turn.
TEST(NavigationInfo, TurnPicturesFollowTheAngleAndTheSide) {
    const struct {
        int angle;
        bool side;
        int type, icon;
    } cases[] = {{30, false, 1, 7}, {30, true, 1, 9},  {45, false, 1, 8},  {90, false, 1, 6},
                 {90, true, 1, 10}, {120, true, 1, 8}, {150, false, 1, 5}, {150, true, 1, 11},
                 {5, false, 1, 8},  {90, true, 4, 10}, {90, false, 8, 6},  {90, true, 2, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(CPNavigationInfoProvider::getTurnIcon(c.angle, c.side, c.type), c.icon) << c.angle << " " << c.type;
}

TEST(NavigationInfo, ManoeuvrePicturesByTheDirectionsCode) {
    guidancetest::Items items;
    const std::pair<int, int> cases[] = {{1, 8}, {2, 6}, {3, 10}, {6, 13}, {7, 15}, {8, 14}, {18, 0}, {25, 11}};
    for (const auto& [code, icon] : cases) {
        // The list grows with each pass, so the item just added is the last one. The second
        // argument stays the same, which leaves the code as the only difference.
        items.add(code, 10);
        EXPECT_EQ(CPNavigationInfoProvider::manoeuvreIcon(*items.list.back()), icon) << code;
    }
}

}  // namespace

// ---- the dashboard's texts

std::string text(const base::CPString& s) { return platform::toUtf8(s.getTextPtr()); }

TEST(NavigationInfoTexts, DistancesTakeTheirUnitWidthAndStepsOfTenNearAManoeuvre) {
    // Metres are cut, not rounded: 9.9 shows 9 and 99.5 shows 99, with a leading space that
    // belongs to the text. From 999.5 on the unit is km, with one decimal below 10000 m, so 9999
    // becomes 10.0km but 10000 becomes 10km.
    const std::pair<float, const char*> remaining[] = {{9.9f, "9m"},       {10.0f, "10m"},       {99.5f, " 99m"},
                                                       {999.0f, "999m"},   {999.5f, "1.0km"},    {9999.0f, "10.0km"},
                                                       {10000.0f, "10km"}, {123456.0f, "123km"}, {0.0f, "0m"}};
    device::SPNavigationInfo info;
    for (const auto& [metres, shown] : remaining) {
        info.remainingDistance = metres;
        EXPECT_EQ(text(info.formatDistanceToDestination()), shown) << metres;
    }
    // The distance to a manoeuvre is shown only on the route, so the flag is set here and not left
    // to its default.
    info.offRoute = false;
    // From ten metres up the value goes to the nearest ten: 14 gives 10, 15 gives 20, and 995
    // gives 1000 still in metres. Below ten it stays as it is.
    const std::pair<float, const char*> ahead[] = {
        {14.0f, "10m"}, {15.0f, "20m"}, {995.0f, "1000m"}, {8.0f, "8m"}, {1500.0f, "1.5km"}};
    for (const auto& [metres, shown] : ahead) {
        info.distanceToNextManoeuvre = metres;
        EXPECT_EQ(text(info.formatDistanceToManoeuvre()), shown) << metres;
    }
    // The distance is still 1500 from the last pass, so the empty text comes from the flag.
    info.offRoute = true;
    EXPECT_EQ(text(info.formatDistanceToManoeuvre()), "") << "off the route";
    // While calculating, the percentage takes the place of the distance even off the route; a
    // negative one leaves the field empty.
    info.calculating = true;
    info.recalculationPercent = 42;
    EXPECT_EQ(text(info.formatDistanceToManoeuvre()), "42 %");
    info.recalculationPercent = -1;
    EXPECT_EQ(text(info.formatDistanceToManoeuvre()), "");
}

TEST(NavigationInfoTexts, TimesSpeedsAndTheArrivalPastMidnight) {
    device::SPNavigationInfo info;
    // Seconds left over are dropped: 37000 is 10 h 16 min 40 s and shows 10h 16m. Minutes take two
    // digits once there are hours.
    const std::pair<int, const char*> times[] = {
        {59, "0min"}, {600, "10min"}, {3600, "1h 00m"}, {37000, "10h 16m"}, {5400, "1h 30m"}};
    for (const auto& [seconds, shown] : times) {
        info.timeToDestination = seconds;
        EXPECT_EQ(text(info.formatTimeToDestination()), shown) << seconds;
    }

    platform::ManualClock clock(1709337030000);  // 2024-03-01 23:50:30 UTC
    platform::setClock(&clock);
    // An empty zone keeps the expected texts in UTC, whatever the machine's own setting.
    platform::setTimeZone({});
    // Twenty minutes after 23:50:30 is 00:10:30, shown without its seconds.
    info.timeToDestination = 1200;
    EXPECT_EQ(text(info.formatArrivalTime()), "00:10");
    EXPECT_EQ(text(info.formatClock()), "23:50");
    // The clock is a local of this test, so the pointer to it must be taken back before the test
    // returns.
    platform::setClock(nullptr);
    platform::resetTimeSettings();

    info.speed = 55.4f;
    info.speedLimit = 50;
    bool exceeded = false;
    EXPECT_EQ(text(info.formatSpeed(&exceeded)), "55km/h");
    EXPECT_TRUE(exceeded);
    // The flag is still true from the call before, so a false afterwards shows that formatSpeed
    // writes it in both cases.
    info.speedLimit = device::kNoSpeedLimit;
    info.formatSpeed(&exceeded);
    EXPECT_FALSE(exceeded);
    info.maximumSpeed = 121.6f;
    EXPECT_EQ(text(info.formatMaxSpeed()), "122 km/h");
}

TEST(NavigationInfoTexts, CoordinatesOfTheFixAndTheSignalBySatellites) {
    // The record has no fix of its own: the position and signal calls read this shared object, so
    // the test changes it directly and destroys the manager at the end.
    device::CPGPSInfo& gps = device::CPGPSManager::getInstance().getInfo();
    device::SPNavigationInfo info;
    gps.fixStatus = 'V';
    EXPECT_EQ(text(info.formatLatitude()), "") << "no fix, no position";
    gps.fixStatus = 'A';
    gps.latitude = 47.1533;      // 47° 9' 11.88"
    gps.longitude = -9.5166222;  // 9° 30' 59.84" west: the seconds round up to 60
    EXPECT_EQ(text(info.formatLatitude()), "N 47°09'12\"");
    EXPECT_EQ(text(info.formatLongitude()), "W 09°30'60\"");
    // Up to two satellites give level 1, even none at all; three give 2, four to six give 3, and
    // seven or more give 4.
    for (const auto& [used, level] : {std::pair{0, 1}, {2, 1}, {3, 2}, {4, 3}, {6, 3}, {7, 4}, {12, 4}}) {
        gps.satellitesUsed = used;
        info.updateSignalLevel();
        EXPECT_EQ(info.signalLevel, level) << used;
    }
    device::CPGPSManager::destroyInstance();
}

TEST(NavigationInfoTexts, TheStreetFieldCarriesTheWarningInBrackets) {
    device::SPNavigationInfo info;
    info.warningName = u"Most";
    EXPECT_EQ(text(info.formatStreetText()), "[Most]") << "no street text";
    // The warning name is still set, yet the message alone is shown while calculating.
    info.calculating = true;
    info.message = u"Wyznaczanie trasy...";
    EXPECT_EQ(text(info.formatStreetText()), "Wyznaczanie trasy...");
    EXPECT_EQ(text(info.formatPlaceText()), "");
}
