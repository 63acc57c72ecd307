// Fonts: sizes, halos, frames and text along a path, probed in small bitmaps.

#include "canvas.h"
#include "styling/gl_font.h"
#include "styling/gl_xml.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

using platform::Point;
using platform::Rect;
using testing::Canvas;
using testing::freshLibrary;
using testing::kBlack;
using testing::kWhite;

// Sets a font up without creating it: a test that draws must call create() with its context first.
// Heights and border widths are in hundredths of a millimetre.
std::unique_ptr<CPGLFont> font(CPGL* gl, std::int32_t heightA, std::int32_t border = 0) {
    auto f = std::make_unique<CPGLFont>(gl, 1, u"f", u"", kColorBlack);
    f->getLogFont()->lfFaceName = u"Liberation Sans";
    f->setHeightA(heightA);
    f->setBorderWidth(border);
    return f;
}

// Darkness of a pixel: 0 white, 765 black.
int dark(platform::Color c) { return 765 - int(platform::redOf(c) + platform::greenOf(c) + platform::blueOf(c)); }

TEST(Fonts, TheSizeIsThePartOfTheEmAboveTheBaseline) {
    auto gl = freshLibrary();
    Canvas canvas;
    auto f = font(gl.get(), 250);
    ASSERT_EQ(f->create(&canvas.dc), base::S_OK);
    // A second create() on the same context makes nothing new and says so with a code of its own.
    EXPECT_EQ(f->create(&canvas.dc), kGLAlreadyCreated);
    // 250 / 100 mm is 7 points; the em is scaled so that ascent-to-baseline is that size at 96 dpi.
    const platform::TextMetrics m = f->getFont()->metrics();
    // A negative lfHeight gives the em height rather than the cell height, so the sign is turned
    // round. Taking the descent away leaves the part above the baseline, expected at 7 × 96 / 72 =
    // 9 pixels in whole numbers, with 2 pixels allowed for rounding.
    const int em = -f->getLogFont()->lfHeight;
    EXPECT_NEAR(em - m.descent, 7 * 96 / 72, 2);
    EXPECT_TRUE(f->isCreatedFor(&canvas.dc));
}

TEST(Fonts, ScalingAppliesOnlyToScalableFonts) {
    auto gl = freshLibrary();
    auto f = font(gl.get(), 200);
    // The factor is a percentage: 200 × 150 / 100 = 300. Once the font is not scalable, the same
    // call puts the height back to 200 instead of leaving the scaled 300.
    f->scaleHeight(150);
    EXPECT_EQ(f->getHeight(), 300);
    f->setScalable(false);
    f->scaleHeight(150);
    EXPECT_EQ(f->getHeight(), 200);
}

TEST(Fonts, AMissingFaceCannotBeCreatedAndAStandInIsUsedForKnownFaces) {
    auto gl = freshLibrary();
    Canvas canvas;
    auto missing = font(gl.get(), 250);
    missing->getLogFont()->lfFaceName = u"No Such Face 9";
    // An unknown face is an error and leaves the font without a handle, rather than being silently
    // replaced by some default face.
    EXPECT_EQ(missing->create(&canvas.dc), base::E_FAIL);
    EXPECT_FALSE(missing->getHandle());
    auto arial = font(gl.get(), 250);
    arial->getLogFont()->lfFaceName = u"Arial";
    EXPECT_EQ(arial->create(&canvas.dc), base::S_OK) << "the free metric-compatible face stands in";
}

