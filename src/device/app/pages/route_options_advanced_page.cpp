/*
 * Moves route settings between the calculator's configuration and a set of spin buttons, spread
 * over sub-pages by one table that both binds the controls and decides which are visible. Values
 * flow from the configuration through load and showValues into the controls, and save is the way
 * back; until then edits live in the controls alone. Distances travel as an index into a list of
 * metres, factors as whole percents. The spin buttons must have their items and ranges before load
 * selects values in them. Accept starts a new calculation when save reports a change that matters
 * to the current route type, and otherwise just goes back.
 */
#include "device/app/pages/route_options_advanced_page.h"

#include <cmath>

#include "device/app/navigation_controller.h"
#include "device/app/pages/alg_params_page.h"
#include "device/app/route_access.h"
#include "device/app/route_option_commands.h"
#include "device/ui/page_view.h"

namespace device {

namespace {

/// Route types whose calculation a factor changes.
constexpr std::int32_t kOptimalRoute = 5;
constexpr std::int32_t kBicycleRoute = 6;
constexpr std::int32_t kCrossCountryRoute = 7;

/// What the start point becomes once navigation starts, in the order of the setting's values.
constexpr const char16_t* kStartNavModes[] = {u"APP_REMOVE", u"APP_REMOVE_IF_CLOSE", u"APP_DONT_REMOVE"};

// Adds the items in the order of the span, so an index from choiceOf for the same list selects the
// matching item. The metres also go in as item data, which lets selectedDistance read them back
// without parsing the text.
void fillDistances(CPSpinButton& spin, std::span<const std::int32_t> metres) {
    spin.removeAllItems();
    for (const std::int32_t m : metres) {
        base::CPString text;
        text.format(u"%d", m);
        spin.setItemData(spin.addItem(text.getTextPtr()), m);
    }
}

// An index outside the items, such as a negative one when nothing is selected, yields 0 metres
// instead of reading item data that does not exist.
std::int32_t selectedDistance(const CPSpinButton& spin) {
    const std::int32_t at = spin.getValue();
    return at >= 0 && at < spin.getCount() ? spin.getItemData(at) : 0;
}

}  // namespace

// Each row points at a member of this very object, so a copied page would have rows that lead to
// the original's controls. The last number is the sub-page, from 0 to kSubPageCount - 1; a control
// given any other number would never be shown. A new control needs a row here and a larger array
// size in the header.
CPRouteOptionsAdvancedPage::CPRouteOptionsAdvancedPage()
    : rows_{{{&pullToRouteLabel_, u"PullToRouteDistLabel", 0},
             {&pullToRoute_, u"PullToRouteDist", 0},
             {&pullToRoadsLabel_, u"PullToRoadsDistLabel", 0},
             {&pullToRoads_, u"PullToRoadsDist", 0},
             {&waypointLabel_, u"WaypointDistLabel", 0},
             {&waypoint_, u"WaypointDist", 0},
             {&speedLabels_[0], u"UserRouteSettings", 1},
             {&speedLabels_[1], u"UserRouteSettings1", 1},
             {&speedLabels_[2], u"UserRouteSettings2", 1},
             {&speedFactor_, u"UserRouteSpeedFactor", 1},
             {&precisionLabels_[0], u"OptimizationPrecisionSettings", 1},
             {&precisionLabels_[1], u"OptimizationPrecisionSettings1", 1},
             {&precisionLabels_[2], u"OptimizationPrecisionSettings2", 1},
             {&precision_, u"OptimizationPrecision", 1},
             {&startNavModeLabel_, u"StartNavModeLabel", 1},
             {&startNavMode_, u"StartNavMode", 1},
             {&bicycleLabels_[0], u"BicyclePathPreferenceSettings", 2},
             {&bicycleLabels_[1], u"BicyclePathPreferenceSettings1", 2},
             {&bicycleLabels_[2], u"BicyclePathPreferenceSettings2", 2},
             {&bicycle_, u"BicyclePathPreference", 2},
             {&defaultsLabel_, u"DefaultsLabel", 2},
             {&defaults_, u"Defaults", 2}}} {
    setSkinPageName(u"RouteOptionsAdvanced");
    // Each spin button must be filled from the same list that showValues passes to choiceOf for
    // it, or the index found there would select a different distance.
    fillDistances(pullToRoute_, kPullDistances);
    fillDistances(pullToRoads_, kPullDistances);
    fillDistances(waypoint_, kWaypointDistances);
    // The three factors are edited as percents in steps of 5; save multiplies by 0.01, so the
    // speed factor can be stored from 0.05 to 0.95 and the other two from 0 to 1.
    speedFactor_.setRange(CPSpinButton::kModeRange, 5, 95, 5);
    precision_.setRange(CPSpinButton::kModeRange, 0, 100, 5);
    bicycle_.setRange(CPSpinButton::kModeRange, 0, 100, 5);
}

// The controls are members and go before the page base, which must not reach them then.
CPRouteOptionsAdvancedPage::~CPRouteOptionsAdvancedPage() { removeOwnControls(); }

// The choices must ascend, because the loop keeps the last one not above the stored value. With
// kPullDistances a stored 60 passes 5, 10, 20 and 50 but not 100, so the result is index 4, shown
// as 50; accepting the page then stores 50. Index 0 is the fallback and is never compared, so a
// value below every choice, or an empty list, also gives 0.
std::int32_t CPRouteOptionsAdvancedPage::choiceOf(std::span<const std::int32_t> choices, float stored) {
    std::int32_t chosen = 0;
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (static_cast<float>(choices[i]) <= stored) chosen = static_cast<std::int32_t>(i);
    return chosen;
}

void CPRouteOptionsAdvancedPage::createControls() {
    for (const SPRow& row : rows()) addMemberControl(row.control, row.name);
    // The mode's texts follow the language, which can change while the page lives.
    startNavMode_.removeAllItems();
    for (const char16_t* key : kStartNavModes) startNavMode_.addItem(key);
    eventHandlers().connect(&defaults_, kEventStylusUp, [this](const SPControlEvent&) { onDefaults(); });
    // Comes after the mode's items are added, since load selects one of them by index.
    load();
}

int CPRouteOptionsAdvancedPage::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // Only a forward activation reads the settings again; coming back to the page keeps edits that
    // are not saved yet. The sub-page is not reset in either case, so the page opens on the one
    // shown last.
    if (forward) load();
    showSubPage();
    return result;
}

