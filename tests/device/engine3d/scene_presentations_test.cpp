// The presentations of drawings, administrative units, points of interest and address points: which drawing calls
// one hand-made feature makes in a pass, and the scene objects that come of them.

#include "device/engine3d/scene_presentations.h"
#include "device/engine3d/address_point_presentation.h"
#include "device/engine3d/admin_unit_presentation.h"
#include "device/engine3d/drawing_presentations.h"
#include "device/engine3d/poi_presentations.h"
#include "device/engine3d/presentation_manager.h"
#include "device/engine3d/settlement_presentation.h"
#include "feature_fakes.h"
#include "recording_style_set.h"
#include "scene_fixture.h"

#include <algorithm>

namespace scenetest {
namespace {

using base::CPSmartPtr;
using Ops = std::vector<std::string>;

// Runs one presentation on one feature and keeps two traces of it: the drawing calls in order in
// rec_, and the scene objects that came of them in list_.
class Presentations : public SceneTest {
protected:
    void SetUp() override {
        // The base set-up gives the list its arena and the context its view; overriding SetUp
        // without this call would leave both undone.
        SceneTest::SetUp();
        rec_ = std::make_unique<RecordingStyleSet>(gl_.get());
        // Set by hand in place of beginFrame, in the same proportion: the fourfold area tolerance
        // is 4 * 10.
        context_.m_fTolerance = 40.0f;
        context_.m_fAreaTolerance = 10.0f;
        context_.m_fAreaTolerance4 = 40.0f;
        context_.m_fMinAreaExtent = 50.0f;
        for (std::uint16_t id : {600, 601, 602, 603, 900, 901}) addLine(id, 2);
        addFont(610);
        addSymbol(5001);
    }

    template <class P>
    int build(CPSmartPtr<data::CPObject> object, const device::IPPresentation& record, int pass, bool labels) {
        // A new presentation for each call, so its members carry nothing over from one feature to
        // the next; the pass does stay in context_ afterwards.
        P presentation(rec_.get());
        context_.m_nPass = pass;
        return labels ? presentation.buildLabels(object, record, context_, 0)
                      : presentation.buildGeometry(object, record, context_, 0);
    }
    std::unique_ptr<RecordingStyleSet> rec_;
    device::SPObjectSet3D set_;
};

using device::CPAddressPointPresentation3D;
using device::CPAdminUnitPresentation3D;
using device::CPDrawingAreaPresentation3D;
using device::CPDrawingLinePresentation3D;
using device::CPMultiPOIPresentation3D;
using device::CPPOIPresentation3D;
using device::CPSettlementPresentation3D;

TEST_F(Presentations, ListedCodesAreSimplifiedWithAFractionOfTheTolerance) {
    // Only 10101 is listed, so it gets 40 / 4 = 10 and 10102 keeps 40. The middle point below lies
    // 20 off the line between the ends, which is between the two tolerances.
    context_.m_settings.m_nSpecialRatio = 4;
    context_.m_settings.m_nSpecialCount = 1;
    context_.m_settings.m_aSpecialList[0] = 10101;
    const std::vector<CPPOINT> wiggle = {{1000, 1000}, {2000, 1020}, {3000, 1000}};
    // The record names 10101 for both lines, so the difference below can only come from the code
    // of the object.
    const auto record = RecordSketch(10101).own(600, 20);
    build<CPDrawingLinePresentation3D>(new TestDrawingLine(10101, 1, wiggle), record, 20, false);
    build<CPDrawingLinePresentation3D>(new TestDrawingLine(10102, 2, wiggle), record, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"styled", "styled"}));
    EXPECT_EQ(rec_->calls[0].points.size(), 3u) << "a 20 unit bend is kept with tolerance 10";
    EXPECT_EQ(rec_->calls[1].points.size(), 2u) << "and dropped with tolerance 40";
    EXPECT_EQ(list_.m_nLines, 2);
}

