// Drawing checked by probing pixels at positions worked out from the inputs.

#include "platform/gfx/device_context.h"
#include "platform/gfx/smooth_graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace platform {
namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);

// Ties a bitmap to a device context that already has it selected. Tests draw through dc and probe
// through at(), which reads the bitmap itself, so a clip region, viewport origin or raster
// operation set on dc can't distort what a probe reports.
struct Canvas {
    // The background is filled straight into the bitmap before it is selected, so it depends on no
    // state of the context.
    explicit Canvas(int w = 64, int h = 64, Color background = kWhite) : bitmap(Bitmap::make(w, h)) {
        bitmap->fill(background);
        dc.selectObject(bitmap);
    }
    Color at(int x, int y) const { return bitmap->pixel(x, y); }
    BitmapRef bitmap;
    DeviceContext dc;
};

TEST(RasterOps, EachBinaryOperationCombinesPenAndDestinationBitwise) {
    // In each channel the two colours hold all four pairings of a pen bit with a destination bit,
    // so no two of the sixteen operations give the same result. In red, 0xF0 with 0xCC gives 0xC0
    // for AND, 0xFC for OR and 0x3C for XOR. Colours without that property could let two mixed-up
    // operations pass.
    const Color pen = rgb(0xF0, 0x0F, 0x55);
    const Color dest = rgb(0xCC, 0xAA, 0x33);
    struct Case {
        int rop;
        // A plain function pointer is enough because none of the lambdas captures anything.
        std::uint32_t (*expect)(std::uint32_t p, std::uint32_t d);
    };
    const std::array<Case, 16> cases = {{
        {R2_BLACK, [](std::uint32_t, std::uint32_t) { return 0u; }},
        {R2_NOTMERGEPEN, [](std::uint32_t p, std::uint32_t d) { return ~(p | d); }},
        {R2_MASKNOTPEN, [](std::uint32_t p, std::uint32_t d) { return ~p & d; }},
        {R2_NOTCOPYPEN, [](std::uint32_t p, std::uint32_t) { return ~p; }},
        {R2_MASKPENNOT, [](std::uint32_t p, std::uint32_t d) { return p & ~d; }},
        {R2_NOT, [](std::uint32_t, std::uint32_t d) { return ~d; }},
        {R2_XORPEN, [](std::uint32_t p, std::uint32_t d) { return p ^ d; }},
        {R2_NOTMASKPEN, [](std::uint32_t p, std::uint32_t d) { return ~(p & d); }},
        {R2_MASKPEN, [](std::uint32_t p, std::uint32_t d) { return p & d; }},
        {R2_NOTXORPEN, [](std::uint32_t p, std::uint32_t d) { return ~(p ^ d); }},
        {R2_NOP, [](std::uint32_t, std::uint32_t d) { return d; }},
        {R2_MERGENOTPEN, [](std::uint32_t p, std::uint32_t d) { return ~p | d; }},
        {R2_COPYPEN, [](std::uint32_t p, std::uint32_t) { return p; }},
        {R2_MERGEPENNOT, [](std::uint32_t p, std::uint32_t d) { return p | ~d; }},
        {R2_MERGEPEN, [](std::uint32_t p, std::uint32_t d) { return p | d; }},
        {R2_WHITE, [](std::uint32_t, std::uint32_t) { return ~0u; }},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        // A fresh canvas for each operation, since one drawn on before would no longer hold dest
        // under the shapes.
        Canvas canvas(40, 40, dest);
        canvas.dc.setROP2(c.rop);
        canvas.dc.selectObject(createPen(PS_SOLID, 1, pen));
        // The brush has the pen's colour, so one expected value serves the line, the outline and
        // the interior alike.
        canvas.dc.selectObject(createSolidBrush(pen));
        // A horizontal line on row 5 and a filled rectangle; a pixel beside each stays untouched.
        canvas.dc.moveTo(2, 5);
        canvas.dc.lineTo(30, 5);
        // Right and bottom are exclusive: the box covers 10 to 29 in both directions, outline
        // included.
        canvas.dc.rectangle(10, 10, 30, 30);
        // The complementing operations also set the byte above the 24 colour bits, so it is masked
        // off before comparing. R2_WHITE, for one, returns 0xFFFFFFFF and has to match 0xFFFFFF.
        const Color expected = c.expect(pen, dest) & 0xFFFFFFu;
        EXPECT_EQ(canvas.at(15, 5), expected);
        EXPECT_EQ(canvas.at(20, 20), expected);
        // An outline pixel has to be combined once only. Were the brush to run beneath the pen as
        // well, R2_XORPEN would apply the colour twice here and give dest back.
        EXPECT_EQ(canvas.at(10, 10), expected) << "the outline";
        EXPECT_EQ(canvas.at(15, 6), dest);
        EXPECT_EQ(canvas.at(30, 20), dest) << "the right edge lies outside";
    }
}

TEST(RasterOps, XorTwiceRestoresThePicture) {
    Canvas canvas(50, 50, rgb(10, 200, 30));
    canvas.dc.setROP2(R2_XORPEN);
    canvas.dc.selectObject(createPen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, rgb(255, 255, 255)));
    // The bend at (40, 20) puts a join of two wide segments into the picture, so the restored area
    // includes pixels near both of them.
    const std::array<Point, 3> line = {{{5, 5}, {40, 20}, {10, 45}}};
    canvas.dc.polyline(line);
    // At x = 22 the first segment's centre is at y = 5 + 17 * 15 / 35, about 12.3, so this pixel
    // lies well within the five-pixel width. White inverts each channel: 10 becomes 245, 200
    // becomes 55 and 30 becomes 225.
    EXPECT_EQ(canvas.at(22, 12), rgb(245, 55, 225)) << "a pixel under the wide line";
    canvas.dc.polyline(line);
    // Checks the whole bitmap, as a stray pixel anywhere would mean that the two passes covered
    // different areas. ASSERT stops at the first mismatch instead of reporting up to 2500 of them.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(canvas.at(x, y), rgb(10, 200, 30)) << x << "," << y;
}

