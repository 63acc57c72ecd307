#pragma once
// The map page: the screen of the drive. It hosts the kernel's 3D map window and shows the map in one of five
// states chosen by its page-stack argument: two browsing states (free map with the toolbar), navigation,
// position view and route overview. It lies under the page view and hides the view while it is shown.

#include <cstdint>
#include <memory>

#include "device/ui/page.h"

namespace device {

class CPGPWnd_3DImpl;

/// 1 while the map page shows navigation (state 2), 0 otherwise.
extern int g_nNavigationState;

class CPMapPg : public CPQVPage {
public:
    enum State : int { kBrowse = 0, kChoosePoint = 1, kNavigation = 2, kPosition = 3, kRouteOverview = 4 };
    /// Drawing profiles (graphic-database class ids).
    static constexpr int kProfileDay = 225;
    static constexpr int kProfileNight = 227;
    static constexpr int kProfileBasic = 228;
    static constexpr int kProfileContrast = 230;
    /// The scale of the position view.
    static constexpr std::int32_t kPositionScale = 10000;

    CPMapPg();
    ~CPMapPg() override;

    /// The map page of the view; null without one.
    static CPMapPg* fromView();

    // ---- the page
    void updateSkin(CPPageStackEntry* entry) override;
    int getStateText(char* buffer, int size) override;
    int onCommand(std::int32_t command) override;
    int onLeave(int final) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    bool onWindowCreated() override;
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    // ---- for other pages
    /// Selects the skin page "Map<layout>" (that of layout 0 when the skin lacks it); with `fromSettings` the
    /// layout is the settings' own, otherwise the choice is stored in the settings.
    void setLayout(int layout, bool fromSettings);
    int getLayout() const { return layout_; }
    /// Makes the profile of the display modes current, when the profile manager knows it.
    void setProfile(bool night, bool basic, bool contrast);
    /// The profile id of the display modes.
    static int profileFor(bool night, bool basic, bool contrast);
    /// Sets the flag that lets Navigate in the route overview start without a fix.
    void setNavigatePending(bool on) { navigatePending_ = on; }

    CPGPWnd_3DImpl* getMapWnd() const { return mapWnd_.get(); }
    /// Gives the map window the page's rectangle less the visible controls that lie over it.
    void layoutMapWindow();

private:
    void createMapWindow();
    void setToolbarVisible(bool visible);
    void showViewWindow(bool show);

    std::unique_ptr<CPGPWnd_3DImpl> mapWnd_;
    int layout_ = -1;
    bool navigatePending_ = false;
    bool firstActivation_ = true;
    bool autoZoom_ = true;
};

}  // namespace device
