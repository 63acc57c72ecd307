#pragma once

// A glyph sheet: one picture holding many small pictures (the glyphs of a bitmap font or the icons of an icon page)
// and, for every one of them, its rectangle in texture coordinates and its size in pixels. Sheets are kept on disk
// as a BMP picture beside a table file of the same name ending in ".dat":
//
//   offset   size    field
//   0        4       entry count n
//   4        4       font scale (single float)
//   8        4       height factor (single float)
//   12       4       code page; 0: a character map of n 16-bit codes follows the sizes
//   16       16 n    rectangles: left, top, right, bottom (single floats, v counted from the bottom row)
//   16+16n   8 n     sizes: width, height in pixels (single floats)
//   16+24n   2 n     character map (code page 0 only)
//
// all little-endian. Glyph pictures (luminance and alpha) are stored as 8-bit grey BMPs whose grey is the alpha,
// icon pictures (RGBA) as 32-bit BMPs.

#include "device/renderer/fixed.h"
#include "device/renderer/gl_image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace device {

/// One texture rectangle: left, top, right, bottom.
struct SPGlyphRect {
    CPFixed left, top, right, bottom;
};
/// One entry's size in pixels.
struct SPGlyphSize {
    CPFixed width, height;
};

class CPGLGlyphSheet {
public:
    CPGLGlyphSheet() = default;
    virtual ~CPGLGlyphSheet();
    CPGLGlyphSheet(const CPGLGlyphSheet&) = delete;
    CPGLGlyphSheet& operator=(const CPGLGlyphSheet&) = delete;

    /// A sheet read from its picture and table files, or null when either is missing, short or damaged.
    static CPGLGlyphSheet* load(const char16_t* picturePath, const char16_t* tablePath);
    /// A sheet read from the bytes of its two files (the same checks as `load`), or null.
    static CPGLGlyphSheet* read(std::span<const std::uint8_t> picture, std::span<const std::uint8_t> table);
    /// Writes the picture to `picturePath` and the table beside it ("...dat"): 1, or 0 when either cannot be
    /// written or the picture is neither glyphs nor icons or not a multiple of 4 pixels wide.
    int save(const char16_t* picturePath) const;

    /// For n >= 1: drops the tables (and the picture unless kept) and makes n uninitialised entries.
    void allocateTables(std::int32_t n, bool keepImage);
    /// Drops the tables; count, scale, height factor and code page become 0.
    void clearTables();
    /// A zeroed character map, for sheets of code page 0 that have entries.
    void allocateCharMap();

    std::int32_t getGlyphCount() const { return m_nGlyphs; }
    CPGLImage& getImage() { return m_image; }
    const CPGLImage& getImage() const { return m_image; }
    SPGlyphRect* getRects() { return m_pRects.data(); }
    const SPGlyphRect* getRects() const { return m_pRects.data(); }
    SPGlyphSize* getSizes() { return m_pSizes.data(); }
    const SPGlyphSize* getSizes() const { return m_pSizes.data(); }
    std::uint16_t* getCharMap() { return m_pCharMap.empty() ? nullptr : m_pCharMap.data(); }
    const std::uint16_t* getCharMap() const { return m_pCharMap.empty() ? nullptr : m_pCharMap.data(); }
    CPFixed getScale() const { return m_fxScale; }
    void setScale(CPFixed scale) { m_fxScale = scale; }
    CPFixed getHeightFactor() const { return m_fxHeightFactor; }
    void setHeightFactor(CPFixed factor) { m_fxHeightFactor = factor; }
    std::int32_t getCodePage() const { return m_nCodePage; }
    void setCodePage(std::int32_t codePage) { m_nCodePage = codePage; }

    /// The table path of a picture path: its last three characters become "dat".
    static std::u16string tablePathOf(const char16_t* picturePath);

    CPGLImage m_image;
    std::int32_t m_nGlyphs = 0;
    CPFixed m_fxScale{0};
    CPFixed m_fxHeightFactor{0};
    std::vector<SPGlyphRect> m_pRects;
    std::vector<SPGlyphSize> m_pSizes;
    std::int32_t m_nCodePage = 0;
    std::vector<std::uint16_t> m_pCharMap;
};

}  // namespace device
