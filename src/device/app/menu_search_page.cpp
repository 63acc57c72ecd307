/*
 * Carries a search command across two page visits: executeCommand notes the command and opens the
 * page that answers it, and activate, run on the way back, collects what was chosen there. The
 * choice lands in object_ and point_, and the menu's state decides whether it becomes the
 * destination, a further stop or, in the CPMenuSearchPOIPg subclass, a kept user point. Commands
 * that need no page of their own, such as a defined home point or the GPS position, are served at
 * once. Going home ends the menu and clears the choice, so code that still needs it afterwards
 * works on local copies.
 */
#include "device/app/menu_search_page.h"

#include "config/translation.h"
#include "data/object.h"
#include "data/object_cache.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/user_points_page.h"
#include "device/app/qv_app.h"
#include "device/engine3d/map_window.h"
#include "device/search/coords_page.h"
#include "device/search/search_address_page.h"
#include "device/search/search_input_pages.h"
#include "device/search/search_neighbour_pages.h"
#include "device/search/search_neighbourhoods.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr int kRoutePage = 3;
constexpr int kTypePlain = 0;
constexpr int kTypeExclamation = 48;
// CPMessageBox picks its buttons from the low four bits of the type: 36 & 15 is 4, its Yes/No
// pair, while 0 and 48 both give 0, a single OK button.
constexpr int kTypeQuestion = 36;

CQVView* view() { return CQVView::s_pView; }

void tell(const char16_t* key, int type) {
    // With no search page host the message is dropped and the caller carries on.
    if (IPSearchPageHost* host = getSearchPageHost()) host->messageBox(key, type);
}

constexpr int kMapPage = 0;

/// The search page a command opens (the map page for a point chosen on the map); -1 for the commands that open
/// none.
int searchPageOf(std::int32_t command) {
    // Page 0, the map, is a valid answer, so callers must test for a negative number and not for
    // zero. The table is read twice per command: to open the page, and on return to find the page
    // that holds the result.
    switch (command) {
    case kCmdSearchFromMap:
        return kMapPage;
    case kCmdSearchAddress:
        return kSearchAddressPageId;
    case kCmdSearchLast:
        return kSearchPageId;
    case kCmdSearchPOI:
        return kSearchPOIPageId;
    case kCmdSearchCross:
        return kSearchCrossPageId;
    case kCmdSearchNeighbour:
        return kSearchNeighbourPageId;
    case kCmdSearchCoords:
        return kCoordsPageId;
    case kCmdSearchPostcode:
        return kSearchZipPageId;
    default:
        return -1;
    }
}

CPUserPointsPg* userPointsPage() {
    CQVView* v = view();
    return dynamic_cast<CPUserPointsPg*>(v ? v->getPage(kUserPointsPageId) : nullptr);
}

/// The feature code of the point that a menu shown to keep one stores; 0 for the other states.
std::uint16_t storedCodeOf(int purpose) {
    // The 0 doubles as a test: startFromGPS and CPMenuSearchPOIPg::activate take a non-zero code
    // to mean that this menu stores points.
    switch (purpose) {
    case kSearchToStorePoint:
        return kDefaultUserPointCode;
    case kSearchToStoreHome:
        return kHomePointCode;
    case kSearchToStoreWork:
        return kWorkPointCode;
    default:
        return 0;
    }
}

}  // namespace

int CPMenuSearchPg::executeCommand(const SPControlEvent& record) {
    CQVView* v = view();
    auto* address = dynamic_cast<CPSearchPage*>(v ? v->getPage(kSearchAddressPageId) : nullptr);
    // The country list is filled on first use. If it is still empty after that, no command of this
    // menu runs, not even those that need no address; if there is no address page, the check is
    // skipped.
    if (address && address->getCountryChoice().getCount() == 0) address->fillCountryList(1);
    if (address && address->getCountryChoice().getCount() == 0) {
        tell(u"APP_WHOLE_DATA_NOT_LOADED", kTypePlain);
        return 0;
    }
    if (record.id == kCmdSearchStartFromGPS) return startFromGPS(record);
    if (record.id == kCmdSearchRouteLoad) return loadRoute();
    if (record.id == kCmdSearchHome || record.id == kCmdSearchWork) return runHomeOrWork(record.id);
    if (record.id == kCmdSearchUserPoints && v && v->getPage(kUserPointsPageId)) {
        // Noted before the page opens, because activate uses it on return to know whom to ask for
        // the result.
        pendingCommand_ = record.id;
        v->showPage(kUserPointsPageId, CPUserPointsPg::kStateChoose, nullptr, 0);
        return 1;
    }
    const int page = searchPageOf(record.id);
    // Commands without a search page, or whose page does not exist, go to the general menu.
    if (page < 0 || !v || !v->getPage(page)) return CPMenuPg::executeCommand(record);
    // Run from another page (the start page's address button), the menu is shown first, so that the chosen
    // object comes back to it.
    const CPPageStackEntry* current = v->getCurrentEntry();
    if (!current || current->page != this) v->showPage(v->getPageId(this), kSearchToNavigate, nullptr, 1);
    pendingCommand_ = record.id;
    // The map is opened in its point-choosing state; the other pages start in state 0.
    v->showPage(page, record.id == kCmdSearchFromMap ? CPMapPg::kChoosePoint : 0, nullptr, 0);
    return 1;
}

