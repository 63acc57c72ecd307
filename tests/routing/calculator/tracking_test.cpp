// A recorded drive through the sample town, tracked along its route: the
// fixes on the route are pulled onto it, a turn into a side street is seen
// as leaving the route and the route is recalculated from there.

#include "config/flavour.h"
#include "platform/os/clock.h"
#include "routing/directions/road_piece.h"
#include "town_fixture.h"

#include <numbers>
#include <tuple>

namespace {

using calctest::along;
using calctest::Fix;
using calctest::Liechtenstein;
using calctest::SampleTown;

// One object serves two subscriptions, added separately: addChangeSubscriber feeds events and
// changes, addProgressSubscriber feeds started. A test that adds just the first, as the one
// without a route does, must not draw conclusions from started, which then stays empty.
struct Tracker : routing::CPChangeRouteCalculatorSubscriber, routing::CPProgressRouteCalculatorSubscriber {
    base::HRESULT routeChanged(directions::CPSchedule*) override {
        ++changes;
        return base::S_OK;
    }
    // The code is stored as it comes in. For fixes that get no special result it can be the very
    // flags the caller gave to trackPosition, which a later test uses to recognise its own fixes.
    base::HRESULT trackingEvent(int element, double distance, int code) override {
        events.push_back({element, distance, code});
        return base::S_OK;
    }
    // Filtering on the start stage makes started.size() the number of calculations begun, whatever
    // other stages are reported. The full calculation in a test's setup counts too, so "no
    // recalculation" means a size of 1, not 0.
    void onCalculationState(const routing::SPRouteCalcProgress& p) override {
        if (p.stage == routing::kStageStart) started.push_back(p.calculationType);
    }
    void onProgress(const routing::SPRouteCalcProgress&) override {}
    struct Event {
        int element;
        double distance;
        int code;
    };
    std::vector<Event> events;
    std::vector<int> started;
    int changes = 0;
};

// The drive has two parts: fixes on the route up to the junction must return 0 and start no
// calculation, then fixes down the side street must bring one fast recalculation. The checks after
// that look at the new stops, road names and directions.
TEST_F(SampleTown, LeavingTheRouteIntoASideStreetRecalculatesFromThere) {
    platform::ManualClock clock;
    // The platform keeps a pointer to this local, so time in the test moves only through
    // clock.advance, and the pointer has to be cleared before the test returns.
    platform::setClock(&clock);
    auto calc = calculator();
    Tracker tracker;
    base::ignoreResult(calc->addChangeSubscriber(&tracker), "setup: the checks that follow see what it did");
    base::ignoreResult(calc->addProgressSubscriber(&tracker), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // Set after the full calculation, so that tracking begins with a valid route to follow.
    calc->getRunState().tracking = 1;
    const geometry::CPPolylineGeometry* route = calc->getRouteLine();
    ASSERT_NE(route, nullptr);
    // A copy of the points, not a view into the route: the checks below measure against this line
    // whatever a recalculation does with the calculator's own geometry.
    const std::vector<base::CPPOINT> line(route->getPoints(), route->getPoints() + route->getPointCount());

    // Where ulica Żeromskiego leaves the main street, which the route follows east.
    base::SPDPoint junction;
    const calctest::TownRoad* side = northernmostPiece(u"ulica Żeromskiego", &junction);
    ASSERT_NE(side, nullptr);
    base::SPDPoint onRoute;
    float direction;
    // nearestOnLine gives its distance in map units, so this allows one unit, not one metre. If
    // the route did not pass the junction, the length computed next would have no meaning.
    ASSERT_LT(calctest::nearestOnLine(line, junction, &onRoute, &direction), 1.0) << "the route passes the junction";
    // Length of the route up to the junction, in map units: whole segments are added until one
    // passes within a unit of the junction, and of that one just the part up to the foot point.
    // With segments of 100 and 60 and the junction 20 into the second, the result is 100 + 20 =
    // 120. The break keeps the rest of the route out of the sum.
    double untilJunction = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        base::SPDPoint foot;
        float d;
        const std::vector<base::CPPOINT> segment{line[i - 1], line[i]};
        if (calctest::nearestOnLine(segment, junction, &foot, &d) < 1.0) {
            untilJunction += std::hypot(foot.x - line[i - 1].x, foot.y - line[i - 1].y);
            break;
        }
        untilJunction += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    }

    // Along the route to the junction, every third fix 4 m to the side.
    const double step = 20.0 / metresPerUnit;
    int fixNumber = 0;
    // The last argument ends the fixes one step short of the junction, so that this loop holds no
    // fix that could already belong to the side street.
    for (Fix fix : along(line, step, 50.0f, untilJunction - step)) {
        // The increment comes first, so fixNumber counts from 1 and fixes 3, 6, 9 and so on are
        // the displaced ones. After the loop it equals the number of fixes sent.
        const bool aside = ++fixNumber % 3 == 0;
        if (aside) fix.at.x += 4.0 / metresPerUnit;
        // trackPosition takes position and heading by pointer and writes its result back, so it
        // gets copies. What at holds after the call is the matched position that the check below
        // measures.
        base::SPDPoint at = fix.at;
        float heading = fix.heading;
        EXPECT_EQ(calc->trackPosition(&at, fix.speed, &heading, 0), 0) << "fix " << fixNumber;
        if (aside && fixNumber > 1) {
            base::SPDPoint foot;
            float d;
            EXPECT_LT(calctest::nearestOnLine(line, at, &foot, &d), 0.5) << "pulled onto the route, fix " << fixNumber;
        }
        // The clock counts milliseconds: fixes arrive one second apart, as from a receiver.
        clock.advance(1000);
    }
    // The one entry is the full calculation of the setup.
    EXPECT_TRUE(tracker.started.size() == 1) << "no recalculation while on the route";
    const std::size_t eventsOnRoute = tracker.events.size();
    // One event per fix on the route, neither dropped nor doubled.
    EXPECT_EQ(static_cast<int>(eventsOnRoute), fixNumber);

    // South down Żeromskiego, away from the route.
    std::vector<base::CPPOINT> south = side->points;
    // A road's points may be stored from either end. Since y grows to the north, a first point
    // with the smaller y means the piece runs north, and it is turned round so that the drive
    // starts at the main street.
    if (south.front().y < south.back().y) std::reverse(south.begin(), south.end());
    int recalculatedAt = -1;
    int n = 0;
    for (Fix fix : along(south, step, 50.0f)) {
        base::SPDPoint at = fix.at;
        float heading = fix.heading;
        const int r = calc->trackPosition(&at, fix.speed, &heading, 0);
        // Keeps the index of the first fix that returned 1. That value alone does not prove a new
        // route, as a refused attempt off the route returns 1 as well; the checks on
        // tracker.started below settle it.
        if (r == 1 && recalculatedAt < 0) recalculatedAt = n;
        ++n;
        clock.advance(1000);
        // Lets three more fixes through after the recalculation, so that the last event tells of
        // driving on the new route. Recalculated at index 4, n is 5 after that fix, and the loop
        // ends at n = 8, after indices 5, 6 and 7.
        if (recalculatedAt >= 0 && n > recalculatedAt + 3) break;
    }
    // Cleared ahead of the asserts below, since a failing assert returns from the test and the
    // clock goes with it.
    platform::setClock(nullptr);
    ASSERT_GE(recalculatedAt, 0) << "leaving the route was seen";
    ASSERT_EQ(tracker.started.size(), 2u);
    // Entry 0 is the setup's full calculation, entry 1 the one that leaving the route set off.
    EXPECT_EQ(tracker.started[1], routing::kCalcFast);
    EXPECT_TRUE(calc->getRunState().routeValid);
    // The new route starts at the vehicle and turns back north to the main street.
    ASSERT_GE(calc->getStopCount(), 2);
    // The start is now a stop made from the vehicle's position, no longer the one placed on ulica
    // Kwiatowa.
    EXPECT_TRUE(calc->getStop(0)->isPositionStop());
    std::vector<std::u16string> names;
    // Builds the sequence of road names along the route. Kinds other than links and the two
    // connections between stop and road are skipped, and a name equal to the one before is not
    // repeated, so a street made of several links counts once.
    for (const auto& item : calc->getDirections()) {
        if (item->getKind() != directions::kKindLink && item->getKind() != directions::kKindRoadToStop &&
            item->getKind() != directions::kKindStopToRoad)
            continue;
        char16_t name[256];
        base::ignoreResult(item->getRoadName(name, 256), "setup: the checks that follow see what it did");
        if (names.empty() || names.back() != name) names.emplace_back(name);
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), u"ulica Żeromskiego");
    EXPECT_EQ(names.back(), u"ulica Różana");
    // The fixes after the recalculation are on the new route again.
    EXPECT_LT(tracker.events.back().distance, 30.0);

