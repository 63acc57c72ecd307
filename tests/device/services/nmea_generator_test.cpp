#include "device/services/nmea_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "device/services/gps_info.h"
#include "device/services/nmea_sentence.h"
#include "device/services/position_history.h"
#include "platform/os/path.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace {

using namespace device;

// A route of directions along given points, each on a road of one speed.
class FakeRoute : public CPNMEARoute {
public:
    struct Leg {
        Direction direction;
        double kmh;
    };
    std::vector<Leg> legs;

    void add(std::int32_t code, std::vector<Point> points, double kmh) {
        Direction d;
        d.code = code;
        d.points = std::move(points);
        for (size_t i = 1; i < d.points.size(); ++i)
            d.length += std::hypot(d.points[i].x - d.points[i - 1].x, d.points[i].y - d.points[i - 1].y) * 2.0;
        legs.push_back({d, kmh});
    }
    int getDirectionCount() override { return int(legs.size()); }
    bool getDirection(int index, Direction& out) override {
        out = legs[size_t(index)].direction;
        return true;
    }
    bool getRoadSpeed(int index, const Point&, double& kmh) override {
        kmh = legs[size_t(index)].kmh;
        return kmh > 0;
    }
    double metresPerMapUnit() override { return 2.0; }  // map units of two metres
};

struct Drive {
    std::vector<float> speedsKnots;
    std::vector<double> northings;
    CPGPSInfo info;
    int gsv = 0;
    std::string text;
};

class Generator : public ::testing::Test {
protected:
    void TearDown() override { kernel::CPSettingsLoader::closeAll(); }

    // Generates the trace and reads it back through the receiver's parser.
    Drive run(FakeRoute& route, const std::function<void(CPNMEAGenerator::Settings&)>& adjust = {}) {
        CPNMEAGenerator generator(route, converter);
        generator.setStartTime({2024, 3, 2, 5, 23, 59, 58, 0});
        if (adjust) adjust(generator.settings());
        const std::u16string path = program + u"\\gps\\nGPSDemo.txt";
        EXPECT_TRUE(generator.generate(path.c_str()));
        std::filesystem::path host;
        EXPECT_EQ(platform::paths().toHost(path, host), 0u);
        std::ifstream in(host, std::ios::binary);
        Drive drive;
        drive.text.assign(std::istreambuf_iterator<char>(in), {});
        CPNMEABuffer buffer;
        SPPositionHistory history;
        drive.info.setMapFrame({&converter, 2.0});
        std::string line;
        std::istringstream lines(drive.text);
        while (std::getline(lines, line)) {
            line += "\n";
            size_t room = 0;
            char* into = buffer.getFreeSpace(room);
            std::copy(line.begin(), line.end(), into);
            buffer.commit(line.size());
            if (line.starts_with("$GPGSV")) ++drive.gsv;
            if (parseSentences(buffer, drive.info, history, 0) > 0) {
                drive.speedsKnots.push_back(drive.info.speed / 1.852f);
                float x = 0, y = 0;
                drive.info.geoToMap(x, y);
                drive.northings.push_back(y);
            }
        }
        return drive;
    }

    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{kernel::FlavourKind::pc};
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
    const std::u16string& program = settingsFolder.program();
    // A transverse grid on 19 degrees east, its northings from the equator.
    base::CPCoordConverter converter{19.0, 0.9993, 500000.0, -5300000.0};
};

constexpr double kX = 250000.0, kY = 500000.0;  // map units near 52 N, 19 E