TEST_F(Presentations, ALineTakesPartOnlyInThePassOfItsOwnEntry) {
    // own gives the style and pass of the record's own entry, attribute the number, style and pass
    // of a further one. Here the further entries are due in pass 25, where nothing is drawn; in
    // pass 20 all three styles go into the one call.
    const auto record = RecordSketch(10101).own(600, 20).attribute(3, 601, 25).attribute(4, 602, 25);
    CPDrawingLinePresentation3D presentation(rec_.get());
    EXPECT_TRUE(presentation.isGeometryInPass(set_, record, context_, 20));
    EXPECT_FALSE(presentation.isGeometryInPass(set_, record, context_, 25));
    const std::vector<CPPOINT> points = {{1000, 1000}, {3000, 1000}};
    build<CPDrawingLinePresentation3D>(new TestDrawingLine(10101, 1, points), record, 25, false);
    EXPECT_TRUE(rec_->calls.empty());
    build<CPDrawingLinePresentation3D>(new TestDrawingLine(10101, 1, points), record, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"styled"}));
    EXPECT_EQ(rec_->calls[0].ids, (std::vector<int>{600, 601, 602}));
    ASSERT_EQ(list_.m_nLines, 1);
    // The scene style's id packs two of the three line ids, the second in the upper 16 bits: 601 *
    // 65536 + 600 = 39387736. 602 is not in it.
    EXPECT_EQ(line(0)->m_pStyle->m_nId, (601 << 16) | 600);
    EXPECT_EQ(line(0)->m_nLevel, 20);
}

TEST_F(Presentations, ALineThatLeavesTheViewAndReturnsIsDrawnInTwoPiecesEachWithItsSymbol) {
    const auto record = RecordSketch().own(600, 20).attribute(2, 5001, 20);
    // The view ends at y = 10000, so the line climbs out at x = 1000 and comes back at x = 3000.
    const std::vector<CPPOINT> points = {{1000, 5000}, {1000, 12000}, {3000, 12000}, {3000, 5000}};
    build<CPDrawingLinePresentation3D>(new TestDrawingLine(1000, 1, points), record, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"styled", "symbol", "styled", "symbol"}));
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{1000, 5000}, {1000, 10000}}));
    EXPECT_EQ(rec_->calls[1].x, 1000.0f);
    // Halfway along the clipped piece, (5000 + 10000) / 2, and not along the whole line.
    EXPECT_EQ(rec_->calls[1].y, 7500.0f);
    EXPECT_EQ(rec_->calls[3].x, 3000.0f);
    EXPECT_EQ(list_.m_nLines, 2);
    EXPECT_EQ(list_.m_nIcons, 2);
}

TEST_F(Presentations, OnlyLargeAreasCrossingTheLabelRectangleAreClipped) {
    // A view of 1000 units; the clip rectangle is wider, the label rectangle wider still.
    context_.m_rcView = {0, 1000, 0, 1000};
    context_.m_rcClip = {-500, 1500, -500, 1500};
    context_.m_rcLabel = {-2000, 3000, -2000, 3000};
    const auto record = RecordSketch().own(900, 20);
    // The first box stays within 3000 and is passed on uncut although it is larger than the view.
    // The second reaches 4000, which brings on the clipping, and is cut at 1500, the edge of the
    // clip rectangle, not at 3000.
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 1, Rings().ring(Rings::box(-1900, -1900, 2900, 2900))),
                                       record, 20, false);
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 2, Rings().ring(Rings::box(-1900, -1900, 4000, 2900))),
                                       record, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"area", "area"}));
    const auto maxX = [](const std::vector<CPPOINT>& p) {
        return std::max_element(p.begin(), p.end(), [](auto a, auto b) { return a.x < b.x; })->x;
    };
    EXPECT_EQ(maxX(rec_->calls[0].points), 2900) << "inside the label rectangle: whole";
    EXPECT_EQ(maxX(rec_->calls[1].points), 1500) << "crossing it: cut to the clip rectangle";
    // The first id is the outline's, 0 when the record has no outline entry.
    EXPECT_EQ(rec_->calls[1].ids, (std::vector<int>{0, 900}));
    EXPECT_EQ(list_.m_nAreas, 2);
}

