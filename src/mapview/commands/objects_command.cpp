/*
 * Turns mouse input on the map into picking an object or dragging a zoom rectangle. CPCmdObjects
 * offers button presses, releases and idle moves to the panning base class first and passes on
 * what panning leaves to the current state. The select and zoom states keep the drag in one shared
 * CPCmdObjectsData, so a press taken by the first can be continued by the second. A drag ends with
 * the rectangle armed; a later release while it is armed sets the view's scale and centre and
 * raises returnToSelect, which the command consumes by switching back to the select state.
 */
#include "mapview/commands/objects_command.h"

#include "mapview/commands/cursors.h"
#include "mapview/view/display_ic.h"
#include "mapview/view/gp.h"
#include "mapview/view/gp_doc.h"
#include "mapview/window/gp_wnd.h"
#include "platform/window/input_state.h"
#include "styling/pdc.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace mapview {

namespace {

// The cast is unchecked, so the states may be driven only by a command whose data is a
// CPCmdObjectsData. A null command gives null, which the callers test.
CPCmdObjectsData* objectsData(CPCommand* command) {
    return command ? static_cast<CPCmdObjectsData*>(command->getData()) : nullptr;
}

platform::Point clientOf(CPGPWnd* window, const SPDPoint& point) {
    platform::Point p;
    if (window)
        base::ignoreResult(window->mapPointToScreen(point, p), "a transform by the current view, which cannot fail");
    return p;
}

bool hasSecondCorner(const CPCmdObjectsData& d) { return d.cornerB.x != 0 && d.cornerB.y != 0; }

// Map y grows upwards, so bottom takes the smaller y. Corners (3, 9) and (7, 2) give left 3, right
// 7, bottom 2 and top 9, whichever way the drag ran.
SPDRect orderedRect(const SPDPoint& a, const SPDPoint& b) {
    SPDRect r;
    r.left = std::min(a.x, b.x);
    r.right = std::max(a.x, b.x);
    r.bottom = std::min(a.y, b.y);
    r.top = std::max(a.y, b.y);
    return r;
}

/// Keeps the cursor inside the window rectangle less two pixels on each side.
void confine(CPGPWnd* window) {
    // The clip rectangle is in screen coordinates, so the client corners are converted first. A
    // client area of 800 by 600 at screen (100, 100) confines the cursor to (102, 102) up to (898,
    // 698).
    const platform::Rect c = window->clientRect();
    const platform::Point a = window->clientToScreen({c.left, c.top});
    const platform::Point b = window->clientToScreen({c.right, c.bottom});
    const platform::Rect inner{a.x + 2, a.y + 2, b.x - 2, b.y - 2};
    platform::Window::clipCursor(&inner);
}

// Does nothing unless a drag has confined the cursor, so it can be called on any path that ends
// one. Without a saved rectangle the null argument lifts the confinement altogether.
void releaseClip(CPCmdObjectsData& d) {
    if (!d.clipped) return;
    d.clipped = false;
    platform::Window::clipCursor(d.savedClip ? &*d.savedClip : nullptr);
}

}  // namespace

CPCmdObjectsData::CPCmdObjectsData() : arrowCursor(loadCommandCursor(kCursorArrow)) {}

// The stored map corners are converted on every call, so the test follows the current view. They
// are sorted afterwards because the drag may have run in any direction. With client corners (50,
// 40) and (10, 10), the point (10, 10) is inside and (50, 40) is not. A second corner with a zero
// coordinate counts as absent.
bool CPCmdObjectsData::isInsideZoomRect(const SPDPoint& point, CPCommand* command) const {
    if (cornerB.x == 0 || cornerB.y == 0) return false;
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    if (!window) return false;
    const platform::Point a = clientOf(window, cornerA), b = clientOf(window, cornerB), p = clientOf(window, point);
    const platform::Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// ---- select state

std::intptr_t CPCmdObjectSelectState::onLButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                                    CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    if (!d) return 1;
    d->buttonDown = true;
    d->cornerA = map;
    // Forgets the previous second corner, so a release without a drag cannot be taken for a
    // rectangle.
    d->cornerB = SPDPoint();
    return 1;
}

