#include "device/app/pages/map_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/coords/d_point.h"
#include "config/translation.h"
#include "data/country_table.h"
#include "device/app/base_configuration.h"
#include "device/app/map_window_guidance.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/pages/sound_volume_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "device/engine3d/engine.h"
#include "device/engine3d/map_window.h"
#include "device/search/show_object_on_map.h"
#include "device/services/device_power.h"
#include "device/services/gps_clock.h"
#include "device/services/gps_manager.h"
#include "device/services/humlet_control.h"
#include "device/services/sound_player.h"
#include "device/ui/button.h"
#include "device/ui/page_view.h"
#include "device/ui/skin.h"
#include "device/ui/skin_manager.h"
#include "features/anty_geocoder.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "kernel/kernel.h"
#include "platform/gfx/region.h"
#include "platform/os/clock.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"
#include "styling/profile_manager.h"

namespace device {

namespace {

/// The route overview leaves this much room around the route: its rectangle grows about its centre by the factor.
constexpr double kRouteOverviewMargin = 1.2;

/// The rectangle of the calculated route's line, grown by the overview's margin; false without a route.
bool routeOverviewRect(base::SPDRect& rect) {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    base::ignoreResult(routing::getRouteCalculator(&calc),
                       "a miss leaves the output empty, which the lines below test");
    const geometry::CPPolylineGeometry* line = calc ? calc->getRouteLine() : nullptr;
    geometry::CPPointGeometry low, high;
    if (!line || base::failed(line->getBounds(&low, &high))) return false;
    const int x0 = low.x(), y0 = low.y(), x1 = high.x(), y1 = high.y();
    const double halfWidth = (x1 - x0) * kRouteOverviewMargin / 2.0,
                 halfHeight = (y1 - y0) * kRouteOverviewMargin / 2.0;
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    rect = base::SPDRect({cx - halfWidth, cy - halfHeight}, {cx + halfWidth, cy + halfHeight});
    return true;
}

/// What is left of `area` once it gives way to each of `taken` that overlaps it: for each, the side that is cut back
/// is the one that keeps the larger rectangle, so that the result overlaps none of them.
///
///   +--------------------------+-----+   below a rolled-up panel's top line, with a replay's speed selector in
///   |                          |     |   the corner: cutting the bottom back keeps 800 x 394, cutting the right
///   |           map            |     |   side back 604 x 432; the bottom goes
///   |                          |     |
///   +--------------------------+-----+
///   |                          |[sel]|
///   +--------------------------+-----+
platform::Rect giveWay(platform::Rect area, const std::vector<platform::Rect>& taken) {
    const auto size = [](const platform::Rect& r) {
        return r.isEmpty() ? 0 : static_cast<std::int64_t>(r.width()) * r.height();
    };
    for (const platform::Rect& c : taken) {
        if (c.right <= area.left || c.left >= area.right || c.bottom <= area.top || c.top >= area.bottom) continue;
        const platform::Rect cuts[] = {{area.left, c.bottom, area.right, area.bottom},
                                       {area.left, area.top, area.right, c.top},
                                       {c.right, area.top, area.right, area.bottom},
                                       {area.left, area.top, c.left, area.bottom}};
        platform::Rect best{};
        for (const platform::Rect& cut : cuts)
            if (size(cut) > size(best)) best = cut;
        area = best;
    }
    return area;
}

/// What is left of the map window `window` between the buttons drawn over it: each button stands at the window's
/// edge nearest to it (in a corner at both) and takes the whole strip along that edge, out to its far side, so that
/// nothing fitted into the rest reaches an edge between two buttons.
///
///   +----+----------------------+-----+   the compass lies closest to the left edge, the zoom-in button in the
///   |    |                      | [+] |   top right corner, the arrows at the bottom edge: what is left lies below
///   |[N] +----------------------+-----+   the zoom-in button, right of the compass, left of the zoom buttons and
///   |    |         rest         |     |   above the arrows
///   +----+----------------------+-----+
///   | [<]                   [>] | [-] |
///   +---------------------------+-----+
platform::Rect clearOfButtons(const platform::Rect& window, const std::vector<platform::Rect>& buttons) {
    platform::Rect area = window;
    for (const platform::Rect& b : buttons) {
        if (b.right <= area.left || b.left >= area.right || b.bottom <= area.top || b.top >= area.bottom) continue;
        // The button's distances from the window's top, bottom, left and right edges.
        const int top = b.top - window.top, bottom = window.bottom - b.bottom, left = b.left - window.left,
                  right = window.right - b.right;
        const int nearest = std::min({top, bottom, left, right});
        if (top == nearest) area.top = std::max(area.top, b.bottom);
        if (bottom == nearest) area.bottom = std::min(area.bottom, b.top);
        if (left == nearest) area.left = std::max(area.left, b.right);
        if (right == nearest) area.right = std::min(area.right, b.left);
    }
    return area;
}

constexpr std::int32_t kCmdBack = 2004;
constexpr std::int32_t kCmdNavigate = 2005;
constexpr std::int32_t kCmdAccept = 2015;
constexpr int kMapPageId = 0;
constexpr char16_t kSkinPageFormat[] = u"Map%d";
constexpr char16_t kMapWindowTitle[] = u"Map";
/// The skin entry whose text names the POI button's pictures.
constexpr char16_t kPOIButtonEntry[] = u"POIButton";

/// The overlay buttons: skin page (entry), control name and command.
struct SPOverlayButton {
    const char16_t* entry;
    const char16_t* name;
    std::int32_t command;
};
constexpr SPOverlayButton kOverlayButtons[] = {
    {u"MapButtonVolume", u"btnVolume", CPVASButton::kVolume},
    {u"MapButtonLocalization", u"btnLocalization", CPVASButton::kLocalization},
    {u"MapButton3DView", u"btn3DView", CPVASButton::kView3D},
    {u"MapButtonMenu", u"btnMenu", CPVASButton::kMenu}};
constexpr int kNavigationMenuPage = 43;
constexpr int kPositionMenuPage = 48;

/// The map window of the map page: presses and releases pass the page first.
class CPMapPageWindow : public CPGPWnd_3DImpl {
public:
    explicit CPMapPageWindow(CPMapPg& page) : CPGPWnd_3DImpl(false), page_(page) {}
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        if ((message == platform::WM_LBUTTONDOWN || message == platform::WM_LBUTTONUP) &&
            page_.filterMapInput(message, lParam))
            return 0;
        return CPGPWnd_3DImpl::windowProc(message, wParam, lParam);
    }

private:
    CPMapPg& page_;
};

/// The map window as a found object is brought into view in it.
class CPMapWindowObjectView : public IPObjectMapView {
public:
    explicit CPMapWindowObjectView(CPGPWnd_3DImpl& window) : window_(window) {}
    std::int32_t scaleForRect(const base::SPDRect& rect) override { return window_.scaleForRect(rect); }
    std::int32_t getMinScale() override { return static_cast<std::int32_t>(window_.getMinScale()); }
    std::int32_t getSinglePointScale() override { return 0; }
    void setScaleAndCentre(std::int32_t scale, double x, double y) override {
        base::ignoreResult(window_.setCentre(scale, {static_cast<float>(x), static_cast<float>(y)}),
                           "a setter of a plain value, which cannot fail");
    }

private:
    CPGPWnd_3DImpl& window_;
};

/// The day and night check runs only where the map options exist, whose menu switches the profiles by hand.
constexpr int kMapOptionsMenuPage = 50;
/// The country of a position the reverse geocoder could not name.
constexpr std::int32_t kUnknownCountry = 1;

CPBaseConfiguration* configuration() {
    CQVApp* app = CQVApp::getApp();
    return app ? app->getBaseConfiguration() : nullptr;
}

base::CPString skinPageOf(int layout) {
    base::CPString name;
    name.format(kSkinPageFormat, layout);
    return name;
}

bool skinHasPage(const base::CPString& name) {
    const SPSkin* skin = currentSkin();
    return skin && skin->findPage(name);
}

CPSoundVolumePg* soundVolumePage() {
    CQVView* view = CQVView::s_pView;
    return view ? dynamic_cast<CPSoundVolumePg*>(view->getPage(kSoundVolumePageId)) : nullptr;
}

/// Ticks the overlay button's check box, when the skin made it one.
void setOverlayChecked(CPVASButton* button, bool checked) {
    if (auto* box = button ? dynamic_cast<CPCheckBox*>(button->getHostedControl()) : nullptr) {
        box->setChecked(checked);
        box->invalidate();
    }
}

}  // namespace

