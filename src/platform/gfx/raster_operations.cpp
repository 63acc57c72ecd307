/*
 * Computes what a pixel becomes when a pen, brush or source image is combined with a destination,
 * working on 32-bit values so that one bitwise expression handles the three colour channels at
 * once. A caller loads pixels, mixes them with a binary or ternary operation and stores the
 * result, which is where the bitmap's format matters.
 */
#include "platform/gfx/raster_operations.h"

namespace platform {

/// A colour as it sits in a 32-bit pixel (0x00RRGGBB).
std::uint32_t toPixel(Color c) { return (redOf(c) << 16) | (greenOf(c) << 8) | blueOf(c); }
Color fromPixel(std::uint32_t p) { return rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

/// The binary raster operation of a pen or brush pixel P onto a destination D.
std::uint32_t applyRop2(int rop2, std::uint32_t p, std::uint32_t d) {
    switch (rop2) {
    case R2_BLACK:
        return 0;
    case R2_NOTMERGEPEN:
        return ~(p | d);
    case R2_MASKNOTPEN:
        return ~p & d;
    case R2_NOTCOPYPEN:
        // The complement also sets the top byte; storePixel ignores it, as it writes only the low
        // 24 bits as colour.
        return ~p;
    case R2_MASKPENNOT:
        return p & ~d;
    case R2_NOT:
        return ~d;
    case R2_XORPEN:
        return p ^ d;
    case R2_NOTMASKPEN:
        return ~(p & d);
    case R2_MASKPEN:
        return p & d;
    case R2_NOTXORPEN:
        return ~(p ^ d);
    case R2_NOP:
        return d;
    case R2_MERGENOTPEN:
        return ~p | d;
    case R2_COPYPEN:
        return p;
    case R2_MERGEPENNOT:
        return p | ~d;
    case R2_MERGEPEN:
        return p | d;
    case R2_WHITE:
        return ~0u;
    default:
        return d;
    }
}

/// A ternary raster operation from its truth table (bits 16..23 of the code),
/// indexed by pattern (4), source (2) and destination (1).
std::uint32_t applyRop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    switch (rop) {
    case SRCCOPY:
        return s;
    case SRCPAINT:
        return s | d;
    case SRCAND:
        return s & d;
    case SRCINVERT:
        return s ^ d;
    case PATCOPY:
        return p;
    case PATINVERT:
        return p ^ d;
    default:
        break;
    }
    // Each set table bit adds one combination of P, S and D. Table 0xC0 has bits 6 and 7 set: P
    // and S with D clear, and P and S with D set, which together give P & S.
    const std::uint32_t table = (rop >> 16) & 0xFFu;
    std::uint32_t out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((table >> i) & 1u)) continue;
        out |= ((i & 4u) ? p : ~p) & ((i & 2u) ? s : ~s) & ((i & 1u) ? d : ~d);
    }
    return out;
}

// The source matters if flipping index bit 2 changes a table entry, so entries 0, 1, 4, 5 are
// compared with 2, 3, 6, 7. For 0xF0 both sides give 0x30: no source needed.
bool ropUsesSource(std::uint32_t rop) {
    const std::uint32_t t = (rop >> 16) & 0xFFu;
    return ((t >> 2) & 0x33u) != (t & 0x33u);
}
// The pattern is index bit 4, so the table's two halves are compared: 0xCC has C in both and needs
// no pattern.
bool ropUsesPattern(std::uint32_t rop) {
    const std::uint32_t t = (rop >> 16) & 0xFFu;
    return ((t >> 4) & 0x0Fu) != (t & 0x0Fu);
}

int bytesPerPixel(const Bitmap& b) { return b.format() == Bitmap::Format::Bgr24 ? 3 : 4; }

std::uint32_t loadPixel(const Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row(y) + static_cast<std::size_t>(x) * bytesPerPixel(b);
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

void storePixel(Bitmap& b, int x, int y, std::uint32_t v) {
    std::uint8_t* p = b.row(y) + static_cast<std::size_t>(x) * bytesPerPixel(b);
    // Only pure white stays white; 0xFEFFFF already becomes black.
    if (b.format() == Bitmap::Format::Mono) v = (v & kRgbMask) == kRgbMask ? kRgbMask : 0;
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    if (bytesPerPixel(b) == 4) p[3] = 0xFF;
}

/// The brush's pixel at a device position, for pattern raster operations.
std::uint32_t patternPixel(const Brush& brush, int x, int y, Point org, Color bkColor) {
    switch (brush.kind()) {
    case Brush::Kind::Solid:
        return toPixel(brush.color());
    case Brush::Kind::Hatch:
        return toPixel(Brush::hatchCovers(brush.hatchStyle(), x - org.x, y - org.y) ? brush.color() : bkColor);
    case Brush::Kind::Pattern: {
        const Bitmap& b = *brush.patternBitmap();
        // C++ remainders keep the sign, so the width is added before a second remainder: offset -3
        // with width 8 gives 5.
        const int px = ((x - org.x) % b.width() + b.width()) % b.width();
        const int py = ((y - org.y) % b.height() + b.height()) % b.height();
        return loadPixel(b, px, py);
    }
    default:
        return 0;
    }
}

}  // namespace platform
