#pragma once

// The packed coordinate coding of compact and K3 geometry blocks and the
// 5-byte grid point of compact records.
//
// A block begins with a header byte: kind in the low 5 bits, n in the high
// 3, field width w = 2n + 2. One-part kinds (6, 7, 9, 10) hold a w-bit
// point count at bit 8 and their points from bit 8 + w; several-ring kinds
// (4, 5, 11, 12) a ring count byte, a w-bit point count at bit 16 and the
// ring point counts from bit 16 + w; kind 8 is a diagonal of the object's
// rectangle chosen by n and stores no coordinates. Absolute kinds store each
// point as offsets from the rectangle's minimum; delta kinds store the first
// point of each ring absolutely after a 4-bit x and y delta width, then
// signed steps. Kinds 9 to 12 take their absolute widths from the
// rectangle's extents, the others from the region's rectangle table.

#include "base/codec/byte_view.h"
#include "data/object_collection.h"
#include "geometry/primitives/point_types.h"

#include <cstdint>
#include <vector>

namespace data {

struct SPPackedCoordHeader {
    int kind = 0;
    int n = 0;
    int width = 0;
    std::uint32_t pointCount = 0;
    std::uint32_t ringCount = 0;
};

/// The area form (kinds 4 to 12 except 8); other kinds give a count of 0.
SPPackedCoordHeader decodePackedCoordHeader(base::ByteView block);
/// The line form (kinds 6 to 10).
SPPackedCoordHeader decodeLineHeader(base::ByteView block);

/// Decoded points and ring counts (areas close each ring with a copy of its first point).
struct SPDecodedShape {
    std::vector<geometry::CPPOINT> points;
    std::vector<int> ringCounts;
};

/// Decodes a block as a line or an area. `rect` is the object's rectangle;
/// `tableWidthX` and `tableWidthY` the third and fourth widths of its
/// region's rectangle table. False for a damaged block (nothing is read
/// outside it).
bool decodePackedLine(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY, SPDecodedShape& out);
bool decodePackedArea(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY, SPDecodedShape& out);
/// The first `count` points of a line (all of them when it has fewer), read
/// as `decodePackedLine` reads them and without decoding the points after.
bool decodePackedLinePrefix(base::ByteView block, const CPRECT& rect, int tableWidthX, int tableWidthY,
                            std::uint32_t count, SPDecodedShape& out);

/// Grid origin and cell sizes: parameter record bytes 16, 20, 24, 28.
struct SPGrid {
    std::int32_t originX = 0, originY = 0, cellWidth = 0, cellHeight = 0;
};
SPGrid gridOf(const std::uint8_t* parameterRecord);
/// Column in the low nibble of byte 0, row in the high nibble, then signed
/// 16-bit x and y offsets. False when the 5 bytes are not there.
bool decodeGridPoint(base::ByteView bytes, const SPGrid& grid, geometry::CPPOINT& out);

}  // namespace data
