/*
 * The slower paths of the bit reader: fields that may touch the end of the bytes are gathered byte
 * by byte, and signed fields are built on the unsigned read.
 */
#include "data/bit_reader.h"

#include <bit>

namespace data {

std::uint32_t CPBitReader::readNearEnd(int n) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    const std::uint64_t end = m_position + static_cast<std::uint64_t>(n);
    if (end > std::uint64_t{m_bytes.size()} * 8) m_overrun = true;
    const std::uint64_t first = m_position / 8;
    std::uint64_t word = 0;
    // Five bytes are enough: up to 7 bits before the field and 32 of the field make 39.
    for (std::uint64_t i = 0; i < 5; ++i) {
        const auto byte = m_bytes.read<std::uint8_t>(static_cast<std::size_t>(first + i));
        word |= static_cast<std::uint64_t>(byte.value_or(0)) << (8 * i);
    }
    const std::uint64_t mask = (std::uint64_t{1} << n) - 1;
    const auto value = static_cast<std::uint32_t>((word >> (m_position % 8)) & mask);
    m_position = end;
    return value;
}

std::int32_t CPBitReader::readSigned(int n) {
    if (n <= 0) return 0;
    const std::uint32_t value = read(n);
    if (n >= 32) return static_cast<std::int32_t>(value);
    // For n = 4 the sign is 8: a field of 15 gives (15 ^ 8) - 8 = -1, and 5 gives 13 - 8 = 5.
    const std::uint32_t sign = std::uint32_t{1} << (n - 1);
    return static_cast<std::int32_t>((value ^ sign)) - static_cast<std::int32_t>(sign);
}

int CPBitReader::bitsNeeded(std::uint32_t v) { return v == 0 ? 0 : 32 - std::countl_zero(v); }

}  // namespace data
