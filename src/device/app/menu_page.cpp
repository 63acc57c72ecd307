/*
 * Builds menu pages out of the current skin and runs the commands behind their buttons. Skin
 * controls whose names are known commands become buttons, which are laid out in a grid and spread
 * over as many screens as they need. A tap reaches the command dispatcher, which opens another
 * page, flips a setting or starts an action. Settings live in the application's configuration, and
 * the checks on the buttons are copied from there before a menu is shown. The page owns its
 * buttons, while the page base lists them and the bindings point at them, so they must be taken
 * out of both before they are destroyed.
 */
#include "device/app/menu_page.h"

#include "config/translation.h"
#include "device/app/base_configuration.h"
#include "device/app/main_frame.h"
#include "device/app/navigation_controller.h"
#include "device/app/option_toggles.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/user_points_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_option_commands.h"
#include "device/app/settings_save.h"
#include "device/engine3d/map_window.h"
#include "device/services/device_services.h"
#include "device/ui/page_view.h"
#include "device/ui/skin.h"
#include "device/ui/skin_manager.h"
#include "kernel/kernel.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "styling/profile_manager.h"

namespace device {

namespace {

// Used with kDefaultRows when the skin has no menu record or gives a count of zero or less, which
// makes four buttons to a screen.
constexpr int kDefaultColumns = 2;
/// The skin control that holds a menu's title.
constexpr char16_t kTitleName[] = u"stTitle";
constexpr int kDefaultRows = 2;

/// Profiles of the map display modes.
constexpr std::uint16_t kProfileNormal = 225;
// Basic and night can be combined and have a profile of their own for that; contrast stands alone.
constexpr std::uint16_t kProfileNight = 227;
constexpr std::uint16_t kProfileBasic = 228;
constexpr std::uint16_t kProfileBasicNight = 229;
constexpr std::uint16_t kProfileContrast = 230;

constexpr int kMapOptionsPage = 50;
constexpr int kMenuSearchPage = 45;

/// Commands that only show a page, with the page. The menus whose checks are set first (the route type, the avoided
/// roads, the navigation and the point-of-interest options) are run below.
struct SPPageCommand {
    std::int32_t command;
    int page;
};
// executeCommand searches this table first, so a command listed here never reaches the switches or
// cases further down.
constexpr SPPageCommand kPageCommands[] = {
    {3109, 78}, {3208, 8},  {3209, 9},  {3211, 69}, {3212, 79}, {3300, 52}, {3302, 29}, {3305, 30}, {3410, 71},
    {3415, 45}, {3500, 11}, {3600, 56}, {3601, 12}, {3605, 70}, {3800, 68}, {3901, 72}, {3902, 77},
};

// Returns 0 when the view or the page does not exist, which executeCommand passes on as a command
// not carried out.
int showPage(int id, int state = 0) {
    CQVView* view = CQVView::s_pView;
    if (!view || !view->getPage(id)) return 0;
    view->showPage(id, state, nullptr, 0);
    return 1;
}

// Null as long as there is no application object, so callers test the result before use.
CPBaseConfiguration* configuration() {
    CQVApp* app = CQVApp::getApp();
    return app ? app->getBaseConfiguration() : nullptr;
}

// Returns the button the user chose. Without an application the box is shown with no owner window.
int messageBox(const char16_t* key, std::uint32_t type) {
    CQVApp* app = CQVApp::getApp();
    return platform::messageBox(app ? app->getMainWindow() : nullptr, kernel::translate(key), kProductName, type);
}

}  // namespace

CPMenuPg::CPMenuPg() = default;

CPMenuPg::~CPMenuPg() {
    // The buttons go with this object, before the page base lets go of the rest (its toolbar).
    clearEventHandlers();
    removeMenuButtons();
}

// The page base lists these controls by address, but buttons_ and title_ own them. This takes them
// off the list and destroys nothing, so it has to run while the owners still hold them.
void CPMenuPg::removeMenuButtons() {
    const auto remove = [this](const CPControl* control) {
        const auto& controls = getControls();
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i] == control) {
                removeControlAt(static_cast<int>(i));
                // The removal changes the list being walked, so the search ends here.
                break;
            }
    };
    for (const auto& button : buttons_) remove(button.get());
    if (title_) remove(title_.get());
}

