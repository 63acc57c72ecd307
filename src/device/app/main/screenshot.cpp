/*
 * Turns a 32-bit bitmap into a PNG held in memory and writes it to disk in one go. Pixels are
 * first unpacked into filtered RGB rows, then compressed with zlib, then wrapped in three chunks
 * built by two byte-level helpers. Nothing touches the file until the whole image is ready, so a
 * bitmap that is refused leaves an existing file as it was.
 */
#include "screenshot.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Highest byte first, as PNG wants: 320 is appended as 00 00 01 40.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, but the checksum covers type and data, so start is taken after
// the length is written.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool writePng(const platform::Bitmap& bitmap, const std::string& path) {
    const std::int32_t width = bitmap.width(), height = bitmap.height();
    if (width <= 0 || height <= 0 || bitmap.bitsPerPixel() != 32) return false;
    // Rows of filter byte 0 and RGB; the bitmap holds 32-bit pixels as 0xAARRGGBB.
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    const std::uint8_t* bits = const_cast<platform::Bitmap&>(bitmap).bits();
    for (std::int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        // Rows are found by stride, which may be larger than 4 * width.
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.stride());
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 4 * x;
            // 0xAARRGGBB lies in memory as blue, green, red, alpha, so red is at index 2 and alpha
            // is dropped.
            raw.push_back(p[2]);
            raw.push_back(p[1]);
            raw.push_back(p[0]);
        }
    }
    // The worst-case size goes in; compress2 replaces it with the real one, to which packed is
    // then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}
