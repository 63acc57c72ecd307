/*
 * Keeps the state of a drawing context and reports on it: selected objects, attributes, clip,
 * device metrics and the recording hook. State that saveDC copies and restoreDC brings back lives
 * in `impl_->s`; metrics, surface placement, playback transform and recorder sit beside it in Impl
 * and survive a restore. Setters refuse bad input, pass the call to the recording macro, then swap
 * in the new value and answer the old one. The clip is held in device coordinates with the surface
 * origin at (0, 0), while `drawable()` works in bitmap pixels, so clip code has to shift between
 * the two.
 */
#include "platform/gfx/device_context_impl.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/gfx/raster_operations.h"

#include <cmath>
#include <utility>

namespace platform {

// ---- construction

DeviceContext::DeviceContext() : impl_(std::make_unique<Impl>()) {
    ensureGuiApplication();
    // Starting with real objects means the first selectObject has a previous one to answer, which
    // selectStockObject reads as success.
    impl_->s.pen = stockPen(BLACK_PEN);
    impl_->s.brush = stockBrush(WHITE_BRUSH);
    impl_->s.font = stockFont(SYSTEM_FONT);
}

// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
DeviceContext::~DeviceContext() = default;

std::unique_ptr<DeviceContext> DeviceContext::createCompatible(const DeviceContext* other) {
    auto dc = std::make_unique<DeviceContext>();
    // Nothing but the metrics is taken over; objects, modes, clip and surface start at their
    // defaults.
    if (other) dc->impl_->metrics = other->impl_->metrics;
    return dc;
}

BitmapRef DeviceContext::createCompatibleBitmap(const DeviceContext* dc, std::int32_t width, std::int32_t height) {
    Bitmap::Format format = Bitmap::Format::Rgb32;
    if (dc && dc->impl_->s.bitmap) {
        format = dc->impl_->s.bitmap->format();
        // An alpha bitmap gives a plain 32-bit one, so the new bitmap has no alpha channel; other
        // formats are kept.
        if (format == Bitmap::Format::Argb32) format = Bitmap::Format::Rgb32;
    }
    return Bitmap::make(width, height, format);
}

// ---- recording

void DeviceContext::setRecorder(std::function<void(Command)> recorder) { impl_->recorder = std::move(recorder); }
bool DeviceContext::isRecording() const { return static_cast<bool>(impl_->recorder); }

void DeviceContext::setPlaybackTransform(double scaleX, double scaleY, double offsetX, double offsetY) {
    // The scales go on the diagonal and the zeros leave out shear and rotation: with scaleX 2 and
    // offsetX 10, x = 5 lands at 20.
    impl_->playback = QTransform(scaleX, 0, 0, scaleY, offsetX, offsetY);
}

// ---- objects

PenRef DeviceContext::selectObject(PenRef pen) {
    if (!pen) return nullptr;
    WENDAR_RECORD(selectObject(pen));
    return std::exchange(impl_->s.pen, std::move(pen));
}

BrushRef DeviceContext::selectObject(BrushRef brush) {
    if (!brush) return nullptr;
    WENDAR_RECORD(selectObject(brush));
    return std::exchange(impl_->s.brush, std::move(brush));
}

FontRef DeviceContext::selectObject(FontRef font) {
    if (!font) return nullptr;
    WENDAR_RECORD(selectObject(font));
    return std::exchange(impl_->s.font, std::move(font));
}

BitmapRef DeviceContext::selectObject(BitmapRef bitmap) {
    // A bitmap cannot be swapped while recording. Null is also the answer when no bitmap was
    // selected before, so it does not prove a refusal.
    if (!bitmap || impl_->recorder) return nullptr;
    // The painter has to end while its bitmap is still held: after the swap the caller may drop
    // the last reference, and a QPainter must not outlive its paint device.
    impl_->endPainter();
    BitmapRef old = std::exchange(impl_->s.bitmap, std::move(bitmap));
    return old;
}

bool DeviceContext::selectStockObject(int index) {
    // The index is tried as a pen, then a brush, then a font, and the first kind that knows it
    // decides the result.
    if (PenRef pen = stockPen(index)) return selectObject(pen) != nullptr;
    if (BrushRef brush = stockBrush(index)) return selectObject(brush) != nullptr;
    if (FontRef font = stockFont(index)) return selectObject(font) != nullptr;
    return false;
}

const PenRef& DeviceContext::currentPen() const { return impl_->s.pen; }
const BrushRef& DeviceContext::currentBrush() const { return impl_->s.brush; }
const FontRef& DeviceContext::currentFont() const { return impl_->s.font; }
const BitmapRef& DeviceContext::currentBitmap() const { return impl_->s.bitmap; }

// ---- attributes

int DeviceContext::setROP2(int rop2) {
    // Checked before recording, so a refused mode never enters the command list. 0 can signal
    // refusal because the modes start at R2_BLACK, which is 1; setBkMode and setPolyFillMode work
    // the same way.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    WENDAR_RECORD(setROP2(rop2));
    return std::exchange(impl_->s.rop2, rop2);
}
int DeviceContext::getROP2() const { return impl_->s.rop2; }

Color DeviceContext::setBkColor(Color color) {
    WENDAR_RECORD(setBkColor(color));
    // The stored colour is masked, so the getter may answer a different value from the one passed
    // in.
    return std::exchange(impl_->s.bkColor, color & kRgbMask);
}
Color DeviceContext::getBkColor() const { return impl_->s.bkColor; }

Color DeviceContext::setTextColor(Color color) {
    WENDAR_RECORD(setTextColor(color));
    return std::exchange(impl_->s.textColor, color & kRgbMask);
}
Color DeviceContext::getTextColor() const { return impl_->s.textColor; }

int DeviceContext::setBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    WENDAR_RECORD(setBkMode(mode));
    return std::exchange(impl_->s.bkMode, mode);
}
int DeviceContext::getBkMode() const { return impl_->s.bkMode; }