// On failure number is set to -1, not left as it was. The known numbers are all positive, so the
// sign alone tells a match.
bool CPMenuPg::getCommandId(const char16_t* name, std::int32_t& number) {
    number = commandIdOf(name);
    return number >= 0;
}

// Creates one button for each command entry, in the order of the skin page; that order later
// decides the place in the grid and the screen. Without a skin or a matching skin page the menu
// stays empty.
void CPMenuPg::createControls() {
    SPSkin* skin = currentSkin();
    const SPSkinPage* page = skin ? skin->findPage(getSkinPageName()) : nullptr;
    if (!page) return;
    const SPSkinMenu* menu = skin->getMenu();
    for (const auto& owned : page->controls) {
        SPSkinControl* entry = owned.get();
        std::int32_t number = -1;
        if (!getCommandId(entry->getName(), number)) {
            // Titles stay as the skin has them.
            if (!title_ && std::u16string_view(entry->getName()) == kTitleName) {
                title_ = std::make_unique<CPStatic>();
                title_->setName(kTitleName);
                addControl(title_.get());
            }
            continue;
        }
        // The menu's common size and positions replace those of the entry, while its images fill
        // in only where the entry names none. These writes go into the skin's own record and must
        // come before applySkin reads it.
        if (menu) {
            entry->setSize(menu->size.cx, menu->size.cy);
            if (!*entry->getStateImage(u"normal")) entry->setNormalImage(menu->normalImage.c_str());
            if (!*entry->getStateImage(u"pressed")) entry->setPressedImage(menu->pressedImage.c_str());
            if (!*entry->getStateImage(u"disabled")) entry->setDisabledImage(menu->disabledImage.c_str());
            if (!*entry->getStateImage(u"pushed")) entry->setPushedImage(menu->pushedImage.c_str());
            entry->setImagePosition(menu->imagePosition.x, menu->imagePosition.y);
            if (SPSkinText* text = entry->getTextRecord()) {
                text->setPosition(menu->textPosition.x, menu->textPosition.y);
                text->hasSize = true;
                // The width leaves the text offset free on both sides, the height only at the top:
                // a 200 x 60 button with text at (10, 8) gets a text area of 180 x 52.
                text->size = {menu->size.cx - 2 * menu->textPosition.x, menu->size.cy - menu->textPosition.y};
            }
        }
        auto button = std::make_unique<CPMenuButton>();
        button->applySkin(entry);
        // The command number doubles as the control's id, by which findMenuButton and
        // executeCommand recognise the button.
        button->setId(number);
        button->setToggle(isToggleCommand(number));
        button->setName(kMenuButtonName);
        CPMenuButton* raw = button.get();
        addControl(raw);
        // The handler captures this page, so it must be disconnected before the button or the page
        // goes away.
        eventHandlers().connect(raw, kEventStylusUp, [this](const SPControlEvent& event) { executeCommand(event); });
        // Both pointers are borrowed: the button belongs to buttons_, the entry to the skin page,
        // which must outlive the binding.
        bindings_.push_back({raw, entry});
        buttons_.push_back(std::move(button));
    }
}

// Works from the users of the buttons to their owner: handlers, the page's control list and the
// bindings go first, then the buttons themselves. Resetting the title at the end lets
// createControls make a new one.
void CPMenuPg::deleteControls() {
    for (auto& button : buttons_) eventHandlers().disconnect(button.get());
    removeMenuButtons();
    bindings_.clear();
    buttons_.clear();
    CPQVPage::deleteControls();
    title_.reset();
}

void CPMenuPg::updateSkin(CPPageStackEntry* entry) {
    CPQVPage::updateSkin(entry);
    // The buttons carry the menu's own name, so the skin is applied from the entries they were made of.
    for (const SPBinding& binding : bindings_) {
        // Visibility is carried over the skin change because showScreen reads it to decide which
        // buttons are told that they are being hidden.
        const bool visible = binding.button->isVisible();
        binding.button->applySkin(binding.entry);
        binding.button->setVisible(visible);
    }
    layoutGrid();
}