int CPRouteOptionsAdvancedPage::getStateText(char* buffer, int size) {
    return writeStateText(buffer, size, "CPRouteOptionsAdvancedPage");
}

// Shared by load and onDefaults so that both convert alike: distances become list indices, factors
// become percents, and the start mode is used directly as the index of its item, which ties the
// order of kStartNavModes to the stored numbers.
void CPRouteOptionsAdvancedPage::showValues(float pullToRoute, float pullToRoads, float waypoint, float speedFactor,
                                            float precision, std::int32_t startNavMode, float bicycle) {
    pullToRoute_.setValue(choiceOf(kPullDistances, pullToRoute));
    pullToRoads_.setValue(choiceOf(kPullDistances, pullToRoads));
    waypoint_.setValue(choiceOf(kWaypointDistances, waypoint));
    speedFactor_.setValue(CPAlgParamsDlg::percentOf(speedFactor));
    precision_.setValue(CPAlgParamsDlg::percentOf(precision));
    startNavMode_.setValue(startNavMode);
    bicycle_.setValue(CPAlgParamsDlg::percentOf(bicycle));
    invalidateDirtyControls();
}

void CPRouteOptionsAdvancedPage::load() {
    CalculatorPtr calc = currentCalculator();
    // With no calculator there are no settings to read, so the page still shows meaningful values.
    if (!calc) return onDefaults();
    const routing::CPRouteCalculatorAppConfig& s = calc->getRouteSettings();
    showValues(s.m_pullToRouteDist, s.m_pullToRoadsDist, s.m_waypointReachDist, s.m_optimalRouteSpeedFactor,
               s.m_optimizationPrecision, s.m_startNavMode, s.m_bicyclePathPreferenceFactor);
}

