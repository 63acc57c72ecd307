// The overlays of a perspective frame: where the touch controls lie and answer, the sky over a tilted view only,
// and the GPS marker at its map point; checked by probing the drawn frame.

#include "device/renderer/font_set.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/view3d_impl.h"
#include "gl_fixture.h"
#include "platform/os/path.h"
#include "town_file.h"

namespace device::test {
namespace {

// Most of these tests draw whole frames and compare chosen pixels; a few ask the renderer or a
// screen object list directly. SetUp() loads the renderer with a render context that works on the
// view's own transform, sizes and aims the view, then arranges the touch controls. frame() updates
// the view, draws and keeps a picture, so a setting changed by a test shows in the pixels after
// the next frame(). Expected positions come from projecting map points through the same view,
// which keeps the tests independent of the frame size. The pin tests build on this fixture and add
// fonts.
class Overlays : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp() leaves just that function, so it has to be asked for here
        // before the renderer is touched.
        if (IsSkipped()) return;
        ASSERT_EQ(renderer_.load(&render_), 1);
        view_.m_transform.metresPerUnit = 1;
        view_.setViewport({fixedFromInt(width_), fixedFromInt(height_)});
        // The third argument is the map scale: 10000 appears as "1 : 10000" in the scale text.
        view_.setTargetMapPoint(3000.0f, 5000.0f, 10000);
        view_.update(1);
        // Mode 3 with the rotate pair present and the community button hidden. The tests of the
        // navigation view pass mode 2 and leave the pair out.
        renderer_.arrangeButtons(3, 0, true, true, false);
        renderer_.layoutButtons(width_, height_);
    }
    void frame() {
        // The view releases the context after sizing; a frame makes it current, as the frame cycle does.
        context_->makeCurrent();
        // Picks up a tilt or target that the test has changed since the last update; without it
        // the frame would show the old view.
        view_.update(1);
        // No scene is passed, so the map stays white and a pixel of another colour must come from
        // an overlay. The tests rely on this when they compare with white.
        renderer_.drawFrame(view_, nullptr, 0);
        redraw();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        frame_ = context_->readFrame(frameWidth_, frameHeight_);
        // The counter gives the frames of one test separate files, ending in -1.png, -2.png and so
        // on, instead of overwriting one picture.
        writePng(picture(std::string(test->name()) + "-" + std::to_string(++frames_) + ".png"), frameWidth_,
                 frameHeight_, frame_);
    }
    /// The pixel at (x, y) counted from the top.
    Rgb top(int x, int y) { return at(x, height_ - 1 - y); }
    CPFixedVector2 px(int x, int y) { return {fixedFromInt(x), fixedFromInt(y)}; }

    int frames_ = 0;
    CPView3DImpl view_;
    // Holds a pointer into view_, so view_ is declared first: members are destroyed in reverse
    // order, and the transform outlives the context that points to it.
    CPGLRenderContextImpl render_{&view_.m_transform};
    CPGLRendererImpl renderer_;
};

TEST_F(Overlays, TheControlsLieAtTheirCornersAndAnswerTheirCodes) {
    // Buttons are 46 pixels wide, doubled once the shorter side reaches 480. A frame of 800 x 480
    // gives k = 2 and b = 92; one of 640 x 360 gives k = 1 and b = 46.
    const int k = std::min(width_, height_) >= 480 ? 2 : 1, b = 46 * k, w = width_, h = height_;
    // Code 0 means that no control lies there, 1 is zoom in, 3 and 4 are the turning pair, 5 the
    // community button and 6 the compass. In a frame of 800 x 480 zoom in answers from (708, 0) to
    // (800, 92) with its outer edges included, and the turning pair is probed at x = 93 and 183 on
    // the left and at 707 and 617 on the right.
    struct Case {
        int x, y, code;
    };
    // The turning pair stands beside the bottom corners' buttons, leaving the middle of the bottom edge, where the
    // vehicle is shown, to the map.
    for (const Case& c : {Case{w - b, 0, 1}, Case{w, b, 1}, Case{w - 1, h - 1, 2}, Case{b + 1, h - 2, 4},
                          Case{2 * b - 1, h - 2, 4}, Case{w - b - 1, h - 2, 3}, Case{w - 2 * b + 1, h - 2, 3},
                          Case{w / 2, h - 2, 0}, Case{2, h - 2, 5}, Case{10, 10 * k + 10, 6}, Case{w / 2, h / 2, 0}})
        EXPECT_EQ(renderer_.buttonAt(px(c.x, c.y)), c.code) << c.x << "," << c.y;
    // Without rotate buttons (the navigation view) their place answers nothing, the hidden community button still.
    renderer_.arrangeButtons(2, 0, true, false, false);
    // The hit test follows the new arrangement at once; layoutButtons() is not called again in
    // between.
    EXPECT_EQ(renderer_.buttonAt(px(w - b - 1, h - 2)), 0);
    EXPECT_EQ(renderer_.buttonAt(px(2, h - 2)), 5);
}

