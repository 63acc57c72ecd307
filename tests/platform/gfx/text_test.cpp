// Text lands where its extents say, turned, haloed and in Polish letters.

#include "platform/os/text.h"
#include "platform/gfx/device_context.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

namespace platform {
namespace {

// Draws one Polish string into memory bitmaps and checks it by looking at the pixels, not at a
// stored picture. A drawing test selects a bitmap and a font into a DeviceContext, asks that same
// context for extents and metrics, draws, and then compares the place of the pixels that are no
// longer paper with those numbers. The bitmap must be filled with the paper colour first, because
// ink is found by its difference from it. The last two tests draw nothing: they cover font
// creation with a substitute face and the adding and removing of font files.
constexpr char16_t kPolish[] = u"Łódź, ulica Żółkiewskiego";
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);

// The box starts inside out, with left and top at 1 << 20 and right and bottom at -1, so the first
// add() sets all four edges. With no ink it stays that way, so check count before relying on the
// edges. The edges are inclusive: ink in columns 5 to 9 gives left 5 and right 9.
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
    void add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++count;
    }
};

// The comparison is exact, so a pixel even slightly off the paper colour counts as ink. Pass the
// very colour the bitmap was filled with.
InkBox inkOf(const Bitmap& b, Color paper) {
    InkBox box;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != paper) box.add(x, y);
    return box;
}

// Escapement is in tenths of a degree, counterclockwise. Smoothing is off by default, so that
// glyph pixels have the plain text colour; the halo test needs this, as it finds letters by
// comparing with pure black.
FontRef polishFont(int escapement = 0, int quality = NONANTIALIASED_QUALITY) {
    LogFont d;
    // A negative height asks for the size of the characters themselves, 20 pixels here; a positive
    // one would mean the whole cell including internal leading.
    d.height = -20;
    d.weight = FW_BOLD;
    d.escapement = escapement;
    d.quality = static_cast<std::uint8_t>(quality);
    d.faceName = u"Liberation Sans";
    return createFontIndirect(d);
}

TEST(Text, InkLiesInsideTheExtentAtTheReferencePoint) {
    BitmapRef bitmap = Bitmap::make(400, 60);
    bitmap->fill(kWhite);
    DeviceContext dc;
    dc.selectObject(bitmap);
    const FontRef font = polishFont();
    ASSERT_TRUE(font);
    // The pixel bounds below depend on the shapes of this face, so a substituted font is reported
    // here before it shows up as odd distances.
    EXPECT_TRUE(font->isExactFace());
    dc.selectObject(font);
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(kBlack);
    const Size extent = dc.getTextExtent(kPolish);
    EXPECT_GT(extent.cx, 200);
    EXPECT_GE(extent.cy, 20);
    ASSERT_TRUE(dc.textOut(20, 10, kPolish));
    const InkBox ink = inkOf(*bitmap, kWhite);
    ASSERT_GT(ink.count, 200);
    EXPECT_GE(ink.left, 20);
    // The first letter may start up to 4 pixels after the reference point, and the last may end up
    // to 6 before the advance width, which leaves room for the blank margins of the glyphs.
    EXPECT_LE(ink.left, 24);
    EXPECT_LE(ink.right, 20 + extent.cx);
    EXPECT_GE(ink.right, 20 + extent.cx - 6);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + extent.cy);
    // The accents of Ł, ó and Ż reach above the plain letters' height.
    const TextMetrics m = dc.getTextMetrics();
    EXPECT_EQ(m.height, extent.cy);
    // The baseline is at y = 10 + ascent and y grows downwards, so this asks for ink more than 14
    // pixels above the baseline.
    EXPECT_LT(ink.top, 10 + m.ascent - 14);
}

