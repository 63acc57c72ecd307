/*
 * Makes the app's pages and links the rest of the program to them. A table turns a page id into a
 * new page object, and the view host answers requests by asking the app for its view, main frame
 * or configuration, or by going to the GPS, navigation and kernel singletons. Pages are looked up
 * by id and cast to the class needed, so a missing view or page mostly ends in a null, a false or
 * no action. Requests from outside take the menus' own path: they execute menu commands, and each
 * later step relies on the page the earlier command opened.
 */
#include "device/app/app_pages.h"

#include "config/translation.h"
#include "device/app/base_configuration.h"
#include "device/app/gps_page.h"
#include "device/app/main_frame.h"
#include "device/app/menu_page.h"
#include "device/app/menu_search_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/navigation_menus.h"
#include "device/app/option_toggles.h"
#include "device/app/pages/about_page.h"
#include "device/app/pages/alg_params_page.h"
#include "device/app/pages/calc_route_page.h"
#include "device/app/pages/curiosities_page.h"
#include "device/app/pages/description_page.h"
#include "device/app/pages/disclaimer_page.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/help_page.h"
#include "device/app/pages/itinerary_page.h"
#include "device/app/pages/language_page.h"
#include "device/app/pages/list_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/poi_display_page.h"
#include "device/app/pages/poi_warnings_pages.h"
#include "device/app/pages/route_options_advanced_page.h"
#include "device/app/pages/route_speed_pages.h"
#include "device/app/pages/route_stops_options_page.h"
#include "device/app/pages/sound_volume_page.h"
#include "device/app/pages/user_info_page.h"
#include "device/app/pages/user_points_edition_page.h"
#include "device/app/pages/user_points_page.h"
#include "device/app/qv_app.h"
#include "device/app/settings_save.h"
#include "device/app/startup_page.h"
#include "device/engine3d/map_window.h"
#include "device/search/coords_page.h"
#include "device/search/keyboard_page.h"
#include "device/search/search_address_page.h"
#include "device/search/search_input_pages.h"
#include "device/search/search_neighbour_pages.h"
#include "device/search/search_neighbourhoods.h"
#include "device/search/show_object_on_map.h"
#include "device/services/app_message_hooks.h"
#include "device/services/gps_clock.h"
#include "device/services/gps_manager.h"
#include "device/ui/busy_window.h"
#include "geometry/point_geometry.h"
#include "kernel/kernel.h"
#include "platform/os/storage.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

/// A page that shows the skin page of its id.
std::unique_ptr<CPQVPage> namedPage(std::unique_ptr<CPQVPage> page, int id) {
    // The skin page has to be named from the id because several ids share one class: ids 44 and 48
    // both give a CPMenuPg, and nothing else set here tells the two apart.
    page->setSkinPageName(CQVView::skinPageNameOf(id));
    return page;
}

}  // namespace

namespace {

// The id goes unused, but the parameter must stay so that this function has the same signature as
// makeNamed and fits the table's function pointer.
template <class Page>
std::unique_ptr<CPQVPage> make(int) {
    return std::make_unique<Page>();
}

/// A page whose skin page is named after its id: the menus, which share their classes.
template <class Page>
std::unique_ptr<CPQVPage> makeNamed(int id) {
    return namedPage(std::make_unique<Page>(), id);
}

// The map page needs a function of its own because its layout is set before anyone else gets hold
// of it.
std::unique_ptr<CPQVPage> makeMapPage(int) {
    auto map = std::make_unique<CPMapPg>();
    map->setLayout(0, true);
    return map;
}

}  // namespace

