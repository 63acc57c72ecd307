// Frames of the device program's 3D map of the sample town, made as tools/mapframe makes them: on the demo device
// laid out by the project's script, through the kernel, the engine and the renderer on an off-screen surface. The
// pictures are probed where the route, its arrow, the GPS trace, the sky and the background must be; the tool
// itself is run where a whole process is needed (a device without map data).

#include "device/engine3d/offscreen_map.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/scene.h"
#include "device/renderer/screen.h"
#include "device/renderer/view3d_impl.h"
#include "device/services/gps_manager.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/schedule.h"
#include "support/child_process.h"
#include "support/demo_device.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using device::CPOffscreenMap;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const = default;
};

/// One frame read back: 0xAABBGGRR words, top row first.
struct Frame {
    std::vector<std::uint32_t> words;
    int width = 0, height = 0;
    Rgb at(int x, int y) const {
        const std::uint32_t w = words[static_cast<std::size_t>(y) * width + x];
        return {static_cast<int>(w & 0xFF), static_cast<int>((w >> 8) & 0xFF), static_cast<int>((w >> 16) & 0xFF)};
    }
    /// The pixels whose colour passes the test, and the lowest row (largest y) among them.
    int count(bool (*test)(const Rgb&), int* lowestRow = nullptr, int* highestRow = nullptr) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (test(at(x, y))) {
                    ++n;
                    if (lowestRow) *lowestRow = std::max(*lowestRow, y);
                    if (highestRow) *highestRow = std::min(*highestRow, y);
                }
        return n;
    }
};

// The colours of the route's first style (magenta), of the manoeuvre arrow (yellow with a black casing) and of the
// GPS trace (purple), as the styling gives them.
bool isRoute(const Rgb& c) { return c.r > 230 && c.g < 40 && c.b > 230; }
bool isArrow(const Rgb& c) { return c.r > 230 && c.g > 230 && c.b < 40; }
bool isTrace(const Rgb& c) { return std::abs(c.r - 200) < 12 && std::abs(c.g - 40) < 12 && std::abs(c.b - 200) < 12; }
// The letters of the names of points of interest (purple) and of the streets (dark grey).
bool isPoiName(const Rgb& c) { return c.r > 80 && c.r < 150 && c.g < 110 && c.b > 110 && c.b - c.g > 35; }

// The sample town's centre, from which its places are laid out in metres.
constexpr double kTownLat = 52.1350, kTownLon = 19.2120, kMetresPerDegree = 111'320.0;

