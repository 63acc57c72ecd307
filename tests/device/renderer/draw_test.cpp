// Lines, areas and textures built by the render context, drawn by the real GL into an off-screen surface and probed
// at pixels worked out from the geometry.

#include "device/renderer/area_builder.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/gl_image.h"
#include "device/renderer/line_builder.h"
#include "device/renderer/texture_manager.h"
#include "gl_fixture.h"
#include "platform/os/path.h"
#include "platform/window/window.h"
#include "support/test_data.h"

#include <vector>

namespace device::test {
namespace {

// Colours keep red in the lowest byte and alpha in the highest, so 0xFFFF0000 is opaque blue and
// 0xFF00C000 reads back as Rgb{0, 192, 0}.
constexpr GLColour kRed = 0xFF0000FF, kBlue = 0xFFFF0000, kGreen = 0xFF00C000, kWhite = 0xFFFFFFFF;
const Rgb kWhiteRgb{255, 255, 255};

// The kind is 1 for lines and 2 for areas, the same number the draw request carries. The tests
// pass the new style to registerStyle and do not delete it.
SPGLStyle* lineStyle(std::int32_t width, GLColour colour) {
    auto* s = new SPGLStyle;
    s->m_nKind = 1;
    s->m_nWidth = width;
    s->m_crColor = colour;
    return s;
}

SPGLStyle* areaStyle(GLColour colour) {
    auto* s = new SPGLStyle;
    s->m_nKind = 2;
    s->m_crColor = colour;
    return s;
}

// Sets up a scene in which one map unit is one pixel and y grows upwards, so the coordinates given
// to line() and area() are also the ones to probe. A test registers its styles, builds objects
// into the renderer's scene list, draws with frame() and reads pixels with at().
class Draw : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this return the code
        // below would run in a skipped test.
        if (IsSkipped()) return;
        ASSERT_EQ(renderer_.load(&context3d_), 1);
        // Must come before any object is built, because the builders take their memory from the
        // arena inside this list.
        context3d_.setSceneList(renderer_.m_pSceneList.get());
        context3d_.m_rcScene.left = 0;
        context3d_.m_rcScene.top = height_;
        context3d_.m_rcScene.right = width_;
        context3d_.m_rcScene.bottom = 0;
    }

    CPGLSceneObject* line(std::int32_t styleId, std::vector<base::CPPOINT> points, std::int32_t elevation = 0) {
        // The request below points straight into this vector, so the fixture keeps it for the
        // whole test. When the outer vector grows, the inner ones are moved and their points stay
        // at the same address.
        pointStore_.push_back(std::move(points));
        SPGLDrawRequest r;
        r.m_nStyleId = styleId;
        r.m_nKind = 1;
        r.m_nPoints = static_cast<std::int32_t>(pointStore_.back().size());
        r.m_pPoints = pointStore_.back().data();
        r.m_nElevation = elevation;
        // The builders never ask to be called again.
        std::int32_t more = 0;
        CPGLSceneObject* o = context3d_.buildObject(r, more);
        EXPECT_EQ(more, 0);
        // The object is null when the build yields none, as for a full arena, and is passed on all
        // the same; area() does likewise for a background polygon.
        renderer_.m_pSceneList->add(o);
        return o;
    }

