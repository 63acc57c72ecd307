// Frames of the device program's 3D map of Vaduz, on the demo device laid out by the project's script with the map
// that the map builder makes of Liechtenstein (WENDAR_TEST_DATA), drawn as tools/mapframe draws them. What a driver
// reads is checked in the scene list of the frame: which names were shown, and in which order names and house
// numbers asked for their room.

#include "base/codec/packed_record.h"
#include "device/engine3d/offscreen_map.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/area_builder.h"
#include "device/renderer/scene.h"
#include "device/renderer/text_label.h"
#include "device/renderer/view3d_impl.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/schedule.h"
#include "support/demo_device.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using device::CPGLSceneListImpl;
using device::CPGLTextLabel;
using device::CPOffscreenMap;

std::uint32_t hashOf(const std::u16string& text) {
    return base::computeCrc32(text.data(), text.size() * sizeof(char16_t));
}

/// Vaduz on its demo device, started once for all frames (the kernel starts once per process).
class VaduzFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::realDataFile("liechtenstein.osm.pbf")) {
            message_ = "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
            return;
        }
        folder_ = new testsupport::TempFolder();
        const fs::path device =
            testsupport::layOutDemoDevice(folder_->path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message_, true);
        if (device.empty()) return;
        map_ = new CPOffscreenMap();
        if (!CPOffscreenMap::openDevice(device.string(), message_) || !map_->start(message_)) {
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
    }
    void TearDown() override {
        if (map_) routing::releaseRouteCalculator();
    }

    /// The frame of Äulestrasse in the middle of Vaduz, looking north-west as the brief's pictures do.
    const CPGLSceneListImpl& frame(std::int32_t scale, double tilt, double heading) {
        double x = 0, y = 0;
        EXPECT_TRUE(map_->geographicToMap(47.1395, 9.5215, x, y));
        map_->look(x, y, scale, heading, tilt);
        map_->render(device::kFrameRebuild);
        return *dynamic_cast<CPGLSceneListImpl*>(map_->viewContext()->renderer()->sceneList());
    }
    /// Whether a text of the last frame with this wording was shown.
    static bool shown(const CPGLSceneListImpl& list, const std::u16string& text) {
        for (std::uint32_t i = 0; i < list.m_labels.getSize(); ++i) {
            device::CPGLSceneObject* object = list.m_labels[i];
            if (object->getKind() == 3 && static_cast<CPGLTextLabel*>(object)->m_nTextHash == hashOf(text) &&
                list.wasShown(object))
                return true;
        }
        return false;
    }

    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline CPOffscreenMap* map_ = nullptr;
    static inline std::string message_;
};

TEST_F(VaduzFrames, TheMainRoadTheVehicleStandsBesideIsNamedFromAboveAndInPerspective) {
    // Äulestrasse (highway=primary) is made of many short pieces between its side streets, runs past the vehicle's
    // marker and reaches far behind the horizon of the tilted view.
    EXPECT_TRUE(shown(frame(2000, 0, 0), u"Äulestrasse")) << "from above";
    EXPECT_TRUE(shown(frame(2000, 60, 320), u"Äulestrasse")) << "tilted, looking north-west";
}

TEST_F(VaduzFrames, TheWholeCountryShowsItsRoadsAndForestsAndNoPointOfInterest) {
    // At the scale of a route across the country the points of interest are past their threshold (1 : 20000): were
    // they drawn, their hundreds of icons would fill the frame before the roads and the land under them.
    for (const std::int32_t scale : {250000, 500000}) {
        const CPGLSceneListImpl& list = frame(scale, 0, 0);
        EXPECT_FALSE(list.m_arena.m_bOverflow) << scale;
        EXPECT_GT(list.m_nLines, 20) << scale;
        EXPECT_GT(list.m_nAreas, 20) << scale;
        EXPECT_EQ(list.m_nIcons, 0) << scale;
    }
    const CPGLSceneListImpl& street = frame(20000, 0, 0);
    EXPECT_GT(street.m_nIcons, 0) << "at a street scale the points are there";
}

