// The perspective camera: where map points land on the screen and which ground lies under a screen point, the eye
// distance, the heading's animation, dragging and the visible area.

#include "device/renderer/view3d_impl.h"

#include "device/renderer/scene.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace device {
namespace {

// Pixels of the viewport; the centre (400, 240) used throughout the tests is half of each.
constexpr int kWidth = 800, kHeight = 480;

// Holds a flat, north-up view at 1 : 20000 with a clock that moves only when a test advances it,
// so the heading's animation gives the same result on every run.
class View3D : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock_);
        view_.setViewport({fixedFromInt(kWidth), fixedFromInt(kHeight)});
        view_.m_transform.metresPerUnit = 1;
        // Vaduz, about: 1000 km of metres east and north of the grid origin would be far; 3000 km and 5000 km do.
        view_.setTargetMapPoint(3000.0f, 5000.0f, 20000);
        // A full update makes the fields set above take effect; the tests do the same after
        // changing scale, tilt or heading, before they convert points.
        view_.update(1);
    }
    // The clock is a member of the fixture, so the global pointer to it must be cleared before it
    // is destroyed.
    void TearDown() override { platform::setClock(nullptr); }

    // Pixels to the range -1..1 with y turned upward: (400, 240) becomes (0, 0), (600, 240)
    // becomes (0.5, 0) and the top left corner (-1, 1).
    CPFixedVector2 ndcOf(double px, double py) const {
        return {fixedFromFloat(static_cast<float>(px / (kWidth / 2.0) - 1.0)),
                fixedFromFloat(static_cast<float>(1.0 - py / (kHeight / 2.0)))};
    }
    /// Pixel (y down) of a map point, through the scene and the projection.
    std::pair<double, double> pixelOf(std::int32_t mx, std::int32_t my) const {
        const CPFixedVector2 n = view_.projectWorld(mapToScene(view_.m_transform, {mx, my}));
        return {(fixedToDouble(n.x) + 1.0) * kWidth / 2.0, (1.0 - fixedToDouble(n.y)) * kHeight / 2.0};
    }
    // The inverse of pixelOf, except that the result is in whole map units, so a round trip can be
    // off by the screen size of one unit.
    std::pair<std::int32_t, std::int32_t> mapOf(double px, double py) const {
        const CPFixedVector3 g = view_.groundPoint(ndcOf(px, py));
        return {view_.sceneToMapX(g.x), view_.sceneToMapY(g.y)};
    }

    platform::ManualClock clock_;
    CPView3DImpl view_;
};

TEST_F(View3D, ScreenToMapAndBackAgreeWithinAPixelOverHeadingsTiltsAndScales) {
    for (int scale : {5000, 20000, 200000, 1000000})
        for (int tilt : {0, 30, 60, 65})
            for (int heading : {0, 37, 90, 181, 300}) {
                view_.m_nScale = scale;
                view_.m_fxTilt = tilt << 16;
                // Setting the target along with the heading leaves the update nothing to animate.
                view_.m_fxHeading = view_.m_fxHeadingTarget = heading << 16;
                view_.update(1);
                for (double py : {470.0, 400.0, 300.0, 240.0, 150.0, 60.0})
                    for (double px : {10.0, 200.0, 400.0, 650.0, 790.0}) {
                        // Above the horizon no ground lies under the pixel, and just below it a
                        // pixel covers a huge stretch; the margin of 0.05 is 12 pixels.
                        if (fixedToDouble(ndcOf(px, py).y) >= fixedToDouble(CPFixed(view_.m_fxHorizonY)) - 0.05)
                            continue;
                        const auto [mx, my] = mapOf(px, py);
                        const auto [bx, by] = pixelOf(mx, my);
                        // Map units are whole: the truncation may add the screen size of one unit.
                        const auto [ex, ey] = pixelOf(mx + 1, my);
                        const auto [nx, ny] = pixelOf(mx, my + 1);
                        // One unit matters most at close range: at 1 : 5000 a screen 10 cm wide
                        // shows 500 m on 800 pixels, so a metre takes about 1.6 of them.
                        const double unit = std::hypot(ex - bx, ey - by) + std::hypot(nx - bx, ny - by);
                        EXPECT_NEAR(bx, px, 1.0 + unit)
                            << scale << " tilt " << tilt << " heading " << heading << " at " << py;
                        EXPECT_NEAR(by, py, 1.0 + unit)
                            << scale << " tilt " << tilt << " heading " << heading << " at " << px;
                    }
            }
}

