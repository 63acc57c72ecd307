// Stops added, moved and removed through the calculator on the sample town.

#include "config/flavour.h"
#include "geometry/calculator/geom_calculator.h"
#include "platform/os/text.h"
#include "routing/directions/road_piece.h"
#include "town_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

using calctest::Liechtenstein;
using calctest::SampleTown;
using calctest::TownRoad;

namespace {

// Returning the roles as one vector lets a single comparison check the number of stops and their
// order together.
std::vector<int> roles(routing::CPStopMgr& stops) {
    std::vector<int> out;
    for (int i = 0; i < stops.getStopCount(); ++i) out.push_back(stops.getStop(i)->getRole());
    return out;
}

}  // namespace

// The bare numbers below stand in list order: 1 for the first stop, 3 for the last, 2 for a
// waypoint between them and 4 for one with a radius. A role follows from the place in the list, so
// it is checked again after each insertion, removal and reversal.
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
    // Inserting at 1 pushes the earlier waypoint on to index 2, which is why 4 comes before 2 in
    // the expected list.
    ASSERT_EQ(calc->insertStop(1, nullptr, c.x, c.y, 40.0), base::S_OK);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_FALSE(calc->getStop(1)->getBinding().isEmpty()) << "a stop with a radius is still bound to its road";

    // The sequence number stays with a stop when its index or role changes, so it can tell which
    // stop stands first where the roles cannot.
    const int first = calc->getStop(0)->getSequenceNumber();
    // Index 9 lies past the four stops. The move still reports S_OK and does nothing, whereas the
    // removal of index 7 below reports E_FAIL, so a caller cannot learn from the result of a move
    // whether anything moved.
    EXPECT_EQ(calc->moveStop(0, 9), base::S_OK);
    EXPECT_EQ(calc->getStop(0)->getSequenceNumber(), first) << "a move out of the list changes nothing";
    EXPECT_EQ(calc->removeStop(7), base::E_FAIL);
    EXPECT_EQ(calc->getStopCount(), 4);
    // The marks run parallel to the list, one per stop: {0, 1, 1, 0} takes out indexes 1 and 2 in
    // one call and leaves the first and the last.
    ASSERT_EQ(calc->removeMarkedStops({0, 1, 1, 0}), base::S_OK);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 3}));
    EXPECT_EQ(calc->getStop(0)->getSequenceNumber(), first);
    // After the reversal the old first stop is at index 1, yet the roles read {1, 3} as before,
    // because they are given out anew by place and do not travel with the stops.
    ASSERT_EQ(calc->reverseStops(), base::S_OK);
    EXPECT_EQ(calc->getStop(1)->getSequenceNumber(), first);
    EXPECT_EQ(roles(*calc), (std::vector<int>{1, 3}));
}

TEST_F(SampleTown, AStopWithoutARoadIsRefusedAndTheListKept) {
    // Fails each lookup, which stands for a position with no road near it.
    struct NoRoad : routing::IPRoadLocator {
        base::HRESULT findNearestRoad(const base::SPDPoint&, int, routing::SPNearestRoad*) override {
            return base::E_FAIL;
        }
    };
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa");
    ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
    // Swapped in only after the first stop has been bound by the fixture's locator, so the list
    // already holds one stop that the refusal must leave alone. The calculator takes ownership of
    // the locator.
    calc->setRoadLocator(std::make_unique<NoRoad>());
    // No route has been calculated here. The flag is raised by hand so that a refused stop which
    // cleared it would show up as 0 below.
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
    // Index -1 addresses the whole list. It also changes the calculator's own route type, which
    // the next check reads, besides the mode of each stop.
    ASSERT_EQ(calc->setTransportMode(-1, routing::kRouteTypePedestrian), base::S_OK);
    EXPECT_EQ(calc->getRouteType(), routing::kRouteTypePedestrian);
    for (int i = 0; i < 2; ++i) {
        int mode = 0;
        ASSERT_EQ(calc->getStopMode(i, &mode), base::S_OK);
        EXPECT_EQ(mode, routing::kRouteTypePedestrian);
    }
    EXPECT_EQ(calc->getRunState().stopsChanged, 1);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // Two stops alone could account for two entries, so a higher count shows that the itinerary
    // also describes the way between them.
    EXPECT_GT(calc->getSchedule()->getCount(), 2);
}

