/*
 * Builds small binary tables in memory and checks how CPObjectIndex and CPLayerIndex read them.
 * For the object index, BitWriter and offsetTable pack the steps between records, and RegionObject
 * and MemoryOnly fill the slots whose release and relocation are tested. For the layer index,
 * layerMapping lays out a table, its entries and one parcel at fixed positions that the tests then
 * shorten, move or overwrite. The indexes are given views of these buffers, so each buffer is kept
 * alive as long as the index that reads it.
 */
#include "data/kvdf_object_implementation.h"
#include "data/layer_index.h"
#include "data/object_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace data;
using base::CPSmartPtr;

namespace {

/// Bits written from bit 0 of the first byte on, each field low bit first.
class BitWriter {
public:
    // Continues at m_bit, where the previous field stopped, so fields may straddle bytes. Width
    // must not exceed 32, as a larger shift of value is undefined. For example, 2 in 9 bits, 3 in
    // 5 bits, then 5 and 7 in 4 bits each give the bytes 02 46 1D.
    void put(std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i, ++m_bit) {
            // A new byte starts as zero because the next line can only set bits, not clear them.
            if (m_bytes.size() <= m_bit / 8) m_bytes.push_back(0);
            if ((value >> i) & 1u) m_bytes[m_bit / 8] |= static_cast<std::uint8_t>(1u << (m_bit % 8));
        }
    }
    // Pads with zeros up to atLeast but does not cut, so the result can be longer than asked.
    std::vector<std::uint8_t> bytes(std::size_t atLeast) const {
        std::vector<std::uint8_t> out = m_bytes;
        if (out.size() < atLeast) out.resize(atLeast, 0);
        return out;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_bit = 0;
};

/// An object table whose offsets grow by the given steps.
std::vector<std::uint8_t> offsetTable(int width, const std::vector<std::uint32_t>& steps, std::size_t size) {
    // The 9-bit field limits steps to 511 entries, and width must be 1 to 32 to fit its 5-bit
    // field after the subtraction.
    BitWriter bits;
    bits.put(static_cast<std::uint32_t>(steps.size()), 9);  // N - 1
    bits.put(static_cast<std::uint32_t>(width - 1), 5);
    for (std::uint32_t step : steps) bits.put(step, width);
    return bits.bytes(size);
}

/// A data-file object of a region: it answers its implementation part for 145.
class RegionObject : public CPKVDFObjectImplementation, public CPObject {
public:
    // The region and slot go into the composed id, which is how a test makes an object belong to
    // the index's region or be foreign to it. A null record will do where just ownership is
    // tested.
    RegionObject(int region, int slot, const std::uint8_t* record) {
        init(record, kPcObjectIdLayout.compose(region, slot, 2));
    }
    bool isForwarder() override { return false; }
    HRESULT getInterface(CPSmartPtr<CPObject>* out) override {
        *out = static_cast<CPObject*>(this);
        return base::S_OK;
    }
    std::uint16_t getFeatureCode() override { return 1; }
    IDObject_t* getId(IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    // Casting to the implementation part first gives void* the address of that base; the object's
    // other base lies elsewhere, so passing this through unadjusted types would not be
    // interchangeable.
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId != kClassKVDFObjectImplementation) return CPObject::queryInterface(classId, out);
        *out = static_cast<CPKVDFObjectImplementation*>(this);
        return base::S_OK;
    }
};

// Has no implementation part and leaves queryInterface to CPObject; the relocation test puts it in
// a slot to make relocate fail.
class MemoryOnly : public CPObject {
public:
    std::uint16_t getFeatureCode() override { return 1; }
    IDObject_t* getId(IDObject_t* out) override {
        *out = kPcObjectIdLayout.compose(5, 1, 240);
        return out;
    }
};

}  // namespace

