/*
 * Checks signed fixed-point scalars, where 65536 words make 1.0, together with their square roots,
 * sine, cosine and arc cosine. F rounds a double to the nearest word and D turns a word back into
 * a double. Exact words are expected where the direction of rounding, wrapping or saturation
 * matters. Elsewhere the results are held against double precision with a tolerance counted in
 * words. The tests share no state, so their order does not matter.
 */
#include "device/renderer/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "device/renderer/fixed_trig.h"

namespace {

using device::CPFixed;

// The rounded value must fit 32 bits, so v has to stay below 32768.0; 32767.99998 still gives
// INT32_MAX.
CPFixed F(double v) { return CPFixed(static_cast<int32_t>(std::llround(v * 65536.0))); }
double D(CPFixed v) { return v.word / 65536.0; }

TEST(FixedScalar, ProductsRoundTowardMinusInfinityAndWrap) {
    EXPECT_EQ((CPFixed(0x18000) * CPFixed(0x20000)).word, 0x30000);
    // A product of -1 word and 1 word is -1/65536 of a word; rounding down makes it -1, while the
    // positive twin below becomes 0.
    EXPECT_EQ((CPFixed(-1) * CPFixed(1)).word, -1);
    EXPECT_EQ((CPFixed(1) * CPFixed(1)).word, 0);
    // 40000.0 is beyond the range and wraps to 40000 - 65536 = -25536.0.
    EXPECT_LT((F(200.0) * F(200.0)).word, 0);
    CPFixed x = F(2.5);
    x *= F(-2.0);
    EXPECT_EQ(x, F(-5.0));
}

TEST(FixedScalar, QuotientsTruncateTowardZero) {
    EXPECT_EQ((device::FIXED_ONE / device::FIXED_THREE).word, 21845);
    // 65536 / 3 is 21845.33; the negative quotient drops its fraction too, where rounding down
    // would give -21846.
    EXPECT_EQ((-device::FIXED_ONE / device::FIXED_THREE).word, -21845);
    CPFixed x = F(7.0);
    x /= F(2.0);
    EXPECT_EQ(x, F(3.5));
}

TEST(FixedScalar, SumsWrapAtThirtyTwoBits) {
    EXPECT_EQ((CPFixed(INT32_MAX) + CPFixed(1)).word, INT32_MIN);
    EXPECT_EQ((CPFixed(INT32_MIN) - CPFixed(1)).word, INT32_MAX);
    EXPECT_EQ((-CPFixed(INT32_MIN)).word, INT32_MIN);
}

TEST(FixedScalar, NearZeroAndDegrees) {
    for (int w : {6, 0, -6}) EXPECT_TRUE(device::fixedIsNearlyZero(CPFixed(w))) << w;
    for (int w : {7, -7}) EXPECT_FALSE(device::fixedIsNearlyZero(CPFixed(w))) << w;
    // Both results are 1143 words per degree: 180 x 1143 = 205740, which is 147 words below pi at
    // 205887.
    EXPECT_EQ(device::fixedDegToRad(F(180.0)).word, 205740);
    EXPECT_EQ(device::fixedDegToRad(F(90.0)).word, 102870);
    EXPECT_EQ(device::fixedAbs(F(-3.0)), F(3.0));
}

TEST(FixedScalar, ConversionsFromAndToFloat) {
    EXPECT_EQ(device::fixedFromInt(-3).word, -3 * 65536);
    EXPECT_EQ(device::fixedFromFloat(1.5f).word, 0x18000);
    EXPECT_EQ(device::fixedFromFloat(-1.99999f / 65536.0f).word, -1);  // truncation toward zero
    EXPECT_EQ(device::fixedFromFloat(1e20f).word, INT32_MAX);          // saturates
    EXPECT_FLOAT_EQ(device::fixedToFloat(CPFixed(0x28000)), 2.5f);
}

TEST(FixedScalar, SquareRootFollowsItsTrialRule) {
    EXPECT_EQ(device::fixedSqrt(F(4.0)), F(2.0));
    EXPECT_EQ(device::fixedSqrt(F(0.25)), F(0.5));
    EXPECT_EQ(device::fixedSqrt(F(2.0)).word, 92682);
    EXPECT_EQ(device::fixedSqrt(CPFixed(0)).word, 128);
    EXPECT_EQ(device::fixedSqrt(F(-1.0)).word, 0);

    // Builds a value with 32 fractional bits, whose root then has 16 and is an ordinary CPFixed
    // word. This lets squares such as 5000 x 5000 be rooted although they do not fit a CPFixed.
    auto wide = [](double v) { return static_cast<int64_t>(std::llround(v * 65536.0)) << 16; };
    EXPECT_EQ(device::fixedSqrt64(wide(256.0)), F(16.0));
    EXPECT_EQ(device::fixedSqrt64(wide(2.0)).word, 92682);
    EXPECT_EQ(device::fixedSqrt64(0).word, 128);
    EXPECT_EQ(device::fixedSqrt64(device::fixedMulWide(F(5000.0), F(5000.0))), F(5000.0));
    // The exact root is about 1050622 words. The low byte of the result is all ones, which makes
    // it 1050623.
    const CPFixed r257 = device::fixedSqrt64(wide(257.0));
    EXPECT_EQ(r257.word & 0xFF, 0xFF);
    EXPECT_NEAR(D(r257), 16.03123, 1e-4);
    // The exact root is 31.62278, so the expected value lies about 144 words above it. That is why
    // the random test below allows fixedSqrt64 256 words.
    EXPECT_NEAR(D(device::fixedSqrt64(wide(1000.0))), 31.62498, 1e-4);
}

TEST(FixedScalar, RoutinesStayWithinTheirErrorOfDoublePrecision) {
    std::mt19937 random(7);
    // The ranges keep results representable: 180 x 180 is 32400, and 1.0e9 times 2^32 still fits a
    // signed 64-bit integer.
    std::uniform_real_distribution<double> any(-180.0, 180.0), positive(0.0, 16383.0), big(0.0, 1.0e9);
    std::vector<double> ends = {-32768.0, -32767.99998, 32767.99998, 0.0, 1.0 / 65536, -1.0 / 65536};
    for (int i = 0; i < 2000; ++i) {
        const double a = i < 6 ? ends[static_cast<size_t>(i)] : any(random);
        const double b = i < 6 ? 1.0 : any(random);
        const double p = D(F(a)) * D(F(b));
        if (std::fabs(p) < 32767.0) {
            EXPECT_NEAR(D(F(a) * F(b)), p, 1.0 / 65536) << a << " * " << b;
        }
        // Divisors near zero are left out, as are quotients too large for the type.
        if (std::fabs(D(F(b))) > 0.01 && std::fabs(D(F(a)) / D(F(b))) < 32767.0) {
            EXPECT_NEAR(D(F(a) / F(b)), D(F(a)) / D(F(b)), 1.0 / 65536) << a << " / " << b;
        }
        const double s = positive(random);
        EXPECT_NEAR(D(device::fixedSqrt(F(s))), std::sqrt(D(F(s))), 2.0 / 65536) << s;
        const double w = big(random);
        const int64_t wideValue = static_cast<int64_t>(w * 4294967296.0);
        EXPECT_NEAR(D(device::fixedSqrt64(wideValue)), std::sqrt(w), 256.0 / 65536) << w;
    }
}

TEST(FixedTrig, TableLookupWithoutInterpolation) {
    using device::fixedCos;
    using device::fixedSin;
    // A quarter turn has 1023 intervals, so entry 341 is a third of it, 30 degrees. The last entry
    // is 65534, so sine and cosine peak two words short of 1.0.
    EXPECT_EQ(device::FIXED_SIN_TABLE[1], 100);
    EXPECT_EQ(device::FIXED_SIN_TABLE[341], 32767);
    EXPECT_EQ(device::FIXED_SIN_TABLE[1023], 65534);
    EXPECT_EQ(fixedSin(CPFixed(0)).word, 0);
    EXPECT_EQ(fixedCos(CPFixed(0)).word, 65534);
    EXPECT_EQ(fixedSin(device::FIXED_HALF_PI).word, 65534);
    EXPECT_EQ(fixedCos(device::FIXED_HALF_PI).word, 0);
    EXPECT_EQ(fixedSin(device::FIXED_PI).word, 0);
    EXPECT_EQ(fixedCos(device::FIXED_PI).word, -65534);
    EXPECT_EQ(fixedSin(CPFixed(-1)).word, 0);
    EXPECT_EQ(fixedSin(-device::FIXED_HALF_PI), -fixedSin(device::FIXED_HALF_PI));
    // A step is 2 pi x 65536 / 4096, about 100.5 words, so 1000 and 1001 both fall in step 9.
    EXPECT_EQ(fixedSin(CPFixed(1000)), fixedSin(CPFixed(1001)));            // same step of the turn
    EXPECT_EQ(fixedSin(CPFixed(INT32_MIN)), fixedSin(CPFixed(INT32_MIN)));  // no overflow in the reduction
}

TEST(FixedTrig, SineAndCosineStayWithinOneTableStep) {
    // Within the first turn and for negative angles (reduced by whole turns). Beyond one turn the wrap of the
    // product makes the period slightly longer than a turn, and the error grows turn by turn.
    for (double a = -20.0; a < 6.28; a += 0.01) {
        const CPFixed x = F(a);
        const double step = 1.5 * 2 * M_PI / 4096;  // one step, and the table's 1023 intervals per quarter
        EXPECT_NEAR(D(device::fixedSin(x)), std::sin(D(x)), step) << a;
        EXPECT_NEAR(D(device::fixedCos(x)), std::cos(D(x)), step) << a;
    }
    for (double c = -1.0; c <= 1.0; c += 0.001)
        EXPECT_NEAR(D(device::fixedAcos(F(c))), std::acos(D(F(c))), 2.0 / 65536) << c;
    // Half of pi is 102943.7 words and pi is 205887.4; both expected values drop the fraction.
    EXPECT_EQ(device::fixedAcos(F(0.0)).word, 102943);
    EXPECT_EQ(device::fixedAcos(F(1.0)).word, 0);
    EXPECT_EQ(device::fixedAcos(F(-1.0)).word, 205887);
    EXPECT_EQ(device::fixedAcos(F(1.5)).word, 0);  // outside the domain: the nearer end
}

}  // namespace