TEST_F(SampleTown, TheSettingsOptimisationTypeReachesEveryStop) {
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        // Declared before the calculator so that the flavour is in force when the calculator is
        // made and, since locals are destroyed in reverse order, still in force when it is
        // released.
        kernel::ScopedFlavour flavour(kind);
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Mickiewicza");
        ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
        ASSERT_EQ(calc->addStop(nullptr, b.x, b.y, 0.0), base::S_OK);
        // Cleared after the stops are added, because the check below must see only what
        // applyOptimizationType() does to the searcher: on the PC it ends up out of date (0), on
        // the device it is left up to date (1).
        calc->getPoiSearcher().setRefreshFlag(0);
        calc->getRouteSettings().m_optimizationType = routing::kRouteTypeBicycle;
        calc->applyOptimizationType();
        EXPECT_EQ(calc->getRouteType(), routing::kRouteTypeBicycle);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(calc->getStop(i)->getMode(), routing::kRouteTypeBicycle);
        const bool pc = kind == kernel::FlavourKind::pc;
        EXPECT_EQ(calc->getPoiSearcher().isUpToDate(), pc ? 0 : 1) << "only the PC searches along the route";
        // Put back and applied at the end of the round, so that a bicycle mode seen in the next
        // round has to come from that round's own assignment.
        calc->getRouteSettings().m_optimizationType = routing::kRouteTypeQuickest;
        calc->applyOptimizationType();
    }
}

namespace {

/// A point beside the middle of a street's longest segment, `aside` map units to its left, with the
/// segment's bearing.
base::SPDPoint besideStreet(const calctest::TownRoad& road, double aside, float* bearing) {
    // The line needs at least two points and one segment of non-zero length: `longest` indexes the
    // end point of a segment, so its start is at longest - 1, and `length` is a divisor below.
    std::size_t longest = 1;
    double length = 0;
    for (std::size_t i = 1; i < road.points.size(); ++i) {
        const double d = std::hypot(double(road.points[i].x - road.points[i - 1].x),
                                    double(road.points[i].y - road.points[i - 1].y));
        // The strict comparison keeps the first of several equally long segments, so the chosen
        // point does not depend on later ties.
        if (d > length) {
            length = d;
            longest = i;
        }
    }
    const base::CPPOINT a = road.points[longest - 1], b = road.points[longest];
    *bearing = calctest::bearingOf(a.x, a.y, b.x, b.y);
    // (dx, dy) is the unit vector along the segment, and (-dy, dx) is the same vector turned a
    // quarter to the left. For a segment running due north it is (0, 1), so an `aside` of 5 shifts
    // the midpoint by -5 in x, to the west.
    const double dx = (b.x - a.x) / length, dy = (b.y - a.y) / length;
    return base::SPDPoint((a.x + b.x) / 2.0 - dy * aside, (a.y + b.y) / 2.0 + dx * aside);
}

// The buffer starts zeroed and the result of the lookup is ignored, so a lookup that writes
// nothing gives an empty string, which then fails the caller's comparison with a street name.
std::u16string elementName(const kernel::SPObjectRef& element) {
    char16_t name[256] = {};
    base::ignoreResult(directions::getRoadElementName(element, name, 256),
                       "setup: the checks that follow see what it did");
    return name;
}

// The smaller angle between two headings, from 0 to 180. For 350 and 10 the difference is 340,
// which becomes 20. The fmod lets a caller pass a heading beyond 360: 450 against 90 differs by
// 360 and gives 0.
float headingGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

}  // namespace

