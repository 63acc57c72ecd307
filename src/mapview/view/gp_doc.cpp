/*
 * Repaints the windows that show a document, in batches where asked, and builds the list of scale
 * denominators. Windows are held by handle; a refresh walks them at once or, inside an update
 * batch, leaves a flag that the outermost endUpdate acts on. The scale list comes from the scale
 * file or else from the built-in table, is cut against the denominator at which the whole extent
 * fits a screen rectangle, and is kept until clearScales. The drawing passes and step calls have
 * plain defaults here for a derived document to override.
 */
#include "mapview/view/gp_doc.h"

#include "base/file_path.h"
#include "base/io/disk_file.h"
#include "base/io/xml_parser.h"
#include "base/io/xml_tag.h"
#include "base/text/wide_format.h"
#include "mapview/view/display_ic.h"
#include "mapview/view/gp.h"
#include "mapview/window/gp_wnd.h"
#include "platform/window/message_loop.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace mapview {

using base::E_NOTIMPL;
using base::E_POINTER;
using base::S_OK;

namespace {

/// The built-in denominators, in ascending order.
constexpr std::int32_t kBuiltInScales[] = {7500,   10000,  12500,  15000,  20000,   25000,   50000,  100000,
                                           200000, 300000, 500000, 750000, 1000000, 2000000, 5000000};
/// The size on which the scale file's list is cut.
constexpr platform::Rect kScaleFileScreen{0, 0, 800, 600};
/// One metre of screen in hundredths of a millimetre.
constexpr std::int32_t kOneMetre = 100000;

// One set of metrics serves every document. Changing it does not touch a scale list that is
// already built; the new values count from the next build after clearScales.
CPGPDoc::SPScreenMetrics& metrics() {
    static CPGPDoc::SPScreenMetrics m;
    return m;
}

/// A decimal integer as "%i" reads it: sign, then 0x hexadecimal, leading 0 octal, else decimal.
bool readInteger(const char16_t* text, std::int32_t& out) {
    if (!text) return false;
    std::u16string_view s(text);
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The prefix picks the base: "0x1F" gives 31 and "010" gives 8. A lone "0x" leaves no digit
    // and is refused below, while "08" stops at the 8 and gives 0.
    if (s.size() > 1 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == u'0') {
        base = 8;
    }
    std::int64_t value = 0;
    bool any = false;
    for (char16_t c : s) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0 || digit >= base) break;
        // Large input saturates at INT32_MAX. The value is capped after each digit, so the next
        // multiplication by at most 16 stays well inside 64 bits.
        value = std::min<std::int64_t>(value * base + digit, INT32_MAX);
        any = true;
    }
    if (!any) return false;
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

}  // namespace

CPGPDoc::CPGPDoc() : m_windows(10) { m_windows.initHashTable(17); }

CPGPDoc::~CPGPDoc() {
    // Windows that still show the document forget it.
    base::CPPosition pos = m_windows.getStartPosition();
    while (pos) {
        platform::WindowHandle handle = 0;
        CPGPWnd* window = nullptr;
        m_windows.getNextAssoc(pos, handle, window);
        if (window) window->documentGone(this);
    }
}

void CPGPDoc::setScreenMetrics(const SPScreenMetrics& m) { metrics() = m; }

int CPGPDoc::beginUpdate() {
    // A refresh outside a batch sets this flag too and leaves it set. Without the reset here, a
    // batch in which nothing asked for a refresh would still end with a repaint.
    m_refreshPending = false;
    return ++m_updateDepth;
}

int CPGPDoc::endUpdate() {
    // An end without a matching begin leaves the depth at 0. The depth has already dropped to 0
    // when refreshWindows runs, so that call repaints instead of deferring again; it also sets the
    // flag, which is why the flag is cleared after it.
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        if (m_refreshPending)
            base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
        m_refreshPending = false;
    }
    return m_updateDepth;
}

HRESULT CPGPDoc::drawLabels(CPGP*, styling::CPDC*, const SPDRect&, std::int32_t, std::int32_t) { return E_NOTIMPL; }

HRESULT CPGPDoc::drawOverlay(CPGP*, styling::CPDC*, const SPDRect&, std::int32_t) { return S_OK; }

// No job is started here, so the caller gets -1, and the other step calls answer false or null
// whatever handle they are given.
std::intptr_t CPGPDoc::beginGeometrySteps(platform::WindowHandle, std::int32_t, std::int32_t, CPGP*, styling::CPDC*,
                                          const SPDRect&, std::int32_t, std::int32_t) {
    return -1;
}
bool CPGPDoc::stepGeometry(std::intptr_t) { return false; }
bool CPGPDoc::endGeometrySteps(std::intptr_t) { return false; }
styling::CPDC* CPGPDoc::getStepDC(std::intptr_t) { return nullptr; }
std::intptr_t CPGPDoc::beginLabelSteps(platform::WindowHandle, std::int32_t, std::int32_t, CPGP*, styling::CPDC*,
                                       const SPDRect&, std::int32_t, std::int32_t) {
    return -1;
}
bool CPGPDoc::stepLabels(std::intptr_t) { return false; }
bool CPGPDoc::endLabelSteps(std::intptr_t) { return false; }

