// The style set: styles registered on first use from the graphics library, and the draw requests it hands to the
// render context.

#include "scene_fixture.h"

#include <string>

namespace scenetest {
namespace {

using device::CPStyleSet3D;
using device::SPGLStyle;

// Runs hand-made line, font and symbol styles through the style set and checks what comes out the
// other end. A test first puts its styles into the library with addLine, addFont or addSymbol,
// then calls a draw method and reads the outcome back from the render context's style table, from
// the scene list's counters and entries, or from the requests recorded by the font and icon fakes.
// The styles must be added before the draw call that names them, because an unknown id leaves the
// list empty. The three-point path below is the shared input for lines and line labels.
constexpr base::CPPOINT kLine[3] = {{100, 100}, {500, 100}, {900, 400}};

class StyleSet : public SceneTest {};

// One main style under two casings needs two table entries, so the key joins both ids: 601 << 16
// is 39387136, and adding 600 gives 39387736. Without a casing the high half is 0 and the key is
// plain 600.
TEST_F(StyleSet, ACasingIdGoesIntoTheHighHalfOfTheLineStyleId) {
    addLine(600, 3);
    addLine(601, 2);
    addLine(602, 2);
    styles_->drawLineStyled(0, context_, 600, 601, 0, kLine, 3);
    styles_->drawLineStyled(0, context_, 600, 602, 0, kLine, 3);
    styles_->drawLine(0, context_, 600, kLine, 3);
    EXPECT_NE(render_.findStyle((601 << 16) | 600), nullptr);
    EXPECT_NE(render_.findStyle((602 << 16) | 600), nullptr);
    EXPECT_NE(render_.findStyle(600), nullptr);
    ASSERT_EQ(list_.m_nLines, 3);
    EXPECT_EQ(line(0)->m_pStyle->m_nId, (601 << 16) | 600);
    EXPECT_EQ(line(2)->m_pStyle->m_nId, 600);
    // The test sets no pass itself; 20 is what the fixture's context carries.
    EXPECT_EQ(line(0)->m_nLevel, 20) << "the pass of the build";
    EXPECT_EQ(line(0)->m_nPoints, 3);
}

TEST_F(StyleSet, LineWidthsFollowTheCasingOnlyWhenTheMainLineIsNarrow) {
    struct Case {
        // The rows pin the limit from both sides: over a casing of 2, a main width of 3 gives way
        // to the casing's 2, while 4 and 5 keep their own. The last row has no casing, and its
        // width of 0 is raised to 1.
        std::int32_t main, casing, expected;
    } cases[] = {{3, 2, 2}, {5, 2, 5}, {4, 2, 4}, {0, 0, 1}};
    // Each row takes fresh ids, 700 and 701, then 702 and 703, then 704 and 705, then 706 alone. A
    // style is registered on first use, so a reused key would return the width of an earlier row.
    std::uint16_t id = 700;
    for (const Case& c : cases) {
        const std::uint16_t main = id++;
        const std::uint16_t casing = c.casing ? id++ : 0;
        addLine(main, c.main);
        if (casing) addLine(casing, c.casing);
        styles_->drawLineStyled(0, context_, main, casing, 0, kLine, 3);
        const SPGLStyle* style = render_.findStyle((casing << 16) | main);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->m_nWidth, c.expected) << c.main << " over " << c.casing;
    }
}

TEST_F(StyleSet, ACasedLineSwapsItsColoursAndACentreLineAddsItsOwn) {
    const auto* main = addLine(1311, 6, 20);
    const auto* casing = addLine(800, 2, 30);
    const auto* centre = addLine(801, 1, 40);
    styles_->drawLineStyled(0, context_, 1311, 800, 801, kLine, 3);
    const SPGLStyle* style = render_.findStyle((800 << 16) | 1311);
    ASSERT_NE(style, nullptr);
    // The main style's colour ends up as the casing and the casing's colour as the body. The
    // library colour is compared with its top byte set to ff, since the registered style holds
    // opaque colours.
    EXPECT_EQ(style->m_crCasingColor, main->getColor() | 0xff000000u);
    EXPECT_EQ(style->m_crColor, casing->getColor() | 0xff000000u);
    EXPECT_EQ(style->m_nCasing1, 3);
    EXPECT_EQ(style->m_nCasing2, 3);
    EXPECT_EQ(style->m_crCentreColor, centre->getColor() | 0xff000000u);
    EXPECT_EQ(style->m_nCentreWidth, 1);
    EXPECT_EQ(style->m_bTextured, 1) << "1311 is a textured road style";
}

TEST_F(StyleSet, ARoadWhoseMainStyleTheLibraryLacksIsItsBorderRoundItsFill) {
    // Composite road styles stay out of the device's graphics archive; the border and fill come as the casing
    // and centre entries, and the road is drawn as the border cased round the fill.
    const auto* border = addLine(1312, 145, 20);
    const auto* fill = addLine(1362, 90, 30);
    // 1012 is deliberately not added, which is what selects the border-and-fill path. The border
    // travels in the casing argument and the fill in the centre argument.
    styles_->drawLineStyled(0, context_, 1012, 1312, 1362, kLine, 3);
    // The key still has the absent 1012 in its low half, so the road is found under the ids it was
    // asked for with.
    const SPGLStyle* style = render_.findStyle((1312 << 16) | 1012);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->m_crCasingColor, border->getColor() | 0xff000000u);
    EXPECT_EQ(style->m_crColor, fill->getColor() | 0xff000000u);
    // The width comes from the fill's 90, not from the border's 145.
    EXPECT_EQ(style->m_nWidth, 90);
    EXPECT_EQ(style->m_nCasing1, 3);
    // The centre entry has been used up as the fill, so no separate centre line remains and the
    // road is a single line in the list.
    EXPECT_EQ(style->m_nCentreWidth, 0);
    EXPECT_EQ(list_.m_nLines, 1);
}

