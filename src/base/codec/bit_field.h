#pragma once

// Bit fields of the map data files. A field of width w at bit position p
// holds bits p to p + w - 1 counted from bit 0 of byte 0 upward (least
// significant bit first, bytes in increasing order). The raw forms read the
// little-endian 32-bit word at byte p / 8, so their buffers need 3 spare bytes
// after the last field byte; the checked forms over a `ByteView` touch only
// the bytes a field covers and report a field past the end.

#include "base/codec/byte_view.h"
#include "base/result.h"

#include <cstdint>
#include <cstring>

namespace base {

/// mask(w) = 2^w - 1 for w from 0 to 32.
extern const std::uint32_t kBitMasks[33];

/// The number of significant bits: 0 for 0, else the highest set bit + 1.
int bitsNeeded(std::uint32_t value);

/// The field of the given width (0 to 32) at the bit position. Widths above
/// 25 are read in two steps, so the 3 spare bytes still suffice.
inline std::uint32_t readBits(const std::uint8_t* buffer, std::uint32_t position, int width) {
    if (width > 25) {
        const std::uint32_t low = readBits(buffer, position, 16);
        return low | (readBits(buffer, position + 16, width - 16) << 16);
    }
    std::uint32_t word;
    std::memcpy(&word, buffer + position / 8, 4);
    return (word >> (position % 8)) & kBitMasks[width];
}

/// `readBits`, then the position moves past the field.
inline std::uint32_t readBitsAdvance(const std::uint8_t* buffer, std::uint32_t& position, int width) {
    const std::uint32_t value = readBits(buffer, position, width);
    position += static_cast<std::uint32_t>(width);
    return value;
}

/// ORs the value, cut to the width, into the field at the position, whose
/// bits must be zero, and moves the position past it. Only the bytes that the
/// field covers are touched.
void writeBits(std::uint8_t* buffer, std::uint32_t& position, int width, std::uint32_t value);

/// The checked read: kErrPastEnd when the field runs past the bytes,
/// E_INVALIDARG for a width outside 0 to 32.
[[nodiscard]] HRESULT readBits(ByteView bytes, std::uint32_t position, int width, std::uint32_t& out);

/// Reads consecutive fields from a view, starting at bit 0.
class SPBitReader {
public:
    explicit SPBitReader(ByteView bytes, std::uint32_t position = 0) : m_bytes(bytes), m_position(position) {}
    /// The next field; on failure the position stays where it was.
    [[nodiscard]] HRESULT read(int width, std::uint32_t& out) {
        const HRESULT hr = readBits(m_bytes, m_position, width, out);
        if (succeeded(hr)) m_position += static_cast<std::uint32_t>(width);
        return hr;
    }
    std::uint32_t getPosition() const { return m_position; }
    void setPosition(std::uint32_t position) { m_position = position; }

private:
    ByteView m_bytes;
    std::uint32_t m_position;
};

/// A growable, zero-filled bit string written field after field.
class CPBitWriter {
public:
    /// Room for the expected number of bits, at least 4 bytes.
    explicit CPBitWriter(std::int32_t expectedBits);
    virtual ~CPBitWriter();
    CPBitWriter(const CPBitWriter&) = delete;
    CPBitWriter& operator=(const CPBitWriter&) = delete;

    /// Appends a field; the buffer doubles when the field would not fit
    /// with 3 spare bytes.
    void write(int width, std::uint32_t value) {
        // A field of up to 25 bits that fits ORs one little-endian word at its first byte, as `readBits` reads it.
        if (width > 0 && width <= 25 &&
            static_cast<std::int64_t>(m_capacity) >= (std::int64_t{m_bitCount} + width + 7) / 8 + 3) {
            const auto position = static_cast<std::uint32_t>(m_bitCount);
            std::uint32_t word;
            std::memcpy(&word, m_buffer + position / 8, 4);
            word |= (value & kBitMasks[width]) << (position % 8);
            std::memcpy(m_buffer + position / 8, &word, 4);
            m_bitCount += width;
            return;
        }
        writeGrowing(width, value);
    }
    std::int32_t getBitCount() const { return m_bitCount; }
    /// The bytes; the bit string takes (bit count + 7) / 8 of them.
    const std::uint8_t* getBuffer() const { return m_buffer; }
    std::int32_t getCapacity() const { return m_capacity; }

private:
    void writeGrowing(int width, std::uint32_t value);

    std::int32_t m_capacity;
    std::uint8_t* m_buffer;
    std::int32_t m_bitCount = 0;
};

/// A field writer over a buffer that the caller owns, whose records start
/// with a 4-bit header holding the field width minus 1.
struct SPBitFieldWriter {
    std::uint8_t* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t headerCounter = 0;
    std::int32_t fieldCounter = 0;
    std::uint32_t bitPosition = 0;
    std::int32_t fieldWidth = 0;
    std::int32_t valid = 0;

    /// Zero-fills the buffer; with the header flag writes the width header
    /// (widths 1 to 16 only: otherwise returns 0 and stays invalid). Returns 1
    /// on success.
    int init(std::uint8_t* buffer, std::int32_t length, std::int32_t fieldWidth, int writeHeader);
};

/// Words of 32 bits needed for n bits.
inline std::uint32_t getBitMatrixWords(std::uint32_t bits) { return bits / 32 + (bits % 32 ? 1 : 0); }

/// A zeroed block of rows * 4 * getBitMatrixWords(bits) bytes from the mapped
/// blocks, or null (nothing to hold, too large, or the mapping failed).
void* allocBitMatrix(std::uint32_t rows, std::uint32_t bitsPerRow);
void freeBitMatrix(void* block);

}  // namespace base
