// Symbols and labels: anchoring, snapping, colour keys and rendered boxes.

#include "canvas.h"
#include "platform/gfx/image_file.h"
#include "styling/gl_label.h"
#include "styling/gl_symbol.h"
#include "styling/gl_xml.h"
#include "support/test_data.h"
#include "wmf_builder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace styling {
namespace {

using platform::Point;
using platform::Rect;
using testing::Canvas;
using testing::freshLibrary;
using testing::kBlack;
using testing::kWhite;

// Positions 1 to 9 run row by row over the box, from top left to bottom right. The corner is the
// target minus none, half or all of the width and height: position 6 is the right end of the
// middle row, so 100 - 20 = 80 and 100 - 10 / 2 = 95. Positions outside that range, here 0 and 12,
// act like the top left.
TEST(Symbols, TheAnchorNamesThePointOfTheBoxOnTheTarget) {
    struct Case {
        std::int32_t position;
        Point corner;
    };
    const Case cases[] = {{0, {100, 100}}, {1, {100, 100}}, {2, {90, 100}},  {3, {80, 100}},
                          {4, {100, 95}},  {5, {90, 95}},   {6, {80, 95}},   {7, {100, 90}},
                          {8, {90, 90}},   {9, {80, 90}},   {12, {100, 100}}};
    for (const Case& c : cases) EXPECT_EQ(anchorPoint(100, 100, 20, 10, c.position), c.corner) << c.position;
    // 21 / 2 = 10 and 11 / 2 = 5 in integer arithmetic, so a box of odd size lies one pixel
    // further to the right and below.
    EXPECT_EQ(anchorPoint(0, 0, 21, 11, GL_POS_CENTER), (Point{-10, -5})) << "halves truncate toward zero";
    Rect r;
    EXPECT_EQ(getAnchoredRect({50, 50}, {20, 10}, GL_POS_CENTER, r), base::S_OK);
    EXPECT_EQ(r, (Rect{40, 45, 60, 55}));
    r = {1, 2, 3, 4};
    // Unlike anchorPoint, this function refuses positions outside 1 to 9 and leaves the output
    // alone.
    EXPECT_EQ(getAnchoredRect({50, 50}, {20, 10}, 0, r), base::E_FAIL);
    EXPECT_EQ(getAnchoredRect({50, 50}, {20, 10}, 10, r), base::E_FAIL);
    EXPECT_EQ(r, (Rect{1, 2, 3, 4})) << "the rectangle is untouched";
}

// The first argument is the size of the picture, the second the size asked for. A difference of 5
// (37 - 32) still gives the picture's own size; from 6 on the size asked for is used and the
// picture is stretched.
TEST(Symbols, BitmapsWithinFivePixelsOfTheirSizeAreNotStretched) {
    EXPECT_EQ(snapSize(32, 34), 32);
    EXPECT_EQ(snapSize(32, 37), 32);
    EXPECT_EQ(snapSize(32, 38), 38);
    EXPECT_EQ(snapSize(32, 40), 40);
}

// A temporary symbol folder with pictures whose colours show what was drawn: magenta is the key
// colour and should vanish, blue should stay.
struct PictureFolder {
    testsupport::TempFolder folder;
    std::u16string path() const { return testing::programPath(folder.path()); }
    // A picture of magenta with a blue square of side `inner` in its middle.
    void write(const char* name, int side, int inner) {
        auto picture = platform::Bitmap::make(side, side);
        picture->fill(platform::kKeyMagenta);
        // For side 20 and inner 10 the square covers pixels 5 to 14. With inner equal to side the
        // picture has no magenta left.
        const int from = (side - inner) / 2;
        for (int y = from; y < from + inner; ++y)
            for (int x = from; x < from + inner; ++x) picture->setPixel(x, y, platform::rgb(0, 0, 255));
        std::vector<std::uint8_t> bytes;
        platform::encodeBmp(*picture, 24, bytes);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a symbol opens it.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST(Symbols, ARasterSymbolDrawsColourKeyedAtItsAnchor) {
    auto gl = freshLibrary();
    PictureFolder pictures;
    pictures.write("poi.bmp", 20, 10);
    gl->setSymbolFolder(pictures.path().c_str());
    Canvas canvas;
    CPGLSymbol symbol(gl.get(), 5, u"poi", u"", kColorNone);
    symbol.setFileName(u"poi.bmp");
    ASSERT_EQ(symbol.create(&canvas.dc), base::S_OK);
    // A second create does not rebuild the symbol but reports that it exists.
    EXPECT_EQ(symbol.create(&canvas.dc), kGLAlreadyCreated);
    EXPECT_TRUE(symbol.getUseTransparent()) << "a created bitmap symbol always draws colour-keyed";
    EXPECT_EQ(symbol.getPixelSize(&canvas.dc), (platform::Size{20, 20})) << "the size comes from the picture";
    Rect drawn;
    ASSERT_EQ(symbol.draw(&canvas.dc, 32, 32, GL_POS_CENTER, false, false, &drawn), base::S_OK);
    // A box of 20 by 20 centred on (32, 32) starts at 32 - 10 = 22 and ends at 42.
    EXPECT_EQ(drawn, (Rect{22, 22, 42, 42}));
    EXPECT_EQ(canvas.at(32, 32), platform::rgb(0, 0, 255));
    // Canvas pixel (24, 24) is picture pixel (2, 2), which lies in the magenta border.
    EXPECT_EQ(canvas.at(24, 24), kWhite) << "the key colour leaves the background";
    base::ignoreResult(symbol.release(), "setup: the checks that follow see what it did");
    EXPECT_FALSE(symbol.getHandle());
    CPGLSymbol nameless(gl.get(), 6, u"x", u"", kColorNone);
    // A symbol without a file name has nothing to load, so create fails.
    EXPECT_EQ(nameless.create(&canvas.dc), base::E_FAIL);
}

TEST(Symbols, ANominalSizeFarFromThePictureStretchesIt) {
    auto gl = freshLibrary();
    PictureFolder pictures;
    pictures.write("dot.bmp", 10, 10);
    gl->setSymbolFolder(pictures.path().c_str());
    Canvas canvas;
    CPGLSymbol symbol(gl.get(), 5, u"dot", u"", kColorNone);
    symbol.setFileName(u"dot.bmp");
    // Symbol sizes are kept in HIMETRIC units, hence the conversion. 30 pixels against a picture
    // of 10 is well beyond the tolerance of 5, so the picture is stretched.
    symbol.setSize({canvas.dc.pixelsToHimetric(30), canvas.dc.pixelsToHimetric(30)});
    base::ignoreResult(symbol.create(&canvas.dc), "setup: the checks that follow see what it did");
    base::ignoreResult(symbol.draw(&canvas.dc, 0, 0, GL_POS_TL, false, false),
                       "setup: the checks that follow see what it did");
    // Row 15 lies below the 10 rows of the unscaled picture, so without stretching the count would
    // be 0.
    EXPECT_EQ(canvas.countRow(15, 0, 64, platform::rgb(0, 0, 255)), 30);
}

TEST(Symbols, ASelectedSymbolGetsAHalfTransparentYellowFrame) {
    auto gl = freshLibrary();
    PictureFolder pictures;
    pictures.write("poi.bmp", 20, 20);
    gl->setSymbolFolder(pictures.path().c_str());
    // On black, half of yellow (255, 255, 0) reads directly as about (128, 128, 0); the tolerance
    // of 3 leaves room for rounding in the blend.
    Canvas canvas(64, 64, platform::rgb(0, 0, 0));
    CPGLSymbol symbol(gl.get(), 5, u"poi", u"", kColorNone);
    symbol.setFileName(u"poi.bmp");
    base::ignoreResult(symbol.create(&canvas.dc), "setup: the checks that follow see what it did");
    base::ignoreResult(symbol.draw(&canvas.dc, 32, 32, GL_POS_CENTER, true, false),
                       "setup: the checks that follow see what it did");
    // The box is 22..42; the frame runs 1 mm / 2 = 2 px outside it, 5 px wide.
    const platform::Color frame = canvas.at(20, 32);
    EXPECT_NEAR(platform::redOf(frame), 128, 3);
    EXPECT_NEAR(platform::greenOf(frame), 128, 3);
    EXPECT_EQ(platform::blueOf(frame), 0u);
    // This pixel is 12 px left of the box, beyond the frame, and must keep the background.
    EXPECT_EQ(canvas.at(10, 32), platform::rgb(0, 0, 0));
}

TEST(Symbols, VectorElementsStayMetafileSymbolsWhateverTheFileSays) {
    auto gl = freshLibrary();
    std::unique_ptr<base::CPXMLTag> parent(glxml::makeTag(u"symbols"));
    CPGLSymbolVector v(gl.get(), 9, u"v", u"", 10);
    v.setFileName(u"flag.wmf");
    // Asks for a raster symbol before writing, yet the object read back is still a scalable
    // metafile: the class decides, not the flag.
    v.setRaster(true);
    v.writeXML(parent.get());
    CPGLSymbolVector back(gl.get(), parent->getFirstChild());
    EXPECT_FALSE(back.isRaster());
    EXPECT_TRUE(back.isScalable());
    EXPECT_EQ(back.getGLClass(), GL_CLASS_SVECTOR);
    EXPECT_EQ(std::u16string(back.getFileName()), u"flag.wmf");
    // "fileName" may carry its name in an attribute of either name.
    std::unique_ptr<base::CPXMLTag> element(glxml::makeTag(u"symbol", {{u"name", u"s"}}));
    glxml::appendTag(element.get(), u"attributes");
    base::CPXMLTag* features = glxml::appendTag(element.get(), u"features");
    // Here the name is in a "fileName" value below the features tag and not in an attribute of the
    // symbol itself.
    glxml::appendValue(features, u"fileName", u"by_value.bmp");
    EXPECT_EQ(std::u16string(CPGLSymbol(gl.get(), element.get()).getFileName()), u"by_value.bmp");
}

TEST(Symbols, AVectorSymbolScalesItsMetafileToItsSize) {
    auto gl = freshLibrary();
    testsupport::TempFolder folder;
    {
        testing::WmfBuilder picture;
        // The rectangle fills the left half of a 100 by 100 window, so one sample in each half
        // tells whether the scaling and the position are right.
        picture.windowExt(100, 100).solidBrush(0, 160, 0).select(0).rectangle(0, 0, 50, 100);
        const auto bytes = picture.build(true, 100, 100);
        std::ofstream(folder / "half.wmf", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    gl->setSymbolFolder(testing::programPath(folder.path()).c_str());
    CPGLSymbolVector symbol(gl.get(), 5, u"half", u"", 10);
    symbol.setFileName(u"half.wmf");
    EXPECT_EQ(symbol.create(nullptr), base::E_FAIL) << "a vector symbol needs a size";
    // HIMETRIC units are hundredths of a millimetre: 530 / 2540 * 96 is about 20 at 96 dots per
    // inch.
    symbol.setSize({530, 530});  // 20 px
    Canvas keyed, played;
    ASSERT_EQ(symbol.create(&keyed.dc), base::S_OK);
    // Through the keyed bitmap: the left half green, the right half the key colour, so the background.
    base::ignoreResult(symbol.drawKeyed(&keyed.dc, 10, 10), "setup: the checks that follow see what it did");
    // The box covers 10 to 29, so green reaches x = 19: 14 is in the painted half and 26 in the
    // empty one.
    EXPECT_EQ(keyed.at(14, 20), platform::rgb(0, 160, 0));
    EXPECT_EQ(keyed.at(26, 20), kWhite);
    // Played straight into the box of its anchor.
    Rect box;
    base::ignoreResult(symbol.drawTransparent(&played.dc, 32, 32, GL_POS_BR, false, false, &box),
                       "setup: the checks that follow see what it did");
    // The bottom right anchor puts the box at 32 - 20 = 12. Its green half ends at x = 21, between
    // the samples at 15 and 28.
    EXPECT_EQ(box, (Rect{12, 12, 32, 32}));
    EXPECT_EQ(played.at(15, 20), platform::rgb(0, 160, 0));
    EXPECT_EQ(played.at(28, 20), kWhite);
}

TEST(Labels, TheAnchorOfADrawnLabelPlacesItsBox) {
    auto gl = freshLibrary();
    CPGLSymbolLabel label(gl.get(), 1, u"l", u"", 10);
    Canvas canvas(160, 60, platform::rgb(0, 0, 200));
    ASSERT_EQ(label.createF(&canvas.dc, u"Ko\u0142o"), base::S_OK);
    // The size of a label follows from its text and font, so the expected corners are worked out
    // from the measured box and not written as fixed numbers. The halves truncate just as in
    // anchorPoint.
    const platform::Size box = label.original().pixelSize();
    struct Case {
        std::int32_t position;
        Point corner;
    };
    const Case cases[] = {{GL_POS_TL, {80, 30}},
                          {GL_POS_CENTER, {80 - box.cx / 2, 30 - box.cy / 2}},
                          {GL_POS_BR, {80 - box.cx, 30 - box.cy}}};
    for (const Case& c : cases) {
        Rect drawn;
        base::ignoreResult(label.draw(&canvas.dc, 80, 30, c.position, false, false, &drawn),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ((Point{drawn.left, drawn.top}), c.corner) << c.position;
        EXPECT_EQ(drawn.right - drawn.left, box.cx);
    }
}

TEST(Labels, TheDefaultLabelIsAYellowRoundedBoxWithTransparentCorners) {
    auto gl = freshLibrary();
    Canvas canvas(160, 60, platform::rgb(0, 0, 200));
    CPGLObject* object = nullptr;
    ASSERT_EQ(gl->getObject(kIdDefLabel, object), base::S_OK);
    auto* label = dynamic_cast<CPGLSymbolLabel*>(object);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->createF(&canvas.dc, u"%s", u"Kraków"), base::S_OK);
    // The same text again keeps the label that is there; only a different text, as in the last
    // check of this test, builds a new one.
    EXPECT_EQ(label->createF(&canvas.dc, u"%s", u"Kraków"), kGLAlreadyCreated);
    const platform::Size box = label->original().pixelSize();
    // The checks below sample the frame, the fill and the text separately, which needs a box of
    // some width.
    ASSERT_GT(box.cx, 20);
    Rect drawn;
    base::ignoreResult(label->draw(&canvas.dc, 80, 30, GL_POS_CENTER, false, false, &drawn),
                       "setup: the checks that follow see what it did");
    // An odd width loses half a pixel in the integer division, hence the tolerance of 1.
    EXPECT_NEAR((drawn.left + drawn.right) / 2, 80, 1);
    EXPECT_EQ(canvas.at(drawn.left, drawn.top), platform::rgb(0, 0, 200)) << "a rounded corner is transparent";
    EXPECT_EQ(canvas.at(drawn.left, (drawn.top + drawn.bottom) / 2), kBlack) << "the frame";
    EXPECT_EQ(canvas.at(drawn.left + 1, (drawn.top + drawn.bottom) / 2), platform::rgb(255, 255, 0));
    EXPECT_EQ(canvas.at((drawn.left + drawn.right) / 2, drawn.top), kBlack) << "the frame";
    int text = 0;
    // The loop stays inside the frame, which is black and would be counted as text. It must not
    // leave the box either, because the blue canvas also has red and green below 100.
    for (int x = drawn.left + 2; x < drawn.right - 2; ++x) {
        const platform::Color p = canvas.at(x, 30);
        text += platform::redOf(p) < 100 && platform::greenOf(p) < 100;
    }
    EXPECT_GT(text, 0) << "black text in the middle";
    ASSERT_EQ(label->createF(&canvas.dc, u"%s", u"Gda\u0144sk"), base::S_OK) << "a new text rebuilds";
}

TEST(Labels, AMissingBackgroundFallsBackToTheDefaultPattern) {
    auto gl = freshLibrary();
    Canvas canvas(160, 60, platform::rgb(0, 0, 200));
    CPGLSymbolLabel label(gl.get(), 1, u"l", u"", 10);
    // The library has no object with this id, and createF still succeeds.
    label.setBkId(4711);
    ASSERT_EQ(label.createF(&canvas.dc, u"Opole"), base::S_OK);
    Rect drawn;
    base::ignoreResult(label.draw(&canvas.dc, 80, 30, GL_POS_CENTER, false, false, &drawn),
                       "setup: the checks that follow see what it did");
    // The default pattern is colour 69, light goldenrod yellow.
    EXPECT_EQ(canvas.at(drawn.left + 1, (drawn.top + drawn.bottom) / 2), testing::tableColour(69));
}

// Not everything set before writing comes back: the radius, the background colour and the flag for
// using it do, while the position returns to the centre although top left was set.
TEST(Labels, ALabelReadFromTheFileKeepsTheLabelDefaults) {
    auto gl = freshLibrary();
    CPGLSymbolLabel original(gl.get(), 3, u"city", u"", 10);
    original.setPosition(GL_POS_TL);
    original.setRadius(90);
    original.setColorBk(paletteRgb(1, 2, 3));
    original.setUseBkColor(false);
    std::unique_ptr<base::CPXMLTag> parent(glxml::makeTag(u"symbols"));
    original.writeXML(parent.get());
    CPGLSymbolLabel back(gl.get(), parent->getFirstChild());
    EXPECT_EQ(back.getPosition(), GL_POS_CENTER);
    EXPECT_EQ(back.getRadius(), 90);
    EXPECT_EQ(back.getColorBk(), paletteRgb(1, 2, 3));
    EXPECT_FALSE(back.getUseBkColor());
    // No size was set, and none is made up on reading; the box of a label comes from its text.
    EXPECT_EQ(back.getSize(), (platform::Size{0, 0}));
}

}  // namespace
}  // namespace styling
