#pragma once

// Sets the device's clock and time zone from the GPS time of the current fix
// and tells whether it is day or night at the fix, for the automatic switch
// between the day and night map profiles. The results live in process-wide
// state that outlasts the short-lived clock objects.

#include <cstdint>
#include <functional>

#include "platform/os/clock.h"

namespace device {

class CPGPSInfo;

class CPGPSClock {
public:
    /// Hours east of UTC of a country's time zone.
    using CountryZone = std::function<double(std::int32_t countryId)>;

    static CPGPSClock* createInstance(CPGPSInfo& info);
    static void destroyInstance();
    static CPGPSClock* instance();

    /// Where the country table lives; without one every country counts as
    /// one hour east of UTC.
    static void setCountryZones(CountryZone zones);
    /// Back to the state of a fresh start (for tests).
    static void resetState();

    /// Reads "UseGlobalTimeFromGPS" and "AutoProfileSwitching" of the user
    /// key "Wendar\GPS", writing the defaults of absent values. True when the
    /// first was present.
    bool loadSettings();
    /// 1 when the day/night state changed (always on the first evaluation).
    int update(const std::int32_t* countryId);

    /// Whether a date lies in the summer time of its year (whole days).
    static bool isSummerTime(int year, int month, int day);
    /// Day or night at the clock's position and time.
    bool isDaytime();

    /// Whether the map's day and night profiles follow the clock ("AutoProfileSwitching").
    static bool isAutoProfileSwitching();
    static bool isDay();
    static bool dayNightChanged();
    static bool timeZoneChanged();
    /// Whether the last update set the system time from the fix.
    static bool timeJustSet();

    /// Position and time as the next evaluation uses them (also for tests).
    void setFix(float latitude, float longitude, const platform::SystemTime& utc);

    double sunrise = 0, sunset = 0, dawn = 0, dusk = 0;  ///< hours of UT

private:
    explicit CPGPSClock(CPGPSInfo& info);
    platform::Error setSystemTimeFromGPS();

    CPGPSInfo& info_;
    platform::SystemTime time_;
    std::int32_t year_ = 0, month_ = 0, day_ = 0;
    float longitude_ = 0, latitude_ = 0;
    double now_ = 0;  ///< hour + minute / 100 + second / 10000
    double twilight_ = 3.0;
};

}  // namespace device
