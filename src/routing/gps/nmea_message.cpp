/*
 * Cuts one NMEA sentence into fields inside its own buffer and reads them as text, numbers, times
 * and dates. The buffer is filled first, then `reset` tokenises it, writing a NUL over the
 * separators; the getters and the checksum test work from what that pass recorded. The last RMC
 * time and date live outside the messages, in values shared by the whole process.
 */
#include "routing/gps/nmea_message.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace routing {

namespace {

std::atomic<double> g_rmcTime{0.0};
std::atomic<double> g_rmcDate{0.0};

/// Two or three digits at a position of a text that may be shorter.
int digitsAt(const char* text, std::size_t from, std::size_t count) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    int value = 0;
    // Stopping at the text's end lets a missing part add nothing; an empty text gives 0.
    for (std::size_t i = from; i < from + count && i < length; ++i)
        if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

CPNMEAMessage::CPNMEAMessage(int capacity) : m_capacity(capacity < 0 ? 0 : capacity) {
    m_buffer.assign(static_cast<std::size_t>(m_capacity) + 2, 0);
    reset(0);
}

void CPNMEAMessage::assign(std::string_view sentence, int timeTag) {
    const std::size_t n = std::min<std::size_t>(sentence.size(), static_cast<std::size_t>(m_capacity));
    std::memcpy(m_buffer.data(), sentence.data(), n);
    m_buffer[n] = 0;
    reset(timeTag);
}

void CPNMEAMessage::reset(int timeTag) {
    m_timeTag = timeTag;
    m_checksumState = 0;
    m_checksum = nullptr;
    m_type = -1;
    if (m_buffer[0] != 0) {
        // Bounds the string searches even when the producer has filled the buffer to its end.
        m_buffer.back() = 0;
        m_fieldCount = tokenise();
    } else {
        m_fieldCount = 0;
        std::memset(m_offsets, 0, sizeof m_offsets);
    }
}

// Works once per filled buffer, since the commas are gone afterwards. A star ends the search and
// gives the index of the last field: `$A,B*2F` gives 1. Without a star the loop runs on and gives
// 20.
int CPNMEAMessage::tokenise() {
    std::memset(m_offsets, 0, sizeof m_offsets);
    char* text = m_buffer.data();
    int position = 0;
    for (int i = 0; i < kNmeaMaxFields; ++i) {
        m_offsets[i] = position;
        if (char* comma = std::strchr(text + position, ',')) {
            *comma = 0;
            position = static_cast<int>(comma - text) + 1;
        } else if (char* star = std::strchr(text + position, '*')) {
            m_checksum = star + 1;
            *star = 0;
            return i;
        }
    }
    return kNmeaMaxFields;
}

int CPNMEAMessage::getType() {
    if (m_type < 0) {
        const char* address = m_buffer.data();
        // A five-character address supplies its NUL as the last operand, so the reads stay inside
        // the string. For GGA, G ^ G ^ A leaves A, 65.
        m_type = std::strlen(address) > 4 ? ((address[3] ^ address[4] ^ address[5]) & 0xFF) : 0;
    }
    return m_type;
}

const char* CPNMEAMessage::getText(int field) const {
    if (field < 0 || field >= kNmeaMaxFields) field = 0;
    return m_buffer.data() + m_offsets[field];
}

int CPNMEAMessage::getInt(int field) const { return std::atoi(getText(field)); }

double CPNMEAMessage::getDouble(int field) const { return std::atof(getText(field)); }

bool CPNMEAMessage::isChecksumValid() {
    // Also the case for a bare address followed by a star, whose count is 0.
    if (m_fieldCount == 0) return false;
    if (m_checksumState != 0) return m_checksumState == 2;
    if (m_checksum == nullptr) {
        m_checksumState = 1;
        return false;
    }
    if (std::strlen(m_checksum) <= 1) return false;
    unsigned expected = 0;
    if (std::sscanf(m_checksum, "%x", &expected) != 1) expected = 0;
    const char* text = m_buffer.data();
    const char* end = m_checksum - 1;  // the former '*'
    const char* limit = text + m_capacity;
    unsigned computed = 0;
    // Tokenising turned commas into NULs, which must count as commas again. For `$A,B*2F`, 0x41 ^
    // 0x2C ^ 0x42 is 0x2F, a match.
    for (const char* c = text + 1; c < end && c < limit; ++c)
        computed ^= (*c == 0) ? ',' : static_cast<unsigned char>(*c);
    m_checksumState = ((expected & 0xFF) == computed) ? 2 : 1;
    return m_checksumState == 2;
}

void CPNMEAMessage::getRMCTime(int* hours, int* minutes, int* seconds) {
    const double t = g_rmcTime.load();
    // For 123519.5, h is 12 and hm 1235, which leaves 35 minutes and 19 seconds.
    const double h = std::floor(t / 10000.0);
    const double hm = std::floor(t / 100.0);
    if (hours) *hours = static_cast<int>(h);
    if (minutes) *minutes = static_cast<int>(hm - 100.0 * h);
    if (seconds) *seconds = static_cast<int>(t - 100.0 * hm);
}

void CPNMEAMessage::getRMCDate(int* year, int* month, int* day) {
    const double d = g_rmcDate.load();
    // For 150324, dd is 15 and ddmm 1503, which gives month 3 and year 2024.
    const double dd = std::floor(d / 10000.0);
    const double ddmm = std::floor(d / 100.0);
    if (day) *day = static_cast<int>(dd);
    if (month) *month = static_cast<int>(ddmm - 100.0 * dd);
    if (year) *year = 2000 + static_cast<int>(d - 100.0 * ddmm);
}

void CPNMEAMessage::storeRMCTimeDate(double time, double date) {
    g_rmcTime.store(time);
    g_rmcDate.store(date);
}

double readDecimal(const char* text) {
    if (text == nullptr) return 0.0;
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr) return std::atoi(text);
    const double whole = std::atoi(text);  // stops at the dot
    const char* fraction = dot + 1;
    const std::size_t digits = std::strlen(fraction);
    // Ten digits could overflow the int that atoi returns, so a longer fraction is dropped whole.
    if (digits == 0 || digits > 9) return whole;
    // Scaling by the digit count respects leading zeros: 05 becomes 5 / 100.
    const double value = std::atoi(fraction) / std::pow(10.0, static_cast<double>(digits));
    const char* first = text;
    while (*first == ' ' || *first == '\t') ++first;
    // The sign comes from the text because the whole part of -0.5 reads as 0.
    return *first == '-' ? whole - value : whole + value;
}