CPMapPg::CPMapPg() = default;

CPMapPg::~CPMapPg() {
    (void)routing::removeRouteViewSubscriber(this);  // answers 0 whether or not the page was listed
    if (CPNavigationController* controller = CPNavigationController::peekInstance()) {
        controller->unsubscribeInfo(this);
        if (guidanceView_ && controller->getMapView() == guidanceView_.get()) controller->setMapView(nullptr);
    }
    for (auto& button : overlay_) button.reset();
    poiButton_.reset();
    if (kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
        kernel && mapWnd_ && kernel->getCurrentMapWnd() == mapWnd_.get())
        kernel->setCurrentMapWnd(nullptr);
    if (mapWnd_ && mapWnd_->isCreated()) mapWnd_->destroy();
    deleteControls();  // the dashboard's controls go before the page lets go of its own
}

CPMapPg* CPMapPg::fromView() {
    CQVView* view = CQVView::s_pView;
    return view ? dynamic_cast<CPMapPg*>(view->getPage(kMapPageId)) : nullptr;
}

// ---- layout and skin

void CPMapPg::setLayout(int layout, bool fromSettings) {
    CPBaseConfiguration* config = configuration();
    if (fromSettings && config) layout = static_cast<int>(config->mapLayout);
    if (layout == layout_ && !fromSettings) return;
    layout_ = layout;
    base::CPString name = skinPageOf(layout);
    if (!skinHasPage(name)) name = skinPageOf(0);
    setSkinPageName(name);
    if (!fromSettings && config) {
        config->mapLayout = static_cast<std::uint32_t>(layout);
        (void)config->save();  // the layout is shown now; a failed save only loses it for the next start
        setNeedsSkin();
    }
}