TEST_F(Generator, DrivesASegmentAtTheRoadsSpeedAndReadsBack) {
    FakeRoute route;
    // 100 m due north at 50 km/h, then 100 m more, slowing to the end.
    route.add(1, {{kX, kY}, {kX, kY + 50}, {kX, kY + 100}}, 50);
    route.add(9, {{kX, kY + 100}, {kX + 500, kY + 100}}, 50);  // not a driving direction: skipped
    const Drive drive = run(route, [](auto& s) { s.stop = 0; });
    EXPECT_EQ(drive.info.dataError, 0) << "every sentence passes the reader's checksum test";
    EXPECT_EQ(drive.gsv, 2);
    // Segment: trunc(100 / 13.8885) = 7 fixes at 50 km/h = 27 knots.
    ASSERT_GE(drive.speedsKnots.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(drive.speedsKnots[i], 27.0f, 0.006f) << i;
    EXPECT_NEAR(drive.northings[6] - drive.northings[0], 100.0 * 6 / 7, 1.5);
    EXPECT_LT(drive.speedsKnots[7], 27.0f);
    EXPECT_EQ(drive.speedsKnots.back(), 0.0f);
    EXPECT_NEAR(drive.northings.back() - drive.northings[0], 200.0 - 100.0 / 7, 1.5);
    EXPECT_NEAR(drive.info.course, 0.0f, 0.01f);
    // The clock runs one second a fix and wraps over midnight on the same date.
    EXPECT_EQ(drive.info.utcTime.day, 5);
    EXPECT_EQ(drive.info.utcTime.hour, 0);
    EXPECT_NE(drive.text.find("$GPGSA,A,3,01,02,03,04,,,,,,,,,1.6,0.9,1.3,*"), std::string::npos);
}

TEST_F(Generator, StopsBeforeAManoeuvreAndHonoursTheSettings) {
    FakeRoute route;
    route.add(2, {{kX, kY}, {kX, kY + 50}, {kX, kY + 100}}, 50);
    const Drive drive = run(route, [](auto& s) {
        s.stopTime = 5;
        s.numSatUsed = 3;
        s.numSatInView = 9;
        s.numVoidMsg = 1;
    });
    EXPECT_EQ(drive.gsv, 3);
    EXPECT_NE(drive.text.find("$GPGSA,A,2,01,02,03,"), std::string::npos);
    EXPECT_NE(drive.text.find("\r\n$*\r\n"), std::string::npos);
    EXPECT_NE(drive.text.find("$GPGSV,3,3,09,09,"), std::string::npos);
    // Slowing to 0 at 25 m before the first segment's end, four fixes
    // standing there, then rising again.
    const auto& v = drive.speedsKnots;
    size_t firstStop = 0;
    while (firstStop < v.size() && v[firstStop] > 0.001f) ++firstStop;
    ASSERT_LT(firstStop + 4, v.size());
    for (size_t i = firstStop; i < firstStop + 5; ++i) EXPECT_EQ(v[i], 0.0f) << i;
    EXPECT_GT(v[firstStop + 5], 0.0f);
    // Five fixes down to the stop: the first one lies 15 m into the segment.
    EXPECT_EQ(firstStop, 4u);
    EXPECT_NEAR(drive.northings[firstStop] - drive.northings[0], 75.0 - 15.0, 1.5);
    EXPECT_EQ(v.back(), 0.0f) << "the drive ends standing";
}

TEST_F(Generator, EndsAtTheDemoLimitAndWritesAnEmptyRouteAsAnEmptyFile) {
    FakeRoute route;
    route.add(1, {{kX, kY}, {kX, kY + 1000}}, 90);         // 2 km
    route.add(1, {{kX, kY + 1000}, {kX, kY + 2000}}, 90);  // crosses the limit
    const Drive drive = run(route, [](auto& s) {
        s.demoLimitKm = 3;
        s.stop = 0;
    });
    ASSERT_FALSE(drive.northings.empty());
    EXPECT_NEAR(drive.northings.back() - drive.northings.front(), 2000.0, 30.0);

    FakeRoute empty;
    EXPECT_TRUE(run(empty).text.empty());

    // The stored settings of the user key replace the defaults.
    {
        kernel::CPSettingsLoader loader(base::kHKeyCurrentUser, u"Wendar\\NMEAGenerator");
        EXPECT_EQ(loader.writeDWord(7, u"ConstSpeed"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    CPNMEAGenerator generator(route, converter);
    EXPECT_EQ(generator.settings().constSpeed, 7u);
    EXPECT_EQ(generator.settings().demoLimitKm, 1000u);
}

}  // namespace
