/*
 * Keeps the dashboard's record up to date from the route calculator's reports and hands it to the
 * subscribed displays. A tracking report first refreshes speed, fix and route length, then either
 * ends as a plain state, such as no fix or arrival, or goes on to work out the manoeuvres,
 * distances, time and zoom. Calculation callbacks clear the record at the start, show stage and
 * per cent on the way and take over the new length at the end. The working record is changed step
 * by step, while a second copy holds an earlier record that can be shown again when the position
 * seems to jump back. Tracking is heard only while at least one display is subscribed;
 * calculations stay heard after the last one leaves.
 */
#include "device/app/navigation_info_provider.h"

#include <algorithm>
#include <cmath>

#include "config/translation.h"
#include "device/app/announcement_events.h"
#include "device/app/navigation_controller.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "device/search/poi_searcher.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "platform/os/clock.h"
#include "platform/window/message_loop.h"
#include "routing/directions/direction.h"
#include "routing/directions/refined_direction.h"

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

// Owned here: made on the first request and deleted by destroyInstance, after which another
// request would make a new one.
CPNavigationInfoProvider* s_provider = nullptr;

// An unchanged report is passed on as it is until this much time has gone since the last change or
// state; then it is turned into a state.
constexpr std::uint32_t kStateIntervalMs = 2000;
constexpr std::uint32_t kBackwardGraceMs = 5000;
constexpr std::uint32_t kDisplayIntervalMs = 40;
// Counted in tracking reports below the low speed, not in seconds.
constexpr int kLowSpeedLimit = 300;
constexpr float kLowSpeed = 8.0f;
constexpr float kStandingSpeed = 0.5f;
constexpr float kAverageWeightCap = 0.005f;
constexpr int kMotorwayRoadCode = 10000;
/// Tracking codes of the calculator and the route states the provider turns an unchanged report into.
constexpr int kTrackNormal = 0;
constexpr int kStateNoFix = 3;
constexpr int kStateArrived = 4;
constexpr int kStateNoRoute = 2;

/// A value that follows a fall at once, ignores a rise within its band and follows a larger rise a band behind.
class DeadBand {
public:
    explicit DeadBand(float band) : band_(band) {}
    // With a band of 10, the inputs 50, 55, 65, 40 give 50, 50, 55, 40.
    float operator()(float in) {
        if (!started_ || in < value_)
            value_ = in;
        else if (in > value_ + band_)
            value_ = in - band_;
        started_ = true;
        return value_;
    }

private:
    float band_;
    float value_ = 0.0f;
    bool started_ = false;
};

// Both keep their value between reports and across routes, since reset does not touch them. A
// falling speed or distance therefore reaches the zoom at once, while small rises do not make the
// map pump in and out.
DeadBand s_speedBand(10.0f);
DeadBand s_distanceBand(50.0f);

// The planned driving time in seconds, summed over the route items; 0 for an empty route, which
// speedStep treats as having no plan.
float planned(const routing::CPRouteCalculator& calc) {
    float seconds = 0.0f;
    for (const auto& item : calc.getDirections()) seconds += item->getTime();
    return seconds;
}

/// The stage's text; `lastLeg` is the number of legs less one.
const char16_t* stageText(int stage, int legs) {
    // Gives a translation key, not the text itself. Null means that the stage has no text, and
    // calculationProgress then empties the message.
    switch (stage) {
    case routing::kStageStraightLine:
        return u"RTC_ROUTE_PREPARING";
    case routing::kStageLegSearch:
        return legs == 1 ? u"RTC_RECALCULATING_ROUTE" : nullptr;
    case routing::kStageDirections:
        return u"RTC_ROUTE_GENERATING_DIRECTIONS";
    case 7:
        return u"RTC_ROUTE_PREPARING_WARNINGS";
    case 8:
        return u"RTC_ROUTE_PREPARING_INFORMATIONS";
    default:
        return nullptr;
    }
}

}  // namespace

CPNavigationInfoProvider& CPNavigationInfoProvider::getInstance() {
    if (!s_provider) s_provider = new CPNavigationInfoProvider();
    return *s_provider;
}