// Each call builds a new page that the caller owns; nothing is cached here. An id without a table
// entry gives nullptr, so callers must check the result.
std::unique_ptr<CPQVPage> createAppPage(int id) {
    // The table holds ids and function pointers, so no page is constructed until its entry is
    // called. A new page needs a line here: make when the class serves one id, makeNamed when the
    // skin page must follow the id.
    static constexpr struct {
        int id;
        std::unique_ptr<CPQVPage> (*make)(int);
    } kPages[] = {
        {kStartupPageId, &make<CPStartupPg>},
        {kKeyboardPage, &make<CPKeyboardPg>},
        {kSearchAddressPageId, &make<CPSearchAddressPg>},
        {kSearchPageId, &make<CPSearchPage>},
        {kSearchCrossPageId, &make<CPSearchCrossPg>},
        {kSearchPOIPageId, &make<CPSearchPOIPg>},
        {kSearchZipPageId, &make<CPSearchZipPg>},
        {kSearchNeighbourPageId, &make<CPSearchNeighbourPg>},
        {kSearchRouteNeighbourPageId, &make<CPSearchRouteNeighbourPg>},
        {kCoordsPageId, &make<CPCoordsPg>},
        {kMenuSearchPageId, &makeNamed<CPMenuSearchPg>},
        {kMenuSearchTargetPageId, &makeNamed<CPMenuSearchPg>},
        {kMenuSearchPOIPageId, &makeNamed<CPMenuSearchPOIPg>},
        {kUserPointsPageId, &make<CPUserPointsPg>},
        {kUserPointsEditionPageId, &make<CPUserPointsEditionPg>},
        {kUserInfoPageId, &make<CPUserInfoPg>},
        {kMapPageId, &makeMapPage},
        {kMenuNavigationPageId, &makeNamed<CPMenuNavigationPg>},
        {kMenuRoutePage, &makeNamed<CPMenuRoutePg>},
        {kMenuMapLayoutsPage, &makeNamed<CPMenuMapLayoutsPg>},
        {kMenuOnlinePage, &makeNamed<CPMenuOnlinePg>},
        {kGPSSetupPageId, &make<CPGPSPg>},
        {kGPSStatusPageId, &make<CPGPSStatusPg>},
        {kDescriptionPageId, &make<CPDescriptionPg>},
        {kCuriositiesPageId, &make<CPCuriositiesPg>},
        {kRouteOptionsAdvancedPageId, &make<CPRouteOptionsAdvancedPage>},
        {kRouteStopsOptionsPageId, &make<CPRouteStopsOptionsPg>},
        {kItineraryPgId, &make<CPItineraryPg>},
        {kSpeedICPageId, &make<CPSpeedICDlg>},
        {kSpeedOCPageId, &make<CPSpeedOCDlg>},
        {kAlgParamsPageId, &make<CPAlgParamsDlg>},
        {kCalcRoutePageId, &make<CPCalcRoutePg>},
        {kAboutPageId, &make<CPAboutPg>},
        {kDisclaimerPageId, &make<CPDisclaimerPg>},
        {kSoundVolumePageId, &make<CPSoundVolumePg>},
        {kFileDialogPageId, &make<CPFileDialogPg>},
        {kHelpPageId, &make<CPHelpPg>},
        {kListPageId, &make<CPListPg>},
        {kPOIWarningsPageId, &make<CPPOIWarningsPg>},
        {kPOIWarningSettingsPageId, &make<CPPOIWarningSettingsPg>},
        {kPOIDisplayPageId, &make<CPPOIDisplayPg>},
        {kLanguagePageId, &makeNamed<CPMenuLanguagePg>},
        {kMenuNavigationOptionsPage, &makeNamed<CPMenuNavigationOptionsPg>},
        // The plain menus.
        {44, &makeNamed<CPMenuPg>},
        {48, &makeNamed<CPMenuPg>},
        {49, &makeNamed<CPMenuPg>},
        {50, &makeNamed<CPMenuPg>},
        {51, &makeNamed<CPMenuPg>},
        {52, &makeNamed<CPMenuPg>},
        {54, &makeNamed<CPMenuPg>},
        {55, &makeNamed<CPMenuPg>},
        {56, &makeNamed<CPMenuPg>},
        {57, &makeNamed<CPMenuPg>},
        {58, &makeNamed<CPMenuPg>},
        {76, &makeNamed<CPMenuPg>},
    };
    // The first match wins, so a second entry with the same id would never be reached. For id 48
    // the entry found calls makeNamed<CPMenuPg>(48), which names the skin page after 48.
    for (const auto& page : kPages)
        if (page.id == id) return page.make(id);
    // The search pages and the route pages are not part of the program yet.
    return nullptr;
}

platform::Window* CPAppViewHost::getMainWindow() { return app_.getMainWindow(); }

// Gives null when there is no view, no map page, or a page of another class under the map's id.
platform::Window* CPAppViewHost::getMapWnd() {
    CQVView* view = app_.getView();
    auto* map = view ? dynamic_cast<CPMapPg*>(view->getPage(kMapPageId)) : nullptr;
    return map ? map->getMapWnd() : nullptr;
}

void CPAppViewHost::setKernelMapWnd(platform::Window* window) {
    kernel::CPKernel::getInstance()->setCurrentMapWnd(window);
}

// A valid fix alone is not enough: the receiver state must be 0 as well.
bool CPAppViewHost::hasLiveFix() {
    CPGPSManager& gps = CPGPSManager::getInstance();
    return gps.getInfo().isFixValid() && gps.getReceiverState() == 0;
}

