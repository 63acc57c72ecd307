/*
 * Bounds-checked readers that turn the bytes of feature records into offsets, integers and points.
 * The free functions are stateless: each takes a view and a position, and most turn a failed read
 * into 0 or an empty view. The point reader does keep state between calls: `init` binds it to a
 * stream, `start` rewinds it and sets the base, then `next` yields one point per call. The end of
 * the file reports an object's region to the region registry and supplies the single lock that
 * decoding on first use shares.
 */
#include "features/record_decoders.h"

#include "data/kvdf_cache.h"
#include "data/region_usage.h"

#include <bit>

namespace features {

using base::ByteView;
using base::kErrPastEnd;
using base::S_OK;

namespace {

// Zero is tested before the addition because `at + 0` would give a view of the offset field
// itself. An offset of 5 stored at byte 11 leads to byte 16.
ByteView targetAt(ByteView bytes, std::size_t at, std::uint32_t offset) {
    if (offset == 0) return ByteView();
    return bytes.from(at + offset).value_or(ByteView());
}

}  // namespace

ByteView SPRelPtr16::get(ByteView bytes, std::size_t at) {
    return targetAt(bytes, at, bytes.read<std::uint16_t>(at).value_or(0));
}

bool SPRelPtr16::isNull(ByteView bytes, std::size_t at) { return bytes.read<std::uint16_t>(at).value_or(0) == 0; }

ByteView SPRelPtr8::get(ByteView bytes, std::size_t at) {
    return targetAt(bytes, at, bytes.read<std::uint8_t>(at).value_or(0));
}

bool SPRelPtr8::isNull(ByteView bytes, std::size_t at) { return bytes.read<std::uint8_t>(at).value_or(0) == 0; }

// A length above 4 would shift a 32-bit value by 32 or more, which is undefined, so callers must
// stay within 4. Bytes 34 12 (hex) with length 2 give 0x1234.
std::uint32_t readUIntOfLength(ByteView bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int j = 0; j < length; ++j) value |= std::uint32_t{bytes.read<std::uint8_t>(at + j).value_or(0)} << (8 * j);
    return value;
}

bool readUIntsOfLengths(ByteView record, std::size_t& at, std::span<const int> lengths,
                        std::span<std::uint32_t* const> values) {
    for (std::size_t i = 0; i < lengths.size() && i < values.size(); ++i) {
        std::uint32_t value = 0;
        for (int b = 0; b < lengths[i]; ++b) {
            // `at` moves even when the read fails, so after a false return it is no longer the
            // start of a valid field. A length of 0 reads nothing and stores 0.
            const auto byte = record.read<std::uint8_t>(at++);
            if (!byte) return false;
            value |= static_cast<std::uint32_t>(*byte) << (8 * b);
        }
        *values[i] = value;
    }
    return true;
}

std::uint32_t readUInt24(ByteView bytes, std::size_t at) {
    const auto low = bytes.read<std::uint16_t>(at);
    const auto high = bytes.read<std::uint8_t>(at + 2);
    if (!low || !high) return 0;
    return *low | (static_cast<std::uint32_t>(*high) << 16);
}

std::uint32_t getOptionalField24(ByteView block, int index) {
    if (index < 0 || index > 7) return 0;
    const unsigned presence = block.read<std::uint8_t>(0).value_or(0);
    if ((presence & (1u << index)) == 0) return 0;
    // Absent fields take no space, so the position depends on the present fields below this one.
    // With presence 0b1101 and index 3, bits 0 and 2 count, giving 2 and a value at byte 7.
    const int before = std::popcount(presence & ((1u << index) - 1));
    return readUInt24(block, 1 + 3 * static_cast<std::size_t>(before));
}

int readVarUInt(ByteView bytes, std::uint32_t& value) {
    std::uint64_t sum = 0;
    value = 0;
    // Five groups carry 35 bits, hence the 64-bit sum and the range test before narrowing. Bytes
    // AC 02 (hex) give 44 + 256 = 300 and a return of 2.
    for (std::size_t i = 0; i < 5; ++i) {
        const auto byte = bytes.read<std::uint8_t>(i);
        if (!byte) return 0;
        sum |= static_cast<std::uint64_t>(*byte & 0x7F) << (7 * i);
        if ((*byte & 0x80) == 0) {
            if (sum > 0xFFFFFFFFu) return 0;
            value = static_cast<std::uint32_t>(sum);
            return static_cast<int>(i + 1);
        }
    }
    return 0;
}