TEST(RasterOps, BlockTransfersCombineSourceAndDestination) {
    const Color src = rgb(0x0F, 0xF0, 0x3C);
    const Color dst = rgb(0x55, 0x55, 0xAA);
    struct Case {
        // Unlike the R2 codes above, these are 32-bit ternary codes, hence the unsigned type.
        std::uint32_t rop;
        std::uint32_t expected;
    };
    // Entries containing a complement are masked to 24 bits, as ~ would otherwise leave the top
    // byte set and match no pixel.
    const std::array<Case, 9> cases = {{
        {SRCCOPY, src},
        {SRCPAINT, src | dst},
        {SRCAND, src & dst},
        {SRCINVERT, src ^ dst},
        {SRCERASE, src & ~dst & 0xFFFFFFu},
        {NOTSRCCOPY, ~src & 0xFFFFFFu},
        {NOTSRCERASE, ~(src | dst) & 0xFFFFFFu},
        {MERGEPAINT, (~src | dst) & 0xFFFFFFu},
        {DSTINVERT, ~dst & 0xFFFFFFu},
    }};
    // Shared by all the cases because it is only read from; the destination is made anew for each
    // one.
    Canvas source(16, 16, src);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        Canvas canvas(32, 32, dst);
        // An 8 x 8 block at (4, 4) covers 4 to 11. The probes take its first and last pixel, then
        // the nearest ones outside: (12, 12) past the corner and (3, 4) to the left.
        ASSERT_TRUE(canvas.dc.bitBlt(4, 4, 8, 8, &source.dc, 0, 0, c.rop));
        EXPECT_EQ(canvas.at(4, 4), c.expected);
        EXPECT_EQ(canvas.at(11, 11), c.expected);
        EXPECT_EQ(canvas.at(12, 12), dst);
        EXPECT_EQ(canvas.at(3, 4), dst);
    }
}