/// The sample town on its demo device, started once for all frames (the kernel starts once per process).
class TownFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempFolder();
        device_ = testsupport::layOutDemoDevice(folder_->path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message_);
        if (device_.empty()) return;
        map_ = new CPOffscreenMap();
        if (!CPOffscreenMap::openDevice(device_.string(), message_) || !map_->start(message_)) {
            delete map_;
            map_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete map_;
        map_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!map_) GTEST_SKIP() << message_;
        ASSERT_TRUE(map_->geographicToMap(52.128, 19.205, fromX_, fromY_));
        ASSERT_TRUE(map_->geographicToMap(52.142, 19.225, toX_, toY_));
    }
    void TearDown() override {
        if (!map_) return;
        map_->setNight(false);
        routing::releaseRouteCalculator();
        device::getGPSTrace().points.removeAll();
    }

    /// The quickest route across the town; the vehicle on its first stretch.
    void calculateRoute() {
        base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
        ASSERT_EQ(routing::getRouteCalculator(&calculator), base::S_OK);
        ASSERT_EQ(calculator->addStop(base::SPDPoint(fromX_, fromY_), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calculator->addStop(base::SPDPoint(toX_, toY_), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calculator->recalculateRoute(routing::kCalcFull), base::S_OK);
        directions::CPSchedule* schedule = calculator->getSchedule();
        for (int i = 0; i < schedule->getCount(); ++i)
            if (!schedule->getItem(i)->isPointDirection()) {
                base::ignoreResult(schedule->setCurrent(i), "setup: the checks that follow see what it did");
                break;
            }
    }
    /// Where a map point lies in the last frame, in pixels from the top left.
    std::pair<int, int> onScreen(double x, double y) const {
        const device::CPView3DImpl& view = *map_->view();
        const base::CPPOINT p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        const device::CPFixedVector2 n = view.projectWorld(device::mapToScene(view.m_transform, p));
        return {static_cast<int>((device::fixedToDouble(n.x) + 1.0) * 400.0),
                static_cast<int>((1.0 - device::fixedToDouble(n.y)) * 240.0)};
    }
    /// A place of the town given in metres east and north of its centre.
    void townPlace(double east, double north, double& x, double& y) const {
        map_->geographicToMap(kTownLat + north / kMetresPerDegree,
                              kTownLon + east / (kMetresPerDegree * std::cos(kTownLat * M_PI / 180.0)), x, y);
    }
    Frame frame(double x, double y, std::int32_t scale, double tilt, double heading = 0.0) {
        map_->look(x, y, scale, heading, tilt);
        map_->render(device::kFrameRebuild);
        Frame f;
        f.words = map_->readFrame(f.width, f.height);
        return f;
    }

    static testsupport::TempFolder* folder_;
    static CPOffscreenMap* map_;
    static std::string message_;
    static fs::path device_;
    double fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;
};

testsupport::TempFolder* TownFrames::folder_ = nullptr;
CPOffscreenMap* TownFrames::map_ = nullptr;
std::string TownFrames::message_;
fs::path TownFrames::device_;

TEST_F(TownFrames, TheRouteIsDrawnOnTopByDayAndByNightFromAboveAndInPerspective) {
    const double cx = (fromX_ + toX_) / 2, cy = (fromY_ + toY_) / 2;
    const Frame before = frame(cx, cy, 20000, 0);
    ASSERT_EQ(before.width, 800);
    ASSERT_EQ(before.height, 480);
    EXPECT_EQ(before.count(isRoute), 0) << "no route yet";
    calculateRoute();
    for (const bool night : {false, true}) {
        map_->setNight(night);
        const Frame top = frame(cx, cy, 20000, 0);
        EXPECT_GT(top.count(isRoute), 3000) << (night ? "night" : "day");
        // From its start to its end the route crosses most of the frame's middle.
        int low = 0, high = top.height;
        top.count(isRoute, &low, &high);
        EXPECT_GT(low - high, 100) << (night ? "night" : "day");

        const Frame tilted = frame(fromX_, fromY_, 10000, 60);
        int lowest = 0, highest = tilted.height;
        EXPECT_GT(tilted.count(isRoute, &lowest, &highest), 1000) << (night ? "night" : "day");
        const int horizon = static_cast<int>(
            (1.0 - device::fixedToDouble(device::CPFixed(map_->view()->m_fxHorizonY))) * tilted.height / 2.0);
        EXPECT_GT(highest, horizon) << "no route in the sky";
        const Rgb sky = tilted.at(400, 2);
        EXPECT_GT(sky.b, sky.r) << "a blue sky above the tilted map";
    }
}

TEST_F(TownFrames, TheScaleShowsTheGroundTheScreensMillimetresStandFor) {
    // Flat, the view's eye distance makes one millimetre of screen show scale / 1262 metres of ground; at the
    // screen's pixels per millimetre two places 300 m apart lie this far apart in the frame. The data's grid unit
    // is 2.5 m, so a unit of 2 m would put them a fifth closer.
    double ax = 0, ay = 0, bx = 0, by = 0;
    townPlace(-1150, 300, ax, ay);
    townPlace(-850, 300, bx, by);
    for (const std::int32_t scale : {5000, 10000, 20000}) {
        frame((ax + bx) / 2, (ay + by) / 2, scale, 0);
        const double pixelsPerMm = device::fixedToDouble(device::getScreenDensity());
        const double expected = 300.0 / (scale / 1262.0) * pixelsPerMm;
        const int shown = onScreen(bx, by).first - onScreen(ax, ay).first;
        EXPECT_NEAR(shown, expected, expected * 0.02) << "1 : " << scale;
    }
}

TEST_F(TownFrames, APoiNameSitsBesideItsIconAndNoNameRunsOffTheScreen) {
    // The town library stands 500 m east and 40 m north of the centre; the frame is centred 50 m west and 60 m south
    // of it, where the name of ulica Różana, which is placed first, runs below the library's row.
    double libraryX = 0, libraryY = 0, x = 0, y = 0;
    townPlace(500, 40, libraryX, libraryY);
    townPlace(450, -20, x, y);
    const Frame f = frame(x, y, 10000, 0);
    const auto [ix, iy] = onScreen(libraryX, libraryY);
    ASSERT_GT(ix, 440);
    ASSERT_LT(ix, 700);
    int inIcon = 0, beside = 0, before = 0;
    for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) inIcon += isPoiName(f.at(ix + dx, iy + dy));
        for (int dx = 14; dx <= 90; ++dx) beside += isPoiName(f.at(ix + dx, iy + dy));
        for (int dx = -40; dx <= -14; ++dx) before += isPoiName(f.at(ix + dx, iy + dy));
    }
    EXPECT_EQ(inIcon, 0) << "no letter over the library's icon at " << ix << ", " << iy;
    EXPECT_GT(beside, 40) << "its name right of the icon";
    EXPECT_EQ(before, 0) << "and nothing of it to the left";
    // The fire station 300 m further east (800 m from the centre) shows its icon near the right edge; its name would
    // run off the screen there and is left out, not cut.
    double stationX = 0, stationY = 0;
    townPlace(800, 60, stationX, stationY);
    const auto [sx, sy] = onScreen(stationX, stationY);
    ASSERT_GT(sx, 700);
    ASSERT_LT(sx, 790);
    int cut = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = sx + 14; dx < f.width; ++dx) cut += isPoiName(f.at(dx, sy + dy));
    EXPECT_EQ(cut, 0) << "a name cut by the right edge";
}

