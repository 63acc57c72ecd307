/*
 * Pins down how the small id types pack their fields, truncate, convert and order themselves, and
 * how integer rectangles combine. Expected values are written as literal hex numbers, so a change
 * of bit layout shows up even if constructors and getters change together. The ids from
 * newMemObjectId come from a running serial, so that test compares two successive ones instead of
 * fixed numbers.
 */
#include "base/containers/ids.h"

#include <gtest/gtest.h>

using namespace base;

TEST(Ids, TwentyFourBitValues) {
    const UInt24_t v(0x12345678u);
    EXPECT_EQ(v.getLow(), 0x5678);
    EXPECT_EQ(v.getHigh(), 0x34);
    EXPECT_EQ(static_cast<std::uint32_t>(v), 0x345678u);
    // The constructor drops the top byte, while fromObjectIndex drops the lowest one: 0x12345678
    // becomes 0x123456.
    EXPECT_EQ(static_cast<std::uint32_t>(UInt24_t::fromObjectIndex(0x12345678u)), 0x123456u);
    EXPECT_EQ(v.bytes()[0], 0x78);
    EXPECT_EQ(v.bytes()[2], 0x34);
    EXPECT_TRUE(UInt24_t(0x10000) > UInt24_t(0xFFFF));
    EXPECT_NE(UInt24_t(1), UInt24_t(0x10001));
}

TEST(Ids, ObjectIdFields) {
    // The source fills bits 0 to 7, the slot starts at bit 8 and the region at bit 17: 3 + (2 <<
    // 8) + (5 << 17) = 0x000A0203.
    EXPECT_EQ(IDObject_t(3, 5, 2).value, 0x000A0203u);
    EXPECT_EQ(IDObject_t(3, 5, 512 + 2).value, 0x000A0203u);  // the slot keeps 9 bits
    const IDObject_t id(0x000A0203u);
    EXPECT_EQ(id.getSource(), 3u);
    EXPECT_EQ(id.getRegion(), 5u);
    EXPECT_EQ(id.getSlot(), 2u);
}

TEST(Ids, WriterIdOrder) {
    // Differ only in the kind byte, with equal upper halves.
    EXPECT_LT(CPId(1, 7, 0, 0), CPId(2, 7, 0, 0));
    // Upper four bytes negative as a signed number: before every
    // non-negative upper half.
    EXPECT_LT(CPId(0, 0, 0, 0x8000), CPId(0, 0, 0, 0));
    EXPECT_LT(CPId(9, 0xFFFFFFFF, 0xFF, 0xFFFF), CPId(0, 0, 0, 0));
    // Lower halves compare unsigned.
    EXPECT_LT(CPId(0, 0x00000001, 0, 0), CPId(0, 0x00FFFFFF, 0, 0));
    EXPECT_LT(CPId(0, 0x7FFFFFFF, 0, 0), CPId(0, 0xFF000000u, 0, 0));
    EXPECT_TRUE(CPId().isEmpty());
    EXPECT_FALSE(CPPairId().first.isEmpty());
    EXPECT_EQ(CPPairId().first.getKind(), 1);
    // The first ids decide, 1 before 2, although the second ids (9 and 0) would order the pairs
    // the other way.
    EXPECT_LT(CPPairId(CPId(1, 1, 0, 0), CPId(1, 9, 0, 0)), CPPairId(CPId(1, 2, 0, 0), CPId(1, 0, 0, 0)));
    EXPECT_GT(CPPairId(CPId(1, 1, 0, 0), CPId(1, 9, 0, 0)), CPPairId(CPId(1, 1, 0, 0), CPId(1, 8, 0, 0)));
}

TEST(Ids, MemoryObjectIds) {
    const SPMemObjectId first = newMemObjectId();
    const SPMemObjectId second = newMemObjectId();
    EXPECT_EQ(second.serial, first.serial + 1);
    EXPECT_EQ(first.source, 255);
    const CPId asId(second);
    EXPECT_EQ(asId.getKind(), 1);
    EXPECT_EQ(asId.getObjectId(), second.serial);
    EXPECT_EQ(asId.getSource(), 255);
    EXPECT_EQ(asId.toMemObjectId(), second);
}

TEST(Ids, ValueByKind) {
    EXPECT_EQ(IDObjInVol_t(2, 0x000A0203u).getValue(), 2u);
    for (std::int8_t kind : {1, 3, 4}) EXPECT_EQ(IDObjInVol_t(kind, 0x000A0203u).getValue(), 0x000A0203u);
    EXPECT_EQ(IDObjInVol_t(-1, 0x000A0203u).getValue(), 0u);
    EXPECT_EQ(IDObjInVol_t(5, 0x000A0203u).getValue(), 0u);
}

TEST(Ids, IntegerPointsAndRectangles) {
    SPIntRect r(0, 0, 10, 10);
    r.unionWith(SPIntRect(-5, 2, 3, 20));
    EXPECT_EQ(r, SPIntRect(-5, 0, 10, 20));
    SPIntRect s(0, 0, 10, 10);
    // The result has left 20 and right 10, so its width is -10.
    s.intersectWith(SPIntRect(20, 20, 30, 30));
    EXPECT_LT(s.getWidth(), 0);  // empty: right below left
    EXPECT_NE(s, SPIntRect(0, 0, 10, 10));
    SPIntPoint out;
    EXPECT_EQ(SPIntPoint(3, 4).copyTo(out), SPIntPoint(3, 4));
    EXPECT_NE(SPIntPoint(3, 4), SPIntPoint(3, 5));
}