std::intptr_t CPCmdObjectSelectState::onLButtonUp(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                                  CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    // pickAllowed is false when this press has just removed an armed rectangle; its release must
    // not select an object as well.
    if (!d || !d->pickAllowed || !d->buttonDown) return 1;
    // Cleared before the pick, which may open the choice dialog, so that the press is already over
    // while the user chooses.
    d->buttonDown = false;
    pickObjectsAt(map, command, d->pickTolerance, d->filter, SPPickVariant{true, true});
    return 1;
}

std::intptr_t CPCmdObjectSelectState::onRButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                                    CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    if (d) pickObjectsAt(map, command, d->pickTolerance, d->filter, SPPickVariant{true, true});
    return 0;
}

void CPCmdObjectSelectState::computePickRect(const SPDPoint& point, SPDRect* out, CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    // The qualification is needed: inside this class the plain name finds the member function,
    // which hides the free one.
    mapview::computePickRect(command ? command->getWindow() : nullptr, d ? d->pickTolerance : kDefaultPickTolerance,
                             point, out);
}

// ---- zoom state

std::intptr_t CPCmdObjectZoomState::enter(CPCommand* command) {
    CPCommandState::enter(command);
    m_drawn = false;
    return 0;
}

std::intptr_t CPCmdObjectZoomState::leave() {
    m_drawn = false;
    return 0;
}

std::intptr_t CPCmdObjectZoomState::onLButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                                  CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    if (!d) return 1;
    d->buttonDown = true;
    // An armed rectangle keeps its corners, since this press may be the click that zooms to it.
    // pressMapPoint is stored in both cases, so a drag from here can still start a new rectangle.
    if (!d->armed) {
        d->cornerA = map;
        d->cornerB = SPDPoint();
    }
    d->pressMapPoint = map;
    return 1;
}

std::intptr_t CPCmdObjectZoomState::onMouseMove(std::uint32_t, const SPDPoint& map, const CPGPPoint& client,
                                                CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    auto* objects = dynamic_cast<CPCmdObjects*>(command);
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    if (!d || !objects || !window || !d->buttonDown) return 1;
    const platform::Point press = clientOf(window, d->pressMapPoint);
    // Both axes must move by more than 5 pixels. From a press at (100, 100), a move to (130, 104)
    // is ignored and one to (106, 106) goes on.
    if (std::abs(client.x - press.x) <= 5 || std::abs(client.y - press.y) <= 5) return 1;
    // Dragging while armed gives up the old rectangle and starts another at the press point. With
    // armed cleared, the coming release arms the new one instead of zooming.
    if (d->armed) {
        d->cornerA = d->pressMapPoint;
        d->cornerB = SPDPoint();
        d->armed = false;
    }
    d->cornerB = map;
    if (hasSecondCorner(*d)) {
        d->rectangleShown = true;
        const CPGPPoint a = clientOf(window, d->cornerA), b = clientOf(window, d->cornerB);
        if (std::unique_ptr<platform::DeviceContext> device = window->getDC()) {
            styling::CPDC dc;
            dc.attach(device.get());
            dc.loadDeviceMetrics();
            // The outline is drawn in XOR, so the old one is removed by drawing it again at
            // exactly the points used last time. That is why the client points are kept and not
            // recomputed from the map corners.
            if (m_drawn) objects->drawRubberRect(window->getView(), &dc, &m_previousA, &m_previousB);
            objects->drawRubberRect(window->getView(), &dc, &a, &b);
            m_drawn = true;
            dc.detach();
        }
        base::ignoreResult(window->update(), "a repaint request; a missed one is caught by the next");
        m_previousA = a;
        m_previousB = b;
    }
    if (!d->clipped && d->rectangleShown) {
        d->clipped = true;
        // The clip in force has to be read before confine replaces it, and clipped lets this
        // happen once per drag; otherwise releaseClip would restore the command's own rectangle.
        d->savedClip = platform::Window::cursorClip();
        confine(window);
    }
    return 1;
}

