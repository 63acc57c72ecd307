/*
 * Encodes bytes by their frequency rank and decodes them again, either as a whole stream or one
 * string at a time. Compressing counts the bytes, ranks them, writes the header and then packs a
 * group number and an offset for each byte. Both decoding paths step a bit cursor through one
 * symbol decoder, which depends on the flags and table held in the object. A table must therefore
 * be in place before a single string is decoded, and loading another one changes how later strings
 * are read.
 */
#include "base/codec/sdc.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace base {

namespace {

// Group g has g + 1 offset bits and so covers 2^(g+1) ranks: group 2 covers 6 to 13. Group 5
// covers 62 to 125, which is why compress accepts no more than 126 distinct bytes.
constexpr int kGroupBase[8] = {0, 2, 6, 14, 30, 62, 128, 0};

int groupOfRank(int rank) {
    if (rank < 2) return 0;
    if (rank < 6) return 1;
    if (rank < 14) return 2;
    if (rank < 30) return 3;
    if (rank < 62) return 4;
    if (rank < 128) return 5;
    return 6;
}

// Appends bits most significant first to a zeroed buffer.
class BitWriter {
public:
    BitWriter(std::uint8_t* data, std::size_t capacity, std::size_t startBit)
        : data_(data), capacity_(capacity), bit_(startBit) {}

    bool put(std::uint32_t value, int width) {
        // Checked before any bit is set, so a code that does not fit is not written in part.
        if ((bit_ + width + 7) / 8 > capacity_) return false;
        for (int i = width - 1; i >= 0; --i, ++bit_) {
            // Bits are only ever set, never cleared, so the buffer must be zero from the start bit
            // on.
            if ((value >> i) & 1u) data_[bit_ / 8] |= static_cast<std::uint8_t>(0x80u >> (bit_ % 8));
        }
        return true;
    }
    void alignToByte() { bit_ = (bit_ + 7) / 8 * 8; }
    std::size_t bit() const { return bit_; }

private:
    std::uint8_t* data_;
    std::size_t capacity_;
    std::size_t bit_;
};

}  // namespace

HRESULT CPSDC::compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                        std::uint32_t sourceLength) {
    if (!dest || (!source && sourceLength)) return E_POINTER;
    std::array<std::uint32_t, 256> counts{};
    for (std::uint32_t i = 0; i < sourceLength; ++i) ++counts[source[i]];

    std::array<std::uint8_t, 256> byRank;
    std::iota(byRank.begin(), byRank.end(), 0);
    // Bytes with equal counts stay in ascending order, so the same input always gives the same
    // table. Unused bytes have count 0 and sort behind all used ones, which makes the first `used`
    // entries exactly the table to store.
    std::stable_sort(byRank.begin(), byRank.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
    const int used = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](std::uint32_t c) { return c; }));
    if (used < kMinSymbols || used > kMaxSymbols) return E_INVALIDARG;

    std::array<std::uint8_t, 256> rank{};
    for (int r = 0; r < 256; ++r) rank[byRank[r]] = static_cast<std::uint8_t>(r);

    const std::size_t headerSize = 2 + used + 4;
    if (destLength < headerSize) return E_OUTOFMEMORY;
    // Clears the whole capacity, not just the stream's part, so the source must not overlap the
    // destination. The argument checks come first and leave the buffer untouched when they fail.
    std::memset(dest, 0, destLength);
    dest[0] = kFlagByteAlignedStrings;
    dest[1] = static_cast<std::uint8_t>(used);
    std::memcpy(dest + 2, byRank.data(), used);
    for (int i = 0; i < 4; ++i) dest[2 + used + i] = static_cast<std::uint8_t>(sourceLength >> (8 * i));

    BitWriter out(dest, destLength, headerSize * 8);
    for (std::uint32_t i = 0; i < sourceLength; ++i) {
        const int r = rank[source[i]];
        // Rank 7 falls in group 2 with base 6, so it is written as 010 and then 001, 6 bits in
        // all.
        const int g = groupOfRank(r);
        if (!out.put(static_cast<std::uint32_t>(g), 3) ||
            !out.put(static_cast<std::uint32_t>(r - kGroupBase[g]), g + 1))
            return E_OUTOFMEMORY;
        if (source[i] == 0) out.alignToByte();
    }
    // The length counts the byte the cursor stands in, even when nothing of it is used yet.
    const std::size_t length = out.bit() / 8 + 1;
    if (length > destLength) return E_OUTOFMEMORY;
    // The object takes over the new table only after the stream has fitted, so a failed call keeps
    // the earlier one. After success, strings of this stream can be decoded without loading its
    // header.
    flags_ = kFlagByteAlignedStrings;
    tableLength_ = used;
    std::memcpy(table_.data(), byRank.data(), 256);
    destLength = static_cast<std::uint32_t>(length);
    return S_OK;
}

