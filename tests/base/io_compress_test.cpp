/*
 * Checks the three compressors behind the common codec interface: the wrappers over zlib and LZO,
 * and the symbol coder CPSDC. The length argument goes both ways: it carries the capacity of the
 * output in and the number of bytes produced out, so the tests set it anew before a call that
 * reuses a buffer. A negative result means failure. The CPSDC tests spell out its streams bit by
 * bit, which fixes the format and not just the round trip.
 */
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "base/codec/compress.h"
#include "base/codec/sdc.h"

namespace {

using base::CPLZO;
using base::CPSDC;
using base::CPZLib;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The seed is fixed, so the same size gives the same text in each run. Seven words repeated at
// random compress well. The final resize may cut the last word, even inside a two-byte character,
// which does not matter to codecs that work on bytes.
std::vector<std::uint8_t> sampleText(std::size_t size) {
    static const std::string words[] = {"ulica ", "Warszawa ", "most ", "rondo ", "Gdańsk ", "A1 ", "\n"};
    std::mt19937 rng(7);
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        const auto& w = words[rng() % 7];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

TEST(Compress, LibraryCodecsRoundTripAndReportTheirKinds) {
    CPZLib zlib;
    CPLZO lzo;
    EXPECT_EQ(zlib.getKind(), 1);
    EXPECT_EQ(lzo.getKind(), 2);
    const auto source = sampleText(50000);
    for (base::CPCompress* codec : {static_cast<base::CPCompress*>(&zlib), static_cast<base::CPCompress*>(&lzo)}) {
        std::vector<std::uint8_t> packed(60000), restored(50000);
        std::uint32_t packedLength = packed.size(), restoredLength = restored.size();
        ASSERT_EQ(codec->compressLevel(packed.data(), packedLength, source.data(), source.size(), 9), 0);
        // Guards against a codec that merely stores its input: 50000 bytes must shrink below
        // 25000.
        EXPECT_LT(packedLength, source.size() / 2);
        ASSERT_EQ(codec->decompress(restored.data(), restoredLength, packed.data(), packedLength), 0);
        EXPECT_EQ(restoredLength, source.size());
        EXPECT_EQ(restored, source);
    }
}

TEST(Compress, ZLibReadsWhatZLibItselfWrote) {
    const auto source = sampleText(4000);
    std::vector<std::uint8_t> packed(compressBound(source.size()));
    uLongf packedLength = packed.size();
    // The block comes straight from the library, so the wrapper must accept the plain zlib format
    // without a header of its own.
    ASSERT_EQ(::compress2(packed.data(), &packedLength, source.data(), source.size(), 6), Z_OK);
    std::vector<std::uint8_t> restored(4000);
    std::uint32_t restoredLength = restored.size();
    EXPECT_EQ(CPZLib().decompress(restored.data(), restoredLength, packed.data(), packedLength), Z_OK);
    EXPECT_EQ(restored, source);
}

TEST(Compress, BlocksThatInflatePastTheirCapacityFailWithoutOverrun) {
    const auto source = sampleText(10000);
    CPZLib zlib;
    CPLZO lzo;
    for (base::CPCompress* codec : {static_cast<base::CPCompress*>(&zlib), static_cast<base::CPCompress*>(&lzo)}) {
        std::vector<std::uint8_t> packed(20000);
        std::uint32_t packedLength = packed.size();
        ASSERT_EQ(codec->compress(packed.data(), packedLength, source.data(), source.size()), 0);
        std::vector<std::uint8_t> small(9999);  // one short; ASan catches a write past it
        std::uint32_t smallLength = small.size();
        // The block holds 10000 bytes and the output takes 9999, so the codec must stop and report
        // instead of finishing the copy.
        EXPECT_LT(codec->decompress(small.data(), smallLength, packed.data(), packedLength), 0);
        // A cut block is an error too.
        std::vector<std::uint8_t> full(10000);
        std::uint32_t fullLength = full.size();
        EXPECT_LT(codec->decompress(full.data(), fullLength, packed.data(), packedLength / 2), 0);
    }
}

TEST(Compress, LZOIntoACapacityBelowItsWorstCaseStaysInside) {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> packed(1000);
    std::uint32_t packedLength = packed.size();
    // Random bytes do not shrink, so 4096 of them cannot fit into 1000. The library's own error
    // code is passed through.
    EXPECT_EQ(CPLZO().compress(packed.data(), packedLength, noise.data(), noise.size()), LZO_E_OUTPUT_OVERRUN);
}

// Bits spelled out by hand, most significant first.
std::vector<std::uint8_t> packBits(const std::string& bits) {
    // The size is rounded up to whole bytes and the unused low bits stay 0: the 13 bits of a
    // three-symbol string take two bytes.
    std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= 0x80 >> (i % 8);
    return out;
}

TEST(Sdc, TwoValuesGetTheTwoFourBitCodes) {
    const auto source = bytesOf("abbb");  // b ranks 0, a ranks 1
    // The filler differs from 0, so the zero byte expected at the end must have been written by
    // the codec and cannot be left over from the buffer.
    std::vector<std::uint8_t> stream(32, 0xEE);
    std::uint32_t length = stream.size();
    ASSERT_EQ(CPSDC().compress(stream.data(), length, source.data(), source.size()), 0);
    // The stream starts with a flags byte, the number of distinct values, the values by falling
    // frequency, and the symbol count in four bytes, lowest first. The codes 0001 0000 0000 0000
    // follow as 0x10 0x00, and with the closing byte the length is 11.
    std::vector<std::uint8_t> expected = {0x01, 2, 'b', 'a', 4, 0, 0, 0};
    for (auto b : packBits("0001"
                           "0000"
                           "0000"
                           "0000"))
        expected.push_back(b);
    expected.push_back(0);  // the length counts the byte the cursor stands in
    stream.resize(length);
    EXPECT_EQ(stream, expected);
}

TEST(Sdc, ThreeValuesWithTheZeroLastArePaddedAfterTheZero) {
    const std::vector<std::uint8_t> source = {'x', 'y', 0};
    std::vector<std::uint8_t> stream(32);
    std::uint32_t length = stream.size();
    CPSDC codec;
    ASSERT_EQ(codec.compress(stream.data(), length, source.data(), source.size()), 0);
    // Equal counts leave the order among the three to the sort; the ranks come from the stream's table.
    // Two 4-bit codes and one 5-bit code make 13 bits, padded to two bytes after the zero.
    ASSERT_EQ(stream[1], 3);
    std::string bits;
    auto codeOf = [&](std::uint8_t value) {
        int r = 0;
        while (stream[2 + r] != value) ++r;
        // Ranks 0 and 1 have four-bit codes, 0000 and 0001. From rank 2 on, the prefix 001 is
        // followed by two bits: rank 2 is 00100 and rank 3 is 00101.
        return r < 2 ? std::string("000") + char('0' + r)
                     : std::string("001") + char('0' + (r - 2) / 2) + char('0' + (r - 2) % 2);
    };
    bits = codeOf('x') + codeOf('y') + codeOf(0);
    auto codes = packBits(bits);
    codes.resize(2, 0);
    // The codes start at byte 9, after the flags, the count, three table values and the four-byte
    // symbol count.
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + 9, stream.begin() + 11), codes);
    std::vector<std::uint8_t> restored(3);
    std::uint32_t restoredLength = restored.size();
    // On success decompress of this codec returns the number of bytes restored, not 0 as the
    // library wrappers do.
    EXPECT_EQ(CPSDC().decompress(restored.data(), restoredLength, stream.data(), length), 3);
    EXPECT_EQ(restored, source);
}