TEST_F(Presentations, AnOutlineOfAnotherPriorityIsOfferedInItsOwnPass) {
    const auto record = RecordSketch().own(900, 10).attribute(1, 901, 30);
    const Rings square = Rings().ring(Rings::box(1000, 1000, 3000, 3000));
    CPDrawingAreaPresentation3D presentation(rec_.get());
    // Attribute 1, the outline, brings the area into pass 30 although its own entry is due in 10.
    EXPECT_TRUE(presentation.isGeometryInPass(set_, record, context_, 30));
    EXPECT_FALSE(presentation.isLabelInPass(set_, record, context_, 10));
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 1, square), record, 30, false);
    EXPECT_EQ(rec_->ops(), (Ops{"outline"}));
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 1, square), record, 10, false);
    // Calls add up over both builds. The fill in pass 10 also carries the outline style 901 that
    // is due in 30.
    EXPECT_EQ(rec_->ops(), (Ops{"outline", "area"}));
    EXPECT_EQ(rec_->calls[1].ids, (std::vector<int>{901, 900}));
    EXPECT_EQ(list_.m_nAreas, 1);
    EXPECT_EQ(list_.m_nLines, 1) << "the outline comes with the fill";
}

TEST_F(Presentations, AnAreaIsFilledOnlyInThePassOfItsOwnEntry) {
    // Attribute 2 takes the area into pass 30 as well; the fill is not drawn a second time there.
    const auto record = RecordSketch().own(900, 10).attribute(2, 5001, 30);
    const Rings square = Rings().ring(Rings::box(1000, 1000, 3000, 3000));
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 1, square), record, 30, false);
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 1, square), record, 10, false);
    ASSERT_EQ(rec_->calls.size(), 1u);
    EXPECT_EQ(rec_->calls[0].pass, 10);
}

TEST_F(Presentations, SmallAreasAndBrokenRingsDrawNothing) {
    CPDrawingAreaPresentation3D presentation(rec_.get());
    // The larger side is held against the limit of 50: 40 by 40 is too small, 60 by 10 is not.
    EXPECT_TRUE(presentation.isTooSmallForGeometry(set_, {0, 40, 40, 0}, context_));
    EXPECT_FALSE(presentation.isTooSmallForGeometry(set_, {0, 60, 10, 0}, context_));
    // Drawing areas have no labels, so even 6000 units count as too small.
    EXPECT_TRUE(presentation.isTooSmallForLabels(set_, {0, 6000, 6000, 0}, context_));
    // The size is changed after the ring is built, so the points stay and only the count is wrong.
    // The whole area is then left out, not drawn in part.
    Rings broken = Rings().ring(Rings::box(1000, 1000, 3000, 3000));
    broken.sizes[0] = 9;  // more points than the area holds
    build<CPDrawingAreaPresentation3D>(new TestDrawingArea(1000, 1, broken), RecordSketch().own(900, 20), 20, false);
    EXPECT_TRUE(rec_->calls.empty());
}

TEST_F(Presentations, AUnitDrawsItsBoundaryBeforeItsAreaAndEachViewCrossingApart) {
    // Attribute 4 is the boundary's line style and attribute 3 the area's fill; the own entry, due
    // in pass 5, plays no part in pass 20.
    const auto record = RecordSketch(5000).own(5001, 5).attribute(4, 600, 20).attribute(3, 900, 20);
    // A long unit through the view: its boundary enters and leaves on both long sides.
    const Rings outline = Rings().ring(Rings::box(2000, -5000, 6000, 15000));
    build<CPAdminUnitPresentation3D>(new TestAdminUnit(u"Gmina", outline), record, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"line", "line", "area"}));
    // The pieces follow the direction of the ring, up the right side and down the left. The short
    // sides at -5000 and 15000 lie outside the view and give nothing.
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{6000, 0}, {6000, 10000}}));
    EXPECT_EQ(rec_->calls[1].points, (std::vector<CPPOINT>{{2000, 10000}, {2000, 0}}));
    // The fill carries no outline style; the boundary came from the line calls.
    EXPECT_EQ(rec_->calls[2].ids, (std::vector<int>{0, 900}));
    EXPECT_EQ(list_.m_nLines, 2);
    EXPECT_EQ(list_.m_nAreas, 1);
}

