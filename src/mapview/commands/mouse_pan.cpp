/*
 * Turns presses near the window edge into pan steps. A mouse move sets the zone and its arrow
 * cursor; a press in an edge zone confines the cursor, scrolls one step, suspends the view history
 * and starts a one-shot wait timer. That timer starts a repeating one, which sends the window
 * further button-down messages, so repeated steps run through the same press handler. The static
 * timer procedures reach the command's timer ids through pointers stored as window properties, and
 * the release handler ends what the press began.
 */
#include "mapview/commands/mouse_pan.h"

#include "mapview/commands/cursors.h"
#include "mapview/window/gp_wnd.h"
#include "platform/window/input_state.h"
#include "platform/window/message_loop.h"

namespace mapview {

namespace {

// A held key has the high bit of its state set, which makes the signed value negative.
bool leftButtonHeld() { return platform::getKeyState(platform::VK_LBUTTON) < 0; }

/// Zone (1 to 9, not 5) to the index of its cursor among the eight loaded.
constexpr std::int32_t kZoneCursorIds[10] = {0, 106, 107, 108, 113, 0, 109, 112, 111, 110};

}  // namespace

CPCmdMousePan::CPCmdMousePan() {
    for (std::int32_t i = 0; i < 8; ++i) m_zoneCursors[i] = loadCommandCursor(kCursorEdgeFirst + i);
}

// The window properties hold pointers into this object and a running timer would write through
// them, so both must go before the memory does.
CPCmdMousePan::~CPCmdMousePan() {
    if (!m_pWindow) return;
    if (m_waitTimerId) m_pWindow->killTimerProc(m_waitTimerId);
    if (m_repeatTimerId) m_pWindow->killTimerProc(m_repeatTimerId);
    m_pWindow->removeProp(kWaitTimerProp);
    m_pWindow->removeProp(kRepeatTimerProp);
    if (m_clipped) platform::Window::clipCursor(m_savedClip ? &*m_savedClip : nullptr);
}

// Zone 5 and numbers outside 1 to 9 answer 0, which also keeps the table index in range. Zone 3
// loads cursor 108.
std::intptr_t CPCmdMousePan::zoneCursor(std::int32_t zone) {
    if (zone < 1 || zone > 9 || zone == kZoneInside) return 0;
    return loadCommandCursor(kZoneCursorIds[zone]);
}

platform::Rect CPCmdMousePan::screenRectOfWindow() const {
    const platform::Rect c = m_pWindow->clientRect();
    const platform::Point a = m_pWindow->clientToScreen({c.left, c.top});
    const platform::Point b = m_pWindow->clientToScreen({c.right, c.bottom});
    return {a.x, a.y, b.x, b.y};
}

void CPCmdMousePan::confineCursor() {
    const platform::Rect w = screenRectOfWindow();
    const platform::Rect inner{w.left + 2, w.top + 2, w.right - 2, w.bottom - 2};
    platform::Window::clipCursor(&inner);
}

void CPCmdMousePan::restoreEdgeCursor() {
    if (m_edgeCursorShown && m_pWindow) m_pWindow->setCursor(m_savedCursor);
    m_edgeCursorShown = false;
    m_savedCursor = 0;
}

// The zone follows from the slope of the line from the window centre to the cursor, with dy
// counted upwards. In an 800 by 600 window steep is 300 / 200 = 1.5 and flat is 150 / 400 = 0.375;
// a cursor 300 left of and 200 above the centre has slope -0.67, which with dx below 0 gives zone
// 1, the top left.
void CPCmdMousePan::updateEdgeZone(const platform::Point* screenPoint) {
    if (!m_pWindow || !screenPoint) return;
    const platform::Rect r = screenRectOfWindow();
    const std::int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const platform::Rect client = m_pWindow->clientRect();
    const std::int32_t width = client.width(), height = client.height();
    const std::int32_t dx = screenPoint->x - cx;
    const std::int32_t dy = cy - screenPoint->y;
    // A window narrower than four pixels has no slopes to tell the zones apart: only up and down remain.
    const double steep = width / 4 ? static_cast<double>(height / 2) / (width / 4) : 0.0;
    const double flat = width / 2 ? static_cast<double>(height / 4) / (width / 2) : 0.0;
    std::int32_t zone = 0;
    if (dx != 0) {
        const double s = static_cast<double>(dy) / dx;
        if (-steep < s && s < -flat)
            zone = dx < 0 ? 1 : 9;
        else if (-flat < s && s < flat)
            zone = dx < 0 ? 4 : 6;
        else if (flat < s && s < steep)
            zone = dx < 0 ? 7 : 3;
    }
    if (zone == 0) zone = dy < 0 ? 8 : 2;
    m_zone = zone;
    const std::intptr_t cursor = zoneCursor(zone);
    // Only the first edge cursor saves what it replaced; saving again on a zone change would store
    // an arrow as the cursor to return to.
    if (!m_edgeCursorShown) {
        m_savedCursor = m_pWindow->setCursor(cursor);
        m_edgeCursorShown = true;
    } else if (m_pWindow->getCursor() != cursor) {
        m_pWindow->setCursor(cursor);
    }
}

// A held button leaves the zone alone, so a pan in progress does not stop when the cursor passes
// through the middle of the window.
bool CPCmdMousePan::isInsideInnerArea(const CPGPPoint* clientPoint) {
    if (!m_pWindow || !clientPoint || m_leftDown) return false;
    const platform::Rect c = m_pWindow->clientRect();
    const platform::Rect inner{c.left + m_borderWidth, c.top + m_borderWidth, c.right - m_borderWidth,
                               c.bottom - m_borderWidth};
    if (clientPoint->x < inner.left || clientPoint->x >= inner.right || clientPoint->y < inner.top ||
        clientPoint->y >= inner.bottom)
        return false;
    m_zone = kZoneInside;
    restoreEdgeCursor();
    return true;
}

std::intptr_t CPCmdMousePan::onMouseMove(std::uint32_t, const SPDPoint&, const CPGPPoint& client) {
    if (!m_pWindow) return 0;
    // Read from the key state rather than remembered, so a release that never reached onLButtonUp
    // still ends the confinement here.
    m_leftDown = leftButtonHeld();
    if (!m_leftDown && m_clipped) {
        m_clipped = false;
        platform::Window::clipCursor(nullptr);
    }
    if (!m_leftDown && isInsideInnerArea(&client)) return 0;
    const platform::Point screen = platform::getCursorPos();
    updateEdgeZone(&screen);
    if (m_leftDown && m_clipped) confineCursor();
    return m_viewMoved ? 1 : 0;
}

std::intptr_t CPCmdMousePan::onLButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint& client) {
    if (!m_pWindow) return 0;
    // Called for its effect on m_zone: a press in the inner area sets zone 5 and goes no further,
    // while in the band the zone of the last mouse move stands.
    isInsideInnerArea(&client);
    if (m_zone == kZoneInside) return 0;
    m_leftDown = true;
    // The repeat timer comes back here with the cursor already confined; saving the clip again
    // would store the confinement itself.
    if (!m_clipped) {
        m_clipped = true;
        m_savedClip = platform::Window::cursorClip();
        confineCursor();
    }
    const platform::Rect c = m_pWindow->clientRect();
    const CPGPPoint centre((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    // The target lies on the far side of the centre from the cursor. In an 800 pixel wide window a
    // press at x = 790 gives 400 + (400 - 790) / 10 = 361, a shift of -39 pixels.
    const CPGPPoint target(centre.x + (centre.x - client.x) / 10, centre.y + (centre.y - client.y) / 10);
    SPDPoint from, to;
    base::ignoreResult(m_pWindow->screenPointToMap(centre, from), "a transform by the current view, which cannot fail");
    base::ignoreResult(m_pWindow->screenPointToMap(target, to), "a transform by the current view, which cannot fail");
    const CPGPPoint pixels(target.x - centre.x, target.y - centre.y);
    if (pixels.x != 0 || pixels.y != 0) {
        m_pWindow->setMoving(true);
        base::ignoreResult(m_pWindow->scrollView(SPDPoint(to.x - from.x, to.y - from.y), pixels),
                           "a repaint request; a missed one is caught by the next");
        m_viewMoved = true;
        base::ignoreResult(m_pWindow->invalidate(nullptr, false),
                           "a repaint request; a missed one is caught by the next");
        base::ignoreResult(m_pWindow->update(), "a repaint request; a missed one is caught by the next");
        std::int32_t listeners = 0;
        base::ignoreResult(m_pWindow->getViewListenerCount(&listeners),
                           "a miss leaves the output empty, which the lines below test");
        if (listeners > 0) {
            for (std::int32_t i = 0; i < listeners; ++i) m_pWindow->getViewListener(i)->onViewMoved();
            m_pWindow->updateVisibleObjects(CPGPRect(c));
        }
    }
    // The flag is set only when this pan switched the history off, so a history that was off
    // already stays off after the release.
    if (m_pWindow->isHistoryEnabled()) {
        m_historySuspended = true;
        m_pWindow->setHistoryEnabled(false, false);
    }
    // Repeated presses find the repeat timer running and start no second wait.
    if (m_repeatTimerId == 0) {
        m_pWindow->setProp(kWaitTimerProp, reinterpret_cast<std::intptr_t>(&m_waitTimerId));
        m_pWindow->setProp(kRepeatTimerProp, reinterpret_cast<std::intptr_t>(&m_repeatTimerId));
        m_waitTimerId = m_pWindow->setTimerProc(kEdgeWaitTimer, kEdgeWaitMs, &CPCmdMousePan::waitTimerProc);
    }
    return 1;
}

std::intptr_t CPCmdMousePan::onLButtonUp(std::uint32_t, const SPDPoint&, const CPGPPoint&) {
    m_viewMoved = false;
    if (!m_leftDown) return 0;
    if (m_pWindow && m_waitTimerId) m_pWindow->killTimerProc(m_waitTimerId);
    m_waitTimerId = 0;
    if (m_pWindow && m_repeatTimerId) {
        m_pWindow->removeProp(kWaitTimerProp);
        m_pWindow->removeProp(kRepeatTimerProp);
        m_pWindow->killTimerProc(m_repeatTimerId);
    }
    m_repeatTimerId = 0;
    if (m_clipped) {
        m_clipped = false;
        platform::Window::clipCursor(m_savedClip ? &*m_savedClip : nullptr);
    }
    if (m_pWindow) {
        m_pWindow->setMoving(false);
        base::ignoreResult(m_pWindow->invalidate(nullptr, false),
                           "a repaint request; a missed one is caught by the next");
        base::ignoreResult(m_pWindow->update(), "a repaint request; a missed one is caught by the next");
        if (m_historySuspended) m_pWindow->setHistoryEnabled(true, true);
    }
    m_historySuspended = false;
    m_leftDown = false;
    return 1;
}

std::intptr_t CPCmdMousePan::suspend() {
    m_zone = kZoneInside;
    restoreEdgeCursor();
    return 0;
}

// Fires once: it kills its own timer, then stores the repeat timer's id in the command, where
// onLButtonUp finds it.
void CPCmdMousePan::waitTimerProc(CPGPWnd& window, std::uintptr_t) {
    if (auto* wait = reinterpret_cast<std::uintptr_t*>(window.getProp(kWaitTimerProp))) {
        window.killTimerProc(*wait);
        *wait = 0;
    }
    if (auto* repeat = reinterpret_cast<std::uintptr_t*>(window.getProp(kRepeatTimerProp)))
        *repeat = window.setTimerProc(kEdgeRepeatTimer, kEdgeRepeatMs, &CPCmdMousePan::repeatTimerProc);
}

void CPCmdMousePan::repeatTimerProc(CPGPWnd& window, std::uintptr_t id) {
    if (leftButtonHeld()) {
        const platform::Point client = window.screenToClient(platform::getCursorPos());
        platform::sendMessage(window.getHwnd(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON,
                              platform::makeLParam(client.x, client.y));
        return;
    }
    // The button is up, so the timer ends itself even if the command saw no release. The id passed
    // in serves when the property is gone.
    auto* repeat = reinterpret_cast<std::uintptr_t*>(window.getProp(kRepeatTimerProp));
    window.killTimerProc(repeat ? *repeat : id);
    if (repeat) *repeat = 0;
}

}  // namespace mapview