void CPNavigationInfoProvider::destroyInstance() {
    delete s_provider;
    s_provider = nullptr;
}

CPNavigationInfoProvider::CPNavigationInfoProvider() { reset(); }

CPNavigationInfoProvider::~CPNavigationInfoProvider() {
    // The calculator was given this object's address, so both subscriptions must be gone before
    // the object is.
    if (registered_ || progressRegistered_)
        if (CalculatorPtr calc = currentCalculator()) {
            if (registered_)
                base::ignoreResult(calc->removeChangeSubscriber(this),
                                   "teardown: nothing is left to undo when letting go fails");
            if (progressRegistered_)
                base::ignoreResult(calc->removeProgressSubscriber(this),
                                   "teardown: nothing is left to undo when letting go fails");
        }
}

void CPNavigationInfoProvider::registerWithCalculator(bool on) {
    CalculatorPtr calc = currentCalculator();
    // Without a calculator nothing changes, and the flag keeps its value so that it still tells
    // what was really registered.
    if (!calc || registered_ == on) return;
    if (on) {
        base::ignoreResult(calc->addChangeSubscriber(this),
                           "a subscriber registered already is refused and hears the calculator once all the same");
        if (!progressRegistered_)
            base::ignoreResult(calc->addProgressSubscriber(this),
                               "a subscriber registered already is refused and hears the calculator once all the same");
        progressRegistered_ = true;
        // Switched on with the first display; the other branch leaves the value as it is.
        calc->getRunState().tracking = 1;
    } else {
        // The calculations stay heard without a display: the start of a new one clears the record of the route
        // before, whose manoeuvres are gone once that route is taken down.
        base::ignoreResult(calc->removeChangeSubscriber(this),
                           "teardown: nothing is left to undo when letting go fails");
    }
    registered_ = on;
}

int CPNavigationInfoProvider::subscribe(CPNavigationInfoSubscriber* subscriber) {
    // Null and a display already in the list are refused with 0, so no display is told twice in
    // one round.
    if (!subscriber || std::find(subscribers_.begin(), subscribers_.end(), subscriber) != subscribers_.end()) return 0;
    subscribers_.push_back(subscriber);
    // Only the step from none to one registers. The display is in the list by then, so a report
    // made during the registration already finds it.
    if (subscribers_.size() == 1) registerWithCalculator(true);
    return 1;
}

int CPNavigationInfoProvider::unsubscribe(CPNavigationInfoSubscriber* subscriber) {
    const auto found = std::find(subscribers_.begin(), subscribers_.end(), subscriber);
    if (found == subscribers_.end()) return 0;
    subscribers_.erase(found);
    if (subscribers_.empty()) registerWithCalculator(false);
    return 1;
}

void CPNavigationInfoProvider::notify(bool useDisplayCopy) {
    // calculationProgress measures its display interval from this tick, so any round of updates,
    // not just its own, delays the next progress picture.
    lastNotifyTick_ = platform::tickCount();
    const SPNavigationInfo& record = useDisplayCopy ? display_ : info_;
    // A display may unsubscribe itself inside its update.
    const std::vector<CPNavigationInfoSubscriber*> displays = subscribers_;
    for (CPNavigationInfoSubscriber* display : displays) display->navigationInfoChanged(record);
}

// Returns to the state before any route. The element -1 keeps the next report from looking like a
// step back, the length is fetched again, the average speed is started anew from the plan, and a
// last scale of 0 lets the first zoom apply without the growth limit. The geocoder goes with the
// old record and is made again when needed.
void CPNavigationInfoProvider::reset() {
    info_.reset();
    info_.recalculationPercent = 0;
    display_ = info_;
    lastElement_ = -1;
    lastManoeuvreChange_ = -1;
    routeLength_ = travelled_ = previousTravelled_ = 0.0f;
    routeLengthNeeded_ = true;
    averageSpeed_ = 0.0f;
    averageInitialised_ = false;
    plannedTime_ = 0.0f;
    lastScale_ = 0;
}

// ---- pictures