TEST_F(TownFrames, TheRouteLiesOverTheNamesAndHouseNumbersAlongIt) {
    // Along ulica Główna, whose name and house numbers are drawn beside and on it, the route must show unbroken.
    calculateRoute();
    const geometry::CPPolylineGeometry* route = nullptr;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    ASSERT_EQ(routing::getRouteCalculator(&calculator), base::S_OK);
    route = calculator->getRouteLine();
    ASSERT_NE(route, nullptr);
    double x = 0, y = 0;
    townPlace(0, 0, x, y);
    const Frame f = frame(x, y, 5000, 0);
    int probed = 0, covered = 0;
    const base::CPPOINT* points = route->getPoints();
    for (std::uint32_t i = 0; i + 1 < route->getPointCount(); ++i)
        for (int step = 0; step < 8; ++step) {
            const double t = step / 8.0;
            const auto [px, py] = onScreen(points[i].x + (points[i + 1].x - points[i].x) * t,
                                           points[i].y + (points[i + 1].y - points[i].y) * t);
            // Away from the frame's edges, the buttons at the bottom and the marker in the middle.
            if (px < 110 || px > 690 || py < 10 || py > 380 || (std::abs(px - 400) < 45 && std::abs(py - 240) < 45))
                continue;
            ++probed;
            covered += isRoute(f.at(px, py));
        }
    ASSERT_GT(probed, 30);
    EXPECT_EQ(covered, probed) << "labels over the route's middle line";
}

TEST_F(TownFrames, TheManoeuvreArrowShowsCloseToTheGroundOnly) {
    calculateRoute();
    EXPECT_GT(frame(fromX_, fromY_, 20000, 0).count(isArrow), 100);
    EXPECT_EQ(frame(fromX_, fromY_, 100000, 0).count(isArrow), 0);
}

TEST_F(TownFrames, TheGpsTraceIsDrawnWhereItWasRecorded) {
    for (int i = 0; i <= 20; ++i)
        device::getGPSTrace().points.add({static_cast<std::int32_t>(fromX_ + (toX_ - fromX_) * i / 20),
                                          static_cast<std::int32_t>(fromY_ + (toY_ - fromY_) * i / 20)});
    const Frame f = frame((fromX_ + toX_) / 2, (fromY_ + toY_) / 2, 20000, 0);
    EXPECT_GT(f.count(isTrace), 500);
}

