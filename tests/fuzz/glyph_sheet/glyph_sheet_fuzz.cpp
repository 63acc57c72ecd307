// The glyph sheet reader on arbitrary picture and table bytes: it answers no sheet, or a sheet whose tables hold
// one rectangle and one size per glyph (and a character for each when it has no code page) and whose picture is
// as large as its size says.

#include "device/renderer/glyph_sheet.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes say where the picture ends and the table begins.
    const std::size_t split = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);
    const std::unique_ptr<device::CPGLGlyphSheet> sheet(
        device::CPGLGlyphSheet::read(bytes.first(split), bytes.subspan(split)));
    if (!sheet) return 0;
    const auto n = static_cast<std::size_t>(sheet->getGlyphCount());
    if (n == 0 || sheet->m_pRects.size() != n || sheet->m_pSizes.size() != n) std::abort();
    if (sheet->getCodePage() == 0 && sheet->m_pCharMap.size() != n) std::abort();
    const device::CPGLImage& image = sheet->getImage();
    if (!image.m_pPixels || image.imageBytes() == 0) std::abort();
    // Every byte of the picture can be read.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < image.imageBytes(); ++i) sum += image.m_pPixels[i];
    if (sum == 0xFFFFFFFFu && n == 0) std::abort();
    return 0;
}
