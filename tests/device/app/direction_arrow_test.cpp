// The dashboard's direction arrow: the compass turned towards the destination over the manoeuvre picture.

#include <gtest/gtest.h>

#include "device/app/pages/direction_arrow.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_objects.h"

namespace {

using device::CPDirectionArrow;
using platform::Point;

TEST(DirectionArrow, TurnsByQuarterTurnsOfTheScreen) {
    // A point 10 pixels above the centre, turned: positive angles turn it anticlockwise on screen.
    const struct {
        float degrees;
        Point expected;
    } cases[] = {{0.0f, {0, -10}}, {90.0f, {-10, 0}}, {-90.0f, {10, 0}}, {180.0f, {0, 10}}, {450.0f, {-10, 0}}};
    for (const auto& c : cases) {
        const Point turned = CPDirectionArrow::turn({0, -10}, c.degrees);
        EXPECT_EQ(turned.x, c.expected.x) << c.degrees;
        EXPECT_EQ(turned.y, c.expected.y) << c.degrees;
    }
    // 45 degrees is 32 steps; the corner's coordinates are cut towards zero.
    EXPECT_EQ(CPDirectionArrow::turn({0, -10}, 45.0f).x, -7);
    EXPECT_EQ(CPDirectionArrow::turn({0, -10}, 45.0f).y, -7);
}

TEST(DirectionArrow, ArrowOfASixtyFourPixelControl) {
    const auto points = CPDirectionArrow::arrowPoints(64);
    EXPECT_EQ(points[0].y, -29);  // 32 - (int)(64 * 0.0537634)
    EXPECT_EQ(points[1].x, -8);
    EXPECT_EQ(points[1].y, 22);  // 32 - 64 / 6
    EXPECT_EQ(points[2].y, 24);
    EXPECT_EQ(points[3].x, 8);
}

/// The arrow drawn on black at (0, 0), 64 x 64: its centre stands at (32, 36), the arrow's at (32, 40).
platform::Color pixelAfterDrawing(CPDirectionArrow& arrow, Point at) {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 64, 64));
    arrow.setRect({0, 0, 64, 64});
    arrow.draw(dc.get(), platform::createSolidBrush(platform::rgb(0, 0, 0)));
    return dc->getPixel(at.x, at.y) & 0xFFFFFF;
}

TEST(DirectionArrow, PointsWhereItsAngleSays) {
    const platform::Color white = platform::rgb(255, 255, 255);
    const Point above{32, 30}, left{22, 40}, right{42, 40};
    const struct {
        float degrees;
        Point lit, dark;
    } cases[] = {{0.0f, above, left}, {90.0f, left, above}, {-90.0f, right, above}};
    for (const auto& c : cases) {
        CPDirectionArrow arrow;
        arrow.setAngle(c.degrees);
        EXPECT_EQ(pixelAfterDrawing(arrow, c.lit), white) << c.degrees;
        EXPECT_EQ(pixelAfterDrawing(arrow, c.dark), 0u) << c.degrees;
    }
}

TEST(DirectionArrow, NoCompassWithoutAnAngleOrAtARoundaboutExit) {
    CPDirectionArrow plain;
    EXPECT_EQ(pixelAfterDrawing(plain, {32, 30}), 0u);
    CPDirectionArrow roundabout;
    roundabout.setAngle(0.0f);
    roundabout.setRoundaboutExit(true);
    EXPECT_EQ(pixelAfterDrawing(roundabout, {32, 30}), 0u);
}

}  // namespace