// A release has two meanings. After a drag it arms the rectangle and changes nothing in the view;
// when the rectangle is already armed it zooms to it. A release with neither leaves everything
// unarmed.
std::intptr_t CPCmdObjectZoomState::onLButtonUp(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand* command) {
    CPCmdObjectsData* d = objectsData(command);
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    if (!d) return 1;
    d->buttonDown = false;
    releaseClip(*d);
    if (d->armed) {
        std::vector<std::int32_t> scales;
        if (CPGPDoc* doc = window ? window->getDocument() : nullptr) {
            // The first call only asks for the number of scales, so that the vector has its size
            // before the second call fills it.
            const std::int32_t n = doc->getScales(nullptr, nullptr, nullptr);
            if (n > 0) {
                scales.resize(static_cast<std::size_t>(n));
                doc->getScales(scales.data(), nullptr, nullptr);
            }
        }
        const SPDRect r = orderedRect(d->cornerA, d->cornerB);
        d->armed = false;
        // The state does not switch modes itself. CPCmdObjects::onLButtonUp sees this flag after
        // the state has returned and then goes back to selecting.
        d->returnToSelect = true;
        d->rectangleShown = false;
        if (window) {
            const SPDPoint centre((r.left + r.right) / 2, (r.bottom + r.top) / 2);
            // The scale that fits the rectangle is held at or above the first entry of the
            // document's scale list. If the rectangle would need 1:1200 and the list starts at
            // 5000, the view is set to 1:5000 around the same centre.
            std::uint32_t denominator = window->getScaleOfWorldRect(r, getDisplayIC());
            // An empty scale list sets no lower bound.
            if (!scales.empty() && scales.front() > 0 && denominator < static_cast<std::uint32_t>(scales.front()))
                denominator = static_cast<std::uint32_t>(scales.front());
            base::ignoreResult(window->setScaleAt(denominator, centre, getDisplayIC()),
                               "a setter of a plain value, which cannot fail");
        }
    } else if (hasSecondCorner(*d)) {
        d->armed = true;
    }
    return 1;
}

// ---- command

CPCmdObjects::CPCmdObjects()
    : m_pSelectState(std::make_unique<CPCmdObjectSelectState>()),
      m_pZoomState(std::make_unique<CPCmdObjectZoomState>()) {
    // A command that holds data already keeps it and refuses the new one, which is then not kept either.
    auto fresh = std::make_unique<CPCmdObjectsData>();
    if (base::succeeded(setData(fresh.get()))) static_cast<void>(fresh.release());
}

CPCmdObjects::~CPCmdObjects() {
    // Both states are owned here; the base must not destroy the current one.
    m_pState = nullptr;
}

void CPCmdObjects::showCursor(std::intptr_t cursor) {
    if (m_pWindow && cursor && m_pWindow->getCursor() != cursor) m_pWindow->setCursor(cursor);
}

std::intptr_t CPCmdObjects::activate(CPGPWnd* window) {
    m_pState = m_pSelectState.get();
    m_pSelectState->enter(this);
    if (window) base::ignoreResult(window->setCommand(this), "setting a window's command always answers success");
    base::ignoreResult(setWindow(window), "binding the command to a window always answers success");
    CPCmdObjectsData* d = data();
    if (window && d->arrowCursor) d->savedCursor = window->setCursor(d->arrowCursor);
    d->insideCursor = loadCommandCursor(kCursorObjectInside);
    d->outsideCursor = loadCommandCursor(kCursorObjectOutside);
    return 0;
}

