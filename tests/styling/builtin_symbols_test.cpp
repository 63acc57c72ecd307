// The built-in objects and the symbols drawn in code.

#include "canvas.h"
#include "styling/gl_builtin_symbols.h"
#include "styling/gl_predefined.h"
#include "support/test_data.h"
#include "wmf_builder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace styling {
namespace {

using platform::Point;
using testing::Canvas;
using testing::freshLibrary;
using testing::kBlack;
using testing::kWhite;

// Draws the library's predefined objects on small canvases and compares single pixels with the
// expected colours. Each test takes a fresh library, fetches an object by its fixed id and casts
// it to the class it needs. Settings such as a variant or a symbol folder are made before create,
// which builds the picture that draw then places. The canvas backgrounds are colours the symbols
// do not use, so a pixel that was left alone can be told from a drawn one.
template <class T>
T* builtIn(CPGL* gl, std::int32_t id) {
    CPGLObject* o = nullptr;
    base::ignoreResult(gl->getObject(id, o), "setup: the checks that follow see what it did");
    // Null when the id gives no object or one of another class, so a test can assert on the
    // pointer before using it.
    return dynamic_cast<T*>(o);
}

TEST(BuiltInSymbols, RotationTruncatesEachTerm) {
    struct Case {
        std::int32_t angle;
        Point out;
    };
    // Angles are in tenths of a degree. At 450 each coordinate is 7.07, cut to 7; at 900 and 1800
    // the results are 9 and -9 rather than 10 and -10, so both signs are cut towards zero.
    const Case cases[] = {{0, {10, 0}}, {900, {0, 9}}, {1800, {-9, 0}}, {450, {7, 7}}, {-900, {0, -9}}};
    for (const Case& c : cases) {
        Point out;
        rotatePoint({10, 0}, {0, 0}, c.angle, out);
        EXPECT_EQ(out, c.out) << c.angle;
    }
}

TEST(BuiltInSymbols, TheDefaultSymbolIsAWhiteCircleOnATransparentSquare) {
    auto gl = freshLibrary();
    Canvas canvas(20, 20, platform::rgb(0, 0, 200));
    auto* symbol = builtIn<CPGLSymbol>(gl.get(), kIdDefSymbol);
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->create(&canvas.dc), base::S_OK);
    // The object remembers that it was built; a second create reports this with its own code
    // instead of building again.
    EXPECT_EQ(symbol->create(&canvas.dc), kGLAlreadyCreated);
    EXPECT_EQ(symbol->original().pixelSize(), (platform::Size{6, 6}));
    base::ignoreResult(symbol->draw(&canvas.dc, 10, 10, GL_POS_CENTER, false, false),
                       "setup: the checks that follow see what it did");
    // The 6 by 6 picture centred on (10, 10) starts at 10 - 3 = 7, so x = 7 is its left edge and
    // (7, 7) its corner.
    EXPECT_EQ(canvas.at(10, 10), kWhite);
    EXPECT_EQ(canvas.at(7, 10), kBlack) << "the outline";
    EXPECT_EQ(canvas.at(7, 7), platform::rgb(0, 0, 200)) << "a corner of the square shows the map";
}

TEST(BuiltInSymbols, TheGpsVariantsDrawTheirOwnPictures) {
    auto gl = freshLibrary();
    auto* gps = builtIn<CPGLSymbolDefaultGPS>(gl.get(), kIdDefSymbolGps);
    ASSERT_NE(gps, nullptr);
    const auto drawVariant = [&](std::uint16_t variant) {
        auto canvas = std::make_unique<Canvas>(60, 60, platform::rgb(0, 120, 0));
        // The index picks the picture, and setting it makes the symbol build anew: create succeeds
        // for every variant although the same object was already created for the one before.
        gps->setColorIndex(variant);
        EXPECT_EQ(gps->create(&canvas->dc), base::S_OK);
        EXPECT_EQ(gps->create(&canvas->dc), kGLAlreadyCreated);
        base::ignoreResult(gps->draw(&canvas->dc, 30, 30, GL_POS_CENTER, false, false),
                           "setup: the checks that follow see what it did");
        return canvas;
    };
    // The picture is 12 mm = 45 px; the arrow's tip is at the top, its halves below the centre.
    const auto plain = drawVariant(10);
    EXPECT_EQ(plain->at(32, 20), platform::rgb(130, 160, 220)) << "right half";
    EXPECT_EQ(plain->at(28, 20), platform::rgb(50, 100, 150)) << "left half";
    const auto grey = drawVariant(3);
    EXPECT_EQ(grey->at(32, 20), platform::rgb(192, 192, 192));
    const auto disc = drawVariant(2);
    EXPECT_EQ(disc->at(30, 30 - 4), platform::rgb(50, 100, 150)) << "a dark disc inside the ring";
    EXPECT_EQ(disc->at(32, 20), platform::rgb(0, 120, 0)) << "and no arrow";
    // Half of 45 px is about 22, so 19 px above the centre is still inside the picture, near its
    // rim, while 4 px above falls in the inner disc.
    EXPECT_EQ(disc->at(30, 30 - 19), platform::rgb(255, 105, 180)) << "the pink ring";
    EXPECT_EQ(gps->getColor(), CPGLColor::fromId(kColorBlack)->getColor()) << "the index does not change the colour";
}

