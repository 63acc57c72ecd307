// The map viewer replaying a receiver's NMEA file without a display: the marker in the frame it draws stands where
// the file's last fix puts it, pulled onto a route that passes near, whatever damage the file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include "support/nmea_trace.h"
#include "support/test_data.h"
#include "viewer_run.h"

using namespace viewertest;

namespace {

/// The last row of an independent reading of a capture: latitude and longitude in degrees.
std::pair<double, double> lastFixOf(const fs::path& csv) {
    std::ifstream in(csv);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    double lat = 0, lon = 0;
    int number = 0;
    std::sscanf(last.c_str(), "%d,%lf,%lf", &number, &lat, &lon);
    return {lat, lon};
}

/// The position the viewer printed for the fix: the raw one and the one the marker stands at.
struct SPPrintedFix {
    double lat = 0, lon = 0;
    double rawX = 0, rawY = 0, shownX = 0, shownY = 0;
};
std::optional<SPPrintedFix> printedFix(const std::string& output) {
    std::smatch m;
    const std::regex line("last fix (-?[0-9.]+),(-?[0-9.]+), at (-?[0-9]+),(-?[0-9]+), shown at (-?[0-9]+),(-?[0-9]+)");
    if (!std::regex_search(output, m, line)) return std::nullopt;
    return SPPrintedFix{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                        std::stod(m[4]), std::stod(m[5]), std::stod(m[6])};
}

/// One epoch of a receiver at a place, moving east at 30 km/h.
std::string fixAt(double lat, double lon, const std::string& time = "120000.00") {
    char latText[16], lonText[16];
    std::snprintf(latText, sizeof latText, "%02d%07.4f", static_cast<int>(lat), (lat - static_cast<int>(lat)) * 60);
    std::snprintf(lonText, sizeof lonText, "%03d%07.4f", static_cast<int>(lon), (lon - static_cast<int>(lon)) * 60);
    return testsupport::nmeaSentence(
               {"GPGGA", time, latText, "N", lonText, "E", "1", "08", "0.9", "100.0", "M", "", "M", "", ""}) +
           "\r\n" +
           testsupport::nmeaSentence(
               {"GPRMC", time, "A", latText, "N", lonText, "E", "16.2", "90.0", "010324", "", "", "A"}) +
           "\r\n";
}

}  // namespace

