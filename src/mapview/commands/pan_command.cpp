/*
 * Forwards mouse input to one of two state objects, which share a single data block held by the
 * command. A press normally lands in the select state; a move past the threshold with the button
 * held makes the pan state current, and the current state handles the release before the command
 * returns to select mode. The base class is asked first about presses, releases and moves with no
 * press held by a state, and an answer of 1 ends the handling there. The states and the data exist
 * only once activate has run.
 */
#include "mapview/commands/pan_command.h"

#include "mapview/commands/cursors.h"
#include "mapview/view/gp_doc.h"
#include "mapview/window/gp_wnd.h"
#include "platform/window/message_loop.h"

#include <cstdlib>
#include <new>

namespace mapview {

namespace {

// The cast is unchecked, so these states must run under a command whose data is a CPCmdPanData,
// which is what activate installs.
CPCmdPanData* panData(CPCommand* command) { return command ? static_cast<CPCmdPanData*>(command->getData()) : nullptr; }

/// Repaints the window with its moving flag cleared for the time of the repaint.
void refreshStill(CPCommand* command) {
    CPGPWnd* window = command->getWindow();
    if (!window) return;
    // The old flag is put back afterwards, so a key pressed in mid-drag leaves the window in its
    // moving state.
    const bool moving = window->isMoving();
    window->setMoving(false);
    command->refreshWindow();
    window->setMoving(moving);
}

}  // namespace

// A cursor value of 0 counts as no cursor: activate and switchMode then leave the window's cursor
// as it is.
CPCmdPanData::CPCmdPanData()
    : selectCursor(loadCommandCursor(kCursorPanSelect)), panCursor(loadCommandCursor(kCursorPanMove)) {}

// ---- pan state

std::intptr_t CPCmdPanState::enter(CPCommand* command) {
    CPCommandState::enter(command);
    if (CPCmdPanData* d = panData(command)) d->buttonDown = false;
    return 0;
}

std::intptr_t CPCmdPanState::onLButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint& client,
                                           CPCommand* command) {
    CPCmdPanData* d = panData(command);
    if (!d) return 1;
    d->buttonDown = true;
    d->pressMapPoint = map;
    d->pressClientPoint = client;
    m_moved = false;
    return 1;
}

std::intptr_t CPCmdPanState::onMouseMove(std::uint32_t, const SPDPoint& map, const CPGPPoint& client,
                                         CPCommand* command) {
    m_moved = true;
    CPCmdPanData* d = panData(command);
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    if (!d || !window || !d->buttonDown) return 1;
    // The two offsets have different origins. The map offset is taken from the press point, which
    // stays fixed for the whole drag, while the pixels are counted from the last step, because
    // pressClientPoint is overwritten below. With a press at x = 100 and moves to 110 and 117,
    // pixels.x is 10 and then 7.
    const SPDPoint mapOffset(map.x - d->pressMapPoint.x, map.y - d->pressMapPoint.y);
    const CPGPPoint pixels(client.x - d->pressClientPoint.x, client.y - d->pressClientPoint.y);
    if (pixels.x == 0 && pixels.y == 0) {
        m_moved = false;
        return 1;
    }
    window->setMoving(true);
    const platform::Rect c = window->clientRect();
    // Done once per drag: a second pass would save this command's own rectangle as the old clip
    // and lose the real one. Corners at (200, 100) and (1000, 700) on the screen confine the
    // cursor to (202, 102) to (998, 698).
    if (!d->clipped) {
        d->clipped = true;
        d->savedClip = platform::Window::cursorClip();
        const platform::Point a = window->clientToScreen({c.left, c.top});
        const platform::Point b = window->clientToScreen({c.right, c.bottom});
        const platform::Rect inner{a.x + 2, a.y + 2, b.x - 2, b.y - 2};
        platform::Window::clipCursor(&inner);
    }
    base::ignoreResult(window->scrollView(mapOffset, pixels), "a repaint request; a missed one is caught by the next");
    base::ignoreResult(window->invalidate(nullptr, false), "a repaint request; a missed one is caught by the next");
    base::ignoreResult(window->update(), "a repaint request; a missed one is caught by the next");
    std::int32_t listeners = 0;
    base::ignoreResult(window->getViewListenerCount(&listeners),
                       "a miss leaves the output empty, which the lines below test");
    // Listeners are told after the scroll and the repaint request, and the visible objects are
    // updated only when there is at least one listener.
    if (listeners > 0) {
        for (std::int32_t i = 0; i < listeners; ++i) window->getViewListener(i)->onViewMoved();
        window->updateVisibleObjects(CPGPRect(c));
    }
    d->pressClientPoint = client;
    // historySuspended records that this drag turned the history off, so the release turns it on
    // again but leaves alone a history that was off before.
    if (window->isHistoryEnabled()) {
        d->historySuspended = true;
        window->setHistoryEnabled(false, false);
    }
    // Leaving the window ends the drag.
    if (client.x < c.left || client.x >= c.right || client.y < c.top || client.y >= c.bottom)
        platform::postMessage(window->getHwnd(), platform::WM_LBUTTONUP, 0, 0);
    return 1;
}