TEST(Sdc, StringTableDecodesFromEachStringsByteOffset) {
    // Header by hand: flags 1, four values; codes 0000 'a', 0001 'b', 00100 'c', 00101 zero.
    const std::vector<std::uint8_t> header = {0x01, 4, 'a', 'b', 'c', 0};
    // "ab\0" = 0000 0001 00101 pad; "c\0" = 00100 00101 pad
    auto strings = packBits("0000000100101000");
    for (auto b : packBits("0010000101000000")) strings.push_back(b);
    CPSDC codec;
    // The result is the size of the header: flags, count and four values make 6 bytes.
    EXPECT_EQ(codec.loadTable(header), 6);
    std::uint8_t out[8];
    std::uint32_t count = 8;
    ASSERT_EQ(codec.decodeString(out, count, strings), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), count), std::string("ab\0", 3));
    count = 8;
    // The first string uses 4 + 4 + 5 = 13 bits and is padded to 16, so the second begins at byte
    // 2. This padding after a zero is what lets a string be addressed by a byte offset.
    ASSERT_EQ(codec.decodeString(out, count, std::span(strings).subspan(2)), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), count), std::string("c\0", 2));
    count = 2;  // "ab" does not end within two symbols
    EXPECT_LT(codec.decodeString(out, count, strings), 0);
    count = 8;  // cut source
    // The single byte left holds the codes of 'a' and 'b', and the source ends before a zero is
    // found.
    EXPECT_LT(codec.decodeString(out, count, std::span(strings).subspan(0, 1)), 0);
}

