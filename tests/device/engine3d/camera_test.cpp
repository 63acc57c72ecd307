// The camera controller over a real perspective view: dragging, taps, the wheel, the buttons with their timers,
// the long press, the view modes and the pages' flat and perspective switch.

#include "device/engine3d/camera3d_impl.h"

#include "device/engine3d/view_context.h"
#include "device/renderer/scene.h"
#include "device/renderer/view3d_impl.h"
#include "features/anty_geocoder.h"
#include "platform/os/clock.h"
#include "render_fakes.h"

#include <gtest/gtest.h>

#include <map>

namespace device {
namespace {

using namespace scenetest;

/// Timers that the test fires by hand.
struct Timers : IPTimerHost {
    // The interval is ignored: nothing fires by itself, and a test calls onTimer when it wants a
    // tick. The map only records which ids were started and not yet killed, and an id never
    // started reads as false too.
    std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t, int) override {
        running[id] = true;
        return id;
    }
    void killTimer(std::uintptr_t id) override { running[id] = false; }
    std::map<std::uintptr_t, bool> running;
};

/// A renderer whose buttons fill the top-left 100 x 100 pixels: zoom in, zoom out, rotate right, compass.
struct ButtonRenderer : FakeRenderer {
    // Coordinates are 16.16 fixed point, so the shift leaves whole pixels. The four squares of 50
    // pixels give 1 at (10, 10), 2 below it, 3 at (70, 10) and 6 at (70, 70); everything from
    // pixel 100 on in either direction is 0, no button.
    std::int32_t buttonAt(const CPFixedVector2& p) const override {
        const int x = p.x.word >> 16, y = p.y.word >> 16;
        if (x >= 100 || y >= 100) return 0;
        return x < 50 ? (y < 50 ? 1 : 2) : (y < 50 ? 3 : 6);
    }
    void showInfo(const char16_t* text, bool, std::int32_t x, std::int32_t y) override {
        info = text ? text : u"";
        infoX = x;
        infoY = y;
    }
    void clearInfo() override { info.clear(); }
    // A nonzero rebuilt counts as a full frame, zero as a quick one, so tests can tell how a frame
    // was drawn.
    void drawFrame(CPView3D&, CPCamera3D*, std::int32_t rebuilt) override { ++(rebuilt ? full : quick); }
    std::u16string info;
    std::int32_t infoX = 0, infoY = 0;
    int full = 0, quick = 0;
};

/// Answers every point with one description at a point of its own.
struct Geocoder : features::CPAntyGeocoder {
    std::uint32_t describe(int x, int y, int scale) override {
        asked = {x, y};
        askedScale = scale;
        // A point unlike any the tests press, so the info position can be seen to come from the
        // geocoder and not from the pointer.
        m_pointX = 1234;
        m_pointY = 5678;
        return 1;
    }
    const base::CPString& getDescriptionText() override { return text; }
    base::CPString text{u"Aeulestrasse 5"};
    std::pair<int, int> asked{0, 0};
    int askedScale = 0;
};

// Joins a real CPView3DImpl to a fake renderer and render context, so the projection is real while
// drawing is only counted. context_ owns the view and the renderer; view_ and renderer_ are
// borrowed and valid only as long as it lives.
class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock_);
        // Time must not stand at zero, since the drag test takes a nonzero m_nLastPanTick as the
        // sign that a pan took place.
        clock_.advance(5000);
        auto view = std::make_unique<CPView3DImpl>();
        // The raw pointer has to be taken before the move into the context, which leaves the local
        // owner empty.
        view_ = view.get();
        auto renderer = std::make_unique<ButtonRenderer>();
        renderer_ = renderer.get();
        context_ = std::make_unique<CPViewContext3D>(std::move(view), std::make_unique<FakeRenderContext>(),
                                                     std::move(renderer));
        camera_.setView(context_.get());
        camera_.onSize({fixedFromInt(800), fixedFromInt(480)});
        view_->setTargetMapPoint(3000.0f, 5000.0f, 20000);
        // Brings the view to its new target, so that groundAt already works on the 800 x 480
        // picture with its centre at (400, 240) and scale 20000.
        view_->update(1);
    }
    // clock_ is a member of the fixture, so the platform must let go of it before it is destroyed.
    void TearDown() override { platform::setClock(nullptr); }

    static CPFixedVector2 px(int x, int y) { return {fixedFromInt(x), fixedFromInt(y)}; }
    /// The map point under a pixel.
    std::pair<std::int32_t, std::int32_t> groundAt(int x, int y) const {
        const CPFixedVector3 g = view_->groundPoint(camera_.toNormalised(px(x, y)));
        return {view_->sceneToMapX(g.x), view_->sceneToMapY(g.y)};
    }
    /// The pixel of a map point after the view is brought up to date.
    std::pair<double, double> pixelOf(std::pair<std::int32_t, std::int32_t> m) {
        view_->update(1);
        // The way back from groundAt: map point to scene, scene to normalised screen, and that to
        // pixels.
        const CPFixedVector2 p =
            camera_.toPixels(view_->projectWorld(mapToScene(view_->m_transform, {m.first, m.second})));
        return {fixedToDouble(p.x), fixedToDouble(p.y)};
    }
    // Moves the clock in steps of 20 ms and fires the repeat timer after each, whether or not the
    // camera has it running. hold(140) makes 7 calls; a time that is no multiple of 20 is rounded
    // up, so 30 would take 40 ms.
    void hold(std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms; t += 20) {
            clock_.advance(20);
            camera_.onTimer(CPCamera3DImpl::kRepeatTimer);
        }
    }

    platform::ManualClock clock_;
    Timers timers_;
    CPCamera3DImpl camera_{&timers_};
    CPView3DImpl* view_ = nullptr;
    ButtonRenderer* renderer_ = nullptr;
    std::unique_ptr<CPViewContext3D> context_;
};

