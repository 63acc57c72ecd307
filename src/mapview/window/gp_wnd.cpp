/*
 * Runs the map window: creation, message routing, the attached document, the current command, the
 * listeners and the conversions between client pixels and map coordinates. A static table from
 * handle to object leads an incoming message to its window. There windowProc offers it to the
 * command first, then sends it to the user-message handler, the handler table or the default
 * procedure. Handlers reach the default procedure through defaultProc, which relies on
 * m_currentMessage being set by windowProc. Conversions are passed on to m_view, and both the
 * document and the command may be set before or after the window exists.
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
#include "routing/stops/stop.h"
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

constexpr std::int32_t kHistoryCapacity = 10;

bool& classRegistered() {
    static bool registered = false;
    return registered;
}
// The window being created on this thread, read by the creation hook; null outside a begin/end
// pair and once the first window has been seen.
thread_local CPGPWnd* pendingWindow = nullptr;
// The hook that was installed before ours, put back by endWindowCreate. There is room for one, so
// begin and end have to alternate on a thread.
thread_local platform::CreationHook previousHook;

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

// Enters the window in the handle table from within the creation hook, so that fromHandle can find
// it before create() has returned. Pair it with endWindowCreate on the same thread, because the
// pending window and the saved hook are thread-local.
HRESULT beginWindowCreate(CPGPWnd* window) {
    pendingWindow = window;
    previousHook = platform::setCreationHook([](platform::Window& created) {
        // Only the first window the thread creates belongs to the pending object; children are left alone.
        if (pendingWindow && &created == pendingWindow) CPGPWnd::getWindowMap()[created.handle()] = pendingWindow;
        // Cleared whether or not the window matched, so a later window on this thread cannot be
        // taken for the pending one.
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

// The table holds plain pointers and owns nothing. Entries come from the creation hook and
// create(), and go in onNcDestroy and the destructor.
std::unordered_map<platform::WindowHandle, CPGPWnd*>& CPGPWnd::getWindowMap() {
    static std::unordered_map<platform::WindowHandle, CPGPWnd*> map;
    return map;
}

CPGPWnd* CPGPWnd::fromHandle(platform::WindowHandle handle) {
    if (handle == 0) return nullptr;
    const auto it = getWindowMap().find(handle);
    return it == getWindowMap().end() ? nullptr : it->second;
}

// Looks up the top-level window above the focus, so the answer is null when the map sits as a
// child inside another kind of frame.
CPGPWnd* CPGPWnd::getActiveMapWindow() {
    platform::Window* focus = platform::Window::getFocus();
    return focus ? fromHandle(focus->topLevel()->handle()) : nullptr;
}

// Handles without a map window object get the default handling of their platform window, or 0 when
// there is none.
LResult CPGPWnd::staticWindowProc(platform::WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam) {
    if (CPGPWnd* window = fromHandle(handle)) return window->windowProc(message, wParam, lParam);
    platform::Window* other = platform::Window::fromHandle(handle);
    return other ? other->defWindowProc(message, wParam, lParam) : 0;
}

CPGPWnd* CPGPWnd::getFirstMapWindow() {
    if (CPGPWnd* active = getActiveMapWindow()) return active;
    CPGPWnd* first = nullptr;
    platform::WindowHandle lowest = 0;
    // The iteration order of an unordered map is not fixed; taking the lowest handle gives the
    // same window as long as the table is unchanged.
    for (const auto& [handle, window] : getWindowMap())
        if (!first || handle < lowest) {
            first = window;
            lowest = handle;
        }
    return first;
}

// The flag stands on the stop with its bottom edge, centred across it:
//
//     +---+
//     | 1 |
//     +-x-+      x the stop
//
HRESULT CPGPWnd::getStopMarkerExtent(const SPDPoint& position, SPDRect* out) {
    // Installed as a static hook, so no window is passed in: the extent follows the view of the
    // first map window, and the call fails when there is none.
    CPGPWnd* window = getFirstMapWindow();
    if (!window || !out) return E_FAIL;
    CPGP& view = window->m_view;
    styling::CPGLObject* object = nullptr;
    if (!view.getGL() || base::failed(view.getGL()->getObject(styling::kIdDefFlagBegin, object))) return E_FAIL;
    // The object found under the flag's identifier may be of another kind; without a symbol there
    // is no pixel size to work with.
    const auto* flag = dynamic_cast<styling::CPGLSymbol*>(object);
    if (!flag) return E_FAIL;
    const platform::Size size = flag->getPixelSize(getDisplayIC());
    platform::Point at;
    if (base::failed(view.mapToScreen(position, at))) return E_FAIL;
    // A flag of 21 x 30 pixels at 100,200 gives 90,170 to 111,200. The right edge is counted from
    // the left one, so an odd width is kept whole.
    const CPGPRect pixels(at.x - size.cx / 2, at.y - size.cy, at.x - size.cx / 2 + size.cx, at.y);
    SPDRect r;
    const HRESULT hr = view.screenRectToMap(pixels, r);
    // Pixel y grows downwards and map y upwards, so the edges are sorted to give left <= right and
    // bottom <= top.
    out->left = std::min(r.left, r.right);
    out->right = std::max(r.left, r.right);
    out->bottom = std::min(r.bottom, r.top);
    out->top = std::max(r.bottom, r.top);
    return hr;
}

// The message table is filled here, before a window exists, so that messages arriving during
// creation already find their handlers.
CPGPWnd::CPGPWnd(bool autoDelete)
    : m_hbrBackground(platform::stockBrush(platform::LTGRAY_BRUSH)),
      m_pSettings(std::make_unique<CPGPWndSettings>()),
      m_pHistory(std::make_unique<CPWndStateList>(kHistoryCapacity)),
      m_bAutoDelete(autoDelete) {
    buildMessageMap();
    // The map's commands tell a double click from two clicks.
    setDoubleClicks(true);
}

// The order matters: the document lets go of the window first, the slider goes before the window
// it belongs to, and the message table is emptied last so that messages during destroy() still
// find their handlers. The erase covers a window that onNcDestroy has not taken out of the handle
// table.
CPGPWnd::~CPGPWnd() {
    if (m_pDoc)
        base::ignoreResult(m_pDoc->removeWindow(this), "teardown: nothing is left to undo when letting go fails");
    m_pSlider.reset();
    if (isCreated()) destroy();
    getWindowMap().erase(handle());
    freeMessageMap();
}

// Registers the window class on first use, so a separate call to gpInit is not required.
HRESULT CPGPWnd::create(platform::Window* parent, const CPGPRect& rect, bool visible) {
    if (!classRegistered()) {
        const HRESULT registered = gpInit(0);
        if (base::failed(registered)) return registered;
    }
    const HRESULT begun = beginWindowCreate(this);
    if (base::failed(begun)) return begun;
    const bool created = platform::Window::create(parent, rect, kMapWindowClass, visible);
    // Called before the result is looked at, so the previous creation hook is back in place after
    // a failed creation too.
    const HRESULT hr = endWindowCreate();
    if (!created) return 0;
    // Writes the same entry as the hook, and also covers the case where the hook saw another
    // window first.
    getWindowMap()[handle()] = this;
    routing::setStopMarkerExtentHook(&CPGPWnd::getStopMarkerExtent);
    // A document attached before the window had a handle was only remembered by attachDocument; it
    // is told of the window here.
    if (m_pDoc) {
        const HRESULT added = m_pDoc->addWindow(this);
        if (base::failed(added)) return added;
    }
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
    // Messages without an entry, such as keys and the middle button, can still reach the command;
    // after that they get the default handling.
    m_messageMap = {
        {WM_CREATE, &CPGPWnd::onCreate},
        {WM_DESTROY, &CPGPWnd::onDestroy},
        {WM_MOVE, &CPGPWnd::onMove},
        {WM_SIZE, &CPGPWnd::onSize},
        {WM_PAINT, &CPGPWnd::onPaint},
        {WM_CLOSE, &CPGPWnd::onClose},
        {WM_ERASEBKGND, &CPGPWnd::onEraseBkgnd},
        {kWmSysColorChange, &CPGPWnd::onSysColorChange},
        {WM_SETCURSOR, &CPGPWnd::onSetCursor},
        {kWmWindowPosChanging, &CPGPWnd::onWindowPosChanging},
        {kWmWindowPosChanged, &CPGPWnd::onWindowPosChanged},
        {kWmNotify, &CPGPWnd::onNotify},
        {WM_NCDESTROY, &CPGPWnd::onNcDestroy},
        {WM_HSCROLL, &CPGPWnd::onHScroll},
        {kWmVScroll, &CPGPWnd::onVScroll},
        {platform::WM_TIMER, &CPGPWnd::onTimer},
        {platform::WM_MOUSEMOVE, &CPGPWnd::onMouseMove},
        {platform::WM_LBUTTONDOWN, &CPGPWnd::onLButtonDown},
        {platform::WM_LBUTTONUP, &CPGPWnd::onLButtonUp},
        {platform::WM_LBUTTONDBLCLK, &CPGPWnd::onLButtonDblClk},
        {platform::WM_RBUTTONDOWN, &CPGPWnd::onRButtonDown},
        {platform::WM_RBUTTONUP, &CPGPWnd::onRButtonUp},
        {platform::WM_RBUTTONDBLCLK, &CPGPWnd::onRButtonDblClk},
        {kWmMouseWheel, &CPGPWnd::onMouseWheel},
        {kWmParentNotify, &CPGPWnd::onParentNotify},
        {WM_CAPTURECHANGED, &CPGPWnd::onCaptureChanged},
        {kWmQueryNewPalette, &CPGPWnd::onQueryNewPalette},
        {kWmPaletteChanged, &CPGPWnd::onPaletteChanged},
        {kWmPrint, &CPGPWnd::onPrint},
        {kWmPrintClient, &CPGPWnd::onPrintClient},
    };
}

void CPGPWnd::freeMessageMap() { m_messageMap.clear(); }

CPGPWnd::Handler CPGPWnd::findHandler(std::uint32_t message) const {
    const auto it = m_messageMap.find(message);
    return it == m_messageMap.end() ? nullptr : it->second;
}

// Only an answer of exactly 1 from the command stops a message; with another value the window goes
// on to handle it. A message consumed this way reaches neither the handler table nor the default
// procedure.
LResult CPGPWnd::windowProc(std::uint32_t message, WParam wParam, LParam lParam) {
    if (dispatchToCommand(message, wParam, lParam) == 1) return 1;
    if (message >= platform::WM_USER && message <= 0x7FFF) return handleUserMessage(message, wParam, lParam);
    const Handler handler = findHandler(message);
    if (!handler) return defWindowProc(message, wParam, lParam);
    // A handler can cause a nested message that runs through here again. Restoring the outer
    // number lets the outer handler's later defaultProc call still pass on its own message.
    const std::uint32_t outer = m_currentMessage;
    m_currentMessage = message;
    const LResult result = (this->*handler)(wParam, lParam);
    m_currentMessage = outer;
    return result;
}

// Valid inside a handler called from windowProc, since the message number is taken from
// m_currentMessage and not passed in.
LResult CPGPWnd::defaultProc(WParam wParam, LParam lParam) { return defWindowProc(m_currentMessage, wParam, lParam); }

LResult CPGPWnd::dispatchToCommand(std::uint32_t message, WParam wParam, LParam lParam) {
    if (!m_pCommand) return 0;
    // The range takes in the wheel, but it has no case in the switch, so it gets 0 and goes on to
    // onMouseWheel.
    if (message >= platform::WM_MOUSEMOVE && message <= kWmMouseWheel) {
        const CPGPPoint client(platform::lParamX(lParam), platform::lParamY(lParam));
        SPDPoint map;
        base::ignoreResult(m_view.screenToMap(client, map), "a transform by the current view, which cannot fail");
        const std::uint32_t flags = static_cast<std::uint32_t>(wParam);
        switch (message) {
        case platform::WM_MOUSEMOVE:
            m_pCommand->onMouseMove(flags, map, client);
            // Returning 0 keeps the move going to the window's own onMouseMove, which serves the
            // mouse listener and the button state.
            return 0;
        case platform::WM_LBUTTONDOWN:
            return m_pCommand->onLButtonDown(flags, map, client);
        case platform::WM_LBUTTONUP:
            return m_pCommand->onLButtonUp(flags, map, client);
        case platform::WM_LBUTTONDBLCLK:
            return m_pCommand->onLButtonDblClk(flags, map, client);
        // The middle button shares the calls of the right one, so a command cannot tell the two
        // apart by the call.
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
    // An lParam of 0x001E0001 gives a repeat count of 1 and flags of 0x1E.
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
    // The command hears of the destruction while m_pCommand is still set; onDestroy clears the
    // pointer afterwards. An answer of 1 would keep onDestroy from running.
    case platform::WM_DESTROY:
        return m_pCommand->onDestroy();
    default:
        return 0;
    }
}

// In the Windows message convention 0 lets the creation go on, while -1 would cancel it.
LResult CPGPWnd::onCreate(WParam, LParam) { return 0; }

// Drops the pointer without deleting the command, which the window does not own.
LResult CPGPWnd::onDestroy(WParam wParam, LParam lParam) {
    m_pCommand = nullptr;
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onMove(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onClose(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onWindowPosChanging(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onWindowPosChanged(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onParentNotify(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

LResult CPGPWnd::onCaptureChanged(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

// Names its message outright, so it does not depend on m_currentMessage as defaultProc does.
LResult CPGPWnd::onMouseActivate(WParam wParam, LParam lParam) {
    return defWindowProc(kWmMouseActivate, wParam, lParam);
}

// Ends the tracking that onMouseMove marks, after the listener has been told.
LResult CPGPWnd::onMouseLeave(WParam wParam, LParam lParam) {
    if (m_pMouseListener) m_pMouseListener->onMouseLeave();
    m_bMouseTracked = false;
    return defWindowProc(kWmMouseLeave, wParam, lParam);
}

LResult CPGPWnd::onMouseHover(WParam, LParam) {
    setFocus();
    return 0;
}

// The value is the handle of the control that sent the message. A scroll message from a standard
// scroll bar carries 0 there and so does not match the slider's window.
bool CPGPWnd::isFromSlider(LParam lParam) const {
    return m_bSliderEnabled && m_pSlider && m_pSlider->window() &&
           static_cast<platform::WindowHandle>(lParam) == m_pSlider->window()->handle();
}

// Here lParam is the address of a notification header and has to be 0 or point to a live one,
// since the sender is read from it.
LResult CPGPWnd::onNotify(WParam wParam, LParam lParam) {
    const auto* header = reinterpret_cast<const SPNotifyHeader*>(lParam);
    if (header && isFromSlider(static_cast<LParam>(header->from))) return m_pSlider->onNotify(*header);
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onHScroll(WParam wParam, LParam lParam) {
    if (!isFromSlider(lParam)) return defaultProc(wParam, lParam);
    // The low word is the scroll code and the high word the thumb position: 0x00050004 is code 4
    // at position 5.
    return m_pSlider->onScroll(static_cast<std::int32_t>(wParam & 0xFFFFu),
                               static_cast<std::int32_t>((static_cast<std::uint32_t>(wParam) >> 16) & 0xFFFFu));
}

// Reports the background as erased without painting it, which avoids flicker but leaves it to the
// paint code to cover the whole client area.
LResult CPGPWnd::onEraseBkgnd(WParam, LParam) { return 1; }

// The six button handlers share one body, which tells them apart by m_currentMessage.
LResult CPGPWnd::onLButtonDown(WParam wParam, LParam lParam) { return onButtonMessage(wParam, lParam); }
LResult CPGPWnd::onLButtonUp(WParam wParam, LParam lParam) { return onButtonMessage(wParam, lParam); }
LResult CPGPWnd::onLButtonDblClk(WParam wParam, LParam lParam) { return onButtonMessage(wParam, lParam); }
LResult CPGPWnd::onRButtonDown(WParam wParam, LParam lParam) { return onButtonMessage(wParam, lParam); }
LResult CPGPWnd::onRButtonUp(WParam wParam, LParam lParam) { return onButtonMessage(wParam, lParam); }
LResult CPGPWnd::onRButtonDblClk(WParam wParam, LParam lParam) { return onButtonMessage(wParam, lParam); }

// A double click leaves the button state alone; the next mouse move sets it from the flags.
LResult CPGPWnd::onButtonMessage(WParam wParam, LParam lParam) {
    if (m_currentMessage == platform::WM_LBUTTONDOWN) setLeftButtonDown(true);
    if (m_currentMessage == platform::WM_LBUTTONUP) setLeftButtonDown(false);
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onMouseMove(WParam wParam, LParam lParam) {
    const CPGPPoint client(static_cast<std::int32_t>(lParam & 0xFFFF),
                           static_cast<std::int32_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF));
    SPDPoint map;
    base::ignoreResult(m_view.screenToMap(client, map), "a transform by the current view, which cannot fail");
    // The listener is served here and not in dispatchToCommand, so it gets moves with or without a
    // current command.
    if (m_pMouseListener) m_pMouseListener->onMouseMove(static_cast<std::uint32_t>(wParam), map);
    m_bMouseTracked = true;
    // Takes the state from the message itself, which corrects it when a press or release did not
    // reach onButtonMessage, for instance because the command consumed it.
    setLeftButtonDown((wParam & platform::MK_LBUTTON) != 0);
    return defaultProc(wParam, lParam);
}

// The low word holds the pressed keys and buttons: 1 for a plain turn, 0 when, say, Ctrl is held.
// The wheel does not change the view here.
LResult CPGPWnd::onMouseWheel(WParam wParam, LParam) { return (wParam & 0xFFFFu) == 0 ? 1 : 0; }

LResult CPGPWnd::onSetCursor(WParam wParam, LParam lParam) {
    // An answer of 1 ends the cursor handling, so the default procedure does not replace the
    // window's own cursor.
    if (m_hCursor) return 1;
    return defaultProc(wParam, lParam);
}

// The procedure is stored only after the timer has started, so a failed start leaves no entry. A
// second call with the same id replaces the procedure. Use an id other than 0, because 0 is the
// answer for failure.
std::uintptr_t CPGPWnd::setTimerProc(std::uintptr_t id, std::uint32_t elapseMs, TimerProc proc) {
    if (!proc || !isCreated() || setTimer(id, elapseMs) == 0) return 0;
    m_timerProcs[id] = proc;
    return id;
}

// Stops just the timers set through setTimerProc; for another id it answers false and leaves that
// timer running.
bool CPGPWnd::killTimerProc(std::uintptr_t id) {
    if (m_timerProcs.erase(id) == 0) return false;
    killTimer(id);
    return true;
}

// Timers without a stored procedure get the default handling.
LResult CPGPWnd::onTimer(WParam wParam, LParam lParam) {
    const auto it = m_timerProcs.find(wParam);
    if (it == m_timerProcs.end()) return defaultProc(wParam, lParam);
    it->second(*this, wParam);
    return 0;
}

LResult CPGPWnd::onSysColorChange(WParam wParam, LParam lParam) {
    // Dropped before getDisplayIC() is called below, so the layers are not rebuilt against the old
    // context.
    deleteDisplayIC();
    base::ignoreResult(m_view.getLayers()->recreate(getDisplayIC()),
                       "a drawing object that cannot be made draws nothing now and is made again when next needed");
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    return defaultProc(wParam, lParam);
}

LResult CPGPWnd::onQueryNewPalette(WParam, LParam) {
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
    // In the Windows convention a nonzero answer says that the palette was realised.
    return 1;
}

LResult CPGPWnd::onPaletteChanged(WParam wParam, LParam lParam) { return defaultProc(wParam, lParam); }

// Without a context this is an ordinary paint. With one, the client area is drawn if kPrfClient is
// set; otherwise nothing is drawn and the answer is still 1.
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

// The last message of a window. The default handling runs first, then the handle leaves the table,
// and with the last map window the shared display context goes too. A handle no longer in the
// table ends the call early, so the context is not deleted on its account.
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
    // Null is refused, so this call cannot be used to detach a document.
    if (!document) return E_POINTER;
    if (m_pDoc && m_pDoc != document)
        base::ignoreResult(m_pDoc->removeWindow(this), "teardown: nothing is left to undo when letting go fails");
    // Set before addWindow and kept when that fails; the scale limits are then not loaded.
    m_pDoc = document;
    // Without a handle the document is only remembered, and create() adds the window later.
    if (handle()) {
        const HRESULT hr = document->addWindow(this);
        if (base::failed(hr)) return hr;
    }
    const platform::Rect client = clientRect();
    m_nMinScale = loadScaleLimit(true, &client);
    m_nMaxScale = loadScaleLimit(false, &client);
    return S_OK;
}

// Replaces the current command without telling it, and null leaves the window with none. The
// pointer is not owned and has to stay valid until it is replaced or released.
HRESULT CPGPWnd::setCommand(CPCommandSubscriber* command) {
    m_pCommand = command;
    return S_OK;
}

HRESULT CPGPWnd::releaseCommand(CPCommandSubscriber* command) {
    // A command that has already been replaced gets E_FAIL, so its late release cannot remove its
    // successor.
    if (m_pCommand != command) return E_FAIL;
    m_pCommand = nullptr;
    return S_OK;
}

namespace {
// Takes out one entry per call, so a listener added twice has to be removed twice.
template <class T>
HRESULT removeFirst(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return E_FAIL;
    list.erase(it);
    return S_OK;
}
}  // namespace

// Stores the pointer unchecked: it must not be null, it is not owned, and a listener added twice
// is told twice. Remove it before it is destroyed.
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
// There is one place for a mouse listener, so a new one displaces the old, unlike the view and
// scale lists.
HRESULT CPGPWnd::setMouseListener(CPMouseListener* listener) {
    m_pMouseListener = listener;
    return S_OK;
}
// Works like releaseCommand: a listener that has been displaced cannot clear the one that took its
// place.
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

// Exchanges the brush alone and asks for no repaint.
void CPGPWnd::setBackgroundScheme(std::int32_t id) {
    m_hbrBackground = platform::stockBrush(id == 227 || id == 229 ? platform::BLACK_BRUSH : platform::LTGRAY_BRUSH);
}

void CPGPWnd::setOverlaysSuspended(bool suspend) {
    m_bOverlaysSuspended = suspend;
    // The list is walked directly, so a listener must not add or remove view listeners from within
    // this call.
    for (CPViewListener* l : m_viewListeners) l->onOverlaysSuspended(suspend);
}

// Locks nest by counting: after lock, lock, unlock the count is 1 and the answer still true; the
// next unlock brings it to 0, asks for the update and answers false. While overlays are suspended
// that update is left out. Every unlock needs an earlier lock, or the count goes below 0 and the
// next lock merely returns it to 0.
bool CPGPWnd::lockRedraw(bool lock) {
    m_nLockCount += lock ? 1 : -1;
    if (m_nLockCount == 0 && !m_bOverlaysSuspended)
        base::ignoreResult(update(), "a repaint request; a missed one is caught by the next");
    return m_nLockCount > 0;
}

void CPGPWnd::setDrawSet(std::int32_t id) {
    m_view.setDrawSet(id);
    base::ignoreResult(updateWindow(true), "a repaint request; a missed one is caught by the next");
}

void CPGPWnd::showCentreCross() {
    m_bShowCentre = true;
    // A null rectangle stands for the whole client area, and false asks for no background erase.
    base::ignoreResult(invalidate(nullptr, false), "a repaint request; a missed one is caught by the next");
}

// ---- conversions

CPGPRect CPGPWnd::clientGPRect() const { return CPGPRect(clientRect()); }

// This and the conversions below use the view's current transform, so results go stale once the
// view changes. The output array needs room for n points.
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

// The corners run round the window, so they form a closed outline without crossing: for 800 x 600
// pixels they come from 0,0, then 800,0, then 800,600, then 0,600.
HRESULT CPGPWnd::getViewPolygon(SPDPoint (&out)[4]) const {
    const CPGPRect c = clientGPRect();
    base::ignoreResult(m_view.screenToMap(c.topLeft(), out[0]), "a transform by the current view, which cannot fail");
    base::ignoreResult(m_view.screenToMap(c.topRight(), out[1]), "a transform by the current view, which cannot fail");
    base::ignoreResult(m_view.screenToMap(c.bottomRight(), out[2]),
                       "a transform by the current view, which cannot fail");
    base::ignoreResult(m_view.screenToMap(c.bottomLeft(), out[3]),
                       "a transform by the current view, which cannot fail");
    return S_OK;
}

HRESULT CPGPWnd::getVisibleWorldRect(SPDRect& out) const {
    SPDPoint corners[4];
    base::ignoreResult(getViewPolygon(corners),
                       "the view's corners are transforms by the current view, which cannot fail");
    // Starts from a real corner and not from zeros, which would pull the map origin into the
    // result. Taking the extremes of all four corners also holds when they do not form an upright
    // rectangle in the map, as in a turned view.
    out = SPDRect(corners[0], corners[0]);
    for (const SPDPoint& p : corners) {
        out.left = std::min(out.left, p.x);
        out.right = std::max(out.right, p.x);
        out.bottom = std::min(out.bottom, p.y);
        out.top = std::max(out.top, p.y);
    }
    return S_OK;
}

// Gives a square around the map point whose side is a physical length, so the pick area keeps its
// size on devices of different resolution. Both outputs are optional, and without a context the
// display's resolution is used.
HRESULT CPGPWnd::getPickRect(CPDC* dc, const SPDPoint& point, std::int32_t millimetres, SPDRect* worldOut,
                             CPGPRect* pixelOut) {
    if (millimetres < 1) return E_FAIL;
    platform::Point p;
    const HRESULT hr = m_view.mapToScreen(point, p);
    if (base::failed(hr)) return hr;
    CPDC* context = dc ? dc : getDisplayIC();
    // HIMETRIC units are hundredths of a millimetre, hence the 100. At 96 dpi, 5 mm are about 19
    // pixels, so half is 9 and the square 18 wide; below 2 pixels the half is 0 and the square
    // empty.
    const std::int32_t half = context->himetricToPixels(millimetres * 100) / 2;
    const CPGPRect square(p.x - half, p.y - half, p.x + half, p.y + half);
    if (pixelOut) *pixelOut = square;
    if (!worldOut) return S_OK;
    SPDRect r;
    const HRESULT converted = m_view.screenRectToMap(square, r);
    // Sorted as in getStopMarkerExtent, since the map's y axis runs against that of the pixels.
    worldOut->left = std::min(r.left, r.right);
    worldOut->right = std::max(r.left, r.right);
    worldOut->bottom = std::min(r.bottom, r.top);
    worldOut->top = std::max(r.bottom, r.top);
    return converted;
}

}  // namespace mapview
