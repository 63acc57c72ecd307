#pragma once

// NMEA 0183 sentences: the receive buffer that cuts a byte stream into
// sentences, the sentence view with its fields, the number and coordinate
// readers, and the step that writes what a sentence carries into the GPS
// state. Sentences are read in place; nothing is copied.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/clock.h"

namespace device {

class CPGPSInfo;
struct SPPositionHistory;

/// Sentence type ids: the XOR of the three type letters after the talker.
inline constexpr std::int32_t kNmeaGGA = 65;
inline constexpr std::int32_t kNmeaGSV = 66;
inline constexpr std::int32_t kNmeaGSA = 85;
inline constexpr std::int32_t kNmeaRMC = 92;

/// Error codes of the field readers.
inline constexpr std::int32_t kNmeaTooManyDigits = 1;
inline constexpr std::int32_t kNmeaFieldMissing = 2;
inline constexpr std::int32_t kNmeaBadHemisphere = 3;

/// One sentence: a view from its '$' to its end (the line feed included).
/// Field 0 is the address field, "$GPRMC"; field 1 the first data field.
struct SPNMEASentence {
    static constexpr int kMaxFields = 32;
    struct Field {
        const char* start = nullptr;
        std::int32_t length = 0;
    };

    SPNMEASentence() = default;
    SPNMEASentence(const char* text, std::size_t length);
    SPNMEASentence(const SPNMEASentence&) = delete;
    SPNMEASentence& operator=(const SPNMEASentence&) = delete;

    /// Points the view at new bytes and splits them.
    void assign(const char* text, std::size_t length);
    /// Field count 0 marks a sentence the splitter rejected: shorter than
    /// 9 bytes, not starting with '$', without "*hh" or with over 31 fields.
    int splitFields();
    bool checkChecksum() const;
    std::int32_t computeTypeId() const;
    std::int32_t typeId() {
        if (type == -1) type = computeTypeId();
        return type;
    }

    static std::int32_t parseInt(const char* text, std::int32_t length, std::int32_t& error);
    static float parseFloat(const char* text, std::int32_t length, std::int32_t& error);

    std::int32_t getInt(int index);
    float getFloat(int index);
    char getChar(int index);
    float getLatitude(int field, int hemisphere);
    float getLongitude(int field, int hemisphere);
    /// UTC date (ddmmyy) and time (hhmmss[.sss]); the day of the week is
    /// left as it was. False when either is missing or malformed.
    bool getDateTime(platform::SystemTime& out, int dateField, int timeField);

    const char* start = nullptr;
    std::int32_t length = 0;
    std::int32_t type = -1;
    const char* checksumText = nullptr;
    int fieldCount = 0;
    Field fields[kMaxFields];
    std::int32_t error = 0;

private:
    float getCoordinate(int field, int hemisphere, int degreeDigits, char positive, char negative);
};

/// The receive buffer of the reader: bytes arrive at the end, sentences are
/// taken from the front.
class CPNMEABuffer {
public:
    static constexpr std::size_t kDefaultCapacity = 32768;

    explicit CPNMEABuffer(std::size_t capacity = kDefaultCapacity);

    /// Room for new bytes at the end, after moving what is still unread to
    /// the front. When the buffer is full of bytes that hold no complete
    /// sentence, they can never become one and are dropped.
    char* getFreeSpace(std::size_t& room);
    /// `count` bytes were written at getFreeSpace().
    void commit(std::size_t count);
    /// The next complete sentence, or false when none is held yet (a partial
    /// sentence waits for more bytes).
    bool nextSentence(SPNMEASentence& out);
    void clear() { used_ = consumed_ = 0; }
    /// Whether the held bytes contain a binary frame (A0 A2 ... B0 B3) of a
    /// receiver that does not speak NMEA.
    bool containsSirfFrame() const;

    std::size_t capacity() const { return capacity_; }
    std::size_t used() const { return used_; }
    std::size_t consumed() const { return consumed_; }

private:
    std::vector<char> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::size_t consumed_ = 0;
};

/// Writes one checked sentence into the GPS state: GGA, GSA, GSV and RMC;
/// every valid RMC also goes into the history in grid metres. `tick` is the
/// time of the sentence.
void applySentence(SPNMEASentence& sentence, CPGPSInfo& info, SPPositionHistory& history, std::uint32_t tick);

/// Applies every complete sentence held in the buffer; a sentence that fails
/// its checksum or the splitter sets the data-error flag and is skipped.
/// Gives the number of RMC sentences applied.
int parseSentences(CPNMEABuffer& buffer, CPGPSInfo& info, SPPositionHistory& history, std::uint32_t tick);

}  // namespace device
