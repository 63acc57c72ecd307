/*
 * Forwards drawing calls to one or two device contexts held as plain pointers, and converts
 * between pixels and hundredths of a millimetre. Colours, modes, clipping and the current position
 * go to both contexts to keep them in step; shapes, text, blits and object selection go to the
 * output context alone and answer a neutral value when none is attached. A context made by
 * createCompatible is owned here, while an attached handle is only borrowed. Device metrics are
 * read on first need and then kept. The free functions at the end draw a bitmap through a
 * temporary memory context and convert bitmaps from and to file form.
 */
#include "styling/pdc.h"

#include "platform/gfx/image_file.h"
#include "styling/file_bytes.h"

#include <vector>

namespace styling {

using platform::Point;
using platform::Rect;

namespace {

// A COLORREF can carry a palette flag in its high byte, as Win32 PALETTERGB values do, so only the
// low 24 bits are kept: 0x02FF0000 becomes 0xFF0000.
platform::Color gdi(COLORREF c) { return c & 0xFFFFFFu; }

// Calls an operation on the output context when it differs from the attribute
// context, then on the attribute context; answers the attribute context's
// result, else the output's, else the fallback.
template <class R, class F>
R onBoth(HDC output, HDC attrib, R fallback, F f) {
    R result = fallback;
    // When both pointers name the same context, f must run only once: a second offsetClipRgn, for
    // instance, would shift the region by dx and dy again.
    if (output && output != attrib) result = f(*output);
    if (attrib) result = f(*attrib);
    return result;
}

}  // namespace

// deleteDC frees a context made by createCompatible but only lets go of an attached one. An owned
// context that was detached earlier is still freed, by owned_ itself.
CPDC::~CPDC() {
    if (output_) deleteDC();
}

// Two separate contexts can stand at different save levels, so no single number fits both. The
// result is then -1, which in GDI's RestoreDC means the latest saved state; with one shared
// context its real level is returned.
int CPDC::saveDC() {
    int result = attrib_ ? attrib_->saveDC() : 0;
    if (output_ && output_ != attrib_ && output_->saveDC() != 0) result = -1;
    return result;
}

// The attribute context is restored only after the output context succeeded. With no context at
// all the answer is true.
bool CPDC::restoreDC(int saved) {
    bool ok = true;
    if (output_ && output_ != attrib_) ok = output_->restoreDC(saved);
    if (attrib_ && ok) ok = attrib_->restoreDC(saved);
    return ok;
}

int CPDC::selectStockObject(int index) {
    return onBoth(output_, attrib_, 0, [&](platform::DeviceContext& d) { return d.selectStockObject(index) ? 1 : 0; });
}

platform::Color CPDC::setBkColor(COLORREF colour) {
    return onBoth(output_, attrib_, platform::kInvalidColor,
                  [&](platform::DeviceContext& d) { return d.setBkColor(gdi(colour)); });
}

platform::Color CPDC::setTextColor(COLORREF colour) {
    return onBoth(output_, attrib_, platform::kInvalidColor,
                  [&](platform::DeviceContext& d) { return d.setTextColor(gdi(colour)); });
}

int CPDC::setBkMode(int mode) {
    return onBoth(output_, attrib_, 0, [&](platform::DeviceContext& d) { return d.setBkMode(mode); });
}
int CPDC::setROP2(int rop) {
    return onBoth(output_, attrib_, 0, [&](platform::DeviceContext& d) { return d.setROP2(rop); });
}
int CPDC::selectClipRgn(const platform::Region* region) {
    return onBoth(output_, attrib_, 0, [&](platform::DeviceContext& d) { return d.selectClipRgn(region); });
}
int CPDC::excludeClipRect(const Rect& r) {
    return onBoth(output_, attrib_, 0,
                  [&](platform::DeviceContext& d) { return d.excludeClipRect(r.left, r.top, r.right, r.bottom); });
}
int CPDC::intersectClipRect(const Rect& r) {
    return onBoth(output_, attrib_, 0,
                  [&](platform::DeviceContext& d) { return d.intersectClipRect(r.left, r.top, r.right, r.bottom); });
}
int CPDC::excludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return excludeClipRect(Rect{left, top, right, bottom});
}
int CPDC::intersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return intersectClipRect(Rect{left, top, right, bottom});
}
int CPDC::offsetClipRgn(std::int32_t dx, std::int32_t dy) {
    return onBoth(output_, attrib_, 0, [&](platform::DeviceContext& d) { return d.offsetClipRgn(dx, dy); });
}

