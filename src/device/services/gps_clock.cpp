/*
 * Turns a GPS fix into the device's clock, its time zone and a day or night verdict. update takes
 * the position from CPGPSInfo, has setSystemTimeFromGPS fetch the time and set clock and zone,
 * then lets isDaytime compute the sun's times and compares the verdict with the one before. The
 * static queries read the shared ClockState, so they answer without a clock object. loadSettings
 * should run before the first update, or the built-in defaults decide.
 */
#include "device/services/gps_clock.h"

#include <algorithm>
#include <cmath>

#include "config/settings_loader.h"
#include "device/services/gps_info.h"
#include "platform/os/device.h"

namespace device {
namespace {

constexpr const char16_t* kKey = u"Wendar\\GPS";

// The initial values of the two settings are also the defaults that loadSettings stores. Country 0
// means that none is known yet, and first stays true until a day or night verdict has been made.
struct ClockState {
    std::uint32_t useGlobalTime = 1;
    std::uint32_t autoProfileSwitching = 1;
    std::int32_t countryId = 0;
    bool first = true;
    bool isDay = false, previousIsDay = false, dayNightChanged = false, zoneChanged = false, timeSet = false;
    double zoneHours = 0, previousZoneHours = 0;
    CPGPSClock::CountryZone zones;
};

ClockState& state() {
    static ClockState s;
    return s;
}

CPGPSClock*& pointer() {
    static CPGPSClock* clock = nullptr;
    return clock;
}

struct Summer {
    int year, firstMonth, firstDay, lastMonth, lastDay;
};
constexpr Summer kSummer[] = {{2010, 3, 28, 10, 31}, {2011, 3, 27, 10, 30}, {2012, 3, 25, 10, 28},
                              {2013, 3, 31, 10, 27}, {2014, 3, 30, 10, 26}, {2015, 3, 29, 10, 25},
                              {2016, 3, 27, 10, 30}, {2017, 3, 26, 10, 29}, {2018, 3, 25, 10, 28},
                              {2019, 3, 31, 10, 27}, {2020, 3, 29, 10, 25}};

struct HoursMinutes {
    int hours, minutes;
    // Strict: equal times are not before each other.
    bool before(const HoursMinutes& other) const {
        return hours < other.hours || (hours == other.hours && minutes < other.minutes);
    }
};

HoursMinutes splitSunTime(double value) {
    HoursMinutes out{static_cast<int>(std::floor(value)), 0};
    out.minutes = static_cast<int>(std::ceil((value - out.hours) * 60.0));
    if (out.minutes == 60) {
        ++out.hours;
        out.minutes = 0;
    }
    return out;
}

}  // namespace

CPGPSClock::CPGPSClock(CPGPSInfo& info) : info_(info), time_(platform::systemTime()) {
    // Until setFix runs, the date is the system's and the time of day is 0.
    year_ = time_.year;
    month_ = time_.month;
    day_ = time_.day;
}

CPGPSClock* CPGPSClock::createInstance(CPGPSInfo& info) {
    pointer() = new CPGPSClock(info);
    return pointer();
}

void CPGPSClock::destroyInstance() {
    delete pointer();
    // Deleting null does nothing, so clearing the pointer makes a second call harmless.
    pointer() = nullptr;
}

CPGPSClock* CPGPSClock::instance() { return pointer(); }

void CPGPSClock::setCountryZones(CountryZone zones) { state().zones = std::move(zones); }

void CPGPSClock::resetState() {
    // The zone lookup is set-up rather than a result, so it is carried over the fresh state that
    // would otherwise drop it.
    CountryZone zones = std::move(state().zones);
    state() = ClockState{};
    state().zones = std::move(zones);
}

bool CPGPSClock::isAutoProfileSwitching() { return state().autoProfileSwitching != 0; }
bool CPGPSClock::isDay() { return state().isDay; }
bool CPGPSClock::dayNightChanged() { return state().dayNightChanged; }
bool CPGPSClock::timeZoneChanged() { return state().zoneChanged; }
bool CPGPSClock::timeJustSet() { return state().timeSet; }

// True only when both values could be read. Absent ones are written with their defaults, so a
// later start can find them.
bool CPGPSClock::loadSettings() {
    kernel::CPSettingsLoader loader;
    if (!loader.keyExists(base::kHKeyCurrentUser, kKey) && base::failed(loader.createKey(base::kHKeyCurrentUser, kKey)))
        return false;
    if (base::failed(loader.openSettings(base::kHKeyCurrentUser, kKey))) return false;
    ClockState& s = state();
    bool result = base::succeeded(loader.readDWord(s.useGlobalTime, u"UseGlobalTimeFromGPS"));
    if (!result) {
        const platform::Device* device = platform::currentDevice();
        // On this platform the clock is left alone by default; elsewhere the default is to set it.
        if (device && device->platformType() && *device->platformType() == u"PocketPC") s.useGlobalTime = 0;
        // Defaults that cannot be stored are taken again at the next start.
        (void)loader.writeDWord(s.useGlobalTime, u"UseGlobalTimeFromGPS");
    }
    if (base::failed(loader.readDWord(s.autoProfileSwitching, u"AutoProfileSwitching"))) {
        (void)loader.writeDWord(s.autoProfileSwitching, u"AutoProfileSwitching");
        base::ignoreResult(loader.closeSettings(true),
                           "defaults that cannot be stored are taken again at the next start");
        return false;
    }
    base::ignoreResult(loader.closeSettings(true), "defaults that cannot be stored are taken again at the next start");
    return result;
}

void CPGPSClock::setFix(float latitude, float longitude, const platform::SystemTime& utc) {
    latitude_ = latitude;
    longitude_ = longitude;
    time_ = utc;
    year_ = utc.year;
    month_ = utc.month;
    day_ = utc.day;
    // Packs the time as decimal digits, not as a fraction of an hour: 14:30:15 becomes 14.3015.
    // isDaytime unpacks it the same way.
    now_ = utc.hour + (utc.minute + utc.second * 0.01) * 0.01;
}

bool CPGPSClock::isSummerTime(int year, int month, int day) {
    for (const Summer& s : kSummer) {
        if (s.year != year) continue;
        // Month and day form one ordered number: 15 July is 715 and lies between 328 and 1031, the
        // bounds of 2010. Both end days count as summer, and a year without a row has none.
        const int date = month * 100 + day;
        return date >= s.firstMonth * 100 + s.firstDay && date <= s.lastMonth * 100 + s.lastDay;
    }
    return false;
}

platform::Error CPGPSClock::setSystemTimeFromGPS() {
    ClockState& s = state();
    s.zoneHours = s.zones ? s.zones(s.countryId) : 1.0;
    // Must be compared before the previous value is overwritten. That value starts at 0, so the
    // first run reports a change for a zone other than 0.
    s.zoneChanged = s.zoneHours != s.previousZoneHours;
    s.previousZoneHours = s.zoneHours;
    platform::SystemTime t;
    info_.getUTCTime(t);
    // Keeps the position and renews date and time, so isDaytime judges the same moment that the
    // clock is set to.
    setFix(latitude_, longitude_, t);
    platform::TimeZone zone = platform::timeZone();
    // The bias is in minutes and runs against the zone: one hour east gives -60, and -120 in
    // summer time.
    zone.bias = static_cast<std::int32_t>(s.zoneHours * -60.0) - (isSummerTime(t.year, t.month, t.day) ? 60 : 0);
    // The summer hour is already in the bias; a further seasonal bias would count it twice.
    zone.standardBias = 0;
    zone.daylightBias = 0;
    platform::setTimeZone(zone);
    return platform::setSystemTime(t);
}

int CPGPSClock::update(const std::int32_t* countryId) {
    ClockState& s = state();
    // Null or 0 keeps the last known country.
    if (countryId && *countryId != 0) s.countryId = *countryId;
    // Without a valid fix all flags keep the values of the last update.
    if (!info_.isFixValid()) return 0;
    longitude_ = static_cast<float>(info_.getLongitude());
    latitude_ = static_cast<float>(info_.getLatitude());
    s.timeSet = false;
    if (!s.useGlobalTime) return 0;
    s.timeSet = setSystemTimeFromGPS() == platform::ERROR_SUCCESS;
    if (!s.useGlobalTime) return 0;
    if (!s.first) s.previousIsDay = s.isDay;
    // Judged even when setting the clock failed, because the fix's time has been taken over by
    // then.
    s.isDay = isDaytime();
    // Day after day returns 0 and night after day returns 1. The first verdict counts as a change
    // whatever it is.
    if (s.isDay == s.previousIsDay && !s.first) {
        s.dayNightChanged = false;
        return 0;
    }
    s.first = false;
    s.dayNightChanged = true;
    return 1;
}

bool CPGPSClock::isDaytime() {
    const double toRadians = 0.017453293;
    const double phi = latitude_ * toRadians, lambdaO = longitude_ * toRadians;
    const int y = year_, m = month_;
    // The divisions must stay integer ones. 1 January 2000 gives 730531, so d is -0.5: days
    // counted from noon of that date. The time of day does not enter, so the sun's times hold for
    // the whole date.
    const int dayNumber = 367 * y - (7 * (y + (m + 9) / 12)) / 4 + 275 * m / 9 + day_;
    const double d = dayNumber - 730531.5;
    const double t = d * 2.7378507871321012e-05;
    const double l = std::fmod(4.8949504201433 + 628.331969753199 * t, 6.28318530718);
    const double g = std::fmod(6.2400408 + 628.3019501 * t, 6.28318530718);
    const double ec = 0.033423 * std::sin(g) + 0.00034907 * std::sin(2 * g);
    const double lambda = l + ec;
    const double e = 0.0430398 * std::sin(2 * lambda) - 0.00092502 * std::sin(4 * lambda) - ec;
    const double obliquity = 0.409093 - 0.0002269 * t;
    const double delta = std::asin(std::sin(obliquity) * std::sin(lambda));
    const double denominator = std::cos(phi) * std::cos(delta);
    // Where the sun stays above (or below) the depression all day the hour
    // angle is taken as half a day (or none): the whole day is day (or night).
    auto hourAngle = [&](double depression) {
        // The cosine of the angle the earth turns between the sun's highest point and the given
        // depth below the horizon.
        const double c = (-std::sin(depression) - std::sin(phi) * std::sin(delta)) / denominator;
        return std::acos(std::clamp(c, -1.0, 1.0));
    };
    const double h0 = hourAngle(0.014538593069);
    const double h3 = hourAngle(twilight_ * toRadians);
    const double pi = 3.1415927410125732, perRadian = 3.819718634;
    // Half a turn stands for 12 hours. At longitude 0 with e at 0 and a quarter turn for h0,
    // sunrise is 6 and sunset 18; a place further east gets earlier times.
    sunrise = (pi - (lambdaO + h0 + e)) * perRadian;
    sunset = (pi - (lambdaO - h0 + e)) * perRadian;
    dawn = (pi - (lambdaO + h3 + e)) * perRadian;
    dusk = (pi - (lambdaO - h3 + e)) * perRadian;

    HoursMinutes now{static_cast<int>(std::floor(now_)), 0};
    // Seconds round up to the next minute, as for the sun's times: 14.3015 becomes 14:31.
    now.minutes = static_cast<int>(std::ceil((now_ - now.hours) * 100.0));
    // Day runs from dawn to dusk, not from sunrise to sunset; the minutes of dawn and dusk
    // themselves still count as night.
    return splitSunTime(dawn).before(now) && now.before(splitSunTime(dusk));
}

}  // namespace device
