/*
 * Prepares, queues and draws texts with CPTextDrawer and checks the queue's count, the ink and the
 * refusals. OneText is handed to the drawer, whose call to prepare() sends either a point text or
 * a segment text back to the drawer. Places already taken are kept in a registry, either the
 * view's or, when nullptr is passed, the drawer's own. The order of calls in a test matters, since
 * an earlier text blocks a later one in its place.
 */
#include "mapview/gdb/text_drawer.h"

#include "mapview/gdb/graphic_object.h"
#include "mapview/window/out_reduction.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;
using mapview::CPTextDrawer;
using mapview::CPTextPrepare;
using mapview::SPLabelBaseline;

// The owner that the texts need. It draws nothing itself, so all ink in these tests is text.
class NoObject : public mapview::CPGraphicSpatialObject {
public:
    HRESULT drawGeometry(mapview::SPDrawContext*) override { return S_OK; }
    HRESULT drawSample(mapview::CPGP*, styling::CPDC*, const base::SPDRect&, std::uint16_t, std::uint32_t) override {
        return S_OK;
    }
    HRESULT drawLabels(mapview::SPDrawContext*) override { return S_OK; }
    bool isVisible(mapview::CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return true;
    }
    bool isOverlay(std::uint16_t) override { return false; }
};

// Queues one text at a point, or along a baseline when one is given.
class OneText : public CPTextPrepare {
public:
    OneText(CPTextDrawer& drawer, mapview::CPGraphicObject& object, mapview::SPDrawContext& context, CPPOINT at)
        : CPTextPrepare(drawer, object, context), point(at) {}
    HRESULT prepare() override {
        // The member itself is passed as the baseline, so the test can see afterwards whether its
        // ends were swapped.
        if (segment) return prepareSegmentText(7, kFont, 0, baseline, true, u"Rzeka");
        return preparePointText(7, kFont, 0, point, 0, true, u"Rynek");
    }
    CPPOINT point;
    bool segment = false;
    SPLabelBaseline baseline{};
};

mapview::CPGPOutReductionByDelete* reductionOf(Scene& scene) {
    // The cast is unchecked and holds only while the view's reduction object really is of this
    // class.
    return static_cast<mapview::CPGPOutReductionByDelete*>(scene.view->getOutReduction());
}

TEST(TextDrawer, DrawsAPreparedTextAndRefusesOneInItsPlace) {
    Scene scene;
    NoObject object;
    CPTextDrawer drawer(scene.view.get(), &scene.canvas.dc, reductionOf(scene));
    OneText first(drawer, object, scene.context(), {1000, 1000});
    EXPECT_GE(drawer.drawText(&first), 0);
    EXPECT_EQ(drawer.getQueuedCount(), 1u);
    const int ink = scene.inked(0, 0, 200, 200);
    EXPECT_GT(ink, 20);
    // 20 map units are 2 pixels, so this text would lie almost wholly on the first.
    OneText second(drawer, object, scene.context(), {1020, 1000});
    EXPECT_EQ(drawer.prepareText(&second), mapview::kLabelRefused);
    EXPECT_EQ(drawer.getQueuedCount(), 1u);
}

TEST(TextDrawer, AQueuedTextIsDrawnOnlyOnce) {
    Scene scene;
    NoObject object;
    CPTextDrawer drawer(scene.view.get(), &scene.canvas.dc, nullptr);  // its own registry
    OneText text(drawer, object, scene.context(), {1000, 1000});
    base::ignoreResult(drawer.prepareText(&text), "setup: the checks that follow see what it did");
    base::ignoreResult(drawer.drawQueued(), "setup: the checks that follow see what it did");
    EXPECT_GT(scene.inked(0, 0, 200, 200), 20);
    // Wiping the bitmap between the two calls makes any ink of the second one visible by itself.
    scene.canvas.bitmap->fill(kWhite);
    base::ignoreResult(drawer.drawQueued(), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    drawer.clear();
    EXPECT_EQ(drawer.getQueuedCount(), 0u);
}

TEST(TextDrawer, SegmentTextsRunLeftToRightAndNeedRoom) {
    Scene scene;
    NoObject object;
    CPTextDrawer drawer(scene.view.get(), &scene.canvas.dc, nullptr);
    OneText along(drawer, object, scene.context(), {});
    along.segment = true;
    // Given from right to left. Preparing swaps the ends so that the text reads from left to
    // right, which is why the start is x 200 afterwards.
    along.baseline = {{1800, 1000}, {200, 1000}};
    EXPECT_GE(drawer.prepareText(&along), 0);
    EXPECT_EQ(along.baseline.start, (CPPOINT{200, 1000}));
    EXPECT_EQ(drawer.getQueuedCount(), 1u);
    // Refused where the first lies.
    OneText again(drawer, object, scene.context(), {});
    again.segment = true;
    again.baseline = {{200, 1000}, {1800, 1000}};
    // A segment text without room fails with E_FAIL, while a point text in the same position gives
    // kLabelRefused.
    EXPECT_EQ(drawer.prepareText(&again), base::E_FAIL);
    // A segment too short for its text is accepted but not queued.
    OneText shortOne(drawer, object, scene.context(), {});
    shortOne.segment = true;
    // 50 map units are 5 pixels, too few for the word. The result is a success all the same, so
    // the queue's count is what tells.
    shortOne.baseline = {{900, 300}, {950, 300}};
    EXPECT_GE(drawer.prepareText(&shortOne), 0);
    EXPECT_EQ(drawer.getQueuedCount(), 1u);
}

// The values agree with ceil(angle - 0.5): 44.5 gives ceil(44.0) = 44, and 44.51 gives ceil(44.01)
// = 45.
TEST(TextDrawer, TextAnglesRoundHalvesDown) {
    EXPECT_EQ(mapview::roundTextAngle(44.5), 44);
    EXPECT_EQ(mapview::roundTextAngle(44.51), 45);
    EXPECT_EQ(mapview::roundTextAngle(315.2), 315);
}

}  // namespace
