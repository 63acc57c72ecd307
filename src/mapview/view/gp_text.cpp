/*
 * Draws the map's labels: text at an anchor point, text along a path, boxes measured beforehand
 * and markers with an optional leader. In general a label is formatted into a fixed buffer, given
 * a font, converted from map to screen pixels, measured, and drawn under a temporary text colour,
 * and its area can go back to the caller in map units. Labels share m_outReduction, which holds
 * the places already taken. With overlapTest it is asked before drawing and told after a
 * successful draw; without it the label is entered unasked. Measuring must come before placing,
 * because both the box and the reserved stretch of a path depend on the text size.
 */
#include "mapview/view/gp.h"

#include "base/text/wide_format.h"
#include "mapview/view/gp_helpers.h"
#include "mapview/window/layers.h"
#include "mapview/window/out_reduction.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mapview {

using base::E_FAIL;
using base::E_NOTIMPL;
using base::E_POINTER;
using base::S_OK;
using platform::Point;
using styling::CPDC;
using styling::CPGLFont;
using styling::CPGLLineStyle;
using styling::CPGLObject;
using styling::CPGLPattern;
using styling::CPGLSymbol;

using gp_detail::anchoredBox;
using gp_detail::formatText;
using gp_detail::unionInto;

namespace {

// Shared edges count as inside, and an empty outer rectangle contains nothing.
bool insideRect(const platform::Rect& inner, const CPGPRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && !outer.isEmpty();
}

/// Sets the text colour for its lifetime.
class TextColourScope {
public:
    // setTextColor hands back the colour it replaces, which the destructor needs, so early returns
    // restore it too. The device context must outlive this object.
    TextColourScope(CPDC* dc, styling::COLORREF colour) : dc_(dc), old_(dc->setTextColor(colour)) {}
    ~TextColourScope() { dc_->setTextColor(old_ | styling::kPaletteFlag); }
    TextColourScope(const TextColourScope&) = delete;
    TextColourScope& operator=(const TextColourScope&) = delete;

private:
    CPDC* dc_;
    platform::Color old_;
};

// A null or transparent background leaves what lies beneath visible. The mask drops the top byte,
// so 0x02FF8040 is filled as 0x00FF8040.
void fillBackground(CPDC* dc, const styling::CPGLColor* background, const platform::Rect& box) {
    if (!background || background->isTransparent()) return;
    dc->fillRect(box, platform::createSolidBrush(background->getColor() & 0x00FFFFFFu));
}

/// The stretch of a pixel path that a text of the width takes when it is centred along it, as the fonts place it:
/// the label reduction keeps that stretch, not the whole road, apart from other labels. The whole path when the
/// text is as long as the path.
std::vector<CPGPPoint> coveredStretch(const Point* pixels, std::int32_t count, std::int32_t width) {
    // at[i] is the distance along the path from the first point to point i. The path needs at
    // least two points, which startPathLabel makes sure of. For (0,0), (100,0), (100,100) and
    // width 60 the length is 200, the stretch runs from 70 to 130, and the result is (70,0),
    // (100,0), (100,30).
    std::vector<double> at(static_cast<std::size_t>(count), 0.0);
    for (std::int32_t i = 1; i < count; ++i)
        at[i] = at[i - 1] + std::hypot(double(pixels[i].x - pixels[i - 1].x), double(pixels[i].y - pixels[i - 1].y));
    const double length = at.back();
    // The clamps handle text longer than the path: with length 40 and width 60 the start would be
    // -10, so the stretch becomes 0 to 40.
    const double from = std::max(0.0, (length - width) / 2), to = std::min(length, from + width);
    const auto pointAt = [&](double s) {
        // The search stops at the last segment at the latest, so a distance that rounding pushes
        // past the end still finds a valid segment.
        std::int32_t k = 1;
        while (k < count - 1 && at[k] < s) ++k;
        // Two equal neighbouring points make a segment of length zero; t is then 0, which avoids
        // dividing by zero.
        const double span = at[k] - at[k - 1];
        const double t = span > 0 ? (s - at[k - 1]) / span : 0;
        return CPGPPoint(static_cast<std::int32_t>(std::lround(pixels[k - 1].x + t * (pixels[k].x - pixels[k - 1].x))),
                         static_cast<std::int32_t>(std::lround(pixels[k - 1].y + t * (pixels[k].y - pixels[k - 1].y))));
    };
    std::vector<CPGPPoint> out{pointAt(from)};
    // The strict comparisons leave out a corner that coincides with an end of the stretch, since
    // pointAt already supplies that point.
    for (std::int32_t i = 1; i < count - 1; ++i)
        if (at[i] > from && at[i] < to) out.emplace_back(pixels[i].x, pixels[i].y);
    out.push_back(pointAt(to));
    return out;
}

/// The lines of a text, split at its line breaks ("\r\n", "\n" or "\r"), with the size of each and of the box
/// that holds them one under the other.
struct SPTextLines {
    // lines and sizes run in parallel by index. splitLines fills only the lines; sizes and size
    // are valid after measureLines.
    std::vector<std::u16string> lines;
    std::vector<platform::Size> sizes;
    platform::Size size;
};

// The result holds at least one line, even for an empty text, so callers may read lines[0]
// unchecked. "a\r\n\r\nb" gives "a", "" and "b"; "a\n" gives just "a", and "a\n\n" keeps one empty
// line after it.
SPTextLines splitLines(const char16_t* text) {
    SPTextLines out;
    out.lines.emplace_back();
    for (const char16_t* c = text; *c; ++c) {
        if (*c == u'\r' || *c == u'\n') {
            // Looking one character ahead stays within the text, because the terminator follows at
            // the latest. Skipping the "\n" makes the pair count as one break.
            if (*c == u'\r' && c[1] == u'\n') ++c;
            out.lines.emplace_back();
        } else {
            out.lines.back().push_back(*c);
        }
    }
    // A break at the very end opens no line of its own.
    if (out.lines.size() > 1 && out.lines.back().empty()) out.lines.pop_back();
    return out;
}

/// Measures the lines; the first failure is the result. An empty line keeps the height of a line. A line is as
/// tall as the font draws it (its cell, not its nominal height), or the next line would cover its lower part.
HRESULT measureLines(CPGLFont* font, CPDC* dc, SPTextLines& text) {
    // Starting from zero sizes means that after a failure the lines not reached have no height,
    // and the total covers just the lines measured before it.
    text.sizes.assign(text.lines.size(), platform::Size{});
    text.size = {};
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::u16string& line = text.lines[i];
        // An empty line is measured as a space to get its height, and its width is set back to
        // zero below. The size is read from the fourth argument, the cell, whereas the one-line
        // callers read the third.
        const HRESULT hr = font->measureText(dc, font->textToDraw(line.empty() ? u" " : line.c_str()).c_str(), nullptr,
                                             &text.sizes[i], nullptr, nullptr);
        if (base::failed(hr)) return hr;
        if (line.empty()) text.sizes[i].cx = 0;
        // The box is as wide as the widest line and as tall as the sum of the heights: lines of
        // 80x20 and 50x20 give 80x40.
        text.size.cx = std::max(text.size.cx, text.sizes[i].cx);
        text.size.cy += text.sizes[i].cy;
    }
    return S_OK;
}

