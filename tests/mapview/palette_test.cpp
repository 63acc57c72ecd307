// The shared palette of palette displays: which entries a display of each depth gets, checked against colour
// values written out here, and the palette's life (made once, destroyed once).
#include <gtest/gtest.h>

#include "canvas.h"
#include "mapview/window/palette.h"

#include <cstring>
#include <vector>

namespace {

using mapview::CPGPPalette;
using mapview::SPPaletteQuad;

// The row number serves both as index into the named colours and as palette entry, so one table
// checks both.
struct Expected {
    int row;
    const char* name;
    std::uint8_t red, green, blue;
};

// Rows whose place or value the map styles depend on, among them the three that differ from the common web list.
constexpr Expected kRows[] = {
    {0, "No color", 0, 0, 0},
    {1, "Transparent", 255, 0, 255},
    {2, "Derived", 0, 0, 0},
    {3, "aliceblue", 240, 248, 255},
    {15, "burlywood", 222, 184, 135},
    {20, "cornflower", 100, 149, 237},
    {36, "darkseagreen", 143, 188, 139},
    {71, "lightgrey", 211, 211, 211},
    {139, "white", 255, 255, 255},
    {140, "whitesmoke", 245, 245, 245},
    {142, "yellowgreen", 154, 205, 50},
};

// The palette must be created first: getColours is given no length, so the buffer takes its size
// from the entry count. EXPECT is used because ASSERT cannot return from a function that has a
// result.
std::vector<SPPaletteQuad> coloursOf(const CPGPPalette& palette) {
    std::vector<SPPaletteQuad> out(static_cast<std::size_t>(palette.getEntryCount()));
    EXPECT_EQ(palette.getColours(out.data(), 1), 0);
    return out;
}

TEST(Palette, TheNamedColoursStandInTheirRowsWithTheirValues) {
    // Stops the test on a wrong count, since the rows below index the table up to 142.
    ASSERT_EQ(mapview::kNamedColourCount, 143);
    for (const Expected& e : kRows) {
        const mapview::SPNamedColour& c = mapview::kNamedColours[e.row];
        EXPECT_STREQ(c.name, e.name) << "row " << e.row;
        EXPECT_EQ(c.red, e.red) << e.name;
        EXPECT_EQ(c.green, e.green) << e.name;
        EXPECT_EQ(c.blue, e.blue) << e.name;
    }
}

TEST(Palette, AnEightBitDisplayGetsTheTableThenBlack) {
    CPGPPalette palette;
    ASSERT_EQ(palette.createForDepth(8), 0);
    EXPECT_TRUE(palette.getHandle());
    ASSERT_EQ(palette.getEntryCount(), 256);
    const std::vector<SPPaletteQuad> q = coloursOf(palette);
    for (const Expected& e : kRows) {
        EXPECT_EQ(q[e.row].red, e.red) << e.name;
        EXPECT_EQ(q[e.row].green, e.green) << e.name;
        EXPECT_EQ(q[e.row].blue, e.blue) << e.name;
        EXPECT_EQ(q[e.row].reserved, 0) << e.name;
    }
    // Rows 0 to 142 carry the names, which leaves entries 143 to 255; the OR is zero just when all
    // three channels are.
    for (int i = 143; i < 256; ++i) EXPECT_EQ(q[i].red | q[i].green | q[i].blue, 0) << "entry " << i;
}

TEST(Palette, AFourBitDisplayGetsTheFirstSixteenRows) {
    CPGPPalette palette;
    ASSERT_EQ(palette.createForDepth(4), 0);
    // Four bits give 16 entries, so the table is cut after row 15.
    ASSERT_EQ(palette.getEntryCount(), 16);
    const std::vector<SPPaletteQuad> q = coloursOf(palette);
    EXPECT_EQ(q[1].red, 255);  // "Transparent"
    EXPECT_EQ(q[1].blue, 255);
    EXPECT_EQ(q[15].red, 222);  // burlywood, the last that fits
    EXPECT_EQ(q[15].green, 184);
    EXPECT_EQ(q[15].blue, 135);
}

TEST(Palette, DeeperDisplaysGetAHalftonePalette) {
    CPGPPalette palette;
    ASSERT_EQ(palette.createForDepth(16), 0);
    EXPECT_TRUE(palette.isHalftone());
    // The count follows the depth, 2 to the power 16, and not the size of the colour table.
    EXPECT_EQ(palette.getEntryCount(), 65536);
}

// A result of 1 means that nothing was done: there was no palette to destroy, or one existed
// already. The count of 256 after the second call shows that the 4-bit request did not replace the
// 8-bit palette.
TEST(Palette, IsMadeOnceAndDestroyedOnce) {
    CPGPPalette palette;
    EXPECT_EQ(palette.destroy(), 1);  // nothing to destroy yet
    ASSERT_EQ(palette.createForDepth(8), 0);
    EXPECT_EQ(palette.createForDepth(4), 1);  // the first palette stays
    EXPECT_EQ(palette.getEntryCount(), 256);
    EXPECT_EQ(palette.destroy(), 0);
    EXPECT_FALSE(palette.getHandle());
    EXPECT_EQ(palette.getEntryCount(), 0);
    EXPECT_EQ(palette.destroy(), 1);
}

TEST(Palette, ADisplayWithoutAPaletteGetsNone) {
    mapviewtest::Canvas canvas(4, 4);
    ASSERT_FALSE(canvas.dc.isPaletteDevice());
    CPGPPalette palette;
    // Success does not mean that a palette exists: a display that takes none also gives 0, so the
    // handle has to be looked at.
    EXPECT_EQ(palette.create(&canvas.dc), 0);
    EXPECT_FALSE(palette.getHandle());
    EXPECT_EQ(palette.getEntryCount(), 0);
}

TEST(Palette, RefusesANullArrayAndAZeroFlag) {
    CPGPPalette palette;
    ASSERT_EQ(palette.createForDepth(8), 0);
    SPPaletteQuad one[256];
    // The palette exists by now, so both errors come from the arguments alone.
    EXPECT_EQ(palette.getColours(nullptr, 1), base::E_POINTER);
    EXPECT_EQ(palette.getColours(one, 0), base::E_INVALIDARG);
}

}  // namespace