int CPMenuSearchPg::loadRoute() {
    // A saved route replaces the one being planned; its stops are then shown on the itinerary.
    if (!CPNavigationController::getInstance().importRoute()) return 1;
    if (CQVView* v = view()) {
        // The page stack is taken home first, so the itinerary opens on top of the home page and
        // not on top of this menu.
        v->home(1);
        v->showPage(kRoutePage, 0, nullptr, 0);
    }
    return 1;
}

int CPMenuSearchPg::runHomeOrWork(std::int32_t command) {
    const bool home = command == kCmdSearchHome;
    const int purpose = getState();
    object_ = home ? CPUserPointsPg::getHomePoint() : CPUserPointsPg::getWorkPoint();
    if (object_ && (purpose == kSearchToNavigate || purpose == kSearchToAddStop)) {
        // The point is already known and no page will hand one back, so an older pending command
        // must not be picked up by a later activation.
        pendingCommand_ = -1;
        fromCoordinates_ = false;
        point_ = {};
        // A failed lookup may have left point_ half filled, so it is blanked; the object is still
        // passed on.
        if (base::failed(CPNavigationController::getInstance().getRoutePoint(object_, point_, true))) point_ = {};
        if (purpose == kSearchToNavigate) navigateTo(object_);
        if (purpose == kSearchToAddStop) addToRoute(object_);
        return 1;
    }
    object_ = nullptr;
    // Once defined on the menu of points to keep, the point comes back here as the pending command's object.
    pendingCommand_ = command;
    CQVView* v = view();
    if (askUser(home ? u"APP_IF_DEFINE_HOME_ADDRESS" : u"APP_IF_DEFINE_WORK_ADDRESS", kTypeQuestion) ==
            platform::IDYES &&
        v && v->getPage(kMenuSearchPOIPageId))
        v->showPage(kMenuSearchPOIPageId, home ? kSearchToStoreHome : kSearchToStoreWork, nullptr, 0);
    return 1;
}

ObjectPtr CPMenuSearchPg::takeChosenObject(std::int32_t command) {
    if (command == kCmdSearchHome) return CPUserPointsPg::getHomePoint();
    if (command == kCmdSearchWork) return CPUserPointsPg::getWorkPoint();
    if (command == kCmdSearchUserPoints) {
        CPUserPointsPg* points = userPointsPage();
        return points ? points->getSelectedPoint() : nullptr;
    }
    CQVView* v = view();
    const int page = searchPageOf(command);
    auto* search = dynamic_cast<CPSearchPage*>(v && page >= 0 ? v->getPage(page) : nullptr);
    // A result counts only if the search page was left by its choose command while showing
    // results; leaving it any other way gives null.
    if (!search || search->getOutcome() != kCmdChoose || search->getPageState() != CPSearchPage::kStateResults)
        return {};
    ObjectPtr object = search->getSelectedObject();
    // The outcome is cleared once read, so that one choice is handed over only once.
    search->resetOutcome();
    return object;
}

int CPMenuSearchPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPMenuPg::activate(pageState, commandTarget, forward, quiet);
    // Reset before the early return, so that tookChoice speaks of this activation alone and the
    // subclass cannot store an old choice again.
    tookChoice_ = false;
    if (forward || pendingCommand_ < 0) return result;
    const std::int32_t command = pendingCommand_;
    // Cleared before the result is used, since navigateTo and addToRoute change pages themselves.
    // For example, returning from the address search in state 0 takes the found object and
    // navigates to it; in state 3 neither call below runs and the subclass stores it as home.
    pendingCommand_ = -1;
    fromCoordinates_ = command == kCmdSearchCoords;
    const bool taken = command == kCmdSearchFromMap ? takeMapPoint()
                       : fromCoordinates_           ? takeCoordinates()
                                                    : takeFoundObject(command);
    if (!taken) return result;
    tookChoice_ = true;
    const int purpose = getState();
    if (purpose == kSearchToNavigate) navigateTo(object_);
    if (purpose == kSearchToAddStop) addToRoute(object_);
    return result;
}

int CPMenuSearchPg::startFromGPS(const SPControlEvent& record) {
    if (!CPGPSManager::getInstance().getInfo().isFixValid()) {
        tell(u"APP_NO_GPS_POSITION", kTypePlain);
        return 1;
    }
    // The state decides: 2 to 4 store the position as a point, 1 adds it to the route, and
    // anything else is left to the general menu.
    if (const std::uint16_t code = storedCodeOf(getState())) {
        CPUserPointsPg* points = userPointsPage();
        const CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        float x = 0, y = 0;
        gps.getMapPosition(x, y);
        // The menu is left only if the point was really added.
        if (points && points->addPoint(nullptr, {x, y}, nullptr, nullptr, &code, true))
            if (CQVView* v = view()) v->back(0);
        return 1;
    }
    if (getState() != kSearchToAddStop) return CPMenuPg::executeCommand(record);
    CPNavigationController::getInstance().insertGpsStop(-1);
    if (CQVView* v = view()) {
        v->back(1);
        v->showPage(kRoutePage, 0, nullptr, 0);
    }
    return 1;
}

