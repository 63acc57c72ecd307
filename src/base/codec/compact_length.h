#pragma once

// The compact length code: a non-negative length in 11 bits, a mantissa byte
// m and a 3-bit class c, value = m * step(c) + base(c). Exact below 256, with
// growing steps above; the road graph stores its link lengths this way. Also
// the country table with the standard-time offsets.

#include <cstdint>

namespace base {

/// m * step(c) + base(c); only the low 3 bits of the class count.
std::uint32_t decodeCompactLength(std::uint8_t mantissa, std::uint8_t scaleClass);

/// The code whose value is nearest to the length. Lengths above 176000 give
/// the largest code; a negative length is taken as 0.
void encodeCompactLength(std::int32_t length, std::uint8_t& mantissa, std::uint8_t& scaleClass);

struct SPCountryInfo {
    char code[4];         // ISO 3166-1 alpha-3, empty for the closing row
    std::uint8_t number;  // the system's country number, 1 to 51
    float utcOffset;      // standard time minus UTC, hours
};

/// 50 countries and the empty closing row.
extern const SPCountryInfo kCountryTable[51];

/// The standard-time offset of the country; 0 for a number without a row.
float getCountryUtcOffset(std::uint8_t number);

}  // namespace base