// Fills each row from the left, then the next row, and starts again at the top left once a screen
// is full, so buttons of different screens share the same places. With a menu at x = 10, side
// margins of 5 and buttons 100 wide, the second column starts at 10 + 5 + 110 = 125.
void CPMenuPg::layoutGrid() {
    const SPSkin* skin = currentSkin();
    const SPSkinMenu* menu = skin ? skin->getMenu() : nullptr;
    const int columns = menu && menu->cols > 0 ? menu->cols : kDefaultColumns;
    const int rows = menu && menu->rows > 0 ? menu->rows : kDefaultRows;
    int c = 0, r = 0;
    for (const auto& button : buttons_) {
        if (menu) {
            const std::int32_t left =
                menu->position.x + menu->marginLeft + c * (menu->marginLeft + menu->size.cx + menu->marginRight);
            const std::int32_t top =
                menu->position.y + menu->marginTop + r * (menu->marginTop + menu->size.cy + menu->marginBottom);
            button->setRect({left, top, left + menu->size.cx, top + menu->size.cy});
        }
        if (++c == columns) {
            c = 0;
            if (++r == rows) r = 0;
        }
    }
    const int perScreen = columns * rows;
    const int count = static_cast<int>(buttons_.size());
    // Rounds up: five buttons at four to a screen need two screens, and no buttons need none.
    screenCount_ = count / perScreen + (count % perScreen ? 1 : 0);
    // No screen has this number, so showScreen cannot take its early way out and applies the new
    // layout.
    shownScreen_ = -1;
    showScreen();
}

// Callers change currentScreen_ freely and leave the range to this method. With three screens, 3
// wraps to 0 and -1 wraps to 2.
void CPMenuPg::showScreen() {
    if (currentScreen_ >= screenCount_) currentScreen_ = 0;
    if (currentScreen_ < 0) currentScreen_ = screenCount_ - 1;
    if (currentScreen_ == shownScreen_) return;
    shownScreen_ = currentScreen_;
    const SPSkin* skin = currentSkin();
    const SPSkinMenu* menu = skin ? skin->getMenu() : nullptr;
    // Must follow the same fallback as layoutGrid, or the buttons shown together would not be
    // those laid out together.
    const int perScreen =
        (menu && menu->cols > 0 ? menu->cols : kDefaultColumns) * (menu && menu->rows > 0 ? menu->rows : kDefaultRows);
    const int first = currentScreen_ * perScreen;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        CPMenuButton* button = buttons_[static_cast<std::size_t>(i)].get();
        const bool shown = i >= first && i < first + perScreen;
        // onHide comes before the flag is cleared, and goes only to buttons that were visible
        // until now.
        if (button->isVisible() && !shown) button->onHide();
        button->setVisible(shown);
        button->invalidate();
    }
    // Paging has a use only with several screens, so otherwise both toolbar commands are switched
    // off.
    if (screenCount_ > 1) {
        enableAllToolbarCommands();
    } else {
        setToolbarCommandEnabled(kCmdPrevious, false);
        setToolbarCommandEnabled(kCmdNext, false);
    }
    if (isCreated()) refreshFocus();
}

// Handles the toolbar and returns 1 for what it has dealt with, 0 for the rest.
int CPMenuPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdAccept:
        // The options on this page are saved when the user accepts, before the page is left.
        if (getSkinPageName() == u"MenuSkipRouteOptions") saveSkipOptions(*this);
        if (CQVView::s_pView) CQVView::s_pView->back(0);
        return 1;
    case kCmdPrevious:
        --currentScreen_;
        showScreen();
        return 1;
    case kCmdNext:
        ++currentScreen_;
        showScreen();
        return 1;
    default:
        return 0;
    }
}

