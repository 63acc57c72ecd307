/*
 * Converts between map units and window pixels for one map window, and hands out the style objects
 * that drawing code needs. The view setters change the shared transform and call viewChanged,
 * which empties the label collision registry. The use... methods look a style up by id, fall back
 * to a default, and keep the result as the current object until the next lookup or beginDrawPass.
 * Converted points land in one scratch buffer owned by the view, so a result must be consumed
 * before the next conversion.
 */
#include "mapview/view/gp.h"

#include "base/text/wide_format.h"
#include "mapview/view/gp_helpers.h"
#include "mapview/window/layers.h"
#include "mapview/window/out_reduction.h"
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

using gp_detail::findStyle;

// ---- construction

CPGP::CPGP() : CPGP(styling::getGL()) {}

CPGP::CPGP(styling::CPGL* library) : m_pGL(library) {
    // Pushed to the library directly, because the setTextScale method returns early when the
    // percentage equals the stored one, as it does here.
    if (m_pGL) m_pGL->setTextScale(m_textScale);
    m_defaultSymbol = findStyle<CPGLSymbol>(m_pGL, kDefaultSymbolId);
    m_defaultLineStyle = findStyle<CPGLLineStyle>(m_pGL, kDefaultLineStyleId);
    m_defaultPattern = findStyle<CPGLPattern>(m_pGL, kDefaultPatternId);
    m_defaultFont = findStyle<CPGLFont>(m_pGL, kDefaultFontId);
    m_streetFont = findStyle<CPGLFont>(m_pGL, kDefaultStreetFontId);
    m_markerFont = findStyle<CPGLFont>(m_pGL, kDefaultMarkerFontId);
    // Runs after the default font lookup, which it depends on. Both fonts can still be null when
    // the default was not found either.
    if (!m_streetFont) m_streetFont = m_defaultFont;
    if (!m_markerFont) m_markerFont = m_defaultFont;
    m_outReduction = std::make_unique<CPGPOutReductionByDelete>();
    m_layers = std::make_unique<CPGPLayers>();
}

// Defined here rather than in the header, where the layers and the collision registry are only
// forward declared and their unique_ptr members could not be destroyed.
CPGP::~CPGP() = default;

// ---- passes and switches

void CPGP::beginDrawPass() {
    // With no current object, the first use of each kind in the new pass has to look its id up
    // again. The total counters are left running; just the pass figures start over.
    m_currentSymbol = nullptr;
    m_currentLineStyle = nullptr;
    m_currentPattern = nullptr;
    m_currentFont = nullptr;
    m_stats.passTexts = m_stats.passSymbols = m_stats.passLines = m_stats.passAreas = 0;
    std::memset(m_stats.passLineHistogram, 0, sizeof m_stats.passLineHistogram);
    std::memset(m_stats.passAreaHistogram, 0, sizeof m_stats.passAreaHistogram);
}

void CPGP::setTextScale(std::int32_t percent) {
    if (percent == m_textScale) return;
    m_textScale = percent;
    if (m_pGL) {
        // useFont applies the text scale only when it creates a font, so one that kept its handle
        // would go on drawing at the old size.
        base::ignoreResult(m_pGL->releaseResources(), "teardown: nothing is left to undo when letting go fails");
        m_pGL->setTextScale(percent);
    }
}

void CPGP::resetOutputReduction() {
    if (m_outReduction) m_outReduction->reset();
}

void CPGP::countTextAttempt() {
    ++m_stats.totalTexts;
    ++m_stats.passTexts;
}

void CPGP::countLine(std::int32_t points) {
    ++m_stats.totalLines;
    ++m_stats.passLines;
    // Keeps the index inside the 256 entries: 255 points count in entry 255, while 256 points or a
    // negative count go to entry 0.
    ++m_stats.passLineHistogram[points >= 0 && points < 256 ? points : 0];
}

void CPGP::countArea(std::int32_t points) {
    ++m_stats.totalAreas;
    ++m_stats.passAreas;
    ++m_stats.passAreaHistogram[points >= 0 && points < 256 ? points : 0];
}

// ---- transforms

