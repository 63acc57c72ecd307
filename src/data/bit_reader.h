#pragma once

// Bit fields of packed map records. A field of n bits at bit position p is
// taken from the little-endian word at byte p / 8, shifted right by p mod 8
// and masked with 2^n - 1. Reads stay inside the bytes given: bits past the
// end read as 0 and mark the reader as overrun, so that a damaged record is
// noticed instead of read beyond.

#include "base/codec/byte_view.h"

#include <cstdint>
#include <cstring>

namespace data {

class CPBitReader {
public:
    CPBitReader() = default;
    explicit CPBitReader(base::ByteView bytes, std::uint64_t position = 0) : m_bytes(bytes), m_position(position) {}

    /// The n-bit unsigned field (n up to 32) at the position; advances it.
    std::uint32_t read(int n) {
        // Away from the end a field and the bits before it lie in one 8-byte load.
        const std::uint64_t first = m_position / 8;
        if (n <= 0 || n > 32 || first + 8 > m_bytes.size()) return readNearEnd(n);
        std::uint64_t word = 0;
        std::memcpy(&word, m_bytes.data() + first, sizeof word);
        const auto value = static_cast<std::uint32_t>((word >> (m_position % 8)) & ((std::uint64_t{1} << n) - 1));
        m_position += static_cast<std::uint64_t>(n);
        return value;
    }
    /// The field sign-extended from its top bit.
    std::int32_t readSigned(int n);
    void setPosition(std::uint64_t position) { m_position = position; }
    std::uint64_t getPosition() const { return m_position; }
    /// True once a read reached past the bytes.
    bool overrun() const { return m_overrun; }

    /// The number of significant bits of v (0 for 0).
    static int bitsNeeded(std::uint32_t v);

private:
    std::uint32_t readNearEnd(int n);

    base::ByteView m_bytes;
    std::uint64_t m_position = 0;
    bool m_overrun = false;
};

}  // namespace data