TEST_F(SampleTown, AMovingVehicleIsOnTheRoadThatRunsItsWay) {
    auto calc = calculator();
    // The street has to exist in the town, since front() on an empty list is undefined. The first
    // piece in record order is enough here.
    const TownRoad& road = *street(u"ulica Kwiatowa").front();
    float bearing = 0;
    const base::SPDPoint at = besideStreet(road, 0.0, &bearing);
    // chooseRoadForPosition() takes no position of its own. It works from the one stored here, so
    // this call has to come first, and again before each new choice.
    calc->setLastPosition(at, 40.0, bearing);
    kernel::SPObjectRef element;
    float distance = -1;
    int heading = -1, roadClass = -1;
    base::SPDPoint foot;
    // An assertion rather than an expectation, because the outputs read below mean something only
    // when a road was chosen.
    ASSERT_FALSE(calc->chooseRoadForPosition(&element, &distance, &heading, &foot, &roadClass).isNull());
    EXPECT_EQ(elementName(element), u"ulica Kwiatowa");
    EXPECT_LT(distance, 1.0f);
    EXPECT_LT(headingGap(static_cast<float>(heading), bearing), 2.0f);
    EXPECT_LT(std::hypot(foot.x - at.x, foot.y - at.y), 1.0);
    const auto& candidates = calc->getRoadCandidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_NE(candidates.front().getScore(), routing::SPRoadCandidate::kUnscored) << "the scanned ones are sorted";

    // Driven the other way along a two-way street, the road's heading turns with the vehicle.
    const auto own = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const auto& c) { return c.element->getObjectRef() == element; });
    ASSERT_NE(own, candidates.end());
    // On a one-way street the opposite heading would not have to match, so the second half runs
    // only when the road is open both ways.
    if (own->getOneWayCode() == 3) {
        // The reversed bearing is wrapped below 360: 200 becomes 380 and then 20. The outputs not
        // needed this time are passed as null in the call that follows.
        calc->setLastPosition(at, 40.0, std::fmod(bearing + 180.0f, 360.0f));
        ASSERT_FALSE(calc->chooseRoadForPosition(&element, nullptr, &heading, nullptr, nullptr).isNull());
        EXPECT_EQ(elementName(element), u"ulica Kwiatowa");
        EXPECT_LT(headingGap(static_cast<float>(heading), bearing + 180.0f), 2.0f);
    }
}

TEST_F(SampleTown, TheRoadCandidatesAreCollectedAgainHalfAKilometreOn) {
    auto calc = calculator();
    float bearing = 0;
    const base::SPDPoint at = besideStreet(*street(u"ulica Kwiatowa").front(), 0.0, &bearing);
    calc->setLastPosition(at, 40.0, bearing);
    calc->refreshCandidates(300.0);
    ASSERT_FALSE(calc->getRoadCandidates().empty());
    // The limit is 500 metres, divided by the metres per unit because positions are in map units.
    const double limit = 500.0 / metresPerUnit;
    // One map unit short of the limit on each axis, which is roughly 1.4 times the limit in a
    // straight line. That the candidates are kept shows that each axis is compared separately and
    // not the direct distance.
    calc->setLastPosition(base::SPDPoint(at.x + limit - 1, at.y - limit + 1), 40.0, bearing);
    calc->refreshCandidates(300.0);
    EXPECT_EQ(calc->getCandidatePoint().x, at.x) << "499 m on both axes keeps them";
    // Exactly the limit on one axis, with x unchanged: one axis suffices, and the limit itself
    // already counts as too far. The candidate point then moves to the new position.
    calc->setLastPosition(base::SPDPoint(at.x, at.y + limit), 40.0, bearing);
    calc->refreshCandidates(300.0);
    EXPECT_EQ(calc->getCandidatePoint().y, at.y + limit);
}

