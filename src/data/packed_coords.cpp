/*
 * Turns the bit-packed coordinate block of one object into points and ring counts, and the 5-byte
 * grid form into a single point. The public line and area functions differ only in the lineForm
 * flag and the limit they pass to decode, which reads the header first and then runs one bit
 * reader forward through ring counts, delta widths and points. The fields carry no markers, so one
 * field read with a wrong width shifts everything after it. No state is shared between calls; the
 * caller owns the output, which decode clears before filling it.
 */
#include "data/packed_coords.h"

#include "data/bit_reader.h"

#include <algorithm>
#include <cstring>

namespace data {

namespace {

constexpr int kDeltaWidthBits = 4;
/// More points than this in one block are taken for damage.
constexpr std::uint32_t kMaxPackedPoints = 1u << 20;

bool isSeveralRings(int kind) { return kind == 4 || kind == 5 || kind == 11 || kind == 12; }
bool isDelta(int kind) { return kind == 5 || kind == 7 || kind == 10 || kind == 12; }
bool usesRectWidths(int kind) { return kind >= 9 && kind <= 12; }

// A refused kind or a missing count shows as a pointCount of 0 with kind still filled in, while an
// empty block leaves the whole header at its defaults. A first byte of 0x46 gives kind 6, n 2 and
// width 6.
SPPackedCoordHeader readHeader(base::ByteView block, bool lineForm) {
    SPPackedCoordHeader header;
    const auto first = block.read<std::uint8_t>(0);
    if (!first) return header;
    header.kind = *first & 0x1F;
    header.n = *first >> 5;
    header.width = 2 * header.n + 2;
    const int kind = header.kind;
    const bool accepted = lineForm ? (kind >= 6 && kind <= 10) : (kind >= 4 && kind <= 12 && kind != 8);
    if (!accepted) {
        header.pointCount = 0;
        return header;
    }
    if (kind == 8) {
        header.pointCount = 2;
        header.ringCount = 1;
        return header;
    }
    CPBitReader bits(block);
    if (isSeveralRings(kind)) {
        header.ringCount = block.read<std::uint8_t>(1).value_or(0);
        bits.setPosition(16);
    } else {
        header.ringCount = 1;
        bits.setPosition(8);
    }
    header.pointCount = bits.read(header.width);
    if (bits.overrun()) header.pointCount = 0;
    return header;
}

/// The corner pair of a kind 8 block.
void diagonal(const CPRECT& r, int n, SPDecodedShape& out) {
    using geometry::CPPOINT;
    // Bit 1 of n starts the line at maxX instead of minX, bit 0 at maxY instead of minY, and the
    // end is the opposite corner: n = 2 runs from (maxX, minY) to (minX, maxY).
    switch (n & 3) {
    case 0:
        out.points = {CPPOINT{r.minX, r.minY}, CPPOINT{r.maxX, r.maxY}};
        break;
    case 1:
        out.points = {CPPOINT{r.minX, r.maxY}, CPPOINT{r.maxX, r.minY}};
        break;
    case 2:
        out.points = {CPPOINT{r.maxX, r.minY}, CPPOINT{r.minX, r.maxY}};
        break;
    default:
        out.points = {CPPOINT{r.maxX, r.maxY}, CPPOINT{r.minX, r.minY}};
        break;
    }
    out.ringCounts = {2};
}

/// Decodes the block's first `limit` points at most: a line's later points
/// follow from the earlier ones, so a prefix is read without the rest.
bool decode(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY, bool lineForm,
            SPDecodedShape& out, std::uint32_t limit = kMaxPackedPoints) {
    out.points.clear();
    out.ringCounts.clear();
    const SPPackedCoordHeader header = readHeader(block, lineForm);
    // A block without points to give succeeds with an empty shape as long as it has a byte at all,
    // so a caller has to look at the points as well as the result.
    if (header.pointCount == 0) return header.kind != 0 || !block.empty();
    if (header.pointCount > kMaxPackedPoints) return false;
    if (header.kind == 8) {
        diagonal(rect, header.n, out);
        return true;
    }
    const int kind = header.kind;
    const int absX =
        usesRectWidths(kind) ? CPBitReader::bitsNeeded(static_cast<std::uint32_t>(rect.maxX - rect.minX)) : tableWidthX;
    const int absY =
        usesRectWidths(kind) ? CPBitReader::bitsNeeded(static_cast<std::uint32_t>(rect.maxY - rect.minY)) : tableWidthY;
    CPBitReader bits(block);
    // The ring counts go straight into the output, which then holds each
    // ring's count as it is decoded, and the points get one allocation of
    // the size the counts give.
    std::vector<int>& rings = out.ringCounts;
    if (isSeveralRings(kind)) {
        bits.setPosition(16 + static_cast<std::uint64_t>(header.width));
        rings.reserve(header.ringCount);
        for (std::uint32_t i = 0; i < header.ringCount; ++i) rings.push_back(static_cast<int>(bits.read(header.width)));
    } else {
        bits.setPosition(8 + static_cast<std::uint64_t>(header.width));
        rings.push_back(static_cast<int>(header.pointCount));
    }
    std::uint64_t total = 0;
    for (const int r : rings) total += static_cast<std::uint32_t>(r);
    // Checked before the points are reserved: the counts come from the file, and 255 rings of up
    // to 65535 points would ask for far more than the cap.
    if (total > kMaxPackedPoints || bits.overrun()) return false;
    out.points.reserve(static_cast<std::size_t>(lineForm ? std::min<std::uint64_t>(total, limit) : total));
    int dxWidth = 0, dyWidth = 0;
    if (isDelta(kind)) {
        // The two widths are read once for the block and hold for each of its rings.
        dxWidth = static_cast<int>(bits.read(kDeltaWidthBits));
        dyWidth = static_cast<int>(bits.read(kDeltaWidthBits));
    }
    const bool closes = !lineForm;
    for (const int count : rings) {
        const auto ringCount = static_cast<std::uint32_t>(count);
        const std::size_t ringStart = out.points.size();
        // An area's ring count includes the closing point, which is not stored: a count of 5 reads
        // 4 points and then appends a copy of the first. A line reads its count or the limit,
        // whichever is smaller.
        const std::uint32_t stored = closes && ringCount > 0 ? ringCount - 1 : std::min(ringCount, limit);
        geometry::CPPOINT previous{};
        for (std::uint32_t i = 0; i < stored; ++i) {
            geometry::CPPOINT p;
            if (i == 0 || !isDelta(kind)) {
                p.x = static_cast<std::int32_t>(rect.minX + static_cast<std::int64_t>(bits.read(absX)));
                p.y = static_cast<std::int32_t>(rect.minY + static_cast<std::int64_t>(bits.read(absY)));
            } else {
                p.x = static_cast<std::int32_t>(previous.x + static_cast<std::int64_t>(bits.readSigned(dxWidth)));
                p.y = static_cast<std::int32_t>(previous.y + static_cast<std::int64_t>(bits.readSigned(dyWidth)));
            }
            // Points decoded before the overrun stay in out, so a false result can leave a partial
            // shape.
            if (bits.overrun()) return false;
            out.points.push_back(p);
            previous = p;
        }
        if (closes && ringCount > 0) {
            // A ring of one point stores none: it closes on the point before it, not on a point past the end.
            const geometry::CPPOINT first = out.points.size() > ringStart ? out.points[ringStart] : previous;
            out.points.push_back(first);
        }
    }
    return true;
}

}  // namespace

SPPackedCoordHeader decodePackedCoordHeader(base::ByteView block) { return readHeader(block, false); }
SPPackedCoordHeader decodeLineHeader(base::ByteView block) { return readHeader(block, true); }

bool decodePackedLine(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY, SPDecodedShape& out) {
    return decode(block, rect, tableWidthX, tableWidthY, true, out);
}

// The ring count still gives the line's full point count; only the points themselves are cut at
// count.
bool decodePackedLinePrefix(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY,
                            std::uint32_t count, SPDecodedShape& out) {
    return decode(block, rect, tableWidthX, tableWidthY, true, out, count);
}

bool decodePackedArea(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY, SPDecodedShape& out) {
    return decode(block, rect, tableWidthX, tableWidthY, false, out);
}

// The record must have at least 32 bytes, as its size is not known here; the copies need no
// alignment.
SPGrid gridOf(const std::uint8_t* parameterRecord) {
    SPGrid grid;
    std::memcpy(&grid.originX, parameterRecord + 16, 4);
    std::memcpy(&grid.originY, parameterRecord + 20, 4);
    std::memcpy(&grid.cellWidth, parameterRecord + 24, 4);
    std::memcpy(&grid.cellHeight, parameterRecord + 28, 4);
    return grid;
}

bool decodeGridPoint(base::ByteView bytes, const SPGrid& grid, geometry::CPPOINT& out) {
    const auto cell = bytes.read<std::uint8_t>(0);
    const auto dx = bytes.read<std::int16_t>(1);
    const auto dy = bytes.read<std::int16_t>(3);
    if (!cell || !dx || !dy) return false;
    // With origin 1000, cell width 500, cell byte 0x21 and dx -3, the column is 1 and x is 1000 +
    // 500 - 3 = 1497; the row is 2.
    const std::int64_t x = std::int64_t{grid.originX} + std::int64_t{*cell & 0x0F} * grid.cellWidth + *dx;
    const std::int64_t y = std::int64_t{grid.originY} + std::int64_t{*cell >> 4} * grid.cellHeight + *dy;
    out.x = static_cast<std::int32_t>(x);
    out.y = static_cast<std::int32_t>(y);
    return true;
}

}  // namespace data