TEST_F(View3D, NorthIsUpAndTheHeadingTurnsTheMapUnderIt) {
    // Flat, heading 0: a point north of the target lies above the centre, one east of it to the right.
    const auto [tx, ty] = mapOf(400, 240);
    // Map y grows northward while pixel y grows downward, so north of the target means a smaller
    // pixel y.
    EXPECT_LT(pixelOf(tx, ty + 200).second, 230.0);
    EXPECT_GT(pixelOf(tx + 200, ty).first, 410.0);
    // Driving east (heading 90): east is up.
    view_.m_fxHeading = view_.m_fxHeadingTarget = 90 << 16;
    view_.update(1);
    const auto [cx, cy] = mapOf(400, 240);
    EXPECT_LT(pixelOf(cx + 200, cy).second, 230.0);
    // Due east is now straight ahead, so the point must not drift sideways from the centre column.
    EXPECT_NEAR(pixelOf(cx + 200, cy).first, 400.0, 2.0);
}

TEST_F(View3D, ATiltedEyeComesSlightlyCloserAndTheFarGroundRisesTowardTheTop) {
    const float flat = view_.m_fEyeDistance;
    view_.m_fxTilt = 60 << 16;
    view_.update(1);
    // For 60 degrees: sin is 0.866, a quarter of it 0.2165, its square 0.0469, and the root of
    // 0.9531 is 0.976, so the eye comes about 2.4 % closer.
    EXPECT_NEAR(view_.m_fEyeDistance / flat, std::sqrt(1.0 - std::pow(std::sin(M_PI / 3) / 4, 2)), 0.002);
    // The same ground distance ahead appears shorter than behind.
    const auto [cx, cy] = mapOf(400, 240);
    // Both are pixel lengths of 100 map units, measured from the screen's centre line at y = 240.
    const double ahead = 240.0 - pixelOf(cx, cy + 100).second;
    const double behind = pixelOf(cx, cy - 100).second - 240.0;
    EXPECT_GT(behind, ahead * 1.1);
    EXPECT_LT(fixedToDouble(CPFixed(view_.m_fxHorizonY)), 1.0 + 1e-3);
}

// update(0) keeps the reference distance of the last full update and expresses a pan as a scene
// offset; update(1) rebases the scene on the new target, which brings the offset back to about
// zero.
TEST_F(View3D, AFullUpdateRebasesAndAPanMovesTheSceneBetweenRebuilds) {
    EXPECT_EQ(view_.m_fxDistanceRatio, FIXED_ONE);
    const CPFixedVector3 before = view_.m_vOffset;
    view_.m_vTarget.x -= 0.1f;  // 100 m east
    view_.update(0);
    EXPECT_NEAR(fixedToDouble(view_.m_vOffset.x - before.x), -0.1 / view_.m_fReferenceDistance, 1e-3);
    view_.update(1);
    EXPECT_LT(std::abs(fixedToDouble(view_.m_vOffset.x)), 1e-3 / view_.m_fEyeDistance + 1e-4);
}

// Each update turns by whole degrees and does not carry the rest over: five updates 10 ms apart do
// not turn at all, three of 30 ms turn 1 degree each, and two of 100 ms turn 4 each. For 181 the
// way back is shorter, 179 degrees, so one step of 100 ms ends at 360 - 4 = 356.
TEST_F(View3D, TheHeadingTurnsInWholeDegreesTheShorterWayAndSnapsAfterFourSeconds) {
    struct Case {
        int target;
        std::uint32_t stepMs;
        int steps;
        double expected;
    };
    for (const Case& c : {Case{90, 10, 5, 0.0}, Case{90, 30, 3, 3.0}, Case{90, 100, 2, 8.0}, Case{181, 100, 1, 356.0},
                          Case{90, 4000, 1, 90.0}}) {
        view_.m_fxHeading = 0;
        view_.m_fxHeadingTarget = c.target << 16;
        view_.update(0);  // takes the tick
        // The update above may already have turned the heading for the time since the previous
        // case, so it is set back before counting.
        view_.m_fxHeading = 0;
        for (int i = 0; i < c.steps; ++i) {
            clock_.advance(c.stepMs);
            view_.update(0);
        }
        EXPECT_DOUBLE_EQ(fixedToDouble(CPFixed(view_.m_fxHeading)), c.expected)
            << "target " << c.target << ", " << c.steps << " updates " << c.stepMs << " ms apart";
    }
}

TEST_F(View3D, DraggingBringsTheGroundUnderOnePointUnderTheOther) {
    for (int tilt : {0, 60}) {
        view_.m_fxTilt = tilt << 16;
        view_.update(1);
        // Pixel (600, 240) is the point (0.5, 0) that the drag starts from, so its ground must end
        // at the centre, (400, 240).
        const auto [gx, gy] = mapOf(600, 240);
        view_.drag({FIXED_HALF, FIXED_ZERO}, {FIXED_ZERO, FIXED_ZERO});
        view_.update(1);
        const auto [px, py] = pixelOf(gx, gy);
        EXPECT_NEAR(px, 400.0, 1.5) << "tilt " << tilt;
        EXPECT_NEAR(py, 240.0, 1.5) << "tilt " << tilt;
    }
}