TEST_F(Overlays, ButtonsDrawOverTheMapAndTheSkyOnlyOverATiltedView) {
    frame();
    const Rgb white{255, 255, 255};
    EXPECT_NE(top(width_ - 10, 10), white) << "the zoom-in button";
    // This pixel lies clear of the controls at the corners, so it shows the bare map.
    EXPECT_EQ(top(width_ / 2, height_ / 3), white) << "the map, empty";
    EXPECT_EQ(top(width_ / 2, 3), white) << "no sky from above";
    // The tilt is a fixed-point number with 16 fraction bits, so this is 65. It is written
    // straight to the field and takes effect with the update in the next frame().
    view_.m_fxTilt = 65 << 16;
    frame();
    // The same pixel was white in the untilted frame, so its new colour can come only from the
    // tilt.
    const Rgb sky = top(width_ / 2, 3);
    EXPECT_TRUE(near(sky, Rgb{26, 87, 142}, 6)) << "the sky's top colour, " << sky;
    EXPECT_EQ(top(width_ / 2, height_ / 2), white) << "the ground below the horizon";
}

TEST_F(Overlays, TheCommunityCornerOfTheNavigationViewIsMarkedWithoutItsImage) {
    // The last argument shows the community button, which the fixture hides. The buttons are then
    // laid out again for the new arrangement.
    renderer_.arrangeButtons(2, 0, true, false, true);
    renderer_.layoutButtons(width_, height_);
    frame();
    const int k = std::min(width_, height_) >= 480 ? 2 : 1, b = 46 * k;
    const Rgb white{255, 255, 255};
    // With b = 46 the three probes lie at (23, height - 40), (23, height - 23) and (30, height -
    // 23). Dot and empty map are both white, so the middle probe proves a dot only together with
    // the two coloured ones around it.
    EXPECT_NE(top(b / 2, height_ - b + 6), white) << "the button's box over the empty map";
    EXPECT_EQ(top(b / 2, height_ - b / 2), white) << "its middle dot";
    EXPECT_NE(top(b / 2 + b / 6, height_ - b / 2), white) << "between the dots";
}

TEST_F(Overlays, TheGpsMarkerStandsAtItsMapPoint) {
    float x = 0, y = 0;
    view_.targetMapPoint(&x, &y);
    renderer_.m_bPositionSymbol = 1;
    // The marker is moved 150 metres east of the target, because at the target itself it could not
    // be told from one fixed to the middle of the screen.
    renderer_.setPositionPoint(x + 150.0f, y);
    renderer_.setPositionFix(1);
    frame();
    // The marker's point projected by the view, in pixels from the top.
    const CPFixedVector2 n =
        view_.projectWorld({mapToSceneX(view_.m_transform, x + 150.0f), mapToSceneY(view_.m_transform, y), FIXED_ZERO});
    // Projected coordinates run from -1 to 1 across the screen. In a frame 800 wide, n.x = 0.5
    // becomes pixel 600.
    const int mx = static_cast<int>((fixedToDouble(n.x) + 1.0) * width_ / 2);
    // The projection counts upwards and pixels count downwards, hence the subtraction: n.y = 0.5
    // in a frame 480 high becomes pixel 120.
    const int my = static_cast<int>((1.0 - fixedToDouble(n.y)) * height_ / 2);
    // Guards the probes below: the marker has to stand visibly right of the middle for its
    // position to mean anything.
    ASSERT_GT(mx, width_ / 2 + 5);
    // This local hides the fixture's at() for the rest of the test; top() still reaches it, being
    // a member function.
    const Rgb at = top(mx, my - 2);
    // Either of two blues passes, since the probe may meet either shade of the arrow.
    EXPECT_TRUE(near(at, Rgb{85, 135, 220}, 40) || near(at, Rgb{140, 175, 230}, 40)) << "the arrow, " << at;
    EXPECT_EQ(top(mx - 60, my), (Rgb{255, 255, 255})) << "beside it";
    // The point and the fix stay set, so the white pixel below is due to this flag alone.
    renderer_.m_bPositionSymbol = 0;
    frame();
    EXPECT_EQ(top(mx, my - 2), (Rgb{255, 255, 255})) << "switched off";
}

