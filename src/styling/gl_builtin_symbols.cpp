/*
 * Draws the default GPS, compass, flag and route symbols in code, the flag from a metafile plus
 * text. The GPS and route symbols build a bitmap on the key colour in `create` through one shared
 * helper, with angle and variant fixed in its pixels, so a change shows in the bitmap only after
 * `release` and a new `create`. The compass builds no bitmap and paints from its current angle.
 * The GPS and flag symbols also carry a text that `createV` formats. The flag and the route arrow
 * paint straight onto the target when drawn transparently.
 */
#include "styling/gl_builtin_symbols.h"

#include "base/text/wide_format.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/draw_result.h"
#include "styling/drawing_traits.h"
#include "styling/gl.h"
#include "styling/gl_font.h"

#include <cmath>
#include <cstdarg>

namespace styling {

using platform::BrushRef;

namespace {

// Counted in char16_t units, with the terminator included.
constexpr int kFormatCapacity = 512;
// Symbol sizes are in 1/100 mm, so the GPS picture is 12 mm wide, the route symbols 25 mm and the
// compass 15 mm.
constexpr std::int32_t kGpsSize = 1200;
constexpr std::int32_t kRouteSymbolSize = 2500;
constexpr std::int32_t kCompassSize = 1500;

BrushRef solid(unsigned r, unsigned g, unsigned b) { return platform::createSolidBrush(platform::rgb(r, g, b)); }

void disc(CPDC& dc, Point c, std::int32_t r) { dc.ellipse({c.x - r, c.y - r, c.x + r, c.y + r}); }

// A picture of s × s pixels on the key colour, drawn by `paint` about its centre.
template <class Paint>
HRESULT buildPicture(CPGLSymbol& symbol, CPGL* library, CPDC* dc, std::int32_t size, Paint paint) {
    // The size is converted for the target device, so the same symbol gets more pixels on a finer
    // device. `paint` receives the centre and side in those pixels.
    const std::int32_t s = dc->himetricToPixels(size);
    auto bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), s, s);
    CPDC memory;
    if (!bitmap || !memory.createCompatible(dc)) return base::E_OUTOFMEMORY;
    memory.selectObject(bitmap);
    // The whole bitmap starts in the key colour, which `setBitmap` below is told to treat as the
    // key. Whatever `paint` leaves uncovered, or fills with the key brush, therefore belongs to
    // the background.
    memory.fillRect({0, 0, s + 1, s + 1}, library ? library->getKeyBrush() : platform::createSolidBrush(kKeyColour));
    memory.selectObject(platform::stockPen(platform::BLACK_PEN));
    paint(memory, Point{s / 2, s / 2}, s);
    // The memory context goes first so that the bitmap is no longer selected anywhere when the
    // symbol takes it; GDI does not allow a bitmap to be selected into two contexts at once.
    memory.deleteDC();
    return symbol.setBitmap(bitmap, dc, true, kKeyColour);
}

// Turns a shape given in small units around the origin into device points around `c`. Scaling
// comes before turning, so rounding costs less than a pixel and not a fraction of a unit. With
// unit 5, centre (47, 47) and angle 0, {8, 0} becomes (87, 47).
std::vector<Point> placed(std::initializer_list<Point> units, std::int32_t unit, Point c, std::int32_t angle) {
    std::vector<Point> out;
    for (Point p : units) {
        Point q{p.x * unit + c.x, p.y * unit + c.y};
        if (angle != 0) rotatePoint(q, c, angle, q);
        out.push_back(q);
    }
    return out;
}

// Reads a copy of `args`, so the caller's list is not consumed. A result with no characters counts
// as a failure, E_INVALIDARG, with `out` left empty.
HRESULT formatText(const char16_t* format, va_list args, std::u16string& out) {
    char16_t buffer[kFormatCapacity];
    va_list copy;
    va_copy(copy, args);
    base::formatBounded(buffer, kFormatCapacity, format, copy);
    va_end(copy);
    out = buffer;
    return out.empty() ? base::E_INVALIDARG : base::S_OK;
}

}  // namespace

