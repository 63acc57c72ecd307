/*
 * Drives a CPViewContext3D over a fake view, render context, renderer and GL, and reads its
 * decisions from a shared journal of events. The fixture hands the fakes to the context and keeps
 * raw pointers to them, so a test can move the view or change its scale between frames. The helper
 * frame() empties the journal, renders once and reduces the events to one word. Since init leaves
 * a rebuild request pending, the first frame rebuilds, and tests about later behaviour render that
 * one first.
 */
#include "device/engine3d/view_context.h"

#include <gtest/gtest.h>

#include "device/engine3d/engine.h"
#include "device/renderer/gl_context.h"
#include "device/renderer/gl_scene_list.h"
#include "render_fakes.h"

using namespace device;
using namespace scenetest;

namespace {

class ViewContext : public ::testing::Test {
protected:
    void SetUp() override {
        journal = Journal();
        auto v = std::make_unique<FakeView>();
        auto c = std::make_unique<FakeRenderContext>();
        auto r = std::make_unique<FakeRenderer>();
        view = v.get();
        view->owner = view;
        view->m_nScale = 10000;
        renderContext = c.get();
        renderer = r.get();
        // The context owns the fakes from here on, so the raw pointers taken above are good only
        // while it lives.
        context = std::make_unique<CPViewContext3D>(std::move(v), std::move(c), std::move(r));
        context->init(nullptr);
        // Drops the events of init, so a test sees only what it causes itself.
        journal = Journal();
    }
    /// Renders a normal frame and tells whether it rebuilt, drew or skipped.
    std::string frame(int type = kFrameNormal, int flag = 0) {
        journal = Journal();
        context->render(type, flag);
        if (journal.saw("draw rebuilt")) return "rebuilt";
        return journal.saw("draw") ? "drawn" : "skipped";
    }

    // Declared before the context and therefore destroyed after it.
    FakeGL gl;
    FakeView* view = nullptr;
    FakeRenderContext* renderContext = nullptr;
    FakeRenderer* renderer = nullptr;
    std::unique_ptr<CPViewContext3D> context;
};

}  // namespace

TEST_F(ViewContext, StartsWithTheDayProfileAndARebuildRequest) {
    EXPECT_EQ(context->profileId(), kStartProfile);
    EXPECT_EQ(renderer->night, 0);
    EXPECT_EQ(renderer->base, kDayBaseColour);
    EXPECT_EQ(renderContext->m_bRebuild, 1);
    EXPECT_EQ(view->m_transform.metresPerUnit, 1.0f) << "no data: 0 metres per unit becomes 1";
}

TEST_F(ViewContext, RebuildsOnlyWhenTheViewLeavesTheLoadedAreaOrTheScaleMovesAFifth) {
    EXPECT_EQ(frame(), "rebuilt");
    // The view is 1000 by 500 map units: the loaded area adds 100 and 50 on each side.
    EXPECT_EQ(context->loadedArea(), (SPGLMapRect{99400, 99700, 100600, 100300}));
    EXPECT_EQ(renderContext->m_rcScene, (SPGLMapRect{99400, 100300, 100600, 99700})) << "top the larger y";
    EXPECT_EQ(renderContext->m_bRebuild, 0);
    EXPECT_TRUE(journal.saw("empty list"));
    EXPECT_TRUE(journal.saw("update full"));
    struct Step {
        int dx, dy, scale;
        const char* expected;
    } steps[] = {
        {100, 0, 10000, "drawn"},  // to the edge of the margin
        {1, 0, 10000, "rebuilt"},  // beyond it
        {0, 0, 10000, "skipped"},  // nothing changed
        {0, 0, 8001, "drawn"},     // less than a fifth; the narrower view stays inside
        {0, 0, 8000, "rebuilt"},   // 2000 = 10000 / 5
        {0, 40, 8000, "drawn"},    // the 400-unit-high view has a margin of 40
        {0, 1, 8000, "rebuilt"},
    };
    // Moves add up, while the scale is set outright and compared with that of the last rebuild.
    // Drawing at 8001 (1999 away from 10000) does not shift that reference, or the step to 8000
    // would differ by 1 and not rebuild.
    for (const Step& s : steps) {
        view->cx += s.dx;
        view->cy += s.dy;
        view->m_nScale = s.scale;
        EXPECT_EQ(frame(), s.expected) << s.dx << ' ' << s.dy << ' ' << s.scale;
    }
}

TEST_F(ViewContext, AnUnchangedViewIsSkippedUnlessThePositionSymbolMovedInsideIt) {
    frame();
    EXPECT_EQ(frame(), "skipped");
    EXPECT_TRUE(journal.events.empty()) << "the GL context is not touched";
    renderer->changed = true;
    renderer->px = 50.0;  // outside the view
    EXPECT_EQ(frame(), "skipped");
    // The view spans x 99500 to 100500 and y 99750 to 100250. A point on the lower edge and less
    // than a unit past the right one still counts as inside.
    renderer->px = 100500.9;
    renderer->py = 99750.0;
    EXPECT_EQ(frame(), "drawn");
    renderer->changed = false;
    EXPECT_EQ(frame(kFrameNormal, 1), "drawn") << "the flag draws anyway";
    EXPECT_EQ(frame(kFrameQuick), "skipped");
    EXPECT_EQ(frame(kFrameRebuild), "rebuilt");
}

TEST_F(ViewContext, NightProfilesSwitchTheColoursAndRequestARebuild) {
    frame();
    // Night ids 229 and 227 are tried with the day id 228 between them, so each call is a real
    // switch.
    context->setProfile(229);
    EXPECT_EQ(renderer->night, 1);
    EXPECT_EQ(renderer->base, kNightBaseColour);
    EXPECT_EQ(renderContext->m_bNightColours, 1);
    EXPECT_EQ(frame(kFrameQuick), "rebuilt") << "a rebuild request holds even for a quick frame";
    context->setProfile(228);
    EXPECT_EQ(renderer->night, 0);
    EXPECT_EQ(renderContext->m_bNightColours, 0);
    context->setProfile(227);
    EXPECT_EQ(renderer->night, 1);
}

TEST_F(ViewContext, MultisamplingIsOnOnlyAroundRebuiltFrames) {
    gl.m_nSamples = 4;
    frame();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"current", "update full", "empty list", "scene list", "msaa on",
                                                        "draw rebuilt", "msaa off", "released"}));
    // Ten units stay inside the 100-unit margin, so the existing lists are drawn; the sample count
    // is still 4, yet multisampling is left alone.
    view->cx += 10;
    frame();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"current", "update", "draw", "released"}));
}
