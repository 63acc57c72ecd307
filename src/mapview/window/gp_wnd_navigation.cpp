/*
 * Turns world rectangles into scale denominators and back, and moves the map view by zoom, scale,
 * rotation, scroll, history step or stored record. A typical change first sets the view's
 * transform, then has updateWindow mark the layers dirty and paint, tells listeners and the scale
 * slider through onViewChanged, and records the transform with pushViewState. Scrolling differs:
 * it shifts the finished map picture and leaves the exposed strips to the next paint. Scroll steps
 * can also be collected behind a preview and applied together by flushScroll. The slider and the
 * window work with the same range between m_nMinScale and m_nMaxScale.
 */
#include "mapview/window/gp_wnd.h"

#include "base/text/wide_format.h"
#include "data/object_cache.h"
#include "mapview/view/display_ic.h"
#include "mapview/view/gp_doc.h"
#include "mapview/window/layers.h"
#include "mapview/window/out_reduction.h"
#include "mapview/window/palette.h"
#include "mapview/window/scale_draw.h"
#include "mapview/window/scale_slider.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mapview {

using base::E_FAIL;
using base::E_POINTER;
using base::S_OK;
using platform::LParam;
using platform::LResult;
using platform::WParam;
using styling::CPDC;

namespace {

// One metre in hundredths of a millimetre, the unit himetricToPixels takes: 1000 mm times 100.
constexpr std::int32_t kOneMetre = 100000;

// Falls back to 1.0 when there is no cache or its value is not positive, so the callers can divide
// by the result.
double metresPerUnit() {
    data::CPObjectCache* cache = data::existingObjectCache();
    const double m = cache ? cache->getStoredMetresPerUnit() : 0.0;
    return m > 0 ? m : 1.0;
}

// Goes through memcpy because an offset into a byte record need not be aligned for T; T must be a
// type that can be copied as plain bytes.
template <class T>
void putLE(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}
// The counterpart of putLE. T cannot be deduced from the argument, so each caller names the type
// stored at that offset.
template <class T>
T getLE(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

/// n hundredths of a millimetre in pixels of the context, unrounded.
double exactPixels(CPDC* context, std::int32_t n) {
    const std::int32_t rounded = context->himetricToPixels(n);  // also has the context measure its resolution
    // An inch is 2540 hundredths of a millimetre, so at 96 dpi n = 2540 gives 96 pixels and n =
    // 1270 gives 48. A context that reports no resolution falls back to the rounded count.
    const std::int32_t dpi = context->metrics().dpiY;
    return dpi > 0 ? n * static_cast<double>(dpi) / 2540.0 : static_cast<double>(rounded);
}

}  // namespace

// ---- navigation

std::uint32_t CPGPWnd::computeScale(const SPDRect& worldRect, CPDC* dc, const CPGPRect& pixelRect) {
    // The scale is found by measuring: a temporary view fits the world rectangle into the pixel
    // rectangle, two screen points one metre apart are mapped into the world, and the metres
    // between them are the denominator. The window's own view is only read. Without a context the
    // display's resolution is used.
    CPDC* context = dc ? dc : getDisplayIC();
    const std::int32_t px = context->himetricToPixels(kOneMetre);
    CPGP view(m_view.getGL());
    const double rotation = m_view.getTransform().getRotation();
    base::ignoreResult(view.setView(pixelRect, worldRect, rotation, nullptr, nullptr),
                       "setting the view always answers success");
    SPDPoint p0, p1;
    base::ignoreResult(view.screenToMap(platform::Point{0, 0}, p0),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(view.screenToMap(platform::Point{px, 0}, p1),
                       "a transform by the current view, which cannot fail");
    const double d = rotation > 0 ? std::hypot(p1.x - p0.x, p1.y - p0.y) : p1.x - p0.x;
    // A metre is measured over whole pixels, but a screen metre is rarely a whole number of them (3779.5 at 96
    // dpi): the world distance is brought back to the exact metre, or a view set to 1:10,000 reads 1:10,001 and
    // falls outside the styles' band that ends at 10,000. The last step forgives the sum's rounding below a whole
    // number before the denominator is truncated.
    const double exact = px > 0 ? exactPixels(context, kOneMetre) / px : 1.0;
    // Without a document 200 world units count as one metre. worldRectForScale uses the same
    // factor the other way round, and the two must stay in step.
    const double metres = (m_pDoc ? m_pDoc->unitsToMetres(d) : d / 200.0) * exact;
    // A sum of 9999.9999999 becomes 10000 instead of 9999. The bounds keep the conversion to 32
    // bits defined: a negative distance gives 0 and a huge one the largest value.
    return static_cast<std::uint32_t>(std::max(0.0, std::min(std::floor(metres + 1e-6), 4294967295.0)));
}

// Answers the scale the rectangle would have if it were fitted into the present client area; the
// view is not moved.
std::uint32_t CPGPWnd::getScaleOfWorldRect(const SPDRect& worldRect, CPDC* dc) {
    return computeScale(worldRect, dc, clientGPRect());
}

std::uint32_t CPGPWnd::getCurrentScale(CPDC* dc) {
    // Zero stands for no scale; onVScroll, for one, tests for it before dividing.
    if (!m_pDoc) return 0;
    SPDRect world;
    base::ignoreResult(m_view.screenRectToMap(clientGPRect(), world),
                       "a transform by the current view, which cannot fail");
    // The mapped corners need not come back in ascending order, so they are sorted into lower left
    // and upper right before the rectangle is measured.
    const SPDRect r(SPDPoint(std::min(world.left, world.right), std::min(world.bottom, world.top)),
                    SPDPoint(std::max(world.left, world.right), std::max(world.bottom, world.top)));
    return getScaleOfWorldRect(r, dc);
}

// The inverse of computeScale for the present client area, with the result centred on the given
// point. Example at 96 dpi, with a world unit of one metre: 800 pixels are 21166.7 hundredths of a
// millimetre, and at 1:10,000 they cover 21166.7 * 10000 / 100000 = 2116.67 units, half on each
// side of the centre.
void CPGPWnd::worldRectForScale(std::uint32_t s, const SPDPoint& centre, CPDC* dc, SPDRect& out) {
    CPDC* context = dc ? dc : getDisplayIC();
    const CPGPRect c = clientGPRect();
    // The client size in hundredths of a millimetre, unrounded, so that computeScale reads back s itself.
    const double w0 = c.width() * kOneMetre / exactPixels(context, kOneMetre);
    const double h0 = c.height() * kOneMetre / exactPixels(context, kOneMetre);
    // The world units that one metre of screen covers at this scale.
    const double u = m_pDoc ? m_pDoc->metresToUnits(s) : s * 200.0;
    const double w = w0 * u / kOneMetre, h = h0 * u / kOneMetre;
    out.left = centre.x - w / 2;
    out.right = centre.x + w / 2;
    out.bottom = centre.y - h / 2;
    // World y grows upwards, so top is the larger value, the opposite of pixel rectangles.
    out.top = centre.y + h / 2;
}

// The first entry of the document's scale list is taken as the lower limit and the last as the
// upper, so the list has to be in ascending order. An empty list leaves the limit loaded earlier
// in force.
std::uint32_t CPGPWnd::loadScaleLimit(bool first, const platform::Rect* context) {
    if (!m_pDoc) return 0;
    // The first call, without buffers, only asks for the number of entries; the second fills a
    // list of exactly that size, so both must pass the same context.
    const std::int32_t n = m_pDoc->getScales(nullptr, nullptr, context);
    if (n <= 0) return first ? m_nMinScaleLimit : m_nMaxScaleLimit;
    std::vector<std::int32_t> list(static_cast<std::size_t>(n));
    m_pDoc->getScales(list.data(), nullptr, context);
    const std::uint32_t value = static_cast<std::uint32_t>(first ? list.front() : list.back());
    (first ? m_nMinScaleLimit : m_nMaxScaleLimit) = value;
    return value;
}

// Both ends of the working range go back to the document's limits, so a range narrowed through
// setMinScale or setMaxScale is lost here. The document's scales are cleared first, before either
// limit is asked for.
void CPGPWnd::reloadScaleLimits() {
    if (!m_pDoc) return;
    m_pDoc->clearScales();
    m_nMinScale = loadScaleLimit(true, nullptr);
    m_nMaxScale = loadScaleLimit(false, nullptr);
}

// A value outside the document's lower limit or above the present maximum is dropped silently,
// which keeps limit <= minimum <= maximum. With a limit of 500 and a maximum of 5000, both 400 and
// 6000 change nothing, and 1000 is taken.
void CPGPWnd::setMinScale(std::uint32_t s) {
    if (s < m_nMinScaleLimit) return;
    if (s <= m_nMaxScale) m_nMinScale = s;
}

// The mirror of setMinScale. To move a range of 1000 to 5000 up to 10000 to 50000, set the maximum
// first: the new minimum would be refused while the maximum is still 5000.
void CPGPWnd::setMaxScale(std::uint32_t s) {
    if (s > m_nMaxScaleLimit) return;
    if (s >= m_nMinScale) m_nMaxScale = s;
}

// Shows the rectangle, but keeps the scale within the working range. When the rectangle is too
// large or too small, it is replaced by one about the same centre at the nearest allowed scale.
HRESULT CPGPWnd::zoomToWorldRect(const SPDRect& rect) {
    const SPDPoint c((rect.left + rect.right) / 2, (rect.bottom + rect.top) / 2);
    const std::uint32_t s = getScaleOfWorldRect(rect, getDisplayIC());
    SPDRect r = rect;
    // A limit of zero means that this end of the range is open.
    if (m_nMaxScale && s > m_nMaxScale)
        worldRectForScale(m_nMaxScale, c, getDisplayIC(), r);
    else if (m_nMinScale && s < m_nMinScale)
        worldRectForScale(m_nMinScale, c, getDisplayIC(), r);
    const CPGPRect client = clientGPRect();
    base::ignoreResult(m_view.setView(client, r, m_view.getTransform().getRotation(), nullptr, &client),
                       "setting the view always answers success");
    // A new view makes the picture in every layer out of date, so all of them are marked dirty and
    // not just moved.
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    onViewChanged(client);
    pushViewState(false);
    return S_OK;
}

// Builds the rectangle for the scale and hands it to zoomToWorldRect, so the range check, the
// repaint, the notification and the history record all happen there, once.
HRESULT CPGPWnd::setScaleAt(std::uint32_t s, const SPDPoint& centre, CPDC* dc) {
    SPDRect r;
    worldRectForScale(s, centre, dc, r);
    return zoomToWorldRect(r);
}

HRESULT CPGPWnd::setScale(std::uint32_t s, CPDC* dc) {
    // The map point under the middle of the client area stays where it is; only the scale around
    // it changes.
    const CPGPRect c = clientGPRect();
    SPDPoint centre;
    base::ignoreResult(m_view.screenToMap(platform::Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2}, centre),
                       "a transform by the current view, which cannot fail");
    return setScaleAt(s, centre, dc);
}

HRESULT CPGPWnd::zoomToExtent(const SPZoomToExtentRequest& request) {
    std::uint32_t s = getScaleOfWorldRect(request.rect, getDisplayIC());
    // A zero in the request means that the window's own limit applies for that end.
    const std::uint32_t min = request.minScale ? request.minScale : m_nMinScale;
    const std::uint32_t max = request.maxScale ? request.maxScale : m_nMaxScale;
    // The lower bound is applied first and the upper last, so the upper one wins if a request has
    // them crossed. setScaleAt then applies the window's range as well, so a request can narrow
    // that range but not widen it.
    s = std::min(max, std::max(s, min));
    const SPDPoint c((request.rect.left + request.rect.right) / 2, (request.rect.bottom + request.rect.top) / 2);
    base::ignoreResult(setScaleAt(s, c, getDisplayIC()), "a setter of a plain value, which cannot fail");
    return S_OK;
}

// Sets the transform's zoom factor directly, keeping the given map point as reference. Unlike
// setScaleAt, it does not consult m_nMinScale and m_nMaxScale. The view's answer is returned after
// the repaint, the notification and the record.
HRESULT CPGPWnd::setZoomAt(double zoom, const SPDPoint& point) {
    const CPGPRect c = clientGPRect();
    SPDRect window;
    window.left = c.left;
    window.right = c.right;
    window.top = c.top;
    window.bottom = c.bottom;
    const HRESULT hr = m_view.setScaleAt(zoom, point, window);
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    onViewChanged(c);
    pushViewState(false);
    return hr;
}

HRESULT CPGPWnd::setZoom(double zoom, bool keepCentre) {
    if (keepCentre) {
        const CPGPRect c = clientGPRect();
        SPDPoint centre;
        const HRESULT converted =
            m_view.screenToMap(platform::Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2}, centre);
        // A failed conversion returns before anything has been changed, painted or recorded.
        if (base::failed(converted)) return converted;
        // The zoom about the centre redraws and records the view once; a second record would make going back
        // show the same view again.
        const HRESULT hr = setZoomAt(zoom, centre);
        onViewChanged(c);
        return hr;
    }
    const HRESULT hr = m_view.setScale(zoom);
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    pushViewState(false);
    return hr;
}

