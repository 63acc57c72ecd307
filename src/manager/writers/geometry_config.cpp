/*
 * Derives a 16 x 16 grid from an extent and packs it into a fixed 67-byte record; `compute` sets
 * every field that `toBytes` copies out, so it runs first.
 */
#include "manager/writers/geometry_config.h"

#include "base/codec/bit_field.h"

#include <algorithm>
#include <cstring>

namespace manager {

void SPFileGeometryConfig::compute(const SPBoxW& extent, std::int32_t numerator, std::int32_t denominator,
                                   const std::vector<std::uint8_t>& coordinates) {
    box = extent;
    const std::uint32_t width = extent.width();
    const std::uint32_t height = extent.height();
    // The spans are taken as signed values, as the readers take them.
    stepX = static_cast<std::int32_t>(width) / 16;
    stepY = static_cast<std::int32_t>(height) / 16;
    // The origin lies half a step inside the minimum: a width of 1000 gives step 62 and origin
    // minX + 31. Unsigned addition wraps where signed overflow would be undefined.
    originX =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(extent.minX) + static_cast<std::uint32_t>(stepX / 2));
    originY =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(extent.minY) + static_cast<std::uint32_t>(stepY / 2));
    bitsX = static_cast<std::uint8_t>(base::bitsNeeded(width));
    bitsY = static_cast<std::uint8_t>(base::bitsNeeded(height));
    unitNumerator = numerator;
    unitDenominator = denominator;
    // Cleared first, so that a block shorter than 25 bytes ends in zeros; a longer one is cut.
    std::memset(coordinateSystem, 0, sizeof(coordinateSystem));
    std::memcpy(coordinateSystem, coordinates.data(), std::min<std::size_t>(coordinates.size(), kCoordinateSystemSize));
}

std::vector<std::uint8_t> SPFileGeometryConfig::toBytes() const {
    std::vector<std::uint8_t> out(kFileGeometryConfigSize, 0);
    // The array order is the stored order, filling bytes 0 to 39.
    const std::int32_t values[10] = {box.minX, box.minY, box.maxX, box.maxY,      originX,
                                     originY,  stepX,    stepY,    unitNumerator, unitDenominator};
    std::memcpy(out.data(), values, sizeof(values));
    std::memcpy(out.data() + 40, coordinateSystem, kCoordinateSystemSize);
    // The coordinate system ends at 40 + 25 = 65.
    out[65] = bitsX;
    out[66] = bitsY;
    return out;
}

}  // namespace manager
