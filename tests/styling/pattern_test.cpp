// Area patterns: fills probed at points, hatch periods and the brush origin.

#include "canvas.h"
#include "styling/gl_pattern.h"
#include "styling/gl_xml.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using platform::Point;
using testing::Canvas;
using testing::freshLibrary;
using testing::kWhite;
using testing::tableColour;

// This is an index into the colour table, not a colour value. Expected pixels are looked up with
// tableColour().
constexpr std::uint16_t kGreen = 54;
// The edges lie at 8 and 56, which leaves a margin where a probe can show that nothing spills out.
const Point kSquare[4] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}};

TEST(Patterns, ASolidAreaFillsInItsOwnColourUpToItsEdges) {
    auto gl = freshLibrary();
    Canvas canvas;
    CPGLPattern area(gl.get(), 1, u"a", u"", kGreen);
    ASSERT_EQ(area.create(&canvas.dc), base::S_OK);
    // A second create() on a pattern that holds its brush is refused with a code of its own. The
    // hatch test below calls release() first for this reason.
    EXPECT_EQ(area.create(&canvas.dc), kGLAlreadyCreated);
    ASSERT_EQ(area.drawPolygon(&canvas.dc, kSquare, 4, true), base::S_OK);
    EXPECT_EQ(canvas.at(30, 30), tableColour(kGreen));
    EXPECT_EQ(canvas.at(8, 30), tableColour(kGreen)) << "the outline is the fill's own colour";
    EXPECT_EQ(canvas.at(4, 30), kWhite);
}

TEST(Patterns, HatchesRepeatEveryEightPixelsAndFollowTheBrushOrigin) {
    auto gl = freshLibrary();
    CPGLPattern hatch(gl.get(), 1, u"h", u"", kGreen);
    hatch.setBrushStyle(BS_HATCHED);
    hatch.setHatchStyle(platform::HS_VERTICAL);
    // Draws the square with the given origin and returns the columns where row 30 shows the
    // pattern's colour. The origin is set before the brush is made, and release() comes before
    // create() because an existing brush would make create() refuse. The first release() finds
    // nothing to free, and its result is ignored.
    const auto columns = [&](Point origin) {
        Canvas canvas;
        patternBrushOrigin() = origin;
        base::ignoreResult(hatch.release(), "setup: the checks that follow see what it did");
        base::ignoreResult(hatch.create(&canvas.dc), "setup: the checks that follow see what it did");
        base::ignoreResult(hatch.drawPolygon(&canvas.dc, kSquare, 4, true),
                           "setup: the checks that follow see what it did");
        std::vector<int> lines;
        // The scan stays inside the outline at 8 and 56, which has the same colour and would
        // otherwise count as a hatch line.
        for (int x = 10; x < 54; ++x)
            if (canvas.at(x, 30) == tableColour(kGreen)) lines.push_back(x);
        return lines;
    };
    // The scan covers 44 columns, so a period of 8 gives at least five lines.
    const auto at0 = columns({0, 0});
    ASSERT_GE(at0.size(), 5u);
    for (std::size_t i = 1; i < at0.size(); ++i) EXPECT_EQ(at0[i] - at0[i - 1], 8);
    const auto at3 = columns({3, 0});
    ASSERT_FALSE(at3.empty());
    // The first line seen may belong to another period. If the lines started at 15 with origin 0,
    // a shift of 3 would make the first one 10, and (10 - 15 + 8) % 8 is still 3. Adding 8 keeps
    // the left side of the remainder positive.
    EXPECT_EQ((at3[0] - at0[0] + 8) % 8, 3) << "a scrolled map moves its hatch with it";
    // The origin is shared by all patterns through a reference, so it is put back for the tests
    // that run later.
    patternBrushOrigin() = {0, 0};
}