TEST_F(Overlays, LabelsFindNoRoomUnderTheButtonsOrTheVehicle) {
    // A small box around a pixel (y down), in normalised screen units.
    const auto fits = [&](SPScrObjList& list, int x, int y) {
        // Turns pixels into screen units from -1 to 1 with y pointing up: (400, 240) in a frame of
        // 800 x 480 becomes (0, 0).
        const double nx = 2.0 * x / width_ - 1.0, ny = 1.0 - 2.0 * y / height_;
        const auto f = [](double v) { return fixedFromFloat(static_cast<float>(v)); };
        // Returns 1 when the box found room. Such a box stays in the list, so a later probe at the
        // same place would collide with it.
        return addScreenObject(list, kScrObjBox, {f(nx - 0.01), f(ny - 0.01)}, {f(nx + 0.01), f(ny + 0.01)}, nullptr,
                               nullptr, 0);
    };
    SPScrObjList list;
    // Reserved areas must enter the list before labels are tried, because a new object is checked
    // against those already there.
    renderer_.m_overlay.m_controls.reserveScreen(list, fixedFromInt(width_), fixedFromInt(height_));
    EXPECT_EQ(fits(list, width_ - 10, 10), 0) << "under zoom in";
    const int b = 46 * (std::min(width_, height_) >= 480 ? 2 : 1);
    EXPECT_EQ(fits(list, width_ - b - 10, height_ - 10), 0) << "under rotate right";
    EXPECT_EQ(fits(list, 20, 40), 0) << "under the compass";
    EXPECT_EQ(fits(list, width_ / 2, height_ / 2), 1) << "in the middle";
    float x = 0, y = 0;
    view_.targetMapPoint(&x, &y);
    // Puts the marker north of the target, away from the probe box that was just placed in the
    // middle of the screen.
    renderer_.setPositionPoint(x, y + 100.0f);
    const CPFixedVector2 n =
        view_.projectWorld({mapToSceneX(view_.m_transform, x), mapToSceneY(view_.m_transform, y + 100.0f), FIXED_ZERO});
    const int mx = static_cast<int>((fixedToDouble(n.x) + 1.0) * width_ / 2);
    const int my = static_cast<int>((1.0 - fixedToDouble(n.y)) * height_ / 2);
    // Reserves around the projected position point, so the point has to be set and the view
    // updated beforehand.
    renderer_.m_overlay.m_marker.reserveScreen(list, view_);
    EXPECT_EQ(fits(list, mx, my), 0) << "under the vehicle";
    // Shows that the marker reserves a bounded area and not the whole column above it.
    EXPECT_EQ(fits(list, mx, my - 80), 1) << "well above it";
    clearScreenObjects(list);
}