// A freshly constructed configuration supplies the defaults, so they are not repeated here. The
// start mode comes from its own named constant.
void CPRouteOptionsAdvancedPage::onDefaults() {
    const routing::CPRouteCalculatorAppConfig d;
    showValues(d.m_pullToRouteDist, d.m_pullToRoadsDist, d.m_waypointReachDist, d.m_optimalRouteSpeedFactor,
               d.m_optimizationPrecision, routing::CPRouteCalculatorAppConfig::kDefaultStartNavMode,
               d.m_bicyclePathPreferenceFactor);
}

// Returns false both when there is no calculator, and so nothing is stored, and when the changes
// do not affect the current route type; the caller goes back in both cases. The distances and the
// start mode are stored without ever counting as a change that needs a recalculation.
bool CPRouteOptionsAdvancedPage::save() {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return false;
    CPSavingSettings saving;
    routing::CPRouteCalculatorAppConfig& s = calc->getRouteSettings();
    s.m_waypointReachDist = static_cast<float>(selectedDistance(waypoint_));
    s.m_pullToRouteDist = static_cast<float>(selectedDistance(pullToRoute_));
    s.m_pullToRoadsDist = static_cast<float>(selectedDistance(pullToRoads_));
    const std::int32_t type = s.m_optimizationType;
    bool changed = false;
    // The field is written whatever the route type; the flag only decides whether the route must
    // be calculated anew. The product is narrowed to float before the comparison because the field
    // is a float: 35 * 0.01 as a double differs from the float 0.35, and an untouched setting
    // would look changed.
    const auto store = [&](float& field, const CPSpinButton& spin, bool concernsRoute) {
        const float value = static_cast<float>(spin.getValue() * 0.01);
        if (value != field && concernsRoute) changed = true;
        field = value;
    };
    // The speed factor matters to type 5 alone, the bicycle preference to type 6 alone, and the
    // precision to every type but 7. With type 5, for example, a new bicycle preference is saved
    // but leaves the route as it is.
    store(s.m_optimalRouteSpeedFactor, speedFactor_, type == kOptimalRoute);
    store(s.m_optimizationPrecision, precision_, type != kCrossCountryRoute);
    store(s.m_bicyclePathPreferenceFactor, bicycle_, type == kBicycleRoute);
    s.m_startNavMode = startNavMode_.getValue();
    saveRouteSettings();
    return changed;
}

void CPRouteOptionsAdvancedPage::showSubPage() {
    for (const SPRow& row : rows()) {
        row.control->setVisible(row.subPage == subPage_);
        row.control->invalidate();
    }
    // The redraw of the whole page is requested only once it is created, as activate also calls
    // this method.
    if (isCreated()) invalidateRect(nullptr, true);
}

int CPRouteOptionsAdvancedPage::onToolbarCmd(std::int32_t command) {
    CQVView* view = CQVView::s_pView;
    switch (command) {
    case kCmdPrevious:
    case kCmdNext:
        // Previous adds kSubPageCount - 1 instead of subtracting 1, which keeps the operand of %
        // from going negative: from sub-page 0 it gives (0 + 2) % 3 = 2, and Next from 2 gives (2
        // + 1) % 3 = 0.
        subPage_ = (subPage_ + (command == kCmdNext ? 1 : kSubPageCount - 1)) % kSubPageCount;
        showSubPage();
        return 1;
    case kCmdBack:
        // Puts the stored values back into the controls, so abandoned edits do not stay in the
        // page object.
        load();
        if (view) view->back(0);
        return 1;
    case kCmdAccept:
        if (!save()) {
            if (view) view->back(0);
        } else if (CalculatorPtr calc = currentCalculator()) {
            // The calculation page closes the pages that led here once it ends.
            calc->flagStopsChanged();
            CPNavigationController::getInstance().calculateRoute(false, true, false);
        }
        return 1;
    default:
        return 0;
    }
}

}  // namespace device
