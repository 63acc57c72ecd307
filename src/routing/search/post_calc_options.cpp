/*
 * Decides, while a route's clock advances, whether a time window has come due, a break is needed
 * or the day is over. Windows and the break rule are held per options object, whereas the day's
 * start and end come from one plan shared by the whole process. Each test turns its clock times
 * into seconds through makeTimeOfDay and compares those. What has been reported is remembered in
 * m_fired and m_breakFlags, which clearFired wipes, also from within the day-boundary tests.
 * Offset and distance breaks count from the state that resetDay or setDayState last set.
 */
#include "routing/search/post_calc_options.h"

#include "base/io/archive.h"
#include "platform/os/clock.h"

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::int64_t kHourSeconds = 3600;

// Built on first use and alive until the process ends; every options object reads this same plan.
SPTripTimeWindows& tripPlan() {
    static SPTripTimeWindows plan;
    return plan;
}

/// Days from 1970-01-01 to the date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end and the month formula needs
    // no leap case. January and February therefore belong to the year before: 1970-01-01 becomes
    // year 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads a two's complement field: when its top bit is set, 2^bits is subtracted. With 6 bits, a
// raw 63 gives -1, and the range is -32 to 31.
int signedField(std::int32_t word, int shift, int bits) {
    const std::uint32_t mask = (1u << bits) - 1u;
    std::int32_t v = static_cast<std::int32_t>((static_cast<std::uint32_t>(word) >> shift) & mask);
    if (v & (1 << (bits - 1))) v -= 1 << bits;
    return v;
}

// Replaces only the field's own bits, so neighbouring fields in the word survive. A negative value
// keeps its low bits, which signedField turns back into the same number if it fits.
std::int32_t putField(std::int32_t word, int shift, int bits, int value) {
    const std::uint32_t mask = ((1u << bits) - 1u) << shift;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(word) & ~mask) |
                                     ((static_cast<std::uint32_t>(value) << shift) & mask));
}

// Takes event minus now: an event at 12:00 counts at 12:40 (-2400) and at 13:00 sharp (-3600), but
// not a second later, nor before it is due.
bool withinLastHour(std::int64_t d) { return d >= -kHourSeconds && d <= 0; }

}  // namespace

// The clock is read first to fill month, year and the other date fields; setting the given time
// before that would lose it. Fractions of a second are dropped.
SPTimeOfDay::SPTimeOfDay(int h, int m, float s, std::uint16_t eventValue) {
    resetToNow();
    hour = h;
    minute = m;
    second = static_cast<std::int32_t>(s);
    dayOfMonth = 1;
    value = eventValue;
}

void SPTimeOfDay::resetToNow() {
    const platform::SystemTime now = platform::localTime();
    second = now.second;
    minute = now.minute;
    hour = now.hour;
    dayOfMonth = now.day;
    month = now.month - 1;
    yearsSince1900 = now.year - 1900;
    dayOfWeek = now.dayOfWeek;
    // Counts from 0: 1 January gives 0, 1 February gives 31.
    dayOfYear = static_cast<std::int32_t>(daysFromCivil(now.year, now.month, now.day) - daysFromCivil(now.year, 1, 1));
    daylightSaving = 0;
}

// Hour and minute are not range checked but simply added up, so hour 26 means 02:00 on the next
// day; breakTime relies on this when an offset runs past midnight. On failure out is left
// unwritten.
HRESULT makeTimeOfDay(int hour, int minute, float seconds, CalendarTime* out) {
    if (!out) return E_FAIL;
    const platform::SystemTime now = platform::localTime();
    if (now.month < 1 || now.month > 12) return E_FAIL;
    // Every time is placed on the first of the current month, so two results differ by their clock
    // times alone as long as the month does not change between the calls.
    const std::int64_t day = daysFromCivil(now.year, now.month, 1);
    *out = day * 86400 + static_cast<std::int64_t>(hour) * kHourSeconds + static_cast<std::int64_t>(minute) * 60 +
           static_cast<std::int64_t>(seconds);
    return S_OK;
}