TEST_F(Overlays, WithoutGlyphSheetsThePinStillMarksThePoint) {
    float x = 0, y = 0;
    view_.targetMapPoint(&x, &y);
    // This fixture sets no resource folder, so the name has no glyphs to be drawn with. The
    // coordinates are cut to whole map units here and again for the projection below, so both mean
    // the same point.
    renderer_.showInfo(u"Vaduz", true, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    frame();
    const CPFixedVector2 n = view_.projectWorld(
        mapToScene(view_.m_transform, base::CPPOINT{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}));
    const int px = static_cast<int>((fixedToDouble(n.x) + 1.0) * width_ / 2);
    const int py = static_cast<int>((1.0 - fixedToDouble(n.y)) * height_ / 2);
    EXPECT_TRUE(near(top(px, py), {191, 191, 255}, 20)) << "the circle, " << top(px, py);
}

/// The pin takes the first font of the render context, which the build's glyph sheets give.
class MapPin : public Overlays {
protected:
    void SetUp() override {
        Overlays::SetUp();
        if (IsSkipped()) return;
        // The folder is handed over with its closing backslash, ready for names to be appended.
        render_.setResourceFolder((platform::paths().fromHost(MAP_SHEETS_FOLDER) + u"\\").c_str());
        // Done after the folder is set, so that the default font comes from the new glyph sheets.
        static_cast<CPGLFontSet*>(render_.m_pFontSet)->resetToDefault();
        view_.targetMapPoint(&x_, &y_);
    }
    /// A map point so many metres east and north of the target, where the view shows it (pixels, y down).
    struct Spot {
        std::int32_t mapX, mapY;
        int x, y;
    };
    // Cuts the point to whole map units before projecting it, so the pixel belongs to the very
    // coordinates that go to showInfo(). With the target at (3000, 5000), spot(-100, -50) stands
    // for the map point (2900, 4950).
    Spot spot(float east, float north) {
        const auto mx = static_cast<std::int32_t>(x_ + east), my = static_cast<std::int32_t>(y_ + north);
        const CPFixedVector2 n = view_.projectWorld(mapToScene(view_.m_transform, base::CPPOINT{mx, my}));
        return {mx, my, static_cast<int>((fixedToDouble(n.x) + 1.0) * width_ / 2),
                static_cast<int>((1.0 - fixedToDouble(n.y)) * height_ / 2)};
    }
    /// Pixels of a colour in a rectangle given from the top.
    int count(int x0, int y0, int x1, int y1, Rgb colour, int tolerance) {
        int n = 0;
        // Both ends of the rectangle are included and cut to the frame, so callers may let it run
        // over an edge; a rectangle wholly outside counts 0.
        for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) n += near(top(x, y), colour, tolerance);
        return n;
    }
    float x_ = 0, y_ = 0;
};

TEST_F(MapPin, ACircleMarksThePointAndItsTextStandsInABoxAboveRight) {
    // West and south of the target, which leaves room above and to the right for the label in its
    // normal place.
    const Spot s = spot(-100, -50);
    renderer_.showInfo(u"Vaduz Städtle", true, s.mapX, s.mapY);
    frame();
    const Rgb circle{191, 191, 255};
    EXPECT_TRUE(near(top(s.x, s.y), circle, 20)) << "the circle, " << top(s.x, s.y);
    // Twelve pixels right and down is well outside a circle of radius six.
    EXPECT_EQ(top(s.x + 12, s.y + 12), (Rgb{255, 255, 255})) << "only six pixels round";
    const int boxFill = count(s.x, s.y - 80, s.x + 250, s.y - 4, {252, 252, 227}, 6);
    // The wide tolerance also accepts the dark grey of smoothed letter edges.
    const int letters = count(s.x, s.y - 80, s.x + 250, s.y - 4, {0, 0, 0}, 60);
    EXPECT_GT(boxFill, 100) << "the box above and to the right";
    EXPECT_GT(letters, 20) << "the text in it";
    // The mirrored rectangle on the other side of the point has to be free of the box colour,
    // which pins the label to the upper right.
    EXPECT_EQ(count(s.x - 250, s.y + 4, s.x - 4, s.y + 80, {252, 252, 227}, 6), 0) << "nothing below left";
    renderer_.clearInfo();
    frame();
    EXPECT_EQ(top(s.x, s.y), (Rgb{255, 255, 255})) << "a cleared pin draws nothing";
}

TEST_F(MapPin, AtTheScreensEdgesTheLabelMovesInsideAndOffScreenNothingIsDrawn) {
    // Pixels per metre of the view, to reach the edges of whatever frame the fixture has.
    const double perMetre = (spot(100, 0).x - spot(0, 0).x) / 100.0;
    const auto metres = [&](int pixels) { return static_cast<float>(pixels / perMetre); };
    const Spot right = spot(metres(width_ / 2 - 15), 0);
    // The point must be on screen yet too close to the edge for a label on its right; the 40
    // pixels leave room for rounding.
    ASSERT_GT(right.x, width_ - 40);
    ASSERT_LT(right.x, width_);
    renderer_.showInfo(u"Ein langer Name am Rand", true, right.mapX, right.mapY);
    frame();
    EXPECT_GT(count(width_ - 120, right.y - 80, width_ - 1, right.y - 4, {252, 252, 227}, 6), 100)
        << "the box ends at the right edge, left of the point";
    const Spot high = spot(0, metres(height_ / 2 - 15));
    ASSERT_LT(high.y, 40);
    // A null text keeps the one set before: the box still appears here, while a pin that never had
    // a text draws nothing. With fewer than 40 pixels above the point, the box has to go below it.
    renderer_.showInfo(nullptr, true, high.mapX, high.mapY);
    frame();
    EXPECT_GT(count(high.x, high.y + 4, high.x + 250, high.y + 90, {252, 252, 227}, 6), 100) << "under the point";
    // Ten pixels past the right edge, where a label moved inside would still fit on the screen; it
    // must not be drawn.
    const Spot beyond = spot(metres(width_ / 2 + 10), 0);
    ASSERT_GT(beyond.x, width_);
    renderer_.showInfo(nullptr, true, beyond.mapX, beyond.mapY);
    frame();
    EXPECT_EQ(count(width_ - 300, 0, width_ - 1, height_ - 1, {252, 252, 227}, 6), 0) << "a point off the screen";
}

