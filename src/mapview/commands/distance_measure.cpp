/*
 * Measures a path that the user clicks on the map and shows its length while the pointer moves.
 * Mouse moves and left presses go first to the panning base class and reach the measuring state if
 * panning answers 0. A left click adds a point, trackDistance draws a rubber line from the last
 * point to the pointer, and a right click or Escape ends the measurement. The state object holds
 * no values of its own: points, lengths and flags live in the data object, which the paint path in
 * draw also reads. Lengths are summed in map units and converted to metres for display.
 */
#include "mapview/commands/distance_measure.h"

#include "base/text/wide_format.h"
#include "mapview/commands/cursors.h"
#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/view/gp.h"
#include "mapview/window/gp_wnd.h"
#include "platform/window/input_state.h"
#include "styling/gl_types.h"
#include "styling/pdc.h"

#include <cmath>
#include <cstdarg>
#include <new>

namespace mapview {

namespace {

// Null without a window, without a document, or when the document is of another kind.
CPGenericGraphicDatabase* databaseOf(CPGPWnd* window) {
    return window ? dynamic_cast<CPGenericGraphicDatabase*>(window->getDocument()) : nullptr;
}

double unitsToMetres(CPGPWnd* window, double units) {
    CPGPDoc* doc = window ? window->getDocument() : nullptr;
    // Without a document there is no scale to apply, so the map units come back unchanged.
    return doc ? doc->unitsToMetres(units) : units;
}

/// Clears the document's selection when there is one.
void clearSelection(CPGPWnd* window) {
    CPGenericGraphicDatabase* db = databaseOf(window);
    if (db && db->getSelectedGraphic()) {
        const SPDRect none;
        base::ignoreResult(db->selectGraphic(nullptr, &none), "clearing the selection always answers success");
    }
}

}  // namespace

CPCmdDistanceMeasureData::CPCmdDistanceMeasureData()
    : pen(platform::createPen(platform::PS_SOLID, 3, platform::rgb(50, 50, 255))) {}

// ---- state

std::intptr_t CPCmdDistanceMeasureState::enter(CPCommand* command) {
    // The base call stores the command in m_pCommand, which leave depends on because it gets no
    // argument.
    CPCommandState::enter(command);
    if (auto* c = dynamic_cast<CPCmdDistanceMeasure*>(command)) c->clearTexts();
    return 0;
}

std::intptr_t CPCmdDistanceMeasureState::leave() {
    // May run twice for one state, from deactivate and later from setState or a new activation;
    // clearing the texts again does no harm.
    if (auto* c = dynamic_cast<CPCmdDistanceMeasure*>(m_pCommand)) c->clearTexts();
    return 0;
}

std::intptr_t CPCmdDistanceMeasureState::onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                                     CPCommand* command) {
    if (auto* c = dynamic_cast<CPCmdDistanceMeasure*>(command)) c->trackDistance(true, flags, map, client);
    return 1;
}

std::intptr_t CPCmdDistanceMeasureState::onLButtonDown(std::uint32_t, const SPDPoint& map, const CPGPPoint&,
                                                       CPCommand* command) {
    auto* c = dynamic_cast<CPCmdDistanceMeasure*>(command);
    if (!c || !c->data()) return 1;
    CPCmdDistanceMeasureData& d = *c->data();
    // A finished path stays visible until this click, which wipes it and becomes the first point
    // of a new one.
    if (d.finished) {
        d.finished = false;
        d.redrawn = false;
        d.total = d.segment = d.running = 0;
        d.noPoint = true;
        d.points.clear();
        if (c->getWindow())
            base::ignoreResult(c->getWindow()->invalidate(nullptr, true),
                               "a repaint request; a missed one is caught by the next");
    }
    // The segment was measured by the last mouse move. From (0,0), a move to (3,4) gives segment
    // 5; the click makes the total 5 and the segment 0; a move on to (3,10) gives segment 6 and 11
    // in all.
    d.total += d.segment;
    d.segment = 0;
    d.points.push_back(map);
    d.start = map;
    // The rubber line starts here: there is no line from here to an older pointer position to take away.
    d.current = map;
    d.noPoint = false;
    clearSelection(c->getWindow());
    return 1;
}

std::intptr_t CPCmdDistanceMeasureState::onRButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&,
                                                       CPCommand* command) {
    auto* c = dynamic_cast<CPCmdDistanceMeasure*>(command);
    if (!c) return 1;
    // Marked finished before the repaint, so the running box is already left out. The segment
    // still being dragged is not added to the total.
    c->finishMeasurement();
    c->refreshWindow();
    CPGenericGraphicDatabase* db = databaseOf(c->getWindow());
    if (db) {
        const SPDRect none;
        base::ignoreResult(db->selectGraphic(nullptr, &none), "clearing the selection always answers success");
    }
    return 1;
}