TEST_F(VaduzFrames, AtTheScalesOfTheWholeCountryTheLandHasNoGapAndTheMainRoadsRunUnbroken) {
    // From above at 1 : 500000 the country fills the frame from top to bottom, its two regions meeting north of
    // Schaan. Neighbouring areas thinned too far part along their shared border, leaving a band of background
    // across the land; main roads made of short pieces fall apart into dashes when their pieces are dropped.
    constexpr std::uint32_t kBackground = 0xFFFFFFu, kMainRoad = 0x5AAAE6u;
    // Before pieces were kept at these scales the longest stretch was some 360 pixels at both.
    const struct {
        std::int32_t scale;
        int longestRoad;
    } cases[] = {{200000, 420}, {500000, 500}};
    for (const auto& [scale, longestRoad] : cases) {
        frame(scale, 0, 0);
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> pixels = map_->readFrame(w, h);
        ASSERT_EQ(w, 800);
        const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; };
        // The widest run of background between the land's first and last pixel in a row, away from the buttons.
        int widestGap = 0, gapRow = -1;
        for (int y = 40; y < h - 40; ++y) {
            int first = -1, last = -1;
            for (int x = 200; x < 600; ++x)
                if ((at(x, y) & 0xFFFFFFu) != kBackground) {
                    if (first < 0) first = x;
                    last = x;
                }
            int run = 0;
            for (int x = first; first >= 0 && x <= last; ++x) {
                run = (at(x, y) & 0xFFFFFFu) == kBackground ? run + 1 : 0;
                if (run > widestGap) widestGap = run, gapRow = y;
            }
        }
        EXPECT_LT(widestGap, 60) << "1 : " << scale << ", a band of background in row " << gapRow;
        // The longest stretch of main road, as pixels of its colour joined within two pixels of each other.
        std::vector<char> seen(pixels.size(), 0);
        int longest = 0;
        for (int start = 0; start < w * h; ++start) {
            if (seen[start] || (pixels[start] & 0xFFFFFFu) != kMainRoad) continue;
            std::vector<int> stack{start};
            seen[start] = 1;
            int count = 0;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                ++count;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int x = p % w + dx, y = p / w + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h) continue;
                        const int q = y * w + x;
                        if (!seen[q] && (pixels[q] & 0xFFFFFFu) == kMainRoad) seen[q] = 1, stack.push_back(q);
                    }
            }
            longest = std::max(longest, count);
        }
        EXPECT_GT(longest, longestRoad) << "1 : " << scale << ", the main roads fall apart";
    }
}

TEST_F(VaduzFrames, AtTheScalesOfTheWholeCountryNoAreaIsFoldedAcrossItself) {
    // The fill of a ring that crosses itself or another ring of its area comes out as shards. A few areas of the
    // map cross themselves as they stand; before thinning was held back at crossings, one area in nine was
    // folded.
    for (const std::int32_t scale : {200000, 500000}) {
        const CPGLSceneListImpl& list = frame(scale, 0, 0);
        int areas = 0, folded = 0;
        for (std::uint32_t i = 0; i < list.m_world.getSize(); ++i) {
            const auto* area = dynamic_cast<const device::CPGLAreaObject*>(list.m_world[i]);
            if (!area || area->m_nRings <= 0) continue;
            const int step = area->m_bExtruded ? 6 : 3;
            std::vector<base::CPPOINT> points(static_cast<std::size_t>(area->m_nPoints));
            for (int p = 0; p < area->m_nPoints; ++p)
                points[p] = {area->m_pVertices[p * step].word, area->m_pVertices[p * step + 1].word};
            ++areas;
            if (device::ringsCross(points.data(), area->m_pRingSizes, area->m_nRings)) ++folded;
        }
        ASSERT_GT(areas, 100) << scale;
        EXPECT_LT(folded * 50, areas) << "1 : " << scale << ", " << folded << " of " << areas << " areas folded";
    }
}

TEST_F(VaduzFrames, AStraightRoadDrawnWithSeveralPointsCarriesItsNameOverThem) {
    // Looking south at 1 : 5000, Äulestrasse runs straight up the screen from the vehicle, drawn as several segments
    // of which none alone is as long as the name on the screen; together they hold it clear of the vehicle's marker.
    EXPECT_TRUE(shown(frame(5000, 60, 180), u"Äulestrasse"));
}