std::int32_t CPNavigationInfoProvider::getTurnIcon(int angle, bool side, int type) {
    // For type 1 the pictures lie in pairs around 8, the side choosing the upper or lower one: an
    // angle of 30 gives 9 or 7, 90 gives 10 or 6, and 150 gives 11 or 5.
    if (type == 1) {
        if (angle < 10 || angle > 179) return 8;
        if (angle == 45 || angle == 120) return 8;
        if (angle < 45) return side ? 9 : 7;
        if (angle < 120) return side ? 10 : 6;
        return side ? 11 : 5;
    }
    if (type == 4 || type == 8) return side ? 10 : 6;
    return 8;
}

std::int32_t CPNavigationInfoProvider::manoeuvreIcon(const directions::CPDirection& item) {
    // The item is only read; the cast is there because getCode cannot be called on a const item.
    // Codes that share a case share a picture.
    switch (const_cast<directions::CPDirection&>(item).getCode()) {
    case 1:
    case 28:
        return 8;
    case 2:
        return 6;
    case 3:
        return 10;
    case 6:
        return 13;
    case 7:
        return 15;
    case 8:
        return 14;
    case 12:
    case 13:
    case 14:
    case 17:
        return 3;
    case 18:
        return 0;
    case 19:
    case 26:
        return 2;
    case 21:
        return 4;
    case 22:
        return 7;
    case 23:
        return 9;
    case 24:
        return 5;
    case 25:
        return 11;
    case 27:
        return 1;
    default:
        return 8;  // a plain item records no turn angle
    }
}

std::int32_t CPNavigationInfoProvider::roundaboutIcon(int exits, int exit) {
    if (exits < 3) return 0;
    // The pictures are numbered in blocks by the number of exits, one picture for each exit: 5
    // exits with the second taken give 7 + 2 - 1 = 8. From seven exits on, the sixth and later
    // exits use the fifth's picture, so 8 exits with the seventh taken give 12 + 5 - 1 = 16.
    const int base = exits == 3 ? 0 : exits == 4 ? 3 : exits == 5 ? 7 : 12;
    const int e = exits >= 7 && exit >= 6 ? 5 : exit;
    return base + e - 1;
}

std::int32_t CPNavigationInfoProvider::roundaboutIconOf(directions::CPDirection& item) {
    auto* ring = dynamic_cast<directions::CPRefinedDirection*>(&item);
    // -1 says that the item is no roundabout, which differs from 0, the plain ring.
    if (!ring || ring->getCode() != directions::kCodeRoundabout) return -1;
    // The ring is analysed once; the item keeps its exits and the exit taken. An exit that the analysis could not
    // place gets the plain ring, as a ring of fewer than three exits does.
    const int exits = ring->getRoundaboutExitsCount(), exit = ring->getRoundaboutEntryNumber();
    return exit >= 1 && exit <= exits ? roundaboutIcon(exits, exit) : 0;
}

std::int32_t CPNavigationInfoProvider::zoomScale(std::int32_t speedScale, std::int32_t distanceScale,
                                                 std::int32_t previous) {
    // The smaller wish wins, but never below 2000. With a previous scale of 5000 and wishes of
    // 20000 and 9000, 9000 is chosen, yet this report goes only to 6000 and the next to 7200. A
    // previous scale of 0 lifts the growth limit.
    std::int32_t scale = std::max(std::min(speedScale, distanceScale), 2000);
    // A zoom-out grows by a fifth at most with each report; a zoom-in is taken at once.
    if (previous > 0 && static_cast<std::int32_t>(previous * 1.2) < scale) scale = previous * 12 / 10;
    return scale;
}

// ---- tracking

