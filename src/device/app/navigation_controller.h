#pragma once
// The device program's single entry to route calculation. Pages and menu
// commands hand it the chosen object or the current GPS position; it builds
// the stop list, starts the calculation in the right mode, keeps the voice
// guidance subscribed to the calculator while a route exists, gives a GPS
// start position that is not yet near a road a few seconds of grace, and
// reports failures to the view. It also owns the demonstration drive and the
// navigation info provider that the dashboard reads. Main thread only.

#include <cstdint>
#include <memory>

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "device/app/navigation_info.h"

namespace data {
class CPObject;
}

namespace device {

class CPNavigationInfoProvider;
class CPVoiceGuidance;
class CQVView;

/// The view message that clears the route, ends a demonstration drive and
/// shows the map page in its position state (wParam 3).
inline constexpr std::uint32_t kMsgNavigationFailed = 0x047F;
inline constexpr std::uintptr_t kNavigationFailedShowPosition = 3;
/// How long a GPS start position may lie away from every road before a calculation fails (ms).
inline constexpr std::uint32_t kNoRoadGraceMs = 5000;

/// Follow modes of the map window: 1 position view, 2 navigation (heading up, in perspective), 3 free.
inline constexpr int kFollowPosition = 1;
inline constexpr int kFollowNavigation = 2;
inline constexpr int kFollowFree = 3;

/// A stop position in map units as the calculator takes it.
struct SPStopPoint {
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t reserved = 0;
};

using ObjectPtr = base::CPSmartPtr<data::CPObject>;

/// What guidance needs of the map page's map window: the car symbol and
/// the camera that follows it. The map page registers one while it exists.
class IPGuidanceMapView {
public:
    virtual ~IPGuidanceMapView() = default;
    virtual void setGPSFixValid(bool valid) = 0;
    /// The car at a position (map units) with a heading (degrees, clockwise from north).
    virtual void setGPSPosition(double heading, float x, float y) = 0;
    /// Moves the view so that it shows the position, as the follow mode asks.
    virtual void followPosition(float x, float y) = 0;
    virtual void setFollowMode(int mode) = 0;
    /// The route or the element driven on changed: the overlays want drawing again.
    virtual void redrawOverlays() {}
    /// The automatic zoom's scale; the camera's tilt (degrees) decides how far ahead it looks.
    virtual void setScale(std::int32_t) {}
    virtual float getTilt() const { return 0.0f; }
};

class CPNavigationController {
public:
    /// One for the process: the drive has one route and one guidance, reached from every page and menu command;
    /// made by its first user, destroyed at the application's shut-down.
    static CPNavigationController& getInstance();
    static void destroyInstance();
    /// Null while none has been made.
    static CPNavigationController* peekInstance();

    CPNavigationController();
    virtual ~CPNavigationController();
    CPNavigationController(const CPNavigationController&) = delete;
    CPNavigationController& operator=(const CPNavigationController&) = delete;

    // ---- guidance
    /// Subscribes the voice guidance to the calculator (once).
    void startGuidance();
    /// Unsubscribes it, stops its voice and forgets what it announced.
    void stopGuidance();
    bool isGuidanceSubscribed() const { return guidanceSubscribed_ != 0; }
    CPVoiceGuidance& getVoiceGuidance() { return *voiceGuidance_; }

    // ---- calculation
    /// 1 on success (or a start position that may reach a road shortly), 0 on failure.
    /// Quiet keeps the caller's page on failure; demonstration asks for a
    /// demonstration drive along the new route when the calculation ends.
    int calculateRoute(bool fromCurrentPosition, bool quiet, bool demonstration);
    /// Set only for the duration of a calculation asked as a demonstration.
    int getDemonstrationFlag() const { return demonstration_; }
    /// Calculates from the GPS position and shows the map page in its navigation state.
    int startNavigation(CQVView* view);
    /// The skip detour: recalculates from the position, rejoining the old route this far ahead (metres).
    bool skipAhead(double distance);