HRESULT CPGPWnd::setRotation(double angle, const SPDPoint& centre, bool rezoom, bool redraw) {
    HRESULT hr = m_view.setRotation(angle, centre);
    // setZoomAt paints, notifies and records by itself, so the function ends here; going on would
    // record the same view twice. On this path redraw has no effect and the result is that of the
    // zoom.
    if (rezoom) return setZoomAt(getZoom(), centre);
    onViewChanged(clientGPRect());
    // With redraw false the old picture stays on the screen until the caller repaints, though
    // listeners and history already have the new angle.
    if (redraw) base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    pushViewState(false);
    return hr;
}

// Both deltas must describe the same movement, one in world units for the transform and one in
// pixels for the picture. If they disagree, the kept part of the map no longer lines up with what
// is drawn into the exposed strips. No repaint is requested here.
HRESULT CPGPWnd::scrollBy(const SPDPoint& worldDelta, const CPGPPoint& pixelDelta) {
    base::ignoreResult(m_view.pan(worldDelta), "moving the view's origin always answers success");
    CPDC* ic = getDisplayIC();
    base::ignoreResult(m_view.getLayers()->scrollMapLayer(ic, pixelDelta),
                       "a map layer without a size has no picture to move; it is drawn whole once it has one");
    pushViewState(false);
    onViewChanged(clientGPRect());
    return S_OK;
}