void CPNavigationInfoProvider::speedStep() {
    CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
    CalculatorPtr calc = currentCalculator();
    float speed = 0.0f;
    gps.getSpeed(speed);
    // The GPS state keeps the speed of its last fix when the fix is lost; the driver is shown no speed then.
    const bool fix = gps.isFixValid();
    info_.maximumSpeed = std::max(info_.maximumSpeed, speed);
    info_.remainingDistance = calc ? calc->getRemainingDistance() : 0.0f;
    gps.getAverageSpeed(info_.tripValue);
    if (!averageInitialised_) {
        // The average cannot start without a route, so only the shown speed is set, and the start
        // is tried again at the next report.
        if (!calc || !calc->isRouteValid()) {
            info_.speed = !fix || speed < kStandingSpeed ? 0.0f : speed;
            return;
        }
        plannedTime_ = planned(*calc);
        // Starts from the plan rather than the present speed, so a car still parked gets a
        // sensible time: 12000 m planned at 600 s give 72 km/h. The route length must be set
        // before this, which takeCommonState sees to.
        averageSpeed_ = plannedTime_ != 0.0f ? routeLength_ * 3.6f / plannedTime_ : speed;
        if (info_.timeToDestination == 0) info_.timeToDestination = static_cast<std::int32_t>(plannedTime_);
    }
    lowSpeedCount_ = speed < kLowSpeed ? std::min(lowSpeedCount_ + 1, kLowSpeedLimit) : 0;
    // After 300 slow reports in a row the average stands still, so a long stop does not push the
    // arrival time further and further out. One report at 8 km/h or more sets the count to 0 and
    // the average moves again.
    if (lowSpeedCount_ < kLowSpeedLimit) {
        const float remaining = info_.remainingDistance;
        // The weight grows as the destination nears: 0.0005 with 10000 m left, and the cap of
        // 0.005 from 1000 m on. Far away, a short burst or delay hardly changes the estimate.
        const float w = remaining != 0.0f ? std::min(5.0f / remaining, kAverageWeightCap) : kAverageWeightCap;
        averageSpeed_ = (1.0f - w) * averageSpeed_ + w * speed;
    }
    averageInitialised_ = true;
    info_.speed = !fix || speed < kStandingSpeed ? 0.0f : speed;
}

// Nothing to take over here: the length comes with the end of the calculation and the items with
// the next normal tracking report.
HRESULT CPNavigationInfoProvider::routeChanged(directions::CPSchedule*) { return S_OK; }

void CPNavigationInfoProvider::takeCommonState(const CalculatorPtr& calc) {
    info_.recalculationPercent = -1;
    info_.calculating = false;
    // The hourglass stands from a calculation's start to the next report, whether the calculation found a route or
    // not: a report without a route to follow sets no picture of its own, and would keep it for good.
    if (info_.manoeuvreIcon == kIconCalculating) info_.manoeuvreIcon = kNoManoeuvreIcon;
    // Must come before speedStep, which divides this length by the planned time. A length of 0 is
    // asked for again with every report until the calculator has one.
    if ((routeLengthNeeded_ || routeLength_ == 0.0f) && calc) {
        routeLength_ = calc->getLengthOfRoute();
        info_.routeLengthAtStart = routeLength_;
        routeLengthNeeded_ = false;
    }
    speedStep();
    takeFix();
}

void CPNavigationInfoProvider::takeFix() {
    CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
    info_.fixValid = gps.isFixValid();
    info_.satellites = gps.getSatellitesUsed();
    info_.updateSignalLevel();
}

// True does not promise a valid route: calculateRoute also answers 1 while a start position off
// the roads still has its grace. A calculation started here calls back into calculationStarted, so
// the record may be cleared on return.
bool CPNavigationInfoProvider::routeToFollow() {
    CPNavigationController& controller = CPNavigationController::getInstance();
    if (controller.isRouteValid() || controller.isDestinationReached()) return true;
    // Navigation without a route (its stops changed, or no fix when it began): the route is calculated from
    // where the car is now. A failure is the controller's to tell, which ends the navigation.
    if (!controller.calculateRoute(true, false, false)) return false;
    // The new calculation cleared the record; the fix it was started for is still the one shown.
    takeFix();
    return true;
}

int CPNavigationInfoProvider::periodicState(int code, int& element, const CalculatorPtr& calc, std::uint32_t now) {
    if (code != routing::kTrackUnchanged) {
        stateTick_ = now;
        return code;
    }
    // Unsigned subtraction stays right when the tick counter wraps around. An unchanged report
    // 1500 ms after the last change stays unchanged; one at 2000 ms becomes a state.
    if (now - stateTick_ < kStateIntervalMs) return code;
    stateTick_ = now;
    const bool valid = calc && calc->isRouteValid();
    // The state is reported for the last element shown. When it turns out as normal, trackingEvent
    // runs its full update, so distances and time keep moving while the calculator has no change
    // to tell.
    if (lastElement_ >= 0) element = lastElement_;
    // A lost fix outranks the rest. This reads the flag that takeCommonState has just refreshed,
    // so that call has to come first.
    return !info_.fixValid ? kStateNoFix
           : valid         ? (calc->getRunState().destinationReached ? kStateArrived : kTrackNormal)
                           : kStateNoRoute;
}