std::intptr_t CPCmdDistanceMeasureState::onKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t,
                                                   CPCommand* command) {
    auto* c = dynamic_cast<CPCmdDistanceMeasure*>(command);
    if (!c) return 1;
    // Escape alone ends the measurement, but every key leads to the repaint below.
    if (key == platform::VK_ESCAPE) c->finishMeasurement();
    if (CPGPWnd* window = c->getWindow()) {
        const bool moving = window->isMoving();
        // The repaint runs with the moving flag off, and the flag then gets back the value it had.
        window->setMoving(false);
        c->refreshWindow();
        window->setMoving(moving);
    }
    return 1;
}

// ---- command

std::intptr_t CPCmdDistanceMeasure::activate(CPGPWnd* window) {
    // The new data object is kept just on the first activation; later ones go on with the values
    // already held.
    bind(window, new CPCmdDistanceMeasureData, new CPCmdDistanceMeasureState);
    m_measureCursor = loadCommandCursor(kCursorMeasure);
    if (window) window->setCursor(m_measureCursor);
    return 0;
}

std::intptr_t CPCmdDistanceMeasure::deactivate() {
    // The state leaves but is not deleted, and m_pWindow stays set; the next setState or the
    // destructor deals with the state.
    if (m_pState) m_pState->leave();
    if (m_pWindow) {
        // The command lets go of the window before the document's windows are refreshed, so that
        // they repaint without it.
        base::ignoreResult(m_pWindow->releaseCommand(this), "teardown: nothing is left to undo when letting go fails");
        if (CPGPDoc* doc = m_pWindow->getDocument())
            base::ignoreResult(doc->refreshWindows(), "a repaint request; a missed one is caught by the next");
        m_pWindow->setCursor(m_restoreCursor);
    }
    return 0;
}

std::intptr_t CPCmdDistanceMeasure::onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    // An answer of 0 means that panning did not use the move. The caller gets 1 either way.
    if (CPCmdMousePan::onMouseMove(flags, map, client) == 0 && m_pState)
        m_pState->onMouseMove(flags, map, client, this);
    return 1;
}

std::intptr_t CPCmdDistanceMeasure::onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    if (CPCmdMousePan::onLButtonDown(flags, map, client) == 0 && m_pState)
        m_pState->onLButtonDown(flags, map, client, this);
    return 1;
}

std::intptr_t CPCmdDistanceMeasure::onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) {
    // The state is not told of the release, as points are set on the press.
    return CPCmdMousePan::onLButtonUp(flags, map, client);
}

std::intptr_t CPCmdDistanceMeasure::draw(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t flags) {
    drawPath(view, dc, rect, flags);
    // The paint has wiped the rubber line, so the next trackDistance must not try to remove it;
    // with an inverting pen that would draw it instead.
    if (data()) data()->redrawn = true;
    // A negative key state means the button is down, so a repaint shows the total box just while
    // the left button is held.
    if (dc) drawLabels(dc, platform::getKeyState(platform::VK_LBUTTON) < 0);
    return 0;
}

std::intptr_t CPCmdDistanceMeasure::drawPath(CPGP* view, styling::CPDC* dc, const SPDRect&, std::int32_t) {
    CPCmdDistanceMeasureData* d = data();
    if (!d || !view || !dc) return 0;
    if (d->noPoint) {
        d->segment = 0;
        return 0;
    }
    const platform::PenRef old = dc->selectObject(d->pen);
    // Joins neighbouring points, so a single point draws nothing. The rubber line is not part of
    // this path; the next mouse move brings it back.
    for (std::size_t i = 1; i < d->points.size(); ++i) {
        platform::Point a, b;
        base::ignoreResult(view->mapToScreen(d->points[i - 1], a),
                           "a transform by the current view, which cannot fail");
        base::ignoreResult(view->mapToScreen(d->points[i], b), "a transform by the current view, which cannot fail");
        dc->moveTo(a.x, a.y);
        dc->lineTo(b.x, b.y);
    }
    dc->selectObject(old);
    return 0;
}

namespace {
std::u16string formatNumber(const char16_t* format, ...) {
    char16_t text[64];
    va_list args;
    va_start(args, format);
    base::formatBounded(text, 64, format, args);
    va_end(args);
    return text;
}
}  // namespace

std::u16string CPCmdDistanceMeasure::formatLength(double metres) {
    // The limit itself stays in metres: 1000 gives 1000.0 m, while 1500 gives 1.5 km.
    return metres > 1000 ? formatNumber(u"%.1f km", metres / 1000) : formatNumber(u"%.1f m", metres);
}

