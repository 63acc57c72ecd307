#include "device/app/pages/map_page.h"

#include <cstdio>

#include "device/app/base_configuration.h"
#include "device/app/qv_app.h"
#include "device/engine3d/map_window.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "device/ui/skin.h"
#include "device/ui/skin_manager.h"
#include "kernel/config/translation.h"
#include "kernel/kernel.h"
#include "platform/gfx/region.h"
#include "platform/window/screen_host.h"
#include "styling/profile_manager.h"

namespace device {

int g_nNavigationState = 0;

namespace {

constexpr std::int32_t kCmdBack = 2004;
constexpr std::int32_t kCmdNavigate = 2005;
constexpr std::int32_t kCmdAccept = 2015;
constexpr int kMapPageId = 0;
constexpr char16_t kSkinPageFormat[] = u"Map%d";
constexpr char16_t kMapWindowTitle[] = u"Map";
/// Follow modes of the map window: position view, navigation (heading up), free.
constexpr std::int32_t kFollowPosition = 1;
constexpr std::int32_t kFollowNavigation = 2;
constexpr std::int32_t kFollowFree = 3;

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

}  // namespace

CPMapPg::CPMapPg() = default;

CPMapPg::~CPMapPg() {
    if (mapWnd_ && mapWnd_->isCreated()) mapWnd_->destroy();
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
        config->save();
        setNeedsSkin();
    }
}

void CPMapPg::updateSkin(CPPageStackEntry* entry) {
    CPQVPage::updateSkin(entry);
    layoutMapWindow();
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
    // when nothing is left or the rest is not one rectangle.
    const platform::Rect page = clientRect();
    platform::Region rest = platform::Region::rect(page);
    for (CPControl* control : getControls()) {
        if (!control || !control->isVisible()) continue;
        rest.combine(rest, platform::Region::rect(control->getRect()), platform::RGN_DIFF);
    }
    platform::Rect area;
    const int kind = rest.box(area);
    if (kind != platform::SIMPLEREGION || area.isEmpty()) area = page;
    const platform::Rect now = mapWnd_->windowRect();
    if (now != area) mapWnd_->moveWindow(area.left, area.top, area.width(), area.height());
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

// ---- the window

bool CPMapPg::onWindowCreated() {
    const bool result = CPQVPage::onWindowCreated();
    createMapWindow();
    return result;
}

void CPMapPg::createMapWindow() {
    auto window = std::make_unique<CPGPWnd_3DImpl>(false);
    const platform::Rect area = clientRect();
    window->create(this, mapview::CPGPRect(area), true);
    if (!window->isCreated()) return;  // a page without a map: nothing to lay out
    window->setWindowText(kMapWindowTitle);
    // The window learns its size as a created window does, so that its view fills it.
    window->windowProc(platform::WM_SIZE, 0, platform::makeLParam(area.width(), area.height()));
    mapWnd_ = std::move(window);
    if (const CPBaseConfiguration* config = configuration()) {
        setProfile(config->nightMode != 0, config->basicProfile != 0, config->contrastProfile != 0);
        autoZoom_ = config->autoZoom != 0;
    }
    layoutMapWindow();
}

platform::LResult CPMapPg::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::WM_SIZE) {
        const platform::LResult result = CPQVPage::windowProc(message, wParam, lParam);
        layoutMapWindow();
        return result;
    }
    return CPQVPage::windowProc(message, wParam, lParam);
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
    if (mapWnd_) mapWnd_->setDrawingEnabled(false);
    setToolbarVisible(false);
    CPQVPage::activate(pageState, commandTarget, forward, quiet);
    setToolbarVisible(false);  // the base activation shows every control
    showViewWindow(false);
    if (firstActivation_) {
        firstActivation_ = false;
        if (state != kBrowse && mapWnd_) mapWnd_->showStartView();
    }
    g_nNavigationState = 0;
    switch (state) {
    case kPosition:
        if (mapWnd_) {
            mapWnd_->setScale(kPositionScale);
            mapWnd_->setCameraMode(kFollowPosition, 0);
        }
        break;
    case kNavigation:
        g_nNavigationState = 1;
        if (mapWnd_) mapWnd_->setCameraMode(kFollowNavigation, 0);
        break;
    default:
        if (mapWnd_) mapWnd_->setCameraMode(kFollowFree, 0);
        setToolbarVisible(true);
        break;
    }
    layoutMapWindow();
    if (mapWnd_) {
        mapWnd_->setDrawingEnabled(true);
        mapWnd_->invalidate(nullptr, true);
    }
    return 1;
}

int CPMapPg::onLeave(int final) {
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
    case kCmdAccept:
        if (view) view->back(0);
        return 1;
    case kCmdNavigate:
        if (getState() != kRouteOverview) return 0;
        if (navigatePending_) {
            navigatePending_ = false;
            return 1;
        }
        if (!CPGPSManager::getInstance().getInfo().isFixValid()) {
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
