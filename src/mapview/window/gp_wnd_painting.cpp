/*
 * Paints the map window and draws the same map to printers, bitmaps and previews. A window paint
 * runs from onPaint to draw, which keeps pictures in layers and redraws only what the dirty,
 * scrolled and grown marks or a modified document call for; updateWindow sets the dirty marks.
 * Output to another context goes through render, which uses no layers and draws with a temporary
 * view of its own. Painting is held back while redrawing is locked, and a flag shared by all
 * windows stops one draw from starting inside another.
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
#include "platform/gfx/device_context.h"
#include "platform/window/clipboard.h"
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

// Has to name an object that is a CPGLSymbol; drawNorthArrow draws nothing if the cast fails.
constexpr std::int32_t kCompassSymbolId = 32796;
constexpr std::int32_t kTransparentPatternId = 32780;
constexpr double kPi = 3.1415927f;

// One flag for all windows, not one for each: a draw that starts while any window is drawing is
// turned away.
bool& drawInProgress() {
    static bool flag = false;
    return flag;
}
// Shared by all windows, and created on first use, so it does not depend on the order in which
// static objects are set up.
std::u16string& attributionText() {
    static std::u16string text;
    return text;
}

}  // namespace

// ---- painting

HRESULT CPGPWnd::invalidate(const platform::Rect* rect, bool erase) {
    if (!isCreated()) return E_FAIL;
    invalidateRect(rect, erase);
    // Keeps the slider's shape, and the part of the client area left free of it, up to date with
    // every request.
    if (m_pSlider && m_pSlider->window()) updateSliderRegion();
    return S_OK;
}

// Paints what is already marked invalid, without marking anything itself. While redrawing is
// locked it does nothing and still answers success.
HRESULT CPGPWnd::update() {
    if (m_nLockCount < 1 && isCreated()) platform::Window::updateWindow();
    return S_OK;
}

// With invalidateLayers the next draw rebuilds every layer from the document; without it the kept
// pictures are put together again. The lock is not tested here, because draw returns early while
// locked and the dirty marks stay for a later paint.
HRESULT CPGPWnd::updateWindow(bool invalidateLayers) {
    if (!isCreated()) return S_OK;
    if (invalidateLayers)
        base::ignoreResult(m_view.getLayers()->setDirty(true, kAllLayers),
                           "a setter of a plain value, which cannot fail");
    m_view.resetOutputReduction();
    invalidateRect(nullptr, false);
    platform::Window::updateWindow();
    return S_OK;
}

LResult CPGPWnd::onPaint(WParam, LParam) {
    // While scroll steps are being collected, the shifted preview is on the screen and the view
    // has not moved yet. Drawing now would put the unmoved map over it.
    if (hasPendingScroll()) return 0;
    platform::PaintStruct paint;
    if (!beginPaint(paint)) return 0;
    // Even when nothing is to be drawn, the paint is begun and ended, so the area does not stay
    // invalid.
    if (!paint.paint.isEmpty() && m_bDrawingEnabled && paint.dc) {
        CPDC dc;
        dc.attach(paint.dc.get());
        dc.loadDeviceMetrics();
        // On a palette device the shared palette is made before the first colour is used.
        if (dc.isPaletteDevice())
            base::ignoreResult(
                CPGPPalette::shared().create(&dc),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
        draw(&dc);
        // The device context belongs to the paint structure, so it is let go before endPaint takes
        // it back.
        dc.detach();
    }
    endPaint(paint);
    return 0;
}

void CPGPWnd::drawTo(CPDC* dc) { draw(dc); }

// Resets the rotation to zero. Without a document, or when it has no extent to give, the view
// stays as it was.
void CPGPWnd::showWholeExtent(const CPGPRect& client) {
    SPDRect extent;
    if (!m_pDoc || base::failed(m_pDoc->getExtent(extent))) return;
    base::ignoreResult(m_view.setView(client, extent, 0.0, nullptr, &client),
                       "setting the view always answers success");
}

namespace {

/// The map rectangle under a screen rectangle, its corners ordered.
SPDRect mapRectUnder(CPGP& view, const CPGPRect& screen) {
    SPDRect world;
    base::ignoreResult(view.screenRectToMap(screen, world), "a transform by the current view, which cannot fail");
    return SPDRect(SPDPoint(std::min(world.left, world.right), std::min(world.bottom, world.top)),
                   SPDPoint(std::max(world.left, world.right), std::max(world.bottom, world.top)));
}

}  // namespace

// A paint draws into three layers, each from the one below: the map's objects (all of them when the layer is
// dirty, else only the strips a scroll or a larger window exposed), the labels over a copy of the map, and the
// overlays, the command's drawing and the scale over a copy of the labels, which goes to the screen.
void CPGPWnd::draw(CPDC* dc) {
    // Returns before any mark is cleared, so a change made under the lock is drawn by the first
    // paint after it.
    if (m_nLockCount >= 1 || !dc) return;
    const CPGPRect c = clientGPRect();
    // Only the first draw of the window lays a grey ground; it remains visible when there is no
    // document to draw.
    if (m_nDrawCount++ == 0) dc->fillSolidRect(c, styling::kPaletteFlag | platform::rgb(192, 192, 192));
    // Listeners, the command and the document are called from here, and any of them may cause
    // another paint. A nested draw would open the layers a second time in the middle of this pass.
    if (drawInProgress()) return;
    drawInProgress() = true;
    // Clears the flag on every way out, including the return for a missing document just below.
    // Without it one early return would stop all later drawing.
    struct Clear {
        ~Clear() { drawInProgress() = false; }
    } clear;
    if (!m_pDoc) return;
    m_view.beginDrawPass();
    CPGPLayers* layers = m_view.getLayers();
    base::ignoreResult(layers->begin(false),
                       "fails only when a pass is open already, and then the layers stay begun for this one");
    base::ignoreResult(layers->attach(dc), styling::kRedrawnNextFrame);
    base::ignoreResult(layers->selectBitmaps(), styling::kRedrawnNextFrame);
    // The marks are read once and kept, because drawMapLayer clears them and drawLabelLayer still
    // has to know whether the map below it changed.
    const SPMapLayerState map{layers->isDirty(kMapLayer) || m_pDoc->isModified(), layers->isScrolled(kMapLayer),
                              layers->isGrown(kMapLayer)};
    // A full redraw starts from the bare background; otherwise the old picture would show wherever
    // no object is drawn.
    if (map.redrawn) {
        m_view.resetOutputReduction();
        base::ignoreResult(layers->fill(c, m_hbrBackground, kMapLayer),
                           "fails only when the layers are not begun, and they were begun above");
    }
    // Listeners hear of changes to the map's own picture only, not of paints that merely renew the
    // overlays.
    if (map.redrawn || map.scrolled || map.grown)
        for (CPViewListener* l : m_viewListeners) l->onBeforeRedraw();
    const SPDRect& visible = m_view.getVisibleRect();
    // Covers a view that was never set and one whose visible rectangle has no width or height,
    // from which no scale could be measured.
    if (!m_view.isViewSet() || visible.right - visible.left == 0 || visible.top - visible.bottom == 0)
        showWholeExtent(c);
    // Texts are kept inside the window.
    if (m_view.getClipRect()->isEmpty()) {
        const base::CPViewTransform transform = m_view.getTransform();
        base::ignoreResult(m_view.setView(c, m_view.getVisibleRect(), transform.getRotation(), nullptr, &c),
                           "setting the view always answers success");
        // The call above was needed for its clip rectangle. It also fits the transform, so the
        // copy taken before is put back and the map does not move.
        m_view.setTransform(transform);
    }
    // Taken only now, since the steps above may have replaced the view.
    const std::uint32_t scale = getCurrentScale(dc);
    base::ignoreResult(layers->setBkMode(platform::TRANSPARENT),
                       "fails only when the layers are not begun, and they were begun above");
    const SPDRect worldRect = mapRectUnder(m_view, c);
    const std::int32_t s = static_cast<std::int32_t>(scale);
    drawMapLayer(*layers, map, worldRect, s);
    if (!m_bOverlaysSuspended) {
        drawLabelLayer(*layers, map, worldRect, s);
    } else {
        // Labels are left out while overlays are suspended. The mark makes the first normal paint
        // build them again over the map as it then is.
        base::ignoreResult(layers->setDirty(true, kLabelLayer), "a setter of a plain value, which cannot fail");
    }
    // Cleared only after both layers have been drawn, because drawLabelLayer tests the document's
    // mark as well.
    m_pDoc->setModified(false);
    layers->resetScrolled();
    if (m_bOverlaysSuspended) {
        // With overlays suspended, the map layer goes to the screen without labels, overlays or
        // scale text.
        base::ignoreResult(layers->copyOut(dc, c.left, c.top, c.width(), c.height(), kMapLayer),
                           styling::kRedrawnNextFrame);
    } else {
        drawScreenLayer(*layers, c, worldRect, scale);
        base::ignoreResult(layers->copyOut(dc, c.left, c.top, c.width(), c.height(), kScreenLayer),
                           styling::kRedrawnNextFrame);
    }
    // The three calls undo selectBitmaps, attach and begin, in reverse order.
    base::ignoreResult(layers->deselectBitmaps(), styling::kRedrawnNextFrame);
    base::ignoreResult(layers->releaseDCs(), "teardown: nothing is left to undo when letting go fails");
    base::ignoreResult(layers->end(), "teardown: nothing is left to undo when letting go fails");
    // The slider is a child painted over the map.
    if (m_bSliderEnabled && m_pSlider && m_pSlider->window()) {
        // The slider has to paint itself completely once after the first map; later it only paints
        // what has been marked invalid.
        if (m_nDrawCount == 1) m_pSlider->window()->invalidateRect(nullptr, false);
        m_pSlider->window()->updateWindow();
    }
}

void CPGPWnd::drawMapLayer(CPGPLayers& layers, const SPMapLayerState& map, const SPDRect& worldRect,
                           std::int32_t scale) {
    // A full redraw covers the exposed strips too, so they are handled only when the rest of the
    // picture can be kept.
    if (map.redrawn) {
        base::ignoreResult(m_pDoc->drawObjects(&m_view, layers.getDC(kMapLayer), worldRect, scale, 0),
                           styling::kRedrawnNextFrame);
        base::ignoreResult(layers.setDirty(false, kMapLayer), "a setter of a plain value, which cannot fail");
        return;
    }
    if (!map.scrolled && !map.grown) return;
    // There are at most two strips: a diagonal move uncovers one along a side and one along the
    // top or bottom.
    for (const bool first : {true, false}) {
        CPGPRect strip;
        if (!layers.getExposedStrip(strip, first)) continue;
        CPDC* layer = layers.getDC(kMapLayer);
        // The clip keeps objects that reach beyond the strip from being painted a second time over
        // the kept picture. Saving and restoring removes it again, or the second strip would be
        // limited to its overlap with the first.
        layer->saveDC();
        layer->intersectClipRect(strip);
        base::ignoreResult(m_pDoc->drawObjects(&m_view, layer, mapRectUnder(m_view, strip), scale, 0),
                           styling::kRedrawnNextFrame);
        layer->restoreDC(-1);
    }
    base::ignoreResult(layers.setDirty(false, kMapLayer), "a setter of a plain value, which cannot fail");
    layers.resetGrown(kMapLayer);
}

void CPGPWnd::drawLabelLayer(CPGPLayers& layers, const SPMapLayerState& map, const SPDRect& worldRect,
                             std::int32_t scale) {
    // When neither the labels nor the map below them changed, the kept picture is used as it is.
    // That is the usual case when only an overlay or the command's drawing is new.
    if (!layers.isDirty(kLabelLayer) && !layers.isScrolled(kLabelLayer) && !layers.isGrown(kLabelLayer) &&
        !m_pDoc->isModified() && !map.redrawn && !map.scrolled && !map.grown)
        return;
    // Starting from a fresh copy of the map also removes the old labels, which would otherwise
    // show through at their former places.
    base::ignoreResult(layers.copyLayer(kLabelLayer, kMapLayer),
                       "a copy between the layers' own bitmaps always answers success");
    base::ignoreResult(m_pDoc->drawLabels(&m_view, layers.getDC(kLabelLayer), worldRect, scale, 0),
                       styling::kRedrawnNextFrame);
    base::ignoreResult(layers.setDirty(false, kLabelLayer), "a setter of a plain value, which cannot fail");
    layers.resetGrown(kLabelLayer);
}

// Built anew on every paint that shows overlays, since the overlay and the command's drawing can
// change without any layer being marked. Whatever is drawn here lasts until the next paint only.
void CPGPWnd::drawScreenLayer(CPGPLayers& layers, const CPGPRect& c, const SPDRect& worldRect, std::uint32_t scale) {
    const std::int32_t s = static_cast<std::int32_t>(scale);
    base::ignoreResult(layers.copyLayer(kScreenLayer, kLabelLayer),
                       "a copy between the layers' own bitmaps always answers success");
    CPDC* screen = layers.getDC(kScreenLayer);
    base::ignoreResult(m_pDoc->drawOverlay(&m_view, screen, worldRect, s), styling::kRedrawnNextFrame);
    // Ends the alpha batch after the overlay and before the command draws on the same context.
    if (m_view.getGL()) base::ignoreResult(m_view.getGL()->endAlphaBatch(), styling::kRedrawnNextFrame);
    if (m_pCommand) m_pCommand->draw(&m_view, screen, worldRect, s);
    // Radians become whole tenths of a degree, cut towards zero: 0.1 gives 57.3 and so 57, which
    // is 5.7 degrees. A turn of less than a tenth of a degree counts as none and shows no arrow.
    const std::int16_t angle = static_cast<std::int16_t>(m_view.getTransform().getRotation() * 1800 / kPi);
    if (angle != 0) drawNorthArrow(angle, screen, CPGPPoint(0, 0));
    drawScaleText(screen, scale);
    if (m_bShowCentre) {
        drawCentreCross(screen, c);
        // The cross is asked for one paint at a time; the next one builds the layer without it.
        m_bShowCentre = false;
    }
}

// Shortens a scale for display. From six digits on, the first three are kept and the rest is cut:
// 123456 has p = 1000 and gives 123000. Shorter values go to the nearest 500: 12345 has p = 100,
// is cut to 12300 and becomes 12500. Anything below 250 ends as 0.
std::uint32_t CPGPWnd::scaleTextValue(std::uint32_t s) {
    std::uint32_t q = s / 100, p = 1;
    for (;;) {
        q /= 10;
        if (q == 0) break;
        p *= 10;
    }
    std::uint32_t r = (s / p) * p;
    if (p <= 100) r = ((r + 250) / 500) * 500;
    return r;
}

// Handles the small scales that scaleTextValue turns into 0. They are rounded to the nearest ten,
// so 137 shows as 140, and below ten the value is shown unchanged.
std::uint32_t CPGPWnd::shownScaleValue(std::uint32_t s) {
    const std::uint32_t value = scaleTextValue(s);
    if (value != 0) return value;
    return s < 10 ? s : (s + 5) / 10 * 10;
}

void CPGPWnd::setAttributionText(std::u16string text) { attributionText() = std::move(text); }

void CPGPWnd::drawScaleText(CPDC* dc, std::uint32_t scale) {
    char16_t text[64];
    auto format = [&](const char16_t* f, ...) {
        va_list args;
        va_start(args, f);
        base::formatBounded(text, 64, f, args);
        va_end(args);
    };
    // The argument is widened to long because the format asks for one.
    format(u"1:%ld", static_cast<long>(shownScaleValue(scale)));
    const platform::Size size = dc->getTextExtent(text);
    platform::Rect r{0, 0, size.cx, size.cy};
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    // The text is drawn in white first and then in black, one pixel further right and down. The
    // white that remains at the edges keeps it readable on a dark map.
    const platform::Color oldColour = dc->setTextColor(styling::kPaletteFlag | platform::rgb(255, 255, 255));
    // This call only measures and sets the rectangle; the next one draws into it.
    dc->drawText(text, r, platform::DT_NOPREFIX | platform::DT_CALCRECT);
    dc->drawText(text, r, platform::DT_NOPREFIX);
    dc->setTextColor(styling::kPaletteFlag | platform::rgb(0, 0, 0));
    r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    dc->drawText(text, r, platform::DT_NOPREFIX);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColour | styling::kPaletteFlag);
}

void CPGPWnd::drawCentreCross(CPDC* dc, const CPGPRect& c) {
    const CPGPPoint centre((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    // A radius of 5 millimetres at the resolution of the context. The arms below extend by another
    // radius, so each ends 10 millimetres from the centre.
    const std::int32_t r = dc->himetricToPixels(500);
    const platform::Rect square{centre.x - r, centre.y - r, centre.x + r, centre.y + r};
    if (styling::CPGL* gl = m_view.getGL()) {
        styling::CPGLObject* object = nullptr;
        // The filled square comes first, so that the cross lies over it. If the pattern is not
        // found or is of another kind, the cross is drawn without it.
        if (base::succeeded(gl->getObject(kTransparentPatternId, object)))
            if (auto* pattern = dynamic_cast<styling::CPGLPattern*>(object)) {
                // The pattern is created when first needed, and its handle is used again by later
                // calls.
                if (!pattern->getHandle())
                    base::ignoreResult(
                        pattern->create(dc),
                        "a drawing object that cannot be made draws nothing now and is made again when next needed");
                base::ignoreResult(pattern->drawRectangle(dc, &square), styling::kRedrawnNextFrame);
            }
    }
    // With a null brush the ellipse is an outline only and leaves the map inside it visible.
    const platform::BrushRef oldBrush = dc->selectObject(platform::Brush::null());
    const platform::PenRef oldPen =
        dc->selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(0, 0, 0)));
    dc->ellipse(square);
    dc->moveTo(square.left - r, centre.y);
    dc->lineTo(square.right + r, centre.y);
    dc->moveTo(centre.x, square.top - r);
    dc->lineTo(centre.x, square.bottom + r);
    // The previous pen and brush go back into the context before the ones made here are given up.
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
}

// The angle is in tenths of a degree, and corner is the top left of the area in which the arrow
// stands. Without a symbol to draw, nothing happens.
void CPGPWnd::drawNorthArrow(std::int16_t tenths, CPDC* dc, const CPGPPoint& corner) {
    styling::CPGL* gl = m_view.getGL();
    styling::CPGLObject* object = nullptr;
    if (!gl || base::failed(gl->getObject(kCompassSymbolId, object))) return;
    auto* symbol = dynamic_cast<styling::CPGLSymbol*>(object);
    if (!symbol) return;
    // The symbol object comes from the shared collection and may still hold an earlier angle, so
    // it is reset and created again for this one.
    symbol->reset();
    symbol->setAngle(tenths);
    base::ignoreResult(symbol->create(dc),
                       "a drawing object that cannot be made draws nothing now and is made again when next needed");
    const platform::Size size = symbol->getSize();
    // The distance of the centre from both edges is half the longer side plus a fifth of the
    // height as margin. For a symbol of 10 by 10 millimetres that is 5 + 2 = 7 millimetres.
    const std::int32_t d = dc->himetricToPixels(std::max(size.cx, size.cy)) / 2 + dc->himetricToPixels(size.cy / 5);
    base::ignoreResult(symbol->draw(dc, corner.x + d, corner.y + d, 5, false, false), styling::kRedrawnNextFrame);
}

void CPGPWnd::drawAttribution(CPDC* dc, const CPGPRect& rect) {
    const std::u16string& text = attributionText();
    if (text.empty()) return;
    // The text keeps 2 millimetres from the right and bottom edges, measured at the resolution of
    // the target. Its rectangle is built backwards from that corner using the size of the text.
    const std::int32_t m = dc->himetricToPixels(200);
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    const platform::Color oldColour = dc->setTextColor(styling::kPaletteFlag | platform::rgb(0, 0, 0));
    const platform::Size size = dc->getTextExtent(text);
    platform::Rect r{rect.right - m - size.cx, rect.bottom - m - size.cy, rect.right - m, rect.bottom - m};
    dc->drawText(text, r, platform::DT_NOPREFIX);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColour | styling::kPaletteFlag);
}

HRESULT CPGPWnd::copyToClipboard() {
    const platform::Rect client = clientRect();
    // A client area without width or height still gets a picture of one pixel, since a bitmap
    // needs a size of at least 1 by 1.
    platform::BitmapRef picture = platform::Bitmap::make(std::max(1, client.width()), std::max(1, client.height()));
    if (!picture) return base::E_OUTOFMEMORY;
    platform::DeviceContext device;
    device.selectObject(picture);
    CPDC dc;
    dc.attach(&device);
    dc.loadDeviceMetrics();
    // The map's own drawing: the slider is a window of its own and stays out of the copy.
    drawTo(&dc);
    // The window's own drawing has no attribution, so it is added to the copy here.
    drawAttribution(&dc, CPGPRect(0, 0, client.width(), client.height()));
    dc.detach();
    return platform::setClipboardBitmap(*picture) ? S_OK : kErrClipboardCantOpen;
}

// Leaves the window's view alone. On return worldRect holds the area really drawn, which may
// differ from the one asked for.
void CPGPWnd::renderToDC(CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame) {
    render(dc, worldRect, pixelRect, frame, false);
}

// Also makes the rectangle the window's own view; nothing here repaints the window.
void CPGPWnd::renderToDCAndKeep(CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame) {
    render(dc, worldRect, pixelRect, frame, true);
}

// Draws objects, labels and overlay straight into the context, in the same order as the layers of
// a window paint. The command's drawing, the scale text and the centre cross are left out.
void CPGPWnd::render(CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame, bool keep) {
    if (!dc || !m_pDoc) return;
    const double rotation = m_view.getTransform().getRotation();
    if (keep) {
        const CPGPRect client(clientRect());
        base::ignoreResult(m_view.setView(client, worldRect, rotation, nullptr, &client),
                           "setting the view always answers success");
    }
    // Switched on before the scale is measured and off again at the very end, so everything
    // between runs with the context in printing mode.
    dc->setPrinting(true);
    // Measured with the resolution of the target, so the document gets the scale of the output and
    // not that of the window.
    const std::uint32_t scale = computeScale(worldRect, dc, pixelRect);
    // The map is clipped to its rectangle. The context is restored before the scale bar is drawn,
    // which is therefore not clipped.
    dc->saveDC();
    dc->intersectClipRect(pixelRect);
    // A view of its own lets the output have another size and shape than the window without moving
    // the window's map.
    CPGP view(m_view.getGL());
    base::ignoreResult(view.setView(pixelRect, worldRect, rotation, nullptr, &pixelRect),
                       "setting the view always answers success");
    // The pixel rectangle seldom has the proportions of the world rectangle, and a rotated one
    // covers a different area, so the rectangle to draw is read back from the view. A kept,
    // unrotated view draws the caller's rectangle as given.
    if (!keep || rotation != 0.0) {
        SPDRect drawn;
        base::ignoreResult(view.screenRectToMap(pixelRect, drawn),
                           "a transform by the current view, which cannot fail");
        worldRect = SPDRect(SPDPoint(std::min(drawn.left, drawn.right), std::min(drawn.bottom, drawn.top)),
                            SPDPoint(std::max(drawn.left, drawn.right), std::max(drawn.bottom, drawn.top)));
    }
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    const std::int32_t s = static_cast<std::int32_t>(scale);
    base::ignoreResult(m_pDoc->drawObjects(&view, dc, worldRect, s, 0), styling::kRedrawnNextFrame);
    base::ignoreResult(m_pDoc->drawLabels(&view, dc, worldRect, s, 0), styling::kRedrawnNextFrame);
    base::ignoreResult(m_pDoc->drawOverlay(&view, dc, worldRect, s), styling::kRedrawnNextFrame);
    dc->setBkMode(oldMode);
    // Output that is kept as the window's view goes without the attribution unless a frame is
    // asked for.
    if (!keep || frame) drawAttribution(dc, pixelRect);
    const std::int16_t angle = static_cast<std::int16_t>(rotation * 1800 / kPi);
    if (angle != 0) drawNorthArrow(angle, dc, pixelRect.topLeft());
    dc->restoreDC(-1);
    if (frame) drawScaleBar(dc, pixelRect.bottomRight(), 3, platform::stockBrush(platform::WHITE_BRUSH));
    dc->setPrinting(false);
}

void CPGPWnd::renderCurrentView(CPDC* dc, const CPGPRect& pixelRect, bool frame) {
    // A local copy, because render may change the rectangle it is given.
    SPDRect world;
    base::ignoreResult(getVisibleWorldRect(world),
                       "the view's corners are transforms by the current view, which cannot fail");
    renderToDC(dc, world, pixelRect, frame);
}

// Replaces the rectangle by the area that a view of this pixel size really shows, using the
// fitting of render, so a caller can learn the result without drawing.
void CPGPWnd::fitWorldRectToPixels(SPDRect& worldRect, const CPGPRect& pixelRect) {
    CPGP view(m_view.getGL());
    base::ignoreResult(view.setView(pixelRect, worldRect, m_view.getTransform().getRotation(), nullptr, nullptr),
                       "setting the view always answers success");
    SPDRect r;
    base::ignoreResult(view.screenRectToMap(pixelRect, r), "a transform by the current view, which cannot fail");
    worldRect = SPDRect(SPDPoint(std::min(r.left, r.right), std::min(r.bottom, r.top)),
                        SPDPoint(std::max(r.left, r.right), std::max(r.bottom, r.top)));
}

void CPGPWnd::previewScroll(const CPGPRect& client, std::int32_t dx, std::int32_t dy) {
    // draw returns at once while the lock is held, so no ordinary paint can replace the preview
    // while it is being made.
    lockRedraw(true);
    std::unique_ptr<platform::DeviceContext> device = getDC();
    if (device) {
        CPDC dc;
        dc.attach(device.get());
        dc.loadDeviceMetrics();
        CPGPLayers* layers = m_view.getLayers();
        base::ignoreResult(layers->begin(false),
                           "fails only when a pass is open already, and then the layers stay begun for this one");
        base::ignoreResult(layers->attach(&dc), styling::kRedrawnNextFrame);
        base::ignoreResult(layers->selectBitmaps(), styling::kRedrawnNextFrame);
        // The background and the shifted map are put together in memory and reach the window in
        // one copy; painting them there one after the other would flicker.
        CPDC memory;
        if (memory.createCompatible(&dc)) {
            memory.selectObject(
                platform::DeviceContext::createCompatibleBitmap(dc.getOutputDC(), client.width(), client.height()));
            memory.fillRect(platform::Rect{0, 0, client.width(), client.height()}, m_hbrBackground);
            // Only the map layer is shifted, so labels and overlays are missing until the real
            // paint. With dx = 30 the left 30 pixels show the background.
            memory.bitBlt(dx, dy, client.width(), client.height(), layers->getDC(kMapLayer), 0, 0, platform::SRCCOPY);
            dc.bitBlt(0, 0, client.width(), client.height(), &memory, 0, 0, platform::SRCCOPY);
            memory.deleteDC();
        }
        base::ignoreResult(layers->deselectBitmaps(), styling::kRedrawnNextFrame);
        base::ignoreResult(layers->releaseDCs(), "teardown: nothing is left to undo when letting go fails");
        base::ignoreResult(layers->end(), "teardown: nothing is left to undo when letting go fails");
        dc.detach();
    }
    // A missing device context skips the block above instead of returning, because the lock has to
    // be released on every path.
    lockRedraw(false);
}

}  // namespace mapview
