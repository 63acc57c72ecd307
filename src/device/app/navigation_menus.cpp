/*
 * Runs the commands of the menu pages that lead into route planning and navigation, and sets their
 * buttons when a page opens. A chosen command arrives in executeCommand, acts on the shared
 * navigation controller and usually ends by moving the page view: back from the menu, home, or on
 * to another page. Buttons are set in activate from the controller's current state, so they are
 * correct only as of the last activation or demo toggle. A search along the route spans two calls:
 * the command opens the search page, and the activation on return picks up the chosen object and
 * recalculates the route.
 */
#include "device/app/navigation_menus.h"

#include "config/translation.h"
#include "device/app/main_frame.h"
#include "device/app/navigation_controller.h"
#include "device/app/option_toggles.h"
#include "device/app/pages/itinerary_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/sound_volume_page.h"
#include "device/app/qv_app.h"
#include "device/app/voice_guidance.h"
#include "device/search/search_neighbour_pages.h"
#include "device/ui/page_view.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr int kMapPage = 0;
constexpr int kSearchAlongRoutePage = 63;
constexpr int kSkipPage = 44;
constexpr int kSearchTargetPage = 46;
/// Yes/no with the exclamation icon.
constexpr std::uint32_t kQuestionWarning = 52;

CQVView* view() { return CQVView::s_pView; }

/// A plain message of the program's texts.
void tell(const char16_t* key) {
    if (IPSearchPageHost* host = getSearchPageHost()) host->messageBox(key, 0);
}

// Gives 0 when there is no view or the page is not registered, otherwise 1, so a command handler
// can return the result directly as its own.
int show(int page, int state = 0) {
    CQVView* v = view();
    if (!v || !v->getPage(page)) return 0;
    v->showPage(page, state, nullptr, 0);
    return 1;
}

}  // namespace

// Does nothing on a menu without the button. A running drive keeps the button enabled even when
// the route has fewer than two stops, otherwise the user could not end the drive from here.
void updateDemoButton(CPMenuPg& menu) {
    CPMenuButton* button = menu.findMenuButton(CPMenuNavigationPg::kDemoDrive);
    if (!button) return;
    CPNavigationController& controller = CPNavigationController::getInstance();
    const bool running = controller.isDemoDriveRunning();
    button->setChecked(running);
    menu.setButtonEnabled(CPMenuNavigationPg::kDemoDrive, running || controller.getStopCount() > 1);
}

void toggleDemoDrive() { CPNavigationController::getInstance().endDemoDrive(true); }

// ---- the navigation menu

int CPMenuNavigationPg::executeCommand(const SPControlEvent& record) {
    // Remembered before the switch, and for commands of the base menu too, because activate later
    // asks which command led away from this page.
    lastNavigationCommand_ = record.id;
    CPNavigationController& controller = CPNavigationController::getInstance();
    switch (record.id) {
    case kSearchAlongRoute:
        return show(kSearchAlongRoutePage);
    case kShowRoute:
        if (CPMapPg* map = CPMapPg::fromView()) map->setNavigatePending(false);
        return show(kMapPage, CPMapPg::kRouteOverview);
    case kDemoDrive:
        toggleDemoDrive();
        updateDemoButton(*this);
        return 1;
    case kNewNavigation:
        // The order matters: the drive and the map's navigation are stopped while the route still
        // exists, and only then are its stops cleared. Going home comes before the target page is
        // shown, so that page opens on top of the start page and not on top of this menu.
        controller.endDemoDrive(false);
        if (CPMapPg* map = CPMapPg::fromView()) map->stopNavigation();
        controller.clearRoute();
        if (CQVView* v = view()) v->home(1);
        return show(kSearchTargetPage);
    case kSkip:
        return show(kSkipPage);
    default:
        return CPMenuPg::executeCommand(record);
    }
}

// The demo button is brought up to date in both directions, as the route may have changed while
// another page was open. A non-zero forward means the page was opened, zero that it was returned
// to.
int CPMenuNavigationPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    updateDemoButton(*this);
    const int result = CPMenuPg::activate(pageState, commandTarget, forward, quiet);
    // Must follow the base activation, because takeObjectAlongRoute closes this menu again through
    // back(0).
    if (!forward && lastNavigationCommand_ == kSearchAlongRoute) takeObjectAlongRoute();
    return result;
}

