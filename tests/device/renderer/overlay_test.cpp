// The overlays of a perspective frame: where the touch controls lie and answer, the sky over a tilted view only,
// and the GPS marker at its map point; checked by probing the drawn frame.

#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/view3d_impl.h"
#include "gl_fixture.h"

namespace device::test {
namespace {

class Overlays : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(renderer_.load(&render_), 1);
        view_.m_transform.metresPerUnit = 1;
        view_.setViewport({fixedFromInt(width_), fixedFromInt(height_)});
        view_.setTargetMapPoint(3000.0f, 5000.0f, 10000);
        view_.update(1);
        renderer_.arrangeButtons(3, 0, true, true, false);
        renderer_.layoutButtons(width_, height_);
    }
    void frame() {
        // The view releases the context after sizing; a frame makes it current, as the frame cycle does.
        context_->makeCurrent();
        view_.update(1);
        renderer_.drawFrame(view_, nullptr, 0);
        redraw();
    }
    /// The pixel at (x, y) counted from the top.
    Rgb top(int x, int y) { return at(x, height_ - 1 - y); }
    CPFixedVector2 px(int x, int y) { return {fixedFromInt(x), fixedFromInt(y)}; }

    CPView3DImpl view_;
    CPGLRenderContextImpl render_{&view_.m_transform};
    CPGLRendererImpl renderer_;
};

TEST_F(Overlays, TheControlsLieAtTheirCornersAndAnswerTheirCodes) {
    const int k = std::min(width_, height_) >= 480 ? 2 : 1, b = 46 * k, w = width_, h = height_;
    struct Case {
        int x, y, code;
    };
    for (const Case& c :
         {Case{w - b, 0, 1}, Case{w, b, 1}, Case{w - 1, h - 1, 2}, Case{w / 2 - 1, h - 2, 4}, Case{w / 2 + 1, h - 2, 3},
          Case{2, h - 2, 5}, Case{10, 10 * k + 10, 6}, Case{w / 2, h / 2, 0}})
        EXPECT_EQ(renderer_.buttonAt(px(c.x, c.y)), c.code) << c.x << "," << c.y;
    // Without rotate buttons (the navigation view) their place answers nothing, the hidden community button still.
    renderer_.arrangeButtons(2, 0, true, false, false);
    EXPECT_EQ(renderer_.buttonAt(px(w / 2 + 1, h - 2)), 0);
    EXPECT_EQ(renderer_.buttonAt(px(2, h - 2)), 5);
}

TEST_F(Overlays, ButtonsDrawOverTheMapAndTheSkyOnlyOverATiltedView) {
    frame();
    const Rgb white{255, 255, 255};
    EXPECT_NE(top(width_ - 10, 10), white) << "the zoom-in button";
    EXPECT_EQ(top(width_ / 2, height_ / 3), white) << "the map, empty";
    EXPECT_EQ(top(width_ / 2, 3), white) << "no sky from above";
    view_.m_fxTilt = 65 << 16;
    frame();
    const Rgb sky = top(width_ / 2, 3);
    EXPECT_TRUE(near(sky, Rgb{26, 87, 142}, 6)) << "the sky's top colour, " << sky;
    EXPECT_EQ(top(width_ / 2, height_ / 2), white) << "the ground below the horizon";
}

TEST_F(Overlays, TheGpsMarkerStandsAtItsMapPoint) {
    float x = 0, y = 0;
    view_.targetMapPoint(&x, &y);
    renderer_.m_bPositionSymbol = 1;
    renderer_.setPositionPoint(x + 150.0f, y);
    renderer_.setPositionFix(1);
    frame();
    // The marker's point projected by the view, in pixels from the top.
    const CPFixedVector2 n =
        view_.projectWorld({mapToSceneX(view_.m_transform, x + 150.0f), mapToSceneY(view_.m_transform, y), FIXED_ZERO});
    const int mx = static_cast<int>((fixedToDouble(n.x) + 1.0) * width_ / 2);
    const int my = static_cast<int>((1.0 - fixedToDouble(n.y)) * height_ / 2);
    ASSERT_GT(mx, width_ / 2 + 5);
    const Rgb at = top(mx, my - 2);
    EXPECT_TRUE(near(at, Rgb{85, 135, 220}, 40) || near(at, Rgb{140, 175, 230}, 40)) << "the arrow, " << at;
    EXPECT_EQ(top(mx - 60, my), (Rgb{255, 255, 255})) << "beside it";
    renderer_.m_bPositionSymbol = 0;
    frame();
    EXPECT_EQ(top(mx, my - 2), (Rgb{255, 255, 255})) << "switched off";
}

}  // namespace
}  // namespace device::test