void CPMapPg::createControls() {
    dashboard_ = std::make_unique<CPMapDashboard>(*this);
    dashboard_->setFirstFixHandler([this] { checkDayNight(CPNavigationInfoProvider::getInstance().getDisplayInfo()); });
    dashboard_->setLayoutHandler([this] {
        layoutMapWindow();
        navigationInfoChanged(CPNavigationInfoProvider::getInstance().getDisplayInfo());
    });
    if (const CPBaseConfiguration* config = configuration())
        dashboard_->setSpeedExceededColour(config->speedExceedColor);
}

void CPMapPg::deleteControls() {
    CPQVPage::deleteControls();
    dashboard_.reset();
}

void CPMapPg::navigationInfoChanged(const SPNavigationInfo& info) {
    if (!dashboard_) return;
    dashboard_->update(info, getState());
    invalidateRect(nullptr, false);
}

void CPMapPg::updateSkin(CPPageStackEntry* entry) {
    CPQVPage::updateSkin(entry);
    placePOIButton();
    layoutMapWindow();
}

void CPMapPg::placePOIButton() {
    if (!mapWnd_ || !mapWnd_->isCreated()) return;
    if (!poiButton_) {
        auto button = std::make_unique<CPPOIButton>();
        if (!button->create(mapWnd_.get())) return;
        poiButton_ = std::move(button);
    }
    const SPSkin* skin = currentSkin();
    const SPSkinPage* page = skin ? skin->findPage(getSkinPageName()) : nullptr;
    const SPSkinControl* entry = page ? page->findControl(u"Static", kPOIButtonEntry) : nullptr;
    if (!entry) return;
    if (const SPSkinText* text = entry->getText()) poiButton_->setImageNames(text->value);
    poiButton_->setOrigin(entry->getPosition());
}