TEST_F(VaduzFrames, StreetNamesTakeTheirRoomBeforeHouseNumbers) {
    // The label pass gives room from the last text added to the first: every street name must come after every
    // house number in the scene list.
    std::set<std::uint32_t> numbers;
    for (int n = 1; n < 400; ++n) {
        const std::string ascii = std::to_string(n);
        const std::u16string digits(ascii.begin(), ascii.end());
        numbers.insert(hashOf(digits));
        for (char16_t letter : {u'a', u'b', u'c'}) numbers.insert(hashOf(digits + letter));
    }
    const CPGLSceneListImpl& list = frame(5000, 60, 320);
    int lastNumber = -1, firstStreet = -1, houseNumbers = 0, streets = 0;
    for (std::uint32_t i = 0; i < list.m_labels.getSize(); ++i) {
        device::CPGLSceneObject* object = list.m_labels[i];
        if (object->getKind() != 3) continue;
        const auto* text = static_cast<CPGLTextLabel*>(object);
        if (numbers.count(text->m_nTextHash)) {
            lastNumber = static_cast<int>(i);
            ++houseNumbers;
        } else if (!text->m_vDirection.isZero()) {
            if (firstStreet < 0) firstStreet = static_cast<int>(i);
            ++streets;
        }
    }
    ASSERT_GT(houseNumbers, 10);
    ASSERT_GT(streets, 5);
    EXPECT_LT(lastNumber, firstStreet) << "a house number placed before a street name";
}

TEST_F(VaduzFrames, APointOfInterestShownFromTheSearchIsNamedAmongTheHouseNumbers) {
    // The search brings a chosen point into the middle of the map at a street scale, where the house numbers around
    // it are drawn as well; the vehicle is elsewhere in the town. The museum's name must take its room before the
    // numbers of the houses beside it.
    double x = 0, y = 0, vx = 0, vy = 0;
    ASSERT_TRUE(map_->geographicToMap(47.139496, 9.522111, x, y));
    ASSERT_TRUE(map_->geographicToMap(47.1440, 9.5150, vx, vy));
    map_->look(x, y, 5000, 0, 0);
    map_->viewContext()->renderer()->setPositionPoint(static_cast<float>(vx), static_cast<float>(vy));
    map_->render(device::kFrameRebuild);
    const auto& list = *dynamic_cast<CPGLSceneListImpl*>(map_->viewContext()->renderer()->sceneList());
    EXPECT_TRUE(shown(list, u"Kunstmuseum Liechtenstein"));
}

TEST_F(VaduzFrames, TheCompassNeedlePointsWhereTheMapsNorthLiesOnTheScreen) {
    // The compass stands in the 100-pixel square below the top left corner; its needle's red half points north.
    // North on the screen is where a step north from the middle of the map goes; both are compared from above.
    for (const double heading : {0.0, 39.8, 320.0}) {
        frame(2000, 0, heading);
        std::int32_t w = 0, h = 0;
        const std::vector<std::uint32_t> pixels = map_->readFrame(w, h);
        ASSERT_EQ(w, 800);
        double sx = 0, sy = 0, n = 0;
        for (int y = 20; y < 120; ++y)
            for (int x = 0; x < 100; ++x) {
                const std::uint32_t c = pixels[static_cast<std::size_t>(y) * w + x];
                if ((c & 0xFF) > 180 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80) sx += x, sy += y, ++n;
            }
        ASSERT_GT(n, 100) << heading;
        const double needle = std::atan2(sx / n - 50.0, 70.0 - sy / n) * 180.0 / M_PI;
        const device::CPView3DImpl& view = *map_->view();
        double x = 0, y = 0;
        map_->geographicToMap(47.1395, 9.5215, x, y);
        const auto at = [&](double my) {
            const base::CPPOINT p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(my)};
            return view.projectWorld({device::mapToSceneX(view.m_transform, p.x),
                                      device::mapToSceneY(view.m_transform, p.y), device::FIXED_ZERO});
        };
        const device::CPFixedVector2 a = at(y), b = at(y + 20);
        const double north =
            std::atan2(device::fixedToDouble(b.x - a.x) * 800.0, device::fixedToDouble(b.y - a.y) * 480.0) * 180.0 /
            M_PI;
        EXPECT_NEAR(std::remainder(needle - north, 360.0), 0.0, 6.0) << "heading " << heading;
    }
}

