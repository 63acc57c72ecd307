// The point-array primitives on the small cases that pin their conventions down.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/numeric.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/point_arrays.h"
#include "geometry/primitives/simplify.h"

namespace geometry {
namespace {

using Points = std::vector<CPPOINT>;

const SPMinMaxRect kBox{0, 0, 10, 10};

int segmentInBox(CPPOINT a, CPPOINT b, int form) {
    const int ca = outcode(a, kBox), cb = outcode(b, kBox);
    switch (form) {
    case 0:
        return isSegmentInRectI(a, ca, b, cb, kBox);
    case 1:
        return isSegmentInRectF(a, ca, b, cb, kBox);
    default:
        return isSegmentInRect(a, ca, b, cb, kBox);
    }
}

TEST(Primitives, SegmentAgainstRectangleInEveryForm) {
    struct Case {
        CPPOINT a, b;
        int expected;
    } cases[] = {
        {{-5, 5}, {15, 5}, 1},   // left to right straight through
        {{-5, 12}, {2, 12}, 0},  // both above
        {{-2, 5}, {5, 14}, 1},   // cuts the top-left corner's inside
        {{-2, 9}, {2, 14}, 0},   // passes above the corner (0, 10)
        {{0, 10}, {-5, 20}, 1},  // an end on the border
        {{12, -5}, {20, 5}, 0},  // below right, never reaches
        {{15, 5}, {5, 15}, 1},   // right to above through the corner area
        {{11, 15}, {15, 11}, 0},
    };
    // Near the corner (0, 10) the height at x = 0 decides. From (-2, 5) to (5, 14) it is 5 + 2 * 9
    // / 7, about 7.6, so the segment enters; from (-2, 9) to (2, 14) it is 11.5, so it passes
    // above. The segment from (15, 5) to (5, 15) touches the box at (10, 10) alone, and touching
    // counts.
    for (const auto& c : cases)
        for (int form = 0; form < 3; ++form)
            EXPECT_EQ(segmentInBox(c.a, c.b, form), c.expected)
                << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y << " form " << form;
}

TEST(Primitives, SegmentTestAtTheEndsOfTheIntegerRange) {
    // The x difference here is 2^32 - 1, too wide for 32 bits, and the product of two such
    // differences is too wide for a signed 64-bit integer. The tests must still give exact
    // answers.
    const CPPOINT a{INT32_MIN, INT32_MIN + 1}, b{INT32_MAX, INT32_MAX - 1};
    EXPECT_EQ(segmentInBox(a, b, 0), 1);
    EXPECT_EQ(segmentsCrossI(a, b, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}), 1);
}

TEST(Primitives, SegmentsCross) {
    EXPECT_EQ(segmentsCrossI({0, 0}, {10, 10}, {0, 10}, {10, 0}), 1);
    // The first segment stops at (1, 1), short of the meeting point (5, 5). In the next two checks
    // a shared end point counts as a crossing.
    EXPECT_EQ(segmentsCrossI({0, 0}, {1, 1}, {0, 10}, {10, 0}), 0);
    EXPECT_EQ(segmentsCrossI({0, 0}, {10, 0}, {10, 0}, {20, 5}), 1);
    EXPECT_EQ(segmentsCrossF({0, 0}, {10, 0}, {10, 0}, {20, 5}), 1);
    EXPECT_EQ(segmentsCross({0, 0}, {10, 10}, {0, 10}, {10, 0}), 1);
}

TEST(Primitives, PointInRingCountsTheLeftAndRightEdgesAsTheRuleSays) {
    // The ring repeats its first point, and the count of 5 includes the repeat. A point on the
    // left edge is in and one on the right edge is out, so a point on the border between two such
    // squares side by side belongs to just one of them.
    const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(isPointInRing({5, 5}, square.data(), 5), 1);
    EXPECT_EQ(isPointInRing({10, 5}, square.data(), 5), 0);
    EXPECT_EQ(isPointInRing({0, 5}, square.data(), 5), 1);
    EXPECT_EQ(isPointInRing({15, 5}, square.data(), 5), 0);
    EXPECT_EQ(isPointInRingD(square.data(), 5, {5, 5}), 1);
    EXPECT_EQ(isPointInRingD(square.data(), 5, {-1, 5}), 0);
}

TEST(Primitives, PointNearRectangleMeasuresRoundTheCorner) {
    EXPECT_EQ(isPointNearRectI({13, 14}, 5.0f, kBox), 1);  // 3-4-5 off the corner
    // (13, 15) would pass a test against the box grown by 5 on each side, but it is sqrt(9 + 25),
    // about 5.8, from the corner. A distance equal to the limit, as for (15, 5) below, still
    // counts as near.
    EXPECT_EQ(isPointNearRectI({13, 15}, 5.0f, kBox), 0);
    EXPECT_EQ(isPointNearRectF({13, 14}, 5.0f, kBox), 1);
    EXPECT_EQ(isPointNearRect({16, 5}, 5.0, kBox), 0);
    EXPECT_EQ(isPointNearRect({15, 5}, 5.0, kBox), 1);
}

TEST(Primitives, RepeatsAreRemovedAndShortResultsPadded) {
    // Three equal points come down to two rather than one, so the result still has the two ends
    // that a line needs.
    const Points same{{1, 1}, {1, 1}, {1, 1}};
    Points out(8);
    int n = 0;
    EXPECT_EQ(removeDuplicatePoints(same.data(), 3, out.data(), &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out[1], (CPPOINT{1, 1}));

    // Only neighbouring repeats go. The last (0, 0) equals the first but stays, which keeps a
    // closed ring closed. The count is read and written through the same variable.
    Points runs{{0, 0}, {0, 0}, {5, 5}, {5, 5}, {0, 0}};
    n = 5;
    EXPECT_EQ(removeDuplicatePointsInPlace(runs.data(), &n), base::S_OK);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(runs[1], (CPPOINT{5, 5}));
    EXPECT_EQ(runs[2], (CPPOINT{0, 0}));

    const Points one{{7, 7}};
    // A single point is reported as a failure, yet the count is still written.
    EXPECT_EQ(copyWithoutDuplicates(one.data(), 1, out.data(), &n), base::E_FAIL);
    EXPECT_EQ(n, 1);

    // The multi-part form drops a part that collapses to one point.
    const Points parts{{0, 0}, {0, 0}, {1, 1}, {2, 2}};
    const int counts[] = {2, 2};
    int dstCounts[2], total = 0, kept = 0;
    EXPECT_EQ(removeDuplicatePointsMulti(parts.data(), counts, 4, 2, out.data(), dstCounts, &total, &kept), base::S_OK);
    EXPECT_EQ(kept, 2);  // both parts have two source points and survive the copy
    EXPECT_EQ(hasDuplicatePointsMulti(parts.data(), counts, 4, 2), 1);
}

TEST(Primitives, ExtentClampAndBounds) {
    const Points two{{0, 0}, {3, 0}};
    // An extent equal to the limit is within it. An empty set passes too, even with a null
    // pointer.
    EXPECT_EQ(isWithinExtent(two.data(), 2, 3.0), 1);
    EXPECT_EQ(isWithinExtent(two.data(), 2, 2.9), 0);
    EXPECT_EQ(isWithinExtent(nullptr, 0, 0.0), 1);
    Points p{{-5, 20}, {5, 5}};
    const CPPOINT box[2] = {{0, 0}, {10, 10}};
    // The result is not the number of points moved: (-5, 20) goes to (0, 10) while (5, 5) stays
    // put, and the answer is 2.
    EXPECT_EQ(clampPoints(p.data(), 2, box), 2);
    EXPECT_EQ(p[0], (CPPOINT{0, 10}));
    CPPOINT lo, hi;
    const Points q{{3, -1}, {-2, 4}, {1, 1}};
    // Each axis is taken by itself: the lowest x comes from (-2, 4) and the lowest y from (3, -1),
    // so a corner need not be one of the points.
    ASSERT_EQ(getPointsBounds(q.data(), 3, &lo, &hi), base::S_OK);
    EXPECT_EQ(lo, (CPPOINT{-2, -1}));
    EXPECT_EQ(hi, (CPPOINT{3, 4}));
    base::SPDRect r;
    r.set(0.0, 10.0, 10.0, 0.0);
    EXPECT_EQ(hasPointInRect(q.data(), 3, r), 1);
    // The segment between these points runs right through the rectangle, but the function looks at
    // the points alone.
    const Points outside{{-1, -1}, {11, 11}};
    EXPECT_EQ(hasPointInRect(outside.data(), 2, r), 0);
}

TEST(Measure, VectorAngles) {
    // The angle runs counterclockwise from the first vector to the second, so a quarter turn
    // clockwise gives 270 and not -90. A zero vector gives 0.
    EXPECT_EQ(vectorAngleDegInt(1, 0, 0, 1), 90);
    EXPECT_EQ(vectorAngleDegInt(1, 0, 0, -1), 270);
    EXPECT_EQ(vectorAngleDegInt(1, 0, -1, 0), 180);
    EXPECT_EQ(vectorAngleDegInt(0, 0, 5, 5), 0);
    // The true angle is about 359.94 and rounds up to 360 without wrapping to 0, so callers must
    // expect both ends of the range.
    EXPECT_EQ(vectorAngleDegInt(1000, 0, 1000, -1), 360);
    EXPECT_EQ(vectorAngleUnsignedDegInt(1, 0, -1, 1), 135);
    EXPECT_NEAR(vectorAngleDeg(1, 0, 0, -1), 270.0, 1e-9);
}

TEST(Measure, LengthsAreasAndMiddles) {
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    double s = 0;
    EXPECT_DOUBLE_EQ(ringSignedArea(square.data(), 5, &s), 1.0);
    EXPECT_DOUBLE_EQ(s, 1.0);
    // The same square walked the other way: the value written through the pointer carries the
    // direction, positive for counterclockwise and negative for clockwise.
    const Points back(square.rbegin(), square.rend());
    ringSignedArea(back.data(), 5, &s);
    EXPECT_DOUBLE_EQ(s, -1.0);

    CPPOINT m;
    const Points line{{0, 0}, {10, 0}};
    halfLengthPointF(line.data(), 2, &m);
    EXPECT_EQ(m, (CPPOINT{5, 0}));
    // The length is 20, so the halfway mark at 10 falls exactly on the middle vertex, and both
    // forms must return that vertex.
    const Points corner{{0, 0}, {10, 0}, {10, 10}};
    halfLengthPointF(corner.data(), 3, &m);
    EXPECT_EQ(m, (CPPOINT{10, 0}));
    halfLengthPoint(corner.data(), 3, &m);
    EXPECT_EQ(m, (CPPOINT{10, 0}));

    // The repeated point makes a segment of no length, which must add nothing to the sum of 5 and
    // 5.
    const Points repeat{{0, 0}, {3, 4}, {3, 4}, {6, 8}};
    const Points plain{{0, 0}, {3, 4}, {6, 8}};
    EXPECT_NEAR(polylineLengthF(repeat.data(), 4), polylineLengthF(plain.data(), 3), 1e-5);
    EXPECT_DOUBLE_EQ(polylineLength(plain.data(), 3), 10.0);
    EXPECT_FLOAT_EQ(polylineLengthF(plain.data(), 1), 0.0f);
}

TEST(Measure, PointAtDistanceWithOffset) {
    const Points line{{0, 0}, {10, 0}};
    CPPOINT out{-1, -1};
    // A distance equal to the whole length still lands on the end point; half a unit more fails
    // with -1. A positive offset moves to the left of the walking direction, which is up for this
    // eastward line.
    EXPECT_EQ(pointAtDistanceFromStartF(line.data(), 2, 10.0f, 0.0f, &out), 0);
    EXPECT_EQ(out, (CPPOINT{10, 0}));
    EXPECT_EQ(pointAtDistanceFromStartF(line.data(), 2, 10.5f, 0.0f, &out), -1);
    EXPECT_EQ(pointAtDistanceFromStartF(line.data(), 2, 4.0f, 2.0f, &out), 0);
    EXPECT_EQ(out, (CPPOINT{4, 2}));
    EXPECT_EQ(pointAtDistanceFromEndF(line.data(), 2, 4.0f, 2.0f, &out), 1);
    EXPECT_EQ(out, (CPPOINT{6, -2}));  // left of a westward walk
    // The double form rounds by adding a half and truncating, so negative
    // offsets move a unit toward zero.
    EXPECT_EQ(pointAtDistanceFromEnd(line.data(), 2, 4.0, 2.0, &out), 1);
    // The step from the end (10, 0) is (-4, -2). Adding a half gives (-3.5, -1.5), which truncates
    // to (-3, -1) and so lands on (7, -1), where the F form gives (6, -2).
    EXPECT_EQ(out, (CPPOINT{7, -1}));
}

TEST(Measure, FeetAndNearestPoints) {
    CPPOINT foot;
    EXPECT_EQ(perpendicularFootI({5, 5}, {0, 0}, {10, 0}, &foot), 0);
    EXPECT_EQ(foot, (CPPOINT{5, 0}));
    // The foot would fall at x = -1, before the segment starts, and the result 1 says so. A foot
    // exactly on an end, as in the next call, still counts as on the segment.
    EXPECT_EQ(perpendicularFootI({-1, 5}, {0, 0}, {10, 0}, &foot), 1);
    EXPECT_EQ(perpendicularFoot({0, 5}, {0, 0}, {10, 0}, &foot), 0);
    EXPECT_EQ(foot, (CPPOINT{0, 0}));

    const Points line{{0, 0}, {10, 0}, {20, 0}};
    float d2 = 0, before = 0, after = 0;
    CPPOINT near;
    EXPECT_EQ(nearestPointOnPolylineF({10, 5}, line.data(), 3, &near, &d2, &before, &after), 0);
    EXPECT_EQ(near, (CPPOINT{10, 0}));
    EXPECT_NEAR(before, 10.0f, 0.02f);
    EXPECT_NEAR(after, 10.0f, 0.02f);

    double dd = 0, b = 0, a = 0;
    // The point is past the end, so the foot lies on the last segment's extension and the result
    // is false. The distances are then measured to that foot: 30 from the start and 10 back to the
    // end, which do not add up to the length of 20.
    EXPECT_FALSE(nearestFootOnPolyline({30, 0}, line.data(), 3, &near, &dd, &b, &a));
    EXPECT_DOUBLE_EQ(b, 30.0);
    EXPECT_DOUBLE_EQ(a, 10.0);

    EXPECT_EQ(squaredDistanceToSegmentI({5, 5}, {0, 0}, {10, 0}), 25);
    EXPECT_EQ(squaredDistanceToSegmentI({-3, 4}, {0, 0}, {10, 0}), 25);
    const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // Inside the ring the distance is 0, although the nearest edge is 5 away.
    EXPECT_EQ(squaredDistanceToRingI({5, 5}, square.data(), 5), 0);
    EXPECT_DOUBLE_EQ(squaredDistanceToRing({13, 14}, square.data(), 5), 25.0);
}

// Brute force over a fine sampling of every segment: the nearest point of the
// polyline must be at least as near as every sample, to within rounding.
TEST(Measure, NearestPointAgreesWithBruteForce) {
    // A fixed seed and unsigned wraparound give the same points on every run. The shift leaves 0
    // to 65535, which the remainder and subtraction map to -1000 to 999.
    uint32_t seed = 12345;
    auto next = [&] { return static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 16) % 2000 - 1000; };
    for (int round = 0; round < 200; ++round) {
        Points line(6);
        for (auto& p : line) p = {next(), next()};
        const CPPOINT p{next(), next()};
        CPPOINT near;
        double d2 = 0;
        nearestPointOnPolyline(p, line.data(), 6, &near, &d2);
        double best = 1e300;
        for (int i = 1; i < 6; ++i)
            for (int k = 0; k <= 1000; ++k) {
                const double t = k / 1000.0;
                const double x = line[i - 1].x + t * (line[i].x - line[i - 1].x);
                const double y = line[i - 1].y + t * (line[i].y - line[i - 1].y);
                best = std::min(best, (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y));
            }
        // The returned point has whole coordinates and may sit slightly off the line, hence the
        // slack of 2.
        EXPECT_LE(std::sqrt(d2), std::sqrt(best) + 2.0) << "round " << round;
        // The squared distance must belong to the rounded point that was returned, not to the
        // exact foot before rounding.
        EXPECT_DOUBLE_EQ(d2, squaredDistanceD(p, near));
    }
}

TEST(Simplify, CorridorKeepsTheTurns) {
    Points out(8);
    int n = 0;
    const Points a{{0, 0}, {5, 0}, {10, 0}, {10, 10}};
    base::ignoreResult(simplifyPolyline(a.data(), 4, out.data(), &n, 1.0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(Points(out.begin(), out.begin() + n), (Points{{0, 0}, {10, 0}, {10, 10}}));
    // All four points lie on one straight line, so distance from it alone would drop both middle
    // ones. (10, 0) must stay because the path turns back there.
    const Points back{{0, 0}, {10, 0}, {5, 0}, {20, 0}};
    base::ignoreResult(simplifyPolyline(back.data(), 4, out.data(), &n, 1.0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(Points(out.begin(), out.begin() + n), (Points{{0, 0}, {10, 0}, {20, 0}}));
    const Points same{{3, 3}, {3, 3}, {3, 3}};
    base::ignoreResult(simplifyPolyline(same.data(), 3, out.data(), &n, 1.0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(n, 2);
}

TEST(Simplify, MultiPartDropsSmallPartsBeforeSimplifying) {
    // The last argument is the size limit. The first part is 3 by 2 and is dropped at a limit of
    // 3, although its length is about 3.6; the second is 4 wide and stays.
    const Points src{{0, 0}, {3, 2}, {0, 0}, {4, 0}};
    const int counts[] = {2, 2};
    Points out(4);
    int dstCounts[2], total = 0, parts = 0;
    base::ignoreResult(simplifyMultiPolyline(src.data(), counts, 4, 2, out.data(), dstCounts, &total, &parts, 1.0, 3.0),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(parts, 1);
    EXPECT_EQ(out[1], (CPPOINT{4, 0}));
}

TEST(Simplify, DouglasPeuckerAndFriendsHonourTheTolerance) {
    const Points src{{0, 0}, {5, 1}, {10, 0}};
    Points out(3);
    uint8_t flags[3];
    int n = 0;
    simplifyDouglasPeuckerF(src.data(), 3, out.data(), &n, 0.5f, flags);
    EXPECT_EQ(n, 3);
    // The middle point is exactly 1 off the chord, and a deviation equal to the tolerance is
    // dropped.
    simplifyDouglasPeuckerF(src.data(), 3, out.data(), &n, 1.0f, flags);
    EXPECT_EQ(n, 2);
    simplifyDouglasPeuckerI(src.data(), 3, out.data(), &n, 0, flags);
    EXPECT_EQ(n, 3);
    simplifyNearestSplitF(src.data(), 3, out.data(), &n, 0.5f, flags);
    EXPECT_EQ(n, 3);
    // A spike just off the middle must not be missed by the nearest-split probes.
    const Points spike{{0, 0}, {1, 0}, {2, 50}, {3, 0}};
    uint8_t f4[4];
    // (2, 50) comes second in the output because (1, 0) is dropped: it is 50 / sqrt(2504), just
    // under 1, from the line joining (0, 0) to the spike.
    simplifyNearestSplitF(spike.data(), 4, out.data(), &n, 1.0f, f4);
    EXPECT_EQ(out[1], (CPPOINT{2, 50}));
    const Points two{{0, 0}, {9, 9}};
    for (auto run : {0, 1, 2}) {
        if (run == 0) simplifyDouglasPeuckerF(two.data(), 2, out.data(), &n, 1.0f, flags);
        if (run == 1) simplifySequentialF(two.data(), 2, out.data(), &n, 1.0f);
        if (run == 2)
            base::ignoreResult(simplifyWithFixedPoints(two.data(), 2, out.data(), &n, 1.0),
                               "setup: the checks that follow see what it did");
        EXPECT_EQ(Points(out.begin(), out.begin() + n), two);
    }
}

TEST(Simplify, FixedPointsStayAndLevelsCountSurvival) {
    const Points src{{0, 0}, {5, 0}, {10, 0}, {15, 1}, {20, 0}};
    // (5, 0) lies on the straight line and survives only through its flag, while (15, 1) is within
    // the tolerance and goes. The index array maps a kept source point to its place in the output,
    // so source 4 becomes 2.
    const int fixed[] = {0, 1, 0, 0, 0};
    int index[5] = {-1, -1, -1, -1, -1};
    Points out(5);
    int n = 0;
    base::ignoreResult(simplifyWithFixedPoints(src.data(), 5, out.data(), &n, 2.0, fixed, index),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(Points(out.begin(), out.begin() + n), (Points{{0, 0}, {5, 0}, {20, 0}}));
    EXPECT_EQ(index[1], 1);
    EXPECT_EQ(index[4], 2);

    const Points wave{{0, 0}, {10, 3}, {20, 0}, {30, 30}, {40, 0}};
    // A point's level is the position in this list of the coarsest scale at which it is still
    // kept.
    const double scales[] = {0.0, 20000.0};
    int levels[5];
    ASSERT_EQ(simplifyLevels(wave.data(), 5, out.data(), &n, scales, 2, levels, 96.0, nullptr, nullptr), base::S_OK);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(levels[0], 1);
    EXPECT_EQ(levels[1], 0);  // the small bump goes at the coarser scale
    EXPECT_EQ(levels[3], 1);
}

TEST(Simplify, JoinPartsReversesAndDropsTheSharedPoint) {
    // The second part is flagged for reversal, so it runs from (1, 0) to (2, 0) and its first
    // point repeats the end of the first part. One copy is dropped, and 2 + 2 - 1 points fill the
    // output exactly.
    const Points a{{0, 0}, {1, 0}}, b{{2, 0}, {1, 0}};
    const CPPOINT* arrays[] = {a.data(), b.data()};
    const int counts[] = {2, 2}, reverse[] = {0, 1};
    Points out(3);
    base::ignoreResult(joinParts(2, reverse, counts, arrays, out.data()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(out, (Points{{0, 0}, {1, 0}, {2, 0}}));
}

}  // namespace
}  // namespace geometry