Point CPDC::moveTo(std::int32_t x, std::int32_t y) {
    return onBoth(output_, attrib_, Point{}, [&](platform::DeviceContext& d) { return d.moveTo(x, y); });
}

bool CPDC::lineTo(std::int32_t x, std::int32_t y) {
    // A separate attribute context is just moved to the end point. When both are one context this
    // move must be skipped: it would put the start of the line at (x, y) too and leave a line of
    // no length.
    if (attrib_ && output_ != attrib_) attrib_->moveTo(x, y);
    return output_ && output_->lineTo(x, y);
}

bool CPDC::polylineTo(std::span<const Point> points) {
    if (!output_) return false;
    const bool ok = output_->polylineTo(points);
    if (attrib_ && attrib_ != output_) {
        // The end position is asked of the output context after drawing, not taken from the
        // points, so the two agree even if the call failed or the list was empty.
        const Point at = output_->getCurrentPosition();
        attrib_->moveTo(at.x, at.y);
    }
    return ok;
}

int CPDC::getClipBox(Rect& rect) const { return output_ ? output_->getClipBox(rect) : platform::RGN_ERROR; }
bool CPDC::rectVisible(const Rect& rect) const { return output_ && output_->rectVisible(rect); }

bool CPDC::extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect,
                      std::u16string_view text) {
    return output_ && output_->extTextOut(x, y, options, rect, text);
}

std::int32_t CPDC::drawText(std::u16string_view text, Rect& rect, std::uint32_t format) {
    return output_ ? output_->drawText(text, rect, format) : 0;
}

// The handle is borrowed, so its maker must keep it alive while it is attached. Cached metrics_
// stay as they are, and a context owned here stays in owned_.
int CPDC::attach(HDC hdc) {
    if (!hdc) return 0;
    output_ = hdc;
    setAttribDC(hdc);
    return 1;
}

int CPDC::attachWithMetrics(HDC hdc, const SPDeviceMetrics& metrics) {
    if (!attach(hdc)) return 0;
    metrics_ = metrics;
    return 1;
}

bool CPDC::createCompatible(const CPDC* other) {
    if (other) {
        // Metrics that were never read are loaded into the source first, so the cache of a const
        // argument may change here; the const_cast serves that alone.
        auto* source = const_cast<CPDC*>(other);
        if (source->metrics_.horzRes == 0 && source->output_) source->loadDeviceMetrics();
        metrics_ = source->metrics_;
    }
    // The new context is made before the old one is dropped. A failure thus leaves the attached
    // context in place, and other may even be this object.
    auto dc = platform::DeviceContext::createCompatible(other ? other->output_ : nullptr);
    if (!dc) return false;
    // If another handle is attached by now, deleteDC only detaches it, and the assignment below
    // frees the old owned context.
    if (owned_) deleteDC();
    owned_ = std::move(dc);
    attach(owned_.get());
    return true;
}

// owned_ is not cleared: the returned handle of a context made here still belongs to this object
// and must not be deleted by the caller.
HDC CPDC::detach() {
    HDC hdc = output_;
    output_ = nullptr;
    releaseAttribDC();
    return hdc;
}

int CPDC::deleteDC() {
    if (!output_) return 0;
    // Detaching first means that neither pointer is left on the context that owned_ frees next. A
    // borrowed handle is merely let go, and the result is still 1.
    HDC hdc = detach();
    if (owned_ && owned_.get() == hdc) owned_.reset();
    return 1;
}

