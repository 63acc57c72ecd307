// Text and icon geometry as the builders lay it out, without drawing: glyph quads straight and along a path, sprite
// quads and their anchors, shapes, the label information of texts and icons, and the icon index.

#include "base/codec/packed_record.h"
#include "base/text/code_page.h"
#include "device/renderer/bitmap_font.h"
#include "device/renderer/font_set.h"
#include "device/renderer/gl_shape.h"
#include "device/renderer/icon_set.h"
#include "device/renderer/scene.h"
#include "device/renderer/screen_objects.h"
#include "device/renderer/sprite_sheet.h"
#include "device/renderer/text_label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace device {
namespace {

// Lays out glyphs, sprites, shapes and halos from tables filled in by hand and compares the
// vertices with values worked out on paper. fx() and d() convert between doubles and fixed-point
// words with 16 fraction bits, so fx(0.1) is the word 6554. The builders take their memory from a
// frame arena and their scale from a tile transform, and both must be attached to the owning set
// before anything is built. Quads keep one corner order throughout: top left, bottom left, top
// right, bottom right. Vertex 4 * q + 1 is therefore the bottom left of quad q.
CPFixed fx(double v) { return CPFixed(static_cast<std::int32_t>(std::lround(v * 65536.0))); }
double d(CPFixed v) { return v.word / 65536.0; }

/// A font whose glyph e is (e % 5 + 1) pixels wide and 10 high, height factor 1/10, and a font set around it with
/// one scene unit per pixel of text.
class FontFixture : public ::testing::Test {
protected:
    // Attaches the transform and the arena to the font set before any test builds text, then fills
    // the font's tables directly, so no sheet has to be loaded.
    FontFixture() : fonts_(nullptr), font_(&fonts_) {
        fonts_.m_pTransform = &transform_;
        fonts_.m_pObjectArena = &arena_;
        arena_.init(1 << 16);
        font_.m_nGlyphs = 864;
        font_.m_fxHeightFactor = fx(0.1);
        font_.m_fxBaseScale = FIXED_TWO;
        font_.m_pSizes.resize(864);
        font_.m_pRects.resize(864);
        for (std::int32_t e = 0; e < 864; ++e) {
            // Widths repeat from 1 to 5 pixels: 'A', entry 33, is 33 % 5 + 1 = 4 wide and 'B',
            // entry 34, is 5 wide.
            font_.m_pSizes[static_cast<std::size_t>(e)] = {fixedFromInt(e % 5 + 1), fixedFromInt(10)};
            // The raw words name the entry they belong to, so a texture coordinate tells which
            // glyph was chosen: entry 33 gives 33 at the first corner's x and 3033 at the last
            // corner's y.
            font_.m_pRects[static_cast<std::size_t>(e)] = {CPFixed(e), CPFixed(1000 + e), CPFixed(2000 + e),
                                                           CPFixed(3000 + e)};
        }
    }
    // Text runs along x with its top towards y and faces the viewer, so a test's expected
    // coordinates depend only on the alignment it passes.
    SPTextPlacement upright(std::int32_t alignment) const {
        SPTextPlacement p;
        p.direction = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
        p.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
        p.screenAligned = 1;
        p.alignment = alignment;
        p.colour = 0xFF112233;
        return p;
    }