TEST_F(View3D, TheVisibleAreaHoldsTheScreenAndStaysBoundedWhenTiltedToItsPole) {
    const auto [cx, cy] = mapOf(400, 240);
    // The last two lie outside the allowed range; the update limits them to 0..kMaxTilt.
    for (int tilt : {0, 65, 90, -20}) {
        view_.m_fxTilt = tilt << 16;
        view_.update(1);
        EXPECT_GE(view_.m_fxTilt, 0);
        EXPECT_LE(view_.m_fxTilt, CPView3DImpl::kMaxTilt);
        const SPGLMapRect r = view_.visibleMapRect();
        EXPECT_LT(r.left, cx);
        EXPECT_GT(r.right, cx);
        // The rectangle's top is its smaller map y, which is the southern edge since y grows
        // northward.
        EXPECT_LT(r.top, cy);
        EXPECT_GT(r.bottom, cy);
        // 1 : 20000 on a screen about 10 cm wide shows some kilometres, not the world.
        EXPECT_LT(r.right - r.left, 60000) << "tilt " << tilt;
        EXPECT_LT(r.bottom - r.top, 60000) << "tilt " << tilt;
    }
}

TEST_F(View3D, AViewNeverPlacedFallsBackToTheBuiltInPlaceAtOneToAMillion) {
    // A target this close to zero counts as never set; the update then replaces both the place and
    // the scale.
    view_.m_vTarget = {0.02f, -0.03f, 0.0f};
    view_.update(1);
    EXPECT_EQ(view_.m_nScale, 1000000);
    EXPECT_FLOAT_EQ(view_.m_vTarget.x, -135.83197f);
}

TEST_F(View3D, TheTargetRoundTripsAndTheScaleStepsStopAtTheirEnds) {
    view_.m_transform.metresPerUnit = 2;
    // The target goes in as thousands of map units and comes back in single units: 1234.5 is read
    // back as 1234500.
    view_.setTargetMapPoint(1234.5f, 2345.5f, 0);
    float x = 0, y = 0;
    view_.targetMapPoint(&x, &y);
    EXPECT_NEAR(x, 1234500.0f, 40.0f);
    EXPECT_NEAR(y, 2345500.0f, 40.0f);
    view_.m_nScale = 1000;
    // 1000 and 50000000 are the end steps: a zoom beyond either returns 0, and a larger scale
    // passed with a target is limited.
    EXPECT_EQ(view_.zoomIn(), 0);
    EXPECT_EQ(view_.zoomOut(), 1);
    EXPECT_EQ(view_.m_nScale, 2000);
    view_.m_nScale = 14000;
    // 14000 is 4000 away from 10000 and 6000 from 20000, so the nearest step is below it, while
    // the step that is at least as large lies above.
    EXPECT_EQ(view_.nearestScaleStep(), 10000);
    EXPECT_EQ(view_.scaleStepAtLeast(), 20000);
    view_.m_nScale = 50000000;
    EXPECT_EQ(view_.zoomOut(), 0);
    view_.setTargetMapPoint(0, 0, 90000000);
    EXPECT_EQ(view_.m_nScale, 50000000);
}

TEST_F(View3D, TheLookAheadShowsTheTargetBelowTheCentre) {
    // Taken while the target still sits at the centre; with the look-ahead on, the same scene
    // point must appear more than 0.1 x 240 = 24 pixels lower.
    const CPFixedVector3 target = view_.groundPoint({FIXED_ZERO, FIXED_ZERO});
    view_.m_bLookAhead = 1;
    view_.m_fxTilt = 60 << 16;
    view_.update(1);
    EXPECT_LT(fixedToDouble(view_.projectWorld(target).y), -0.1);
}

TEST_F(View3D, AnExtentFillsTheShorterSideAtTheScaleItAsksFor) {
    const std::int32_t scale = view_.scaleForExtent(2000.0);
    view_.m_nScale = scale;
    view_.update(1);
    const auto [x0, y0] = mapOf(400, 0);
    const auto [x1, y1] = mapOf(400, kHeight);
    // The height is the shorter side, so 2000 units run from the top row to the bottom one; the
    // tolerance is 2 %.
    EXPECT_NEAR(y0 - y1, 2000, 40);
}

}  // namespace
}  // namespace device
