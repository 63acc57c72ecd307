#include "device/services/nmea_sentence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "device/services/gps_info.h"
#include "device/services/position_history.h"
#include "support/nmea_trace.h"
#include "support/test_data.h"

namespace {

using namespace device;

// Adds "*hh" and CR LF to a sentence body that starts with '$'.
std::string withChecksum(const std::string& body) { return testsupport::nmeaWithChecksum(body) + "\r\n"; }

struct Feed {
    CPNMEABuffer buffer;
    CPGPSInfo info;
    SPPositionHistory history;
    int rmc = 0;

    void push(const std::string& bytes, std::uint32_t tick = 1000) {
        size_t at = 0;
        while (at < bytes.size()) {
            size_t room = 0;
            char* into = buffer.getFreeSpace(room);
            const size_t n = std::min(room, bytes.size() - at);
            std::copy_n(bytes.data() + at, n, into);
            buffer.commit(n);
            at += n;
            rmc += parseSentences(buffer, info, history, tick);
        }
    }
};

TEST(NmeaSentence, SplitsFieldsAndChecksTheChecksum) {
    const std::string text = withChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    SPNMEASentence s(text.data(), text.size());
    ASSERT_EQ(s.fieldCount, 15);
    EXPECT_EQ(std::string(s.fields[0].start, s.fields[0].length), "$GPGGA");
    EXPECT_EQ(std::string(s.fields[2].start, s.fields[2].length), "4807.038");
    EXPECT_EQ(s.fields[14].length, 0);
    EXPECT_TRUE(s.checkChecksum());
    EXPECT_EQ(s.computeTypeId(), kNmeaGGA);

    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower.replace(0, lower.find('*'), text.substr(0, text.find('*')));
    SPNMEASentence lowerHex(lower.data(), lower.size());
    EXPECT_TRUE(lowerHex.checkChecksum()) << lower;

    std::string damaged = text;
    damaged[10] = '9';
    SPNMEASentence bad(damaged.data(), damaged.size());
    EXPECT_FALSE(bad.checkChecksum());

    struct Rejected {
        std::string text;
        const char* why;
    };
    const Rejected rejected[] = {
        {"$GPGGA*0", "shorter than 9 bytes"},
        {"GPGGA,1,2,3*00\r\n", "no dollar"},
        {"$GPGGA,1,2,3,4\r\n", "no checksum"},
        {"$GPGGA,1,2,3*4", "checksum cut short"},
        {withChecksum("$GPGSV" + std::string(31, ',')), "32 fields"},
    };
    for (const auto& r : rejected) {
        SPNMEASentence s2(r.text.data(), r.text.size());
        EXPECT_EQ(s2.fieldCount, 0) << r.why;
        EXPECT_FALSE(s2.checkChecksum()) << r.why;
    }
    const std::string most = withChecksum("$GPGSV" + std::string(30, ','));
    EXPECT_EQ(SPNMEASentence(most.data(), most.size()).fieldCount, 31);
}

TEST(NmeaSentence, ReadsNumbersCoordinatesAndTimes) {
    struct IntCase {
        const char* text;
        std::int32_t value, error;
    };
    for (const IntCase& c : {IntCase{"  42", 42, 0}, IntCase{"-17x", -17, 0}, IntCase{"", 0, 0},
                             IntCase{"999999", 999999, 0}, IntCase{"1234567", 0, kNmeaTooManyDigits}}) {
        std::int32_t error = 0;
        EXPECT_EQ(SPNMEASentence::parseInt(c.text, std::int32_t(std::strlen(c.text)), error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::int32_t error = 0;
    EXPECT_FLOAT_EQ(SPNMEASentence::parseFloat("07.038", 6, error), 7.038f);
    EXPECT_FLOAT_EQ(SPNMEASentence::parseFloat("-0.5", 4, error), -0.5f);
    EXPECT_FLOAT_EQ(SPNMEASentence::parseFloat("1234", 4, error), 1234.0f);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(SPNMEASentence::parseFloat("12345.6", 7, error), 0.0f);
    EXPECT_EQ(error, kNmeaTooManyDigits);

    const std::string text = withChecksum("$GPRMC,081836.5,A,4807.038,N,01131.000,W,1,2,130998,,,A");
    SPNMEASentence s(text.data(), text.size());
    EXPECT_NEAR(s.getLatitude(3, 4), 48.1173, 1e-5);
    EXPECT_NEAR(s.getLongitude(5, 6), -11.516667, 1e-5);
    EXPECT_EQ(s.error, 0);
    platform::SystemTime time;
    time.dayOfWeek = 6;
    ASSERT_TRUE(s.getDateTime(time, 9, 1));
    EXPECT_EQ(time, (platform::SystemTime{2098, 9, 6, 13, 8, 18, 36, 500}));  // years are of this century
    EXPECT_EQ(s.getLatitude(3, 6), 0.0f);
    EXPECT_EQ(s.error, kNmeaBadHemisphere);

    const std::string longMinutes = withChecksum("$GPGGA,1,4812345.6,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    SPNMEASentence five(longMinutes.data(), longMinutes.size());
    EXPECT_FLOAT_EQ(five.getLatitude(2, 3), 48.0f);
    EXPECT_EQ(five.error, kNmeaTooManyDigits);
    EXPECT_EQ(five.getChar(20), 0);
    EXPECT_EQ(five.error, kNmeaFieldMissing);
}

TEST(NmeaBuffer, FramesSentencesAcrossReadsAndAfterGarbage) {
    const std::string gga = withChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    Feed feed;
    feed.push("\x01\xff garbage " + gga.substr(0, 20), 5);
    EXPECT_EQ(feed.info.satellitesUsed, 0);
    EXPECT_EQ(feed.info.lastSentenceTick, 0u);
    feed.push(gga.substr(20), 6);
    EXPECT_EQ(feed.info.satellitesUsed, 8);
    EXPECT_NEAR(feed.info.latitude, 48.1173, 1e-5);
    EXPECT_NEAR(feed.info.altitude, 545.4, 1e-4);
    EXPECT_EQ(feed.info.lastSentenceTick, 6u);
    EXPECT_EQ(feed.info.dataError, 0);

    // One character changed: only the error flag moves.
    std::string damaged = gga;
    damaged[20] = '1';
    damaged.replace(damaged.find(",08,"), 4, ",09,");
    feed.push(damaged, 7);
    EXPECT_EQ(feed.info.dataError, 1);
    EXPECT_EQ(feed.info.satellitesUsed, 8);
    EXPECT_EQ(feed.info.lastSentenceTick, 6u);

    // A '$' ends a sentence that lost its line end.
    feed.info.dataError = 0;
    feed.push("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*3" +
              withChecksum("$GNGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1"));
    EXPECT_EQ(feed.info.dataError, 1);
    EXPECT_EQ(feed.info.fixMode, 3);
    EXPECT_FLOAT_EQ(feed.info.pdop, 2.5f);
    EXPECT_FLOAT_EQ(feed.info.hdop, 1.3f);
    EXPECT_FLOAT_EQ(feed.info.vdop, 2.1f);
    EXPECT_EQ(feed.info.fixPrns[1], 5);
}

TEST(NmeaBuffer, DropsAFullBufferWithoutSentenceAndSpotsBinaryFrames) {
    CPNMEABuffer buffer(64);
    size_t room = 0;
    char* into = buffer.getFreeSpace(room);
    ASSERT_EQ(room, 64u);
    const unsigned char frame[] = {0xA0, 0xA2, 0x00, 0x02, 0x84, 0x00, 0x00, 0x84, 0xB0, 0xB3};
    std::copy(std::begin(frame), std::end(frame), into);
    buffer.commit(sizeof frame);
    EXPECT_TRUE(buffer.containsSirfFrame());
    SPNMEASentence s;
    EXPECT_FALSE(buffer.nextSentence(s));
    EXPECT_EQ(buffer.used(), sizeof frame);  // kept for the binary check

    into = buffer.getFreeSpace(room);
    std::fill_n(into, room, 'x');
    into[0] = '$';
    buffer.commit(room);
    EXPECT_FALSE(buffer.nextSentence(s));  // the bytes before the '$' are taken
    into = buffer.getFreeSpace(room);
    std::fill_n(into, room, 'x');
    buffer.commit(room);
    EXPECT_FALSE(buffer.nextSentence(s));
    into = buffer.getFreeSpace(room);
    EXPECT_EQ(room, 64u) << "a full buffer that holds no sentence must make room again";
    EXPECT_FALSE(buffer.containsSirfFrame());
}

TEST(NmeaParse, RmcWithAnyTalkerAndVoidStatus) {
    Feed feed;
    feed.push(withChecksum("$GNRMC,123519.25,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), 100);
    EXPECT_TRUE(feed.info.isFixValid());
    EXPECT_EQ(feed.rmc, 1);
    EXPECT_NEAR(feed.info.speed, 22.4 * 1.852, 1e-4);
    EXPECT_FLOAT_EQ(feed.info.course, 84.4f);
    EXPECT_EQ(feed.info.utcTime, (platform::SystemTime{2094, 3, 4, 23, 12, 35, 19, 250}));
    EXPECT_EQ(feed.history.count, 3);
    EXPECT_EQ(feed.info.fixCount, 1.0f);

    feed.info.pdop = 3;
    feed.push(withChecksum("$GPRMC,123520,V,5000.000,N,01000.000,E,0,0,230394,,"), 200);
    EXPECT_EQ(feed.info.fixStatus, 'V');
    EXPECT_EQ(feed.info.pdop, 0.0f);
    EXPECT_NEAR(feed.info.latitude, 48.1173, 1e-5);
    EXPECT_EQ(feed.history.count, 3);
}

TEST(NmeaParse, SatellitesInViewChangeAtTheEndOfACycle) {
    Feed feed;
    feed.push(withChecksum("$GPGSA,A,3,07,,,,,,,,,,,,2.0,1.0,1.7"));
    feed.push(withChecksum("$GPGSV,3,1,09,07,80,100,40,08,10,200,30,33,5,5,5,01,45,90,"));
    feed.push(withChecksum("$GPGSV,3,2,09,02,01,02,03"));
    EXPECT_EQ(feed.info.inView[6].prn, 0) << "nothing committed before the last message";
    feed.push(withChecksum("$GPGSV,3,3,09,03,11,12,13"));
    EXPECT_EQ(feed.info.inView[6].prn, 7);
    EXPECT_EQ(feed.info.inView[6].snr, 40);
    EXPECT_EQ(feed.info.inView[6].used, 1);
    EXPECT_EQ(feed.info.inView[7].used, 0);
    EXPECT_EQ(feed.info.inView[0].azimuth, 90);
    EXPECT_EQ(feed.info.inView[0].snr, 0);
    EXPECT_EQ(feed.info.inView[2].prn, 3);

    // The next cycle lacks satellite 8: it leaves the table.
    feed.push(withChecksum("$GPGSV,1,1,01,07,81,101,41"));
    EXPECT_EQ(feed.info.inView[6].elevation, 81);
    EXPECT_EQ(feed.info.inView[7].prn, -1);
    EXPECT_EQ(feed.info.inView[0].prn, -1);
}

struct CsvFix {
    double latitude, longitude, speedMs, course;
    int year, month, day;
};

// Reading of the independent program: "No,Latitude,Longitude,Altitude,Speed,
// Course,...,Date,Time", speed in metres per second, keyed by the time text.
std::map<std::string, CsvFix> readCsv(const std::filesystem::path& path) {
    std::map<std::string, CsvFix> fixes;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, ',')) cells.push_back(cell);
        if (cells.size() < 13) continue;
        CsvFix fix{std::stod(cells[1]), std::stod(cells[2]), std::stod(cells[4]), std::stod(cells[5]), 0, 0, 0};
        std::sscanf(cells[11].c_str(), "%d/%d/%d", &fix.year, &fix.month, &fix.day);
        fixes[cells[12]] = fix;
    }
    return fixes;
}

std::string timeText(const platform::SystemTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    std::string s = text;
    if (t.milliseconds) {
        std::snprintf(text, sizeof text, ".%03d", t.milliseconds);
        s += text;
    }
    return s;
}

class NmeaCapture : public testing::TestWithParam<const char*> {};

TEST_P(NmeaCapture, FixesMatchAnIndependentReading) {
    const std::string name = GetParam();
    WENDAR_REQUIRE_REAL_DATA(capture, "nmea/" + name + ".nmea");
    WENDAR_REQUIRE_REAL_DATA(csv, "nmea/" + name + ".csv");
    auto expected = readCsv(csv);
    ASSERT_FALSE(expected.empty());

    std::ifstream in(capture, std::ios::binary);
    Feed feed;
    std::string line;
    size_t matched = 0;
    while (std::getline(in, line)) {
        const int before = feed.rmc;
        // The reading takes its position from the latest GGA, which some
        // receivers send after the RMC of the same fix: a fix's position may
        // match the one held before the RMC came.
        const double heldLatitude = feed.info.latitude, heldLongitude = feed.info.longitude;
        feed.push(line + "\n");
        if (feed.rmc == before || !feed.info.isFixValid()) continue;
        const auto found = expected.find(timeText(feed.info.utcTime));
        if (found == expected.end()) continue;
        const CsvFix& fix = found->second;
        SCOPED_TRACE(name + " " + found->first);
        const bool own = std::fabs(feed.info.latitude - fix.latitude) < 2e-5 &&
                         std::fabs(feed.info.longitude - fix.longitude) < 2e-5;
        const bool held =
            std::fabs(heldLatitude - fix.latitude) < 2e-5 && std::fabs(heldLongitude - fix.longitude) < 2e-5;
        EXPECT_TRUE(own || held) << feed.info.latitude << " " << feed.info.longitude << " read as " << fix.latitude
                                 << " " << fix.longitude;
        // Near standstill the reading rounds its speeds differently.
        EXPECT_NEAR(feed.info.speed / 3.6, fix.speedMs, std::max(0.025, fix.speedMs * 0.001));
        EXPECT_NEAR(feed.info.course, fix.course, 0.051);
        EXPECT_EQ(feed.info.utcTime.year, fix.year);
        EXPECT_EQ(feed.info.utcTime.month, fix.month);
        EXPECT_EQ(feed.info.utcTime.day, fix.day);
        expected.erase(found);
        ++matched;
    }
    EXPECT_TRUE(expected.empty()) << expected.size() << " fixes of the reading were never applied, first at "
                                  << (expected.empty() ? "" : expected.begin()->first);
    EXPECT_GT(matched, 0u);
}

INSTANTIATE_TEST_SUITE_P(Captures, NmeaCapture,
                         testing::Values("baltic", "long-run", "southern-hemisphere", "western-hemisphere"));

TEST(NmeaParse, DamagedCaptureAppliesOnlyItsSoundFix) {
    WENDAR_REQUIRE_REAL_DATA(capture, "nmea/cold-start-damaged.nmea");
    std::ifstream in(capture, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    Feed feed;
    feed.push(bytes);
    EXPECT_EQ(feed.info.dataError, 1);
    // One RMC of the capture is whole and valid: 00:03:45.03, 0.1 knots.
    EXPECT_EQ(feed.info.fixCount, 1.0f);
    EXPECT_EQ(feed.history.count, 3);
    EXPECT_EQ(feed.info.utcTime, (platform::SystemTime{2019, 4, 4, 7, 0, 3, 45, 30}));
    EXPECT_NEAR(feed.info.speed, 0.1852, 1e-5);
    EXPECT_EQ(feed.info.fixStatus, 'V');
}

}  // namespace