// Selections reach the output context alone. getTextExtent and getTextMetrics ask the same
// context, so text is measured with the font selected here.
platform::PenRef CPDC::selectObject(platform::PenRef pen) {
    return output_ ? output_->selectObject(std::move(pen)) : nullptr;
}
platform::BrushRef CPDC::selectObject(platform::BrushRef brush) {
    return output_ ? output_->selectObject(std::move(brush)) : nullptr;
}
platform::FontRef CPDC::selectObject(platform::FontRef font) {
    return output_ ? output_->selectObject(std::move(font)) : nullptr;
}
platform::BitmapRef CPDC::selectObject(platform::BitmapRef bitmap) {
    return output_ ? output_->selectObject(std::move(bitmap)) : nullptr;
}
platform::PaletteRef CPDC::selectPalette(platform::PaletteRef palette, bool forceBackground) {
    return output_ ? output_->selectPalette(std::move(palette), forceBackground) : nullptr;
}
std::uint32_t CPDC::realizePalette() { return output_ ? output_->realizePalette() : 0; }
platform::PenRef CPDC::getCurrentPen() const { return output_ ? output_->currentPen() : nullptr; }
platform::BrushRef CPDC::getCurrentBrush() const { return output_ ? output_->currentBrush() : nullptr; }
platform::FontRef CPDC::getCurrentFont() const { return output_ ? output_->currentFont() : nullptr; }
platform::BitmapRef CPDC::getCurrentBitmap() const { return output_ ? output_->currentBitmap() : nullptr; }
bool CPDC::polyline(std::span<const Point> points) { return output_ && output_->polyline(points); }
bool CPDC::polygon(std::span<const Point> points) { return output_ && output_->polygon(points); }
bool CPDC::polyPolygon(std::span<const Point> points, std::span<const std::int32_t> counts) {
    return output_ && output_->polyPolygon(points, counts);
}
bool CPDC::polyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts) {
    return output_ && output_->polyPolyline(points, counts);
}
bool CPDC::ellipse(const Rect& r) { return output_ && output_->ellipse(r.left, r.top, r.right, r.bottom); }
bool CPDC::roundRect(const Rect& r, std::int32_t w, std::int32_t h) {
    return output_ && output_->roundRect(r.left, r.top, r.right, r.bottom, w, h);
}
bool CPDC::ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return ellipse(Rect{left, top, right, bottom});
}
bool CPDC::roundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t w,
                     std::int32_t h) {
    return roundRect(Rect{left, top, right, bottom}, w, h);
}
bool CPDC::rectangle(const Rect& r) { return output_ && output_->rectangle(r.left, r.top, r.right, r.bottom); }
bool CPDC::fillRect(const Rect& r, const platform::BrushRef& brush) { return output_ && output_->fillRect(r, brush); }
bool CPDC::frameRect(const Rect& r, const platform::BrushRef& brush) { return output_ && output_->frameRect(r, brush); }
bool CPDC::invertRect(const Rect& r) { return output_ && output_->invertRect(r); }
bool CPDC::drawIcon(std::int32_t x, std::int32_t y, const platform::Icon& icon) {
    return output_ && output_->drawIcon(x, y, icon);
}
bool CPDC::drawEdge(Rect& r, std::uint32_t edge, std::uint32_t flags) {
    return output_ && output_->drawEdge(r, edge, flags);
}
bool CPDC::drawFrameControl(Rect& r, std::uint32_t type, std::uint32_t state) {
    return output_ && output_->drawFrameControl(r, type, state);
}
bool CPDC::patBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t rop) {
    return output_ && output_->patBlt(x, y, w, h, rop);
}

// A null source is passed on as a null context, for raster operations that read no source pixels;
// stretchBlt below answers false instead.
bool CPDC::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const CPDC* source, std::int32_t sx,
                  std::int32_t sy, std::uint32_t rop) {
    return output_ && output_->bitBlt(x, y, w, h, source ? source->output_ : nullptr, sx, sy, rop);
}

bool CPDC::stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const CPDC* source,
                      std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop) {
    return output_ && source && output_->stretchBlt(x, y, w, h, source->output_, sx, sy, sw, sh, rop);
}

