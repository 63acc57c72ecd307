// The drawing context's transfers, frames, controls and queries, each checked on the pixels it leaves.

#include "canvas.h"
#include "platform/gfx/region.h"
#include "styling/pdc.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace styling {
namespace {

using platform::Point;
using platform::Rect;
using testing::Canvas;
using testing::kBlack;
using testing::kWhite;

constexpr platform::Color kRed = platform::rgb(255, 0, 0);
constexpr platform::Color kBlue = platform::rgb(0, 0, 255);
constexpr platform::Color kGreen = platform::rgb(0, 160, 0);
// The ternary operation that keeps the destination.
constexpr std::uint32_t kKeepDestination = 0x00AA0029;

struct Probe {
    Point at;
    platform::Color colour;
};

// One drawing operation and the pixels it should leave. draw returns the operation's own success
// flag, and the probes are read after it has run.
struct Case {
    const char* what;
    std::function<bool(Canvas&)> draw;
    std::vector<Probe> probes;
};

// Each case gets a new canvas, so no case sees what another has drawn. A failed draw does not stop
// the probes, so one run reports both the refusal and the wrong pixels.
void expectPixels(const Case& c, platform::Color background) {
    Canvas canvas(40, 40, background);
    EXPECT_TRUE(c.draw(canvas)) << c.what;
    for (const Probe& p : c.probes)
        EXPECT_EQ(canvas.at(p.at.x, p.at.y), p.colour) << c.what << " at (" << p.at.x << ", " << p.at.y << ")";
}

/// A memory context over a 16 by 16 bitmap of one colour.
struct Source {
    // The reference canvas serves only to create a compatible context and is gone when the
    // constructor ends. The bitmap selected afterwards is what later transfers read from.
    explicit Source(platform::Color colour) : bitmap(platform::Bitmap::make(16, 16)) {
        bitmap->fill(colour);
        Canvas reference;
        dc.createCompatible(&reference.dc);
        dc.selectObject(bitmap);
    }
    platform::BitmapRef bitmap;
    CPDC dc;
};

/// A one-bit mask of 16 by 16: white on its left half, black on its right.
platform::BitmapRef halfMask() {
    // The loop sets only columns 0 to 7, so the black right half relies on a new one-bit bitmap
    // starting out black.
    auto mask = platform::Bitmap::make(16, 16, platform::Bitmap::Format::Mono);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) mask->setPixel(x, y, kWhite);
    return mask;
}

