#include "kernel/config/fast_sqrt.h"

#include <cmath>

namespace kernel {

namespace {

std::array<std::uint32_t, 256> buildTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // An even stored exponent is an odd power of two, so the first half of the table covers [2, 4).
        const int exponent = i < 128 ? 1 : 0;
        const double centre = std::ldexp(1.0 + ((i & 127u) + 0.5) / 128.0, exponent);
        const auto m = static_cast<float>(centre);
        const auto rootBits = std::bit_cast<std::uint32_t>(static_cast<float>(std::sqrt(centre)));
        table[i] = rootBits - ((std::bit_cast<std::uint32_t>(m) >> 1) & 0x3F800000u);
    }
    return table;
}

}  // namespace

const std::array<std::uint32_t, 256>& fastSqrtTable() {
    static const std::array<std::uint32_t, 256> table = buildTable();
    return table;
}

}  // namespace kernel