    // The order of these members matters: fonts_ must exist before font_, which takes its address,
    // and the transform and arena outlive both because destruction runs backwards.
    SPGLTileTransform transform_;
    CPGLFrameArena arena_;
    CPGLFontSet fonts_;
    CPGLBitmapFont font_;
};

// Bytes from 0x20 to 0x7F share the first 96 entries, at byte - 32. The upper halves follow in
// blocks of 128: code page 1250 from entry 96, 1251 from 224, 1252 from 352, 1253 from 480, and
// 1257 ends the table at 863. So 0xE8 in 1252 is 352 + 104 = 456, and code page 0 gives the same
// entry as 1250.
TEST(GlyphOrder, BytesOfEachCodePageFindTheirEntries) {
    struct {
        std::uint8_t byte;
        std::int32_t codePage, entry;
    } cases[] = {{' ', 1250, 0},    {'A', 1250, 33},   {'A', 1252, 33},   {0xE8, 1250, 200}, {0xE8, 1252, 456},
                 {0x80, 1251, 224}, {0x80, 1253, 480}, {0xFF, 1257, 863}, {0xE8, 0, 200}};
    for (const auto& c : cases) EXPECT_EQ(glyphIndexForByte(c.byte, c.codePage), c.entry) << int(c.byte);
}

TEST_F(FontFixture, StraightTextRunsEdgeToEdgeAndCentresOnItsAnchor) {
    // 'A' is entry 33: 4 pixels x 10 at height factor 0.1 and base scale 2 -> 0.8 x 2 units.
    const SPTextPlacement p = upright(5);
    SPTextGeometry* g = font_.buildText(&p, "A", 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertexCount, 4);
    EXPECT_NEAR(d(g->vertices[1].x), -0.4, 1e-3);
    EXPECT_NEAR(d(g->vertices[1].y), -1.0, 1e-3);
    EXPECT_NEAR(d(g->vertices[2].x), 0.4, 1e-3);
    EXPECT_NEAR(d(g->vertices[2].y), 1.0, 1e-3);
    EXPECT_EQ(g->texCoords[0].x.word, 33);
    EXPECT_EQ(g->texCoords[3].y.word, 3033);
    EXPECT_EQ(g->colour, 0xFF112233u);

    const SPTextPlacement left = upright(7);
    SPTextGeometry* two = font_.buildText(&left, "AB", 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->vertices[1].x.word, 0) << "bottom left on the origin";
    // The edges are compared exactly, not within a tolerance, so neighbouring glyphs leave no gap
    // through rounding.
    EXPECT_EQ(two->vertices[4].x, two->vertices[3].x) << "the second glyph starts where the first ends";
    EXPECT_EQ(font_.buildText(&left, "", 0), nullptr);
}

TEST_F(FontFixture, WideTextIsConvertedToTheFontsCodePage) {
    font_.m_nCodePage = 1250;
    const SPTextPlacement p = upright(7);
    SPTextGeometry* g = font_.buildText(&p, u"\u010D");  // c with caron: 0xE8 in 1250
    ASSERT_NE(g, nullptr);
    // Byte 0xE8 is 232, and 232 - 32 = 200 is its entry in the 1250 block.
    EXPECT_EQ(g->texCoords[0].x.word, 200);
}

TEST_F(FontFixture, PolishLettersKeepTheirGlyphsOnTheDevice) {
    // The device's general conversion adjusts Polish letters for its own ANSI code page; the glyphs of a code
    // page 1250 sheet must still be found.
    base::CodePageFlavour device;
    device.device = true;
    device.platformAnsiCodePage = 1252;
    // The flavour is a setting for the whole process. It is put back right after narrow() and
    // before the first assertion, because a failing ASSERT leaves the function and would carry the
    // device's rules into later tests.
    base::setCodePageFlavour(device);
    font_.m_nCodePage = 1250;
    const std::int32_t n = font_.narrow(u"\u0141\u00F3d\u017A \u017C\u0105\u015B\u0119");  // Łódź żąśę
    base::setCodePageFlavour(base::CodePageFlavour{});
    ASSERT_EQ(n, 9);
    // The literal is split before the d because a hex escape takes in every hex digit that follows
    // it, and d is one. Written in one piece, \xF3d would be read as a single escape.
    EXPECT_EQ(std::string(font_.narrowText()),
              "\xA3\xF3"
              "d\x9F \xBF\xB9\x9C\xEA");
}

TEST_F(FontFixture, PathTextLongerThanThePathStartsAtItsFirstPointAndRunsOnStraight) {
    // Every glyph 'A' is 0.8 x 2 units at size 1 pixel (one unit per pixel); the path is 1 unit long.
    transform_.labelScale = FIXED_ONE.word;
    transform_.pixelsPerMm = fixedFromInt(100).word;
    SPTextPlacement p = upright(8);
    p.size = 1;
    const CPFixedVector2 path[] = {{FIXED_ZERO, FIXED_ZERO}, {FIXED_ONE, FIXED_ZERO}};
    CPFixedVector3 direction;
    // Four glyphs need 3.2 units and the path has 1, so there is no slack to share out: the text
    // begins at the first point and carries on past the last one in the same direction.
    SPTextGeometry* g = font_.buildTextAlongPath(&p, path, 2, "AAAA", &direction);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertexCount, 16);
    EXPECT_NEAR(d(g->vertices[1].x), 0.0, 1e-3);
    EXPECT_NEAR(d(g->vertices[1].y), -1.0, 1e-3) << "the baseline sits half the scale below the line";
    // Vertex 15 is the bottom right corner of the fourth glyph, at 4 * 0.8 = 3.2.
    EXPECT_NEAR(d(g->vertices[15].x), 3.2, 1e-2);
    EXPECT_NEAR(d(g->vertices[15].y), -1.0, 1e-3);
    EXPECT_NEAR(d(direction.x), 1.0, 1e-3);
}