/// Draws lines of text one under the other in the box, inside a frame when asked; the frame's rectangle (the box
/// with the font's margins) is the result.
platform::Rect drawLines(CPGLFont* font, CPDC* dc, const SPTextLines& text, const platform::Rect& box, bool frame) {
    // The margin is 8 pixels at the sides and 4 above and below, so a box of 100,50 to 180,90
    // becomes 92,46 to 188,94. This larger rectangle is returned even when no frame is drawn.
    const platform::Rect framed{box.left - 8, box.top - 4, box.right + 8, box.bottom + 4};
    // The frame goes first so that the text lies on top of it.
    if (frame) base::ignoreResult(font->drawFrame(dc, framed, styling::kIdDefPattern), styling::kRedrawnNextFrame);
    std::int32_t top = box.top;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        // Empty lines are not drawn but still move top down. A line that fails to draw does not
        // stop the ones after it.
        if (!text.lines[i].empty())
            base::ignoreResult(font->drawText(dc, box.left, top, 1, 0, true, text.lines[i].c_str(), false, nullptr),
                               styling::kRedrawnNextFrame);
        top += text.sizes[i].cy;
    }
    return framed;
}

}  // namespace

// ---- texts

HRESULT CPGP::measureText(CPDC* dc, std::int32_t fontId, const char16_t* text, double* width, double* height) {
    // The character set comes from the current font, or is 0 when there is none. On failure width
    // and height stay untouched, and either pointer may be null.
    CPGLFont* font = useFont(dc, fontId, m_currentFont ? m_currentFont->getLogFont()->lfCharSet : 0, m_defaultFont);
    if (!font) return E_FAIL;
    platform::Size size;
    const HRESULT hr = font->measureText(dc, font->textToDraw(text).c_str(), &size, nullptr, nullptr, nullptr);
    if (base::failed(hr)) return hr;
    // The converted size comes back as a rectangle whose right holds the width and whose top holds
    // the height.
    const SPDRect r = pixelSizeToMap(size.cx, size.cy);
    if (width) *width = r.right;
    if (height) *height = r.top;
    return S_OK;
}

