// Texts and icons drawn from the sheets that the build made: fonts and icon pages loaded from the resource folder,
// labels and icons placed facing the viewer, kept apart by the overlap list, and probed in the frame.

#include "device/renderer/font_set.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/icon_set.h"
#include "gl_fixture.h"
#include "platform/os/path.h"
#include "support/test_data.h"
#include "town_file.h"

#include <cstring>

namespace device::test {
namespace {

// Draws labels and icons through a real render context and counts coloured pixels in the frame
// that comes back. SetUp() joins the context to the fixture's view transform, points it at the
// sheets, and shares the renderer's scene list with it. A test then registers styles, builds
// objects from draw requests through submit(), and calls draw(), which fills frame_. Pixel probes
// therefore mean something only after draw(), while the tests of icon size and halo look at the
// built objects and need no frame.
constexpr std::int32_t kFontStyle = 1;
constexpr std::int32_t kCafe = 2103;
// Alpha is the top byte and red the lowest, so kRed shows up in the frame as {255, 0, 0} and kBlue
// as {0, 0, 255}.
constexpr GLColour kBlack = 0xFF000000, kRed = 0xFF0000FF, kBlue = 0xFFFF0000;

class LabelFrame : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip inside the base SetUp() returns only from that function, so this one has to leave
        // by itself before it touches the renderer.
        if (IsSkipped()) return;
        render_ = std::make_unique<CPGLRenderContextImpl>(&view_.m_transform);
        // The folder has to be known before loadIcons() looks for its pages. The trailing
        // backslash belongs to the folder string.
        render_->setResourceFolder((platform::paths().fromHost(MAP_SHEETS_FOLDER) + u"\\").c_str());
        ASSERT_EQ(renderer_.load(render_.get()), 1);
        render_->setSceneList(renderer_.m_pSceneList.get());
        render_->loadIcons();
        ASSERT_GT(icons().pageCount(), 0) << "the build's icon page";
    }
    CPGLIconSet& icons() { return *static_cast<CPGLIconSet*>(render_->m_pIconSet); }
    void fontStyle(std::int32_t id, GLColour colour, std::int32_t alignment = 5) {
        auto* style = new SPGLStyle;
        style->m_nKind = 3;
        // Twelve bytes are the five letters of the name and its terminator, at two bytes each.
        std::memcpy(style->m_szFaceName, u"Arial", 12);
        style->m_nTextSize = 400;
        style->m_nAlignment = alignment;
        style->m_nPriority = 1;
        style->m_crColor = colour;
        render_->registerStyle(id, style);
    }
    void symbolStyle(std::int32_t id) {
        auto* style = new SPGLStyle;
        style->m_nKind = 4;
        style->m_nSize = 1000;
        style->m_crColor = 0xFF00FFFF;
        render_->registerStyle(id, style);
    }
    // The object is added even when buildObject() returned null, so the tests with an unknown
    // symbol and a missing font sheet also put a null through add().
    CPGLSceneObject* submit(SPGLDrawRequest& request) {
        std::int32_t more = 0;
        CPGLSceneObject* object = render_->buildObject(request, more);
        renderer_.m_pSceneList->add(object);
        return object;
    }
    // With an anchor the text is placed against that object, and the map point passed in can stay
    // {0, 0}. Without one it stands at the given point.
    CPGLSceneObject* text(std::int32_t style, const char16_t* t, base::CPPOINT at, void* anchor = nullptr) {
        SPGLDrawRequest r;
        r.m_nStyleId = style;
        r.m_nKind = 3;
        r.m_pText = t;
        r.m_nCodePage = 1250;
        r.m_ptMap = at;
        r.m_vDirection[0] = FIXED_ONE;
        r.m_pAnchor = anchor;
        return submit(r);
    }
    CPGLSceneObject* icon(std::int32_t id, base::CPPOINT at) {
        SPGLDrawRequest r;
        r.m_nStyleId = id;
        r.m_nKind = 4;
        r.m_ptMap = at;
        return submit(r);
    }
    /// How many pixels of a box around a map point are near a colour.
    int count(int cx, int cy, int half, Rgb colour, int tolerance = 60) {
        int n = 0;
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - 3 * half; x <= cx + 3 * half; ++x)
                if (x >= 0 && y >= 0 && x < width_ && y < height_ && near(at(x, y), colour, tolerance)) ++n;
        return n;
    }
    // The picture is written before any expectation on the frame runs, so it is there to look at
    // when one fails. It carries the test's name, so a second draw() in the same test would
    // replace it.
    void draw() {
        renderer_.drawFrame(view_, nullptr, 1);
        frame_ = context_->readFrame(frameWidth_, frameHeight_);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        writePng(picture(std::string(test->name()) + ".png"), frameWidth_, frameHeight_, frame_);
    }

    std::unique_ptr<CPGLRenderContextImpl> render_;
    // Members are destroyed in reverse order, so the renderer goes before the context it was
    // loaded with.
    CPGLRendererImpl renderer_;
};