TEST_F(FontFixture, PathTextThatFitsIsCentredAndBendsWithAFillerAtALeftTurn) {
    transform_.labelScale = FIXED_ONE.word;
    transform_.pixelsPerMm = fixedFromInt(100).word;
    SPTextPlacement p = upright(8);
    p.size = 1;
    // 10 units east, then 10 units north: "AA" (1.6 units) fits on the first leg, centred.
    const CPFixedVector2 straight[] = {{FIXED_ZERO, FIXED_ZERO}, {fixedFromInt(10), FIXED_ZERO}};
    SPTextGeometry* g = font_.buildTextAlongPath(&p, straight, 2, "AA", nullptr);
    ASSERT_NE(g, nullptr);
    // The slack is 10 - 1.6 = 8.4 units, half of it before the text. Vertex 7 below is the bottom
    // right of the second glyph.
    EXPECT_NEAR(d(g->vertices[1].x), 4.2, 1e-2);
    EXPECT_NEAR(10.0 - d(g->vertices[7].x), 4.2, 1e-2) << "equal slack on both sides";

    // A path of 2 units east then 1.5 up, shorter than five glyphs (4 units): the third turns the corner.
    const CPFixedVector2 corner[] = {
        {FIXED_ZERO, FIXED_ZERO}, {fixedFromInt(2), FIXED_ZERO}, {fixedFromInt(2), fixedFromFloat(1.5f)}};
    // The path is 3.5 units long and the text 4, so the text starts at the first point. The glyphs
    // end at 0.8, 1.6 and 2.4 units, which puts the corner at 2 inside the third.
    SPTextGeometry* bent = font_.buildTextAlongPath(&p, corner, 3, "AAAAA", nullptr);
    ASSERT_NE(bent, nullptr);
    ASSERT_EQ(bent->vertexCount % 4, 0);
    const std::int32_t quads = bent->vertexCount / 4;
    EXPECT_EQ(quads, 6) << "five glyphs and one filler";
    // Find the filler: textured with the space glyph (entry 0), between a glyph along x and one along y.
    std::int32_t filler = -1;
    for (std::int32_t q = 0; q < quads; ++q)
        if (bent->texCoords[4 * q].x.word == 0) filler = q;
    // Zero is refused as well as -1, because the checks below read the quad before the filler.
    ASSERT_GT(filler, 0);
    const CPFixedVector3* v = bent->vertices;
    EXPECT_EQ(v[4 * filler], v[4 * (filler - 1) + 2]) << "joined to the previous glyph's right edge";
    EXPECT_EQ(v[4 * filler + 2], v[4 * (filler + 1)]) << "and to the next glyph's left edge";
    // From bottom left to bottom right is the glyph's own baseline, so this vector shows the
    // direction it is written in.
    const CPFixedVector3 after = v[4 * (filler + 1) + 3] - v[4 * (filler + 1) + 1];
    EXPECT_NEAR(d(after.x), 0.0, 1e-2) << "the glyph after the bend runs up the second leg";
    EXPECT_GT(d(after.y), 0.5);
}

