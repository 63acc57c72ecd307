#include <gtest/gtest.h>

#include <cmath>

#include "device/services/gps_info.h"
#include "device/services/position_history.h"

namespace {

using namespace device;

TEST(GpsInfo, SignalLevelFollowsFixAndSatellites) {
    struct Case {
        std::int32_t received, error, status, mode, satellites, level;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},   {1, 1, 'V', 0, 0, 0}, {1, 0, 'V', 0, 0, 1}, {1, 0, 'A', 2, 8, 1},
        {1, 0, 'A', 3, 4, 2}, {1, 0, 'A', 3, 6, 3}, {1, 0, 'A', 3, 7, 4},
    };
    for (const Case& c : cases) {
        CPGPSInfo info;
        info.dataReceived = c.received;
        info.dataError = c.error;
        info.fixStatus = c.status;
        info.fixMode = c.mode;
        info.satellitesUsed = c.satellites;
        EXPECT_EQ(getGPSSignalLevel(info), c.level) << c.status << " " << c.mode << " " << c.satellites;
    }
}

TEST(GpsInfo, PositionErrorsAreFiveTimesTheDilutionUpTo999Metres) {
    CPGPSInfo info;
    info.hdop = 1.5f;
    info.vdop = 2.0f;
    EXPECT_EQ(info.getHorizontalError(), 7);
    EXPECT_EQ(info.getVerticalError(), 10);
    info.hdop = 250.0f;
    EXPECT_EQ(info.getHorizontalError(), 999);
}

TEST(GpsInfo, TripCountsOnlyStepsBelowTwoHundredMetres) {
    // A grid of one metre per 1/100000 degree around the origin keeps the
    // arithmetic plain: the scale makes northing = latitude x 100000.
    base::CPCoordConverter converter(0.0, 1.0, 0.0, 0.0);
    CPGPSInfo info;
    info.setMapFrame({&converter, 2.0});
    auto fixAt = [&](double northMetres) {
        double lat = 0, lon = 0;
        converter.gridToGeo(northMetres, 0.0, lat, lon);
        info.latitude = lat;
        info.longitude = lon;
        info.updateMapPosition();
    };
    fixAt(1000);  // measured from (0, 0): not counted
    EXPECT_EQ(info.tripDistance, 0.0f);
    fixAt(1150);
    EXPECT_NEAR(info.tripDistance, 150.0f, 0.01f);
    fixAt(1400);
    EXPECT_NEAR(info.tripDistance, 150.0f, 0.01f);
    EXPECT_EQ(info.fixCount, 3.0f);
    EXPECT_NEAR(info.mapY, 700.0f, 0.01f);
    float average = 0;
    info.getAverageSpeed(average);
    EXPECT_NEAR(average, 150.0f / 4.0f, 1e-3f);

    info.reset();
    EXPECT_EQ(info.mapY, 0.0f);
    EXPECT_NEAR(info.tripDistance, 150.0f, 0.01f) << "the trip survives a reset";
    info.resetTrip();
    EXPECT_EQ(info.tripDistance, 0.0f);

    CPGPSInfo noMap;
    noMap.latitude = 50;
    float x = 1, y = 1;
    noMap.geoToMap(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(PositionHistory, PredictsAlongTheRecentMotion) {
    SPPositionHistory history;
    EXPECT_FALSE(history.predictPosition(0, 0, false));

    history.predictedHeading = 33;
    history.addFix(100, 200, 1000);
    ASSERT_TRUE(history.predictPosition(500, 1500, false));
    EXPECT_EQ(history.predictedX, 100.0f);
    EXPECT_EQ(history.predictedY, 200.0f);
    EXPECT_EQ(history.predictedHeading, 33.0f);

    // 10 m a second due north: 1000 ms ahead, 500 ms after the last fix.
    SPPositionHistory north;
    for (int i = 0; i < 5; ++i) north.addFix(0, 10.0f * i, 1000u * i);
    ASSERT_TRUE(north.predictPosition(1000, 4500, false));
    EXPECT_NEAR(north.predictedHeading, 0.0f, 1e-4f);
    EXPECT_NEAR(north.predictedY, 40.0f + 15.0f, 1e-3f);
    EXPECT_NEAR(north.predictedX, 0.0f, 1e-3f);

    // Due east, turning neither way; with the age capped a late prediction
    // extrapolates at most one second since the fix.
    SPPositionHistory east;
    for (int i = 0; i < 4; ++i) east.addFix(10.0f * i, 0, 1000u * i);
    ASSERT_TRUE(east.predictPosition(0, 60000, true));
    EXPECT_NEAR(east.predictedHeading, 90.0f, 1e-3f);
    EXPECT_NEAR(east.predictedX, 40.0f, 1e-3f);

    // Slower than 5 m a second: the direction of the whole history counts.
    SPPositionHistory slow;
    for (int i = 0; i < 10; ++i) slow.addFix(2.0f * i, 2.0f * i, 1000u * i);
    EXPECT_EQ(slow.count, 10);
    ASSERT_TRUE(slow.predictPosition(1000, 9000, false));
    EXPECT_NEAR(slow.predictedHeading, 45.0f, 1e-3f);

    // A steady right turn leans the heading to the right of the last step.
    SPPositionHistory turning;
    const float step = 20.0f;
    float x = 0, y = 0, course = 0;
    for (int i = 0; i < 5; ++i) {
        turning.addFix(x, y, 1000u * i);
        course += 0.2f;
        x += step * std::sin(course);
        y += step * std::cos(course);
    }
    ASSERT_TRUE(turning.predictPosition(0, 4500, false));
    const float lastStep =
        std::atan2(turning.entries[0].x - turning.entries[1].x, turning.entries[0].y - turning.entries[1].y) * 180.0f /
        3.14159265f;
    EXPECT_GT(turning.predictedHeading, lastStep);
}

}  // namespace