int DeviceContext::setPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    WENDAR_RECORD(setPolyFillMode(mode));
    return std::exchange(impl_->s.fillMode, mode);
}
int DeviceContext::getPolyFillMode() const { return impl_->s.fillMode; }

std::uint32_t DeviceContext::setTextAlign(std::uint32_t align) {
    WENDAR_RECORD(setTextAlign(align));
    return std::exchange(impl_->s.textAlign, align);
}
std::uint32_t DeviceContext::getTextAlign() const { return impl_->s.textAlign; }

Point DeviceContext::setBrushOrg(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD(setBrushOrg(x, y));
    return std::exchange(impl_->s.brushOrg, Point{x, y});
}
Point DeviceContext::getBrushOrg() const { return impl_->s.brushOrg; }

Point DeviceContext::setViewportOrg(std::int32_t x, std::int32_t y) {
    WENDAR_RECORD(setViewportOrg(x, y));
    return std::exchange(impl_->s.viewportOrg, Point{x, y});
}
Point DeviceContext::getViewportOrg() const { return impl_->s.viewportOrg; }

int DeviceContext::saveDC() {
    WENDAR_RECORD(saveDC());
    impl_->saved.push_back(impl_->s);
    // The depth after the push is the number that restoreDC accepts for this state.
    return static_cast<int>(impl_->saved.size());
}

bool DeviceContext::restoreDC(int saved) {
    auto& stack = impl_->saved;
    const int count = static_cast<int>(stack.size());
    // Negative numbers count back from the top: with three saved states, -1 gives 3 and -3 gives
    // 1. 0 stays 0 and is refused below, as is -4.
    const int target = saved < 0 ? count + saved + 1 : saved;
    if (target < 1 || target > count) return false;
    WENDAR_RECORD(restoreDC(saved));
    // Compared before the move below empties the saved entry. The painter is ended just when the
    // restore really changes the bitmap.
    const bool bitmapChanges = stack[target - 1].bitmap != impl_->s.bitmap;
    if (bitmapChanges) impl_->endPainter();
    impl_->s = std::move(stack[target - 1]);
    // Drops the restored state and those saved after it: restoring 2 of 3 leaves one, so the next
    // saveDC answers 2 again.
    stack.resize(target - 1);
    return true;
}

// ---- clipping

namespace {

int regionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion combineRegions(const QRegion& a, const QRegion& b, int mode) {
    switch (mode) {
    case RGN_AND:
        return a.intersected(b);
    case RGN_OR:
        return a.united(b);
    case RGN_XOR:
        return a.xored(b);
    case RGN_DIFF:
        return a.subtracted(b);
    default:
        return b;
    }
}

}  // namespace

int DeviceContext::selectClipRgn(const Region* region, int mode) {
    // A range check is enough because the RGN_ modes are consecutive, from RGN_AND (1) to RGN_COPY
    // (5).
    if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    if (impl_->recorder) {
        // The command runs later, when the caller's region may be gone, so it carries its own
        // copy; an empty optional stands for the null that removes the clip.
        std::optional<Region> copy;
        if (region) copy = *region;
        impl_->recorder([copy, mode](DeviceContext& dc) { dc.selectClipRgn(copy ? &*copy : nullptr, mode); });
        return SIMPLEREGION;
    }
    auto& clip = impl_->s.clip;
    if (!region) {
        if (mode != RGN_COPY) return RGN_ERROR;
        clip.reset();
        return SIMPLEREGION;
    }
    // Without a clip, combining starts from the whole drawable area, shifted from bitmap pixels to
    // device coordinates: with the origin at (100, 50), bitmap pixel (100, 50) becomes (0, 0). The
    // result is stored as a fixed clip, which a later setSurface does not recompute.
    const QRegion everything = impl_->drawable().translated(-impl_->surfaceOrigin.x, -impl_->surfaceOrigin.y);
    const QRegion current = clip ? *clip : everything;
    clip = mode == RGN_COPY ? qtRegion(*region) : combineRegions(current, qtRegion(*region), mode);
    return regionKind(*clip);
}

