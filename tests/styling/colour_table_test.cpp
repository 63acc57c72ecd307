// The fixed colour table and the colours added at run time.

#include "styling/gl_color.h"

#include <gtest/gtest.h>

namespace styling {
namespace {

// The table is rebuilt first, so runtime changes left by other tests cannot show here.
TEST(ColourTable, FixedEntriesHoldTheirNamesAndValues) {
    buildColourTable();
    struct Case {
        std::uint16_t id;
        const char16_t* name;
        COLORREF value;
    };
    // Names and values are not unique. Ids 10, 256 and 258 share 0x02000000, and ids 0 and 143 are
    // both "user" with value 0, so each row is looked up by id.
    const Case cases[] = {
        {0, u"user", 0},
        {3, u"aliceblue", paletteRgb(240, 248, 255)},
        {10, u"black", 0x02000000u},
        {20, u"cornflower", paletteRgb(100, 149, 237)},
        {36, u"darkseagreen", paletteRgb(143, 188, 139)},
        {61, u"khaki", paletteRgb(240, 230, 140)},
        {116, u"red", paletteRgb(255, 0, 0)},
        {139, u"white", paletteRgb(255, 255, 255)},
        {142, u"yellowgreen", paletteRgb(154, 205, 50)},
        {143, u"user", 0},
        {256, u"No color", 0x02000000u},
        {257, u"Transparent", 0x02FF00FFu},
        {258, u"Derived", 0x02000000u},
    };
    for (const Case& c : cases) {
        const CPGLColor* entry = CPGLColor::fromId(c.id);
        EXPECT_EQ(entry->getId(), c.id);
        EXPECT_EQ(std::u16string(entry->getName()), c.name) << c.id;
        EXPECT_EQ(entry->getColor(), c.value) << c.id;
    }
    // Entries 256 and 258 hold the same value but answer differently, so transparency cannot be
    // decided from the colour value alone.
    EXPECT_TRUE(CPGLColor::fromId(0)->isTransparent());
    EXPECT_TRUE(CPGLColor::fromId(256)->isTransparent());
    EXPECT_FALSE(CPGLColor::fromId(258)->isTransparent());
}

TEST(ColourTable, LookupsByIdAndValueFollowTheTableOrder) {
    buildColourTable();
    // Colours added by an earlier test would take ids from 259 upwards and shift the ids expected
    // below.
    deleteRunTimeColours();
    EXPECT_EQ(CPGLColor::fromId(300)->getId(), 256) << "an unknown id answers No color";
    EXPECT_EQ(CPGLColor::fromValue(0x02000000u)->getId(), 10) << "black comes before No color";
    EXPECT_EQ(CPGLColor::fromValue(0)->getId(), 0);

    // A value that matches no entry is added on the spot. The fixed table ends at 258, so the
    // first addition gets 259 and the next 260.
    CPGLColor* added = CPGLColor::fromValue(0x000000FFu);
    EXPECT_EQ(added->getId(), 259) << "red without the palette byte matches no fixed entry";
    EXPECT_EQ(CPGLColor::fromValue(0x02010203u)->getId(), 260);
    EXPECT_EQ(CPGLColor::fromValue(0x02010203u)->getId(), 260) << "the second call finds the same entry";
    EXPECT_EQ(CPGLColor::fromId(260)->getColor(), 0x02010203u);
    deleteRunTimeColours();
    EXPECT_EQ(runTimeColourCount(), 0u);
}

TEST(ColourTable, UpdateFlagsOnlyRealChanges) {
    buildColourTable();
    CPGLColor* red = CPGLColor::fromId(116);
    red->update(red->getColor(), true);
    EXPECT_FALSE(red->isModified()) << "the value stored already changes nothing";
    red->update(paletteRgb(200, 0, 0), true);
    EXPECT_TRUE(red->isModified());
    // Rebuilding restores both the value and the modified flag; the entry is then looked up afresh
    // by id.
    buildColourTable();
    EXPECT_FALSE(CPGLColor::fromId(116)->isModified());
    EXPECT_EQ(CPGLColor::fromId(116)->getColor(), paletteRgb(255, 0, 0));
}

}  // namespace
}  // namespace styling
