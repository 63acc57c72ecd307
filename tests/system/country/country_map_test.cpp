// A country of 8 x 8 copies of Liechtenstein, tiled by osmtile from the real
// data and laid out on the demo device with the map the builder makes of it,
// as the project's script lays it out: routed from corner to corner over the
// generated roads between the copies, searched in one copy of Vaduz, and
// drawn there by mapframe; the device's store holds the map. Building it takes
// a few minutes, once for all.

#include "map_build_run.h"
#include "mapquery_run.h"

#include "support/child_process.h"
#include "support/test_data.h"
#include "support/tiled_country.h"

#include <osmium/io/any_input.hpp>

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <set>

namespace {

namespace fs = std::filesystem;
using mapquerytest::mapquery;
using mapquerytest::number;
using mapquerytest::Outcome;

/// About 64 times the country's data, more regions than one file numbers at the usual region size.
constexpr int kGrid = 8;
/// Tile 10 is the second of the second row from the south.
constexpr int kTile = 10;
using namespace testsupport;

class Country : public testsupport::TiledCountry<kGrid> {
protected:
    static void SetUpTestSuite() {
        const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!source) return;
        folder_ = new testsupport::TempFolder();
        const fs::path tiled = *folder_ / "country.osm.pbf";
        const Outcome tiling =
            mapbuildtest::run(std::string(OSMTILE_PROGRAM) + " " + testsupport::shellQuoted(*source) + " " +
                              testsupport::shellQuoted(tiled) + " --grid " + std::to_string(kGrid));
        if (tiling.status != 0) {
            failure_ = "osmtile failed: " + tiling.output;
            return;
        }
        failure_ = readTile(tiled);
        if (failure_.empty()) failure_ = layOutDevice(tiled, *folder_ / "demo", std::chrono::minutes(20));
    }
    static fs::path device() { return *folder_ / "demo" / "device"; }
    static std::string maps() { return (device() / "storage" / "Wendar" / "Maps").string(); }
};

double kilometresBetween(std::pair<double, double> a, std::pair<double, double> b) {
    constexpr double k = std::numbers::pi / 180;
    const double h =
        std::pow(std::sin((b.first - a.first) * k / 2), 2) +
        std::cos(a.first * k) * std::cos(b.first * k) * std::pow(std::sin((b.second - a.second) * k / 2), 2);
    return 2 * 6371.0088 * std::asin(std::sqrt(h));
}

TEST_F(Country, RoutesRunFromCornerToCornerAndAlongARowOverTheJoins) {
    // Balzers of the south-western copy to Ruggell of the north-eastern, and to Ruggell of the last copy of the
    // first row: no road links the copies but the generated ones. The country's highest roads are of a class
    // that the quickest route, far from both ends, would not take on a map with motorways.
    const auto from = inTile(1, kBalzersLat, kBalzersLon);
    const std::pair<std::pair<double, double>, const char*> routes[] = {
        {inTile(kGrid * kGrid, kRuggellLat, kRuggellLon), "--shortest"},
        {inTile(kGrid * kGrid, kRuggellLat, kRuggellLon), "--quickest"},
        {inTile(kGrid, kRuggellLat, kRuggellLon), "--quickest"},
    };
    double cornerToCorner[2] = {};  // seconds, shortest and quickest
    for (std::size_t i = 0; i < std::size(routes); ++i) {
        const auto& [to, type] = routes[i];
        const Outcome out = mapquery(maps(), {"route", text(from), text(to), type});
        ASSERT_EQ(out.status, 0) << type << " to " << text(to) << ": " << out.output;
        const auto length = number(out.output, "length_m");
        const auto time = number(out.output, "time_s");
        ASSERT_TRUE(length && time) << out.output;
        const double straight = kilometresBetween(from, to);
        EXPECT_GT(*length / 1000, straight) << type;
        EXPECT_LT(*length / 1000, straight * 3) << type << ": a detour through every copy";
        if (i < 2) cornerToCorner[i] = *time;
    }
    EXPECT_LT(cornerToCorner[1], cornerToCorner[0]) << "the quickest route takes less time than the shortest";
}

TEST_F(Country, AnAddressIsFoundInATilesCopyOfVaduz) {
    const std::string town = "Vaduz " + std::to_string(kTile);
    const Outcome out = mapquery(maps(), {"search", town, "Städtle", "5"});
    ASSERT_EQ(out.status, 0) << out.output;
    const auto found = mapquerytest::results(out.output);
    ASSERT_FALSE(found.empty()) << out.output;
    for (const auto& r : found)
        EXPECT_TRUE(holds(kTile, r.at.lat, r.at.lon)) << r.text << " " << r.at.lat << "," << r.at.lon;
    const Outcome other = mapquery(maps(), {"search", "Vaduz 1", "Städtle", "5"});
    const auto elsewhere = mapquerytest::results(other.output);
    ASSERT_FALSE(elsewhere.empty()) << other.output;
    EXPECT_TRUE(holds(1, elsewhere.front().at.lat, elsewhere.front().at.lon)) << "the first copy's own Vaduz";
}

TEST_F(Country, MapframeDrawsATilesCopyOfVaduz) {
    const auto at = inTile(kTile, kVaduzLat, kVaduzLon);
    const fs::path picture = *folder_ / "vaduz.png";
    const testsupport::ChildOutcome out = testsupport::runChild(
        {{MAPFRAME_PROGRAM, device().string(), picture.string(), "--lat", std::to_string(at.first), "--lon",
          std::to_string(at.second), "--scale", "5000", "--tilt", "60"},
         {},
         {}},
        std::chrono::minutes(2));
    ASSERT_EQ(out.exitCode, 0) << out.output;
    const QImage frame(QString::fromStdString(picture.string()));
    ASSERT_EQ(frame.width(), 800);
    ASSERT_EQ(frame.height(), 480);
    // Streets, buildings and names over the ground below the horizon: many colours, none of them covering all.
    std::map<QRgb, int> colours;
    for (int y = frame.height() / 2; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) ++colours[frame.pixel(x, y)];
    EXPECT_GT(colours.size(), 50u);
    int most = 0;
    for (const auto& [colour, n] : colours) most = std::max(most, n);
    EXPECT_LT(most, frame.width() * frame.height() / 2 * 9 / 10);
}

/// The value of a key of device.ini's [System] section, 0 when it is missing.
std::uint64_t systemValue(const fs::path& ini, const std::string& key) {
    std::ifstream in(ini);
    bool system = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') system = line == "[System]";
        if (system && line.rfind(key + "=", 0) == 0) return std::stoull(line.substr(key.size() + 1));
    }
    return 0;
}

std::uint64_t bytesBelow(const fs::path& folder) {
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

TEST_F(Country, TheDevicesStoreHoldsTheMapLaidIntoItWithRoomToSpare) {
    // The map lies in the program's folder, outside the storage card: a store smaller than it would leave the
    // device full, and the PC manager could not even link to it.
    const std::uint64_t store = systemValue(device() / "device.ini", "Store");
    const std::uint64_t used = bytesBelow(device() / "storage") - bytesBelow(device() / "storage" / "Storage Card");
    ASSERT_GT(bytesBelow(maps()), 72u << 20) << "a map larger than the store the device is first given";
    EXPECT_GT(store, used + (32u << 20)) << "room beside the map for the owner's points";
}

}  // namespace