TEST(Sdc, RoundTripOfRealisticTextAndRefusalOfUncodableSources) {
    auto source = sampleText(20000);
    // Zeros are scattered at every 97th byte from 50 on, so that the padding after a zero happens
    // many times in the middle of codes.
    for (std::size_t i = 50; i < source.size(); i += 97) source[i] = 0;
    std::vector<std::uint8_t> stream(40000);
    std::uint32_t length = stream.size();
    ASSERT_EQ(CPSDC().compress(stream.data(), length, source.data(), source.size()), 0);
    std::vector<std::uint8_t> restored(source.size());
    std::uint32_t restoredLength = restored.size();
    EXPECT_EQ(CPSDC().decompress(restored.data(), restoredLength, stream.data(), length), 20000);
    EXPECT_EQ(restored, source);

    std::vector<std::uint8_t> one(10, 'a'), all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    length = stream.size();
    // A source with a single distinct value and one with all 256 are both refused as arguments,
    // before any question of capacity arises in a 40000-byte buffer.
    EXPECT_EQ(CPSDC().compress(stream.data(), length, one.data(), one.size()), base::E_INVALIDARG);
    EXPECT_EQ(CPSDC().compress(stream.data(), length, all.data(), all.size()), base::E_INVALIDARG);
}

TEST(Sdc, DamagedStreamsFail) {
    const std::vector<std::uint8_t> source = {'x', 'y', 'y', 0};
    std::vector<std::uint8_t> stream(32);
    std::uint32_t length = stream.size();
    ASSERT_EQ(CPSDC().compress(stream.data(), length, source.data(), source.size()), 0);
    std::vector<std::uint8_t> out(64);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto lying = stream;
    // Index 5 is the lowest byte of the symbol count, behind the flags, the value count and three
    // table values. The count becomes 200, while codes for four symbols follow.
    lying[1 + 1 + 3] = 200;  // symbol count far beyond the codes
    auto badRank = stream;
    badRank[1] = 1;  // table of one value: the code of rank 1 names nothing
    const Case cases[] = {
        {"cut header", {0x01, 9, 'a'}},
        {"count beyond the codes", std::vector<std::uint8_t>(lying.begin(), lying.begin() + length)},
        {"rank outside the table", std::vector<std::uint8_t>(badRank.begin(), badRank.begin() + length)}};
    for (const auto& c : cases) {
        std::uint32_t outLength = out.size();
        EXPECT_LT(CPSDC().decompress(out.data(), outLength, c.bytes.data(), c.bytes.size()), 0) << c.what;
    }
}

}  // namespace