std::intptr_t CPCmdObjects::deactivate() {
    CPCmdObjectsData* d = data();
    if (m_pWindow) {
        if (d->savedCursor) m_pWindow->setCursor(d->savedCursor);
        if (d->rectangleShown) {
            // Cleared before the repaint is requested, because draw paints the rectangle as long
            // as this flag is set.
            d->rectangleShown = false;
            base::ignoreResult(m_pWindow->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
        }
        base::ignoreResult(m_pWindow->releaseCommand(this), "teardown: nothing is left to undo when letting go fails");
    }
    m_pSelectState->leave();
    m_pZoomState->leave();
    return 0;
}

// Only the state pointer changes; enter and leave are not called. The corners and buttonDown in
// the shared data therefore survive, which lets a drag begun in the select state continue in the
// zoom state.
std::intptr_t CPCmdObjects::switchMode() {
    if (!isZoomMode()) {
        m_pState = m_pZoomState.get();
        return 0;
    }
    m_pState = m_pSelectState.get();
    CPCmdObjectsData* d = data();
    // When returnToSelect is set, the zoom has already hidden the rectangle and changed the view,
    // so no repaint is requested for it here.
    if (!d->returnToSelect) {
        d->rectangleShown = false;
        if (m_pWindow)
            base::ignoreResult(m_pWindow->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
    }
    return 0;
}

std::intptr_t CPCmdObjects::suspend() {
    // While this is set, the mouse handlers return before touching the drag data or the current
    // state.
    m_suspended = true;
    CPCmdMousePan::suspend();
    if (m_pWindow) {
        data()->cursorBeforeSuspend = m_pWindow->getCursor();
        m_pWindow->setCursor(data()->arrowCursor);
    }
    return 0;
}

std::intptr_t CPCmdObjects::resume() {
    m_suspended = false;
    if (m_pWindow && data()->cursorBeforeSuspend) m_pWindow->setCursor(data()->cursorBeforeSuspend);
    onChangeView();
    return 0;
}

std::intptr_t CPCmdObjects::onChangeView() {
    CPCmdObjectsData* d = data();
    d->cursorBeforeSuspend = d->arrowCursor;
    // m_viewMoved works once: when set, it keeps the present cursor for this call and is then
    // cleared.
    if (!m_viewMoved)
        showCursor(d->arrowCursor);
    else
        m_viewMoved = false;
    // A negative key state means the button is down. A view change with the right button held
    // drops the rectangle and any drag in progress; onRButtonDown relies on this to cancel a left
    // drag.
    if (platform::getKeyState(platform::VK_RBUTTON) < 0) {
        d->cornerA = d->cornerB = SPDPoint();
        d->buttonDown = d->rectangleShown = d->armed = d->returnToSelect = false;
        if (m_pWindow)
            base::ignoreResult(m_pWindow->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
    }
    return 0;
}

std::intptr_t CPCmdObjects::draw(CPGP* view, styling::CPDC* dc, const SPDRect&, std::int32_t) {
    CPCmdObjectsData* d = data();
    if (!d->rectangleShown || !view || !dc) return 0;
    // Drawn from the map corners, so after a scroll or a change of scale the rectangle appears at
    // its new place on the screen.
    drawRubberRectMap(view, dc, &d->cornerA, &d->cornerB);
    return 0;
}

void CPCmdObjects::drawRubberRectMap(CPGP* view, styling::CPDC* dc, const SPDPoint* a, const SPDPoint* b) {
    if (!view || !a || !b) return;
    platform::Point pa, pb;
    base::ignoreResult(view->mapToScreen(*a, pa), "a transform by the current view, which cannot fail");
    base::ignoreResult(view->mapToScreen(*b, pb), "a transform by the current view, which cannot fail");
    const CPGPPoint ca(pa), cb(pb);
    drawRubberRect(view, dc, &ca, &cb);
}

void CPCmdObjects::drawRubberRect(CPGP*, styling::CPDC* dc, const CPGPPoint* a, const CPGPPoint* b) {
    if (!dc || !a || !b) return;
    m_rubberBand.drawRect(
        dc, CPGPRect(std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)));
}

bool CPCmdObjects::getZoomRect(SPDRect* out) {
    CPCmdObjectsData* d = data();
    if (!d->rectangleShown || !out) return false;
    *out = orderedRect(d->cornerA, d->cornerB);
    return true;
}

bool CPCmdObjects::getZoomRectCorners(SPDPoint out[4]) {
    SPDRect r;
    if (!out || !m_pWindow || !getZoomRect(&r)) return false;
    // The two remaining corners are combined in screen pixels and mapped back, since in a rotated
    // view the map rectangle's own corners would not lie under the drawn outline. With pixels (10,
    // 20) and (90, 60), out[1] comes from (90, 20) and out[3] from (10, 60).
    platform::Point pixels[2];
    base::ignoreResult(m_pWindow->mapRectToScreen(r, pixels), "a transform by the current view, which cannot fail");
    out[0] = SPDPoint(r.left, r.top);
    base::ignoreResult(m_pWindow->screenPointToMap(platform::Point{pixels[1].x, pixels[0].y}, out[1]),
                       "a transform by the current view, which cannot fail");
    out[2] = SPDPoint(r.right, r.bottom);
    base::ignoreResult(m_pWindow->screenPointToMap(platform::Point{pixels[0].x, pixels[1].y}, out[3]),
                       "a transform by the current view, which cannot fail");
    return true;
}

std::intptr_t CPCmdObjects::onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 0;
    CPCmdObjectsData* d = data();
    // A move can be reported although the mouse stands still. The first one at the press position
    // passes, and repeats there are answered as handled.
    if (client == d->pressPoint) {
        if (client == d->lastMovePoint) return 1;
        d->lastMovePoint = client;
    }
    // Panning is not offered the move while a button is held or a rectangle is armed, so nearing
    // the window edge does not pan then.
    if (!d->buttonDown && !(isZoomMode() && d->armed) && CPCmdMousePan::onMouseMove(flags, map, client) == 1) return 1;
    if (!d->buttonDown) platform::Window::clipCursor(nullptr);
    if (d->buttonDown && !isZoomMode() && !d->rightPressed) {
        const platform::Point a = clientOf(m_pWindow, d->cornerA);
        // Once both distances from the first corner exceed 5 pixels the press becomes a drag. The
        // same move is then forwarded below to the zoom state, which is current by that time.
        if (std::abs(a.x - client.x) > 5 && std::abs(a.y - client.y) > 5) {
            d->pickAllowed = true;
            switchMode();
        }
    } else {
        d->rightPressed = false;
    }
    if (isZoomMode() && d->armed) showCursor(d->isInsideZoomRect(map, this) ? d->insideCursor : d->outsideCursor);
    return m_pState ? m_pState->onMouseMove(flags, map, client, this) : 0;
}

std::intptr_t CPCmdObjects::onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 0;
    if (CPCmdMousePan::onLButtonDown(flags, map, client) == 1) return 1;
    CPCmdObjectsData* d = data();
    d->pressPoint = client;
    d->pickAllowed = true;
    // A press outside the armed rectangle removes it. The release that follows selects nothing,
    // yet the press is recorded as a first corner, so dragging on from here can draw a new
    // rectangle.
    if (d->armed && isZoomMode() && !d->isInsideZoomRect(map, this)) {
        switchMode();
        d->armed = false;
        d->pickAllowed = false;
        showCursor(d->arrowCursor);
        d->cornerA = map;
        d->cornerB = SPDPoint();
        d->buttonDown = true;
        return 1;
    }
    return m_pState ? m_pState->onLButtonDown(flags, map, client, this) : 0;
}