bool CPDC::maskBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const CPDC* source, std::int32_t sx,
                   std::int32_t sy, const platform::BitmapRef& mask, std::int32_t maskX, std::int32_t maskY,
                   std::uint32_t rop4) {
    return output_ &&
           output_->maskBlt(x, y, w, h, source ? source->output_ : nullptr, sx, sy, mask, maskX, maskY, rop4);
}

platform::Color CPDC::getPixel(std::int32_t x, std::int32_t y) const {
    return output_ ? output_->getPixel(x, y) : platform::kInvalidColor;
}
platform::Color CPDC::setPixel(std::int32_t x, std::int32_t y, COLORREF colour) {
    return output_ ? output_->setPixel(x, y, gdi(colour)) : platform::kInvalidColor;
}
bool CPDC::scrollDC(std::int32_t dx, std::int32_t dy, const Rect* scroll, const Rect* clip,
                    platform::Region* updateRegion, Rect* updateRect) {
    return output_ && output_->scrollDC(dx, dy, scroll, clip, updateRegion, updateRect);
}
platform::Size CPDC::getTextExtent(std::u16string_view text) const {
    return output_ ? output_->getTextExtent(text) : platform::Size{};
}
platform::TextMetrics CPDC::getTextMetrics() const {
    return output_ ? output_->getTextMetrics() : platform::TextMetrics{};
}
std::u16string CPDC::getTextFace() const { return output_ ? output_->getTextFace() : std::u16string{}; }
Point CPDC::setBrushOrg(std::int32_t x, std::int32_t y) { return output_ ? output_->setBrushOrg(x, y) : Point{}; }
Point CPDC::getBrushOrg() const { return output_ ? output_->getBrushOrg() : Point{}; }
Point CPDC::getCurrentPosition() const { return output_ ? output_->getCurrentPosition() : Point{}; }
int CPDC::getMapMode() const { return output_ ? output_->getMapMode() : 0; }
platform::Color CPDC::getBkColor() const { return output_ ? output_->getBkColor() : platform::kInvalidColor; }
int CPDC::getBkMode() const { return output_ ? output_->getBkMode() : 0; }
// Unlike the getters above, this asks the attribute context, while loadDeviceMetrics asks the
// output context.
int CPDC::getDeviceCaps(int index) const { return attrib_ ? attrib_->getDeviceCaps(index) : 0; }

void CPDC::fillSolidRect(const Rect& r, COLORREF colour) {
    if (!output_) return;
    // ETO_OPAQUE fills with the current background colour, so the colour has to be set first. A
    // separate attribute context keeps its old one.
    output_->setBkColor(gdi(colour));
    output_->extTextOut(0, 0, platform::ETO_OPAQUE, &r, u"");
}

void CPDC::fillSolidRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, COLORREF colour) {
    fillSolidRect(Rect{x, y, x + w, y + h}, colour);
}

void CPDC::draw3dRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, COLORREF topLeft,
                      COLORREF bottomRight) {
    // The top right and bottom left corners belong to bottomRight. For a 10 by 6 box at (0, 0),
    // the top row covers x 0 to 8 and the left column y 0 to 4; the right column x = 9 and the
    // bottom row y = 5 then take their full length.
    fillSolidRect(x, y, w - 1, 1, topLeft);
    fillSolidRect(x, y, 1, h - 1, topLeft);
    fillSolidRect(Rect{x + w - 1, y, x + w, y + h}, bottomRight);
    fillSolidRect(Rect{x, y + h - 1, x + w, y + h}, bottomRight);
}

void CPDC::draw3dRect(const Rect& r, COLORREF topLeft, COLORREF bottomRight) {
    draw3dRect(r.left, r.top, r.width(), r.height(), topLeft, bottomRight);
}

void CPDC::drawEdgeRaised(const Rect& r) {
    const std::int32_t w = r.width(), h = r.height();
    draw3dRect(r.left, r.top, w, h, paletteRgb(227, 227, 227), paletteRgb(105, 105, 105));
    draw3dRect(r.left + 1, r.top + 1, w - 2, h - 2, paletteRgb(255, 255, 255), paletteRgb(160, 160, 160));
}

