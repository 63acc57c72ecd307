/*
 * Pins fastSqrt to its approximate results and a relative error of at most 0.2 percent, and
 * squaredLength to float arithmetic.
 */
#include "config/fast_sqrt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kernel::fastSqrt;

TEST(FastSqrt, KnownValues) {
    EXPECT_NEAR(fastSqrt(1.0f), 1.00195f, 1e-5f);
    EXPECT_NEAR(fastSqrt(4.0f), 2.0039f, 1e-4f);
    EXPECT_NEAR(fastSqrt(9.0f), 3.0052f, 1e-4f);
    EXPECT_NEAR(fastSqrt(100.0f), 10.0125f, 1e-4f);
}

TEST(FastSqrt, StaysWithinTwoTenthsOfAPercentOverManyMagnitudes) {
    // Steps of 1.37 percent give about ten thousand values. Dividing by the true root makes the
    // error relative, so one tolerance fits them all.
    for (float v = 1e-30f; v < 1e30f; v *= 1.0137f) {
        const float root = std::sqrt(v);
        ASSERT_NEAR(fastSqrt(v) / root, 1.0f, 0.002f) << v;
    }
}

TEST(FastSqrt, SquaredLengthIsSinglePrecision) {
    EXPECT_EQ(kernel::squaredLength(3.0f, 4.0f), 25.0f);
    const float big = 16777217.0f;  // not representable: rounds to 2^24
    EXPECT_EQ(kernel::squaredLength(big, 0.0f), 16777216.0f * 16777216.0f);
}

}  // namespace