void CPMapPg::setToolbarVisible(bool visible) {
    if (CPToolbar* toolbar = findToolbar()) {
        toolbar->setVisible(visible);
        toolbar->invalidate();
    }
}

void CPMapPg::layoutMapWindow() {
    if (!mapWnd_ || !mapWnd_->isCreated()) return;
    // The map takes what the visible controls leave of the page: the bounding box of the rest, or the whole page
    // when nothing is left. A rest that is not one rectangle (a replay's speed selector below a rolled-up panel)
    // gives its bounding box, cut back until it leaves every control uncovered: the whole page would lay the map
    // over the entire dashboard, the switch that rolls the panel out among them.
    const platform::Rect page = clientRect();
    platform::Region rest = platform::Region::rect(page);
    std::vector<platform::Rect> shown;
    for (CPControl* control : getControls()) {
        if (!control || !control->isVisible()) continue;
        shown.push_back(control->getRect());
        rest.combine(rest, platform::Region::rect(shown.back()), platform::RGN_DIFF);
    }
    platform::Rect area;
    const int kind = rest.box(area);
    if (kind == platform::COMPLEXREGION) area = giveWay(area, shown);
    if (kind == platform::NULLREGION || kind == platform::RGN_ERROR || area.isEmpty()) area = page;
    const platform::Rect now = mapWnd_->windowRect();
    if (now != area) mapWnd_->moveWindow(area.left, area.top, area.width(), area.height());
    createOverlayButtons();
    placeOverlayButtons();
    hideOverlayButtons();
}

// ---- overlay buttons
//
//   +--------------------------------+
//   |                                |   In navigation and in the position view a tap in the 67 x 67 square of
//   |             map                |   the map's bottom-left corner shows the four buttons; the next tap
//   |                                |   anywhere on the map, or ten seconds, hides them.
//   |+--+                            |
//   ||  | <- (0, h-67) .. (66, h-1)   |
//   +--------------------------------+

void CPMapPg::createOverlayButtons() {
    if (!mapWnd_ || overlay_[0]) return;
    for (std::size_t i = 0; i < overlay_.size(); ++i) {
        auto button = std::make_unique<CPVASButton>(this, this);
        if (!button->create(mapWnd_.get(), kOverlayButtons[i].entry, kOverlayButtons[i].name,
                            kOverlayButtons[i].command))
            continue;
        button->setCallback([](CPQVPage* owner, int) {
            if (auto* map = dynamic_cast<CPMapPg*>(owner)) map->hideOverlayButtons();
        });
        button->bindSkin();
        overlay_[i] = std::move(button);
    }
}

void CPMapPg::placeOverlayButtons() {
    if (!mapWnd_) return;
    const platform::Rect area = mapWnd_->clientRect();
    for (auto& button : overlay_)
        if (button) button->placeWithin(0, {area.width(), area.height()});
}

CPVASButton* CPMapPg::overlayButton(std::int32_t command) const {
    for (const auto& button : overlay_)
        if (button && button->getId() == command) return button.get();
    return nullptr;
}

void CPMapPg::showOverlayButtons() {
    overlayShownAt_ = platform::tickCount();
    setTimer(kOverlayTimer, kOverlayTimerMs);
    if (const CPSoundVolumePg* volume = soundVolumePage())
        setOverlayChecked(overlayButton(CPVASButton::kVolume), volume->isMuted());
    setOverlayChecked(overlayButton(CPVASButton::kView3D), view3D_);
    for (auto& button : overlay_)
        if (button) button->showWindow(platform::SW_SHOW);
    overlayShown_ = true;
    if (poiButton_) {
        poiButton_->update(false);
        poiButton_->setSuppressed(true);
    }
}

