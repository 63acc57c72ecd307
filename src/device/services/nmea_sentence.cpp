/*
 * Takes the byte stream of a receiver apart and puts its content into CPGPSInfo and the position
 * history. The reader fills CPNMEABuffer through getFreeSpace and commit; parseSentences then
 * draws complete sentences with nextSentence, drops those with a bad checksum and hands the rest
 * to applySentence. SPNMEASentence copies no text: its fields point into the buffer, so a sentence
 * must be used up before the next getFreeSpace moves the data. Number getters return 0 for what
 * they can't read, and several of them also leave a code in error.
 */
#include "device/services/nmea_sentence.h"

#include <algorithm>
#include <cstring>

#include "device/services/gps_info.h"
#include "device/services/position_history.h"

namespace device {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

SPNMEASentence::SPNMEASentence(const char* text, std::size_t length) { assign(text, length); }

// Keeps the pointer, so text must outlive this object. Everything left from the previous sentence
// is reset, which lets parseSentences reuse one object.
void SPNMEASentence::assign(const char* text, std::size_t size) {
    start = text;
    length = static_cast<std::int32_t>(size);
    type = -1;
    checksumText = nullptr;
    error = 0;
    splitFields();
}

// Cuts at the commas up to the '*'. fieldCount is set just when a '*' with two characters after it
// is found; in every other case it stays 0, and the getters then treat each field as missing.
// Field 0 is the type with its '$', so "$GPGSA,A,3*" and two digits give three fields.
int SPNMEASentence::splitFields() {
    fieldCount = 0;
    checksumText = nullptr;
    if (!start || length < 9 || start[0] != '$') return 0;
    int count = 1;
    fields[0] = {start, 0};
    const char* fieldStart = start;
    for (std::int32_t i = 1; i < length; ++i) {
        const char c = start[i];
        if (c == ',') {
            fields[count - 1].length = static_cast<std::int32_t>(start + i - fieldStart);
            if (count == kMaxFields - 1) return 0;  // more than 31 fields
            fieldStart = start + i + 1;
            fields[count++] = {fieldStart, 0};
        } else if (c == '*') {
            fields[count - 1].length = static_cast<std::int32_t>(start + i - fieldStart);
            if (i + 2 < length) {
                checksumText = start + i + 1;
                fieldCount = count;
                return count;
            }
            return 0;
        }
    }
    return 0;
}

bool SPNMEASentence::checkChecksum() const {
    if (fieldCount == 0 || !checksumText) return false;
    const int high = hexValue(checksumText[0]), low = hexValue(checksumText[1]);
    if (high < 0 || low < 0) return false;
    unsigned char sum = 0;
    // Covers the characters between '$' and '*', both excluded; checksumText points just behind
    // the '*'.
    for (const char* p = start + 1; p < checksumText - 1; ++p) sum ^= static_cast<unsigned char>(*p);
    return sum == static_cast<unsigned char>(high * 16 + low);
}

// Folds the three letters after '$' and the two-letter talker into one number, so GPS and other
// talkers share a type: "RMC" gives 0x52 ^ 0x4D ^ 0x43 = 0x5C. A type added to the switch in
// applySentence needs a value different from the others.
std::int32_t SPNMEASentence::computeTypeId() const {
    if (!start || length <= 5) return 0;
    return static_cast<unsigned char>(start[3]) ^ static_cast<unsigned char>(start[4]) ^
           static_cast<unsigned char>(start[5]);
}

namespace {

/// Skips the leading spaces and takes a minus sign; false when only spaces are left.
bool startNumber(const char* text, std::int32_t size, std::int32_t& i, bool& negative) {
    while (i < size && text[i] == ' ') ++i;
    // An empty or blank field thus reads as 0 without an error, as receivers leave unknown values
    // empty.
    if (i == size) return false;
    negative = text[i] == '-';
    if (negative) ++i;
    return true;
}

/// Adds the digits from `i` on to `value`; false, with kNmeaTooManyDigits, when a digit follows a value above
/// `limit`.
bool addDigits(const char* text, std::int32_t size, std::int32_t& i, std::int32_t limit, std::int32_t& value,
               std::int32_t& err) {
    for (; i < size && isDigit(text[i]); ++i) {
        // The limit is tested before the digit is added, so the result can have one digit more
        // than limit: 99999 lets 999999 through and refuses a seventh digit. Leading zeros do not
        // count.
        if (value > limit) {
            err = kNmeaTooManyDigits;
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int32_t SPNMEASentence::parseInt(const char* text, std::int32_t size, std::int32_t& err) {
    std::int32_t i = 0;
    bool negative = false;
    if (!startNumber(text, size, i, negative)) return 0;
    std::int32_t value = 0;
    if (!addDigits(text, size, i, 99999, value, err)) return 0;
    return negative ? -value : value;
}

float SPNMEASentence::parseFloat(const char* text, std::int32_t size, std::int32_t& err) {
    std::int32_t i = 0;
    bool negative = false;
    if (!startNumber(text, size, i, negative)) return 0;
    std::int32_t mantissa = 0;
    // Allows four digits before the point, which leaves room in the mantissa for the fraction.
    if (!addDigits(text, size, i, 999, mantissa, err)) return 0;
    float value = static_cast<float>(mantissa);
    if (i < size && text[i] == '.') {
        float scale = 1.0f;
        for (++i; i < size && isDigit(text[i]); ++i) {
            // Keeps the mantissa at nine digits, at most 999999999, which fits 32 bits. One more
            // digit makes the result 0 without setting err.
            if (mantissa > 99999999) return 0;
            mantissa = mantissa * 10 + (text[i] - '0');
            scale *= 10.0f;
        }
        // Dividing once at the end avoids adding up rounding errors: "12.5" is 125 / 10.
        value = static_cast<float>(mantissa) / scale;
    }
    return negative ? -value : value;
}

std::int32_t SPNMEASentence::getInt(int index) {
    if (index >= fieldCount) return 0;
    return parseInt(fields[index].start, fields[index].length, error);
}

float SPNMEASentence::getFloat(int index) {
    if (index >= fieldCount) return 0;
    return parseFloat(fields[index].start, fields[index].length, error);
}

// Unlike getInt and getFloat, reports a missing or empty field in error.
char SPNMEASentence::getChar(int index) {
    if (index < fieldCount && fields[index].length > 0) return fields[index].start[0];
    error = kNmeaFieldMissing;
    return 0;
}

float SPNMEASentence::getCoordinate(int field, int hemisphere, int degreeDigits, char positive, char negative) {
    if (field >= fieldCount) {
        error = kNmeaFieldMissing;
        return 0;
    }
    const Field& f = fields[field];
    // The degrees have a fixed width and the minutes follow directly: "4830.7404" with two digits
    // is 48 + 30.7404 / 60 = 48.51234. The minimum keeps a short field from being read past its
    // end.
    const std::int32_t digits = std::min(f.length, static_cast<std::int32_t>(degreeDigits));
    const std::int32_t degrees = parseInt(f.start, digits, error);
    const float minutes = parseFloat(f.start + digits, f.length - digits, error);
    const float value = minutes * (1.0f / 60.0f) + static_cast<float>(degrees);
    // Without a hemisphere letter the sign is unknown, so the value is given up.
    if (hemisphere >= fieldCount || fields[hemisphere].length == 0) {
        error = kNmeaFieldMissing;
        return 0;
    }
    const char letter = fields[hemisphere].start[0];
    if (letter == positive) return value;
    if (letter == negative) return -value;
    error = kNmeaBadHemisphere;
    return 0;
}

float SPNMEASentence::getLatitude(int field, int hemisphere) { return getCoordinate(field, hemisphere, 2, 'N', 'S'); }

float SPNMEASentence::getLongitude(int field, int hemisphere) { return getCoordinate(field, hemisphere, 3, 'E', 'W'); }

bool SPNMEASentence::getDateTime(platform::SystemTime& out, int dateField, int timeField) {
    if (dateField >= fieldCount || timeField >= fieldCount) {
        error = kNmeaFieldMissing;
        return false;
    }
    const Field& date = fields[dateField];
    // Two digits each for day, month and year are read at fixed places, so another length is
    // refused, without a code in error.
    if (date.length != 6) return false;
    auto two = [this](const char* p) { return static_cast<std::uint16_t>(parseInt(p, 2, error)); };
    out.day = two(date.start);
    out.month = two(date.start + 2);
    out.year = static_cast<std::uint16_t>(2000 + two(date.start + 4));
    const Field& time = fields[timeField];
    // The date part of out has already been written when this fails.
    if (time.length <= 5) return false;
    out.hour = two(time.start);
    out.minute = two(time.start + 2);
    out.second = two(time.start + 4);
    out.milliseconds = 0;
    if (time.length > 6 && time.start[6] == '.') {
        // The fraction of a second: ".5" is 500 ms, ".25" 250 ms.
        std::int32_t ms = 0, digits = 0;
        // Digits after the third are ignored, so ".1239" is 123 ms.
        for (std::int32_t i = 7; i < time.length && digits < 3 && isDigit(time.start[i]); ++i, ++digits)
            ms = ms * 10 + (time.start[i] - '0');
        for (; digits < 3; ++digits) ms *= 10;
        out.milliseconds = static_cast<std::uint16_t>(ms);
    }
    return true;
}

// The extra byte holds the zero that commit puts behind the data, even when the buffer is full.
CPNMEABuffer::CPNMEABuffer(std::size_t capacity) : data_(capacity + 1, 0), capacity_(capacity) {}

// Moves the unread rest to the front, so that an incomplete sentence can be continued by the next
// bytes. The caller writes at most room bytes to the result and then calls commit.
char* CPNMEABuffer::getFreeSpace(std::size_t& room) {
    if (consumed_ > 0) {
        std::memmove(data_.data(), data_.data() + consumed_, used_ - consumed_);
        used_ -= consumed_;
        consumed_ = 0;
    }
    // Dropping the content guarantees free space again; otherwise room would stay 0 and reading
    // would stall.
    if (used_ == capacity_) used_ = 0;  // a full buffer without a sentence end
    room = capacity_ - used_;
    return data_.data() + used_;
}

void CPNMEABuffer::commit(std::size_t count) {
    used_ = std::min(capacity_, used_ + count);
    data_[used_] = 0;
}

bool CPNMEABuffer::containsSirfFrame() const {
    // Compared as unsigned, because plain char may be signed and would then never equal 0xA0.
    const unsigned char* data = reinterpret_cast<const unsigned char*>(data_.data());
    for (std::size_t i = 0; i + 1 < used_; ++i) {
        // A0 A2 opens a SiRF binary frame and B0 B3 closes it. The search for the end runs over
        // all data behind the first opening pair, so one pass is enough.
        if (data[i] != 0xA0 || data[i + 1] != 0xA2) continue;
        for (std::size_t j = i; j + 1 < used_; ++j)
            if (data[j] == 0xB0 && data[j + 1] == 0xB3) return true;
        return false;
    }
    return false;
}

bool CPNMEABuffer::nextSentence(SPNMEASentence& out) {
    const char* data = data_.data();
    const void* dollar = std::memchr(data + consumed_, '$', used_ - consumed_);
    if (!dollar) return false;  // kept, so that binary frames can still be recognised
    const std::size_t begin = static_cast<const char*>(dollar) - data;
    for (std::size_t i = begin + 1; i < used_; ++i) {
        if (data[i] == '\n' || data[i] == '$') {
            // A newline belongs to the sentence it ends; a '$' starts the next one and is left for
            // the next call. A sentence cut off that way normally has no '*' and fails the
            // checksum test.
            const std::size_t end = data[i] == '\n' ? i + 1 : i;
            consumed_ = end;
            out.assign(data + begin, end - begin);
            return true;
        }
    }
    // Skips what precedes the '$' but keeps the unfinished sentence until more data arrives.
    consumed_ = begin;
    return false;
}

// Returns the number of RMC sentences with a good checksum, those with status 'V' included.
// dataError is set here but not reset.
int parseSentences(CPNMEABuffer& buffer, CPGPSInfo& info, SPPositionHistory& history, std::uint32_t tick) {
    int rmc = 0;
    SPNMEASentence sentence;
    while (buffer.nextSentence(sentence)) {
        if (!sentence.checkChecksum()) {
            info.dataError = 1;
            continue;
        }
        applySentence(sentence, info, history, tick);
        if (sentence.type == kNmeaRMC) ++rmc;
    }
    return rmc;
}

void applySentence(SPNMEASentence& s, CPGPSInfo& info, SPPositionHistory& history, std::uint32_t tick) {
    info.lastSentenceTick = tick;
    const std::int32_t n = s.fieldCount;
    switch (s.typeId()) {
    case kNmeaGGA:
        info.latitude = s.getLatitude(2, 3);
        info.longitude = s.getLongitude(4, 5);
        info.altitude = n >= 10 ? s.getFloat(9) : 0;
        info.fixQuality = n >= 7 ? s.getInt(6) : 0;
        info.satellitesUsed = n >= 8 ? s.getInt(7) : 0;
        break;
    case kNmeaGSA:
        info.fixMode = n >= 3 ? s.getInt(2) : 0;
        // Dilution values count for a 2D or 3D fix; in other modes they are cleared, so that old
        // ones do not linger.
        if (info.fixMode == 2 || info.fixMode == 3) {
            info.pdop = n >= 16 ? s.getFloat(15) : 0;
            info.hdop = n >= 17 ? s.getFloat(16) : 0;
            info.vdop = n >= 18 ? s.getFloat(17) : 0;
        } else {
            info.pdop = info.hdop = info.vdop = 0;
        }
        // Empty or absent slots read as 0.
        for (int i = 0; i < CPGPSInfo::kFixPrns; ++i) info.fixPrns[i] = s.getInt(3 + i);
        break;
    case kNmeaGSV: {
        const std::int32_t total = n >= 2 ? s.getInt(1) : 0;
        const std::int32_t number = n >= 3 ? s.getInt(2) : 0;
        // The satellite list is spread over several sentences and gathered in receiving; the first
        // one starts a new round by clearing the marks.
        if (number == 1)
            for (auto& sat : info.receiving) sat.received = 0;
        // Each satellite takes four fields from field 4 on: number, elevation, azimuth and signal.
        // Number 7 goes to slot 6, and numbers outside the table are skipped.
        for (int group = 4; group <= 16; group += 4) {
            if (group >= n) continue;
            const std::int32_t prn = s.getInt(group);
            if (prn < 1 || prn > CPGPSInfo::kSatellites) continue;
            info.receiving[prn - 1] = {prn, s.getInt(group + 1), s.getInt(group + 2), s.getInt(group + 3), 1, 0};
        }
        // The last sentence of the round publishes the list, so inView does not show a
        // half-received one. used comes from the numbers of the latest GSA.
        if (total == number) {
            for (int i = 0; i < CPGPSInfo::kSatellites; ++i) {
                SPGPSSatellite& view = info.inView[i];
                if (info.receiving[i].received) {
                    view = info.receiving[i];
                    view.used = std::find(info.fixPrns.begin(), info.fixPrns.end(), view.prn) != info.fixPrns.end();
                } else {
                    view.clear(-1);
                }
            }
        }
        break;
    }
    case kNmeaRMC: {
        info.fixStatus = s.getChar(2);
        // 'V' marks a fix that is not valid: time, position, speed and course keep their previous
        // values and the history gets no entry.
        if (info.fixStatus == 'V') {
            info.pdop = info.hdop = info.vdop = 0;
            break;
        }
        s.getDateTime(info.utcTime, 9, 1);
        info.latitude = s.getLatitude(3, 4);
        info.longitude = s.getLongitude(5, 6);
        // Knots to km/h: 54 becomes about 100.
        info.speed = s.getFloat(7) * 1.852f;
        info.course = s.getFloat(8);
        float x = 0, y = 0;
        // Gets no position as an argument, so latitude and longitude must be set before this call.
        info.geoToMap(x, y);
        history.addFix(x, y, tick);
        info.updateMapPosition();
        break;
    }
    default:
        break;
    }
}

}  // namespace device
