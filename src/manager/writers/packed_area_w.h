#pragma once

// The packed area form of compact records, written: a header byte with the
// kind in its low 5 bits and n in its high 3 (field width w = 2n + 2), the
// counts in w-bit fields, then each ring's points either all as offsets
// from the object's box minimum or as such an offset followed by signed
// steps of one width for the whole block (two 4-bit widths ahead of the
// points). Kinds 4, 5, 11 and 12 hold several rings (a ring count byte, the
// total and every ring's count), 6, 7, 9 and 10 one ring; 4, 6, 9 and 11 are
// absolute, the others steps; 9 to 12 take their offset widths from the
// object's box, the others from the region's box widths. A stored ring
// count includes the ring's closing point, which is not stored.

#include "manager/writers/objects_w.h"

#include "base/containers/ids.h"

#include <cstdint>
#include <vector>

namespace manager {

/// Rings of an area in map units, each without its closing point.
using SPRings = std::vector<std::vector<base::SPIntPoint>>;

/// The most rings a packed area holds, and the most points with every
/// ring's closing point counted.
inline constexpr std::size_t kMaxPackedRings = 0xFF;
inline constexpr std::size_t kMaxPackedPoints = 0xFFFF;

/// Whether the rings fit a packed area at all: at least one ring, none
/// empty, within the counts above.
bool fitsPackedArea(const SPRings& rings);

/// The shortest packed area of the rings against the object's box and the
/// region's third and fourth box widths. False, with `out` emptied, when
/// the rings do not fit or a point lies outside the box.
bool encodePackedArea(const SPRings& rings, std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY,
                      int tableWidthX, int tableWidthY, SPBitString& out);

}  // namespace manager
