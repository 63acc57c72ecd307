// Stops added, moved and removed through the calculator on the sample town.

#include "kernel/config/flavour.h"
#include "town_fixture.h"

#include <gtest/gtest.h>

using calctest::SampleTown;

namespace {

std::vector<int> roles(routing::CPStopMgr& stops) {
    std::vector<int> out;
    for (int i = 0; i < stops.getStopCount(); ++i) out.push_back(stops.getStop(i)->getRole());
    return out;
}

}  // namespace

TEST_F(SampleTown, StopsTakeTheirRolesFromTheirPlaceInTheList) {
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Mickiewicza"),
                         c = middleOf(u"ulica Leśna");
    ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
    EXPECT_EQ(roles(*calc), std::vector<int>{routing::kStopStart});
    ASSERT_EQ(calc->addStop(nullptr, b.x, b.y, 0.0), base::S_OK);
    EXPECT_EQ(roles(*calc), (std::vector<int>{routing::kStopStart, routing::kStopDestination}));
    // A radius below 1 counts as none: an ordinary waypoint.
    ASSERT_EQ(calc->insertStop(1, nullptr, c.x, c.y, 0.5), base::S_OK);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(calc->insertStop(1, nullptr, c.x, c.y, 40.0), base::S_OK);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_FALSE(calc->getStop(1)->getBinding().isEmpty()) << "a stop with a radius is still bound to its road";

    const int first = calc->getStop(0)->getSequenceNumber();
    EXPECT_EQ(calc->moveStop(0, 9), base::S_OK);
    EXPECT_EQ(calc->getStop(0)->getSequenceNumber(), first) << "a move out of the list changes nothing";
    EXPECT_EQ(calc->removeStop(7), base::E_FAIL);
    EXPECT_EQ(calc->getStopCount(), 4);
    ASSERT_EQ(calc->removeMarkedStops({0, 1, 1, 0}), base::S_OK);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 3}));
    EXPECT_EQ(calc->getStop(0)->getSequenceNumber(), first);
    ASSERT_EQ(calc->reverseStops(), base::S_OK);
    EXPECT_EQ(calc->getStop(1)->getSequenceNumber(), first);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 3}));
}

TEST_F(SampleTown, AStopWithoutARoadIsRefusedAndTheListKept) {
    struct NoRoad : routing::IPRoadLocator {
        base::HRESULT findNearestRoad(const base::SPDPoint&, int, routing::SPNearestRoad*) override {
            return base::E_FAIL;
        }
    };
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa");
    ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
    calc->setRoadLocator(std::make_unique<NoRoad>());
    calc->getRunState().routeValid = 1;
    EXPECT_EQ(calc->addStop(nullptr, a.x + 10, a.y, 0.0), routing::kErrNoRoadNearStop);
    EXPECT_EQ(calc->getStopCount(), 1);
    EXPECT_EQ(calc->getRunState().routeValid, 1) << "a refused stop leaves the route as it was";
}

TEST_F(SampleTown, ATransportModeForEveryStopBecomesTheCalculators) {
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Mickiewicza");
    ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
    ASSERT_EQ(calc->addStop(nullptr, b.x, b.y, 0.0), base::S_OK);
    ASSERT_EQ(calc->setTransportMode(-1, routing::kRouteTypePedestrian), base::S_OK);
    EXPECT_EQ(calc->getRouteType(), routing::kRouteTypePedestrian);
    for (int i = 0; i < 2; ++i) {
        int mode = 0;
        ASSERT_EQ(calc->getStopMode(i, &mode), base::S_OK);
        EXPECT_EQ(mode, routing::kRouteTypePedestrian);
    }
    EXPECT_EQ(calc->getRunState().stopsChanged, 1);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    EXPECT_GT(calc->getSchedule()->getCount(), 2);
}

TEST_F(SampleTown, TheSettingsOptimisationTypeReachesEveryStop) {
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        auto calc = calculator();
        calc->reset(1, 1);
        const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Mickiewicza");
        ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
        ASSERT_EQ(calc->addStop(nullptr, b.x, b.y, 0.0), base::S_OK);
        calc->getPoiSearcher().setRefreshFlag(0);
        calc->getRouteSettings().m_optimizationType = routing::kRouteTypeBicycle;
        calc->applyOptimizationType();
        EXPECT_EQ(calc->getRouteType(), routing::kRouteTypeBicycle);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(calc->getStop(i)->getMode(), routing::kRouteTypeBicycle);
        const bool pc = kind == kernel::FlavourKind::pc;
        EXPECT_EQ(calc->getPoiSearcher().isUpToDate(), pc ? 0 : 1) << "only the PC searches along the route";
        calc->getRouteSettings().m_optimizationType = routing::kRouteTypeQuickest;
        calc->applyOptimizationType();
    }
}
