// The itinerary's passes over refined directions: short turns folded away,
// turns joined, straight runs merged, and the lookups along the route. The
// lines are in map units, which without a data set are metres.

#include "routing/directions/schedule.h"
#include "config/flavour.h"
#include "routing/directions/polyline_join.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using directions::CPDirection;
using directions::CPRefinedDirection;
using directions::CPSchedule;

// One direction of a test itinerary. The angle, in degrees, and the side (0 left, 1 right)
// describe the turn at the start of the line. They are set by hand and not derived from the
// points, so a test may combine them freely.
struct Leg {
    int code;
    std::vector<base::CPPOINT> line;
    float angle = 0.0f;
    int side = 0;
};

// Makes a link item whose figures all follow from its line: the distance and the cost equal the
// length, the time is a tenth of it. A line of 100 units gives 100, 100 and 10.
std::unique_ptr<CPDirection> rawItem(int code, const std::vector<base::CPPOINT>& points) {
    auto raw = std::make_unique<CPDirection>(directions::kKindLink);
    base::ignoreResult(raw->setCode(code), "setup: the checks that follow see what it did");
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    directions::setPolylinePoints(*line, points);
    // The length has to be read before the line is moved into the item; after the move the pointer
    // is null.
    const float length = static_cast<float>(line->getLength());
    raw->setLine(std::move(line));
    base::ignoreResult(raw->setDistance(length), "setup: the checks that follow see what it did");
    base::ignoreResult(raw->setTime(length / 10.0f), "setup: the checks that follow see what it did");
    base::ignoreResult(raw->setCost(length), "setup: the checks that follow see what it did");
    return raw;
}

/// A schedule of the given directions, each made of one raw item.
void fill(CPSchedule& schedule, const std::vector<Leg>& legs) {
    directions::RefinedDirectionList list;
    for (const Leg& leg : legs) {
        auto d = std::make_unique<CPRefinedDirection>(rawItem(leg.code, leg.line));
        // Angle and side go on the refined direction, not on the raw item, since the passes under
        // test read them there.
        base::ignoreResult(d->setSide(leg.angle, leg.side), "setup: the checks that follow see what it did");
        list.push_back(std::move(d));
    }
    // The schedule takes over the list as it stands. The passes are not run here; each test calls
    // the one it is about.
    base::ignoreResult(schedule.replaceItems(std::move(list)), "setup: the checks that follow see what it did");
}

std::vector<int> codes(const CPSchedule& schedule) {
    std::vector<int> out;
    for (int i = 0; i < schedule.getCount(); ++i) out.push_back(schedule.getItem(i)->getCode());
    return out;
}

TEST(Schedule, ATurnShorterThanTenMetresJoinsANeighbour) {
    //  A------B-C
    //           |
    //           D
    // The short piece B-C goes to the direction before it when the one after
    // it is no turn (here a stop); before a turn, that turn begins earlier.
    struct Case {
        int after;
        int intoFirst;
    };
    // The middle piece is 9 m long, under the limit of 10. Before the end stop it joins the first
    // direction, which grows to 109 m; before a right turn it joins that turn and the first stays
    // at 100 m. The total is 100 + 9 + 200 = 309 m either way.
    for (const Case c : {Case{directions::kCodeEnd, 1}, Case{directions::kCodeRight, 0}}) {
        CPSchedule schedule;
        fill(schedule, {{directions::kCodeStraight, {{0, 0}, {100, 0}}, 0, 0},
                        {directions::kCodeLeft, {{100, 0}, {109, 0}}, 90, 0},
                        {c.after, {{109, 0}, {109, -200}}, 90, 1}});
        ASSERT_EQ(schedule.cleanUp(schedule.getItems()), base::S_OK);
        ASSERT_EQ(schedule.getCount(), 2);
        EXPECT_EQ(schedule.getItem(0)->getRawCount(), c.intoFirst ? 2 : 1);
        EXPECT_EQ(schedule.getItem(1)->getRawCount(), c.intoFirst ? 1 : 2);
        EXPECT_NEAR(schedule.getItem(0)->getDistance(), c.intoFirst ? 109.0f : 100.0f, 0.5f);
        EXPECT_NEAR(schedule.getItem(1)->getTotalDistance(), 309.0f, 1.0f) << "the totals count every metre";
    }

    // A roundabout of the same length stays.
    CPSchedule schedule;
    // The lengths are the same as above and a turn follows, so the roundabout code alone keeps the
    // middle piece separate.
    fill(schedule, {{directions::kCodeStraight, {{0, 0}, {100, 0}}, 0, 0},
                    {directions::kCodeRoundabout, {{100, 0}, {109, 0}}, 90, 0},
                    {directions::kCodeRight, {{109, 0}, {109, -200}}, 90, 1}});
    base::ignoreResult(schedule.cleanUp(schedule.getItems()), "setup: the checks that follow see what it did");
    EXPECT_EQ(schedule.getCount(), 3);
}

