/*
 * Lists the route calculator's stops as rows and turns taps and toolbar commands into calls on
 * that calculator or on the navigation controller. fillList() builds a text for each stop, with
 * the distances appended behind "; ", and drawItem() takes that text apart again, so the two must
 * agree on the format. Edits go to the calculator first and the rows are then rebuilt from it,
 * which keeps the row number equal to the stop index. Between activate() and onLeave() the page is
 * subscribed to the calculator, and routeChanged() rebuilds the rows.
 */
#include "device/app/pages/itinerary_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/translation.h"
#include "device/app/main_frame.h"
#include "device/app/menu_search_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_menus.h"
#include "device/app/pages/description_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/engine3d/map_window.h"
#include "device/services/app_message_hooks.h"
#include "device/ui/page_view.h"
#include "platform/window/screen_host.h"

namespace device {

using base::CPString;
using platform::Rect;

namespace {

/// Half the side of the square shown around a stop (metres).
constexpr double kStopViewHalfSide = 2000.0;
/// The part of a stop's description that its title takes.
constexpr int kLongestStopDescription = 256;
/// Size factors of the row's name and of its distances.
constexpr double kNameScale = 1.3;
constexpr double kDistanceScale = 1.0;
/// Pixels between the icon and the row's text, and between the text and the row's right edge.
constexpr int kTextGap = 15;

CQVView* view() { return CQVView::s_pView; }

/// The route calculator when there is one: a page that merely shows the stops makes none.
CalculatorPtr calculator() { return routing::peekRouteCalculator(); }

/// The part behind the first occurrence of the separator and its blank.
CPString behind(const CPString& text, const char16_t* separator) {
    // The caller includes the blank in the separator: behind("1: Opera", ": ") gives "Opera". A
    // text without the separator comes back whole.
    const int at = text.find(separator);
    if (at < 0) return text;
    const int length = static_cast<int>(std::char_traits<char16_t>::length(separator));
    return text.mid(at + length);
}

}  // namespace

// ---- the rows

std::int32_t CPItineraryListBox::iconOf(std::int32_t stopType, bool selected) {
    // Frames 0 to 3 are the plain icons and 4 to 7 the same ones for a selected row, which makes
    // up the 8 frames set in the list's constructor. Type 3 gives 2, or 6 when selected; a type
    // other than 2, 3 or 4 gets the first icon.
    std::int32_t icon = 0;
    if (stopType == 2) icon = 1;
    if (stopType == 3) icon = 2;
    if (stopType == 4) icon = 3;
    return icon + (selected ? 4 : 0);
}

CPString CPItineraryListBox::takeDistances(CPString& text) {
    constexpr const char16_t* kSeparator = u"; ";
    int last = -1;
    // The search goes on to the last separator because a name may contain one too: "A; B; 9km /
    // 3km" leaves "A; B" in `text` and answers "9km / 3km".
    for (int at = text.find(kSeparator); at >= 0; at = text.find(kSeparator, at + 1)) last = at;
    if (last < 0) return CPString();
    CPString distances = text.mid(last + 2);
    text = text.left(last);
    return distances;
}

void CPItineraryListBox::drawItem(platform::DeviceContext* dc, const platform::BrushRef&, const Rect& row,
                                  CPListItem* item, std::int32_t index) {
    // A row that is not a CPItineraryItem has no stop type to draw and is left blank.
    auto* stop = dynamic_cast<CPItineraryItem*>(item);
    if (!stop) return;
    const std::int32_t width =
        drawIcon(dc, {row.left + 1, row.top, row.right, row.bottom}, 0, iconOf(stop->stopType, index == selected_));
    // The distances stand right-aligned; they keep the same gap from the row's right edge as the text keeps from
    // the icon, so that they do not run into the row's border.
    Rect area{row.left + 1 + width + kTextGap, row.top + 1, row.right - kTextGap, row.bottom - 1};
    // Works on a local string, so the cuts below do not change the row's stored text. For "1:
    // Opera, Main Square; 9km / 3km" the prefix goes first, then the distances, which leaves
    // "Opera, Main Square" to be split at the comma.
    CPString text = stop->getText();
    if (text.find(u':') >= 0) text = behind(text, u": ");
    if (const CPString distances = takeDistances(text); !distances.isEmpty())
        drawRowText(dc, area, 2, distances.getTextPtr(), kDistanceScale, 1.0, false);
    // Looked for after the distances are cut off, so that the split concerns the name alone. The
    // comma itself stays on the upper line: "Opera," above "Main Square".
    const int comma = text.find(u',');
    if (comma < 0) {
        drawRowText(dc, area, 0, text.getTextPtr(), kNameScale, 1.0, false);
        return;
    }
    // A place with more to it: its first part in bold on the upper line, the rest below.
    const int middle = (area.top + area.bottom) / 2;
    drawRowText(dc, {area.left, area.top, area.right, middle}, 6, text.left(comma + 1).getTextPtr(), kNameScale, 1.5,
                false);
    drawRowText(dc, {area.left, middle, area.right, area.bottom}, 3, behind(text, u", ").getTextPtr(), 1.0, 1.0, false);
}

// ---- the page

CPItineraryPg::CPItineraryPg() { setSkinPageName(u"ItineraryPg"); }

CPItineraryPg::~CPItineraryPg() {
    // The calculator was given a pointer to this page; it has to be withdrawn before the page is
    // gone, or a later change would call a destroyed object.
    subscribe(false);
    // The controls are members and go before the page base, which must not reach them then.
    removeOwnControls();
}

void CPItineraryPg::createControls() {
    addMemberControls({{&list_, u"Itinerary"},
                       {&moveUp_, u"MoveUp"},
                       {&moveDown_, u"MoveDown"},
                       {&addPoint_, u"AddPoint"},
                       {&delPoint_, u"DelPoint"},
                       {&title_, u"PageTitle"}});
    CPEventHandlers& events = eventHandlers();
    events.connect(&list_, kEventDoubleTap, [this](const SPControlEvent&) { OnDblClkList(); });
    events.connect(&moveUp_, kEventStylusUp, [this](const SPControlEvent&) { onMoveUp(); });
    // MoveDown acts as soon as it is pressed, MoveUp when it is released.
    events.connect(&moveDown_, kEventStylusDown, [this](const SPControlEvent&) { onMoveDown(); });
    events.connect(&addPoint_, kEventStylusUp, [this](const SPControlEvent&) { onAddPoint(); });
    events.connect(&delPoint_, kEventStylusUp, [this](const SPControlEvent&) { onDeletePoint(); });
}

int CPItineraryPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // Subscribed before the list is filled, so that a change of the route after the filling
    // reaches routeChanged().
    subscribe(true);
    fillList(false);
    list_.setSelected(-1);
    return result;
}

