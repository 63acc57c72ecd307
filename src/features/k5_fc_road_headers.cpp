// The element headers of a stored road and the point ranges of its elements: read once, on first use, from
// the fields of its record.

#include "features/k5_fc_road.h"

#include "data/bit_reader.h"
#include "features/record_decoders.h"

#include <algorithm>
#include <vector>

namespace features {

using base::ByteView;
using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;

namespace {

/// Element numbers and point indexes are 16-bit.
constexpr std::size_t kMostElements = 0x7FFF;

/// The part byte that a parts header's bits 5-7 stand for; 0 when the bytes are stored.
std::uint8_t impliedPartByte(int code) {
    switch (code) {
    case 1:
        return 0x0A;
    case 2:
        return 0x08;
    case 3:
        return 0x0C;
    default:
        return 0x00;
    }
}

}  // namespace

// Header decoding.

namespace {

/// Reads the element headers of a record in order, carrying the unit, name
/// and route numbers over to the elements that inherit them. Nothing is
/// read outside the record's bytes; what lies beyond reads as 0.
class SPElementReader {
public:
    SPElementReader(ByteView bytes, int unitLength)
        : m_bytes(bytes), m_data(bytes.data()), m_size(bytes.size()), m_unitLength(unitLength) {}

    bool atEnd() const { return m_at + 3 > m_bytes.size(); }
    std::size_t position() const { return std::min(m_at, m_bytes.size()); }

    /// Reads the next element into `e`, a fresh one; `parts` counts the parts of the elements before it.
    void next(int& parts, SPFCRoadElement& e) {
        e.header0 = byte();
        e.header1 = byte();
        e.header2 = byte();
        readValues(e);
        if (((e.header2 >> 3) & 3) != 1) readParts(e, parts);
        if (e.header2 & 0x20) skipAddresses(e);
    }

private:
    // The reads below run on the record's bytes directly: every one is checked against the size taken
    // once, and a byte past the end reads as 0, as `readUIntOfLength` reads it.
    std::uint8_t byte() {
        const std::size_t at = m_at++;
        return at < m_size ? m_data[at] : 0;
    }
    std::uint32_t value(int length) {
        std::uint32_t v = 0;
        for (int j = 0; j < length; ++j, ++m_at) {
            if (m_at < m_size) v |= std::uint32_t{m_data[m_at]} << (8 * j);
        }
        return v;
    }

    void readValues(SPFCRoadElement& e) {
        const int h1 = e.header1;
        e.valueA = value(h1 & 3);
        e.valueB = value((h1 >> 2) & 3);
        if ((e.header0 & 0x10) == 0) m_unit = value(m_unitLength);
        if (!e.inheritsName()) m_name = value((h1 >> 4) & 3);
        if (!e.inheritsNumbers()) {
            const int count = (e.header0 >> 5) & 3, length = (h1 >> 6) & 3;
            std::fill(std::begin(m_numbers), std::end(m_numbers), 0u);
            for (int k = 0; k < count; ++k) m_numbers[k] = value(length);
        }
        e.unitRef = m_unit;
        e.nameRef = m_name;
        std::copy(std::begin(m_numbers), std::end(m_numbers), e.numberRefs);
    }

    void readParts(SPFCRoadElement& e, int& parts) {
        const int header = byte();
        const int count = (header & 15) + 1, code = header >> 5;
        for (int k = 0; k < count; ++k)
            e.partBytes[static_cast<std::size_t>(k)] = code == 0 ? byte() : impliedPartByte(code);
        if (parts + count <= 0x7FFF) {
            e.partCount = count;
            e.firstPartIndex = static_cast<std::int16_t>(parts);
            parts += count;
        } else {
            e.partBytes = {};  // more parts than a road can number: the element keeps none
        }
        if ((header & 0x10) == 0) return;
        if (e.partCount > 0) e.partGeometryAt = static_cast<std::int32_t>(m_at);
        for (int k = 0; k < count; ++k) {
            std::uint32_t length = 0;
            const int used = readVarUInt(m_bytes.from(position()).value_or(ByteView()), length);
            if (used == 0) {
                m_at = m_bytes.size();
                return;
            }
            m_at += static_cast<std::size_t>(used) + length;
        }
    }