TEST_F(Presentations, AUnitLabelNeedsANameAndAnUnsuppressedUnit) {
    const auto record = RecordSketch(5000).own(5001, 5).attribute(1, 610, 40).attribute(4, 600, 40);
    const Rings outline = Rings().ring(Rings::box(1000, 2000, 3000, 6000));
    build<CPAdminUnitPresentation3D>(new TestAdminUnit(u"", outline), record, 40, true);
    EXPECT_TRUE(rec_->calls.empty()) << "no name";
    // Pass 5 is the own entry's and 40 that of name and boundary, so the suppressed unit has
    // entries due in both and still draws nothing, as label or as geometry.
    for (int pass : {5, 40}) {
        build<CPAdminUnitPresentation3D>(new TestAdminUnit(u"Gmina", outline, 1), record, pass, true);
        build<CPAdminUnitPresentation3D>(new TestAdminUnit(u"Gmina", outline, 1), record, pass, false);
    }
    EXPECT_TRUE(rec_->calls.empty()) << "suppressed";
    build<CPAdminUnitPresentation3D>(new TestAdminUnit(u"Gmina", outline), record, 40, true);
    ASSERT_EQ(rec_->ops(), (Ops{"pointLabel"}));
    // The name goes to the middle of the extent: (1000 + 3000) / 2 and (2000 + 6000) / 2.
    EXPECT_EQ(rec_->calls[0].x, 2000.0f);
    EXPECT_EQ(rec_->calls[0].y, 4000.0f);
    EXPECT_EQ(rec_->calls[0].text, u"Gmina");
    EXPECT_EQ(list_.m_nTexts, 1);
}

TEST_F(Presentations, AUnitWithASymbolEntryInThePassShowsItWithTheName) {
    const auto record = RecordSketch(5000).own(5001, 5).attribute(1, 610, 40).attribute(2, 5001, 40);
    build<CPAdminUnitPresentation3D>(new TestAdminUnit(u"Gmina", Rings().ring(Rings::box(0, 0, 10, 10))), record, 40,
                                     true);
    // Symbol and name go out in one call, which still makes two scene objects, an icon and a text.
    ASSERT_EQ(rec_->ops(), (Ops{"symbolLabel"}));
    EXPECT_EQ(rec_->calls[0].ids, (std::vector<int>{5001, 610}));
    EXPECT_EQ(list_.m_nIcons, 1);
    EXPECT_EQ(list_.m_nTexts, 1);
}

TEST_F(Presentations, ASettlementDrawsItsBorderBeforeItsAreaAndNothingWhenTheBorderIsOutOfView) {
    const auto record = RecordSketch(7000).own(5001, 5).attribute(4, 600, 20).attribute(3, 900, 20);
    const Rings inView = Rings().ring(Rings::box(1000, 1000, 4000, 3000));
    build<CPSettlementPresentation3D>(new TestSettlement(u"Wola", inView, {2000, 2000}), record, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"line", "area"}));
    EXPECT_EQ(rec_->calls[0].points.front(), (CPPOINT{1000, 1000}));
    EXPECT_EQ(rec_->calls[1].ids, (std::vector<int>{0, 900}));

    rec_->calls.clear();
    // The view ends at 10000, so no piece of this border is left, and the area due in the same
    // pass depends on that.
    const Rings away = Rings().ring(Rings::box(20000, 20000, 24000, 23000));
    build<CPSettlementPresentation3D>(new TestSettlement(u"Wola", away, {22000, 22000}), record, 20, false);
    EXPECT_TRUE(rec_->calls.empty()) << "a border out of view leaves the area out too";

    // In a pass with only the area due, the area is clipped and filled without a border.
    const auto areaOnly = RecordSketch(7000).own(5001, 5).attribute(4, 600, 30).attribute(3, 900, 20);
    const Rings across = Rings().ring(Rings::box(-5000, 1000, 4000, 3000));
    build<CPSettlementPresentation3D>(new TestSettlement(u"Wola", across, {0, 2000}), areaOnly, 20, false);
    ASSERT_EQ(rec_->ops(), (Ops{"area"}));
    for (const CPPOINT& p : rec_->calls[0].points) EXPECT_GE(p.x, 0) << "clipped to the view";
}