TEST_F(LabelFrame, APointLabelIsDrawnFacingTheViewerWithAnOutline) {
    fontStyle(kFontStyle, kBlack);
    ASSERT_NE(text(kFontStyle, u"Bursztynów", {200, 300}), nullptr);
    draw();
    EXPECT_GT(count(200, 300, 8, {0, 0, 0}), 20) << "black glyphs around the label's point";
    EXPECT_EQ(count(200, 300 + 40, 4, {0, 0, 0}), 0) << "nothing well above it";
    EXPECT_EQ(count(600, 100, 8, {0, 0, 0}), 0) << "nothing elsewhere";
}

TEST_F(LabelFrame, AnIconDrawsItsSheetPictureAndANameBesideIt) {
    symbolStyle(kCafe);
    fontStyle(kFontStyle, kBlack, 4);
    CPGLSceneObject* cafe = icon(kCafe, {200, 200});
    ASSERT_NE(cafe, nullptr);
    ASSERT_EQ(cafe->getKind(), 4);
    // The text goes in before its icon, so that the icon is drawn first and takes its box first.
    CPGLSceneObject* name = text(kFontStyle, u"Kawiarnia", {0, 0}, cafe);
    ASSERT_NE(name, nullptr);
    auto& labels = renderer_.m_pSceneList->m_labels;
    // The list is drawn from its end. The name could only be built after the icon it is anchored
    // to, which left it last, so the two are exchanged to bring the icon to the front of the
    // drawing order.
    std::swap(labels[0], labels[1]);
    draw();
    // The cafe's picture is a brown disc with a white cup; its name starts at the icon's right edge.
    EXPECT_TRUE(near(at(200, 204), rgbOf(0xFF2070C0), 90)) << at(200, 204);
    EXPECT_EQ(count(170, 200, 4, {0, 0, 0}), 0) << "nothing of the name left of the icon";
    EXPECT_GT(count(250, 200, 6, {0, 0, 0}), 10) << "the name right of it";
}

TEST_F(LabelFrame, OfTwoLabelsOnOneSpotOnlyTheFirstDrawnShows) {
    fontStyle(kFontStyle, kRed);
    fontStyle(kFontStyle + 1, kBlue);
    text(kFontStyle + 1, u"Druga", {400, 240});
    text(kFontStyle, u"Pierwsza", {400, 240});
    // This label shares the blue style of the hidden one. Its being drawn shows that the other is
    // missing because of the overlap and not because of its style.
    text(kFontStyle + 1, u"Daleko", {150, 100});
    draw();
    EXPECT_GT(count(400, 240, 8, {255, 0, 0}), 10) << "the label drawn first (added last)";
    EXPECT_EQ(count(400, 240, 8, {0, 0, 255}), 0) << "the overlapping one is left out";
    EXPECT_GT(count(150, 100, 8, {0, 0, 255}), 10) << "a label elsewhere is drawn";
}

