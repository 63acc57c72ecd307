#pragma once

// What is applied to a route while it is driven: a break rule (when the
// driver should be told to rest) and up to three time windows (times of day
// that raise a timed event). Each event fires once until the day is reset.
// Every time here is a time of day: both sides of a comparison are put on
// the first day of the current month, so only the times of day matter.

#include "base/result.h"

#include <cstdint>

namespace base {
class CPArchive;
}

namespace routing {

using base::HRESULT;

/// Event types of the three time windows, and the timed type of the guidance.
inline constexpr int kEventFirstWindow = 12;
inline constexpr int kEventSecondWindow = 13;
inline constexpr int kEventThirdWindow = 14;
inline constexpr int kEventTimed = 17;

/// Seconds since an arbitrary origin, as the calendar conversion gives them.
using CalendarTime = std::int64_t;

/// A calendar record in the layout of the platform's calendar functions, and an event value.
struct SPTimeOfDay {
    std::int32_t second = 0, minute = 0, hour = 0, dayOfMonth = 1, month = 0, yearsSince1900 = 70;
    std::int32_t dayOfWeek = 0, dayOfYear = 0, daylightSaving = 0;
    std::uint16_t value = 0;

    SPTimeOfDay() = default;
    /// Today's date on day 1 of the month, at the given time.
    SPTimeOfDay(int h, int m, float s, std::uint16_t eventValue);
    void resetToNow();
};

/// The calendar time of a time of day on day 1 of the current month;
/// out-of-range hours, minutes and seconds carry over.
HRESULT makeTimeOfDay(int hour, int minute, float seconds, CalendarTime* out);

struct SPTimeWindows {
    SPTimeOfDay times[3];
    /// Bits 0-2: the first, second, third time is set.
    std::uint8_t flags = 0;

    bool getFirst(SPTimeOfDay* out) const { return get(0, out); }
    bool getSecond(SPTimeOfDay* out) const { return get(1, out); }
    bool getThird(SPTimeOfDay* out) const { return get(2, out); }
    void set(int i, const SPTimeOfDay& time);
    /// The value of the window of event type 12, 13 or 14 when it is set; else 0.
    std::uint16_t getEventValue(int type) const;
    static bool isTimedEventType(int type);
    /// Per window a presence word, then the 36-byte calendar record and the value as 32 bits.
    HRESULT serialize(base::CPArchive& archive);

private:
    bool get(int i, SPTimeOfDay* out) const;
};

struct SPBreakRule {
    /// Bits 0-5 the hours and bits 6-12 the minutes of the break offset (signed).
    std::int32_t offsetWord = 0;
    float offsetSeconds = 0.0f;
    /// Bits 0-8 the hour and bits 9-15 the minute of the fixed break time (signed).
    std::int32_t fixedWord = 0;
    float fixedSeconds = 0.0f;
    /// The length (seconds) of a general break.
    float reserved = 0.0f;
    std::int32_t distance = 0;
    /// Bit 0 breaks on; bit 1 after the offset from the day start; bit 2 after the distance; bit 3 at the fixed time.
    std::uint8_t flags = 0;

    int offsetHours() const;
    int offsetMinutes() const;
    int fixedHour() const;
    int fixedMinute() const;
    void setOffset(int hours, int minutes, float seconds);
    void setFixedTime(int hour, int minute, float seconds);
    void reset() { *this = SPBreakRule(); }
};

/// The day's plan: the first time is the day start, the second the day end.
struct SPTripTimeWindows {
    SPTimeOfDay times[4];
    SPTripTimeWindows();
};

HRESULT getTripPlan(SPTripTimeWindows* out);
HRESULT setTripPlan(const SPTripTimeWindows& plan);

class CPPostCalcOptions {
public:
    CPPostCalcOptions() = default;
    virtual ~CPPostCalcOptions() = default;
    virtual HRESULT setBreakRule(const SPBreakRule& rule);
    virtual HRESULT setTimeWindows(const SPTimeWindows& windows);
    virtual HRESULT getBreakRule(SPBreakRule* rule) const;
    virtual HRESULT getTimeWindows(SPTimeWindows* windows) const;

    /// A new day: nothing fired yet, the day starts at the trip plan's start.
    void resetDay();
    void setDayState(int hour, int minute, float seconds, float distance);
    /// 1 and the event type when a window's time passed within the last hour.
    int testTimeWindows(int hour, int minute, float seconds, int* event);
    int testBreak(int hour, int minute, float seconds, float distance);
    int testBreakBackwards(int hour, int minute, float seconds, float distance);
    /// The seconds a break of itinerary code 12, 13 or 14 lasts: the value of
    /// the time window of that type when it is set, else 0; code 15, the
    /// general break, lasts the rule's break length (the float after the fixed
    /// time). Other codes last 0.
    float getBreakDuration(int code) const;
    /// The seconds between two general breaks: the rule's offset hours and minutes.
    int getBreakInterval() const;
    /// The day start plus the break offset; minus it, borrowing across the units.
    HRESULT breakTime(CalendarTime* out) const;
    HRESULT breakTimeBackwards(CalendarTime* out) const;
    int isAfterDayEnd(int hour, int minute, float seconds);
    int isBeforeDayStart(int hour, int minute, float seconds);

private:
    int testBreakAt(int hour, int minute, float seconds, float distance, bool backwards);
    void clearFired();

    SPTimeWindows m_windows;
    SPBreakRule m_rule;
    std::uint8_t m_fired = 0;
    float m_dayStartSeconds = 0.0f;
    int m_dayStartMinute = 0;
    int m_dayStartHour = 0;
    float m_resetDistance = 0.0f;
    std::uint8_t m_breakFlags = 0;
};

}  // namespace routing