// The clock instance lives only for the length of this call. A pointer to it taken earlier is no
// longer valid afterwards, as any existing instance is destroyed first and the new one at the end.
void CPAppViewHost::checkDayNight() {
    CPGPSManager& gps = CPGPSManager::getInstance();
    // A clock left by the map page's first-fix check would be lost when replaced.
    if (CPGPSClock::instance()) CPGPSClock::destroyInstance();
    CPGPSClock* clock = CPGPSClock::createInstance(gps.getInfo());
    // The flag belongs to the host, not to the clock, so the settings are loaded once although
    // every call makes a new clock. The load comes before the query for automatic switching below,
    // so that the first call has them too.
    if (!clockSettingsLoaded_) {
        clockSettingsLoaded_ = true;
        clock->loadSettings();
    }
    if (CPGPSClock::isAutoProfileSwitching()) {
        CQVView* view = app_.getView();
        if (auto* map = view ? dynamic_cast<CPMapPg*>(view->getPage(kMapPageId)) : nullptr)
            map->checkDayNight(CPNavigationInfoProvider::getInstance().getDisplayInfo());
    }
    // Destroyed after the map page's check, so the instance exists while that check runs, and on
    // the path without automatic switching too.
    CPGPSClock::destroyInstance();
}

// False means that there is no configuration, and `name` is then left as it was. An empty
// configured language still returns true, with an empty name.
bool CPAppViewHost::getConfiguredLanguage(std::u16string& name) {
    CPBaseConfiguration* configuration = app_.getBaseConfiguration();
    if (!configuration) return false;
    name.assign(configuration->language.getTextPtr(), static_cast<std::size_t>(configuration->language.getLength()));
    return true;
}

void CPAppViewHost::setConfiguredLanguage(const std::u16string& name) {
    CPBaseConfiguration* configuration = app_.getBaseConfiguration();
    if (!configuration) return;
    configuration->language = name.c_str();
    // The language is in use now; a failed save is told, and loses it only for the next start.
    reportSettingsSave(configuration->save());
}

// The help page holds the switch for the overlay: without that page, or with its logger off, the
// result is false and `figures` stays untouched.
bool CPAppViewHost::getMemoryOverlay(MemoryFigures& figures) {
    const CQVView* view = app_.getView();
    const auto* help = view ? dynamic_cast<const CPHelpPg*>(view->getPage(kHelpPageId)) : nullptr;
    if (!help || !help->isScreenMemoryLogger()) return false;
    const platform::MemoryStatus status = platform::memoryStatus();
    // Each figure is divided by 1024 in whole numbers, which drops the remainder: 2047 becomes 1.
    figures.totalVirtual = static_cast<std::int64_t>(status.totalVirtual / 1024);
    figures.availableVirtual = static_cast<std::int64_t>(status.availVirtual / 1024);
    figures.totalPhysical = static_cast<std::int64_t>(status.totalPhys / 1024);
    figures.availablePhysical = static_cast<std::int64_t>(status.availPhys / 1024);
    return true;
}

int CPAppViewHost::getLanguageCount() { return CPMenuLanguagePg::listLanguages(); }

// `name` is both input and output. The early return needs both conditions, so an available
// language whose texts are not loaded is still applied. After applying, `name` takes whatever
// `applied` then holds, which callers should use instead of the name they passed.
void CPAppViewHost::selectLanguage(std::u16string& name) {
    base::CPString applied(name.c_str());
    // The start-up has loaded the texts of an installed language already, and the pages were made with them.
    if (CPMenuLanguagePg::isLanguageAvailable(applied) && kernel::isTranslationLoaded()) return;
    CPMenuLanguagePg::applyLanguage(applied);
    name.assign(applied.getTextPtr(), static_cast<std::size_t>(applied.getLength()));
}

// Runs the menu's own command, so the start follows the same path as a choice in that menu.
// Without a view the lookup is skipped, and the cast of null gives null.
void CPAppViewHost::startNewNavigation() {
    if (auto* menu = dynamic_cast<CPMenuPg*>(app_.getView() ? app_.getView()->getPage(kMenuNavigationPageId) : nullptr))
        menu->executeCommand(3417);
}

bool CPAppViewHost::isDemoDriveRunning() { return CPNavigationController::getInstance().isDemoDriveRunning(); }

void CPAppViewHost::stopDemoDrive() { CPNavigationController::getInstance().endDemoDrive(false); }

void CPAppViewHost::resetRoute() { CPNavigationController::getInstance().clearRoute(); }

int CPAppViewHost::getRouteStopCount() { return CPNavigationController::getInstance().getStopCount(); }