// The first cases place a 16 by 16 transfer through the half mask, so the boundary lies 8 pixels
// from the left edge of the destination. The lambdas capture the source and the mask by reference
// and run before this function ends.
TEST(DrawingContextOperations, TransfersGoThroughMasksPatternsAndScrolls) {
    Source blue(kBlue);
    const platform::BitmapRef mask = halfMask();
    const Case cases[] = {
        {"a mask copies the source where it is white and keeps the rest",
         [&](Canvas& c) {
             // Drawn at x = 10, the white half of the mask covers columns 10 to 17, which turn
             // blue. Columns 18 to 25 fall under the black half and keep the white background.
             return c.dc.maskBlt(10, 10, 16, 16, &blue.dc, 0, 0, mask, 0, 0,
                                 platform::makeRop4(platform::SRCCOPY, kKeepDestination));
         },
         {{{11, 12}, kBlue}, {{17, 12}, kBlue}, {{18, 12}, kWhite}, {{25, 25}, kWhite}, {{9, 12}, kWhite}}},
        {"the background operation applies where the mask is black",
         [&](Canvas& c) {
             // The first argument of makeRop4 acts where the mask is white and the second where it
             // is black. Here column 3 is therefore kept and column 12 is blackened.
             return c.dc.maskBlt(0, 0, 16, 16, &blue.dc, 0, 0, mask, 0, 0,
                                 platform::makeRop4(kKeepDestination, platform::BLACKNESS));
         },
         {{{3, 3}, kWhite}, {{12, 3}, kBlack}}},
        {"without a mask the foreground operation does the whole transfer",
         [&](Canvas& c) {
             // With a null mask the second operation is ignored: column 12 would be black if it
             // applied. Column 17 lies beyond the 16-pixel transfer.
             return c.dc.maskBlt(0, 0, 16, 16, &blue.dc, 0, 0, nullptr, 0, 0,
                                 platform::makeRop4(platform::SRCCOPY, platform::BLACKNESS));
         },
         {{{3, 3}, kBlue}, {{12, 3}, kBlue}, {{17, 3}, kWhite}}},
        {"a pattern transfer paints the selected brush",
         [&](Canvas& c) {
             // Starting at 5 with a size of 10, the fill reaches pixel 14 and leaves pixel 15
             // alone.
             c.dc.selectObject(platform::createSolidBrush(kRed));
             return c.dc.patBlt(5, 5, 10, 10, platform::PATCOPY);
         },
         {{{5, 5}, kRed}, {{14, 14}, kRed}, {{15, 15}, kWhite}}},
        {"an inverting pattern transfer needs no brush",
         [&](Canvas& c) { return c.dc.patBlt(0, 0, 4, 4, platform::DSTINVERT); },
         {{{1, 1}, kBlack}, {{5, 5}, kWhite}}},
        {"scrolling moves the pixels and leaves the uncovered ones to the caller",
         [&](Canvas& c) {
             // The red columns 10 to 19 move right by 5 to columns 15 to 24. Column 12 now shows
             // what was at column 7, which is white.
             c.dc.fillSolidRect(Rect{10, 10, 20, 20}, kRed);
             const Rect area{0, 0, 40, 40};
             Rect update;
             platform::Region region;
             const bool ok = c.dc.scrollDC(5, 0, &area, nullptr, &region, &update);
             // Moving right by 5 uncovers columns 0 to 4. They are reported both as a rectangle
             // and as a region, with exclusive right and bottom edges, so (4, 39) is inside and
             // (5, 0) is not.
             EXPECT_EQ(update, (Rect{0, 0, 5, 40}));
             EXPECT_TRUE(region.contains({4, 39}));
             EXPECT_FALSE(region.contains({5, 0}));
             return ok;
         },
         {{{12, 15}, kWhite}, {{15, 15}, kRed}, {{24, 15}, kRed}, {{25, 15}, kWhite}}},
        {"a clip keeps the pixels outside it",
         [&](Canvas& c) {
             // Column 17 lies inside the clip and receives the red of column 12. Column 22 would
             // receive the red of column 17, but the clip ends at 20, so it stays white. The
             // uncovered strip is the same as without a clip, and the region may be null.
             c.dc.fillSolidRect(Rect{10, 10, 20, 20}, kRed);
             const Rect area{0, 0, 40, 40}, clip{0, 0, 20, 40};
             Rect update;
             const bool ok = c.dc.scrollDC(5, 0, &area, &clip, nullptr, &update);
             EXPECT_EQ(update, (Rect{0, 0, 5, 40}));
             return ok;
         },
         {{{17, 15}, kRed}, {{22, 15}, kWhite}, {{12, 15}, kWhite}}},
    };
    for (const Case& c : cases) expectPixels(c, kWhite);

    // The mask is 16 pixels wide, so a 20-pixel transfer would run past its edge. The call reports
    // failure instead of drawing a part.
    Canvas canvas;
    EXPECT_FALSE(canvas.dc.maskBlt(0, 0, 20, 16, &blue.dc, 0, 0, mask, 0, 0, platform::SRCCOPY))
        << "a mask smaller than the transfer";
    EXPECT_FALSE(canvas.dc.maskBlt(0, 0, 8, 8, nullptr, 0, 0, mask, 0, 0, platform::SRCCOPY)) << "no source";
}