TEST_F(FontFixture, BoxedTextIsPaddedAndGetsABoxWithoutOutline) {
    // A font set with this font in face entry 0: build as a point label.
    auto* font = new CPGLBitmapFont(&fonts_);
    font->m_nGlyphs = font_.m_nGlyphs;
    font->m_fxHeightFactor = font_.m_fxHeightFactor;
    font->m_pSizes = font_.m_pSizes;
    font->m_pRects = font_.m_pRects;
    font->m_uTexture = 0;
    fonts_.m_fonts.assign(10, nullptr);
    fonts_.m_fonts[0] = font;
    fonts_.m_faces.resize(10);
    // Fonts and faces are matched by position: the style's font id 77 finds face 0, and face 0
    // leads to font 0.
    fonts_.m_faces[0].key = 77;
    SPGLStyle style;
    style.m_nFontId = 77;
    style.m_nTextSize = 230;
    style.m_nAlignment = 5;
    style.m_nPriority = 3;
    style.m_crColor = 0xFF000000;
    SPGLDrawRequest request;
    request.m_pText = u"Ab";
    request.m_nCodePage = 1250;
    request.m_bBoxed = 1;
    request.m_crBox = 0xFF00FFFF;
    request.m_ptMap = {10, 20};
    std::int32_t more = 0;
    auto* label = static_cast<CPGLTextLabel*>(fonts_.build(request, style, more));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(more, 0);
    // A space is added on each side of a boxed text, so two letters become four glyphs of four
    // vertices.
    EXPECT_EQ(label->getGeometry()->vertexCount, 16) << "' Ab '";
    ASSERT_NE(label->getBox(), nullptr);
    EXPECT_EQ(label->getBox()->getFillColour(), 0xFF00FFFFu);
    // The box takes the place of the outline, whose alpha is therefore zero. The unboxed label
    // below gets an opaque white one.
    EXPECT_EQ(label->m_crOutline >> 24, 0u);
    EXPECT_EQ(label->m_nSize, 230);
    EXPECT_EQ(label->m_nPriority, 3);
    // The hash covers the two UTF-16 units of the text as requested, four bytes, without the
    // spaces added for the box.
    EXPECT_EQ(label->m_nTextHash, base::computeCrc32(u"Ab", 4));

    request.m_bBoxed = 0;
    request.m_bNoPriority = 1;
    auto* plain = static_cast<CPGLTextLabel*>(fonts_.build(request, style, more));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBox(), nullptr);
    EXPECT_EQ(plain->m_crOutline, 0xFFFFFFFFu);
    // The request's flag wins over the style, which still asks for priority 3.
    EXPECT_EQ(plain->m_nPriority, 0) << "a label without priority";
    SPGLLabelInfo info;
    plain->getLabelInfo({}, info);
    EXPECT_EQ(info.suppress, 1);
    // For a label facing the viewer this field carries the text size, not just a yes or no. A
    // label lying along a line reports 0 instead.
    EXPECT_EQ(info.worldAnchored, 230);
    EXPECT_EQ(info.start, plain->getGeometry()->vertices[0]);
    // Without the padding there are two glyphs, so vertex 7 is the last one: the label runs from
    // its top left to its bottom right corner.
    EXPECT_EQ(info.end, plain->getGeometry()->vertices[7]);

    request.m_pText = u"";
    EXPECT_EQ(fonts_.build(request, style, more), nullptr) << "an empty text";
}

TEST(FontSet, TextBesideAnIconIsMovedByTheIconQuadsCorners) {
    // Only the top left and bottom right corners are filled in. The others stay zero, so the
    // offsets have to come from these two.
    SPGLQuad quad{};
    quad.corners[0] = {fixedFromInt(-3), fixedFromInt(4), FIXED_ZERO};
    quad.corners[3] = {fixedFromInt(3), fixedFromInt(-4), FIXED_ZERO};
    struct {
        std::int32_t alignment, x, y;
    } cases[] = {{9, -3, 4}, {1, 3, -4}, {5, 0, 0}, {2, 0, -4}, {6, -3, 0}, {0, 0, 0}};
    // Each axis is chosen on its own: 6 takes the left edge's x and leaves y alone, 2 takes the
    // bottom edge's y and leaves x alone, and 9 takes both from the top left corner. 5 and 0 leave
    // the origin where it was.
    for (const auto& c : cases) {
        SPTextPlacement p;
        CPGLFontSet::applyAlignment(quad, p, c.alignment);
        EXPECT_EQ(p.origin.x, fixedFromInt(c.x)) << c.alignment;
        EXPECT_EQ(p.origin.y, fixedFromInt(c.y)) << c.alignment;
    }
}