// Each receiver's capture, replayed whole, leaves the marker where an independent reading of the capture puts its
// last fix: in both hemispheres of each axis, moving and standing.
TEST_F(Liechtenstein, TheMarkerOfAReplayedCaptureStandsAtItsLastFix) {
    for (const char* capture : {"baltic", "western-hemisphere", "southern-hemisphere", "long-run"}) {
        SCOPED_TRACE(capture);
        const auto nmea = testsupport::realDataFile(std::string("nmea/") + capture + ".nmea");
        const auto csv = testsupport::realDataFile(std::string("nmea/") + capture + ".csv");
        ASSERT_TRUE(nmea && csv);
        const auto [lat, lon] = lastFixOf(*csv);
        // The reading of one capture lags its sentences by an epoch, some 6 m.
        const Outcome replayed =
            viewCountry("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted(nmea->string()));
        ASSERT_EQ(replayed.status, 0) << replayed.output;
        const auto fix = printedFix(replayed.output);
        ASSERT_TRUE(fix) << replayed.output;
        EXPECT_NEAR(fix->lat, lat, 1e-4);
        EXPECT_NEAR(fix->lon, lon, 1e-4);

        // A frame centred on the reading's last fix, with the capture and without it: the marker is the difference.
        const auto at = unitsOf(maps(), lat, lon);
        ASSERT_TRUE(at);
        const std::string frame = " --width 400 --height 300 --scale 5000 --center " + std::to_string(at->first) + "," +
                                  std::to_string(at->second);
        const fs::path bare = folder / "bare.png";
        ASSERT_EQ(viewCountry("--png " + shellQuoted(bare.string()) + frame).status, 0);
        ASSERT_EQ(viewCountry("--png " + shellQuoted(png().string()) + frame + " --nmea " + shellQuoted(nmea->string()))
                      .status,
                  0);
        Picture with, without;
        ASSERT_TRUE(decodePng(png(), with));
        ASSERT_TRUE(decodePng(bare, without));
        const Difference marker = differenceOf(with, without);
        EXPECT_GT(marker.count, 100);
        // 6 m are 4.5 pixels at 1:5000.
        EXPECT_NEAR(marker.x, with.width / 2, 6);
        EXPECT_NEAR(marker.y, with.height / 2, 6);
    }
    // A capture with cut and garbled lines is read past them; it ends with a receiver that has lost its fix
    // (position 0, 0), so the viewer has no position to show.
    const auto damaged = testsupport::realDataFile("nmea/cold-start-damaged.nmea");
    ASSERT_TRUE(damaged);
    const Outcome cold =
        viewCountry("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted(damaged->string()));
    ASSERT_EQ(cold.status, 0) << cold.output;
    EXPECT_TRUE(std::regex_search(cold.output, std::regex("GPS: [1-9][0-9]* sentences, no position"))) << cold.output;
}

// A capture recorded far from the map leaves a picture without map, and the viewer says where the map lies; one
// recorded in the town says nothing of the kind.
TEST_F(SampleTown, ACaptureRecordedOffTheMapIsToldApart) {
    const fs::path far = folder / "far.nmea", near = folder / "near.nmea";
    std::ofstream(far) << fixAt(55.7803, 23.5783);
    std::ofstream(near) << fixAt(52.1352, 19.1970);
    const Outcome off = view("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted(far.string()));
    ASSERT_EQ(off.status, 0) << off.output;
    EXPECT_TRUE(fs::exists(png()));
    const std::smatch m = [&] {
        std::smatch found;
        std::regex_search(off.output, found,
                          std::regex("mapviewer: the picture shows none of the map data, which lies between latitudes "
                                     "([0-9.]+) and ([0-9.]+) and longitudes ([0-9.]+) and ([0-9.]+); the "
                                     "receiver's positions lie outside it"));
        return found;
    }();
    ASSERT_EQ(m.size(), 5u) << off.output;
    EXPECT_LT(std::stod(m[1]), 52.1352);
    EXPECT_GT(std::stod(m[2]), 52.1352);
    EXPECT_LT(std::stod(m[3]), 19.1970);
    EXPECT_GT(std::stod(m[4]), 19.1970);
    const Outcome on = view("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted(near.string()));
    ASSERT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output.find("shows none of the map data"), std::string::npos) << on.output;
}

// A fix 20 m north of the main street stands there on its own; with a route along the street the marker is
// pulled onto the route, and across it nothing moves.
TEST_F(SampleTown, TheMarkerIsPulledOntoTheRouteItIsNear) {
    const fs::path trace = folder / "beside.nmea";
    std::ofstream(trace) << fixAt(52.1352, 19.1970);
    const std::string stops = std::string(" --route ") + kWestOnMainStreet + " " + kEastOnMainStreet;
    const Outcome free =
        view("--png " + shellQuoted(png().string()) + " --scale 5000 --nmea " + shellQuoted(trace.string()));
    ASSERT_EQ(free.status, 0) << free.output;
    const auto raw = printedFix(free.output);
    ASSERT_TRUE(raw) << free.output;
    EXPECT_EQ(raw->rawX, raw->shownX);
    EXPECT_EQ(raw->rawY, raw->shownY);

    // One frame about the raw fix: the street alone, the fix alone and the fix with the route.
    const std::string frame = " --width 400 --height 300 --scale 5000 --center " + std::to_string(int(raw->rawX)) +
                              "," + std::to_string(int(raw->rawY));
    const auto draw = [&](const std::string& name, const std::string& arguments) {
        Picture p;
        const Outcome drawn = view("--png " + shellQuoted((folder / name).string()) + frame + arguments);
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        EXPECT_TRUE(decodePng(folder / name, p));
        return std::pair(p, drawn.output);
    };
    const auto [street, streetOutput] = draw("street.png", "");
    const auto [alone, aloneOutput] = draw("alone.png", " --nmea " + shellQuoted(trace.string()));
    const auto [routed, routedOutput] = draw("routed.png", stops);
    const auto [pulled, pulledOutput] = draw("pulled.png", stops + " --nmea " + shellQuoted(trace.string()));
    const auto [span, row] = widestRow(street, styleColour("primary"));
    ASSERT_GT(span, 0);

    const Difference own = differenceOf(alone, street);
    EXPECT_NEAR(own.x, alone.width / 2, 3);
    EXPECT_NEAR(own.y, alone.height / 2, 3);
    // 20 m north are 15 pixels at 1:5000.
    EXPECT_NEAR(row - own.y, 15, 4);

    const auto matched = printedFix(pulledOutput);
    ASSERT_TRUE(matched) << pulledOutput;
    EXPECT_NEAR(matched->shownX, raw->rawX, 2);
    EXPECT_LT(matched->shownY, raw->rawY);
    const Difference onRoute = differenceOf(pulled, routed);
    EXPECT_NEAR(onRoute.x, alone.width / 2, 3);
    EXPECT_NEAR(onRoute.y, row, 3);
}

// Noise, a cut sentence, sentences whose checksum is wrong and fixes that come back in time: no crash, a picture,
// and the fix that the file gives last.
TEST_F(SampleTown, ABadNmeaFileGivesAPictureAndTheFixItEndsWith) {
    const fs::path noise = folder / "noise.nmea";
    {
        std::ofstream out(noise, std::ios::binary);
        std::string bytes;
        for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
        out << bytes
            << "$GPGGA,1200\r\n$GPRMC,120000.00,A,5208.1120,N,01911.8200,E,16.2,90.0,010324,,,A*00\r\n$$,,,*\n";
    }
    const Outcome noisy = view("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted(noise.string()));
    ASSERT_EQ(noisy.status, 0) << noisy.output;
    EXPECT_NE(noisy.output.find("GPS: 0 sentences, no position"), std::string::npos) << noisy.output;
    EXPECT_TRUE(fs::exists(png()));

    // The later fix in the file is the earlier one in time; the file's order holds.
    const fs::path backwards = folder / "backwards.nmea";
    std::ofstream(backwards) << fixAt(52.1360, 19.2000, "120010.00") << fixAt(52.1352, 19.1970, "120000.00");
    const Outcome replayed =
        view("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted(backwards.string()));
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    const auto fix = printedFix(replayed.output);
    ASSERT_TRUE(fix) << replayed.output;
    EXPECT_NEAR(fix->lat, 52.1352, 1e-6);
    EXPECT_NEAR(fix->lon, 19.1970, 1e-6);

    const Outcome missing =
        view("--png " + shellQuoted(png().string()) + " --nmea " + shellQuoted((folder / "none").string()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the NMEA file"), std::string::npos) << missing.output;
}