// Works in three stages: read the choice from the search page, add it as a via point, then
// calculate and start navigation. Each failure on the way ends the method, the first two with a
// message.
void CPMenuNavigationPg::takeObjectAlongRoute() {
    CQVView* v = view();
    auto* search = dynamic_cast<CPSearchPage*>(v ? v->getPage(kSearchRouteNeighbourPageId) : nullptr);
    ObjectPtr object;
    // Left with Back, or with a search still to run, the page chose nothing.
    if (search && search->getOutcome() == kCmdChoose && search->getPageState() == CPSearchPage::kStateResults) {
        object = search->getSelectedObject();
        // Clears the outcome so that a later return to this menu does not take the same object a
        // second time.
        search->resetOutcome();
    }
    // The menu is closed before the object is tested, so the messages below appear over the page
    // beneath it, also when nothing was chosen.
    if (v) v->back(0);
    if (!object) {
        tell(u"APP_OBJECT_NOT_FOUND");
        return;
    }
    CPNavigationController& controller = CPNavigationController::getInstance();
    SPStopPoint point;
    // A failed lookup is not the end: the point is emptied, and addViaPoint still gets the object
    // and decides whether it can be used.
    if (base::failed(controller.getRoutePoint(object, point, true))) point = {};
    if (!controller.addViaPoint(object, &point, true)) {
        tell(u"RTC_CANT_ADD_POINT_TO_ROUTE");
        return;
    }
    // Without a fix there is no position to start from: a stop there would lie wherever the receiver last left
    // its position, so the route is calculated over its own stops instead.
    const bool fromPosition = controller.hasGpsFix() != 0;
    // The same flag controls the inserted position stop and the first argument of calculateRoute;
    // the two must agree, or the calculation would expect a start that was not put in.
    if (fromPosition) controller.insertGpsStop(0);
    if (controller.calculateRoute(fromPosition, false, false)) {
        controller.startNavigation(v);
        return;
    }
    // Reached when the calculation failed. With two or more stops the method ends here without
    // starting navigation. With one stop, for example the new object alone and no fix, there is no
    // route to calculate, so the object is shown and navigation is started with it.
    if (controller.getStopCount() > 1) return;
    controller.showObject(object);
    controller.startNavigation(v);
}

// ---- the route menu

int CPMenuRoutePg::executeCommand(const SPControlEvent& record) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    CQVView* v = view();
    switch (record.id) {
    case kCalculate: {
        if (v) v->back(0);
        // The itinerary calculates quietly: a route that cannot be found is told by the frame, and the stops stay
        // on the itinerary for the user to change instead of being cleared with the route.
        auto* itinerary = dynamic_cast<CPItineraryPg*>(v ? v->getPage(kItineraryPageId) : nullptr);
        const int calculated =
            itinerary ? itinerary->calculateIfNeeded() : controller.calculateRoute(false, true, false);
        // Both tests are needed: a non-zero result without a valid route leaves the user on the
        // page beneath the menu instead of an overview with nothing to show.
        if (calculated && controller.isRouteValid()) show(kMapPage, CPMapPg::kRouteOverview);
        return 1;
    }
    case kNavigate:
        // Navigation has to start before the page stack is unwound; if it is refused, the menu
        // stays open and the command still counts as handled.
        if (v && controller.startNavigation(v)) {
            v->home(1);
            show(kMapPage, CPMapPg::kNavigation);
        }
        return 1;
    case kLoadRoute: {
        // The itinerary list is refilled whether or not the import succeeded, so it shows the
        // controller's present stops. The menu closes only after a successful import, leaving the
        // user free to try again.
        const int imported = controller.importRoute();
        if (auto* itinerary = dynamic_cast<CPItineraryPg*>(v ? v->getPage(kItineraryPageId) : nullptr))
            itinerary->fillList(false);
        if (imported && v) v->back(0);
        return 1;
    }
    case kSaveRoute:
        controller.exportRoute();
        if (v) v->back(0);
        return 1;
    case kNewRoute: {
        CQVApp* app = CQVApp::getApp();
        // Any answer but yes, closing the box included, keeps the route and leaves the menu open.
        if (platform::messageBox(app ? app->getMainWindow() : nullptr,
                                 kernel::translate(u"RTC_IF_START_ROUTE_PLANNING"), u"Wendar",
                                 kQuestionWarning) != platform::IDYES)
            return 1;
        controller.clearRoute();
        if (v) v->back(0);
        return 1;
    }
    case kDemoDrive:
        toggleDemoDrive();
        updateDemoButton(*this);
        return 1;
    default:
        return CPMenuPg::executeCommand(record);
    }
}

