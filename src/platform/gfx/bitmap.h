#pragma once

// A bitmap in memory: the pixels that device contexts draw into and that the
// image files are read into. Rows run top-down, `stride()` bytes apart, and the
// bits are reachable for callers that mix pixels themselves.
//
// Formats:
//  - Rgb32: four bytes a pixel, blue, green, red and an unused byte;
//  - Argb32: the same with a premultiplied alpha in the fourth byte, the form
//    that alpha blending with a per-pixel alpha expects of its source;
//  - Bgr24: three bytes a pixel (blue, green, red), rows padded to four bytes;
//  - Mono: one bit of meaning a pixel, held as Rgb32 pixels that are only ever
//    black or white. Block transfers between a mono bitmap and a colour one
//    turn colours into bits and back through the contexts' background and text
//    colours.

#include "platform/gfx/drawing_types.h"
#include "platform/gfx/status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Bitmap;
using BitmapRef = std::shared_ptr<Bitmap>;

class Bitmap {
public:
    enum class Format { Rgb32, Argb32, Bgr24, Mono };

    /// The largest width or height accepted; larger requests fail with ERROR_NOT_ENOUGH_MEMORY.
    static constexpr std::int32_t kMaxSide = 32767;
    /// The most bytes one bitmap may hold (1 GiB).
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;

    /// A bitmap of the size and format, all pixels black (alpha 0 for Argb32).
    static Status create(std::int32_t width, std::int32_t height, Format format, BitmapRef& out);
    /// The same, answering null on failure.
    static BitmapRef make(std::int32_t width, std::int32_t height, Format format = Format::Rgb32);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    Size size() const { return {width_, height_}; }
    Format format() const { return format_; }
    int bitsPerPixel() const;
    std::int32_t stride() const { return stride_; }
    std::uint8_t* bits() { return pixels_.data(); }
    const std::uint8_t* bits() const { return pixels_.data(); }
    std::size_t byteCount() const { return pixels_.size(); }
    std::uint8_t* row(std::int32_t y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* row(std::int32_t y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }

    /// The colour at (x, y), or kInvalidColor outside the bitmap.
    Color pixel(std::int32_t x, std::int32_t y) const;
    /// The alpha at (x, y): 255 for formats without alpha, 0 outside.
    std::uint8_t alpha(std::int32_t x, std::int32_t y) const;
    /// Sets one pixel (opaque); outside the bitmap nothing happens. Mono keeps white for white, else black.
    void setPixel(std::int32_t x, std::int32_t y, Color color);
    /// Sets one pixel with its alpha, premultiplying the colour; only Argb32 keeps the alpha.
    void setPixelAlpha(std::int32_t x, std::int32_t y, Color color, std::uint8_t alpha);
    void fill(Color color);

    /// A deep copy in the same or another format; null when it cannot be allocated.
    BitmapRef convertTo(Format format) const;

    /// Increased on every change made through a context, so that caches can tell.
    std::uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

private:
    Bitmap() = default;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    Format format_ = Format::Rgb32;
    std::int32_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t generation_ = 0;
};

}  // namespace platform