// Undoes what the drag steps set up: the cursor clip, the moving flag and the suspended history.
std::intptr_t CPCmdPanState::onLButtonUp(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand* command) {
    CPCmdPanData* d = panData(command);
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    if (!d) return 1;
    if (d->clipped && d->buttonDown) {
        platform::Window::clipCursor(d->savedClip ? &*d->savedClip : nullptr);
        d->clipped = false;
    }
    d->buttonDown = false;
    if (window) {
        // The flag is cleared before the repaint below, so that the final picture is drawn with
        // the window no longer marked as moving.
        window->setMoving(false);
        if (m_moved) {
            base::ignoreResult(window->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
            base::ignoreResult(window->update(), "a repaint request; a missed one is caught by the next");
            m_moved = false;
        }
        if (d->historySuspended) window->setHistoryEnabled(true, true);
    }
    d->historySuspended = false;
    return 1;
}

// ---- select state

std::intptr_t CPCmdPanSelectState::onLButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint& client,
                                                 CPCommand* command) {
    // Fills the same fields as a press in pan mode, so the pan state can carry on a drag that
    // began here.
    CPCmdPanData* d = panData(command);
    if (!d) return 1;
    d->buttonDown = true;
    d->pressMapPoint = map;
    d->pressClientPoint = client;
    return 1;
}

std::intptr_t CPCmdPanSelectState::onLButtonUp(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                               CPCommand* command) {
    CPCmdPanData* d = panData(command);
    // A release without a recorded press picks nothing, for example when the right button has
    // already ended that press.
    if (!d || !d->buttonDown) return 1;
    d->buttonDown = false;
    pickObjectsAt(map, command, d->pickTolerance, d->filter, SPPickVariant{false, false});
    return 1;
}

std::intptr_t CPCmdPanSelectState::onRButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                                 CPCommand* command) {
    CPCmdPanData* d = panData(command);
    if (!d) return 0;
    // Forgetting the left press keeps its later release from picking a second time.
    d->buttonDown = false;
    pickObjectsAt(map, command, d->pickTolerance, d->filter, SPPickVariant{false, false});
    return 0;
}

std::intptr_t CPCmdPanSelectState::onKeyDown(std::uint32_t, std::uint32_t, std::uint32_t, CPCommand* command) {
    if (command) refreshStill(command);
    return 1;
}

std::intptr_t CPCmdPanSelectState::onSysKeyDown(std::uint32_t, std::uint32_t, std::uint32_t, CPCommand* command) {
    if (command) refreshStill(command);
    return 1;
}

void CPCmdPanSelectState::computePickRect(const SPDPoint& point, SPDRect* out, CPCommand* command) {
    CPCmdPanData* d = panData(command);
    // The qualified name is needed: inside the class the plain name would find this member instead
    // of the free function.
    mapview::computePickRect(command ? command->getWindow() : nullptr, d ? d->pickTolerance : kDefaultPickTolerance,
                             point, out);
}

// ---- command

CPCmdPan::~CPCmdPan() {
    // Both states are owned here; the base must not destroy the current one.
    m_pState = nullptr;
}

std::intptr_t CPCmdPan::activate(CPGPWnd* window) {
    m_pSelectState = std::make_unique<CPCmdPanSelectState>();
    m_pPanState = std::make_unique<CPCmdPanState>();
    // A command that holds data already keeps it and refuses the new one, which is then not kept either.
    auto fresh = std::make_unique<CPCmdPanData>();
    // On success the command's own data pointer is the owner, so the local one has to let go or
    // the block would be deleted twice.
    if (base::succeeded(setData(fresh.get()))) static_cast<void>(fresh.release());
    m_pState = m_pSelectState.get();
    m_pSelectState->enter(this);
    if (window) base::ignoreResult(window->setCommand(this), "setting a window's command always answers success");
    base::ignoreResult(setWindow(window), "binding the command to a window always answers success");
    // The cursor that was replaced is kept for deactivate; if none was set, savedCursor keeps its
    // 0 and nothing is put back.
    if (window && data()->selectCursor) data()->savedCursor = window->setCursor(data()->selectCursor);
    return 0;
}

