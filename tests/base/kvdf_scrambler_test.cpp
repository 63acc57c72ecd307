/*
 * Checks a scrambler that XORs text with a repeating 8-byte key, so the same operation hides and
 * restores. The expected bytes are built by hand from the key, which pins down where the key
 * starts in each stored form: fixed-length, zero-terminated, length-prefixed, in a string area and
 * in a cache. The readers take a bounded view and must report an error when a length or a missing
 * terminator would lead past its end.
 */
#include "base/codec/kvdf_scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace base;

namespace {
const std::uint8_t* const K = kKvdfScrambleKey;
}

TEST(Scrambler, TwiceIsPlain) {
    const std::uint8_t plain[] = "Warszawa, ul. Marszałkowska";
    std::uint8_t once[sizeof plain], twice[sizeof plain];
    // sizeof counts the terminating zero, so that byte is scrambled and restored as well.
    scrambleKvdfText(once, plain, sizeof plain);
    EXPECT_NE(std::memcmp(once, plain, sizeof plain), 0);
    scrambleKvdfText(twice, once, sizeof plain);
    EXPECT_EQ(std::memcmp(twice, plain, sizeof plain), 0);
    scrambleKvdfText(once, once, sizeof plain);  // in place
    EXPECT_EQ(std::memcmp(once, plain, sizeof plain), 0);
}

TEST(Scrambler, KeyPositionsByHand) {
    std::uint8_t out[16] = {};
    EXPECT_EQ(scrambleKvdfTextZ(out, 16, reinterpret_cast<const std::uint8_t*>(""), true), 0);
    // The returned length leaves out the terminator, but the terminator is written in scrambled
    // form: 0 XOR K[0] is K[0].
    EXPECT_EQ(out[0], K[0]);

    const char* nine = "ABCDEFGHI";
    EXPECT_EQ(scrambleKvdfTextZ(out, 16, reinterpret_cast<const std::uint8_t*>(nine), true), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], K[i % 8] ^ nine[i]) << i;
    EXPECT_EQ(out[8], K[0] ^ 'I');
    EXPECT_EQ(out[9], K[1]);  // the terminator with key byte 1

    // Restoring stops at the first restored zero even when bytes follow.
    const std::uint8_t stored[] = {static_cast<std::uint8_t>(K[0] ^ 'x'), K[1], static_cast<std::uint8_t>(K[2] ^ 'y')};
    std::uint8_t back[3] = {9, 9, 9};
    // The second stored byte equals its key byte, so it restores to 0 and ends the text with
    // length 1. The third place of back keeps its 9.
    EXPECT_EQ(scrambleKvdfTextZ(back, 3, stored, false), 1);
    EXPECT_EQ(back[0], 'x');
    EXPECT_EQ(back[2], 9);
    // With room for one byte, x fits but its terminator does not, and the result is -1.
    EXPECT_EQ(scrambleKvdfTextZ(back, 1, stored, false), -1);
}

TEST(Scrambler, FileIdentifier) {
    std::uint8_t header[62] = {};
    // Bytes 30 to 45 are the mask and 46 to 61 the masked identifier. For i = 3 the mask is 33 and
    // the stored byte A3 XOR 33 = 90; XOR with 33 gives A3 again.
    for (int i = 0; i < 16; ++i) {
        header[30 + i] = static_cast<std::uint8_t>(0x11 * i);
        header[46 + i] = static_cast<std::uint8_t>((0xA0 + i) ^ (0x11 * i));
    }
    std::uint8_t id[16];
    ASSERT_EQ(unmaskKvdfFileGuid(ByteView(header, 62), id), S_OK);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(id[i], 0xA0 + i);
    std::uint8_t clear[62] = {};
    // Offset 50 is 46 + 4, so the byte belongs to id[4].
    clear[50] = 0x5C;  // all-zero random bytes: the identifier stands in clear
    unmaskKvdfFileGuid(clear, id);
    EXPECT_EQ(id[4], 0x5C);
    // The identifier ends at byte 61, so 61 bytes are one too few.
    EXPECT_EQ(unmaskKvdfFileGuid(ByteView(header, 61), id), kErrPastEnd);
}

TEST(Scrambler, LengthPrefixedTextThatLies) {
    // The length takes two bytes, low byte first, and the key starts at K[0] with the first text
    // byte, not with the prefix. The length counts bytes: ń takes two in UTF-8, so 5 bytes end
    // just after it.
    std::vector<std::uint8_t> record = {5, 0};
    for (int i = 0; i < 5; ++i) record.push_back(static_cast<std::uint8_t>("Gdańsk"[i] ^ K[i]));
    char buffer[8];
    std::int32_t n = 0;
    ASSERT_EQ(readKvdfText(ByteView(record.data(), record.size()), buffer, 7, n), S_OK);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(buffer), std::string("Gdańsk", 5));
    // The limit counts text bytes without the terminator, so the buffer needs one byte more than
    // the limit.
    ASSERT_EQ(readKvdfText(ByteView(record.data(), record.size()), buffer, 3, n), S_OK);
    EXPECT_EQ(std::string(buffer), "Gda");
    record[0] = 200;  // says more than there is
    EXPECT_EQ(readKvdfText(ByteView(record.data(), record.size()), buffer, 7, n), kErrPastEnd);
    // A failed read leaves an empty string, not the text of the read before it.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(readKvdfText(ByteView(record.data(), 1), buffer, 7, n), kErrPastEnd);
}

TEST(Scrambler, StringAreaAndCacheTexts) {
    // An area: the scrambled empty string, then "ab" and its terminator.
    const std::uint8_t area[] = {K[0], static_cast<std::uint8_t>('a' ^ K[0]), static_cast<std::uint8_t>('b' ^ K[1]),
                                 K[2], static_cast<std::uint8_t>('c' ^ K[0])};
    std::string text;
    EXPECT_EQ(readKvdfString(ByteView(area, 5), 0, text), S_OK);
    EXPECT_EQ(text, "");
    EXPECT_EQ(readKvdfString(ByteView(area, 5), 1, text), S_OK);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(readKvdfString(ByteView(area, 5), 4, text), kErrPastEnd);  // no terminator before the end
    EXPECT_EQ(readKvdfString(ByteView(area, 5), 6, text), kErrPastEnd);

    const std::uint8_t none[] = {0, 0x77};
    std::size_t used = 0;
    EXPECT_EQ(readKvdfCacheText(ByteView(none, 2), text, used), S_OK);
    // A count of 0 has no terminator behind it, so only the count byte is used. With a count of 2
    // it is 1 + 2 + 1 = 4.
    EXPECT_EQ(used, 1u);
    const std::uint8_t two[] = {2, static_cast<std::uint8_t>('P' ^ K[0]), static_cast<std::uint8_t>('L' ^ K[1]), K[2]};
    EXPECT_EQ(readKvdfCacheText(ByteView(two, 4), text, used), S_OK);
    EXPECT_EQ(text, "PL");
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(readKvdfCacheText(ByteView(two, 3), text, used), kErrPastEnd);
}
