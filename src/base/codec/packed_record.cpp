/*
 * Turns packed bytes of map data into map coordinates, record positions and checksums. The region
 * header must be decoded first, because it supplies the field widths and start bit that locating a
 * numbered rectangle needs. Grid points and grid rectangles share one cell formula, and coordinate
 * sums go through two wrapping helpers. For parcel records, finding a field goes through finding
 * the body, which may inflate a block into the caller's pool; the resulting views point into
 * either the record or pool memory, so they last only as long as that storage. Decoders assign
 * their output after their bounds checks, so a failed read does not leave a half-filled result.
 */
#include "base/codec/packed_record.h"

#include "base/codec/bit_field.h"
#include "base/codec/compress.h"

#include <zlib.h>

#include <cstring>

namespace base {

namespace {

// Coordinates wrap rather than overflow on hostile input.
std::int32_t wrapAdd(std::int32_t a, std::int64_t b) {
    // The sum is formed in unsigned 32-bit arithmetic because signed overflow is undefined:
    // 2147483647 plus 1 becomes -2147483648. The 64-bit parameter takes both unsigned bit fields
    // and signed values without changing them.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapCell(std::int32_t size, int index, std::int32_t origin, std::int32_t delta) {
    // For size 1000, index 3, origin -500 and delta -20 this gives 2480. Negative inputs come out
    // right because the unsigned terms add modulo 2^32.
    const std::uint32_t v = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(index) +
                            static_cast<std::uint32_t>(origin) + static_cast<std::uint32_t>(delta);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// The fields follow each other without padding: left, top, four 5-bit widths, then the region's
// extents. Those extents reuse the first two widths, which also size the left and top offsets of
// each rectangle.
std::int32_t readKvdfRegionHeader(ByteView table, const SPRegionDesc& desc, SPKvdfRegionHeader& header) {
    SPBitReader reader(table);
    std::uint32_t left, top, w[4], right, bottom;
    HRESULT hr = reader.read(desc.widthX, left);
    if (succeeded(hr)) hr = reader.read(desc.widthY, top);
    for (int i = 0; i < 4 && succeeded(hr); ++i) hr = reader.read(5, w[i]);
    // The widths just read decide how many bits come next, so these reads cannot move ahead of the
    // loop. The success test also keeps an unread width from being used.
    if (succeeded(hr)) hr = reader.read(static_cast<int>(w[0]), right);
    if (succeeded(hr)) hr = reader.read(static_cast<int>(w[1]), bottom);
    if (failed(hr)) return hr;
    header.region.left = wrapAdd(desc.baseX, left);
    header.region.top = wrapAdd(desc.baseY, top);
    header.region.right = wrapAdd(header.region.left, right);
    header.region.bottom = wrapAdd(header.region.top, bottom);
    for (int i = 0; i < 4; ++i) header.widths[i] = static_cast<std::uint8_t>(w[i]);
    header.rectSize = w[0] + w[1] + w[2] + w[3];
    // Rectangles start at the very next bit, not at the rounded byte that is returned. With base
    // widths of 10 and 10 and first two widths of 6, the header takes 10 + 10 + 20 + 12 = 52 bits:
    // rectStart is 52 and the result is 7.
    header.rectStart = reader.getPosition();
    return static_cast<std::int32_t>((reader.getPosition() + 7) / 8);
}

std::int32_t readKvdfBitRect(ByteView table, const SPKvdfRegionHeader& header, std::int32_t index, SPIntRect& out) {
    if (index < 1) return E_INVALIDARG;
    // The product is formed in 64 bits so that a large index cannot wrap to a position inside the
    // table. With rectSize 20 and rectStart 52, rectangle 3 covers bits 92 to 111 and the function
    // returns 14.
    const std::uint64_t start =
        static_cast<std::uint64_t>(index - 1) * header.rectSize + static_cast<std::uint64_t>(header.rectStart);
    const std::uint64_t end = start + header.rectSize;
    if (end > static_cast<std::uint64_t>(table.size()) * 8) return kErrPastEnd;
    SPBitReader reader(table, static_cast<std::uint32_t>(start));
    std::uint32_t f[4];
    for (int i = 0; i < 4; ++i) {
        const HRESULT hr = reader.read(header.widths[i], f[i]);
        if (failed(hr)) return hr;
    }
    out.left = wrapAdd(header.region.left, f[0]);
    out.top = wrapAdd(header.region.top, f[1]);
    // Right and bottom are stored as extents, so they build on the corner just computed, which
    // itself is relative to the region.
    out.right = wrapAdd(out.left, f[2]);
    out.bottom = wrapAdd(out.top, f[3]);
    return static_cast<std::int32_t>((end + 7) / 8);
}

HRESULT CPGridPoint::toMap(const SPCellGrid& grid, ByteView point, SPIntPoint& out) {
    const auto cell = point.read<std::uint8_t>(0);
    const auto dx = point.read<std::int16_t>(1);
    const auto dy = point.read<std::int16_t>(3);
    if (!cell || !dx || !dy) return kErrPastEnd;
    // A cell byte of 0x23 selects column 3 and row 2, so an index lies between 0 and 15.
    out.x = wrapCell(grid.cellWidth, *cell & 0x0F, grid.originX, *dx);
    out.y = wrapCell(grid.cellHeight, *cell >> 4, grid.originY, *dy);
    return S_OK;
}

HRESULT CPGridPoint::toMapRect(const SPCellGrid& grid, ByteView points, SPIntRect& out) {
    SPIntPoint low;
    SPIntPoint high;
    const auto second = points.from(5);
    if (!second) return kErrPastEnd;
    HRESULT hr = toMap(grid, points, low);
    if (succeeded(hr)) hr = toMap(grid, *second, high);
    if (failed(hr)) return hr;
    // Assigned only once both corners have decoded, so a failure leaves the caller's rectangle
    // alone.
    out = SPIntRect(low.x, low.y, high.x, high.y);
    return S_OK;
}

namespace {

// Extent sets both the width of the size fields and the place of the height: the rectangle takes 6
// bytes with 8-bit extents and 8 bytes with 16-bit ones. Both instantiations use unsigned types,
// so a size is never read as negative.
template <class Extent>
HRESULT gridRect(const SPCellGrid& grid, std::uint8_t cell, ByteView rect, SPIntRect& out) {
    const auto dx = rect.read<std::int16_t>(0);
    const auto dy = rect.read<std::int16_t>(2);
    const auto width = rect.read<Extent>(4);
    const auto height = rect.read<Extent>(4 + sizeof(Extent));
    if (!dx || !dy || !width || !height) return kErrPastEnd;
    out.left = wrapCell(grid.cellWidth, cell & 0x0F, grid.originX, *dx);
    out.top = wrapCell(grid.cellHeight, cell >> 4, grid.originY, *dy);
    out.right = wrapAdd(out.left, *width);
    out.bottom = wrapAdd(out.top, *height);
    return S_OK;
}

}  // namespace

HRESULT toMapRect(const SPCellGrid& grid, std::uint8_t cell, ByteView rect, SPIntRect& out) {
    return gridRect<std::uint8_t>(grid, cell, rect, out);
}

HRESULT toMapRectWide(const SPCellGrid& grid, std::uint8_t cell, ByteView rect, SPIntRect& out) {
    return gridRect<std::uint16_t>(grid, cell, rect, out);
}

HRESULT SPDecodedLine::getPointCount(ByteView line, std::uint16_t& count) {
    const auto n = line.read<std::uint16_t>(8);
    if (!n) return kErrPastEnd;
    count = *n;
    return S_OK;
}

namespace {

HRESULT skipTable(ByteView record, std::size_t countAt, std::size_t entrySize, std::size_t& end) {
    const auto count = record.read<std::uint8_t>(countAt);
    if (!count) return kErrPastEnd;
    // A word table with count 3 ends at 11 + 1 + 2 * 3 = 18. A record of exactly 18 bytes passes,
    // since the end may equal the size.
    const std::size_t past = countAt + 1 + entrySize * *count;
    if (past > record.size()) return kErrPastEnd;
    end = past;
    return S_OK;
}

}  // namespace

HRESULT skipWordTable(ByteView record, std::size_t& end) { return skipTable(record, 11, 2, end); }

HRESULT skipTriples(ByteView record, std::size_t& end) { return skipTable(record, 17, 3, end); }

HRESULT decompressBlock(ByteView block, CPBlockPool& pool, ByteView& out) {
    const auto size = block.read<std::uint32_t>(0);
    const auto packedSize = block.read<std::uint32_t>(4);
    if (!size || !packedSize) return kErrPastEnd;
    const std::uint8_t* stream = block.at(8, *packedSize);
    if (!stream) return kErrPastEnd;
    // The address of the block's first byte identifies it in the pool, so the compressed bytes
    // must stay in place and unchanged while their entry exists.
    const auto key = reinterpret_cast<std::uintptr_t>(block.data());
    if (std::uint8_t* kept = pool.get(key)) {
        out = ByteView(kept, *size);
        return S_OK;
    }
    std::uint8_t* target = pool.alloc(key, *size);
    if (!target) return E_OUTOFMEMORY;
    CPZLib zlib;
    std::uint32_t produced = *size;
    const HRESULT hr = zlib.decompress(target, produced, stream, *packedSize);
    // Output shorter than the declared size counts as failure too. The entry was registered before
    // inflating, so it has to be discarded here, or the next call would find it and return
    // incomplete bytes.
    if (hr != 0 || produced != *size) {
        pool.discard(key);
        return E_FAIL;
    }
    out = ByteView(target, *size);
    return S_OK;
}

HRESULT getRecordBody(ByteView record, CPBlockPool& pool, SPRecordBody& body) {
    const auto flags = record.read<std::uint8_t>(2);
    const auto offset = record.read<std::uint16_t>(3);
    if (!flags || !offset) return kErrPastEnd;
    // The meaning of the offset depends on this test: zero means no body only in an uncompressed
    // record, while a compressed one rejects every offset below 4.
    if ((*flags & 0x0F) == 0) {
        if (*offset == 0) {
            body = SPRecordBody();
            return S_FALSE;
        }
        if (3u + *offset > record.size()) return kErrPastEnd;
        body = SPRecordBody{record, 3u + *offset};
        return S_OK;
    }
    const auto block = record.from(9);
    if (!block) return kErrPastEnd;
    ByteView inflated;
    const HRESULT hr = decompressBlock(*block, pool, inflated);
    if (failed(hr)) return hr;
    if (*offset < 4) return kErrPastEnd;  // would lie before the inflated bytes
    // The offset counts in steps of 7 bytes from 4, so 6 means byte 14 of the inflated data. A
    // start equal to the size is accepted and yields an empty body.
    const std::size_t start = 7u * (*offset - 4u);
    if (start > inflated.size()) return kErrPastEnd;
    body = SPRecordBody{inflated, start};
    return S_OK;
}

HRESULT getRecordField(ByteView record, CPBlockPool& pool, SPRecordBody& field) {
    const auto relative = record.read<std::int32_t>(17);
    if (!relative) return kErrPastEnd;
    // Tested before the body is looked up, so an absent field costs no inflation.
    if (*relative == INT32_MIN) {
        field = SPRecordBody();
        return S_FALSE;
    }
    SPRecordBody body;
    const HRESULT hr = getRecordBody(record, pool, body);
    // A field offset without a body to apply it to is an error, so S_FALSE is turned into a
    // failure instead of being passed on as "no field".
    if (hr != S_OK) return failed(hr) ? hr : kErrPastEnd;
    // The offset may be negative and reach back before the body, which works because the body
    // keeps its whole buffer: body offset 43 and relative -10 give 33. The 64-bit sum cannot
    // overflow.
    const std::int64_t at = static_cast<std::int64_t>(body.offset) + *relative;
    if (at < 0 || static_cast<std::uint64_t>(at) > body.buffer.size()) return kErrPastEnd;
    field = SPRecordBody{body.buffer, static_cast<std::size_t>(at)};
    return S_OK;
}

void copyIntPoints(SPIntPoint* destination, const SPIntPoint* source, std::size_t count) {
    // memmove allows the two ranges to overlap, and the count test keeps null pointers of an empty
    // array away from it.
    if (count) std::memmove(destination, source, count * sizeof(SPIntPoint));
}

std::uint32_t computeCrc32(const void* bytes, std::size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(bytes);
    while (length > 0) {
        // zlib takes the length as uInt, which can be narrower than size_t, so long input is fed
        // in pieces of at most 0x40000000 bytes. The running value carries over, giving the same
        // result as one pass; empty input gives 0.
        const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = crc32(crc, p, piece);
        p += piece;
        length -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace base
