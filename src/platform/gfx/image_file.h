#pragma once

// Reading and writing pictures: BMP files of 1, 4, 8, 24 and 32 bits a pixel
// (uncompressed or with bit fields) and JPEG files. A damaged file, one that
// lies about its size, or one too large to hold, gives an error and no bitmap.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// A BMP image in memory (with its 14-byte file header). 32-bit images whose
/// fourth bytes are not all zero keep them as a straight alpha (Argb32).
/// Every decoder refuses, before it sets memory aside, a picture whose pixels
/// would take more than `maxBytes` (ERROR_NOT_ENOUGH_MEMORY).
Status decodeBmp(std::span<const std::uint8_t> bytes, BitmapRef& out, std::size_t maxBytes = Bitmap::kMaxBytes);
/// The same without the file header: a packed device-independent bitmap.
Status decodePackedDib(std::span<const std::uint8_t> bytes, BitmapRef& out, std::size_t maxBytes = Bitmap::kMaxBytes);

/// A BMP file of the bitmap at 1, 4, 8, 24 or 32 bits a pixel. Palette images take the nearest
/// colours of the given palette (at most 2 to the power of the bit count entries); without one,
/// the bitmap's own colours when they fit, else a fixed palette.
Status encodeBmp(const Bitmap& bitmap, int bitsPerPixel, std::vector<std::uint8_t>& out,
                 const std::vector<Color>* palette = nullptr);
/// The same without the 14-byte file header: a packed device-independent bitmap.
Status encodePackedDib(const Bitmap& bitmap, int bitsPerPixel, std::vector<std::uint8_t>& out,
                       const std::vector<Color>* palette = nullptr);

Status decodeJpeg(std::span<const std::uint8_t> bytes, BitmapRef& out, std::size_t maxBytes = Bitmap::kMaxBytes);
/// Quality 1..100.
Status encodeJpeg(const Bitmap& bitmap, int quality, std::vector<std::uint8_t>& out);

/// Loads a picture file (host path), BMP or JPEG by its first bytes.
Status loadImageFile(const std::u16string& path, BitmapRef& out);
/// Writes a BMP file beside its target, flushed to the disk, and renames it over it (`writeFileDurably`): a picture
/// that cannot be written whole leaves the one that was there.
Status saveBmpFile(const Bitmap& bitmap, int bitsPerPixel, const std::u16string& path);
Status saveJpegFile(const Bitmap& bitmap, int quality, const std::u16string& path);

}  // namespace platform
