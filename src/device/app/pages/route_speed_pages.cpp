/*
 * Lets the user edit one speed per kind of road, with two spin buttons: one picks the kind, the
 * other shows and changes its speed. The two concrete pages differ only in the table, skin page
 * and state name they pass to the shared base. A working list, parallel to the table, is filled
 * from the route settings by load and changed by the spin button handlers. Accept checks the whole
 * list before it writes anything back, and no recalculation is started here.
 */
#include "device/app/pages/route_speed_pages.h"

#include <cstdio>

#include "config/translation.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/app/route_option_commands.h"
#include "device/ui/page_view.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

// The order of the rows is the order in the category spin button. The last number is an index into
// the settings' m_speeds, so "APP_SPEEDIC_CITY_MAIN" with 11 reads and writes m_speeds[11].
constexpr SPSpeedCategory kInTown[] = {
    {u"APP_SPEEDIC_MAIN_THOROUGHWAY", 65, 9}, {u"APP_SPEEDIC_THOROUGHWAY", 45, 10}, {u"APP_SPEEDIC_CITY_MAIN", 40, 11},
    {u"APP_SPEEDIC_ORDINARY", 35, 12},        {u"APP_SPEEDIC_RESIDENTIAL", 20, 13},
};

// Its road classes, 1 to 6, do not overlap the 9 to 13 of the other table, so saving one page
// leaves the other's speeds alone.
constexpr SPSpeedCategory kOutOfTown[] = {
    {u"APP_SPEEDOC_HIGHWAYS", 110, 1}, {u"APP_SPEEDOC_EXPRESS", 100, 2},  {u"APP_SPEEDOC_MAIN_DUAL", 85, 3},
    {u"APP_SPEEDOC_MAIN", 75, 4},      {u"APP_SPEEDOC_SECONDARY", 55, 5}, {u"APP_SPEEDOC_LOCAL", 40, 6},
};

}  // namespace

CPSpeedICDlg::CPSpeedICDlg() : CPSpeedDlg(u"RouteOptionsSpeedsInCity", "CPSpeedICDlg", kInTown) {}

CPSpeedOCDlg::CPSpeedOCDlg() : CPSpeedDlg(u"RouteOptionsSpeedsOutOfCity", "CPSpeedOCDlg", kOutOfTown) {}

// The span only refers to the rows, so the table must outlive the page, as the constant tables
// above do.
CPSpeedDlg::CPSpeedDlg(const char16_t* skinPage, const char* stateName, std::span<const SPSpeedCategory> categories)
    : table_(categories), stateName_(stateName) {
    setSkinPageName(skinPage);
    // Gives the working list one entry per row; load, onDefaults and accept index both with the
    // same number and never resize it.
    for (const SPSpeedCategory& c : table_) speeds_.push_back(c.defaultSpeed);
}

CPSpeedDlg::~CPSpeedDlg() { removeOwnControls(); }

void CPSpeedDlg::createControls() {
    addMemberControls({{&defaults_, u"Defaults"},
                       {&categories_, u"RouteCategories"},
                       {&velocities_, u"RouteVelocities"},
                       {&title_, u"Title"},
                       {&categoriesLabel_, u"RouteCategories"},
                       {&velocitiesLabel_, u"RouteVelocities"}});
    // The range must be set before load puts the first speed into the control.
    velocities_.setRange(CPSpinButton::kModeRange, kMinSpeed, kMaxSpeed, kSpeedStep);
    CPEventHandlers& events = eventHandlers();
    events.connect(&defaults_, kEventStylusUp, [this](const SPControlEvent&) { onDefaults(); });
    events.connect(&categories_, kEventStylusUp, [this](const SPControlEvent&) { onCategoryChanged(); });
    events.connect(&velocities_, kEventStylusUp, [this](const SPControlEvent&) { onSpeedChanged(); });
    load();
}