// Inverts every second outline pixel by XOR, so on a true-colour surface a second call with the
// same rectangle restores what was there. A 5 by 5 rectangle at the origin flips x = 0, 2, 4 in
// rows 0 and 4, then y = 2 in columns 0 and 4.
void CPDC::drawFocusRect(const Rect& r) {
    if (!output_) return;
    for (std::int32_t x = r.left; x < r.right; x += 2) {
        output_->setPixel(x, r.top, output_->getPixel(x, r.top) ^ 0xFFFFFFu);
        output_->setPixel(x, r.bottom - 1, output_->getPixel(x, r.bottom - 1) ^ 0xFFFFFFu);
    }
    // The corner at y = top was already flipped above, and flipping it again would undo it; the
    // bottom row is left out for the same reason.
    for (std::int32_t y = r.top + 2; y < r.bottom - 1; y += 2) {
        output_->setPixel(r.left, y, output_->getPixel(r.left, y) ^ 0xFFFFFFu);
        output_->setPixel(r.right - 1, y, output_->getPixel(r.right - 1, y) ^ 0xFFFFFFu);
    }
}

bool CPDC::transparentBlt(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const CPDC* source,
                          std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                          std::int32_t sourceHeight, COLORREF keyColour) {
    if (!output_ || !source || !source->output_) return false;
    return output_->transparentBlt(sourceX, sourceY, sourceWidth, sourceHeight, source->output_, 0, 0, sourceWidth,
                                   sourceHeight, gdi(keyColour));
}

// dpiX and dpiY are not touched, so to make the conversions follow another device, call this and
// then computeResolution.
void CPDC::loadDeviceMetrics() {
    if (!output_) return;
    metrics_.horzSize = output_->getDeviceCaps(platform::HORZSIZE);
    metrics_.vertSize = output_->getDeviceCaps(platform::VERTSIZE);
    metrics_.logPixelsX = output_->getDeviceCaps(platform::LOGPIXELSX);
    metrics_.logPixelsY = output_->getDeviceCaps(platform::LOGPIXELSY);
    metrics_.horzRes = output_->getDeviceCaps(platform::HORZRES);
    metrics_.vertRes = output_->getDeviceCaps(platform::VERTRES);
}

void CPDC::computeResolution() {
    if (metrics_.horzRes == 0) loadDeviceMetrics();
    // Pixels times 25.4 over millimetres, with both factors scaled by ten to stay in integers:
    // 1920 pixels over 508 mm give 1920 * 254 / 5080 = 96.
    metrics_.dpiX = mulDiv(metrics_.horzRes, 254, metrics_.horzSize * 10);
    metrics_.dpiY = mulDiv(metrics_.vertRes, 254, metrics_.vertSize * 10);
    // A device without a physical size (nothing selected yet) keeps its logical resolution.
    if (metrics_.dpiX <= 0) metrics_.dpiX = metrics_.logPixelsX > 0 ? metrics_.logPixelsX : 96;
    if (metrics_.dpiY <= 0) metrics_.dpiY = metrics_.logPixelsY > 0 ? metrics_.logPixelsY : 96;
}

// Zero means not computed yet; computeResolution leaves a positive value, which later calls reuse.
std::int32_t CPDC::getDpiY() {
    if (metrics_.dpiY == 0) computeResolution();
    return metrics_.dpiY;
}

std::int32_t CPDC::pixelsToHimetric(std::int32_t n) {
    if (n == 0) return 0;
    if (metrics_.dpiX == 0) computeResolution();
    // An inch is 2540 hundredths of a millimetre, so 48 pixels at 96 dpi give 48 * 2540 / 96 =
    // 1270. himetricToPixels is the inverse and turns 1270 back into 48.
    return mulDiv(n, 2540, metrics_.dpiY);
}

std::int32_t CPDC::himetricToPixels(std::int32_t n) {
    if (metrics_.dpiX == 0) computeResolution();
    return mulDiv(n, metrics_.dpiY, 2540);
}

