#include "device/app/menu_search_page.h"

#include "data/object.h"
#include "data/object_cache.h"
#include "device/app/pages/map_page.h"
#include "device/engine3d/map_window.h"
#include "device/search/coords_page.h"
#include "device/search/search_address_page.h"
#include "device/search/search_input_pages.h"
#include "device/search/search_neighbour_pages.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "kernel/config/translation.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr int kRoutePage = 3;
constexpr int kTypePlain = 0;
constexpr int kTypeExclamation = 48;

CQVView* view() { return CQVView::s_pView; }

void tell(const char16_t* key, int type) {
    if (IPSearchPageHost* host = getSearchPageHost()) host->messageBox(key, type);
}

constexpr int kMapPage = 0;

/// The search page a command opens (the map page for a point chosen on the map); -1 for the commands that open
/// none.
int searchPageOf(std::int32_t command) {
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

}  // namespace

int CPMenuSearchPg::executeCommand(const SPControlEvent& record) {
    CQVView* v = view();
    auto* address = dynamic_cast<CPSearchPage*>(v ? v->getPage(kSearchAddressPageId) : nullptr);
    if (address && address->getCountryChoice().getCount() == 0) address->fillCountryList(1);
    if (address && address->getCountryChoice().getCount() == 0) {
        tell(u"APP_WHOLE_DATA_NOT_LOADED", kTypePlain);
        return 0;
    }
    if (record.id == kCmdSearchStartFromGPS) return startFromGPS(record);
    const int page = searchPageOf(record.id);
    if (page < 0 || !v || !v->getPage(page)) return CPMenuPg::executeCommand(record);
    // Run from another page (the start page's address button), the menu is shown first, so that the chosen
    // object comes back to it.
    const CPPageStackEntry* current = v->getCurrentEntry();
    if (!current || current->page != this) v->showPage(v->getPageId(this), kSearchToNavigate, nullptr, 1);
    pendingCommand_ = record.id;
    v->showPage(page, record.id == kCmdSearchFromMap ? CPMapPg::kChoosePoint : 0, nullptr, 0);
    return 1;
}

ObjectPtr CPMenuSearchPg::takeChosenObject(std::int32_t command) {
    CQVView* v = view();
    const int page = searchPageOf(command);
    auto* search = dynamic_cast<CPSearchPage*>(v && page >= 0 ? v->getPage(page) : nullptr);
    if (!search || search->getOutcome() != kCmdChoose || search->getPageState() != CPSearchPage::kStateResults)
        return {};
    ObjectPtr object = search->getSelectedObject();
    search->resetOutcome();
    return object;
}

int CPMenuSearchPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPMenuPg::activate(pageState, commandTarget, forward, quiet);
    if (forward || pendingCommand_ < 0) return result;
    const std::int32_t command = pendingCommand_;
    pendingCommand_ = -1;
    fromCoordinates_ = command == kCmdSearchCoords;
    const bool taken = command == kCmdSearchFromMap ? takeMapPoint()
                       : fromCoordinates_            ? takeCoordinates()
                                                     : takeFoundObject(command);
    if (!taken) return result;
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
    // Only the route is served here: a user point made from the position belongs to the user-point pages.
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
    if (!window) return false;
    data::IDObject_t id = data::kNullObjectId;
    window->getSelectionValue(id);
    data::CPObjectCache* cache = nullptr;
    ObjectPtr object;
    if (id == data::kNullObjectId || base::failed(data::getObjectCache(&cache)) || !cache ||
        base::failed(cache->getObject(&id, &object)) || !object)
        return false;
    SPMapSelection at;
    window->getSelectionPoint(at);
    object_ = object;
    point_ = {};
    point_.x = at.x;
    point_.y = at.y;
    return true;
}

bool CPMenuSearchPg::takeCoordinates() {
    CQVView* v = view();
    auto* coords = dynamic_cast<CPCoordsPg*>(v ? v->getPage(kCoordsPageId) : nullptr);
    if (!coords || !coords->isValid()) return false;
    object_ = nullptr;
    point_ = {};
    point_.x = coords->getX();
    point_.y = coords->getY();
    return true;
}

void CPMenuSearchPg::navigateTo(ObjectPtr object) {
    // Going home leaves this page for good, which lets go of the chosen object: keep a reference here.
    CPNavigationController& controller = CPNavigationController::getInstance();
    controller.clearRoute();
    if (!controller.appendDestination(object, &point_)) {
        tell(fromCoordinates_ ? u"APP_FAILED_FIND_ROUTE_COORDS" : u"APP_OBJECT_NOT_CHOOSED", kTypeExclamation);
        return;
    }
    CQVView* v = view();
    if (v) v->home(1);
    data::IDObject_t id = 0;
    if (object) object->getId(&id);
    if (controller.startNavigation(v) == 0 && controller.getStopCount() <= 1 && id != 0) controller.showObject(object);
}

void CPMenuSearchPg::addToRoute(ObjectPtr object) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    if (!controller.appendDestination(object, &point_)) {
        tell(fromCoordinates_ ? u"APP_FAILED_FIND_ROUTE_COORDS" : u"APP_FAILED_FIND_ROUTE", kTypePlain);
        return;
    }
    if (CQVView* v = view()) {
        v->home(1);
        v->showPage(kRoutePage, 0, nullptr, 0);
    }
}

int CPMenuSearchPg::onLeave(int final) {
    if (final) {
        object_ = nullptr;
        point_ = {};
    }
    return CPMenuPg::onLeave(final);
}

}  // namespace device