TEST_F(StyleSet, UnknownIdsDrawNothing) {
    // The return value alone does not tell whether something was drawn: an unknown line gives 1,
    // an unknown font or symbol gives 0. The counters below settle it.
    EXPECT_EQ(styles_->drawLine(0, context_, 999, kLine, 3), 1);
    EXPECT_EQ(styles_->drawPointLabel(0, context_, 999, 1250, 10, 10, u"x"), 0);
    EXPECT_EQ(styles_->drawLineLabel(0, context_, 999, 1250, kLine, 3, u"x"), 0);
    EXPECT_EQ(styles_->drawLineLabel(0, context_, 0, 1250, kLine, 3, u"x"), 1) << "font 0 asks for nothing";
    EXPECT_EQ(styles_->drawSymbol(0, context_, 999, 10, 10, nullptr), 0);
    EXPECT_EQ(list_.m_nTotal + list_.m_nLines + list_.m_nTexts + list_.m_nIcons, 0);
}

TEST_F(StyleSet, BuildingAreasAreExtrudedOnlyWhenTheSceneAsksForIt) {
    struct Case {
        std::int32_t extrude;
        std::uint16_t fill;
        // The height depends on the fill id as well as on the switch: with extrusion on, 22308
        // gives 25, 2107 gives 15 and 42402 gives 35, but 32308 stays flat.
        std::int32_t height;
    } cases[] = {{0, 22308, 0}, {1, 22308, 25}, {1, 32308, 0}, {1, 2107, 15}, {1, 42402, 35}};
    const base::CPPOINT square[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::int32_t rings[1] = {4};
    for (const Case& c : cases) {
        // 22308 appears in two rows with different switches. Without emptying the table, the
        // second row would find the style registered with height 0 and miss the expected 25.
        render_.clearStyles();
        addLine(c.fill, 1);
        context_.m_bExtrudeAreas = c.extrude;
        styles_->drawArea(0, context_, 0, c.fill, square, rings, 1);
        const SPGLStyle* style = render_.findStyle(c.fill);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->m_nKind, 2);
        EXPECT_EQ(style->m_nExtrusion, c.height) << c.fill << " extrude " << c.extrude;
    }
}

