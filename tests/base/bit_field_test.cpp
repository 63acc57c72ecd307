/*
 * Checks the packing of unsigned fields of 0 to 32 bits into bytes. Fields lie back to back from
 * the lowest bit of byte 0 upwards and run on into the low bits of the next byte. The same layout
 * is tested through the raw functions, which are given no buffer length, through the checked
 * readers, which refuse to pass the end, and through a writer that grows its own buffer. The last
 * tests cover the width header and the bit-matrix blocks.
 */
#include "base/codec/bit_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace base;

// The result is the position of the highest set bit counted from one, so 255 needs 8 bits, 256
// needs 9 and zero needs none. The mask table is indexed by width, 32 included.
TEST(BitFields, SignificantBits) {
    struct Case {
        std::uint32_t value;
        int bits;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{255, 8}, Case{256, 9}, Case{65535, 16}, Case{65536, 17},
                         Case{0x00FFFFFFu, 24}, Case{0x01000000u, 25}, Case{0xFFFFFFFFu, 32}}) {
        EXPECT_EQ(bitsNeeded(c.value), c.bits) << c.value;
    }
    EXPECT_EQ(kBitMasks[0], 0u);
    EXPECT_EQ(kBitMasks[32], 0xFFFFFFFFu);
}

TEST(BitFields, HandAssembledBytes) {
    std::uint8_t buffer[8] = {};
    std::uint32_t pos = 0;
    writeBits(buffer, pos, 3, 5);
    // 33 is 100001 in binary. Its low five bits fill the rest of byte 0, 8 + 5 = 0x0D, and its top
    // bit lands in bit 0 of byte 1.
    writeBits(buffer, pos, 6, 33);
    EXPECT_EQ(buffer[0], 0x0D);  // 101 then the low five bits of 100001 shifted by 3
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_EQ(pos, 9u);
    EXPECT_EQ(readBits(buffer, 0, 3), 5u);
    EXPECT_EQ(readBits(buffer, 3, 6), 33u);
    std::uint32_t at = 0;
    // Unlike readBits, this form takes the position by reference and moves it past the field.
    EXPECT_EQ(readBitsAdvance(buffer, at, 3), 5u);
    EXPECT_EQ(at, 3u);

    std::uint8_t cut[8] = {};
    pos = 0;
    writeBits(cut, pos, 4, 0xAB);  // wider than its field: cut to 4 bits
    EXPECT_EQ(cut[0], 0x0B);
}

TEST(BitFields, RandomFieldsReadBackAtAnyWidth) {
    std::mt19937 rng(1);
    // The eight extra bytes leave room for accesses that reach beyond the last field's own bytes.
    std::vector<std::uint8_t> buffer(4096 + 8, 0);
    std::vector<std::pair<int, std::uint32_t>> fields;
    std::uint32_t pos = 0;
    // The last field starts below this limit and has at most 32 bits, so it ends within the 4096
    // bytes.
    while (pos < 4096 * 8 - 32) {
        // A width of 0 is a legal field: it stores nothing and leaves the position where it is.
        const int width = static_cast<int>(rng() % 33);
        const std::uint32_t value = rng() & kBitMasks[width];
        writeBits(buffer.data(), pos, width, value);
        fields.emplace_back(width, value);
    }
    std::uint32_t raw = 0;
    SPBitReader reader(ByteView(buffer.data(), buffer.size()));
    for (const auto& [width, value] : fields) {
        ASSERT_EQ(readBits(buffer.data(), raw, width), value);
        raw += static_cast<std::uint32_t>(width);
        std::uint32_t checked = 0;
        ASSERT_EQ(reader.read(width, checked), S_OK);
        ASSERT_EQ(checked, value);
    }
}

TEST(BitFields, CheckedReadStopsAtTheEnd) {
    const std::uint8_t bytes[2] = {0xFF, 0x81};
    const ByteView view(bytes, 2);
    std::uint32_t v = 0;
    // Bits 9 to 15 end exactly at the 16th bit, which is allowed. They are 0x81 without its lowest
    // bit, so 0x40.
    EXPECT_EQ(readBits(view, 9, 7, v), S_OK);  // the last seven bits
    EXPECT_EQ(v, 0x40u);
    EXPECT_EQ(readBits(view, 10, 7, v), kErrPastEnd);
    EXPECT_EQ(readBits(view, 0xFFFFFFF0u, 8, v), kErrPastEnd);
    // 33 bits would also pass the end of these two bytes, so this result shows that the width is
    // checked first.
    EXPECT_EQ(readBits(view, 0, 33, v), E_INVALIDARG);
    // Starts at bit 12 of 16, so only four bits are left for a read of five.
    SPBitReader reader(view, 12);
    EXPECT_EQ(reader.read(5, v), kErrPastEnd);
    EXPECT_EQ(reader.getPosition(), 12u);  // a failed read leaves the position
}

