#include "device/engine3d/view_context.h"

#include <gtest/gtest.h>

#include "device/engine3d/engine.h"
#include "device/renderer/gl_context.h"
#include "device/renderer/gl_scene_list.h"

using namespace device;

namespace {

// What the fakes saw, in order.
struct Journal {
    std::vector<std::string> events;
    void note(std::string e) { events.push_back(std::move(e)); }
    bool saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};
Journal journal;

/// A view that shows a fixed rectangle around its centre, as wide as the scale / 10 map units.
class FakeView : public CPView3D {
public:
    std::unique_ptr<CPView3D> clone() const override { return std::make_unique<FakeView>(*this); }
    void update(int full) override {
        if (this == owner) journal.note(full ? "update full" : "update");
    }
    SPGLMapRect visibleMapRect() const override {
        const std::int32_t half = m_nScale / 20;
        return {cx - half, cy - half / 2, cx + half, cy + half / 2};
    }
    std::int32_t scaleStepAtLeast() const override { return 10000; }
    void setWorldMatrices() override {}

    std::int32_t cx = 100000, cy = 100000;
    const FakeView* owner = nullptr;
};

class FakeList : public CPGLSceneList {
public:
    void empty() override { journal.note("empty list"); }
};

class FakeRenderContext : public CPGLRenderContext {
public:
    void setResourceFolder(const char16_t*) override { journal.note("resources"); }
    void clearStyles() override { journal.note("clear styles"); }
    void setSceneList(CPGLSceneList*) override { journal.note("scene list"); }
    int loadIconSheets() override {
        journal.note("icons");
        return 1;
    }
};

class FakeRenderer : public CPGLRenderer {
public:
    int load(CPGLRenderContext*) override {
        journal.note("load");
        return 1;
    }
    void setNightColours(std::int32_t n, std::uint32_t colour) override {
        night = n;
        base = colour;
    }
    CPGLSceneList* sceneList() override { return &list; }
    void drawFrame(CPView3D&, CPCamera3D*, std::int32_t rebuilt) override {
        journal.note(rebuilt ? "draw rebuilt" : "draw");
    }
    bool positionSymbolChanged(double* x, double* y) override {
        *x = px;
        *y = py;
        return changed;
    }

    FakeList list;
    std::int32_t night = -1;
    std::uint32_t base = 0;
    bool changed = false;
    double px = 0, py = 0;
};

class FakeGL : public CPGLContext {
public:
    FakeGL() { setCurrent(this); }
    ~FakeGL() override { setCurrent(nullptr); }
    bool makeCurrent() override {
        journal.note("current");
        return true;
    }
    void releaseCurrent() override { journal.note("released"); }
    void setMultisample(bool on) override { journal.note(on ? "msaa on" : "msaa off"); }
};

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
        context = std::make_unique<CPViewContext3D>(std::move(v), std::move(c), std::move(r));
        context->init(nullptr);
        journal = Journal();
    }
    /// Renders a normal frame and tells whether it rebuilt, drew or skipped.
    std::string frame(int type = kFrameNormal, int flag = 0) {
        journal = Journal();
        context->render(type, flag);
        if (journal.saw("draw rebuilt")) return "rebuilt";
        return journal.saw("draw") ? "drawn" : "skipped";
    }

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
    EXPECT_EQ(view->m_transform.metresPerUnit, 1) << "no data: 0 metres per unit becomes 1";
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
    view->cx += 10;
    frame();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"current", "update", "draw", "released"}));
}