TEST_F(Presentations, ASettlementNameTakesTheFontOfItsSizeClassOrTheDefault) {
    for (std::uint16_t id : {611, 612}) addFont(id);
    // Class 1 takes attribute 6 and class 3 attribute 8; class 2 finds no attribute 7 and, like
    // classes 0 and 5, takes the default font 610.
    const auto record =
        RecordSketch(7000).own(5001, 5).attribute(1, 610, 40).attribute(6, 611, 40).attribute(8, 612, 40);
    const Rings outline = Rings().ring(Rings::box(1000, 1000, 3000, 5000));
    // Flags: bits 0-2 the size class; class 2 has no entry of its own and falls back to entry 1.
    const std::vector<std::pair<std::uint8_t, int>> cases = {{0, 610}, {1, 611}, {2, 610}, {3, 612}, {5, 610}};
    for (const auto& [sizeClass, font] : cases) {
        rec_->calls.clear();
        build<CPSettlementPresentation3D>(new TestSettlement(u"Wola", outline, {1500, 1200}, sizeClass), record, 40,
                                          true);
        ASSERT_EQ(rec_->ops(), (Ops{"pointLabel"})) << int(sizeClass);
        EXPECT_EQ(rec_->calls[0].ids, (std::vector<int>{font})) << int(sizeClass);
        EXPECT_EQ(rec_->calls[0].x, 1500.0f);
        EXPECT_EQ(rec_->calls[0].text, u"Wola");
    }
    // Without a point of its own, the name goes to the middle of the settlement's extent.
    rec_->calls.clear();
    // A bare pointer, so that the flag can be set before build takes the object into a smart
    // pointer; it must not be used after the call.
    auto* pointless = new TestSettlement(u"Wola", outline, {1500, 1200});
    pointless->m_noPoint = true;
    build<CPSettlementPresentation3D>(pointless, record, 40, true);
    ASSERT_EQ(rec_->ops(), (Ops{"pointLabel"}));
    EXPECT_EQ(rec_->calls[0].x, 2000.0f);
    EXPECT_EQ(rec_->calls[0].y, 3000.0f);
}

TEST_F(Presentations, ASettlementWithASymbolEntryNeedsANameAndHiddenSettlementsDrawNothing) {
    const auto record = RecordSketch(7000)
                            .own(5001, 5)
                            .attribute(1, 610, 40)
                            .attribute(2, 5001, 12)
                            .attribute(4, 600, 40)
                            .attribute(3, 900, 40);
    const Rings outline = Rings().ring(Rings::box(1000, 1000, 3000, 5000));
    build<CPSettlementPresentation3D>(new TestSettlement(u"", outline, {1500, 1200}), record, 40, true);
    EXPECT_TRUE(rec_->calls.empty()) << "no name, not even the symbol";
    // Border and area are due in pass 40 too, so both rounds have something to draw and only the
    // hidden flag keeps them empty.
    for (bool labels : {true, false})
        build<CPSettlementPresentation3D>(
            new TestSettlement(u"Wola", outline, {1500, 1200}, features::kSettlementHidden), record, 40, labels);
    EXPECT_TRUE(rec_->calls.empty()) << "hidden";
    build<CPSettlementPresentation3D>(new TestSettlement(u"Wola", outline, {1500, 1200}), record, 40, true);
    ASSERT_EQ(rec_->ops(), (Ops{"symbolLabel"})) << "the symbol entry need not be in the pass";
    EXPECT_EQ(rec_->calls[0].ids, (std::vector<int>{5001, 610}));

    CPSettlementPresentation3D presentation(rec_.get());
    // Unlike a drawing area, a settlement passes both size checks even with an empty box.
    EXPECT_FALSE(presentation.isTooSmallForGeometry(set_, {0, 0, 0, 0}, context_));
    EXPECT_FALSE(presentation.isTooSmallForLabels(set_, {0, 0, 0, 0}, context_));
}