    /// Only stepped over here; the points are decoded when asked for.
    void skipAddresses(SPFCRoadElement& e) {
        e.addressBlockAt = static_cast<std::uint32_t>(m_at);
        int header = 0;
        do {
            header = m_at < m_size ? m_data[m_at] : 0x80;
            ++m_at;
            m_at += static_cast<std::size_t>((header & 3) + ((header >> 2) & 3) + ((header >> 4) & 3));
            ++e.addressCount;
        } while ((header & 0x80) == 0 && m_at < m_bytes.size());
        m_at += SPDeltaPointReader::streamSize(e.addressCount, m_bytes.read<std::uint8_t>(m_at).value_or(0));
    }

    ByteView m_bytes;
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 1;
    int m_unitLength;
    std::uint32_t m_unit = 0, m_name = 0, m_numbers[3] = {0, 0, 0};
};

/// The point range of element `index` of `count` from the point-count stream
/// at `at`, read as `readPointRanges` reads it for every element, and where
/// the stream ends.
std::size_t readPointRange(ByteView bytes, std::size_t at, std::size_t count, std::size_t index, std::uint32_t& first,
                           std::uint32_t& last) {
    base::SPBitReader bits(bytes.from(std::min(at, bytes.size())).value_or(ByteView()));
    std::uint32_t width = 0;
    (void)bits.read(4, width);
    ++width;
    std::uint32_t previousLast = 0;
    for (std::size_t i = 0; i <= index; ++i) {
        std::uint32_t n = 0;
        (void)bits.read(static_cast<int>(width), n);
        const std::uint32_t firstPoint = i == 0 ? 0 : previousLast;
        const std::uint32_t lastPoint = firstPoint + std::max<std::uint32_t>(n, 1) - 1;
        first = std::min<std::uint32_t>(firstPoint, 0xFFFF);
        last = std::min<std::uint32_t>(lastPoint, 0xFFFF);
        previousLast = lastPoint;
    }
    return at + (count * width + 11) / 8;
}

/// Gives every element its point range from the point-count stream at
/// `at` (a 4-bit width - 1, then one count per element, each counting the
/// point shared with the element before) and answers where the stream ends.
std::size_t readPointRanges(ByteView bytes, std::size_t at, std::vector<SPFCRoadElement>& elements) {
    base::SPBitReader bits(bytes.from(std::min(at, bytes.size())).value_or(ByteView()));
    // A field past the end of the stream reads as 0, which the rule for damaged counts below takes in.
    std::uint32_t width = 0;
    (void)bits.read(4, width);
    ++width;
    std::uint32_t previousLast = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::uint32_t count = 0;
        (void)bits.read(static_cast<int>(width), count);
        // A damaged count of 0 still gives the element its first point.
        const std::uint32_t firstPoint = i == 0 ? 0 : previousLast;
        const std::uint32_t lastPoint = firstPoint + std::max<std::uint32_t>(count, 1) - 1;
        elements[i].firstPoint = static_cast<std::uint16_t>(std::min<std::uint32_t>(firstPoint, 0xFFFF));
        elements[i].lastPoint = static_cast<std::uint16_t>(std::min<std::uint32_t>(lastPoint, 0xFFFF));
        previousLast = lastPoint;
    }
    return at + (elements.size() * width + 11) / 8;
}

}  // namespace

namespace {

/// Reads a record's element headers in order, handing each to `take`, and
/// answers where they end; `parts` counts the parts of them all. Without a
/// stored count the elements run up to the one flagged last.
template <class Take>
std::size_t readElementHeaders(ByteView b, int& parts, Take&& take) {
    const int first = b.read<std::uint8_t>(0).value_or(0);
    const std::size_t stored = static_cast<std::size_t>(first >> 2);
    SPElementReader reader(b, first & 3);
    parts = 0;
    for (std::size_t n = 0; !reader.atEnd() && n < (stored != 0 ? stored : kMostElements); ++n) {
        SPFCRoadElement& e = take();
        reader.next(parts, e);
        if (stored == 0 && (e.header0 & 0x80) != 0) break;
    }
    return reader.position();
}

}  // namespace

