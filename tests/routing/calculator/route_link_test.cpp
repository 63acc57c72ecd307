// The calculator seen from below: through the route link hook, as the map
// matcher and the neighbourhoods read it, on a route across the sample town.

#include "geometry/point_geometry.h"
#include "routing/areas/neighbourhood.h"
#include "town_fixture.h"

namespace {

using calctest::SampleTown;

// Reads one calculator from two sides, through the link that the hook hands out and through a road
// neighbourhood that is never passed a calculator. Stops are added and the route calculated on the
// calculator itself, then the same state is read back from the other side and compared.
// LinkListener records what subscribers are sent, so a test can count calls and compare the last
// itinerary. The fixture registers the calculator classes before each test and clears the
// process-wide hook afterwards.
struct LinkListener : routing::CPChangeRouteCalculatorSubscriber {
    base::HRESULT routeChanged(directions::CPSchedule* schedule) override {
        schedules.push_back(schedule);
        return base::S_OK;
    }
    base::HRESULT trackingEvent(int element, double, int code) override {
        tracked.push_back({element, code});
        return base::S_OK;
    }
    // Raw pointers that the listener does not own; they are kept for comparing addresses.
    std::vector<directions::CPSchedule*> schedules;
    std::vector<std::pair<int, int>> tracked;
};

class RouteLinkTown : public SampleTown {
protected:
    void SetUp() override {
        SampleTown::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it registers anything.
        if (IsSkipped()) return;
        ASSERT_EQ(routing::registerRouteCalculatorClasses(), base::S_OK);
    }
    void TearDown() override {
        // The hook goes first, so it is already empty while the town fixture is taken down.
        routing::setRouteLinkHook(nullptr);
        SampleTown::TearDown();
    }
};

TEST_F(RouteLinkTown, TheHookHandsOutTheProcessCalculatorAndItsRoute) {
    auto calc = calculator();
    routing::SPRouteLink link;
    ASSERT_EQ(routing::getRouteLink(&link), base::S_OK);
    // The cast yields the address of the IPRouteLink base, which can differ from the address of
    // the whole calculator object.
    EXPECT_EQ(link.link, static_cast<routing::IPRouteLink*>(calc.get()));
    EXPECT_FALSE(link->isRouteValid());
    EXPECT_FALSE(link->hasRouteLine());
    EXPECT_EQ(link->mapMatchingSwitch(), 1);  // on from the start, and nothing turns it off
    // The element list exists before there is a route: it is empty, not null.
    EXPECT_EQ(link->getElements()->getCount(), 0);

    LinkListener listener;
    EXPECT_EQ(link->addChangeSubscriber(nullptr), base::E_FAIL);
    ASSERT_EQ(link->addChangeSubscriber(&listener), base::S_OK);
    // A second registration of the same listener is refused, just as null is.
    EXPECT_EQ(link->addChangeSubscriber(&listener), base::E_FAIL);

    const base::SPDPoint from = middleOf(u"ulica Kwiatowa"), to = middleOf(u"ulica Łódzka");
    ASSERT_EQ(calc->addStop(from, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(to, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(listener.schedules.empty());
    // The subscribers are handed the calculator's itinerary.
    EXPECT_EQ(listener.schedules.back(), calc->getSchedule());
    ASSERT_NE(calc->getSchedule(), nullptr);
    EXPECT_GE(calc->getSchedule()->getCount(), 2);

    ASSERT_TRUE(link->isRouteValid());
    ASSERT_TRUE(link->hasRouteLine());
    const routing::IPRouteElementList* elements = link->getElements();
    // The elements are the itinerary's directions, as tracking reports them.
    ASSERT_EQ(elements->getCount(), calc->getSchedule()->getCount());
    // Both indexes just outside the range give null, so a loop may probe past either end.
    EXPECT_EQ(elements->getAt(-1), nullptr);
    EXPECT_EQ(elements->getAt(elements->getCount()), nullptr);
    float metres = 0;
    for (int i = 0; i < elements->getCount(); ++i) {
        const routing::IPRouteElement* element = elements->getAt(i);
        ASSERT_NE(element, nullptr);
        // Compares addresses: the element shares the direction's line and does not copy it.
        EXPECT_EQ(element->getLineGeometry(), calc->getSchedule()->getItem(i)->getLineGeometry());
        metres += element->getLengthInMeters();
        geometry::CPPOINT low{}, high{};
        // A direction may have no line or an empty one, so a box is demanded just where there are
        // points.
        if (element->getLineGeometry() && element->getLineGeometry()->getPointCount() > 0) {
            ASSERT_EQ(element->getBoundingBox(&low, &high), base::S_OK);
            EXPECT_LE(low.x, high.x);
            EXPECT_LE(low.y, high.y);
        }
    }
    EXPECT_NEAR(metres, calc->getLengthOfRoute(), 0.5);

    routing::CPPolylineList lines;
    routing::CPPointList stops;
    ASSERT_EQ(link->getCorridorGeometry(lines, stops), base::S_OK);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->getPointCount(), calc->getRouteLine()->getPointCount());
    // The corridor gets its own line object, with as many points as the calculator's.
    EXPECT_NE(lines[0].get(), calc->getRouteLine());
    ASSERT_EQ(stops.size(), 2u);
    // Stop coordinates are whole numbers, cut towards zero: 1234.9 becomes 1234.
    EXPECT_EQ(stops[0]->x(), static_cast<std::int32_t>(from.x));
    EXPECT_EQ(stops[1]->y(), static_cast<std::int32_t>(to.y));
    // A line already in the list and the route's become one line.
    const geometry::CPPolylineGeometry& route = *calc->getRouteLine();
    // The list's line will start at the route's last point and run 50 units further in x, so the
    // two lines share an end.
    base::CPPOINT end = route.getPoints()[route.getPointCount() - 1], beyond{end.x + 50, end.y};
    routing::CPPolylineList joined;
    joined.push_back(std::make_unique<geometry::CPPolylineGeometry>());
    base::ignoreResult(joined[0]->addPoint(&end), "setup: the checks that follow see what it did");
    base::ignoreResult(joined[0]->addPoint(&beyond), "setup: the checks that follow see what it did");
    routing::CPPointList more;
    ASSERT_EQ(link->getCorridorGeometry(joined, more), base::S_OK);
    ASSERT_EQ(joined.size(), 1u);
    // The shared end is counted once: a route of 10 points and a line of 2 give 11.
    EXPECT_EQ(joined[0]->getPointCount(), route.getPointCount() + 1);

    // A fix on the route reaches the listener as a tracking event.
    base::SPDPoint at = from;
    float heading = 0;
    calc->trackPosition(&at, 10.0f, &heading, 0);
    EXPECT_FALSE(listener.tracked.empty());
    EXPECT_EQ(link->getCurrentElement(), calc->getCurrentElement());

    ASSERT_EQ(link->removeChangeSubscriber(&listener), base::S_OK);
    // Removing a listener that is no longer subscribed still succeeds, unlike adding one twice.
    EXPECT_EQ(link->removeChangeSubscriber(&listener), base::S_OK);
    // The count is taken after the removal, so any growth in the next calculation would be a call
    // to a removed listener.
    const std::size_t heard = listener.schedules.size();
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    EXPECT_EQ(listener.schedules.size(), heard);
}

TEST_F(RouteLinkTown, ARoadNeighbourhoodFollowsTheCalculatorsRoute) {
    auto calc = calculator();
    routing::CPMemRdNeighbourhoodImpl road;
    // Turns 40 metres into map units: at 0.5 metres per unit the width is 80.
    const int width = static_cast<int>(std::lround(40.0 / metresPerUnit));
    ASSERT_EQ(road.setWidths(width, width, width, width), base::S_OK);
    EXPECT_EQ(road.getPointCount(), 0);
    EXPECT_EQ(road.getLine(), nullptr);

    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Łódzka"), routing::kRouteTypeQuickest), base::S_OK);
    // Stops without a route: circles only.
    EXPECT_EQ(road.getPointCount(), 2);
    EXPECT_EQ(road.getLine(), nullptr);

    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // Nothing was called on the neighbourhood since the route appeared, so it has to pick up the
    // change by itself.
    ASSERT_NE(road.getLine(), nullptr);
    EXPECT_EQ(road.getPointCount(), 2);
    // Halfway along the route line is inside the corridor; far off it is not.
    const geometry::CPPolylineGeometry* line = calc->getRouteLine();
    ASSERT_NE(line, nullptr);
    // Halfway by number of points, not by distance: of 9 points it takes index 4.
    const base::CPPOINT middle = line->getPoints()[line->getPointCount() / 2];
    const geometry::CPPointGeometry onRoute(middle.x, middle.y);
    // Twenty widths along both axes, about 800 metres each way from the middle point.
    const geometry::CPPointGeometry farOff(middle.x + 20 * width, middle.y + 20 * width);
    EXPECT_EQ(road.contains(&onRoute, nullptr), 1);
    EXPECT_EQ(road.contains(&farOff, nullptr), 0);

    // A third stop and a new route: the corridor is built again.
    const routing::CPLineNeighbourhood* before = road.getLine();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // The third stop lies where the first does and still counts as a stop of its own.
    EXPECT_EQ(road.getPointCount(), 3);
    ASSERT_NE(road.getLine(), nullptr);
    EXPECT_NE(road.getLine(), before);
}

}  // namespace
