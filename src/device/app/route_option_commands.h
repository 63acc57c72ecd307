#pragma once
// The route menus' toggles: the route type buttons of the route options menu, which save the type and
// recalculate at once, and the avoided road kinds of the skip menu, which are saved when the menu is accepted.
// Both act on the route calculator's settings and its calculation options.

#include <cstdint>

namespace device {

class CPMenuPg;
class CQVApp;

/// "APP_SAVING_SETTINGS" in the busy window and the wait cursor, for the length of a settings change.
class CPSavingSettings {
public:
    CPSavingSettings();
    ~CPSavingSettings();
    CPSavingSettings(const CPSavingSettings&) = delete;
    CPSavingSettings& operator=(const CPSavingSettings&) = delete;

private:
    CQVApp* app_;
};

inline constexpr int kMenuRouteOptionsPage = 51;
inline constexpr int kMenuSkipRouteOptionsPage = 57;

/// The route type buttons' commands.
inline constexpr std::int32_t kCmdRouteOptions = 3200;
inline constexpr std::int32_t kCmdRouteTypeFirst = 3201;
inline constexpr std::int32_t kCmdRouteTypeLast = 3207;
/// The skip menu and its toggles, toll roads to ferries.
inline constexpr std::int32_t kCmdSkipOptions = 3210;
inline constexpr std::int32_t kCmdSkipFirst = 3213;
inline constexpr std::int32_t kCmdSkipLast = 3218;

/// The route type that a button sets; -1 for a number that is no route type button.
int routeTypeOfCommand(std::int32_t command);
/// The button of a route type; -1 for a type that has none.
std::int32_t commandOfRouteType(int type);

/// Checks the button of the route type in force on the route options menu.
void checkRouteTypeButtons();
/// Makes the tapped type the route type: the buttons, the road classes, the saved settings and a quiet
/// recalculation of the current route.
void runRouteType(std::int32_t command);
/// Checks the skip menu's buttons from the settings: checked means avoided.
void checkSkipButtons();
/// Stores the skip menu's checks into the settings and the calculation options and saves them.
void saveSkipOptions(const CPMenuPg& menu);

}  // namespace device