void CPCmdDistanceMeasure::trackDistance(bool showTotal, std::uint32_t, const SPDPoint& map, const CPGPPoint&) {
    CPCmdDistanceMeasureData* d = data();
    if (!d) return;
    // Both positions are updated before the finished check, so they follow the pointer even after
    // the measurement has ended.
    d->previous = d->current;
    d->current = map;
    if (d->finished) return;
    d->segment = std::sqrt((map.x - d->start.x) * (map.x - d->start.x) + (map.y - d->start.y) * (map.y - d->start.y));
    d->running = d->total + d->segment;
    // Before the first click there is no start to measure from, and a segment left over would be
    // added to the total by that click.
    if (d->noPoint) {
        d->segment = 0;
        return;
    }
    // Just running is converted in place; total and segment stay in map units, so they can go on
    // being added up.
    d->running = unitsToMetres(m_pWindow, d->running);
    if (!m_pWindow) return;
    std::unique_ptr<platform::DeviceContext> device = m_pWindow->getDC();
    if (!device) return;
    styling::CPDC dc;
    dc.attach(device.get());
    const platform::PenRef oldPen = dc.selectObject(d->pen);
    // With this mode, drawing the same line twice restores the pixels beneath it, which is how the
    // old rubber line is removed without a repaint.
    const int oldRop = dc.setROP2(platform::R2_NOTXORPEN);
    CPGP* view = m_pWindow->getView();
    platform::Point a, b;
    base::ignoreResult(view->mapToScreen(d->start, a), "a transform by the current view, which cannot fail");
    // There is nothing to remove after a paint, or when the last position was the start itself, as
    // it is right after a click.
    if (!d->redrawn && (d->previous.x != d->start.x || d->previous.y != d->start.y)) {
        base::ignoreResult(view->mapToScreen(d->previous, b), "a transform by the current view, which cannot fail");
        dc.moveTo(a.x, a.y);
        dc.lineTo(b.x, b.y);
    }
    m_runningText = formatLength(d->running);
    m_totalText = formatLength(unitsToMetres(m_pWindow, d->total));
    // The boxes are painted between removing the old line and drawing the new one, so that the
    // line inverts finished box pixels and its removal restores them.
    drawLabels(&dc, showTotal);
    base::ignoreResult(view->mapToScreen(d->current, b), "a transform by the current view, which cannot fail");
    dc.moveTo(a.x, a.y);
    dc.lineTo(b.x, b.y);
    // The pen and the drawing mode go back while the device is still attached, and detaching comes
    // before the device is released.
    dc.selectObject(oldPen);
    dc.setROP2(oldRop);
    dc.detach();
    // Drawn outside a paint, the line and the texts reach the screen only when the window is told.
    device.reset();
    m_pWindow->surfaceDrawn();
    // A rubber line is on the screen again, so the next move has one to remove.
    d->redrawn = false;
}

void CPCmdDistanceMeasure::drawLabels(styling::CPDC* dc, bool showTotal) {
    CPCmdDistanceMeasureData* d = data();
    // Both texts are empty after clearTexts and until the first tracked move past a point, and
    // then no box is drawn.
    if (!dc || !d || (m_runningText.empty() && m_totalText.empty())) return;
    const int oldMode = dc->setBkMode(platform::TRANSPARENT);
    const platform::BrushRef yellow = platform::createSolidBrush(styling::kPaletteFlag | platform::rgb(255, 255, 0));
    const std::uint32_t format = platform::DT_RIGHT | platform::DT_VCENTER | platform::DT_SINGLELINE |
                                 platform::DT_NOPREFIX | platform::DT_NOCLIP;
    auto box = [&](const platform::Rect& r, const std::u16string& text) {
        dc->fillRect(r, yellow);
        dc->drawEdgeRaised(r);
        // Leaves 4 pixels between the right-aligned text and the edge of the box.
        platform::Rect inside{r.left, r.top, r.right - 4, r.bottom};
        dc->drawText(text, inside, format);
    };
    const platform::Rect first{kLabelX, kLabelY, kLabelX + kLabelWidth, kLabelY + kLabelHeight};
    // The total is above 0 only once a second point has closed a segment. The running box keeps
    // its place 2 pixels below this one even when this one is not drawn.
    if (d->total > 0 && showTotal) box(first, m_totalText);
    if (!d->finished) box({first.left, first.bottom + 2, first.right, first.bottom + 2 + kLabelHeight}, m_runningText);
    dc->setBkMode(oldMode);
}

void CPCmdDistanceMeasure::finishMeasurement() {
    // Just sets the flag: points and total are kept, so drawPath goes on showing the path until
    // the next left click.
    if (data()) data()->finished = true;
}

void CPCmdDistanceMeasure::clearTexts() {
    m_runningText.clear();
    m_totalText.clear();
}

// Returns null when memory runs out, so the caller has to check the result.
CPCmdDistanceMeasure* createDistanceMeasureCommand() { return new (std::nothrow) CPCmdDistanceMeasure; }

}  // namespace mapview