TEST(DrawingContextOperations, FramesAndControlsDrawInTheDesktopColours) {
    using namespace platform;
    // Makes the draw function of an edge case. The inner lambda copies its captures, because the
    // parameters of the outer one are gone by the time the case runs.
    const auto edge = [](std::uint32_t kind, std::uint32_t flags, Rect expected = {10, 10, 30, 30}) {
        return [=](Canvas& c) {
            Rect r{10, 10, 30, 30};
            const bool ok = c.dc.drawEdge(r, kind, flags);
            // drawEdge takes the rectangle by reference and shrinks it only when BF_ADJUST is
            // given, so the other cases expect it back unchanged.
            EXPECT_EQ(r, expected);
            return ok;
        };
    };
    // Makes the draw function of a control case in the same way, with the control filling the
    // square from 10 to 29.
    const auto control = [](std::uint32_t type, std::uint32_t state) {
        return [=](Canvas& c) {
            Rect r{10, 10, 30, 30};
            return c.dc.drawFrameControl(r, type, state);
        };
    };
    // A raised or sunk edge is two pixels thick: the outer lines lie at 10 and 29, the inner ones
    // at 11 and 28. Adjusting therefore moves each side in by 2, from 10..30 to 12..28. The corner
    // at (29, 10) belongs to the dark side. Without BF_MIDDLE the interior is left untouched.
    const Case cases[] = {
        {"a raised edge is light above and left, dark below and right",
         edge(EDGE_RAISED, BF_RECT),
         {{{10, 15}, kColor3dLight},
          {{11, 15}, kColor3dHighlight},
          {{29, 15}, kColor3dDarkShadow},
          {{28, 15}, kColor3dShadow},
          {{15, 29}, kColor3dDarkShadow},
          {{29, 10}, kColor3dDarkShadow},
          {{15, 15}, kGreen}}},
        {"a sunk edge the other way round",
         edge(EDGE_SUNKEN, BF_RECT),
         {{{10, 15}, kColor3dShadow},
          {{11, 15}, kColor3dDarkShadow},
          {{29, 15}, kColor3dHighlight},
          {{28, 15}, kColor3dLight}}},
        {"adjusting gives the inside, and the middle is filled",
         edge(EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE, {12, 12, 28, 28}),
         {{{15, 15}, kColor3dFace}, {{12, 12}, kColor3dFace}, {{9, 9}, kGreen}}},
        {"only the sides asked for",
         edge(EDGE_RAISED, BF_LEFT | BF_TOP),
         {{{10, 15}, kColor3dLight}, {{29, 15}, kGreen}, {{15, 29}, kGreen}}},
        {"a flat edge is one shadow line",
         edge(BDR_RAISEDOUTER, BF_RECT | BF_FLAT),
         {{{10, 15}, kColor3dShadow}, {{29, 15}, kColor3dShadow}, {{11, 15}, kGreen}}},
        {"a push button is a raised face",
         control(DFC_BUTTON, DFCS_BUTTONPUSH),
         {{{10, 15}, kColor3dLight}, {{29, 15}, kColor3dDarkShadow}, {{20, 20}, kColor3dFace}}},
        {"a pushed button is sunk",
         control(DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED),
         {{{10, 15}, kColor3dShadow}, {{29, 15}, kColor3dHighlight}, {{20, 20}, kColor3dFace}}},
        {"an empty check box is a sunk white square",
         control(DFC_BUTTON, DFCS_BUTTONCHECK),
         {{{10, 15}, kColor3dShadow}, {{15, 15}, kColorWindow}, {{18, 24}, kColorWindow}}},
        {"a checked one carries a tick",
         control(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED),
         {{{15, 15}, kColorWindow}, {{18, 24}, kColorControlText}, {{12, 12}, kColorWindow}}},
        {"an inactive tick is grey",
         control(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE),
         {{{18, 24}, kColorGrayText}, {{15, 15}, kColor3dFace}}},
        {"a radio button is a white disc",
         control(DFC_BUTTON, DFCS_BUTTONRADIO),
         {{{20, 20}, kColorWindow}, {{14, 20}, kColorWindow}, {{10, 10}, kGreen}}},
        {"a chosen one has a dot",
         control(DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED),
         {{{20, 20}, kColorControlText}, {{13, 20}, kColorWindow}}},
        {"a scroll arrow points its way",
         control(DFC_SCROLL, DFCS_SCROLLDOWN),
         {{{20, 21}, kColorControlText}, {{20, 14}, kColor3dFace}, {{15, 21}, kColor3dFace}}},
        {"a caption's close button carries a cross",
         control(DFC_CAPTION, DFCS_CAPTIONCLOSE),
         {{{20, 20}, kColorControlText}, {{20, 13}, kColor3dFace}, {{10, 15}, kColor3dLight}}},
        {"a frame and an inverted rectangle",
         [](Canvas& c) {
             // The inversion runs only if the frame was drawn. Inverting the green background (0,
             // 160, 0) gives (255 − 0, 255 − 160, 255 − 0), which is (255, 95, 255).
             return c.dc.frameRect(Rect{5, 5, 15, 15}, createSolidBrush(kRed)) && c.dc.invertRect(Rect{20, 20, 25, 25});
         },
         {{{5, 10}, kRed}, {{14, 10}, kRed}, {{10, 10}, kGreen}, {{22, 22}, rgb(255, 95, 255)}, {{26, 26}, kGreen}}},
    };
    // The background is green so that a pixel the operation did not touch can be told from one
    // painted in a light desktop colour.
    for (const Case& c : cases) expectPixels(c, kGreen);

    Canvas canvas;
    Rect r{0, 0, 10, 10};
    EXPECT_FALSE(canvas.dc.drawFrameControl(r, 9, 0)) << "no such kind of control";
    // A context with nothing attached refuses to draw and returns false.
    CPDC detached;
    EXPECT_FALSE(detached.drawEdge(r, EDGE_RAISED, BF_RECT));
}