std::intptr_t CPCmdPan::deactivate() {
    if (m_pSelectState) m_pSelectState->leave();
    if (m_pPanState) m_pPanState->leave();
    if (m_pWindow) {
        base::ignoreResult(m_pWindow->releaseCommand(this), "teardown: nothing is left to undo when letting go fails");
        if (data() && data()->savedCursor) m_pWindow->setCursor(data()->savedCursor);
    }
    return 0;
}

std::intptr_t CPCmdPan::switchMode() {
    if (!m_pSelectState || !m_pPanState) return 0;
    const bool toPan = !isPanMode();
    // The new state's enter is deliberately absent from this step: the pan state's enter clears
    // buttonDown, and the drag that caused the switch would stop at once.
    m_pState = toPan ? static_cast<CPCommandState*>(m_pPanState.get()) : m_pSelectState.get();
    const std::intptr_t cursor = data() ? (toPan ? data()->panCursor : data()->selectCursor) : 0;
    if (m_pWindow && cursor) m_pWindow->setCursor(cursor);
    return 0;
}

std::intptr_t CPCmdPan::suspend() {
    if (m_pWindow) m_pWindow->setCursor(loadCommandCursor(kCursorArrow));
    m_suspended = true;
    CPCmdMousePan::suspend();
    return 0;
}

std::intptr_t CPCmdPan::resume() {
    if (m_pWindow && data()) m_pWindow->setCursor(data()->selectCursor);
    m_suspended = false;
    return 0;
}

std::intptr_t CPCmdPan::onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    // Stays at the press for the whole drag, unlike pressClientPoint, so the release can tell
    // whether the cursor came back.
    m_pressPoint = client;
    if (m_suspended) return 0;
    if (CPCmdMousePan::onLButtonDown(flags, map, client) == 1) return 1;
    m_dragged = false;
    return m_pState ? m_pState->onLButtonDown(flags, map, client, this) : 0;
}

std::intptr_t CPCmdPan::onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 0;
    CPCmdPanData* d = data();
    if (!d) return 0;
    // While a state holds the press, the base class is not asked, so its own panning cannot
    // compete with the drag.
    if (!d->buttonDown && CPCmdMousePan::onMouseMove(flags, map, client) == 1) return 1;
    // Both axes must stay within 5 pixels for a move to be ignored. After a press at (100, 100),
    // (105, 95) does nothing and (106, 100) starts the pan. Each pan step resets the reference
    // point, so the next one needs x = 112 or more, or 100 or less, if y is unchanged.
    if (std::abs(client.x - d->pressClientPoint.x) <= 5 && std::abs(client.y - d->pressClientPoint.y) <= 5) return 0;
    m_dragged = true;
    if (d->buttonDown && !isPanMode()) switchMode();
    return m_pState ? m_pState->onMouseMove(flags, map, client, this) : 0;
}

std::intptr_t CPCmdPan::onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 0;
    if (CPCmdMousePan::onLButtonUp(flags, map, client) == 1) return 1;
    if (m_pWindow) m_pWindow->setMoving(false);
    if (m_dragged) {
        if (m_pWindow) {
            if (CPGPDoc* doc = m_pWindow->getDocument()) doc->setModified(true);
            base::ignoreResult(m_pWindow->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
            base::ignoreResult(m_pWindow->update(), "a repaint request; a missed one is caught by the next");
        }
        m_dragged = false;
    }
    if (isPanMode() && client == m_pressPoint) {
        // The drag came back to its start: it ends here and the release counts as a click.
        m_pPanState->onLButtonUp(flags, map, client, this);
        // The pan state's release has just cleared the flag, and the select state picks only when
        // it is set. With the mode switched as well, the call below reaches the select state.
        if (data()) data()->buttonDown = true;
        switchMode();
    }
    const std::intptr_t r = m_pState ? m_pState->onLButtonUp(flags, map, client, this) : 0;
    // After an ordinary drag the pan state must see the release first, since it frees the cursor;
    // only then does the mode change.
    if (isPanMode()) switchMode();
    return r;
}

std::intptr_t CPCmdPan::onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 1;
    return m_pState ? m_pState->onRButtonDown(flags, map, client, this) : 0;
}

// Gives null when memory runs out; the command has no states until it is activated.
CPCmdPan* createPanCommand() { return new (std::nothrow) CPCmdPan; }

}  // namespace mapview