TEST(FontSet, TheFirstOfTwoLongestSegmentsCarriesTheLabel) {
    CPGLFontSet fonts(nullptr);
    SPGLTileTransform t;
    fonts.m_pTransform = &t;
    // The segments are 10, 3 and 10 units long. The tie goes to the first, whose middle is at x =
    // 5.
    const base::CPPOINT points[] = {{0, 0}, {10, 0}, {10, 3}, {20, 3}};
    CPFixedVector3 mid, end;
    fonts.longestSegmentMidpoint(points, 4, mid, end);
    EXPECT_EQ(mid.x, fixedFromInt(5));
    EXPECT_EQ(end.x, fixedFromInt(10));
    EXPECT_EQ(CPGLFontSet::pathMidpoint(points, 4).x, 10);
    // Half of the 23 units of path ends at (10, 1.5), and the whole-number point keeps 1.
    EXPECT_EQ(CPGLFontSet::pathMidpoint(points, 4).y, 1);
}

TEST(FontSet, ALineLabelStandsOnTheStretchOfTheLineThatTheViewShowsAndKeepsOffTheButtons) {
    // The view shows the map from (0, 0) to (1000, 600). The line comes up from below the view at x = 300 and turns
    // right at y = 300 into a segment 20 km long, whose middle lies far outside:
    //
    //    +-----------------+
    //    |  +==============|=========...
    //    |  |              |
    //    +--|--------------+
    //       |
    CPGLPlanView view;
    view.showMapArea({0, 0}, {1000, 600}, 800, 480);
    CPGLFontSet fonts(nullptr);
    // The set and the view share one transform, so a position found by the set can be handed
    // straight to projectWorld().
    fonts.m_pTransform = &view.m_transform;
    fonts.m_pView = &view;
    const base::CPPOINT points[] = {{300, -400}, {300, 300}, {20000, 300}};
    CPFixedVector3 mid, end;
    ASSERT_TRUE(fonts.longestVisibleStretch(points, 3, CPFixed{0}, 12, mid, end));
    CPFixedVector2 n = view.projectWorld(mid);
    EXPECT_NEAR(d(n.y), 0.0, 0.01) << "on the long segment";
    // Projected coordinates run from -1 to 1 across the view. The segment starts at x = 300, which
    // is -0.4, and is followed only up to 0.9, not to the very edge. The middle of that stretch is
    // (-0.4 + 0.9) / 2 = 0.25.
    EXPECT_NEAR(d(n.x), 0.25, 0.05) << "at the middle of what is seen of it, not of the whole";
    EXPECT_LE(d(view.projectWorld(end).x), 0.9);

    // With most of the screen kept by buttons, the rising segment on the left carries the name.
    SPScrObjList buttons;
    // The box covers everything right of -0.2, which is map x = 400. Of the long segment only the
    // 100 units from 300 to 400 stay free, less than the visible part of the rising one.
    addScreenObject(buttons, kScrObjBox, {fx(-0.2), -FIXED_ONE}, {FIXED_ONE, FIXED_ONE}, nullptr, nullptr, 1);
    fonts.m_pReserved = &buttons;
    ASSERT_TRUE(fonts.longestVisibleStretch(points, 3, CPFixed{0}, 12, mid, end));
    n = view.projectWorld(mid);
    EXPECT_NEAR(d(n.x), -0.4, 0.01);
    // The rising segment is seen from the bottom of the view up to y = 300, the middle of the
    // screen, so its own middle lies in the lower half.
    EXPECT_LT(d(n.y), 0.0);
    clearScreenObjects(buttons);

    // A line wholly outside the view has no stretch; the label builder then keeps to the longest segment.
    const base::CPPOINT outside[] = {{5000, 5000}, {9000, 5000}};
    // The reserved list is detached first, so the refusal below is due to the view alone.
    fonts.m_pReserved = nullptr;
    EXPECT_FALSE(fonts.longestVisibleStretch(outside, 2, CPFixed{0}, 12, mid, end));
}

