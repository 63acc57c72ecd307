/*
 * Stores pixels in rows of three or four bytes each and converts colours on the way in and out.
 * Pixel writes, fills and conversions all go through setPixelAlpha(), which applies the rules of
 * the format, and pixel() and alpha() reverse them. Callers that write through bits() or row()
 * bypass those rules and the generation count, and have to call touch() themselves if caches are
 * to notice.
 */
#include "platform/gfx/bitmap.h"

#include <new>
#include <string>

namespace platform {

namespace {

// Mono takes four bytes here although bitsPerPixel() answers 1, so storage sizes must not be
// worked out from that.
int bytesPerPixel(Bitmap::Format format) { return format == Bitmap::Format::Bgr24 ? 3 : 4; }

}  // namespace

int Bitmap::bitsPerPixel() const {
    switch (format_) {
    case Format::Mono:
        return 1;
    case Format::Bgr24:
        return 24;
    default:
        return 32;
    }
}

Status Bitmap::create(std::int32_t width, std::int32_t height, Format format, BitmapRef& out) {
    // Cleared first, so that a failure leaves the caller with null and not an older bitmap.
    out.reset();
    if (width <= 0 || height <= 0)
        return Status::fail(ERROR_INVALID_PARAMETER,
                            "bitmap size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive");
    if (width > kMaxSide || height > kMaxSide)
        return Status::fail(ERROR_NOT_ENOUGH_MEMORY,
                            "bitmap size " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    // Rounds the row up to a multiple of four: 5 pixels of Bgr24 take 15 bytes and get a stride of
    // 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel(format) + 3u) & ~std::size_t{3};
    // With both sides at most 32767 the product stays below 2^32, so it cannot wrap before the
    // limit is tested.
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    if (bytes > kMaxBytes)
        return Status::fail(ERROR_NOT_ENOUGH_MEMORY, "bitmap of " + std::to_string(bytes) + " bytes");
    BitmapRef bitmap(new (std::nothrow) Bitmap);
    if (!bitmap) return Status::fail(ERROR_NOT_ENOUGH_MEMORY, "bitmap object");
    try {
        bitmap->pixels_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return Status::fail(ERROR_NOT_ENOUGH_MEMORY, "bitmap of " + std::to_string(bytes) + " bytes");
    }
    bitmap->width_ = width;
    bitmap->height_ = height;
    bitmap->format_ = format;
    bitmap->stride_ = static_cast<std::int32_t>(stride);
    // Zeroed bytes are already right for Bgr24 and for transparent Argb32, which a fill would make
    // opaque. The other two need 0xFF in their fourth byte. The size and stride must be set by
    // now, as fill() relies on them.
    if (format != Format::Argb32 && format != Format::Bgr24) bitmap->fill(0);
    out = std::move(bitmap);
    return Status::ok();
}

BitmapRef Bitmap::make(std::int32_t width, std::int32_t height, Format format) {
    BitmapRef out;
    create(width, height, format, out);
    return out;
}

Color Bitmap::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel(format_);
    // Alpha 0 would divide by zero and 255 has nothing to undo, so both return the stored bytes.
    if (format_ == Format::Argb32 && p[3] != 0 && p[3] != 255) {
        // Undo the premultiplication, rounding to the nearest value.
        const unsigned a = p[3];
        // Precision is lost at low alpha: red 200 at alpha 128 is stored as 100 and read back as
        // (100 * 255 + 64) / 128 = 199.
        return rgb((p[2] * 255u + a / 2) / a, (p[1] * 255u + a / 2) / a, (p[0] * 255u + a / 2) / a);
    }
    return rgb(p[2], p[1], p[0]);
}

std::uint8_t Bitmap::alpha(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    if (format_ != Format::Argb32) return 255;
    return row(y)[static_cast<std::size_t>(x) * 4 + 3];
}

void Bitmap::setPixel(std::int32_t x, std::int32_t y, Color color) { setPixelAlpha(x, y, color, 255); }

void Bitmap::setPixelAlpha(std::int32_t x, std::int32_t y, Color color, std::uint8_t alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel(format_);
    unsigned r = redOf(color), g = greenOf(color), b = blueOf(color);
    // Only full white counts as white; 0xFEFFFF turns black. The top byte of the colour is
    // ignored.
    if (format_ == Format::Mono) r = g = b = ((color & 0xFFFFFFu) == 0xFFFFFFu) ? 255u : 0u;
    if (format_ == Format::Argb32) {
        r = (r * alpha + 127u) / 255u;
        g = (g * alpha + 127u) / 255u;
        b = (b * alpha + 127u) / 255u;
    }
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
    // Bgr24 has no fourth byte, and writing one would hit the next pixel's blue or run past the
    // row.
    if (format_ != Format::Bgr24) p[3] = format_ == Format::Argb32 ? alpha : 0xFF;
    ++generation_;
}

// Each pixel raises the generation, so filling a 10x10 bitmap adds 100; compare generations for
// equality, not for steps of one.
void Bitmap::fill(Color color) {
    for (std::int32_t y = 0; y < height_; ++y)
        for (std::int32_t x = 0; x < width_; ++x) setPixel(x, y, color);
}

// Leaving Argb32 drops the alpha without blending: a stored red of 100 at alpha 128 becomes a
// plain 199.
BitmapRef Bitmap::convertTo(Format format) const {
    BitmapRef out = make(width_, height_, format);
    if (!out) return out;
    for (std::int32_t y = 0; y < height_; ++y)
        for (std::int32_t x = 0; x < width_; ++x) out->setPixelAlpha(x, y, pixel(x, y), alpha(x, y));
    return out;
}

}  // namespace platform