    // The items kept from the old route after the new start read as a whole new build of the legs does.
    const auto items = [&] {
        // Reduces the directions to plain values, so a result stays comparable after the
        // calculator rebuilds its list. Distances are rounded to whole numbers, which keeps tiny
        // floating point differences between two builds from mattering.
        std::vector<std::tuple<int, int, long, data::IDNodeGlobal_t>> out;
        for (const auto& item : calc->getDirections())
            out.emplace_back(item->getKind(), item->getCode(), std::lround(item->getDistance()), item->getNodeId());
        return out;
    };
    // Taken before generateDirections, which rebuilds the list that items() reads.
    const auto regenerated = items();
    ASSERT_EQ(calc->generateDirections(1), base::S_OK);
    EXPECT_EQ(items(), regenerated);
}

// Counts the calls the calculator makes to a map view: one counter for redraw requests, one for
// changes to the route's data.
struct MapView : routing::CPViewRouteCalculatorSubscriber {
    void refreshViews() override { ++refreshed; }
    void setModified() override { ++modified; }
    int refreshed = 0, modified = 0;
};

TEST_F(SampleTown, RecalculatingFromThePositionDropsThePassedStartAndTellsTheMap) {
    MapView view;
    // References, not copies, so the checks below read the counters as they stand at that moment.
    const int& refreshed = view.refreshed;
    const int& modified = view.modified;
    auto calc = calculator();
    ASSERT_EQ(calc->addViewSubscriber(&view), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    EXPECT_EQ(refreshed, 2) << "each stop change refreshes the map";
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    EXPECT_EQ(modified, 1);
    // The sequence number identifies the destination across the recalculation, where its index
    // alone would not show that it is the same stop.
    const int endId = calc->getStop(1)->getSequenceNumber();
    // The vehicle stands on Słoneczna, the start behind it.
    calc->getStop(0)->setReached(true);
    calc->setLastPosition(middleOf(u"ulica Słoneczna"), 0.0, 0.0);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFromPosition), base::S_OK);
    ASSERT_EQ(calc->getStopCount(), 2);
    EXPECT_TRUE(calc->getStop(0)->isPositionStop());
    EXPECT_EQ(std::u16string(calc->getStop(0)->getName().getTextPtr()), u"Bursztynów, ulica Słoneczna")
        << "the itinerary's first row names the town and road the vehicle stands on";
    EXPECT_EQ(calc->getStop(1)->getSequenceNumber(), endId);
    EXPECT_TRUE(calc->getRunState().routeValid);
    char16_t name[256];
    base::ignoreResult(calc->getDirections()[2]->getRoadName(name, 256),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(std::u16string(name), u"ulica Słoneczna");
    // One call for the full calculation and one for this one.
    EXPECT_EQ(modified, 2);
    ASSERT_EQ(calc->removeViewSubscriber(&view), base::S_OK);
}

