// Line styles drawn into small bitmaps and probed where the style puts its pixels.

#include "canvas.h"
#include "styling/gl_complex_line_style.h"
#include "styling/gl_line_style.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using platform::Point;
using testing::Canvas;
using testing::freshLibrary;
using testing::kWhite;
using testing::tableColour;

// Creates line styles on a small bitmap, draws with them and probes single pixels or counts them
// along a column, so width, dashes, blending and offsets are checked by what reaches the canvas.
// Style measures are hundredths of a millimetre and the canvas has 96 dpi, so pixels are the value
// times 96 / 2540. A style is created on a device context before it draws. Complex styles hold ids
// of other styles and find them through the library, so the styles must sit in a domain added to
// it first.
constexpr std::uint16_t kRed = 116;
constexpr std::uint16_t kBlue = 12;

// Sets a pen style because a stroke left without one cannot be created: 0 is solid, 1 dashed. The
// caller takes the raw pointer and either wraps it or puts it into a domain's cache.
CPGLLSStroke* stroke(CPGL* gl, std::int32_t id, std::int32_t width, std::int32_t penStyle, std::uint16_t colour) {
    auto* s = new CPGLLSStroke(gl, id, u"s", u"", colour);
    s->setWidth(width);
    s->setPenStyle(penStyle);
    return s;
}

TEST(LineStyles, ASolidStrokeIsAsWideAsItsWidthAtTheContextsResolution) {
    auto gl = freshLibrary();
    Canvas canvas;
    std::unique_ptr<CPGLLSStroke> s(stroke(gl.get(), 1, 265, 0, kRed));  // 265/100 mm at 96 dpi = 10 px
    ASSERT_EQ(s->create(&canvas.dc), base::S_OK);
    // Creating twice is reported by a code of its own, not by S_OK.
    EXPECT_EQ(s->create(&canvas.dc), kGLAlreadyCreated);
    EXPECT_EQ(s->getPixelWidth(), 10);
    const Point line[2] = {{5, 32}, {60, 32}};
    ASSERT_EQ(s->drawPolyline(&canvas.dc, line, 2, true, true, 0, false), base::S_OK);
    // The line is horizontal, so the coloured pixels in one column are its width. The white probe
    // at y = 20 lies 12 pixels above the axis, well outside a band of 10.
    EXPECT_EQ(canvas.countColumn(30, 0, 64, tableColour(kRed)), 10);
    EXPECT_EQ(canvas.at(30, 20), kWhite);
}

TEST(LineStyles, ADashedStrokeRepeatsThreeWidthsOnAndOneOff) {
    auto gl = freshLibrary();
    Canvas canvas(120, 20);
    std::unique_ptr<CPGLLSStroke> s(stroke(gl.get(), 1, 53, 1, kBlue));  // 2 px: dashes of 6, gaps of 2
    base::ignoreResult(s->create(&canvas.dc), "setup: the checks that follow see what it did");
    const Point line[2] = {{0, 10}, {120, 10}};
    base::ignoreResult(s->drawPolyline(&canvas.dc, line, 2, true, false, 0, false),
                       "setup: the checks that follow see what it did");
    const platform::Color blue = tableColour(kBlue);
    // The pattern has a period of 8 pixels: sample the middle of each dash and each gap.
    for (int period = 0; period < 12; ++period) {
        // Offset 3 falls inside the 6 pixel dash and offset 7 on the last pixel of the gap. The
        // last sample is at 11 * 8 + 7 = 95, still within the line of 120.
        EXPECT_EQ(canvas.at(period * 8 + 3, 10), blue) << period;
        EXPECT_EQ(canvas.at(period * 8 + 7, 10), kWhite) << period;
    }
}