TEST(RasterOps, PatternOperationsUseTheSelectedBrush) {
    // Three of the four 8 x 8 quadrants are painted below, each with another operation. The bottom
    // left one is left alone to show that no call spills over.
    Canvas canvas(16, 16, rgb(0x12, 0x34, 0x56));
    canvas.dc.selectObject(createSolidBrush(rgb(0xFF, 0x00, 0x0F)));
    canvas.dc.patBlt(0, 0, 8, 8, PATINVERT);
    canvas.dc.patBlt(8, 8, 8, 8, PATCOPY);
    canvas.dc.patBlt(8, 0, 8, 8, BLACKNESS);
    // PATINVERT is brush XOR destination: 0x12 becomes 0xED, 0x34 stays because the brush has no
    // green, and 0x56 becomes 0x59.
    EXPECT_EQ(canvas.at(3, 3), rgb(0x12 ^ 0xFF, 0x34, 0x56 ^ 0x0F));
    EXPECT_EQ(canvas.at(12, 12), rgb(0xFF, 0x00, 0x0F));
    // BLACKNESS gives black whatever brush is selected.
    EXPECT_EQ(canvas.at(12, 3), kBlack);
    EXPECT_EQ(canvas.at(3, 12), rgb(0x12, 0x34, 0x56));
}

TEST(RasterOps, StretchingPicksTheNearestSourcePixel) {
    Canvas source(2, 2);
    source.bitmap->setPixel(0, 0, rgb(255, 0, 0));
    source.bitmap->setPixel(1, 0, rgb(0, 255, 0));
    source.bitmap->setPixel(0, 1, rgb(0, 0, 255));
    source.bitmap->setPixel(1, 1, kBlack);
    Canvas canvas(20, 20);
    // Two source pixels across twenty make blocks of ten, so 9 is the last column or row of the
    // first block and 10 the first of the second. Probing at that seam catches a mapping that is
    // off by one or that blends neighbours.
    canvas.dc.stretchBlt(0, 0, 20, 20, &source.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(canvas.at(9, 9), rgb(255, 0, 0));
    EXPECT_EQ(canvas.at(10, 9), rgb(0, 255, 0));
    EXPECT_EQ(canvas.at(9, 10), rgb(0, 0, 255));
    EXPECT_EQ(canvas.at(19, 19), kBlack);
    // A negative width mirrors.
    Canvas mirrored(20, 20);
    // With x = 19 and a width of -20 the block runs leftwards from column 19 to column 0. Source
    // column 0 therefore lands on the right, which puts red at (19, 0) and green at (0, 0).
    mirrored.dc.stretchBlt(19, 0, -20, 20, &source.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(mirrored.at(0, 0), rgb(0, 255, 0));
    EXPECT_EQ(mirrored.at(19, 0), rgb(255, 0, 0));
}

TEST(RasterOps, MonochromeMasksFollowTheBackgroundAndTextColours) {
    // Colour to mono: the source's background colour becomes white, the rest black.
    Canvas source(8, 8, kKeyMagenta);
    source.bitmap->setPixel(2, 2, rgb(10, 20, 30));
    // In this direction the background colour is taken from the source context; for mono to
    // colour, further down, the destination's two colours are the ones that count.
    source.dc.setBkColor(kKeyMagenta);
    BitmapRef mask = Bitmap::make(8, 8, Bitmap::Format::Mono);
    DeviceContext maskDc;
    maskDc.selectObject(mask);
    maskDc.bitBlt(0, 0, 8, 8, &source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mask->pixel(0, 0), kWhite);
    EXPECT_EQ(mask->pixel(2, 2), kBlack);
    // Mono to colour: black takes the text colour, white the background colour.
    Canvas canvas(8, 8);
    canvas.dc.setTextColor(rgb(1, 2, 3));
    canvas.dc.setBkColor(rgb(200, 100, 50));
    // The mask made above is now the source. Its only black pixel, (2, 2), picks up the text
    // colour, and white ones such as (5, 5) pick up the background colour.
    canvas.dc.bitBlt(0, 0, 8, 8, &maskDc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.at(2, 2), rgb(1, 2, 3));
    EXPECT_EQ(canvas.at(5, 5), rgb(200, 100, 50));
}

TEST(Brushes, HatchesRepeatEveryEightPixelsFromTheBrushOrigin) {
    const Color ink = rgb(0, 0, 200);
    const Color paper = rgb(250, 240, 0);
    // Counts through the styles, which works because the HS_ constants are consecutive from
    // HS_HORIZONTAL to HS_DIAGCROSS.
    for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
        for (const Point origin : {Point{0, 0}, Point{3, 5}}) {
            SCOPED_TRACE(testing::Message() << "style " << style << " origin " << origin.x << "," << origin.y);
            Canvas canvas(40, 40, kWhite);
            canvas.dc.setBrushOrg(origin.x, origin.y);
            canvas.dc.setBkColor(paper);
            canvas.dc.setBkMode(OPAQUE);
            // The brush is passed in rather than selected, yet the context's brush origin,
            // background colour and background mode still apply to it.
            canvas.dc.fillRect({0, 0, 40, 40}, createHatchBrush(style, ink));
            int covered = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    // Coordinates are given relative to the origin and can be negative: with
                    // origin (3, 5), pixel (0, 0) asks about (-3, -5). The pattern has to carry on
                    // unbroken to the left of and above its origin.
                    const bool on = Brush::hatchCovers(style, x - origin.x, y - origin.y);
                    ASSERT_EQ(canvas.at(x, y), on ? ink : paper) << x << "," << y;
                    covered += on;
                }
            // Without this, a hatch with no lines at all would pass, since every pixel would agree
            // on being paper.
            EXPECT_GT(covered, 0);
        }
    }
}