CPGLFont* CPGP::selectFont(CPDC* dc, std::int32_t fontId, std::uint8_t charset, bool streetFont) {
    return useFont(dc, fontId, charset, streetFont ? m_streetFont : m_defaultFont);
}

// A null font in the result tells the caller not to draw, whether the path was null, had fewer
// than two points, or no font was found. The attempt is counted before these checks, so such
// labels count too.
template <class Points>
CPGP::PathLabel CPGP::startPathLabel(CPDC* dc, std::int32_t fontId, std::uint8_t charset, const Points* points,
                                     std::int32_t count) {
    countTextAttempt();
    if (!points || count < 2) return {};
    Point* pixels = pixelsOf(points, count);
    CPGLFont* font = useFont(dc, fontId, charset, m_streetFont);
    return font ? PathLabel{pixels, font} : PathLabel{};
}

HRESULT CPGP::drawTextAlongPath(CPDC* dc, std::int32_t fontId, std::uint8_t charset, const CPPOINT* points,
                                std::int32_t count, bool overlapTest, const char16_t* format, ...) {
    // Switched-off texts and font id 0 are reported as success, so S_OK does not prove that
    // anything was drawn.
    if (!m_drawTexts || fontId == 0) return S_OK;
    char16_t text[kMaxFormattedText];
    va_list args;
    va_start(args, format);
    // The result is kept until va_end has run, so the argument list is closed on the failure path
    // as well.
    const bool ok = formatText(text, format, args);
    va_end(args);
    if (!ok) return E_FAIL;
    const PathLabel label = startPathLabel(dc, fontId, charset, points, count);
    if (!label.font) return E_FAIL;
    Point* pixels = label.pixels;
    CPGLFont* font = label.font;
    platform::Size size;
    const HRESULT measured = font->measureText(dc, font->textToDraw(text).c_str(), &size, nullptr, nullptr, nullptr);
    if (base::failed(measured)) return measured;
    // The whole path goes to the font for drawing, but just the stretch the text covers is tested
    // and reserved, which leaves the rest of a long road free for other labels.
    const std::vector<CPGPPoint> path = coveredStretch(pixels, count, size.cx);
    const auto stretch = static_cast<std::int32_t>(path.size());
    if (overlapTest && m_outReduction &&
        !m_outReduction->canPlaceLine(m_labelKind, dc, path.data(), stretch, size.cy, text))
        return E_FAIL;
    // Without the test the stretch is reserved before drawing and stays reserved even if drawing
    // fails.
    if (!overlapTest && m_outReduction) m_outReduction->addLine(m_labelKind, path.data(), stretch, size.cy, text);
    TextColourScope colour(dc, font->getColor());
    const std::int32_t position = font->getPosition() ? font->getPosition() : 1;
    const HRESULT hr = font->drawTextOnPath(dc, pixels, count, position, 0, text);
    // A tested label is entered after it has been drawn, so a failed draw takes no place from
    // later labels.
    if (base::succeeded(hr) && overlapTest && m_outReduction)
        m_outReduction->addLine(m_labelKind, path.data(), stretch, size.cy, text);
    return hr;
}