int DeviceContext::intersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(intersectClipRect(left, top, right, bottom), SIMPLEREGION);
    const QRect device = QTransform::fromTranslate(impl_->s.viewportOrg.x, impl_->s.viewportOrg.y)
                             .mapRect(QRect(left, top, right - left, bottom - top));
    Region r =
        Region::rect({device.left(), device.top(), device.left() + device.width(), device.top() + device.height()});
    return selectClipRgn(&r, RGN_AND);
}

int DeviceContext::excludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    WENDAR_RECORD_ONLY(excludeClipRect(left, top, right, bottom), SIMPLEREGION);
    Region r = Region::rect({left + impl_->s.viewportOrg.x, top + impl_->s.viewportOrg.y,
                             right + impl_->s.viewportOrg.x, bottom + impl_->s.viewportOrg.y});
    return selectClipRgn(&r, RGN_DIFF);
}

int DeviceContext::offsetClipRgn(std::int32_t dx, std::int32_t dy) {
    WENDAR_RECORD_ONLY(offsetClipRgn(dx, dy), SIMPLEREGION);
    // With no clip there is nothing to move, and the context stays unclipped.
    if (!impl_->s.clip) return SIMPLEREGION;
    impl_->s.clip->translate(dx, dy);
    return regionKind(*impl_->s.clip);
}

int DeviceContext::getClipBox(Rect& out) const {
    const QRegion area = impl_->drawable();
    // The drawable area is in bitmap pixels, so the inverse of the world transform takes its box
    // back to logical units.
    const QRect box = impl_->world().inverted().mapRect(area.boundingRect());
    out = {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    // The box is filled in even when this answers RGN_ERROR.
    if (!impl_->s.bitmap) return RGN_ERROR;
    return regionKind(area);
}

bool DeviceContext::rectVisible(const Rect& rect) const {
    if (rect.isEmpty()) return false;
    const QRect device = impl_->world().mapRect(QRect(rect.left, rect.top, rect.width(), rect.height()));
    // Tests the region itself and not its bounding box, so a rectangle lying wholly in a hole of
    // the area counts as invisible.
    return impl_->drawable().intersects(device);
}

// ---- device

int DeviceContext::getDeviceCaps(int index) const {
    const DeviceMetrics& m = impl_->metrics;
    // The surface area takes precedence over the bitmap's size; with neither, 1 is reported.
    const int w = impl_->surfaceArea ? impl_->surfaceArea->width() : (impl_->s.bitmap ? impl_->s.bitmap->width() : 1);
    const int h = impl_->surfaceArea ? impl_->surfaceArea->height() : (impl_->s.bitmap ? impl_->s.bitmap->height() : 1);
    switch (index) {
    case HORZRES:
        return w;
    case VERTRES:
        return h;
    case LOGPIXELSX:
        return m.logPixelsX;
    case LOGPIXELSY:
        return m.logPixelsY;
    case HORZSIZE:
        // A physical size that is not set is derived at 25.4 mm per inch: 1920 pixels at 96 per
        // inch give 508 mm. The resolution must not be zero here.
        return m.horzSizeMm > 0 ? m.horzSizeMm : static_cast<int>(std::lround(w * 25.4 / m.logPixelsX));
    case VERTSIZE:
        return m.vertSizeMm > 0 ? m.vertSizeMm : static_cast<int>(std::lround(h * 25.4 / m.logPixelsY));
    case BITSPIXEL:
        return impl_->s.bitmap ? impl_->s.bitmap->bitsPerPixel() : 32;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    default:
        return 0;
    }
}

void DeviceContext::setDeviceMetrics(const DeviceMetrics& metrics) { impl_->metrics = metrics; }
const DeviceMetrics& DeviceContext::deviceMetrics() const { return impl_->metrics; }

void DeviceContext::setSurface(Point origin, const Rect* area, const Region* covered) {
    impl_->surfaceOrigin = origin;
    // Each call replaces the whole placement, so leaving out `covered` clears an earlier one, and
    // a null area lifts the earlier limit.
    impl_->surfaceCovered = covered ? qtRegion(*covered) : QRegion();
    if (area)
        impl_->surfaceArea = QRect(area->left, area->top, area->width(), area->height());
    else
        impl_->surfaceArea.reset();
}

}  // namespace platform