// Ends a report that brings no progress along the route. The manoeuvre index and distances keep
// what the last full report gave them; only position, off-route picture and state are renewed.
void CPNavigationInfoProvider::reportState(int code, int element, const CalculatorPtr& calc) {
    info_.manoeuvreChanged = false;
    info_.offRoute = calc && calc->isOffRoute();
    if (info_.offRoute) {
        info_.roundaboutIcon = -1;
        info_.manoeuvreIcon = kIconOffRoute;
    }
    info_.currentElement = element;
    // Without a route the dashboard names the street the position is on.
    if (code == kStateNoRoute && !CPNavigationController::isNavigatingNow()) {
        float x = 0.0f, y = 0.0f;
        CPGPSManager::getInstance().getInfo().getMapPosition(x, y);
        info_.updatePositionDescription(x, y);
    }
    notify(false);
    display_ = info_;
}

std::int32_t CPNavigationInfoProvider::timeLeft() const {
    // Metres over km/h times 3.6 give seconds: 12000 m at 72 km/h are 600 s. The shown speed
    // stands in while there is no average, and 0 is returned when neither is above 0.
    const float v = averageSpeed_ > 0.0f ? averageSpeed_ : info_.speed;
    return v > 0.0f ? static_cast<std::int32_t>(info_.remainingDistance / v * 3.6f) : 0;
}

void CPNavigationInfoProvider::takeProgress() {
    info_.progress = info_.routeLengthAtStart > 0.0f ? 1.0f - info_.remainingDistance / info_.routeLengthAtStart : 0.0f;
    travelled_ = routeLength_ - info_.remainingDistance;
    // Adds only the difference since the last report, so the sum survives a recalculation, which
    // sets both travelled values back to 0. On a route of 10000 m with 7500 m left, 2500 m are
    // travelled and the progress is 0.25.
    info_.distanceTravelled += travelled_ - previousTravelled_;
    previousTravelled_ = travelled_;
}

bool CPNavigationInfoProvider::takeManoeuvres(int element, float& blank) {
    const auto& items = route_.elements;
    const int count = static_cast<int>(items.size());
    // The last element has no manoeuvre after it. False ends the caller's report, and the record's
    // manoeuvre fields stay as they were.
    if (element < 0 || element >= count - 1) return false;
    const int next = findNextManoeuvre(items, element, &blank);
    if (next < 0) return false;
    float between = 0.0f;
    const int following = findNextManoeuvre(items, next, &between);
    info_.nextManoeuvreIndex = next;
    info_.roundaboutIcon = roundaboutIconOf(*items[next]);
    info_.exitNumber = exitNumberOf(*items[next]);
    info_.followingManoeuvreIndex = following;
    info_.followingManoeuvreIcon = following >= 0 ? manoeuvreIcon(*items[following]) : -1;
    info_.followingRoundaboutIcon = following >= 0 ? roundaboutIconOf(*items[following]) : -1;
    // From the next manoeuvre to the one after it: the length of the next item plus what lies
    // between, so 300 m and 200 m give 500. A negative index means that none follows.
    info_.distanceToFollowingManoeuvre = following >= 0 ? items[next]->getDistance() + between : 0.0f;
    // True for the first full report on each element driven on, even when the manoeuvre ahead is
    // still the same.
    info_.manoeuvreChanged = element != lastManoeuvreChange_;
    if (info_.manoeuvreChanged) lastManoeuvreChange_ = element;
    return true;
}

