#pragma once

// The objects that a device context draws with: pens, brushes and fonts. They
// are immutable once made and shared by reference, so a context that selects
// one keeps it alive, and selecting gives the previous one back.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_types.h"
#include "platform/gfx/status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// A pen: style (PS_ values with cap, join and kind bits), width in pixels and colour.
/// Cosmetic pens are one pixel wide whatever width they are given; geometric pens
/// keep their width, caps and joins.
class Pen {
public:
    Pen(std::uint32_t style, std::int32_t width, Color color)
        : style_(style), width_(width), color_(color & 0xFFFFFFu) {}

    std::uint32_t style() const { return style_; }
    std::uint32_t lineStyle() const { return style_ & PS_STYLE_MASK; }
    bool isGeometric() const { return (style_ & PS_GEOMETRIC) != 0; }
    bool isNull() const { return lineStyle() == PS_NULL; }
    std::int32_t width() const { return width_; }
    Color color() const { return color_; }

private:
    std::uint32_t style_;
    std::int32_t width_;
    Color color_;
};
using PenRef = std::shared_ptr<const Pen>;

/// CreatePen: a cosmetic pen when width is 0 or 1 and the style is not geometric.
PenRef createPen(std::uint32_t style, std::int32_t width, Color color);

/// A brush: solid, hatched (8 by 8 cells anchored at the brush origin, background
/// filled only in opaque mode), a pattern bitmap tiled from the brush origin, or null.
class Brush {
public:
    enum class Kind { Solid, Hatch, Pattern, Null };

    static std::shared_ptr<const Brush> solid(Color color);
    static std::shared_ptr<const Brush> hatch(int hatchStyle, Color color);
    static std::shared_ptr<const Brush> pattern(BitmapRef bitmap);
    static std::shared_ptr<const Brush> null();

    Kind kind() const { return kind_; }
    Color color() const { return color_; }
    int hatchStyle() const { return hatch_; }
    const BitmapRef& patternBitmap() const { return pattern_; }

    /// Whether the hatch of `hatchStyle` covers the cell position (x, y), 0..7 each, relative to the brush origin.
    static bool hatchCovers(int hatchStyle, int x, int y);

private:
    Brush(Kind kind, Color color, int hatch, BitmapRef pattern)
        : kind_(kind), color_(color & 0xFFFFFFu), hatch_(hatch), pattern_(std::move(pattern)) {}

    Kind kind_;
    Color color_;
    int hatch_;
    BitmapRef pattern_;
};
using BrushRef = std::shared_ptr<const Brush>;

inline BrushRef createSolidBrush(Color color) { return Brush::solid(color); }
/// Null for a hatch style outside HS_HORIZONTAL..HS_DIAGCROSS.
inline BrushRef createHatchBrush(int hatchStyle, Color color) { return Brush::hatch(hatchStyle, color); }
/// Null for a null bitmap.
inline BrushRef createPatternBrush(BitmapRef bitmap) { return Brush::pattern(std::move(bitmap)); }

/// The description of a font: the logical font of the drawing code. A negative
/// height is the character height (em) in pixels, a positive one the cell height
/// (ascent plus descent); 0 asks for the default size. Escapement turns the text
/// counter-clockwise in tenths of a degree.
struct LogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = 0;
    std::uint8_t quality = DEFAULT_QUALITY;
    std::u16string faceName;  // at most 31 units
};

/// The metrics of a font as selected into a context, in pixels.
struct TextMetrics {
    std::int32_t height = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t internalLeading = 0;
    std::int32_t externalLeading = 0;
    std::int32_t aveCharWidth = 0;
    std::int32_t maxCharWidth = 0;
    std::int32_t weight = 0;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Makes the font of a description. A face that is not installed is replaced by
    /// the closest installed one (as text must still be drawn); `actualFace` tells which.
    /// A face name longer than 31 units or a negative weight is refused.
    static Status create(const LogFont& description, std::shared_ptr<const Font>& out);

    const LogFont& description() const { return description_; }
    /// The face that is used for drawing.
    std::u16string actualFace() const;
    /// Whether the requested face is installed (by its own name or one the font folder added).
    bool isExactFace() const;
    TextMetrics metrics() const;
    /// The advance width and the cell height of a text, unrotated.
    Size textExtent(std::u16string_view text) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    Font(LogFont description, std::unique_ptr<Impl> impl);

    LogFont description_;
    std::unique_ptr<Impl> impl_;
};
using FontRef = std::shared_ptr<const Font>;

/// CreateFontIndirect: null when the description is refused.
FontRef createFontIndirect(const LogFont& description);

/// A logical palette: the colours a picture asks the display to offer. The
/// displays drawn on here hold true colour, so a selected palette changes no
/// drawn pixel; it is kept so that callers may select it back.
class Palette {
public:
    explicit Palette(std::vector<Color> entries) : entries_(std::move(entries)) {}
    const std::vector<Color>& entries() const { return entries_; }

private:
    std::vector<Color> entries_;
};
using PaletteRef = std::shared_ptr<const Palette>;

/// A small picture with its mask: where the mask is black the image is drawn, where it is white the
/// destination shows through (and is inverted by the image's non-black pixels).
struct Icon {
    BitmapRef image;
    BitmapRef mask;
};

/// Stock pens, brushes and the default font (WHITE_BRUSH .. DEFAULT_GUI_FONT).
PenRef stockPen(int index);
BrushRef stockBrush(int index);
FontRef stockFont(int index);

/// Adds the fonts of a file (TrueType or OpenType) for this process; answers the
/// number of faces added, 0 when the file is missing or holds no font.
int addFontResource(const std::u16string& path);
/// Removes the fonts that addFontResource added from the file; false when it added none.
bool removeFontResource(const std::u16string& path);
/// Adds every font file (.ttf, .otf, .ttc) of a folder; answers the number of faces added.
int addFontFolder(const std::u16string& folder);
/// Removes the fonts of every file of the folder that were added.
int removeFontFolder(const std::u16string& folder);

}  // namespace platform