TEST(BitWriter, GrowsByDoubling) {
    CPBitWriter writer(0);
    // A requested size of 0 still gives four bytes. The next write needs six, so the capacity
    // doubles to eight.
    EXPECT_EQ(writer.getCapacity(), 4);
    writer.write(20, 0xABCDE);  // needs 3 + 3 bytes
    EXPECT_EQ(writer.getCapacity(), 8);
    EXPECT_EQ(writer.getBitCount(), 20);
    // A field can start at bit 7 of a byte, and 7 + 25 bits just fill a 32-bit word. Longer fields
    // may not fit in one.
    writer.write(30, 0x3FFFFFFF);  // over 25 bits: written in two steps
    EXPECT_EQ(writer.getBitCount(), 50);
    const std::uint8_t* b = writer.getBuffer();
    EXPECT_EQ(b[0], 0xDE);
    EXPECT_EQ(b[1], 0xBC);
    EXPECT_EQ(b[2], 0xFA);  // 0xA from the first field, the low four bits of the second
    std::uint32_t second = 0;
    EXPECT_EQ(readBits(ByteView(b, static_cast<std::size_t>(writer.getCapacity())), 20, 30, second), S_OK);
    EXPECT_EQ(second, 0x3FFFFFFFu);
}

TEST(BitWriter, FieldsOfEveryWidthReadBackAsWritten) {
    // Widths 0 to 32 at every bit offset, values with bits set above the width, through several doublings.
    CPBitWriter writer(0);
    std::vector<std::pair<int, std::uint32_t>> fields;
    std::uint32_t value = 0x9E3779B9u;
    for (int round = 0; round < 40; ++round)
        for (int width = 0; width <= 32; ++width) {
            // The value is passed on uncut, so a writer that failed to mask it would spill into
            // the next field.
            value = value * 1664525u + 1013904223u;
            writer.write(width, value);
            fields.emplace_back(width, value & kBitMasks[width]);
        }
    // Taken only after the last write, because growth can move the buffer. It spans the whole
    // capacity, so the unused tail can be read as well.
    const ByteView view(writer.getBuffer(), static_cast<std::size_t>(writer.getCapacity()));
    std::uint32_t position = 0;
    for (const auto& [width, expected] : fields) {
        std::uint32_t got = 0;
        ASSERT_EQ(readBits(view, position, width, got), S_OK);
        ASSERT_EQ(got, expected) << "width " << width << " at bit " << position;
        position += static_cast<std::uint32_t>(width);
    }
    EXPECT_EQ(writer.getBitCount(), static_cast<std::int32_t>(position));
    // Nothing is written past the last field.
    for (std::uint32_t bit = position; bit < static_cast<std::uint32_t>(writer.getCapacity()) * 8; ++bit) {
        // Starts at 1, so that a read which left it untouched would fail the test.
        std::uint32_t got = 1;
        ASSERT_EQ(readBits(view, bit, 1, got), S_OK);
        ASSERT_EQ(got, 0u) << bit;
    }
}

// The header holds the width less one in four bits: 16 is stored as 15 and 3 as 2. Hence 17 does
// not fit and is refused. The bytes start as 0xFF to show that init clears the bits above the
// header.
TEST(BitFieldWriter, WidthHeader) {
    std::uint8_t buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    SPBitFieldWriter writer;
    EXPECT_EQ(writer.init(buffer, 4, 16, 1), 1);
    EXPECT_EQ(buffer[0], 0x0F);
    EXPECT_EQ(buffer[1], 0x00);
    EXPECT_EQ(writer.bitPosition, 4u);
    EXPECT_EQ(writer.fieldCounter, 4);
    EXPECT_EQ(writer.valid, 1);
    EXPECT_EQ(writer.init(buffer, 4, 17, 1), 0);
    EXPECT_EQ(writer.valid, 0);
    std::uint8_t one = 0xFF;
    EXPECT_EQ(writer.init(&one, 1, 3, 1), 1);  // a one-byte buffer is written in place only
    EXPECT_EQ(one, 0x02);
}

// One 32-bit word per 32 columns or part of them, so 33 columns take two words.
TEST(BitFields, MatrixWords) {
    EXPECT_EQ(getBitMatrixWords(0), 0u);
    EXPECT_EQ(getBitMatrixWords(1), 1u);
    EXPECT_EQ(getBitMatrixWords(32), 1u);
    EXPECT_EQ(getBitMatrixWords(33), 2u);
}

TEST(BitFields, MatrixBlocksAreZeroed) {
    auto* words = static_cast<std::uint32_t*>(allocBitMatrix(3, 33));  // 3 rows of 2 words
    ASSERT_NE(words, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(words[i], 0u);
    words[5] = 0xFFFFFFFFu;
    freeBitMatrix(words);
    EXPECT_EQ(allocBitMatrix(0, 10), nullptr);
    // 0x40000000 rows of two words come to 8 GB, a byte count that would wrap to zero in 32 bits.
    EXPECT_EQ(allocBitMatrix(0x40000000u, 64), nullptr);  // past 4 GB
}
