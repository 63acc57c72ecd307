#pragma once
// Turns the route calculator's tracking and progress reports into the one
// record of what the driver is shown (`SPNavigationInfo`) and hands it to the
// displays that subscribed. While at least one display is subscribed the
// provider itself is registered with the calculator. Main thread only,
// inside the calculator's notifications.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "device/app/navigation_info.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "routing/calculator/route_calculator.h"

namespace device {

class CPNavigationInfoProvider : public routing::CPChangeRouteCalculatorSubscriber,
                                 public routing::CPProgressRouteCalculatorSubscriber {
public:
    /// One for the process: the map page, its dashboard and the voice guidance read one record, which follows the
    /// one process-wide route calculator.
    static CPNavigationInfoProvider& getInstance();
    static void destroyInstance();

    CPNavigationInfoProvider();
    ~CPNavigationInfoProvider() override;

    /// 1 when added, 0 when already present.
    int subscribe(CPNavigationInfoSubscriber* subscriber);
    /// 1 when removed, 0 when absent.
    int unsubscribe(CPNavigationInfoSubscriber* subscriber);
    std::size_t getSubscriberCount() const { return subscribers_.size(); }
    void notify(bool useDisplayCopy);
    void reset();

    const SPNavigationInfo& getInfo() const { return info_; }
    const SPNavigationInfo& getDisplayInfo() const { return display_; }

    /// Speed limits (km/h) by road class; -1 for a class without one.
    void setSpeedLimits(std::vector<std::int32_t> limits) { speedLimits_ = std::move(limits); }
    void setAutoZoom(bool on) { autoZoom_ = on; }
    bool isAutoZoom() const { return autoZoom_; }

    // The calculator's reports.
    base::HRESULT routeChanged(directions::CPSchedule* schedule) override;
    base::HRESULT trackingEvent(int element, double distance, int code) override;
    void onCalculationState(const routing::SPRouteCalcProgress& progress) override;
    void onProgress(const routing::SPRouteCalcProgress& progress) override { calculationProgress(progress); }
    void calculationStarted(const routing::SPRouteCalcProgress& progress);
    void calculationProgress(const routing::SPRouteCalcProgress& progress);
    void calculationEnded(const routing::SPRouteCalcProgress& progress);

    /// The manoeuvre picture of a route item.
    static std::int32_t manoeuvreIcon(const directions::CPDirection& item);
    /// The picture of a turn by its angle (degrees), side and item type.
    static std::int32_t getTurnIcon(int angle, bool side, int type);
    /// The roundabout picture of `exits` exits and exit `exit`.
    static std::int32_t roundaboutIcon(int exits, int exit);
    /// The roundabout picture of a route item: -1 for an item that is no roundabout.
    static std::int32_t roundaboutIconOf(directions::CPDirection& item);
    /// The next zoom scale: the smaller of the speed and distance scales, a zoom-out growing by a fifth at most.
    static std::int32_t zoomScale(std::int32_t speedScale, std::int32_t distanceScale, std::int32_t previous);

private:
    void speedStep();
    // The steps of a tracking report.
    /// What every report refreshes: the calculation state, the route's length, the speed and the fix.
    void takeCommonState(const CalculatorPtr& calc);
    /// The fix, its satellites and the signal level.
    void takeFix();
    /// In navigation with a fix: whether there is a route to follow, calculating one from the position when there is
    /// none.
    bool routeToFollow();
    /// An unchanged report turns, at most once a state interval, into the state it stands for (no fix,
    /// arrived, no route, or a normal report on the last element).
    int periodicState(int code, int& element, const CalculatorPtr& calc, std::uint32_t now);
    /// A report that is not a normal one: off the route, or the street the position is on.
    void reportState(int code, int element, const CalculatorPtr& calc);
    /// Seconds to the destination at the average speed (the current one before there is an average).
    std::int32_t timeLeft() const;
    void takeProgress();
    /// The next and the following manoeuvre after the element; false when there is none. `blank` is the
    /// distance from the element's end to the next manoeuvre.
    bool takeManoeuvres(int element, float& blank);
    std::int32_t nextManoeuvreIcon() const;
    void autoZoom();
    void registerWithCalculator(bool on);

    SPNavigationInfo info_;
    SPNavigationInfo display_;
    std::vector<CPNavigationInfoSubscriber*> subscribers_;
    std::vector<std::int32_t> speedLimits_;
    int lastElement_ = -1;
    int lastManoeuvreChange_ = -1;
    float routeLength_ = 0.0f;
    float travelled_ = 0.0f;
    float previousTravelled_ = 0.0f;
    bool routeLengthNeeded_ = true;
    float averageSpeed_ = 0.0f;
    bool averageInitialised_ = false;
    float plannedTime_ = 0.0f;
    bool motorway_ = false;
    std::int32_t lastScale_ = 0;
    bool autoZoom_ = false;
    std::uint32_t stateTick_ = 0;
    std::uint32_t backwardTick_ = 0;
    std::uint32_t lastNotifyTick_ = 0;
    std::uint32_t lastRedrawTick_ = 0;
    int lowSpeedCount_ = 0;
    bool registered_ = false;
    bool progressRegistered_ = false;  ///< kept from the first display until the provider goes
    SPGuidanceRoute route_;
};

}  // namespace device