// Computes the top left corner of the text cell from the alignment, extent and metrics, then
// expects all ink inside that cell. The three cases cover each horizontal and each vertical
// alignment once.
TEST(Text, AlignmentMovesTheTextAroundItsReferencePoint) {
    for (const std::uint32_t align : {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM}) {
        BitmapRef bitmap = Bitmap::make(400, 100);
        bitmap->fill(kWhite);
        DeviceContext dc;
        dc.selectObject(bitmap);
        dc.selectObject(polishFont());
        dc.setBkMode(TRANSPARENT);
        dc.setTextAlign(align);
        const Size extent = dc.getTextExtent(kPolish);
        const TextMetrics m = dc.getTextMetrics();
        dc.textOut(200, 50, kPolish);
        const InkBox ink = inkOf(*bitmap, kWhite);
        int left = 200, top = 50;
        // The flags share bits: TA_CENTER is 6 and TA_RIGHT is 2. A plain test for a shared bit
        // would take right-aligned text for centred, so the whole mask is compared, and centre is
        // tried before right.
        if ((align & TA_CENTER) == TA_CENTER)
            left -= extent.cx / 2;
        else if (align & TA_RIGHT)
            left -= extent.cx;
        // The same holds vertically, where TA_BASELINE is 24 and contains the 8 of TA_BOTTOM.
        if ((align & TA_BASELINE) == TA_BASELINE)
            top -= m.ascent;
        else if (align & TA_BOTTOM)
            top -= m.height;
        SCOPED_TRACE(align);
        EXPECT_GE(ink.left, left);
        EXPECT_LE(ink.right, left + extent.cx);
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + extent.cy);
    }
}

// Turns each inked pixel back into the text's own axes, so one set of bounds serves for all three
// angles.
TEST(Text, EscapementTurnsTheTextAboutItsReferencePoint) {
    // Every inked pixel lies in the text's cell turned about the baseline's start, and the
    // ink reaches along the whole advance width.
    for (const int escapement : {900, 300, -450}) {
        SCOPED_TRACE(escapement);
        BitmapRef bitmap = Bitmap::make(500, 500);
        bitmap->fill(kWhite);
        DeviceContext dc;
        dc.selectObject(bitmap);
        dc.selectObject(polishFont(escapement));
        dc.setBkMode(TRANSPARENT);
        dc.setTextAlign(TA_LEFT | TA_BASELINE);
        const Size extent = dc.getTextExtent(kPolish);
        const TextMetrics m = dc.getTextMetrics();
        const Point origin{250, 250};
        dc.textOut(origin.x, origin.y, kPolish);
        // Tenths of a degree become radians: 900 is 90 degrees, or half of pi.
        const double a = escapement / 10.0 * M_PI / 180.0;
        double farthest = 0;
        int count = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x) {
                if (bitmap->pixel(x, y) == kWhite) continue;
                ++count;
                // Along the baseline and upwards from it, with y pointing down on the screen.
                const double dx = x + 0.5 - origin.x, dy = y + 0.5 - origin.y;
                // At 900 the sine is 1 and the cosine 0, so along is -dy and up is -dx: a pixel 30
                // rows above the origin lies 30 along the baseline, as text running up the screen
                // should.
                const double along = dx * std::cos(a) - dy * std::sin(a);
                const double up = -dx * std::sin(a) - dy * std::cos(a);
                // Two pixels of slack on each side allow for rounding when turned outlines become
                // pixels. A failing ASSERT leaves the test at the first stray pixel instead of
                // reporting thousands.
                ASSERT_GE(along, -2) << x << "," << y;
                ASSERT_LE(along, extent.cx + 2) << x << "," << y;
                ASSERT_LE(up, m.ascent + 2) << x << "," << y;
                ASSERT_GE(up, -m.descent - 2) << x << "," << y;
                farthest = std::max(farthest, along);
            }
        EXPECT_GT(count, 200);
        // The bounds alone would also accept text bunched up at the origin, so some ink has to
        // come within 6 pixels of the full advance width.
        EXPECT_GT(farthest, extent.cx - 6);
    }
}