// ---------------------------------------------------------------- windows

void SPTimeWindows::set(int i, const SPTimeOfDay& time) {
    times[i] = time;
    flags = static_cast<std::uint8_t>(flags | (1u << i));
}

// For an unset window, out keeps its old content.
bool SPTimeWindows::get(int i, SPTimeOfDay* out) const {
    if (!(flags & (1u << i))) return false;
    if (out) *out = times[i];
    return true;
}

// Types outside the three windows, and windows not set, give 0.
std::uint16_t SPTimeWindows::getEventValue(int type) const {
    const int i = type - kEventFirstWindow;
    if (i < 0 || i > 2 || !(flags & (1u << i))) return 0;
    return times[i].value;
}

bool SPTimeWindows::isTimedEventType(int type) {
    return type == kEventFirstWindow || type == kEventSecondWindow || type == kEventThirdWindow || type == kEventTimed;
}

// A set window takes eleven integers, its presence mark, nine time fields and the value; an unset
// one takes only the mark. Storing and loading must keep the same order, or everything read
// afterwards shifts.
HRESULT SPTimeWindows::serialize(base::CPArchive& archive) {
    for (int i = 0; i < 3; ++i) {
        SPTimeOfDay& t = times[i];
        std::int32_t fields[9] = {t.second,         t.minute,    t.hour,      t.dayOfMonth,    t.month,
                                  t.yearsSince1900, t.dayOfWeek, t.dayOfYear, t.daylightSaving};
        if (archive.isStoring()) {
            const bool present = (flags & (1u << i)) != 0;
            archive << static_cast<std::int32_t>(present ? 1 : 0);
            if (!present) continue;
            for (const std::int32_t f : fields) archive << f;
            archive << static_cast<std::int32_t>(t.value);
            continue;
        }
        std::int32_t present = 0;
        archive >> present;
        if (!present) {
            // Only the flag is cleared; the old time stays in the slot but get no longer hands it
            // out.
            flags = static_cast<std::uint8_t>(flags & ~(1u << i));
            continue;
        }
        for (std::int32_t& f : fields) archive >> f;
        std::int32_t value = 0;
        archive >> value;
        t = SPTimeOfDay();
        t.second = fields[0], t.minute = fields[1], t.hour = fields[2], t.dayOfMonth = fields[3];
        t.month = fields[4], t.yearsSince1900 = fields[5], t.dayOfWeek = fields[6], t.dayOfYear = fields[7];
        t.daylightSaving = fields[8];
        t.value = static_cast<std::uint16_t>(value);
        flags = static_cast<std::uint8_t>(flags | (1u << i));
    }
    return S_OK;
}

// -------------------------------------------------------------- break rule

int SPBreakRule::offsetHours() const { return signedField(offsetWord, 0, 6); }
int SPBreakRule::offsetMinutes() const { return signedField(offsetWord, 6, 7); }
int SPBreakRule::fixedHour() const { return signedField(fixedWord, 0, 9); }
int SPBreakRule::fixedMinute() const { return signedField(fixedWord, 9, 7); }

// Hours must lie in -32 to 31 and minutes in -64 to 63 to be read back unchanged: 40 hours would
// come back as -24. The seconds are kept apart as a float.
void SPBreakRule::setOffset(int hours, int minutes, float seconds) {
    offsetWord = putField(putField(offsetWord, 0, 6, hours), 6, 7, minutes);
    offsetSeconds = seconds;
}

void SPBreakRule::setFixedTime(int hour, int minute, float seconds) {
    fixedWord = putField(putField(fixedWord, 0, 9, hour), 9, 7, minute);
    fixedSeconds = seconds;
}