TEST(SpriteSheet, QuadsSitOnTheirAnchorByAlignmentAndCacheSlotsAreReused) {
    CPGLIconSet owner(nullptr);
    CPGLFrameArena arena;
    arena.init(4096);
    SPGLTileTransform transform;
    transform.labelScale = FIXED_TWO.word;
    owner.m_pObjectArena = &arena;
    owner.m_pTransform = &transform;
    CPGLSpriteSheet sheet(&owner);
    sheet.m_nEntries = 2;
    sheet.m_fxScale = FIXED_ONE;
    sheet.m_pRects.assign(2, {CPFixed(1), CPFixed(2), CPFixed(3), CPFixed(4)});
    SPSpritePlacement p;
    p.anchor = {fixedFromInt(10), fixedFromInt(10), FIXED_ZERO};
    p.right = {FIXED_ONE, FIXED_ZERO, FIXED_ZERO};
    p.up = {FIXED_ZERO, FIXED_ONE, FIXED_ZERO};
    p.size = 4;
    p.fixedSize = 1;
    p.alignment = 5;
    SPGLQuad* centred = sheet.buildQuad(&p, 1);
    ASSERT_NE(centred, nullptr);
    // With fixedSize set the quad is one unit wide, from 9.5 to 10.5 around the anchor, and not
    // the 8 units that the same size gives further down.
    EXPECT_EQ(centred->corners[1].x, fixedFromFloat(9.5f));
    EXPECT_EQ(centred->corners[2].y, fixedFromFloat(10.5f));
    p.alignment = 7;
    p.fixedSize = 0;
    SPGLQuad* scaled = sheet.buildQuad(&p, 0);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->corners[1].x, fixedFromInt(10)) << "anchor at the bottom left";
    EXPECT_EQ(scaled->corners[3].x, fixedFromInt(18)) << "4 pixels at label scale 2";
    EXPECT_EQ(scaled->texCoords[3].x.word, 3);
    EXPECT_EQ(scaled->texCoords[3].y.word, 4);
    EXPECT_EQ(sheet.buildQuad(&p, 2), nullptr) << "an entry past the end";

    // Slots are numbered from 1, so a returned number is one more than an array index.
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(sheet.addQuad(&p, 0), i);
    EXPECT_EQ(sheet.addQuad(&p, 0), 11);
    // This counts the slots, used and free: eleven quads are held in fifteen. That is why
    // releasing slot 16 below is refused.
    EXPECT_EQ(sheet.m_nQuads, 15);
    EXPECT_EQ(sheet.releaseQuad(3), 1);
    EXPECT_EQ(sheet.releaseQuad(16), 0);
    // A released slot is filled again before an unused one is taken, so the answer is 3 and not
    // 12.
    EXPECT_EQ(sheet.addQuad(&p, 0), 3);
}

TEST(Shape, StripsDecorationsAndFansFollowTheirRules) {
    CPFixedVector3 v[4] = {};
    CPGLShape shape;
    // Two vertices make no triangle. The strip is refused and the shape stays empty, while three
    // are accepted further down.
    EXPECT_EQ(shape.setStrip(v, 2), 0);
    EXPECT_EQ(shape.stripCount(), 0);
    shape.setBorderVisible(true);
    EXPECT_FALSE(shape.isBorderVisible()) << "no border without a strip";
    ASSERT_EQ(shape.setStrip(v, 4), 1);
    shape.setBorderVisible(true);
    shape.setBorderWidth(CPFixed(-5));
    EXPECT_EQ(shape.getBorderWidth().word, 0);
    // The return value is the number of vertices coloured, one for each vertex of the strip.
    EXPECT_EQ(shape.setStripColours(0xA, 0xB), 4);
    GLColour a = 0, b = 0;
    ASSERT_EQ(shape.getStripColours(a, b), 1);
    EXPECT_EQ(a, 0xAu);
    EXPECT_EQ(b, 0xBu);
    GLColour colours[4] = {};
    shape.setFan(v, colours, 4);
    EXPECT_EQ(shape.fanCount(), 0) << "a fan needs five vertices";
    // Replacing the strip also drops its border and its colours, so a caller has to set them again
    // after every new strip.
    ASSERT_EQ(shape.setStripCopy(v, 3), 1);
    EXPECT_FALSE(shape.isBorderVisible()) << "a new strip drops the old decorations";
    EXPECT_EQ(shape.getStripColours(a, b), 0);
}

