/*
 * Draws made-up settlement records through CPGraphicSettlementObject and checks the pixels,
 * priorities, hits and callout that result. TestSettlement answers the virtual calls from its own
 * fields, so a test shapes a case by setting those fields. Each test first registers presentations
 * in a Scene under the settlement's code and an index, then draws into the scene's bitmap and
 * looks at chosen pixels. The results of most drawing calls are dropped, because the pixels are
 * what is judged. The record stays in a smart pointer while the graphic works on the raw pointer.
 */
#include "mapview/gdb/settlement_object.h"

#include "features/settlement.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;
using mapview::CPGraphicSettlementObject;

// The records and the scenes must carry this same code, since presentations are registered by code
// and index.
constexpr std::uint16_t kVillage = 8500;

/// A settlement at a point with a square outline.
class TestSettlement : public Standing<features::CPSettlement> {
public:
    // The size class goes into the low bits of the flags and 0x40 marks a hidden settlement, so
    // class 3 hidden gives 0x43. A size class must stay below 0x40 or it would set the hidden bit
    // itself. The ring must hold at least one point, because the body reads its front.
    TestSettlement(std::u16string settlementName, int sizeClass, std::vector<CPPOINT> ring, CPPOINT at,
                   bool hidden = false)
        : name(std::move(settlementName)),
          flags(static_cast<std::uint8_t>(sizeClass | (hidden ? 0x40 : 0))),
          points(std::move(ring)),
          position(at) {
        featureCode = kVillage;
        // Closes the ring by repeating its first point, so the four corners of kSquare become five
        // points. This has to come before setPoints(), which takes the count and the data as they
        // are then.
        points.push_back(points.front());
        outline.setPoints(static_cast<std::uint32_t>(points.size()), points.data(), 1);
        base::ignoreResult(point.setX(at.x), "setup: the checks that follow see what it did");
        base::ignoreResult(point.setY(at.y), "setup: the checks that follow see what it did");
    }
    std::u16string name;
    std::uint8_t flags;
    std::vector<CPPOINT> points;
    CPPOINT position;
    geometry::CPPolylineGeometry outline;
    geometry::CPPointGeometry point;

    // The buffer is filled even for an empty name, but the result is then a failure. That is how a
    // test gets a settlement without a name.
    HRESULT getUnitName(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, name.c_str());
        return name.empty() ? base::E_FAIL : S_OK;
    }
    std::uint8_t getFlags() override { return flags; }
    std::int32_t getPopulation() override { return 100; }
    // The closing point is counted too: a square reports 5 points in 1 ring.
    HRESULT getOutlineSize(int* pointCount, int* ringCount) override {
        *pointCount = static_cast<int>(points.size());
        *ringCount = 1;
        return S_OK;
    }
    // The caller's point buffer is not used: the points are lent straight from the member vector
    // and stay valid while the record lives and the vector is unchanged. The ring length does go
    // into the caller's buffer, which needs room for one int.
    HRESULT getOutlineData(CPPOINT*, int* ringBuffer, const CPPOINT** p, const int** rings, int* pointCount,
                           int* ringCount) override {
        ringBuffer[0] = static_cast<int>(points.size());
        *p = points.data();
        *rings = ringBuffer;
        return getOutlineSize(pointCount, ringCount);
    }
    geometry::CPGeometry* getGeometry() override { return &outline; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return outline.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        // On failure the output is left as the caller had it, so a caller that skips the result
        // would go on with its old value.
        if (!hasPosition) return base::E_FAIL;
        *out = position;
        return S_OK;
    }
    /// False for a record whose point cannot be read.
    bool hasPosition = true;
    geometry::CPPointGeometry* getPointGeometry() override { return &point; }

protected:
    data::IDObject_t getParentId() override { return 0; }
};

// With 2000 map units on 200 pixels the square spans pixels 40 to 160 both ways, and its middle
// (1000, 1000) is pixel (100, 100).
const std::vector<CPPOINT> kSquare = {{400, 400}, {400, 1600}, {1600, 1600}, {1600, 400}};

CPSmartPtr<TestSettlement> village(int sizeClass, std::u16string name = u"Bursztynów", bool hidden = false) {
    return CPSmartPtr<TestSettlement>(new TestSettlement(std::move(name), sizeClass, kSquare, {1000, 1000}, hidden));
}

TEST(Settlement, TheNameFontFollowsTheSizeClass) {
    struct Case {
        int sizeClass;
        bool classFont;  // presentation 8 (size class 3) exists
        bool red;        // the class font (red) is used
    };
    // Class 3 takes the red font when presentation 8 exists and falls back to the black one of
    // presentation 1 when it does not. Classes 5 and 0 stay black although presentation 8 is
    // there.
    const Case cases[] = {{3, true, true}, {3, false, false}, {5, true, false}, {0, true, false}};
    for (const auto& c : cases) {
        // A new scene for each case keeps the ink and the presentations of one case out of the
        // next.
        Scene scene({kVillage});
        scene.present(kVillage, 0, kGreenArea);
        scene.present(kVillage, 1, kFont);
        if (c.classFont) scene.present(kVillage, 8, kRedFont);
        auto settlement = village(c.sizeClass);
        base::ignoreResult(graphicOf<CPGraphicSettlementObject>(settlement.get())->drawLabels(&scene.context()),
                           "setup: the checks that follow see what it did");
        const int red = scene.canvas.count(0, 0, 200, 200, tableColour(kRedId));
        const int black = scene.canvas.count(0, 0, 200, 200, kBlack);
        // Red and black are checked as opposites: a name in both colours fails, and so does a name
        // that was not drawn.
        EXPECT_EQ(red > 0, c.red) << c.sizeClass << c.classFont;
        EXPECT_EQ(black > 0, !c.red) << c.sizeClass << c.classFont;
        // The label kind must read 0 again after drawing, also when the class font was used.
        EXPECT_EQ(scene.view->getLabelKind(), 0);
    }
}