void CPGPSTime::setTime(const char* text) {
    hour = static_cast<std::uint16_t>(digitsAt(text, 0, 2));
    minute = static_cast<std::uint16_t>(digitsAt(text, 2, 2));
    second = static_cast<std::uint16_t>(digitsAt(text, 4, 2));
    // Index 6 is the decimal point, so 123519.250 gives 250.
    millisecond = static_cast<std::uint16_t>(digitsAt(text, 7, 3));
    broken.hours = hour;
    broken.minutes = minute;
    broken.seconds = second;
}

void CPGPSTime::setDate(const char* text) {
    day = static_cast<std::uint16_t>(digitsAt(text, 0, 2));
    month = static_cast<std::uint16_t>(digitsAt(text, 2, 2));
    year = static_cast<std::uint16_t>(digitsAt(text, 4, 2) + 100);
    broken.year = year;
    broken.month = month;
    broken.dayOfMonth = day;
    broken.daylight = daylightValue;
}

void CPGPSTime::setWords(int a, int b, int c, int d) {
    words[0] = a;
    words[1] = b;
    words[2] = c;
    words[3] = d;
}

int CPGPSTime::storeMilliseconds() {
    // Takes the value of the last `setTime`; both difference methods subtract it.
    m_storedMs = millisecond;
    return m_storedMs;
}

int CPGPSTime::millisecondsSinceText(const char* time, const char* date) const {
    return millisecondsOf(time, date) - m_storedMs;
}

int CPGPSTime::millisecondsOf(const char* time, const char*) { return digitsAt(time, 7, 3); }

}  // namespace routing