TEST_F(Presentations, APointOfInterestDrawsInThePassOfItsSymbol) {
    // The symbol's pass alone decides. The font's pass 40 draws nothing, and the name comes along
    // with the symbol in 12.
    const auto record = RecordSketch(6000).own(5001, 12).attribute(1, 610, 40);
    CPPOIPresentation3D presentation(rec_.get());
    EXPECT_TRUE(presentation.isLabelInPass(set_, record, context_, 12));
    EXPECT_FALSE(presentation.isLabelInPass(set_, record, context_, 40));
    EXPECT_FALSE(presentation.isTooSmallForLabels(set_, {0, 0, 0, 0}, context_));
    build<CPPOIPresentation3D>(new TestPoint({300, 400}, u"Młyn"), record, 40, true);
    EXPECT_TRUE(rec_->calls.empty());
    build<CPPOIPresentation3D>(new TestPoint({300, 400}, u"Młyn"), record, 12, true);
    build<CPPOIPresentation3D>(new TestPoint({500, 600}, u""), record, 12, true);
    ASSERT_EQ(rec_->ops(), (Ops{"symbolLabel", "symbol"}));
    EXPECT_EQ(rec_->calls[0].text, u"Młyn");
    EXPECT_EQ(rec_->calls[1].x, 500.0f);
    EXPECT_EQ(list_.m_nIcons, 2);
    EXPECT_EQ(list_.m_nTexts, 1);
}

TEST_F(Presentations, AGroupOfPointsIsASymbolWithoutName) {
    // The font is due in the same pass and the point has a name, so the missing text is down to
    // the group presentation itself.
    const auto record = RecordSketch(6000).own(5001, 12).attribute(1, 610, 12);
    build<CPMultiPOIPresentation3D>(new TestPoint({300, 400}, u"Grupa"), record, 12, true);
    auto* shapeless = new TestPoint({300, 400}, u"Grupa");
    // Without a point there is nowhere to put the symbol, so two builds leave one call.
    shapeless->m_noPoint = true;
    build<CPMultiPOIPresentation3D>(shapeless, record, 12, true);
    ASSERT_EQ(rec_->ops(), (Ops{"symbol"}));
    EXPECT_EQ(rec_->calls[0].y, 400.0f);
    EXPECT_EQ(list_.m_nTexts, 0);
}

TEST_F(Presentations, AnAddressPointSubmitsItsNumberBeforeItsSymbol) {
    // The font's pass 3 does not matter; the number is drawn in pass 15 with the symbol.
    const auto withFont = RecordSketch(7000).own(5001, 15).attribute(1, 610, 3);
    const auto withoutFont = RecordSketch(7000).own(5001, 15);
    build<CPAddressPointPresentation3D>(new TestAddressPoint({700, 800}, u"12a"), withFont, 15, true);
    EXPECT_EQ(rec_->ops(), (Ops{"pointLabel", "symbol"}));
    EXPECT_EQ(rec_->calls[0].text, u"12a");
    // With no font entry, or with an empty number, the symbol goes out alone; each of these two
    // builds adds one call.
    build<CPAddressPointPresentation3D>(new TestAddressPoint({700, 800}, u"12a"), withoutFont, 15, true);
    build<CPAddressPointPresentation3D>(new TestAddressPoint({700, 800}, u""), withFont, 15, true);
    EXPECT_EQ(rec_->ops(), (Ops{"pointLabel", "symbol", "symbol", "symbol"}));
    CPAddressPointPresentation3D presentation(rec_.get());
    EXPECT_FALSE(presentation.isTooSmallForLabels(set_, {0, 0, 0, 0}, context_));
    EXPECT_FALSE(presentation.isGeometryInPass(set_, withFont, context_, 15));
    EXPECT_FALSE(presentation.isLabelInPass(set_, withFont, context_, 3));
}

TEST(ScenePresentations, EachIsEnteredUnderItsClassId) {
    // No style set is needed, as the presentations are only looked up here and draw nothing.
    device::CPPresentationManager3D manager(nullptr);
    device::registerScenePresentations(manager);
    for (std::uint16_t id : {402, 401, 404, 501, 369, 357, 371}) {
        // Stops the test if nothing is entered under the id, as the next line goes through the
        // pointer.
        ASSERT_NE(manager.find(id), nullptr) << id;
        EXPECT_EQ(manager.find(id)->getClassId(), id);
    }
}

}  // namespace
}  // namespace scenetest
