#pragma once

// The plain values of 2D drawing: colours, points, rectangles, and the numbers
// that callers pass for raster operations, pen and hatch styles, fill modes and
// stock objects. The numbers are the ones stored in style files and used by the
// drawing code above this layer, so they keep their historic values.

#include <cstdint>

namespace platform {

/// A colour as 0x00BBGGRR: red in the low byte.
using Color = std::uint32_t;

constexpr Color rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned redOf(Color c) { return c & 0xFFu; }
constexpr unsigned greenOf(Color c) { return (c >> 8) & 0xFFu; }
constexpr unsigned blueOf(Color c) { return (c >> 16) & 0xFFu; }

/// Answered by colour setters and pixel reads that fail.
constexpr Color kInvalidColor = 0xFFFFFFFFu;
/// The key colour of bitmaps drawn with a transparent background.
constexpr Color kKeyMagenta = rgb(255, 0, 255);

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// A rectangle whose right and bottom edges lie outside it.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Binary raster operations for pens and brushes (SetROP2).
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Raster operations of block transfers (source S, destination D, pattern P).
enum : std::uint32_t {
    SRCCOPY = 0x00CC0020,      // S
    SRCPAINT = 0x00EE0086,     // S | D
    SRCAND = 0x008800C6,       // S & D
    SRCINVERT = 0x00660046,    // S ^ D
    SRCERASE = 0x00440328,     // S & ~D
    NOTSRCCOPY = 0x00330008,   // ~S
    NOTSRCERASE = 0x001100A6,  // ~(S | D)
    MERGEPAINT = 0x00BB0226,   // ~S | D
    PATCOPY = 0x00F00021,      // P
    PATINVERT = 0x005A0049,    // P ^ D
    DSTINVERT = 0x00550009,    // ~D
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

/// A raster operation of a masked transfer: `foreground` where the mask is white (1), `background` where it is
/// black (0), each a ternary operation of the table above.
constexpr std::uint32_t makeRop4(std::uint32_t foreground, std::uint32_t background) {
    return ((background << 8) & 0xFF000000u) | foreground;
}

// Pen styles, end caps, joins and kinds.
enum : std::uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_ROUND = 0x00000000,
    PS_ENDCAP_SQUARE = 0x00000100,
    PS_ENDCAP_FLAT = 0x00000200,
    PS_ENDCAP_MASK = 0x00000F00,
    PS_JOIN_ROUND = 0x00000000,
    PS_JOIN_BEVEL = 0x00001000,
    PS_JOIN_MITER = 0x00002000,
    PS_JOIN_MASK = 0x0000F000,
    PS_COSMETIC = 0x00000000,
    PS_GEOMETRIC = 0x00010000,
};

// Hatch styles of hatched brushes.
enum : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };

// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Stock objects.
enum : int {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
    DEFAULT_GUI_FONT = 17,
};

// Region combination and clip results.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// Font weights and output qualities.
enum : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum : int {
    DEFAULT_QUALITY = 0,
    DRAFT_QUALITY = 1,
    PROOF_QUALITY = 2,
    NONANTIALIASED_QUALITY = 3,
    ANTIALIASED_QUALITY = 4,
    CLEARTYPE_QUALITY = 5,
};

// Text alignment of text output (SetTextAlign).
enum : std::uint32_t {
    TA_LEFT = 0,
    TA_TOP = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

// Options of extended text output.
enum : std::uint32_t { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004 };

// Formats of formatted text output (DrawText).
enum : std::uint32_t {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
    DT_END_ELLIPSIS = 0x8000,
};

// Alpha blending: the only blend operation, and the flag for a per-pixel alpha
// in the source (premultiplied, as the source bitmap holds it).
enum : std::uint8_t { AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01 };

struct BlendFunction {
    std::uint8_t op = AC_SRC_OVER;
    std::uint8_t flags = 0;
    std::uint8_t sourceConstantAlpha = 255;
    std::uint8_t alphaFormat = 0;
};

// Edges of drawn frames: which borders are raised or sunk, which sides are drawn and how.
enum : std::uint32_t {
    BDR_RAISEDOUTER = 0x0001,
    BDR_SUNKENOUTER = 0x0002,
    BDR_RAISEDINNER = 0x0004,
    BDR_SUNKENINNER = 0x0008,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
};
enum : std::uint32_t {
    BF_LEFT = 0x0001,
    BF_TOP = 0x0002,
    BF_RIGHT = 0x0004,
    BF_BOTTOM = 0x0008,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_MIDDLE = 0x0800,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};

// Frame controls: the kind of control and its state.
enum : std::uint32_t { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : std::uint32_t {
    DFCS_CAPTIONCLOSE = 0x0000,
    DFCS_CAPTIONMIN = 0x0001,
    DFCS_CAPTIONMAX = 0x0002,
    DFCS_CAPTIONRESTORE = 0x0003,
    DFCS_SCROLLUP = 0x0000,
    DFCS_SCROLLDOWN = 0x0001,
    DFCS_SCROLLLEFT = 0x0002,
    DFCS_SCROLLRIGHT = 0x0003,
    DFCS_MENUARROW = 0x0000,
    DFCS_MENUCHECK = 0x0001,
    DFCS_MENUBULLET = 0x0002,
    DFCS_BUTTONCHECK = 0x0000,
    DFCS_BUTTONRADIO = 0x0004,
    DFCS_BUTTONPUSH = 0x0010,
    DFCS_TYPEMASK = 0x00FF,
    DFCS_INACTIVE = 0x0100,
    DFCS_PUSHED = 0x0200,
    DFCS_CHECKED = 0x0400,
    DFCS_FLAT = 0x4000,
    DFCS_MONO = 0x8000,
};

/// The colours of raised and sunk frames and of controls, as the desktop's classic scheme has them.
inline constexpr Color kColor3dFace = rgb(240, 240, 240);
inline constexpr Color kColor3dHighlight = rgb(255, 255, 255);
inline constexpr Color kColor3dLight = rgb(227, 227, 227);
inline constexpr Color kColor3dShadow = rgb(160, 160, 160);
inline constexpr Color kColor3dDarkShadow = rgb(105, 105, 105);
inline constexpr Color kColorWindow = rgb(255, 255, 255);
inline constexpr Color kColorControlText = rgb(0, 0, 0);
inline constexpr Color kColorGrayText = rgb(109, 109, 109);

// Mapping modes: logical units are device pixels.
enum : int { MM_TEXT = 1 };

// Device capabilities answered by DeviceContext::getDeviceCaps.
enum : int {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    RASTERCAPS = 38,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
};
enum : int { RC_BITBLT = 0x0001, RC_STRETCHBLT = 0x0800, RC_PALETTE = 0x0100 };

}  // namespace platform