TEST(Schedule, AShortPieceAfterTheWayFromAStopLeavesTheNextTurnOnItsOwnSide) {
    //            B
    //             `.
    //               |
    //               D   A: from the stop's position east of the road (leg begin), or a road from the east
    //               +------A
    // The short piece D along the road joins B. A road that the driver came along turns B by the angle
    // from it; the straight way from a stop beside the road leaves B the left turn it has on the road.
    struct Case {
        int before;
        int side;
    };
    // With y pointing north, both ways reach (0, 0) heading west. After a road, going on north is
    // a right turn, so the side changes from the given 0 to 1. After the way from a stop the given
    // left turn is kept.
    for (const Case c : {Case{directions::kCodeReach, 0}, Case{directions::kCodeStraight, 1}}) {
        CPSchedule schedule;
        fill(schedule, {{c.before, {{20, 0}, {0, 0}}, 0, 0},
                        {directions::kCodeStraight, {{0, 0}, {0, 5}}, 0, 0},
                        {directions::kCodeStraight, {{0, 5}, {-3, 40}, {-50, 60}}, 45, 0}});
        ASSERT_EQ(schedule.cleanUp(schedule.getItems()), base::S_OK);
        ASSERT_EQ(schedule.getCount(), 2);
        ASSERT_EQ(schedule.getItem(1)->getRawCount(), 2) << "the short piece begins the turn after it";
        float angle = 0.0f;
        int side = -1;
        base::ignoreResult(schedule.getItem(1)->getSide(&angle, &side), "a plain getter");
        EXPECT_EQ(side, c.side) << "before: code " << c.before;
        // The angle is exactly 45 just where the given turn is kept. In the other case it is
        // worked out from the lines, and the test checks the side alone.
        if (c.before == directions::kCodeReach) {
            EXPECT_EQ(angle, 45.0f);
        }
    }
}

