#pragma once

// 16.16 fixed-point scalars of the renderer. The GL entry points that end in x take exactly this format, and the
// device's floating point is emulated in software, so vertex, vector and matrix arithmetic stays in integers.
//
// Arithmetic rules, relied on bit for bit by everything built on it:
// - sums and differences wrap modulo 2^32;
// - a product is the 64-bit product shifted right arithmetically by 16 (rounds toward minus infinity), low 32 bits
//   kept, never saturated;
// - a quotient is (dividend << 16) / divisor in 64 bits, truncated toward zero, low 32 bits kept. The divisor must
//   not be zero: callers test it first.

#include <cstdint>

namespace device {

#pragma pack(push, 1)

/// A 16.16 fixed-point number: the value is `word` / 65536. Range -32768.0 to 32767.99998, step 1/65536.
struct CPFixed {
    int32_t word;

    /// Leaves the word unset, like a plain integer.
    CPFixed() = default;
    /// Takes the raw word (0x10000 is 1.0).
    constexpr explicit CPFixed(int32_t rawWord) : word(rawWord) {}

    constexpr CPFixed& operator*=(CPFixed other) {
        word = static_cast<int32_t>((static_cast<int64_t>(word) * other.word) >> 16);
        return *this;
    }
    constexpr CPFixed operator*(CPFixed other) const { return CPFixed(*this) *= other; }
    constexpr CPFixed& operator/=(CPFixed other) {
        word = static_cast<int32_t>((static_cast<int64_t>(word) * 65536) / other.word);
        return *this;
    }
    constexpr CPFixed operator/(CPFixed other) const { return CPFixed(*this) /= other; }
    constexpr CPFixed& operator+=(CPFixed other) {
        word = static_cast<int32_t>(static_cast<uint32_t>(word) + static_cast<uint32_t>(other.word));
        return *this;
    }
    constexpr CPFixed operator+(CPFixed other) const { return CPFixed(*this) += other; }
    constexpr CPFixed& operator-=(CPFixed other) {
        word = static_cast<int32_t>(static_cast<uint32_t>(word) - static_cast<uint32_t>(other.word));
        return *this;
    }
    constexpr CPFixed operator-(CPFixed other) const { return CPFixed(*this) -= other; }
    constexpr CPFixed operator-() const { return CPFixed(static_cast<int32_t>(0u - static_cast<uint32_t>(word))); }

    constexpr bool operator==(CPFixed other) const { return word == other.word; }
    constexpr bool operator!=(CPFixed other) const { return word != other.word; }
    constexpr bool operator<(CPFixed other) const { return word < other.word; }
    constexpr bool operator<=(CPFixed other) const { return word <= other.word; }
    constexpr bool operator>(CPFixed other) const { return word > other.word; }
    constexpr bool operator>=(CPFixed other) const { return word >= other.word; }
};

#pragma pack(pop)

static_assert(sizeof(CPFixed) == 4 && alignof(CPFixed) == 1);

inline constexpr CPFixed FIXED_ZERO{0};
/// The near-zero threshold, 6/65536.
inline constexpr CPFixed FIXED_EPSILON{6};
inline constexpr CPFixed FIXED_HALF{0x8000};
inline constexpr CPFixed FIXED_ONE{0x10000};
inline constexpr CPFixed FIXED_TWO{0x20000};
inline constexpr CPFixed FIXED_THREE{0x30000};
/// The angles are truncated, not rounded: pi/2 is 1.5707855.
inline constexpr CPFixed FIXED_HALF_PI{102943};
inline constexpr CPFixed FIXED_PI{205887};
inline constexpr CPFixed FIXED_TWO_PI{411774};

/// n * 65536; wraps outside -32768 .. 32767.
constexpr CPFixed fixedFromInt(int32_t n) { return CPFixed(static_cast<int32_t>(static_cast<uint32_t>(n) << 16)); }

/// The single-precision product f * 65536 truncated toward zero; values outside the range saturate.
inline CPFixed fixedFromFloat(float f) {
    const float scaled = f * 65536.0f;
    if (!(scaled > -2147483648.0f)) return CPFixed(scaled != scaled ? 0 : INT32_MIN);
    if (scaled >= 2147483648.0f) return CPFixed(INT32_MAX);
    return CPFixed(static_cast<int32_t>(scaled));
}

/// The word in single precision times 2^-16.
inline float fixedToFloat(CPFixed x) { return static_cast<float>(x.word) * 1.52587890625e-05f; }
inline double fixedToDouble(CPFixed x) { return static_cast<double>(fixedToFloat(x)); }

/// The magnitude; the most negative word stays itself.
constexpr CPFixed fixedAbs(CPFixed x) { return x.word < 0 ? -x : x; }

/// -FIXED_EPSILON <= x <= FIXED_EPSILON.
constexpr bool fixedIsNearlyZero(CPFixed x) { return x.word >= -FIXED_EPSILON.word && x.word <= FIXED_EPSILON.word; }

/// Degrees to radians by the fixed product with 1143 (pi/180 truncated): 180 degrees give 205740.
constexpr CPFixed fixedDegToRad(CPFixed degrees) { return degrees * CPFixed(1143); }

/// The full 64-bit product of the words, a 32.32 value.
constexpr int64_t fixedMulWide(CPFixed a, CPFixed b) { return static_cast<int64_t>(a.word) * b.word; }

/// Square root by bit trial, for 0 <= x < 16384.0: the first trial value whose truncated square equals x, else the
/// largest one whose square stays below it. The root of 0 is 128 words (1/512); a negative x gives 0.
CPFixed fixedSqrt(CPFixed x);

/// Square root of a 32.32 value (a sum of wide products). An inexact root of 16.0 or more ends with its low 8 bits
/// set; roots of 32768.0 or more keep only their low 32 bits.
CPFixed fixedSqrt64(int64_t value);

}  // namespace device
