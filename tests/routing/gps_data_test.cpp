// The GPS fix object fed with NMEA sentences: current and valid values, the
// satellites of GSV groups, and the fixes of real receivers against an
// independent reading of the same captures.

#include "gps_fixture.h"
#include "support/test_data.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using gpstest::GpsTest;
using gpstest::nmea;
using routing::CPGPSData;

constexpr const char* kGGA = "$GPGGA,123519,5230.5000,N,01900.0000,E,1,08,0.9,545.4,M,46.9,M,,";

// The rows pin which field wins. A km/h text with a speed in it is used as it stands, so row one
// gives 10.2; a km/h text of 0.000 falls back to the knots, 10 times 1.852f. The magnetic course
// stands in when the true one is empty, as in row four. Courses are wrapped: 360.0 becomes 0 and
// -10 becomes 350.
TEST_F(GpsTest, SpeedsAndCoursesFromTheValidTexts) {
    struct Case {
        const char* vtg;
        double kmh;
        double course;
    } cases[] = {
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A", 10.2, 54.7},
        {"$GPVTG,360.0,T,,M,10.0,N,0.000,K,A", 10 * static_cast<double>(1.852f), 0.0},
        {"$GPVTG,-10,T,,M,,N,,K,A", 0.0, 350.0},
        {"$GPVTG,,T,034.4,M,,N,12.5,K,D", 12.5, 34.4},
    };
    auto& fix = newFix();
    for (const auto& c : cases) {
        feed(nmea(kGGA));
        feed(nmea(c.vtg));
        EXPECT_DOUBLE_EQ(fix.getSpeedKmh(), c.kmh) << c.vtg;
        EXPECT_NEAR(fix.getCourse(), c.course, 1e-9) << c.vtg;
        // A standing receiver's course 0 does not swing the heading round.
        if (c.course > 0) {
            EXPECT_NEAR(fix.getHeading(true), c.course * 10, 1e-6) << c.vtg;
        }
    }
    // The factor is a float widened to double, which puts ten knots slightly below 18.52 km/h. A
    // double factor would give 18.52, outside the few last-place units that EXPECT_DOUBLE_EQ
    // tolerates in the speed check.
    EXPECT_DOUBLE_EQ(18.519999980926514, 10 * static_cast<double>(1.852f));
}