TEST(Schedule, AFoldedTurnWithoutAJunctionTakesTheStartStopsPoint) {
    //  S          B
    //  A--------D-+    B runs across the end of A and D, so no end of B is
    //             B    the nearest: its manoeuvre point falls back on S.
    auto start = std::make_unique<CPDirection>(directions::kKindStop);
    base::ignoreResult(start->setCode(directions::kCodeStart), "setup: the checks that follow see what it did");
    start->setPoint(5.0, 5.0);
    directions::RefinedDirectionList list;
    list.push_back(std::make_unique<CPRefinedDirection>(std::move(start)));
    list.push_back(std::make_unique<CPRefinedDirection>(rawItem(directions::kCodeStraight, {{0, 0}, {100, 0}})));
    // This turn is 5 m long and the direction after it has the town code, not a turn code, so it
    // joins the road before it.
    list.push_back(std::make_unique<CPRefinedDirection>(rawItem(directions::kCodeLeft, {{100, 0}, {105, 0}})));
    // The short piece ends at (105, 0), the middle of this line, 10 units from either end. With no
    // end to take as the junction, the manoeuvre point becomes the start stop's (5, 5).
    list.push_back(std::make_unique<CPRefinedDirection>(rawItem(directions::kCodeEnterTown, {{105, 10}, {105, -10}})));
    list.push_back(std::make_unique<CPRefinedDirection>(rawItem(directions::kCodeStraight, {{105, -10}, {105, -300}})));
    CPSchedule schedule;
    base::ignoreResult(schedule.replaceItems(std::move(list)), "setup: the checks that follow see what it did");
    base::ignoreResult(schedule.cleanUp(schedule.getItems()), "setup: the checks that follow see what it did");
    // Index 2 is read below, so at least three directions must be left: the start, the lengthened
    // road and the town entry.
    ASSERT_GE(schedule.getCount(), 3);
    EXPECT_EQ(schedule.getItem(1)->getRawCount(), 2) << "the short turn joins the road before it";
    ASSERT_EQ(schedule.getItem(2)->getCode(), directions::kCodeEnterTown);
    EXPECT_EQ(schedule.getItem(2)->getManoeuvrePoint().x, 5.0);
    EXPECT_EQ(schedule.getItem(2)->getManoeuvrePoint().y, 5.0);
}

TEST(Schedule, TwoCloseTurnsOfOneSideBecomeOneTurnOfTheirSum) {
    //  A-----B
    //         \  30 degrees, then 25 degrees 8 m on
    //          C
    //           \.
    //            D
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        // The flavour has to be set before newSchedule, which takes no argument and follows the
        // flavour in force. It holds until the end of the loop body.
        kernel::ScopedFlavour flavour(kind);
        auto schedule = directions::newSchedule();
        // The first turn is about 8 m long, the root of 7 * 7 + 4 * 4, and both turns go right.
        // They become one direction of two raw items with 30 + 25 = 55 degrees, so four directions
        // become three.
        fill(*schedule, {{directions::kCodeStraight, {{0, 0}, {100, 0}}, 0, 0},
                         {directions::kCodeRight, {{100, 0}, {107, -4}}, 30, 1},
                         {directions::kCodeRight, {{107, -4}, {150, -60}}, 25, 1},
                         {directions::kCodeStraight, {{150, -60}, {150, -400}}, 0, 0}});
        ASSERT_EQ(schedule->mergeConsecutiveTurns(), base::S_OK);
        ASSERT_EQ(schedule->getCount(), 3);
        EXPECT_EQ(schedule->getItem(1)->getCode(), directions::kCodeRight);
        float angle = 0.0f;
        int side = -1;
        base::ignoreResult(schedule->getItem(1)->getSide(&angle, &side),
                           "setup: the checks that follow see what it did");
        EXPECT_FLOAT_EQ(angle, 55.0f);
        EXPECT_EQ(side, 1);
        EXPECT_EQ(schedule->getItem(1)->getRawCount(), 2);
    }
}

// With a single turn there is nothing to join, and mergeConsecutiveTurns only gives the turn its
// code from angle and side. The two programs differ at 130 degrees: the pc keeps the plain turn
// codes, the device uses 24 and 25.
TEST(Schedule, EachProgramNamesASingleTurnByItsOwnTable) {
    struct Case {
        float angle;
        int side;
        int pc;
        int device;
    };
    // Right-hand traffic: the left limit is 160 degrees, the right one 180.
    const Case cases[] = {
        {130, 0, directions::kCodeLeft, 24},  {30, 0, 22, 22}, {170, 0, 21, 21},
        {130, 1, directions::kCodeRight, 25}, {100, 1, 3, 3},  {10, 1, directions::kCodeRight, directions::kCodeRight},
    };
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        for (const Case& c : cases) {
            auto schedule = directions::newSchedule();
            // The second line runs straight on from the first, so the code can come only from the
            // angle and side set here, not from the shape of the lines.
            fill(*schedule,
                 {{directions::kCodeStraight, {{0, 0}, {100, 0}}, 0, 0},
                  {c.side ? directions::kCodeRight : directions::kCodeLeft, {{100, 0}, {300, 0}}, c.angle, c.side}});
            base::ignoreResult(schedule->mergeConsecutiveTurns(), "setup: the checks that follow see what it did");
            const int expected = kind == kernel::FlavourKind::pc ? c.pc : c.device;
            EXPECT_EQ(schedule->getItem(1)->getCode(), expected)
                << c.angle << " degrees, side " << c.side << (kind == kernel::FlavourKind::pc ? " pc" : " device");
        }
    }
}