// The angle is in tenths of a degree and turns clockwise on a device whose y grows downwards.
// Offsets are cut towards zero, which pulls points slightly to the centre: offset (0, -10) at
// angle 300 gives (5, -8), from 5.0 and -8.66. `point` is passed by value, so `out` may be the
// same variable, as in `placed`.
void rotatePoint(Point point, Point centre, std::int32_t angle, Point& out) {
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    const double r = angle / 1800.0 * double(3.1415927410125732f);
    const double c = std::cos(r), s = std::sin(r);
    out.x = centre.x + static_cast<std::int32_t>(std::trunc(c * dx - s * dy));
    out.y = centre.y + static_cast<std::int32_t>(std::trunc(s * dx + c * dy));
}

// ---- GPS

CPGLSymbolDefaultGPS::CPGLSymbolDefaultGPS(CPGL* library)
    : CPGLSymbol(library, kIdDefSymbolGps, u"def_symbol_gps", u"default symbol for GPS direction", kColorBlack) {
    setPosition(GL_POS_CENTER);
    useTransparent_ = true;
    raster_ = true;
    scalable_ = false;
}

// The colour index picks the picture: 1 a hollow dot, 2 a filled dot, 3 a grey arrow, anything
// else a two-tone arrow. An existing bitmap is kept together with its label; only a fresh build
// clears the label, which is why `createV` sets the text after this call.
HRESULT CPGLSymbolDefaultGPS::create(CPDC* dc) {
    HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    label_.clear();
    const std::uint16_t variant = getColorIndex();
    const std::int32_t angle = angle_;
    return buildPicture(*this, library_, dc, kGpsSize, [&](CPDC& m, Point c, std::int32_t s) {
        auto brush = m.selectObject(library_ ? library_->getKeyBrush() : solid(255, 0, 255));
        auto ring = m.selectObject(platform::createPen(platform::PS_SOLID, 3, platform::rgb(255, 105, 180)));
        m.ellipse({4, 4, s - 3, s - 3});
        m.selectObject(platform::stockPen(platform::BLACK_PEN));
        const std::int32_t w = s, h = s;
        // The arrow is two triangles sharing the edge from tip to notch, and it points up at angle
        // 0. With s = 48 the notch lies 8 pixels below the centre, the tip 24 above it, and the
        // tail corners 12 to each side and 16 below.
        auto left = placed({{0, h / 6}, {0, -c.y}, {-w / 4, h / 3}}, 1, c, angle);
        auto right = placed({{0, h / 6}, {0, -c.y}, {w / 4, h / 3}}, 1, c, angle);
        switch (variant) {
        case 1:
            disc(m, c, 5);
            break;
        case 2:
            m.selectObject(solid(50, 100, 150));
            disc(m, c, 5);
            break;
        case 3:
            m.selectObject(solid(192, 192, 192));
            m.polygon(left);
            m.polygon(right);
            break;
        default:
            m.selectObject(solid(130, 160, 220));
            m.polygon(right);
            m.selectObject(solid(50, 100, 150));
            m.polygon(left);
            break;
        }
        // Filling with the key brush punches a see-through hole with a black rim into the middle
        // of every variant.
        m.selectObject(library_ ? library_->getKeyBrush() : solid(255, 0, 255));
        disc(m, c, 3);
        m.selectObject(brush);
        m.selectObject(ring);
    });
}

HRESULT CPGLSymbolDefaultGPS::createV(CPDC* dc, const char16_t* format, va_list args) {
    const HRESULT hr = create(dc);
    if (base::failed(hr)) return hr;
    // A null format asks for the picture alone. If formatting fails below, the picture stays built
    // and the label is not replaced.
    if (!format) return base::S_OK;
    std::u16string text;
    const HRESULT formatted = formatText(format, args, text);
    if (base::failed(formatted)) return formatted;
    label_.set(std::u16string_view(text));
    return getHandle() ? kGLAlreadyCreated : hr;
}

void CPGLSymbolDefaultGPS::setColorIndex(std::uint16_t index) {
    // The variant is painted into the bitmap, so the old one must go before the next `create` can
    // paint the new index.
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    storeColorIndex(index);
}