TEST_F(Camera, TheMapFollowsTheFingerAndDrawsOnlyOnceItLeftTheTapCircle) {
    const auto grabbed = groundAt(400, 240);
    EXPECT_EQ(camera_.onPointerDown(px(400, 240), 0), 0);
    camera_.onPointerMove(px(410, 240), 0);
    EXPECT_EQ(renderer_->quick, 0) << "a small move draws nothing";
    camera_.onPointerMove(px(600, 300), 0);
    EXPECT_EQ(renderer_->quick, 1);
    EXPECT_EQ(camera_.onPointerUp(px(600, 300), 0), 0);
    EXPECT_FALSE(timers_.running[CPCamera3DImpl::kRepeatTimer]);
    // The ground point taken at the press now lies under the released pointer, within two pixels.
    const auto [x, y] = pixelOf(grabbed);
    EXPECT_NEAR(x, 600.0, 2.0);
    EXPECT_NEAR(y, 300.0, 2.0);
    EXPECT_NE(camera_.m_nLastPanTick, 0u);
}

TEST_F(Camera, ATapCentresTheTappedPointWhileBrowsingOnly) {
    const auto tapped = groundAt(600, 140);
    camera_.onPointerDown(px(600, 140), 0);
    // Released 8 pixels right of and 6 below the press, a distance of 10, which still counts as a
    // tap. The release point is what gets centred, so the ground first pressed ends 8 left of and
    // 6 above the middle.
    EXPECT_EQ(camera_.onPointerUp(px(608, 146), 0), 0);
    EXPECT_EQ(renderer_->quick, 4) << "the point glides in four quick frames";
    const auto [x, y] = pixelOf(tapped);
    // Four quarter steps of the pointer's offset (608, 146) leave nothing of it.
    EXPECT_NEAR(x, 400.0 - 8.0, 3.0);
    EXPECT_NEAR(y, 240.0 - 6.0, 3.0);

    camera_.setMode(1, 0);
    const auto before = groundAt(400, 240);
    camera_.onPointerDown(px(600, 140), 0);
    // In mode 1 the tap returns 1 instead of 0 and leaves the map where it was.
    EXPECT_EQ(camera_.onPointerUp(px(600, 140), 0), 1);
    EXPECT_EQ(groundAt(400, 240), before);
}