TEST_F(TownFrames, PastTheMapsEdgeAndAtThePolesOfTheTiltTheFrameShowsBackgroundOnly) {
    const Rgb background = frame(fromX_ + 5e6, fromY_ - 5e6, 10000, 0).at(400, 100);
    for (const double tilt : {0.0, 65.0, 90.0, -10.0})
        for (const double distance : {5e6, 1e9}) {
            const Frame f = frame(fromX_ + distance, fromY_ - distance, 10000, tilt, 37.0);
            ASSERT_EQ(f.width, 800) << tilt;
            EXPECT_GE(device::fixedToDouble(device::CPFixed(map_->view()->m_fxTilt)), 0.0);
            EXPECT_LE(map_->view()->m_fxTilt, device::CPView3DImpl::kMaxTilt);
            // Below the horizon and away from the buttons and the marker there is only the ground.
            for (const int x : {150, 650})
                EXPECT_EQ(f.at(x, 300), tilt > 0 ? f.at(150, 300) : background) << tilt << " at " << distance;
        }
}

TEST_F(TownFrames, AFrameThatMissesTheMapSaysWhereTheMapLies) {
    const auto mapframe = [](const std::string& lat, const std::string& lon) {
        return testsupport::runChild(
            {{MAPFRAME_PROGRAM, device_.string(), (folder_->path() / "off.png").string(), "--lat", lat, "--lon", lon},
             {},
             {}},
            std::chrono::seconds(60));
    };
    // The town's latitude and longitude given the wrong way round: the picture is written, and the user told.
    const auto swapped = mapframe(std::to_string(kTownLon), std::to_string(kTownLat));
    EXPECT_EQ(swapped.exitCode, 0) << swapped.output;
    EXPECT_TRUE(fs::exists(folder_->path() / "off.png"));
    const std::size_t said = swapped.output.find("mapframe: the frame shows none of the map data, which lies between");
    ASSERT_NE(said, std::string::npos) << swapped.output;
    double south = 0, north = 0, west = 0, east = 0;
    ASSERT_EQ(std::sscanf(swapped.output.c_str() + said,
                          "mapframe: the frame shows none of the map data, which lies between latitudes %lf and %lf "
                          "and longitudes %lf and %lf",
                          &south, &north, &west, &east),
              4)
        << swapped.output;
    EXPECT_LT(south, kTownLat);
    EXPECT_GT(north, kTownLat);
    EXPECT_LT(west, kTownLon);
    EXPECT_GT(east, kTownLon);
    // A frame on the town, or one centred on the map's northern edge, says nothing of the kind.
    for (const double lat : {kTownLat, north}) {
        const auto on = mapframe(std::to_string(lat), std::to_string(kTownLon));
        EXPECT_EQ(on.exitCode, 0) << on.output;
        EXPECT_EQ(on.output.find("shows none of the map data"), std::string::npos) << lat << ": " << on.output;
    }
}

TEST(MapFrameTool, SaysSoWhenNoMapDataIsAttachedOrTheArgumentsAreWrong) {
    testsupport::TempFolder folder;
    fs::create_directories(folder / "device" / "storage" / "Wendar");
    std::ofstream(folder / "device" / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n";
    const auto mapframe = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), MAPFRAME_PROGRAM);
        return testsupport::runChild({arguments, {}, {}}, std::chrono::seconds(60));
    };
    const auto noData = mapframe({(folder / "device").string(), (folder / "out.png").string()});
    EXPECT_EQ(noData.exitCode, 1) << noData.output;
    EXPECT_NE(noData.output.find("mapframe: "), std::string::npos) << noData.output;
    EXPECT_FALSE(fs::exists(folder / "out.png"));

    const auto wrong = mapframe({(folder / "device").string(), "out.png", "--route", "52.1,19"});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
    EXPECT_NE(wrong.output.find("--route needs two places"), std::string::npos) << wrong.output;
}

}  // namespace