void CPMapPg::hideOverlayButtons() {
    for (auto& button : overlay_)
        if (button) button->showWindow(platform::SW_HIDE);
    overlayShown_ = false;
    // The POI button comes back with its next report.
    if (poiButton_) poiButton_->setSuppressed(false);
    if (isCreated()) killTimer(kOverlayTimer);
}

bool CPMapPg::filterMapInput(std::uint32_t message, platform::LParam lParam) {
    const bool release = message == platform::WM_LBUTTONUP;
    if (overlayShown_) {
        if (release) hideOverlayButtons();
        return true;
    }
    const int state = getState();
    if (!mapWnd_ || (state != kNavigation && state != kPosition)) return false;
    const std::int32_t x = platform::lParamX(lParam), y = platform::lParamY(lParam);
    const std::int32_t height = mapWnd_->clientRect().height();
    if (x >= kOverlayCorner || y < height - kOverlayCorner) return false;
    if (release) showOverlayButtons();
    return true;
}

void CPMapPg::toggleMute() {
    if (CPSoundVolumePg* volume = soundVolumePage()) volume->toggleMute();
}

bool CPMapPg::isDemoDriveRunning() { return CPNavigationController::getInstance().isDemoDriveRunning(); }

void CPMapPg::stopDemoDrive() { CPNavigationController::getInstance().endDemoDrive(false); }

void CPMapPg::resetGuidance() {
    CPNavigationController& controller = CPNavigationController::getInstance();
    controller.clearRoute();
    CPVoiceGuidance& guidance = controller.getVoiceGuidance();
    (void)guidance.getPlayer().stop();  // the reset that follows drops what is queued either way
    guidance.reset();
}

void CPMapPg::openMapMenu() {
    CQVView* view = CQVView::s_pView;
    if (!view) return;
    const int page = getState() == kNavigation ? kNavigationMenuPage : kPositionMenuPage;
    if (view->getPage(page)) view->showPage(page, 0, nullptr, 0);
}

// ---- profiles

int CPMapPg::profileFor(bool night, bool basic, bool contrast) {
    if (contrast) return kProfileContrast;
    if (night) return kProfileNight;
    if (basic) return kProfileBasic;
    return kProfileDay;
}

void CPMapPg::setProfile(bool night, bool basic, bool contrast) {
    const int id = profileFor(night, basic, contrast);
    kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
    styling::CPProfileManager* profiles = kernel ? kernel->getProfileManager() : nullptr;
    base::CPSmartPtr<styling::CPProfile> found;
    if (!profiles || base::failed(profiles->getProfile(id, found)) || !found) return;
    if (mapWnd_) mapWnd_->setProfile(id);
}

