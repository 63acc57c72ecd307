#pragma once

// Building records byte by byte. Stored layouts are little-endian, as the
// host is, so a value's bytes go out as they lie in memory.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace manager {

/// Appends all bytes of a value.
template <class T>
void append(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

/// Writes all bytes of a value over those at `at`, which must already exist.
template <class T>
void put(std::vector<std::uint8_t>& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof(T));
}

/// Reads the value whose bytes stand at `at`.
template <class T>
T get(const std::vector<std::uint8_t>& in, std::size_t at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof(T));
    return value;
}

/// Appends the low `count` bytes of a value, least significant first.
inline void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

/// Appends the low three bytes of a value (a reference or a text offset).
inline void append24(std::vector<std::uint8_t>& out, std::uint32_t value) { appendLittleEndian(out, value, 3); }

/// Appends a value seven bits a byte, least significant first, the top bit set on every byte but the last.
inline void appendVarUInt(std::vector<std::uint8_t>& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace manager
