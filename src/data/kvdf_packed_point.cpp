/*
 * Rebuilds a map point from two unsigned bit fields, x first and then y, counted from the box's
 * left and top; the result is written only when both reads succeed.
 */
#include "data/kvdf_packed_point.h"

#include "base/codec/bit_field.h"
#include "base/error.h"

namespace data {

base::HRESULT decodeKvdfPackedPoint(base::ByteView bits, std::uint32_t bitLength, const base::SPIntRect& box,
                                    int widthBits, int heightBits, base::SPIntPoint& out) {
    if (widthBits < 0 || heightBits < 0 || widthBits > 32 || heightBits > 32) return base::E_INVALIDARG;
    // Negative widths are already refused, so the cast cannot turn the sum into a huge value.
    if (static_cast<std::uint32_t>(widthBits + heightBits) > bitLength) return base::kErrPastEnd;
    base::SPBitReader reader(bits);
    std::uint32_t dx = 0, dy = 0;
    base::HRESULT hr = reader.read(widthBits, dx);
    if (base::succeeded(hr)) hr = reader.read(heightBits, dy);
    if (base::failed(hr)) return hr;
    // Unsigned addition wraps where signed overflow would be undefined: left -100 with dx 30 gives
    // -70.
    out.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(box.left) + dx);
    out.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(box.top) + dy);
    return base::S_OK;
}

}  // namespace data