    /// Rings are closed by repeating their first point unless `open`.
    CPGLSceneObject* area(std::int32_t styleId, std::vector<std::vector<base::CPPOINT>> rings, std::int32_t height = 0,
                          bool open = false) {
        std::vector<base::CPPOINT> all;
        std::vector<std::int32_t> sizes;
        for (auto& ring : rings) {
            // Needs a ring with at least one point.
            if (!open) ring.push_back(ring.front());
            sizes.push_back(static_cast<std::int32_t>(ring.size()));
            // All rings go into one array, one after the other, and the sizes tell them apart: a
            // square with a square hole gives 10 points and the sizes 5 and 5.
            all.insert(all.end(), ring.begin(), ring.end());
        }
        pointStore_.push_back(std::move(all));
        sizeStore_.push_back(std::move(sizes));
        SPGLDrawRequest r;
        r.m_nStyleId = styleId;
        r.m_nKind = 2;
        r.m_nPoints = static_cast<std::int32_t>(pointStore_.back().size());
        r.m_pPoints = pointStore_.back().data();
        r.m_nRings = static_cast<std::int32_t>(sizeStore_.back().size());
        r.m_pRingSizes = sizeStore_.back().data();
        r.m_nHeight = height;
        std::int32_t more = 0;
        CPGLSceneObject* o = context3d_.buildObject(r, more);
        renderer_.m_pSceneList->add(o);
        return o;
    }

    void frame() {
        renderer_.drawFrame(view_, nullptr, 0);
        redraw();
    }

    // Holds a pointer into view_, which comes from the base class and so is built before this
    // member and destroyed after it.
    CPGLRenderContextImpl context3d_{&view_.m_transform};
    CPGLRendererImpl renderer_;
    std::vector<std::vector<base::CPPOINT>> pointStore_;
    std::vector<std::vector<std::int32_t>> sizeStore_;
};

TEST_F(Draw, AThickLineHasItsBodyColourAcrossItsWidthAndItsCasingBeyond) {
    SPGLStyle* road = lineStyle(20, kRed);
    road->m_nCasing1 = 1;
    road->m_crCasingColor = kBlue;
    context3d_.registerStyle(1, road);
    ASSERT_NE(line(1, {{100, 400}, {380, 400}}), nullptr);
    frame();
    // Half width 10 pixels; the casing reaches 2 pixels further.
    for (int dy : {0, 6, -6, 9, -9}) EXPECT_EQ(at(240, 400 + dy), (Rgb{255, 0, 0})) << dy;
    for (int dy : {11, -11}) EXPECT_EQ(at(240, 400 + dy), (Rgb{0, 0, 255})) << dy;
    for (int dy : {14, -14, 40}) EXPECT_EQ(at(240, 400 + dy), kWhiteRgb) << dy;
    // Round ends reach 0.866 half widths past the end points.
    EXPECT_EQ(at(94, 400), (Rgb{255, 0, 0}));
    // 0.866 * 10 is 8.66, so the red reaches from about x 91.3 to x 388.7. The white probe at x 84
    // lies 16 pixels out, beyond the casing too.
    EXPECT_EQ(at(386, 400), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(84, 400), kWhiteRgb);
}

TEST_F(Draw, AnElevatedLineWithoutArrowsEndsSquare) {
    context3d_.registerStyle(1, lineStyle(20, kRed));
    line(1, {{100, 400}, {380, 400}}, 1);
    frame();
    EXPECT_EQ(at(102, 400), (Rgb{255, 0, 0}));
    // Four pixels past the end, where a round end of this width would still be red.
    EXPECT_EQ(at(96, 400), kWhiteRgb);
    EXPECT_EQ(at(384, 400), kWhiteRgb);
}

TEST_F(Draw, DashesAndGapsAreEquallyLongAcrossVertices) {
    SPGLStyle* dashed = lineStyle(10, kRed);
    dashed->m_nPattern = 1;
    context3d_.registerStyle(1, dashed);
    // Dashes of 200: the first runs from x 40 over the bend at x 140 to x 240; the gap follows to the end.
    line(1, {{40, 200}, {140, 200}, {440, 200}});
    frame();
    // The probes at 139 and 141 sit on both sides of the middle vertex. If the pattern started
    // afresh there, the dash would run from 140 to 340 and x 250 would be red.
    for (int x : {50, 139, 141, 230}) EXPECT_EQ(at(x, 200), (Rgb{255, 0, 0})) << x;
    for (int x : {250, 340, 430}) EXPECT_EQ(at(x, 200), kWhiteRgb) << x;
    EXPECT_EQ(at(100, 208), kWhiteRgb) << "half width 5";
}