// The directions after the start are all given as straight, and classifyTurns derives their codes:
// 90 degrees left becomes 2, 170 degrees right becomes 3, and 5 degrees stays 1. The pc program
// then adds that 5 degree run to the turn before it, leaving four directions; the device keeps
// five.
TEST(Schedule, AStraightRunJoinsTheTurnBeforeItOnlyInTheManagersItinerary) {
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        auto schedule = directions::newSchedule();
        fill(*schedule, {{directions::kCodeStart, {{0, 0}, {0, 1}}, 0, 0},
                         {directions::kCodeStraight, {{0, 1}, {100, 0}}, 0, 0},
                         {directions::kCodeStraight, {{100, 0}, {100, 100}}, 90, 0},
                         {directions::kCodeStraight, {{100, 100}, {105, 300}}, 5, 1},
                         {directions::kCodeStraight, {{105, 300}, {300, 300}}, 170, 1}});
        ASSERT_EQ(schedule->classifyTurns(), base::S_OK);
        if (kind == kernel::FlavourKind::pc) {
            EXPECT_EQ(codes(*schedule), (std::vector<int>{6, 1, 2, 3}));
            EXPECT_EQ(schedule->getItem(2)->getRawCount(), 2);
        } else {
            EXPECT_EQ(codes(*schedule), (std::vector<int>{6, 1, 2, 1, 3}));
        }
    }
}

// The three directions cover 0 to 100, 100 to 150 and 150 to 450 m of the route. cleanUp runs
// first, since the lookups by distance rest on the running totals.
TEST(Schedule, LooksUpDirectionsByDistanceAndRemovesClampedRanges) {
    CPSchedule schedule;
    fill(schedule, {{directions::kCodeStraight, {{0, 0}, {100, 0}}, 0, 0},
                    {directions::kCodeLeft, {{100, 0}, {100, 50}}, 90, 0},
                    {directions::kCodeRight, {{100, 50}, {400, 50}}, 90, 1}});
    base::ignoreResult(schedule.cleanUp(schedule.getItems()), "setup: the checks that follow see what it did");
    EXPECT_EQ(schedule.indexAtDistance(0.0), 0);
    EXPECT_EQ(schedule.indexAtDistance(120.0), 1);
    EXPECT_EQ(schedule.indexAtDistance(1e9), 2) << "beyond the route: the last direction";

    directions::SPDirectionPoint lo, hi;
    // The box covers the direction at 120 m and those after it. That direction counts as a whole:
    // the route is at (100, 20) there, yet the lower corner is (100, 0).
    ASSERT_EQ(schedule.getBoundsFromDistance(&lo, &hi, 120.0), base::S_OK);
    EXPECT_EQ(lo.x, 100.0);
    EXPECT_EQ(lo.y, 0.0);
    EXPECT_EQ(hi.x, 400.0);
    EXPECT_EQ(hi.y, 50.0);

    double along = -1.0;
    // The point is 3 units from the second direction, within the tolerance of 5. The distance is
    // the 100 m before it, 30 m along it, and the 3 m from the point to the line.
    ASSERT_EQ(schedule.measurePosition(base::SPDPoint(103, 30), 5.0, &along, 0), 1);
    EXPECT_NEAR(along, 3.0 + 30.0 + 100.0, 0.2);
    // With 1 as the last argument the 100 m before the current direction are left out, so the same
    // point gives 33.
    base::ignoreResult(schedule.setCurrent(1), "setup: the checks that follow see what it did");
    EXPECT_EQ(schedule.measurePosition(base::SPDPoint(103, 30), 5.0, &along, 1), 1);
    EXPECT_NEAR(along, 33.0, 0.2) << "measured from the current direction";
    // A point too far from the route returns 0 and leaves the output as it was, so the caller must
    // look at the result before using the distance.
    along = -1.0;
    EXPECT_EQ(schedule.measurePosition(base::SPDPoint(5000, 5000), 5.0, &along, 0), 0);
    EXPECT_EQ(along, -1.0);

    // A first index after the last is refused and nothing is removed. Otherwise the ends are
    // clamped: 2 to 99 removes index 2 alone, and -5 to 0 removes index 0 alone.
    EXPECT_EQ(schedule.removeRange(2, 1), base::E_FAIL);
    EXPECT_EQ(schedule.getCount(), 3);
    EXPECT_EQ(schedule.removeRange(2, 99), base::S_OK);
    EXPECT_EQ(schedule.getCount(), 2);
    EXPECT_EQ(schedule.removeRange(-5, 0), base::S_OK);
    EXPECT_EQ(schedule.getCount(), 1);
}