TEST_F(LabelFrame, AnUnknownSymbolIsDrawnWithIconOneOrNotAtAll) {
    symbolStyle(4999);
    // Whether icon 1 exists depends on the sheets that were loaded, so the expected result is
    // asked of the icon set instead of being written down.
    const bool hasOne = icons().findIcon(1) != nullptr;
    CPGLSceneObject* unknown = icon(4999, {300, 300});
    EXPECT_EQ(unknown != nullptr, hasOne);
    draw();  // a frame without the element, and no crash
}

TEST_F(LabelFrame, AnIconsSizeIsKeptBetween500And5000) {
    SPGLDrawRequest r;
    r.m_nStyleId = kCafe;
    r.m_nKind = 4;
    r.m_ptMap = {100, 100};
    for (const auto& [given, kept] :
         {std::pair{0, 500}, std::pair{-3, 500}, std::pair{9000, 5000}, std::pair{800, 800}}) {
        // createIconObject() writes the limited size back into the style it is given, so each
        // round starts with a new one.
        SPGLStyle style;
        style.m_nKind = 4;
        style.m_nSize = given;
        EXPECT_NE(icons().createIconObject(r, style), nullptr) << given;
        EXPECT_EQ(style.m_nSize, kept) << given;
    }
}

TEST_F(LabelFrame, AFoundPointsIconGetsAHaloInItsStylesTintOrInRedWithoutOne) {
    setIconHaloQuery([](std::uint32_t id) { return id == 7; });
    SPGLDrawRequest r;
    r.m_nStyleId = kCafe;
    r.m_nKind = 4;
    r.m_ptMap = {100, 100};
    // A tint of 0 stands for no tint and gives opaque red. Any other tint here becomes the colour
    // of the fan's centre unchanged.
    for (const auto& [tint, centre] : {std::pair{0xFF00FF00u, 0xFF00FF00u}, std::pair{0u, 0xFF0000FFu}}) {
        SPGLStyle style;
        style.m_nKind = 4;
        style.m_nSize = 1000;
        style.m_crColor = tint;
        for (const std::uint8_t id : {std::uint8_t{7}, std::uint8_t{8}}) {
            // The point's id reaches the halo query through the request's data bytes: 7 is found,
            // 8 is not.
            r.m_abData[0] = id;
            auto* sprite = static_cast<CPGLIconSprite*>(icons().createIconObject(r, style));
            ASSERT_NE(sprite, nullptr);
            if (id != 7) {
                EXPECT_EQ(sprite->m_pShape, nullptr) << "a point nobody found has no halo";
                continue;
            }
            ASSERT_NE(sprite->m_pShape, nullptr) << tint;
            EXPECT_EQ(sprite->m_pShape->fanColours()[0], centre) << tint;
            // The rim keeps the centre's colour with its alpha cleared, for instance 0xFF00FF00
            // becomes 0x0000FF00, so the fade changes opacity and not hue.
            EXPECT_EQ(sprite->m_pShape->fanColours()[1], centre & 0x00FFFFFFu) << "fading out at the rim";
        }
    }
    // The query is set through a free function and outlives this fixture, so it is taken away
    // again for the tests that follow.
    setIconHaloQuery(nullptr);
}

TEST_F(LabelFrame, AMissingFontSheetGivesNoLabel) {
    auto* style = new SPGLStyle;
    style->m_nKind = 3;
    std::memcpy(style->m_szFaceName, u"Nonesuch", 18);
    style->m_nTextSize = 230;
    render_->registerStyle(9, style);
    // The face falls back to Arial at registration; a set whose folder lacks the sheets builds nothing.
    EXPECT_NE(text(9, u"Tekst", {100, 100}), nullptr);
    render_->setResourceFolder(u"C:\\no\\such\\folder\\");
    // The first text already made the set load its font. Clearing it forces the next build to look
    // in the new folder, where there is nothing to load.
    static_cast<CPGLFontSet*>(render_->m_pFontSet)->clear();
    EXPECT_EQ(text(9, u"Tekst", {100, 100}), nullptr);
    draw();
}

}  // namespace
}  // namespace device::test
