/*
 * Links the buttons of two menus to the route calculator. A table pairs route type commands with
 * type numbers and is searched in both directions; the skip buttons are tied to road classes and
 * two settings. The check functions carry the calculator's state to the buttons, and the run and
 * save functions carry the user's choice back. Road class changes go through allowClass, which
 * keeps the running calculation and the stored settings equal, before saveRouteSettings writes
 * them out.
 */
#include "device/app/route_option_commands.h"

#include "device/app/menu_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/ui/page_view.h"

namespace device {

namespace {

// Button command and route type, in no numeric relation: 3201 sets type 4 and 3205 sets type 0.
// 3206 has no entry although it lies between the first and last command, so
// routeTypeOfCommand(3206) gives -1 and runRouteType ignores it.
constexpr struct {
    std::int32_t command;
    int type;
} kRouteTypes[] = {{3205, 0}, {3202, 1}, {3203, 2}, {3201, 4}, {3204, 5}, {3207, 7}};

constexpr std::int32_t kCmdFourByFour = 3205;

/// Road classes of the kinds a user can avoid.
constexpr int kFerryClass = 0;
constexpr int kHighwayClass = 1;
// These two classes are switched together; the first entry stands for both when the state is read.
// The same holds for kUnpavedClasses.
constexpr int kExpressClasses[] = {8, 2};
constexpr int kUnpavedClasses[] = {14, 7};

enum : std::int32_t {
    kSkipToll = 3213,
    kSkipHighways = 3214,
    kSkipExpress = 3215,
    kSkipUnpaved = 3216,
    kSkipRestrictions = 3217,
    kSkipFerries = 3218
};

/// A road class allowed or not, in the calculation and in the stored choice.
void allowClass(routing::CPMemoryRouteCalculatorImplementation& calc, int roadClass, bool allowed) {
    base::ignoreResult(calc.setOptionClassFlag(roadClass, allowed ? 1 : 0),
                       "a setter of a plain value, which cannot fail");
    // The class number is the index into the stored flags, so a new class constant must fit that
    // array; the highest used here is 14.
    calc.getRouteSettings().m_classFlags[static_cast<std::size_t>(roadClass)] = allowed ? 1 : 0;
}

}  // namespace

int routeTypeOfCommand(std::int32_t command) {
    for (const auto& entry : kRouteTypes)
        if (entry.command == command) return entry.type;
    return -1;
}

CPSavingSettings::CPSavingSettings() : app_(CQVApp::getApp()) {
    // Without an app object both constructor and destructor do nothing, so the settings change
    // itself still runs.
    if (!app_) return;
    app_->setBusyTextFor(u"APP_SAVING_SETTINGS");
    app_->BeginWaitCursor();
}

CPSavingSettings::~CPSavingSettings() {
    if (app_) app_->EndWaitCursor();
}

std::int32_t commandOfRouteType(int type) {
    for (const auto& entry : kRouteTypes)
        if (entry.type == type) return entry.command;
    return -1;
}

void checkRouteTypeButtons() {
    CalculatorPtr calc = currentCalculator();
    // With no calculator, or a type that has no button, current is -1. No entry has that command,
    // so all the type buttons end up unchecked.
    const std::int32_t current = calc ? commandOfRouteType(calc->getRouteSettings().m_optimizationType) : -1;
    for (const auto& entry : kRouteTypes)
        CPMenuPg::setButtonChecked(kMenuRouteOptionsPage, entry.command, entry.command == current);
}

void runRouteType(std::int32_t command) {
    const int type = routeTypeOfCommand(command);
    CalculatorPtr calc = currentCalculator();
    if (type < 0 || !calc) return;
    {
        // The inner block ends the wait cursor once the settings are written, before the route
        // calculation starts.
        CPSavingSettings saving;
        // Radio buttons: the tapped one stays checked even when it was the type in force already.
        for (const auto& entry : kRouteTypes)
            CPMenuPg::setButtonChecked(kMenuRouteOptionsPage, entry.command, entry.command == command);
        // The present choices are read first and written back below, so a change of type keeps
        // them. Only command 3205 overrides them: highways and express roads off, unpaved roads
        // on. Ferries, tolls and restrictions are not touched here.
        bool highways = calc->getOptionClassFlag(kHighwayClass) != 0;
        bool express = calc->getOptionClassFlag(kExpressClasses[0]) != 0;
        bool unpaved = calc->getOptionClassFlag(kUnpavedClasses[0]) != 0;
        if (command == kCmdFourByFour) {
            highways = express = false;
            unpaved = true;
        }
        allowClass(*calc, kHighwayClass, highways);
        for (const int c : kExpressClasses) allowClass(*calc, c, express);
        for (const int c : kUnpavedClasses) allowClass(*calc, c, unpaved);
        calc->getRouteSettings().m_optimizationType = type;
        calc->applyOptimizationType();
        // The result is not needed: a failed save has been reported to the user, and the new type
        // still applies to the recalculation below.
        saveRouteSettings();
    }
    // The route between the same stops, of the new type.
    calc->flagStopsChanged();
    CPNavigationController::getInstance().calculateRoute(false, true, false);
}

void checkSkipButtons() {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return;
    const routing::CPRouteCalculatorAppConfig& settings = calc->getRouteSettings();
    // A class flag of 0 means the class is avoided, so the button shows the inverse of the flag.
    // Toll roads and restrictions have no class and are read from the settings instead.
    const auto avoided = [&](int roadClass) { return calc->getOptionClassFlag(roadClass) == 0; };
    CPMenuPg::setButtonChecked(kMenuSkipRouteOptionsPage, kSkipToll, settings.m_useTollRoads == 0);
    CPMenuPg::setButtonChecked(kMenuSkipRouteOptionsPage, kSkipHighways, avoided(kHighwayClass));
    CPMenuPg::setButtonChecked(kMenuSkipRouteOptionsPage, kSkipExpress, avoided(kExpressClasses[0]));
    CPMenuPg::setButtonChecked(kMenuSkipRouteOptionsPage, kSkipUnpaved, avoided(kUnpavedClasses[0]));
    CPMenuPg::setButtonChecked(kMenuSkipRouteOptionsPage, kSkipRestrictions, settings.m_ignoreTrafficRestrictions == 0);
    CPMenuPg::setButtonChecked(kMenuSkipRouteOptionsPage, kSkipFerries, avoided(kFerryClass));
}

void saveSkipOptions(const CPMenuPg& menu) {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return;
    CPSavingSettings saving;
    routing::CPRouteCalculatorAppConfig& settings = calc->getRouteSettings();
    // Turns a button's check into its opposite, "allowed", and hands that to the action. A button
    // missing from the menu leaves its setting as it was. For example, a checked ferry button
    // gives allowed = false, and class 0 gets flag 0 in both places.
    const auto each = [&](std::int32_t command, auto&& apply) {
        if (const CPMenuButton* button = menu.findMenuButton(command)) apply(!button->isChecked());
    };
    each(kSkipToll, [&](bool allowed) { settings.m_useTollRoads = allowed ? 1 : 0; });
    each(kSkipHighways, [&](bool allowed) { allowClass(*calc, kHighwayClass, allowed); });
    each(kSkipExpress, [&](bool allowed) {
        for (const int c : kExpressClasses) allowClass(*calc, c, allowed);
    });
    each(kSkipUnpaved, [&](bool allowed) {
        for (const int c : kUnpavedClasses) allowClass(*calc, c, allowed);
    });
    each(kSkipRestrictions, [&](bool allowed) {
        settings.m_ignoreTrafficRestrictions = allowed ? 1 : 0;
        // The calculator is given this value separately from the settings, so both have to be set
        // together.
        calc->setIgnoreTrafficRestrictions(settings.m_ignoreTrafficRestrictions);
    });
    each(kSkipFerries, [&](bool allowed) { allowClass(*calc, kFerryClass, allowed); });
    saveRouteSettings();
}

}  // namespace device