// Draws in two passes: the outlines are stroked and filled in white, then the same text is drawn
// over them in black with the same box and flags, so that both passes line up.
TEST(Text, HaloFromAStrokedTextPathSurroundsTheLetters) {
    const Color paper = rgb(0, 100, 0);
    BitmapRef bitmap = Bitmap::make(400, 60);
    bitmap->fill(paper);
    DeviceContext dc;
    dc.selectObject(bitmap);
    dc.selectObject(polishFont());
    dc.setBkMode(TRANSPARENT);
    Rect box{10, 5, 390, 55};
    // Between beginPath and endPath the text call records glyph outlines and paints nothing;
    // strokeAndFillPath then paints them and uses the path up.
    ASSERT_TRUE(dc.beginPath());
    dc.drawText(kPolish, box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    ASSERT_TRUE(dc.endPath());
    // The pen is centred on the outline, so a width of 4 puts about 2 pixels of white outside the
    // letter. Round joins keep sharp corners from growing spikes.
    dc.selectObject(createPen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 4, kWhite));
    dc.selectStockObject(WHITE_BRUSH);
    ASSERT_TRUE(dc.strokeAndFillPath());
    // Measured before the black pass, while all ink is halo.
    const InkBox halo = inkOf(*bitmap, paper);
    dc.setTextColor(kBlack);
    // The transparent mode set above matters here: an opaque background would be painted over the
    // halo.
    dc.drawText(kPolish, box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    int black = 0, white = 0;
    InkBox letters;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const Color c = bitmap->pixel(x, y);
            if (c == kBlack) {
                ++black;
                letters.add(x, y);
            }
            white += c == kWhite;
        }
    EXPECT_GT(black, 150);
    EXPECT_GT(white, 150);
    // The halo reaches a little past the letters on every side, and is centred in the box.
    EXPECT_LT(halo.left, letters.left);
    EXPECT_GT(halo.right, letters.right);
    EXPECT_LT(halo.top, letters.top);
    // The box runs from x = 10 to 390, so its middle is 200.
    EXPECT_NEAR((letters.left + letters.right) / 2.0, 200, 4);
    // Every black pixel touches no green: the halo lies between the letters and the paper.
    for (int y = 1; y < 59; ++y)
        for (int x = 1; x < 399; ++x)
            if (bitmap->pixel(x, y) == kBlack) {
                for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                    ASSERT_NE(bitmap->pixel(x + dx, y + dy), paper) << x << "," << y;
                }
            }
}

// DT_CALCRECT grows the empty rectangle to the size of the text and leaves the bitmap alone, so
// the ink count must stay 0.
TEST(Text, CalcRectMeasuresWithoutDrawing) {
    BitmapRef bitmap = Bitmap::make(300, 60);
    bitmap->fill(kWhite);
    DeviceContext dc;
    dc.selectObject(bitmap);
    dc.selectObject(polishFont());
    Rect r{5, 5, 5, 5};
    const int height = dc.drawText(kPolish, r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.width(), dc.getTextExtent(kPolish).cx);
    EXPECT_EQ(height, r.height());
    EXPECT_EQ(inkOf(*bitmap, kWhite).count, 0);
    std::int32_t fit = 0;
    // One slot per character; the string has 25, so 32 are enough.
    std::array<std::int32_t, 32> partial{};
    // The limit is exactly the width of the first four letters, so a fit of 4 shows that the limit
    // is inclusive. The partial widths are running totals, which makes partial[3] the width of all
    // four.
    dc.getTextExtentEx(kPolish, dc.getTextExtent(u"Łódź").cx, &fit, partial);
    EXPECT_EQ(fit, 4);
    EXPECT_EQ(partial[3], dc.getTextExtent(u"Łódź").cx);
}

// An unknown face is no error: a substitute is created and can be told by isExactFace(). A face
// name of 40 characters is over the 32 that a LOGFONT holds, terminator included, and is refused.
TEST(Fonts, UnknownFacesAndBadDescriptionsAndFontFiles) {
    LogFont d;
    d.height = -12;
    d.faceName = u"No Such Face Anywhere";
    FontRef font;
    ASSERT_TRUE(Font::create(d, font));
    EXPECT_FALSE(font->isExactFace());
    EXPECT_FALSE(font->actualFace().empty());
    d.faceName = std::u16string(40, u'x');
    EXPECT_EQ(Font::create(d, font).error, ERROR_INVALID_PARAMETER);
    // The pointer still held the font from the first call, so this shows that a failed create
    // clears its output.
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(addFontResource(u"/nonexistent/font.ttf"), 0);
    EXPECT_FALSE(removeFontResource(u"/nonexistent/font.ttf"));
}

// Both copies have the same bytes, so a count of 1 shows that the file's extension decides, and
// that upper case .TTF is accepted.
TEST(Fonts, AFolderOfFontsIsAddedAndRemoved) {
    testsupport::TempFolder folder;
    const std::filesystem::path source = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no font file to copy";
    std::filesystem::copy_file(source, folder / "Serif.TTF");
    std::filesystem::copy_file(source, folder / "notes.txt");
    const std::u16string path = fromUtf8(folder.path().string());
    EXPECT_EQ(addFontFolder(path), 1) << "one face from the one font file";
    EXPECT_EQ(removeFontFolder(path), 1);
    EXPECT_EQ(removeFontFolder(path), 0) << "nothing left to remove";
}

}  // namespace
}  // namespace platform