TEST_F(MapPin, AHiddenLabelLeavesTheCircleAloneAndAnEmptyPinNothing) {
    const Spot s = spot(0, 0);
    // No text was ever given to this pin, so null leaves it empty.
    renderer_.showInfo(nullptr, true, s.mapX, s.mapY);
    frame();
    EXPECT_EQ(top(s.x, s.y), (Rgb{255, 255, 255})) << "no text, not hidden: nothing";
    // The point set before is kept, so hiding the label is enough and showInfo() need not be
    // called again.
    renderer_.m_overlay.m_pin.setLabelHidden(1);
    frame();
    EXPECT_TRUE(near(top(s.x, s.y), {191, 191, 255}, 20)) << "the circle alone";
    EXPECT_EQ(count(s.x + 8, s.y - 80, s.x + 250, s.y - 8, {252, 252, 227}, 6), 0) << "and no box";
}

TEST_F(MapPin, TheScaleTextStandsAtTheTopLeftWhenShownAndNotInTheNavigationView) {
    // What the scale text adds to the top of the frame: the pixels that differ from a frame without it.
    struct Change {
        // The start values lose against any real pixel: left and top shrink from a huge number,
        // right grows from -1. Without a difference they stay as they are and count is 0.
        int count = 0, dark = 0, left = 1 << 30, top = 1 << 30, right = -1;
    };
    // Copies the top 60 rows, one after the other, so pixel (x, y) lands at index y * width_ + x.
    const auto strip = [&] {
        std::vector<Rgb> pixels;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < width_; ++x) pixels.push_back(top(x, y));
        return pixels;
    };
    const auto change = [&](const std::vector<Rgb>& from, const std::vector<Rgb>& to) {
        Change c;
        // Both strips must be of equal length, which holds because strip() always copies the same
        // area.
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (from[i] == to[i]) continue;
            // Undoes the row order of strip(): at width 800, index 1700 is x = 100, y = 2.
            const int x = static_cast<int>(i % static_cast<std::size_t>(width_)), y = static_cast<int>(i / width_);
            ++c.count;
            c.dark += to[i].r < 200 && to[i].g < 200 && to[i].b < 200;
            c.left = std::min(c.left, x);
            c.top = std::min(c.top, y);
            c.right = std::max(c.right, x);
        }
        return c;
    };
    frame();
    const auto plain = strip();
    // The flag is static and shared by all tests in the process. It is put back before the first
    // ASSERT below, which would leave the function on failure and skip the restoring.
    const std::int32_t saved = CPGLMapControls::s_bShowScale;
    CPGLMapControls::s_bShowScale = 1;
    frame();
    const auto shown = strip();
    // Hides the text while the static flag is still on, so the scale shows only when both are set.
    renderer_.m_bScaleLabel = 0;
    frame();
    const auto navigation = strip();
    renderer_.m_bScaleLabel = 1;
    // The longer scale, 1 : 1000000, has two digits more than 1 : 10000, so the text must reach
    // further right.
    view_.setTargetMapPoint(x_, y_, 1000000);
    frame();
    const auto wider = strip();
    CPGLMapControls::s_bShowScale = saved;

    const Change text = change(plain, shown);
    ASSERT_GT(text.count, 50) << "\" 1 : 10000\" over the map";
    EXPECT_GT(text.dark, text.count / 3) << "on a white map the black copy shows";
    EXPECT_LT(text.left, 16) << "from the left edge, after the blank the text starts with";
    EXPECT_LE(text.top, 4) << "from the top edge";
    EXPECT_LT(text.right, width_ / 2);
    // Not one pixel of the strip may differ from the frame without a scale.
    EXPECT_EQ(change(plain, navigation).count, 0) << "the navigation view shows no scale";
    const Change more = change(plain, wider);
    EXPECT_GT(more.right, text.right) << "two more digits";
}

}  // namespace
}  // namespace device::test