TEST(Brushes, HatchBackgroundStaysInTransparentMode) {
    Canvas canvas(16, 16, rgb(9, 9, 9));
    canvas.dc.setBkMode(TRANSPARENT);
    canvas.dc.fillRect({0, 0, 16, 16}, createHatchBrush(HS_CROSS, kWhite));
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    // One period of eight to the right of the vertical line through column 0. Row 3 is on no
    // horizontal line, so only the vertical one can have coloured it.
    EXPECT_EQ(canvas.at(8, 3), kWhite);
    EXPECT_EQ(canvas.at(3, 3), rgb(9, 9, 9));
}

TEST(Brushes, PatternBitmapTilesFromTheBrushOrigin) {
    BitmapRef tile = Bitmap::make(3, 2);
    // The six pixels all differ: x sets the red and y the green. A shift by any part of a tile
    // therefore shows up.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tile->setPixel(x, y, rgb(x * 100, y * 200, 7));
    // One origin at zero, one within a tile, and one that is negative across and several tiles
    // down.
    for (const Point origin : {Point{0, 0}, Point{2, 1}, Point{-4, 7}}) {
        Canvas canvas(20, 20);
        canvas.dc.setBrushOrg(origin.x, origin.y);
        canvas.dc.selectObject(createPatternBrush(tile));
        canvas.dc.selectStockObject(NULL_PEN);
        // Under a null pen a GDI rectangle ends one pixel earlier at the right and bottom, so the
        // bounds go to 21 to have column and row 19 filled too.
        canvas.dc.rectangle(0, 0, 21, 21);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // The % operator keeps the sign of its left operand, so the remainder is lifted
                // into 0 to 2 by hand. With x = 0 and origin 2, -2 % 3 is -2, adding 3 gives 1,
                // and the tile's column 1 is expected.
                const int tx = ((x - origin.x) % 3 + 3) % 3;
                const int ty = ((y - origin.y) % 2 + 2) % 2;
                ASSERT_EQ(canvas.at(x, y), tile->pixel(tx, ty)) << x << "," << y << " origin " << origin.x;
            }
    }
}

