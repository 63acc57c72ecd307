/*
 * Checks the one-byte mantissa and three-bit class that stand for a length, and the table of
 * country time offsets. Fixed cases pin single codes and ties, then a brute-force search compares
 * the encoder's choice with every code there is. The last test reads offsets by country number and
 * checks which numbers the table holds.
 */
#include "base/codec/compact_length.h"
#include "base/coords/d_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

using namespace base;

TEST(CompactLength, EncodesToTheNearestCode) {
    struct Case {
        std::int32_t length;
        std::uint8_t cls, mantissa;
    };
    // Ties go up: 257 lies between 256 and 258 and takes the code of 258. Negative lengths become
    // 0, and lengths past 176000 stay at the last code.
    for (const Case c : {Case{0, 0, 0}, Case{255, 0, 255}, Case{256, 1, 0}, Case{257, 1, 1}, Case{258, 1, 1},
                         Case{767, 1, 255}, Case{768, 2, 0}, Case{769, 2, 0}, Case{1002, 2, 46}, Case{1003, 2, 47},
                         Case{176000, 7, 255}, Case{200000, 7, 255}, Case{-5, 0, 0}}) {
        std::uint8_t m = 0, cls = 0;
        // Encoder and decoder take the mantissa before the class, while Case lists the class
        // first.
        encodeCompactLength(c.length, m, cls);
        EXPECT_EQ(cls, c.cls) << c.length;
        EXPECT_EQ(m, c.mantissa) << c.length;
    }
    EXPECT_EQ(decodeCompactLength(46, 2), 1000u);
    EXPECT_EQ(decodeCompactLength(47, 2), 1005u);
    EXPECT_EQ(decodeCompactLength(1, 9), 258u);  // only the low 3 bits name the class
    EXPECT_EQ(decodeCompactLength(255, 0xFF), 176000u);
}

TEST(CompactLength, NoCodeIsNearerThanTheChosenOne) {
    // Brute force over every code. In the gaps between classes the split
    // point is the integer midpoint, so 2047 (between 2045 and 2050) goes up
    // by one metre more than the nearest code; stored lengths keep that.
    for (std::int32_t v = 0; v <= 180000; v += (v < 5000 ? 1 : 13)) {
        std::uint8_t m = 0, cls = 0;
        encodeCompactLength(v, m, cls);
        // The decoded length is widened to a signed type before the subtraction, since an unsigned
        // difference would wrap whenever the code lies below v.
        const std::int64_t chosen = std::llabs(static_cast<std::int64_t>(decodeCompactLength(m, cls)) - v);
        std::int64_t best = INT64_MAX;
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 256; ++k) {
                const std::int64_t d = std::llabs(static_cast<std::int64_t>(decodeCompactLength(
                                                      static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(c))) -
                                                  v);
                if (d < best) best = d;
            }
        if (v == 2047) {
            ASSERT_EQ(chosen, best + 1);
        } else {
            ASSERT_EQ(chosen, best) << v;
        }
    }
}

TEST(Countries, StandardTimeOffsets) {
    EXPECT_EQ(getCountryUtcOffset(1), 1.0f);
    EXPECT_EQ(getCountryUtcOffset(48), 3.0f);
    EXPECT_EQ(getCountryUtcOffset(47), 5.0f);
    EXPECT_EQ(getCountryUtcOffset(5), 0.0f);
    EXPECT_EQ(getCountryUtcOffset(34), 0.0f);
    EXPECT_EQ(getCountryUtcOffset(99), 0.0f);
    int numbers[52] = {};
    for (const SPCountryInfo& row : kCountryTable) ++numbers[row.number];
    // Number 34 has no row, yet its lookup above gives 0.0, just as for the unlisted 99.
    for (int n = 1; n <= 51; ++n) EXPECT_EQ(numbers[n], n == 34 ? 0 : 1) << n;
}