HRESULT CPGLSymbolDefaultGPS::release() { return CPGLSymbol::release(); }

// Draws the picture, then the label on a tinted box beside it. The label appears only in
// transparent mode and only when a scaled bitmap exists, since its width and height place the box.
// `outRect` is passed on to the picture's drawing and is not widened for the label.
HRESULT CPGLSymbolDefaultGPS::draw(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                   bool focused, Rect* outRect) {
    if (!useTransparent_) return CPGLSymbol::draw(dc, x, y, position, selected, focused, outRect);
    HRESULT hr = drawTransparent(dc, x, y, position, selected, focused, outRect);
    if (base::failed(hr) || !label_.has() || !scaled_.bitmap) return hr;
    const std::int32_t w = scaled_.bitmap->width(), h = scaled_.bitmap->height();
    const Size pixels = getPixelSize(dc);
    const Point corner = anchorPoint(x, y, snapSize(w, pixels.cx), snapSize(h, pixels.cy), position);
    // The box starts empty, one pixel right of the picture; the DT_CALCRECT call below gives it
    // its extent, so the font must already be selected by then.
    Rect box{corner.x + w + 1, corner.y, corner.x + w + 1, corner.y};
    if (!labelFont_ && library_) {
        CPGLObject* object = nullptr;
        if (base::failed(library_->getObject(kIdGpsLabelFont, object)) || !dynamic_cast<CPGLFont*>(object))
            base::ignoreResult(library_->getObject(kIdDefFont, object),
                               "without a default font either, no font is found and the label is left out below");
        labelFont_ = dynamic_cast<CPGLFont*>(object);
    }
    if (!labelFont_) return hr;
    // Scaling precedes `create`, so a font made here already has the library's current text scale.
    labelFont_->scaleHeight(library_->getTextScale());
    if (!labelFont_->getHandle())
        base::ignoreResult(labelFont_->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    if (!labelFont_->getFont()) return hr;
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    auto oldFont = dc->selectObject(labelFont_->getFont());
    dc->drawText(label_.str(), box, platform::DT_CALCRECT);
    // Room for the 3 pixel margin on each side that `inner` takes off again.
    box.right += 6;
    const std::int32_t a = angle_;
    // Up to 900 the tip swings to the right, so the label slides down and back left out of its
    // way. For a 48 by 48 picture, angle 450 shifts it by (-12, 24) and angle 900 by (-24, 48),
    // which puts it below the picture.
    if (a > 0 && a <= 900) {
        const std::int32_t dx = -((a * w) / 2) / 900, dy = a * h / 900;
        box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    } else if (a > 900 && a <= 1800) {
        // From above 900 to 1800 the label changes sides: moving it by its own width plus the
        // picture's puts its right edge one pixel past the picture's left edge. Other angles keep
        // it on the right.
        const std::int32_t dx = box.width() + w;
        box = {box.left - dx, box.top, box.right - dx, box.bottom};
    }
    if (dc->isPaletteDevice() || !drawingTraits().smoothDrawing) {
        dc->fillSolidRect(box, paletteRgb(255, 255, 0));
    } else {
        startSmoothDrawing();
        platform::SmoothGraphics g(dc->out());
        const platform::RectF r{float(box.left), float(box.top), float(box.width()), float(box.height())};
        // Two translucent layers, white and then a thinner yellow, let the background show
        // through; the other branch paints opaque yellow.
        g.fillRectangle(r, platform::argb(160, 255, 255, 255));
        g.fillRectangle(r, platform::argb(70, 255, 255, 0));
        stopSmoothDrawing();
    }
    Rect inner{box.left + 3, box.top, box.right - 3, box.bottom};
    dc->drawText(label_.str(), inner, 0);
    dc->selectObject(oldFont);
    dc->setBkMode(oldMode);
    return hr;
}

// ---- compass

CPGLSymbolDefaultCompass::CPGLSymbolDefaultCompass(CPGL* library)
    : CPGLSymbol(library, kIdDefCompass, u"def_sym_compass", u"default symbol - compass", kColorBlack) {
    setPosition(GL_POS_CENTER);
    // Must match the side that `drawKeyed` computes, which uses the same constant and not `size_`.
    size_ = {kCompassSize, kCompassSize};
    useTransparent_ = true;
    angleRelative_ = true;
}

// Succeeds without making a bitmap, because the needle is painted by `drawKeyed` with the angle of
// that moment.
HRESULT CPGLSymbolDefaultCompass::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    return getHandle() ? kGLAlreadyCreated : base::S_OK;
}