    // ---- stops
    /// Adds the GPS position as a stop: 0 first (bound to the road driven on), < 0 last, > 0 at that index.
    int insertGpsStop(int where);
    /// Where an object enters a route; E_FAIL for a class that has none.
    base::HRESULT getRoutePoint(const ObjectPtr& object, SPStopPoint& point, bool forRouting) const;
    bool insertObjectStop(int index, const ObjectPtr& object, const SPStopPoint* point);
    bool appendDestination(const ObjectPtr& object, const SPStopPoint* point);
    /// Inserts the object where it lengthens the route least; can drop the stops already passed.
    bool addViaPoint(const ObjectPtr& object, const SPStopPoint* point, bool dropPassedStops);
    int getStopCount() const;
    /// Empties the stop list and the calculated route.
    void clearRoute();

    // ---- state
    bool isRouteValid() const;
    bool isDestinationReached() const;
    int hasGpsFix() const;
    void showObject(const ObjectPtr& object);
    /// The same for a point (map units) that no object stands for, such as one typed as coordinates.
    void showPoint(double x, double y);
    /// The first user point of the user data with the feature code; null without user data or such a point.
    ObjectPtr findUserPoint(std::uint16_t featureCode) const;

    // ---- route files
    /// The file half of route import, once a file is chosen: a trip package ("wyc") gives the route of its
    /// route part, any other file is a route file from its start; then the itinerary text (the package's part,
    /// or the route file's name with ".txt") names the stops. 0 for a package without its signature or route
    /// part and a file that does not open; else 1, a route that cannot be read having been reported.
    int importRouteFile(const base::CPString& path);
    /// Saves the route in a file the user names on the file dialog, in the program's "Routes" folder; the outcome
    /// is told. 0 when the dialog was cancelled, else 1.
    int exportRoute();
    /// Loads a route file or trip package the user picks on the file dialog (`importRouteFile`); 0 when the
    /// dialog was cancelled or the file gave nothing.
    int importRoute();

    // ---- demonstration drive
    /// Writes a trace of the current route and replays it as the GPS position.
    void startDemoDrive();
    /// Ends a running demonstration drive; with start and none running, calculates one.
    void endDemoDrive(bool start);
    bool isDemoDriveRunning() const;

    // ---- the map window
    void setMapView(IPGuidanceMapView* view);
    IPGuidanceMapView* getMapView() const { return mapView_; }
    void setFollowMode(int mode);
    int getFollowMode() const { return followMode_; }

    // ---- the map page's state
    /// Whether the map page shows navigation (its navigation state; the position view is not navigation). The
    /// dashboard's record reads it: the next manoeuvre is shown only then, the street and warnings only outside it.
    void setNavigating(bool navigating) { navigating_ = navigating; }
    bool isNavigating() const { return navigating_; }
    /// The same for the process's controller; false while none has been made.
    static bool isNavigatingNow();

    // ---- the dashboard's record
    CPNavigationInfoProvider& getInfoProvider();
    /// Adds a display of the record; the first one registers the provider with the calculator.
    int subscribeInfo(CPNavigationInfoSubscriber* subscriber);
    int unsubscribeInfo(CPNavigationInfoSubscriber* subscriber);

private:
    /// Judges a calculation result against the grace for a start position off the roads.
    bool judgeCalculation(base::HRESULT result);

    std::unique_ptr<CPVoiceGuidance> voiceGuidance_;
    std::int32_t guidanceSubscribed_ = 0;
    std::int32_t demonstration_ = 0;
    /// Tick of the first "no road near a stop" answer; 0 = none.
    std::uint32_t firstNoRoadTick_ = 0;
    IPGuidanceMapView* mapView_ = nullptr;
    int followMode_ = kFollowFree;
    bool navigating_ = false;
};

}  // namespace device