TEST(Fonts, TextIsAnchoredAndHaloedInWhite) {
    auto gl = freshLibrary();
    // The background is blue so that white pixels can only come from the halo and black ones from
    // the glyphs.
    Canvas canvas(120, 60, platform::rgb(0, 0, 200));
    auto f = font(gl.get(), 500, 80);  // a 3 px halo
    ASSERT_EQ(f->create(&canvas.dc), base::S_OK);
    canvas.dc.setTextColor(kPaletteFlag);
    // In opaque mode the text cell would be filled with the background colour, and that fill could
    // be counted as halo.
    canvas.dc.setBkMode(platform::TRANSPARENT);
    Rect frame;
    ASSERT_EQ(f->drawText(&canvas.dc, 60, 30, GL_POS_CENTER, 0, true, u"HIH", false, &frame), base::S_OK);
    // The frame is the text box widened by 8 and 4 pixels; the text is centred on the point.
    EXPECT_NEAR((frame.left + frame.right) / 2, 60, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, 30, 1);
    // Only exact black and exact white are counted, so smoothed edge pixels fall in neither group.
    // The limits of 20 are therefore kept low.
    int black = 0, white = 0;
    for (int y = frame.top; y < frame.bottom; ++y)
        for (int x = frame.left; x < frame.right; ++x) {
            black += canvas.at(x, y) == kBlack;
            white += canvas.at(x, y) == kWhite;
        }
    EXPECT_GT(black, 20) << "the glyphs";
    EXPECT_GT(white, 20) << "the halo around them";
    EXPECT_EQ(canvas.at(2, 2), platform::rgb(0, 0, 200));
    // The font is created and the text valid, so the failure comes from the anchor position alone,
    // which has no default. The frame pointer may be null.
    EXPECT_EQ(f->drawText(&canvas.dc, 0, 0, 0, 0, true, u"x", false, nullptr), base::E_FAIL) << "position 0";
}

// The font is deliberately not created, so there is nothing from which a turned version could be
// made, and the call fails.
TEST(Fonts, DrawingAtANewAngleNeedsACreatedFont) {
    auto gl = freshLibrary();
    Canvas canvas;
    auto f = font(gl.get(), 250);
    EXPECT_EQ(f->drawText(&canvas.dc, 10, 10, GL_POS_TL, 450, true, u"x", false, nullptr), base::E_FAIL);
}