// Button states depend on the number of stops at opening: with 0 stops calculate, navigate, save
// and new are disabled; with 1 stop all but calculate are enabled; from 2 stops all four are.
// Loading is left alone, since it makes sense on an empty route.
int CPMenuRoutePg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPMenuPg::activate(pageState, commandTarget, forward, quiet);
    updateDemoButton(*this);
    if (forward) {
        const int stops = CPNavigationController::getInstance().getStopCount();
        setButtonEnabled(kCalculate, stops > 1);
        for (const std::int32_t command : {std::int32_t{kNavigate}, std::int32_t{kSaveRoute}, std::int32_t{kNewRoute}})
            setButtonEnabled(command, stops > 0);
    }
    return result;
}

// On the final leave the buttons that activate may have disabled are enabled again, so no disabled
// state outlasts the visit; the next opening works them out afresh.
int CPMenuRoutePg::onLeave(int final) {
    if (final)
        for (const std::int32_t command : {kCalculate, kNavigate, kSaveRoute, kNewRoute, kDemoDrive})
            setButtonEnabled(command, true);
    return CPMenuPg::onLeave(final);
}

// ---- the map layout menu

int CPMenuMapLayoutsPg::executeCommand(const SPControlEvent& record) {
    // The three layout commands are consecutive and map to layout indexes by subtraction: 3110
    // gives 0, 3112 gives 2. A new layout needs the next number and a higher kLastLayout.
    if (record.id < kFirstLayout || record.id > kLastLayout) return CPMenuPg::executeCommand(record);
    if (CPMapPg* map = CPMapPg::fromView()) map->setLayout(record.id - kFirstLayout, false);
    if (CQVView* v = view()) v->back(0);
    return 1;
}

int CPMenuMapLayoutsPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    if (forward) {
        const CPMapPg* map = CPMapPg::fromView();
        const int layout = map ? map->getLayout() : 0;
        // One pass both sets and clears the checks, so a single layout stays checked: layout 1
        // checks 3111 and unchecks 3110 and 3112. Without a map page the first layout is shown as
        // chosen.
        for (std::int32_t command = kFirstLayout; command <= kLastLayout; ++command)
            if (CPMenuButton* button = findMenuButton(command)) button->setChecked(command == kFirstLayout + layout);
    }
    return CPMenuPg::activate(pageState, commandTarget, forward, quiet);
}

// ---- the navigation options

namespace {
/// The argument of a page shown as a step of the first-run sequence.
constexpr int kFirstRunStep = 1;
}  // namespace

int CPMenuNavigationOptionsPg::onCommand(std::int32_t command) {
    CQVView* v = view();
    const CPPageStackEntry* entry = v ? v->getCurrentEntry() : nullptr;
    // The stack entry must belong to this page and carry the first-run argument; an accept during
    // ordinary use goes to the base menu. The argument is passed on, so the next page knows it is
    // part of the sequence too.
    if (command == kCmdAccept && entry && entry->page == this && entry->state == kFirstRunStep) {
        v->showPage(kSoundVolumePageId, kFirstRunStep, nullptr, 0);
        return 1;
    }
    return CPMenuPg::onCommand(command);
}

int CPMenuNavigationOptionsPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    if (forward) {
        // A voice set that is not installed stays off, also while the voice is on.
        const bool voiceOn = CPNavigationController::getInstance().getVoiceGuidance().getVoiceOn() != 0;
        for (const std::int32_t command : {kCmdVoiceFemale, kCmdVoiceMale, kCmdVoiceUser})
            setButtonEnabled(command, voiceOn && isVoiceSetInstalled(command));
        const CQVView* v = view();
        const CPPageStackEntry* entry = v ? v->getCurrentEntry() : nullptr;
        // As a first-run step the page sets its own check marks from the current voice and touring
        // settings before the base menu is activated.
        if (entry && entry->page == this && entry->state == kFirstRunStep) {
            refreshNavigationToggles();
            checkTouringButton(kMenuNavigationOptionsPage);
        }
    }
    return CPMenuPg::activate(pageState, commandTarget, forward, quiet);
}

// ---- the online menu

int CPMenuOnlinePg::executeCommand(const SPControlEvent&) {
    CQVApp* app = CQVApp::getApp();
    platform::messageBox(app ? app->getMainWindow() : nullptr, kernel::translate(u"APP_FUNCTIONALITY_NOT_AVAILABLE"),
                         u"Wendar", platform::MB_OK);
    return 1;
}

}  // namespace device
