/*
 * Joins the map window to its camera controller, its 3D view context and its GL context. Messages
 * pass through two stages: firstHandler() feeds input, size, paint and timer messages to the
 * camera, and unless it answers 1 messageMap() runs a table handler or the default processing.
 * Programmatic moves change the view object directly, and most then invalidate the window so that
 * a later paint() draws the result. Moves by the program give way for a short while after the user
 * has panned or zoomed. The GL context is set up on WM_CREATE and released on WM_DESTROY, and
 * nothing is drawn unless that setup succeeded.
 */
#include "device/engine3d/map_window.h"

#include "config/settings_loader.h"
#include "data/object_cache.h"
#include "device/renderer/scene.h"
#include "device/services/gps_manager.h"
#include "features/anty_geocoder.h"
#include "geometry/point_geometry.h"
#include "platform/os/clock.h"
#include "platform/window/messages.h"
#include "platform/window/screen_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {

constexpr std::uint32_t kMessageBoxOkCancel = 0x01;
// The text has U+00B3 as its second character, as the device's message table holds it.
constexpr const char16_t* kGLFailureText = u"B\u00b3ad inicjalizacji biblioteki graficznej";
constexpr const char16_t* kGLFailureCaption = u"Wendar";
constexpr const char16_t* kMapSettingsKey = u"Wendar\\Map";

// View-state record fields (byte offsets).
constexpr std::size_t kStateMagic = 0, kStateSize = 4, kStateValid = 128, kStateTarget = 132, kStateScale = 140,
                      kStateHeading = 144, kStateTilt = 148;

// Holds the one factory for the process. As a function-local static it is ready on first use, even
// from another file's static initialiser. It stays null until setMapWindowPartsFactory() is
// called.
MapWindowPartsFactory& partsFactory() {
    static MapWindowPartsFactory factory = nullptr;
    return factory;
}

// One flag shared by all windows of this class, so a press held in one of them also blocks a new
// press in another.
bool& leftButtonDown() {
    static bool down = false;
    return down;
}

// With no factory set the parts are all empty, and the window then works without a view, a camera
// or a GL context.
SPMapWindowParts makeParts(IPTimerHost& timers) { return partsFactory() ? partsFactory()(timers) : SPMapWindowParts(); }

/// A message position as two 16.16 values.
CPFixedVector2 positionOf(LParam lParam) {
    // The low half is x and the high half y, each moved into the integer part of a 16.16 value.
    // For 0x00C80064 this gives x = 100.0 and y = 200.0. A half of 0xFFFF becomes 0xFFFF0000,
    // which is -1.0, so positions left of or above the window during a capture keep their sign.
    const auto word = static_cast<std::uint32_t>(lParam);
    return {CPFixed(static_cast<std::int32_t>((word & 0xFFFFu) << 16)),
            CPFixed(static_cast<std::int32_t>(((word >> 16) & 0xFFFFu) << 16))};
}

// Copies the bytes with memcpy because the record is a plain byte array, where a cast pointer
// would break aliasing and alignment rules. The offset is not checked: at + sizeof(T) must lie
// within the record. T decides how many bytes are written, so get() has to use the same type for a
// field.
template <class T>
void put(SPMapViewState& record, std::size_t at, T value) {
    std::memcpy(record.bytes.data() + at, &value, sizeof value);
}

template <class T>
T get(const SPMapViewState& record, std::size_t at) {
    T value{};
    std::memcpy(&value, record.bytes.data() + at, sizeof value);
    return value;
}

// Degrees as 16.16, with what lies beyond 1/65536 cut off: 90.0 gives 5898240 and 1.5 gives 98304.
std::int32_t degreesToFixed(double degrees) { return base::truncToInt(degrees * 65536.0); }

}  // namespace

// Affects only windows constructed afterwards, since the factory is asked in the constructor.
void setMapWindowPartsFactory(MapWindowPartsFactory factory) { partsFactory() = factory; }

bool CPGPWnd_3DImpl::isLeftButtonDown() { return leftButtonDown(); }

// The qualified call reaches the timer of platform::Window itself, whatever a derived class
// overrides. The last argument is not used. The timer's ticks come back as WM_TIMER and go to
// m_pTimerListener.
std::uintptr_t CPGPWnd_3DImpl::TimerService::setTimer(std::uintptr_t id, std::uint32_t milliseconds, int) {
    return m_owner.platform::Window::setTimer(id, milliseconds);
}

void CPGPWnd_3DImpl::TimerService::killTimer(std::uintptr_t id) { m_owner.platform::Window::killTimer(id); }

