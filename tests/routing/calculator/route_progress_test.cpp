// Progress along a calculated route: a drive replayed fix by fix along the
// route line, with the receiver's noise, counts the remaining distance down,
// reaches every stop once and ends at the destination; the route ahead, the
// extent and the best place for a new stop answer from the same route.

#include "geometry/geometry_collection.h"
#include "platform/os/clock.h"
#include "routing/directions/road_piece.h"
#include "town_fixture.h"

#include <set>

namespace {

using calctest::Fix;
using calctest::Liechtenstein;
using calctest::SampleTown;

/// What a replayed drive saw: the remaining distance after every fix, the
/// order in which the stops were first seen reached, and the itinerary
/// directions that tracking reported.
struct SPDrive {
    std::vector<float> remaining;
    std::vector<int> reachedOrder;
    int reachedAgain = 0;
    std::vector<int> reported;
    /// Reports whose direction was not the itinerary's current one, or whose line missed the matched point.
    int misplaced = 0;
};

/// Checks every tracking report against the itinerary as it stands.
struct SPReportCheck : routing::CPChangeRouteCalculatorSubscriber {
    routing::CPMemoryRouteCalculatorImplementation* calc = nullptr;
    SPDrive* drive = nullptr;
    base::HRESULT routeChanged(directions::CPSchedule*) override { return base::S_OK; }
    base::HRESULT trackingEvent(int element, double, int code) override {
        if (code != routing::kTrackNormal) return base::S_OK;
        drive->reported.push_back(element);
        directions::CPSchedule& schedule = *calc->getSchedule();
        if (element != schedule.getCurrent() || element < 0 || element >= schedule.getCount()) {
            ++drive->misplaced;
            return base::S_OK;
        }
        // The point the fix was matched to lies on the reported direction, or on the roundabout right after it:
        // a roundabout is announced from the road that enters it.
        const base::SPDPoint matched = calc->getMatchedPosition();
        auto onLine = [&](int i) {
            const geometry::CPPolylineGeometry* line = schedule.getItem(i)->getLineGeometry();
            return line && line->projectPoint(&matched, nullptr, nullptr, nullptr, nullptr, nullptr) <= 4.0f;
        };
        const bool onRoundabout = element + 1 < schedule.getCount() &&
                                  schedule.getItem(element + 1)->getCode() == directions::kCodeRoundabout &&
                                  onLine(element + 1);
        if (!onLine(element) && !onRoundabout) ++drive->misplaced;
        return base::S_OK;
    }
};

/// Drives the route line from its start, a fix every `stepMetres`, each fix
/// moved sideways by up to `noiseMetres` (a fixed pattern, not random).
SPDrive replay(routing::CPMemoryRouteCalculatorImplementation& calc, double metresPerUnit, double stepMetres,
               double noiseMetres) {
    platform::ManualClock clock;
    platform::setClock(&clock);
    const geometry::CPPolylineGeometry& route = *calc.getRouteLine();
    const std::vector<base::CPPOINT> line(route.getPoints(), route.getPoints() + route.getPointCount());
    std::vector<Fix> fixes = calctest::along(line, stepMetres / metresPerUnit, 50.0f);
    fixes.push_back({base::SPDPoint(line.back().x, line.back().y), fixes.back().heading, 20.0f});
    SPDrive drive;
    SPReportCheck check;
    check.calc = &calc;
    check.drive = &drive;
    base::ignoreResult(calc.addChangeSubscriber(&check), "setup: the checks that follow see what it did");
    std::vector<bool> reached(static_cast<std::size_t>(calc.getStopCount()), false);
    const double pattern[] = {0.0, 1.0, -0.6, 0.3, -1.0, 0.7};
    int n = 0;
    for (Fix fix : fixes) {
        const double side = pattern[n++ % 6] * noiseMetres / metresPerUnit;
        fix.at.x += side;
        fix.at.y -= side / 2;
        float heading = fix.heading;
        calc.trackPosition(&fix.at, fix.speed, &heading, 0);
        drive.remaining.push_back(calc.getRemainingDistance());
        for (int i = 0; i < calc.getStopCount(); ++i) {
            const bool now = calc.getStop(i)->isReached();
            if (now && !reached[static_cast<std::size_t>(i)]) drive.reachedOrder.push_back(i);
            if (!now && reached[static_cast<std::size_t>(i)]) ++drive.reachedAgain;
            reached[static_cast<std::size_t>(i)] = now;
        }
        clock.advance(1000);
    }
    base::ignoreResult(calc.removeChangeSubscriber(&check), "setup: the checks that follow see what it did");
    platform::setClock(nullptr);
    return drive;
}

/// Tracking reports the itinerary's directions in driving order, each the one the vehicle is on; a roundabout's
/// direction once the vehicle has left the ring.
void expectReportsFollowTheItinerary(const SPDrive& drive, directions::CPSchedule& schedule) {
    ASSERT_FALSE(drive.reported.empty());
    EXPECT_EQ(drive.misplaced, 0);
    EXPECT_TRUE(std::is_sorted(drive.reported.begin(), drive.reported.end()));
    const std::set<int> reported(drive.reported.begin(), drive.reported.end());
    EXPECT_GE(static_cast<int>(reported.size()), schedule.getCount() / 2);
    int roundabouts = 0;
    for (int i = 0; i < schedule.getCount(); ++i) {
        if (schedule.getItem(i)->getCode() != directions::kCodeRoundabout) continue;
        ++roundabouts;
        EXPECT_TRUE(reported.count(i)) << "the roundabout's direction " << i << " was never current";
    }
    EXPECT_GT(roundabouts, 0) << "the drive passes a roundabout";
}

void expectCountsDown(const SPDrive& drive, float noiseMetres, float total) {
    ASSERT_FALSE(drive.remaining.empty());
    EXPECT_NEAR(drive.remaining.front(), total, 2 * noiseMetres + 30.0f);
    for (std::size_t i = 1; i < drive.remaining.size(); ++i)
        EXPECT_LE(drive.remaining[i], drive.remaining[i - 1] + 2 * noiseMetres) << "fix " << i;
    EXPECT_LE(drive.remaining.back(), 30.0f) << "at the destination";
    EXPECT_GE(*std::min_element(drive.remaining.begin(), drive.remaining.end()), 0.0f);
}

void expectEveryStopReachedOnceInOrder(const SPDrive& drive, int stops) {
    std::vector<int> inOrder(static_cast<std::size_t>(stops));
    for (int i = 0; i < stops; ++i) inOrder[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(drive.reachedOrder, inOrder);
    EXPECT_EQ(drive.reachedAgain, 0);
}

TEST_F(SampleTown, ADriveAlongTheRouteCountsDownAndReachesEveryStopOnce) {
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Żeromskiego"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    const float total = calc->getLengthOfRoute();
    ASSERT_GT(total, 200.0f);

    const SPDrive drive = replay(*calc, metresPerUnit, 15.0, 5.0);
    expectCountsDown(drive, 5.0f, total);
    expectEveryStopReachedOnceInOrder(drive, 3);
    expectReportsFollowTheItinerary(drive, *calc->getSchedule());
    EXPECT_EQ(calc->getFirstUnreachedStop(), -1);
    EXPECT_EQ(calc->getNextStop(), calc->getStop(2)) << "the last leg leads to the destination";
    float time = 0.0f;
    EXPECT_EQ(calc->getRouteTime(&time), base::S_OK);
    EXPECT_GT(time, 0.0f);
}

TEST_F(SampleTown, TheRouteAheadStartsAtTheVehicleAndIsAsLongAsAsked) {
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    const geometry::CPPolylineGeometry& route = *calc->getRouteLine();
    const std::vector<base::CPPOINT> line(route.getPoints(), route.getPoints() + route.getPointCount());
    // A third of the way along, moving along the route.
    const double third = route.getLength() / 3.0;
    std::vector<Fix> fixes = calctest::along(line, 10.0 / metresPerUnit, 40.0f, third);
    for (Fix fix : fixes) {
        float heading = fix.heading;
        calc->trackPosition(&fix.at, fix.speed, &heading, 0);
    }
    const base::SPDPoint vehicle = fixes.back().at;

    geometry::CPPolylineGeometry ahead;
    const double wanted = 150.0 / metresPerUnit;
    ASSERT_TRUE(calc->getRouteAhead(wanted, ahead));
    ASSERT_GE(ahead.getPointCount(), 2u);
    const base::CPPOINT start = ahead.getPoints()[0];
    EXPECT_LT(std::hypot(start.x - vehicle.x, start.y - vehicle.y) * metresPerUnit, 3.0) << "begins at the vehicle";
    // A piece is kept whole when it ends within a fifth beyond the distance asked.
    EXPECT_GE(ahead.getLength(), wanted * 0.95);
    EXPECT_LE(ahead.getLength(), wanted * 1.2 + 1.0);

    geometry::CPGeometryCollection pieces;
    calc->getRouteAhead(&pieces, 0.0);
    int count = -1;
    base::ignoreResult(pieces.getGeometryCount(&count), "setup: the checks that follow see what it did");
    EXPECT_EQ(count, 0) << "no distance, nothing ahead";

    const base::SPDRect* extent = nullptr;
    ASSERT_EQ(calc->getRouteExtent(&extent), base::S_OK);
    for (const base::CPPOINT& p : line) {
        EXPECT_GE(p.x, extent->left);
        EXPECT_LE(p.x, extent->right);
        EXPECT_GE(p.y, extent->bottom);
        EXPECT_LE(p.y, extent->top);
    }
}

TEST_F(SampleTown, ANewStopBesideTheSecondLegGoesBeforeTheLastStop) {
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    EXPECT_EQ(calc->getBestInsertionIndex(middleOf(u"ulica Kwiatowa")), 0) << "no route yet";
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Żeromskiego"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // A point on each leg, taken from the middle of the route's own line between two stops.
    const auto& distances = calc->getStopDistances();
    ASSERT_EQ(distances.size(), 2u);
    const geometry::CPPolylineGeometry& route = *calc->getRouteLine();
    const std::vector<base::CPPOINT> line(route.getPoints(), route.getPoints() + route.getPointCount());
    auto pointAt = [&](double metres) {
        const std::vector<Fix> fixes = calctest::along(line, 1.0 / metresPerUnit, 0.0f, metres / metresPerUnit);
        return fixes.back().at;
    };
    EXPECT_EQ(calc->getBestInsertionIndex(pointAt(distances[0] / 2)), 1);
    EXPECT_EQ(calc->getBestInsertionIndex(pointAt((distances[0] + distances[1]) / 2)), 2);
}

TEST(RouteProgress, TheSegmentDirectionIsTakenAtTheNearestVertex) {
    geometry::CPPolylineGeometry line;
    for (base::CPPOINT p : {base::CPPOINT{0, 0}, base::CPPOINT{10, 0}, base::CPPOINT{10, 20}})
        base::ignoreResult(line.addPoint(&p), "setup: the checks that follow see what it did");
    struct Case {
        base::SPDPoint at;
        base::SPDPoint direction;
    };
    const Case cases[] = {
        {{-5, 1}, {10, 0}},   // the first vertex: its own segment
        {{9, 2}, {0, 20}},    // the middle one: the segment that leaves it
        {{10, 30}, {0, 20}},  // the last: the segment that reaches it
    };
    for (const Case& c : cases) {
        base::SPDPoint out;
        EXPECT_EQ(routing::CPMemoryRouteCalculatorImplementation::getSegmentDirection(c.at, line, &out), 1);
        EXPECT_EQ(out.x, c.direction.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(out.y, c.direction.y) << c.at.x << "," << c.at.y;
    }
    base::SPDPoint out(1, 1);
    EXPECT_EQ(routing::CPMemoryRouteCalculatorImplementation::getSegmentDirection({0, 0}, {}, &out), 0);
    EXPECT_EQ(out.x, 0.0);
}

TEST(RouteProgress, ARoadIsClippedAtAPositionTowardsTheEndItIsSeenFrom) {
    //   (0,0) ----- (10,0)
    //                  |
    //                (10,20)
    geometry::CPPolylineGeometry line;
    for (base::CPPOINT p : {base::CPPOINT{0, 0}, base::CPPOINT{10, 0}, base::CPPOINT{10, 20}})
        base::ignoreResult(line.addPoint(&p), "setup: the checks that follow see what it did");
    using Points = std::vector<base::CPPOINT>;
    struct Case {
        base::CPPOINT end;
        base::CPPOINT position;
        Points expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 5}, {{0, 0}, {10, 0}, {10, 5}}},    // seen from the start: the part before
        {{10, 20}, {10, 5}, {{10, 5}, {10, 20}}},         // seen from the end: the part after
        {{10, 20}, {0, 0}, {{0, 0}, {10, 0}, {10, 20}}},  // the whole line behind the start
        {{0, 0}, {10, 20}, {{0, 0}, {10, 0}, {10, 20}}},  // the whole line up to the end
    };
    for (const Case& c : cases) {
        geometry::CPPolylineGeometry out;
        ASSERT_EQ(routing::CPMemoryRouteCalculatorImplementation::clipRoadAtPoint(c.end, c.position, line, &out),
                  base::S_OK);
        EXPECT_EQ(Points(out.getPoints(), out.getPoints() + out.getPointCount()), c.expected)
            << c.end.x << "," << c.end.y << " at " << c.position.x << "," << c.position.y;
    }
    // A point that is neither end leaves an empty line.
    geometry::CPPolylineGeometry out = line;
    EXPECT_EQ(routing::CPMemoryRouteCalculatorImplementation::clipRoadAtPoint({10, 0}, {10, 5}, line, &out),
              base::E_FAIL);
    EXPECT_EQ(out.getPointCount(), 0u);
}

TEST_F(Liechtenstein, ADriveFromBalzersByVaduzToRuggellEndsAtTheDestination) {
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(fromDegrees(47.0667, 9.5025), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(fromDegrees(47.1410, 9.5209), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(fromDegrees(47.2386, 9.5262), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    calc->getRunState().tracking = 1;
    const float total = calc->getLengthOfRoute();
    ASSERT_GT(total, 15000.0f);

    const SPDrive drive = replay(*calc, metresPerUnit, 25.0, 8.0);
    expectCountsDown(drive, 8.0f, total);
    expectEveryStopReachedOnceInOrder(drive, 3);
    expectReportsFollowTheItinerary(drive, *calc->getSchedule());
}

}  // namespace
