// Points of interest warned of on a drive through the sample town: the searcher on the device's environment finds
// the points along the calculated route, warns of each before the vehicle reaches it, and only on the sides its
// category allows, checked against the points' own positions beside the route line.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "beside_route.h"
#include "device/app/navigation_controller.h"
#include "device/search/poi_environment.h"
#include "device/services/gps_manager.h"
#include "features/poi_storage.h"
#include "routing/calculator/town_fixture.h"

namespace {

using namespace device;

using guidancetest::Beside;
using guidancetest::besideOf;

class POIWarningDrive : public calctest::SampleTown {
protected:
    void SetUp() override {
        calctest::SampleTown::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(features::registerPOIClasses(), base::S_OK);
        gps().fixStatus = 'A';
    }
    void TearDown() override {
        if (!IsSkipped()) {
            CPNavigationController::destroyInstance();
            CPGPSManager::destroyInstance();
        }
        calctest::SampleTown::TearDown();
    }
    CPGPSInfo& gps() { return CPGPSManager::getInstance().getInfo(); }

    /// A chosen category of every point-of-interest code of the town, taking points up to the given distance on
    /// each side.
    CPPOISearcherCategory categoryOf(const std::vector<std::uint16_t>& codes, float left, float right) {
        CPPOISearcherCategoryInfo info;
        info.featureCodes = codes;
        info.categoryType = 1;
        CPPOISearcherCategory category = info.makeCategory();
        category.left = left;
        category.right = right;
        category.maxDistance = 500.0f;
        category.minDistanceDifference = 0.0f;
        return category;
    }
};

TEST_F(POIWarningDrive, PointsAreWarnedOfBeforeTheyAreReachedAndOnlyOnTheAllowedSide) {
    CPDevicePOIEnvironment environment;
    std::vector<std::uint16_t> codes;
    for (std::uint16_t code = 2001; code <= 3099; ++code)
        if (environment.hasFeatureCode(code)) codes.push_back(code);
    ASSERT_GE(codes.size(), 10u) << "the town has its shops, banks and pharmacy";

    CPNavigationController& controller = CPNavigationController::getInstance();
    const base::SPDPoint a = middleOf(u"ulica Łódzka"), b = middleOf(u"ulica Leśna");
    const SPStopPoint from{static_cast<float>(a.x), static_cast<float>(a.y), 0},
        to{static_cast<float>(b.x), static_cast<float>(b.y), 0};
    ASSERT_TRUE(controller.appendDestination({}, &from));
    ASSERT_TRUE(controller.appendDestination({}, &to));
    ASSERT_EQ(controller.calculateRoute(false, true, false), 1);
    auto calc = calculator();
    ASSERT_NE(calc->getRouteLine(), nullptr);
    const geometry::CPPolylineGeometry route(*calc->getRouteLine());

    // The oracle: every point within 100 m of the route line, with its side, from the points' own positions.
    std::map<data::IDObject_t, Beside> near;
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    for (std::uint16_t code : codes)
        environment.forEachObject(everything, code, [&](const SPPOICandidate& c) {
            const Beside at = besideOf(route, c.x, c.y);
            if (c.isPOI && at.across * metresPerUnit < 100.0 && at.along * metresPerUnit > 20.0) near[c.id] = at;
        });
    ASSERT_FALSE(near.empty()) << "the route passes points of interest";

    CPPOISearcher bothSides(&environment, nullptr), rightOnly(&environment, nullptr);
    bothSides.removeAllCategories();
    rightOnly.removeAllCategories();
    bothSides.addCategory(categoryOf(codes, 100.0f, 100.0f));
    rightOnly.addCategory(categoryOf(codes, 0.0f, 100.0f));

    std::map<data::IDObject_t, double> firstWarnedAt;  // metres travelled when first warned
    std::set<data::IDObject_t> warnedOnTheRight;
    const double step = 10.0 / metresPerUnit;
    bool first = true;
    double walked = 0;
    const geometry::CPPOINT* p = route.getPoints();
    for (std::uint32_t i = 1; i < route.getPointCount(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, len = std::hypot(dx, dy);
        float heading = calctest::bearingOf(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
        for (double t = 0; t < len; t += step) {
            base::SPDPoint at(p[i - 1].x + dx * t / len, p[i - 1].y + dy * t / len);
            gps().setMapPosition(static_cast<float>(at.x), static_cast<float>(at.y));
            gps().course = heading;
            gps().speed = 30.0f;
            calc->trackPosition(&at, 30.0f, &heading, 0);
            for (CPPOISearcher* searcher : {&bothSides, &rightOnly}) {
                searcher->search(first);  // a new route is searched at its first position
                searcher->updateWarnings(false);
            }
            first = false;
            const double travelled = (walked + t) * metresPerUnit;
            for (const CPFoundPOIPtr& w : bothSides.getWarnings()) firstWarnedAt.emplace(w->id, travelled);
            for (const CPFoundPOIPtr& w : rightOnly.getWarnings()) warnedOnTheRight.insert(w->id);
        }
        walked += len;
    }

    for (const auto& [id, at] : near) {
        ASSERT_TRUE(firstWarnedAt.count(id)) << "point " << id << " " << at.along * metresPerUnit << " m along";
        EXPECT_LT(firstWarnedAt[id], at.along * metresPerUnit) << "warned of before it is reached: " << id;
        EXPECT_EQ(warnedOnTheRight.count(id) != 0, !at.left)
            << "point " << id << " lies on the " << (at.left ? "left" : "right");
    }
}

}  // namespace