CPGPWnd_3DImpl::CPGPWnd_3DImpl(bool autoDelete) : CPGPWnd_3DImpl(autoDelete, SPMapWindowParts()) {}

// Takes ownership of the parts. The factory is asked only when neither a view nor a camera was
// passed, so a caller who brings one of them must bring everything else wanted too.
CPGPWnd_3DImpl::CPGPWnd_3DImpl(bool autoDelete, SPMapWindowParts parts)
    : mapview::CPGPWnd(autoDelete), m_timerService(*this) {
    if (!parts.view && !parts.camera) parts = makeParts(m_timerService);
    // The view context needs all three parts. If one is missing m_pViewContext stays null, which
    // is why the methods below test it before use.
    if (parts.view && parts.renderContext && parts.renderer)
        m_pViewContext = std::make_unique<CPViewContext3D>(std::move(parts.view), std::move(parts.renderContext),
                                                           std::move(parts.renderer));
    m_pCamera = std::move(parts.camera);
    // A plain pointer to the camera that m_pCamera owns; it must not be used after the camera is
    // gone.
    m_pTimerListener = m_pCamera.get();
    if (m_pCamera) m_pCamera->setView(m_pViewContext.get());
    m_pGLContext = std::move(parts.glContext);
    if (m_pGLContext) CPGLContext::setCurrent(m_pGLContext.get());
}

// The view context goes first, while the GL context object still exists. The current context is
// cleared only if it is this window's, so that another map window keeps its own. The selection
// handler is merely forgotten, as it is not owned here.
CPGPWnd_3DImpl::~CPGPWnd_3DImpl() {
    m_pViewContext.reset();
    if (m_pGLContext && CPGLContext::current() == m_pGLContext.get()) CPGLContext::setCurrent(nullptr);
    m_pGLContext.reset();
    m_pCamera.reset();
    m_pSelection = nullptr;
}

HRESULT CPGPWnd_3DImpl::create(platform::Window* parent, const mapview::CPGPRect& rect, bool visible) {
    base::ignoreResult(mapview::CPGPWnd::create(parent, rect, visible),
                       "a drawing object that cannot be made draws nothing now and is made again when next needed");
    return S_OK;
}

// While this holds, paint() leaves before it clears any request, so a pending reload survives
// until a frame may be drawn again.
bool CPGPWnd_3DImpl::drawingSuppressed() const {
    const CPMapDocument* document = mapDocument();
    return m_nLockCount > 0 || !m_bDrawingEnabled || (document && document->windowsFrozen());
}

// Null when there is no document or when it is of another type, so each caller has to test the
// result.
CPMapDocument* CPGPWnd_3DImpl::mapDocument() const { return dynamic_cast<CPMapDocument*>(getDocument()); }

bool CPGPWnd_3DImpl::reloadRequested() const {
    const CPMapDocument* document = mapDocument();
    return m_bReload || (document && document->isUpdateNeeded());
}

// Tells whether the user acted less than kUserHoldMs ago, given the tick of that action. Callers
// use it to keep the program from pulling the view away under the user's hand.
bool CPGPWnd_3DImpl::userHolds(std::uint32_t since) const { return platform::tickCount() - since < kUserHoldMs; }

// ---- messages

LResult CPGPWnd_3DImpl::windowProc(std::uint32_t message, WParam wParam, LParam lParam) {
    // Only the value 1 ends the handling here. Any other answer, even a non-zero one, lets the
    // message go on to the table and the default processing.
    if (firstHandler(message, wParam, lParam) == 1) return 1;
    return messageMap(message, wParam, lParam);
}

