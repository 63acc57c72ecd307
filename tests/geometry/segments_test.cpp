// Segment operations, the single-precision proximity test and the numeric helpers.

#include <gtest/gtest.h>

#include "geometry/circle_geometry.h"
#include "geometry/float_segment.h"
#include "geometry/geometry_collection.h"
#include "geometry/numeric.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/segment_ops.h"

namespace geometry {
namespace {

using base::S_OK;
using P = CPPointGeometry;

// Two ways of saying "nothing in common" are held here: segmentsIntersect succeeds and clears its
// flag, while segmentIntersection returns kGeomErrNoCommon.
TEST(SegmentOps, CrossingsOverlapsAndParallels) {
    int hit = 0;
    P at;
    ASSERT_EQ(segmentsIntersect(P(0, 0), P(10, 10), P(0, 10), P(10, 0), &hit, &at), S_OK);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(at.x(), 5);
    EXPECT_EQ(at.y(), 5);
    P first, second;
    // The overlap runs from the larger start to the smaller end: x ranges 0..10 and 5..20 share
    // 5..10.
    ASSERT_EQ(collinearOverlap(P(0, 0), P(10, 0), P(5, 0), P(20, 0), &first, &second), S_OK);
    EXPECT_EQ(first.x(), 5);
    EXPECT_EQ(second.x(), 10);
    // Parallel segments 5 apart leave the flag at 0, and a caller that needs no crossing point may
    // pass null for it.
    ASSERT_EQ(segmentsIntersect(P(0, 0), P(10, 0), P(0, 5), P(10, 5), &hit, nullptr), S_OK);
    EXPECT_EQ(hit, 0);
    CPGeometryCollection out;
    const int tolerant = 1;
    EXPECT_EQ(segmentIntersection(P(0, 0), P(10, 0), P(0, 5), P(10, 5), &out, &tolerant), kGeomErrNoCommon);
    // The same collection served the failed call above, so a polyline in first place also shows
    // that the failure left no other kind of geometry in front of it.
    EXPECT_EQ(segmentIntersection(P(0, 0), P(10, 0), P(5, 0), P(20, 0), &out, &tolerant), S_OK);
    CPGeometry* g = nullptr;
    base::ignoreResult(out.getFirstGeometry(&g), "setup: the checks that follow see what it did");
    EXPECT_EQ(g->getGeometryType(), kClassPolyline);
    EXPECT_EQ(verticalOverlap(P(0, 0), P(0, 10), P(0, 5), P(0, 20), &first, &second), S_OK);
    EXPECT_EQ(first.y(), 5);
}

TEST(SegmentOps, ToleranceOfPointOnSegmentAndFeet) {
    int on = 0;
    const int tolerant = 1, exact = 0;
    base::ignoreResult(isPointOnSegment(P(0, 0), P(10, 10), P(5, 6), &on, &tolerant),
                       "setup: the checks that follow see what it did");  // 1/sqrt(2) off: distance^2 0.5
    EXPECT_EQ(on, 1);
    // With tolerance on, the limit lies between this point and (3, 7) below: squared distance 2 is
    // still on the segment, while 4*4/2 = 8 is off it.
    base::ignoreResult(isPointOnSegment(P(0, 0), P(10, 10), P(4, 6), &on, &tolerant),
                       "setup: the checks that follow see what it did");  // distance^2 2
    EXPECT_EQ(on, 1);
    // The same point, accepted a moment ago, is refused once the tolerance flag is 0.
    base::ignoreResult(isPointOnSegment(P(0, 0), P(10, 10), P(4, 6), &on, &exact),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(on, 0);
    base::ignoreResult(isPointOnSegment(P(0, 0), P(10, 10), P(3, 7), &on, &tolerant),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(on, 0);
    P foot;
    const P s(0, 0), e(10, 0);
    // The foot may pass the segment's end a little, depending on the last argument. With 300 a
    // foot at x = 12 is refused but one at x = 11 is accepted, and it is returned as 11, not
    // pulled back to the end at 10. With 0 the foot at 11 is refused too.
    EXPECT_EQ(projectPointOnSegment(&s, &e, P(12, 0), &foot, 300), kGeomErrNoFoot);
    EXPECT_EQ(projectPointOnSegment(&s, &e, P(11, 3), &foot, 300), S_OK);
    EXPECT_EQ(foot.x(), 11);
    EXPECT_EQ(projectPointOnSegment(&s, &e, P(11, 3), &foot, 0), kGeomErrNoFoot);
}

TEST(SegmentOps, NearestPointsOfTwoSegments) {
    double d = 0;
    P onA, onB;
    // The upright segment starts above the middle of the flat one, so the nearest pair is an inner
    // point of the first, (5, 0), and an end of the second, (5, 5). The distance comes back as 5,
    // not squared.
    ASSERT_EQ(segmentNearestPoints(P(0, 0), P(10, 0), P(5, 5), P(5, 20), &d, &onA, &onB), S_OK);
    EXPECT_DOUBLE_EQ(d, 5.0);
    EXPECT_EQ(onA.x(), 5);
    EXPECT_EQ(onA.y(), 0);
    EXPECT_EQ(onB.y(), 5);
}

TEST(SegmentOps, SegmentAgainstCircle) {
    const CPCircleGeometry circle(P(100, 100), 10);
    CPGeometryCollection points;
    // With 0 as the last argument the result is the points on the circle itself: starting at the
    // centre, the segment leaves the radius of 10 once, at (110, 100).
    ASSERT_EQ(segmentCircleIntersection(P(100, 100), P(120, 100), circle, &points, 0), S_OK);
    ASSERT_EQ(points.count(), 1);
    CPGeometry* g = nullptr;
    base::ignoreResult(points.getFirstGeometry(&g), "setup: the checks that follow see what it did");
    EXPECT_EQ(static_cast<P*>(g)->x(), 110);
    CPGeometryCollection disc;
    // With 1 the result is the part of the segment inside the disc, as a polyline that lists the
    // point on the circle before the inner end: 110, then 100.
    ASSERT_EQ(segmentCircleIntersection(P(100, 100), P(120, 100), circle, &disc, 1), S_OK);
    base::ignoreResult(disc.getFirstGeometry(&g), "setup: the checks that follow see what it did");
    const auto* piece = static_cast<CPPolylineGeometry*>(g);
    ASSERT_EQ(piece->getPointCount(), 2u);
    EXPECT_EQ(piece->at(0).x, 110);
    EXPECT_EQ(piece->at(1).x, 100);
    CPGeometryCollection none;
    // Both ends lie about 2.8 from the centre, so the segment is wholly inside and never meets the
    // circle; in point mode that counts as nothing in common.
    EXPECT_EQ(segmentCircleIntersection(P(98, 98), P(102, 102), circle, &none, 0), kGeomErrNoCommon);
    EXPECT_EQ(segmentCircleIntersection(P(0, 0), P(0, 50), circle, &none, 0), kGeomErrNoCommon);
}

TEST(FloatSegments, ProximityByFeetNotByEnds) {
    const SPFSegment a(0, 0, 10, 0);
    EXPECT_TRUE(a.intersects(SPFSegment(5, -5, 5, 5)));
    EXPECT_TRUE(a.isWithinDistance(SPFSegment(5, -5, 5, 5), 0.1f));
    // The limit is inclusive: parallel segments 3 apart are within 3.0 but not within 2.9.
    EXPECT_TRUE(a.isWithinDistance(SPFSegment(0, 3, 10, 3), 3.0f));
    EXPECT_FALSE(a.isWithinDistance(SPFSegment(0, 3, 10, 3), 2.9f));
    // The nearest ends, (10, 0) and (12, 1), are only about 2.2 apart, yet the answer is false
    // with a limit of 5: no end of either segment has its foot on the other, and distances between
    // ends do not count.
    EXPECT_FALSE(a.isWithinDistance(SPFSegment(12, 1, 20, 1), 5.0f));
    EXPECT_TRUE(a.intersects(SPFSegment(10, 0, 20, 5)));
    SPFPoint foot;
    // A segment of no length has no direction to project along; the foot is then its single point,
    // not the result of a division by zero.
    projectOntoLine(&foot, SPFSegment(0, 0, 0, 0), SPFPoint{3, 4});
    EXPECT_EQ(foot.x, 0.0f);
    EXPECT_EQ(foot.y, 0.0f);
}

TEST(Numeric, RoundingTablesAndEdgeTests) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    EXPECT_EQ(roundFloatToInt(2.5f), 2);
    EXPECT_EQ(roundFloatToInt(3.5f), 4);
    EXPECT_EQ(roundFloatToInt(-0.4f), 0);
    EXPECT_EQ(roundFloatToInt(-2.5f), -2);
    // The argument is the square of a cosine, so 0.5 means cos 0.707 and 45 degrees. It is rounded
    // to hundredths to pick a table entry: 0.004 falls to entry 0 (90 degrees), 0.006 rises to
    // entry 1 (84). Values above 1 count as 1.
    const struct {
        float s;
        int degrees;
    } acos[] = {{0, 90}, {0.5f, 45}, {1, 0}, {1.3f, 0}, {0.004f, 90}, {0.006f, 84}};
    for (const auto& c : acos) EXPECT_EQ(acosDegreesFromSquare(c.s), c.degrees) << c.s;
    // Entry i holds acos(sqrt(i / 100)) in whole degrees, for example acos(0.1) = 84 for entry 1.
    // The steps are coarsest at the two ends, which is why those are checked.
    const int head[] = {90, 84, 82, 80, 78, 77, 76, 75, 74, 73, 72};
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(acosTableEntry(i), head[i]);
    const int tail[] = {20, 19, 18, 17, 16, 15, 14, 13, 12, 10, 8, 6, 0};
    for (int i = 88; i <= 100; ++i) EXPECT_EQ(acosTableEntry(i), tail[i - 88]);
    // The expected values include the approximation's own error of up to about 0.2 percent; an
    // exact root would fail here, since 2.0 is 0.0039 from 2.0039.
    EXPECT_NEAR(fastSqrt(4.0f), 2.0039f, 1e-3f);
    EXPECT_NEAR(fastSqrt(9.0f), 3.0052f, 1e-3f);
    EXPECT_NEAR(fastSqrt(100.0f), 10.0125f, 1e-3f);

    const CPPOINT p{5, 5};
    EXPECT_EQ(crossesRayLeft64(p, {0, 0}, {0, 10}), 1);
    EXPECT_EQ(crossesRayLeft64(p, {10, 0}, {10, 10}), 0);
    EXPECT_EQ(crossesRayLeft64(p, {0, 5}, {10, 5}), 0);
    // An edge counts at its lower end but not at its upper one. Of two edges meeting at the height
    // of p, as here and in the next line, just one is counted, so a ray through a shared corner
    // does not flip the parity twice.
    EXPECT_EQ(crossesRayLeft64(p, {0, 0}, {0, 5}), 0);
    EXPECT_EQ(crossesRayLeft64(p, {0, 5}, {0, 10}), 1);
    EXPECT_EQ(segmentDistanceSquared64({5, 5}, {0, 0}, {10, 0}, 10, 0, 100), 25);
    // The caller passes the segment's dx, dy and squared length ready made. This point lies before
    // the start, so the distance is to the end (0, 0): 9 + 16 = 25, not the 16 measured to the
    // endless line.
    EXPECT_EQ(segmentDistanceSquared64({-3, 4}, {0, 0}, {10, 0}, 10, 0, 100), 25);
    // The point is outside in both x and y, and 9 is 8 + 1: one bit for each side passed.
    EXPECT_EQ(pointOutcodeRect({-1, 20}, SPEdgeRect{0, 10, 10, 0}), 9);
    const CPPOINT pts[] = {{0, 0}, {5, 0}, {5, 7}};
    // The points span 5 by 7, so a size of 6 is too small and 7 just fits.
    EXPECT_EQ(fitsInSize(pts, 3, 6), 0);
    EXPECT_EQ(fitsInSize(pts, 3, 7), 1);
    EXPECT_FLOAT_EQ(roundToPowerOfTen(1234.5f, 2), 1200.0f);
    EXPECT_FLOAT_EQ(roundToPowerOfTen(-1250.0f, 2), -1200.0f);
    // A value beyond the integer range is held at the limit, and fractions are cut towards zero.
    EXPECT_EQ(truncToInt(1e300), INT32_MAX);
    EXPECT_EQ(truncToInt(-2.7), -2);
}

}  // namespace
}  // namespace geometry