// Record 1 starts right behind the table and each step leads to the next record: 4, then 4 + 5 =
// 9, then 9 + 7 = 16. The size is one above the object count because slot 0 exists too.
TEST(ObjectIndex, DecodesTheBitPackedOffsetTable) {
    const auto table = offsetTable(4, {5, 7}, 64);
    CPObjectIndex index(base::ByteView(table.data(), table.size()));
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.getObjectCount(), 3);
    EXPECT_EQ(index.getStepWidth(), 4);
    EXPECT_EQ(index.getTableSize(), 4u);  // (3 * 4 + 21) / 8
    EXPECT_EQ(index.getRecordOffset(1), 4u);
    EXPECT_EQ(index.getRecordOffset(2), 9u);
    EXPECT_EQ(index.getRecordOffset(3), 16u);
    EXPECT_EQ(index.getSize(), 4);

    // The widest table: 512 objects, 32-bit steps.
    std::vector<std::uint32_t> steps(511, 0x01000000u);
    // The last step leads from object 511 to object 512 and is large enough to push the running
    // sum past 32 bits; the final offset comes out as 0xFE000801.
    steps[510] = 0xFFFFFFFFu;
    const auto wide = offsetTable(32, steps, 2050);
    CPObjectIndex big(base::ByteView(wide.data(), wide.size()));
    ASSERT_TRUE(big.isValid());
    EXPECT_EQ(big.getObjectCount(), 512);
    EXPECT_EQ(big.getTableSize(), 2050u);
    EXPECT_EQ(big.getRecordOffset(2), 2050u + 0x01000000u);
    EXPECT_EQ(big.getRecordOffset(512), 2050u + 510u * 0x01000000u + 0xFFFFFFFFu);  // wraps as 32 bits
}

// Every width, with the table ending exactly where its last field ends and with bytes after it: the offsets
// are the running sums of the steps whatever bit a field starts at.
TEST(ObjectIndex, OffsetsAreTheRunningSumsOfStepsOfEveryWidth) {
    for (int width = 1; width <= 32; ++width) {
        std::vector<std::uint32_t> steps;
        // Mixing in the width gives each width its own steps, yet the same ones on every run, so a
        // failure can be repeated.
        std::uint32_t seed = 2166136261u ^ static_cast<std::uint32_t>(width);
        for (int s = 0; s < 200; ++s) {
            seed = seed * 1664525u + 1013904223u;
            // Width 32 is kept apart because shifting a 32-bit 1 by 32 is undefined; the mask
            // keeps other steps within their field.
            steps.push_back(width == 32 ? seed : seed & ((1u << width) - 1));
        }
        // Counts 14 header bits plus 201 fields, rounded up to whole bytes: width 1 gives (201 +
        // 21) / 8 = 27.
        const std::size_t tableSize = (201 * static_cast<std::size_t>(width) + 21) / 8;
        for (const std::size_t size : {tableSize, tableSize + 16}) {
            const auto table = offsetTable(width, steps, size);
            CPObjectIndex index(base::ByteView(table.data(), size));
            ASSERT_TRUE(index.isValid()) << width;
            std::uint32_t expected = static_cast<std::uint32_t>(tableSize);
            EXPECT_EQ(index.getRecordOffset(1), expected);
            for (int s = 0; s < 200; ++s) {
                expected += steps[static_cast<std::size_t>(s)];
                // Step s leads from slot s + 1 to slot s + 2, since slots of records count from 1.
                ASSERT_EQ(index.getRecordOffset(s + 2), expected) << "width " << width << ", slot " << s + 2;
            }
        }
    }
}

TEST(ObjectIndex, ATableLongerThanItsBytesIsRefused) {
    const auto table = offsetTable(32, std::vector<std::uint32_t>(511, 1), 2050);
    // 512 objects with 32-bit steps need (512 * 32 + 21) / 8 = 2050 bytes, so this view is a
    // single byte short.
    CPObjectIndex cut(base::ByteView(table.data(), 2049));
    EXPECT_FALSE(cut.isValid());
    EXPECT_EQ(cut.getObjectCount(), 0);
    // One byte cannot even hold the 14 bits of count and width.
    CPObjectIndex empty(base::ByteView(table.data(), 1));
    EXPECT_FALSE(empty.isValid());
}