int CPItineraryPg::onLeave(int final) {
    // A page that has been left no longer rebuilds its rows; the next activate() fills them
    // afresh.
    subscribe(false);
    return CPQVPage::onLeave(final);
}

void CPItineraryPg::subscribe(bool on) {
    // The old subscription is dropped in both cases, so a repeated subscribe(true) moves the page
    // to the current calculator and leaves none behind on a former one. When there is no
    // calculator the pointer stays null and the page hears nothing until it is activated again.
    if (subscribedTo_)
        base::ignoreResult(subscribedTo_->removeChangeSubscriber(this),
                           "teardown: nothing is left to undo when letting go fails");
    subscribedTo_ = on ? calculator() : CalculatorPtr();
    if (subscribedTo_)
        base::ignoreResult(subscribedTo_->addChangeSubscriber(this),
                           "a subscriber registered already is refused and hears the calculator once all the same");
}

base::HRESULT CPItineraryPg::routeChanged(directions::CPSchedule*) {
    // The schedule passed in is not used; the rows are read from the calculator. The selection is
    // kept because the change may come while the user is working in the list.
    fillList(true);
    return 0;
}

int CPItineraryPg::getStateText(char* buffer, int size) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "CPItineraryPg - stan: %2d", getState());
    // The text is made in a local buffer first, so the caller's buffer stays untouched when it is
    // too small; 0 tells the caller that nothing was written.
    if (size <= 40 || length >= size) return 0;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    return length;
}

CPString CPItineraryPg::distanceText(double metres) {
    double value = metres;
    const char16_t* unit = u"m";
    // Above 1000 m the text is in whole kilometres, above 10 m it is rounded down to tens, and
    // below 0 it is held at 0. So 1400 gives "1km", 57 gives "50m", 7 gives "7m" and -3 gives
    // "0m"; exactly 1000 still counts as metres and gives "1000m".
    if (metres > 1000.0) {
        value = metres / 1000.0;
        unit = u"km";
    } else if (metres > 10.0) {
        value = std::floor(metres / 10.0) * 10.0;
    } else if (metres < 0.0) {
        value = 0.0;
    }
    CPString text;
    text.format(u"%.0f%s", value, unit);
    text.trimLeft();
    return text;
}