TEST(BuiltInSymbols, TheRouteArrowDrawsStraightOnTheTarget) {
    auto gl = freshLibrary();
    Canvas canvas(60, 60, platform::rgb(0, 120, 0));
    auto* arrow = builtIn<CPGLSymbol>(gl.get(), kIdDefRouteArrow);
    ASSERT_NE(arrow, nullptr);
    // No create call comes first; this symbol draws on the target without one.
    base::ignoreResult(arrow->drawTransparent(&canvas.dc, 30, 30, GL_POS_CENTER, false, false),
                       "setup: the checks that follow see what it did");
    // A black disc of 3 mm radius (11 px) with a white triangle pointing right.
    EXPECT_EQ(canvas.at(30, 30 - 9), kBlack);
    EXPECT_EQ(canvas.at(30 + 2, 30), kWhite);
    EXPECT_EQ(canvas.at(30, 30 - 14), platform::rgb(0, 120, 0));
}

TEST(BuiltInSymbols, AFlagWithoutTextShowsSeventySevenWithAHalo) {
    auto gl = freshLibrary();
    testsupport::TempFolder folder;
    {
        testing::WmfBuilder flag;
        // The picture is red only in its right half and there only in the top 60 of 100 units,
        // which puts the cloth behind the upper part of the text box.
        flag.windowExt(100, 100).solidBrush(200, 0, 0).select(0).rectangle(50, 0, 100, 60);
        const auto bytes = flag.build(true, 100, 100);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before create loads it.
        std::ofstream(folder / "flag_begin.wmf", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    gl->setSymbolFolder(testing::programPath(folder.path()).c_str());
    auto* flag = builtIn<CPGLSymbolFlag>(gl.get(), kIdDefFlagBegin);
    ASSERT_NE(flag, nullptr);
    Canvas canvas(80, 80, platform::rgb(0, 0, 200));
    flag->setVariant(5);
    ASSERT_EQ(flag->create(&canvas.dc), base::S_OK) << "the picture loads from the symbol folder";
    base::ignoreResult(flag->drawTransparent(&canvas.dc, 40, 70, GL_POS_BOTTOM, false, false),
                       "setup: the checks that follow see what it did");
    // 9 × 8 mm = 34 × 30 px standing on the point; variant 5 draws like 3: the text box is the right half.
    int white = 0, black = 0;
    // Standing on (40, 70), the picture covers x from 23 to 57 and y from 40 to 70. The loop scans
    // the right half, and it counts pixels with low minimums so that the exact glyph shapes do not
    // matter.
    for (int y = 40; y < 70; ++y)
        for (int x = 40; x < 57; ++x) {
            white += canvas.at(x, y) == kWhite;
            black += canvas.at(x, y) == kBlack;
        }
    EXPECT_GT(white, 5) << "the halo";
    EXPECT_GT(black, 3) << "the text";
    // The cloth is 60 % of 30 px = 18 px high and ends near y = 58, so y = 45 is well inside it.
    EXPECT_EQ(canvas.at(50, 45), platform::rgb(200, 0, 0)) << "the flag cloth under the text box's top";
    // The drawn number is a fallback made while drawing; it is not stored as the flag's text.
    EXPECT_EQ(flag->getFlagText(), nullptr);
}

TEST(BuiltInSymbols, PredefinedFontsAndPatternsHaveTheirFixedSettings) {
    auto gl = freshLibrary();
    Canvas canvas;
    auto* street = builtIn<CPGLFont>(gl.get(), kIdDefFontStreet);
    ASSERT_NE(street, nullptr);
    // Changes the face on purpose before create, which has to put the fixed one back.
    street->getLogFont()->lfFaceName = u"Something Else";
    ASSERT_EQ(street->create(&canvas.dc), base::S_OK);
    EXPECT_EQ(street->getLogFont()->lfFaceName, u"Courier New") << "the fixed face wins";
    EXPECT_EQ(street->getLogFont()->lfWeight, 100);
    EXPECT_EQ(street->getBorderWidth(), 100);
    auto* legend = builtIn<CPGLFont>(gl.get(), kIdDefFontPrintLegend);
    legend->scaleHeight(150);
    // Scaling to 150 must leave the fixed height as it is.
    EXPECT_EQ(legend->getHeight(), 180) << "not scalable";
    auto* neighbourhood = builtIn<CPGLPatternTransparent>(gl.get(), kIdDefPatternNeighbourhood);
    EXPECT_EQ(neighbourhood->getAlpha(), 64);
    EXPECT_EQ(neighbourhood->getColorIndex(), 32);
    auto* city = builtIn<CPGLSymbolLabel>(gl.get(), kIdDefLabelCity);
    EXPECT_EQ(city->getFontId(), kIdDefFontLabelCity);
    EXPECT_EQ(city->getRadius(), 50);
    EXPECT_FALSE(city->getScalableFont());
    auto* red = builtIn<CPGLSymbolLabel>(gl.get(), kIdDefLabelRed);
    // Red sits in the low byte, as in a Windows COLORREF, and the 0x02 in the high byte marks a
    // palette-relative colour.
    EXPECT_EQ(red->getColorBk(), 0x020000FFu);
}

}  // namespace
}  // namespace styling