int CPSpeedDlg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // Edits survive a return to the page, since only a forward activation loads; that load is also
    // what drops the edits left behind by Back.
    if (forward) load();
    return CPQVPage::activate(pageState, commandTarget, forward, quiet);
}

int CPSpeedDlg::getStateText(char* buffer, int size) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%s - stan: %2d", stateName_, getState());
    // Returns 0 and leaves the buffer untouched when its size is 40 or less or the text with its
    // terminator would not fit. "CPSpeedICDlg - stan:  3" has 23 characters, so a size of 41 is
    // enough and 23 is returned.
    if (size <= 40 || length >= size) return 0;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    return length;
}

void CPSpeedDlg::load() {
    CalculatorPtr calc = currentCalculator();
    for (std::size_t i = 0; i < table_.size(); ++i)
        speeds_[i] = calc ? calc->getRouteSettings().m_speeds[static_cast<std::size_t>(table_[i].roadClass)]
                          : table_[i].defaultSpeed;
    categories_.removeAllItems();
    for (const SPSpeedCategory& c : table_) categories_.addItem(c.key);
    categories_.setValue(0);
    // Called directly so that the speed shown belongs to the category just selected.
    onCategoryChanged();
}

// Copies from the working list to the speed control; onSpeedChanged copies the other way. The
// bounds check covers a spin button with no valid selection.
void CPSpeedDlg::onCategoryChanged() {
    const std::int32_t at = categories_.getValue();
    if (at >= 0 && at < static_cast<std::int32_t>(speeds_.size()))
        velocities_.setValue(speeds_[static_cast<std::size_t>(at)]);
    invalidateDirtyControls();
}

// Each change goes into the working list at once, so switching to another category does not lose
// it.
void CPSpeedDlg::onSpeedChanged() {
    const std::int32_t at = categories_.getValue();
    if (at >= 0 && at < static_cast<std::int32_t>(speeds_.size()))
        speeds_[static_cast<std::size_t>(at)] = velocities_.getValue();
}

// Resets every category, not just the one shown, and keeps the selection. Nothing reaches the
// settings until accept.
void CPSpeedDlg::onDefaults() {
    for (std::size_t i = 0; i < table_.size(); ++i) speeds_[i] = table_[i].defaultSpeed;
    onCategoryChanged();
}

bool CPSpeedDlg::accept() {
    for (const std::int32_t speed : speeds_) {
        // Accepts 1 to 250, which is wider than the spin button's 5 to 250. Speeds loaded from the
        // settings are not checked earlier, so a stored 0 or 251 is caught here even if the user
        // never touched it.
        if (speed > 0 && speed <= kMaxSpeed) continue;
        CQVApp* app = CQVApp::getApp();
        platform::messageBox(app ? app->getMainWindow() : nullptr,
                             std::u16string(kernel::translate(u"APP_SPEED_OUT_OF_LIMIT")), u"Wendar",
                             platform::MB_ICONWARNING);
        return false;
    }
    CalculatorPtr calc = currentCalculator();
    // Without a calculator there is nowhere to store the speeds; true still lets the page close.
    if (!calc) return true;
    CPSavingSettings saving;
    // Each speed is written twice: to the calculator's own option for that road class, and to the
    // settings that saveRouteSettings follows and load reads again.
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const int roadClass = table_[i].roadClass;
        base::ignoreResult(calc->setOptionClassSpeed(roadClass, static_cast<double>(speeds_[i])),
                           "a setter of a plain value, which cannot fail");
        calc->getRouteSettings().m_speeds[static_cast<std::size_t>(roadClass)] = speeds_[i];
    }
    saveRouteSettings();
    return true;
}

int CPSpeedDlg::onToolbarCmd(std::int32_t command) {
    CQVView* view = CQVView::s_pView;
    switch (command) {
    case kCmdAccept:
        if (accept() && view) view->back(0);
        return 1;
    case kCmdBack:
        if (view) view->back(0);
        return 1;
    default:
        return 0;
    }
}

}  // namespace device