TEST_F(Draw, AnAreaWithAHoleIsFilledByTheOddRule) {
    context3d_.registerStyle(2, areaStyle(kGreen));
    // Both rings run in the same direction, so the hole comes from counting rings, not from their
    // orientation.
    CPGLSceneObject* o =
        area(2, {{{100, 500}, {300, 500}, {300, 700}, {100, 700}}, {{150, 550}, {250, 550}, {250, 650}, {150, 650}}});
    ASSERT_NE(o, nullptr);
    EXPECT_GT(static_cast<CPGLAreaObject*>(o)->m_nGroups, 0);
    frame();
    // These points lie inside the outer ring only, an odd count; (200, 600) and (160, 560) below
    // lie inside both rings and stay empty.
    for (auto [x, y] : {std::pair{110, 600}, {290, 600}, {200, 520}, {200, 690}})
        EXPECT_EQ(at(x, y), (Rgb{0, 192, 0})) << x << "," << y;
    for (auto [x, y] : {std::pair{200, 600}, {160, 560}, {350, 600}, {200, 720}})
        EXPECT_EQ(at(x, y), kWhiteRgb) << x << "," << y;
}

TEST_F(Draw, ATriangleIsAFanAndAnExtrudedAreaIsHalfTransparent) {
    context3d_.registerStyle(2, areaStyle(kGreen));
    context3d_.registerStyle(3, areaStyle(kRed));
    auto* triangle = static_cast<CPGLAreaObject*>(area(2, {{{50, 50}, {150, 50}, {50, 150}}}));
    ASSERT_NE(triangle, nullptr);
    // Three corners need no index list, since the points are drawn in their own order as a fan.
    EXPECT_EQ(triangle->m_pIndices, nullptr);
    auto* block = static_cast<CPGLAreaObject*>(area(3, {{{300, 300}, {400, 300}, {400, 400}, {300, 400}}}, 20));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->m_bExtruded);
    frame();
    EXPECT_EQ(at(70, 70), (Rgb{0, 192, 0}));
    // The slanted side is the line x + y = 200, so (140, 140) is outside the triangle though
    // inside its bounding square.
    EXPECT_EQ(at(140, 140), kWhiteRgb);
    // Red at half strength over white: red stays 255, green and blue fall to about 127.5, hence
    // the comparison with near().
    EXPECT_TRUE(near(at(350, 350), Rgb{255, 128, 128})) << at(350, 350);
}

TEST_F(Draw, OpenRingsAreFilledAsIfClosed) {
    // The map data hands rings without the repeat of their first point.
    context3d_.registerStyle(2, areaStyle(kGreen));
    context3d_.registerStyle(3, areaStyle(kRed));
    ASSERT_NE(area(2, {{{50, 50}, {250, 50}, {250, 250}, {50, 250}}}, 0, true), nullptr);
    ASSERT_NE(area(3, {{{260, 300}, {460, 300}, {460, 400}, {360, 400}, {360, 500}, {260, 500}}}, 0, true), nullptr);
    frame();
    // All four corners are probed because a lost last point would leave the triangle (50, 50),
    // (250, 50), (250, 250), which misses (60, 240).
    for (auto [x, y] : {std::pair{60, 60}, {240, 60}, {240, 240}, {60, 240}})
        EXPECT_EQ(at(x, y), (Rgb{0, 192, 0})) << "square corner " << x << "," << y;
    for (auto [x, y] : {std::pair{270, 310}, {450, 390}, {270, 490}})
        EXPECT_EQ(at(x, y), (Rgb{255, 0, 0})) << "L corner " << x << "," << y << ": " << at(x, y);
    // The point lies in the notch, within the bounding box of the L, so filling the box would show
    // here.
    EXPECT_EQ(at(420, 450), kWhiteRgb) << "outside the L";
    EXPECT_EQ(area(2, {{{0, 0}, {width_, 0}, {width_, height_}, {0, height_}}}, 0, true), nullptr)
        << "an open ring round the scene is the background too";
}

