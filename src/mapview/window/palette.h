#pragma once

// The logical palette shared by the map windows on displays that draw through
// a palette: the named colours of the map styles in a fixed order. Displays
// without a palette never use it.

#include "base/result.h"

#include <cstdint>
#include <vector>

namespace styling {
class CPDC;
}

namespace mapview {

using base::HRESULT;

/// A palette entry as the display takes it: blue, green, red, reserved.
struct SPPaletteQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
};

/// The named colours of the palette, in palette order.
struct SPNamedColour {
    std::uint8_t red, green, blue;
    const char* name;
};
inline constexpr std::int32_t kNamedColourCount = 143;
extern const SPNamedColour kNamedColours[kNamedColourCount];

class CPGPPalette {
public:
    virtual ~CPGPPalette();
    /// 1 when it exists already; 0 without a palette on a display without one; else builds it for the
    /// display's depth: more than 256 colours a half-tone palette, otherwise the named colours (black beyond).
    virtual HRESULT create(styling::CPDC* dc);
    /// 1 without a palette, else 0.
    virtual HRESULT destroy();
    virtual bool getHandle() const { return m_created; }
    /// E_POINTER for a null array, E_INVALIDARG for a zero second argument.
    virtual HRESULT getColours(SPPaletteQuad* out, int nonZero) const;

    std::int32_t getEntryCount() const { return m_nEntries; }
    bool isHalftone() const { return m_halftone; }
    /// Builds the palette for a display of that many bits a pixel (what `create` reads from the display).
    HRESULT createForDepth(int bitsPerPixel);

    static CPGPPalette& shared();

private:
    bool m_created = false;
    bool m_halftone = false;
    std::int32_t m_nEntries = 0;
    std::vector<SPPaletteQuad> m_entries;
};

}  // namespace mapview
