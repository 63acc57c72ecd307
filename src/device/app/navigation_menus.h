#pragma once
// The menus with commands of their own: the navigation menu (a new destination, the whole route, the demonstration
// drive, skipping part of the route), the route menu (calculate, navigate, start a new route, the demonstration
// drive), the map layout menu and the online menu. Each runs its own commands and hands every other one to the
// menu's base executor.

#include <cstdint>

#include "device/app/menu_page.h"

namespace device {

inline constexpr int kMenuRoutePage = 42;
inline constexpr int kMenuOnlinePage = 65;
inline constexpr int kMenuMapLayoutsPage = 78;

/// Page 43, "MenuNavigation".
class CPMenuNavigationPg : public CPMenuPg {
public:
    enum : std::int32_t {
        kSearchAlongRoute = 3013,
        kShowRoute = 3219,
        kDemoDrive = 3226,
        kNewNavigation = 3417,
        kSkip = 3419,
    };
    int executeCommand(const SPControlEvent& record) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    std::int32_t getLastNavigationCommand() const { return lastNavigationCommand_; }

private:
    /// Back from the search along the route: the chosen object becomes a via point and the navigation goes on
    /// over the new route.
    void takeObjectAlongRoute();

    std::int32_t lastNavigationCommand_ = -1;
};

/// Page 42, "MenuRoute".
class CPMenuRoutePg : public CPMenuPg {
public:
    enum : std::int32_t {
        kCalculate = 3221,
        kNavigate = 3222,
        kLoadRoute = 3223,
        kSaveRoute = 3224,
        kNewRoute = 3225,
        kDemoDrive = 3226,
    };
    int executeCommand(const SPControlEvent& record) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onLeave(int final) override;
};

/// Page 78, "MenuMapLayoutsOptions": the map page's layouts.
class CPMenuMapLayoutsPg : public CPMenuPg {
public:
    enum : std::int32_t { kFirstLayout = 3110, kLastLayout = 3112 };
    int executeCommand(const SPControlEvent& record) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
};

/// Page 53, "MenuNavigationOptions": the voice switches. A step of the first-run sequence (argument 1) leads on to
/// the sound volume page when accepted.
class CPMenuNavigationOptionsPg : public CPMenuPg {
public:
    int onCommand(std::int32_t command) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
};

/// Page 65, "MenuOnline": no service is offered, and every entry says so.
class CPMenuOnlinePg : public CPMenuPg {
public:
    int executeCommand(const SPControlEvent& record) override;
};

/// The demonstration drive's button on a menu: checked while a drive runs, enabled then or when the route has
/// more than one stop.
void updateDemoButton(CPMenuPg& menu);
/// Starts a demonstration drive, or ends the one that runs.
void toggleDemoDrive();

}  // namespace device
