#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace kernel {

/// x * x + y * y in single precision.
inline float squaredLength(float x, float y) { return x * x + y * y; }

/// The mantissa corrections of `fastSqrt`: entry i holds the bits of the root of the centre of its bin minus the
/// halved exponent part. The index is the lowest exponent bit and the top seven mantissa bits of the argument.
const std::array<std::uint32_t, 256>& fastSqrtTable();

/// Approximate square root of a positive normal float, within about 0.2 % of the true root: the exponent is halved
/// and the mantissa looked up in a table of 256 bins. Every single-precision length of the geometry uses it, so its
/// results are part of what stored and drawn lengths look like. Zero, negative and non-normal values are outside its
/// use.
inline float fastSqrt(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t root = ((bits >> 1) & 0x3F800000u) + fastSqrtTable()[(bits >> 16) & 0xFFu];
    return std::bit_cast<float>(root);
}

}  // namespace kernel
