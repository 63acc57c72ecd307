/*
 * Builds the main menu page and keeps its GPS and battery images current. Button taps become menu
 * commands, page changes or messages to the view. The page base works with raw control pointers
 * while this class owns the objects, so they must be taken off the base's list before they are
 * freed. The battery image and its timer exist only if the power source answered when each was set
 * up, so setPowerStatusSource has to be called before that. The first activation also runs the
 * one-time start-up steps.
 */
#include "device/app/startup_page.h"

#include "config/translation.h"
#include "device/app/app_pages.h"
#include "device/app/disclaimer_check.h"
#include "device/app/gps_tracker.h"
#include "device/app/menu_page.h"
#include "device/app/pages/disclaimer_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/services/device_power.h"
#include "device/services/gps_info.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "platform/os/event.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

PowerStatusSource g_powerStatus;

constexpr std::uint8_t kNoReading = 255;
constexpr std::uint8_t kBatteryLow = 2;
constexpr std::uint8_t kBatteryCritical = 4;
constexpr std::uint8_t kBatteryCharging = 8;
constexpr std::int32_t kGPSFrames = 5;
constexpr std::int32_t kBatteryFrames = 4;

// An empty source counts as no answer, so callers need only one test.
bool askPowerStatus(SPPowerStatus& status) { return g_powerStatus && g_powerStatus(status); }

CQVView* view() { return CQVView::s_pView; }

// Null when there is no view, no such page, or a page that is not a menu; callers must check.
CPMenuPg* menuPage(int id) { return dynamic_cast<CPMenuPg*>(view() ? view()->getPage(id) : nullptr); }

}  // namespace

void setPowerStatusSource(PowerStatusSource source) { g_powerStatus = std::move(source); }

SPPowerStatus toPowerStatus(const platform::PowerStatus& status) {
    SPPowerStatus out;
    out.acLineStatus = status.onMains ? 1 : 0;
    out.batteryLifePercent = status.percent ? static_cast<std::uint8_t>(*status.percent) : kNoReading;
    // The first match wins: a device that is charging while its level is critical is reported as
    // charging.
    out.batteryFlag = status.charging   ? kBatteryCharging
                      : status.critical ? kBatteryCritical
                      : status.low      ? kBatteryLow
                                        : 0;
    return out;
}

// External power wins over everything, then the percentage, and the flag counts only when there is
// no percentage. For example, 55 percent on battery gives frame 1, 20 percent gives frame 2, and
// 255 with flag 4 falls through to the flag and gives frame 2.
int batteryFrame(const SPPowerStatus& s) {
    if (s.acLineStatus == 1) return 3;
    if (s.batteryLifePercent != kNoReading) {
        if (s.batteryLifePercent >= 80) return 0;
        if (s.batteryLifePercent >= 30) return 1;
        return 2;
    }
    if (s.batteryFlag == kBatteryLow) return 1;
    if (s.batteryFlag == kBatteryCritical) return 2;
    if (s.batteryFlag == kBatteryCharging) return 3;
    return 0;
}

CPStartupPg::CPStartupPg() { setSkinPageName(u"Startup"); }

CPStartupPg::~CPStartupPg() {
    // The controls go with this object, before the page base lets go of the rest (its toolbar).
    clearEventHandlers();
    // Picks out the controls this class owns; others on the page are left to the base.
    auto owned = [this](const CPControl* control) {
        if (control == gps_.get() || control == battery_.get()) return true;
        for (const auto& mine : controls_)
            if (mine.get() == control) return true;
        return false;
    };
    // Runs from the last index down, so a removal does not shift the controls still to be visited.
    for (int i = static_cast<int>(getControls().size()) - 1; i >= 0; --i)
        if (owned(getControls()[static_cast<std::size_t>(i)])) removeControlAt(i);
}

// Takes ownership of the control, while the page and the event handler keep its raw pointer. That
// pointer stays valid when the unique_ptr moves into controls_, because the object itself does not
// move.
void CPStartupPg::add(std::unique_ptr<CPControl> control, const char16_t* name, std::function<void()> onTap) {
    control->setName(name);
    CPControl* raw = control.get();
    addControl(raw);
    if (onTap) eventHandlers().connect(raw, kEventStylusUp, [tap = std::move(onTap)](const SPControlEvent&) { tap(); });
    controls_.push_back(std::move(control));
}

void CPStartupPg::createControls() {
    struct SPEntry {
        const char16_t* name;
        bool labelled;
        std::function<void()> tap;
    };
    // A labelled entry yields a button and a text control of the same name. An empty tap function
    // connects no handler, as for "Extras".
    const SPEntry buttons[] = {
        {u"NavigationAddress", true, [this] { onNavigationAddress(); }},
        {u"Navigation", true, [this] { onNavigation(false); }},
        {u"Localization", true,
         [] {
             // Posted, so the tap handler returns before the view acts on the request. "Help"
             // below uses sendMessage and waits until the command has been handled.
             if (view()) platform::postMessage(view()->handle(), kReturnToMapRequest, kReturnToMapPosition, 0);
         }},
        {u"RoutePlan", true, [this] { onNavigation(true); }},
        {u"Extras", true, {}},
        {u"Exit", false,
         [] {
             if (view()) platform::postMessage(view()->handle(), platform::WM_COMMAND, kCmdExit, 0);
         }},
        {u"Options", false, [] { showMenu(kMenuOptionsPageId); }},
        {u"Help", false,
         [] {
             if (view()) platform::sendMessage(view()->handle(), platform::WM_COMMAND, kCmdHelp, 0);
         }},
    };
    for (const SPEntry& entry : buttons) {
        add(std::make_unique<CPButton>(), entry.name, entry.tap);
        if (entry.labelled) add(std::make_unique<CPStatic>(), entry.name, {});
    }
    gps_ = std::make_unique<CPImage>();
    gps_->setName(u"GPS");
    gps_->setFrameCount(kGPSFrames);
    addControl(gps_.get());
    eventHandlers().connect(gps_.get(), kEventStylusUp, [](const SPControlEvent&) {
        if (view()) view()->showPage(kGPSStatusPageId, 0, nullptr, 0);
    });
    SPPowerStatus status;
    // Asked once per creation of the controls: without an answer battery_ stays null, and
    // updateBattery then does nothing.
    if (askPowerStatus(status)) {
        battery_ = std::make_unique<CPImage>();
        battery_->setName(u"Battery");
        battery_->setFrameCount(kBatteryFrames);
        addControl(battery_.get());
        eventHandlers().connect(battery_.get(), kEventStylusUp, [this](const SPControlEvent&) { onBattery(); });
    }
}

