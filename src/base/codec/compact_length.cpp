#include "base/codec/compact_length.h"

namespace base {

namespace {

constexpr std::uint32_t kStep[8] = {1, 2, 5, 10, 20, 50, 100, 500};
constexpr std::uint32_t kBase[8] = {0, 256, 770, 2050, 4620, 9750, 22600, 48500};

constexpr std::uint32_t largest(int c) { return kBase[c] + 255 * kStep[c]; }

}  // namespace

std::uint32_t decodeCompactLength(std::uint8_t mantissa, std::uint8_t scaleClass) {
    const int c = scaleClass & 7;
    return mantissa * kStep[c] + kBase[c];
}

void encodeCompactLength(std::int32_t length, std::uint8_t& mantissa, std::uint8_t& scaleClass) {
    const std::uint32_t v = length > 0 ? static_cast<std::uint32_t>(length) : 0;
    int i = 0;
    while (i < 8 && largest(i) < v) ++i;
    if (i == 8) {
        mantissa = 255;
        scaleClass = 7;
        return;
    }
    if (v < kBase[i]) {  // in the gap before class i
        const std::uint32_t midpoint = (kBase[i] + largest(i - 1)) / 2;
        if (v < midpoint) {
            mantissa = 255;
            scaleClass = static_cast<std::uint8_t>(i - 1);
        } else {
            mantissa = 0;
            scaleClass = static_cast<std::uint8_t>(i);
        }
        return;
    }
    mantissa = static_cast<std::uint8_t>((v - kBase[i] + kStep[i] / 2) / kStep[i]);
    scaleClass = static_cast<std::uint8_t>(i);
}

const SPCountryInfo kCountryTable[51] = {
    {"ALB", 26, 1}, {"AND", 10, 1}, {"ARM", 44, 4}, {"AUT", 7, 1},  {"AZE", 45, 4}, {"BEL", 14, 1}, {"BGR", 29, 2},
    {"BIH", 28, 1}, {"BLR", 27, 2}, {"CHE", 13, 1}, {"CZE", 2, 1},  {"DEU", 3, 1},  {"DNK", 16, 1}, {"ESP", 9, 1},
    {"EST", 31, 2}, {"FIN", 20, 2}, {"FRA", 6, 1},  {"GBR", 5, 0},  {"GEO", 46, 4}, {"GIB", 24, 1}, {"GRC", 32, 2},
    {"HRV", 30, 1}, {"HUN", 42, 1}, {"IRL", 21, 0}, {"ISL", 33, 0}, {"ITA", 18, 1}, {"KAZ", 47, 5}, {"LIE", 23, 1},
    {"LTU", 4, 2},  {"LUX", 15, 1}, {"LVA", 43, 2}, {"MCO", 25, 1}, {"MDA", 36, 2}, {"MKD", 35, 1}, {"MNE", 50, 1},
    {"NLD", 8, 1},  {"NOR", 17, 1}, {"POL", 1, 1},  {"PRT", 11, 0}, {"ROU", 37, 2}, {"RUS", 48, 3}, {"SMR", 19, 1},
    {"SRB", 49, 1}, {"SVK", 38, 1}, {"SVN", 39, 1}, {"SWE", 12, 1}, {"TUR", 40, 2}, {"UKR", 41, 2}, {"MLT", 51, 1},
    {"VAT", 22, 1}, {"", 0, 0},
};

float getCountryUtcOffset(std::uint8_t number) {
    for (const SPCountryInfo& row : kCountryTable)
        if (row.number == number) return row.utcOffset;
    return 0;
}

}  // namespace base
