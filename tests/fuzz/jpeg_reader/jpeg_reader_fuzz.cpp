// JPEG pictures come with imported points of interest: whatever the bytes, the
// decoder answers an error or a bitmap whose pixels can all be read, and never
// takes more memory than its budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gfx/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kBudget = 16u << 20;
    platform::BitmapRef bitmap;
    const platform::Status status = platform::decodeJpeg(std::span<const std::uint8_t>(data, size), bitmap, kBudget);
    if (status.isOk() != (bitmap != nullptr)) std::abort();
    if (!bitmap) return 0;
    if (static_cast<std::size_t>(bitmap->width()) * static_cast<std::size_t>(bitmap->height()) * 4 > kBudget)
        std::abort();
    // Every pixel is read, so that the sanitizer sees any that lies outside the bitmap.
    volatile std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < bitmap->height(); ++y)
        for (std::int32_t x = 0; x < bitmap->width(); ++x) sum = sum + bitmap->pixel(x, y);
    return 0;
}