HRESULT transparentDrawBitmap(CPDC* dc, const platform::BitmapRef& bitmap, std::int32_t x, std::int32_t y,
                              COLORREF keyColour, CPDC* referenceDC) {
    if (!dc || !bitmap) return base::E_FAIL;
    CPDC memory;
    if (!memory.createCompatible(referenceDC ? referenceDC : dc)) return base::E_FAIL;
    memory.selectObject(bitmap);
    // Only the low 16 bits count: 70000 becomes 70000 - 65536 = 4464.
    const auto x16 = static_cast<std::int16_t>(x);
    const auto y16 = static_cast<std::int16_t>(y);
    // The target position travels in the sourceX and sourceY arguments; transparentBlt ignores the
    // four leading ones, hence the zeros.
    dc->transparentBlt(0, 0, 0, 0, &memory, x16, y16, bitmap->width(), bitmap->height(), keyColour);
    return 1;
}

platform::BitmapRef loadBitmapFile(const char16_t* path) {
    std::vector<std::uint8_t> bytes;
    // The 14-byte file header and the 40-byte info header must be present before the fixed offsets
    // below may be read.
    if (base::failed(readFileBytes(path, bytes)) || bytes.size() < 14 + 40) return nullptr;
    if (bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    const unsigned bitCount = bytes[14 + 14] | (bytes[14 + 15] << 8);
    if (bitCount == 8) return nullptr;
    platform::BitmapRef bitmap;
    if (!platform::decodeBmp(bytes, bitmap)) return nullptr;
    return bitmap;
}

std::vector<std::uint8_t> bitmapToPackedDib(const platform::Bitmap& bitmap, std::uint32_t compression) {
    constexpr std::uint32_t kBitFields = 3;
    if (compression == kBitFields) return {};
    std::vector<std::uint8_t> file;
    if (!platform::encodeBmp(bitmap, 4, file) || file.size() <= 14) return {};
    std::vector<std::uint8_t> dib(file.begin() + 14, file.end());
    // The colour table always has 16 entries: pad a shorter one and say so in the header.
    const std::uint32_t headerSize = dib[0] | (dib[1] << 8);
    std::uint32_t used = dib[32] | (dib[33] << 8);
    // Zero in the used-colours field stands for the full table of the bit depth, 16 entries at 4
    // bits.
    if (used == 0) used = 16;
    if (used < 16) {
        // The new entries are zero bytes at the end of the table and push the pixels back. With a
        // 40-byte header and 10 colours, 24 bytes go in at offset 80, and the pixels then start at
        // 104.
        dib.insert(dib.begin() + headerSize + 4 * used, 4 * (16 - used), 0);
        used = 16;
    }
    dib[32] = 16;
    dib[33] = dib[34] = dib[35] = 0;
    return dib;
}

int writePackedDibFile(const char16_t* path, const std::vector<std::uint8_t>& dib) {
    if (dib.size() < 40) return 0;
    const std::uint32_t headerSize = dib[0] | (dib[1] << 8) | (dib[2] << 16) | (std::uint32_t{dib[3]} << 24);
    const unsigned bitCount = dib[14] | (dib[15] << 8);
    const std::uint32_t size = static_cast<std::uint32_t>(dib.size()) + 14;
    // A full colour table is assumed up to 8 bits a pixel, which matches the 16 entries from
    // bitmapToPackedDib: 40 + 4 * 16 + 14 = 118 at 4 bits. Deeper pictures count no table.
    const std::uint32_t offset = headerSize + 4 * (bitCount <= 8 ? 1u << bitCount : 0u) + 14;
    std::vector<std::uint8_t> bytes = {'B', 'M'};
    // File size, reserved fields and pixel offset follow the two letters as little-endian 32-bit
    // values, which completes the 14 bytes.
    for (std::uint32_t v : {size, 0u, offset})
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    return base::succeeded(writeFileBytes(path, bytes)) ? 1 : 0;
}

}  // namespace styling