TEST(ObjectIndex, ReleasesOnlyObjectsNobodyElseHolds) {
    const auto table = offsetTable(4, {1, 1, 1}, 16);
    CPObjectIndex index(base::ByteView(table.data(), table.size()));
    // Three steps mean four objects, which with slot 0 makes five slots, 0 to 4.
    ASSERT_EQ(index.getSize(), 5);
    CPSmartPtr<CPObject> own1(new RegionObject(3, 1, nullptr));
    CPSmartPtr<CPObject> own2(new RegionObject(3, 2, nullptr));
    // Its id names region 9, so calls made for region 3 treat it as foreign although it sits in
    // this index.
    CPSmartPtr<CPObject> ghost(new RegionObject(9, 4, nullptr));
    base::ignoreResult(index.set(1, own1.get()), "setup: the checks that follow see what it did");
    base::ignoreResult(index.set(2, own2.get()), "setup: the checks that follow see what it did");
    base::ignoreResult(index.set(3, ghost.get()), "setup: the checks that follow see what it did");

    CPObject* foreign[4] = {};
    int count = -1;
    EXPECT_EQ(index.collectForeign(3, 1, 3, foreign, 4, &count), 1);
    EXPECT_EQ(foreign[0], ghost.get());
    EXPECT_EQ(index.collectForeign(3, 1, 5, foreign, 4, &count), 0);  // beyond the array: nothing

    // Held here and by the test: the range can go (count 2), the whole index not (count above 1).
    EXPECT_EQ(index.releaseOwnRange(3, 1, 2), 1);
    EXPECT_EQ(index.canReleaseAll(3), 0);
    EXPECT_TRUE(index.get(1));
    EXPECT_FALSE(index.get(3));  // the foreign object was let go even so
    EXPECT_FALSE(index.get(99));

    // Adds a third holder to object 2, which now blocks releaseAt, while object 1 with two holders
    // can still go.
    CPSmartPtr<CPObject> alsoHeld = own2;
    EXPECT_EQ(index.releaseAt(3, 2), base::E_FAIL);
    EXPECT_EQ(index.releaseAt(3, 1), base::S_OK);
    EXPECT_FALSE(index.get(1));
    EXPECT_EQ(index.releaseAll(3), base::E_FAIL);
    // Both test pointers have to be dropped: releaseAll succeeds once the index is the only holder
    // left.
    alsoHeld = nullptr;
    own2 = nullptr;
    EXPECT_EQ(index.releaseAll(3), base::S_OK);
    EXPECT_EQ(index.canReleaseAll(3), 1);
    EXPECT_EQ(index.clear(99), base::E_FAIL);
    EXPECT_EQ(index.releaseAt(3, 99), base::E_FAIL);

    // Unlike get, which answers an empty pointer for slot 99, this enlarges the array so that slot
    // 9 exists, hence the size of 10.
    CPSmartPtr<CPObject>& grown = index.getOrGrow(9);
    EXPECT_FALSE(grown);
    EXPECT_EQ(index.getSize(), 10);
}

TEST(ObjectIndex, RelocationMovesTheRecordsOfTheRegionsOwnObjects) {
    const auto table = offsetTable(4, {1}, 8);
    CPObjectIndex index(base::ByteView(table.data(), table.size()));
    std::vector<std::uint8_t> oldMapping(64);
    std::vector<std::uint8_t> newMapping(64);
    // Adding delta to an address in the old buffer gives the same position in the new one, so
    // offset 10 stays offset 10.
    const std::ptrdiff_t delta = newMapping.data() - oldMapping.data();
    // The raw pointers stay usable just as long as the index holds the objects, since the test
    // keeps no counted reference.
    auto* own = new RegionObject(3, 1, oldMapping.data() + 10);
    auto* ghost = new RegionObject(4, 1, oldMapping.data() + 20);
    base::ignoreResult(index.set(1, own), "setup: the checks that follow see what it did");
    base::ignoreResult(index.set(2, ghost), "setup: the checks that follow see what it did");
    ASSERT_EQ(index.relocate(3, delta), base::S_OK);
    EXPECT_EQ(own->getRecordPointer(), newMapping.data() + 10);
    EXPECT_EQ(ghost->getRecordPointer(), oldMapping.data() + 20);

    // Replaces ghost in slot 2, so ghost must not be read from here on.
    base::ignoreResult(index.set(2, new MemoryOnly()), "setup: the checks that follow see what it did");
    EXPECT_EQ(index.relocate(3, 1), base::E_FAIL);
}

