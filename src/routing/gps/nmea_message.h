#pragma once

// One NMEA 0183 sentence as a receiver sent it, cut into fields in place.
// Field 0 is the address field ("$GPGGA"), field 1 the first data field; at
// most 20 fields are addressed. A field that the sentence does not have reads
// as the address field when the sentence has a checksum, and repeats the last
// field when it has none. The sentence type is one byte: the exclusive-or of
// the three formatter letters, so the talker does not matter.

#include <cstdint>
#include <string_view>
#include <vector>

namespace routing {

/// Sentence type ids (exclusive-or of the formatter's three letters).
inline constexpr int kNmeaGGA = 65;
inline constexpr int kNmeaGSV = 66;
inline constexpr int kNmeaVTG = 69;
inline constexpr int kNmeaGLL = 71;
inline constexpr int kNmeaGSA = 85;
inline constexpr int kNmeaRMC = 92;

inline constexpr int kNmeaMaxFields = 20;

class CPNMEAMessage {
public:
    explicit CPNMEAMessage(int capacity);
    virtual ~CPNMEAMessage() = default;
    CPNMEAMessage(const CPNMEAMessage&) = delete;
    CPNMEAMessage& operator=(const CPNMEAMessage&) = delete;

    /// The buffer the producer copies one sentence into (without its line
    /// end, NUL-terminated); it holds `getCapacity` characters and the NUL.
    char* getBuffer() { return m_buffer.data(); }
    int getCapacity() const { return m_capacity; }
    /// Copies a sentence into the buffer (cut to the capacity) and takes it.
    void assign(std::string_view sentence, int timeTag);
    /// Takes the sentence the buffer holds: stores the tag and tokenises.
    void reset(int timeTag);

    int getFieldCount() const { return m_fieldCount; }
    int getType();
    const char* getText(int field) const;
    char getChar(int field) const { return getText(field)[0]; }
    int getInt(int field) const;
    double getDouble(int field) const;
    int getTimeTag() const { return m_timeTag; }
    bool isChecksumValid();

    /// The time and date of the last RMC sentence the fix object took.
    static void getRMCTime(int* hours, int* minutes, int* seconds);
    static void getRMCDate(int* year, int* month, int* day);
    /// Stores them, hhmmss.ss and ddmmyy read as decimal numbers.
    static void storeRMCTimeDate(double time, double date);

private:
    int tokenise();

    std::vector<char> m_buffer;  // capacity + 2 bytes
    int m_capacity = 0;
    int m_type = -1;
    int m_checksumState = 0;  // 0 not checked, 1 bad or missing, 2 good
    const char* m_checksum = nullptr;
    int m_fieldCount = 0;
    int m_timeTag = 0;
    int m_offsets[kNmeaMaxFields] = {};
};

/// Reads a numeric field: integer part and up to nine fraction digits, no
/// exponent; the fraction takes the sign of the text.
double readDecimal(const char* text);

/// The calendar fields of NMEA time (hhmmss.sss) and date (ddmmyy) texts.
class CPGPSTime {
public:
    /// The broken-down form, as the C library's calendar time.
    struct SPBrokenDown {
        int seconds = 0, minutes = 0, hours = 0, dayOfMonth = 0, month = 0, year = 0, weekday = 0, dayOfYear = 0,
            daylight = 0;
    };

    void setTime(const char* hhmmss_sss);
    void setDate(const char* ddmmyy);
    void setWords(int a, int b, int c, int d);
    int storeMilliseconds();
    int millisecondsSince(int ms) const { return ms - m_storedMs; }
    int millisecondsSinceText(const char* time, const char* date) const;
    static int millisecondsOf(const char* time, const char* date);

    std::uint16_t year = 0;  // since 1900
    std::uint16_t month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    SPBrokenDown broken;
    int daylightValue = 0;
    int words[4] = {};

private:
    int m_storedMs = 0;
};

}  // namespace routing