TEST(Patterns, HatchStyleMinusOneAndUnknownBrushStylesFail) {
    auto gl = freshLibrary();
    Canvas canvas;
    CPGLPattern hatch(gl.get(), 1, u"h", u"", kGreen);
    // Hatched, but with no hatch style chosen: the pattern keeps its initial style, which create()
    // refuses.
    hatch.setBrushStyle(BS_HATCHED);
    EXPECT_EQ(hatch.create(&canvas.dc), base::E_FAIL);
    CPGLPattern odd(gl.get(), 2, u"o", u"", kGreen);
    // A brush style that create() has no case for gets a different code from a bad hatch.
    odd.setBrushStyle(7);
    EXPECT_EQ(odd.create(&canvas.dc), base::E_UNEXPECTED);
}

TEST(Patterns, AMissingPatternBitmapFallsBackToTheSolidColour) {
    auto gl = freshLibrary();
    // The folder does not exist, so the bitmap cannot be found. create() still succeeds, and the
    // area is drawn in its plain colour instead of being left out.
    gl->setSymbolFolder(u"C:\\no\\such\\folder\\");
    Canvas canvas;
    CPGLPattern tiles(gl.get(), 1, u"t", u"", kGreen);
    tiles.setBrushStyle(BS_PATTERN);
    tiles.setPatternFile(u"missing.bmp");
    ASSERT_EQ(tiles.create(&canvas.dc), base::S_OK);
    base::ignoreResult(tiles.drawPolygon(&canvas.dc, kSquare, 4, true),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(canvas.at(30, 30), tableColour(kGreen));
}

TEST(Patterns, ATransparentAreaBlendsAndOneReadWithoutAlphaIsInvisible) {
    auto gl = freshLibrary();
    // On black, the blended value can be read off directly: white at alpha 128 gives 255 * 128 /
    // 255 = 128. The tolerance of 2 leaves room for rounding.
    Canvas canvas(64, 64, platform::rgb(0, 0, 0));
    CPGLPatternTransparent glass(gl.get(), 1, u"g", u"", 139);  // white
    glass.setAlpha(128);
    ASSERT_EQ(glass.create(&canvas.dc), base::S_OK);
    EXPECT_EQ(glass.create(&canvas.dc), base::S_OK) << "no brush: the colour is resolved again";
    base::ignoreResult(glass.drawPolygon(&canvas.dc, kSquare, 4, true),
                       "setup: the checks that follow see what it did");
    EXPECT_NEAR(platform::redOf(canvas.at(30, 30)), 128, 2);
    EXPECT_EQ(canvas.at(2, 2), platform::rgb(0, 0, 0));

    std::unique_ptr<base::CPXMLTag> parent(glxml::makeTag(u"areas"));
    // writeXML() appends the element to the parent it is given, and the tree keeps it. The copy
    // reads that same element back through the constructor.
    glass.writeXML(parent.get());
    base::CPXMLTag* element = parent->getFirstChild();
    CPGLPatternTransparent copy(gl.get(), element);
    EXPECT_EQ(copy.getAlpha(), 128) << "written and read back";
    // The same element without its alpha child.
    std::unique_ptr<base::CPXMLTag> bare(glxml::makeTag(u"transpArea", {{u"name", u"bare"}}));
    // A missing alpha child is read as 0, so such an area is invisible rather than opaque.
    CPGLPatternTransparent invisible(gl.get(), bare.get());
    EXPECT_EQ(invisible.getAlpha(), 0);
}

TEST(Patterns, RingsOfATransparentPolyPolygonFollowOneAnother) {
    auto gl = freshLibrary();
    Canvas canvas(64, 64, platform::rgb(0, 0, 0));
    CPGLPatternTransparent glass(gl.get(), 1, u"g", u"", 139);
    base::ignoreResult(glass.create(&canvas.dc), "setup: the checks that follow see what it did");
    // The points of all rings lie in one flat array and the counts divide it: the rings start at
    // 0, 4 and 9. Their lengths differ so that a wrong step from one ring to the next would
    // distort the later ones. Pixel (16, 7) lies between the first two rings and would be painted
    // if they were joined.
    const Point rings[] = {{2, 2},   {12, 2},  {12, 12}, {2, 12},                        // 4 points
                           {20, 2},  {30, 2},  {30, 12}, {25, 14}, {20, 12},             // 5 points
                           {40, 40}, {50, 40}, {55, 45}, {50, 50}, {40, 50}, {38, 45}};  // 6 points
    const std::int32_t counts[3] = {4, 5, 6};
    base::ignoreResult(glass.drawPolyPolygon(&canvas.dc, rings, counts, 3, true, nullptr),
                       "setup: the checks that follow see what it did");
    // No alpha was set, and pure white over black shows that a newly made transparent area is
    // opaque.
    EXPECT_EQ(canvas.at(7, 7), platform::rgb(255, 255, 255));
    EXPECT_EQ(canvas.at(25, 7), platform::rgb(255, 255, 255));
    EXPECT_EQ(canvas.at(46, 45), platform::rgb(255, 255, 255));
    EXPECT_EQ(canvas.at(16, 7), platform::rgb(0, 0, 0));
}

TEST(Patterns, SmoothAreasBlendTheirSlantedEdges) {
    auto gl = freshLibrary();
    Canvas canvas;
    // Made without arguments, so the library and the colour index have to be set before create()
    // can look up the colour.
    CPGLPatternWithAntialiasing smooth;
    smooth.setLibrary(gl.get());
    smooth.setColorIndex(10);  // black
    ASSERT_EQ(smooth.create(&canvas.dc), base::S_OK);
    // The long side runs from (4, 4) to (60, 60) along x = y. Pixel (10, 50) is below it and
    // black, (50, 10) above it and white.
    const Point triangle[3] = {{4, 60}, {60, 60}, {4, 4}};
    base::ignoreResult(smooth.drawPolygon(&canvas.dc, triangle, 3, true),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(canvas.at(10, 50), testing::kBlack);
    EXPECT_EQ(canvas.at(50, 10), kWhite);
    int between = 0;
    // Row 32 crosses the slanted side near x = 32. Hard edges would give just black and white
    // there, so a single grey between 20 and 235 is enough proof.
    for (int x = 0; x < 64; ++x) {
        const unsigned r = platform::redOf(canvas.at(x, 32));
        between += r > 20 && r < 235;
    }
    EXPECT_GE(between, 1) << "the diagonal edge is smoothed";
}

TEST(Patterns, StoredFormsKeepFileHatchAndBrushStyle) {
    auto gl = freshLibrary();
    CPGLPattern p(gl.get(), 5, u"fields", u"farmland", kGreen);
    p.setBrushStyle(BS_HATCHED);
    p.setHatchStyle(platform::HS_CROSS);
    p.setPatternFile(u"fields.bmp");
    std::unique_ptr<base::CPXMLTag> parent(glxml::makeTag(u"areas"));
    p.writeXML(parent.get());
    CPGLPattern back(gl.get(), parent->getFirstChild());
    EXPECT_EQ(back.getId(), 5);
    EXPECT_EQ(back.getHatchStyle(), platform::HS_CROSS);
    EXPECT_EQ(back.getBrushStyle(), BS_HATCHED);
    EXPECT_EQ(std::u16string(back.getPatternFile()), u"fields.bmp");
    EXPECT_EQ(std::u16string(back.getName()), u"fields");
    EXPECT_EQ(back.getColorIndex(), kGreen);
    CPGLPattern none(gl.get(), 6, u"n", u"", kGreen);
    std::unique_ptr<base::CPXMLTag> second(glxml::makeTag(u"areas"));
    none.writeXML(second.get());
    // A pattern without a file has to come back with a null pointer, so code that reads the file
    // name must allow for null.
    EXPECT_EQ(CPGLPattern(gl.get(), second->getFirstChild()).getPatternFile(), nullptr);
}

}  // namespace
}  // namespace styling