HRESULT CPGPWnd::scrollView(const SPDPoint& mapOffset, const CPGPPoint& pixelOffset) {
    return scrollBy(mapOffset, pixelOffset);
}

// Collects a movement without touching the view. A step of no whole pixel is ignored altogether,
// its world part included, so the two totals stay in step.
HRESULT CPGPWnd::accumulateScroll(const SPDPoint& worldDelta, const CPGPPoint& pixelDelta) {
    if (pixelDelta.isZero()) return S_OK;
    m_pendingScroll.x += worldDelta.x;
    m_pendingScroll.y += worldDelta.y;
    m_pendingScrollPixels.x += pixelDelta.x;
    m_pendingScrollPixels.y += pixelDelta.y;
    // The preview starts from the unmoved map layer each time, so it needs the total and not the
    // last step: after steps of 10 and 15 pixels the picture is drawn at 25.
    previewScroll(clientGPRect(), m_pendingScrollPixels.x, m_pendingScrollPixels.y);
    return S_OK;
}

// Applies the collected steps as one scroll, which makes one history record however many steps
// there were.
HRESULT CPGPWnd::flushScroll() {
    if (!hasPendingScroll()) return S_OK;
    const HRESULT hr = scrollBy(m_pendingScroll, m_pendingScrollPixels);
    // scrollBy receives references to these two members, so they may be cleared only after it has
    // returned.
    m_pendingScroll = SPDPoint();
    m_pendingScrollPixels = CPGPPoint();
    return hr;
}