HRESULT CPGP::mapPointsToScreen(const CPPOINT* points, std::int32_t count, Point* out) const {
    // Null is refused even when the count is 0. With valid arrays, a count of 0 or less writes
    // nothing and succeeds.
    if (!points || !out) return E_POINTER;
    for (std::int32_t i = 0; i < count; ++i) {
        const base::SPIntPoint p = m_transform.mapToScreen(SPDPoint(points[i]));
        out[i] = {p.x, p.y};
    }
    return S_OK;
}

HRESULT CPGP::mapDPointsToScreen(const SPDPoint* points, std::int32_t count, Point* out) const {
    if (!points || !out) return E_POINTER;
    for (std::int32_t i = 0; i < count; ++i) {
        const base::SPIntPoint p = m_transform.mapToScreen(points[i]);
        out[i] = {p.x, p.y};
    }
    return S_OK;
}

HRESULT CPGP::mapRectToScreen(const SPDRect& rect, Point out[2]) const {
    // Just two opposite corners are converted, so under a rotated view the two pixels do not bound
    // the whole rectangle.
    base::ignoreResult(mapToScreen(SPDPoint(rect.left, rect.top), out[0]),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(mapToScreen(SPDPoint(rect.right, rect.bottom), out[1]),
                       "a transform by the current view, which cannot fail");
    return S_OK;
}

HRESULT CPGP::mapToScreen(const SPDPoint& point, Point& out) const {
    const base::SPIntPoint p = m_transform.mapToScreen(point);
    out = {p.x, p.y};
    return S_OK;
}

HRESULT CPGP::screenPointsToMap(const Point* points, std::int32_t count, SPDPoint* out) const {
    if (!out) return E_POINTER;
    if (!points) return E_POINTER;
    for (std::int32_t i = 0; i < count; ++i)
        base::ignoreResult(screenToMap(points[i], out[i]), "a transform by the current view, which cannot fail");
    return S_OK;
}

HRESULT CPGP::screenRectToMap(const CPGPRect& rect, SPDRect& out) const {
    SPDPoint a, b;
    base::ignoreResult(screenToMap(Point{rect.left, rect.top}, a),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(screenToMap(Point{rect.right, rect.bottom}, b),
                       "a transform by the current view, which cannot fail");
    // The corners are copied without sorting, so a rectangle given with left and right swapped
    // comes back swapped too. pixelRectToMap is the variant that orders its edges.
    out.left = a.x;
    out.top = a.y;
    out.right = b.x;
    out.bottom = b.y;
    return S_OK;
}

HRESULT CPGP::screenToMap(const Point& point, SPDPoint& out) const {
    out = m_transform.transformInverse(SPDPoint(point.x, point.y));
    return S_OK;
}

SPDRect CPGP::pixelRectToMap(const platform::Rect& r) const {
    SPDPoint a, b;
    base::ignoreResult(screenToMap(Point{r.left, r.top}, a), "a transform by the current view, which cannot fail");
    base::ignoreResult(screenToMap(Point{r.right, r.bottom}, b), "a transform by the current view, which cannot fail");
    SPDRect out;
    // Pixel y grows downwards and map y northwards, so the edges are sorted by value: bottom
    // always gets the smaller y and top the larger.
    out.left = std::min(a.x, b.x);
    out.right = std::max(a.x, b.x);
    out.bottom = std::min(a.y, b.y);
    out.top = std::max(a.y, b.y);
    return out;
}

SPDRect CPGP::pixelSizeToMap(std::int32_t width, std::int32_t height) const {
    // Measuring from pixel (0, 0) is enough, since the origin cancels out in the differences.
    // Unrotated at 0.5 pixels per unit, 100 by 50 pixels give right = 200 and top = 100.
    const SPDRect r = pixelRectToMap(platform::Rect{0, 0, width, height});
    SPDRect out;
    out.right = std::fabs(r.right - r.left);
    out.top = std::fabs(r.top - r.bottom);
    return out;
}

std::int32_t CPGP::pixelDistance(const Point& a, const Point& b) {
    // Subtracting as doubles keeps far apart coordinates from overflowing an integer. From (0, 0)
    // to (3, 5) the root is 5.83 and the result 5.
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return base::truncToInt(std::sqrt(dx * dx + dy * dy));
}

void CPGP::refreshVisibleRect() {
    SPDRect pixels;
    pixels.left = m_windowRect.left;
    pixels.right = m_windowRect.right;
    pixels.top = m_windowRect.top;
    pixels.bottom = m_windowRect.bottom;
    // Reads the transform as it stands, so callers must change the transform before calling this.
    m_visibleRect = m_transform.screenRectToMap(pixels);
}

HRESULT CPGP::setView(const CPGPRect& window, const SPDRect& map, double angle, const SPDPoint* centre,
                      const CPGPRect* clip) {
    // The map rectangle is stored as the caller gave it, not recomputed from the fitted transform.
    m_visibleRect = map;
    m_windowRect = window;
    if (clip)
        m_clipRect = *clip;
    else
        m_clipRect.setEmpty();
    SPDRect screen;
    screen.bottom = window.bottom;
    screen.top = window.top;
    screen.left = window.left;
    screen.right = window.right;
    const SPDPoint origin(0.0, 0.0);
    m_transform.fitRect(screen, map, angle, centre ? centre : &origin);
    m_transform.setScreenRect(screen);
    // Records the extent of the first view only, which is why m_viewSet is raised further down.
    // After setViewFromTransform the flag is already up, and no home extent is taken here.
    if (!m_viewSet) m_homeExtent = map;
    viewChanged();
    if (m_layers) base::ignoreResult(m_layers->setRect(window, map), "a setter of a plain value, which cannot fail");
    m_viewSet = true;
    return S_OK;
}

HRESULT CPGP::setViewFromTransform(const base::CPViewTransform& transform, const CPGPRect& window, const SPDRect& map) {
    m_visibleRect = map;
    m_windowRect = window;
    m_clipRect.setEmpty();
    m_transform = transform;
    viewChanged();
    if (m_layers) base::ignoreResult(m_layers->setRect(window, map), "a setter of a plain value, which cannot fail");
    m_viewSet = true;
    return S_OK;
}

HRESULT CPGP::setScaleAt(double scale, const SPDPoint& centre, const SPDRect& window) {
    m_transform.setScale(scale);
    // Half the window in map units; the scale must not be zero. For scale 2, an 800 by 600 window
    // and centre (1000, 1000), the halves are 200 and 150, so the top-left map point is (800,
    // 1150) and the origin is set to its negative, (-800, -1150).
    const double halfWidth = (window.right - window.left) / scale / 2.0;
    const double halfHeight = (window.bottom - window.top) / scale / 2.0;
    m_transform.setOrigin(-(centre.x - halfWidth), -(centre.y + halfHeight));
    refreshVisibleRect();
    viewChanged();
    return S_OK;
}

HRESULT CPGP::setScale(double scale) {
    m_transform.setScale(scale);
    viewChanged();
    return S_OK;
}

HRESULT CPGP::setRotation(double angle, const SPDPoint& centre) {
    m_transform.setRotation(angle, centre);
    // Has to follow setRotation, because the visible rectangle is derived from the turned
    // transform.
    refreshVisibleRect();
    viewChanged();
    return S_OK;
}

HRESULT CPGP::pan(const SPDPoint& offset) {
    m_transform.panBy(offset.x, offset.y);
    viewChanged();
    refreshVisibleRect();
    return S_OK;
}

// Labels registered under the former view say nothing about which places are taken in the new one,
// so they must not block new labels.
void CPGP::viewChanged() { resetOutputReduction(); }

HRESULT CPGP::resize(CPDC* dc, std::int32_t width, std::int32_t height) {
    m_windowRect = CPGPRect(0, 0, width, height);
    if (m_layers) {
        const HRESULT hr = m_layers->setSize(dc, width, height);
        // A failure here leaves the window rectangle already changed and the collision registry at
        // its former size.
        if (base::failed(hr)) return hr;
    }
    if (m_outReduction) m_outReduction->setViewSize(width, height);
    return S_OK;
}

// ---- style objects

CPGLSymbol* CPGP::useSymbol(CPDC* dc, std::int32_t id) {
    if (!m_currentSymbol || m_currentSymbol->getId() != id) m_currentSymbol = findStyle<CPGLSymbol>(m_pGL, id);
    // The default is stored as the current symbol under its own id, so asking again for a missing
    // id repeats the lookup. The result is null only when there is no default either.
    if (!m_currentSymbol) m_currentSymbol = m_defaultSymbol;
    (void)dc;
    return m_currentSymbol;
}

CPGLLineStyle* CPGP::useLineStyle(CPDC* dc, std::int32_t id, bool cache, HRESULT* prepared, bool* lookedUp) {
    // Both outputs are optional and are set first, so they hold a defined value on each path. The
    // style is returned even when its preparation failed; the caller has to check prepared.
    if (prepared) *prepared = S_OK;
    if (lookedUp) *lookedUp = false;
    // Without the cache flag the current style is neither read nor replaced, so a one-off style
    // does not disturb the one in use.
    CPGLLineStyle* style = cache ? m_currentLineStyle : nullptr;
    if (!style || style->getId() != id) {
        style = findStyle<CPGLLineStyle>(m_pGL, id);
        if (lookedUp) *lookedUp = true;
        if (style && !style->getHandle()) {
            const HRESULT hr = style->create(dc);
            if (base::failed(hr) && prepared) *prepared = hr;
        }
    }
    if (!style) {
        // Failing to create the fallback is not reported through prepared, unlike a failure of the
        // requested style.
        style = m_defaultLineStyle;
        if (style && !style->getHandle())
            base::ignoreResult(
                style->create(dc),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
    } else if (!style->getHandle()) {
        // Also covers a current style whose handle has gone since its last use: it is made again
        // without a new lookup, so lookedUp stays false.
        const HRESULT hr = style->create(dc);
        if (base::failed(hr) && prepared) *prepared = hr;
    }
    if (cache) m_currentLineStyle = style;
    return style;
}

CPGLPattern* CPGP::usePattern(CPDC* dc, std::int32_t id, bool cache) {
    CPGLPattern* pattern = cache ? m_currentPattern : nullptr;
    if (!pattern || pattern->getId() != id) pattern = findStyle<CPGLPattern>(m_pGL, id);
    if (!pattern) pattern = m_defaultPattern;
    // Checked after the fallback is chosen, so a looked up, current or default pattern is prepared
    // alike.
    if (pattern && !pattern->getHandle())
        base::ignoreResult(pattern->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    if (cache) m_currentPattern = pattern;
    return pattern;
}

CPGLFont* CPGP::useFont(CPDC* dc, std::int32_t id, std::uint8_t charset, CPGLFont* fallback) {
    CPGLFont* font = m_currentFont;
    if (!font || font->getId() != id) font = findStyle<CPGLFont>(m_pGL, id);
    if (!font) font = fallback ? fallback : m_defaultFont;
    // Leaves m_currentFont as it was when no font could be found at all.
    if (!font) return nullptr;
    // One font object serves all character sets of its id, so a change of set means making it
    // again. Labels that alternate between two sets in the same font recreate it each time.
    const bool otherCharset = font->getLogFont()->lfCharSet != charset;
    if (!font->getHandle() || !font->isCreatedFor(dc) || otherCharset) {
        // The old handle is let go before a new one is made. Character set and height must be in
        // place before create, which builds the font from them.
        if (font->getHandle())
            base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
        font->getLogFont()->lfCharSet = charset;
        font->scaleHeight(m_textScale);
        base::ignoreResult(font->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    }
    m_currentFont = font;
    return font;
}

// ---- pixel buffers

Point* CPGP::pixelsOf(const CPPOINT* points, std::int32_t count) {
    // Reserves at least one entry, so an empty point list still asks for a real buffer. The points
    // must not be null: the mapping would fail, its result is dropped, and the buffer would come
    // back unfilled.
    Point* out = m_pixels.reserve(std::max(count, 1));
    base::ignoreResult(mapPointsToScreen(points, count, out), "a transform by the current view, which cannot fail");
    return out;
}

Point* CPGP::pixelsOf(const SPDPoint* points, std::int32_t count) {
    // The same buffer as in the integer overload, so a call to either one overwrites the pixels
    // returned by the other.
    Point* out = m_pixels.reserve(std::max(count, 1));
    base::ignoreResult(mapDPointsToScreen(points, count, out), "a transform by the current view, which cannot fail");
    return out;
}

// Callers outside the class get the view's working buffer itself, not a copy, so they must not
// free it or keep it across further conversions.
Point* CPGP::toScreenBuffer(const CPPOINT* points, std::int32_t count) { return pixelsOf(points, count); }

}  // namespace mapview
