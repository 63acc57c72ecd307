// The renderer's small pieces: the frame arena, colour words, map-to-scene conversion, scale steps, the view's
// window conversions and the screen density.

#include "device/renderer/gl_context_impl.h"
#include "device/renderer/scene.h"
#include "device/renderer/screen.h"

#include <gtest/gtest.h>

namespace device {
namespace {

// Each step builds on the fill level left by the one before. Ten bytes bring it to 10, so the next
// block is moved up to offset 12 and ends at 18, and the zero-size block then moves 18 up to 20.
TEST(FrameArena, AlignsRefusesWhatDoesNotFitAndResets) {
    CPGLFrameArena arena;
    ASSERT_EQ(arena.init(100), 1);
    ASSERT_NE(arena.alloc(10), nullptr);
    EXPECT_EQ(arena.alloc(6), arena.m_pBase + 12);
    EXPECT_EQ(arena.m_nUsed, 18u);
    EXPECT_EQ(arena.alloc(0), arena.m_pBase + 20) << "a zero-size block is the current position";
    EXPECT_EQ(arena.m_nUsed, 20u);
    // The fill level is set by hand to bring the limit close: 96 + 5 passes the 100 bytes given to
    // init, while 96 + 4 meets them exactly.
    arena.m_nUsed = 96;
    EXPECT_EQ(arena.alloc(5), nullptr);
    EXPECT_EQ(arena.m_bOverflow, 1u);
    EXPECT_NE(arena.alloc(4), nullptr) << "what fits is still given";
    arena.reset();
    EXPECT_EQ(arena.m_bOverflow, 0u);
    EXPECT_EQ(arena.m_nUsed, 0u);
}

TEST(Colours, ChannelsConvertToFixedAndBack) {
    // The expected words are value * 65536 / 255 with the fraction dropped: 255 gives exactly 1.0,
    // and 128 gives 32896.5, cut to 32896.
    EXPECT_EQ(channelToFixed(255), 65536);
    EXPECT_EQ(channelToFixed(128), 32896);
    EXPECT_EQ(channelToFixed(1), 257);
    // Red sits in the lowest byte and alpha in the highest, so this word holds alpha 0x80, blue
    // 0xFF, green 0 and red 0x80.
    const SPGLColourComponents c = colourToComponents(0x80FF0080);
    EXPECT_EQ(c.red.word, 32896);
    EXPECT_EQ(c.green.word, 0);
    EXPECT_EQ(c.blue.word, 65536);
    EXPECT_EQ(c.alpha.word, 32896);
    // Back through (value * 255) >> 16, which truncates 128 / 255 to 127.
    EXPECT_EQ(componentsToColour(c.red, c.green, c.blue, c.alpha), 0x7FFF007Fu);
    // An alpha one word short of 1.0 already drops to 0xFE, since 65535 * 255 >> 16 is 254; a half
    // gives 127, or 0x7F.
    EXPECT_EQ(componentsToColour(FIXED_ONE, FIXED_ZERO, FIXED_HALF, CPFixed(0xFFFF)), 0xFE7F00FFu);
}

TEST(TileTransform, MapUnitsBecomeSceneUnitsAndBack) {
    SPGLTileTransform t;
    t.metresPerUnit = 3;
    t.originX = 1000;
    t.originY = -500;
    t.unitMetres = 4;
    // ((x * 3 - 1000) << 16) / 4
    EXPECT_EQ(mapToSceneX(t, 1000).word, 500 << 16);
    EXPECT_EQ(mapToSceneY(t, 100).word, (800 << 16) / 4);
    // A point just left of the origin must keep its sign and fraction: 333 * 3 - 1000 is -1 metre,
    // a quarter of a scene unit below zero, or -16384 words.
    EXPECT_EQ(mapToSceneX(t, 333).word, static_cast<std::int32_t>((-1LL << 16) / 4));
    EXPECT_EQ(sceneToMapX(t, mapToSceneX(t, 1000)), 1000);
    EXPECT_EQ(sceneToMapY(t, mapToSceneY(t, 100)), 100);
    EXPECT_EQ(mapToSceneX(t, 1000.0f).word, 500 << 16);

    // The zero density has to be set before widthToScene runs, because that call writes the
    // substitute 3.0 back into the transform, where the check after it reads it.
    t.pixelsPerMm = 0;
    t.labelScale = FIXED_ONE.word;
    EXPECT_EQ(widthToScene(t, FIXED_TWO).word, (fixedFromInt(200) / FIXED_THREE).word);
    EXPECT_EQ(t.pixelsPerMm, +FIXED_THREE.word) << "3.0 stands in for a missing density";
    t.labelScale = FIXED_HALF.word;
    EXPECT_EQ(scaleToScene(t, FIXED_TWO).word, fixedFromInt(1000).word) << "2 style units of half a scene unit";
    EXPECT_EQ(pixelsToScene(t, 3).word, (FIXED_THREE * FIXED_HALF).word);
}

TEST(ScaleSteps, SnapToTheNearestStepAndMoveOneAtATime) {
    struct Case {
        std::uint32_t scale, nearest, in, out;
    };
    // At 3500, midway between 2000 and 5000, the lower step wins. Zooming starts from the nearest
    // step, not from the scale itself, so 3600 counts as 5000 and zooms in to 2000. At either end
    // the call returns 0 and leaves the scale alone, even at 90000000, which lies beyond the last
    // step.
    for (const Case& c : {Case{3400, 2000, 1000, 5000}, Case{3500, 2000, 1000, 5000}, Case{3600, 5000, 2000, 10000},
                          Case{1000, 1000, 1000, 2000}, Case{50000000, 50000000, 20000000, 50000000},
                          Case{90000000, 50000000, 20000000, 90000000}}) {
        CPGLPlanView view;
        view.m_nScale = static_cast<std::int32_t>(c.scale);
        EXPECT_EQ(view.nearestDistanceStep(), c.nearest) << c.scale;
        CPGLPlanView in = view;
        EXPECT_EQ(in.zoomInStep(), c.scale == 1000 ? 0 : 1) << c.scale;
        EXPECT_EQ(in.getCameraDistance(), c.in) << c.scale;
        CPGLPlanView out = view;
        EXPECT_EQ(out.zoomOutStep(), c.nearest == 50000000 ? 0 : 1) << c.scale;
        EXPECT_EQ(out.getCameraDistance(), c.out) << c.scale;
    }
    CPGLPlanView view;
    view.m_nScale = 3400;
    // Here 3400 rounds up to 5000 although 2000 is nearer; above the table the last step is the
    // answer.
    EXPECT_EQ(view.distanceStepNotBelow(), 5000u);
    view.m_nScale = 60000000;
    EXPECT_EQ(view.distanceStepNotBelow(), 50000000u);
}

TEST(ViewConversions, ScaleCentreAndWindowPoints) {
    CPGLPlanView view;
    view.m_transform.metresPerUnit = 2;
    view.m_fxExtent = fixedFromInt(200);
    view.m_fxAspect = fixedFromInt(2);
    // m = min(200, 200 / 2) = 100; d = 2 * n / 100.
    EXPECT_EQ(view.scaleForExtent(5000), 100 * 1200);
    // With no extent to cover, the factor in front of 1200 is held at 1, so the scale does not
    // fall to zero.
    EXPECT_EQ(view.scaleForExtent(0), 1200);
    view.m_fxExtent = CPFixed(0x8000);
    EXPECT_EQ(view.scaleForExtent(10), 20 * 1200) << "an extent below 1.0 divides by 1";

    view.m_nScale = 5000;
    view.m_nPreviousScale = 2000;
    // A distance of 0 moves the centre only: both the scale and the previous scale must come
    // through unchanged.
    view.setCentreAndDistance(1000.0f, -500.0f, 0);
    EXPECT_FLOAT_EQ(view.m_vTarget[0], 498.0f);
    EXPECT_FLOAT_EQ(view.m_vTarget[1], 501.0f);
    EXPECT_EQ(view.m_nScale, 5000);
    EXPECT_EQ(view.m_nPreviousScale, 2000);
    // A distance beyond the largest step is cut to 50000000, and the scale in force until now,
    // 5000, becomes the previous one.
    view.setCentreAndDistance(0.0f, 0.0f, 60000000);
    EXPECT_EQ(view.m_nScale, 50000000);
    EXPECT_EQ(view.m_nPreviousScale, 5000);

    view.m_fxWidth = fixedFromInt(480);
    view.m_fxHeight = fixedFromInt(800);
    const CPFixedVector2 centre = view.windowToNdc(fixedFromInt(240), fixedFromInt(400));
    EXPECT_EQ(centre.x.word, 0);
    EXPECT_EQ(centre.y.word, 0);
    // The vertical axis turns over between the two systems: y = +1 is the top of the window, where
    // window y is 0, and the bottom edge at 800 maps to -1.
    const CPFixedVector2 corner = view.ndcToWindow({-FIXED_ONE, FIXED_ONE});
    EXPECT_EQ(corner.x.word, 0);
    EXPECT_EQ(corner.y.word, 0);
    const CPFixedVector2 bottomRight = view.windowToNdc(fixedFromInt(480), fixedFromInt(800));
    EXPECT_EQ(bottomRight.x, FIXED_ONE);
    EXPECT_EQ(bottomRight.y, -FIXED_ONE);
}

TEST(Screen, DensityFromTheSettingTheDeviceNameOrTheShorterSide) {
    struct Case {
        std::int32_t w, h;
        const char16_t* size;
        const char16_t* oem;
        float density;
    };
    // An unusable size setting, such as "abc", "0.02" or "-3", is passed over. The device name is
    // tried next, and failing that the shorter side decides: 480 gives 8.29, while 240 and 200
    // both give 4.1455.
    for (const Case& c : {Case{480, 800, u"4.3", u"", 8.115f}, Case{240, 320, u"", u"Pocket", 4.1455f},
                          Case{200, 300, u"", u"Pocket", 4.1455f}, Case{480, 640, u"", u"", 8.29f},
                          Case{480, 800, u"", u"htc hd2", 8.115f}, Case{480, 800, u"abc", u"", 8.29f},
                          Case{480, 800, u"0.02", u"", 8.29f}, Case{480, 800, u"-3", u"VORN_QUILLMAR_7x", 5.81f}}) {
        const float got = fixedToFloat(computeScreenDensity(c.w, c.h, c.size, c.oem));
        EXPECT_NEAR(got, c.density, 0.01f) << c.w << "x" << c.h;
    }
    // The shorter side decides, whichever way the screen is turned, and 480 is the first value
    // that counts as high.
    EXPECT_TRUE(isHighResolution(640, 480));
    EXPECT_FALSE(isHighResolution(479, 800));
}

TEST(Screen, TheCapabilitiesAreTheScreensInTheirOrder) {
    std::int32_t w = 0, h = 0;
    screenSize(w, h);
    ASSERT_NE(w, h) << "a square screen would not tell the two sides apart";
    const SPDeviceCaps caps = readDeviceCaps();
    EXPECT_EQ(caps.horzRes, w);
    EXPECT_EQ(caps.vertRes, h);
    // Both densities divide below, so a zero must stop the test here. The millimetres follow from
    // 25.4 to the inch: 480 pixels at 96 per inch are 127 mm, with 1 mm allowed for rounding.
    ASSERT_GT(caps.logPixelsX, 0);
    ASSERT_GT(caps.logPixelsY, 0);
    EXPECT_NEAR(caps.horzSizeMm, w * 25.4 / caps.logPixelsX, 1.0);
    EXPECT_NEAR(caps.vertSizeMm, h * 25.4 / caps.logPixelsY, 1.0);
}

}  // namespace
}  // namespace device