// Expects the transform to have its new value already. The corners run from the top left by the
// top right and bottom right to the bottom left; four points are passed and not a rectangle,
// because a rotated view covers a slanted area of the map.
void CPGPWnd::onViewChanged(const CPGPRect& client) {
    SPDPoint polygon[4];
    base::ignoreResult(m_view.screenToMap(client.topLeft(), polygon[0]),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(m_view.screenToMap(client.topRight(), polygon[1]),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(m_view.screenToMap(client.bottomRight(), polygon[2]),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(m_view.screenToMap(client.bottomLeft(), polygon[3]),
                       "a transform by the current view, which cannot fail");
    const std::uint32_t s = getCurrentScale(getDisplayIC());
    // Scale listeners are called when the scale differs from the one last announced, or when their
    // number has changed, so that a newly added listener learns the scale without waiting for a
    // zoom. A plain scroll at the same scale does not reach them.
    if (!m_scaleListeners.empty() && (s != m_nLastScale || m_scaleListeners.size() != m_nNotifiedScaleListeners)) {
        for (CPScaleListener* l : m_scaleListeners) l->onScaleChanged(s);
        m_nLastScale = s;
        m_nNotifiedScaleListeners = m_scaleListeners.size();
    }
    for (CPViewListener* l : m_viewListeners) l->onViewChanged(polygon);
    m_pSettings->m_scale = s;
    m_pSettings->m_corner = SPDPoint(m_view.getVisibleRect().top, m_view.getVisibleRect().left);
    if (m_pSlider && m_pSlider->window()) {
        // Keeps the thumb in step with a scale that was changed by other means than the slider.
        m_pSlider->setPos(sliderPositionOf(s));
        updateSliderRegion();
    }
}

// The slider window is a strip over the map's right edge, but only its channel and its thumb are the slider:
// the map shows through the rest. When the thumb moves, the map is painted again where the thumb was, and the
// slider over it.
//
//   before   after      the map again
//    |         |            .
//   [#]        |           [ ]
//   [#]       [#]           .
//    |        [#]           .
void CPGPWnd::updateSliderRegion() {
    platform::Window* slider = m_pSlider ? m_pSlider->window() : nullptr;
    if (!slider || !slider->isCreated()) return;
    // Before the first shape the whole strip may hold a thumb.
    const platform::Region before =
        m_pSlider->getRegion().isEmpty() ? platform::Region::rect(slider->clientRect()) : m_pSlider->getRegion();
    // The old shape has been read above, before this call makes the new one.
    const platform::Region shape = m_pSlider->makeRegion(0);
    platform::Region uncovered;
    platform::Rect stale;
    // The difference is the area the slider covered before and no longer covers; when it is empty,
    // there is nothing of the map to bring back.
    if (uncovered.combine(before, shape, platform::RGN_DIFF) != platform::NULLREGION &&
        uncovered.box(stale) != platform::NULLREGION) {
        const platform::Rect place = slider->windowRect();
        stale = platform::Rect{stale.left + place.left, stale.top + place.top, stale.right + place.left,
                               stale.bottom + place.top};
        invalidateRect(&stale, false);
    }
    const platform::Rect client = clientRect();
    platform::Region placed = shape;
    // The shape is relative to the slider's window, which stands kSliderOffset pixels in from the
    // right edge; it is moved there before it is cut out of the client area.
    placed.offset(client.width() - kSliderOffset, 0);
    m_hSliderFreeRgn.combine(platform::Region::rect(client), placed, platform::RGN_DIFF);
}

// The position follows the logarithm of the scale, so equal thumb movements multiply the scale by
// equal factors. In a range of 1000 to 1,000,000, the scale 10,000 gives ln 10 / ln 1000 = 1/3 of
// kRangeMax. An unusable range gives 0, and so does a scale of 0, whose logarithm is clamped.
std::int32_t CPGPWnd::sliderPositionOf(std::uint32_t s) const {
    if (m_nMinScale == 0 || m_nMaxScale <= m_nMinScale) return 0;
    const double t =
        std::log(static_cast<double>(s) / m_nMinScale) / std::log(static_cast<double>(m_nMaxScale) / m_nMinScale);
    return static_cast<std::int32_t>(std::clamp(t, 0.0, 1.0) * CPScaleSliderCtrl::kRangeMax);
}

// The inverse of sliderPositionOf: in a range of 1000 to 1,000,000, the middle position gives 1000
// * sqrt(1000), truncated to 31622. The truncation means that a scale sent through both functions
// may come back slightly changed.
std::uint32_t CPGPWnd::scaleOfSliderPosition(std::int32_t p) const {
    if (m_nMinScale == 0 || m_nMaxScale <= m_nMinScale) return m_nMinScale;
    const double s = m_nMinScale * std::exp(std::log(static_cast<double>(m_nMaxScale) / m_nMinScale) * p /
                                            CPScaleSliderCtrl::kRangeMax);
    return static_cast<std::uint32_t>(s);
}

void CPGPWnd::createScaleSlider() {
    if (!m_bSliderEnabled) return;
    if (!m_pSlider) m_pSlider = std::make_unique<CPScaleSliderCtrl>();
    // The control outlives its window: if the window is gone, it is created again in the same
    // control. It starts with an empty rectangle, so the caller has to place it.
    if (!m_pSlider->window() || !m_pSlider->window()->isCreated()) m_pSlider->create(CPGPRect(), this, 0, 0);
}

void CPGPWnd::showScaleSlider(bool enabled) {
    m_bSliderEnabled = enabled;
    // The wish is stored even while redrawing is locked or no window exists, but nothing is
    // created or shown on this call.
    if (m_nLockCount > 0 || !isCreated()) return;
    if (m_pSlider && m_pSlider->window()) m_pSlider->window()->showWindow(enabled ? 1 : 0);
    if (enabled) {
        createScaleSlider();
        const platform::Rect c = clientRect();
        m_pSlider->place(0, c.width(), c.height());
        m_pSlider->setPos(sliderPositionOf(getCurrentScale(getDisplayIC())));
        // Comes last because the region depends on the slider's place and on the position of its
        // thumb.
        updateSliderRegion();
    } else {
        // Without a slider nothing is cut out of the client area, and the map has to be painted
        // where the strip was.
        m_hSliderFreeRgn = platform::Region();
        base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    }
}

LResult CPGPWnd::onVScroll(WParam wParam, LParam lParam) {
    const bool fromSlider = m_bSliderEnabled && m_pSlider && m_pSlider->window() &&
                            static_cast<platform::WindowHandle>(lParam) == m_pSlider->window()->handle();
    // A message from any other scroll bar gets the default handling.
    if (!fromSlider) return defaultProc(wParam, lParam);
    const std::int32_t code = static_cast<std::int32_t>(wParam & 0xFFFF);
    std::int32_t position = -1;
    // Only the two thumb codes carry a position, in the high word. For codes 0 to 3, 6 and 7 the
    // slider itself is asked; any other code leaves -1 and ends below without effect.
    if (code == kSliderThumbPosition || code == kSliderThumbTrack)
        position = static_cast<std::int32_t>((wParam >> 16) & 0xFFFF);
    else if ((code >= 0 && code <= 3) || code == 6 || code == 7)
        position = m_pSlider->getPos();
    if (position < 0) return 0;
    updateSliderRegion();
    const std::uint32_t s = scaleOfSliderPosition(position);
    const std::uint32_t now = getCurrentScale(getDisplayIC());
    // While the thumb is dragged the present picture is merely stretched; view, listeners and
    // history stay as they are. The other codes set the scale.
    if (code == kSliderThumbTrack) {
        const double ratio = now ? static_cast<double>(s) / now : 1.0;
        const CPGPRect c = clientGPRect();
        // The part of the present picture that the new scale would show. In an 800 by 600 client,
        // going from 10,000 to 5000 gives ratio 0.5 and the middle 400 by 300 at (200, 150); going
        // to 20,000 gives 1600 by 1200 at (-400, -300), more than the picture holds.
        const std::int32_t f = static_cast<std::int32_t>(c.width() * ratio);
        const std::int32_t g = static_cast<std::int32_t>(c.height() * ratio);
        previewZoom(c, c.width() / 2 - f / 2, c.height() / 2 - g / 2, f, g, ratio);
    } else if (s != now) {
        base::ignoreResult(setScale(s, getDisplayIC()), "a setter of a plain value, which cannot fail");
    }
    return 0;
}

// Stretches the map layer straight onto the window and leaves the layer itself unchanged, so each
// step of a drag starts from the same picture. Labels and overlays are not part of the preview.
void CPGPWnd::previewZoom(const CPGPRect& client, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                          double ratio) {
    std::unique_ptr<platform::DeviceContext> device = getDC();
    if (!device || ratio <= 0) return;
    CPDC dc;
    dc.attach(device.get());
    dc.loadDeviceMetrics();
    CPGPLayers* layers = m_view.getLayers();
    base::ignoreResult(layers->begin(false),
                       "fails only when a pass is open already, and then the layers stay begun for this one");
    base::ignoreResult(layers->attach(&dc), styling::kRedrawnNextFrame);
    base::ignoreResult(layers->selectBitmaps(), styling::kRedrawnNextFrame);
    const std::int32_t w = client.width(), h = client.height();
    // The size of the shrunken picture when zooming out: for ratio 2, an 800 by 600 client gets a
    // 400 by 300 picture at (200, 150).
    const std::int32_t g = static_cast<std::int32_t>(w / ratio), h2 = static_cast<std::int32_t>(h / ratio);
    const std::int32_t ox = (w - g) / 2, oy = (h - h2) / 2;
    // Zooming out leaves a frame around the picture. Its four strips overlap the picture's edge by
    // a pixel or two, so that the rounding above leaves no gap of old content.
    if (ratio > 1) {
        for (const platform::Rect& margin :
             {platform::Rect{0, 0, w, oy}, platform::Rect{0, h - oy, w, h + 2},
              platform::Rect{0, oy - 1, ox, oy + h2 + 2}, platform::Rect{ox + g, oy - 1, w, oy + h2 + 2}})
            dc.fillRect(margin, m_hbrBackground);
    }
    // A negative source origin means that the source would reach beyond the layer; the whole layer
    // is then shrunk into the middle. Otherwise a part of it is blown up over the client area.
    if (sx < 0 || sy < 0)
        base::ignoreResult(layers->stretchOut(&dc, ox, oy, g, h2, 0, 0, w, h, kMapLayer),
                           "fails only for layers not begun or a missing target, and both are given here");
    else
        base::ignoreResult(layers->stretchOut(&dc, 0, 0, w, h, sx, sy, sw, sh, kMapLayer),
                           "fails only for layers not begun or a missing target, and both are given here");
    base::ignoreResult(layers->deselectBitmaps(), styling::kRedrawnNextFrame);
    base::ignoreResult(layers->releaseDCs(), "teardown: nothing is left to undo when letting go fails");
    base::ignoreResult(layers->end(), "teardown: nothing is left to undo when letting go fails");
    dc.detach();
}

namespace {
/// The box of the scale bar, in hundredths of a millimetre.
const CPGPSize kScaleBarBox(7000, 600);
}  // namespace

// The box of 70 by 6 millimetres is converted with the target's own resolution, so the bar gets
// the same physical size on the screen and on paper.
void CPGPWnd::drawScaleBar(CPDC* dc, const CPGPPoint& point, std::int32_t anchor, const platform::BrushRef& brush) {
    CPGPScaleDraw bar(m_view.getGL());
    base::ignoreResult(
        bar.drawAt(dc, m_nLastScale ? m_nLastScale : getCurrentScale(dc), point,
                   CPGPSize(dc->himetricToPixels(kScaleBarBox.cx), dc->himetricToPixels(kScaleBarBox.cy)), anchor,
                   brush),
        styling::kRedrawnNextFrame);
}

// Measures without drawing. Here the box is passed in hundredths of a millimetre, while
// drawScaleBar passes pixels.
HRESULT CPGPWnd::layoutScaleBar(CPDC* dc, CPGPSize& layout) {
    CPGPScaleDraw bar(m_view.getGL());
    return bar.getSize(dc, getCurrentScale(dc), kScaleBarBox, layout);
}

// With force a view is recorded even when the history is switched off; onSize uses this for the
// first view.
void CPGPWnd::pushViewState(bool force) {
    if (force || m_bHistoryEnabled) m_pHistory->add(m_view.getTransform());
}

void CPGPWnd::setHistoryEnabled(bool enabled, bool pushNow) {
    m_bHistoryEnabled = enabled;
    // The record is forced, so it is made even when this call switches the history off.
    if (pushNow) pushViewState(true);
}

bool CPGPWnd::canGoBack() const { return m_pHistory->canGoBack(); }
bool CPGPWnd::canGoForward() const { return m_pHistory->canGoForward(); }

void CPGPWnd::goBack() {
    if (!m_bHistoryEnabled || m_pHistory->getCount() == 0) return;
    // Recording is off while the old view is painted and announced. Otherwise a
    // pushViewState(false) reached from a listener would add the restored view as a new step.
    m_bHistoryEnabled = false;
    CPWndStateList::State state;
    m_pHistory->goBack(state);
    m_view.setTransform(state.transform);
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    onViewChanged(clientGPRect());
    m_bHistoryEnabled = true;
}

void CPGPWnd::goForward() {
    if (!m_bHistoryEnabled || m_pHistory->getCount() == 0) return;
    // Switched off for the same reason as in goBack, and on again once the listeners have been
    // told.
    m_bHistoryEnabled = false;
    CPWndStateList::State state;
    m_pHistory->goForward(state);
    m_view.setTransform(state.transform);
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    onViewChanged(clientGPRect());
    m_bHistoryEnabled = true;
}

// Converts between the view and a record of fixed layout: with get the view is written to the
// bytes, without it the view is set from them. Both halves must keep the same offsets, and
// serialize reads the width and height at 32 and 36 on its own.
void CPGPWnd::exchangeViewState(SPViewStateRecord& record, bool get) {
    // Lengths are stored in metres, so that the record does not depend on the unit of the data set; without a
    // data set's unit they are stored as they are.
    const double mpu = metresPerUnit();
    auto toMetres = [&](double v) { return v * mpu; };
    auto toUnits = [&](double v) { return v / mpu; };
    std::uint8_t* b = record.bytes;
    const base::CPViewTransform& t = m_view.getTransform();
    if (get) {
        // Clears the bytes that no field below covers, so that they do not carry leftover memory
        // into the archive.
        std::memset(b, 0, sizeof record.bytes);
        double ox = 0, oy = 0;
        t.getOrigin(ox, oy);
        const CPGPRect c = clientGPRect();
        const SPDRect& w = m_view.getVisibleRect();
        // The zoom is a factor per unit of length, so it is divided where lengths are multiplied.
        // With 0.01 metres per unit, a zoom of 2 is stored as 200, and reading multiplies it back
        // to 2.
        putLE<double>(b + 0, t.getScale() / mpu);
        putLE<double>(b + 8, toMetres(ox));
        putLE<double>(b + 16, toMetres(oy));
        putLE<double>(b + 24, t.getRotation() * mpu);
        putLE<std::int32_t>(b + 32, c.width());
        putLE<std::int32_t>(b + 36, c.height());
        putLE<double>(b + 40, 0.0);
        putLE<double>(b + 48, 0.0);
        putLE<double>(b + 56, toMetres(w.left));
        putLE<double>(b + 64, toMetres(w.top));
        putLE<double>(b + 72, toMetres(w.right));
        putLE<double>(b + 80, toMetres(w.bottom));
        return;
    }
    const double zoom = getLE<double>(b + 0) * mpu;
    const SPDPoint origin(toUnits(getLE<double>(b + 8)), toUnits(getLE<double>(b + 16)));
    const double rotation = getLE<double>(b + 24) / mpu;
    const std::int32_t width = getLE<std::int32_t>(b + 32), height = getLE<std::int32_t>(b + 36);
    const SPDPoint centre(toUnits(getLE<double>(b + 40)), toUnits(getLE<double>(b + 48)));
    SPDRect world;
    world.left = toUnits(getLE<double>(b + 56));
    world.top = toUnits(getLE<double>(b + 64));
    world.right = toUnits(getLE<double>(b + 72));
    world.bottom = toUnits(getLE<double>(b + 80));
    const base::CPViewTransform transform(rotation, centre, zoom, origin);
    // The pixel size of the window that wrote the record, not the present one; serialize fits the
    // result to the actual client area afterwards.
    const CPGPRect stored(0, 0, width, height);
    base::ignoreResult(m_view.setViewFromTransform(transform, stored, world),
                       "setting the view always answers success");
    SPDRect shown;
    // The restored transform is asked what the stored window shows, and the view is then set again
    // from that rectangle with its corners in order.
    base::ignoreResult(m_view.screenRectToMap(stored, shown), "a transform by the current view, which cannot fail");
    const SPDRect normal(SPDPoint(std::min(shown.left, shown.right), std::min(shown.bottom, shown.top)),
                         SPDPoint(std::max(shown.left, shown.right), std::max(shown.bottom, shown.top)));
    base::ignoreResult(m_view.setView(stored, normal, rotation, &centre, &stored),
                       "setting the view always answers success");
}

// The order is settings, draw set, view record, the same for writing and reading. When the
// settings fail, nothing further is written or read.
HRESULT CPGPWnd::serialize(base::CPArchive& archive) {
    const HRESULT hr = m_pSettings->serialize(archive);
    if (base::failed(hr)) return hr;
    SPViewStateRecord record;
    if (archive.isStoring()) {
        archive << static_cast<std::int32_t>(m_view.getDrawSet());
        exchangeViewState(record, true);
        archive.write(record.bytes, sizeof record.bytes);
        return S_OK;
    }
    // The pictures in the layers belong to the view before loading.
    base::ignoreResult(m_view.getLayers()->setDirty(true, kAllLayers), "a setter of a plain value, which cannot fail");
    std::int32_t drawSet = 0;
    archive >> drawSet;
    m_view.setDrawSet(drawSet);
    archive.read(record.bytes, sizeof record.bytes);
    exchangeViewState(record, false);
    // The window may have another size now than when the record was written. The map area the
    // stored window showed is worked out again and fitted into the present client area.
    if (isCreated()) {
        const CPGPRect c = clientGPRect();
        SPDRect shown;
        base::ignoreResult(
            m_view.screenRectToMap(
                CPGPRect(0, 0, getLE<std::int32_t>(record.bytes + 32), getLE<std::int32_t>(record.bytes + 36)), shown),
            "a transform by the current view, which cannot fail");
        const SPDRect normal(SPDPoint(std::min(shown.left, shown.right), std::min(shown.bottom, shown.top)),
                             SPDPoint(std::max(shown.left, shown.right), std::max(shown.bottom, shown.top)));
        // An empty client area has nothing to fit into, so the view keeps the stored size.
        if (!c.isEmpty())
            base::ignoreResult(m_view.setView(c, normal, m_view.getTransform().getRotation(), nullptr, &c),
                               "setting the view always answers success");
    }
    // draw takes a modified document as a reason to redraw the map layer, and clears the mark once
    // it has painted.
    if (m_pDoc) m_pDoc->setModified(true);
    return S_OK;
}

LResult CPGPWnd::onSize(WParam wParam, LParam lParam) {
    const std::int32_t cx = static_cast<std::int32_t>(lParam & 0xFFFF);
    const std::int32_t cy = static_cast<std::int32_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    const CPGPRect client(0, 0, cx, cy);
    // The first usable size of a visible window sets the first view. It is recorded with force, so
    // that the history has a view to start from.
    if (m_pDoc && !m_view.isViewSet() && !client.isEmpty() && isVisible()) {
        showWholeExtent(client);
        pushViewState(true);
    }
    base::ignoreResult(m_view.resize(getDisplayIC(), cx, cy), "resizing the layers always answers success");
    if (m_view.isViewSet() && !client.isEmpty()) {
        // Texts are kept inside the new client area.
        const base::CPViewTransform transform = m_view.getTransform();
        SPDRect shown;
        base::ignoreResult(m_view.screenRectToMap(client, shown), "a transform by the current view, which cannot fail");
        base::ignoreResult(
            m_view.setView(client,
                           SPDRect(SPDPoint(std::min(shown.left, shown.right), std::min(shown.bottom, shown.top)),
                                   SPDPoint(std::max(shown.left, shown.right), std::max(shown.bottom, shown.top))),
                           transform.getRotation(), nullptr, &client),
            "setting the view always answers success");
        // setView fits the transform to the rectangle it is given. Putting the copy back keeps the
        // zoom and origin, so a larger window shows more map and not a larger map.
        m_view.setTransform(transform);
    }
    if (m_pSlider && m_pSlider->window()) {
        // Also creates the slider's window again if it has gone, as long as the slider is enabled.
        createScaleSlider();
        m_pSlider->place(0, cx, cy);
        updateSliderRegion();
    }
    onViewChanged(client);
    if (!m_bOverlaysSuspended)
        base::ignoreResult(invalidate(nullptr, false), "a repaint request; a missed one is caught by the next");
    if (m_view.getGL()) m_view.getGL()->getAlphaBlend().growExtent(cx, cy);
    return defaultProc(wParam, lParam);
}

// ---- settings

HRESULT CPGPWndSettings::serialize(base::CPArchive& archive) {
    // A 32-bit integer and two doubles, read in the order they are written. Changing one of them
    // shifts everything CPGPWnd::serialize reads afterwards.
    if (archive.isStoring()) {
        archive << static_cast<std::int32_t>(m_scale) << m_corner.x << m_corner.y;
        return S_OK;
    }
    std::int32_t scale = 0;
    double x = 0, y = 0;
    archive >> scale >> x >> y;
    const double mpu = metresPerUnit();
    m_scale = static_cast<std::uint32_t>(base::truncToInt(scale * mpu));
    m_corner = SPDPoint(x / mpu, y / mpu);
    return S_OK;
}

}  // namespace mapview