bool CPGPDoc::continueDrawing(platform::WindowHandle window) {
    platform::Message queued;
    if (platform::MessageLoop::current().peekMessage(queued, false) && queued.window == window &&
        queued.message == platform::WM_LBUTTONDOWN)
        return false;
    return !isLeftButtonDown();
}

HRESULT CPGPDoc::addWindow(CPGPWnd* window) {
    if (!window || window->getHwnd() == 0) return E_POINTER;
    CPGPWnd* present = nullptr;
    // The lookup comes first so that a handle already listed keeps its entry; plain indexing would
    // overwrite it.
    if (!m_windows.lookup(window->getHwnd(), present)) m_windows[window->getHwnd()] = window;
    return S_OK;
}

HRESULT CPGPDoc::removeWindow(CPGPWnd* window) {
    if (!window) return S_OK;
    // A window destroyed before it is deleted has lost its handle: it is found by its entry.
    std::vector<platform::WindowHandle> keys;
    // The matching keys are gathered first and removed after the walk, because removing an entry
    // during it could spoil the position the walk goes on from.
    base::CPPosition pos = m_windows.getStartPosition();
    while (pos) {
        platform::WindowHandle handle = 0;
        CPGPWnd* shown = nullptr;
        m_windows.getNextAssoc(pos, handle, shown);
        if (shown == window) keys.push_back(handle);
    }
    for (const platform::WindowHandle handle : keys) m_windows.removeKey(handle);
    return S_OK;
}

// Empties the map without a call to the windows, unlike the destructor, which tells each one that
// the document is gone.
HRESULT CPGPDoc::removeAllWindows() {
    m_windows.removeAll(false);
    return S_OK;
}

