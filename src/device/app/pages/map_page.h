#pragma once
// The map page: the screen of the drive. It hosts the kernel's 3D map window and shows the map in one of five
// states chosen by its page-stack argument: two browsing states (free map with the toolbar), navigation,
// position view and route overview. It lies under the page view and hides the view while it is shown.

#include <array>
#include <cstdint>
#include <memory>

#include "base/containers/ref_count.h"
#include "data/object.h"
#include "device/app/navigation_info.h"
#include "device/app/pages/map_dashboard.h"
#include "device/app/pages/poi_button.h"
#include "device/ui/overlay_button.h"
#include "device/ui/page.h"
#include "routing/stops/subscriber_mgr.h"

namespace features {
class IPAntyGeocoder;
}

namespace device {

class CPGPWnd_3DImpl;
class IPGuidanceMapView;

/// The map page is the route calculator's map view: while its map window exists it is listed among the
/// calculator's view subscribers and redraws the route when told that it is stale.
class CPMapPg : public CPQVPage,
                public CPOverlayActions,
                public CPNavigationInfoSubscriber,
                public routing::CPViewRouteCalculatorSubscriber {
public:
    enum State : int { kBrowse = 0, kChoosePoint = 1, kNavigation = 2, kPosition = 3, kRouteOverview = 4 };
    /// Drawing profiles (graphic-database class ids).
    static constexpr int kProfileDay = 225;
    static constexpr int kProfileNight = 227;
    static constexpr int kProfileBasic = 228;
    static constexpr int kProfileContrast = 230;
    /// The scale of the position view.
    static constexpr std::int32_t kPositionScale = 10000;
    /// The overlay buttons: their timer, its period, how long they stay, and the square of the map's bottom-left
    /// corner (pixels) whose tap shows them.
    static constexpr std::uintptr_t kOverlayTimer = 334455;
    static constexpr std::uint32_t kOverlayTimerMs = 500;
    /// The dashboard's clock is looked at once a second.
    static constexpr std::uintptr_t kClockTimer = 334456;
    static constexpr std::uint32_t kClockTimerMs = 1000;
    static constexpr std::uint32_t kOverlayShownMs = 10000;
    static constexpr std::int32_t kOverlayCorner = 67;

    CPMapPg();
    ~CPMapPg() override;

    /// The map page of the view; null without one.
    static CPMapPg* fromView();

    // ---- the page
    void createControls() override;
    void deleteControls() override;
    void updateSkin(CPPageStackEntry* entry) override;
    int getStateText(char* buffer, int size) override;
    int onCommand(std::int32_t command) override;
    int onLeave(int final) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    bool onWindowCreated() override;

    // ---- the route calculator's view
    void refreshViews() override;
    void setModified() override;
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
    /// Shows the buildings standing (or flat) on the map from the next frame on.
    void setShowBuildings(bool show);
    /// Lets the guidance choose the map's scale from the speed and the next manoeuvre (from the next
    /// navigation on).
    void setAutoZoom(bool on) { autoZoom_ = on; }
    /// A perspective map, or a flat one seen from above.
    void set3DView(bool on);
    bool is3DView() const { return view3D_; }
    /// Ends the guidance display: the background player stops, the trip values restart and the voice guidance
    /// stops.
    void stopNavigation();
    /// Remembers the object that another page shows on the map and, with `zoom`, brings it into view at a scale
    /// that fits it.
    void showObject(const base::CPSmartPtr<data::CPObject>& object, bool zoom);
    const base::CPSmartPtr<data::CPObject>& getObject() const { return object_; }
    /// Brings a point (map units) into view as an object that only that point stands for; the object that
    /// another page showed is forgotten.
    void showPoint(double x, double y);
    /// At the first fix: the day or night profile as the GPS clock finds it at the position, with the backlight
    /// that goes with it.
    void checkDayNight(const SPNavigationInfo& info);
    /// Whether the page, shown to choose a point, was left with Accept: only then is the place pressed on chosen.
    bool wasPointAccepted() const { return pointAccepted_; }
    /// Sets the flag that lets Navigate in the route overview start without a fix.
    void setNavigatePending(bool on) { navigatePending_ = on; }

    CPGPWnd_3DImpl* getMapWnd() const { return mapWnd_.get(); }
    /// Takes a press or release on the map window before the map does; true when it is used up here.
    bool filterMapInput(std::uint32_t message, platform::LParam lParam);
    void showOverlayButtons();
    void hideOverlayButtons();
    bool overlayButtonsShown() const { return overlayShown_; }
    /// The overlay button of a command (3 to 6); null before the buttons exist.
    CPVASButton* overlayButton(std::int32_t command) const;

    /// The dashboard's display update.
    void navigationInfoChanged(const SPNavigationInfo& info) override;
    /// The POI button over the map's top-left corner; null before the skin was applied with a map window.
    CPPOIButton* getPOIButton() const { return poiButton_.get(); }
    /// The dashboard; null before the page made its controls.
    CPMapDashboard* getDashboard() const { return dashboard_.get(); }

    // ---- what the overlay buttons do
    /// Mutes or unmutes through the sound volume page, which keeps the choice in the settings.
    void toggleMute() override;
    bool isDemoDriveRunning() override;
    void stopDemoDrive() override;
    /// Takes the route down, silences the voice prompt and lets the guidance announce from the start again.
    void resetGuidance() override;
    void openMapMenu() override;
    void toggle3DView() override { set3DView(!view3D_); }
    /// Gives the map window the page's rectangle less the visible controls that lie over it.
    void layoutMapWindow();
    /// The part of the map window (in its own pixels) between the buttons drawn over the map, clear of the strips
    /// along the window's edges that they stand in: what the route overview fits the route into.
    platform::Rect uncoveredMapArea() const;

private:
    void createMapWindow();
    /// The GPS symbol of the browsing states: pointing north, where the last fix put it.
    void refreshGPSSymbol();
    /// The route overview: the whole route, with a margin, centred in the part of the map that no button covers.
    void zoomToRoute();
    void setToolbarVisible(bool visible);
    void showViewWindow(bool show);
    void createOverlayButtons();
    void placeOverlayButtons();
    /// Makes the POI button on first use and places it by the skin's "POIButton" entry.
    void placePOIButton();

    /// Looks up what a long press on the map points at; the map window keeps a pointer to it.
    std::unique_ptr<features::IPAntyGeocoder> selection_;
    /// What another page showed on the map; let go of when the page is left with Back.
    base::CPSmartPtr<data::CPObject> object_;
    std::unique_ptr<CPGPWnd_3DImpl> mapWnd_;
    std::unique_ptr<IPGuidanceMapView> guidanceView_;
    std::unique_ptr<CPMapDashboard> dashboard_;
    std::unique_ptr<CPPOIButton> poiButton_;
    std::array<std::unique_ptr<CPVASButton>, 4> overlay_;
    bool overlayShown_ = false;
    std::uint32_t overlayShownAt_ = 0;
    int layout_ = -1;
    bool navigatePending_ = false;
    bool pointAccepted_ = false;
    bool firstActivation_ = true;
    bool autoZoom_ = true;
    bool view3D_ = true;
};

}  // namespace device