void CPItineraryPg::fillList(bool keepSelection) {
    // Read before the rows are removed, because it is put back at the end.
    const std::int32_t selected = list_.getSelected();
    clearList();
    CalculatorPtr calc = calculator();
    // Without a calculator the list stays empty and filled_ stays false, as clearList() left them.
    if (!calc) return;
    const bool valid = calc->isRouteValid();
    const std::vector<float>& reached = calc->getStopDistances();
    const double length = calc->getLengthOfRoute();
    const int count = calc->getStopCount();
    for (int i = 0; i < count; ++i) {
        const routing::CPStop* stop = calc->getStop(i);
        CPString text = stop ? stop->getName() : CPString();
        // Distances from the start of stops after the first; the route summary lists them in order.
        const std::size_t slot = static_cast<std::size_t>(i - 1);
        // For the first stop `slot` wraps round to a huge number, so i == 0 must be tested before
        // it is used. A stop without an entry in `reached` shows its name alone.
        if (valid && (i == 0 || slot < reached.size())) {
            const double fromStart = i == 0 ? 0.0 : reached[slot];
            const bool last = i + 1 == count;
            text += u"; ";
            // The first value is the way left to the end, the second the way from the start. With
            // a length of 12000 and `reached` holding 3000 and 12000, the middle one of three
            // stops gets "9km / 3km"; the first has the start word as its second value and the
            // last has the end word as its first.
            text += last ? CPString(kernel::translate(u"APP_END")) : distanceText(length - fromStart);
            text += u" / ";
            text += i == 0 ? CPString(kernel::translate(u"APP_START")) : distanceText(fromStart);
        }
        // A missing stop still gets a row, so that row numbers and stop indexes stay equal. Its
        // index of -1 makes deleting and showing it do nothing.
        list_.addListItem(text.getTextPtr(), stop ? i : -1, stop ? stop->getType() : 0);
    }
    filled_ = true;
    // The selection is kept by row number, not by stop, and is not restored when the list has
    // become too short for it.
    if (keepSelection && selected < list_.getCount()) list_.setSelected(selected);
    list_.invalidate();
}

CPItineraryItem* CPItineraryListBox::addListItem(const char16_t* text, std::int32_t stopIndex, std::int32_t stopType) {
    auto* row = new CPItineraryItem;
    row->setText(text);
    row->stopIndex = stopIndex;
    row->stopType = stopType;
    addItem(row);
    return row;
}

void CPItineraryPg::clearList() {
    list_.removeAllItems();
    filled_ = false;
}

void CPItineraryPg::moveSelected(int by) {
    const std::int32_t row = list_.getSelected();
    CalculatorPtr calc = calculator();
    // Nothing is selected when the row is negative, and a single stop has nowhere to go.
    if (!calc || row < 0 || list_.getCount() < 2) return;
    const std::int32_t to = row + by;
    if (to < 0 || to >= list_.getCount()) return;
    // The row number is passed as the stop index, which holds because fillList() makes one row for
    // each stop, in order.
    base::ignoreResult(
        calc->moveStop(row, to),
        "the list is filled again from the calculator's stops, so it shows the order that the calculator kept");
    fillList(false);
    // Set after the refill, so that the next tap moves the same stop on by another place.
    list_.setSelected(to);
}

void CPItineraryPg::onMoveUp() { moveSelected(-1); }

void CPItineraryPg::onMoveDown() { moveSelected(1); }

void CPItineraryPg::onAddPoint() {
    if (CQVView* v = view()) v->showPage(kMenuSearchPageId, 1, nullptr, 0);
}

void CPItineraryPg::onDeletePoint() {
    const std::int32_t row = list_.getSelected();
    auto* item = dynamic_cast<CPItineraryItem*>(list_.getItemAt(row));
    CalculatorPtr calc = calculator();
    // Rejects a missing selection as well as a row whose stop was not there when the list was
    // filled.
    if (!calc || !item || item->stopIndex < 0) return;
    base::ignoreResult(
        calc->removeStop(item->stopIndex),
        "the list is filled again from the calculator's stops, so it shows the stops that the calculator kept");
    fillList(false);
    calc->notifyRefreshViews();
}