HRESULT CPSDC::loadTable(std::span<const std::uint8_t> header) {
    if (header.size() < 2) return E_FAIL;
    const int n = header[1];
    if (header.size() < static_cast<std::size_t>(2 + n)) return E_FAIL;
    flags_ = header[0];
    tableLength_ = n;
    table_.fill(0);
    std::memcpy(table_.data(), header.data() + 2, n);
    // The size is returned as a non-negative HRESULT, 7 for a table of 5, so callers test for
    // failure before using it as an offset.
    return n + 2;
}

bool CPSDC::decodeSymbol(std::span<const std::uint8_t> source, std::size_t& bit, std::uint8_t& symbol) const {
    const std::size_t byte = bit / 8;
    std::uint32_t word = 0;
    // Four bytes are enough for a 16-bit window starting at any of the 8 bit positions. Bytes past
    // the end read as zero, and the check on the code's end then rejects codes that relied on
    // them.
    for (std::size_t i = 0; i < 4; ++i) {
        word <<= 8;
        if (byte + i < source.size()) word |= source[byte + i];
    }
    const std::uint32_t w = ((word << (bit % 8)) >> 16) & 0xFFFFu;
    const int g = static_cast<int>(w >> 13);
    // Below the 3 group bits, 13 bits remain, of which the top g + 1 are the offset. For group 2
    // the shift is 10, leaving 3 bits.
    const int offset = static_cast<int>((w & 0x1FFFu) >> (12 - g));
    const std::size_t end = bit + g + 4;
    if (end > source.size() * 8) return false;
    const int r = kGroupBase[g] + offset;
    if (r >= tableLength_) return false;
    symbol = table_[r];
    bit = end;
    // Skips the same padding that compress adds after a 0; otherwise the next symbol would be read
    // from the filler bits.
    if (symbol == 0 && (flags_ & kFlagByteAlignedStrings)) bit = (bit + 7) / 8 * 8;
    return true;
}

HRESULT CPSDC::decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                          std::uint32_t sourceLength) {
    if (!source || (!dest && destLength)) return E_POINTER;
    const std::span<const std::uint8_t> stream(source, sourceLength);
    const HRESULT headerSize = loadTable(stream);
    if (failed(headerSize) || stream.size() < static_cast<std::size_t>(headerSize) + 4) return E_FAIL;
    std::uint32_t symbols = 0;
    for (int i = 3; i >= 0; --i) symbols = (symbols << 8) | stream[headerSize + i];
    // The count is also the return value, so one above INT32_MAX would look like a failure code.
    if (symbols > destLength || symbols > static_cast<std::uint32_t>(INT32_MAX)) return E_FAIL;
    // Codes begin on a whole byte after the header, so alignment counted from here matches the
    // alignment compress used from the start of the buffer.
    const auto codes = stream.subspan(headerSize + 4);
    std::size_t bit = 0;
    for (std::uint32_t i = 0; i < symbols; ++i) {
        if (!decodeSymbol(codes, bit, dest[i])) return E_FAIL;
    }
    destLength = symbols;
    return static_cast<HRESULT>(symbols);
}

HRESULT CPSDC::decodeString(std::uint8_t* dest, std::uint32_t& count, std::span<const std::uint8_t> source) {
    if (!dest) return E_POINTER;
    std::size_t bit = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!decodeSymbol(source, bit, dest[i])) return E_FAIL;
        if (dest[i] == 0 && (flags_ & kFlagByteAlignedStrings)) {
            // The count includes the terminator, so an empty string gives 1. It is updated only on
            // success, although a failed call may already have stored some symbols.
            count = i + 1;
            return S_OK;
        }
    }
    return E_FAIL;
}

}  // namespace base
