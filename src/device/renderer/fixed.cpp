/*
 * Takes square roots in integers by trying result bits from the highest down and keeping those
 * whose square does not exceed the input; fixedSqrt64() hands values below 256.0 to fixedSqrt().
 */
#include "device/renderer/fixed.h"

namespace device {

CPFixed fixedSqrt(CPFixed x) {
    // Starts at 0.5 for inputs below 1.0, else at 128.0. For 2.25 the trials down to 2.0 are too
    // large, 1.0 is kept, and 1.5 squares to exactly 2.25, which ends the search.
    int32_t bit = x.word < 0x10000 ? 0x8000 : 0x800000;
    int32_t root = 0;
    while (bit != 0) {
        const int32_t candidate = root | bit;
        const int32_t square = static_cast<int32_t>((static_cast<int64_t>(candidate) * candidate) >> 16);
        if (square <= x.word) {
            root = candidate;
            if (square == x.word) return CPFixed(candidate);
        }
        bit >>= 1;
    }
    return CPFixed(root);
}

CPFixed fixedSqrt64(int64_t value) {
    const int64_t w = value >> 16;  // the value in 16.16, as a 48-bit number
    if (w < 0x1000000) return fixedSqrt(CPFixed(static_cast<int32_t>(w)));
    int64_t bit = w < (int64_t{1} << 32)   ? (int64_t{1} << 31)
                  : w < (int64_t{1} << 40) ? (int64_t{1} << 39)
                                           : (int64_t{1} << 47);
    int64_t root = 0;
    while (bit != 0) {
        const int64_t candidate = root | bit;
        // The trial square ignores the candidate's low 8 bits; the top tier needs more than 64 bits.
        const __int128 half = candidate >> 8;
        const __int128 square = half * half;
        if (square <= w) {
            root = candidate;
            if (square == w) break;
        }
        bit >>= 1;
    }
    return CPFixed(static_cast<int32_t>(static_cast<uint32_t>(root)));
}

}  // namespace device