TEST_F(Camera, AWheelNotchZoomsInAroundThePointer) {
    const auto under = groundAt(650, 120);
    camera_.onWheel(px(650, 120), 0);  // the wheel message carries no position: the last pointer counts
    camera_.onPointerMove(px(650, 120), 0);
    camera_.onWheel(px(650, 120), 1);
    // One notch halves the scale number, 20000 to 10000, while the ground under the pointer stays
    // in place.
    EXPECT_EQ(view_->m_nScale, 10000);
    const auto [x, y] = pixelOf(under);
    EXPECT_NEAR(x, 650.0, 3.0);
    EXPECT_NEAR(y, 120.0, 3.0);
}

TEST_F(Camera, AHeldZoomButtonStepsAtOnceThenAtMostEvery150Ms) {
    // The first step comes with the press itself, before any timer call.
    EXPECT_EQ(camera_.onPointerDown(px(10, 10), 0), 1);
    EXPECT_EQ(view_->m_nScale, 10000);
    // Seven timer calls, still 10 ms short of the interval. The 40 ms that follow bring the total
    // to 180 and allow exactly one more step.
    hold(140);
    EXPECT_EQ(view_->m_nScale, 10000);
    hold(40);
    EXPECT_EQ(view_->m_nScale, 5000);
    // Long enough for several more steps, so it is the lower limit of 1000 that stops the zoom.
    hold(1000);
    EXPECT_EQ(view_->m_nScale, 1000) << "the first step holds";
    camera_.onPointerUp(px(10, 10), 0);
    EXPECT_TRUE(timers_.running[CPCamera3DImpl::kSettleTimer]);
    // Full and quick frames are added up, as either kind may follow the release.
    const int frames = renderer_->full + renderer_->quick;
    camera_.onTimer(CPCamera3DImpl::kSettleTimer);
    EXPECT_FALSE(timers_.running[CPCamera3DImpl::kSettleTimer]);
    EXPECT_EQ(renderer_->full + renderer_->quick, frames + 1) << "one more frame after the release";
}

TEST_F(Camera, TheRotateButtonTurnsFiftyDegreesASecondWithoutAnimation) {
    camera_.onPointerDown(px(70, 10), 0);
    // Fifty timer calls of 20 ms, each worth one degree at this speed.
    hold(1000);
    camera_.onPointerUp(px(70, 10), 0);
    EXPECT_NEAR(view_->m_fxHeading / 65536.0, 50.0, 0.1);
    // Heading and target agree, so no turn is left for the view to animate after the release.
    EXPECT_EQ(view_->m_fxHeading, view_->m_fxHeadingTarget);
}

TEST_F(Camera, TheCompassSwitchesTheTiltOnAClickAndSwingsItWhenHeld) {
    struct Case {
        int tiltBefore;
        double tiltAfter;
    };
    // Up to and including 15 degrees the view counts as flat, and a click raises it to 65; at 20
    // it is tilted, and a click lays it flat.
    for (const Case& c : {Case{10, 65.0}, Case{15, 65.0}, Case{20, 0.0}}) {
        view_->m_fxTilt = c.tiltBefore << 16;
        camera_.onPointerDown(px(70, 70), 0);
        hold(100);
        camera_.onPointerUp(px(70, 70), 0);
        EXPECT_DOUBLE_EQ(view_->m_fxTilt / 65536.0, c.tiltAfter) << "from " << c.tiltBefore;
    }
    // Turns off only the switch made by a click. It stays 0 for the rest of the test, so the swing
    // of a held button is shown not to depend on it.
    camera_.m_bTiltToggle = 0;
    view_->m_fxTilt = 0;
    camera_.onPointerDown(px(70, 70), 0);
    camera_.onPointerUp(px(70, 70), 0);
    EXPECT_EQ(view_->m_fxTilt, 0) << "the switch is off";

    view_->m_fxTilt = 0;
    camera_.onPointerDown(px(70, 70), 0);
    hold(480);
    EXPECT_EQ(view_->m_fxTilt, 0) << "not yet held";
    hold(1000);
    EXPECT_NEAR(view_->m_fxTilt / 65536.0, 20.0, 1.0);
    // The swing made about 20 degrees in roughly one second, so three more would lead to about 80.
    // It has to turn back at 65, and m_bTiltDown keeps the direction.
    hold(3000);
    EXPECT_GT(view_->m_fxTilt, 0);
    EXPECT_LE(view_->m_fxTilt, 65 << 16);
    EXPECT_EQ(camera_.m_bTiltDown, 1) << "it reached 65 and turned";
}