// Ignores the position arguments and paints into a square that starts at the context's origin.
HRESULT CPGLSymbolDefaultCompass::drawKeyed(CPDC* dc, std::int32_t, std::int32_t) {
    const std::int32_t a = dc->himetricToPixels(kCompassSize);
    const Point c{a / 2, a / 2};
    // Arms of 10 units reach from the centre to the edge. The division drops the remainder: a side
    // of 57 pixels gives a unit of 2 and arms of 20. Below 20 pixels the unit is 0 and only the
    // centre disc keeps an extent.
    const std::int32_t u = a / 20;
    const auto ne = placed({{0, 0}, {0, -10}, {3, -1}, {3, 0}}, u, c, angle_);
    const auto nw = placed({{0, 0}, {-3, 0}, {-3, -1}, {0, -10}}, u, c, angle_);
    const auto se = placed({{0, 0}, {0, 10}, {3, 1}, {3, 0}}, u, c, angle_);
    const auto sw = placed({{0, 0}, {-3, 0}, {-3, 1}, {0, 10}}, u, c, angle_);
    auto oldPen = dc->selectObject(platform::stockPen(platform::BLACK_PEN));
    auto oldBrush = dc->selectObject(solid(0, 255, 255));
    dc->polygon(ne);
    dc->selectObject(solid(0, 0, 255));
    dc->polygon(nw);
    dc->selectObject(solid(255, 0, 0));
    dc->polygon(se);
    dc->selectObject(solid(255, 192, 192));
    dc->polygon(sw);
    dc->selectObject(solid(50, 100, 150));
    disc(*dc, c, 3);
    dc->selectObject(oldBrush);
    dc->selectObject(oldPen);
    return base::S_OK;
}

// ---- flags

CPGLSymbolFlag::CPGLSymbolFlag(CPGL* library, std::int32_t id, const char16_t* fileName)
    : CPGLSymbolVector(library, id, fileName, u"default flag symbol", kColorBlack) {
    setPosition(GL_POS_BOTTOM);
    size_ = {900, 800};
    useTransparent_ = true;
    fileName_.set(fileName);
}

void CPGLSymbolFlag::setVariant(std::int32_t variant) {
    if (variant == variant_) return;
    // `release` also clears the text, so after a real change the caller has to supply it again
    // through `createV`, or the flag shows the fallback number. Setting the same variant keeps
    // both picture and text.
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    variant_ = variant;
}

// Sets the metafile's flip flags and the text offset together, because the text must follow the
// flag to its new corner. It has to run before the metafile is rendered or played. At 90 by 80
// pixels the default puts the text at top 20, left 45, and variant 7 at top 60, left 0.
void CPGLSymbolFlag::applyVariant(Size pixels, std::int32_t& top, std::int32_t& left) {
    const std::int32_t w = pixels.cx, h = pixels.cy;
    bool vertical = false, horizontal = false;
    switch (variant_) {
    case 1:
        horizontal = true, top = h / 4, left = 0;
        break;
    case 7:
        vertical = horizontal = true, top = h / 2 + h / 4, left = 0;
        break;
    case 9:
        vertical = true, top = h / 2 + h / 4, left = w / 2;
        break;
    default:
        top = h / 4, left = w / 2;
        break;
    }
    setMetafileFlag(true, vertical);
    setMetafileFlag(false, horizontal);
}