TEST_F(VaduzFrames, TheRoutesOverviewDrawsNoStraightStrokeFromItsStartToItsDestination) {
    // From the pedestrian zone of the Städtle up to a way closed to cars above Triesenberg: both ends of the car's
    // route are stretches of the second style (cyan), with the open roads (magenta) between them. Seen whole, no stroke
    // of either colour may run straight from one end to the other.
    constexpr std::int32_t kScale = 250000;
    constexpr double kStrokeReach = 20.0;  // pixels from the line's middle to the edge of its simplified stroke
    double fromX = 0, fromY = 0, toX = 0, toY = 0;
    ASSERT_TRUE(map_->geographicToMap(47.1392862, 9.5227962, fromX, fromY));
    ASSERT_TRUE(map_->geographicToMap(47.0960, 9.5960, toX, toY));
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    ASSERT_EQ(routing::getRouteCalculator(&calculator), base::S_OK);
    ASSERT_EQ(calculator->addStop(base::SPDPoint(fromX, fromY), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calculator->addStop(base::SPDPoint(toX, toY), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calculator->recalculateRoute(routing::kCalcFull), base::S_OK);
    std::vector<int> styles;  // second-style flag of each stretch, in order
    directions::CPSchedule* schedule = calculator->getSchedule();
    for (int i = 0; i < schedule->getCount(); ++i)
        if (!schedule->getItem(i)->isPointDirection()) styles.push_back(schedule->getItem(i)->isRestricted());
    const auto first = std::find(styles.begin(), styles.end(), 1);
    const auto last = std::find(styles.rbegin(), styles.rend(), 1).base();
    ASSERT_TRUE(first != styles.end() && std::find(first, last, 0) != last)
        << "the route no longer has stretches of the second style apart near both ends; the frame shows nothing "
           "here: "
        << ::testing::PrintToString(styles);

    map_->look((fromX + toX) / 2, (fromY + toY) / 2, kScale, 0, 0);
    map_->render(device::kFrameRebuild);
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = map_->readFrame(w, h);
    ASSERT_EQ(w, 800);
    const device::CPView3DImpl& view = *map_->view();
    const auto onScreen = [&](const base::CPPOINT& p) {
        const device::CPFixedVector2 n = view.projectWorld(device::mapToScene(view.m_transform, p));
        return std::pair{(device::fixedToDouble(n.x) + 1.0) * w / 2.0, (1.0 - device::fixedToDouble(n.y)) * h / 2.0};
    };
    std::vector<std::pair<double, double>> line;  // the route's own line on the screen
    const geometry::CPPolylineGeometry* route = calculator->getRouteLine();
    ASSERT_NE(route, nullptr);
    for (std::uint32_t i = 0; i < route->getPointCount(); ++i) line.push_back(onScreen(route->getPoints()[i]));
    const auto nearestOnLine = [&](double x, double y) {
        double best = 1e300;
        for (std::size_t i = 1; i < line.size(); ++i) {
            const auto [ax, ay] = line[i - 1];
            const auto [bx, by] = line[i];
            const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
            const double t = l > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
        }
        return best;
    };
    // Both route colours (0xAABBGGRR: magenta and cyan) only where the route runs, the width of its stroke aside.
    int drawn = 0, astray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
            if (c != 0xFF00FF && c != 0xFFFF00) continue;
            ++drawn;
            if (nearestOnLine(x, y) > kStrokeReach) ++astray;
        }
    EXPECT_GT(drawn, 1000) << "the route is drawn";
    EXPECT_EQ(astray, 0) << "pixels of the route's colours away from its line";
}

}  // namespace