TEST(Shapes, PolygonFillModesDifferInsideASelfOverlap) {
    // A five-pointed star: its centre is inside for winding and a hole for alternate.
    const std::array<Point, 5> star = {{{50, 5}, {78, 90}, {5, 35}, {95, 35}, {22, 90}}};
    for (const int mode : {ALTERNATE, WINDING}) {
        Canvas canvas(100, 100);
        canvas.dc.setPolyFillMode(mode);
        canvas.dc.selectObject(createSolidBrush(rgb(200, 0, 0)));
        canvas.dc.selectStockObject(NULL_PEN);
        canvas.dc.polygon(star);
        EXPECT_EQ(canvas.at(50, 50), mode == WINDING ? rgb(200, 0, 0) : kWhite) << mode;
        // Here the same ray meets a single edge, near x = 55, so both modes count the pixel as
        // inside.
        EXPECT_EQ(canvas.at(50, 20), rgb(200, 0, 0)) << "a point of the star";
        EXPECT_EQ(canvas.at(5, 95), kWhite);
    }
}

TEST(Shapes, EllipseFillsItsBoxAndNoMore) {
    Canvas canvas(60, 60);
    canvas.dc.selectObject(createSolidBrush(rgb(0, 128, 0)));
    // No pen is selected, so the outline comes from the context's initial black pen.
    canvas.dc.ellipse(10, 10, 50, 40);
    EXPECT_EQ(canvas.at(30, 25), rgb(0, 128, 0));
    EXPECT_EQ(canvas.at(11, 11), kWhite) << "corner of the box";
    EXPECT_EQ(canvas.at(10, 25), kBlack) << "left end, outlined";
    // The bottom bound is exclusive: row 39 is the last that the ellipse may touch, even at its
    // middle column.
    EXPECT_EQ(canvas.at(30, 40), kWhite);
}

TEST(Shapes, BoxesReachingPastTheIntegersFillTheBitmap) {
    // Corners at the ends of the integers: a box's width worked out from them overflowed.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min(),
                           kMax = std::numeric_limits<std::int32_t>::max();
    for (const int shape : {0, 1, 2}) {
        Canvas canvas(20, 20);
        canvas.dc.selectObject(createSolidBrush(rgb(0, 128, 0)));
        canvas.dc.selectObject(stockPen(NULL_PEN));
        // Each call strains the arithmetic differently. kMax - kMin is 2^32 - 1, too wide for 32
        // signed bits; roundRect also gets its corners in reverse order; the ellipse is extreme
        // only across, and its rows -10 to 30 put the probed row 10 on its middle line.
        const bool drawn = shape == 0   ? canvas.dc.rectangle(kMin, kMin, kMax, kMax)
                           : shape == 1 ? canvas.dc.roundRect(kMax, kMax, kMin, kMin, 4, 4)
                                        : canvas.dc.ellipse(kMin, -10, kMax, 30);
        EXPECT_TRUE(drawn) << shape;
        EXPECT_EQ(canvas.at(10, 10), rgb(0, 128, 0)) << shape;
    }
}

TEST(Pens, DashedLinesLeaveGaps) {
    for (const std::uint32_t style : {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_ALTERNATE}) {
        Canvas canvas(100, 4);
        canvas.dc.selectObject(createPen(style, 1, kBlack));
        canvas.dc.moveTo(0, 1);
        canvas.dc.lineTo(100, 1);
        int ink = 0;
        // Adds one for each black pixel along the row.
        for (int x = 0; x < 100; ++x) ink += canvas.at(x, 1) == kBlack;
        // The limits are loose because dash lengths differ by style. They rule out a line that is
        // almost absent and one that is almost solid; PS_ALTERNATE, inking every other pixel,
        // comes to about 50.
        EXPECT_GT(ink, 20) << style;
        EXPECT_LT(ink, 90) << style;
        EXPECT_EQ(canvas.at(50, 0), kWhite);
    }
    Canvas alternate(10, 3);
    alternate.dc.selectObject(createPen(PS_ALTERNATE, 1, kBlack));
    alternate.dc.moveTo(0, 1);
    alternate.dc.lineTo(10, 1);
    // Only requires neighbours to differ, leaving open whether the even or the odd pixels are
    // inked.
    EXPECT_NE(alternate.at(2, 1), alternate.at(3, 1));
}