std::uint32_t SPDeltaPointReader::streamSize(std::uint32_t count, std::uint8_t header) {
    const std::uint64_t lo = header & 0x0F;
    const std::uint64_t hi = header >> 4;
    // The 9 is the header byte plus the mode bit; each point takes two sign bits and widths lo + 1
    // and hi + 1. Three points with header 0x21 need 9 + 3 * 7 = 30 bits, rounded up to 4 bytes.
    return static_cast<std::uint32_t>((9 + static_cast<std::uint64_t>(count) * (lo + hi + 4) + 7) / 8);
}

std::uint32_t SPDeltaPointReader::streamSize() const {
    return streamSize(m_count, m_stream.read<std::uint8_t>(0).value_or(0));
}

HRESULT SPDeltaPointReader::init(std::uint32_t count, ByteView stream, std::uint32_t /*length*/, bool absolute) {
    m_count = count;
    m_read = 0;
    m_stream = stream;
    m_absolute = absolute;
    if (!stream.has(0, 1)) return kErrPastEnd;
    // The bit reader begins after the header byte, so its position 0 is the mode bit that `start`
    // reads.
    m_bits = base::SPBitReader(stream.from(1).value_or(ByteView()));
    return S_OK;
}

HRESULT SPDeltaPointReader::start(std::int32_t baseX, std::int32_t baseY) {
    m_baseX = m_previousX = baseX;
    m_baseY = m_previousY = baseY;
    m_read = 0;
    m_bits.setPosition(0);
    std::uint32_t mode = 0;
    const HRESULT hr = m_bits.read(1, mode);
    if (base::failed(hr)) return hr;
    m_absolute = mode != 0;
    return S_OK;
}

HRESULT SPDeltaPointReader::next(std::int32_t& x, std::int32_t& y) {
    // The count has to end the reading, since padding bits in the last byte could otherwise pass
    // for another point.
    if (m_read >= m_count) return kErrPastEnd;
    const std::uint8_t header = m_stream.read<std::uint8_t>(0).value_or(0);
    const int widths[2] = {(header & 0x0F) + 1, (header >> 4) + 1};
    std::int64_t delta[2];
    for (int axis = 0; axis < 2; ++axis) {
        std::uint32_t sign = 0;
        std::uint32_t magnitude = 0;
        HRESULT hr = m_bits.read(1, sign);
        if (base::succeeded(hr)) hr = m_bits.read(widths[axis], magnitude);
        // A failure here leaves `x`, `y`, the read count and the previous point unchanged.
        if (base::failed(hr)) return hr;
        delta[axis] = sign ? static_cast<std::int64_t>(magnitude) : -static_cast<std::int64_t>(magnitude);
    }
    ++m_read;
    // Map coordinates are 32-bit; a damaged stream wraps instead of overflowing.
    if (m_absolute) {
        x = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_baseX + delta[0]));
        y = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_baseY + delta[1]));
    } else {
        // With base 100 and deltas +5 and -2, this chained branch gives 105 and 103, the absolute
        // one 105 and 98.
        x = m_previousX = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_previousX + delta[0]));
        y = m_previousY = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_previousY + delta[1]));
    }
    return S_OK;
}

void registerCachedRegionOfId(data::IDObject_t id) {
    // The region bits of an id depend on the revision of the file that holds it.
    const data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(id);
    const int region =
        cache != nullptr ? static_cast<int>(cache->getLayout().ids.regionOf(id)) : static_cast<int>(id >> 17);
    data::registerCachedRegion(data::fileIndexOf(id), region);
}

base::CPCriticalSection& CPK3DecodeLock::section() {
    // The section is never deleted, so it stays usable by objects destroyed during program exit;
    // initialization of the local static is thread-safe.
    static base::CPCriticalSection* const lock = new base::CPCriticalSection();
    return *lock;
}

CPK3DecodeLock::CPK3DecodeLock() : m_guard(&section(), 1) {}

CPK3DecodeLock::~CPK3DecodeLock() = default;

}  // namespace features