// Until setTripPlan replaces it, the day's start hour is 8 and its end hour 15.
SPTripTimeWindows::SPTripTimeWindows() {
    times[0].hour = 8;
    times[1].hour = 15;
}

HRESULT getTripPlan(SPTripTimeWindows* out) {
    if (!out) return E_FAIL;
    *out = tripPlan();
    return S_OK;
}

HRESULT setTripPlan(const SPTripTimeWindows& plan) {
    tripPlan() = plan;
    return S_OK;
}

// ------------------------------------------------------------ the options

HRESULT CPPostCalcOptions::setBreakRule(const SPBreakRule& rule) {
    m_rule = rule;
    return S_OK;
}

HRESULT CPPostCalcOptions::setTimeWindows(const SPTimeWindows& windows) {
    m_windows = windows;
    return S_OK;
}

HRESULT CPPostCalcOptions::getBreakRule(SPBreakRule* rule) const {
    if (!rule) return E_FAIL;
    *rule = m_rule;
    return S_OK;
}

HRESULT CPPostCalcOptions::getTimeWindows(SPTimeWindows* windows) const {
    if (!windows) return E_FAIL;
    *windows = m_windows;
    return S_OK;
}

void CPPostCalcOptions::clearFired() {
    m_fired = 0;
    m_breakFlags = 0;
}

// The general break takes its duration from the rule's reserved field, the window events from the
// value stored with their window.
float CPPostCalcOptions::getBreakDuration(int code) const {
    constexpr int kGeneralBreakCode = 15;
    if (code == kGeneralBreakCode) return m_rule.reserved;
    return static_cast<float>(m_windows.getEventValue(code));
}

// In seconds, from the offset's hours and minutes only: 4 h 30 min gives 16200.
int CPPostCalcOptions::getBreakInterval() const { return m_rule.offsetHours() * 3600 + m_rule.offsetMinutes() * 60; }

void CPPostCalcOptions::resetDay() {
    clearFired();
    const SPTimeOfDay& start = tripPlan().times[0];
    m_dayStartHour = start.hour;
    m_dayStartMinute = start.minute;
    m_dayStartSeconds = static_cast<float>(start.second);
    m_resetDistance = 0.0f;
}

void CPPostCalcOptions::setDayState(int hour, int minute, float seconds, float distance) {
    m_dayStartHour = hour;
    m_dayStartMinute = minute;
    m_dayStartSeconds = seconds;
    m_resetDistance = distance;
}

// Reports at most one window per call, the lowest index first; when two are due, the second comes
// out on the next call that still falls within its hour.
int CPPostCalcOptions::testTimeWindows(int hour, int minute, float seconds, int* event) {
    SPTimeWindows windows;
    CalendarTime now = 0;
    if (base::failed(getTimeWindows(&windows)) || base::failed(makeTimeOfDay(hour, minute, seconds, &now))) return 0;
    for (int i = 0; i < 3; ++i) {
        SPTimeOfDay time;
        if (!(windows.flags & (1u << i)) || (m_fired & (1u << i))) continue;
        time = windows.times[i];
        CalendarTime at = 0;
        if (base::failed(makeTimeOfDay(time.hour, time.minute, static_cast<float>(time.second), &at))) continue;
        if (withinLastHour(at - now)) {
            // Marked so that the same window is not reported again during the rest of its hour;
            // clearFired makes it eligible again.
            m_fired = static_cast<std::uint8_t>(m_fired | (1u << i));
            if (event) *event = kEventFirstWindow + i;
            return 1;
        }
    }
    return 0;
}

HRESULT CPPostCalcOptions::breakTime(CalendarTime* out) const {
    return makeTimeOfDay(m_dayStartHour + m_rule.offsetHours(), m_dayStartMinute + m_rule.offsetMinutes(),
                         m_dayStartSeconds + m_rule.offsetSeconds, out);
}