TEST(IconSet, TheIndexKeepsIdsSortedAndTheEarlierSheetFirst) {
    CPGLIconSet icons(nullptr);
    CPGLGlyphSheet first, second;
    for (CPGLGlyphSheet* s : {&first, &second}) {
        s->allocateTables(3, true);
        s->setCodePage(0);
        s->allocateCharMap();
    }
    // Neither list is in order and both hold 2001, so the index has to sort across sheets and
    // settle a duplicate.
    const std::uint16_t a[] = {2001, 1, 3001}, b[] = {2500, 2001, 5};
    std::memcpy(first.getCharMap(), a, sizeof a);
    std::memcpy(second.getCharMap(), b, sizeof b);
    ASSERT_EQ(icons.indexSheet(&first, 0), 1);
    ASSERT_EQ(icons.indexSheet(&second, 1), 1);
    std::vector<std::uint32_t> ids;
    for (const auto& e : icons.m_index)
        if (e.id) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 5, 2001, 2001, 2500, 3001}));
    EXPECT_EQ(icons.m_index.back().id, 0u) << "an empty entry follows the used ones";
    ASSERT_NE(icons.findIcon(2001), nullptr);
    // Both entries for 2001 stay in the index. The lookup returns the one from the sheet that was
    // indexed first.
    EXPECT_EQ(icons.findIcon(2001)->page, 0) << "the earlier sheet's entry is found";
    EXPECT_EQ(icons.findIcon(4000), nullptr);
    CPGLGlyphSheet empty;
    // A sheet without tables has nothing to add and is refused.
    EXPECT_EQ(icons.indexSheet(&empty, 2), 0);
}

TEST(IconSet, AnIconIdOfZeroInADamagedSheetDoesNotHideTheIconsBeforeIt) {
    CPGLIconSet icons(nullptr);
    CPGLGlyphSheet damaged, next;
    for (CPGLGlyphSheet* s : {&damaged, &next}) {
        s->allocateTables(3, true);
        s->setCodePage(0);
        s->allocateCharMap();
    }
    // In the index an id of zero marks an unused entry, so a zero taken over from a sheet could
    // pass for the end of the used part when the next sheet is added.
    const std::uint16_t a[] = {2001, 0, 3001}, b[] = {7, 8, 9};
    std::memcpy(damaged.getCharMap(), a, sizeof a);
    std::memcpy(next.getCharMap(), b, sizeof b);
    ASSERT_EQ(icons.indexSheet(&damaged, 0), 1);
    ASSERT_EQ(icons.indexSheet(&next, 1), 1);
    for (std::uint32_t id : {2001u, 3001u, 7u, 9u}) EXPECT_NE(icons.findIcon(id), nullptr) << id;
    // The entry number counts places on the sheet, including the one with the zero id, so 3001
    // stays at 2 and still points to its own picture.
    EXPECT_EQ(icons.findIcon(3001)->entry, 2) << "an icon keeps its place on its sheet";
}