TEST_F(Draw, APolygonCoveringTheSceneBecomesTheBackground) {
    context3d_.registerStyle(2, areaStyle(0xFF80C0E0));
    context3d_.registerStyle(3, areaStyle(kRed));
    // Corners in another order than the scene rectangle's.
    EXPECT_EQ(area(2, {{{0, 0}, {width_, height_}, {0, height_}, {width_, 0}}}), nullptr);
    // No object is built for such a polygon; only its style is remembered, and drawing the frame
    // passes the colour on to the scene list.
    EXPECT_EQ(context3d_.m_pBackgroundStyle, context3d_.findStyle(2));
    // One corner moved by a unit: an ordinary area.
    EXPECT_NE(area(3, {{{0, 0}, {width_, 0}, {width_, height_}, {1, height_}}}), nullptr);
    frame();
    EXPECT_EQ(renderer_.m_pSceneList->m_crBackground, 0xFF80C0E0u);
    // The left edge now runs from (0, 0) to (1, height_), so near the top the centre of pixel
    // column 0 lies just left of it and shows the background.
    EXPECT_EQ(at(0, height_ - 1), (Rgb{0xE0, 0xC0, 0x80})) << "left of the moved corner's edge";
    EXPECT_EQ(at(width_ / 2, height_ / 2), (Rgb{255, 0, 0}));
}

TEST_F(Draw, TheRouteStripShowsTheRouteTextureAcrossItsWidth) {
    // A 32 x 32 route texture: its left half blue, its right half yellow, every row alike.
    testsupport::TempFolder folder;
    CPGLImage image(32, 32, 1, kImageRgba, 1);
    for (int i = 0; i < 32 * 32; ++i) {
        const bool left = i % 32 < 16;
        // Blue and yellow, both opaque and neither of them magenta, come through the BMP file
        // unchanged.
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(left ? 0 : 255),
                                    static_cast<std::uint8_t>(left ? 0 : 255),
                                    static_cast<std::uint8_t>(left ? 255 : 0), 255};
        std::copy(px, px + 4, image.m_pPixels + i * 4);
    }
    // The separator is added because the file name is appended directly to the folder.
    const std::u16string dir = platform::paths().fromHost(folder.path()) + u"\\";
    CPGLBmpCodec codec;
    ASSERT_EQ(codec.write((dir + u"route.bmp").c_str(), &image), 1);
    getTextureManager()->setResourceFolder(dir.c_str());

    SPGLStyle* route = lineStyle(30, kRed);
    // The style names no file: the flag alone leads to route.bmp in the resource folder, and the
    // strip takes the texture's colours instead of the style's red.
    route->m_bTextured = 1;
    context3d_.registerStyle(1, route);
    line(1, {{100, 400}, {380, 400}});
    frame();
    // The left side of the strip (above a line running east) takes s = 0, the right side s = 1.
    EXPECT_TRUE(near(at(240, 410), Rgb{0, 0, 255}, 8)) << at(240, 410);
    EXPECT_TRUE(near(at(240, 390), Rgb{255, 255, 0}, 8)) << at(240, 390);
    // The manager is reached through a global function and not owned by the fixture, so its
    // textures would otherwise carry over into later tests.
    getTextureManager()->clearAll();
}

TEST_F(Draw, TheBackgroundFollowsTheScaleAndTheNightScheme) {
    struct Case {
        std::uint32_t scale;
        int night;
        Rgb colour;
    };
    // Nothing is in the scene list, so the probe shows the bare background; the colour changes
    // somewhere between the two scales, by day and by night.
    for (const Case& c : {Case{1000000, 0, {255, 255, 255}}, Case{2000000, 0, {176, 224, 230}},
                          Case{1000000, 1, {0, 0, 0}}, Case{2000000, 1, {0, 36, 171}}}) {
        view_.m_nScale = static_cast<std::int32_t>(c.scale);
        renderer_.m_bNightColours = c.night;
        frame();
        EXPECT_TRUE(near(at(10, 10), c.colour, 1)) << c.scale << " night " << c.night << ": " << at(10, 10);
    }
}

