#pragma once

// The one bounds-checked window over bytes from outside (map data, records,
// headers). Every read says whether the bytes were there, so damaged input
// ends in a result code instead of a read past the end.

#include "base/result.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace base {

/// The bytes in hand end before the data that a read needs.
static_assert(std::endian::native == std::endian::little, "stored layouts are read in place as little-endian");

inline constexpr HRESULT kErrPastEnd = fromWin32(38);  // "reached the end of the file"

class ByteView {
public:
    constexpr ByteView() = default;
    constexpr ByteView(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}
    ByteView(const void* data, std::size_t size) : ByteView(static_cast<const std::uint8_t*>(data), size) {}
    constexpr ByteView(std::span<const std::uint8_t> bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    constexpr const std::uint8_t* data() const { return m_data; }
    constexpr std::size_t size() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }

    /// True when count bytes lie at offset (without overflow).
    constexpr bool has(std::size_t offset, std::size_t count) const {
        return offset <= m_size && count <= m_size - offset;
    }
    /// The address of the byte at offset when count bytes follow it, else null.
    const std::uint8_t* at(std::size_t offset, std::size_t count = 1) const {
        return has(offset, count) ? m_data + offset : nullptr;
    }
    /// A little-endian number at offset.
    template <class T>
    std::optional<T> read(std::size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        // An empty view may have no address at all; the test says so where the size alone would not.
        if (m_data == nullptr || !has(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, m_data + offset, sizeof(T));
        return value;
    }
    /// The count bytes at offset, or nothing.
    std::optional<ByteView> sub(std::size_t offset, std::size_t count) const {
        if (!has(offset, count)) return std::nullopt;
        return ByteView(m_data + offset, count);
    }
    /// Everything from offset on, or nothing when offset lies past the end.
    std::optional<ByteView> from(std::size_t offset) const {
        if (offset > m_size) return std::nullopt;
        return ByteView(m_data + offset, m_size - offset);
    }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace base
