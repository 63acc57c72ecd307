/*
 * Checks double-precision points, rectangles and rotations against small cases worked by hand.
 * Rotated results are compared within a tolerance, because the sine and cosine of fractions of pi
 * are inexact, while plain arithmetic is compared exactly. Each test builds its own values, so no
 * state passes between them.
 */
#include "base/coords/d_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>

using base::CPRotation;
using base::SPDPoint;
using base::SPDRect;

TEST(Rotation, QuarterTurnAboutAPoint) {
    const CPRotation r(std::numbers::pi / 2, SPDPoint(1.0, 1.0));
    SPDPoint out;
    // The offset from the centre is (1, 0); a positive quarter turn carries it to (0, 1), so the
    // point lands on (1, 2).
    r.transform(SPDPoint(2.0, 1.0), out);
    EXPECT_NEAR(out.x, 1.0, 1e-15);
    EXPECT_NEAR(out.y, 2.0, 1e-15);
    r.transform(SPDPoint(1.0, 1.0), out);
    EXPECT_NEAR(out.x, 1.0, 1e-15);
    EXPECT_NEAR(out.y, 1.0, 1e-15);
}

TEST(Rotation, HalfTurnFlipsTheRectangleWithoutReordering) {
    const CPRotation r(std::numbers::pi, SPDPoint(0.0, 0.0));
    SPDRect in;
    in.set(1, 4, 3, 2);
    SPDRect out;
    r.transformRect(in, out);
    // Left 1 becomes -1 and right 3 becomes -3, so a caller that needs left below right must sort
    // the edges itself.
    EXPECT_GT(out.left, out.right);
    EXPECT_NEAR(out.left, -1, 1e-12);
    EXPECT_NEAR(out.top, -4, 1e-12);
    EXPECT_NEAR(out.right, -3, 1e-12);
    EXPECT_NEAR(out.bottom, -2, 1e-12);
}

TEST(DoubleValues, NearZeroAndExtremes) {
    // The bound is exclusive: 1e-10 itself no longer counts as zero, on either side.
    EXPECT_FALSE(base::isNearZero(1e-10));
    EXPECT_FALSE(base::isNearZero(-1e-10));
    EXPECT_TRUE(base::isNearZero(9.9e-11));
    EXPECT_EQ(base::absDouble(-2.5), 2.5);
    SPDPoint lo, hi;
    SPDPoint(1, 5).minWith(SPDPoint(3, 2), lo);
    SPDPoint(1, 5).maxWith(SPDPoint(3, 2), hi);
    EXPECT_EQ(lo, SPDPoint(1, 2));
    EXPECT_EQ(hi, SPDPoint(3, 5));
}

TEST(DoubleRect, OverlapAndContainment) {
    SPDRect a(SPDPoint(0, 0), SPDPoint(10, 10));
    SPDRect touching;
    touching.set(10, 20, 20, 10);  // shares the corner (10, 10)
    SPDRect flipped;
    flipped.set(15, 5, 5, -5);  // given right-to-left: normalised before the test
    SPDRect apart;
    apart.set(11, 20, 20, 11);
    EXPECT_TRUE(a.intersects(touching));
    EXPECT_TRUE(a.intersects(flipped));
    EXPECT_FALSE(a.intersects(apart));
    EXPECT_TRUE(a.contains(SPDPoint(10.0, 0.0)));
    EXPECT_FALSE(a.contains(SPDPoint(10.000001, 5.0)));
    SPDRect thin;
    // One thin side is enough: the width of 5e-11 is near zero although the height is 1.
    thin.set(0, 1, 5e-11, 0);
    EXPECT_TRUE(thin.isDegenerate());
    EXPECT_FALSE(a.isDegenerate());
}

TEST(DPoint, ConvertsToAndFromMapPointsTruncatingTowardZeroWithinTheRange) {
    struct Case {
        double x, y;
        base::CPPOINT expected;
    };
    const Case cases[] = {
        {2.9, -2.9, {2, -2}},
        {-0.5, 0.5, {0, 0}},
        {3e9, -3e9, {INT32_MAX, INT32_MIN}},
    };
    for (const auto& c : cases) {
        base::CPPOINT p;
        base::SPDPoint(c.x, c.y).toPoint(p);
        EXPECT_EQ(p, c.expected) << c.x << ", " << c.y;
    }
    EXPECT_EQ(base::SPDPoint(base::CPPOINT{-7, 12}), base::SPDPoint(-7.0, 12.0));
}

TEST(DRect, InflateWidensEachSideByItsAmount) {
    base::SPDRect r(base::SPDPoint(0.0, 0.0), base::SPDPoint(10.0, 4.0));
    r.inflate(1.5, 2.0);
    EXPECT_EQ(r, base::SPDRect(base::SPDPoint(-1.5, -2.0), base::SPDPoint(11.5, 6.0)));
}