TEST_F(SampleTown, AStopAtTheVehiclesPositionLiesOnTheRoadItDrives) {
    const TownRoad& road = *street(u"ulica Kwiatowa").front();
    struct Case {
        double asideMetres;
        double speed;
        bool onTheRoad;
        bool snapped;
    };
    // At speed 30 the stop is pulled onto the road from 15 and 19.9 m but not from 40 m, where it
    // keeps its place and is still bound to the street. At speed 5 it is not pulled even from 15
    // m. The limits therefore lie between 19.9 and 40 m, and between speeds 5 and 30.
    for (const Case c :
         {Case{15, 30, true, true}, Case{19.9, 30, true, true}, Case{40, 30, true, false}, Case{15, 5, false, false}}) {
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        float bearing = 0;
        const base::SPDPoint at = besideStreet(road, c.asideMetres / metresPerUnit, &bearing);
        // The stop below gets exactly these coordinates. That is what makes it a stop at the
        // vehicle's position, so the position has to be stored first.
        calc->setLastPosition(at, c.speed, bearing);
        ASSERT_EQ(calc->insertFirstStop(nullptr, at.x, at.y, 0.0, 1), base::S_OK) << c.asideMetres;
        const routing::CPStop& stop = *calc->getStop(0);
        // Converted back to metres so that it compares with asideMetres: a stop snapped from 15 m
        // beside the road has moved about 15.
        const double moved = std::hypot(stop.getPosition().x - at.x, stop.getPosition().y - at.y) * metresPerUnit;
        if (c.snapped) {
            EXPECT_NEAR(moved, c.asideMetres, 1.0) << "onto the road";
        } else {
            EXPECT_LT(moved, 0.01) << c.asideMetres << " m at " << c.speed << " km/h";
        }
        // With onTheRoad false the road is left unchecked; the case does not claim that the stop
        // is bound to a different one.
        if (c.onTheRoad) {
            EXPECT_EQ(elementName(stop.getBinding().element), u"ulica Kwiatowa") << c.asideMetres;
        }
    }
}

TEST_F(SampleTown, StopsAreFoundByTheirSequenceNumberAndNodeAndTheirFlagsReadByIndex) {
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Mickiewicza"),
                         c = middleOf(u"ulica Leśna");
    for (const base::SPDPoint& at : {a, b, c}) ASSERT_EQ(calc->addStop(nullptr, at.x, at.y, 0.0), base::S_OK);
    // Moves the third stop to the front, giving c, a, b. Index and order of adding now differ, so
    // a lookup that confused the sequence number with either would fail.
    ASSERT_EQ(calc->moveStop(2, 0), base::S_OK);
    const int leśna = calc->getStop(0)->getSequenceNumber(), kwiatowa = calc->getStop(1)->getSequenceNumber();
    EXPECT_EQ(calc->indexOfStopSequence(leśna), 0);
    EXPECT_EQ(calc->indexOfStopSequence(kwiatowa), 1);
    EXPECT_EQ(calc->getStopBySequence(kwiatowa), calc->getStop(1));
    EXPECT_EQ(calc->indexOfStopSequence(-12345), -1);
    EXPECT_EQ(calc->getStopBySequence(-12345), nullptr);

    base::ignoreResult(calc->setStopNode(2, 0x00C0FFEE), "setup: the checks that follow see what it did");
    EXPECT_EQ(calc->findStopByNode(0x00C0FFEE), calc->getStop(2));
    EXPECT_EQ(calc->findStopByNode(0x0BADF00D), nullptr);

    calc->setStopLegFlag(1, 1);
    EXPECT_EQ(calc->getStopLegFlag(1), 1);
    EXPECT_EQ(calc->getStopLegFlag(0), 0);
    // With three stops, 3 is one past the end and -1 is before the start. Writing a flag there is
    // ignored, and reading it gives 0.
    calc->setStopLegFlag(3, 1);
    calc->setStopLegFlag(-1, 1);
    EXPECT_EQ(calc->getStopLegFlag(3), 0);
    EXPECT_EQ(calc->getStopLegFlag(-1), 0);

    EXPECT_EQ(calc->anyStopOnRestrictedRoad(), 0);
    // `closed` is a copy, so the flag reaches the stop only through setBinding(). One closed stop
    // among the three is enough for the list as a whole to report a restricted road.
    routing::SPStopBinding closed = calc->getStop(2)->getBinding();
    closed.profile.flags |= routing::SPStopProfile::kClosedToCars;
    calc->getStop(2)->setBinding(closed);
    EXPECT_TRUE(calc->getStop(2)->isOnRestrictedRoad());
    EXPECT_EQ(calc->anyStopOnRestrictedRoad(), 1);
}