TEST(Pens, GeometricPenHasItsWidthAndCaps) {
    for (const auto& [cap, reachesBeyond] : {std::pair{PS_ENDCAP_FLAT, false}, std::pair{PS_ENDCAP_SQUARE, true}}) {
        Canvas canvas(60, 40);
        // Nine pixels centred on row 20 cover rows 16 to 24, four on either side. The probes below
        // take both of these outer rows and one row clear of the line.
        canvas.dc.selectObject(createPen(PS_GEOMETRIC | PS_SOLID | cap | PS_JOIN_MITER, 9, rgb(0, 0, 255)));
        canvas.dc.moveTo(10, 20);
        canvas.dc.lineTo(50, 20);
        EXPECT_EQ(canvas.at(30, 16), rgb(0, 0, 255));
        EXPECT_EQ(canvas.at(30, 24), rgb(0, 0, 255));
        EXPECT_EQ(canvas.at(30, 26), kWhite);
        // A square cap goes half the width, 4.5 pixels, past the end at x = 10 and so covers x =
        // 7; a flat cap stops at the end point.
        EXPECT_EQ(canvas.at(7, 20) == rgb(0, 0, 255), reachesBeyond) << cap;
    }
}

TEST(Clipping, DrawingStaysInsideTheClipRegion) {
    Canvas canvas(40, 40);
    const Region clip = Region::rect({10, 10, 20, 20});
    canvas.dc.selectClipRgn(&clip);
    // Cuts a corner out of the clip that is already selected, so it has to follow selectClipRgn,
    // which sets the region as a whole.
    canvas.dc.excludeClipRect(15, 15, 20, 20);
    canvas.dc.selectObject(createSolidBrush(kBlack));
    canvas.dc.selectStockObject(NULL_PEN);
    canvas.dc.rectangle(0, 0, 41, 41);
    EXPECT_EQ(canvas.at(12, 12), kBlack);
    EXPECT_EQ(canvas.at(17, 17), kWhite) << "excluded";
    EXPECT_EQ(canvas.at(9, 12), kWhite);
    Rect box;
    // What remains is an L shape, hence COMPLEXREGION, but its bounding box is still the full
    // square.
    EXPECT_EQ(canvas.dc.getClipBox(box), COMPLEXREGION);
    EXPECT_EQ(box, (Rect{10, 10, 20, 20}));
    // This rectangle shares just one pixel with the clip, (10, 10), and that is enough. The next
    // one overlaps the bounding box but lies wholly in the excluded corner, so the test has to be
    // made against the region and not its box.
    EXPECT_TRUE(canvas.dc.rectVisible({0, 0, 11, 11}));
    EXPECT_FALSE(canvas.dc.rectVisible({16, 16, 19, 19}));
    // Blits honour it too, and removing the clip frees the whole bitmap.
    Canvas source(40, 40, rgb(1, 1, 1));
    canvas.dc.bitBlt(0, 0, 40, 40, &source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    canvas.dc.selectClipRgn(nullptr);
    canvas.dc.bitBlt(0, 0, 40, 40, &source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.at(5, 5), rgb(1, 1, 1));
}

TEST(Blits, TransparentBlitSkipsTheKeyColour) {
    Canvas source(10, 10, kKeyMagenta);
    source.bitmap->setPixel(3, 4, rgb(1, 2, 3));
    source.bitmap->setPixel(9, 9, rgb(250, 0, 250));  // near the key is not the key
    Canvas canvas(30, 30, rgb(0, 90, 0));
    ASSERT_TRUE(canvas.dc.transparentBlt(5, 5, 10, 10, &source.dc, 0, 0, 10, 10, kKeyMagenta));
    // Source (3, 4) moved by the target's (5, 5) is (8, 9); in the same way (9, 9) becomes (14,
    // 14).
    EXPECT_EQ(canvas.at(8, 9), rgb(1, 2, 3));
    EXPECT_EQ(canvas.at(14, 14), rgb(250, 0, 250));
    EXPECT_EQ(canvas.at(5, 5), rgb(0, 90, 0));
    // Doubled in size, the one pixel covers four.
    Canvas big(30, 30, rgb(0, 90, 0));
    // At twice the size, source pixel (3, 4) covers columns 6 and 7 and rows 8 and 9. The pixel at
    // (8, 8) comes from source (4, 4), which has the key colour, so the green stays.
    big.dc.transparentBlt(0, 0, 20, 20, &source.dc, 0, 0, 10, 10, kKeyMagenta);
    for (const Point p : {Point{6, 8}, Point{7, 8}, Point{6, 9}, Point{7, 9}})
        EXPECT_EQ(big.at(p.x, p.y), rgb(1, 2, 3));
    EXPECT_EQ(big.at(8, 8), rgb(0, 90, 0));
}

TEST(Blits, AlphaBlendWithConstantAndPerPixelAlpha) {
    Canvas source(4, 4, rgb(200, 100, 0));
    Canvas canvas(4, 4, rgb(0, 0, 200));
    // The blend's fields are operation, flags, constant alpha and alpha format. 128 / 255 is about
    // 0.502, so red becomes 200 * 0.502 = 100.4 and the canvas keeps 200 * 0.498 = 99.6 of its
    // blue; the tolerance of 1 allows for rounding either way.
    canvas.dc.alphaBlend(0, 0, 4, 4, &source.dc, 0, 0, 4, 4, {AC_SRC_OVER, 0, 128, 0});
    const Color c = canvas.at(1, 1);
    EXPECT_NEAR(redOf(c), 100, 1);
    EXPECT_NEAR(greenOf(c), 50, 1);
    EXPECT_NEAR(blueOf(c), 100, 1);

    BitmapRef layer = Bitmap::make(2, 1, Bitmap::Format::Argb32);
    layer->setPixelAlpha(0, 0, rgb(255, 255, 255), 255);
    layer->setPixelAlpha(1, 0, rgb(255, 0, 0), 64);
    DeviceContext layerDc;
    layerDc.selectObject(layer);
    Canvas target(2, 1, rgb(0, 0, 0));
    // A constant of 255 leaves the per-pixel alpha to act alone: red at alpha 64 over black gives
    // 64.
    target.dc.alphaBlend(0, 0, 2, 1, &layerDc, 0, 0, 2, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    EXPECT_EQ(target.at(0, 0), kWhite);
    EXPECT_NEAR(redOf(target.at(1, 0)), 64, 1);
    // Half the constant on top of the per-pixel alpha halves it again.
    Canvas white(2, 1, kWhite);
    white.dc.alphaBlend(0, 0, 2, 1, &layerDc, 0, 0, 2, 1, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA});
    // The two alphas multiply: 64 * 128 / 255 is about 32. The layer has no green there, so the
    // white beneath loses that much of its own.
    EXPECT_NEAR(greenOf(white.at(1, 0)), 255 - 32, 2);
    // Columns 1 and 2 are asked for, but the layer is two pixels wide and ends at column 1.
    EXPECT_FALSE(white.dc.alphaBlend(0, 0, 2, 1, &layerDc, 1, 0, 2, 1, {AC_SRC_OVER, 0, 255, 0}))
        << "a source rectangle outside the source";
}

TEST(Contexts, SaveAndRestoreBringBackTheState) {
    Canvas canvas;
    const PenRef red = createPen(PS_SOLID, 1, rgb(255, 0, 0));
    // selectObject returns the pen it replaces, which on a new context is the stock black one.
    const PenRef old = canvas.dc.selectObject(red);
    EXPECT_EQ(old, stockPen(BLACK_PEN));
    // Saved after the red pen went in, so restoring has to bring back red and not the initial
    // black.
    const int saved = canvas.dc.saveDC();
    canvas.dc.selectStockObject(WHITE_PEN);
    canvas.dc.setROP2(R2_XORPEN);
    canvas.dc.setBkColor(rgb(1, 2, 3));
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(canvas.dc.restoreDC(saved));
    EXPECT_EQ(canvas.dc.currentPen(), red);
    // Neither this nor the background colour was set before the save, so the initial values are
    // expected: R2_COPYPEN and white.
    EXPECT_EQ(canvas.dc.getROP2(), R2_COPYPEN);
    EXPECT_EQ(canvas.dc.getBkColor(), kWhite);
    EXPECT_FALSE(canvas.dc.restoreDC(1)) << "already popped";
}

TEST(Contexts, NothingIsDrawnWithoutABitmap) {
    DeviceContext dc;
    EXPECT_FALSE(dc.lineTo(5, 5));
    EXPECT_FALSE(dc.rectangle(0, 0, 5, 5));
    EXPECT_EQ(dc.getPixel(0, 0), kInvalidColor);
    EXPECT_EQ(dc.setROP2(99), 0) << "an unknown raster operation is refused";
    BitmapRef tooLarge;
    // 40000 x 40000 pixels at four bytes each are 6.4 billion bytes, more than 32 bits can count.
    // The refusal has to come as a status, with the reference left null.
    EXPECT_EQ(Bitmap::create(40000, 40000, Bitmap::Format::Rgb32, tooLarge).error, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(tooLarge, nullptr);
    // Style 9 lies beyond HS_DIAGCROSS, the last hatch.
    EXPECT_EQ(createHatchBrush(9, 0), nullptr);
}

TEST(Shapes, FocusRectangleIsDottedAndUndoesItself) {
    Canvas canvas(20, 20, rgb(10, 20, 30));
    ASSERT_TRUE(canvas.dc.drawFocusRect({2, 2, 12, 8}));
    // Each channel of the background inverted: 255 - 10, 255 - 20 and 255 - 30.
    const Color inverted = rgb(245, 235, 225);
    EXPECT_EQ(canvas.at(2, 2), inverted);
    EXPECT_EQ(canvas.at(3, 2), rgb(10, 20, 30));
    // The box's last pixel, as right and bottom are exclusive. Dots sit where x + y is even: 11 +
    // 7 here and 2 + 2 above, while 3 + 2 is a gap.
    EXPECT_EQ(canvas.at(11, 7), inverted);
    EXPECT_EQ(canvas.at(6, 5), rgb(10, 20, 30)) << "inside stays";
    // Inverting the same dots again gives back the original colours, so the second call has to
    // choose the same phase as the first.
    canvas.dc.drawFocusRect({2, 2, 12, 8});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(canvas.at(x, y), rgb(10, 20, 30));
}

TEST(Contexts, ViewportOriginShiftsDrawing) {
    Canvas canvas(30, 30);
    canvas.dc.setViewportOrg(10, 5);
    canvas.dc.setPixel(1, 1, kBlack);
    EXPECT_EQ(canvas.at(11, 6), kBlack);
    // getPixel adds the same origin as setPixel, so both speak of (1, 1), while the canvas probe
    // uses the bitmap's own (11, 6).
    EXPECT_EQ(canvas.dc.getPixel(1, 1), kBlack);
}

TEST(Smooth, AntialiasedEdgesBlendAndTranslucentFillsMix) {
    Canvas canvas(40, 40, kWhite);
    SmoothGraphics g(canvas.dc);
    // Black at alpha 128 leaves white with 255 - 128 = 127.
    g.fillRectangle({0, 0, 20, 40}, argb(128, 0, 0, 0));
    EXPECT_NEAR(redOf(canvas.at(10, 10)), 127, 2);
    EXPECT_EQ(canvas.at(30, 10), kWhite);
    const std::array<PointF, 3> tri = {{{20, 2}, {38, 38}, {2, 38}}};
    Canvas edge(40, 40, kWhite);
    SmoothGraphics e(edge.dc);
    // The fill is opaque, so a grey between black and white can only come from an edge covering
    // part of a pixel.
    e.fillPolygon(tri, argb(255, 0, 0, 0));
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const unsigned r = redOf(edge.at(x, y));
            // Counts clear greys only; values within about 20 of black or white are passed over.
            partial += r > 20 && r < 235;
        }
    // The two slanted sides each cross some 36 rows, so more than 20 partly covered pixels is a
    // modest demand.
    EXPECT_GT(partial, 20) << "the slanted edges are smoothed";
    EXPECT_EQ(edge.at(20, 30), kBlack);
}

}  // namespace
}  // namespace platform
