#pragma once
// What the driver is shown while a route is followed: one record of
// distances, times, manoeuvre pictures, speeds and the recalculation state,
// filled by the navigation info provider from the route calculator's
// tracking and progress reports and handed to the map page's dashboard.

#include <cstdint>
#include <memory>
#include <string>

#include "base/text/cp_string.h"

namespace directions {
class CPDirection;
}
namespace features {
class IPAntyGeocoder;
}

namespace device {

/// The speed limit that stands for "no limit known" (km/h).
inline constexpr std::int32_t kNoSpeedLimit = 408;
/// Manoeuvre pictures that the provider sets itself.
inline constexpr std::int32_t kIconOffRoute = 16;
inline constexpr std::int32_t kIconCalculating = 35;
/// No manoeuvre to show, as after a reset.
inline constexpr std::int32_t kNoManoeuvreIcon = -1;

/// Distances are metres, speeds km/h, times seconds; -1 marks "none" where noted.
struct SPNavigationInfo {
    std::int32_t currentElement = -1;
    float eventDistance = 0.0f;
    /// 1 - remaining / route length at start; 0 while that length is not above 0.
    float progress = 0.0f;
    std::int32_t satellites = 0;
    bool manoeuvreChanged = false;
    bool offRoute = true;
    bool fixValid = false;
    std::int32_t nextManoeuvreAttribute = 0;
    bool noRouting = false;
    /// Without road routing: the GPS heading minus the bearing to the target (degrees).
    float headingDifference = 0.0f;
    std::int32_t manoeuvreIcon = -1;
    std::int32_t exitNumber = -1;
    std::int32_t roundaboutIcon = -1;
    float routeLengthAtStart = 0.0f;
    float distanceTravelled = 0.0f;
    float tripValue = 0.0f;
    float remainingDistance = 0.0f;
    float distanceToNextManoeuvre = 0.0f;
    float speed = 0.0f;
    float maximumSpeed = 0.0f;
    /// The calculator's route items; not owned.
    const void* directionList = nullptr;
    std::int32_t timeToDestination = 0;
    std::int32_t nextManoeuvreIndex = -1;
    /// 1 to 4, from the satellites used.
    std::int32_t signalLevel = 0;
    std::int32_t followingManoeuvreIndex = 0;
    std::int32_t followingManoeuvreIcon = -1;
    std::int32_t followingRoundaboutIcon = -1;
    float distanceToFollowingManoeuvre = 0.0f;
    /// -1 while no calculation runs.
    std::int32_t recalculationPercent = 0;
    bool calculating = false;
    /// The stage text of a running recalculation.
    std::u16string message;
    /// The name of the first warning of the points searched along the route.
    std::u16string warningName;
    std::int32_t speedLimit = kNoSpeedLimit;

    // The description of the position, outside navigation: the position last described and what was found there
    // (0 nothing yet, 1 street and house number, 2 street only, other values no street). Copies of the record share
    // the geocoder.
    std::shared_ptr<features::IPAntyGeocoder> geocoder;
    float describedX = 0.0f;
    float describedY = 0.0f;
    std::int32_t descriptionKind = 0;

    /// Back to the state before any report.
    void reset() { *this = SPNavigationInfo(); }
    /// The signal level from the satellites used.
    void updateSignalLevel();
    /// Describes a position (map units) unless it is the one described last.
    void updatePositionDescription(float x, float y);

    // ---- the dashboard's texts; empty where there is nothing to show
    base::CPString formatDistanceToDestination() const;
    /// The calculation's per cent while one runs, nothing off the route, else the distance in steps of 10 m.
    base::CPString formatDistanceToManoeuvre() const;
    base::CPString formatTripDistance() const;
    /// `exceeded` (when given) tells whether the speed is above the speed limit.
    base::CPString formatSpeed(bool* exceeded = nullptr) const;
    base::CPString formatMaxSpeed() const;
    base::CPString formatTimeToDestination() const;
    /// The clock's time plus the time to the destination.
    base::CPString formatArrivalTime() const;
    base::CPString formatClock() const;
    /// Degrees, minutes and seconds of the GPS fix with the hemisphere's letter.
    base::CPString formatLatitude() const;
    base::CPString formatLongitude() const;
    /// The road of the next manoeuvre in navigation, else the street of the position; the warning in brackets.
    base::CPString formatStreetText() const;
    base::CPString formatPlaceText() const;
};

/// A display that shows the record; the map page is one.
class CPNavigationInfoSubscriber {
public:
    virtual ~CPNavigationInfoSubscriber() = default;
    virtual void navigationInfoChanged(const SPNavigationInfo& info) = 0;
};

}  // namespace device
