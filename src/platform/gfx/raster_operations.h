#pragma once

// The pixel arithmetic of the device contexts: raster operations on 32-bit
// pixels (0x00RRGGBB) and reading and writing them in a bitmap of any format.
// Only the device context's own sources use this.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

/// A colour as it sits in a 32-bit pixel (0x00RRGGBB).
std::uint32_t toPixel(Color c);
Color fromPixel(std::uint32_t p);

/// The binary raster operation of a pen or brush pixel P onto a destination D.
std::uint32_t applyRop2(int rop2, std::uint32_t p, std::uint32_t d);
/// A ternary raster operation from its truth table (bits 16..23 of the code),
/// indexed by pattern (4), source (2) and destination (1).
std::uint32_t applyRop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d);
bool ropUsesSource(std::uint32_t rop);
bool ropUsesPattern(std::uint32_t rop);

int bytesPerPixel(const Bitmap& b);
std::uint32_t loadPixel(const Bitmap& b, int x, int y);
/// Mono bitmaps keep only white or black.
void storePixel(Bitmap& b, int x, int y, std::uint32_t v);

/// The brush's pixel at a device position, for pattern raster operations.
std::uint32_t patternPixel(const Brush& brush, int x, int y, Point org, Color bkColor);

}  // namespace platform