void CPMapPg::setShowBuildings(bool show) {
    // Buildings stand as extruded areas of the 3D scene: the scene is built anew without or with their walls.
    CP3DEngine& engine = CP3DEngine::getInstance();
    engine.setExtrudeAreas(show ? 1 : 0);
    engine.flushCaches();
    engine.reapplyProfile();
    if (!mapWnd_) return;
    mapWnd_->requestRebuild();
    mapWnd_->setReloadRequest(true);
    base::ignoreResult(mapWnd_->invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
}

void CPMapPg::set3DView(bool on) {
    view3D_ = on;
    if (!mapWnd_) return;
    if (CPCamera3D* camera = mapWnd_->camera()) camera->set3DView(on ? 1 : 0);
    base::ignoreResult(mapWnd_->invalidate(nullptr, false), "a repaint request; a missed one is caught by the next");
}

// ---- the window

bool CPMapPg::onWindowCreated() {
    const bool result = CPQVPage::onWindowCreated();
    createMapWindow();
    return result;
}

void CPMapPg::createMapWindow() {
    std::unique_ptr<CPGPWnd_3DImpl> window = std::make_unique<CPMapPageWindow>(*this);
    const platform::Rect area = clientRect();
    base::ignoreResult(window->create(this, mapview::CPGPRect(area), true),
                       "a drawing object that cannot be made draws nothing now and is made again when next needed");
    if (!window->isCreated()) return;  // a page without a map: nothing to lay out
    window->setWindowText(kMapWindowTitle);
    // The window shows the application's map document; what the pages ask of its next paint goes through it.
    if (base::failed(window->attachDocument(&getMapDocument()))) return;
    // The map's frames are drawn outside a paint, whenever the view moves: they leave the buttons over it alone.
    window->setClipChildren(true);
    if (!selection_) selection_.reset(features::newAntyGeocoder());
    window->setSelectionHandler(selection_.get());
    // The window learns its size as a created window does, so that its view fills it.
    window->windowProc(platform::WM_SIZE, 0, platform::makeLParam(area.width(), area.height()));
    mapWnd_ = std::move(window);
    // Refused only when the page is listed already.
    (void)routing::addRouteViewSubscriber(this);
    guidanceView_ = std::make_unique<CPMapWindowGuidance>(*mapWnd_);
    CPNavigationController::getInstance().setMapView(guidanceView_.get());
    if (const CPBaseConfiguration* config = configuration()) {
        setProfile(config->nightMode != 0, config->basicProfile != 0, config->contrastProfile != 0);
        setShowBuildings(config->showBuildings != 0);
        set3DView(config->default3DView != 0);
        autoZoom_ = config->autoZoom != 0;
    }
    layoutMapWindow();
}

void CPMapPg::refreshViews() {
    if (mapWnd_)
        base::ignoreResult(mapWnd_->invalidate(nullptr, false),
                           "a repaint request; a missed one is caught by the next");
}

// The route is an overlay of the map window: a changed route needs a new frame, not new map data.
void CPMapPg::setModified() { refreshViews(); }

platform::LResult CPMapPg::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::WM_TIMER && wParam == kOverlayTimer) {
        if (platform::tickCount() - overlayShownAt_ > kOverlayShownMs) hideOverlayButtons();
        return 0;
    }
    if (message == platform::WM_TIMER && wParam == kClockTimer) {
        if (dashboard_) dashboard_->refreshClock(getState());
        return 0;
    }
    if (message == platform::WM_SIZE) {
        const platform::LResult result = CPQVPage::windowProc(message, wParam, lParam);
        layoutMapWindow();
        return result;
    }
    return CPQVPage::windowProc(message, wParam, lParam);
}

void CPMapPg::refreshGPSSymbol() {
    if (mapWnd_) base::ignoreResult(mapWnd_->setHeading(0.0, 1), "a setter of a plain value, which cannot fail");
}

void CPMapPg::showObject(const base::CPSmartPtr<data::CPObject>& object, bool zoom) {
    refreshGPSSymbol();
    object_ = object;
    getMapDocument().setObject(object.get(), 0);
    if (!zoom || !object || !mapWnd_) return;
    CPMapWindowObjectView target(*mapWnd_);
    showObjectOnMap(object, target);
}

void CPMapPg::showPoint(double x, double y) {
    refreshGPSSymbol();
    object_ = nullptr;
    if (!mapWnd_) return;
    CPMapWindowObjectView target(*mapWnd_);
    showPointOnMap(x, y, target);
}

