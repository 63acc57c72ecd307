// A country of 16 x 16 copies of Liechtenstein, about 256 times its data:
// more than one data file holds, so the builder makes it as several map sets.
// Laid out on the demo device as the project's script lays it out, the
// device program's kernel attaches every set, a route runs from corner to
// corner across them, the last copy's Vaduz is found, and mapframe draws it
// and the seam between two sets. The tiling that scripts/bench keeps under
// the build folder is reused; the map is built once for all the tests.

#include "map_build_run.h"
#include "mapquery_run.h"

#include "support/child_process.h"
#include "support/test_data.h"
#include "support/tiled_country.h"

#include <osmium/io/any_input.hpp>

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using mapquerytest::mapquery;
using mapquerytest::number;
using mapquerytest::Outcome;

constexpr int kGrid = 16;
constexpr int kLastTile = kGrid * kGrid;
/// In the second row from the south, of the first set; no copy's number starts with its own.
constexpr int kFirstSetTile = 30;
using namespace testsupport;

class Country16 : public testsupport::TiledCountry<kGrid> {
protected:
    static void SetUpTestSuite() {
        const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!source) return;
        folder_ = new testsupport::TempFolder();
        // The device with the country's map is made once under the build folder and kept while the programs that
        // make it stay the same: ctest runs each test in a process of its own, and the build takes minutes.
        const fs::path kept = fs::path(WENDAR_BUILD_ROOT) / "country" / "16x16-tests";
        fs::create_directories(kept);
        const int lock = ::open((kept / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        demo_ = kept / "demo";
        const std::string stamp = stampOf({MAPBUILD_PROGRAM, OSMTILE_PROGRAM, *source,
                                           fs::path(WENDAR_SOURCE_ROOT) / "scripts" / "lib" / "demo-device.sh"});
        std::string madeBy;
        std::getline(std::ifstream(kept / "stamp"), madeBy);
        if (madeBy != stamp || !fs::is_directory(demo_)) {
            std::error_code ignored;
            fs::remove(kept / "stamp", ignored);
            fs::remove_all(demo_, ignored);
            failure_ = makeDevice(*source, kept);
            if (failure_.empty()) std::ofstream(kept / "stamp") << stamp << "\n";
        }
        if (failure_.empty()) failure_ = readTile(kept / "liechtenstein-16x16.osm.pbf");
        if (lock >= 0) ::close(lock);
    }
    /// The programs and files that make the device, by size and time of change.
    static std::string stampOf(const std::vector<fs::path>& files) {
        std::string stamp;
        for (const fs::path& file : files) {
            std::error_code error;
            const auto size = fs::file_size(file, error);
            const auto changed = fs::last_write_time(file, error).time_since_epoch().count();
            stamp += file.filename().string() + ":" + std::to_string(size) + ":" + std::to_string(changed) + " ";
        }
        return stamp;
    }
    /// Tiles the country beside the device (unless scripts/bench made the tiling already) and lays the device out
    /// with it as the project's script does; the failure, or empty.
    static std::string makeDevice(const fs::path& source, const fs::path& kept) {
        const fs::path tiled = kept / "liechtenstein-16x16.osm.pbf";
        const fs::path bench = fs::path(WENDAR_BUILD_ROOT) / "country" / "liechtenstein-16x16.osm.pbf";
        std::error_code ignored;
        fs::remove(tiled, ignored);
        if (fs::exists(bench)) {
            fs::create_symlink(fs::absolute(bench), tiled, ignored);
        } else {
            const Outcome tiling =
                mapbuildtest::run(std::string(OSMTILE_PROGRAM) + " " + testsupport::shellQuoted(source) + " " +
                                  testsupport::shellQuoted(tiled) + " --grid " + std::to_string(kGrid));
            if (tiling.status != 0) return "osmtile failed: " + tiling.output;
        }
        return layOutDevice(tiled, demo_, std::chrono::minutes(30));
    }
    static fs::path device() { return demo_ / "device"; }
    static fs::path maps() { return device() / "storage" / "Wendar" / "Maps"; }
    /// The slot folders that hold a set.
    static std::vector<std::string> sets() {
        std::vector<std::string> found;
        for (const char* set : {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D0"})
            if (fs::is_directory(maps() / set)) found.emplace_back(set);
        return found;
    }
    static QImage frame(std::pair<double, double> at, const char* scale, const char* tilt, const char* name) {
        const fs::path picture = *folder_ / name;
        const testsupport::ChildOutcome out = testsupport::runChild(
            {{MAPFRAME_PROGRAM, device().string(), picture.string(), "--lat", std::to_string(at.first), "--lon",
              std::to_string(at.second), "--scale", scale, "--tilt", tilt},
             {},
             {}},
            std::chrono::minutes(2));
        EXPECT_EQ(out.exitCode, 0) << out.output;
        return QImage(QString::fromStdString(picture.string()));
    }

    static inline fs::path demo_;
};

/// How many colours the rows [top, bottom) of a picture show, and the share of the commonest.
std::pair<std::size_t, double> colours(const QImage& picture, int top, int bottom) {
    std::map<QRgb, int> seen;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x) ++seen[picture.pixel(x, y)];
    int most = 0;
    for (const auto& [colour, n] : seen) most = std::max(most, n);
    return {seen.size(), static_cast<double>(most) / (picture.width() * (bottom - top))};
}

TEST_F(Country16, TheMapTakesSeveralSetsAndTheDeviceProgramAttachesThemAll) {
    const std::vector<std::string> setFolders = sets();
    ASSERT_GE(setFolders.size(), 2u) << "one data file cannot hold 256 copies of the country";
    EXPECT_FALSE(fs::exists(maps() / "liechtenstein-16x16.kvdf")) << "the sets stand in their setFolders alone";
    const Outcome info =
        mapbuildtest::run("WENDAR_DEVICE=" + testsupport::shellQuoted(device().string()) + " " + KERNELINFO_PROGRAM);
    ASSERT_EQ(info.status, 0) << info.output;
    for (const std::string& set : setFolders) {
        std::string lower = set;
        lower[0] = 'd';
        const std::string file = "\\Wendar\\Maps\\" + set + "\\liechtenstein-16x16-" + lower + ".kvdf";
        EXPECT_NE(info.output.find("data file:   " + file), std::string::npos) << file << "\n" << info.output;
    }
    EXPECT_NE(info.output.find("step: road graph"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("[W"), std::string::npos) << "no error box: " << info.output;
}

TEST_F(Country16, ARouteRunsFromCornerToCornerAcrossTheSets) {
    const auto from = inTile(1, kBalzersLat, kBalzersLon);
    const auto to = inTile(kLastTile, kRuggellLat, kRuggellLon);
    const Outcome out = mapquery(maps().string(), {"route", text(from), text(to), "--quickest"});
    ASSERT_EQ(out.status, 0) << out.output;
    const auto length = number(out.output, "length_m");
    ASSERT_TRUE(length) << out.output;
    // Straight across 16 copies diagonally is well over 300 km; a route through every copy would be far longer.
    const double height = 16 * tile_.height * 111.2, width = 16 * tile_.width * 111.2 * 0.68;
    const double straight = std::sqrt(height * height + width * width);
    EXPECT_GT(*length / 1000, straight * 0.9);
    EXPECT_LT(*length / 1000, straight * 3);
}

TEST_F(Country16, TheLastCopysVaduzIsFound) {
    const std::string town = "Vaduz " + std::to_string(kLastTile);
    const Outcome out = mapquery(maps().string(), {"search", town, "Städtle", "5"});
    ASSERT_EQ(out.status, 0) << out.output;
    const auto found = mapquerytest::results(out.output);
    ASSERT_FALSE(found.empty()) << out.output;
    for (const auto& r : found)
        EXPECT_TRUE(holds(kLastTile, r.at.lat, r.at.lon)) << r.text << " " << r.at.lat << "," << r.at.lon;
    // A copy of the first set, whose number begins no other copy's.
    const Outcome first =
        mapquery(maps().string(), {"search", "Vaduz " + std::to_string(kFirstSetTile), "Städtle", "5"});
    const auto inFirst = mapquerytest::results(first.output);
    ASSERT_FALSE(inFirst.empty()) << first.output;
    for (const auto& r : inFirst)
        EXPECT_TRUE(holds(kFirstSetTile, r.at.lat, r.at.lon)) << r.text << " " << r.at.lat << "," << r.at.lon;
}

TEST_F(Country16, MapframeDrawsTheLastCopysVaduzAndTheSeamBetweenTwoSets) {
    const QImage vaduz = frame(inTile(kLastTile, kVaduzLat, kVaduzLon), "5000", "60", "vaduz.png");
    ASSERT_EQ(vaduz.width(), 800);
    ASSERT_EQ(vaduz.height(), 480);
    const auto [many, commonest] = colours(vaduz, vaduz.height() / 2, vaduz.height());
    EXPECT_GT(many, 50u);
    EXPECT_LT(commonest, 0.9);
    // The sets are bands across the longer side, the copies of a band's edge rows far from it. Seen from above, at
    // a scale that reaches both copies, the edge between the first two sets runs through the middle of the frame,
    // and a road that joins the copies is drawn across it: a colour other than the ground's shows in rows well
    // above and well below the middle, away from the buttons at the sides and the position mark at the centre.
    const std::vector<std::string> setFolders = sets();
    ASSERT_GE(setFolders.size(), 2u);
    const int rowsPerSet = (kGrid + static_cast<int>(setFolders.size()) - 1) / static_cast<int>(setFolders.size());
    const std::pair<double, double> seam{tile_.south + rowsPerSet * tile_.height, kVaduzLon};
    const QImage across = frame(seam, "600000", "0", "seam.png");
    ASSERT_EQ(across.height(), 480);
    const auto coloursIn = [&](int top, int bottom) {
        std::map<QRgb, int> seen;
        for (int y = top; y < bottom; ++y)
            for (int x = 120; x < across.width() - 120; ++x) ++seen[across.pixel(x, y)];
        return seen;
    };
    const auto north = coloursIn(20, across.height() / 2 - 40), south = coloursIn(across.height() / 2 + 40, 460);
    const auto ground = std::max_element(north.begin(), north.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    int shared = 0;
    for (const auto& [colour, n] : north)
        if (colour != ground && n >= 20 && south.count(colour) && south.at(colour) >= 20) ++shared;
    EXPECT_GT(shared, 0) << "a road drawn across the edge between the sets";
}

}  // namespace