TEST(LineStyles, ATransparentLineBlendsItsColourWithTheBackground) {
    auto gl = freshLibrary();
    Canvas canvas;
    CPGLLSTransparent line(gl.get(), 1, u"t", u"", kRed);
    line.setWidth(265);
    line.setAlpha(128);
    ASSERT_EQ(line.create(&canvas.dc), base::S_OK);
    EXPECT_TRUE(line.getHandle());
    const Point points[2] = {{5, 32}, {60, 32}};
    base::ignoreResult(line.drawPolyline(&canvas.dc, points, 2, true, false, 0, false),
                       "setup: the checks that follow see what it did");
    const platform::Color c = canvas.at(30, 32);
    EXPECT_EQ(platform::redOf(c), 255u);
    // With alpha 128 the white background keeps (255 - 128) / 255 of its 255, which is 127. The
    // margin of 2 leaves room for rounding.
    EXPECT_NEAR(platform::greenOf(c), 127, 2) << "half of white shows through";
    EXPECT_NEAR(platform::blueOf(c), 127, 2);
    EXPECT_EQ(line.drawEllipse(&canvas.dc, nullptr), base::E_FAIL);
    // A printer gets the line opaque.
    Canvas paper;
    paper.dc.setPrinting(true);
    // One polyline of two points; the 1 and the 2 in the call are the number of polylines and the
    // total number of points.
    const std::int32_t counts[1] = {2};
    base::ignoreResult(line.drawPolyPolyline(&paper.dc, points, counts, 1, 2, true, false, 0, false),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(paper.at(30, 32), tableColour(kRed));
    base::ignoreResult(line.release(), "setup: the checks that follow see what it did");
    EXPECT_FALSE(line.getHandle());
}

TEST(LineStyles, BordersDefaultToBlackAndPenStyleMinusOneCannotBeCreated) {
    auto gl = freshLibrary();
    Canvas canvas;
    // Built directly rather than with stroke(), so no pen style has been set when create() is
    // tried.
    CPGLLSStroke s(gl.get(), 1, u"s", u"", kRed);
    EXPECT_EQ(s.createWith(100, 0, kRed, &canvas.dc), base::E_FAIL);
    EXPECT_TRUE(base::failed(s.create(&canvas.dc)));
    EXPECT_FALSE(s.isValid());
    // Switching the border on without choosing a colour gives index 10, and switching it off puts
    // the index back to 0.
    s.setBorder(true);
    EXPECT_EQ(s.getBorderColorIndex(), 10);
    s.setBorder(false);
    EXPECT_EQ(s.getBorderColorIndex(), 0);
}

TEST(LineStyles, OffsetPolylinesLieToTheRightOfTheDirectionOfTravel) {
    auto gl = freshLibrary();
    Canvas canvas;
    CPGLLSStroke s(gl.get(), 1, u"s", u"", kRed);
    // Y grows downwards, so the right-hand side of eastward travel is a larger y: the points move
    // from 0 to 6.
    const Point east[3] = {{0, 0}, {20, 0}, {40, 0}};
    Point out[4];
    std::int32_t n = 0;
    base::ignoreResult(s.offsetPolyline(&canvas.dc, east, out, 3, 159, &n),
                       "setup: the checks that follow see what it did");  // 6 px
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0], (Point{0, 6}));
    EXPECT_EQ(out[2], (Point{40, 6}));
    // Vertices closer together than the offset are left out.
    const Point dense[4] = {{0, 0}, {2, 0}, {4, 0}, {40, 0}};
    base::ignoreResult(s.offsetPolyline(&canvas.dc, dense, out, 4, 159, &n),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(n, 2);
    // A marker value: on the path for tiny offsets the count is not written. An offset of 1 is
    // about 0.04 pixels, so callers must not rely on the count there.
    n = 99;
    base::ignoreResult(s.offsetPolyline(&canvas.dc, dense, out, 4, 1, &n),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(n, 99) << "an offset below half a pixel copies the points";
}

TEST(ComplexLineStyles, MitredOffsetsMoveStraightLinesAndMeetAtCorners) {
    Canvas canvas;
    // The same offset is applied to one segment in both directions. 150 * 96 / 2540 is 5.67,
    // rounded to 6, so y goes from 10 to 16 or to 4: the right-hand side of travel each time.
    const Point east[2] = {{10, 10}, {50, 10}}, west[2] = {{50, 10}, {10, 10}};
    Point out[3];
    base::ignoreResult(offsetMitred(&canvas.dc, east, out, 2, 150),
                       "setup: the checks that follow see what it did");  // 6 px
    EXPECT_EQ(out[0], (Point{10, 16})) << "left to right moves down";
    base::ignoreResult(offsetMitred(&canvas.dc, west, out, 2, 150), "setup: the checks that follow see what it did");
    EXPECT_EQ(out[0], (Point{50, 4})) << "right to left moves up";
    const Point corner[3] = {{10, 10}, {40, 10}, {40, 40}};
    base::ignoreResult(offsetMitred(&canvas.dc, corner, out, 3, 150), "setup: the checks that follow see what it did");
    // East then south: the corner moves to about (x - c, y + c); the mitre term is truncated.
    EXPECT_NEAR(out[1].x, 34, 1);
    EXPECT_EQ(out[1].y, 16);
}

TEST(ComplexLineStyles, ElementsDrawInOrderAtTheirOffsets) {
    auto gl = freshLibrary();
    auto* domain = new CPGLDomain(gl.get(), 1, u"roads");
    base::ignoreResult(domain->cache().addObject(stroke(gl.get(), 100, 132, 0, kRed)),
                       "setup: the checks that follow see what it did");  // 5 px wide
    base::ignoreResult(domain->cache().addObject(stroke(gl.get(), 101, 53, 0, kBlue)),
                       "setup: the checks that follow see what it did");  // 2 px wide
    base::ignoreResult(gl->addDomain(domain), "setup: the checks that follow see what it did");
    Canvas canvas;
    CPGLComplexLineStyle road(gl.get(), 7, u"road", u"", 10);
    // An element is added without an object and given just an id; create() looks the style up in
    // the library.
    road.addElement(nullptr, 0).id = 100;
    road.addElement(nullptr, 0).id = 101;
    road.addElement(nullptr, 159).id = 101;  // a blue line 6 px below the axis
    ASSERT_EQ(road.create(&canvas.dc), base::S_OK);
    const Point line[2] = {{4, 30}, {60, 30}};
    ASSERT_EQ(road.drawPolyline(&canvas.dc, line, 2, true, false, 0, false), base::S_OK);
    EXPECT_EQ(canvas.at(30, 30), tableColour(kBlue)) << "the later element lies on top";
    // The red line covers about y = 28 to 32 and the blue one only its middle, so red shows at 28.
    // The third element is centred on 36, and 40 is beyond them all.
    EXPECT_EQ(canvas.at(30, 28), tableColour(kRed));
    EXPECT_EQ(canvas.at(30, 36), tableColour(kBlue));
    EXPECT_EQ(canvas.at(30, 40), kWhite);
    road.removeElement(0);
    EXPECT_EQ(road.elementCount(), 2);
    // Removing the first element moves the others down, so the one with offset 159 is now at index
    // 1.
    EXPECT_EQ(road.elementDeltaAt(1), 159);
}

TEST(ComplexLineStyles, AStyleThatReachesItselfFailsInsteadOfRecursing) {
    auto gl = freshLibrary();
    auto* domain = new CPGLDomain(gl.get(), 1, u"loop");
    auto* loop = new CPGLComplexLineStyle(gl.get(), 7, u"loop", u"", 10);
    // The element names the id of the style that holds it. The style must be in a domain of the
    // library, or the lookup would fail before any cycle could be noticed.
    loop->addElement(nullptr, 0).id = 7;
    base::ignoreResult(domain->cache().addObject(loop), "setup: the checks that follow see what it did");
    base::ignoreResult(gl->addDomain(domain), "setup: the checks that follow see what it did");
    Canvas canvas;
    EXPECT_EQ(loop->create(&canvas.dc), kErrGLCyclicReference);
    const Point line[2] = {{0, 0}, {10, 10}};
    // Drawing detects the cycle too, even though create() has already failed.
    EXPECT_EQ(loop->drawPolyline(&canvas.dc, line, 2, true, false, 0, false), kErrGLCyclicReference);
    CPGLComplexLineStyle missing(gl.get(), 8, u"m", u"", 10);
    // No domain holds 4242, so creation reports the failed lookup and the element's object stays
    // null.
    missing.addElement(nullptr, 0).id = 4242;
    EXPECT_EQ(missing.create(&canvas.dc), kErrGLNotFound);
    EXPECT_EQ(missing.elementObjectAt(0), nullptr);
}

}  // namespace
}  // namespace styling