// The text holds letters above code 255, such as U+0141. Both fonts measure the same capitals, and
// equal widths show that the uppercase font leaves capitals as they are. The lower-case string is
// only checked to draw without an error.
TEST(Fonts, UppercaseFontsDrawCapitalsOfTheFirst255Characters) {
    auto gl = freshLibrary();
    Canvas canvas;
    auto upper = font(gl.get(), 250);
    upper->setUppercase(true);
    auto plain = font(gl.get(), 250);
    base::ignoreResult(upper->create(&canvas.dc), "setup: the checks that follow see what it did");
    base::ignoreResult(plain->create(&canvas.dc), "setup: the checks that follow see what it did");
    platform::Size a, b;
    base::ignoreResult(upper->measureText(&canvas.dc, u"\u0141\u00D3D\u0179", &a, nullptr, nullptr, nullptr),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(upper->drawText(&canvas.dc, 0, 0, GL_POS_TL, 0, true, u"\u0142\u00F3d\u017A", false, nullptr),
              base::S_OK);
    base::ignoreResult(plain->measureText(&canvas.dc, u"\u0141\u00D3D\u0179", &b, nullptr, nullptr, nullptr),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(a.cx, b.cx);
}

TEST(Fonts, PathsFitTextsOfTheirLengthLessTwoPixels) {
    const Point path[3] = {{0, 0}, {30, 40}, {60, 40}};  // lengths 50 and 30
    std::int32_t distances[3], length = 0;
    // The path is 50 + 30 = 80 pixels long and two are held back, so a text of 78 fits and one of
    // 79 does not. The length still reads 80 after the refused call.
    EXPECT_TRUE(measurePath(78, path, 3, &length, distances));
    EXPECT_FALSE(measurePath(79, path, 3, &length, distances));
    EXPECT_EQ(length, 80);
    EXPECT_EQ(distances[1], 50);
}

TEST(Fonts, TextAlongALineReadsLeftToRightWhicheverWayTheLineRuns) {
    auto gl = freshLibrary();
    auto f = font(gl.get(), 400);
    // Draws "L." along the line on a new canvas and returns the first column with black pixels,
    // together with the number of black pixels in it.
    const auto inkColumns = [&](Point from, Point to) {
        Canvas canvas(160, 40);
        base::ignoreResult(f->create(&canvas.dc), "setup: the checks that follow see what it did");
        canvas.dc.setTextColor(kPaletteFlag);
        canvas.dc.setBkMode(platform::TRANSPARENT);
        const Point line[2] = {from, to};
        EXPECT_EQ(f->drawTextOnPath(&canvas.dc, line, 2, GL_POS_BL, 0, u"L."), base::S_OK);
        // The leftmost ink column belongs to the stem of the L, which is tall; the dot is short.
        int first = -1, height = 0;
        // The search stops at the first inked column. If the text were reversed, the dot would
        // come first and the count would be small.
        for (int x = 0; x < 160 && first < 0; ++x) {
            const int n = canvas.countColumn(x, 0, 40, kBlack);
            if (n > 0) first = x, height = n;
        }
        return std::pair{first, height};
    };
    const auto forward = inkColumns({10, 30}, {150, 30});
    const auto backward = inkColumns({150, 30}, {10, 30});
    ASSERT_GE(forward.first, 0);
    ASSERT_GE(backward.first, 0);
    EXPECT_GT(forward.second, 4) << "the stem of the L comes first";
    EXPECT_GT(backward.second, 4) << "reversed text still starts with the L";
    // Both directions must also start at nearly the same place, not merely with the same letter.
    EXPECT_NEAR(forward.first, backward.first, 3);
    Canvas canvas(40, 40);
    // The line is 8 pixels long, far less than the text needs, so drawing fails rather than
    // running past the end.
    const Point tooShort[2] = {{0, 20}, {8, 20}};
    EXPECT_EQ(f->drawTextOnPath(&canvas.dc, tooShort, 2, GL_POS_BL, 0, u"Long name"), base::E_FAIL);
}

// A word is drawn in one piece: over a bend it runs straight along the chord, and where the line turns back
// within it the text is not drawn at all, rather than broken in two.
TEST(Fonts, AWordAlongABentLineStaysWholeOrIsLeftOut) {
    auto gl = freshLibrary();
    auto f = font(gl.get(), 400);
    const std::u16string word = u"Strumienstrumien";
    // Draws the word along the path and returns the height of the band of rows it touched, or 0 if
    // the canvas stayed white. Any pixel that is not white counts, so faint smoothed edges are
    // included.
    const auto inkRows = [&](const Point* path, std::int32_t count, HRESULT expected) {
        Canvas canvas(300, 160);
        base::ignoreResult(f->create(&canvas.dc), "setup: the checks that follow see what it did");
        canvas.dc.setTextColor(kPaletteFlag);
        canvas.dc.setBkMode(platform::TRANSPARENT);
        EXPECT_EQ(f->drawTextOnPath(&canvas.dc, path, count, GL_POS_BL, 0, word.c_str()), expected);
        int top = 160, bottom = -1;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 300; ++x)
                if (canvas.at(x, y) != kWhite) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom < 0 ? 0 : bottom - top + 1;
    };
    Canvas measure;
    base::ignoreResult(f->create(&measure.dc), "setup: the checks that follow see what it did");
    // The text extent depends on the selected font, so the font is selected for the measurement
    // and the previous one put back afterwards.
    auto old = measure.dc.selectObject(f->getFont());
    const int height = measure.dc.getTextExtent(word).cy;
    measure.dc.selectObject(old);

    // A V with its point in the middle of the word, 20 degrees down on each side: broken at the point, the word's
    // two halves would reach some 20 pixels lower there than its ends.
    const Point vee[3] = {{28, 56}, {150, 100}, {272, 56}};
    // Both ends of the V lie at y = 56, so the chord is level and a straight word needs about one
    // text height. The lower limit rules out a canvas with hardly any ink, and the upper one a
    // word that follows the bend.
    const int rows = inkRows(vee, 3, base::S_OK);
    EXPECT_GT(rows, height / 2) << "drawn";
    EXPECT_LE(rows, height + 3) << "as one straight word";

    // The line runs 130 pixels out and about 130 back, as long in total as the V on which the same
    // word was drawn. The failure therefore comes from the turn and not from a lack of length.
    const Point hairpin[3] = {{20, 50}, {150, 50}, {20, 58}};
    EXPECT_EQ(inkRows(hairpin, 3, base::E_FAIL), 0) << "nothing of a word that cannot follow the turn";
}

TEST(Fonts, StoredFormsKeepTheLogicalFontAndCutLongFaceNames) {
    auto gl = freshLibrary();
    auto f = font(gl.get(), 330, 40);
    f->setUppercase(true);
    f->getLogFont()->lfWeight = 700;
    f->getLogFont()->lfCharSet = 238;
    // writeXML adds the font as a child of the tag it is given, so the stored form is read back
    // through the parent's first child.
    std::unique_ptr<base::CPXMLTag> parent(glxml::makeTag(u"texts"));
    f->writeXML(parent.get());
    CPGLFont back(gl.get(), parent->getFirstChild());
    EXPECT_EQ(back.getHeightA(), 330);
    EXPECT_EQ(back.getHeight(), 330);
    EXPECT_EQ(back.getBorderWidth(), 40);
    EXPECT_TRUE(back.isUppercase());
    EXPECT_EQ(back.getLogFont()->lfWeight, 700);
    EXPECT_EQ(back.getLogFont()->lfCharSet, 238);
    EXPECT_EQ(back.getLogFont()->lfFaceName, u"Liberation Sans");
    // The class is not passed to the constructor that reads the stored form, yet the font must
    // still identify itself as one.
    EXPECT_EQ(back.getGLClass(), GL_CLASS_FONT);

    f->getLogFont()->lfFaceName = std::u16string(40, u'F');
    std::unique_ptr<base::CPXMLTag> longer(glxml::makeTag(u"texts"));
    f->writeXML(longer.get());
    // A logical font's face name has room for 32 characters including the terminator, so 40
    // letters come back as 31.
    EXPECT_EQ(CPGLFont(gl.get(), longer->getFirstChild()).getLogFont()->lfFaceName.size(), 31u);
}

// Black at alpha 128 over white leaves each channel about 127 below full. On the scale of dark(),
// where full black is 765, the darkest pixel is therefore expected near 3 × 127 = 381.
TEST(Fonts, ATransparentFontDrawsHalfStrength) {
    auto gl = freshLibrary();
    Canvas canvas(120, 60);
    CPGLFontTransparent f(gl.get(), 1, u"t", u"", kColorBlack);
    f.getLogFont()->lfFaceName = u"Liberation Sans";
    f.setHeightA(800);
    f.setAlpha(128);
    ASSERT_EQ(f.create(&canvas.dc), base::S_OK);
    EXPECT_EQ(f.create(&canvas.dc), kGLAlreadyCreated);
    base::ignoreResult(f.drawText(&canvas.dc, 10, 10, GL_POS_TL, 0, true, u"MW", false, nullptr),
                       "setup: the checks that follow see what it did");
    int darkest = 0;
    // The maximum over the whole canvas is taken because glyph edges are lighter; only pixels
    // fully inside a stroke reach the full blend.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) darkest = std::max(darkest, dark(canvas.at(x, y)));
    EXPECT_NEAR(darkest, 3 * 127, 12) << "no pixel is darker than half black";
    // Text along a path is not supported by this font type. The answer is the same even for a null
    // path with no points.
    EXPECT_EQ(f.drawTextOnPath(&canvas.dc, nullptr, 0, 0, 0, u"x"), base::E_NOTIMPL);
}

}  // namespace
}  // namespace styling