bool CPMenuSearchPg::takeFoundObject(std::int32_t command) {
    object_ = takeChosenObject(command);
    if (!object_) return false;
    point_ = {};
    if (base::failed(CPNavigationController::getInstance().getRoutePoint(object_, point_, true))) point_ = {};
    return true;
}

bool CPMenuSearchPg::takeMapPoint() {
    CPMapPg* map = CPMapPg::fromView();
    const CPGPWnd_3DImpl* window = map ? map->getMapWnd() : nullptr;
    // Left with Back, the map chose nothing, whatever a press on it found before.
    if (!window || !map->wasPointAccepted()) return false;
    data::IDObject_t id = data::kNullObjectId;
    window->getSelectionValue(id);
    data::CPObjectCache* cache = nullptr;
    ObjectPtr object;
    // The id keeps its null value when the map found nothing. Members are changed only after every
    // check has passed.
    if (id == data::kNullObjectId || base::failed(data::getObjectCache(&cache)) || !cache ||
        base::failed(cache->getObject(&id, &object)) || !object)
        return false;
    SPMapSelection at;
    window->getSelectionPoint(at);
    object_ = object;
    point_ = {};
    // The route point is the place on the map where the object was found, not one derived from the
    // object as in takeFoundObject.
    point_.x = at.x;
    point_.y = at.y;
    return true;
}

bool CPMenuSearchPg::takeCoordinates() {
    CQVView* v = view();
    auto* coords = dynamic_cast<CPCoordsPg*>(v ? v->getPage(kCoordsPageId) : nullptr);
    if (!coords || !coords->isValid()) return false;
    // An object left from an earlier choice would win over the typed point in getChosenPoint, so
    // it is dropped.
    object_ = nullptr;
    point_ = {};
    point_.x = coords->getX();
    point_.y = coords->getY();
    return true;
}

void CPMenuSearchPg::navigateTo(ObjectPtr object) {
    // Going home leaves this page for good, which lets go of the chosen object: keep a reference here.
    CPNavigationController& controller = CPNavigationController::getInstance();
    // The old route goes first, so it is gone even when the new destination is refused below.
    controller.clearRoute();
    if (!controller.appendDestination(object, &point_)) {
        tell(fromCoordinates_ ? u"APP_FAILED_FIND_ROUTE_COORDS" : u"APP_OBJECT_NOT_CHOOSED", kTypeExclamation);
        return;
    }
    const SPStopPoint point = point_;  // going home forgets it too
    const bool fromCoordinates = fromCoordinates_;
    CQVView* v = view();
    if (v) v->home(1);
    // Stays 0 for a null object, which leads to the coordinates branch below.
    data::IDObject_t id = 0;
    if (object) object->getId(&id);
    if (controller.startNavigation(v) != 0 || controller.getStopCount() > 1) return;
    // Without a route the map shows where the destination lies; a point typed as coordinates has no object,
    // and is shown by itself.
    if (id != 0)
        controller.showObject(object);
    else if (fromCoordinates && !object)
        controller.showPoint(point.x, point.y);
}

void CPMenuSearchPg::addToRoute(ObjectPtr object) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    // Unlike navigateTo this keeps the existing stops. point_ has to be used before home, which
    // clears it through onLeave.
    if (!controller.appendDestination(object, &point_)) {
        tell(fromCoordinates_ ? u"APP_FAILED_FIND_ROUTE_COORDS" : u"APP_FAILED_FIND_ROUTE", kTypePlain);
        return;
    }
    if (CQVView* v = view()) {
        v->home(1);
        v->showPage(kRoutePage, 0, nullptr, 0);
    }
}

bool CPMenuSearchPg::getChosenPoint(base::SPDPoint& point) const {
    // An object takes precedence; point_ serves only a choice typed as coordinates.
    if (object_) return getObjectCentre(*object_, point);
    if (!fromCoordinates_) return false;
    point = base::SPDPoint(point_.x, point_.y);
    return true;
}

int CPMenuSearchPg::onLeave(int final) {
    // Opening a search page must not lose the choice, so only a final leave clears it.
    if (final) {
        object_ = nullptr;
        point_ = {};
    }
    return CPMenuPg::onLeave(final);
}

int CPMenuSearchPOIPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPMenuSearchPg::activate(pageState, commandTarget, forward, quiet);
    const std::uint16_t code = storedCodeOf(getState());
    base::SPDPoint point;
    // In states 0 and 1 the code is 0 and the base class has already used the choice. The object
    // may be null here, for typed coordinates, and the position alone is then stored.
    if (!tookChoice() || code == 0 || !getChosenPoint(point)) return result;
    CPUserPointsPg* points = userPointsPage();
    if (points && points->addPoint(getChosenObject(), point, nullptr, nullptr, &code, true))
        if (CQVView* v = view()) v->back(0);
    return result;
}

}  // namespace device