TEST_F(SampleTown, AStopsFlagCoversTwentyMapUnitsOnTheDeviceAndNeedsAMapWindowOnThePc) {
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa");
    ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
    base::SPDRect flag;
    {
        // Lives only to the end of this block, so the device flavour is gone before the PC flavour
        // is set for the last check.
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        ASSERT_EQ(calc->getStop(0)->getMarkerExtent(&flag), base::S_OK);
        EXPECT_DOUBLE_EQ(flag.left, a.x - 10);
        EXPECT_DOUBLE_EQ(flag.right, a.x + 10);
        EXPECT_DOUBLE_EQ(flag.bottom, a.y - 10);
        EXPECT_DOUBLE_EQ(flag.top, a.y + 10);
        // Before the route is calculated its extent is that of the stops' flags.
        const base::SPDPoint b = middleOf(u"ulica Mickiewicza");
        ASSERT_EQ(calc->addStop(nullptr, b.x, b.y, 0.0), base::S_OK);
        const base::SPDRect* extent = nullptr;
        ASSERT_EQ(calc->getRouteExtent(&extent), base::S_OK);
        // The extent is the union of both flags: the lower coordinate less 10 and the higher plus
        // 10 on each axis. For stops at x 100 and 300 it would run from 90 to 310.
        EXPECT_DOUBLE_EQ(extent->left, std::min(a.x, b.x) - 10);
        EXPECT_DOUBLE_EQ(extent->right, std::max(a.x, b.x) + 10);
        EXPECT_DOUBLE_EQ(extent->bottom, std::min(a.y, b.y) - 10);
        EXPECT_DOUBLE_EQ(extent->top, std::max(a.y, b.y) + 10);
    }
    kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
    // The PC gets the flag's size through this hook. With none set there is nothing to measure
    // with, and the call reports failure instead of falling back on the device's fixed size.
    routing::setStopMarkerExtentHook(nullptr);
    EXPECT_EQ(calc->getStop(0)->getMarkerExtent(&flag), base::E_FAIL);
}

namespace {

/// The latitude and longitude that a stop's name "lat lon" gives; NaN when it gives none.
std::pair<double, double> degreesOf(const base::CPString& name) {
    const std::string text = platform::toUtf8(name.getTextPtr());
    double lat = NAN, lon = NAN;
    // Both numbers must be read, or both come back as NaN, even if the first was found. No
    // comparison with NaN holds, so a name in another form fails the EXPECT_NEAR checks of the
    // caller.
    if (std::sscanf(text.c_str(), "%lf %lf", &lat, &lon) != 2) return {NAN, NAN};
    return {lat, lon};
}

}  // namespace

