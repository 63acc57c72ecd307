#include "mapview/window/scale_draw.h"

#include "canvas.h"

#include <gtest/gtest.h>

namespace {

using mapview::CPGPPoint;
using mapview::CPGPRect;
using mapview::CPGPScaleDraw;
using mapview::CPGPSize;
using mapviewtest::Canvas;

// At 254 dpi one segment of 1 cm is 100 pixels, the height unit (1 mm) 10
// pixels and the text 18 pixels: a bar is 18 + 4 * 10 = 58 pixels high.
TEST(ScaleBar, SegmentLengthsFollowTheScale) {
    struct Case {
        std::uint32_t scale;
        int segmentPixels;
        int segments;  // in a rectangle 1000 pixels wide
    };
    const Case cases[] = {
        {100000, 100, 10},  // 1 km a segment
        {150000, 67, 14},   // 1 km on 666 hundredths of a millimetre
        {5000, 100, 10},    // 50 m
        {2500, 80, 12},     // 20 m on 0.8 cm
        {99999, 90, 10},    // 900 m: eleven segments fit, but they come in pairs
        {53700, 93, 10},    // 500 m
    };
    auto gl = mapviewtest::freshLibrary();
    Canvas canvas(8, 8);
    for (const auto& c : cases) {
        CPGPScaleDraw bar(gl.get());
        CPGPSize size;
        ASSERT_EQ(bar.drawBar(size, &canvas.dc, c.scale, CPGPRect(0, 0, 1000, 100), 0, {}, true), 0);
        EXPECT_EQ(size, CPGPSize(c.segments * c.segmentPixels + 2, 58)) << c.scale;
    }
}

TEST(ScaleBar, TooNarrowOrTooLargeAScaleGivesNoSegments) {
    auto gl = mapviewtest::freshLibrary();
    Canvas canvas(8, 8);
    CPGPScaleDraw bar(gl.get());
    CPGPSize size;
    base::ignoreResult(bar.drawBar(size, &canvas.dc, 100000, CPGPRect(0, 0, 150, 100), 0, {}, true),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(size.cx, 2);
    base::ignoreResult(bar.drawBar(size, &canvas.dc, 99, CPGPRect(0, 0, 1000, 100), 0, {}, true),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(size, CPGPSize(0, 0));
    // The size query takes its limits in hundredths of a millimetre.
    EXPECT_EQ(bar.getSize(&canvas.dc, 100000, CPGPSize(4000, 1000), size), 0);
    EXPECT_EQ(size.cx, 4 * 100 + 2);
    styling::CPDC unattached;
    EXPECT_EQ(bar.getSize(&unattached, 100000, CPGPSize(4000, 1000), size), base::E_POINTER);
}

TEST(ScaleBar, DrawsAlternateSegmentsWithTicksAndNumbers) {
    auto gl = mapviewtest::freshLibrary();
    Canvas canvas(420, 80, mapviewtest::kGreen);
    CPGPScaleDraw bar(gl.get());
    CPGPSize size;
    base::ignoreResult(bar.drawBar(size, &canvas.dc, 100000, CPGPRect(0, 0, 420, 80), 0,
                                   platform::stockBrush(platform::LTGRAY_BRUSH), false),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(size.cx, 402);
    // Segments span y 0 to 15 (1.5 height units): white, black, white, black.
    EXPECT_EQ(canvas.at(50, 7), mapviewtest::kWhite);
    EXPECT_EQ(canvas.at(150, 7), mapviewtest::kBlack);
    EXPECT_EQ(canvas.at(250, 7), mapviewtest::kWhite);
    EXPECT_EQ(canvas.at(350, 7), mapviewtest::kBlack);
    // The background brush fills the rectangle around them.
    EXPECT_EQ(canvas.at(410, 7), platform::rgb(192, 192, 192));
    EXPECT_EQ(canvas.at(50, 20), platform::rgb(192, 192, 192));
    // The first tick runs down from the bar at its left end; odd segments get ticks at their right end.
    EXPECT_EQ(canvas.at(0, 20), mapviewtest::kBlack);
    EXPECT_EQ(canvas.at(200, 20), mapviewtest::kBlack);
    EXPECT_NE(canvas.at(100, 20), mapviewtest::kBlack);
    // Texts below the line at y 25: "0 km" from the left end, "2" ending at the second tick.
    EXPECT_GT(canvas.count(0, 25, 60, 45, mapviewtest::kBlack), 5);
    EXPECT_GT(canvas.count(180, 25, 200, 45, mapviewtest::kBlack), 3);
    EXPECT_EQ(canvas.count(100, 25, 180, 45, mapviewtest::kBlack), 0);
}

TEST(ScaleBar, DrawnAtAPointItLetsTheMapThroughUnlessTheBrushFillsIt) {
    auto gl = mapviewtest::freshLibrary();
    {
        Canvas canvas(300, 120, mapviewtest::kGreen);
        CPGPScaleDraw bar(gl.get());
        EXPECT_EQ(bar.drawAt(&canvas.dc, 100000, CPGPPoint(10, 20), CPGPSize(250, 80), 1,
                             platform::stockBrush(platform::NULL_BRUSH)),
                  0);
        EXPECT_EQ(canvas.at(10 + 50, 20 + 7), mapviewtest::kWhite);
        EXPECT_EQ(canvas.at(10 + 150, 20 + 7), mapviewtest::kBlack);
        EXPECT_EQ(canvas.at(10 + 50, 20 + 20), mapviewtest::kGreen);  // between bar and texts
        EXPECT_EQ(canvas.at(5, 5), mapviewtest::kGreen);
        // No glyph edge is blended with the key colour.
        int fringe = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 300; ++x) {
                const platform::Color c = canvas.at(x, y);
                fringe += platform::redOf(c) > 100 && platform::blueOf(c) > 100 && platform::greenOf(c) < 100;
            }
        EXPECT_EQ(fringe, 0);
    }
    {
        Canvas canvas(300, 120, mapviewtest::kGreen);
        CPGPScaleDraw bar(gl.get());
        base::ignoreResult(bar.drawAt(&canvas.dc, 100000, CPGPPoint(10, 20), CPGPSize(250, 80), 1,
                                      platform::stockBrush(platform::LTGRAY_BRUSH)),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(canvas.at(10 + 50, 20 + 20), platform::rgb(192, 192, 192));
        EXPECT_EQ(canvas.at(10 + 201, 20 + 57), platform::rgb(192, 192, 192));  // the bitmap's last pixel
        EXPECT_EQ(canvas.at(10 + 202, 20 + 20), mapviewtest::kGreen);           // beyond it
    }
}

}  // namespace