// The base page is activated first. The GPS and point-of-interest checks are renewed on each
// activation, as their state may have changed elsewhere. The screen goes back to the first only
// when the menu is entered forward; on a return the user finds the screen that was left.
int CPMenuPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    if (getSkinPageName() == u"MenuGPSOptions") refreshGPSToggles();
    if (getSkinPageName() == u"MenuPOIOptions") checkTouringButton(kMenuPOIOptionsPage);
    if (forward) {
        currentScreen_ = 0;
        shownScreen_ = -1;
        lastCommand_ = -1;
        showScreen();
        CPBacklight* backlight = backlightController();
        // The button is greyed out on a device without a usable backlight control.
        setButtonEnabled(kCmdMapAutoBacklight, backlight && backlight->isAvailable());
        setButtonEnabled(kCmdTouringAnnouncements, hasAnnouncementFiles());
    }
    return result;
}

int CPMenuPg::onLeave(int final) {
    // Undoes the disabling done in activate; the next forward entry decides again.
    if (final) setButtonEnabled(kCmdMapAutoBacklight, true);
    return CPQVPage::onLeave(final);
}

// Null when the skin's menu does not offer this command, which callers have to expect.
CPMenuButton* CPMenuPg::findMenuButton(std::int32_t number) const {
    for (const auto& button : buttons_)
        if (button->getId() == number) return button.get();
    return nullptr;
}

void CPMenuPg::setButtonEnabled(std::int32_t number, bool enabled) {
    if (CPMenuButton* button = findMenuButton(number)) {
        button->setEnabled(enabled);
        button->invalidate();
    }
}

// Reaches into the menu with the given page id, which need not be this one, so that its checks are
// right before it appears. Nothing happens if the page is missing, is not a menu or lacks the
// button.
void CPMenuPg::setButtonChecked(int pageId, std::int32_t number, bool checked) {
    CQVView* view = CQVView::s_pView;
    auto* page = dynamic_cast<CPMenuPg*>(view ? view->getPage(pageId) : nullptr);
    if (!page) return;
    if (CPMenuButton* button = page->findMenuButton(number)) {
        button->setChecked(checked);
        button->invalidate();
    }
}

// Wraps the bare number in an event, so that a command given by number takes the same path as a
// tap.
int CPMenuPg::executeCommand(std::int32_t number) {
    SPControlEvent record;
    record.id = number;
    return executeCommand(record);
}

// Tries the plain page table, then the route types, then the option toggles, and last the cases
// below. Returns 1 when the command was dealt with and 0 when it is unknown or its page cannot be
// shown.
int CPMenuPg::executeCommand(const SPControlEvent& record) {
    lastCommand_ = -1;
    const std::int32_t command = record.id;
    for (const SPPageCommand& entry : kPageCommands)
        if (entry.command == command) return showPage(entry.page);
    CPMenuButton* button = findMenuButton(command);
    // For a switch this is the state the user wants: it goes into the settings unchanged. Without
    // a button it counts as off.
    const bool checked = button && button->isChecked();
    if (routeTypeOfCommand(command) >= 0) {
        runRouteType(command);
        return 1;
    }
    if (runOptionToggle(command, checked)) return 1;
    switch (command) {
    case kCmdOptionsMap:
        // The checks are set before the page is shown, so it opens with the current settings; the
        // menus below do the same.
        checkMapOptions();
        return showPage(kMapOptionsPage);
    case kCmdRouteOptions:
        checkRouteTypeButtons();
        return showPage(kMenuRouteOptionsPage);
    case kCmdSkipOptions:
        checkSkipButtons();
        return showPage(kMenuSkipRouteOptionsPage);
    case kCmdNavigationOptions:
        refreshNavigationToggles();
        checkTouringButton(kMenuNavigationOptionsPage);
        return showPage(kMenuNavigationOptionsPage);
    case kCmdPOIOptions:
        checkTouringButton(kMenuPOIOptionsPage);
        return showPage(kMenuPOIOptionsPage);
    case kCmdMapBasic:
    case kCmdMapNight:
    case kCmdMapContrast:
        runMapDisplayMode(command);
        return 1;
    case kCmdMapBuildings:
    case kCmdMap3D:
    case kCmdMapAutoZoom:
    case kCmdMapAutoBacklight:
        runMapToggle(command, checked);
        return 1;
    case kCmdLocationRoute:
        // Planning starts at the search for a first point; once there are stops, at their list.
        if (CPNavigationController::getInstance().getStopCount() == 0) return showPage(kMenuSearchPage, 1);
        return showPage(kItineraryPageId);
    case kCmdAddGPSToPlaces:
    case kCmdAddGPSPlace:
    case kCmdExportCategory:
    case kCmdImportCategory:
        runUserPointCommand(command);
        return 1;
    case kCmdDefaultSettings:
        runDefaultSettings();
        return 1;
    case kCmdSkip500m:
    case kCmdSkip1km:
    case kCmdSkip5km:
    case kCmdSkip10km:
        skipAhead(command);
        return 1;
    default:
        return 0;
    }
}