HRESULT CPGPDoc::refreshWindows() {
    // The flag is set before the depth is tested: inside a batch it is the sole trace of the
    // request, and the caller gets S_OK at once.
    m_refreshPending = true;
    if (m_updateDepth > 0) return S_OK;
    base::CPPosition pos = m_windows.getStartPosition();
    while (pos) {
        platform::WindowHandle handle = 0;
        CPGPWnd* window = nullptr;
        m_windows.getNextAssoc(pos, handle, window);
        if (!window) continue;
        const HRESULT hr = window->invalidate(nullptr, true);
        // The first window that fails ends the walk, so windows after it are not invalidated by
        // this call.
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

std::u16string CPGPDoc::formatScaleText(const SPDPoint& point, std::int32_t denominator) {
    char16_t text[256];
    // The variadic lambda exists to make a va_list, the form in which formatBounded takes its
    // arguments.
    auto format = [&](const char16_t* f, ...) {
        va_list args;
        va_start(args, f);
        base::formatBounded(text, 256, f, args);
        va_end(args);
    };
    format(u"skala: 1:%d (x=%lf,y=%lf)", denominator, point.x, point.y);
    return text;
}

HRESULT CPGPDoc::getTooltipText(CPGP*, styling::CPDC*, const SPDPoint& point, std::int32_t scale, std::u16string& out) {
    out = formatScaleText(point, scale);
    return S_OK;
}

// Fits the extent into the rectangle with a temporary view, then maps a square of one screen metre
// back to the map. Its width in metres on the ground is the denominator: with the default 200
// units to the metre, a square 5,000,000 units wide is 25,000 m, so 1:25000.
std::int32_t CPGPDoc::wholeExtentDenominator(const platform::Rect& pixels) {
    SPDRect extent;
    if (base::failed(getExtent(extent))) return 0;
    styling::CPDC* ic = getDisplayIC();
    const std::int32_t p = ic->himetricToPixels(kOneMetre);
    CPGP view;
    base::ignoreResult(view.setView(CPGPRect(pixels), extent, 0.0, nullptr, nullptr),
                       "setting the view always answers success");
    SPDRect metre;
    base::ignoreResult(view.screenRectToMap(CPGPRect(0, 0, p, p), metre),
                       "a transform by the current view, which cannot fail");
    return base::truncToInt(unitsToMetres(std::fabs(metre.right - metre.left)));
}

// The buffer must have room for the whole list, as its size is not passed in; the count returned
// is that of the list.
std::int32_t CPGPDoc::answerScales(std::int32_t* buffer, std::int32_t* poiZoomScale) const {
    if (poiZoomScale) *poiZoomScale = m_poiZoomScale;
    if (buffer) std::copy(m_scales.begin(), m_scales.end(), buffer);
    return static_cast<std::int32_t>(m_scales.size());
}

// The return value and parsed tell three cases apart: false when the file does not open, true with
// parsed unset when its content cannot be read, and true with parsed set otherwise, even if no
// entry was found.
bool CPGPDoc::readScaleFile(std::vector<std::int32_t>& entries, std::int32_t& poiZoom, bool& parsed) {
    parsed = false;
    base::CPFilePath path(u"WENDAR.XML");
    path.resolveInAppDir();
    base::CPDiskFile file;
    if (base::failed(file.open(path.getPath(), base::kFileRead | base::kFileShareRead))) return false;
    base::CPXMLParser parser(&file);
    if (base::failed(parser.seekFirstElement())) return true;
    base::CPXMLTag* tag = nullptr;
    const HRESULT hr = parser.parseNextElement(&tag);
    if (hr == base::kErrXmlNoMoreElements) {
        parsed = true;
        return true;
    }
    if (base::failed(hr) || !tag) return true;
    parsed = true;
    const char16_t* name = nullptr;
    tag->getName(&name);
    // The entries may sit inside a "scales" element or stand at the top level; in the second case
    // the first tag is itself an entry.
    base::CPXMLTag* element = std::u16string_view(name ? name : u"") == u"scales" ? tag->getFirstChild() : tag;
    for (; element; element = element->getNextSibling()) {
        // An entry counts when its first attribute is "tick" and holds a number; others are
        // skipped without failing the file.
        const base::CPXMLParam* first = element->getFirstParam();
        if (!first) continue;
        const char16_t* attribute = nullptr;
        first->getName(&attribute);
        if (std::u16string_view(attribute ? attribute : u"") != u"tick") continue;
        const char16_t* value = nullptr;
        first->getValue(&value);
        std::int32_t tick = 0;
        if (!readInteger(value, tick)) continue;
        const char16_t* elementName = nullptr;
        element->getName(&elementName);
        if (std::u16string_view(elementName ? elementName : u"") == u"scale_poi_zoom")
            poiZoom = tick;
        else if (entries.size() < 256)
            entries.push_back(tick);
    }
    return true;
}

std::int32_t CPGPDoc::getScales(std::int32_t* buffer, std::int32_t* poiZoomScale, const platform::Rect* screen) {
    if (m_scalesBuilt) return answerScales(buffer, poiZoomScale);
    std::vector<std::int32_t> entries;
    // Starts from the present value, so a file without a "scale_poi_zoom" element leaves it as it
    // was.
    std::int32_t poiZoom = m_poiZoomScale;
    bool parsed = false;
    if (!readScaleFile(entries, poiZoom, parsed)) return getDefaultScales(buffer, poiZoomScale, screen);
    if (!parsed) return getDefaultScales(buffer, nullptr, nullptr);
    const std::int32_t whole = wholeExtentDenominator(kScaleFileScreen);
    // Nothing is stored when the extent cannot be read, so a later call tries again.
    if (whole == 0) return 0;
    m_poiZoomScale = poiZoom;
    // The first entry above the whole-extent denominator is kept and those after it go. With
    // 60000, a list of 10000, 50000, 100000, 200000 ends at 100000. The entries are taken in file
    // order and are not sorted.
    const auto firstGreater = std::find_if(entries.begin(), entries.end(), [&](std::int32_t e) { return e > whole; });
    if (firstGreater != entries.end()) entries.erase(firstGreater + 1, entries.end());
    m_scales = std::move(entries);
    m_scalesBuilt = true;
    return answerScales(buffer, poiZoomScale);
}

std::int32_t CPGPDoc::getDefaultScales(std::int32_t* buffer, std::int32_t* poiZoomScale, const platform::Rect* screen) {
    if (poiZoomScale) *poiZoomScale = kDefaultPOIZoomScale;
    // A list already built is answered as it stands, and the screen rectangle then has no effect.
    if (!m_scalesBuilt) {
        platform::Rect r{0, 0, metrics().width, metrics().height};
        if (screen && !screen->isEmpty()) r = *screen;
        // Multiplying before dividing keeps the integer result exact where it can be: the default
        // width of 1024 gives 768, and the default height of 768 less 19, 19 and 84 gives 646.
        r.right = r.right * 3 / 4;
        r.bottom -= metrics().captionHeight + metrics().menuHeight + 84;
        const std::int32_t whole = wholeExtentDenominator(r);
        if (whole == 0) return 0;
        m_poiZoomScale = kDefaultPOIZoomScale;
        m_scales.clear();
        // The first scale beyond the whole extent is replaced by the whole-extent denominator
        // itself: 60000 gives 7500 up to 50000, then 60000. Above 5000000 the table is taken
        // unchanged.
        for (std::int32_t scale : kBuiltInScales) {
            if (scale > whole) {
                m_scales.push_back(whole);
                break;
            }
            m_scales.push_back(scale);
        }
        m_scalesBuilt = true;
    }
    // The list's own length is answered: a caller sizes its buffer from a first call without one.
    if (buffer) std::copy(m_scales.begin(), m_scales.end(), buffer);
    return static_cast<std::int32_t>(m_scales.size());
}

// The POI zoom scale is not reset; the next build from the file starts from it.
void CPGPDoc::clearScales() {
    m_scales.clear();
    m_scalesBuilt = false;
}

}  // namespace mapview
