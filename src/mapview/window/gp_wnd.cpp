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

constexpr std::int32_t kCompassSymbolId = 32796;
constexpr std::int32_t kTransparentPatternId = 32780;
constexpr std::int32_t kHistoryCapacity = 10;
constexpr std::int32_t kOneMetre = 100000;
constexpr double kPi = 3.1415927f;

bool& drawInProgress() {
    static bool flag = false;
    return flag;
}
bool& classRegistered() {
    static bool registered = false;
    return registered;
}
std::u16string& attributionText() {
    static std::u16string text;
    return text;
}
thread_local CPGPWnd* pendingWindow = nullptr;
thread_local platform::CreationHook previousHook;

double metresPerUnit() {
    data::CPObjectCache* cache = data::existingObjectCache();
    const double m = cache ? cache->getStoredMetresPerUnit() : 0.0;
    return m > 0 ? m : 1.0;
}

template <class T>
void putLE(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}
template <class T>
T getLE(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

// ---- class registration and creation

HRESULT gpInit(std::uintptr_t) {
    classRegistered() = true;
    return S_OK;
}

HRESULT gpExit() {
    classRegistered() = false;
    return S_OK;
}

bool isMapWindowClassRegistered() { return classRegistered(); }

HRESULT beginWindowCreate(CPGPWnd* window) {
    pendingWindow = window;
    previousHook = platform::setCreationHook([](platform::Window& created) {
        // Only the first window the thread creates belongs to the pending object; children are left alone.
        if (pendingWindow && &created == pendingWindow) CPGPWnd::getWindowMap()[created.handle()] = pendingWindow;
        pendingWindow = nullptr;
    });
    return S_OK;
}

HRESULT endWindowCreate() {
    platform::setCreationHook(std::move(previousHook));
    previousHook = nullptr;
    pendingWindow = nullptr;
    return S_OK;
}

std::unordered_map<platform::WindowHandle, CPGPWnd*>& CPGPWnd::getWindowMap() {
    static std::unordered_map<platform::WindowHandle, CPGPWnd*> map;
    return map;
}

CPGPWnd* CPGPWnd::fromHandle(platform::WindowHandle handle) {
    if (handle == 0) return nullptr;
    const auto it = getWindowMap().find(handle);
    return it == getWindowMap().end() ? nullptr : it->second;
}

CPGPWnd::CPGPWnd(bool autoDelete)
    : m_hbrBackground(platform::stockBrush(platform::LTGRAY_BRUSH)),
      m_pSettings(std::make_unique<CPGPWndSettings>()),
      m_pHistory(std::make_unique<CPWndStateList>(kHistoryCapacity)),
      m_bAutoDelete(autoDelete) {
    buildMessageMap();
}

CPGPWnd::~CPGPWnd() {
    if (m_pDoc) m_pDoc->removeWindow(this);
    m_pSlider.reset();
    if (isCreated()) destroy();
    getWindowMap().erase(handle());
}

HRESULT CPGPWnd::create(platform::Window* parent, const CPGPRect& rect, bool visible) {
    if (!classRegistered()) gpInit(0);
    beginWindowCreate(this);
    const bool created = platform::Window::create(parent, rect, kMapWindowClass, visible);
    const HRESULT hr = endWindowCreate();
    if (!created) return 0;
    getWindowMap()[handle()] = this;
    if (m_pDoc) m_pDoc->addWindow(this);
    return hr;
}

// ---- messages

void CPGPWnd::buildMessageMap() {
    using platform::WM_CAPTURECHANGED;
    using platform::WM_CLOSE;
    using platform::WM_CREATE;
    using platform::WM_DESTROY;
    using platform::WM_ERASEBKGND;
    using platform::WM_HSCROLL;
    using platform::WM_MOVE;
    using platform::WM_NCDESTROY;
    using platform::WM_PAINT;
    using platform::WM_SETCURSOR;
    using platform::WM_SIZE;
    m_messageMap = {
        {WM_CREATE, &CPGPWnd::onCreate},
        {WM_DESTROY, &CPGPWnd::onDestroy},
        {WM_MOVE, &CPGPWnd::onPassOn},
        {WM_SIZE, &CPGPWnd::onSize},
        {WM_PAINT, &CPGPWnd::onPaint},
        {WM_CLOSE, &CPGPWnd::onPassOn},
        {WM_ERASEBKGND, &CPGPWnd::onEraseBkgnd},
        {kWmSysColorChange, &CPGPWnd::onSysColorChange},
        {WM_SETCURSOR, &CPGPWnd::onSetCursor},
        {kWmWindowPosChanging, &CPGPWnd::onPassOn},
        {kWmWindowPosChanged, &CPGPWnd::onPassOn},
        {kWmNotify, &CPGPWnd::onPassOn},
        {WM_NCDESTROY, &CPGPWnd::onNcDestroy},
        {WM_HSCROLL, &CPGPWnd::onPassOn},
        {kWmVScroll, &CPGPWnd::onVScroll},
        {platform::WM_TIMER, &CPGPWnd::onTimer},
        {platform::WM_MOUSEMOVE, &CPGPWnd::onMouseMove},
        {platform::WM_LBUTTONDOWN, &CPGPWnd::onButton},
        {platform::WM_LBUTTONUP, &CPGPWnd::onButton},
        {platform::WM_LBUTTONDBLCLK, &CPGPWnd::onButton},
        {platform::WM_RBUTTONDOWN, &CPGPWnd::onButton},
        {platform::WM_RBUTTONUP, &CPGPWnd::onButton},
        {platform::WM_RBUTTONDBLCLK, &CPGPWnd::onButton},
        {kWmMouseWheel, &CPGPWnd::onMouseWheel},
        {kWmParentNotify, &CPGPWnd::onPassOn},
        {WM_CAPTURECHANGED, &CPGPWnd::onPassOn},
        {kWmQueryNewPalette, &CPGPWnd::onQueryNewPalette},
        {kWmPaletteChanged, &CPGPWnd::onPaletteChanged},
        {kWmPrint, &CPGPWnd::onPrint},
        {kWmPrintClient, &CPGPWnd::onPrintClient},
    };
}

CPGPWnd::Handler CPGPWnd::findHandler(std::uint32_t message) const {
    const auto it = m_messageMap.find(message);
    return it == m_messageMap.end() ? nullptr : it->second;
}

LResult CPGPWnd::windowProc(std::uint32_t message, WParam wParam, LParam lParam) {
    if (dispatchToCommand(message, wParam, lParam) == 1) return 1;
    if (message >= platform::WM_USER && message <= 0x7FFF) return handleUserMessage(message, wParam, lParam);
    const Handler handler = findHandler(message);
    if (!handler) return defWindowProc(message, wParam, lParam);
    const std::uint32_t outer = m_currentMessage;
    m_currentMessage = message;
    const LResult result = (this->*handler)(wParam, lParam);
    m_currentMessage = outer;
    return result;
}

LResult CPGPWnd::defaultProc(WParam wParam, LParam lParam) { return defWindowProc(m_currentMessage, wParam, lParam); }

LResult CPGPWnd::dispatchToCommand(std::uint32_t message, WParam wParam, LParam lParam) {
    if (!m_pCommand) return 0;
    if (message >= platform::WM_MOUSEMOVE && message <= kWmMouseWheel) {
        const CPGPPoint client(platform::lParamX(lParam), platform::lParamY(lParam));
        SPDPoint map;
        m_view.screenToMap(client, map);
        const std::uint32_t flags = static_cast<std::uint32_t>(wParam);
        switch (message) {
        case platform::WM_MOUSEMOVE:
            m_pCommand->onMouseMove(flags, map, client);
            return 0;
        case platform::WM_LBUTTONDOWN:
            return m_pCommand->onLButtonDown(flags, map, client);
        case platform::WM_LBUTTONUP:
            return m_pCommand->onLButtonUp(flags, map, client);
        case platform::WM_LBUTTONDBLCLK:
            return m_pCommand->onLButtonDblClk(flags, map, client);
        case platform::WM_RBUTTONDOWN:
        case platform::WM_MBUTTONDOWN:
            return m_pCommand->onRButtonDown(flags, map, client);
        case platform::WM_RBUTTONUP:
        case platform::WM_MBUTTONUP:
            return m_pCommand->onRButtonUp(flags, map, client);
        case platform::WM_RBUTTONDBLCLK:
        case kWmMButtonDblClk:
            return m_pCommand->onRButtonDblClk(flags, map, client);
        default:
            return 0;
        }
    }
    const std::uint32_t low = static_cast<std::uint32_t>(lParam) & 0xFFFFu;
    const std::uint32_t high = (static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu;
    switch (message) {
    case platform::WM_KEYDOWN:
        return m_pCommand->onKeyDown(static_cast<std::uint32_t>(wParam), low, high);
    case platform::WM_SYSKEYDOWN:
        return m_pCommand->onSysKeyDown(static_cast<std::uint32_t>(wParam), low, high);
    case platform::WM_CHAR:
        return m_pCommand->onChar(static_cast<std::uint32_t>(wParam), low, high);
    case platform::WM_COMMAND:
        return m_pCommand->onCommand(wParam, lParam);
    case platform::WM_DESTROY:
        return m_pCommand->onDestroy();
    default:
        return 0;
    }
}

LResult CPGPWnd::onCreate(WParam, LParam) { return 0; }

LResult CPGPWnd::onDestroy(WParam wParam, LParam lParam) {
    m_pCommand = nullptr;
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onPassOn(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onEraseBkgnd(WParam, LParam) { return 1; }

LResult CPGPWnd::onButton(WParam wParam, LParam lParam) {
    if (m_currentMessage == platform::WM_LBUTTONDOWN) setLeftButtonDown(true);
    if (m_currentMessage == platform::WM_LBUTTONUP) setLeftButtonDown(false);
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onMouseMove(WParam wParam, LParam lParam) {
    const CPGPPoint client(static_cast<std::int32_t>(lParam & 0xFFFF),
                           static_cast<std::int32_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF));
    SPDPoint map;
    m_view.screenToMap(client, map);
    if (m_pMouseListener) m_pMouseListener->onMouseMove(static_cast<std::uint32_t>(wParam), map);
    m_bMouseTracked = true;
    setLeftButtonDown((wParam & platform::MK_LBUTTON) != 0);
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onMouseWheel(WParam wParam, LParam) { return (wParam & 0xFFFFu) == 0 ? 1 : 0; }

LResult CPGPWnd::onSetCursor(WParam wParam, LParam lParam) {
    if (m_hCursor) return 1;
    return defaultProc(wParam, lParam);
}

std::uintptr_t CPGPWnd::setTimerProc(std::uintptr_t id, std::uint32_t elapseMs, TimerProc proc) {
    if (!proc || !isCreated() || setTimer(id, elapseMs) == 0) return 0;
    m_timerProcs[id] = proc;
    return id;
}

bool CPGPWnd::killTimerProc(std::uintptr_t id) {
    if (m_timerProcs.erase(id) == 0) return false;
    killTimer(id);
    return true;
}

LResult CPGPWnd::onTimer(WParam wParam, LParam lParam) {
    const auto it = m_timerProcs.find(wParam);
    if (it == m_timerProcs.end()) return defaultProc(wParam, lParam);
    it->second(*this, wParam);
    return 0;
}

LResult CPGPWnd::onSysColorChange(WParam wParam, LParam lParam) {
    deleteDisplayIC();
    m_view.getLayers()->recreate(getDisplayIC());
    updateWindow(true);
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onQueryNewPalette(WParam, LParam) {
    updateWindow(true);
    return 1;
}

LResult CPGPWnd::onPaletteChanged(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onPrint(WParam wParam, LParam lParam) {
    if (wParam == 0) return onPaint(0, 0);
    if (static_cast<std::uint32_t>(lParam) & kPrfClient) return onPrintClient(wParam, lParam);
    return 1;
}

LResult CPGPWnd::onPrintClient(WParam wParam, LParam) {
    // wParam carries a drawing context wrapper of the caller.
    auto* dc = reinterpret_cast<CPDC*>(wParam);
    if (!dc) return 0;
    drawTo(dc);
    return 1;
}

LResult CPGPWnd::onNcDestroy(WParam wParam, LParam lParam) {
    const LResult result = defaultProc(wParam, lParam);
    auto& map = getWindowMap();
    const auto it = map.find(handle());
    if (it == map.end()) return result;
    map.erase(it);
    if (map.empty()) deleteDisplayIC();
    return result;
}

// ---- document, command, listeners

HRESULT CPGPWnd::attachDocument(CPGPDoc* document) {
    if (!document) return E_POINTER;
    if (m_pDoc && m_pDoc != document) m_pDoc->removeWindow(this);
    m_pDoc = document;
    if (handle()) {
        const HRESULT hr = document->addWindow(this);
        if (base::failed(hr)) return hr;
    }
    const platform::Rect client = clientRect();
    m_nMinScale = loadScaleLimit(true, &client);
    m_nMaxScale = loadScaleLimit(false, &client);
    return S_OK;
}

HRESULT CPGPWnd::setCommand(CPCommandSubscriber* command) {
    m_pCommand = command;
    return S_OK;
}

HRESULT CPGPWnd::releaseCommand(CPCommandSubscriber* command) {
    if (m_pCommand != command) return E_FAIL;
    m_pCommand = nullptr;
    return S_OK;
}

namespace {
template <class T>
HRESULT removeFirst(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return E_FAIL;
    list.erase(it);
    return S_OK;
}
}  // namespace

HRESULT CPGPWnd::addViewListener(CPViewListener* listener) {
    m_viewListeners.push_back(listener);
    return S_OK;
}
HRESULT CPGPWnd::removeViewListener(CPViewListener* listener) { return removeFirst(m_viewListeners, listener); }
HRESULT CPGPWnd::addScaleListener(CPScaleListener* listener) {
    m_scaleListeners.push_back(listener);
    return S_OK;
}
HRESULT CPGPWnd::removeScaleListener(CPScaleListener* listener) { return removeFirst(m_scaleListeners, listener); }
HRESULT CPGPWnd::setMouseListener(CPMouseListener* listener) {
    m_pMouseListener = listener;
    return S_OK;
}
HRESULT CPGPWnd::releaseMouseListener(CPMouseListener* listener) {
    if (m_pMouseListener != listener) return E_FAIL;
    m_pMouseListener = nullptr;
    return S_OK;
}
HRESULT CPGPWnd::getViewListenerCount(std::int32_t* out) const {
    if (!out) return E_POINTER;
    *out = static_cast<std::int32_t>(m_viewListeners.size());
    return S_OK;
}

void CPGPWnd::setBackgroundScheme(std::int32_t id) {
    m_hbrBackground = platform::stockBrush(id == 227 || id == 229 ? platform::BLACK_BRUSH : platform::LTGRAY_BRUSH);
}

void CPGPWnd::setOverlaysSuspended(bool suspend) {
    m_bOverlaysSuspended = suspend;
    for (CPViewListener* l : m_viewListeners) l->onOverlaysSuspended(suspend);
}

bool CPGPWnd::lockRedraw(bool lock) {
    m_nLockCount += lock ? 1 : -1;
    if (m_nLockCount == 0 && !m_bOverlaysSuspended) update();
    return m_nLockCount > 0;
}

void CPGPWnd::setDrawSet(std::int32_t id) {
    m_view.setDrawSet(id);
    updateWindow(true);
}

void CPGPWnd::showCentreCross() {
    m_bShowCentre = true;
    invalidate(nullptr, false);
}

// ---- conversions

CPGPRect CPGPWnd::clientGPRect() const { return CPGPRect(clientRect()); }

HRESULT CPGPWnd::mapPointsToScreen(const CPPOINT* points, std::int32_t n, platform::Point* out) const {
    return m_view.mapPointsToScreen(points, n, out);
}
HRESULT CPGPWnd::mapDPointsToScreen(const SPDPoint* points, std::int32_t n, platform::Point* out) const {
    return m_view.mapDPointsToScreen(points, n, out);
}
HRESULT CPGPWnd::mapRectToScreen(const SPDRect& rect, platform::Point out[2]) const {
    return m_view.mapRectToScreen(rect, out);
}
HRESULT CPGPWnd::mapPointToScreen(const SPDPoint& point, platform::Point& out) const {
    return m_view.mapToScreen(point, out);
}
HRESULT CPGPWnd::screenPointsToMap(const platform::Point* points, std::int32_t n, SPDPoint* out) const {
    return m_view.screenPointsToMap(points, n, out);
}
HRESULT CPGPWnd::screenRectToMap(const CPGPRect& rect, SPDRect& out) const { return m_view.screenRectToMap(rect, out); }
HRESULT CPGPWnd::screenPointToMap(const platform::Point& point, SPDPoint& out) const {
    return m_view.screenToMap(point, out);
}

HRESULT CPGPWnd::getViewPolygon(SPDPoint (&out)[4]) const {
    const CPGPRect c = clientGPRect();
    m_view.screenToMap(c.topLeft(), out[0]);
    m_view.screenToMap(c.topRight(), out[1]);
    m_view.screenToMap(c.bottomRight(), out[2]);
    m_view.screenToMap(c.bottomLeft(), out[3]);
    return S_OK;
}

HRESULT CPGPWnd::getVisibleWorldRect(SPDRect& out) const {
    SPDPoint corners[4];
    getViewPolygon(corners);
    out = SPDRect(corners[0], corners[0]);
    for (const SPDPoint& p : corners) {
        out.left = std::min(out.left, p.x);
        out.right = std::max(out.right, p.x);
        out.bottom = std::min(out.bottom, p.y);
        out.top = std::max(out.top, p.y);
    }
    return S_OK;
}

HRESULT CPGPWnd::getPickRect(CPDC* dc, const SPDPoint& point, std::int32_t millimetres, SPDRect* worldOut,
                             CPGPRect* pixelOut) {
    if (millimetres < 1) return E_FAIL;
    platform::Point p;
    const HRESULT hr = m_view.mapToScreen(point, p);
    if (base::failed(hr)) return hr;
    CPDC* context = dc ? dc : getDisplayIC();
    const std::int32_t half = context->himetricToPixels(millimetres * 100) / 2;
    const CPGPRect square(p.x - half, p.y - half, p.x + half, p.y + half);
    if (pixelOut) *pixelOut = square;
    if (!worldOut) return S_OK;
    SPDRect r;
    const HRESULT converted = m_view.screenRectToMap(square, r);
    worldOut->left = std::min(r.left, r.right);
    worldOut->right = std::max(r.left, r.right);
    worldOut->bottom = std::min(r.bottom, r.top);
    worldOut->top = std::max(r.bottom, r.top);
    return converted;
}

// ---- painting

HRESULT CPGPWnd::invalidate(const platform::Rect* rect, bool erase) {
    if (!isCreated()) return E_FAIL;
    invalidateRect(rect, erase);
    return S_OK;
}

HRESULT CPGPWnd::update() {
    if (m_nLockCount < 1 && isCreated()) platform::Window::updateWindow();
    return S_OK;
}

HRESULT CPGPWnd::updateWindow(bool invalidateLayers) {
    if (!isCreated()) return S_OK;
    if (invalidateLayers) m_view.getLayers()->setDirty(true, kAllLayers);
    m_view.resetOutputReduction();
    invalidateRect(nullptr, false);
    platform::Window::updateWindow();
    return S_OK;
}

LResult CPGPWnd::onPaint(WParam, LParam) {
    if (hasPendingScroll()) return 0;
    platform::PaintStruct paint;
    if (!beginPaint(paint)) return 0;
    if (!paint.paint.isEmpty() && m_bDrawingEnabled && paint.dc) {
        CPDC dc;
        dc.attach(paint.dc.get());
        dc.loadDeviceMetrics();
        if (dc.isPaletteDevice()) CPGPPalette::shared().create(&dc);
        draw(&dc);
        dc.detach();
    }
    endPaint(paint);
    return 0;
}

void CPGPWnd::drawTo(CPDC* dc) { draw(dc); }

void CPGPWnd::showWholeExtent(const CPGPRect& client) {
    SPDRect extent;
    if (!m_pDoc || base::failed(m_pDoc->getExtent(extent))) return;
    m_view.setView(client, extent, 0.0, nullptr, &client);
}

void CPGPWnd::draw(CPDC* dc) {
    if (m_nLockCount >= 1 || !dc) return;
    const CPGPRect c = clientGPRect();
    if (m_nDrawCount++ == 0) dc->fillSolidRect(c, styling::kPaletteFlag | platform::rgb(192, 192, 192));
    if (drawInProgress()) return;
    drawInProgress() = true;
    struct Clear {
        ~Clear() { drawInProgress() = false; }
    } clear;
    if (!m_pDoc) return;
    m_view.beginDrawPass();
    CPGPLayers* layers = m_view.getLayers();
    layers->begin(false);
    layers->attach(dc);
    layers->selectBitmaps();
    const bool dirty1 = layers->isDirty(kMapLayer);
    const bool scrolled1 = layers->isScrolled(kMapLayer);
    const bool grown1 = layers->isGrown(kMapLayer);
    const bool modified = m_pDoc->isModified();
    if (dirty1 || modified) {
        m_view.resetOutputReduction();
        layers->fill(c, m_hbrBackground, kMapLayer);
    }
    if (dirty1 || scrolled1 || grown1 || modified)
        for (CPViewListener* l : m_viewListeners) l->onBeforeRedraw();
    const SPDRect& visible = m_view.getVisibleRect();
    if (!m_view.isViewSet() || visible.right - visible.left == 0 || visible.top - visible.bottom == 0)
        showWholeExtent(c);
    // Texts are kept inside the window.
    if (m_view.getClipRect()->isEmpty()) {
        const base::CPViewTransform transform = m_view.getTransform();
        m_view.setView(c, m_view.getVisibleRect(), transform.getRotation(), nullptr, &c);
        m_view.setTransform(transform);
    }
    const std::uint32_t scale = getCurrentScale(dc);
    layers->setBkMode(platform::TRANSPARENT);
    SPDRect world;
    m_view.screenRectToMap(c, world);
    const SPDRect worldRect(SPDPoint(std::min(world.left, world.right), std::min(world.bottom, world.top)),
                            SPDPoint(std::max(world.left, world.right), std::max(world.bottom, world.top)));
    const std::int32_t s = static_cast<std::int32_t>(scale);
    if (dirty1 || modified) {
        m_pDoc->drawObjects(&m_view, layers->getDC(kMapLayer), worldRect, s, 0);
        layers->setDirty(false, kMapLayer);
    } else if (scrolled1 || grown1) {
        for (const bool first : {true, false}) {
            CPGPRect strip;
            if (!layers->getExposedStrip(strip, first)) continue;
            CPDC* layer = layers->getDC(kMapLayer);
            layer->saveDC();
            layer->intersectClipRect(strip);
            SPDRect part;
            m_view.screenRectToMap(strip, part);
            const SPDRect partRect(SPDPoint(std::min(part.left, part.right), std::min(part.bottom, part.top)),
                                   SPDPoint(std::max(part.left, part.right), std::max(part.bottom, part.top)));
            m_pDoc->drawObjects(&m_view, layer, partRect, s, 0);
            layer->restoreDC(-1);
        }
        layers->setDirty(false, kMapLayer);
        layers->resetGrown(kMapLayer);
    }
    if (!m_bOverlaysSuspended) {
        if (layers->isDirty(kLabelLayer) || layers->isScrolled(kLabelLayer) || layers->isGrown(kLabelLayer) ||
            m_pDoc->isModified() || dirty1 || scrolled1 || grown1) {
            layers->copyLayer(kLabelLayer, kMapLayer);
            m_pDoc->drawLabels(&m_view, layers->getDC(kLabelLayer), worldRect, s, 0);
            layers->setDirty(false, kLabelLayer);
            layers->resetGrown(kLabelLayer);
        }
    } else {
        layers->setDirty(true, kLabelLayer);
    }
    m_pDoc->setModified(false);
    layers->resetScrolled();
    if (m_bOverlaysSuspended) {
        layers->copyOut(dc, c.left, c.top, c.width(), c.height(), kMapLayer);
    } else {
        layers->copyLayer(kScreenLayer, kLabelLayer);
        CPDC* screen = layers->getDC(kScreenLayer);
        m_pDoc->drawOverlay(&m_view, screen, worldRect, s);
        if (m_view.getGL()) m_view.getGL()->endAlphaBatch();
        if (m_pCommand) m_pCommand->draw(&m_view, screen, worldRect, s);
        const std::int16_t angle = static_cast<std::int16_t>(m_view.getTransform().getRotation() * 1800 / kPi);
        if (angle != 0) drawNorthArrow(angle, screen, CPGPPoint(0, 0));
        drawScaleText(screen, scale);
        if (m_bShowCentre) {
            drawCentreCross(screen, c);
            m_bShowCentre = false;
        }
        layers->copyOut(dc, c.left, c.top, c.width(), c.height(), kScreenLayer);
    }
    layers->deselectBitmaps();
    layers->releaseDCs();
    layers->end();
    // The slider is a child painted over the map.
    if (m_bSliderEnabled && m_pSlider && m_pSlider->window()) {
        if (m_nDrawCount == 1) m_pSlider->window()->invalidateRect(nullptr, false);
        m_pSlider->window()->updateWindow();
    }
}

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

void CPGPWnd::setAttributionText(std::u16string text) { attributionText() = std::move(text); }

void CPGPWnd::drawScaleText(CPDC* dc, std::uint32_t scale) {
    char16_t text[64];
    auto format = [&](const char16_t* f, ...) {
        va_list args;
        va_start(args, f);
        base::formatBounded(text, 64, f, args);
        va_end(args);
    };
    format(u"1:%ld", static_cast<long>(scaleTextValue(scale)));
    const platform::Size size = dc->getTextExtent(text);
    platform::Rect r{0, 0, size.cx, size.cy};
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    const platform::Color oldColour = dc->setTextColor(styling::kPaletteFlag | platform::rgb(255, 255, 255));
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
    const std::int32_t r = dc->himetricToPixels(500);
    const platform::Rect square{centre.x - r, centre.y - r, centre.x + r, centre.y + r};
    if (styling::CPGL* gl = m_view.getGL()) {
        styling::CPGLObject* object = nullptr;
        if (base::succeeded(gl->getObject(kTransparentPatternId, object)))
            if (auto* pattern = dynamic_cast<styling::CPGLPattern*>(object)) {
                if (!pattern->getHandle()) pattern->create(dc);
                pattern->drawRectangle(dc, &square);
            }
    }
    const platform::BrushRef oldBrush = dc->selectObject(platform::Brush::null());
    const platform::PenRef oldPen =
        dc->selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(0, 0, 0)));
    dc->ellipse(square);
    dc->moveTo(square.left - r, centre.y);
    dc->lineTo(square.right + r, centre.y);
    dc->moveTo(centre.x, square.top - r);
    dc->lineTo(centre.x, square.bottom + r);
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
}

void CPGPWnd::drawNorthArrow(std::int16_t tenths, CPDC* dc, const CPGPPoint& corner) {
    styling::CPGL* gl = m_view.getGL();
    styling::CPGLObject* object = nullptr;
    if (!gl || base::failed(gl->getObject(kCompassSymbolId, object))) return;
    auto* symbol = dynamic_cast<styling::CPGLSymbol*>(object);
    if (!symbol) return;
    symbol->reset();
    symbol->setAngle(tenths);
    symbol->create(dc);
    const platform::Size size = symbol->getSize();
    const std::int32_t d = dc->himetricToPixels(std::max(size.cx, size.cy)) / 2 + dc->himetricToPixels(size.cy / 5);
    symbol->draw(dc, corner.x + d, corner.y + d, 5, false, false);
}

void CPGPWnd::drawAttribution(CPDC* dc, const CPGPRect& rect) {
    const std::u16string& text = attributionText();
    if (text.empty()) return;
    const std::int32_t m = dc->himetricToPixels(200);
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    const platform::Color oldColour = dc->setTextColor(styling::kPaletteFlag | platform::rgb(0, 0, 0));
    const platform::Size size = dc->getTextExtent(text);
    platform::Rect r{rect.right - m - size.cx, rect.bottom - m - size.cy, rect.right - m, rect.bottom - m};
    dc->drawText(text, r, platform::DT_NOPREFIX);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColour | styling::kPaletteFlag);
}

void CPGPWnd::renderToDC(CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame) {
    if (!dc || !m_pDoc) return;
    dc->setPrinting(true);
    const std::uint32_t scale = computeScale(worldRect, dc, pixelRect);
    dc->saveDC();
    dc->intersectClipRect(pixelRect);
    CPGP view(m_view.getGL());
    const double rotation = m_view.getTransform().getRotation();
    view.setView(pixelRect, worldRect, rotation, nullptr, &pixelRect);
    SPDRect drawn;
    view.screenRectToMap(pixelRect, drawn);
    worldRect = SPDRect(SPDPoint(std::min(drawn.left, drawn.right), std::min(drawn.bottom, drawn.top)),
                        SPDPoint(std::max(drawn.left, drawn.right), std::max(drawn.bottom, drawn.top)));
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    const std::int32_t s = static_cast<std::int32_t>(scale);
    m_pDoc->drawObjects(&view, dc, worldRect, s, 0);
    m_pDoc->drawLabels(&view, dc, worldRect, s, 0);
    m_pDoc->drawOverlay(&view, dc, worldRect, s);
    dc->setBkMode(oldMode);
    drawAttribution(dc, pixelRect);
    const std::int16_t angle = static_cast<std::int16_t>(rotation * 1800 / kPi);
    if (angle != 0) drawNorthArrow(angle, dc, pixelRect.topLeft());
    dc->restoreDC(-1);
    if (frame) drawScaleBar(dc, pixelRect.bottomRight(), 3, platform::stockBrush(platform::WHITE_BRUSH));
    dc->setPrinting(false);
}

void CPGPWnd::renderCurrentView(CPDC* dc, const CPGPRect& pixelRect, bool frame) {
    SPDRect world;
    getVisibleWorldRect(world);
    renderToDC(dc, world, pixelRect, frame);
}

void CPGPWnd::fitWorldRectToPixels(SPDRect& worldRect, const CPGPRect& pixelRect) {
    CPGP view(m_view.getGL());
    view.setView(pixelRect, worldRect, m_view.getTransform().getRotation(), nullptr, nullptr);
    SPDRect r;
    view.screenRectToMap(pixelRect, r);
    worldRect = SPDRect(SPDPoint(std::min(r.left, r.right), std::min(r.bottom, r.top)),
                        SPDPoint(std::max(r.left, r.right), std::max(r.bottom, r.top)));
}

void CPGPWnd::previewScroll(const CPGPRect& client, std::int32_t dx, std::int32_t dy) {
    lockRedraw(true);
    std::unique_ptr<platform::DeviceContext> device = getDC();
    if (device) {
        CPDC dc;
        dc.attach(device.get());
        dc.loadDeviceMetrics();
        CPGPLayers* layers = m_view.getLayers();
        layers->begin(false);
        layers->attach(&dc);
        layers->selectBitmaps();
        CPDC memory;
        if (memory.createCompatible(&dc)) {
            memory.selectObject(
                platform::DeviceContext::createCompatibleBitmap(dc.getOutputDC(), client.width(), client.height()));
            memory.fillRect(platform::Rect{0, 0, client.width(), client.height()}, m_hbrBackground);
            memory.bitBlt(dx, dy, client.width(), client.height(), layers->getDC(kMapLayer), 0, 0, platform::SRCCOPY);
            dc.bitBlt(0, 0, client.width(), client.height(), &memory, 0, 0, platform::SRCCOPY);
            memory.deleteDC();
        }
        layers->deselectBitmaps();
        layers->releaseDCs();
        layers->end();
        dc.detach();
    }
    lockRedraw(false);
}

// ---- navigation

std::uint32_t CPGPWnd::computeScale(const SPDRect& worldRect, CPDC* dc, const CPGPRect& pixelRect) {
    CPDC* context = dc ? dc : getDisplayIC();
    const std::int32_t px = context->himetricToPixels(kOneMetre);
    CPGP view(m_view.getGL());
    const double rotation = m_view.getTransform().getRotation();
    view.setView(pixelRect, worldRect, rotation, nullptr, nullptr);
    SPDPoint p0, p1;
    view.screenToMap(platform::Point{0, 0}, p0);
    view.screenToMap(platform::Point{px, 0}, p1);
    const double d = rotation > 0 ? std::hypot(p1.x - p0.x, p1.y - p0.y) : p1.x - p0.x;
    const double metres = m_pDoc ? m_pDoc->unitsToMetres(d) : d / 200.0;
    return static_cast<std::uint32_t>(std::max(0.0, std::min(metres, 4294967295.0)));
}

std::uint32_t CPGPWnd::getScaleOfWorldRect(const SPDRect& worldRect, CPDC* dc) {
    return computeScale(worldRect, dc, clientGPRect());
}

std::uint32_t CPGPWnd::getCurrentScale(CPDC* dc) {
    if (!m_pDoc) return 0;
    SPDRect world;
    m_view.screenRectToMap(clientGPRect(), world);
    const SPDRect r(SPDPoint(std::min(world.left, world.right), std::min(world.bottom, world.top)),
                    SPDPoint(std::max(world.left, world.right), std::max(world.bottom, world.top)));
    return getScaleOfWorldRect(r, dc);
}

void CPGPWnd::worldRectForScale(std::uint32_t s, const SPDPoint& centre, CPDC* dc, SPDRect& out) {
    CPDC* context = dc ? dc : getDisplayIC();
    const CPGPRect c = clientGPRect();
    const double w0 = context->pixelsToHimetric(c.width());
    const double h0 = context->pixelsToHimetric(c.height());
    const double u = m_pDoc ? m_pDoc->metresToUnits(s) : s * 200.0;
    const double w = w0 * u / kOneMetre, h = h0 * u / kOneMetre;
    out.left = centre.x - w / 2;
    out.right = centre.x + w / 2;
    out.bottom = centre.y - h / 2;
    out.top = centre.y + h / 2;
}

std::uint32_t CPGPWnd::loadScaleLimit(bool first, const platform::Rect* context) {
    if (!m_pDoc) return 0;
    const std::int32_t n = m_pDoc->getScales(nullptr, nullptr, context);
    if (n <= 0) return first ? m_nMinScaleLimit : m_nMaxScaleLimit;
    std::vector<std::int32_t> list(static_cast<std::size_t>(n));
    m_pDoc->getScales(list.data(), nullptr, context);
    const std::uint32_t value = static_cast<std::uint32_t>(first ? list.front() : list.back());
    (first ? m_nMinScaleLimit : m_nMaxScaleLimit) = value;
    return value;
}

void CPGPWnd::reloadScaleLimits() {
    if (!m_pDoc) return;
    m_pDoc->clearScales();
    m_nMinScale = loadScaleLimit(true, nullptr);
    m_nMaxScale = loadScaleLimit(false, nullptr);
}

void CPGPWnd::setMinScale(std::uint32_t s) {
    if (s < m_nMinScaleLimit) return;
    if (s <= m_nMaxScale) m_nMinScale = s;
}

void CPGPWnd::setMaxScale(std::uint32_t s) {
    if (s > m_nMaxScaleLimit) return;
    if (s >= m_nMinScale) m_nMaxScale = s;
}

HRESULT CPGPWnd::zoomToWorldRect(const SPDRect& rect) {
    const SPDPoint c((rect.left + rect.right) / 2, (rect.bottom + rect.top) / 2);
    const std::uint32_t s = getScaleOfWorldRect(rect, getDisplayIC());
    SPDRect r = rect;
    if (m_nMaxScale && s > m_nMaxScale)
        worldRectForScale(m_nMaxScale, c, getDisplayIC(), r);
    else if (m_nMinScale && s < m_nMinScale)
        worldRectForScale(m_nMinScale, c, getDisplayIC(), r);
    const CPGPRect client = clientGPRect();
    m_view.setView(client, r, m_view.getTransform().getRotation(), nullptr, &client);
    updateWindow(true);
    onViewChanged(client);
    pushViewState(false);
    return S_OK;
}

HRESULT CPGPWnd::setScaleAt(std::uint32_t s, const SPDPoint& centre, CPDC* dc) {
    SPDRect r;
    worldRectForScale(s, centre, dc, r);
    return zoomToWorldRect(r);
}

HRESULT CPGPWnd::setScale(std::uint32_t s, CPDC* dc) {
    const CPGPRect c = clientGPRect();
    SPDPoint centre;
    m_view.screenToMap(platform::Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2}, centre);
    return setScaleAt(s, centre, dc);
}

HRESULT CPGPWnd::zoomToExtent(const SPZoomToExtentRequest& request) {
    std::uint32_t s = getScaleOfWorldRect(request.rect, getDisplayIC());
    const std::uint32_t min = request.minScale ? request.minScale : m_nMinScale;
    const std::uint32_t max = request.maxScale ? request.maxScale : m_nMaxScale;
    s = std::min(max, std::max(s, min));
    const SPDPoint c((request.rect.left + request.rect.right) / 2, (request.rect.bottom + request.rect.top) / 2);
    setScaleAt(s, c, getDisplayIC());
    return S_OK;
}

HRESULT CPGPWnd::setZoomAt(double zoom, const SPDPoint& point) {
    const CPGPRect c = clientGPRect();
    SPDRect window;
    window.left = c.left;
    window.right = c.right;
    window.top = c.top;
    window.bottom = c.bottom;
    const HRESULT hr = m_view.setScaleAt(zoom, point, window);
    updateWindow(true);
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
        if (base::failed(converted)) return converted;
        // The zoom about the centre redraws and records the view once; a second record would make going back
        // show the same view again.
        const HRESULT hr = setZoomAt(zoom, centre);
        onViewChanged(c);
        return hr;
    }
    const HRESULT hr = m_view.setScale(zoom);
    updateWindow(true);
    pushViewState(false);
    return hr;
}

HRESULT CPGPWnd::setRotation(double angle, const SPDPoint& centre, bool rezoom, bool redraw) {
    HRESULT hr = m_view.setRotation(angle, centre);
    if (rezoom) return setZoomAt(getZoom(), centre);
    onViewChanged(clientGPRect());
    if (redraw) updateWindow(true);
    pushViewState(false);
    return hr;
}

HRESULT CPGPWnd::scrollBy(const SPDPoint& worldDelta, const CPGPPoint& pixelDelta) {
    m_view.pan(worldDelta);
    CPDC* ic = getDisplayIC();
    m_view.getLayers()->scrollMapLayer(ic, pixelDelta);
    pushViewState(false);
    onViewChanged(clientGPRect());
    return S_OK;
}

HRESULT CPGPWnd::scrollView(const SPDPoint& mapOffset, const CPGPPoint& pixelOffset) {
    return scrollBy(mapOffset, pixelOffset);
}

HRESULT CPGPWnd::accumulateScroll(const SPDPoint& worldDelta, const CPGPPoint& pixelDelta) {
    if (pixelDelta.isZero()) return S_OK;
    m_pendingScroll.x += worldDelta.x;
    m_pendingScroll.y += worldDelta.y;
    m_pendingScrollPixels.x += pixelDelta.x;
    m_pendingScrollPixels.y += pixelDelta.y;
    previewScroll(clientGPRect(), m_pendingScrollPixels.x, m_pendingScrollPixels.y);
    return S_OK;
}

HRESULT CPGPWnd::flushScroll() {
    if (!hasPendingScroll()) return S_OK;
    const HRESULT hr = scrollBy(m_pendingScroll, m_pendingScrollPixels);
    m_pendingScroll = SPDPoint();
    m_pendingScrollPixels = CPGPPoint();
    return hr;
}

void CPGPWnd::onViewChanged(const CPGPRect& client) {
    SPDPoint polygon[4];
    m_view.screenToMap(client.topLeft(), polygon[0]);
    m_view.screenToMap(client.topRight(), polygon[1]);
    m_view.screenToMap(client.bottomRight(), polygon[2]);
    m_view.screenToMap(client.bottomLeft(), polygon[3]);
    const std::uint32_t s = getCurrentScale(getDisplayIC());
    if (!m_scaleListeners.empty() && (s != m_nLastScale || m_scaleListeners.size() != m_nNotifiedScaleListeners)) {
        for (CPScaleListener* l : m_scaleListeners) l->onScaleChanged(s);
        m_nLastScale = s;
        m_nNotifiedScaleListeners = m_scaleListeners.size();
    }
    for (CPViewListener* l : m_viewListeners) l->onViewChanged(polygon);
    m_pSettings->m_scale = s;
    m_pSettings->m_corner = SPDPoint(m_view.getVisibleRect().top, m_view.getVisibleRect().left);
    if (m_pSlider && m_pSlider->window()) m_pSlider->setPos(sliderPositionOf(s));
}

std::int32_t CPGPWnd::sliderPositionOf(std::uint32_t s) const {
    if (m_nMinScale == 0 || m_nMaxScale <= m_nMinScale) return 0;
    const double t =
        std::log(static_cast<double>(s) / m_nMinScale) / std::log(static_cast<double>(m_nMaxScale) / m_nMinScale);
    return static_cast<std::int32_t>(std::clamp(t, 0.0, 1.0) * CPScaleSliderCtrl::kRangeMax);
}

std::uint32_t CPGPWnd::scaleOfSliderPosition(std::int32_t p) const {
    if (m_nMinScale == 0 || m_nMaxScale <= m_nMinScale) return m_nMinScale;
    const double s = m_nMinScale * std::exp(std::log(static_cast<double>(m_nMaxScale) / m_nMinScale) * p /
                                            CPScaleSliderCtrl::kRangeMax);
    return static_cast<std::uint32_t>(s);
}

void CPGPWnd::createScaleSlider() {
    if (!m_bSliderEnabled) return;
    if (!m_pSlider) m_pSlider = std::make_unique<CPScaleSliderCtrl>();
    if (!m_pSlider->window() || !m_pSlider->window()->isCreated()) m_pSlider->create(CPGPRect(), this, 0, 0);
}

void CPGPWnd::showScaleSlider(bool enabled) {
    m_bSliderEnabled = enabled;
    if (m_nLockCount > 0 || !isCreated()) return;
    if (m_pSlider && m_pSlider->window()) m_pSlider->window()->showWindow(enabled ? 1 : 0);
    if (enabled) {
        createScaleSlider();
        const platform::Rect c = clientRect();
        m_pSlider->place(0, c.width(), c.height());
        m_pSlider->setPos(sliderPositionOf(getCurrentScale(getDisplayIC())));
    } else {
        updateWindow(true);
    }
}

LResult CPGPWnd::onVScroll(WParam wParam, LParam lParam) {
    const bool fromSlider = m_bSliderEnabled && m_pSlider && m_pSlider->window() &&
                            static_cast<platform::WindowHandle>(lParam) == m_pSlider->window()->handle();
    if (!fromSlider) return defaultProc(wParam, lParam);
    const std::int32_t code = static_cast<std::int32_t>(wParam & 0xFFFF);
    std::int32_t position = -1;
    if (code == kSliderThumbPosition || code == kSliderThumbTrack)
        position = static_cast<std::int32_t>((wParam >> 16) & 0xFFFF);
    else if ((code >= 0 && code <= 3) || code == 6 || code == 7)
        position = m_pSlider->getPos();
    if (position < 0) return 0;
    const std::uint32_t s = scaleOfSliderPosition(position);
    const std::uint32_t now = getCurrentScale(getDisplayIC());
    if (code == kSliderThumbTrack) {
        const double ratio = now ? static_cast<double>(s) / now : 1.0;
        const CPGPRect c = clientGPRect();
        const std::int32_t f = static_cast<std::int32_t>(c.width() * ratio);
        const std::int32_t g = static_cast<std::int32_t>(c.height() * ratio);
        previewZoom(c, c.width() / 2 - f / 2, c.height() / 2 - g / 2, f, g, ratio);
    } else if (s != now) {
        setScale(s, getDisplayIC());
    }
    return 0;
}

void CPGPWnd::previewZoom(const CPGPRect& client, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                          double ratio) {
    std::unique_ptr<platform::DeviceContext> device = getDC();
    if (!device || ratio <= 0) return;
    CPDC dc;
    dc.attach(device.get());
    dc.loadDeviceMetrics();
    CPGPLayers* layers = m_view.getLayers();
    layers->begin(false);
    layers->attach(&dc);
    layers->selectBitmaps();
    const std::int32_t w = client.width(), h = client.height();
    const std::int32_t g = static_cast<std::int32_t>(w / ratio), h2 = static_cast<std::int32_t>(h / ratio);
    const std::int32_t ox = (w - g) / 2, oy = (h - h2) / 2;
    if (ratio > 1) {
        for (const platform::Rect& margin :
             {platform::Rect{0, 0, w, oy}, platform::Rect{0, h - oy, w, h + 2},
              platform::Rect{0, oy - 1, ox, oy + h2 + 2}, platform::Rect{ox + g, oy - 1, w, oy + h2 + 2}})
            dc.fillRect(margin, m_hbrBackground);
    }
    if (sx < 0 || sy < 0)
        layers->stretchOut(&dc, ox, oy, g, h2, 0, 0, w, h, kMapLayer);
    else
        layers->stretchOut(&dc, 0, 0, w, h, sx, sy, sw, sh, kMapLayer);
    layers->deselectBitmaps();
    layers->releaseDCs();
    layers->end();
    dc.detach();
}

void CPGPWnd::drawScaleBar(CPDC* dc, const CPGPPoint& point, std::int32_t anchor, const platform::BrushRef& brush) {
    CPGPScaleDraw bar(m_view.getGL());
    bar.drawAt(dc, m_nLastScale ? m_nLastScale : getCurrentScale(dc), point,
               CPGPSize(dc->himetricToPixels(7000), dc->himetricToPixels(600)), anchor, brush);
}

void CPGPWnd::pushViewState(bool force) {
    if (force || m_bHistoryEnabled) m_pHistory->add(m_view.getTransform());
}

void CPGPWnd::setHistoryEnabled(bool enabled, bool pushNow) {
    m_bHistoryEnabled = enabled;
    if (pushNow) pushViewState(true);
}

bool CPGPWnd::canGoBack() const { return m_pHistory->canGoBack(); }
bool CPGPWnd::canGoForward() const { return m_pHistory->canGoForward(); }

void CPGPWnd::goBack() {
    if (!m_bHistoryEnabled || m_pHistory->getCount() == 0) return;
    m_bHistoryEnabled = false;
    CPWndStateList::State state;
    m_pHistory->goBack(state);
    m_view.setTransform(state.transform);
    updateWindow(true);
    onViewChanged(clientGPRect());
    m_bHistoryEnabled = true;
}

void CPGPWnd::goForward() {
    if (!m_bHistoryEnabled || m_pHistory->getCount() == 0) return;
    m_bHistoryEnabled = false;
    CPWndStateList::State state;
    m_pHistory->goForward(state);
    m_view.setTransform(state.transform);
    updateWindow(true);
    onViewChanged(clientGPRect());
    m_bHistoryEnabled = true;
}

void CPGPWnd::exchangeViewState(SPViewStateRecord& record, bool get) {
    // Lengths are stored in metres, so that the record does not depend on the unit of the data set; without a
    // data set's unit they are stored as they are.
    const double mpu = metresPerUnit();
    auto toMetres = [&](double v) { return v * mpu; };
    auto toUnits = [&](double v) { return v / mpu; };
    std::uint8_t* b = record.bytes;
    const base::CPViewTransform& t = m_view.getTransform();
    if (get) {
        std::memset(b, 0, sizeof record.bytes);
        double ox = 0, oy = 0;
        t.getOrigin(ox, oy);
        const CPGPRect c = clientGPRect();
        const SPDRect& w = m_view.getVisibleRect();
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
    const CPGPRect stored(0, 0, width, height);
    m_view.setViewFromTransform(transform, stored, world);
    SPDRect shown;
    m_view.screenRectToMap(stored, shown);
    const SPDRect normal(SPDPoint(std::min(shown.left, shown.right), std::min(shown.bottom, shown.top)),
                         SPDPoint(std::max(shown.left, shown.right), std::max(shown.bottom, shown.top)));
    m_view.setView(stored, normal, rotation, &centre, &stored);
}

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
    m_view.getLayers()->setDirty(true, kAllLayers);
    std::int32_t drawSet = 0;
    archive >> drawSet;
    m_view.setDrawSet(drawSet);
    archive.read(record.bytes, sizeof record.bytes);
    exchangeViewState(record, false);
    if (isCreated()) {
        const CPGPRect c = clientGPRect();
        SPDRect shown;
        m_view.screenRectToMap(
            CPGPRect(0, 0, getLE<std::int32_t>(record.bytes + 32), getLE<std::int32_t>(record.bytes + 36)), shown);
        const SPDRect normal(SPDPoint(std::min(shown.left, shown.right), std::min(shown.bottom, shown.top)),
                             SPDPoint(std::max(shown.left, shown.right), std::max(shown.bottom, shown.top)));
        if (!c.isEmpty()) m_view.setView(c, normal, m_view.getTransform().getRotation(), nullptr, &c);
    }
    if (m_pDoc) m_pDoc->setModified(true);
    return S_OK;
}

LResult CPGPWnd::onSize(WParam wParam, LParam lParam) {
    const std::int32_t cx = static_cast<std::int32_t>(lParam & 0xFFFF);
    const std::int32_t cy = static_cast<std::int32_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    const CPGPRect client(0, 0, cx, cy);
    if (m_pDoc && !m_view.isViewSet() && !client.isEmpty() && isVisible()) {
        showWholeExtent(client);
        pushViewState(true);
    }
    m_view.resize(getDisplayIC(), cx, cy);
    if (m_view.isViewSet() && !client.isEmpty()) {
        // Texts are kept inside the new client area.
        const base::CPViewTransform transform = m_view.getTransform();
        SPDRect shown;
        m_view.screenRectToMap(client, shown);
        m_view.setView(client,
                       SPDRect(SPDPoint(std::min(shown.left, shown.right), std::min(shown.bottom, shown.top)),
                               SPDPoint(std::max(shown.left, shown.right), std::max(shown.bottom, shown.top))),
                       transform.getRotation(), nullptr, &client);
        m_view.setTransform(transform);
    }
    if (m_pSlider && m_pSlider->window()) {
        createScaleSlider();
        m_pSlider->place(0, cx, cy);
    }
    onViewChanged(client);
    if (!m_bOverlaysSuspended) invalidate(nullptr, false);
    if (m_view.getGL()) m_view.getGL()->getAlphaBlend().growExtent(cx, cy);
    return defaultProc(wParam, lParam);
}

// ---- settings

HRESULT CPGPWndSettings::serialize(base::CPArchive& archive) {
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
