/*
 * Checks the decoding of packed records against bytes laid out by hand: bit-packed region tables,
 * points and rectangles on a cell grid, counted tables, and record bodies stored plain or
 * zlib-compressed. Bits builds the bit tables, and compressedRecord builds a whole record around a
 * deflated body. Pool is the block store that getRecordBody inflates into, so a test can count
 * allocations and look up what was kept. Several tests also shorten the view or push an offset too
 * far and expect kErrPastEnd.
 */
#include "base/codec/packed_record.h"
#include "base/codec/bit_field.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

using namespace base;

namespace {

// Lays fields one after another, least significant bit first, by hand.
class Bits {
public:
    // The position moves one bit at a time, so a step adds at most one byte, and unused high bits
    // of the last byte stay zero. After put(6, 10) the next field starts at bit 6: put(7, 20)
    // places its two low bits in byte 0 and the other five in byte 1. A width above 32 would shift
    // by 32 or more, which the language leaves undefined.
    Bits& put(int width, std::uint32_t value) {
        for (int i = 0; i < width; ++i, ++m_pos) {
            if (m_bytes.size() <= m_pos / 8) m_bytes.push_back(0);
            if (value >> i & 1) m_bytes[m_pos / 8] |= static_cast<std::uint8_t>(1u << (m_pos % 8));
        }
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// A pool that keeps blocks by key and counts its allocations.
class Pool : public CPBlockPool {
public:
    std::uint8_t* get(std::uintptr_t key) override {
        auto it = m_blocks.find(key);
        return it == m_blocks.end() ? nullptr : it->second.data();
    }
    // The 0xCD fill makes bytes that were not written by the decoder differ from zeros. The
    // returned pointer survives changes to other keys, because map nodes do not move, but not a
    // second alloc or a discard of the same key.
    std::uint8_t* alloc(std::uintptr_t key, std::uint32_t size) override {
        ++allocations;
        auto& block = m_blocks[key];
        block.assign(size, 0xCD);
        return block.data();
    }
    void discard(std::uintptr_t key) override { m_blocks.erase(key); }
    int allocations = 0;

private:
    std::map<std::uintptr_t, std::vector<std::uint8_t>> m_blocks;
};

// Layout built here: byte 2 holds 0x31, bytes 3 and 4 the body offset with the low byte first,
// bytes 9 to 12 the inflated size, bytes 13 to 16 the compressed size, and the zlib stream starts
// at byte 17. The sizes are copied in the host's own byte order.
std::vector<std::uint8_t> compressedRecord(const std::vector<std::uint8_t>& body, std::uint16_t bodyOffset) {
    uLongf packedSize = compressBound(body.size());
    std::vector<std::uint8_t> packed(packedSize);
    // packedSize goes in as the buffer's capacity and comes back as the real length, so the resize
    // has to follow this call.
    compress(packed.data(), &packedSize, body.data(), body.size());
    packed.resize(packedSize);
    std::vector<std::uint8_t> r(17 + packed.size(), 0);
    r[2] = 0x31;
    r[3] = static_cast<std::uint8_t>(bodyOffset);
    r[4] = static_cast<std::uint8_t>(bodyOffset >> 8);
    const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(body.size()), static_cast<std::uint32_t>(packed.size())};
    std::memcpy(r.data() + 9, sizes, 8);
    std::memcpy(r.data() + 17, packed.data(), packed.size());
    return r;
}

}  // namespace

TEST(RegionTable, HeaderAndRectangles) {
    const SPRegionDesc desc{1000, 2000, 6, 7};
    // left 10, top 20, widths 3, 4, 2, 5, right 6, bottom 9; then two rectangles.
    const auto table = Bits()
                           .put(6, 10)
                           .put(7, 20)
                           .put(5, 3)
                           .put(5, 4)
                           .put(5, 2)
                           .put(5, 5)
                           .put(3, 6)
                           .put(4, 9)
                           .put(3, 1)
                           .put(4, 2)
                           .put(2, 3)
                           .put(5, 4)
                           .put(3, 7)
                           .put(4, 15)
                           .put(2, 0)
                           .put(5, 31)
                           .bytes();
    SPKvdfRegionHeader header;
    const ByteView view(table.data(), table.size());
    // The right and bottom fields are extents from the corner, not coordinates: left is 1000 + 10
    // = 1010 and right 1010 + 6 = 1016, top is 2000 + 20 = 2020 and bottom 2020 + 9 = 2029.
    EXPECT_EQ(readKvdfRegionHeader(view, desc, header), 5);  // 40 bits
    EXPECT_EQ(header.region, SPIntRect(1010, 2020, 1016, 2029));
    EXPECT_EQ(header.rectSize, 14u);
    EXPECT_EQ(header.rectStart, 40u);
    SPIntRect r;
    // Rectangles are numbered from 1 and take 3 + 4 + 2 + 5 = 14 bits, so number 2 starts at 40 +
    // 14 = 54. The result is the byte count from the table's start to the rectangle's end: 68 bits
    // round up to 9 bytes, and number 1 with 54 bits gives 7.
    EXPECT_EQ(readKvdfBitRect(view, header, 2, r), 9);  // bits 54..67
    EXPECT_EQ(r, SPIntRect(1017, 2035, 1017, 2066));
    EXPECT_EQ(readKvdfBitRect(view, header, 1, r), 7);
    EXPECT_EQ(r, SPIntRect(1011, 2022, 1014, 2026));
    // Number 3 would need bits 68 to 81, but the 9 bytes end at bit 71.
    EXPECT_EQ(readKvdfBitRect(view, header, 3, r), kErrPastEnd);
    EXPECT_EQ(readKvdfBitRect(view, header, 0, r), E_INVALIDARG);
    EXPECT_EQ(readKvdfRegionHeader(ByteView(table.data(), 4), desc, header), kErrPastEnd);
}

TEST(RegionTable, ZeroWidthsGiveTheCorner) {
    const SPRegionDesc desc{-50, 70, 4, 4};
    // The 20 zero bits are the four 5-bit widths. With all of them zero, the right and bottom
    // fields and the rectangles take no bits, so even number 500 lies within the 28-bit table and
    // equals the corner, -50 + 5 and 70 + 6.
    const auto table = Bits().put(4, 5).put(4, 6).put(20, 0).bytes();
    SPKvdfRegionHeader header;
    ASSERT_EQ(readKvdfRegionHeader(ByteView(table.data(), table.size()), desc, header), 4);
    SPIntRect r;
    EXPECT_GT(readKvdfBitRect(ByteView(table.data(), table.size()), header, 500, r), 0);
    EXPECT_EQ(r, SPIntRect(-45, 76, -45, 76));
}

TEST(Grid, PointsAndRectangles) {
    // The first pair is the origin and the second the cell size. A cell byte holds the column in
    // its low four bits and the row in its high four.
    const SPCellGrid grid{100, 200, 1000, 500};
    const std::uint8_t point[] = {0x21, 0xFE, 0xFF, 0x03, 0x00};  // column 1, row 2, dx -2, dy 3
    SPIntPoint p;
    ASSERT_EQ(CPGridPoint::toMap(grid, ByteView(point, 5), p), S_OK);
    EXPECT_EQ(p, SPIntPoint(1000 + 100 - 2, 2 * 500 + 200 + 3));
    EXPECT_EQ(CPGridPoint::toMap(grid, ByteView(point, 4), p), kErrPastEnd);

    // Two signed 16-bit offsets, 10 and -10, then one-byte width and height. Cell 0x13 is column
    // 3, row 1, so left is 3000 + 100 + 10 = 3110 and top 500 + 200 - 10 = 690.
    const std::uint8_t small[] = {0x0A, 0x00, 0xF6, 0xFF, 20, 30};
    SPIntRect r;
    ASSERT_EQ(toMapRect(grid, 0x13, ByteView(small, 6), r), S_OK);
    EXPECT_EQ(r, SPIntRect(3000 + 100 + 10, 500 + 200 - 10, 3110 + 20, 690 + 30));
    // The wide form has 16-bit extents, low byte first: 0x2710 = 10000 and 0x0101 = 257.
    const std::uint8_t wide[] = {0, 0, 0, 0, 0x10, 0x27, 0x01, 0x01};
    ASSERT_EQ(toMapRectWide(grid, 0x00, ByteView(wide, 8), r), S_OK);
    EXPECT_EQ(r, SPIntRect(100, 200, 100 + 10000, 200 + 257));
    EXPECT_EQ(toMapRectWide(grid, 0x00, ByteView(wide, 7), r), kErrPastEnd);
}

TEST(Records, TablesAndLineCounts) {
    std::vector<std::uint8_t> record(40, 0);
    // Three two-byte words after byte 11 end at 12 + 6 = 18. Byte 17 gives the number of
    // three-byte entries that follow from 18: 18 + 5 * 3 = 33, inside the 40 bytes.
    record[11] = 3;
    record[17] = 5;
    std::size_t end = 0;
    ASSERT_EQ(skipWordTable(ByteView(record.data(), record.size()), end), S_OK);
    EXPECT_EQ(end, 18u);
    ASSERT_EQ(skipTriples(ByteView(record.data(), record.size()), end), S_OK);
    EXPECT_EQ(end, 33u);
    record[17] = 8;  // 18 + 24 = 42: past the record
    EXPECT_EQ(skipTriples(ByteView(record.data(), record.size()), end), kErrPastEnd);
    std::uint16_t count = 0;
    record[8] = 0x34;
    record[9] = 0x12;
    // The count is the 16-bit number in bytes 8 and 9, so ten bytes are just enough.
    ASSERT_EQ(SPDecodedLine::getPointCount(ByteView(record.data(), 10), count), S_OK);
    EXPECT_EQ(count, 0x1234);
    EXPECT_EQ(SPDecodedLine::getPointCount(ByteView(record.data(), 9), count), kErrPastEnd);
}

TEST(Records, PlainBody) {
    Pool pool;
    std::vector<std::uint8_t> record(30, 0);
    record[3] = 10;
    SPRecordBody body;
    ASSERT_EQ(getRecordBody(ByteView(record.data(), record.size()), pool, body), S_OK);
    // The offset counts from its own position at byte 3: 3 + 10 = 13. The body points into the
    // record without a copy, so the record must outlive it.
    EXPECT_EQ(body.bytes().data(), record.data() + 13);
    record[3] = 0;
    EXPECT_EQ(getRecordBody(ByteView(record.data(), record.size()), pool, body), S_FALSE);  // no body
    EXPECT_EQ(body.bytes().data(), nullptr);
    record[3] = 0xFF;
    EXPECT_EQ(getRecordBody(ByteView(record.data(), record.size()), pool, body), kErrPastEnd);

    record[3] = 4;
    // The field offset counts from the body's start at 3 + 4 = 7, which puts the field at byte 12.
    // INT32_MIN means that there is no field and gives S_FALSE, unlike 1000, which is an error
    // because it leaves the 30 bytes.
    const std::int32_t fieldAt = 5;
    std::memcpy(&record[17], &fieldAt, 4);
    SPRecordBody field;
    ASSERT_EQ(getRecordField(ByteView(record.data(), record.size()), pool, field), S_OK);
    EXPECT_EQ(field.bytes().data(), record.data() + 3 + 4 + 5);
    const std::int32_t none = INT32_MIN;
    std::memcpy(&record[17], &none, 4);
    EXPECT_EQ(getRecordField(ByteView(record.data(), record.size()), pool, field), S_FALSE);
    const std::int32_t far = 1000;
    std::memcpy(&record[17], &far, 4);
    EXPECT_EQ(getRecordField(ByteView(record.data(), record.size()), pool, field), kErrPastEnd);
}

TEST(Records, CompressedBodyIsInflatedOnce) {
    std::vector<std::uint8_t> body(70);
    // The values up to 69 * 3 = 207 do not wrap, so they are all different and the first byte
    // returned proves where the body starts.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 3);
    const auto record = compressedRecord(body, 6);  // 7 * (6 - 4) = 14 bytes in
    Pool pool;
    SPRecordBody first, second;
    ASSERT_EQ(getRecordBody(ByteView(record.data(), record.size()), pool, first), S_OK);
    ASSERT_EQ(getRecordBody(ByteView(record.data(), record.size()), pool, second), S_OK);
    // The second call finds the block that the first one stored and returns the same memory
    // instead of inflating again.
    EXPECT_EQ(pool.allocations, 1);
    EXPECT_EQ(first.bytes().data(), second.bytes().data());
    ASSERT_EQ(first.bytes().size(), 70u - 14u);
    EXPECT_EQ(first.bytes().data()[0], body[14]);
}

TEST(Records, DamagedCompressedBodies) {
    std::vector<std::uint8_t> body(64, 7);
    auto record = compressedRecord(body, 6);
    Pool pool;
    SPRecordBody out;
    // The stated compressed size runs past the record.
    auto longer = record;
    // This is the low byte of the compressed size, which now claims 255 bytes or more. Each
    // damaged copy stays alive beside the others, so their addresses differ and a block stored for
    // one cannot answer for another.
    longer[13] = 0xFF;
    EXPECT_EQ(getRecordBody(ByteView(longer.data(), longer.size()), pool, out), kErrPastEnd);
    // A stream that does not inflate to the stated size is not kept.
    auto wrongSize = record;
    wrongSize[9] = 100;
    EXPECT_EQ(getRecordBody(ByteView(wrongSize.data(), wrongSize.size()), pool, out), E_FAIL);
    // The pool key is the address of the record's byte 9. A block left here after the failure
    // would be handed out as a good body by the next call.
    EXPECT_EQ(pool.get(reinterpret_cast<std::uintptr_t>(wrongSize.data() + 9)), nullptr);
    // A body offset below 4 would point before the inflated bytes.
    auto before = record;
    before[3] = 2;
    // By the rule 7 * (offset - 4), an offset of 2 would give -14.
    EXPECT_EQ(getRecordBody(ByteView(before.data(), before.size()), pool, out), kErrPastEnd);
}

TEST(Records, Crc32) {
    const char* text = "123456789";
    EXPECT_EQ(computeCrc32(text, 9), 0xCBF43926u);  // the standard check value
    EXPECT_EQ(computeCrc32(text, 0), 0u);
    SPIntPoint from[2] = {{1, 2}, {3, 4}}, to[2];
    copyIntPoints(to, from, 2);
    EXPECT_EQ(to[1], SPIntPoint(3, 4));
}
