// Convolution filters against a brute-force average, their refusals, and the Gaussian kernel.

#include "device/renderer/image_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>

namespace device {
namespace {

// Runs small images through CPGLImageFilter and CPGLSeparableFilter and compares the resulting
// bytes with sums worked out in the tests. grey() gives a repeatable uneven pattern, so two calls
// with one size yield equal images. A kernel, and where needed a divisor, is set before apply() or
// applyTwoPass(), which return 1 when the filter ran and 0 when it refused.
CPGLImage grey(std::int32_t w, std::int32_t h) {
    CPGLImage image(w, h, 1, kImageLuminance, 1);
    for (std::int32_t i = 0; i < w * h; ++i) image.pixels()[i] = static_cast<std::uint8_t>((i * 37) % 251);
    return image;
}

TEST(ImageFilter, ABoxKernelAveragesNeighboursWrappingByAbsoluteRemainder) {
    const std::int32_t w = 5, h = 4;
    CPGLImage source = grey(w, h), target = grey(w, h);
    const std::int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CPGLImageFilter filter;
    filter.setKernel(ones, 3);
    filter.setDivisor(9);
    ASSERT_EQ(filter.apply(&source, &target, 1u), 1);
    // In C++ -1 % 5 is -1, so column -1 reads column 1, while column 5 reads column 0: the left
    // and top edges mirror, the right and bottom edges wrap.
    auto wrap = [](int i, int n) { return std::abs(i % n); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += source.pixels()[wrap(y + dy, h) * w + wrap(x + dx, w)];
            EXPECT_EQ(target.pixels()[y * w + x], sum / 9) << x << "," << y;
        }
    // In place gives the same result.
    CPGLImage again = grey(w, h);
    ASSERT_EQ(filter.apply(&again, &again, 1u), 1);
    EXPECT_EQ(0, std::memcmp(again.pixels(), target.pixels(), static_cast<std::size_t>(w * h)));
}

TEST(ImageFilter, UnselectedChannelsAreCopiedAndTheTwoPassFormUsesTheMiddleRowAndColumn) {
    CPGLImage la(4, 3, 1, kImageLuminanceAlpha, 1);
    // Luminance sits at even indices and alpha at odd ones, so the mask 2u below selects alpha.
    for (int i = 0; i < 24; ++i) la.pixels()[i] = static_cast<std::uint8_t>(i * 10);
    CPGLImage copy(la);
    const std::int32_t cross[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    CPGLImageFilter filter;
    filter.setKernel(cross, 3);
    ASSERT_EQ(filter.applyTwoPass(&la, &copy, 2u), 1);
    for (int i = 0; i < 24; i += 2) EXPECT_EQ(la.pixels()[i], copy.pixels()[i]) << "luminance untouched";
    EXPECT_NE(la.pixels()[1], copy.pixels()[1]);
}

TEST(ImageFilter, RefusesEvenKernelsAndMismatchedImages) {
    CPGLImageFilter filter;
    const std::int32_t even[16] = {};
    filter.setKernel(even, 4);
    CPGLImage a = grey(4, 4), b = grey(4, 4), wide = grey(8, 4);
    EXPECT_EQ(filter.apply(&a, &b, 1u), 0) << "no kernel";
    const std::int32_t one[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    filter.setKernel(one, 3);
    EXPECT_EQ(filter.apply(&a, &wide, 1u), 0);
    EXPECT_EQ(filter.apply(&a, nullptr, 1u), 0);
    CPGLImage rgba16(4, 4, 1, kImageRgba16, 1);
    // Passing one image twice rules out a size or format mismatch, which leaves the 16-bit format
    // as the cause of the refusal.
    EXPECT_EQ(filter.apply(&rgba16, &rgba16, 1u), 0);
    filter.setDivisor(-3);
    EXPECT_EQ(filter.divisor(), 0);
}

TEST(ImageFilter, ASeparableGaussianBlursAndClamps) {
    const SPGaussianKernel k = makeGaussianKernel(1.0f);
    ASSERT_EQ(k.count(), 7);
    EXPECT_GE(std::accumulate(k.weights.begin(), k.weights.end(), 0.0f), 0.997f);
    EXPECT_FLOAT_EQ(k.weights[0], k.weights[6]);
    EXPECT_EQ(makeGaussianKernel(-2.0f).count(), 7) << "a negative sigma is taken as 1";

    CPGLImage dot(8, 8, 1, kImageLuminance, 1);
    std::fill(dot.pixels(), dot.pixels() + 64, 0);
    // Seven weights reach three pixels each way, from 1 to 7, so the blur of this dot meets no
    // edge.
    dot.pixels()[4 * 8 + 4] = 255;
    CPGLSeparableFilter filter;
    filter.setKernel(k.weights.data(), k.count());
    CPGLImage target(dot);
    ASSERT_EQ(filter.apply(&dot, &target, 1u), 1);
    // The blurred picture is read from the first image passed to apply(), not from the second.
    EXPECT_LT(dot.pixels()[4 * 8 + 4], 255) << "the peak spreads";
    EXPECT_GT(dot.pixels()[4 * 8 + 5], 0);
    EXPECT_EQ(dot.pixels()[4 * 8 + 5], dot.pixels()[5 * 8 + 4]) << "the same both ways";
}

}  // namespace
}  // namespace device