void CPMapPg::checkDayNight(const SPNavigationInfo& info) {
    CPGPSManager& gps = CPGPSManager::getInstance();
    CQVView* view = CQVView::s_pView;
    if (gps.getReceiverState() == 1 || !view || !view->getPage(kMapOptionsMenuPage)) return;
    CPGPSClock* clock = CPGPSClock::instance();
    if (!clock) {
        // The clock reads whether the owner lets it take the time from the GPS.
        clock = CPGPSClock::createInstance(gps.getInfo());
        clock->loadSettings();
    }
    CPBaseConfiguration* config = configuration();
    if (!clock || !config) return;
    std::int32_t country = kUnknownCountry;
    if (info.geocoder && info.descriptionKind != 0 && !info.geocoder->getAdminName1().isEmpty())
        if (const std::uint32_t id = data::findCountryId(info.geocoder->getAdminName1().getTextPtr(), true))
            country = static_cast<std::int32_t>(id);
    clock->update(&country);
    const bool day = CPGPSClock::isDay();
    const bool night = config->nightMode != 0;
    // Day with the night profile off, or night with it on: the profile is right already.
    if (day != night) return;
    if (!CPGPSClock::dayNightChanged() && !CPGPSClock::timeJustSet()) return;
    if (day) {
        config->nightMode = 0;
        setProfile(false, config->basicProfile != 0, config->contrastProfile != 0);
    } else {
        config->nightMode = 1;
        config->contrastProfile = 0;
        setProfile(true, config->basicProfile != 0, false);
    }
    if (CQVApp* app = CQVApp::getApp()) app->applyDisplaySettings(day, false);
}

void CPMapPg::stopNavigation() {
    if (CPNavigationController* controller = CPNavigationController::peekInstance()) controller->unsubscribeInfo(this);
    stopHumlet();
    CPGPSManager::getInstance().getInfo().resetTrip();
    if (CPNavigationController* controller = CPNavigationController::peekInstance()) controller->stopGuidance();
    letDeviceIdle();
}

void CPMapPg::showViewWindow(bool show) {
    if (CQVView* view = CQVView::s_pView; view && view->isCreated())
        view->showWindow(show ? platform::SW_SHOW : platform::SW_HIDE);
}

// ---- the page protocol

int CPMapPg::getStateText(char* buffer, int size) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "CPMapPg - stan: %2d", getState());
    if (size <= 40 || length >= size) return 0;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    return length;
}

int CPMapPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int state = pageState ? pageState->stateIndex : getState();
    pointAccepted_ = false;
    if (mapWnd_) mapWnd_->setDrawingEnabled(false);
    // A route being built elsewhere may have held tracking back; on the map the position is followed again.
    if (CalculatorPtr calc = currentCalculator()) calc->trySuspend(0);
    setToolbarVisible(false);
    CPQVPage::activate(pageState, commandTarget, forward, quiet);
    setToolbarVisible(false);  // the base activation shows every control
    showViewWindow(false);
    if (firstActivation_) {
        firstActivation_ = false;
        if (state != kBrowse && mapWnd_) mapWnd_->showStartView();
    }
    if (poiButton_) {
        poiButton_->update(false);
        poiButton_->enable(false);
    }
    CPNavigationController::getInstance().setNavigating(false);
    CPNavigationInfoProvider& provider = CPNavigationInfoProvider::getInstance();
    provider.setAutoZoom(false);
    if (dashboard_) dashboard_->hide();
    switch (state) {
    case kPosition:
    case kNavigation: {
        CPNavigationController& controller = CPNavigationController::getInstance();
        controller.subscribeInfo(this);
        controller.startGuidance();
        // Without it the guidance keeps whatever scale the map had, the whole route's from its overview.
        provider.setAutoZoom(autoZoom_);
        if (poiButton_) poiButton_->enable(true);
        if (dashboard_) dashboard_->layoutPanel(state);
        if (isCreated()) setTimer(kClockTimer, kClockTimerMs);
        if (state == kPosition) {
            if (mapWnd_) {
                mapWnd_->setScale(kPositionScale);
                mapWnd_->setCameraMode(kFollowPosition, 0);
            }
        } else {
            controller.setNavigating(true);
            if (mapWnd_) mapWnd_->setCameraMode(kFollowNavigation, 0);
        }
        break;
    }
    default:
        refreshGPSSymbol();
        if (mapWnd_) mapWnd_->setCameraMode(kFollowFree, 0);
        setToolbarVisible(true);
        break;
    }
    // A demonstration drive is watched on the route's overview, where the calculation leaves it: it is guided
    // there as in navigation, though the pages closed on the way back here took the guidance down.
    if (state == kRouteOverview) {
        CPNavigationController& controller = CPNavigationController::getInstance();
        if (controller.isDemoDriveRunning()) controller.startGuidance();
    }
    layoutMapWindow();
    // Fitted once the window has the size it is seen at: with the toolbar shown it is lower than the page.
    if (state == kRouteOverview) zoomToRoute();
    // The fields show the last report at once, not only from the next one.
    if (state == kNavigation || state == kPosition)
        navigationInfoChanged(CPNavigationInfoProvider::getInstance().getDisplayInfo());
    if (mapWnd_) {
        mapWnd_->setDrawingEnabled(true);
        base::ignoreResult(mapWnd_->invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    }
    return 1;
}

