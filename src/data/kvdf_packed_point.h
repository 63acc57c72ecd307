#pragma once

// The point of a packed point record: x and y stored as offsets from the
// object's box in the region's object width and height bit counts.

#include "base/codec/byte_view.h"
#include "base/containers/ids.h"
#include "base/result.h"

#include <cstdint>

namespace data {

/// Reads x in `widthBits` and y in `heightBits` from the first `bitLength`
/// bits and adds the box's minimum corner. kErrPastEnd when the fields run
/// past the bit string or its bytes.
base::HRESULT decodeKvdfPackedPoint(base::ByteView bits, std::uint32_t bitLength, const base::SPIntRect& box,
                                    int widthBits, int heightBits, base::SPIntPoint& out);

}  // namespace data