std::int32_t CPNavigationInfoProvider::nextManoeuvreIcon() const {
    // The stop's own picture after an arrival manoeuvre, else the manoeuvre's.
    const auto& items = route_.elements;
    // Relies on the index that takeManoeuvres has just set, which lies inside the list.
    const int next = info_.nextManoeuvreIndex;
    std::int32_t icon = manoeuvreIcon(*items[next]);
    if (next + 1 < static_cast<int>(items.size())) {
        const int after = items[next + 1]->getCode();
        if (after == 6 || after == 7 || after == 8) {
            const std::int32_t stopIcon = manoeuvreIcon(*items[next + 1]);
            if (stopIcon != 0) icon = stopIcon;
        }
    }
    return icon;
}

void CPNavigationInfoProvider::autoZoom() {
    // Peeks instead of asking for the instance, so that zooming never creates a controller;
    // without a map window there is nothing to scale.
    CPNavigationController* controller = CPNavigationController::peekInstance();
    IPGuidanceMapView* map = controller ? controller->getMapView() : nullptr;
    if (!map) return;
    // The more the camera tilts, the smaller the factor: 40 at 0 degrees, 20 at 60. With held
    // values of 60 km/h and 300 m at tilt 0, the speed asks for 24000 and the distance for 12000,
    // so the nearing manoeuvre decides.
    const int tilt = static_cast<int>((90.0f - map->getTilt()) / 3.0f) + 10;
    const auto speedScale =
        std::max(static_cast<std::int32_t>(s_speedBand(info_.speed)) * 400, static_cast<std::int32_t>(5000));
    auto distanceScale = static_cast<std::int32_t>(s_distanceBand(info_.distanceToNextManoeuvre)) * tilt;
    if (motorway_) distanceScale /= 2;
    lastScale_ = zoomScale(speedScale, distanceScale, lastScale_);
    map->setScale(lastScale_);
}

HRESULT CPNavigationInfoProvider::trackingEvent(int element, double distance, int code) {
    if (code == routing::kTrackResetAfterArrival && CQVView::s_pView)
        platform::postMessage(CQVView::s_pView->handle(), CQVView::kReturnToMapMessage, 3, 0);
    CalculatorPtr calc = currentCalculator();
    takeCommonState(calc);
    const std::uint32_t now = platform::tickCount();
    code = periodicState(code, element, calc, now);
    info_.eventDistance = static_cast<float>(distance);
    // Runs after the fix was refreshed, since a route can only start from a valid position. The
    // copy is renewed because a calculation may have cleared the record beneath it.
    if (info_.fixValid && CPNavigationController::isNavigatingNow() && routeToFollow()) display_ = info_;
    // Beside the road outside navigation: the nearest point of the named warning categories.
    info_.warningName.clear();
    if (!CPNavigationController::isNavigatingNow()) {
        const base::CPString name = CPPOISearcher::getInstance().getWarningName();
        info_.warningName.assign(name.getTextPtr(), static_cast<std::size_t>(name.getLength()));
    }
    info_.speedLimit = kNoSpeedLimit;
    if (code != kTrackNormal) {
        reportState(code, element, calc);
        return S_OK;
    }
    if (element < lastElement_) {
        // One step back is accepted and opens 5 seconds in which a further one only shows the
        // earlier copy again. Going from element 12 to 11 passes; from 11 to 10 two seconds later
        // does not. This keeps a wavering position from flipping the manoeuvres.
        if (now - backwardTick_ < kBackwardGraceMs) {
            notify(true);
            return S_OK;
        }
        backwardTick_ = now;
    }
    if (!calc) return E_FAIL;
    // Has to be a member: the record and its copies hold the address of these elements, and
    // displays read them after this call. From the next line on, the element is an index into this
    // list and no longer the calculator's own.
    route_ = guidanceRoute(*calc);
    element = route_.elementOf(element);
    info_.directionList = &route_.elements;
    info_.currentElement = element;
    info_.offRoute = calc->isOffRoute();
    info_.timeToDestination = timeLeft();
    if (info_.offRoute) {
        info_.roundaboutIcon = -1;
        info_.manoeuvreIcon = kIconOffRoute;
        // No manoeuvre is offered off the route, and the distance is the one the report brought.
        // The last element is kept for the step-back test once the car is on the route again.
        info_.nextManoeuvreIndex = -1;
        info_.distanceToNextManoeuvre = info_.eventDistance;
        notify(false);
        return S_OK;
    }
    takeProgress();
    float blank = 0.0f;
    if (!takeManoeuvres(element, blank)) return S_OK;
    float x = 0.0f, y = 0.0f;
    CPGPSManager::getInstance().getInfo().getMapPosition(x, y);
    float within = 0.0f;
    // Measures the rest of the current element from the map position; when that fails, the
    // displays are not told and keep what they show.
    if (base::failed(remainingInElement(*route_.elements[element], x, y, &within))) return E_FAIL;
    info_.noRouting = calc->getRouteSettings().m_optimizationType == routing::kRouteTypeStraightLine;
    // The rest of the current element plus the stretch up to the manoeuvre: 120 m and 400 m show
    // as 520.
    info_.distanceToNextManoeuvre = blank + within;
    motorway_ = false;
    (void)kMotorwayRoadCode;  // plain route items record no road code
    info_.manoeuvreIcon = nextManoeuvreIcon();
    if (autoZoom_) autoZoom();
    info_.timeToDestination = timeLeft();
    notify(false);
    // Copied only after a complete update, so a later step back shows a consistent record and not
    // a half-filled one.
    display_ = info_;
    lastElement_ = element;
    return S_OK;
}

