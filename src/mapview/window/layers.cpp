/*
 * Keeps three bitmaps with one dirty flag each, and lets drawing reach them inside a bracket that
 * `begin` opens and `end` or `forceEnd` closes. The bracket is just the flag `m_bBegun`: many of
 * the drawing steps test it and answer E_FAIL outside it, while the dirty, grown and scrolled
 * queries work at any time. A size change is only noted when it arrives and is carried out by the
 * next `attach`, which has the context needed to make bitmaps. The invert choice given to `begin`
 * holds for the copies until the next `begin`.
 */
#include "mapview/window/layers.h"

#include "styling/pdc.h"

namespace mapview {

using base::E_FAIL;
using base::E_POINTER;
using base::S_OK;

CPGPLayers::CPGPLayers() = default;

CPGPLayers::~CPGPLayers() = default;

HRESULT CPGPLayers::getRect(CPGPRect* out) const {
    if (!out) return E_POINTER;
    *out = m_rect;
    return S_OK;
}

// Leaves `m_bSizeChanged` alone, so the bitmaps keep their old size until `setSize` is followed by
// `attach`, or `recreate` is called.
HRESULT CPGPLayers::setRect(const CPGPRect& rect, const base::SPDRect& worldRect) {
    m_rect = rect;
    m_worldRect = worldRect;
    return S_OK;
}

HRESULT CPGPLayers::setSize(styling::CPDC*, std::int32_t width, std::int32_t height) {
    // Ending here makes the remaining bracketed calls of a running draw answer E_FAIL, so they
    // cannot mix the new rectangle with bitmaps of the old size.
    if (m_bBegun) base::ignoreResult(forceEnd(), "ending by force always answers success");
    m_rect = CPGPRect(0, 0, width, height);
    m_bSizeChanged = true;
    return S_OK;
}

// The modulo keeps every index inside the array. `kAllLayers` is 65535 = 3 * 21845, so it lands on
// layer 0 here.
styling::CPDC* CPGPLayers::getDC(std::uint32_t index) const { return m_bitmaps[index % 3].dc(); }

HRESULT CPGPLayers::begin(bool invert) {
    if (m_bBegun) return E_FAIL;
    m_bInvert = invert;
    m_bBegun = true;
    return S_OK;
}

HRESULT CPGPLayers::attach(styling::CPDC* dc) {
    if (!m_bBegun) return E_FAIL;
    HRESULT result = S_OK;
    for (SPGPBitmap& b : m_bitmaps) {
        if (!b.attachDC(dc)) {
            result = E_FAIL;
            break;
        }
    }
    // Runs even if attaching failed above, and the flag is cleared afterwards either way. The
    // returned result speaks only for the attaching, not for the making of the bitmaps.
    if (m_bSizeChanged) {
        for (SPGPBitmap& b : m_bitmaps) b.free();
        for (std::size_t i = 0; i < m_bitmaps.size(); ++i) {
            base::ignoreResult(
                m_bitmaps[i].create(dc, CPGPSize(m_rect.width(), m_rect.height())),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            m_bitmaps[i].tracker().reset();
            m_bitmaps[i].tracker().start(CPGPRect(0, 0, m_rect.width(), m_rect.height()));
            m_bitmaps[i].tracker().reset();
            // A new bitmap holds none of the old picture, so its layer has to be drawn again.
            m_dirty[i] = true;
        }
    }
    m_bSizeChanged = false;
    return result;
}

// The palette steps change nothing; they only report whether a draw is open.
HRESULT CPGPLayers::selectPalette(bool) { return m_bBegun ? S_OK : E_FAIL; }

HRESULT CPGPLayers::realizePalette() { return m_bBegun ? S_OK : E_FAIL; }

HRESULT CPGPLayers::selectBitmaps() {
    if (!m_bBegun) return E_FAIL;
    for (SPGPBitmap& b : m_bitmaps) b.selectBitmap();
    return S_OK;
}

// The bitmaps are freed and made again in place, so the reference stays valid across size changes
// for as long as this object lives.
SPGPBitmap& CPGPLayers::getBitmap(std::uint32_t index) { return m_bitmaps[index % 3]; }

HRESULT CPGPLayers::fill(const platform::Rect& rect, const platform::BrushRef& brush, std::uint32_t index) {
    if (!m_bBegun) return E_FAIL;
    if (index == kAllLayers) {
        for (SPGPBitmap& b : m_bitmaps) b.fillRect(rect, brush);
    } else {
        m_bitmaps[index % 3].fillRect(rect, brush);
    }
    return S_OK;
}

HRESULT CPGPLayers::setBkMode(int mode) {
    if (!m_bBegun) return E_FAIL;
    for (SPGPBitmap& b : m_bitmaps) b.setBkMode(mode);
    return S_OK;
}

// Both hooks run, the second one first, and a failure of the second hides the result of the first.
// A derived class has to override both for a commit to succeed, since each answers E_NOTIMPL by
// default.
HRESULT CPGPLayers::commit() {
    if (!m_bBegun) return E_FAIL;
    const HRESULT second = commitHook2();
    const HRESULT first = commitHook1();
    return base::failed(second) ? second : first;
}

HRESULT CPGPLayers::isBegun() const { return m_bBegun ? S_OK : E_FAIL; }

// With inversion on, layers 0 and 1 are copied with their colours negated, while the label layer
// is copied as it is.
std::uint32_t CPGPLayers::copyRop(std::uint32_t index) const {
    return (m_bInvert && index != kLabelLayer) ? platform::NOTSRCCOPY : platform::SRCCOPY;
}

HRESULT CPGPLayers::copyLayer(std::uint32_t dst, std::uint32_t src) {
    m_bitmaps[dst % 3].bitBlt(0, 0, m_rect.width(), m_rect.height(), m_bitmaps[src % 3].dc(), 0, 0, platform::SRCCOPY);
    return S_OK;
}

// The index also decides where reading starts. For x = 10, y = 20, `kAllLayers` reads the source
// at (10, 20) and copies plainly into layer 0; index 0 reads from (0, 0) and follows the invert
// flag. Both write at (10, 20).
HRESULT CPGPLayers::copyIn(std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           styling::CPDC* source) {
    if (!m_bBegun) return E_FAIL;
    const bool ok = index == kAllLayers ? m_bitmaps[0].bitBlt(x, y, w, h, source, x, y, platform::SRCCOPY)
                                        : m_bitmaps[index % 3].bitBlt(x, y, w, h, source, 0, 0, copyRop(index));
    return ok ? S_OK : E_FAIL;
}

// Mirrors `copyIn`: `kAllLayers` takes the same place from layer 0 without inversion, whereas a
// single index reads its layer from (0, 0).
HRESULT CPGPLayers::copyOut(styling::CPDC* target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            std::uint32_t index) {
    if (!m_bBegun) return E_FAIL;
    if (!target) return E_POINTER;
    const bool ok = index == kAllLayers ? target->bitBlt(x, y, w, h, m_bitmaps[0].dc(), x, y, platform::SRCCOPY)
                                        : target->bitBlt(x, y, w, h, m_bitmaps[index % 3].dc(), 0, 0, copyRop(index));
    return ok ? S_OK : E_FAIL;
}

HRESULT CPGPLayers::stretchOut(styling::CPDC* target, std::int32_t dx, std::int32_t dy, std::int32_t dw,
                               std::int32_t dh, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                               std::uint32_t index) {
    if (!m_bBegun) return E_FAIL;
    if (!target) return E_POINTER;
    const std::uint32_t layer = index == kAllLayers ? 0 : index % 3;
    target->stretchBlt(dx, dy, dw, dh, m_bitmaps[layer].dc(), sx, sy, sw, sh,
                       m_bInvert ? platform::NOTSRCCOPY : platform::SRCCOPY);
    // S_OK tells only that a draw was open and a target given; the outcome of the stretch is not
    // passed on.
    return S_OK;
}

HRESULT CPGPLayers::copyOutTransparent(styling::CPDC* target, std::int32_t x, std::int32_t y, std::int32_t w,
                                       std::int32_t h, std::uint32_t keyColour, std::uint32_t index) {
    if (!target) return E_POINTER;
    const std::uint32_t layer = index == kAllLayers ? 0 : index % 3;
    target->transparentBlt(x, y, w, h, m_bitmaps[layer].dc(), x, y, w, h, keyColour);
    return S_OK;
}

HRESULT CPGPLayers::deselectBitmaps() {
    for (SPGPBitmap& b : m_bitmaps) b.deselectBitmap();
    return S_OK;
}

HRESULT CPGPLayers::restorePalettes() { return m_bBegun ? S_OK : E_FAIL; }

// Has to come before `end`, because it needs the open bracket. It stops at the first bitmap that
// cannot release its context.
HRESULT CPGPLayers::releaseDCs() {
    if (!m_bBegun) return E_FAIL;
    for (SPGPBitmap& b : m_bitmaps)
        if (!b.releaseDC()) return E_FAIL;
    return S_OK;
}

HRESULT CPGPLayers::end() {
    if (!m_bBegun) return E_FAIL;
    m_bBegun = false;
    return S_OK;
}

// Unlike `end` it succeeds without an open draw. Neither of them deselects bitmaps or releases
// contexts.
HRESULT CPGPLayers::forceEnd() {
    m_bBegun = false;
    return S_OK;
}

HRESULT CPGPLayers::setDirty(bool dirty, std::uint32_t index) {
    if (index == kAllLayers)
        m_dirty.fill(dirty);
    else
        m_dirty[index % 3] = dirty;
    return S_OK;
}

// For `kAllLayers` one dirty layer is enough: with flags false, true, false the answer is true,
// though layer 0 alone answers false.
bool CPGPLayers::isDirty(std::uint32_t index) const {
    if (index == kAllLayers) return m_dirty[0] || m_dirty[1] || m_dirty[2];
    return m_dirty[index % 3];
}

HRESULT CPGPLayers::scrollMapLayer(styling::CPDC* dc, const CPGPPoint& delta) {
    const HRESULT hr = m_bitmaps[kMapLayer].scroll(dc, delta);
    return base::failed(hr) ? hr : S_OK;
}

bool CPGPLayers::isGrown(std::uint32_t index) const {
    if (index == kAllLayers) return m_bitmaps[0].hasGrown() || m_bitmaps[1].hasGrown() || m_bitmaps[2].hasGrown();
    return m_bitmaps[index % 3].hasGrown();
}

bool CPGPLayers::isScrolled(std::uint32_t index) const {
    if (index == kAllLayers)
        return m_bitmaps[0].isScrolling() || m_bitmaps[1].isScrolling() || m_bitmaps[2].isScrolling();
    return m_bitmaps[index % 3].isScrolling();
}

// Only the map layer is scrolled by this class, so only its scroll state is ended.
void CPGPLayers::resetScrolled() { m_bitmaps[kMapLayer].endScroll(); }

void CPGPLayers::resetGrown(std::uint32_t index) {
    if (index == kAllLayers) {
        for (SPGPBitmap& b : m_bitmaps) b.endGrow();
    } else {
        m_bitmaps[index % 3].endGrow();
    }
}

bool CPGPLayers::getExposedStrip(CPGPRect& out, bool first) const { return m_bitmaps[kMapLayer].getStrip(out, first); }

// Works without an open draw and at once, unlike `setSize`. A size change still pending stays so,
// and the next `attach` makes the bitmaps again.
HRESULT CPGPLayers::recreate(styling::CPDC* dc) {
    if (m_rect.isEmpty()) return 1;
    HRESULT result = S_OK;
    for (std::size_t i = 0; i < m_bitmaps.size(); ++i) {
        m_bitmaps[i].free();
        result = m_bitmaps[i].create(dc, CPGPSize(m_rect.width(), m_rect.height()));
        m_dirty[i] = true;
    }
    return result;
}

}  // namespace mapview
