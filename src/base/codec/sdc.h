#pragma once

// The kernel's static prefix code for string tables. A stream is a header
// (flags, table length n, n byte values in rank order, most frequent first),
// a 32-bit little-endian symbol count and the codes, packed most significant
// bit first. A byte's code is its rank r split into a group g (3 bits) and the
// offset r - base(g) in g + 1 bits; the group bases are 0, 2, 6, 14, 30, 62
// and 128. With flag bit 0 every code of the byte 0 is followed by padding to
// the next byte, so each zero-terminated string starts on a byte and can be
// decoded from its byte offset alone.

#include <array>
#include <cstdint>
#include <span>

#include "base/codec/compress.h"

namespace base {

class CPSDC : public CPCompress {
public:
    /// Flag bit 0: strings are zero-terminated and start on a byte boundary.
    static constexpr std::uint8_t kFlagByteAlignedStrings = 0x01;
    /// The code reaches ranks 0 to 125 only, and the table length is one byte.
    static constexpr int kMinSymbols = 2;
    static constexpr int kMaxSymbols = 126;

    int getKind() const override { return kCompressSDC; }

    /// Encodes the source with flag bit 0 set. Sources with fewer than 2 or
    /// more than 126 distinct byte values cannot be coded and give
    /// E_INVALIDARG; a capacity too small for the stream gives E_OUTOFMEMORY.
    [[nodiscard]] HRESULT compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                   std::uint32_t sourceLength) override;
    /// Decodes a whole stream; the result is the number of symbols decoded
    /// (also left in destLength). A damaged stream, or one holding more symbols
    /// than the capacity, gives E_FAIL.
    [[nodiscard]] HRESULT decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                     std::uint32_t sourceLength) override;

    /// Takes flags, table length and table from a header; returns the header's
    /// size (n + 2), or E_FAIL when the header is cut short.
    [[nodiscard]] HRESULT loadTable(std::span<const std::uint8_t> header);
    /// Decodes one string from the first bit of `source` up to and including
    /// its terminating 0 (without flag bit 0 a 0 does not end it). `count` holds the capacity on entry and the symbols
    /// stored on return; a string that does not end within the capacity or the
    /// source gives E_FAIL, and nothing is written beyond the capacity.
    [[nodiscard]] HRESULT decodeString(std::uint8_t* dest, std::uint32_t& count, std::span<const std::uint8_t> source);

    std::uint8_t getFlags() const { return flags_; }
    int getTableLength() const { return tableLength_; }

private:
    // Reads one symbol at the bit cursor; false when the code runs past the
    // source or names a rank outside the table.
    bool decodeSymbol(std::span<const std::uint8_t> source, std::size_t& bit, std::uint8_t& symbol) const;

    std::uint8_t flags_ = 0;
    int tableLength_ = 0;
    std::array<std::uint8_t, 256> table_{};
};

}  // namespace base