// Copies the stored settings to the buttons of the map options menu. Without a configuration the
// checks stay as they are.
void CPMenuPg::checkMapOptions() {
    const CPBaseConfiguration* config = configuration();
    if (!config) return;
    setButtonChecked(kMapOptionsPage, kCmdMapBasic, config->basicProfile != 0);
    setButtonChecked(kMapOptionsPage, kCmdMapContrast, config->contrastProfile != 0);
    setButtonChecked(kMapOptionsPage, kCmdMapNight, config->nightMode != 0);
    setButtonChecked(kMapOptionsPage, kCmdMapBuildings, config->showBuildings != 0);
    setButtonChecked(kMapOptionsPage, kCmdMap3D, config->default3DView != 0);
    setButtonChecked(kMapOptionsPage, kCmdMapAutoZoom, config->autoZoom != 0);
    setButtonChecked(kMapOptionsPage, kCmdMapAutoBacklight, config->autoBacklight != 0);
}

// Applies the wanted state to the map page, if there is one, and stores it in the configuration,
// if there is one; neither depends on the other.
void CPMenuPg::runMapToggle(std::int32_t command, bool checked) {
    CPBaseConfiguration* config = configuration();
    // Each switch acts at once; a save that fails is told, and loses the choice only for the next start.
    switch (command) {
    case kCmdMapBuildings:
        if (CPMapPg* map = CPMapPg::fromView()) map->setShowBuildings(checked);
        if (config) {
            config->showBuildings = checked;
            reportSettingsSave(config->save());
        }
        break;
    case kCmdMap3D:
        if (CPMapPg* map = CPMapPg::fromView()) map->set3DView(checked);
        if (config) {
            config->default3DView = checked;
            reportSettingsSave(config->save());
        }
        break;
    case kCmdMapAutoZoom:
        if (CPMapPg* map = CPMapPg::fromView()) map->setAutoZoom(checked);
        if (config) {
            config->autoZoom = checked;
            reportSettingsSave(config->save());
        }
        break;
    case kCmdMapAutoBacklight:
        if (config) {
            config->autoBacklight = checked;
            reportSettingsSave(config->save());
            // The backlight has no counterpart on the map page, so the display settings are
            // applied again; the first argument is true when night mode is off.
            if (CQVApp* app = CQVApp::getApp()) app->applyDisplaySettings(config->nightMode == 0, false);
        }
        break;
    default:
        break;
    }
}