TEST(Settlement, ASymbolWithoutANameShowsNothing) {
    Scene scene({kVillage});
    scene.present(kVillage, 0, kGreenArea);
    scene.present(kVillage, 1, kFont);
    scene.present(kVillage, 2, kBlueSymbol);
    auto unnamed = village(1, u"");
    base::ignoreResult(graphicOf<CPGraphicSettlementObject>(unnamed.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    // The scene is used again without wiping. It was just found blank, so the blue pixel below
    // comes from the named settlement.
    auto named = village(1);
    base::ignoreResult(graphicOf<CPGraphicSettlementObject>(named.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(1000, 1000), platform::rgb(0, 0, 255));
}

TEST(Settlement, DrawsItsOutlineAndAreaUnlessHidden) {
    for (const bool hidden : {false, true}) {
        Scene scene({kVillage});
        scene.present(kVillage, 0, kGreenArea);
        scene.present(kVillage, 3, kGreenArea);
        scene.present(kVillage, 4, kBlueLine);
        auto settlement = village(2, u"Wieś", hidden);
        auto graphic = graphicOf<CPGraphicSettlementObject>(settlement.get());
        base::ignoreResult(graphic->drawGeometry(&scene.context()), "setup: the checks that follow see what it did");
        EXPECT_EQ(scene.at(1000, 1000) == tableColour(kGreenId), !hidden);
        // Map x 390 is pixel 39, one pixel outside the square's edge at pixel 40. The fill does
        // not reach it, so blue there can come from the border line alone.
        EXPECT_EQ(scene.at(390, 1000) == tableColour(kBlueId), !hidden);
        // The rectangle straddles the left edge at x 400. Hiding stops the drawing but not the
        // hit.
        EXPECT_TRUE(graphic->hitTest(base::SPDRect({350.0, 900.0}, {450.0, 1100.0}))) << "hidden or not";
    }
}

TEST(Settlement, ABoundaryOutsideTheViewDrawsNoAreaEither) {
    Scene scene({kVillage});
    scene.present(kVillage, 0, kGreenArea);
    scene.present(kVillage, 3, kGreenArea);
    scene.present(kVillage, 4, kBlueLine);
    // The area covers the whole view, its boundary lies outside it.
    CPSmartPtr<TestSettlement> around(
        new TestSettlement(u"Duże", 1, {{-1000, -1000}, {-1000, 3000}, {3000, 3000}, {3000, -1000}}, {1000, 1000}));
    base::ignoreResult(graphicOf<CPGraphicSettlementObject>(around.get())->drawGeometry(&scene.context()),
                       "setup: the checks that follow see what it did");
    // A fill drawn on its own would colour the whole view, so a blank bitmap shows that the area
    // goes when its boundary is out of sight.
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
}

TEST(Settlement, WithoutPresentationZeroOnlyTheLabelPrioritiesAreReported) {
    Scene scene({kVillage});
    scene.present(kVillage, 1, kFont, 6);
    scene.present(kVillage, 3, kGreenArea, 2);
    CPGraphicSettlementObject sample;
    base::CPArray<std::int32_t> priorities;
    std::int32_t count = 0;
    // The sample has no record behind it; the feature code in the last argument selects the
    // presentations. Presentation 3 has priority 2, yet without presentation 0 it is not reported.
    base::ignoreResult(sample.getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kVillage),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(count, 0);
    base::ignoreResult(sample.getLabelPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kVillage),
                       "setup: the checks that follow see what it did");
    // The count was 0 before this call, so the 1 comes from the label font. A wrong count stops
    // the test here, before the array is read.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(priorities[0], 6);
}

TEST(Settlement, ASelectionHangsItsDescriptionFromTheAnchorOrElseItsOwnPoint) {
    struct Case {
        base::SPDPoint anchor;
        // When false, getPosition() fails and the anchor is the one place left to hang the
        // description from.
        bool hasPosition;
        bool described;
        int left, top;  // the pixel corner of the square that the description starts in
    };
    // Map 2000 by 2000 on 200 by 200 pixels: the own point (1000, 1000) is pixel (100, 100), the anchor (400, 1600)
    // pixel (40, 40).
    for (const Case& c :
         {Case{{}, true, true, 100, 100}, Case{{400, 1600}, false, true, 40, 40}, Case{{}, false, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "anchored " << (c.anchor.x != 0) << ", own point " << c.hasPosition);
        Scene scene({kVillage});
        // With just this presentation registered there is no area, border or symbol to add ink, so
        // what is counted below comes from the description.
        scene.present(kVillage, 0, kFont);
        auto settlement = village(3);
        settlement->hasPosition = c.hasPosition;
        settlement->description = u"Bursztynów";
        auto graphic = graphicOf<CPGraphicSettlementObject>(settlement.get(), scene.database.get());
        base::SPDRect callout;
        EXPECT_EQ(graphic->drawSelection(0, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {}, c.anchor,
                                         &callout),
                  0);
        // The rectangle counts as filled when it has a positive width and height, top being the
        // larger y.
        const bool filled = callout.right > callout.left && callout.top > callout.bottom;
        EXPECT_EQ(filled, c.described);
        // For the anchor (400, 1600) the ink is counted in pixels 40 to 100 across and 40 to 80
        // down. With neither anchor nor point the whole bitmap must stay blank, since a point left
        // at (0, 0) would put the box in a corner of the map.
        if (c.described)
            EXPECT_GT(scene.inked(c.left, c.top, c.left + 60, c.top + 40), 20) << "the description's box";
        else
            EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "no description at the map's corner";
    }
}

}  // namespace
