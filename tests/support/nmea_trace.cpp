/*
 * Takes NMEA sentences apart into fields and puts them together again with a fresh checksum.
 * nmeaMovedOn() goes the whole way: it splits an RMC sentence, shifts its coordinates as degrees
 * and writes them back through nmeaSentence(). nmeaEpochs() groups a trace's lines into the lists
 * that nmeaCourse() reads.
 */
#include "support/nmea_trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testsupport {

namespace {

constexpr double kMetresPerDegree = 111320.0;

double radians(double degrees) { return degrees * std::acos(-1.0) / 180.0; }

/// Degrees as NMEA writes them: whole degrees (of `width` digits) followed by minutes.
std::string degreesField(double degrees, int width) {
    char text[32];
    const int whole = static_cast<int>(degrees);
    // 9.5 with width 3 becomes "00930.0000": the minutes are padded to two digits before the
    // point, so that nmeaDegrees() can split them off again.
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (degrees - whole) * 60.0);
    return text;
}

}  // namespace

// Empty fields are kept, so that a field's index stays its place in the sentence; field 0 is the
// sentence's name.
std::vector<std::string> nmeaFields(const std::string& sentence) {
    std::vector<std::string> fields;
    const std::string body = sentence.substr(1, sentence.find('*') - 1);
    for (std::size_t at = 0;;) {
        const std::size_t comma = body.find(',', at);
        fields.push_back(body.substr(at, comma - at));
        if (comma == std::string::npos) return fields;
        at = comma + 1;
    }
}

std::string nmeaWithChecksum(const std::string& sentence) {
    unsigned sum = 0;
    // The checksum is the XOR of the characters after the "$", so the sentence must not carry a
    // "*" yet.
    for (std::size_t i = 1; i < sentence.size(); ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return sentence + tail;
}

std::string nmeaSentence(const std::vector<std::string>& fields) {
    std::string sentence = "$";
    for (std::size_t i = 0; i < fields.size(); ++i) sentence += (i ? "," : "") + fields[i];
    return nmeaWithChecksum(sentence);
}

double nmeaDegrees(const std::string& field) {
    const double value = std::atof(field.c_str());
    // 4708.46 gives 47 whole degrees and 8.46 minutes, so 47.141.
    const double whole = std::floor(value / 100.0);
    return whole + (value - whole * 100.0) / 60.0;
}

std::string nmeaMovedOn(const std::string& rmc, double course, double metres) {
    std::vector<std::string> f = nmeaFields(rmc);
    const double lat = nmeaDegrees(f[3]), lon = nmeaDegrees(f[5]);
    const double north = std::cos(radians(course)) * metres / kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees, the same
    // metres span twice as many degrees.
    const double east = std::sin(radians(course)) * metres / (kMetresPerDegree * std::cos(radians(lat)));
    f[3] = degreesField(lat + north, 2);
    f[5] = degreesField(lon + east, 3);
    char text[16];
    std::snprintf(text, sizeof text, "%06.2f", course);
    f[8] = text;
    return nmeaSentence(f);
}

double nmeaCourse(const std::vector<std::string>& epoch) {
    for (const std::string& line : epoch)
        if (line.rfind("$GPRMC", 0) == 0) return std::atof(nmeaFields(line)[8].c_str());
    return -1.0;
}

std::vector<std::vector<std::string>> nmeaEpochs(const std::filesystem::path& trace) {
    std::vector<std::vector<std::string>> epochs(1);
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        epochs.back().push_back(line);
        if (line.rfind("$GPRMC", 0) == 0) epochs.emplace_back();
    }
    // The list opened after the last RMC sentence is dropped when nothing followed it; an
    // unreadable file gives no epochs at all.
    if (epochs.back().empty()) epochs.pop_back();
    return epochs;
}

}  // namespace testsupport