// Works out one profile from three checks. With basic and night on, a tap on contrast clears both
// and gives 230. A tap on night while contrast is on clears contrast and gives 227, and switching
// off the last check gives 225.
void CPMenuPg::runMapDisplayMode(std::int32_t tapped) {
    auto isChecked = [this](std::int32_t number) {
        const CPMenuButton* b = findMenuButton(number);
        return b && b->isChecked();
    };
    auto uncheck = [this](std::int32_t number) {
        if (CPMenuButton* b = findMenuButton(number)) {
            b->setChecked(false);
            b->invalidate();
        }
    };
    bool basic = isChecked(kCmdMapBasic), night = isChecked(kCmdMapNight), contrast = isChecked(kCmdMapContrast);
    // The other buttons still show their old checks at this point, so the tapped one decides which
    // side gives way.
    if (tapped == kCmdMapContrast) {
        basic = night = false;
    } else {
        contrast = false;
    }
    std::uint16_t profile = kProfileNormal;
    if (basic || night) {
        uncheck(kCmdMapContrast);
        profile = basic && night ? kProfileBasicNight : basic ? kProfileBasic : kProfileNight;
    } else if (contrast) {
        uncheck(kCmdMapBasic);
        uncheck(kCmdMapNight);
        profile = kProfileContrast;
    }
    CPBaseConfiguration* config = configuration();
    if (!config) return;
    config->nightMode = night;
    config->basicProfile = basic;
    config->contrastProfile = contrast;
    CQVApp* app = CQVApp::getApp();
    // BeginWaitCursor is paired with the EndWaitCursor at the end; a return added between them
    // would leave the wait cursor showing.
    if (app) {
        app->setBusyTextFor(u"APP_SAVING_SETTINGS");
        app->BeginWaitCursor();
    }
    kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
    styling::CPProfileManager* profiles = kernel ? kernel->getProfileManager() : nullptr;
    base::CPSmartPtr<styling::CPProfile> found;
    // Saving and showing depend on the profile manager knowing the profile.
    if (profiles && base::succeeded(profiles->getProfile(profile, found)) && found) {
        // The profile is shown now; a failed save is told, and loses it only for the next start.
        reportSettingsSave(config->save());
        // A map window made later takes the profile from the settings when it is created.
        if (CPMapPg* map = CPMapPg::fromView())
            if (CPGPWnd_3DImpl* window = map->getMapWnd()) window->setProfile(profile);
        if (app) app->applyDisplaySettings(!night, false);
    }
    if (app) app->EndWaitCursor();
}

// points can be set only if there is a view, so the branches that have tested points use view
// without a test of its own.
void CPMenuPg::runUserPointCommand(std::int32_t command) {
    CQVView* view = CQVView::s_pView;
    auto* points = dynamic_cast<CPUserPointsPg*>(view ? view->getPage(kUserPointsPageId) : nullptr);
    switch (command) {
    case kCmdAddGPSToPlaces:
        if (points && points->addGPSPosition(kDefaultUserPointCode, false)) {
            messageBox(u"APP_GPS_ADDED_TO_MY_PLACES", 0);
            view->back(0);
        } else {
            messageBox(u"APP_CANT_ADD_GPS_TO_MY_PLACES", platform::MB_ICONWARNING);
        }
        return;
    case kCmdAddGPSPlace:
        if (points) points->addGPSPosition(points->getUserFeatureCode(), true);
        return;
    default:
        if (!points) return;
        if (command == kCmdExportCategory) points->exportFile();
        if (command == kCmdImportCategory) points->importFile();
        // Back from this menu once the file dialog has closed.
        const CPPageStackEntry* current = view->getCurrentEntry();
        // Goes back only if this menu is still the current page; otherwise some other page would
        // be closed.
        if (current && current->page == this) view->back(0);
    }
}

void CPMenuPg::skipAhead(std::int32_t command) {
    static constexpr double kMetres[] = {500, 1000, 5000, 10000};
    // The distance is picked by position, so the four skip commands must keep consecutive numbers
    // in the order of the table: 3422 - 3420 = 2 picks 5000 metres. Any other command would index
    // outside it; executeCommand passes just these four.
    CPNavigationController::getInstance().skipAhead(kMetres[command - kCmdSkip500m]);
    // Back past the skip menu to the page that offered it: the first step is not shown.
    if (CQVView* view = CQVView::s_pView) {
        view->back(1);
        view->back(0);
    }
}

// Nothing is reset here. After a yes the application is marked to delete the user's settings and
// the message loop is told to end; any other answer changes nothing.
void CPMenuPg::runDefaultSettings() {
    if (messageBox(u"APP_RETREIVEDEFAULTSETTINGS", platform::MB_YESNO) != platform::IDYES) return;
    if (CQVApp* app = CQVApp::getApp()) app->setDeleteUserSettings(true);
    platform::MessageLoop::postQuitMessage(0);
}

}  // namespace device