// NMEA packs degrees and minutes together: 5230.5 is 52 + 30.5/60 = 52.508333, and 01131.5 is 11 +
// 31.5/60 = 11.525. South and west make the decimal values negative, while the DMS getters return
// unsigned degrees.
TEST_F(GpsTest, LatitudeAndLongitudeInDegreesAndDms) {
    auto& fix = newFix();
    feed(nmea("$GPGGA,123519,5230.5000,S,01131.5000,W,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_NEAR(fix.getLatitude(true), -52.508333333, 1e-9);
    EXPECT_NEAR(fix.getLongitude(true), -11.525, 1e-9);
    int d = 0, m = 0;
    double s = 0;
    fix.getLatitudeDMS(&d, &m, &s, true);
    EXPECT_EQ(d, 52);
    EXPECT_EQ(m, 30);
    EXPECT_NEAR(s, 30.0, 1e-9);
    fix.getLongitudeDMS(&d, &m, &s, true);
    EXPECT_EQ(d, 11);
    EXPECT_EQ(m, 31);
    EXPECT_NEAR(s, 30.0, 1e-9);
    EXPECT_EQ(fix.getLatitudeHemisphere(true), 'S');
    EXPECT_EQ(fix.getAltitude(true), 545.4);
    EXPECT_EQ(fix.getSatellitesUsed(), 8);
}

TEST_F(GpsTest, OnlyValidFixesReachTheValidCopies) {
    auto& fix = newFix();
    feed(nmea(kGGA));
    ASSERT_EQ(fix.isUpdated(), 1);
    base::SPDPoint first;
    fix.getTrackedPosition(&first, true);
    EXPECT_NE(first.x, 0.0);

    // No fix: the current texts change, the valid ones stay.
    feed(nmea("$GPGGA,123520,5331.0000,N,01900.0000,E,0,00,,,M,,M,,"));
    char latitude[routing::kGpsTextSize];
    fix.getLatitudeText(latitude, false);
    EXPECT_STREQ(latitude, "5331.0000");
    fix.getLatitudeText(latitude, true);
    EXPECT_STREQ(latitude, "5230.5000");
    EXPECT_FALSE(fix.isFixValid(nullptr));
    base::SPDPoint valid;
    fix.getValidMapPosition(&valid);
    EXPECT_EQ(valid.x, 0.0);  // cleared by the failed validity check

    // A void RMC feeds the matcher nothing: the raw position stays that of the first fix.
    feed(nmea("$GPRMC,123521,V,5400.0000,N,01900.0000,E,20.0,90.0,230394,,,N"));
    // The sentence carries 20.0 knots, but its status V makes the data void, so the text is empty.
    fix.getSpeedKnotsText(latitude);
    EXPECT_STREQ(latitude, "");
    base::SPDPoint raw;
    fix.getTrackedPosition(&raw, true);
    EXPECT_EQ(raw.x, first.x);
    EXPECT_EQ(raw.y, first.y);

    // At exactly 0 degrees there is no position.
    feed(nmea("$GPGGA,123522,0000.0000,N,01900.0000,E,1,08,0.9,1.0,M,,M,,"));
    EXPECT_EQ(fix.isUpdated(), 0);
}

// The rows share one fix object, so they also show the newest sentence overruling the one before:
// the GLL row is valid right after a GGA of quality 6, and a GSA of mode 1 ends a run of valid
// rows. Reordering the rows changes what they prove.
TEST_F(GpsTest, ValidityFollowsTheLastSentenceKind) {
    struct Case {
        const char* sentence;
        bool valid;
        int statusCode;
    } cases[] = {
        {"$GPGGA,1,5230.5,N,01900.0,E,2,05,1.0,100,M,,M,,", true, 5},
        {"$GPGGA,1,5230.5,N,01900.0,E,6,05,1.0,100,M,,M,,", false, 6},
        {"$GPGLL,5230.5,N,01900.0,E,1,A,P", true, 5},
        {"$GPRMC,1,A,5230.5,N,01900.0,E,1.0,2.0,230394,,,A", true, 5},
        {"$GPGSA,A,3,01,02,03,,,,,,,,,,2.0,1.0,1.5", true, 4},
        {"$GPGSA,A,2,01,02,03,,,,,,,,,,2.0,1.0,1.5", true, 3},
        {"$GPGSA,A,1,,,,,,,,,,,,,,,", false, 6},
    };
    auto& fix = newFix();
    for (const auto& c : cases) {
        feed(nmea(c.sentence));
        int is3D = -1;
        EXPECT_EQ(fix.isFixValid(&is3D), c.valid) << c.sentence;
        EXPECT_EQ(fix.getStatusCode(), c.statusCode) << c.sentence;
    }
    fix.setReceiverState(3);
    EXPECT_EQ(fix.getStatusCode(), 2);
    EXPECT_FALSE(fix.isFixValid(nullptr));
    fix.setReceiverState(5);
    EXPECT_EQ(fix.getStatusCode(), 0);
}

// A slot's index is the satellite id minus one, so satellite 5 is in slot 4 and 30 in slot 29; an
// id of -1 marks an empty slot. Nine satellites take three messages, 4 + 4 + 1, and the getter
// shows none of them before the third. The GSA sentence names 5 and 9 as used, so 12 is listed
// with inUse 0.
TEST_F(GpsTest, SatellitesArePublishedWhenTheGroupIsComplete) {
    auto& fix = newFix();
    feed(nmea("$GPGSA,A,3,05,09,,,,,,,,,,,2.0,1.0,1.5"));
    feed(nmea("$GPGSV,3,1,09,05,40,083,46,09,13,120,33,12,64,200,40,15,05,300,20"));
    feed(nmea("$GPGSV,3,2,09,17,20,010,30,20,30,020,31,22,40,030,32,25,50,040,33"));
    routing::CPGPSSatelliteInfo satellites[routing::kGpsSatelliteCount];
    fix.getSatellites(satellites);
    EXPECT_EQ(satellites[4].id, -1);  // not published yet
    feed(nmea("$GPGSV,3,3,09,30,60,050,34"));
    fix.getSatellites(satellites);
    EXPECT_EQ(satellites[4].id, 5);
    EXPECT_EQ(satellites[4].snr, 46);
    EXPECT_EQ(satellites[4].inUse, 1);
    EXPECT_EQ(satellites[11].inUse, 0);
    EXPECT_EQ(satellites[29].elevation, 60);
    EXPECT_EQ(fix.getUsedSatelliteCount(), 2);

    // A group whose second message is lost reads the third but never completes.
    feed(nmea("$GPGSV,3,1,05,01,10,010,11,02,20,020,22,03,30,030,33,04,40,040,44"));
    feed(nmea("$GPGSV,3,3,05,07,50,050,45"));
    fix.getSatellites(satellites);
    // Satellite 1 came in the unfinished group, so its slot is empty, while slot 4 still holds
    // satellite 5 of the last complete group.
    EXPECT_EQ(satellites[0].id, -1);
    EXPECT_EQ(satellites[4].id, 5);

    // A one-message group of an id outside 1..32 publishes nothing; an empty total is ignored.
    feed(nmea("$GPGSV,1,1,01,40,10,010,11"));
    feed(nmea("$GPGSV,0,1,01,01,10,010,11"));
    fix.getSatellites(satellites);
    // The complete group without a usable id replaces the nine earlier satellites by an empty
    // table, and satellite 1 of the zero-total message does not get in.
    for (const auto& satellite : satellites) EXPECT_EQ(satellite.id, -1);
}

// The matcher receives the tag the fix held before the sentence, while the fix itself moves on to
// the new one. After tag 11 the matcher still has 0, and after tag 12 it has 11. An RMC also
// carries speed, so it sets the velocity time too.
TEST_F(GpsTest, MatcherReceivesTheTagsOfThePreviousSentences) {
    auto& fix = newFix();
    auto* fixImpl = dynamic_cast<routing::CPMemoryGPSDataImplementation*>(&fix);
    ASSERT_NE(fixImpl, nullptr);
    feed(nmea(kGGA), 11);
    EXPECT_EQ(fixImpl->getMatcher()->getPositionTag(), 0);
    EXPECT_EQ(fix.getPositionTime(), 11);
    feed(nmea("$GPRMC,123520,A,5230.5,N,01900.0,E,1.0,2.0,230394,,,A"), 12);
    EXPECT_EQ(fixImpl->getMatcher()->getPositionTag(), 11);
    EXPECT_EQ(fix.getPositionTime(), 12);
    EXPECT_EQ(fix.getVelocityTime(), 12);
}

// reset(true) leaves the active switch on, reset(false) turns it off. The speed samples outlive
// both, averaging (10 + 20) / 2 = 15, until resetStatistics() clears them; the trip distance of
// 500 survives even that.
TEST_F(GpsTest, ResetKeepsTimeDateStatisticsAndSwitches) {
    auto& fix = newFix();
    feed(nmea("$GPRMC,123520,A,5230.5,N,01900.0,E,1.0,2.0,230394,,,A"));
    fix.addSpeedSample(10);
    fix.addSpeedSample(20);
    fix.addTripDistance(500);
    fix.setShowSpeed(1);
    fix.setActive(1);
    fix.reset(true);
    EXPECT_EQ(fix.isActive(), 1);
    EXPECT_EQ(text(&CPGPSData::getDateText), "230394");
    EXPECT_EQ(text(&CPGPSData::getTimeText), "");
    EXPECT_EQ(text(&CPGPSData::getValidTimeText), "123520");
    fix.reset(false);
    EXPECT_EQ(fix.isActive(), 0);
    EXPECT_EQ(fix.getAverageSpeed(), 15.0);
    EXPECT_EQ(fix.getShowSpeed(), 1);
    EXPECT_EQ(fix.getStatus(), 'V');
    EXPECT_EQ(fix.getFixType(), 1);
    char latitude[routing::kGpsTextSize];
    fix.getLatitudeText(latitude, true);
    EXPECT_STREQ(latitude, "");
    fix.resetStatistics();
    EXPECT_EQ(fix.getAverageSpeed(), 0.0);
    EXPECT_EQ(fix.getTripDistance(), 500.0);
    EXPECT_EQ(fix.getDistanceToDestination(), -1.0);
}

TEST_F(GpsTest, SharedFixIsMadeOnceThroughTheDataSetManager) {
    base::CPSmartPtr<data::CPObject> a, b;
    ASSERT_EQ(routing::getGPSData(&a), base::S_OK);
    ASSERT_EQ(routing::getGPSData(&b), base::S_OK);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->getFeatureCode(), routing::kFeatureCodeGPSData);
    void* spatial = nullptr;
    EXPECT_EQ(a->queryInterface(data::kClassSpatialObject, &spatial), base::S_OK);
    EXPECT_EQ(a->queryInterface(data::kClassPoint, &spatial), base::E_FAIL);
    EXPECT_TRUE(a->getClass()->isKindOf(&data::CPPoint::CPPointClass::instance()));
}

// Plain TEST is needed because the fixture's SetUp would register the GPS classes, and this checks
// the failure without them. A shared fix left by an earlier test must be released first, or it
// could be handed out again.
TEST(GpsData, SharedFixFailsWithoutTheClass) {
    routing::releaseGPSData();
    base::CPSmartPtr<data::CPObject> fix;
    EXPECT_EQ(routing::getGPSData(&fix), base::E_FAIL);
    EXPECT_FALSE(fix);
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
}

// ---------------------------------------------------------------- real receivers

/// Milliseconds of the day of an "hh:mm:ss(.sss)" or "hhmmss(.sss)" text.
long long dayMs(std::string text) {
    // Without colons both forms read alike: 01:02:03.5 becomes 010203.5, that is 3720 seconds plus
    // 3.5, or 3723500 ms.
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    // An empty or too short time field gives -1 here, before substr or stoi could throw on it.
    if (text.size() < 6) return -1;
    const double seconds = std::stod(text.substr(4));
    return (std::stoi(text.substr(0, 2)) * 3600LL + std::stoi(text.substr(2, 2)) * 60LL) * 1000 +
           std::llround(seconds * 1000);
}

struct Reading {
    double latitude, longitude;
};

// Cells 1 and 2 are the position and cell 12 the time. A repeated time keeps its last row, and a
// file that cannot be opened yields an empty map, which the caller refuses.
std::map<long long, Reading> readCsv(const std::filesystem::path& path) {
    std::map<long long, Reading> readings;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        if (cells.size() < 13 || cells[1].empty()) continue;
        readings[dayMs(cells[12])] = {std::stod(cells[1]), std::stod(cells[2])};
    }
    return readings;
}