void CPK5FCRoadImpl::decodeHeader() {
    decodeOnce(m_decoded, [this] {
        const ByteView b = fields();
        const std::size_t stored = static_cast<std::size_t>(b.read<std::uint8_t>(0).value_or(0) >> 2);
        std::vector<SPFCRoadElement> elements;
        elements.reserve(stored != 0 ? stored : 128);
        int parts = 0;
        const std::size_t headersEnd =
            readElementHeaders(b, parts, [&]() -> SPFCRoadElement& { return elements.emplace_back(); });
        m_polylineAt = readPointRanges(b, headersEnd, elements);
        if (2 * elements.size() <= kInlineFlags) {
            m_elementFlags = m_inlineFlags.data();
        } else {
            m_heapFlags = std::make_unique<std::atomic<bool>[]>(2 * elements.size());
            m_elementFlags = m_heapFlags.get();
        }
        m_totalParts = parts;
        m_parts.resize(static_cast<std::size_t>(parts));
        for (const SPFCRoadElement& e : elements) {
            for (int k = 0; k < e.partCount; ++k) {
                m_parts[static_cast<std::size_t>(e.firstPartIndex + k)].kind =
                    e.partBytes[static_cast<std::size_t>(k)] & 7;
            }
        }
        m_elements = std::move(elements);
    });
}

bool CPK5FCRoadImpl::validElement(int element) {
    decodeHeader();
    return element >= 0 && static_cast<std::size_t>(element) < m_elements.size();
}

const std::uint8_t* CPK5FCRoadImpl::lineBlock() {
    decodeHeader();
    const ByteView b = fields();
    return m_polylineAt < b.size() ? b.data() + m_polylineAt : nullptr;
}

// Elements.

int CPK5FCRoadImpl::getElementCount() {
    decodeHeader();
    return static_cast<int>(m_elements.size());
}

const SPFCRoadElement* CPK5FCRoadImpl::getElementRecord(int element) {
    return validElement(element) ? &m_elements[static_cast<std::size_t>(element)] : nullptr;
}

std::span<const SPFCRoadElement> CPK5FCRoadImpl::getElementRecords() {
    decodeHeader();
    return m_elements;
}

HRESULT CPK5FCRoadImpl::getElementPointRange(int element, int* first, int* last) {
    const SPFCRoadElement* e = getElementRecord(element);
    if (e == nullptr) return E_FAIL;
    *first = e->firstPoint;
    *last = e->lastPoint;
    return S_OK;
}

int CPK5FCRoadImpl::getElementPointCount(int element) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? e->lastPoint - e->firstPoint + 1 : 0;
}

HRESULT CPK5FCRoadImpl::copyElementPoints(int element, CPPOINT* buffer) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? copyRange(e->firstPoint, e->lastPoint, buffer) : E_FAIL;
}

bool CPK5FCRoadImpl::readElementPoints(int element, std::vector<CPPOINT>& out) {
    out.clear();
    if (element < 0) return false;
    if (m_decoded.load(std::memory_order_acquire)) {
        const SPFCRoadElement* e = getElementRecord(element);
        return e != nullptr && copyLineRange(lineBlock(), e->firstPoint, e->lastPoint, out);
    }
    // The headers are stepped over as `decodeHeader` reads them, but none is kept: a
    // road read for one element is seldom asked for anything else.
    const ByteView b = fields();
    std::size_t count = 0;
    SPFCRoadElement scratch;
    int parts = 0;
    const std::size_t headersEnd = readElementHeaders(b, parts, [&]() -> SPFCRoadElement& {
        ++count;
        scratch = SPFCRoadElement();
        return scratch;
    });
    if (static_cast<std::size_t>(element) >= count) return false;
    std::uint32_t first = 0, last = 0;
    const std::size_t lineAt = readPointRange(b, headersEnd, count, static_cast<std::size_t>(element), first, last);
    return copyLineRange(lineAt < b.size() ? b.data() + lineAt : nullptr, first, last, out);
}

}  // namespace features