std::intptr_t CPCmdObjects::onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 0;
    CPCmdObjectsData* d = data();
    if (CPCmdMousePan::onLButtonUp(flags, map, client) == 1) {
        d->rectangleShown = false;
        return 1;
    }
    const std::intptr_t r = m_pState ? m_pState->onLButtonUp(flags, map, client, this) : 0;
    d->pickAllowed = true;
    if (d->armed && d->insideCursor) showCursor(d->insideCursor);
    // The flag is cleared only after switchMode, which reads it to decide whether a repaint is
    // needed.
    if (d->returnToSelect) {
        switchMode();
        d->returnToSelect = false;
        showCursor(d->arrowCursor);
    }
    d->buttonDown = false;
    return r;
}

std::intptr_t CPCmdObjects::onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (m_suspended) return 1;
    CPCmdObjectsData* d = data();
    // A right press during a left drag cancels the drag: the cursor is freed first, and
    // onChangeView then resets the corners and flags.
    if (d->buttonDown) {
        releaseClip(*d);
        onChangeView();
        d->rectangleShown = false;
        return 1;
    }
    if (d->armed && isZoomMode() && !d->isInsideZoomRect(map, this)) {
        switchMode();
        d->armed = false;
        showCursor(d->arrowCursor);
        d->rectangleShown = false;
        if (m_pWindow)
            base::ignoreResult(m_pWindow->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
        return 0;
    }
    d->rightPressed = true;
    return m_pState ? m_pState->onRButtonDown(flags, map, client, this) : 0;
}

CPCmdObjects* createObjectsCommand() { return new (std::nothrow) CPCmdObjects; }

}  // namespace mapview