// ---- calculations

void CPNavigationInfoProvider::onCalculationState(const routing::SPRouteCalcProgress& progress) {
    // Stages between start and end are left alone here; calculationProgress turns them into text
    // and per cent.
    if (progress.stage == routing::kStageStart)
        calculationStarted(progress);
    else if (progress.stage == routing::kStageEnd)
        calculationEnded(progress);
}

void CPNavigationInfoProvider::calculationStarted(const routing::SPRouteCalcProgress& progress) {
    if (progress.calculationType == routing::kCalcFull || progress.calculationType == routing::kCalcFastUnlimited) {
        reset();
    } else {
        // Any other calculation type continues the same drive, so the distance travelled, the
        // start length and the average speed are kept. The element must be forgotten, or the lower
        // numbers of the new route would look like steps back.
        lastElement_ = -1;
        travelled_ = previousTravelled_ = 0.0f;
        lastManoeuvreChange_ = -1;
    }
    info_.manoeuvreIcon = kIconCalculating;
    info_.recalculationPercent = -1;
}

void CPNavigationInfoProvider::calculationProgress(const routing::SPRouteCalcProgress& progress) {
    const char16_t* key = stageText(progress.stage, progress.lastLeg);
    info_.message = key ? kernel::translate(key) : u"";
    info_.calculating = true;
    // 457 per mille show as 45 per cent, and values above 1000 are held at 100. A change of stops
    // carries no per cent, so the former value stays.
    if (progress.stage != routing::kStageStopsChanged)
        info_.recalculationPercent = progress.perMille > 1000 ? 100 : progress.perMille / 10;
    const std::uint32_t now = platform::tickCount();
    const bool between = info_.recalculationPercent >= 1 && info_.recalculationPercent <= 99;
    // Drops pictures that follow within 40 ms, but lets 0 and 100 per cent through so that
    // beginning and end are seen. The record has been updated already, so the next round carries
    // what was skipped.
    if (now - lastNotifyTick_ < kDisplayIntervalMs && (between || progress.stage == routing::kStageStopsChanged))
        return;
    lastRedrawTick_ = now;
    notify(false);
}

void CPNavigationInfoProvider::calculationEnded(const routing::SPRouteCalcProgress& progress) {
    info_.calculating = false;
    const float length = progress.value;
    routeLength_ = length;
    routeLengthNeeded_ = false;
    const bool fresh =
        progress.calculationType == routing::kCalcFull || progress.calculationType == routing::kCalcFastUnlimited;
    // After a recalculation the start length is what was driven plus what is left, so the progress
    // goes on instead of starting at 0: 2500 m driven and a new route of 8000 m give 10500. The
    // displays see it with the next tracking report.
    info_.routeLengthAtStart = fresh ? length : info_.distanceTravelled + length;
}

}  // namespace device