void CPItineraryPg::OnDblClkList() {
    auto* item = dynamic_cast<CPItineraryItem*>(list_.getItemAt(list_.getSelected()));
    CalculatorPtr calc = calculator();
    CQVView* v = view();
    // The index was stored when the row was made, so it is checked against the present number of
    // stops before getStop() is dereferenced.
    if (!item || !calc || !v || item->stopIndex < 0 || item->stopIndex >= calc->getStopCount()) return;
    const routing::CPStop& stop = *calc->getStop(item->stopIndex);
    const base::SPDPoint at = stop.getPosition();
    // Hands over the name and the shortened description as "Name. Description". If the page is not
    // to be had, the map is shown all the same.
    if (auto* description = dynamic_cast<CPDescriptionPg*>(v->getPage(kDescriptionPageId))) {
        base::CPString title = stop.getName();
        title += u". ";
        title += stop.getDescription().left(kLongestStopDescription);
        description->setContents(title, stop.getShortName());
    }
    // Turns metres into map units: with 0.5 m to a unit, the 2000 m become 4000 units on either
    // side of the stop.
    const double half = kStopViewHalfSide / mapMetresPerUnit();
    const base::SPDRect rect({at.x - half, at.y - half}, {at.x + half, at.y + half});
    v->showPage(kMapPageId, CPMapPg::kBrowse, nullptr, 0);
    auto* map = dynamic_cast<CPMapPg*>(v->getPage(kMapPageId));
    // Without a map page or its window the stop is simply not centred. Otherwise the square gives
    // the scale and the stop's position the centre.
    if (CPGPWnd_3DImpl* window = map ? map->getMapWnd() : nullptr)
        base::ignoreResult(
            window->setCentre(window->scaleForRect(rect), {static_cast<float>(at.x), static_cast<float>(at.y)}),
            "a setter of a plain value, which cannot fail");
}

void CPItineraryPg::noGpsMessage() const {
    CQVApp* app = CQVApp::getApp();
    platform::messageBox(app ? app->getMainWindow() : nullptr,
                         std::u16string(kernel::translate(u"APP_NO_GPS_CONNECTION")), u"Wendar", platform::MB_OK);
}

int CPItineraryPg::onToolbarCmd(std::int32_t command) {
    CQVView* v = view();
    switch (command) {
    case kCmdRouteAccept:
        // The stops were edited since the last calculation, or never calculated: the navigation needs a route,
        // so it is calculated from where the car is before the map follows it. A calculated route is kept.
        if (!CPNavigationController::getInstance().hasGpsFix()) {
            // The fix is tested here as well as in calculateFromPosition(), so in the usual case
            // the message comes from this branch and the calculation is not tried.
            noGpsMessage();
        } else if (calculateFromPosition() && v) {
            // The map opens in navigation mode only after a calculation with a result other than
            // 0; otherwise the user stays on the list.
            v->showPage(kMapPageId, CPMapPg::kNavigation, nullptr, 0);
        }
        return 1;
    case kCmdRoute:
        if (v) v->showPage(kMenuRoutePage, 0, nullptr, 0);
        return 1;
    default:
        // Remaining commands are offered to the list as paging; 0 reports that it did not use
        // them.
        return list_.scrollByPage(command) ? 1 : 0;
    }
}

void CPItineraryPg::newItinerary() {
    CPNavigationController::getInstance().clearRoute();
    // The rows are cleared directly because the page may not be subscribed when the route menu
    // calls this, and then no routeChanged() would do it.
    clearList();
}

int CPItineraryPg::calculateIfNeeded() {
    CPNavigationController& controller = CPNavigationController::getInstance();
    // A valid route counts as success without a new calculation. Callers should test for 0 or not
    // 0, since the other path passes on the controller's own result.
    if (controller.isRouteValid()) return 1;
    return controller.calculateRoute(false, true, false);
}

int CPItineraryPg::calculateFromPosition() {
    CPNavigationController& controller = CPNavigationController::getInstance();
    // Needed although onToolbarCmd() tests the fix too, because the function is public and can be
    // called without that test. The 0 returned here reads like a failed calculation.
    if (!controller.hasGpsFix()) {
        noGpsMessage();
        return 0;
    }
    // The first argument is what differs from calculateIfNeeded(), and there is no test for a
    // valid route, so this calculates even when one exists.
    return controller.calculateRoute(true, true, false);
}

}  // namespace device