HRESULT CPGLSymbolFlag::create(CPDC* dc) {
    HRESULT hr = CPGLSymbolVector::create(dc);
    // An already created flag has its text in the bitmap; returning here avoids rendering it
    // again.
    if (hr == kGLAlreadyCreated || base::failed(hr)) return hr;
    const Size pixels = getPixelSize(dc);
    std::int32_t top = 0, left = 0;
    applyVariant(pixels, top, left);
    hr = renderToBitmap(dc, pixels.cx, pixels.cy);
    if (base::failed(hr)) return hr;
    CPDC memory;
    if (!memory.createCompatible(dc)) return base::E_FAIL;
    memory.selectObject(scaled_.bitmap);
    // The text goes over the finished rendering. A failure here still leaves a usable flag, only
    // without its number.
    base::ignoreResult(drawFlagText(&memory, 0, 0, pixels.cx, pixels.cy, top, left), kRedrawnNextFrame);
    return base::S_OK;
}

// A null format is treated as an empty one and therefore fails, unlike the GPS symbol's. On that
// failure the old picture and text stay. The same text with a live handle is reported as already
// created, so repeated calls with an unchanged number do not rebuild.
HRESULT CPGLSymbolFlag::createV(CPDC* dc, const char16_t* format, va_list args) {
    std::u16string text;
    const HRESULT formatted = formatText(format ? format : u"", args, text);
    if (base::failed(formatted)) return formatted;
    if (text_.has() && text_.str() == text && getHandle()) return kGLAlreadyCreated;
    base::ignoreResult(CPGLSymbolVector::release(), "teardown: nothing is left to undo when letting go fails");
    // Must be stored before `create`, which paints `text_` into the bitmap.
    text_.set(std::u16string_view(text));
    return create(dc);
}

HRESULT CPGLSymbolFlag::release() {
    const HRESULT hr = CPGLSymbolVector::release();
    text_.clear();
    return hr;
}

// Writes the text in a box half the flag's width and a third of its height, with a white outline
// to keep it readable. It serves both the memory bitmap and direct drawing, so x and y are the
// flag's corner in whichever context is passed.
HRESULT CPGLSymbolFlag::drawFlagText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     std::int32_t textTop, std::int32_t textLeft) {
    CPGLObject* object = nullptr;
    if (!library_ || base::failed(library_->getObject(kIdDefFontFlag, object))) return kErrGLNotFound;
    auto* font = dynamic_cast<CPGLFont*>(object);
    if (!font) return kErrGLNotFound;
    // The font object is shared through the library and may hold a handle made for another
    // context, so it is rebuilt for this one on each call.
    base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
    const HRESULT hr = font->create(dc);
    if (base::failed(hr) || !font->getFont()) return hr;
    auto oldFont = dc->selectObject(font->getFont());
    Rect box{x + textLeft, y + textTop, x + textLeft + width / 2, y + textTop + height / 3};
    // Needed before the path is recorded: with an opaque background the text's background box
    // would become part of the path.
    dc->setBkMode(platform::TRANSPARENT);
    dc->setTextColor(kPaletteFlag);
    const std::u16string text = text_.has() ? text_.str() : u"77";
    constexpr std::uint32_t flags =
        platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_CENTER | platform::DT_NOPREFIX;
    // Between `beginPath` and `endPath` the text paints nothing; its glyph outlines are collected
    // for the white stroke, 0.1 mm wide, and fill below.
    dc->out().beginPath();
    Rect r = box;
    dc->drawText(text, r, flags);
    dc->out().endPath();
    auto oldPen = dc->selectObject(platform::createPen(platform::PS_SOLID, dc->himetricToPixels(10), 0xFFFFFF));
    auto oldBrush = dc->selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    dc->out().strokeAndFillPath();
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
    // `drawText` takes the rectangle by reference, so it is reset to make the coloured text land
    // exactly on its outline.
    r = box;
    dc->drawText(text, r, flags);
    dc->selectObject(oldFont);
    return base::S_OK;
}

