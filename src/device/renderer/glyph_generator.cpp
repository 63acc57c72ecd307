/*
 * Draws the characters of six code pages in white on a black bitmap and turns the result into a
 * glyph sheet in memory. generateGlyphSheet prepares the device context and the bitmap,
 * rasteriseGlyphs lays the glyphs out and fills the sheet's rectangle and size tables, and the
 * pixels are then copied into the sheet's image. Gaps, margins and borders live in one settings
 * object and the font in one static object; both are read while drawing, so they have to be set
 * before generation starts.
 */
#include "device/renderer/glyph_generator.h"

#include "base/text/code_page.h"
#include "device/renderer/glyph_sheet.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/device_context.h"
#include "platform/window/messages.h"
#include "platform/window/screen_host.h"

#include <algorithm>
#include <array>

namespace device {

namespace {

struct SPGlyphCodePage {
    std::int32_t codePage;
    std::int32_t charSet;
};
// The order of the pairs is the order of the glyphs in a sheet, so moving one changes the entry
// numbers. The first page gives 224 glyphs (bytes 32 to 255) and the other five give 128 each: 224
// + 5 * 128 = 864.
constexpr std::array<SPGlyphCodePage, 6> kCodePages{
    {{1250, 238}, {1251, 204}, {1252, 0}, {1253, 161}, {1254, 162}, {1257, 186}}};

// Distances in pixels. Gaps and margins move the glyphs, while borders only widen the recorded
// texture rectangle, so a border larger than the gap takes in part of a neighbouring glyph.
struct SPGeneratorSettings {
    std::int32_t glyphGap = 4;
    std::int32_t lineGap = 2;
    std::int32_t leftMargin = 4;
    std::int32_t topMargin = 0;
    std::int32_t borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
};
SPGeneratorSettings g_settings;

std::int32_t notNegative(std::int32_t v) { return v < 0 ? 0 : v; }

void tellUser(const char16_t* text) { platform::messageBox(nullptr, text, u"Error", platform::MB_OK); }

/// The UTF-16 character of one byte of a code page; a code page the system cannot convert gives the space.
char16_t characterOf(std::uint8_t byte, std::int32_t codePage) {
    // The lower half is ASCII and the same in these six code pages, so it needs no conversion.
    if (byte < 128) return byte;
    const char source[2] = {static_cast<char>(byte), 0};
    char16_t wide[2] = {};
    // The expected count of 2 covers the character and the zero that follows it in the source.
    return base::codePageToWide(codePage, wide, source, 2) == 2 ? wide[0] : u' ';
}

// A quotient in 16.16 fixed point, cut toward zero: 128 / 512 gives the word 16384 (0.25). The
// numerator is widened first because the shift would overflow 32 bits from 32768 on. The
// denominator must not be 0; the callers check theirs beforehand.
CPFixed ratio(std::int32_t numerator, std::int32_t denominator) {
    return CPFixed(static_cast<std::int32_t>((std::int64_t{numerator} << 16) / denominator));
}

}  // namespace

std::int32_t glyphTableCodePage(std::int32_t i) { return i >= 0 && i < 6 ? kCodePages[i].codePage : 0; }
std::int32_t glyphTableCharSet(std::int32_t i) { return i >= 0 && i < 6 ? kCodePages[i].charSet : 0; }

// Hands out a reference to the one shared font description, so a change made through it applies to
// the next sheet drawn.
platform::LogFont& glyphGeneratorFont() {
    static platform::LogFont font = [] {
        platform::LogFont f;
        f.faceName = u"Liberation Sans";
        f.height = 24;
        f.weight = 700;
        f.quality = 4;
        return f;
    }();
    return font;
}

// Negative distances are stored as 0 here and in the setters below: gaps of -3 and 2 become 0 and
// 2.
void setGlyphGaps(std::int32_t glyphGap, std::int32_t lineGap) {
    g_settings.glyphGap = notNegative(glyphGap);
    g_settings.lineGap = notNegative(lineGap);
}
void setLeftMargin(std::int32_t x) { g_settings.leftMargin = notNegative(x); }
void setTopMargin(std::int32_t y) { g_settings.topMargin = notNegative(y); }
void setBorders(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom) {
    g_settings.borderLeft = notNegative(left);
    g_settings.borderRight = notNegative(right);
    g_settings.borderTop = notNegative(top);
    g_settings.borderBottom = notNegative(bottom);
}
std::int32_t getGlyphGap() { return g_settings.glyphGap; }
std::int32_t getLineGap() { return g_settings.lineGap; }
std::int32_t getLeftMargin() { return g_settings.leftMargin; }
std::int32_t getTopMargin() { return g_settings.topMargin; }
std::int32_t getBorderLeft() { return g_settings.borderLeft; }
std::int32_t getBorderRight() { return g_settings.borderRight; }
std::int32_t getBorderTop() { return g_settings.borderTop; }
std::int32_t getBorderBottom() { return g_settings.borderBottom; }

// Glyphs run in rows from the top left; a glyph that would pass the right edge starts the next row. Rows go on
// from one code page to the next. Texture v counts from the bottom, so a glyph's top has the larger v.
int rasteriseGlyphs(platform::DeviceContext& dc, std::int32_t width, std::int32_t height, CPGLGlyphSheet& sheet) {
    // A copy, so that setting the character set for each code page leaves the shared font
    // description as it was.
    platform::LogFont description = glyphGeneratorFont();
    if (description.height <= 0 || width <= 0 || height <= 0) return 0;
    // This has to come before the height factor is set, because allocating the tables resets that
    // factor to zero.
    sheet.allocateTables(kGlyphSheetEntries, false);
    sheet.setHeightFactor(ratio(1, description.height));
    const SPGeneratorSettings& s = g_settings;
    std::int32_t x = s.leftMargin, y = s.topMargin, entry = 0;
    for (std::int32_t page = 0; page < 6; ++page) {
        description.charSet = static_cast<std::uint8_t>(kCodePages[static_cast<std::size_t>(page)].charSet);
        platform::FontRef font = platform::createFontIndirect(description);
        if (!font) {
            tellUser(u"Failed To Create Font");
            return 0;
        }
        platform::FontRef previous = dc.selectObject(font);
        // ASCII is drawn once, with the first page. The entry number runs on across pages: byte
        // 192 of code page 1251 lands at 224 + (192 - 128) = 288.
        for (std::int32_t byte = page == 0 ? 32 : 128; byte < 256 && entry < kGlyphSheetEntries; ++byte, ++entry) {
            const char16_t c =
                characterOf(static_cast<std::uint8_t>(byte), kCodePages[static_cast<std::size_t>(page)].codePage);
            const std::u16string_view text(&c, 1);
            const platform::Size extent = dc.getTextExtentEx(text, 0, nullptr, {});
            sheet.getSizes()[entry] = {fixedFromInt(extent.cx), fixedFromInt(extent.cy)};
            // The gap counts as part of the glyph's width here. With x = 480, a 30 pixel glyph and
            // a gap of 4, the sum 514 exceeds 512 and the glyph moves to the next row, although
            // 510 alone would fit.
            if (width < s.glyphGap + extent.cx + x) {
                x = s.leftMargin;
                y += description.height + s.lineGap;
            }
            dc.extTextOut(x, y, platform::ETO_OPAQUE, nullptr, text);
            // A 12 x 24 glyph at (4, 0) in a 512 x 512 sheet without borders gets the words left
            // 512, top 65536, right 2048 and bottom 65536 - 3072 = 62464.
            sheet.getRects()[entry] = {ratio(x - s.borderLeft, width), FIXED_ONE - ratio(y - s.borderTop, height),
                                       ratio(x + extent.cx + s.borderRight, width),
                                       FIXED_ONE - ratio(y + extent.cy + s.borderBottom, height)};
            x += extent.cx + s.glyphGap;
        }
        // Puts the former font back before this page's font reference goes out of scope, so the
        // context does not keep a released font selected.
        dc.selectObject(previous);
    }
    return 1;
}

CPGLGlyphSheet* generateGlyphSheet() {
    std::unique_ptr<platform::DeviceContext> dc = platform::DeviceContext::createCompatible(nullptr);
    auto sheet = std::make_unique<CPGLGlyphSheet>();
    platform::BitmapRef bitmap =
        dc ? platform::Bitmap::make(kGlyphSheetSide, kGlyphSheetSide, platform::Bitmap::Format::Rgb32) : nullptr;
    if (!bitmap) {
        tellUser(u"Failed To Create Bitmap");
        return nullptr;
    }
    // White on black makes a colour byte of the bitmap equal to the glyph's coverage at that
    // pixel, which the copy loop below relies on.
    dc->setTextColor(platform::rgb(255, 255, 255));
    dc->setBkColor(platform::rgb(0, 0, 0));
    dc->setTextAlign(0);
    dc->selectObject(bitmap);
    if (!rasteriseGlyphs(*dc, kGlyphSheetSide, kGlyphSheetSide, *sheet)) {
        tellUser(u"Failed To Create Font Resource");
        return nullptr;
    }
    // The fonts that load the sheet multiply glyph sizes by the requested height over the cell's ascent span.
    const platform::LogFont& font = glyphGeneratorFont();
    if (platform::FontRef measured = platform::createFontIndirect(font)) {
        const platform::TextMetrics m = measured->metrics();
        const std::int32_t span = m.ascent + m.descent;
        // With a height of 24, an ascent of 22 and a descent of 5 the scale is 24 / 27, the word
        // 58254.
        sheet->setScale(span > 0 ? ratio(font.height, span) : FIXED_ONE);
    }
    // Set after rasteriseGlyphs, whose table allocation resets the code page to 0. Being nonzero,
    // it makes save leave out the character map; glyphs are found by their fixed order instead.
    sheet->setCodePage(1250);
    std::uint8_t* out = sheet->getImage().create(kGlyphSheetSide, kGlyphSheetSide, 1, kImageLuminanceAlpha, 1);
    if (!out) return nullptr;
    // Bitmap rows run from the top; the sheet's rows run from the bottom, as texture v does.
    for (std::int32_t row = 0; row < kGlyphSheetSide; ++row) {
        const std::uint8_t* in = bitmap->row(kGlyphSheetSide - 1 - row);
        for (std::int32_t col = 0; col < kGlyphSheetSide; ++col) {
            // The bitmap has four bytes per pixel and the sheet two, luminance and alpha, which
            // both take the same coverage value.
            const std::uint8_t blue = in[col * 4];
            out[(static_cast<std::size_t>(row) * kGlyphSheetSide + col) * 2] = blue;
            out[(static_cast<std::size_t>(row) * kGlyphSheetSide + col) * 2 + 1] = blue;
        }
    }
    // The caller owns the sheet from here on; on the earlier failure returns the unique_ptr frees
    // it.
    return sheet.release();
}

}  // namespace device
