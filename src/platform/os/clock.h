#pragma once

// The one clock of the programs: the tick count, the calendar time and
// sleeping. Tests replace it with a ManualClock, on which sleeping moves time
// on at once, so that an hour's drive runs in a moment.
//
// Setting the system time or the time zone changes the program's own offset
// from the clock, never the host's.

#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    /// Milliseconds from an arbitrary start; never goes back.
    virtual std::uint64_t monotonicMs() = 0;
    /// Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t utcMs() = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

/// The host's clocks.
class HostClock : public Clock {
public:
    std::uint64_t monotonicMs() override;
    std::int64_t utcMs() override;
    void sleep(std::uint32_t milliseconds) override;
};

/// Time that moves only when told to, or by sleeping.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t utcMs = 1709294400000);  // 2024-03-01 12:00 UTC
    std::uint64_t monotonicMs() override;
    std::int64_t utcMs() override;
    void sleep(std::uint32_t milliseconds) override;
    void advance(std::uint64_t milliseconds);

private:
    std::uint64_t elapsed_ = 0;
    std::int64_t start_;
};

/// The clock in use; the host's unless a test set another.
Clock& clock();
/// Replaces the clock (null: the host's again). The caller keeps ownership.
void setClock(Clock* clock);

/// Milliseconds of the clock in 32 bits; wraps after 49.7 days.
std::uint32_t tickCount();
/// Sleeps on the clock.
void sleepMs(std::uint32_t milliseconds);

/// A calendar time to the millisecond. dayOfWeek: 0 Sunday to 6 Saturday.
struct SystemTime {
    std::uint16_t year = 1970, month = 1, dayOfWeek = 4, day = 1;
    std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
    bool operator==(const SystemTime&) const = default;
};

/// The calendar time of milliseconds since 1970 and back. toUnixMs gives
/// false for a date that does not exist (month 13, 30 February, hour 24).
SystemTime fromUnixMs(std::int64_t ms);
bool toUnixMs(const SystemTime& time, std::int64_t& out);

/// A time zone: local time = UTC - bias (minutes). The zone has no rule of
/// its own for summer time; whoever sets it puts summer time into the bias.
struct TimeZone {
    std::int32_t bias = 0;
    std::u16string standardName;
    std::int32_t standardBias = 0;
    std::u16string daylightName;
    std::int32_t daylightBias = 0;
};

/// UTC as the program sees it: the clock plus the program's own offset.
SystemTime systemTime();
/// ERROR_INVALID_PARAMETER for a date that does not exist.
Error setSystemTime(const SystemTime& utc);
SystemTime localTime();
Error setLocalTime(const SystemTime& local);
/// At start the host's zone of that moment; afterwards what was set.
TimeZone timeZone();
void setTimeZone(const TimeZone& zone);
/// Back to the clock's own time and the host's zone (for tests).
void resetTimeSettings();

}  // namespace platform
