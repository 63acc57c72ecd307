#pragma once

// Decoding of the small packed records of map data: bounding-rectangle
// tables of regions in bit fields, points and rectangles relative to a cell
// grid, the point count of a decoded line, the skipping of fixed tables, the
// body of a possibly compressed parcel record, and the CRC-32. Readers and
// writers share these so that both sides agree on the layouts. All numbers
// are little-endian; every routine reads through a `ByteView` and answers
// kErrPastEnd rather than read beyond it.

#include "base/codec/byte_view.h"
#include "base/containers/ids.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>

namespace base {

/// Where a region's rectangle table is anchored and how wide its two base
/// offsets are.
struct SPRegionDesc {
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    std::uint8_t widthX = 0;
    std::uint8_t widthY = 0;
};

/// The decoded header of a region's rectangle table.
struct SPKvdfRegionHeader {
    SPIntRect region;
    std::uint8_t widths[4] = {0, 0, 0, 0};  // of left, top, width and height of each rectangle
    std::uint32_t rectSize = 0;             // bits per rectangle
    std::uint32_t rectStart = 0;            // bit position of rectangle 1
};

/// Reads the header; returns its size in whole bytes, or a negative code.
std::int32_t readKvdfRegionHeader(ByteView table, const SPRegionDesc& desc, SPKvdfRegionHeader& header);

/// Reads rectangle i (from 1); returns the position of the byte after its
/// last bit, or a negative code.
std::int32_t readKvdfBitRect(ByteView table, const SPKvdfRegionHeader& header, std::int32_t index, SPIntRect& out);

/// A grid of cells; a cell byte holds the column in its low 4 bits and the row
/// in its high 4 bits.
struct SPCellGrid {
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
};

struct CPGridPoint {
    /// A 5-byte grid point: cell byte, signed 16-bit dx, signed 16-bit dy.
    [[nodiscard]] static HRESULT toMap(const SPCellGrid& grid, ByteView point, SPIntPoint& out);
    /// Two grid points in a row, the smallest corner first: a rectangle with
    /// left/top the first point and right/bottom the second.
    [[nodiscard]] static HRESULT toMapRect(const SPCellGrid& grid, ByteView points, SPIntRect& out);
};

/// A small grid rectangle (dx, dy 16-bit signed; width, height 8-bit) in the
/// given cell.
[[nodiscard]] HRESULT toMapRect(const SPCellGrid& grid, std::uint8_t cell, ByteView rect, SPIntRect& out);
/// The same with 16-bit width and height.
[[nodiscard]] HRESULT toMapRectWide(const SPCellGrid& grid, std::uint8_t cell, ByteView rect, SPIntRect& out);

struct SPDecodedLine {
    /// The 16-bit point count at byte 8 of a decoded line buffer.
    [[nodiscard]] static HRESULT getPointCount(ByteView line, std::uint16_t& count);
};

/// The offset just past a table of 16-bit entries whose count is byte 11:
/// 12 + 2 * count, within the record.
[[nodiscard]] HRESULT skipWordTable(ByteView record, std::size_t& end);
/// The offset just past a table of 3-byte entries whose count is byte 17:
/// 18 + 3 * count, within the record.
[[nodiscard]] HRESULT skipTriples(ByteView record, std::size_t& end);

/// Inflated records kept for reuse, registered under the address of their
/// compressed bytes. The object cache of the map data provides it.
class CPBlockPool {
public:
    virtual ~CPBlockPool() = default;
    /// The block registered under the key, or null.
    virtual std::uint8_t* get(std::uintptr_t key) = 0;
    /// A new block of the size registered under the key, or null.
    virtual std::uint8_t* alloc(std::uintptr_t key, std::uint32_t size) = 0;
    /// Forgets (and frees) the block of the key, so that damaged bytes are not
    /// served again.
    virtual void discard(std::uintptr_t key) = 0;
};

/// Inflates a block (32-bit uncompressed size, 32-bit compressed size, zlib
/// stream) into the pool once and hands out the inflated bytes on every call.
[[nodiscard]] HRESULT decompressBlock(ByteView block, CPBlockPool& pool, ByteView& out);

/// Where a record's body starts: an offset into a buffer, which is the record
/// itself or its inflated block.
struct SPRecordBody {
    ByteView buffer;
    std::size_t offset = 0;
    ByteView bytes() const { return buffer.from(offset).value_or(ByteView()); }
};

/// The body of a parcel record. Byte 2's low 4 bits tell whether it is
/// compressed, bytes 3-4 hold the body offset. Uncompressed: record + 3 +
/// offset, or S_FALSE (no body) when the offset is 0. Compressed: the block
/// at byte 9 inflated, + 7 * (offset - 4).
[[nodiscard]] HRESULT getRecordBody(ByteView record, CPBlockPool& pool, SPRecordBody& body);

/// The field whose signed 32-bit offset from the body is at byte 17;
/// S_FALSE (no field) when that value is -2147483648.
[[nodiscard]] HRESULT getRecordField(ByteView record, CPBlockPool& pool, SPRecordBody& field);

/// Copies count integer points.
void copyIntPoints(SPIntPoint* destination, const SPIntPoint* source, std::size_t count);

/// The standard CRC-32.
std::uint32_t computeCrc32(const void* bytes, std::size_t length);

}  // namespace base