TEST_F(GpsTest, RealCapturesGiveTheIndependentReadingsFixes) {
    WENDAR_REQUIRE_REAL_DATA(folder, "nmea");
    for (const char* name : {"baltic", "long-run", "southern-hemisphere", "western-hemisphere"}) {
        const auto readings = readCsv(folder / (std::string(name) + ".csv"));
        ASSERT_FALSE(readings.empty()) << name;
        auto& fix = newFix();
        std::multimap<long long, Reading> fixes;  // ours, by sentence time
        std::ifstream in(folder / (std::string(name) + ".nmea"));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            message.assign(line, 0);
            if (!message.isChecksumValid()) continue;
            // All sentence types are parsed, since GSA and others also steer validity; the filter
            // below picks what is recorded.
            fix.parseSentence(message);
            // Every position sentence of a valid fix, stamped with its own time field.
            const int type = message.getType();
            if (!fix.isFixValid(nullptr) || !(type == routing::kNmeaRMC || type == routing::kNmeaGGA)) continue;
            fixes.insert({dayMs(message.getText(1)), {fix.getLatitude(true), fix.getLongitude(true)}});
        }
        // This must stop the test, because the loop below dereferences begin() and rbegin().
        ASSERT_GT(fixes.size(), 5u) << name;
        // The other program leaves fixes out and stamps a cycle's fix with a
        // time of the cycle around it: each of its readings must be one of our
        // fixes within a second.
        int compared = 0;
        for (const auto& [t, reading] : readings) {
            if (t < fixes.begin()->first || t > fixes.rbegin()->first) continue;
            bool matched = false;
            // The window includes both ends, t - 1000 and t + 1000 ms. RMC and GGA sentences can
            // share a time, so several fixes may be tried; one that agrees in both coordinates is
            // enough.
            for (auto at = fixes.lower_bound(t - 1000); at != fixes.upper_bound(t + 1000); ++at)
                matched |= std::fabs(at->second.latitude - reading.latitude) < 2e-6 &&
                           std::fabs(at->second.longitude - reading.longitude) < 2e-6;
            EXPECT_TRUE(matched) << name << " " << t << " " << reading.latitude << " " << reading.longitude;
            ++compared;
        }
        // Without this count the test would pass when the two files share no time span.
        EXPECT_GT(compared, 5) << name;
    }
}

// Unlike the capture test above, lines keep any carriage return and are parsed without looking at
// the checksum, so damaged bytes reach the parser unchanged. The sum of isUpdated() counts the
// sentences that brought a position, and some must survive the damage.
TEST_F(GpsTest, DamagedCaptureIsReadWithoutHarm) {
    WENDAR_REQUIRE_REAL_DATA(file, "nmea/cold-start-damaged.nmea");
    auto& fix = newFix();
    std::ifstream in(file, std::ios::binary);
    int fixes = 0;
    for (std::string line; std::getline(in, line);) {
        message.assign(line, 0);
        fix.parseSentence(message);  // bad checksums too: the fix must survive any text
        fixes += fix.isUpdated();
    }
    EXPECT_GT(fixes, 0);
}

}  // namespace
