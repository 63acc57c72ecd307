// The geometry calculator on small hand-made cases whose answers are worked
// out by hand: dispatch and codes, touch, distances and nearest points,
// common parts, ring merging, line joining and the shared steps.

#include <gtest/gtest.h>

#include <cmath>

#include "calculator_support.h"
#include "geometry/numeric.h"
#include "geometry/registration.h"

namespace geometry {
namespace {

using namespace geometry::testing;
using base::S_OK;
using Calc = CPGeomCalculator;

// SetUp runs before each test, so within one process the registration is repeated and has to
// tolerate that.
class Calculator : public ::testing::Test {
protected:
    void SetUp() override { registerGeometryClasses(); }
};

// Copies the coordinates out, so that EXPECT_EQ compares values and not pointers.
CPPOINT at(const P& p) { return *p.getPoint(); }

TEST_F(Calculator, ChecksOperandsAndMeasuresPointsAndLinesDirectly) {
    const P p(5, 10);
    const CPPolylineGeometry empty, line = L({{0, 0}, {10, 0}});
    // An operand without vertices and a missing output have different codes, and callers can tell
    // them apart.
    int hit = 0;
    EXPECT_EQ(Calc::intersects(&p, &empty, &hit), kGeomErrInvalidArg);
    EXPECT_EQ(Calc::intersects(&p, &line, nullptr), kGeomErrNullOutput);

    double d1 = 0, d2 = 0;
    ASSERT_EQ(Calc::distance(&p, &line, &d1), S_OK);
    ASSERT_EQ(Calc::distance(&line, &p, &d2), S_OK);
    EXPECT_EQ(d1, 10);
    EXPECT_EQ(d2, 10);
    // The float overload goes through fastSqrt, which gives about 10.0125 for 100 where the double
    // overload gives exactly 10. Replacing it by an exact root would break both float checks.
    float f = 0;
    ASSERT_EQ(Calc::distance(&p, &line, &f), S_OK);
    EXPECT_FLOAT_EQ(f, fastSqrt(100.0f));
    EXPECT_NEAR(f, 10.012492f, 1e-4);

    // The limit is inclusive: a distance of 10 passes a limit of 10 and fails 9.999. The output is
    // preset to -1 to show that a refused call leaves it unwritten.
    double within = -1;
    const double ten = 10, almost = 9.999;
    EXPECT_EQ(Calc::distanceWithin(&p, &line, &ten, &within), S_OK);
    EXPECT_EQ(within, 10);
    within = -1;
    EXPECT_EQ(Calc::distanceWithin(&p, &line, &almost, &within), kGeomErrBeyondLimit);
    EXPECT_EQ(within, -1);

    // 48 and 56 are the direct neighbours of the accepted 49 and 55, so a range shifted by one at
    // either end is caught.
    for (int kind : {49, 53, 54, 55}) EXPECT_EQ(Calc::isKnownKind(&kind), S_OK) << kind;
    for (int kind : {48, 56, 57}) EXPECT_EQ(Calc::isKnownKind(&kind), kGeomErrInvalidArg) << kind;
}

TEST_F(Calculator, PointToPolylineTiesGoToTheEarlierSegment) {
    // (5, 5) is 5 from both the bottom and the right edge of the square's first half.
    const CPPolylineGeometry line = L({{0, 0}, {10, 0}, {10, 10}});
    P s, e;
    // The result is squared, 25 for a distance of 5, and s and e receive the ends of the winning
    // segment, not the foot point on it. A later segment has to be strictly nearer to replace an
    // earlier one.
    EXPECT_EQ(pointPolylineSquaredDistance(P(5, 5), line, &s, &e), 25);
    EXPECT_EQ(at(s), (CPPOINT{0, 0}));
    EXPECT_EQ(at(e), (CPPOINT{10, 0}));
    // With both ends equal the segment has no direction to project on, so the distance to that
    // point is used: 9 + 16 = 25.
    EXPECT_EQ(pointSegmentSquaredDistance(P(3, 4), {0, 0}, {0, 0}), 25);
    // A line of a single vertex is measured to that vertex.
    EXPECT_EQ(pointPolylineDistance(P(3, 4), L({{0, 0}})), 5);
}

// Touch allows a gap of about one unit: (1, -1) touches the origin and (2, 0) does not. A circle
// counts as its outline, so its centre and a line deep inside do not touch it, while a polygon
// counts as an area, so one nested in another does.
TEST_F(Calculator, TouchTestByKind) {
    const P origin(0, 0);
    const CPCircleGeometry c5 = C(0, 0, 5);
    const auto inner = Poly({Square(2, 2, 4, 4)});
    const auto outer = Poly({Square(0, 0, 10, 10)});
    const CPPolylineGeometry a = L({{0, 0}, {10, 0}}), b = L({{10, 0}, {10, 10}});
    const CPPolylineGeometry inCircle = L({{-2, 0}, {2, 0}});
    const P onLine(5, 0);
    const auto onePoint = Coll({&onLine});
    // Against the radius 5 circle, (5, 3) is sqrt(34) = 5.83 from the centre and within a unit of
    // the outline, while (6, 1) is sqrt(37) = 6.08 away and just beyond it.
    const P p1(1, -1), p2(2, 0), pCentre(0, 0), p58(5, 3), p61(6, 1);
    const CPCircleGeometry c10 = C(0, 0, 10), c10b = C(0, 0, 10), c12 = C(0, 0, 12);
    struct Case {
        const char* what;
        const CPGeometry* first;
        const CPGeometry* second;
        int touch;
    } cases[] = {
        {"points one unit apart", &origin, &p1, 1},
        {"points two units apart", &origin, &p2, 0},
        {"point at the centre", &pCentre, &c5, 0},
        {"point 5.83 from the centre", &p58, &c5, 1},
        {"point 6.08 from the centre", &p61, &c5, 0},
        {"equal circles", &c10, &c10b, 1},
        {"nested circles 2 apart", &c10, &c12, 0},
        {"line deep inside a circle", &inCircle, &c5, 0},
        {"collection of a point on the line", onePoint.get(), &a, 1},
        {"polygon inside a polygon", inner.get(), outer.get(), 1},
        {"polygon around a polygon", outer.get(), inner.get(), 1},
        {"lines sharing an end", &a, &b, 1},
    };
    for (const Case& c : cases) {
        // Starting at -1 keeps an output that was never written from passing as 0 or 1. Each pair
        // is also run exchanged, because the answer must not depend on operand order.
        int r = -1, s = -1;
        ASSERT_EQ(Calc::intersects(c.first, c.second, &r), S_OK) << c.what;
        ASSERT_EQ(Calc::intersects(c.second, c.first, &s), S_OK) << c.what;
        EXPECT_EQ(r, c.touch) << c.what;
        EXPECT_EQ(s, c.touch) << c.what << " (exchanged)";
    }
    // An empty collection is refused as an operand; it does not count as "no touch".
    CPGeometryCollection none;
    int r = 0;
    EXPECT_EQ(Calc::intersects(&none, &a, &r), kGeomErrInvalidArg);
}

TEST_F(Calculator, CirclesAreMeasuredToTheirOutline) {
    const CPCircleGeometry c = C(0, 0, 100);
    double d = 0;
    P on1, on2;
    // The segment runs from the centre to (30, 40), which is 50 out. Its far end is therefore
    // nearest to the outline, and continuing in the same direction to radius 100 gives (60, 80).
    const CPPolylineGeometry seg = L({{0, 0}, {30, 40}});
    ASSERT_EQ(Calc::nearestPoints(&seg, &c, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 50);
    EXPECT_EQ(at(on1), (CPPOINT{30, 40}));
    EXPECT_EQ(at(on2), (CPPOINT{60, 80}));

    // From the centre all outline points are equally near and there is no direction to follow. The
    // expected choice is the one straight up in y, (0, 100).
    const P centre(0, 0);
    ASSERT_EQ(Calc::nearestPoints(&centre, &c, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 100);
    EXPECT_EQ(at(on2), (CPPOINT{0, 100}));
    const P inside(0, 60);
    const double zero = 0;
    ASSERT_EQ(Calc::nearestPointsWithin(&inside, &c, &zero, &d, &on1, &on2), S_OK);  // 0 is no limit here
    EXPECT_EQ(d, 40);

    // The distance is the gap between the outlines: 20 - 10 - 5 = 5 for circles side by side, and
    // 20 - 5 - 5 = 10 for the one lying inside the other. The second row exchanges the first to
    // show that the points follow their operands. Equal circles have no direction between centres,
    // and the point at x - r is expected, 7 - 4 = 3.
    struct Case {
        CPCircleGeometry a, b;
        double d;
        CPPOINT onA, onB;
    } cases[] = {
        {C(0, 0, 10), C(20, 0, 5), 5, {10, 0}, {15, 0}},
        {C(20, 0, 5), C(0, 0, 10), 5, {15, 0}, {10, 0}},
        {C(5, 0, 5), C(0, 0, 20), 10, {10, 0}, {20, 0}},
        {C(7, 3, 4), C(7, 3, 4), 0, {3, 3}, {3, 3}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(Calc::nearestPoints(&k.a, &k.b, &d, &on1, &on2), S_OK);
        EXPECT_EQ(d, k.d);
        EXPECT_EQ(at(on1), k.onA);
        EXPECT_EQ(at(on2), k.onB);
    }
    // The centres of r3 and r4 are 5 apart, which lies between 4 - 3 = 1 and 4 + 3 = 7, so the
    // outlines cross and both outputs hold the same crossing.
    const CPCircleGeometry r3 = C(0, 0, 3), r4 = C(5, 0, 4), r2 = C(5, 0, 2);
    ASSERT_EQ(Calc::nearestPoints(&r3, &r4, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(at(on1), at(on2));
    EXPECT_EQ(Calc::nearestPoints(&r3, &r2, &d, &on1, &on2), kGeomErrFailed);  // outlines touch from outside

    // A limit of 0 is no limit for two circles, but is one for two lines.
    const CPCircleGeometry far1 = C(0, 0, 10), far2 = C(100, 0, 10);
    // The gap is 100 - 10 - 10 = 80, far above the limit of 0 that is passed in.
    ASSERT_EQ(Calc::nearestPointsWithin(&far1, &far2, &zero, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 80);
    const CPPolylineGeometry h1 = L({{0, 0}, {10, 0}}), h2 = L({{0, 10}, {10, 10}});
    EXPECT_EQ(Calc::nearestPointsWithin(&h1, &h2, &zero, &d, &on1, &on2), kGeomErrBeyondLimit);
}

TEST_F(Calculator, LimitsAndTheirPrechecks) {
    const CPPolylineGeometry h1 = L({{0, 0}, {10, 0}}), h2 = L({{0, 10}, {10, 10}});
    double d = -1;
    P on1, on2;
    const double nine = 9, ten = 10;
    // The lines are 10 apart, so 9 refuses them and 10 lets them through. After the refusal d
    // still holds its preset -1.
    EXPECT_EQ(Calc::nearestPointsWithin(&h1, &h2, &nine, &d, &on1, &on2), kGeomErrBeyondLimit);
    EXPECT_EQ(d, -1);
    ASSERT_EQ(Calc::nearestPointsWithin(&h1, &h2, &ten, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 10);

    // The offsets are 3 and 4, so the distance is exactly 5 and the limit of 5 must still accept
    // it.
    const P p(5, 7), q(8, 11);
    const double five = 5, under = 4.999;
    EXPECT_EQ(Calc::distanceWithin(&p, &q, &five, &d), S_OK);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(Calc::distanceWithin(&p, &q, &under, &d), kGeomErrBeyondLimit);
    // p is 7 above h1, which makes the limit inclusive for a point and a line too.
    const double exact = 7, less = 6.999;
    EXPECT_EQ(Calc::nearestPointsWithin(&p, &h1, &exact, &d, &on1, &on2), S_OK);
    EXPECT_EQ(Calc::nearestPointsWithin(&p, &h1, &less, &d, &on1, &on2), kGeomErrBeyondLimit);

    // A polyline's box widened by the limit that just touches the collection's box is measured.
    const P member(20, 0);
    // The line's box ends at x = 10. Widened by 10 it reaches the member at x = 20 exactly, and a
    // strict box comparison would wrongly skip this pair; widened by 9 it stops at 19.
    const auto coll = Coll({&member});
    ASSERT_EQ(Calc::nearestPointsWithin(&h1, coll.get(), &ten, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(Calc::nearestPointsWithin(&h1, coll.get(), &nine, &d, &on1, &on2), kGeomErrBeyondLimit);

    // The empty operand is what gets reported, even though the limit is negative as well.
    CPGeometryCollection empty;
    const double none = -1;
    EXPECT_EQ(Calc::nearestPointsWithin(&p, &empty, &none, &d, &on1, &on2), kGeomErrInvalidArg);
}

TEST_F(Calculator, CollectionsReportTheEarlierMemberAndKeepSides) {
    // Both members are 10 from the origin, so the result depends on the order in which they were
    // added: a later member has to be strictly nearer to win.
    const P a(0, 10), b(10, 0), origin(0, 0);
    const auto coll = Coll({&a, &b});
    double d = 0;
    P on1, on2;
    ASSERT_EQ(Calc::nearestPoints(&origin, coll.get(), &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(at(on2), (CPPOINT{0, 10}));

    // Both members are also 5 from this outline. The first wins again, and on1 stays on the
    // collection's side although the nearest pair is found per member.
    const CPCircleGeometry c = C(0, 0, 5);
    ASSERT_EQ(Calc::nearestPoints(coll.get(), &c, &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(at(on1), (CPPOINT{0, 10}));
    EXPECT_EQ(at(on2), (CPPOINT{0, 5}));

    // Whichever way the pair is computed inside, on1 belongs to the first argument and on2 to the
    // second. Calling with both orders catches a missing swap.
    const CPPolylineGeometry line = L({{0, 0}, {10, 0}});
    const P above(4, 3);
    ASSERT_EQ(Calc::nearestPoints(&line, &above, &d, &on1, &on2), S_OK);
    EXPECT_EQ(at(on1), (CPPOINT{4, 0}));
    EXPECT_EQ(at(on2), (CPPOINT{4, 3}));
    ASSERT_EQ(Calc::nearestPoints(&above, &line, &d, &on1, &on2), S_OK);
    EXPECT_EQ(at(on1), (CPPOINT{4, 3}));
    EXPECT_EQ(at(on2), (CPPOINT{4, 0}));
}

TEST_F(Calculator, AreasAreAtDistanceZeroFromWhatReachesInside) {
    const auto square = Poly({Square(0, 0, 10, 10)});
    // The second ring is a hole from -50 to 50, so the small square around the origin is
    // surrounded by this polygon without lying in its area.
    const auto holed = Poly({Square(-100, -100, 100, 100), Square(-50, -50, 50, 50)});
    const P in(5, 5), out(20, 5);
    double d = -1;
    P on1, on2;
    ASSERT_EQ(Calc::distance(square.get(), &in, &d), S_OK);
    EXPECT_EQ(d, 0);
    ASSERT_EQ(Calc::distance(&out, square.get(), &d), S_OK);
    EXPECT_EQ(d, 10);
    ASSERT_EQ(Calc::nearestPoints(square.get(), &out, &d, &on1, &on2), S_OK);
    EXPECT_EQ(at(on1), (CPPOINT{10, 5}));
    EXPECT_EQ(at(on2), (CPPOINT{20, 5}));

    // The line starts inside and ends outside. Reaching the area anywhere is enough for distance
    // 0, though its far end is 40 away.
    const CPPolylineGeometry leaving = L({{5, 5}, {50, 5}});
    ASSERT_EQ(Calc::distance(&leaving, square.get(), &d), S_OK);
    EXPECT_EQ(d, 0);
    // The square lies in the hole: the nearest rings are 40 apart.
    ASSERT_EQ(Calc::distance(square.get(), holed.get(), &d), S_OK);
    EXPECT_EQ(d, 40);

    // With radius 10 the corridor covers the point at y = 5, and as with polygons the distance is
    // 0 and both outputs are the point itself.
    const auto hood = Hood({{{0, 0}, {100, 0}}}, {}, 10, 0);
    const P near(50, 5), far(50, 30);
    ASSERT_EQ(Calc::nearestPoints(&near, hood.get(), &d, &on1, &on2), S_OK);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(at(on1), (CPPOINT{50, 5}));
    EXPECT_EQ(at(on2), (CPPOINT{50, 5}));
    ASSERT_EQ(Calc::distance(&far, hood.get(), &d), S_OK);
    // The point is 30 from the route and the corridor reaches 10, which leaves 20. The tolerance
    // of 1.5 lets the corridor's outline lie slightly off the exact radius.
    EXPECT_NEAR(d, 20, 1.5);
}

TEST_F(Calculator, CommonPartsOfPointsLinesAndCircles) {
    CPGeometryCollection r;
    // Points a unit apart in x and y count as common, and the first operand's coordinates are
    // reported. At two units apart nothing is common.
    const P a(0, 0), b(1, 1), c(2, 2);
    ASSERT_EQ(Calc::intersection(&a, &b, &r), S_OK);
    EXPECT_EQ(Contents(r), (std::vector<Pts>{{{0, 0}}}));
    EXPECT_EQ(Calc::intersection(&a, &c, &r), kGeomErrNoCommon);

    // An overlap from x 0 to 10 and a crossing at (30, 0).
    const CPPolylineGeometry l1 = L({{0, 0}, {20, 0}, {40, 0}}), l2 = L({{-10, 0}, {10, 0}, {30, 10}, {30, -10}});
    CPGeometryCollection common;
    // Single points are expected at the front and overlaps at the back. The count is only a lower
    // bound, so further parts may stand between the two that are checked.
    ASSERT_EQ(Calc::intersection(&l1, &l2, &common), S_OK);
    const auto parts = Contents(common);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts.front(), (Pts{{30, 0}}));
    EXPECT_EQ(parts.back(), (Pts{{0, 0}, {10, 0}}));

    // Lines that meet only at an end share one point, (10, 10).
    const CPPolylineGeometry e1 = L({{0, 0}, {10, 0}, {10, 10}}), e2 = L({{10, 10}, {20, 10}});
    CPGeometryCollection end;
    ASSERT_EQ(Calc::intersection(&e1, &e2, &end), S_OK);
    EXPECT_EQ(Contents(end), (std::vector<Pts>{{{10, 10}}}));

    // up and down have centres 10 apart and cross at y = 5, x = +-8.66, which gives two points.
    const CPCircleGeometry up = C(0, 0, 10), down = C(0, 10, 10), far = C(0, 20, 10);
    CPGeometryCollection two;
    ASSERT_EQ(Calc::intersection(&up, &down, &two), S_OK);
    EXPECT_EQ(two.count(), 2);
    EXPECT_EQ(Calc::intersection(&up, &far, &two), kGeomErrNoCommon);
    // This circle touches the larger one from inside at (10, 0), so a single point is expected.
    const CPCircleGeometry small = C(5, 0, 5);
    CPGeometryCollection one;
    ASSERT_EQ(Calc::intersection(&small, &up, &one), S_OK);
    EXPECT_EQ(Contents(one), (std::vector<Pts>{{{10, 0}}}));

    const auto square = Poly({Square(0, 0, 10, 10)});
    const auto coll = Coll({&a});
    const auto hood = Hood({{{0, 0}, {100, 0}}}, {}, 10, 0);
    // This code means that the pair has no common-part operation at all. It is distinct from
    // kGeomErrNoCommon, which says the operands were examined and share nothing.
    EXPECT_EQ(Calc::intersection(coll.get(), square.get(), &r), kGeomErrNotForPair);
    EXPECT_EQ(Calc::intersection(&up, hood.get(), &r), kGeomErrNotForPair);
}

TEST_F(Calculator, CommonPartsWithPolygons) {
    const auto square = Poly({Square(0, 0, 10, 10)});
    // The third line enters at (0, 2), leaves at (5, 10), comes back at (8, 10) and leaves at (10,
    // 2). Each stay inside gives one piece that keeps its inner vertex, and the piece found later
    // along the line is listed first.
    struct Case {
        const char* what;
        Pts line;
        std::vector<Pts> pieces;
    } cases[] = {
        {"segment inside", {{2, 2}, {8, 3}}, {{{2, 2}, {8, 3}}}},
        {"segment across", {{-5, 5}, {20, 5}}, {{{0, 5}, {10, 5}}}},
        {"in and out twice",
         {{-5, 2}, {5, 2}, {5, 20}, {8, 20}, {8, 2}, {20, 2}},
         {{{8, 10}, {8, 2}, {10, 2}}, {{0, 2}, {5, 2}, {5, 10}}}},
    };
    for (const Case& c : cases) {
        const CPPolylineGeometry l = L(c.line);
        // A fresh collection per case is needed because the whole content is compared.
        CPGeometryCollection r;
        ASSERT_EQ(Calc::intersection(&l, square.get(), &r), S_OK) << c.what;
        EXPECT_EQ(Contents(r), c.pieces) << c.what;
    }
    const CPPolylineGeometry outside = L({{20, 20}, {30, 30}});
    CPGeometryCollection r;
    EXPECT_EQ(Calc::intersection(&outside, square.get(), &r), kGeomErrNoCommon);

    // The circle again counts as its outline. Wholly inside, it is returned as a circle; centred
    // on the left edge with radius 3 it is cut by the square and refused; with radius 100 the
    // outline passes far outside the square, so nothing is common.
    const CPCircleGeometry inner = C(5, 5, 2), away = C(50, 50, 2), cut = C(0, 5, 3), around = C(5, 5, 100);
    CPGeometryCollection got;
    ASSERT_EQ(Calc::intersection(&inner, square.get(), &got), S_OK);
    ASSERT_EQ(got.count(), 1);
    CPGeometry* g = nullptr;
    base::ignoreResult(got.getFirstGeometry(&g), "setup: the checks that follow see what it did");
    EXPECT_EQ(g->getGeometryType(), kClassCircle);
    EXPECT_EQ(Calc::intersection(&away, square.get(), &got), kGeomErrNoCommon);
    EXPECT_EQ(Calc::intersection(&cut, square.get(), &got), kGeomErrInvalidArg);
    EXPECT_EQ(Calc::intersection(&around, square.get(), &got), kGeomErrNoCommon);

    // Two overlapping squares share the square from (5, 5) to (10, 10).
    const auto other = Poly({Square(5, 5, 15, 15)});
    CPGeometryCollection both;
    ASSERT_EQ(Calc::intersection(square.get(), other.get(), &both), S_OK);
    ASSERT_EQ(both.count(), 1);
    base::ignoreResult(both.getFirstGeometry(&g), "setup: the checks that follow see what it did");
    ASSERT_EQ(g->getGeometryType(), kClassPolygon);
    // 5 by 5 gives 25; the area check does not depend on the vertex at which the result's ring
    // starts.
    double area = 0;
    ASSERT_EQ(static_cast<CPPolygonGeometry*>(g)->getArea(&area), S_OK);
    EXPECT_EQ(area, 25);
}

// a runs up the shared edge from (10, 0) to (10, 10) and b runs down it. Both copies drop out and
// the rest is linked: from (10, 10) round a to (10, 0), then along b back to (10, 10). The ends of
// the lost edge stay as vertices, even though they now lie on straight sides.
TEST_F(Calculator, RingsThatShareAnEdgeMerge) {
    const CPPolylineGeometry a = L(Square(0, 0, 10, 10));
    const CPPolylineGeometry b = L({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}});
    CPGeometryCollection merged;
    ASSERT_EQ(Calc::mergeTwoRings(&a, &b, &merged), S_OK);
    EXPECT_EQ(Contents(merged), (std::vector<Pts>{{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}}}));

    // Shared within one unit, in the opposite direction.
    const CPPolylineGeometry shifted = L({{11, 10}, {20, 10}, {20, 0}, {11, 1}, {11, 10}});
    CPGeometryCollection near;
    EXPECT_EQ(Calc::mergeTwoRings(&a, &shifted, &near), S_OK);

    // This square meets a only in the corner (10, 10), and a common point without a common edge is
    // not enough to merge.
    const CPPolylineGeometry corner = L(Square(10, 10, 20, 20)), away = L(Square(30, 30, 40, 40));
    // The last vertex misses the first by one unit. Edges may differ by that much, but a ring has
    // to close exactly.
    const CPPolylineGeometry notClosed = L({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 1}});
    CPGeometryCollection none;
    EXPECT_EQ(Calc::mergeTwoRings(&a, &corner, &none), kGeomErrInvalidArg);
    EXPECT_EQ(Calc::mergeTwoRings(&a, &notClosed, &none), kGeomErrInvalidArg);

    CPGeometryCollection rings;
    base::ignoreResult(rings.appendGeometry(&a), "setup: the checks that follow see what it did");
    base::ignoreResult(rings.appendGeometry(&away), "setup: the checks that follow see what it did");
    base::ignoreResult(rings.appendGeometry(&b), "setup: the checks that follow see what it did");
    // The collection is changed in place. a and b merge although the unrelated ring stands between
    // them, so the search is not limited to neighbours, and three rings become two.
    ASSERT_EQ(Calc::mergeRings(&rings), S_OK);
    EXPECT_EQ(rings.count(), 2);

    // Three sides of a square are given out of order. Each end is followed by the segment that
    // starts there: (10, 10) to (0, 10), then to (0, 0), then to (10, 0). The fourth side is
    // absent, so the chain stays open.
    CPGeometryCollection segs, pieces;
    for (const Pts& s : std::vector<Pts>{{{0, 0}, {10, 0}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}}) {
        const CPPolylineGeometry l = L(s);
        base::ignoreResult(segs.appendGeometry(&l), "setup: the checks that follow see what it did");
    }
    ASSERT_EQ(Calc::chainSegments(&segs, &pieces, 0), S_OK);
    EXPECT_EQ(Contents(pieces), (std::vector<Pts>{{{10, 10}, {0, 10}, {0, 0}, {10, 0}}}));
}

TEST_F(Calculator, PolygonsAssembledPieceByPieceDissolveSharedEdges) {
    CPPolygonGeometry p;
    // The parts are closed rings with a full edge in common, x = 10 from y = 0 to 10. Once it
    // dissolves, a single ring remains.
    const CPPolylineGeometry left = L(Square(0, 0, 10, 10)), right = L(Square(10, 0, 20, 10));
    // The top half shares the two edges along y = 10 with what the first two made.
    const CPPolylineGeometry top = L({{0, 10}, {10, 10}, {20, 10}, {20, 20}, {0, 20}, {0, 10}});
    ASSERT_EQ(p.appendOutlinePart(&left), S_OK);
    ASSERT_EQ(p.appendOutlinePart(&right), S_OK);
    int rings = 0;
    base::ignoreResult(p.getRingCount(&rings), "setup: the checks that follow see what it did");
    EXPECT_EQ(rings, 1);
    ASSERT_EQ(p.appendOutlinePart(&top), S_OK);
    base::ignoreResult(p.getRingCount(&rings), "setup: the checks that follow see what it did");
    EXPECT_EQ(rings, 1);
    // All parts together fill 20 by 20, so 400 shows that nothing was lost or counted twice along
    // the dissolved edges.
    double area = 0;
    ASSERT_EQ(p.getArea(&area), S_OK);
    EXPECT_EQ(area, 400);
}

// None of these lines is closed, so none may be merged or dropped. The resulting order is pinned
// too: three lines come back as given, while two come back exchanged.
TEST_F(Calculator, OpenLinesStayApartInRingMerging) {
    const CPPolylineGeometry l1 = L({{0, 0}, {1, 0}}), l2 = L({{5, 0}, {6, 0}}), l3 = L({{9, 0}, {9, 9}});
    CPGeometryCollection three, two;
    for (const auto* l : {&l1, &l2, &l3})
        base::ignoreResult(three.appendGeometry(l), "setup: the checks that follow see what it did");
    for (const auto* l : {&l1, &l2})
        base::ignoreResult(two.appendGeometry(l), "setup: the checks that follow see what it did");
    ASSERT_EQ(Calc::mergeRings(&three), S_OK);
    ASSERT_EQ(Calc::mergeRings(&two), S_OK);
    EXPECT_EQ(Contents(three), (std::vector<Pts>{{{0, 0}, {1, 0}}, {{5, 0}, {6, 0}}, {{9, 0}, {9, 9}}}));
    EXPECT_EQ(Contents(two), (std::vector<Pts>{{{5, 0}, {6, 0}}, {{0, 0}, {1, 0}}}));
    // An empty collection is an error here, not a merge with nothing to do.
    CPGeometryCollection empty;
    EXPECT_EQ(Calc::mergeRings(&empty), kGeomErrInvalidArg);
}

TEST_F(Calculator, LinesJoinEndToEnd) {
    CPPolylineGeometry j;
    const CPPolylineGeometry a = L({{0, 0}, {10, 0}});
    // b1 starts one unit off a's end and is joined; a's vertex (10, 0) is kept and (11, 1) is
    // dropped. b2 shares a's start, so a is turned round first. b3 leaves a gap of 2 and fails.
    const CPPolylineGeometry b1 = L({{11, 1}, {20, 0}}), b2 = L({{0, 0}, {0, 10}}), b3 = L({{12, 0}, {20, 0}});
    ASSERT_EQ(Calc::joinTwoLines(&a, &b1, &j), S_OK);
    EXPECT_EQ(Contents(*Coll({&j})), (std::vector<Pts>{{{0, 0}, {10, 0}, {20, 0}}}));
    // j still holds the previous join, and the exact comparison shows that it is replaced and not
    // extended.
    ASSERT_EQ(Calc::joinTwoLines(&a, &b2, &j), S_OK);
    EXPECT_EQ(Contents(*Coll({&j})), (std::vector<Pts>{{{10, 0}, {0, 0}, {0, 10}}}));
    EXPECT_EQ(Calc::joinTwoLines(&a, &b3, &j), base::E_FAIL);

    // z continues x although y lies between them. The joined line takes x's place and y moves up
    // behind it.
    const CPPolylineGeometry x = L({{0, 0}, {10, 0}}), y = L({{50, 50}, {60, 60}}), z = L({{10, 0}, {20, 0}});
    auto lines = Coll({&x, &y, &z});
    ASSERT_EQ(Calc::joinLines(lines.get()), S_OK);
    EXPECT_EQ(Contents(*lines), (std::vector<Pts>{{{0, 0}, {10, 0}, {20, 0}}, {{50, 50}, {60, 60}}}));

    // s2 runs against the others, so it has to be turned to lead from (10, 0) to (10, 10). s3 also
    // runs the wrong way, and adding it brings the line back to (0, 0), which closes it.
    const CPPolylineGeometry s1 = L({{0, 0}, {10, 0}}), s2 = L({{10, 10}, {10, 0}}), s3 = L({{0, 0}, {10, 10}});
    auto loop = Coll({&s1, &s2, &s3});
    ASSERT_EQ(Calc::joinLines(loop.get()), S_OK);
    ASSERT_EQ(loop->count(), 1);
    CPGeometry* g = nullptr;
    base::ignoreResult(loop->getFirstGeometry(&g), "setup: the checks that follow see what it did");
    int closed = 0;
    base::ignoreResult(static_cast<CPPolylineGeometry*>(g)->isClosed(&closed),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(closed, 1);

    // Only the second line may be turned here. In the first row that makes it continue the first
    // line. In the second row the first line would need turning, which joinTwoLines does but this
    // call refuses. In the third row the lines do not meet and stay separate, yet the second is
    // turned so that its nearer end, (90, 0), comes first.
    struct Case {
        Pts first, second;
        HRESULT code;
        std::vector<Pts> result;
    } chains[] = {
        {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}, S_OK, {{{0, 0}, {10, 0}, {20, 0}}}},
        {{{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}, kGeomErrInvalidArg, {}},
        {{{0, 0}, {10, 0}}, {{100, 0}, {90, 0}}, S_OK, {{{0, 0}, {10, 0}}, {{90, 0}, {100, 0}}}},
    };
    for (const Case& c : chains) {
        const CPPolylineGeometry f = L(c.first), s = L(c.second);
        auto coll = Coll({&f, &s});
        ASSERT_EQ(Calc::chainLinesInOrder(coll.get()), c.code);
        // After a refusal the content of the collection is left open and not compared.
        if (c.code == S_OK) {
            EXPECT_EQ(Contents(*coll), c.result);
        }
    }
}

TEST_F(Calculator, LinePiecesInsideARingOrACircle) {
    const CPPolylineGeometry ring = L(Square(0, 0, 10, 10));
    // Pieces are made per line segment and not joined, so the bent line inside the ring gives two
    // pieces that meet at (3, 3). A start lying on the ring adds a piece of zero length, (0, 5) to
    // (0, 5), ahead of the real one.
    struct Case {
        Pts line;
        HRESULT code;
        std::vector<Pts> pieces;
    } cases[] = {
        {{{-5, 5}, {20, 5}}, S_OK, {{{0, 5}, {10, 5}}}},
        {{{0, 5}, {20, 5}}, S_OK, {{{0, 5}, {0, 5}}, {{0, 5}, {10, 5}}}},
        {{{2, 2}, {3, 3}, {4, 2}}, S_OK, {{{2, 2}, {3, 3}}, {{3, 3}, {4, 2}}}},
        {{{20, 20}, {30, 30}}, kGeomErrNoCommon, {}},
        // The vertex is met by two ring segments on each of the line's two segments.
        {{{-5, 15}, {0, 10}, {-5, 5}}, S_OK, std::vector<Pts>(4, Pts{{0, 10}, {0, 10}})},
    };
    for (const Case& c : cases) {
        const CPPolylineGeometry l = L(c.line);
        CPGeometryCollection r;
        EXPECT_EQ(Calc::lineInsideRing(&l, &ring, &r), c.code);
        EXPECT_EQ(Contents(r), c.pieces);
    }
    // A segment that starts a unit outside a band of a corridor and runs away from it.
    const auto corridor = Hood({{{-425, -7}, {264, -583}}}, {}, 89, 0);
    const CPPolylineGeometry leaving = L({{183, -398}, {69, -201}});
    CPGeometryCollection none;
    EXPECT_EQ(Calc::intersection(&leaving, corridor.get(), &none), kGeomErrNoCommon);
    EXPECT_TRUE(none.empty());

    // One vertex makes no segment, so nothing is found, although the vertex is the circle's
    // centre. The collection stays empty and can be used again below.
    const CPPolylineGeometry single = L({{0, 0}});
    const CPCircleGeometry circle = C(0, 0, 10);
    CPGeometryCollection r;
    EXPECT_EQ(Calc::lineAgainstCircle(&single, &circle, &r, 1), kGeomErrNoCommon);
    EXPECT_TRUE(r.empty());
    // The crossings come out as (10, 0) then (-10, 0), against the direction of the line.
    const CPPolylineGeometry across = L({{-20, 0}, {20, 0}});
    ASSERT_EQ(Calc::lineAgainstCircle(&across, &circle, &r, 1), S_OK);
    EXPECT_EQ(Contents(r), (std::vector<Pts>{{{10, 0}, {-10, 0}}}));
}

TEST_F(Calculator, FirstPointsAndSharedSteps) {
    P out(7, 7);
    // For a circle the first point is the one at y + r: 20 + 5 = 25.
    const CPCircleGeometry c = C(10, 20, 5);
    ASSERT_EQ(Calc::getFirstPoint(&c, &out), S_OK);
    EXPECT_EQ(at(out), (CPPOINT{10, 25}));
    CPGeometryCollection empty;
    CPPolygonGeometry bare;
    // Presetting (7, 7) shows that both failures leave the output alone.
    out = P(7, 7);
    EXPECT_EQ(Calc::getFirstPoint(&empty, &out), kGeomErrFailed);
    EXPECT_EQ(Calc::getFirstPoint(&bare, &out), kGeomErrFailed);
    EXPECT_EQ(at(out), (CPPOINT{7, 7}));
    const auto square = Poly({Square(3, 4, 10, 10)});
    // The lookup goes down through the collection into the polygon and takes the first vertex of
    // its ring.
    const auto holder = Coll({square.get()});
    ASSERT_EQ(Calc::getFirstPoint(holder.get(), &out), S_OK);
    EXPECT_EQ(at(out), (CPPOINT{3, 4}));

    // The path runs from (0, 0) to (10, 0) and on to r, and the angle is the change of direction,
    // so straight on is 0 and turning back is 180. Only a true left turn gives right = 0; both
    // straight cases count as right.
    struct Turn {
        CPPOINT r;
        double angle;
        int right;
    } turns[] = {{{20, 0}, 0, 1}, {{10, 10}, 90, 0}, {{10, -10}, 90, 1}, {{0, 0}, 180, 1}};
    for (const Turn& t : turns) {
        double angle = -1;
        int right = -1;
        const P p(0, 0), q(10, 0), r(t.r);
        ASSERT_EQ(Calc::turnAngle(&p, &q, &r, &angle, &right), S_OK);
        EXPECT_NEAR(angle, t.angle, 1e-9);
        EXPECT_EQ(right, t.right);
    }
    // On a straight run along +x, left means +y, in line with turnAngle, so the middle point moves
    // from (100, 0) to (100, 10).
    const P p0(0, 0), p1(100, 0), p2(200, 0);
    ASSERT_EQ(Calc::leftOffsetPoint(&p0, &p1, &p2, 10, &out), S_OK);
    EXPECT_EQ(at(out), (CPPOINT{100, 10}));

    // The vertex count does not grow with the radius: 10 and 50000 both give 24.
    for (int radius : {10, 1000, 50000}) {
        CPPolylineGeometry ring;
        const CPCircleGeometry circle = C(0, 0, radius);
        ASSERT_EQ(Calc::circleToRing(&circle, 0.99, &ring), S_OK);
        EXPECT_EQ(ring.getPointCount(), 24u) << radius;
    }
    CPPolylineGeometry ring;
    const CPCircleGeometry big = C(0, 0, 1000);
    base::ignoreResult(Calc::circleToRing(&big, 0.99, &ring), "setup: the checks that follow see what it did");
    // The factor scales the radius, 1000 * 0.99 = 990. Vertex 23 repeats vertex 0 to close the
    // ring, so at most 23 of the 24 vertices are distinct.
    EXPECT_EQ(ring.at(0), (CPPOINT{990, 0}));
    EXPECT_EQ(ring.at(23), (CPPOINT{990, 0}));

    // Squared distances 5, 3, 5 and 5, 5, 3 from the origin.
    const P origin(0, 0);
    // Ties do not keep their input order. Both results fit moving the nearest to the front by an
    // exchange: in order2, z3 and x5 trade places while y5 stays, which puts y5 ahead of x5. The
    // pointers are compared, since only they are rearranged.
    P a5(1, 2), b3(1, 1), c5(2, 1);
    P* order1[] = {&a5, &b3, &c5};
    ASSERT_EQ(Calc::sortByDistance(order1, &origin, 3), S_OK);
    EXPECT_EQ(order1[0], &b3);
    EXPECT_EQ(order1[1], &a5);
    EXPECT_EQ(order1[2], &c5);
    P x5(1, 2), y5(2, 1), z3(1, 1);
    P* order2[] = {&x5, &y5, &z3};
    ASSERT_EQ(Calc::sortByDistance(order2, &origin, 3), S_OK);
    EXPECT_EQ(order2[0], &z3);
    EXPECT_EQ(order2[1], &y5);
    EXPECT_EQ(order2[2], &x5);

    double dist = -1;
    // A point on the border is at distance 0. (13, 14) is 3 and 4 beyond the corner (10, 10),
    // which gives 5.
    const P lo(0, 0), hi(10, 10), edge(10, 5), off(13, 14);
    ASSERT_EQ(Calc::pointToBoxDistance(&edge, &lo, &hi, &dist), S_OK);
    EXPECT_EQ(dist, 0);
    ASSERT_EQ(Calc::pointToBoxDistance(&off, &lo, &hi, &dist), S_OK);
    EXPECT_EQ(dist, 5);
}

TEST_F(Calculator, SegmentThroughARectangle) {
    // The rectangle is given by two opposite corners, here smallest x with largest y and then the
    // reverse.
    const P corner(0, 10), opposite(10, 0);
    // In the second case the segment starts inside, and only its exit (10, 5) is reported, not the
    // stretch from (5, 5). Two crossings, or a run along an edge, give a part with two ends.
    struct Case {
        CPPOINT start, end;
        std::vector<Pts> part;
    } cases[] = {
        {{-5, 5}, {15, 5}, {{{0, 5}, {10, 5}}}},
        {{5, 5}, {15, 5}, {{{10, 5}}}},             // one crossing: the point
        {{-5, 0}, {20, 0}, {{{0, 0}, {10, 0}}}},    // along an edge: the part on it
        {{-5, 10}, {5, 10}, {{{0, 10}, {5, 10}}}},  // partly along an edge
    };
    for (const Case& c : cases) {
        CPGeometryCollection r;
        const P s(c.start), e(c.end);
        ASSERT_EQ(Calc::segmentThroughRectangle(&s, &e, &corner, &opposite, &r), S_OK);
        EXPECT_EQ(Contents(r), c.part);
    }
    CPGeometryCollection r;
    // This segment passes at y = 20, above the rectangle and to its right.
    const P s(20, 20), e(30, 20);
    EXPECT_EQ(Calc::segmentThroughRectangle(&s, &e, &corner, &opposite, &r), kGeomErrNoCommon);
}

TEST_F(Calculator, RouteNeighbourhoodTouch) {
    // Two routes of radius 10 and one stop of radius 20. The point (510, 510) is 14.14 from the
    // stop, so it touches only if the stop's own radius is used.
    const auto hood = Hood({{{0, 0}, {100, 0}}, {{200, 0}, {300, 0}}}, {{500, 500}}, 10, 20);
    // Touching needs a distance strictly below the radius: 9 touches and 10 does not, with no
    // extra unit as between two points.
    const P near(50, 9), edge(50, 10), stop(510, 510);
    const CPPolylineGeometry second = L({{250, 50}, {250, 5}}), far = L({{250, 50}, {250, 30}});
    // The corridor is an area, so a circle wholly within it touches even though its outline stays
    // 7 from the border.
    const CPCircleGeometry inside = C(50, 0, 3);
    // A line of one vertex is refused here, even though that vertex lies on the route.
    const CPPolylineGeometry single = L({{50, 0}});
    struct Case {
        const char* what;
        const CPGeometry* g;
        int touch;
    } cases[] = {
        {"point at rl - 1", &near, 1},   {"point at rl", &edge, 0},
        {"point near a stop", &stop, 1}, {"line near the second route", &second, 1},
        {"line away", &far, 0},          {"circle within", &inside, 1},
    };
    for (const Case& c : cases) {
        int r = -1, s = -1;
        ASSERT_EQ(Calc::intersects(c.g, hood.get(), &r), S_OK) << c.what;
        ASSERT_EQ(Calc::intersects(hood.get(), c.g, &s), S_OK) << c.what;
        EXPECT_EQ(r, c.touch) << c.what;
        EXPECT_EQ(s, c.touch) << c.what;
    }
    int r = 0;
    EXPECT_EQ(Calc::intersects(&single, hood.get(), &r), kGeomErrInvalidArg);
}

TEST_F(Calculator, CoordinatesAtTheEndsOfTheRange) {
    // Written as a subtraction because 2147483648 does not fit a 32-bit int before the minus
    // applies. Differences between these two values reach 4294967295, so the calculator has to
    // work in a wider type.
    const int32_t big = 2147483647, small = -2147483647 - 1;
    // The diagonals cross at (-0.5, -0.5), between whole coordinates, and must still count as
    // touching at distance 0.
    const CPPolylineGeometry a = L({{small, small}, {big, big}}), b = L({{small, big}, {big, small}});
    int hit = 0;
    ASSERT_EQ(Calc::intersects(&a, &b, &hit), S_OK);
    EXPECT_EQ(hit, 1);
    double d = -1;
    ASSERT_EQ(Calc::distance(&a, &b, &d), S_OK);
    EXPECT_EQ(d, 0);
    const P corner(big, small);
    ASSERT_EQ(Calc::distance(&corner, &a, &d), S_OK);
    // The corner is half a diagonal away from the line. With sides of 4294967295 that is sqrt(2) *
    // 2147483647.5, about 3.04e9, and the tolerance of 2 allows for rounding.
    EXPECT_NEAR(d, std::sqrt(2.0) * 2147483647.5, 2);
    const auto square = Poly({Square(small, small, big, big)});
    // Both ends lie on the square's sides, so the line spans the full width. Only success is
    // checked, not the pieces.
    const CPPolylineGeometry across = L({{small, 0}, {big, 0}});
    CPGeometryCollection r;
    EXPECT_EQ(Calc::intersection(&across, square.get(), &r), S_OK);
}

}  // namespace
}  // namespace geometry