TEST(IconSet, AHaloIsAFanOfRimPointsAtOneAndAHalfHalfDiagonals) {
    CPGLIconSet icons(nullptr);
    CPGLFrameArena arena;
    arena.init(8192);
    icons.m_pObjectArena = &arena;
    SPGLQuad quad{};
    quad.corners[0] = {fixedFromInt(-3), fixedFromInt(4), FIXED_ZERO};
    // Corners 1 and 2 lie opposite each other, 10 units apart. The half diagonal is 5 and the rim
    // stands at 1.5 * 5 = 7.5.
    quad.corners[1] = {fixedFromInt(-3), fixedFromInt(-4), FIXED_ZERO};
    quad.corners[2] = {fixedFromInt(3), fixedFromInt(4), FIXED_ZERO};
    CPGLShape* halo = icons.buildHalo(quad, 32, 0xFF0000FF, 0x000000FF);
    ASSERT_NE(halo, nullptr);
    // Asking for 32 gives the centre and 31 rim points, and one more vertex closes the fan.
    ASSERT_EQ(halo->fanCount(), 33);
    const CPFixedVector3* v = halo->fanVertices();
    EXPECT_EQ(v[0], (CPFixedVector3{}));
    EXPECT_EQ(halo->fanColours()[0], 0xFF0000FFu);
    for (int i = 1; i < 32; ++i) {
        EXPECT_NEAR(std::hypot(d(v[i].x), d(v[i].y)), 7.5, 1e-3) << i;
        EXPECT_EQ(halo->fanColours()[i], 0x000000FFu);
    }
    // Rim point i stands at i * 2 * pi / 31. Counting from 1 puts the last, number 31, at angle
    // zero, so no place on the rim is used twice before the closing vertex.
    EXPECT_NEAR(std::atan2(d(v[1].y), d(v[1].x)), 2 * M_PI / 31, 1e-3);
    EXPECT_NEAR(d(v[31].y), 0.0, 1e-3) << "the last rim point is a full turn round";
    EXPECT_EQ(v[32], v[1]) << "the fan closes on its first rim point";
}

TEST(IconSprite, AnIconWithAHaloAlwaysShows) {
    SPGLQuad quad{};
    quad.corners[0] = {FIXED_ONE, FIXED_TWO, FIXED_ZERO};
    quad.corners[3] = {FIXED_TWO, FIXED_ONE, FIXED_ZERO};
    CPGLIconSprite sprite;
    sprite.m_nSize = 530;
    sprite.setQuad(&quad);
    SPGLLabelInfo info;
    sprite.getLabelInfo({}, info);
    EXPECT_EQ(info.collision, 1);
    EXPECT_EQ(info.start, quad.corners[0]);
    EXPECT_EQ(info.end, quad.corners[3]);
    CPGLShape halo;
    sprite.m_pShape = &halo;
    sprite.getLabelInfo({}, info);
    // A collision value of 0 takes the icon out of the overlap test, so a point that was found
    // cannot be hidden by its neighbours.
    EXPECT_EQ(info.collision, 0);
    SPGLDrawContext context;
    EXPECT_EQ(sprite.draw(context), 0x10000000) << "no texture";
}

TEST(TextLabel, ALabelAlongALineReportsTheMiddlesOfItsEndEdges) {
    CPFixedVector3 v[8];
    // Even vertices lie at height 2 and odd ones at 0. The first edge joins (0, 2) and (1, 0) with
    // its middle at (0.5, 1), and the last joins (6, 2) and (7, 0) with its middle at (6.5, 1).
    for (int i = 0; i < 8; ++i) v[i] = {fixedFromInt(i), fixedFromInt(i % 2 ? 0 : 2), FIXED_ZERO};
    SPTextGeometry g{v, nullptr, 8, 0};
    CPGLTextLabel label;
    label.setGeometry(&g);
    label.setDirection({FIXED_ONE, FIXED_ZERO, FIXED_ZERO});
    SPGLLabelInfo info;
    // The position is filled in beforehand so that the check below can tell a field left alone
    // from one set to zero.
    info.position = {fixedFromInt(9), FIXED_ZERO, FIXED_ZERO};
    label.getLabelInfo({}, info);
    EXPECT_EQ(info.start, (CPFixedVector3{FIXED_HALF, FIXED_ONE, FIXED_ZERO}));
    EXPECT_EQ(info.end, (CPFixedVector3{fixedFromFloat(6.5f), FIXED_ONE, FIXED_ZERO}));
    EXPECT_EQ(info.worldAnchored, 0);
    EXPECT_EQ(info.position.x, fixedFromInt(9)) << "a label in the scene plane reports no position";
    SPGLDrawContext context;
    EXPECT_EQ(label.draw(context), 0x10000000) << "no texture";
}

}  // namespace
}  // namespace device