void CPStartupPg::deleteControls() {
    // The base goes first, while the controls its list points to still exist; only then are the
    // owned objects freed.
    CPQVPage::deleteControls();
    controls_.clear();
    gps_.reset();
    battery_.reset();
}

bool CPStartupPg::onWindowCreated() {
    const bool result = CPQVPage::onWindowCreated();
    SPPowerStatus status;
    if (askPowerStatus(status)) batteryTimer_ = setTimer(kBatteryTimerId, kBatteryTimerMs);
    return result;
}

void CPStartupPg::showMenu(int id) {
    if (view()) view()->showPage(id, 0, nullptr, 0);
}

void CPStartupPg::onNavigationAddress() {
    // Order matters: the new navigation is started before the address search that is to supply its
    // target. Either step is skipped if its menu page is not there.
    if (CPMenuPg* navigation = menuPage(kMenuNavigationPageId)) navigation->executeCommand(kCmdNewNavigation);
    if (CPMenuPg* target = menuPage(kMenuSearchTargetPageId)) target->executeCommand(kCmdSearchAddress);
}

void CPStartupPg::onNavigation(bool plan) {
    CPMenuPg* navigation = menuPage(kMenuNavigationPageId);
    if (!navigation) return;
    // The program has no route yet, so a navigation starts anew and planning starts from its first point.
    navigation->executeCommand(plan ? kCmdLocationRoute : kCmdNewNavigation);
}

void CPStartupPg::onBattery() {
    CQVApp* app = CQVApp::getApp();
    const int answer = platform::messageBox(app ? app->getMainWindow() : nullptr,
                                            kernel::translate(u"APP_SUSPEND_DEVICE"), kProductName, platform::MB_YESNO);
    if (answer == platform::IDYES) (void)suspendDevice();  // a refused suspend leaves the program as it was
}

// Runs each time the page comes up: navigation stops, and both indicators are refreshed after any
// first-time work.
int CPStartupPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    if (CPMapPg* map = CPMapPg::fromView()) map->stopNavigation();
    if (firstActivation_) {
        // Cleared before the work starts, so that an activation arriving while the disclaimer
        // pages are being shown cannot run it a second time.
        firstActivation_ = false;
        runFirstActivation();
    }
    CPGPSManager::getInstance();
    if (gps_) gps_->setFrame(getGPSSignalLevel(CPGPSManager::getInstance().getInfo()));
    updateBattery();
    return result;
}

void CPStartupPg::runFirstActivation() {
    invalidateAllControls();
    // Paints the page now, so that it is already drawn before the steps below begin.
    if (isCreated()) updateWindow();
    // The disclaimer, then the notice of old map data above it when both are due.
    const bool disclaimerShown = showDisclaimerIfDue(CPDisclaimerPg::kModeDisclaimer) != 0;
    showDisclaimerIfDue(CPDisclaimerPg::kModeDataNotActual);
    if (disclaimerShown) CPGPSTracker::getInstance().setStartPromptFlag(true);
    // The receiver's first start: the port, a trace named by the settings, or none when the user works without GPS.
    CPGPSTracker::getInstance().startAtStartup();
    // A batch run waits for this event: set it only when the batch made it first.
    platform::Event batch;
    if (batch.create(kBatchEventName, true, false) == 0 && batch.alreadyExisted()) batch.set();
    batch.close();
}

void CPStartupPg::updateGPSIndicator() {
    // A hidden page is skipped; activate sets the frame again when the page returns.
    if (!isVisible() || !gps_) return;
    gps_->setFrame(getGPSSignalLevel(CPGPSManager::getInstance().getInfo()));
    invalidateDirtyControls();
}

void CPStartupPg::updateBattery() {
    if (!battery_) return;
    SPPowerStatus status;
    // With no answer the default status applies: no external power, reading 255 and flag 0, which
    // batteryFrame turns into frame 0.
    if (!askPowerStatus(status)) status = {};
    battery_->setFrame(batteryFrame(status));
}

platform::LResult CPStartupPg::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    // The battery timer's message ends here even while the page is hidden; other timers go on to
    // the base class.
    if (message == platform::WM_TIMER && wParam == kBatteryTimerId) {
        if (isVisible()) {
            updateBattery();
            invalidateDirtyControls();
        }
        return 0;
    }
    // The timer ends with its window. Setting the id to 0 keeps it from being killed twice, and
    // the message still goes on to the base class.
    if (message == platform::WM_DESTROY && batteryTimer_) {
        killTimer(batteryTimer_);
        batteryTimer_ = 0;
    }
    return CPQVPage::windowProc(message, wParam, lParam);
}

}  // namespace device