TEST_F(StyleSet, AnAreaOutlineIsOneLinePerRingOnTheGround) {
    addLine(900, 1);
    addLine(901, 2);
    // Both rings lie in one array, and the ring sizes cut it up: points 0 to 3 are the outer
    // square, points 4 to 7 the inner one.
    const base::CPPOINT points[8] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {20, 20}, {20, 40}, {40, 40}, {40, 20}};
    const std::int32_t rings[2] = {4, 4};
    // Raised on purpose, so that the 0 read from the outline below shows that it does not take
    // over the context's elevation.
    context_.m_nElevation = 1;
    EXPECT_EQ(styles_->drawArea(0, context_, 901, 900, points, rings, 2), 1);
    EXPECT_EQ(list_.m_nAreas, 1);
    ASSERT_EQ(list_.m_nLines, 2);
    EXPECT_EQ(line(1)->m_pStyle->m_nId, 901);
    EXPECT_EQ(line(1)->m_nElevation, 0);
    EXPECT_EQ(line(1)->m_nPoints, 5) << "the open ring goes round to its first point";
    // The call reports 1 just as the drawing call did, so the unchanged line count is what proves
    // that nothing was added.
    EXPECT_EQ(styles_->drawAreaOutline(0, context_, 901, points, rings, 2), 1);
    EXPECT_EQ(list_.m_nLines, 2) << "the outline alone draws nothing";
}

TEST_F(StyleSet, PredefinedSymbolsOtherThanRouteFlagsAreSkipped) {
    // A skipped symbol reports 1, unlike an unknown id, which reports 0; the empty icon list shows
    // that no sprite was requested.
    EXPECT_EQ(styles_->drawSymbol(0, context_, 32770, 10, 10, nullptr), 1);
    EXPECT_TRUE(icons_->built.empty());
}

TEST_F(StyleSet, ARouteFlagCarriesItsNumberAndDrawsItAsText) {
    styling::CPGLObject* flag = nullptr;
    if (base::failed(gl_->getObject(32789, flag)) || !flag) GTEST_SKIP() << "no built-in route flags";
    render_.m_bNightColours = 1;
    // The text is read as the number 3, and the position loses its fractions: (120.7, 30.2)
    // becomes (120, 30). One call yields two requests, an icon and a text.
    EXPECT_EQ(styles_->drawSymbol(0, context_, 32789, 120.7f, 30.2f, u"3"), 1);
    ASSERT_EQ(icons_->built.size(), 1u);
    EXPECT_EQ(icons_->built[0].request.m_bNumbered, 1);
    EXPECT_EQ(icons_->built[0].request.m_nNumber, 3);
    EXPECT_EQ(icons_->built[0].request.m_ptMap, (base::CPPOINT{120, 30}));
    ASSERT_EQ(fonts_->built.size(), 1u);
    const auto& number = fonts_->built[0];
    EXPECT_EQ(number.text, u"3");
    EXPECT_EQ(number.request.m_bFlagNumber, 1);
    EXPECT_EQ(number.style.m_nTextSize, 200);
    EXPECT_EQ(number.style.m_crColor, 0xffffffffu) << "white at night";
    EXPECT_EQ(std::u16string(number.style.m_szFaceName), u"Arial");
    EXPECT_EQ(render_.findStyle(0), nullptr) << "the number's style stays out of the table";
}

TEST_F(StyleSet, UpperCaseFontsCutLongTextsTo255Characters) {
    addFont(610, true);
    // 300 is beyond the limit, so 45 characters must drop off the end.
    const std::u16string text(300, u'a');
    styles_->drawLineLabel(0, context_, 610, 1250, kLine, 3, text.c_str());
    ASSERT_EQ(fonts_->built.size(), 1u);
    EXPECT_EQ(fonts_->built[0].text, std::u16string(255, u'A'));
    EXPECT_EQ(fonts_->built[0].request.m_nPathPoints, 3);
    // This compares addresses, not points: the request refers to the caller's own array.
    EXPECT_EQ(fonts_->built[0].request.m_pPath, kLine);
    EXPECT_EQ(std::u16string(styles_->makeUpperCase(u"łódź")), u"ŁÓDŹ");
}

TEST_F(StyleSet, APointLabelWithoutAMapPlaceTakesNoPriority) {
    addFont(611);
    // With fractions cut towards zero, (0.4, -0.7) becomes (0, 0), the point that stands for no
    // place. Rounding down would turn -0.7 into -1 and hide the case.
    styles_->drawPointLabel(0, context_, 611, 1250, 0.4f, -0.7f, u"x");
    styles_->drawPointLabel(0, context_, 611, 1250, 10.9f, 3.0f, u"y");
    ASSERT_EQ(fonts_->built.size(), 2u);
    EXPECT_EQ(fonts_->built[0].request.m_bNoPriority, 1);
    EXPECT_EQ(fonts_->built[1].request.m_bNoPriority, 0);
    EXPECT_EQ(fonts_->built[1].request.m_ptMap, (base::CPPOINT{10, 3}));
    EXPECT_EQ(fonts_->built[1].request.m_nLevel, 20);
    EXPECT_EQ(fonts_->built[1].request.m_abData[0], 77) << "the object id";
}