TEST_F(Liechtenstein, AStopIsNamedByThePlaceAndRoadItStandsOnOrElseByItsPosition) {
    auto calc = calculator();
    // Vaduz's Städtle, a street of the town.
    const base::SPDPoint centre = fromDegrees(47.13925, 9.52213);
    ASSERT_EQ(calc->addStop(nullptr, centre.x, centre.y, 0.0), base::S_OK);
    const routing::CPStop& onRoad = *calc->getStop(0);
    EXPECT_EQ(platform::toUtf8(onRoad.getName().getTextPtr()), "Vaduz, Städtle");
    EXPECT_EQ(onRoad.getType(), routing::kStopObjectRoad);
    EXPECT_NE(onRoad.getPlaceId(), data::IDObject_t(0)) << "the road's town";
    EXPECT_NE(onRoad.getObjectId(), data::IDObject_t(0)) << "made from the road it stands on";

    // A stop with a radius is not made from a road: it is named by its position, latitude first.
    ASSERT_EQ(calc->addStop(nullptr, centre.x, centre.y, 40.0), base::S_OK);
    const routing::CPStop& area = *calc->getStop(1);
    EXPECT_EQ(area.getType(), routing::kStopObjectOther);
    const auto [lat, lon] = degreesOf(area.getName());
    // The tolerance of 3e-5 degrees is about 3 m of latitude. It leaves room for the position
    // having been rounded to whole map units before the name was made.
    EXPECT_NEAR(lat, 47.13925, 3e-5) << platform::toUtf8(area.getName().getTextPtr());
    EXPECT_NEAR(lon, 9.52213, 3e-5);
    EXPECT_EQ(area.getPlaceId(), data::IDObject_t(0));

    // The device writes the hemisphere, degrees, minutes and whole seconds.
    const kernel::ScopedFlavour device(kernel::FlavourKind::device);
    // The straight-line mode binds the stop to no road, so it is named by its position although
    // its radius is 0.
    const routing::CPStop straight(routing::SPStopDescriptor{0, nullptr, centre.x, centre.y, 0.0,
                                                             routing::kStopWaypoint, routing::kRouteTypeStraightLine});
    // Seconds are rounded, not cut off: 0.52213 degrees is 31.3278 minutes, and 0.3278 minutes is
    // 19.7 seconds, written as 20. Degrees and minutes are padded to two digits.
    EXPECT_EQ(platform::toUtf8(straight.getName().getTextPtr()), "N 47\u00B008'21\" E 09\u00B031'20\"");
}

TEST_F(SampleTown, AStopOnARoadWithoutANameIsNamedByTheTownWhoseAreaHoldsIt) {
    // The parking aisle south of ulica Główna, 900 m east of the centre: no
    // name and no town of its own, within the outline that the town takes
    // from its unit.
    const double north = -100, east = 900;
    // Metres become degrees at 111320 m per degree of latitude. A degree of longitude is shorter
    // by the cosine of the latitude, so 900 m east adds about 0.0132 degrees while 100 m south
    // takes off only 0.0009.
    const double lat = 52.1350 + north / 111320.0;
    const double lon = 19.2120 + east / (111320.0 * std::cos(lat * std::numbers::pi / 180.0));
    const base::SPDPoint aisle = fromDegrees(lat, lon);
    geometry::registerGeometryCalculator();  // the area search measures the outline
    const routing::CPStop stop(routing::SPStopDescriptor{0, nullptr, aisle.x, aisle.y, 0.0, routing::kStopWaypoint,
                                                         routing::kRouteTypeQuickest});
    EXPECT_EQ(stop.getType(), routing::kStopObjectRoad);
    // The town's name as the town shows it (its kind before it), and no
    // empty street after a comma.
    const std::string name = platform::toUtf8(stop.getName().getTextPtr());
    // The leading space in the pattern requires a word before the town's name, so the bare name
    // alone would not pass.
    EXPECT_THAT(name, ::testing::EndsWith(" Bursztynów"));
    EXPECT_THAT(name, ::testing::Not(::testing::HasSubstr(",")));
}

TEST_F(Liechtenstein, AStopOnAFootwayBesideTheStreetIsNamedByTheTownAroundIt) {
    // Triesenberg's church square: the nearest way is a footway without a
    // name off Landstrasse, in the outline the village takes from its commune.
    const base::SPDPoint square = fromDegrees(47.1181, 9.5433);
    // Needed before the stop is made, because the stop looks for its name while it is constructed
    // and that search measures outlines.
    geometry::registerGeometryCalculator();
    const routing::CPStop stop(routing::SPStopDescriptor{0, nullptr, square.x, square.y, 0.0, routing::kStopWaypoint,
                                                         routing::kRouteTypeQuickest});
    EXPECT_EQ(stop.getType(), routing::kStopObjectRoad);
    EXPECT_EQ(platform::toUtf8(stop.getName().getTextPtr()), "Wieś Triesenberg");
}

