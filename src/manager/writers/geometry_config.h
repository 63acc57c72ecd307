#pragma once

// The geometry configurations of a data file being written: the file-wide
// grid and extent that the config parcel stores, and the bit-packed table of
// object boxes that every region stores beside its objects.

#include "manager/writers/object_w.h"

#include <cstdint>
#include <vector>

namespace manager {

/// The size of the stored file geometry configuration.
inline constexpr std::uint32_t kFileGeometryConfigSize = 67;
/// The size of the coordinate-system block inside it.
inline constexpr std::uint32_t kCoordinateSystemSize = 25;

/// The file-wide configuration: extent, a 16 x 16 grid over it, the grid
/// unit and the coordinate system, and the bit widths of the extent.
struct SPFileGeometryConfig {
    SPBoxW box;
    std::int32_t originX = 0, originY = 0;
    std::int32_t stepX = 0, stepY = 0;
    std::int32_t unitNumerator = 0, unitDenominator = 0;
    std::uint8_t coordinateSystem[kCoordinateSystemSize] = {};
    std::uint8_t bitsX = 0, bitsY = 0;

    /// Computes the grid and widths of a (non-empty) box.
    void compute(const SPBoxW& extent, std::int32_t numerator, std::int32_t denominator,
                 const std::vector<std::uint8_t>& coordinates);
    /// The 67 stored bytes.
    std::vector<std::uint8_t> toBytes() const;
};

/// A region's packed object boxes: the box of all its objects, the bit widths
/// and the bytes of the table.
struct SPRegionGeometryConfig {
    SPBoxW box;
    std::uint8_t bx = 0, by = 0, bw = 0, bh = 0;
    std::vector<std::uint8_t> bytes;
};

}  // namespace manager