platform::Rect CPMapPg::uncoveredMapArea() const {
    if (!mapWnd_) return {};
    const platform::Rect window = mapWnd_->clientRect();
    const platform::Rect area = clearOfButtons(window, mapWnd_->buttonBoxes());
    return area.isEmpty() ? window : area;
}

void CPMapPg::zoomToRoute() {
    base::SPDRect rect;
    if (!mapWnd_ || !routeOverviewRect(rect)) return;
    const platform::Rect window = mapWnd_->clientRect();
    const platform::Rect area = uncoveredMapArea();
    if (window.isEmpty() || area.isEmpty()) return;
    // The view's scale makes an extent fill the window's shorter side; the extent that lays the route's rectangle
    // within the uncovered area is the larger of what its width and its height need there.
    const double side = std::min(window.width(), window.height());
    const double width = std::fabs(rect.right - rect.left), height = std::fabs(rect.top - rect.bottom);
    const double extent = std::max(width * side / area.width(), height * side / area.height());
    if (!(extent > 0.0)) return;
    // The route's centre goes to the area's centre: the view's centre lies off it by the area's offset in the
    // window, in map units (map y grows upwards, pixel y downwards).
    const double unitsPerPixel = extent / side;
    const double dx = (area.left + area.right) / 2.0 - window.width() / 2.0;
    const double dy = (area.top + area.bottom) / 2.0 - window.height() / 2.0;
    const double cx = (rect.left + rect.right) / 2.0 - dx * unitsPerPixel;
    const double cy = (rect.bottom + rect.top) / 2.0 + dy * unitsPerPixel;
    const base::SPDRect fitted({cx - extent / 2.0, cy - extent / 2.0}, {cx + extent / 2.0, cy + extent / 2.0});
    base::ignoreResult(
        mapWnd_->setCentre(mapWnd_->scaleForRect(fitted), {static_cast<float>(cx), static_cast<float>(cy)}),
        "a setter of a plain value, which cannot fail");
}

int CPMapPg::onLeave(int final) {
    hideOverlayButtons();
    if (isCreated()) killTimer(kClockTimer);
    const int state = getState();
    if (state != kNavigation && state != kPosition) {
        setToolbarVisible(false);
        layoutMapWindow();
    }
    showWindow(platform::SW_SHOW);
    showViewWindow(true);
    return CPQVPage::onLeave(final);
}

int CPMapPg::onCommand(std::int32_t command) {
    CQVView* view = CQVView::s_pView;
    switch (command) {
    case kCmdBack:
        object_ = nullptr;
        if (view) view->back(0);
        return 1;
    case kCmdAccept:
        pointAccepted_ = getState() == kChoosePoint;
        if (view) view->back(0);
        return 1;
    case kCmdNavigate:
        if (getState() != kRouteOverview) return 0;
        if (navigatePending_ || CPGPSManager::getInstance().getInfo().isFixValid()) {
            navigatePending_ = false;
            CPNavigationController::getInstance().startNavigation(view);
        } else {
            CQVApp* app = CQVApp::getApp();
            platform::messageBox(app ? app->getMainWindow() : nullptr, kernel::translate(u"APP_NO_GPS_POSITION"),
                                 u"Wendar", platform::MB_OK);
        }
        return 1;
    default:
        return 0;
    }
}

}  // namespace device