// Unlike drawTextAlongPath, this neither asks nor informs m_outReduction, uses position 1 whatever
// the font says, and reports S_OK when the path is too short, no font is found or drawing fails.
// Only a failed format gives E_FAIL.
HRESULT CPGP::drawTextAlongDPath(CPDC* dc, std::int32_t fontId, std::uint8_t charset, const SPDPoint* points,
                                 std::int32_t count, const char16_t* format, ...) {
    if (!m_drawTexts || fontId == 0) return S_OK;
    char16_t text[kMaxFormattedText];
    va_list args;
    va_start(args, format);
    const bool ok = formatText(text, format, args);
    va_end(args);
    if (!ok) return E_FAIL;
    const PathLabel label = startPathLabel(dc, fontId, charset, points, count);
    if (!label.font) return S_OK;
    TextColourScope colour(dc, label.font->getColor());
    base::ignoreResult(label.font->drawTextOnPath(dc, label.pixels, count, 1, 0, text), styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGP::drawText(CPDC* dc, std::int32_t fontId, std::uint8_t charset, const SPDPoint& anchor, std::int16_t angle,
                       const styling::CPGLColor* background, bool overlapTest, bool boxFlag, SPDRect* outRect,
                       const char16_t* format, ...) {
    if (!m_drawTexts || fontId == 0) return S_OK;
    char16_t text[kMaxFormattedText];
    va_list args;
    va_start(args, format);
    const bool ok = formatText(text, format, args);
    va_end(args);
    if (!ok) return E_FAIL;
    return drawTextV(dc, fontId, charset, anchor, angle, background, overlapTest, boxFlag, outRect, text);
}

// Draws text that is already formatted. It measures, skips what does not fit in the clip
// rectangle, settles the place with m_outReduction, then fills the background and draws over it.
HRESULT CPGP::drawTextV(CPDC* dc, std::int32_t fontId, std::uint8_t charset, const SPDPoint& anchor, std::int16_t angle,
                        const styling::CPGLColor* background, bool overlapTest, bool boxFlag, SPDRect* outRect,
                        const char16_t* text) {
    countTextAttempt();
    Point pixel;
    base::ignoreResult(mapToScreen(anchor, pixel), "a transform by the current view, which cannot fail");
    CPGLFont* font = useFont(dc, fontId, charset, m_defaultFont);
    if (!font) return E_FAIL;
    const std::int32_t position = font->getPosition() ? font->getPosition() : 1;
    // A text of several lines (a description) stands line under line; a label of one line is drawn as it is.
    SPTextLines lines = splitLines(text);
    // Line-by-line drawing has no rotation, so text at an angle takes the one-line route even if
    // it contains breaks.
    const bool multiLine = lines.lines.size() > 1 && angle == 0;
    platform::Size size;
    const HRESULT measured =
        multiLine ? measureLines(font, dc, lines)
                  : font->measureText(dc, font->textToDraw(text).c_str(), &size, nullptr, nullptr, nullptr);
    if (base::failed(measured)) return measured;
    if (multiLine) size = lines.size;
    const platform::Rect box = anchoredBox(pixel, size, position);
    // A label that would be cut by the clip rectangle is left out entirely. This comes before the
    // overlap test, so it reserves no place, and outRect is not written.
    if (!insideRect(box, m_clipRect)) return S_OK;
    const CPGPSize boxSize(size.cx, size.cy);
    // Refusal has its own code, so a caller can tell a lack of room from a failure.
    if (overlapTest && m_outReduction && !m_outReduction->canPlaceRect(m_labelKind, dc, pixel, boxSize, position, text))
        return kLabelRefused;
    if (!overlapTest && m_outReduction) m_outReduction->addText(m_labelKind, pixel, boxSize, position, text);
    TextColourScope colour(dc, font->getColor());
    fillBackground(dc, background, box);
    // Starting from the measured box gives outRect a sensible value if drawText does not fill in
    // the rectangle.
    platform::Rect drawn = box;
    HRESULT hr = S_OK;
    if (multiLine)
        drawn = drawLines(font, dc, lines, box, boxFlag);
    else
        hr = font->drawText(dc, pixel.x, pixel.y, position, angle, true, text, boxFlag, &drawn);
    if (outRect) *outRect = pixelRectToMap(drawn);
    // For several lines hr is still S_OK here, so a tested label of that kind is entered whatever
    // became of its single lines.
    if (base::succeeded(hr) && overlapTest && m_outReduction)
        m_outReduction->addText(m_labelKind, pixel, boxSize, position, text);
    return S_OK;
}

// Draws from a record that already carries font, size and position. Nothing is measured, clipped
// or checked for overlap, so textWidth and textHeight must fit the text for the background to
// match it. outRect is written even when drawing fails.
HRESULT CPGP::drawTextBox(const SPTextBoxRecord& record) {
    if (!record.dc || !record.font || !record.text) return E_POINTER;
    CPDC* dc = record.dc;
    TextColourScope colour(dc, record.font->getColor());
    const Point anchor{record.anchorX, record.anchorY};
    const platform::Rect box =
        anchoredBox(anchor, platform::Size{record.textWidth, record.textHeight}, record.position);
    fillBackground(dc, record.background, box);
    platform::Rect drawn = box;
    const HRESULT hr = record.font->drawText(dc, anchor.x, anchor.y, record.position, record.angle, true, record.text,
                                             record.boxFlag, &drawn);
    if (record.outRect) *record.outRect = pixelRectToMap(drawn);
    return hr;
}

HRESULT CPGP::drawTextMarker(CPDC* dc, std::uint8_t charset, const SPDPoint& point, bool leader, SPDRect* outRect,
                             const char16_t* format, ...) {
    if (!m_drawTexts) return S_OK;
    // The symbol is drawn before the text is formatted, so it remains on the map when the text
    // fails. It also receives outRect, which is why the text area is merged into it at the end.
    base::ignoreResult(drawSymbol(dc, false, false, kSelectedRoadSymbolId, point, 0, false, true, outRect, nullptr),
                       styling::kRedrawnNextFrame);
    char16_t text[kMaxFormattedText];
    va_list args;
    va_start(args, format);
    const bool ok = formatText(text, format, args);
    va_end(args);
    if (!ok) return E_FAIL;
    countTextAttempt();
    Point anchor;
    base::ignoreResult(mapToScreen(point, anchor), "a transform by the current view, which cannot fail");
    CPGLFont* font = m_markerFont;
    if (!font) return E_FAIL;
    font->getLogFont()->lfCharSet = charset;
    // The old handle is let go after the character set has changed and before the font is created
    // again, so that the new handle is made with the new character set and height.
    if (font->getHandle())
        base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
    font->scaleHeight(m_textScale);
    base::ignoreResult(font->create(dc),
                       "a drawing object that cannot be made draws nothing now and is made again when next needed");
    // Without a leader d stays 0, and the text sits beside the point at the fixed margin alone.
    std::int32_t position = 7;
    std::int32_t d = 0;
    if (leader) {
        position = font->getPosition() ? font->getPosition() : 1;
        // HIMETRIC units are hundredths of a millimetre, so 200 is 2 mm and d is about 1 mm, the
        // radius of the dot. If 2 mm is 8 pixels, d is 4, the leader ends 20 pixels right and
        // down, and the text anchor lies at 28 and 24.
        d = dc->himetricToPixels(200) / 2;
        const platform::PenRef pen =
            platform::createPen(platform::PS_SOLID, std::max(1, dc->himetricToPixels(50)), platform::rgb(0, 0, 0));
        const platform::PenRef oldPen = dc->selectObject(pen);
        // The line is drawn first, so the filled dot covers its start at the anchor.
        dc->moveTo(anchor.x, anchor.y);
        dc->lineTo(anchor.x + 5 * d, anchor.y + 5 * d);
        const platform::BrushRef oldBrush = dc->selectObject(platform::createSolidBrush(platform::rgb(255, 255, 128)));
        dc->ellipse(platform::Rect{anchor.x - d, anchor.y - d, anchor.x + d, anchor.y + d});
        // The context gets its former brush and pen back before the new ones go out of scope.
        dc->selectObject(oldBrush);
        dc->selectObject(oldPen);
    }
    // A description of several lines stands line under line in one box.
    SPTextLines lines = splitLines(text);
    platform::Size size;
    // The single line is taken from lines rather than text, so a break at the end is neither
    // measured nor drawn.
    if (lines.lines.size() <= 1) {
        base::ignoreResult(
            font->measureText(dc, font->textToDraw(lines.lines[0].c_str()).c_str(), &size, nullptr, nullptr, nullptr),
            "a text that cannot be measured keeps the empty size, and is still drawn at its anchor below");
    } else {
        (void)measureLines(font, dc, lines);
        size = lines.size;
    }
    // The extra 8 and 4 pixels equal the margins that drawLines puts round its box.
    Point textAnchor{anchor.x + 5 * d + 8, anchor.y + 5 * d + 4};
    const platform::Rect box = anchoredBox(textAnchor, size, position);
    CPGPRect common;
    const CPGPRect boxRect(box);
    // Text that runs over the right edge of the window is moved left, with 8 pixels kept for the
    // frame. With the window ending at 1000 and the box at 1010 the shift is 18, so the box ends
    // at 992. There is no vertical shift, and a box wholly inside stays where it is.
    if (common.intersect(boxRect, m_windowRect) && !(common == boxRect) && common.right - 8 < boxRect.right)
        textAnchor.x -= boxRect.right - common.right + 8;
    TextColourScope colour(dc, font->getColor());
    // The box is worked out again because the anchor may have moved. It serves as the drawing area
    // for several lines and as the starting value of the result for one.
    platform::Rect drawn = anchoredBox(textAnchor, size, position);
    if (lines.lines.size() <= 1)
        base::ignoreResult(
            font->drawText(dc, textAnchor.x, textAnchor.y, position, 0, true, lines.lines[0].c_str(), leader, &drawn),
            styling::kRedrawnNextFrame);
    else
        drawn = drawLines(font, dc, lines, drawn, leader);
    if (outRect) unionInto(*outRect, pixelRectToMap(drawn));
    return S_OK;
}

}  // namespace mapview