TEST_F(StyleSet, ASymbolWithItsNameAnchorsTheTextAndComesAfterItInTheLabels) {
    addFont(612);
    addSymbol(5001);
    EXPECT_EQ(styles_->drawSymbolWithLabel(0, context_, 5001, 50, 60, 612, 1250, u"Młyn"), 1);
    ASSERT_EQ(list_.m_labels.getSize(), 2u);
    EXPECT_EQ(label(0).kind, 3);
    EXPECT_EQ(label(1).kind, 4);
    // The text is entry 0 and points at the icon in entry 1, so the pair stays linked although the
    // text comes first.
    EXPECT_EQ(label(0).request.m_pAnchor, &label(1));
    EXPECT_EQ(label(0).request.m_bNoPriority, 0) << "anchored at (0, 0) but not placeless";
    EXPECT_EQ(label(1).request.m_ptMap, (base::CPPOINT{50, 60}));
    // The marker must be back at 0 after the call, or the next label would still count as part of
    // this pair.
    EXPECT_EQ(styles_->m_bInSymbolLabel, 0);
}

TEST_F(StyleSet, ALabelledSymbolIsABoxedText) {
    addFont(613);
    auto* boxed = new styling::CPGLSymbolLabel(gl_.get(), 5002, u"box", u"", kColour);
    base::ignoreResult(boxed->setFontById(613), "setup: the checks that follow see what it did");
    boxed->setColorBk(0x00102030);
    boxed->setColorFrame(CPStyleSet3D::kNoBorder);
    base::ignoreResult(domain_->cache().addObject(boxed), "setup: the checks that follow see what it did");
    // The font is read back before drawing, because without it the symbol would not take the
    // boxed-text path that the checks below describe.
    if (boxed->getFontObjectId() != 613) GTEST_SKIP() << "the label symbol keeps no font here";
    EXPECT_EQ(styles_->drawSymbol(0, context_, 5002, 5, 6, u"A1"), 1);
    ASSERT_EQ(fonts_->built.size(), 1u);
    const auto& text = fonts_->built[0].request;
    EXPECT_EQ(text.m_nStyleId, 613);
    EXPECT_EQ(text.m_bBoxed, 1);
    // The box colour 00102030 gains an opaque top byte and becomes ff102030.
    EXPECT_EQ(text.m_crBox, 0xff102030u);
    EXPECT_EQ(text.m_bBorder, 0) << "the no-border colour";
    EXPECT_TRUE(icons_->built.empty());
}

TEST_F(StyleSet, MeasuringNeedsAKnownFont) {
    addFont(614);
    float w = -1, h = -1;
    // Font 0 reports 1 and writes zeros over the -1 values.
    EXPECT_EQ(styles_->measureText(0, context_, 0, u"abc", w, h), 1);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(styles_->measureText(0, context_, 614, u"abc", w, h), 0);
    EXPECT_EQ(w, 30.0f);
    EXPECT_EQ(h, 12.0f);
    // Reset so that an untouched output can be told from a written one: a known and an unknown
    // font both report 0, and only the sizes differ.
    w = h = -1;
    EXPECT_EQ(styles_->measureText(0, context_, 999, u"abc", w, h), 0) << "an unknown font";
    EXPECT_EQ(w, -1.0f);
}

TEST_F(StyleSet, TheOverlayLineIsDrawnAtTheTopPassWithAnArrowHead) {
    addLine(32797 - 20000, 3);
    // The id is 12797. The final argument, 7, sets the width and overrides the 3 the style was
    // added with.
    styles_->drawOverlayLine(0, context_, 32797 - 20000, kLine, 3, 7);
    const SPGLStyle* style = render_.findStyle(32797 - 20000);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->m_nArrows, 2);
    EXPECT_EQ(style->m_nWidth, 7);
    EXPECT_EQ(style->m_crColor, 0xff00ffffu);
    EXPECT_EQ(style->m_crCasingColor, 0xff000000u);
    EXPECT_EQ(style->m_nCasing1, 4);
    ASSERT_EQ(list_.m_nLines, 1);
    EXPECT_EQ(line(0)->m_nLevel, 49);
    EXPECT_EQ(line(0)->m_nElevation, 2);
}

}  // namespace
}  // namespace scenetest