// Gives the camera the first look at a message. Whatever the camera returns for a key, button,
// size, command or timer message becomes the answer, so a 1 from it keeps that message from
// messageMap(). Without a camera nearly all of these answer 0 and pass through.
LResult CPGPWnd_3DImpl::firstHandler(std::uint32_t message, WParam wParam, LParam lParam) {
    using namespace platform;
    CPCamera3D* camera = m_pCamera.get();
    // For key messages the low half is the repeat count and the high half holds the scan code and
    // key flags.
    const auto lo = static_cast<std::uint32_t>(lParam) & 0xFFFFu;
    const auto hi = (static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu;
    switch (message) {
    case WM_DESTROY:
        // Runs before onDestroy() in the second stage, so the camera is told while the view and
        // the GL resources still exist.
        if (camera) camera->onDestroy();
        return 0;
    case WM_SIZE:
        if (camera) return camera->onSize(positionOf(lParam));
        // Without a controller the view still fills the window.
        if (m_pViewContext) m_pViewContext->view()->setViewport(positionOf(lParam));
        return 0;
    case WM_PAINT:
        return paint();
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        return camera ? camera->onKeyDown(wParam, lo, hi) : 0;
    case WM_SYSKEYDOWN:
        return camera ? camera->onSysKeyDown(wParam, lo, hi) : 0;
    case WM_CHAR:
        return camera ? camera->onChar(wParam, lo, hi) : 0;
    case WM_COMMAND:
        return camera ? camera->onCommand(wParam, lParam) : 0;
    case WM_TIMER:
        return m_pTimerListener ? m_pTimerListener->onTimer(wParam) : 0;
    case WM_MOUSEMOVE:
        // Key messages go to the window that has the focus, so moving the pointer over the map is
        // enough to steer it by keyboard. The handle test skips a window that has not been
        // created.
        if (Window::getFocus() != this && handle()) setFocus();
        if (camera) camera->onPointerMove(positionOf(lParam), static_cast<std::uint32_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        // A second press before the release is not a press.
        if (leftButtonDown()) return 0;
        leftButtonDown() = true;
        // With the capture the release arrives even when the pointer has left the window. Without
        // it the shared flag could stay set and later presses would be ignored.
        if (handle()) setCapture();
        const LResult r = camera ? camera->onPointerDown(positionOf(lParam), static_cast<std::uint32_t>(wParam)) : 0;
        m_nUserData = r;
        return r;
    }
    case WM_LBUTTONUP: {
        leftButtonDown() = false;
        const LResult r = camera ? camera->onPointerUp(positionOf(lParam), static_cast<std::uint32_t>(wParam)) : 0;
        // Released only if this window holds it, so a capture taken meanwhile by another window is
        // left alone.
        if (Window::getCapture() == this) Window::releaseCapture();
        m_nUserData = r;
        return r;
    }
    case WM_LBUTTONDBLCLK:
        return camera ? camera->onDoubleClick(positionOf(lParam), static_cast<std::uint32_t>(wParam)) : 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return camera ? camera->onOtherButtonDown(positionOf(lParam), static_cast<std::uint32_t>(wParam)) : 0;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return camera ? camera->onOtherButtonUp(positionOf(lParam), static_cast<std::uint32_t>(wParam)) : 0;
    case WM_RBUTTONDBLCLK:
    case mapview::kWmMButtonDblClk:
        return camera ? camera->onOtherButtonDoubleClick(positionOf(lParam), static_cast<std::uint32_t>(wParam)) : 0;
    case WM_MOUSEWHEEL: {
        // The wheel movement is the signed high half of wParam, hence the cast to 16 bits: 0xFF88
        // becomes -120 and the camera gets -1. The division drops parts of a notch, so 60 arrives
        // as 0.
        const auto delta = static_cast<std::int16_t>((static_cast<std::uint32_t>(wParam) >> 16) & 0xFFFFu);
        if (camera) camera->onWheel(positionOf(lParam), delta / 120);
        return 0;
    }
    default:
        return 0;
    }
}

// Searches the table from the top and answers null for a message without an entry, such as
// WM_TIMER or WM_KEYDOWN, which messageMap() then gives to the default processing.
CPGPWnd_3DImpl::Handler3D CPGPWnd_3DImpl::handlerOf(std::uint32_t message) {
    using namespace platform;
    struct Entry {
        std::uint32_t message;
        Handler3D handler;
    };
    static constexpr Entry kMap[] = {
        {WM_CREATE, &CPGPWnd_3DImpl::onCreate},
        {WM_DESTROY, &CPGPWnd_3DImpl::onDestroy},
        {WM_MOVE, &CPGPWnd_3DImpl::onMove},
        {WM_SIZE, &CPGPWnd_3DImpl::onSize},
        {WM_PAINT, &CPGPWnd_3DImpl::onPaint},
        {WM_CLOSE, &CPGPWnd_3DImpl::onClose},
        {WM_ERASEBKGND, &CPGPWnd_3DImpl::onEraseBackground},
        {WM_SETCURSOR, &CPGPWnd_3DImpl::onSetCursor},
        {mapview::kWmNotify, &CPGPWnd_3DImpl::onNotify},
        {WM_HSCROLL, &CPGPWnd_3DImpl::onHScroll},
        {WM_VSCROLL, &CPGPWnd_3DImpl::onVScroll},
        {WM_MOUSEMOVE, &CPGPWnd_3DImpl::onMouseMove},
        {WM_LBUTTONDOWN, &CPGPWnd_3DImpl::onButton},
        {WM_LBUTTONUP, &CPGPWnd_3DImpl::onButton},
        {WM_LBUTTONDBLCLK, &CPGPWnd_3DImpl::onButton},
        {WM_RBUTTONDOWN, &CPGPWnd_3DImpl::onButton},
        {WM_RBUTTONUP, &CPGPWnd_3DImpl::onButton},
        {WM_RBUTTONDBLCLK, &CPGPWnd_3DImpl::onButton},
        {WM_CAPTURECHANGED, &CPGPWnd_3DImpl::onCaptureChanged},
        {WM_NULL, &CPGPWnd_3DImpl::onNull},
    };
    for (const Entry& entry : kMap)
        if (entry.message == message) return entry.handler;
    return nullptr;
}

LResult CPGPWnd_3DImpl::messageMap(std::uint32_t message, WParam wParam, LParam lParam) {
    const Handler3D handler = handlerOf(message);
    if (!handler) return defWindowProc(message, wParam, lParam);
    // Handling can nest: the default processing of WM_CLOSE, for one, may send WM_DESTROY before
    // it returns. Putting the outer message back keeps passOn() right for the handler that is
    // still running.
    const std::uint32_t outer = m_currentMessage;
    m_currentMessage = message;
    const LResult result = (this->*handler)(wParam, lParam);
    m_currentMessage = outer;
    return result;
}

// Handlers do not receive the message number, so it is taken from m_currentMessage. This works
// only inside a handler called by messageMap().
LResult CPGPWnd_3DImpl::passOn(WParam wParam, LParam lParam) { return defWindowProc(m_currentMessage, wParam, lParam); }

LResult CPGPWnd_3DImpl::onSize(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onMove(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onClose(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onButton(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onNotify(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onHScroll(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onVScroll(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }
LResult CPGPWnd_3DImpl::onCaptureChanged(WParam wParam, LParam lParam) { return passOn(wParam, lParam); }

// The background is never erased: every frame covers the whole window.
LResult CPGPWnd_3DImpl::onEraseBackground(WParam, LParam) { return 1; }

// Painting happened in the first handler.
LResult CPGPWnd_3DImpl::onPaint(WParam, LParam) { return 0; }

// Message 0 only asks whether the window is alive.
LResult CPGPWnd_3DImpl::onNull(WParam, LParam) { return 1; }

LResult CPGPWnd_3DImpl::onMouseMove(WParam wParam, LParam lParam) {
    m_bMouseTracked = true;
    return passOn(wParam, lParam);
}

LResult CPGPWnd_3DImpl::onSetCursor(WParam wParam, LParam lParam) {
    // Answering 1 tells the system that the cursor is settled, so the default processing does not
    // put the class cursor back over the one chosen here.
    if (m_hCursor != 0) return 1;
    return passOn(wParam, lParam);
}

LResult CPGPWnd_3DImpl::paint() {
    if (drawingSuppressed()) return 0;
    platform::PaintStruct ps;
    // endPaint() below must follow each successful beginPaint(), also when the rectangle turns out
    // empty and no frame is drawn.
    if (!handle() || !beginPaint(ps)) return 0;
    const platform::Rect& r = ps.paint;
    if (r.right > r.left && r.bottom > r.top) {
        // The map page asks for a reload or a quick frame through its document, or the window through itself.
        CPMapDocument* document = mapDocument();
        const bool quick = m_bQuickFrame || (document && document->isQuickFrame());
        const bool reload = m_bReload || (document && document->isUpdateNeeded());
        // A quick frame takes precedence: with both requests set the type is kFrameQuick.
        const int type = quick ? kFrameQuick : (reload ? kFrameRebuild : kFrameNormal);
        // invalidate() without a rectangle uses kSentinelEdge for the right and bottom edges.
        // Finding either of them here gives flag 0, while an ordinary rectangle gives 1.
        const int flag = (r.right == kSentinelEdge || r.bottom == kSentinelEdge) ? 0 : 1;
        // Without a GL context there is nothing to draw with.
        if (m_pCamera && m_bGLReady)
            m_pCamera->onPaint(type, flag);
        else if (m_pViewContext && m_bGLReady)
            m_pViewContext->render(type, flag);
        // Both sources of the reload request are cleared, or each later paint would rebuild again.
        // An empty rectangle does not reach this point and leaves them set.
        m_bReload = false;
        if (document) document->setUpdateNeeded(false);
    }
    endPaint(ps);
    return 0;
}

LResult CPGPWnd_3DImpl::onCreate(WParam, LParam) {
    // The GL context is set up before the view context is initialised. A failure does not stop the
    // creation, since the answer is 0 either way; the window then exists but m_bGLReady keeps
    // paint() from drawing.
    initGL();
    if (m_pViewContext) m_pViewContext->init(m_pCamera.get());
    return 0;
}

// Reads the number of samples from the user's settings, falling back to 0, and starts the GL
// context with it. Returns 1 on success; otherwise, also when there is no GL context object, it
// shows a message and returns 0.
int CPGPWnd_3DImpl::initGL() {
    std::uint32_t samples = 0;
    {
        kernel::CPSettingsLoader settings;
        if (base::succeeded(settings.createKey(base::kHKeyCurrentUser, kMapSettingsKey))) {
            if (base::failed(settings.readDWord(samples, u"MSAA"))) {
                // Set again because a failed read gives no promise about the variable.
                samples = 0;
                (void)settings.writeDWord(0, u"MSAA");  // a default: taken again at the next start
            }
        }
        base::ignoreResult(settings.closeSettings(false), "nothing was written, so closing loses nothing");
    }
    m_bGLReady =
        m_pGLContext && m_pGLContext->init(static_cast<std::uintptr_t>(handle()), static_cast<std::int32_t>(samples));
    if (m_bGLReady) return 1;
    platform::messageBox(this, kGLFailureText, kGLFailureCaption, kMessageBoxOkCancel);
    return 0;
}

// Keeps the view's centre and scale in the shared GPS settings, where showStartView() looks for
// them, then frees the GL side. Coordinates lose their fraction: 12.9 is kept as 12.
LResult CPGPWnd_3DImpl::onDestroy(WParam wParam, LParam lParam) {
    if (m_pViewContext) {
        float x = 0.0f, y = 0.0f;
        m_pViewContext->view()->targetMapPoint(&x, &y);
        CPGPSSettings& saved = CPGPSManager::getInstance().getSettings();
        saved.positionX = base::truncToInt(x);
        saved.positionY = base::truncToInt(y);
        saved.positionScale = m_pViewContext->view()->m_nScale;
    }
    if (m_pGLContext) {
        // GL objects can be deleted only while their context is current, so it is made current
        // first, and it is released only after the renderer has let go of its resources.
        m_pGLContext->makeCurrent();
        if (m_pViewContext) m_pViewContext->renderer()->releaseResources();
        m_pGLContext->release();
    }
    return defWindowProc(platform::WM_DESTROY, wParam, lParam);
}

// ---- operations

void CPGPWnd_3DImpl::centre(float x, float y, std::int32_t scale) {
    // The view takes its target in thousandths of the units used here: x = 512000 is passed as
    // 512.0. No repaint is requested, so callers who need one must ask for it.
    if (m_pViewContext) m_pViewContext->view()->setTargetMapPoint(x * 0.001f, y * 0.001f, scale);
}

HRESULT CPGPWnd_3DImpl::setCentre(double scale, const SPMapPointF& point) {
    centre(point.x, point.y, base::truncToInt(scale));
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    return S_OK;
}

// A non-zero force turns the view in any case. With 0 the view turns only if there is a camera, it
// is not in follow mode and the user has not just panned; the position symbol gets its heading
// regardless.
HRESULT CPGPWnd_3DImpl::setHeading(double degrees, int force) {
    if (!m_pViewContext) return S_OK;
    const bool following = m_pCamera && m_pCamera->getMode() == CPCamera3D::kModeFollow;
    if (force != 0 || (m_pCamera && !following && !userHolds(m_pCamera->m_nLastPanTick)))
        m_pViewContext->view()->m_fxHeadingTarget = degreesToFixed(degrees);
    // The symbol takes the opposite sign to the view: 90 degrees gives -5898240 here and 5898240
    // for the view.
    if (force == 0) m_pViewContext->renderer()->setPositionHeading(base::truncToInt(degrees * -65536.0));
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    return S_OK;
}

// The longer side decides: a rectangle of 4000 by 1500 asks for the scale of 4000. The absolute
// values make the result independent of which edge is larger. Without a view the answer is 0.
std::int32_t CPGPWnd_3DImpl::scaleForRect(const base::SPDRect& rect) const {
    if (!m_pViewContext) return 0;
    const double extent = std::max(std::fabs(rect.right - rect.left), std::fabs(rect.top - rect.bottom));
    return m_pViewContext->view()->scaleForExtent(extent);
}

std::vector<platform::Rect> CPGPWnd_3DImpl::buttonBoxes() const {
    std::vector<platform::Rect> boxes;
    if (!m_pViewContext || !m_pViewContext->renderer()) return boxes;
    for (const std::array<std::int32_t, 4>& box : m_pViewContext->renderer()->buttonBoxes())
        boxes.push_back({box[0], box[1], box[2], box[3]});
    return boxes;
}

HRESULT CPGPWnd_3DImpl::zoomToRect(const base::SPDRect& rect) {
    centre(static_cast<float>((rect.left + rect.right) / 2), static_cast<float>((rect.top + rect.bottom) / 2),
           scaleForRect(rect));
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    return S_OK;
}

// Goes from map units to scene coordinates, through the view's projection to normalised ones, and
// from there to pixels. Without a view or camera the result is (0, 0), still with S_OK, so the
// return value does not tell the two apart.
HRESULT CPGPWnd_3DImpl::mapToScreen(const SPMapPointF& point, platform::Point& out) const {
    out = {};
    if (!m_pViewContext || !m_pCamera) return S_OK;
    const CPView3D& view = *m_pViewContext->view();
    const SPGLTileTransform& t = view.m_transform;
    const CPFixedVector3 scene = mapToScene(t, base::CPPOINT{base::truncToInt(point.x), base::truncToInt(point.y)});
    const CPFixedVector2 pixels = m_pCamera->toPixels(view.projectWorld(scene));
    // The shift drops the fraction and rounds down, also below zero: 10.75 gives 10 and -0.5 gives
    // -1.
    out = {pixels.x.word >> 16, pixels.y.word >> 16};
    return S_OK;
}

// Converts just two opposite corners. In a turned or tilted view out[0] need not be the upper left
// point, and the other two corners may lie outside the box that these span.
HRESULT CPGPWnd_3DImpl::mapRectToScreen(const base::SPDRect& rect, platform::Point out[2]) const {
    base::ignoreResult(mapToScreen({static_cast<float>(rect.left), static_cast<float>(rect.top)}, out[0]),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(mapToScreen({static_cast<float>(rect.right), static_cast<float>(rect.bottom)}, out[1]),
                       "a transform by the current view, which cannot fail");
    return S_OK;
}

// Returns 1 with out zeroed when the pixel shows no ground or the view or camera is absent. As an
// HRESULT 1 is not a failure code, so callers have to compare with 1, as screenRectToMap() does.
HRESULT CPGPWnd_3DImpl::screenToMap(const platform::Point& point, SPMapPointF& out) const {
    out = {};
    if (!m_pViewContext || !m_pCamera) return 1;
    const CPView3D& view = *m_pViewContext->view();
    // Pixels become 16.16 here, so each coordinate must lie between -32768 and 32767 for the
    // product to fit 32 bits.
    const CPFixedVector2 ndc = m_pCamera->toNormalised({CPFixed(point.x * 65536), CPFixed(point.y * 65536)});
    if (ndc.y.word >= view.m_fxHorizonY) return 1;  // no ground there
    const CPFixedVector3 ground = view.groundPoint(ndc);
    const SPGLTileTransform& t = view.m_transform;
    // Undoes the scene transform for one axis. With c = 1.5 (word 98304), unitMetres 1000, origin
    // 200000 and metresPerUnit 0.5 it gets 1500 metres, then 201500, then 403000 map units. A
    // metresPerUnit of zero or less counts as 1, which avoids a division by zero.
    const auto toMap = [&](CPFixed c, std::int32_t origin) {
        const std::int32_t metres =
            base::truncToInt(static_cast<float>(c.word) * (1.0f / 65536.0f) * static_cast<float>(t.unitMetres));
        const double perUnit = t.metresPerUnit > 0.0f ? t.metresPerUnit : 1.0;
        return static_cast<float>(std::trunc((static_cast<double>(metres) + origin) / perUnit));
    };
    out = {toMap(ground.x, t.originX), toMap(ground.y, t.originY)};
    return S_OK;
}

HRESULT CPGPWnd_3DImpl::screenRectToMap(const platform::Rect& rect, base::SPDRect& out) const {
    SPMapPointF a, b;
    if (screenToMap({rect.left, rect.top}, a) == 1) {
        out = base::SPDRect();
        return 1;
    }
    base::ignoreResult(screenToMap({rect.right, rect.bottom}, b), "a transform by the current view, which cannot fail");
    // A turned view can swap the corners, so the edges are sorted with top as the larger y.
    // Corners (500, 100) and (300, 400) give left 300, top 400, right 500, bottom 100.
    out.set(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
    return S_OK;
}

std::int32_t CPGPWnd_3DImpl::getScale() const { return m_pViewContext ? m_pViewContext->view()->m_nScale : 0; }

// A scale of 0 marks a plain position update, which also moves the position symbol. In follow mode
// such an update moves only the symbol and does not centre the view here, whereas a non-zero scale
// does centre it. A recent pan by the user blocks the centring but not the symbol.
void CPGPWnd_3DImpl::followPosition(std::int32_t scale, const SPMapPointF& point) {
    if (!m_pViewContext) return;
    // Without a controller nobody moves the view but the program.
    const bool following = m_pCamera && m_pCamera->getMode() == CPCamera3D::kModeFollow;
    if (!(following && scale == 0) && !(m_pCamera && userHolds(m_pCamera->m_nLastPanTick))) {
        // If the user has just changed the view by hand, 0 is passed in place of the requested
        // scale.
        centre(point.x, point.y, m_pCamera && userHolds(m_pCamera->m_nLastManipulationTick) ? 0 : scale);
        base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    }
    if (scale == 0) {
        m_pViewContext->renderer()->setPositionPoint(point.x, point.y);
        base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    }
}

// Does nothing during the hold after a manipulation by the user. Otherwise it remembers the old
// scale and limits the new one to kLargestScale; there is no lower limit.
void CPGPWnd_3DImpl::setScale(std::int32_t scale) {
    if (!m_pViewContext || (m_pCamera && userHolds(m_pCamera->m_nLastManipulationTick))) return;
    CPView3D& view = *m_pViewContext->view();
    view.m_nPreviousScale = view.m_nScale;
    view.m_nScale = std::min(scale, CPView3D::kLargestScale);
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
}

HRESULT CPGPWnd_3DImpl::getVisibleRect(base::SPDRect& out) const {
    out = base::SPDRect();
    if (!m_pViewContext) return S_OK;
    const SPGLMapRect v = m_pViewContext->view()->visibleMapRect();
    // The view's rectangle has its larger y in bottom, so the two are exchanged here.
    out.set(v.left, v.bottom, v.right, v.top);  // top the larger y
    return S_OK;
}

void CPGPWnd_3DImpl::setProfile(int profileId) {
    if (m_pViewContext) m_pViewContext->setProfile(profileId);
    // Makes the next frame a rebuild, unless a quick frame is asked for, so that the map is not
    // shown with data of the old profile.
    m_bReload = true;
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
}

// Drops the styles and marks the render context for a rebuild. It requests no repaint, so the
// effect shows with the next frame that something else causes.
void CPGPWnd_3DImpl::requestRebuild() {
    if (!m_pViewContext) return;
    m_pViewContext->renderContext()->clearStyles();
    m_pViewContext->renderContext()->m_bRebuild = 1;
}

// Saves the view into the record or restores it from there, by the same offsets and types both
// ways. Without a view the record is left as it was, with S_OK. Saving writes only the listed
// fields and leaves the other bytes alone.
HRESULT CPGPWnd_3DImpl::viewState(SPMapViewState& record, bool save) {
    if (!m_pViewContext) return S_OK;
    CPView3D& view = *m_pViewContext->view();
    if (save) {
        float x = 0.0f, y = 0.0f;
        view.targetMapPoint(&x, &y);
        put<std::uint32_t>(record, kStateMagic, SPMapViewState::kMagic);
        put<std::uint32_t>(record, kStateSize, SPMapViewState::kSize);
        put<std::uint32_t>(record, kStateValid, 1);
        put<float>(record, kStateTarget, x);
        put<float>(record, kStateTarget + 4, y);
        put<std::int32_t>(record, kStateScale, view.m_nScale);
        // Stored as degrees in a float: a heading of 5898240 is written as 90.0, and
        // degreesToFixed() turns it back when restoring.
        put<float>(record, kStateHeading, static_cast<float>(view.m_fxHeading) * (1.0f / 65536.0f));
        put<float>(record, kStateTilt, m_pCamera ? m_pCamera->getTiltAngle() : 0.0f);
        return S_OK;
    }
    // A record not marked valid leaves the view unchanged.
    if (get<std::uint32_t>(record, kStateValid) != 1) return S_OK;
    centre(get<float>(record, kStateTarget), get<float>(record, kStateTarget + 4),
           get<std::int32_t>(record, kStateScale));
    // Sets the target and not the heading itself, as setHeading() does.
    view.m_fxHeadingTarget = degreesToFixed(get<float>(record, kStateHeading));
    if (m_pCamera) m_pCamera->setTiltAngle(get<float>(record, kStateTilt));
    return S_OK;
}

HRESULT CPGPWnd_3DImpl::invalidate(const platform::Rect* rect, bool erase) {
    if (!handle()) return E_FAIL;
    const platform::Rect sentinel{0, 0, kSentinelEdge, kSentinelEdge};
    invalidateRect(rect ? rect : &sentinel, erase);
    return S_OK;
}

// Unlike redrawNow(), does not even ask for the paint while drawing is suppressed. redrawNow()
// does ask, but paint() still refuses in that state.
HRESULT CPGPWnd_3DImpl::update() {
    if (!drawingSuppressed()) platform::Window::updateWindow();
    return S_OK;
}

// The handler must be an IPAntyGeocoder pointer, or null, because the getters below cast it back
// from void* unchecked. It is not owned: it has to outlive its use here or be replaced by null
// first. The camera gets the same pointer.
void CPGPWnd_3DImpl::setSelectionHandler(void* handler) {
    if (m_pCamera) m_pCamera->setLongPressHandler(handler);
    m_pSelection = handler;
}

void CPGPWnd_3DImpl::getSelectionValue(data::IDObject_t& out) const {
    out = data::kNullObjectId;
    if (auto* geocoder = static_cast<features::IPAntyGeocoder*>(m_pSelection)) geocoder->getResultId(&out);
}

void CPGPWnd_3DImpl::getSelectionPoint(SPMapSelection& out) const {
    out = {};
    if (const auto* geocoder = static_cast<const features::IPAntyGeocoder*>(m_pSelection))
        out = {static_cast<float>(geocoder->m_pointX), static_cast<float>(geocoder->m_pointY), geocoder->m_stopRadius};
}

void CPGPWnd_3DImpl::resetInteraction(std::int32_t value) {
    if (m_pCamera) m_pCamera->resetInteraction(value);
}

void CPGPWnd_3DImpl::redrawNow() {
    if (!handle()) return;
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    platform::Window::updateWindow();
}

void CPGPWnd_3DImpl::setCameraMode(std::int32_t mode, std::int32_t flag) {
    if (m_pCamera) m_pCamera->setMode(mode, flag);
}

void CPGPWnd_3DImpl::setPositionFix(std::int32_t hasFix) {
    if (!m_pViewContext) return;
    CPGLRenderer& renderer = *m_pViewContext->renderer();
    // A fix outside follow mode switches the symbol on. Losing the fix does not switch it off
    // here; the renderer is only told through setPositionFix().
    if (hasFix != 0 && m_pCamera && m_pCamera->getMode() != CPCamera3D::kModeFollow) renderer.m_bPositionSymbol = 1;
    renderer.setPositionFix(hasFix);
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
}

// Tries three places in turn: the saved position, the default start point, and the middle of the
// whole map. The first two count only if they lie within the map's extent. They go through
// followPosition() and so respect a recent pan, while the last one centres the view directly.
void CPGPWnd_3DImpl::showStartView() {
    base::SPDRect extent;
    if (CPMapDocument* document = mapDocument()) {
        // Reset so that a failed call cannot leave half-filled edges behind.
        if (base::failed(document->getExtent(extent))) extent = base::SPDRect();
    } else {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
        geometry::CPPointGeometry min, max;
        if (cache && base::succeeded(cache->getExtent(&min, &max)))
            extent = base::SPDRect(base::SPDPoint(min.x(), min.y()), base::SPDPoint(max.x(), max.y()));
    }
    const CPGPSSettings& saved = CPGPSManager::getInstance().getSettings();
    const base::SPDPoint savedCentre(saved.positionX, saved.positionY);
    // An x of 0 counts as no saved position, even if the extent contains it.
    if (extent.contains(savedCentre) && saved.positionX != 0) {
        followPosition(saved.positionScale, {static_cast<float>(saved.positionX), static_cast<float>(saved.positionY)});
        return;
    }
    if (extent.contains(base::SPDPoint(kDefaultStartX, kDefaultStartY))) {
        followPosition(kDefaultStartScale, {kDefaultStartX, kDefaultStartY});
        return;
    }
    base::SPDRect wider = extent;
    // The margin is 0.05 of each side, so a width of 2000 is inflated by 100. It affects only the
    // scale, as the centre is taken from the extent itself, and keeps objects at the rim off the
    // window's edge.
    wider.inflate(std::fabs(extent.right - extent.left) * 0.05, std::fabs(extent.top - extent.bottom) * 0.05);
    centre(static_cast<float>((extent.left + extent.right) / 2), static_cast<float>((extent.top + extent.bottom) / 2),
           scaleForRect(wider));
    base::ignoreResult(invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
}

}  // namespace device
