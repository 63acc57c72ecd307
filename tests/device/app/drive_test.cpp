// Driving through the sample town: the navigation controller calculates the route, the position tracking follows
// the fixes along it, the voice guidance announces the manoeuvres in driving order and the arrival, the navigation
// info record counts the remaining distance down, and a start off the roads gets its few seconds of grace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "device/app/announcement_events.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/voice_guidance.h"
#include "device/services/gps_manager.h"
#include "guidance_fixture.h"
#include "platform/os/clock.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/town_fixture.h"

namespace {

using namespace device;

/// Keeps every record the provider hands out.
struct Dashboard : CPNavigationInfoSubscriber {
    void navigationInfoChanged(const SPNavigationInfo& info) override { records.push_back(info); }
    std::vector<SPNavigationInfo> records;
};

/// A point every `step` map units along a line, with the heading of its segment.
struct Fix {
    base::SPDPoint at;
    float heading;
};
std::vector<Fix> along(const geometry::CPPolylineGeometry& line, double step) {
    std::vector<Fix> fixes;
    double walked = 0, next = 0;
    const geometry::CPPOINT* p = line.getPoints();
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, len = std::hypot(dx, dy);
        while (next <= walked + len) {
            const double t = len > 0 ? (next - walked) / len : 0;
            fixes.push_back({base::SPDPoint(p[i - 1].x + t * dx, p[i - 1].y + t * dy),
                             calctest::bearingOf(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y)});
            next += step;
        }
        walked += len;
    }
    fixes.push_back(
        {base::SPDPoint(p[line.getPointCount() - 1].x, p[line.getPointCount() - 1].y), fixes.back().heading});
    return fixes;
}

class TownDrive : public calctest::SampleTown {
protected:
    void SetUp() override {
        calctest::SampleTown::SetUp();
        if (IsSkipped()) return;
        platform::setClock(&clock);
        previousBoxes =
            platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
                boxes.push_back(text);
                return 1;
            });
        calc = calculator();
        gps().fixStatus = 'A';
        gps().satellitesUsed = 7;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            CPNavigationInfoProvider::destroyInstance();
            CPNavigationController::destroyInstance();
            platform::setMessageBoxHandler(previousBoxes);
            platform::setClock(nullptr);
            CPGPSManager::destroyInstance();
        }
        calctest::SampleTown::TearDown();
    }
    CPGPSInfo& gps() { return CPGPSManager::getInstance().getInfo(); }
    SPStopPoint pointOf(const std::u16string& street) const {
        const base::SPDPoint at = middleOf(street);
        return {static_cast<float>(at.x), static_cast<float>(at.y), 0};
    }
    /// One tick of the heartbeat as it hands a fix to the calculator; answers what the guidance said.
    std::vector<int> drive(const Fix& fix, float speed) {
        base::SPDPoint at = fix.at;
        float heading = fix.heading;
        gps().setMapPosition(static_cast<float>(at.x), static_cast<float>(at.y));
        gps().speed = speed;
        calc->trackPosition(&at, speed, &heading, 0);
        gps().setMapPosition(static_cast<float>(at.x), static_cast<float>(at.y));
        clock.advance(1000);
        CPSoundPlayer& player = CPNavigationController::getInstance().getVoiceGuidance().getPlayer();
        std::vector<int> said = guidancetest::soundsOf(player);
        player.stop();
        player.clear();
        return said;
    }

    platform::ManualClock clock;
    guidancetest::NumberedSounds sounds;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    platform::MessageBoxHandler previousBoxes;
    std::vector<std::u16string> boxes;
};

