/*
 * Computes a map scale bar and paints it, or only measures it. The layout is done in drawBar
 * alone: it picks a round length for the scale denominator, fits pairs of segments into a
 * rectangle and reports the pixels used. The size query runs it in measuring mode; drawAt runs it
 * twice, first to learn how large an off-screen bitmap must be and then to paint into it, and
 * gives the bitmap to a symbol that leaves out the key colour. The labels use the GL's default
 * font, whose smoothing is switched off for the drawing and put back afterwards.
 */
#include "mapview/window/scale_draw.h"

#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_font.h"
#include "styling/gl_symbol.h"
#include "styling/pdc.h"

#include <cstdio>
#include <string>

namespace mapview {

namespace {

using styling::CPDC;

// The bar's text size (1/100 mm), its segment height unit (1 mm) and the most segments it shows.
constexpr std::int32_t kFontSize = 180;
constexpr std::int32_t kHeightUnit = 100;
// The number is even, so the last index, 99, is odd and a full row still ends on a black segment.
constexpr std::int32_t kMaxSegments = 100;
// Below this denominator the bar counts in metres.
constexpr std::uint32_t kKilometreScale = 100000;
// The GL id and name of the picture symbol the bar is drawn as.
constexpr std::int32_t kIdScaleSymbol = 32785;

// The number with every digit after the first replaced by 0 (537 -> 500).
std::uint32_t leadingDigit(std::uint32_t m) {
    // The loop divides m instead of multiplying unit ahead of the test, so unit stops at
    // 1000000000 for the largest 32-bit input and cannot overflow. For m = 0 it does not run and
    // the result is 0.
    std::uint32_t unit = 1;
    while (m / unit >= 10) unit *= 10;
    return (m / unit) * unit;
}

// Each byte passes through unsigned char so that a value above 0x7F is not sign-extended into a
// wrong character.
std::u16string widen(const char* s) {
    std::u16string out;
    while (*s) out += static_cast<char16_t>(static_cast<unsigned char>(*s++));
    return out;
}

// Shared edges count as inside, so a segment may end exactly on the border of the rectangle.
bool inside(const CPGPRect& inner, const CPGPRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

void drawLabel(styling::CPGLFont* font, CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position,
               const std::u16string& text) {
    // Without a font the bar is still drawn, only without its numbers.
    if (font)
        base::ignoreResult(font->drawText(dc, x, y, position, 0, true, text.c_str(), false, nullptr),
                           styling::kRedrawnNextFrame);
}

}  // namespace

base::HRESULT CPGPScaleDraw::drawBar(CPGPSize& size, CPDC* dc, std::uint32_t scale, const CPGPRect& rect, std::int32_t,
                                     const platform::BrushRef& background, bool measureOnly) {
    size = CPGPSize();
    if (!dc || !CPDC::getSafeHdc(dc)) return base::E_POINTER;
    if (!measureOnly && background) dc->fillRect(rect, background);
    const bool metres = scale < kKilometreScale;
    const char* unit = metres ? "m" : "km";
    // At 1:25000 this gives m = 250 and d = 200, so a segment is 200 / 250 * 1000 = 800 hundredths
    // of a millimetre, or 8 mm, for 200 m. At 1:250000 it gives m = 2500, d = 2000 and again 8 mm,
    // labelled in steps of 2 km.
    const std::uint32_t m = scale / 100;  // metres shown by 1 cm of the device
    // A denominator below 100 leaves the size at zero, which drawAt takes as nothing to draw.
    if (m == 0) return base::S_OK;
    const std::uint32_t d = leadingDigit(m);
    const std::int32_t length = dc->himetricToPixels(static_cast<std::int32_t>(double(d) / double(m) * 1000.0));
    // Kilometres start at m = 1000, so d / 1000 is at least 1 and divides without a remainder.
    const std::uint32_t value = metres ? d : d / 1000;

    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    platform::PenRef oldPen;
    if (!measureOnly) oldPen = dc->selectObject(platform::stockPen(platform::BLACK_PEN));
    const std::int32_t h = dc->himetricToPixels(kHeightUnit);

    styling::CPGLFont* font = nullptr;
    styling::CPGLObject* object = nullptr;
    if (m_pGL && base::succeeded(m_pGL->getObject(styling::kIdDefFont, object)) && object) {
        // An object of another class gives a null font here, and the bar goes without labels.
        font = dynamic_cast<styling::CPGLFont*>(object);
    }
    // The bar is keyed on magenta: smoothed glyph edges would mix with it and show as a pink fringe.
    std::uint8_t quality = 0;
    // The font may already exist with other settings, so it is released before its quality and
    // height change and then created for this device.
    if (font) {
        if (font->getHandle())
            base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
        quality = font->getLogFont()->lfQuality;
        font->getLogFont()->lfQuality = platform::NONANTIALIASED_QUALITY;
        font->setHeightA(kFontSize);
        base::ignoreResult(font->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    }

    std::int32_t segments = 0;
    for (std::int32_t i = 0; i < kMaxSegments; ++i) {
        const CPGPRect segment(rect.left + i * length, rect.top, rect.left + (i + 1) * length, h);
        const CPGPRect next(rect.left + (i + 1) * length, rect.top, rect.left + (i + 2) * length, h);
        // A white segment is accepted only if the black one after it fits too, so the row consists
        // of whole pairs. With a length of 80 in a width of 400, the fifth segment fits but the
        // sixth does not, and the bar stops at four.
        if (!inside(segment, rect) || (i % 2 == 0 && !inside(next, rect))) break;
        segments = i + 1;
        const std::int32_t bottom = h + h / 2;
        const std::int32_t textTop = bottom + h;
        if (measureOnly) continue;
        dc->selectObject(platform::stockBrush(i % 2 == 0 ? platform::WHITE_BRUSH : platform::BLACK_BRUSH));
        dc->rectangle(platform::Rect{segment.left, segment.top, segment.right, bottom});
        char text[48];
        // Only a full row reaches this label, which shows the total with its unit in the middle of
        // the last segment.
        if (i == kMaxSegments - 1) {
            std::snprintf(text, sizeof text, "%u %s", 100u * value, unit);
            drawLabel(font, dc, segment.left + (segment.right - segment.left) / 2, textTop, styling::GL_POS_TOP,
                      widen(text));
        } else if (i == 0) {
            std::snprintf(text, sizeof text, "0 %s", unit);
            drawLabel(font, dc, segment.left, textTop, styling::GL_POS_TL, widen(text));
            dc->moveTo(segment.left, bottom);
            dc->lineTo(segment.left, textTop - 1);
        } else if (i % 2 == 1) {
            std::snprintf(text, sizeof text, "%u", static_cast<std::uint32_t>(i + 1) * value);
            drawLabel(font, dc, segment.right, textTop, styling::GL_POS_TR, widen(text));
            dc->moveTo(segment.right, 0);
            dc->lineTo(segment.right, textTop - 1);
        }
    }
    if (!measureOnly) {
        dc->selectObject(oldPen);
        dc->setBkMode(oldMode);
    }
    // The two extra pixels leave room for the outline and the last tick at the right end.
    size = CPGPSize(segments * length + 2, dc->himetricToPixels(kFontSize) + 4 * h);
    if (font) {
        // The font is shared through the GL, so the unsmoothed one is let go and the saved quality
        // restored for its next user.
        base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
        font->getLogFont()->lfQuality = quality;
    }
    return base::S_OK;
}

base::HRESULT CPGPScaleDraw::drawAt(CPDC* dc, std::uint32_t scale, const CPGPPoint& position, const CPGPSize& maxSize,
                                    std::int32_t alignment, const platform::BrushRef& background) {
    if (!dc || !CPDC::getSafeHdc(dc)) return base::E_POINTER;
    const CPGPRect area(0, 0, maxSize.cx, maxSize.cy);
    CPGPSize size;
    // The measuring pass paints nothing; it only yields the size of the bitmap.
    base::ignoreResult(drawBar(size, dc, scale, area, 0, background, true), styling::kRedrawnNextFrame);
    if (size.cx <= 0 || size.cy <= 0) return base::S_OK;

    CPDC memory;
    if (!memory.createCompatible(dc)) return base::E_FAIL;
    // The bitmap is made to match dc, since a fresh GDI memory context is monochrome and a bitmap
    // compatible with it would lose the colours.
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(CPDC::getSafeHdc(dc), size.cx, size.cy);
    if (!bitmap) {
        memory.deleteDC();
        return base::E_OUTOFMEMORY;
    }
    memory.setPrinting(dc->isPrinting());
    memory.selectObject(bitmap);
    // Magenta is the key colour: whatever stays magenta shows the map through.
    const auto oldPen = memory.selectObject(platform::stockPen(platform::NULL_PEN));
    const auto oldBrush = memory.selectObject(platform::createSolidBrush(platform::kKeyMagenta));
    // With a null pen GDI fills a rectangle one pixel short at the right and bottom, hence the +
    // 1.
    memory.rectangle(platform::Rect{0, 0, size.cx + 1, size.cy + 1});
    memory.selectObject(oldBrush);
    memory.selectObject(oldPen);
    base::ignoreResult(drawBar(size, &memory, scale, area, 0, background, false), styling::kRedrawnNextFrame);
    // The bitmap is taken out of the memory context before the symbol uses it, because GDI allows
    // a bitmap in one context at a time.
    memory.selectObject(platform::BitmapRef());

    styling::CPGLSymbol symbol(m_pGL, kIdScaleSymbol, u"Scale", nullptr, 0);
    const base::HRESULT hr = symbol.setBitmap(bitmap, dc, true, platform::kKeyMagenta);
    if (base::failed(hr)) {
        memory.deleteDC();
        return hr;
    }
    base::ignoreResult(symbol.draw(dc, position.x, position.y, alignment, false, false), styling::kRedrawnNextFrame);
    memory.deleteDC();
    return base::S_OK;
}

base::HRESULT CPGPScaleDraw::getSize(CPDC* dc, std::uint32_t scale, const CPGPSize& maxSize, CPGPSize& size) {
    if (!dc || !CPDC::getSafeHdc(dc)) return base::E_POINTER;
    // The limit is converted to pixels first, because drawBar fits the segments in device units.
    const CPGPRect area(0, 0, dc->himetricToPixels(maxSize.cx), dc->himetricToPixels(maxSize.cy));
    return drawBar(size, dc, scale, area, 0, platform::BrushRef(), true);
}

}  // namespace mapview