// Plays the metafile at the target's resolution instead of copying the bitmap from `create`.
// Failures of the picture or text are dropped; the result is that of `drawMarks`. `outRect` covers
// the flag itself.
HRESULT CPGLSymbolFlag::drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                        bool focused, Rect* outRect) {
    if (!dc) return base::E_POINTER;
    const Size pixels = getPixelSize(dc);
    std::int32_t top = 0, left = 0;
    applyVariant(pixels, top, left);
    const Point corner = anchorPoint(x, y, pixels.cx, pixels.cy, position);
    base::ignoreResult(metafile().play(dc, corner.x, corner.y, pixels.cx, pixels.cy), kRedrawnNextFrame);
    base::ignoreResult(drawFlagText(dc, corner.x, corner.y, pixels.cx, pixels.cy, top, left), kRedrawnNextFrame);
    const HRESULT hr = drawMarks(dc, corner, selected, focused);
    if (outRect) *outRect = {corner.x, corner.y, corner.x + pixels.cx, corner.y + pixels.cy};
    return hr;
}

// ---- route marker and arrow

CPGLSymbolDefaultRouteMarker::CPGLSymbolDefaultRouteMarker(CPGL* library)
    : CPGLSymbol(library, kIdDefRouteMarker, u"def_symbol_rtMarker", u"default rtMarker symbol  ", kColorBlack) {
    angle_ = 0;
    angleRelative_ = true;
}

HRESULT CPGLSymbolDefaultRouteMarker::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    const std::int32_t angle = angle_;
    return buildPicture(*this, library_, dc, kRouteSymbolSize, [&](CPDC& m, Point c, std::int32_t) {
        m.selectObject(solid(255, 128, 255));
        // Units are 5 pixels on any device, so the marker does not grow with resolution. The
        // longest tip reaches 40 pixels from the centre, which fits the half side of about 47 that
        // 25 mm gives at 96 dpi. At angle 0 that tip points right, whereas the GPS arrow points
        // up.
        m.polygon(placed({{-2, 2}, {-4, 6}, {-6, 4}}, 5, c, angle));
        m.polygon(placed({{-2, -2}, {-4, -6}, {-6, -4}}, 5, c, angle));
        m.polygon(placed({{2, 1}, {8, 0}, {2, -1}}, 5, c, angle));
        disc(m, c, 3);
    });
}

void CPGLSymbolDefaultRouteMarker::setColorIndex(std::uint16_t index) {
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    storeColorIndex(index);
}

CPGLSymbolDefaultRouteArrow::CPGLSymbolDefaultRouteArrow(CPGL* library)
    : CPGLSymbol(library, kIdDefRouteArrow, u"def_symbol_rtArrow", u"default rtArrow symbol  ", kColorBlack) {
    angle_ = 0;
    angleRelative_ = true;
}

namespace {

// Shared by the bitmap and the direct drawing so that both look alike. The unit is 1 mm in device
// pixels: a black disc of 3 mm radius holds a white triangle from -2 to +2 mm, pointing right at
// angle 0.
void drawRouteArrow(CPDC& dc, Point c, std::int32_t angle) {
    const std::int32_t u = dc.himetricToPixels(100);
    auto oldBrush = dc.selectObject(platform::stockBrush(platform::BLACK_BRUSH));
    auto oldPen = dc.selectObject(platform::stockPen(platform::BLACK_PEN));
    disc(dc, c, 3 * u);
    dc.selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    dc.selectObject(platform::stockPen(platform::WHITE_PEN));
    dc.polygon(placed({{-2, 1}, {-2, -1}, {2, 0}}, u, c, angle));
    dc.selectObject(oldBrush);
    dc.selectObject(oldPen);
}

}  // namespace

HRESULT CPGLSymbolDefaultRouteArrow::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    const std::int32_t angle = angle_;
    return buildPicture(*this, library_, dc, kRouteSymbolSize,
                        [&](CPDC& m, Point c, std::int32_t) { drawRouteArrow(m, c, angle); });
}

void CPGLSymbolDefaultRouteArrow::setColorIndex(std::uint16_t index) {
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    storeColorIndex(index);
}

// The arrow is centred on (x, y) whatever position is asked for, no selection or focus marks are
// drawn, and the rectangle argument is left untouched.
HRESULT CPGLSymbolDefaultRouteArrow::drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t, bool, bool,
                                                     Rect*) {
    if (!dc) return base::E_POINTER;
    drawRouteArrow(*dc, {x, y}, angle_);
    return base::S_OK;
}

}  // namespace styling
