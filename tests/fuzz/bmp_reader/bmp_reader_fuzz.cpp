// The BMP reader on arbitrary bytes: it answers an error or a bitmap whose
// pixels can all be read, and never reads outside what it was given.

#include "platform/gfx/image_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool withFileHeader : {true, false}) {
        platform::BitmapRef bitmap;
        const platform::Status status =
            withFileHeader ? platform::decodeBmp(bytes, bitmap) : platform::decodePackedDib(bytes, bitmap);
        if (status.isOk() != (bitmap != nullptr)) std::abort();
        if (!bitmap) continue;
        std::uint32_t sum = 0;
        for (std::int32_t y = 0; y < bitmap->height(); ++y)
            for (std::int32_t x = 0; x < bitmap->width(); ++x) sum += bitmap->pixel(x, y);
        if (sum == 0xFFFFFFFFu && bitmap->width() < 0) std::abort();
    }
    return 0;
}
