#include "mapview/window/rect_draw.h"

#include "canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using mapview::CPGPPoint;
using mapview::CPGPRect;
using mapview::CPGPSize;
using mapview::CPRectDraw;
using mapview::CPViewQuadrangle;
using mapviewtest::Canvas;
using mapviewtest::kWhite;

constexpr platform::Color kBlue = platform::rgb(0, 0, 255);
constexpr platform::Color kFill = platform::rgb(240, 240, 240);

// The same band drawn twice leaves the picture as it was.
bool unchanged(const Canvas& canvas) { return canvas.count(0, 0, 64, 64, kWhite) == 64 * 64; }

TEST(RubberBand, OutlinesInBlueFillsInGreyAndDrawingTwiceRemovesIt) {
    Canvas canvas(64, 64, kWhite, 96);  // the half-millimetre pen is 2 pixels wide here
    CPRectDraw band(true);
    band.drawRect(&canvas.dc, CPGPRect(10, 10, 50, 40));
    EXPECT_EQ(canvas.at(10, 25), kBlue);
    EXPECT_EQ(canvas.at(30, 10), kBlue);
    EXPECT_EQ(canvas.at(30, 25), kFill);
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    band.drawRect(&canvas.dc, CPGPRect(10, 10, 50, 40));
    EXPECT_TRUE(unchanged(canvas));

    CPRectDraw outline(false);
    outline.drawRect(&canvas.dc, CPGPRect(10, 10, 50, 40));
    EXPECT_EQ(canvas.at(10, 25), kBlue);
    EXPECT_EQ(canvas.at(30, 25), kWhite);
}

TEST(RubberBand, EmptyRectanglesDrawNothingNotEvenTheCross) {
    Canvas canvas(64, 64, kWhite, 96);
    CPRectDraw band(true);
    band.setCentreCross(CPGPSize(10, 10));
    band.drawRect(&canvas.dc, CPGPRect(20, 20, 20, 26));
    band.drawRect(&canvas.dc, CPGPRect(20, 20, 26, 20));
    EXPECT_TRUE(unchanged(canvas));
}

TEST(RubberBand, SmallShapesShowACentreCross) {
    CPRectDraw band(false);
    band.setCentreCross(CPGPSize(10, 10));
    CPGPRect cross;
    band.getCrossRect(CPGPRect(20, 20, 26, 26), cross);
    EXPECT_EQ(cross, CPGPRect(18, 18, 28, 28));

    Canvas small(64, 64, kWhite, 96);
    band.drawRect(&small.dc, CPGPRect(20, 20, 26, 26));
    // The cross's box (18..28) shows outside the band; its dotted middle line runs through the band.
    EXPECT_LT(small.count(18, 18, 19, 28, kWhite), 10);
    EXPECT_LT(small.count(18, 18, 28, 19, kWhite), 10);
    EXPECT_LT(small.count(23, 22, 24, 25, kWhite), 3);
    EXPECT_EQ(small.count(0, 0, 64, 17, kWhite), 64 * 17);
    band.drawRect(&small.dc, CPGPRect(20, 20, 26, 26));
    EXPECT_TRUE(unchanged(small));

    Canvas wide(64, 64, kWhite, 96);
    band.drawRect(&wide.dc, CPGPRect(20, 20, 32, 26));  // wider than the cross: no cross
    EXPECT_EQ(wide.count(0, 0, 64, 18, kWhite), 64 * 18);
}

TEST(RubberBand, APolygonIsClosedBackToItsFirstPoint) {
    Canvas canvas(64, 64, kWhite, 96);
    CPRectDraw band(false);
    const CPGPPoint triangle[] = {{10, 50}, {50, 50}, {30, 10}};
    band.drawPolygon(&canvas.dc, triangle, 3);
    EXPECT_EQ(canvas.at(30, 50), kBlue);  // first edge
    EXPECT_EQ(canvas.at(20, 30), kBlue);  // closing edge back to (10, 50)
    band.drawPolygon(&canvas.dc, triangle, 3);
    EXPECT_TRUE(unchanged(canvas));
}

TEST(ViewQuadrangle, BoundsContainmentAndInflation) {
    base::SPDRect rect;
    rect.set(10, 40, 30, 20);  // left, top, right, bottom
    CPViewQuadrangle q(rect);
    base::SPDRect bounds;
    q.getBounds(bounds);
    EXPECT_EQ(bounds, rect);
    EXPECT_TRUE(q.contains({20.0, 30.0}));
    EXPECT_FALSE(q.contains({5.0, 30.0}));
    EXPECT_FALSE(q.contains({20.0, 45.0}));

    q.inflateRotated(2, 3, base::CPRotation(0.0, {0.0, 0.0}));
    q.getBounds(bounds);
    base::SPDRect grown;
    grown.set(8, 43, 32, 17);
    EXPECT_EQ(bounds, grown);

    // Turned a quarter about the centre, a 20 by 20 square grows by dx in the
    // view's own x direction, which is the map's y direction.
    base::SPDRect square;
    square.set(0, 20, 20, 0);
    CPViewQuadrangle turned(square);
    turned.inflateRotated(5, 0, base::CPRotation(std::numbers::pi / 2, {10.0, 10.0}));
    turned.getBounds(bounds);
    EXPECT_NEAR(bounds.left, 0.0, 1e-9);
    EXPECT_NEAR(bounds.right, 20.0, 1e-9);
    EXPECT_NEAR(bounds.bottom, -5.0, 1e-9);
    EXPECT_NEAR(bounds.top, 25.0, 1e-9);
}

}  // namespace
