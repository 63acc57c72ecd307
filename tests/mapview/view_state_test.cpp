// The view state: map units to pixels and back, fitting a map rectangle into a window, scale changes that keep
// a point in place, and the drawing primitives' switches, collision answers and pixels.
#include <gtest/gtest.h>

#include "canvas.h"
#include "mapview/view/gp.h"
#include "mapview/window/out_reduction.h"
#include "styling/gl_line_style.h"

#include <cmath>

namespace {

using base::SPDPoint;
using base::SPDRect;
using mapview::CPGP;
using mapview::CPGPRect;

// The arguments are the lower left and then the upper right corner, while set() wants left, top,
// right, bottom. The swap is made here, so mapRect(0, 0, 1000, 500) has bottom 0 and top 500.
SPDRect mapRect(double left, double bottom, double right, double top) {
    SPDRect r;
    r.set(left, top, right, bottom);
    return r;
}

/// A view of the map square 0..100 on a 100 by 100 window: one pixel a map unit, map y upwards.
struct UnitView {
    UnitView() : gl(mapviewtest::freshLibrary()), view(gl.get()) {
        const CPGPRect window(0, 0, 100, 100);
        // The last argument is the clip rectangle. It must be given here, because a view without
        // one draws no text.
        base::ignoreResult(view.setView(window, mapRect(0, 0, 100, 100), 0.0, nullptr, &window),
                           "setup: the checks that follow see what it did");
    }
    platform::Point pixel(double x, double y) const {
        platform::Point p;
        base::ignoreResult(view.mapToScreen(SPDPoint(x, y), p), "setup: the checks that follow see what it did");
        return p;
    }
    // Must stay declared before the view. The view is built from this raw pointer, and members are
    // destroyed in reverse order, so the library outlives the view.
    std::unique_ptr<styling::CPGL> gl;
    CPGP view;
};

TEST(ViewState, MapPointsGoToPixelsTruncatedAndOneFurtherDownBelowZero) {
    UnitView u;
    struct Case {
        double x;
        int pixel;
    };
    // At one pixel a unit, 2.999 is cut to 2. Below zero the value is cut towards zero and then
    // lowered by one: -0.5 goes to 0 and then -1, and -3.0 goes to -3 and then -4, where a plain
    // floor would give -3.
    for (const Case c : {Case{-0.5, -1}, Case{-3.0, -4}, Case{2.999, 2}, Case{40.0, 40}, Case{99.5, 99}})
        EXPECT_EQ(u.pixel(c.x, 50).x, c.pixel) << c.x;
    // Map y grows northwards, pixels downwards.
    EXPECT_EQ(u.pixel(10, 100).y, 0);
    // The row is 100 minus y, so y 25 is row 75. The way back below turns row 80 into y 20.
    EXPECT_EQ(u.pixel(10, 25).y, 75);
    SPDPoint back;
    base::ignoreResult(u.view.screenToMap(platform::Point{30, 80}, back),
                       "setup: the checks that follow see what it did");
    EXPECT_DOUBLE_EQ(back.x, 30.0);
    EXPECT_DOUBLE_EQ(back.y, 20.0);
}

TEST(ViewState, ConversionsOfArraysRefuseNullPointers) {
    UnitView u;
    platform::Point out[1];
    const base::CPPOINT in[1] = {{1, 1}};
    // The count is 1 in these calls, so the refusal is due to the pointer and not to an empty
    // array.
    EXPECT_EQ(u.view.mapPointsToScreen(nullptr, 1, out), base::E_POINTER);
    EXPECT_EQ(u.view.mapPointsToScreen(in, 1, nullptr), base::E_POINTER);
    EXPECT_EQ(u.view.mapDPointsToScreen(nullptr, 1, out), base::E_POINTER);
    EXPECT_EQ(u.view.screenPointsToMap(out, 1, nullptr), base::E_POINTER);
}

TEST(ViewState, AMapTwiceAsWideAsHighFillsASquareWindowByItsWidthFromTheTop) {
    UnitView u;
    const CPGPRect window(0, 0, 200, 200);
    base::ignoreResult(u.view.setView(window, mapRect(0, 0, 1000, 500), 0.0, nullptr, &window),
                       "setup: the checks that follow see what it did");
    // The scale is in pixels a map unit and the smaller ratio wins: 200 / 1000 = 0.2 against 200 /
    // 500 = 0.4. The height then takes 500 * 0.2 = 100 rows, counted from the top of the window.
    EXPECT_DOUBLE_EQ(u.view.getScale(), 0.2);
    EXPECT_EQ(u.pixel(0, 500).y, 0);
    EXPECT_EQ(u.pixel(1000, 0).x, 200);
    EXPECT_EQ(u.pixel(500, 0).y, 100) << "the lower half of the window lies below the map";
}

TEST(ViewState, RotationsBelowTheThresholdAreNoRotation) {
    UnitView u;
    const CPGPRect window(0, 0, 100, 100);
    const SPDPoint centre(50, 50);
    base::ignoreResult(u.view.setView(window, mapRect(0, 0, 100, 100), 1e-11, &centre, &window),
                       "setup: the checks that follow see what it did");
    // This entry lies off the diagonal and is zero only without rotation, so it can be compared
    // exactly. The threshold lies between 1e-11, which is dropped, and 1e-9, which is kept.
    EXPECT_EQ(u.view.getTransform().forwardMatrix()[1], 0.0);
    base::ignoreResult(u.view.setView(window, mapRect(0, 0, 100, 100), 1e-9, &centre, &window),
                       "setup: the checks that follow see what it did");
    EXPECT_NE(u.view.getTransform().forwardMatrix()[1], 0.0);
}

TEST(ViewState, SetScaleKeepsTheTopLeftPointAndSetScaleAtTheGivenCentre) {
    UnitView u;
    SPDPoint topLeft;
    base::ignoreResult(u.view.screenToMap(platform::Point{0, 0}, topLeft),
                       "setup: the checks that follow see what it did");
    // Going from 1 to 4 pixels a unit shows a quarter of the former width. The map point at pixel
    // (0, 0), which is (0, 100), must not move.
    base::ignoreResult(u.view.setScale(4.0), "setup: the checks that follow see what it did");
    SPDPoint after;
    base::ignoreResult(u.view.screenToMap(platform::Point{0, 0}, after),
                       "setup: the checks that follow see what it did");
    EXPECT_DOUBLE_EQ(after.x, topLeft.x);
    EXPECT_DOUBLE_EQ(after.y, topLeft.y);

    SPDRect window;
    // A rectangle in pixels this time, with top 0 and bottom 100, so y runs downwards, unlike in
    // mapRect().
    window.set(0, 0, 100, 100);
    base::ignoreResult(u.view.setScaleAt(0.5, SPDPoint(300, 700), window),
                       "setup: the checks that follow see what it did");
    SPDPoint middle;
    base::ignoreResult(u.view.screenToMap(platform::Point{50, 50}, middle),
                       "setup: the checks that follow see what it did");
    EXPECT_DOUBLE_EQ(middle.x, 300.0);
    EXPECT_DOUBLE_EQ(middle.y, 700.0);
    // At half a pixel a unit, 100 pixels show 100 / 0.5 = 200 map units, here from 200 to 400
    // around the centre's x 300.
    EXPECT_NEAR(u.view.getVisibleRect().right - u.view.getVisibleRect().left, 200.0, 1e-9);
}

TEST(ViewState, APassStartClearsItsCountsButNotTheTotals) {
    UnitView u;
    mapviewtest::Canvas canvas(100, 100);
    const base::CPPOINT line[3] = {{10, 10}, {50, 10}, {90, 10}};
    base::ignoreResult(u.view.drawPolyline(&canvas.dc, mapview::kDefaultLineStyleId, line, 3, 0, 0, 0),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(u.view.drawPolyline(&canvas.dc, mapview::kDefaultLineStyleId, line, 3, 0, 0, 0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(u.view.getStatistics().passLines, 2u);
    // The histogram is indexed by the number of points in a line, so both lines of three points
    // count in slot 3.
    EXPECT_EQ(u.view.getStatistics().passLineHistogram[3], 2u);
    u.view.beginDrawPass();
    EXPECT_EQ(u.view.getStatistics().passLines, 0u);
    EXPECT_EQ(u.view.getStatistics().passLineHistogram[3], 0u);
    // The total was raised by the same two lines and must survive the start of a pass, which sets
    // the two pass figures to zero.
    EXPECT_EQ(u.view.getStatistics().totalLines, 2u);
}

TEST(ViewState, ALineIsDrawnWhereItsPointsFallAndNotWhileLinesAreSwitchedOff) {
    UnitView u;
    mapviewtest::Canvas canvas(100, 100);
    auto* style = new styling::CPGLLSStroke(u.gl.get(), 500, u"line", u"", 116);
    // The unit is a hundredth of a millimetre: 100 makes 1 mm, and 96 / 25.4 = 3.78 pixels round
    // to 4.
    style->setWidth(100);  // 1 mm
    style->setPenStyle(0);
    auto* domain = new styling::CPGLDomain(u.gl.get(), 1, u"test");
    // drawPolyline() names the style by its number 500 alone, so the style must be in the domain's
    // cache and the domain in the library before the first drawing.
    base::ignoreResult(domain->cache().addObject(style), "setup: the checks that follow see what it did");
    base::ignoreResult(u.gl->addDomain(domain), "setup: the checks that follow see what it did");

    const base::CPPOINT line[2] = {{10, 30}, {90, 30}};
    u.view.setDrawLines(false);
    // Drawing while lines are switched off is a success without ink, not an error.
    EXPECT_EQ(u.view.drawPolyline(&canvas.dc, 500, line, 2, 0, 0, 0), base::S_OK);
    EXPECT_EQ(canvas.at(50, 70), mapviewtest::kWhite);
    u.view.setDrawLines(true);
    EXPECT_EQ(u.view.drawPolyline(&canvas.dc, 500, line, 2, 0, 0, 0), base::S_OK);
    // Map y 30 is pixel row 70; the line is 1 mm (4 pixels at 96 dots per inch) wide.
    EXPECT_NE(canvas.at(50, 70), mapviewtest::kWhite);
    EXPECT_NE(canvas.at(12, 70), mapviewtest::kWhite);
    // Rows 64 and 76 are 6 pixels from the line's centre, well beyond its half width of 2. Column
    // 4 is likewise 6 pixels before the start at column 10, so a cap on the line's end would not
    // reach it either.
    EXPECT_EQ(canvas.at(50, 64), mapviewtest::kWhite);
    EXPECT_EQ(canvas.at(50, 76), mapviewtest::kWhite);
    EXPECT_EQ(canvas.at(4, 70), mapviewtest::kWhite);
}

TEST(ViewState, ATextIsRefusedWhereOneWasPlacedAndLeftOutOfAViewWithoutClip) {
    UnitView u;
    mapviewtest::Canvas canvas(100, 100);
    const SPDPoint at(5, 50);  // the text box of "Rynek" (91 by 26 pixels) fits in the window from here
    EXPECT_EQ(u.view.drawText(&canvas.dc, mapview::kDefaultFontId, 238, at, 0, nullptr, true, false, nullptr, u"%s",
                              u"Rynek"),
              base::S_OK);
    // The identical call must fail now, because the first text has taken the place.
    EXPECT_EQ(u.view.drawText(&canvas.dc, mapview::kDefaultFontId, 238, at, 0, nullptr, true, false, nullptr, u"%s",
                              u"Rynek"),
              mapview::kLabelRefused);
    // An empty text is an error and not a refusal, so the place taken above plays no part in this
    // result.
    EXPECT_EQ(u.view.drawText(&canvas.dc, mapview::kDefaultFontId, 238, at, 0, nullptr, false, false, nullptr, u""),
              base::E_FAIL)
        << "an empty text";

    // The same view set without a clip rectangle draws no text at all.
    mapviewtest::Canvas empty(100, 100);
    const CPGPRect window(0, 0, 100, 100);
    base::ignoreResult(u.view.setView(window, mapRect(0, 0, 100, 100), 0.0, nullptr, nullptr),
                       "setup: the checks that follow see what it did");
    // The result is still S_OK. The white count over all 100 * 100 pixels is what shows that
    // nothing was drawn.
    EXPECT_EQ(u.view.drawText(&empty.dc, mapview::kDefaultFontId, 238, at, 0, nullptr, false, false, nullptr, u"%s",
                              u"Rynek"),
              base::S_OK);
    EXPECT_EQ(empty.count(0, 0, 100, 100, mapviewtest::kWhite), 100 * 100);
}

TEST(ViewState, ASymbolRefusedWhereAnotherStandsTakesItsLabelWithIt) {
    UnitView u;
    mapviewtest::Canvas canvas(100, 100);
    const SPDPoint at(50, 50);
    EXPECT_EQ(
        u.view.drawSymbol(&canvas.dc, false, false, mapview::kDefaultSymbolId, at, 0, true, true, nullptr, nullptr),
        base::S_OK);
    // The 30 by 30 pixel square around the symbol's point has 900 pixels, and those that are not
    // white are the symbol's.
    EXPECT_GT(30 * 30 - canvas.count(35, 35, 65, 65, mapviewtest::kWhite), 0) << "the symbol stands at its point";
    // A blank canvas on the same view. The places taken are remembered by the view and not by the
    // bitmap, so the refusal still comes, and any stray ink would show.
    mapviewtest::Canvas second(100, 100);
    EXPECT_EQ(
        u.view.drawSymbolWithLabel(&second.dc, false, false, mapview::kDefaultSymbolId, at, 0, mapview::kDefaultFontId,
                                   238, nullptr, true, false, false, nullptr, u"%s", u"Rynek"),
        mapview::kLabelRefused);
    EXPECT_EQ(second.count(0, 0, 100, 100, mapviewtest::kWhite), 100 * 100) << "neither symbol nor label";
    u.view.setDrawSymbols(false);
    // The point (10, 10) is far from the first symbol, so it is the switch and not a taken place
    // that keeps the canvas white.
    EXPECT_EQ(u.view.drawSymbol(&second.dc, false, false, mapview::kDefaultSymbolId, SPDPoint(10, 10), 0, true, true,
                                nullptr, nullptr),
              base::S_OK);
    EXPECT_EQ(second.count(0, 0, 100, 100, mapviewtest::kWhite), 100 * 100);
}

TEST(ViewState, ACircleOfNoPixelDrawsNothingAndOtherwiseFillsItsSquare) {
    UnitView u;
    mapviewtest::Canvas canvas(100, 100);
    // At one pixel a unit, 0.4 does not make a whole pixel, and the call succeeds without drawing.
    EXPECT_EQ(u.view.drawCircle(&canvas.dc, 0, mapview::kDefaultPatternId, SPDPoint(50, 50), 0.4), base::S_OK);
    EXPECT_EQ(canvas.count(0, 0, 100, 100, mapviewtest::kWhite), 100 * 100);
    EXPECT_EQ(u.view.drawCircle(&canvas.dc, 0, mapview::kDefaultPatternId, SPDPoint(50, 50), 20), base::S_OK);
    EXPECT_NE(canvas.at(50, 50), mapviewtest::kWhite);
    // A circle of 20 around row 50 reaches up to row 30 at most, so row 20 stays white.
    EXPECT_EQ(canvas.at(50, 20), mapviewtest::kWhite);
}

}  // namespace
