#pragma once

// Small value types that the renderer shares with the scene builder.

#include <cstdint>

namespace device {

/// A map rectangle of 32-bit map units. Which field holds the larger y is told where a rectangle is handed over:
/// the view reports its visible area with top the smaller y, the scene keeps top as the larger y.
struct SPGLMapRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const SPGLMapRect&, const SPGLMapRect&) = default;
};

/// The conversion from map units to scene units, held by the perspective view and read by every builder:
/// scene = ((map × metresPerUnit − origin) × 65536) / unitMetres.
struct SPGLTileTransform {
    /// The data set's metres per map unit as the kernel keeps it (single precision). It is kept whole, not cut to
    /// an integer: the data files' grid unit is 2.5 m, and 2 m would show a fifth more ground than the scale.
    float metresPerUnit = 1.0f;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t unitMetres = 1;
    std::int32_t labelScale = 0x10000;
    std::int32_t pixelsPerMm = 0x10000;
    std::int32_t previousScale = 0;
};

}  // namespace device