TEST(Schedule, ALargerTownBecomesTheSecondSettlementOfTheDirectionsAfterIt) {
    // The argument switches the whole pass: with 0 no direction gets a second settlement, with 1
    // the later two do. A new schedule for each run keeps ids from carrying over.
    for (const int smallTowns : {0, 1}) {
        CPSchedule schedule;
        fill(schedule, {{1, {{0, 0}, {10, 0}}}, {1, {{10, 0}, {20, 0}}}, {1, {{20, 0}, {30, 0}}}});
        // The town of 6000 comes first and the places of 200 follow. Its id 0x101 is carried on to
        // both of them, while the town's own direction gets no second settlement.
        schedule.getItem(0)->setSettlement(0x101, 6000);
        schedule.getItem(1)->setSettlement(0x201, 200);
        schedule.getItem(2)->setSettlement(0x301, 200);
        base::ignoreResult(schedule.assignSecondSettlements(smallTowns),
                           "setup: the checks that follow see what it did");
        const data::IDObject_t expected = smallTowns ? 0x101 : 0;
        EXPECT_EQ(schedule.getItem(0)->getSecondSettlementId(), 0u);
        EXPECT_EQ(schedule.getItem(1)->getSecondSettlementId(), expected);
        EXPECT_EQ(schedule.getItem(2)->getSecondSettlementId(), expected);
    }
}

// An empty list is an error for build but not for setDirections, which succeeds and leaves no
// directions. The lookups must then cope with an empty itinerary: the index is -1 and the bounds
// fail.
TEST(Schedule, AnEmptyRawListGivesAnEmptyItinerary) {
    CPSchedule schedule;
    const directions::RawDirectionList none;
    EXPECT_EQ(schedule.build(none, 0), base::E_FAIL);
    EXPECT_EQ(schedule.setDirections(none), base::S_OK);
    EXPECT_EQ(schedule.getCount(), 0);
    EXPECT_EQ(schedule.indexAtDistance(5.0), -1);
    directions::SPDirectionPoint lo, hi;
    EXPECT_EQ(schedule.getBoundsFromDistance(&lo, &hi, 0.0), base::E_FAIL);

    // One raw item: one direction whose manoeuvre point is the item's start.
    directions::RawDirectionList one;
    one.push_back(rawItem(directions::kCodeStraight, {{7, 9}, {100, 9}}));
    ASSERT_EQ(schedule.setDirections(one), base::S_OK);
    ASSERT_EQ(schedule.getCount(), 1);
    EXPECT_EQ(schedule.getItem(0)->getManoeuvrePoint().x, 7.0);
    EXPECT_EQ(schedule.getItem(0)->getManoeuvrePoint().y, 9.0);
}

}  // namespace
