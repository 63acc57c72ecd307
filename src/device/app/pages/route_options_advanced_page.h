#pragma once
// The advanced route options: how far the position is pulled onto the route and onto the roads, when a stop counts
// as reached, the blend of speed and length, the search's precision, what happens to the start point once
// navigation starts and the preference for bicycle paths. Seven settings on three sub-pages that the toolbar's
// Previous and Next page through; Accept saves them and recalculates the route when a change concerns its type.

#include <array>
#include <cstdint>
#include <span>

#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kRouteOptionsAdvancedPageId = 79;

class CPRouteOptionsAdvancedPage : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2014;
    static constexpr int kSubPageCount = 3;

    /// The metres offered for the two pull distances and for the stop reach distance.
    static constexpr std::array<std::int32_t, 8> kPullDistances{0, 5, 10, 20, 50, 100, 150, 200};
    static constexpr std::array<std::int32_t, 12> kWaypointDistances{5,   10,  20,  50,  100, 150,
                                                                     200, 300, 400, 500, 700, 1000};

    CPRouteOptionsAdvancedPage();
    ~CPRouteOptionsAdvancedPage() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);

    /// The controls from the stored settings.
    void load();
    /// The controls from the settings' defaults; nothing is saved.
    void onDefaults();
    /// Stores the controls; true when a change concerns the current route type, which is then calculated anew.
    bool save();
    void showSubPage();

    /// The choice that shows a stored distance: the last one not above it, the first for anything below the second.
    static std::int32_t choiceOf(std::span<const std::int32_t> choices, float stored);

    int getSubPage() const { return subPage_; }
    CPSpinButton& getPullToRoute() { return pullToRoute_; }
    CPSpinButton& getPullToRoads() { return pullToRoads_; }
    CPSpinButton& getWaypointDistance() { return waypoint_; }
    CPSpinButton& getSpeedFactor() { return speedFactor_; }
    CPSpinButton& getPrecision() { return precision_; }
    CPSpinButton& getStartNavMode() { return startNavMode_; }
    CPSpinButton& getBicyclePreference() { return bicycle_; }

private:
    struct SPRow {
        CPControl* control;
        const char16_t* name;
        int subPage;
    };
    /// Every control with its skin name and its sub-page, in binding order.
    std::span<const SPRow> rows() const { return rows_; }
    void showValues(float pullToRoute, float pullToRoads, float waypoint, float speedFactor, float precision,
                    std::int32_t startNavMode, float bicycle);

    int subPage_ = 0;
    CPStatic pullToRouteLabel_, pullToRoadsLabel_, waypointLabel_;
    CPStatic speedLabels_[3], precisionLabels_[3], startNavModeLabel_, bicycleLabels_[3], defaultsLabel_;
    CPSpinButton pullToRoute_, pullToRoads_, waypoint_, speedFactor_, precision_, startNavMode_, bicycle_;
    CPButton defaults_;
    std::array<SPRow, 22> rows_;
};

}  // namespace device