namespace {

/// A mapping with the layer table at 100: layers 2 to 4, layer 3 empty,
/// layer 4's parcel offset pointing past the end.
std::vector<std::uint8_t> layerMapping() {
    std::vector<std::uint8_t> bytes(400, 0);
    const auto put = [&](std::size_t at, std::int32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    put(100, 2);
    put(104, 4);
    put(108, 3);
    // Slot offsets count from their own position: the field at 112 holds 88, and 112 + 88 = 200.
    put(112, 200 - 112);  // layer 2: entry at 200
    put(116, static_cast<std::int32_t>(0x80000000u));
    put(120, 220 - 120);  // layer 4: entry at 220
    // The parcel offset sits 8 bytes into the entry and counts from the start of the mapping, not
    // from the field.
    put(208, 300);        // layer 2's parcel
    put(228, 5000);
    bytes[310] = 0x05;  // layer 2's class mask
    return bytes;
}

}  // namespace

TEST(LayerIndex, FindsLayerParcelsAndTheirClassMasks) {
    std::vector<std::uint8_t> mapping = layerMapping();
    CPLayerIndex index;
    index.attach(base::ByteView(mapping.data(), mapping.size()), mapping.data() + 100);
    EXPECT_EQ(index.getFirstLayer(), 2);
    EXPECT_EQ(index.getLayerCount(), 3);
    const std::uint8_t* parcel = nullptr;
    ASSERT_EQ(index.getLayer(2, &parcel), base::S_OK);
    EXPECT_EQ(parcel, mapping.data() + 300);
    struct Case {
        int layer;
        std::uint32_t mask;
        HRESULT expected;
    };
    // The class mask 0x05 shares bit 0x04 with 0x104 but nothing with 0x102 or 0x100. The other
    // cases are the empty layer, the parcel offset outside the 400 bytes, and the numbers just
    // below and above the table's range.
    for (const Case c : {Case{2, 0x104, base::S_OK}, Case{2, 0x102, base::E_FAIL}, Case{2, 0x100, base::E_FAIL},
                         Case{3, 0xFF, base::E_FAIL}, Case{4, 0xFF, base::E_FAIL}, Case{1, 0xFF, base::E_FAIL},
                         Case{5, 0xFF, base::E_FAIL}}) {
        EXPECT_EQ(index.getLayerIfFlagged(c.mask, c.layer, &parcel), c.expected) << c.layer << " " << c.mask;
        if (base::failed(c.expected)) {
            // The first case leaves parcel set, so this also proves that a failed call clears the
            // pointer instead of keeping the old one.
            EXPECT_EQ(parcel, nullptr);
        }
    }

    // Mapped again elsewhere: both pointers follow.
    std::vector<std::uint8_t> moved = mapping;
    // The copy has identical content, so only the addresses can show whether the index follows the
    // move.
    ASSERT_EQ(index.relocate(moved.data() - mapping.data()), base::S_OK);
    ASSERT_EQ(index.getLayer(2, &parcel), base::S_OK);
    EXPECT_EQ(parcel, moved.data() + 300);
    // Attaching again does not replace the table.
    index.attach(base::ByteView(mapping.data(), mapping.size()), mapping.data());
    ASSERT_EQ(index.getLayer(2, &parcel), base::S_OK);
    EXPECT_EQ(parcel, moved.data() + 300);
}

TEST(LayerIndex, ATableNearTheEndReadsNothingOutside) {
    std::vector<std::uint8_t> mapping = layerMapping();
    CPLayerIndex index;
    const std::uint8_t* parcel = nullptr;
    EXPECT_EQ(index.getLayer(2, &parcel), base::E_FAIL);  // not attached
    // The view ends at 118, after layer 2's slot (112 to 115) but before layer 4's slot at 120.
    // The buffer itself still holds the rest, so reading past the view would show up as a success.
    index.attach(base::ByteView(mapping.data(), 118), mapping.data() + 100);
    EXPECT_EQ(index.getLayer(2, &parcel), base::E_FAIL);  // the entry lies past the bytes given
    EXPECT_EQ(index.getLayer(4, &parcel), base::E_FAIL);
}

TEST(LayerIndex, ATableSpanningEveryLayerNumberReadsNothingOutside) {
    std::vector<std::uint8_t> mapping = layerMapping();
    const auto put = [&](std::size_t at, std::int32_t value) { std::memcpy(mapping.data() + at, &value, 4); };
    // With these bounds each int is a layer in range, and the distance from the first layer, up to
    // 4294967295, no longer fits a signed 32-bit value.
    put(100, std::numeric_limits<std::int32_t>::min());
    put(104, std::numeric_limits<std::int32_t>::max());
    CPLayerIndex index;
    index.attach(base::ByteView(mapping.data(), mapping.size()), mapping.data() + 100);
    const std::uint8_t* parcel = nullptr;
    // The first two lie far beyond the slots present in the mapping, while the lowest number plus
    // 1 selects the second slot, which is marked empty.
    for (const int layer : {std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::min() + 1}) {
        EXPECT_EQ(index.getLayer(layer, &parcel), base::E_FAIL) << layer;
        EXPECT_EQ(parcel, nullptr);
    }
}