// Calls the step that prepares the stops for a recalculation by itself, without calculating a
// route, so that the links it chose to prefer can be examined directly.
TEST_F(SampleTown, AFastRecalculationPrefersTheLinksAheadOnTheVehiclesOwnStreet) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getStop(0)->setReached(true);
    // On the main street west of ulica Słoneczna, heading east.
    base::SPDPoint at = middleOf(u"ulica Słoneczna");
    // Starts below any map coordinate, so the first point replaces it. The result is the northern
    // end of ulica Słoneczna, whose y serves as that of the main street.
    double top = -1e300;
    for (const auto* r : street(u"ulica Słoneczna"))
        for (const auto& p : r->points) top = std::max(top, static_cast<double>(p.y));
    at = base::SPDPoint(at.x - 50.0 / metresPerUnit, top);
    // The arguments after the position are speed and heading: 40 km/h at 90 degrees, which is due
    // east, the direction the link checks below assume.
    calc->setLastPosition(at, 40.0, 90.0);
    calc->exchangeFastRecalcRadius(200.0);
    base::ignoreResult(calc->updateStopsForRecalculation(0, 1), "setup: the checks that follow see what it did");
    const auto& preferred = calc->getPreferredLinks();
    ASSERT_FALSE(preferred.empty());
    for (const data::IDLinkGlobal_t link : preferred) {
        char16_t name[256];
        base::ignoreResult(directions::getRoadElementName(directions::getGraphLinkRoadElement(graph, link), name, 256),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(std::u16string(name), u"ulica Główna");
        std::int32_t ax, ay, bx, by;
        base::ignoreResult(graph->getNodePosition(graph->getStartNode(link), &ax, &ay),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(graph->getNodePosition(graph->getEndNode(link), &bx, &by),
                           "setup: the checks that follow see what it did");
        // The larger x of the two ends is compared, so the link under the vehicle also passes: it
        // begins behind the vehicle but ends ahead of it.
        EXPECT_GT(std::max(ax, bx), at.x) << "ahead of the vehicle";
        // Three radii of 200 m reach 600 m ahead, plus one map unit for rounding. The nearer end
        // is what counts: a link from 590 m to 700 m ahead is still accepted.
        EXPECT_LT(std::min(ax, bx), at.x + 3 * 200.0 / metresPerUnit + 1) << "within three radii";
    }
}

// Being off the route is not enough for a recalculation: there must also be a road that fits the
// heading. The fixes here lie between two streets on a diagonal course, so the attempts are
// refused and the old route stays.
TEST_F(SampleTown, OffTheRouteWithNoRoadAlongTheHeadingNothingIsRecalculated) {
    auto calc = calculator();
    Tracker tracker;
    base::ignoreResult(calc->addChangeSubscriber(&tracker), "setup: the checks that follow see what it did");
    base::ignoreResult(calc->addProgressSubscriber(&tracker), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    // Between Kwiatowa and Słoneczna, 80 m south of the main street, heading north-east.
    const base::SPDPoint kwiatowa = middleOf(u"ulica Kwiatowa"), sloneczna = middleOf(u"ulica Słoneczna");
    // The northern end of ulica Kwiatowa gives the y of the main street, from which the test
    // positions are measured southwards.
    double mainStreet = -1e300;
    for (const auto* r : street(u"ulica Kwiatowa"))
        for (const auto& p : r->points) mainStreet = std::max(mainStreet, static_cast<double>(p.y));
    const double x = (kwiatowa.x + sloneczna.x) / 2;
    // The first position is 2 map units from the main street and counts as on the route; the other
    // two are 80 m and 81 m away and do not.
    for (double y : {mainStreet - 2, mainStreet - 80.0 / metresPerUnit, mainStreet - 81.0 / metresPerUnit}) {
        base::SPDPoint at(x, y);
        // Set anew for each fix, because trackPosition may write the heading back.
        float heading = 45.0f;
        // The 7 is an arbitrary mark: it comes back as the code of the events for refused attempts
        // and so ties them to these calls.
        const int result = calc->trackPosition(&at, 50.0f, &heading, 7);
        EXPECT_EQ(result, y == mainStreet - 2 ? 0 : 1);
    }
    EXPECT_EQ(tracker.started.size(), 1u) << "no recalculation";
    // Fix 1 gives event 0. Fix 2 gives two, event 1 for leaving the route and event 2 for the
    // refused attempt. Fix 3 gives event 3 alone, as the leaving has been reported.
    ASSERT_EQ(tracker.events.size(), 4u) << "the first fix; leaving reported once; then each refused attempt";
    EXPECT_EQ(tracker.events[2].code, 7);
    EXPECT_GT(tracker.events[2].distance, 70.0);
    EXPECT_EQ(tracker.events[3].code, 7);
}

TEST_F(SampleTown, FixesWithoutARouteAreReportedAsSuch) {
    auto calc = calculator();
    Tracker tracker;
    base::ignoreResult(calc->addChangeSubscriber(&tracker), "setup: the checks that follow see what it did");
    calc->getRunState().tracking = 1;
    base::SPDPoint at = middleOf(u"ulica Kwiatowa");
    // Out of range on purpose: trackPosition brings the heading back into the circle and writes it
    // to the caller, 370 - 360 = 10.
    float heading = 370.0f;
    // The first fix counts as unchanged; the next, elsewhere, has no route.
    calc->trackPosition(&at, 30.0f, &heading, 0);
    EXPECT_FLOAT_EQ(heading, 10.0f);
    // Moves the position, so that the next fix is not taken for an unchanged one.
    at.y += 8.0;
    calc->trackPosition(&at, 30.0f, &heading, 0);
    base::SPDPoint same = at;
    // Of the four calls, this one with kTrackSilent adds no event, hence three events below. The
    // stopped fix at the same place is reported again, with its own code.
    calc->trackPosition(&same, 30.0f, &heading, routing::kTrackSilent);
    calc->trackPosition(&same, 30.0f, &heading, routing::kTrackStopped);
    ASSERT_EQ(tracker.events.size(), 3u);
    EXPECT_EQ(tracker.events[0].code, routing::kTrackUnchanged);
    EXPECT_EQ(tracker.events[1].code, routing::kTrackNoRoute);
    EXPECT_EQ(tracker.events[2].code, routing::kTrackStopped);
}

// No stops are set, so there is no route and the fixes are matched to the road network alone. The
// matched road is cached, used up by the next stop made from the current position, and emptied by
// a fix that matches no road.
TEST_F(SampleTown, TheRoadAFixIsSnappedToIsLeftForOneStopAtTheCurrentPosition) {
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    calc->getRunState().tracking = 1;
    // Along the first segment of a piece of Słoneczna, 3 m beside it.
    const calctest::TownRoad& piece = *street(u"ulica Słoneczna").front();
    const base::CPPOINT a = piece.points[0], b = piece.points[1];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // (ux, uy) is the unit vector along the segment; (-uy, ux) is the same turned left by a right
    // angle. For a segment due north, (0, 1), the offset is (-side, 0), which is 3 m to the west.
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length, side = 3.0 / metresPerUnit;
    const float heading = calctest::bearingOf(a.x, a.y, b.x, b.y);
    // t is the share of the way from a to b. The course is taken by value, so whatever
    // trackPosition writes to it does not reach the next fix.
    auto fixAt = [&](double t, float course) {
        base::SPDPoint at(a.x + t * (b.x - a.x) - uy * side, a.y + t * (b.y - a.y) + ux * side);
        calc->trackPosition(&at, 30.0f, &course, 0);
    };
    fixAt(0.3, heading);
    fixAt(0.5, heading);
    // Copied, because inserting the stop empties the calculator's own entry and the copy is
    // compared with the stop's binding afterwards.
    const routing::SPCachedRoad cached = calc->getCachedRoad();
    ASSERT_FALSE(cached.element.isNull());
    char16_t name[256];
    ASSERT_EQ(directions::getRoadElementName(cached.element, name, 256), base::S_OK);
    EXPECT_EQ(std::u16string(name), u"ulica Słoneczna");
    // The distance is in metres, while the offset was given in map units, so this also covers the
    // conversion.
    EXPECT_NEAR(cached.distance, 3.0f, 0.5f);

    // The stop at the current position takes that road, once.
    ASSERT_EQ(calc->insertCurrentPositionStop(), base::S_OK);
    EXPECT_TRUE(calc->getCachedRoad().element.isNull());
    EXPECT_EQ(calc->getStop(0)->getBinding().element, cached.element);
    EXPECT_EQ(std::u16string(calc->getStop(0)->getName().getTextPtr()), u"ulica Słoneczna") << "a place on that road";
    EXPECT_NE(calc->getStop(0)->getObjectId(), data::kNullObjectId);

    // A fix across the road is matched to none, and leaves none behind.
    fixAt(0.7, heading);
    EXPECT_FALSE(calc->getCachedRoad().element.isNull());
    // fmod keeps the course below 360: a heading of 300 gives 390 and so 30.
    fixAt(0.8, std::fmod(heading + 90.0f, 360.0f));
    EXPECT_TRUE(calc->getCachedRoad().element.isNull());
    EXPECT_TRUE(calc->getCachedRoad().previous.isNull()) << "no road was matched before Słoneczna";
}

TEST_F(Liechtenstein, AFastRecalculationKeepsTheItineraryAheadAndRefinesOnlyTheNewStart) {
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(fromDegrees(47.0667, 9.5025), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(fromDegrees(47.2386, 9.5262), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    const geometry::CPPolylineGeometry* route = calc->getRouteLine();
    ASSERT_NE(route, nullptr);
    const std::vector<base::CPPOINT> line(route->getPoints(), route->getPoints() + route->getPointCount());
    // Length of the whole first route, read before driving; less the travelled distance, it is
    // what the new route should measure.
    const float total = calc->getLengthOfRoute();
    ASSERT_GT(total, 15000.0f);
    // The first 800 m of the route, a fix every 40 m.
    for (Fix fix : along(line, 40.0 / metresPerUnit, 50.0f, 800.0 / metresPerUnit)) {
        float heading = fix.heading;
        calc->trackPosition(&fix.at, fix.speed, &heading, 0);
    }
    // The reference is used again after both the recalculation and the rebuild below, which relies
    // on the calculator refilling this schedule and not replacing it.
    const directions::CPSchedule& schedule = *calc->getSchedule();
    // Plain pointers to directions owned by the schedule. Some of them may be gone after the
    // recalculation, so they are compared as addresses and not dereferenced.
    std::vector<const directions::CPRefinedDirection*> before;
    for (const auto& direction : schedule.getItems()) before.push_back(direction.get());
    const float travelled = calc->getTravelledDistance();
    ASSERT_GT(travelled, 600.0f);

    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFast), base::S_OK);
    ASSERT_TRUE(calc->getRunState().routeValid);
    // The directions beyond the fast leg are the very ones of the first itinerary, not refined again.
    std::size_t kept = 0;
    // Compares the two lists from their ends, where the kept part lies, since new directions at
    // the front shift the indices. With 10 directions before and 8 now, the first pair is 7 and 9,
    // the next 6 and 8. Both sizes bound kept, so neither index runs below 0.
    while (kept < before.size() && kept < schedule.getItems().size() &&
           schedule.getItems()[schedule.getItems().size() - 1 - kept].get() == before[before.size() - 1 - kept])
        ++kept;
    ASSERT_GE(kept, 3u);
    const directions::CPRefinedDirection& firstKept = *schedule.getItem(schedule.getCount() - static_cast<int>(kept));
    // getTotalDistance is a running sum that includes the direction itself, so its own distance is
    // added back. A first kept direction of 400 m with a total of 1000 m, and a last total of 9000
    // m, give 400 + 9000 - 1000 = 8400 m ahead.
    EXPECT_GT(firstKept.getDistance() + schedule.getItem(schedule.getCount() - 1)->getTotalDistance() -
                  firstKept.getTotalDistance(),
              5000.0f)
        << "most of the route lies ahead of the fast leg";
    // Nothing of the old start stays and nothing is counted twice: the route now starts at the vehicle.
    const float length = schedule.getItem(schedule.getCount() - 1)->getTotalDistance();
    // Two percent of the first route is allowed, since the new start may join the old route a
    // little differently; 20 km gives 400 m. A remaining old start or a leg counted twice would
    // add to the length and show here.
    EXPECT_NEAR(length, total - travelled, 0.02f * total);
    EXPECT_NEAR(calc->getLengthOfRoute(), length, 1.0f);

    // A whole new build of the same legs reads the same from the first kept direction on.
    auto readTail = [&](std::size_t count) {
        std::vector<std::pair<int, long>> out;
        for (std::size_t i = schedule.getItems().size() - count; i < schedule.getItems().size(); ++i)
            out.emplace_back(schedule.getItems()[i]->getCode(), std::lround(schedule.getItems()[i]->getDistance()));
        return out;
    };
    // Compares the directions after the first kept one. kept is unsigned, and the assert that it
    // is at least 3 keeps kept - 1 from wrapping round and leaves at least two directions to
    // compare.
    const auto partial = readTail(kept - 1);
    ASSERT_EQ(calc->generateDirections(1), base::S_OK);
    EXPECT_EQ(readTail(kept - 1), partial);
    EXPECT_NEAR(schedule.getItem(schedule.getCount() - 1)->getTotalDistance(), length, 1.0f);
}

}  // namespace

TEST_F(SampleTown, OnTheMotorwayAFixMayLieThreeTimesAsFarFromTheRoute) {
    std::vector<base::CPPOINT> points;
    for (const auto* r : street(u"Autostrada Bursztynowa"))
        points.insert(points.end(), r->points.begin(), r->points.end());
    ASSERT_FALSE(points.empty());
    // minmax_element returns iterators into points, so the vector must stay unchanged while
    // onMotorway is in use.
    const auto ends = std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
    const auto south = ends.first, north = ends.second;
    // share runs from 0 at the southern end to 1 at the northern one. The x comes from the
    // southern end alone, which relies on the motorway running straight north in the sample town.
    const auto onMotorway = [&](double share, double eastMetres) {
        return base::SPDPoint(south->x + eastMetres / metresPerUnit, south->y + share * (north->y - south->y));
    };
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(onMotorway(0.1, 0.0), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(onMotorway(0.9, 0.0), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    // 100 m from the route is off it on a town street; on the motorway, at
    // 100 km/h, only beyond 3 x 100 m and a second's drive.
    for (const double east : {150.0, 300.0}) {
        base::SPDPoint at = onMotorway(0.5, east);
        float heading = 0.0f;
        EXPECT_EQ(calc->trackPosition(&at, 100.0f, &heading, 0), 0) << east << " m east";
        EXPECT_FALSE(calc->isOffRoute()) << east << " m east";
    }
    base::SPDPoint at = onMotorway(0.5, 340.0);
    float heading = 0.0f;
    calc->trackPosition(&at, 100.0f, &heading, 0);
    EXPECT_TRUE(calc->isOffRoute());
}

TEST_F(SampleTown, MovingOnAlongTheRouteLooksForPointsOfInterestAheadOnThePcOnly) {
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        // Declared before the calculator, so the calculator is created under this flavour and
        // destroyed before the flavour object is.
        kernel::ScopedFlavour flavour(kind);
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
        calc->getRunState().tracking = 1;
        // Set on both flavours before the fix is sent, so that the flavour is the one thing that
        // differs between the two runs.
        calc->getPoiSearcher().setRefreshFlag(1);
        const geometry::CPPolylineGeometry* route = calc->getRouteLine();
        ASSERT_NE(route, nullptr);
        const std::vector<base::CPPOINT> line(route->getPoints(), route->getPoints() + route->getPointCount());
        const Fix fix = along(line, 30.0 / metresPerUnit, 40.0f).at(1);
        base::SPDPoint at = fix.at;
        float heading = fix.heading;
        calc->trackPosition(&at, fix.speed, &heading, 0);
        // Makes sure the fix was matched to an element of the route. Otherwise the device run
        // could pass just because nothing was tracked.
        ASSERT_GE(calc->getCurrentElement(), 0);
        // A search, even one without feature codes to look for, leaves the results up to date.
        EXPECT_EQ(calc->getPoiSearcher().isUpToDate(), kind == kernel::FlavourKind::pc ? 1 : 0);
    }
}

namespace {

using calctest::bearingOf;
using calctest::nearestOnLine;
using calctest::TownRoad;

/// The first direction of the route that makes the driver turn back, and how far from the start it lies; -1 for none.
float uTurnWithin(const routing::CPMemoryRouteCalculatorImplementation& calc, float metres) {
    // Distance from the start to the beginning of the current direction. With directions of 60 m
    // and 50 m before a turn back and a limit of 100, it goes 0, 60, 110 and the search ends with
    // -1; a turn right after the first would return 60. A turn back as the very first direction
    // returns 0, which is why none is -1.
    float from = 0.0f;
    for (const auto& item : calc.getDirections()) {
        if (from > metres) break;
        if (item->getCode() == directions::kCodeUTurn) return from;
        from += item->getDistance();
    }
    return -1.0f;
}

// Real map data is searched for a suitable side road, so the test depends on the shape of the
// route and not on a named street. The drive then goes up to that junction and into the side road,
// and each new route is examined at the fix that brought it.
TEST_F(Liechtenstein, TurningOffTheRouteIntoASideRoadIsRecalculatedOnceAndOnwardsWithoutTurningBack) {
    platform::ManualClock clock;
    platform::setClock(&clock);
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    Tracker tracker;
    base::ignoreResult(calc->addChangeSubscriber(&tracker), "setup: the checks that follow see what it did");
    base::ignoreResult(calc->addProgressSubscriber(&tracker), "setup: the checks that follow see what it did");
    // Through Vaduz, south to north along the main road.
    ASSERT_EQ(calc->addStop(fromDegrees(47.1300, 9.5180), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(fromDegrees(47.1650, 9.5100), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    const geometry::CPPolylineGeometry* route = calc->getRouteLine();
    ASSERT_NE(route, nullptr);
    const std::vector<base::CPPOINT> line(route->getPoints(), route->getPoints() + route->getPointCount());

    // A side road of at least 300 m open for cars that leaves the route at one of its points, well into the route,
    // at a right angle or so, and does not run along it.
    double walked = 0;
    std::size_t at = 0;
    const TownRoad* side = nullptr;
    bool fromFirst = true;
    // The bounds leave out the route's first and last points, so there is a segment before the
    // junction to take a bearing from and the route goes on behind it. The break below leaves just
    // the inner loop; !side ends this one.
    for (std::size_t i = 1; i + 1 < line.size() && !side; ++i) {
        walked += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y) * metresPerUnit;
        if (walked < 800.0) continue;
        const float routeBearing = bearingOf(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
        for (const TownRoad& road : roads) {
            if (road.link == data::kNullLink || road.points.size() < 2) continue;
            double length = 0;
            for (std::size_t k = 1; k < road.points.size(); ++k)
                length += std::hypot(road.points[k].x - road.points[k - 1].x, road.points[k].y - road.points[k - 1].y);
            if (length * metresPerUnit < 300.0) continue;
            // Exact comparison: the road must begin or end on the route's own point. Roads that
            // merely pass close by, or touch the route midway, are not taken.
            const bool first = road.points.front().x == line[i].x && road.points.front().y == line[i].y;
            const bool last = road.points.back().x == line[i].x && road.points.back().y == line[i].y;
            if (!first && !last) continue;
            // Works on a copy turned to lead away from the junction, so that its first segment
            // gives the direction of the turn.
            std::vector<base::CPPOINT> away = road.points;
            if (last) std::reverse(away.begin(), away.end());
            // Its far half must lie away from the route.
            base::SPDPoint foot;
            float d;
            const base::CPPOINT far = away[away.size() / 2];
            if (nearestOnLine(line, base::SPDPoint(far.x, far.y), &foot, &d) * metresPerUnit < 80.0) continue;
            float turn = std::fabs(bearingOf(away[0].x, away[0].y, away[1].x, away[1].y) - routeBearing);
            // Folds the difference into 0 to 180 degrees. Bearings of 350 and 80 differ by 270,
            // which becomes 90, a right angle; unfolded, such a turn would be thrown out by the
            // next line.
            if (turn > 180.0f) turn = 360.0f - turn;
            if (turn < 60.0f || turn > 120.0f) continue;
            side = &road;
            fromFirst = first;
            at = i;
            break;
        }
    }
    ASSERT_NE(side, nullptr) << "a side road off the route";
    std::vector<base::CPPOINT> away = side->points;
    if (!fromFirst) std::reverse(away.begin(), away.end());

    // Along the route to the junction, then into the side road, a fix a second at 50 km/h.
    const std::vector<base::CPPOINT> toJunction(line.begin(), line.begin() + static_cast<long>(at) + 1);
    // 50 km/h is 13.9 m/s, so 14 m per fix matches both the speed reported and the clock's one
    // second.
    const double step = 14.0 / metresPerUnit;
    for (Fix fix : along(toJunction, step, 50.0f)) {
        float heading = fix.heading;
        calc->trackPosition(&fix.at, fix.speed, &heading, 0);
        clock.advance(1000);
    }
    // Counts the calculations up to the junction, so that just those begun in the side road are
    // judged below.
    const std::size_t before = tracker.started.size();
    std::vector<std::string> recalculations;
    base::SPDPoint previous(line[at].x, line[at].y);
    int n = 0;
    for (Fix fix : along(away, step, 50.0f)) {
        ++n;
        // A receiver puts the car a few metres beside the middle of the road, on its own side.
        const double right = (fix.heading + 90.0) * std::numbers::pi / 180.0;
        fix.at.x += std::sin(right) * 4.0 / metresPerUnit;
        fix.at.y += std::cos(right) * 4.0 / metresPerUnit;
        // Saved before the call, which may move fix.at onto a road; the next round needs the place
        // where the car really was.
        const base::SPDPoint raw = fix.at;
        float heading = fix.heading;
        // A new calculation is recognised by this count growing during the call, not by the return
        // value, which does not tell a refused attempt from a new route.
        const std::size_t started = tracker.started.size();
        calc->trackPosition(&fix.at, fix.speed, &heading, 0);
        if (tracker.started.size() > started) {
            // The first 100 m of the new route: a route that turns back passes where the car was a second ago.
            const geometry::CPPolylineGeometry* now = calc->getRouteLine();
            ASSERT_NE(now, nullptr);
            std::vector<base::CPPOINT> head;
            double ahead = 0;
            // The length is tested before a point is added, so the point that passes 100 m is
            // still included. With points at 0, 70, 130 and 200 m, the first three are taken.
            for (std::uint32_t k = 0; k < now->getPointCount() && ahead < 100.0 / metresPerUnit; ++k) {
                if (k > 0)
                    ahead += std::hypot(now->getPoints()[k].x - now->getPoints()[k - 1].x,
                                        now->getPoints()[k].y - now->getPoints()[k - 1].y);
                head.push_back(now->getPoints()[k]);
            }
            base::SPDPoint foot;
            float d;
            // A line needs two points to measure against; with fewer, the distance is set so large
            // that the check on it passes.
            const double behind = head.size() > 1 ? nearestOnLine(head, previous, &foot, &d) * metresPerUnit : 1e9;
            recalculations.push_back("fix " + std::to_string(n) + ": a turn back at " +
                                     std::to_string(uTurnWithin(*calc, 100.0f)) + " m, " + std::to_string(behind) +
                                     " m from the fix before");
            EXPECT_LT(uTurnWithin(*calc, 100.0f), 0.0f) << recalculations.back();
            // Fixes are 14 m apart and 4 m beside the middle of the road. A route leading onwards
            // starts about 14 m from the previous fix, one that turns back along the road passes
            // about 4 m from it, and 8 m lies between the two.
            EXPECT_GT(behind, 8.0) << recalculations.back();
        }
        previous = raw;
        clock.advance(1000);
    }
    platform::setClock(nullptr);
    std::string told;
    for (const auto& r : recalculations) told += r + "; ";
    ASSERT_GT(tracker.started.size(), before) << "leaving the route was seen";
    // More than one would mean that the car, still driving straight on, had left the new route as
    // well.
    EXPECT_EQ(recalculations.size(), 1u) << "one recalculation, and then the new route is followed: " << told;
}

}  // namespace