void CPAppViewHost::closeMainWindow() {
    // The close message is posted, not sent: this returns at once, and the window handles it later
    // from the message loop, after the calling code has finished.
    if (CMainFrame* frame = app_.getMainFrame()) platform::postMessage(frame->handle(), platform::WM_CLOSE);
}

// ---- the search pages

int CPAppViewHost::messageBox(const base::CPString& key, int type) {
    // The text is translated here, so callers pass the untranslated key; the title is shown as it
    // is.
    return platform::messageBox(app_.getMainWindow(), kernel::translate(key), kProductName,
                                static_cast<std::uint32_t>(type));
}

// 0 also stands for a missing configuration, so a caller can't tell that case from a stored 0.
std::uint32_t CPAppViewHost::getLastCountry() {
    CPBaseConfiguration* configuration = app_.getBaseConfiguration();
    return configuration ? configuration->lastSelCountry : 0;
}

// With `save` false the code changes in memory alone, and reaches storage when the configuration
// is next saved.
void CPAppViewHost::setLastCountry(std::uint32_t code, bool save) {
    CPBaseConfiguration* configuration = app_.getBaseConfiguration();
    if (!configuration) return;
    configuration->lastSelCountry = code;
    if (save) (void)configuration->save();  // the country is chosen now, kept for the next start or not
}

// `position` is written only when the fix is valid. The coordinates arrive as float, so widening
// them to double adds no precision.
bool CPAppViewHost::getGPSPosition(base::SPDPoint& position) {
    const CPGPSInfo& info = CPGPSManager::getInstance().getInfo();
    if (!info.isFixValid()) return false;
    float x = 0, y = 0;
    info.getMapPosition(x, y);
    position = base::SPDPoint(static_cast<double>(x), static_cast<double>(y));
    return true;
}

void CPAppViewHost::showObjectOnMap(data::CPObject& object) {
    CQVView* view = app_.getView();
    if (!view) return;
    // The map page is brought up first and looked up afterwards, so the object goes to the page
    // now on display.
    view->showPage(kMapPageId, 0, nullptr, 0);
    if (CPMapPg* map = CPMapPg::fromView()) map->showObject(base::CPSmartPtr<data::CPObject>(&object), true);
}

// Must be paired with endWait, which clears the busy state. The text is set before the state, so
// that the wait doesn't begin with the text of an earlier one.
void CPAppViewHost::beginWait(const base::CPString& busyText) {
    CPWaitThread* busy = CPWaitThread::instance();
    if (!busy) return;
    busy->setWaitText(busyText);
    busy->setBusy(1);
}

void CPAppViewHost::endWait() {
    if (CPWaitThread* busy = CPWaitThread::instance()) busy->setBusy(0);
}

bool CPAppViewHost::getObjectPosition(data::CPObject& object, base::SPDPoint& position) {
    return getObjectCentre(object, position);
}

bool CPAppViewHost::findAnnouncementFile(const base::CPString& name) {
    (void)name;
    return false;
}

// ---- external requests

void CQVApp::requestAddressSearch(const base::CPString& city, const base::CPString& street,
                                  const base::CPString& house) {
    if (!view_) return;
    auto* navigation = dynamic_cast<CPMenuPg*>(view_->getPage(kMenuNavigationPageId));
    if (!navigation) return;
    // The steps depend on their order: this command leads to the target menu, and that menu's
    // command leads to the address page. A page missing on the way ends the request silently.
    navigation->executeCommand(kCmdNewNavigation);
    auto* target = dynamic_cast<CPMenuPg*>(view_->getPage(kMenuSearchTargetPageId));
    if (!target) return;
    target->executeCommand(kCmdSearchAddress);
    auto* address = dynamic_cast<CPSearchAddressPg*>(view_->getPage(kSearchAddressPageId));
    const CPPageStackEntry* current = view_->getCurrentEntry();
    // Finding the address page is not enough, as it may exist without being on display. The search
    // starts only when it is the current entry, so if the commands led elsewhere the request is
    // dropped.
    if (address && current && current->page == address) address->searchAddress(city, street, house);
}

void CQVApp::requestRouteType(const base::CPString& name) {
    // -1 marks an unknown name, which is ignored below; this relies on the command ids not being
    // negative. "shortest" sets kCmdRouteShortest, which the route options menu then executes as
    // if chosen there.
    std::int32_t command = -1;
    if (name == u"quickest") command = kCmdRouteQuickest;
    if (name == u"shortest") command = kCmdRouteShortest;
    if (name == u"pedestrian") command = kCmdRouteFoot;
    if (command < 0 || !view_) return;
    if (auto* menu = dynamic_cast<CPMenuPg*>(view_->getPage(kMenuRouteOptionsPageId))) menu->executeCommand(command);
}

}  // namespace device