TEST_F(Camera, ALongPressShowsTheSearchThenTheAddressAndPicksOnce) {
    Geocoder geocoder;
    camera_.setLongPressHandler(&geocoder);
    const auto under = groundAt(500, 300);
    camera_.onPointerDown(px(500, 300), 0);
    hold(600);
    EXPECT_EQ(renderer_->info, u"Aeulestrasse 5");
    EXPECT_EQ(renderer_->infoX, 1234);
    EXPECT_EQ(geocoder.asked, under);
    EXPECT_EQ(geocoder.askedScale, 20000);
    // A different answer from now on, so that a second pick would show up in the info text.
    geocoder.text = u"second";
    hold(600);
    EXPECT_EQ(renderer_->info, u"Aeulestrasse 5") << "no second pick while the pointer stays down";

    camera_.onPointerUp(px(500, 300), 0);
    renderer_->info.clear();
    camera_.onPointerDown(px(500, 300), 0);
    // 40 pixels away, beyond the tap circle. The info was emptied by hand before the press, so any
    // text found afterwards would come from this one.
    camera_.onPointerMove(px(540, 300), 0);
    hold(600);
    EXPECT_EQ(renderer_->info, u"") << "moved too far to be a long press";
}

TEST_F(Camera, TheViewModesSetTiltLookAheadButtonsAndScaleText) {
    // Stores the preferred tilt, which setMode(1) then applies. The modes run one after another on
    // the same camera, so each must also undo the flags left by the one before.
    camera_.setTiltAngle(50.0f);
    camera_.setMode(1, 0);
    EXPECT_EQ(view_->m_fxTilt, 50 << 16);
    EXPECT_EQ(view_->m_bLookAhead, 1);
    EXPECT_EQ(renderer_->m_bScaleLabel, 1);
    camera_.setMode(2, 0);
    EXPECT_EQ(view_->m_bNavigationView, 1);
    EXPECT_EQ(view_->m_bLookAhead, 0);
    EXPECT_EQ(renderer_->m_bScaleLabel, 0);
    camera_.setMode(3, 0);
    EXPECT_EQ(view_->m_fxTilt, 0);
    EXPECT_EQ(view_->m_bNavigationView, 0);
    EXPECT_EQ(renderer_->m_bPositionSymbol, 1);
}

TEST_F(Camera, ThePagesSwitchBetweenFlatAndPerspectiveAtOnce) {
    camera_.set3DView(1);
    EXPECT_EQ(camera_.is3DView(), 1);
    EXPECT_FLOAT_EQ(camera_.getTilt(), 60.0f);
    camera_.set3DView(0);
    EXPECT_EQ(camera_.is3DView(), 0);
    // Mode 1 takes up the preferred tilt again, which shows whether set3DView(0) changed that too
    // or only the current view.
    camera_.setMode(1, 0);
    EXPECT_FLOAT_EQ(camera_.getTilt(), 0.0f) << "the preferred tilt went flat as well";
    view_->m_fxTilt = 15 << 16;
    EXPECT_EQ(camera_.is3DView(), 0) << "15 degrees count as flat";
    // Drops what was logged so far, so the entry looked for below can only come from flushCaches.
    journal.events.clear();
    camera_.flushCaches();
    EXPECT_TRUE(journal.saw("clear styles"));
    EXPECT_EQ(context_->renderContext()->m_bRebuild, 1);
}

}  // namespace
}  // namespace device
