#pragma once

// A small packed date and time value that can write its date as text.

#include <cstdint>

#include "base/result.h"

namespace base {

// Flags of `CPDateTime::formatDate`.
inline constexpr std::uint32_t kDateWrite = 0x10000;
inline constexpr std::uint32_t kDateSeparatorDot = 0x1;
inline constexpr std::uint32_t kDateSeparatorSpace = 0x2;
inline constexpr std::uint32_t kDateSeparatorDash = 0x4;
inline constexpr std::uint32_t kDateFullYear = 0x100;
inline constexpr std::uint32_t kDateOrderYMD = 0x1000;
inline constexpr std::uint32_t kDateOrderMDY = 0x2000;
inline constexpr std::uint32_t kDateOrderDMY = 0x4000;

class CPDateTime {
public:
    CPDateTime() : year(0), month(0), day(0), hour(0), minute(0), second(0) {}
    virtual ~CPDateTime() = default;

    /// Writes the date in the order and with the separator that the flags
    /// choose, numbers without leading zeros, cut to size - 1 units. E_FAIL
    /// for a null buffer or when the date, separator or order flag is missing.
    [[nodiscard]] HRESULT formatDate(char16_t* buffer, std::int32_t size, std::uint32_t flags) const;

    std::int32_t year : 12;  // -2048 to 2047
    std::uint8_t month : 4;
    std::uint8_t day : 5;
    std::uint8_t hour : 5;
    std::uint8_t minute : 6;
    std::uint8_t second : 6;
};

}  // namespace base