// Borrows by hand so that the result stays on the same day as the times it is compared with: a
// start of 08:10 less 9 h 30 min gives -1 h -20 min, then -2 h 40 min, then 22:40.
HRESULT CPPostCalcOptions::breakTimeBackwards(CalendarTime* out) const {
    int hour = m_dayStartHour - m_rule.offsetHours();
    int minute = m_dayStartMinute - m_rule.offsetMinutes();
    float seconds = m_dayStartSeconds - m_rule.offsetSeconds;
    if (seconds < 0.0f) {
        seconds += 60.0f;
        --minute;
    }
    if (minute < 0) {
        minute += 60;
        --hour;
    }
    if (hour < 0) hour += 24;
    return makeTimeOfDay(hour, minute, seconds, out);
}

// Bit 0 of the rule's flags switches it on; bits 1, 2 and 3 choose offset, distance or fixed time,
// and the first one set in that order decides alone.
int CPPostCalcOptions::testBreakAt(int hour, int minute, float seconds, float distance, bool backwards) {
    SPBreakRule rule;
    if ((m_breakFlags & 1u) || base::failed(getBreakRule(&rule)) || !(rule.flags & 1u)) return 0;
    CalendarTime now = 0;
    if (base::failed(makeTimeOfDay(hour, minute, seconds, &now))) return 0;
    if (rule.flags & 2u) {
        CalendarTime at = 0;
        if (base::failed(backwards ? breakTimeBackwards(&at) : breakTime(&at))) return 0;
        // Going backwards the clock falls, so the difference is turned round: a break at 22:40 is
        // due from 22:40 down to 21:40.
        return withinLastHour(backwards ? now - at : at - now) ? 1 : 0;
    }
    // The rule's distance counts from m_resetDistance: 200 after a reset at 150 is due from 350
    // on.
    if (rule.flags & 4u) return static_cast<float>(rule.distance) + m_resetDistance <= distance ? 1 : 0;
    if (rule.flags & 8u) {
        CalendarTime fixed = 0;
        if (base::failed(makeTimeOfDay(rule.fixedHour(), rule.fixedMinute(), rule.fixedSeconds, &fixed))) return 0;
        if (fixed <= now) {
            // A fixed time stays due however long ago it passed, so this bit is what keeps it from
            // being reported on every later call. The offset and distance cases do not set it.
            m_breakFlags |= 1u;
            return 1;
        }
    }
    return 0;
}

int CPPostCalcOptions::testBreak(int hour, int minute, float seconds, float distance) {
    return testBreakAt(hour, minute, seconds, distance, false);
}

int CPPostCalcOptions::testBreakBackwards(int hour, int minute, float seconds, float distance) {
    return testBreakAt(hour, minute, seconds, distance, true);
}

// The end itself already counts as after. A positive answer also clears the fired marks, so
// windows and a fixed break can be reported anew; calling this is not a mere query.
int CPPostCalcOptions::isAfterDayEnd(int hour, int minute, float seconds) {
    const SPTimeOfDay& end = tripPlan().times[1];
    CalendarTime now = 0;
    CalendarTime at = 0;
    if (base::failed(makeTimeOfDay(hour, minute, seconds, &now)) ||
        base::failed(makeTimeOfDay(end.hour, end.minute, static_cast<float>(end.second), &at)) || now < at) {
        return 0;
    }
    clearFired();
    return 1;
}

int CPPostCalcOptions::isBeforeDayStart(int hour, int minute, float seconds) {
    // Mirrors isAfterDayEnd for the plan's start: the start itself counts as before, and a
    // positive answer clears the marks too.
    const SPTimeOfDay& start = tripPlan().times[0];
    CalendarTime now = 0;
    CalendarTime at = 0;
    if (base::failed(makeTimeOfDay(hour, minute, seconds, &now)) ||
        base::failed(makeTimeOfDay(start.hour, start.minute, static_cast<float>(start.second), &at)) || now > at) {
        return 0;
    }
    clearFired();
    return 1;
}

}  // namespace routing