TEST_F(TownDrive, EveryManoeuvreIsAnnouncedInDrivingOrderAndTheArrivalLast) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const SPStopPoint from = pointOf(u"ulica Kwiatowa"), to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &from));
    ASSERT_TRUE(controller.appendDestination({}, &to));
    EXPECT_EQ(controller.getStopCount(), 2);
    ASSERT_EQ(controller.calculateRoute(false, true, false), 1);
    EXPECT_TRUE(controller.isRouteValid());
    EXPECT_TRUE(controller.isGuidanceSubscribed()) << "a route keeps the guidance subscribed";
    EXPECT_EQ(controller.calculateRoute(false, true, false), 1) << "a valid route is not calculated again";
    Dashboard dashboard;
    ASSERT_EQ(controller.subscribeInfo(&dashboard), 1);

    std::vector<std::vector<int>> phrases;
    for (const Fix& fix : along(*calc->getRoutePolyline(), 8.0 / metresPerUnit))
        if (auto said = drive(fix, 30.0f); !said.empty()) phrases.push_back(said);
    ASSERT_FALSE(phrases.empty());
    ASSERT_FALSE(dashboard.records.empty());
    // Each manoeuvre ahead of the first element driven on is named, in the order of the route (the straight-on
    // stretches say nothing, and the stop item after an arrival has been said with it).
    const SPGuidanceRoute route = guidanceRoute(*calc);
    const auto& items = route.elements;
    std::vector<int> manoeuvres;
    for (int i = dashboard.records.front().currentElement + 1; i < static_cast<int>(items.size()); ++i)
        if (items[i]->getCode() != directions::kCodeStraight)
            if (const int sound = manoeuvreSound(items[i]->getCode(), items, i, 0)) manoeuvres.push_back(sound);
    ASSERT_FALSE(manoeuvres.empty());
    std::size_t found = 0;
    for (const auto& phrase : phrases)
        for (int sound : phrase)
            if (found < manoeuvres.size() && sound == manoeuvres[found]) ++found;
    std::string heard, codes;
    for (const auto& phrase : phrases) {
        for (int sound : phrase) heard += std::to_string(sound) + " ";
        heard += "| ";
    }
    for (const auto& item : items)
        codes += std::to_string(item->getCode()) + "/" + std::to_string(int(item->getDistance())) + " ";
    EXPECT_GE(phrases.size(), 5u);
    EXPECT_EQ(found, manoeuvres.size()) << "heard " << heard << " route " << codes;
    // The last phrase is the arrival at a bare position, in its immediate form.
    EXPECT_EQ(phrases.back().back(), 8);
    EXPECT_TRUE(controller.isDestinationReached());

    // The dashboard saw the remaining distance fall to the end.
    ASSERT_GE(dashboard.records.size(), 10u);
    float first = -1, last = -1;
    for (const auto& r : dashboard.records)
        if (r.nextManoeuvreIndex >= 0) {
            if (first < 0) first = r.remainingDistance;
            last = r.remainingDistance;
        }
    EXPECT_GT(first, last + 100.0f);
    EXPECT_TRUE(std::all_of(dashboard.records.begin(), dashboard.records.end(),
                            [](const SPNavigationInfo& r) { return r.signalLevel == 4; }));
    controller.unsubscribeInfo(&dashboard);
}

TEST_F(TownDrive, AStartOffTheRoadsHasFiveSecondsOfGraceThenFailsAtOnce) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const SPStopPoint to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &to));
    // The vehicle's position stands where no road can be found.
    struct NoRoad : routing::IPRoadLocator {
        base::HRESULT findNearestRoad(const base::SPDPoint&, int, routing::SPNearestRoad*) override {
            return base::E_FAIL;
        }
    };
    calc->setRoadLocator(std::make_unique<NoRoad>());
    gps().setMapPosition(to.x + 50000.0f, to.y);
    ASSERT_EQ(controller.insertGpsStop(0), 1);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 1) << "0 s";
    clock.advance(3000);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 1) << "3 s";
    clock.advance(3000);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 0) << "6 s";
    EXPECT_FALSE(controller.isGuidanceSubscribed()) << "a failure stops the guidance";
    clock.advance(1000);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 0) << "7 s";
    EXPECT_EQ(controller.getStopCount(), 2) << "the stops stay";
}

TEST_F(TownDrive, RecalculatingFromThePositionNeedsAFixAndOneStop) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const SPStopPoint to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &to));
    EXPECT_EQ(controller.calculateRoute(false, true, false), 0) << "one stop is not a route";
    gps().fixStatus = 'V';
    EXPECT_EQ(controller.calculateRoute(true, true, false), 0) << "no fix, nothing to start from";
    gps().fixStatus = 'A';
    const SPStopPoint here = pointOf(u"ulica Kwiatowa");
    gps().setMapPosition(here.x, here.y);
    calc->setLastPosition(base::SPDPoint(here.x, here.y), 30.0, 0.0);
    EXPECT_EQ(controller.calculateRoute(true, true, false), 1);
    EXPECT_TRUE(controller.isRouteValid());
    controller.clearRoute();
    EXPECT_EQ(controller.getStopCount(), 0);
    EXPECT_FALSE(controller.isRouteValid());
}

}  // namespace
