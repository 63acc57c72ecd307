#pragma once

// Draws the glyph sheets of the bitmap fonts: the characters of six 8-bit code pages, in a fixed order, with one
// font into a 512 x 512 picture, recording each character's texture rectangle and size. The sheet is then saved as
// a picture and table pair (glyph_sheet.h). The device program loads such pairs and never draws them itself.
//
// Sheet order (864 entries): bytes 32 to 255 of code page 1250, then bytes 128 to 255 of 1251, 1252, 1253, 1254 and
// 1257 in that order.

#include "platform/gfx/drawing_objects.h"

#include <cstdint>

namespace platform {
class DeviceContext;
}

namespace device {

class CPGLGlyphSheet;

/// Entries of a generated sheet.
inline constexpr std::int32_t kGlyphSheetEntries = 864;
/// Side of a generated sheet, in pixels.
inline constexpr std::int32_t kGlyphSheetSide = 512;

/// The code page and the character set of table entry i (0 to 5); 0 beyond the table.
std::int32_t glyphTableCodePage(std::int32_t i);
std::int32_t glyphTableCharSet(std::int32_t i);

/// The font the generator draws with: face, height in pixels (a positive height) and weight. Its character set is
/// overwritten per code page.
platform::LogFont& glyphGeneratorFont();

void setGlyphGaps(std::int32_t glyphGap, std::int32_t lineGap);
void setLeftMargin(std::int32_t x);
void setTopMargin(std::int32_t y);
void setBorders(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
std::int32_t getGlyphGap();
std::int32_t getLineGap();
std::int32_t getLeftMargin();
std::int32_t getTopMargin();
std::int32_t getBorderLeft();
std::int32_t getBorderRight();
std::int32_t getBorderTop();
std::int32_t getBorderBottom();

/// A new sheet of 864 entries drawn with the generator font, or null after telling the user what failed.
CPGLGlyphSheet* generateGlyphSheet();
/// Draws all glyphs into the context's bitmap and fills the sheet's tables: 1, or 0 when a font cannot be made.
int rasteriseGlyphs(platform::DeviceContext& dc, std::int32_t sheetWidth, std::int32_t sheetHeight,
                    CPGLGlyphSheet& sheet);

}  // namespace device