TEST_F(Draw, PresentingCopiesTheViewportsRowsFromTheBottomOfTheFrameToTheTopOfTheWindow) {
    platform::Window window;
    ASSERT_TRUE(window.create(nullptr, {0, 0, width_, height_}, {}, false));
    // The fixture's surface is given up first, then the same context is set up again on the window
    // with a bitmap of the window's size.
    context_->release();
    ASSERT_EQ(context_->init(nullptr, &window, 0), 1);
    ASSERT_TRUE(context_->m_hBitmap);
    EXPECT_EQ(context_->m_hBitmap->width(), width_);
    EXPECT_EQ(context_->m_hBitmap->height(), height_);
    // Blue all over, red in the 100 x 50 pixels at the bottom left of the frame, where the viewport lies.
    constexpr GLenum kScissorTest = 0x0C11;
    context_->setClearColor(kBlue);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear ignores the viewport, so the scissor is what limits the red to 100 x 50 pixels.
    glEnable(kScissorTest);
    glScissor(0, 0, 100, 50);
    context_->setClearColor(kRed);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(kScissorTest);
    // Set after the clearing, because swapBuffers takes the area to copy from the current
    // viewport.
    glViewport(0, 0, 100, 50);
    context_->swapBuffers();
    const platform::BitmapRef& surface = window.surface();
    ASSERT_TRUE(surface);
    const platform::Color red = platform::rgb(255, 0, 0), blue = platform::rgb(0, 0, 255);
    // GL counts rows from the bottom and the window from the top; the 50 red rows must land in
    // window rows 0 to 49, so (0, 0) and (99, 49) are opposite corners of the copy.
    EXPECT_EQ(surface->pixel(0, 0), red);
    EXPECT_EQ(surface->pixel(99, 49), red);
    // One point below the copied area and one to its right. Neither red nor blue may appear there,
    // since the blue part of the frame is not copied either.
    for (const platform::Point p : {platform::Point{10, 60}, platform::Point{150, 10}}) {
        EXPECT_NE(surface->pixel(p.x, p.y), red) << p.x << "," << p.y << " lies outside the viewport";
        EXPECT_NE(surface->pixel(p.x, p.y), blue) << p.x << "," << p.y << " lies outside the viewport";
    }
    context_->release();
    EXPECT_FALSE(context_->m_hBitmap) << "the bitmap goes with the surface";
}

TEST_F(Draw, AnExhaustedArenaStopsTheBuild) {
    context3d_.registerStyle(1, lineStyle(20, kRed));
    CPGLFrameArena& arena = renderer_.m_pSceneList->m_arena;
    // Leaves 8 bytes, too few for the geometry of a three-point line.
    arena.m_nUsed = arena.m_nCapacity - 8;
    EXPECT_EQ(line(1, {{0, 0}, {10, 10}, {20, 0}}), nullptr);
    EXPECT_EQ(arena.m_bOverflow, 1u);
    // Gives the room back but does not touch m_bOverflow, so the next build is refused by the flag
    // and not for lack of space.
    arena.m_nUsed = 0;
    SPGLDrawRequest r;
    r.m_nStyleId = 1;
    r.m_nKind = 1;
    // Starts at 1 so the check below proves that a refused build still sets it to 0.
    std::int32_t more = 1;
    EXPECT_EQ(context3d_.buildObject(r, more), nullptr) << "no object after the arena ran out";
    EXPECT_EQ(more, 0);
}

}  // namespace
}  // namespace device::test