TEST_F(Liechtenstein, OnlyACarStopOnAPrivateRoadIsOnARestrictedRoad) {
    // The middle of Fürstenfeld in Mauren (access=private) and of Im Winkel in Triesen, open to all.
    const base::SPDPoint privateRoad = fromDegrees(47.2233552, 9.5442646), open = fromDegrees(47.1070567, 9.5282962);
    // Position and mode are the only things that vary, so two stops at the same point differ in
    // nothing but how they travel.
    const auto stop = [](const base::SPDPoint& at, int mode) {
        return routing::CPStop(routing::SPStopDescriptor{0, nullptr, at.x, at.y, 0.0, routing::kStopWaypoint, mode});
    };
    routing::CPStop car = stop(privateRoad, routing::kRouteTypeQuickest);
    EXPECT_TRUE(car.isOnRestrictedRoad());
    EXPECT_FALSE(car.getModeBinding().isEmpty()) << "asking binds the stop";
    EXPECT_EQ(platform::toUtf8(car.getName().getTextPtr()), "Mauren, Fürstenfeld");
    // The same point as the car's. Only the mode differs, so the restriction depends on who
    // travels and not on the road alone.
    routing::CPStop walker = stop(privateRoad, routing::kRouteTypePedestrian);
    EXPECT_FALSE(walker.isOnRestrictedRoad());
    routing::CPStop openRoad = stop(open, routing::kRouteTypeQuickest);
    EXPECT_FALSE(openRoad.isOnRestrictedRoad());
    routing::CPStop straight = stop(privateRoad, routing::kRouteTypeStraightLine);
    EXPECT_FALSE(straight.isOnRestrictedRoad());
    EXPECT_TRUE(straight.getModeBinding().isEmpty()) << "a straight line binds to no road";
}

TEST_F(Liechtenstein, OnlyTheDataFileThatTheGraphCoversIsRoutable) {
    auto calc = calculator();
    std::vector<int> routable;
    for (int index = 0; index < 256; ++index)
        if (calc->isDataFileRoutable(index)) routable.push_back(index);
    // An assertion, because routable[0] below must not be read from an empty list.
    ASSERT_EQ(routable.size(), 1u) << "the country's one map data file";
    EXPECT_EQ(data::CPKVDFCache::fromFileIndex(routable[0]), file);
}

TEST_F(SampleTown, EachProgramNamesABareStopByTheRoadItStandsOn) {
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa");
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        const kernel::ScopedFlavour flavour(kind);
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
        const std::string name = platform::toUtf8(calc->getStop(0)->getName().getTextPtr());
        // Looks for the street within the name instead of comparing the whole, so each flavour may
        // put its own text around it.
        EXPECT_NE(name.find("ulica Kwiatowa"), std::string::npos) << name;
        EXPECT_NE(calc->getStop(0)->getObjectId(), data::IDObject_t(0));
    }
}

TEST_F(SampleTown, ClearingTheStopsOfACalculatedRouteLeavesAnEmptyItinerary) {
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Mickiewicza");
    ASSERT_EQ(calc->addStop(nullptr, a.x, a.y, 0.0), base::S_OK);
    ASSERT_EQ(calc->addStop(nullptr, b.x, b.y, 0.0), base::S_OK);
    // Calculated first, and checked to have entries, so that the empty itinerary at the end is the
    // work of clearStops() and not the state from before. No recalculation is needed in between.
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    ASSERT_GT(calc->getSchedule()->getCount(), 0);
    EXPECT_EQ(calc->clearStops(), base::S_OK);
    EXPECT_EQ(calc->getStopCount(), 0);
    EXPECT_EQ(calc->getSchedule()->getCount(), 0) << "no leg is left to describe";
}
