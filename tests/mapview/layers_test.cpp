// The off-screen layers: the strips a scroll or a growth uncovers, the scrolled picture probed pixel by pixel,
// and the layers' begin/attach discipline with their dirty flags.
#include <gtest/gtest.h>

#include "canvas.h"
#include "mapview/window/gp_bitmap.h"
#include "mapview/window/layers.h"

namespace {

using mapview::CPGPCleverRectMove;
using mapview::CPGPPoint;
using mapview::CPGPRect;
using mapview::CPGPSize;
using mapview::kAllLayers;

// scroll() fills uncovered strips with this grey. Red is the test picture and blue its single
// marked pixel.
constexpr platform::Color kGrey = platform::rgb(192, 192, 192);
constexpr platform::Color kRed = platform::rgb(255, 0, 0);
constexpr platform::Color kBlue = platform::rgb(0, 0, 255);

// Asks for the first strip and then the second, and keeps those that getStrip() reports. The
// result therefore has zero to two rectangles in a fixed order, which the expected lists rely on.
std::vector<CPGPRect> strips(const CPGPCleverRectMove& m) {
    std::vector<CPGPRect> out;
    CPGPRect r;
    for (const bool first : {true, false})
        if (m.getStrip(r, first)) out.push_back(r);
    return out;
}

// The shift is the movement of the picture: (10, -5) moves it right and up, which uncovers 10
// columns at the left and 5 rows at the bottom. In the case (10, 5) the two strips overlap in the
// top left corner; in the other three they only touch.
TEST(ScrollGeometry, EachDirectionUncoversItsTwoStrips) {
    struct Case {
        CPGPPoint shift;
        std::vector<CPGPRect> expected;
    };
    for (const Case& c : {Case{{10, -5}, {CPGPRect(0, 0, 10, 80), CPGPRect(10, 75, 100, 80)}},
                          Case{{10, 5}, {CPGPRect(0, 0, 100, 5), CPGPRect(0, 0, 10, 80)}},
                          Case{{-10, 5}, {CPGPRect(0, 0, 100, 5), CPGPRect(90, 5, 100, 80)}},
                          Case{{-10, -5}, {CPGPRect(90, 0, 100, 80), CPGPRect(0, 75, 90, 80)}}}) {
        CPGPCleverRectMove m;
        m.start(CPGPRect(0, 0, 100, 80));
        CPGPRect kept;
        m.scroll(kept, c.shift);
        EXPECT_EQ(strips(m), c.expected) << c.shift.x << "," << c.shift.y;
        EXPECT_FALSE(kept.isEmpty());
    }
}

TEST(ScrollGeometry, GrowingUncoversTheNewBottomAndRightAndShrinkingStillCounts) {
    CPGPCleverRectMove m;
    m.start(CPGPRect(0, 0, 100, 80));
    CPGPRect area;
    m.grow(area, CPGPSize(120, 100));
    EXPECT_EQ(area, CPGPRect(0, 0, 120, 100));
    // Growing from 100 by 80 to 120 by 100 gives a bottom strip over the whole new width and a
    // right strip that ends at the old height of 80, so the new corner is covered once.
    EXPECT_EQ(strips(m), (std::vector<CPGPRect>{CPGPRect(0, 80, 120, 100), CPGPRect(100, 0, 120, 80)}));
    EXPECT_TRUE(m.hasStrips());

    CPGPCleverRectMove shrunk;
    shrunk.start(CPGPRect(0, 0, 100, 80));
    shrunk.reset();
    shrunk.start(CPGPRect(0, 0, 100, 80));
    shrunk.grow(area, CPGPSize(60, 50));
    EXPECT_TRUE(shrunk.hasStrips()) << "a change of size is reported even without new strips";
}

// A 100 by 80 bitmap prepared in the order that drawing needs: created, given a device context,
// selected, and then painted. The canvas is declared first, so it outlives the bitmap attached to
// its device context.
struct Layer {
    Layer() : canvas(100, 80) {
        base::ignoreResult(bitmap.create(&canvas.dc, CPGPSize(100, 80)),
                           "setup: the checks that follow see what it did");
        bitmap.attachDC(&canvas.dc);
        bitmap.selectBitmap();
        bitmap.dc()->fillSolidRect(0, 0, 100, 80, kRed);
        bitmap.dc()->fillSolidRect(20, 20, 1, 1, kBlue);
    }
    // Masks off the top byte, so that the comparison with the colour constants looks at red, green
    // and blue only.
    platform::Color at(int x, int y) const { return bitmap.bitmap()->pixel(x, y) & 0xFFFFFFu; }
    mapviewtest::Canvas canvas;
    mapview::SPGPBitmap bitmap;
};

TEST(LayerBitmap, AScrollMovesThePictureAndPaintsTheUncoveredStripsGrey) {
    Layer layer;
    EXPECT_EQ(layer.bitmap.scroll(&layer.canvas.dc, CPGPPoint(10, -5)), base::S_OK);
    // The blue pixel goes from (20, 20) to (20 + 10, 20 - 5) = (30, 15). The bottom strip covers
    // rows 75 to 79, so the probe at row 77 lies in it.
    EXPECT_EQ(layer.at(30, 15), kBlue) << "the marked pixel moved by the shift";
    EXPECT_EQ(layer.at(20, 20), kRed);
    EXPECT_EQ(layer.at(5, 40), kGrey) << "left strip";
    EXPECT_EQ(layer.at(50, 77), kGrey) << "bottom strip";
    EXPECT_EQ(layer.at(50, 40), kRed);
}

TEST(LayerBitmap, AShiftThatKeepsNothingLeavesThePictureAndAnEmptyBitmapFails) {
    Layer layer;
    // A shift by 60 of the 100 columns counts as success but leaves the pixels alone, without even
    // painting strips. A shift of nothing answers 1, which differs from both S_OK and a failure.
    EXPECT_EQ(layer.bitmap.scroll(&layer.canvas.dc, CPGPPoint(60, 0)), base::S_OK);
    EXPECT_EQ(layer.at(20, 20), kBlue);
    EXPECT_EQ(layer.at(5, 40), kRed);
    EXPECT_EQ(layer.bitmap.scroll(&layer.canvas.dc, CPGPPoint(0, 0)), 1);
    mapview::SPGPBitmap empty;
    EXPECT_EQ(empty.scroll(&layer.canvas.dc, CPGPPoint(1, 1)), base::E_FAIL);
}

TEST(Layers, ASizeChangeGivesThreeNewDirtyBitmapsAtTheNextAttach) {
    mapviewtest::Canvas canvas(50, 40);
    mapview::CPGPLayers layers;
    base::ignoreResult(layers.setSize(&canvas.dc, 50, 40), "setup: the checks that follow see what it did");
    // The flags are cleared after the size is set, so the dirty state found below must come from
    // attach() making the bitmaps.
    base::ignoreResult(layers.setDirty(false, kAllLayers), "setup: the checks that follow see what it did");
    // The calls form a fixed sequence: begin, attach, select, deselect, releaseDCs, end. A second
    // begin() without an end(), or an end() without a begin(), fails.
    ASSERT_EQ(layers.begin(false), base::S_OK);
    EXPECT_EQ(layers.begin(false), base::E_FAIL) << "begun twice";
    ASSERT_EQ(layers.attach(&canvas.dc), base::S_OK);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(layers.isDirty(i)) << i;
        EXPECT_EQ(layers.getBitmap(i).width(), 50);
        EXPECT_EQ(layers.getBitmap(i).height(), 40);
    }
    base::ignoreResult(layers.selectBitmaps(), "setup: the checks that follow see what it did");
    base::ignoreResult(layers.deselectBitmaps(), "setup: the checks that follow see what it did");
    EXPECT_EQ(layers.releaseDCs(), base::S_OK);
    EXPECT_EQ(layers.end(), base::S_OK);
    EXPECT_EQ(layers.end(), base::E_FAIL);
}

TEST(Layers, AllLayersAreDirtyWhenAnyOneIsAndCopiesNeedABegin) {
    mapviewtest::Canvas canvas(20, 20);
    mapview::CPGPLayers layers;
    base::ignoreResult(layers.setDirty(false, kAllLayers), "setup: the checks that follow see what it did");
    base::ignoreResult(layers.setDirty(true, 2), "setup: the checks that follow see what it did");
    // Only layer 2 is dirty. Asking with kAllLayers answers whether at least one layer is, while
    // asking for layer 1 still answers no.
    EXPECT_TRUE(layers.isDirty(kAllLayers));
    EXPECT_FALSE(layers.isDirty(1));
    // No begin() has been called on these layers, so the copy is refused.
    EXPECT_EQ(layers.copyOut(&canvas.dc, 0, 0, 20, 20, 1), base::E_FAIL);
    CPGPRect strip;
    EXPECT_FALSE(layers.getExposedStrip(strip, true)) << "nothing scrolled yet";
}

}  // namespace
