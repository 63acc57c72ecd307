#include "platform/os/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/os/text.h"
#include "platform/os/thread.h"

namespace platform {
namespace {

HostClock& hostClock() {
    static HostClock host;
    return host;
}

std::atomic<Clock*>& installed() {
    static std::atomic<Clock*> clock{nullptr};
    return clock;
}

// The program's own time settings.
struct TimeSettings {
    std::mutex lock;
    std::int64_t offsetMs = 0;
    bool zoneSet = false;
    TimeZone zone;
};

TimeSettings& settings() {
    static TimeSettings s;
    return s;
}

TimeZone hostZone() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    TimeZone zone;
    zone.bias = std::int32_t(-local.tm_gmtoff / 60);
    if (local.tm_zone) zone.standardName = fromUtf8(local.tm_zone);
    return zone;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = std::int64_t(yoe) + era * 400 + (m <= 2);
}

}  // namespace

std::uint64_t HostClock::monotonicMs() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t HostClock::utcMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void HostClock::sleep(std::uint32_t milliseconds) { sleepUnlessTerminated(milliseconds); }

ManualClock::ManualClock(std::int64_t utcMs) : start_(utcMs) {}

std::uint64_t ManualClock::monotonicMs() { return std::atomic_ref(elapsed_).load(); }

std::int64_t ManualClock::utcMs() { return start_ + std::int64_t(std::atomic_ref(elapsed_).load()); }

void ManualClock::advance(std::uint64_t milliseconds) { std::atomic_ref(elapsed_).fetch_add(milliseconds); }

void ManualClock::sleep(std::uint32_t milliseconds) {
    advance(milliseconds);
    checkTermination();
}

Clock& clock() {
    Clock* clock = installed().load();
    return clock ? *clock : hostClock();
}

void setClock(Clock* clock) { installed().store(clock); }

std::uint32_t tickCount() { return std::uint32_t(clock().monotonicMs()); }

void sleepMs(std::uint32_t milliseconds) { clock().sleep(milliseconds); }

SystemTime fromUnixMs(std::int64_t ms) {
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    SystemTime t;
    t.year = std::uint16_t(y);
    t.month = std::uint16_t(m);
    t.day = std::uint16_t(d);
    t.dayOfWeek = std::uint16_t(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.hour = std::uint16_t(rest / 3600000);
    t.minute = std::uint16_t(rest / 60000 % 60);
    t.second = std::uint16_t(rest / 1000 % 60);
    t.milliseconds = std::uint16_t(rest % 1000);
    return t;
}

bool toUnixMs(const SystemTime& t, std::int64_t& out) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1601 || t.month < 1 || t.month > 12 || t.day < 1) return false;
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    const unsigned length = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    if (t.day > length || t.hour > 23 || t.minute > 59 || t.second > 59 || t.milliseconds > 999) return false;
    out = daysFromCivil(t.year, t.month, t.day) * 86400000 + std::int64_t(t.hour) * 3600000 +
          std::int64_t(t.minute) * 60000 + std::int64_t(t.second) * 1000 + t.milliseconds;
    return true;
}

SystemTime systemTime() {
    std::lock_guard<std::mutex> hold(settings().lock);
    return fromUnixMs(clock().utcMs() + settings().offsetMs);
}

Error setSystemTime(const SystemTime& utc) {
    std::int64_t ms = 0;
    if (!toUnixMs(utc, ms)) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(settings().lock);
    settings().offsetMs = ms - clock().utcMs();
    return ERROR_SUCCESS;
}

TimeZone timeZone() {
    std::lock_guard<std::mutex> hold(settings().lock);
    if (!settings().zoneSet) {
        settings().zone = hostZone();
        settings().zoneSet = true;
    }
    return settings().zone;
}

void setTimeZone(const TimeZone& zone) {
    std::lock_guard<std::mutex> hold(settings().lock);
    settings().zone = zone;
    settings().zoneSet = true;
}

SystemTime localTime() {
    const std::int32_t bias = timeZone().bias;
    std::lock_guard<std::mutex> hold(settings().lock);
    return fromUnixMs(clock().utcMs() + settings().offsetMs - std::int64_t(bias) * 60000);
}

Error setLocalTime(const SystemTime& local) {
    std::int64_t ms = 0;
    if (!toUnixMs(local, ms)) return ERROR_INVALID_PARAMETER;
    const std::int32_t bias = timeZone().bias;
    std::lock_guard<std::mutex> hold(settings().lock);
    settings().offsetMs = ms + std::int64_t(bias) * 60000 - clock().utcMs();
    return ERROR_SUCCESS;
}

void resetTimeSettings() {
    std::lock_guard<std::mutex> hold(settings().lock);
    settings().offsetMs = 0;
    settings().zoneSet = false;
}

}  // namespace platform