// The image is black where the mask is white and blue where the mask is black. Drawn at x = 4,
// columns 4 to 11 keep the green background, columns 12 to 19 turn blue, and column 20 onwards
// lies outside the icon. The probes at 6, 16 and 21 take one column from each range.
TEST(DrawingContextOperations, AnIconShowsItsImageWhereItsMaskIsBlack) {
    platform::Icon icon{platform::Bitmap::make(16, 16), halfMask()};
    icon.image->fill(kBlack);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) icon.image->setPixel(x, y, kBlue);
    Canvas canvas(40, 40, kGreen);
    ASSERT_TRUE(canvas.dc.drawIcon(4, 4, icon));
    EXPECT_EQ(canvas.at(6, 6), kGreen) << "under the mask's white";
    EXPECT_EQ(canvas.at(16, 6), kBlue);
    EXPECT_EQ(canvas.at(21, 6), kGreen) << "beside the icon";
    // An icon without bitmaps is refused.
    EXPECT_FALSE(canvas.dc.drawIcon(0, 0, platform::Icon{}));
}

TEST(DrawingContextOperations, QueriesAnswerTheOutputContextsState) {
    Canvas canvas;
    CPDC& dc = canvas.dc;
    const auto pen = platform::createPen(platform::PS_SOLID, 1, kRed);
    const auto brush = platform::createSolidBrush(kBlue);
    const auto font = platform::stockFont(platform::DEFAULT_GUI_FONT);
    dc.selectObject(pen);
    dc.selectObject(brush);
    dc.selectObject(font);
    // The getters must hand back the very objects selected above, since it is the references that
    // are compared, not their properties.
    EXPECT_EQ(dc.getCurrentPen(), pen);
    EXPECT_EQ(dc.getCurrentBrush(), brush);
    EXPECT_EQ(dc.getCurrentFont(), font);
    EXPECT_EQ(dc.getCurrentBitmap(), canvas.bitmap);
    EXPECT_FALSE(dc.getTextFace().empty());
    dc.setBrushOrg(3, 4);
    EXPECT_EQ(dc.getBrushOrg(), (Point{3, 4}));
    EXPECT_EQ(dc.getMapMode(), platform::MM_TEXT);
    dc.setBkMode(platform::TRANSPARENT);
    EXPECT_EQ(dc.getBkMode(), platform::TRANSPARENT);
    // The top byte 0x02 is dropped when the colour is stored, so 0x02123456 reads back as
    // 0x123456.
    dc.setBkColor(0x02123456u);
    EXPECT_EQ(dc.getBkColor(), 0x123456u) << "the palette flag is not a colour";
    EXPECT_EQ(dc.setPixel(2, 2, kRed), kRed);
    EXPECT_EQ(canvas.at(2, 2), kRed);

    // A line run ends where its last point is, on the output context and on a separate attribute context.
    platform::DeviceContext attribute;
    // With a separate attribute context, the lines must appear on the output context while the
    // current position moves on both.
    dc.setAttribDC(&attribute);
    const Point run[] = {{5, 5}, {20, 5}, {20, 12}};
    // The run starts from the current position, so the first stroke goes from (0, 5) to (5, 5).
    // The probe at (10, 5) lies on the second stroke and the one at (20, 8) on the third.
    dc.moveTo(0, 5);
    ASSERT_TRUE(dc.polylineTo(run));
    EXPECT_EQ(dc.getCurrentPosition(), (Point{20, 12}));
    EXPECT_EQ(attribute.getCurrentPosition(), (Point{20, 12}));
    EXPECT_EQ(canvas.at(10, 5), kRed);
    EXPECT_EQ(canvas.at(20, 8), kRed);
    // The local attribute context is destroyed before the canvas, so the canvas's own context is
    // put back before dc could be left pointing at a dead object.
    dc.setAttribDC(canvas.context.get());

    const auto palette = std::make_shared<platform::Palette>(std::vector<platform::Color>{kRed, kBlue});
    // Selecting a palette returns the one selected before it: null at first, and the palette
    // itself the second time.
    EXPECT_EQ(dc.selectPalette(palette, false), nullptr);
    EXPECT_EQ(dc.realizePalette(), 0u) << "a true-colour display maps no entry";
    EXPECT_EQ(dc.selectPalette(palette, false), palette);

    // Without an attached context, object queries answer null, colour calls the invalid colour,
    // the map mode 0 and drawing false. None of them needs a device to exist.
    CPDC detached;
    EXPECT_EQ(detached.getCurrentPen(), nullptr);
    EXPECT_EQ(detached.getCurrentBitmap(), nullptr);
    EXPECT_EQ(detached.getBkColor(), platform::kInvalidColor);
    EXPECT_EQ(detached.setPixel(0, 0, kRed), platform::kInvalidColor);
    EXPECT_EQ(detached.getMapMode(), 0);
    EXPECT_FALSE(detached.polylineTo(run));
}

}  // namespace
}  // namespace styling
