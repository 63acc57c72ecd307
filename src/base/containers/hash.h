#pragma once

// The one-at-a-time byte hash in its two forms: bytes taken as unsigned
// values, and bytes taken as signed values (sign extended), as the key kinds
// of the hash maps and sets require.

#include <cstddef>
#include <cstdint>

namespace base {

/// The one-at-a-time hash over bytes taken as unsigned values.
inline std::uint32_t hashOneAtATime(const void* bytes, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        h += p[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

/// The one-at-a-time hash with each byte taken as a signed value (bytes 0x80
/// to 0xFF add -128 to -1), as the object-reference and traffic keys use it.
inline std::uint32_t hashOneAtATimeSigned(const void* bytes, std::size_t length) {
    const auto* p = static_cast<const std::int8_t*>(bytes);
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        h += static_cast<std::uint32_t>(static_cast<std::int32_t>(p[i]));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

}  // namespace base
