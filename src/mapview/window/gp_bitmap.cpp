/*
 * Shifts and resizes a layer's off-screen bitmap, with the rectangle arithmetic kept apart from
 * the pixel work. SPGPBitmap hands its current size to the tracker and acts on the answers: scroll
 * moves rows and paints strips, resize replaces the bitmap when the size differs from the tracked
 * area. The results stay readable through getStrip until endScroll or endGrow resets the tracker.
 * Drawing goes through a memory context that is first attached and then has the bitmap selected.
 */
#include "mapview/window/gp_bitmap.h"

#include "platform/gfx/drawing_objects.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cstring>

namespace mapview {

using base::E_FAIL;
using base::S_OK;

// ---- scroll geometry

void CPGPCleverRectMove::start(const CPGPRect& area) {
    m_area = area;
    m_started = true;
}

// Expects an area that starts at 0,0, as SPGPBitmap::scroll passes it, because several strips are
// placed by width and height alone. The sign of the shift picks the sides: a positive dx uncovers
// the left, a negative one the right, and dy does the same for top and bottom.
CPGPRect CPGPCleverRectMove::scroll(CPGPRect& kept, const CPGPPoint& shift) {
    const std::int32_t dx = shift.x, dy = shift.y;
    const CPGPRect widened(m_area.left - dx, m_area.top - dy, m_area.right + dx, m_area.bottom + dy);
    m_copy.intersect(widened, m_area);
    m_kept = CPGPRect(m_copy.left + dx, m_copy.top + dy, m_copy.right - dx, m_copy.bottom - dy);
    if (m_kept.isEmpty()) m_kept.setEmpty();
    const std::int32_t w = m_area.width(), h = m_area.height();
    const std::int32_t l = m_area.left, t = m_area.top;
    if (dx > 0 && dy > 0) {
        m_firstStrip = CPGPRect(CPGPPoint(l, t), CPGPSize(w, dy));
        m_secondStrip = CPGPRect(CPGPPoint(l, t), CPGPSize(dx, h));
    } else if (dx <= 0 && dy > 0) {
        // With 100 x 80 and a shift of (-10, 5), the first strip is 0,0 to 100,5 and the second
        // 90,5 to 100,80, shortened so that the corner is not covered twice.
        m_firstStrip = CPGPRect(CPGPPoint(l, t), CPGPSize(w, dy));
        m_secondStrip = CPGPRect(CPGPPoint(w + dx, dy), CPGPSize(-dx, h - dy));
    } else if (dx > 0) {
        m_firstStrip = CPGPRect(CPGPPoint(l, t), CPGPSize(dx, h));
        m_secondStrip = CPGPRect(CPGPPoint(dx, h + dy), CPGPSize(w - dx, -dy));
    } else {
        m_firstStrip = CPGPRect(CPGPPoint(w + dx, 0), CPGPSize(-dx, h));
        m_secondStrip = CPGPRect(CPGPPoint(0, h + dy), CPGPSize(w + dx, -dy));
    }
    kept = m_kept;
    return m_kept;
}

// The rectangles keep their old values; the cleared flags are what make the getters answer false.
void CPGPCleverRectMove::reset() {
    m_started = false;
    m_hasStrips = false;
}

CPGPRect CPGPCleverRectMove::grow(CPGPRect& area, const CPGPSize& size) {
    const CPGPRect old = m_area;
    m_area = CPGPRect(old.topLeft(), size);
    const std::int32_t g = m_area.bottom - old.bottom;
    const std::int32_t f = m_area.right - old.right;
    if (g > 0)
        m_firstStrip = CPGPRect(CPGPPoint(0, old.bottom), CPGPSize(size.cx, g));
    else
        m_firstStrip.setEmpty();
    // From 100 x 80 to 120 x 90 the first strip is 0,80 to 120,90 and this one 100,0 to 120,80.
    // The max keeps a shrinking height from lengthening it.
    if (f > 0)
        m_secondStrip = CPGPRect(CPGPPoint(old.width(), 0), CPGPSize(f, size.cy - std::max(g, 0)));
    else
        m_secondStrip.setEmpty();
    // Also true when the area shrinks, although both strips are then empty; resize relies on this
    // to replace the bitmap.
    m_hasStrips = f != 0 || g != 0;
    area = m_area;
    return m_area;
}

bool CPGPCleverRectMove::getKeptRect(CPGPRect& out) const {
    if (!m_started || m_kept.isEmpty()) return false;
    out = m_kept;
    return true;
}

bool CPGPCleverRectMove::getCopyRect(CPGPRect& out) const {
    if (!m_started || m_copy.isEmpty()) return false;
    out = m_copy;
    return true;
}

bool CPGPCleverRectMove::getStrip(CPGPRect& out, bool first) const {
    if (!m_started && !m_hasStrips) return false;
    const CPGPRect& strip = first ? m_firstStrip : m_secondStrip;
    if (strip.isEmpty()) return false;
    out = strip;
    return true;
}

// ---- the layer bitmap

SPGPBitmap::SPGPBitmap() = default;

SPGPBitmap::~SPGPBitmap() {
    deselectBitmap();
    m_bitmap.reset();
}

// The new bitmap is not selected into the memory context; that takes a call to selectBitmap.
HRESULT SPGPBitmap::create(styling::CPDC* dc, const CPGPSize& size) {
    deselectBitmap();
    m_bitmap.reset();
    if (size.cx <= 0 || size.cy <= 0) return S_OK;
    const platform::DeviceContext* reference = dc ? dc->getOutputDC() : nullptr;
    m_bitmap = platform::DeviceContext::createCompatibleBitmap(reference, size.cx, size.cy);
    if (!m_bitmap) m_bitmap = platform::Bitmap::make(size.cx, size.cy);
    return m_bitmap ? S_OK : E_FAIL;
}

HRESULT SPGPBitmap::scroll(styling::CPDC* dc, const CPGPPoint& delta) {
    if (width() == 0 || height() == 0) return E_FAIL;
    if (delta.isZero()) return 1;
    m_tracker.start(CPGPRect(0, 0, width(), height()));
    CPGPRect kept;
    m_tracker.scroll(kept, delta);
    CPGPRect copy;
    // Passes only for shifts below half the width and half the height: at width 100, a dx of 50 or
    // -50 already ends here.
    if (!m_tracker.getKeptRect(kept) || !m_tracker.getCopyRect(copy)) return S_OK;
    if (!m_dc) {
        attachDC(dc);
        selectBitmap();
    }
    // Move the picture within the bitmap, row by row through a copy so that source and target may overlap.
    const platform::BitmapRef original = m_bitmap->convertTo(m_bitmap->format());
    const std::int32_t bytes = std::max(1, m_bitmap->bitsPerPixel() / 8);
    // Target columns with a source inside the bitmap: at width 100 a shift of -10 fills 0 to 90
    // from column 10 on, a shift of 10 fills 10 to 100 from column 0.
    const std::int32_t x0 = std::max(0, delta.x), x1 = std::min(width(), width() + delta.x);
    for (std::int32_t y = 0; y < height() && x0 < x1; ++y) {
        const std::int32_t sy = y - delta.y;
        if (sy < 0 || sy >= height()) continue;
        std::memcpy(m_bitmap->row(y) + static_cast<std::size_t>(x0) * bytes,
                    original->row(sy) + static_cast<std::size_t>(x0 - delta.x) * bytes,
                    static_cast<std::size_t>(x1 - x0) * bytes);
    }
    m_bitmap->touch();
    const platform::BrushRef grey = platform::stockBrush(platform::LTGRAY_BRUSH);
    CPGPRect strip;
    // The row copy leaves old pixels in the uncovered strips, so they are painted after it.
    for (const bool first : {true, false})
        if (m_tracker.getStrip(strip, first) && m_dc) m_dc->fillRect(strip, grey);
    return S_OK;
}

HRESULT SPGPBitmap::resize(styling::CPDC* dc, const CPGPSize& size) {
    if (width() == 0 || height() == 0) {
        m_needsFullRedraw = true;
        return create(dc, size);
    }
    CPGPRect area;
    // A tracker already started keeps its area, so growth is measured from there.
    if (!m_tracker.isStarted()) m_tracker.start(CPGPRect(0, 0, width(), height()));
    m_tracker.grow(area, size);
    if (m_tracker.hasStrips()) return create(dc, size);
    return S_OK;
}

void SPGPBitmap::endScroll() { m_tracker.reset(); }

void SPGPBitmap::endGrow() { m_tracker.reset(); }

// Unlike free, this drops the context too, so attachDC is needed before drawing again. The tracker
// is left as it is.
void SPGPBitmap::clear() {
    m_bitmap.reset();
    m_dc.reset();
    m_previous.reset();
    m_selected = false;
    m_needsFullRedraw = true;
}

void SPGPBitmap::free() {
    deselectBitmap();
    m_bitmap.reset();
}

// On failure no context remains, and the drawing calls below answer false or 0.
bool SPGPBitmap::attachDC(styling::CPDC* reference) {
    releaseDC();
    m_dc = std::make_unique<styling::CPDC>();
    if (!m_dc->createCompatible(reference)) {
        m_dc.reset();
        return false;
    }
    return true;
}

// Selecting twice would store our own bitmap as the previous one, hence the check of m_selected.
void SPGPBitmap::selectBitmap() {
    if (!m_dc || !m_bitmap || m_selected) return;
    m_previous = m_dc->selectObject(m_bitmap);
    m_selected = true;
}

void SPGPBitmap::deselectBitmap() {
    if (!m_dc || !m_selected) return;
    m_dc->selectObject(m_previous);
    m_previous.reset();
    m_selected = false;
}

// Deselecting comes first because it needs the context to put the previous bitmap back.
bool SPGPBitmap::releaseDC() {
    deselectBitmap();
    if (m_dc) m_dc->deleteDC();
    m_dc.reset();
    return true;
}

int SPGPBitmap::setBkMode(int mode) { return m_dc ? m_dc->setBkMode(mode) : 0; }

bool SPGPBitmap::fillRect(const platform::Rect& rect, const platform::BrushRef& brush) {
    return m_dc && m_dc->fillRect(rect, brush);
}

bool SPGPBitmap::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const styling::CPDC* source,
                        std::int32_t sx, std::int32_t sy, std::uint32_t rop) {
    return m_dc && m_dc->bitBlt(x, y, w, h, source, sx, sy, rop);
}

}  // namespace mapview
