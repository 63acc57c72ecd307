// Where a stop binds when the driver keeps the traffic restrictions, on
// Liechtenstein: the PC's binding to road elements and the device's to whole
// roads.

#include "features/road_search.h"
#include "routing/search/link_attributes.h"
#include "town_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using calctest::Liechtenstein;

namespace {

constexpr double kPrivateRoad[] = {47.2233552, 9.5442646};  // Fürstenfeld in Mauren, access=private
constexpr double kStaedtle[] = {47.1392862, 9.5227962};     // the pedestrian zone of Vaduz

routing::SPLinkAttributes attributesOf(data::CPRoadGraph& graph, data::IDLinkGlobal_t link) {
    std::uint8_t b[3] = {};
    graph.getLinkLengthBytes(link, b);
    return {b[0], b[1], b[2]};
}

/// The attributes of the graph link under a stop's binding.
routing::SPLinkAttributes boundLink(data::CPRoadGraph& graph, const routing::CPStop& stop) {
    data::IDLinkGlobal_t link = features::getRoadElementLink(stop.getBinding().element);
    if (link == data::kNullLink) link = graph.getFirstLink(stop.getBinding().element.id);
    return attributesOf(graph, link);
}

class RestrictedStops : public Liechtenstein {
protected:
    /// A calculator that binds as the PC does (null) or as the device does.
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> bindingCalculator(bool device) {
        auto calc = calculator();
        if (!device) calc->setRoadLocator(nullptr);
        return calc;
    }
};

TEST_F(RestrictedStops, KeepingTheRestrictionsMovesACarStopToARoadOpenToCarsAndBackAgain) {
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "PC");
        auto calc = bindingCalculator(device);
        calc->setIgnoreTrafficRestrictions(1);
        const base::SPDPoint at = fromDegrees(kPrivateRoad[0], kPrivateRoad[1]);
        ASSERT_EQ(calc->addStop(nullptr, at.x, at.y, 0.0), base::S_OK);
        routing::CPStop& stop = *calc->getStop(0);
        EXPECT_TRUE(stop.isBoundToRestrictedRoad()) << "ignoring them, the private road itself";
        const kernel::SPObjectRef ignoring = stop.getBinding().element;

        // The options page's switch changes the binding of the stops that the next route starts from.
        calc->setIgnoreTrafficRestrictions(0);
        ASSERT_EQ(calc->bindStops(), base::S_OK);
        EXPECT_FALSE(stop.isBoundToRestrictedRoad());
        EXPECT_TRUE(boundLink(*graph, stop).isOpenForCars());
        EXPECT_FALSE(stop.getBinding().element == ignoring);
        const base::SPDPoint& road = stop.getBinding().projection;
        EXPECT_LT(std::hypot(road.x - at.x, road.y - at.y) * metresPerUnit, 400.0) << "a road nearby";

        calc->setIgnoreTrafficRestrictions(1);
        ASSERT_EQ(calc->bindStops(), base::S_OK);
        EXPECT_TRUE(stop.getBinding().element == ignoring);
        base::ignoreResult(calc->clearStops(), "setup: the checks that follow see what it did");
    }
}

TEST_F(RestrictedStops, AWalkerKeepsTheWaysOpenToWalkersAndAHandedRoadClosedToTheCarIsLeft) {
    auto calc = bindingCalculator(false);
    calc->setIgnoreTrafficRestrictions(0);
    const base::SPDPoint square = fromDegrees(kStaedtle[0], kStaedtle[1]);
    routing::CPStop walker(nullptr, square, 0.0, routing::kRouteTypePedestrian);
    ASSERT_EQ(walker.bindToRoad(true), base::S_OK);
    EXPECT_EQ(boundLink(*graph, walker).getAccessCode(), routing::kAccessPedestrian) << "the Städtle itself";

    // A stop handed the road it lies on (as the drive's position stop is) keeps it only while the car may use it.
    routing::CPStop car(nullptr, square, 0.0, routing::kRouteTypeQuickest);
    routing::SPStopBinding handed = walker.getBinding();
    handed.filter = routing::SPStopBinding::kGivenFilter;
    car.setBinding(handed);
    EXPECT_TRUE(car.isBindingValidFor(false));
    EXPECT_FALSE(car.isBindingValidFor(true));
    ASSERT_EQ(car.bindToRoad(true), base::S_OK);
    EXPECT_TRUE(boundLink(*graph, car).isOpenForCars());
}

TEST_F(RestrictedStops, NoStopBindsToARoadThatOnlyClosedWaysJoinToTheNetwork) {
    // The dirt track beside the Städtle is open to cars but ends on footways at both sides: a walk over the roads
    // open to cars from it meets a handful of nodes, one from a street nearby meets the country.
    auto calc = bindingCalculator(false);
    const base::SPDPoint square = fromDegrees(kStaedtle[0], kStaedtle[1]);
    for (const bool keep : {false, true}) {
        routing::CPStop car(nullptr, square, 0.0, routing::kRouteTypeQuickest);
        ASSERT_EQ(car.bindToRoad(keep), base::S_OK);
        const data::IDLinkGlobal_t link = features::getRoadElementLink(car.getBinding().element);
        EXPECT_TRUE(routing::reachesOpenNetwork(*graph, link, routing::kRouteTypeQuickest, keep));
        EXPECT_NE(attributesOf(*graph, link).getRoadClass(), 14) << "not the track";
    }
    int islands = 0;
    const std::uint32_t links = data::numberOf(graph->getLinkBound(calctest::kVolume));
    for (std::uint32_t i = 1; i < links; ++i) {
        const data::IDLinkGlobal_t link = data::makeGraphId(calctest::kVolume, i);
        const routing::SPLinkAttributes a = attributesOf(*graph, link);
        if (a.getRoadClass() == 14 && a.isOpenForCars() &&
            !routing::reachesOpenNetwork(*graph, link, routing::kRouteTypeQuickest, true))
            ++islands;
    }
    EXPECT_GT(islands, 0) << "the country has tracks that only closed ways reach";
}

TEST_F(RestrictedStops, AWalkThatMeetsAJoinedWalkAnswersAsAWalkOfItsOwn) {
    // Runs of neighbouring links share what their walks found, as the candidates of one binding do; every answer
    // must be the one of a walk that knows nothing.
    const std::uint32_t links = data::numberOf(graph->getLinkBound(calctest::kVolume));
    int shortened = 0;
    for (const bool keep : {false, true}) {
        for (const int mode : {routing::kRouteTypeQuickest, routing::kRouteTypePedestrian}) {
            std::vector<data::IDNodeGlobal_t> joined;
            for (std::uint32_t i = 1; i < links; ++i) {
                if (i % 40 == 0) joined.clear();
                const data::IDLinkGlobal_t link = data::makeGraphId(calctest::kVolume, i);
                const std::size_t before = joined.size();
                const bool shared = routing::reachesOpenNetwork(*graph, link, mode, keep, &joined);
                ASSERT_EQ(shared, routing::reachesOpenNetwork(*graph, link, mode, keep))
                    << "link " << i << " mode " << mode << " keep " << keep;
                if (shared && joined.size() - before < routing::kOpenNetworkNodes) ++shortened;
            }
        }
    }
    EXPECT_GT(shortened, 0) << "some walks ended on a node of an earlier one";
}

}  // namespace
