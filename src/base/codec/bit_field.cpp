#include "base/codec/bit_field.h"

#include "base/memory/mapped_block.h"

#include <cstdlib>
#include <new>

namespace base {

const std::uint32_t kBitMasks[33] = {
    0x0u,       0x1u,       0x3u,        0x7u,        0xFu,        0x1Fu,       0x3Fu,     0x7Fu,      0xFFu,
    0x1FFu,     0x3FFu,     0x7FFu,      0xFFFu,      0x1FFFu,     0x3FFFu,     0x7FFFu,   0xFFFFu,    0x1FFFFu,
    0x3FFFFu,   0x7FFFFu,   0xFFFFFu,    0x1FFFFFu,   0x3FFFFFu,   0x7FFFFFu,   0xFFFFFFu, 0x1FFFFFFu, 0x3FFFFFFu,
    0x7FFFFFFu, 0xFFFFFFFu, 0x1FFFFFFFu, 0x3FFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu,
};

namespace {

// Bit lengths of the byte values.
struct ByteLengths {
    std::uint8_t of[256];
    constexpr ByteLengths() : of() {
        for (int v = 1; v < 256; ++v) of[v] = static_cast<std::uint8_t>(of[v / 2] + 1);
    }
};
constexpr ByteLengths kByteLengths;

}  // namespace

int bitsNeeded(std::uint32_t value) {
    if (value >> 24) return 24 + kByteLengths.of[value >> 24];
    if (value >> 16) return 16 + kByteLengths.of[value >> 16];
    if (value >> 8) return 8 + kByteLengths.of[value >> 8];
    return kByteLengths.of[value];
}

void writeBits(std::uint8_t* buffer, std::uint32_t& position, int width, std::uint32_t value) {
    if (width <= 0) return;
    std::uint64_t bits = static_cast<std::uint64_t>(value & kBitMasks[width < 32 ? width : 32]) << (position % 8);
    std::uint8_t* p = buffer + position / 8;
    const int bytes = static_cast<int>((position % 8 + static_cast<std::uint32_t>(width) + 7) / 8);
    for (int i = 0; i < bytes; ++i, bits >>= 8) p[i] |= static_cast<std::uint8_t>(bits);
    position += static_cast<std::uint32_t>(width);
}

HRESULT readBits(ByteView bytes, std::uint32_t position, int width, std::uint32_t& out) {
    if (width < 0 || width > 32) return E_INVALIDARG;
    out = 0;
    if (width == 0) return S_OK;
    const std::size_t first = position / 8;
    const std::size_t count = (position % 8 + static_cast<std::size_t>(width) + 7) / 8;
    const std::uint8_t* p = bytes.at(first, count);
    if (!p) return kErrPastEnd;
    std::uint64_t word = 0;
    for (std::size_t i = count; i-- > 0;) word = (word << 8) | p[i];
    out = static_cast<std::uint32_t>(word >> (position % 8)) & kBitMasks[width];
    return S_OK;
}

CPBitWriter::CPBitWriter(std::int32_t expectedBits) {
    const std::int64_t bytes = (static_cast<std::int64_t>(expectedBits > 0 ? expectedBits : 0) + 7) / 8;
    m_capacity = static_cast<std::int32_t>(bytes < 4 ? 4 : bytes);
    m_buffer = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(m_capacity), 1));
    if (!m_buffer) throw std::bad_alloc();
}

CPBitWriter::~CPBitWriter() { std::free(m_buffer); }

void CPBitWriter::writeGrowing(int width, std::uint32_t value) {
    if (width > 25) {  // split, so one doubling still makes room
        write(16, value & 0xFFFFu);
        write(width - 16, value >> 16);
        return;
    }
    if (width <= 0) return;
    const std::int64_t needed = (static_cast<std::int64_t>(m_bitCount) + width + 7) / 8 + 3;
    if (m_capacity < needed) {
        const std::int32_t grown = m_capacity * 2;
        auto* bigger = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(grown), 1));
        if (!bigger) throw std::bad_alloc();
        std::memcpy(bigger, m_buffer, static_cast<std::size_t>(m_capacity));
        std::free(m_buffer);
        m_buffer = bigger;
        m_capacity = grown;
    }
    std::uint32_t position = static_cast<std::uint32_t>(m_bitCount);
    writeBits(m_buffer, position, width, value);
    m_bitCount = static_cast<std::int32_t>(position);
}

int SPBitFieldWriter::init(std::uint8_t* data, std::int32_t size, std::int32_t width, int writeHeader) {
    buffer = data;
    length = size;
    fieldWidth = width;
    if (length > 0 && buffer) std::memset(buffer, 0, static_cast<std::size_t>(length));
    bitPosition = 0;
    if (writeHeader) {
        if (width < 1 || width > 16 || length < 1 || !buffer) {
            valid = 0;
            return 0;
        }
        writeBits(buffer, bitPosition, 4, static_cast<std::uint32_t>(width - 1));
        headerCounter = 0;
        fieldCounter = 4;
    }
    valid = 1;
    return 1;
}

void* allocBitMatrix(std::uint32_t rows, std::uint32_t bitsPerRow) {
    const std::uint64_t bytes = std::uint64_t{rows} * 4u * getBitMatrixWords(bitsPerRow);
    if (bytes == 0 || bytes > UINT32_MAX) return nullptr;
    return allocMappedBlock(static_cast<std::uint32_t>(bytes));
}

void freeBitMatrix(void* block) { freeMappedBlock(block); }

}  // namespace base
