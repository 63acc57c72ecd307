#pragma once

// The real data's country copied N x N side by side by osmtile and laid out on the demo device with the map that
// the builder makes of it, as the project's script lays it out. A suite that derives from it makes the tiling
// and the device in its own SetUpTestSuite, through the steps here, and reads places of any copy. Its test
// program defines WENDAR_SOURCE_ROOT and WENDAR_BUILD_ROOT and links libosmium.

#include <gtest/gtest.h>
#include <osmium/io/any_input.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "support/child_process.h"
#include "support/test_data.h"

namespace testsupport {

/// Places of the country, in degrees.
inline constexpr double kVaduzLat = 47.1410, kVaduzLon = 9.5209;
inline constexpr double kBalzersLat = 47.0667, kBalzersLon = 9.5025;
inline constexpr double kRuggellLat = 47.2386, kRuggellLon = 9.5262;

template <int Grid>
class TiledCountry : public ::testing::Test {
protected:
    static constexpr int kGrid = Grid;

    /// One copy's place and size, in degrees.
    struct Box {
        double west = 0, south = 0, width = 0, height = 0;
    };

    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
        failure_.clear();
    }
    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        ASSERT_TRUE(failure_.empty()) << failure_;
    }

    /// One tile's size from the tiling's box; the failure, or empty.
    static std::string readTile(const std::filesystem::path& tiled) {
        if (!std::filesystem::exists(tiled)) return "the tiling " + tiled.string() + " is missing";
        osmium::io::Reader reader(tiled.string(), osmium::osm_entity_bits::nothing);
        const osmium::Box whole = reader.header().box();
        reader.close();
        tile_.west = whole.bottom_left().lon();
        tile_.south = whole.bottom_left().lat();
        tile_.width = (whole.top_right().lon() - tile_.west) / kGrid;
        tile_.height = (whole.top_right().lat() - tile_.south) / kGrid;
        return {};
    }
    /// Lays the demo device out in `demo` with the map of the tiling, as the project's script does; the failure,
    /// or empty.
    static std::string layOutDevice(const std::filesystem::path& tiled, const std::filesystem::path& demo,
                                    std::chrono::minutes limit) {
        ChildProgram script;
        script.argv = {"/usr/bin/env",
                       "-u",
                       "WENDAR_TEST_DATA",
                       "bash",
                       "-c",
                       "source \"$0/scripts/lib/common.sh\" && source \"$0/scripts/lib/demo-device.sh\" && "
                       "wendar_demo_device \"$1\"",
                       WENDAR_SOURCE_ROOT,
                       tiled.string()};
        script.environment = {{"WENDAR_DEMO", demo.string()}, {"WENDAR_BIN", WENDAR_BUILD_ROOT}};
        const ChildOutcome laid = runChild(script, limit);
        if (laid.exitCode != 0) return "the device with the country's map could not be laid out: " + laid.output;
        return {};
    }

    /// A place of the country in a tile (from 1, row by row from the south-west).
    static std::pair<double, double> inTile(int tile, double lat, double lon) {
        return {lat + (tile - 1) / kGrid * tile_.height, lon + (tile - 1) % kGrid * tile_.width};
    }
    static std::string text(std::pair<double, double> at) {
        return std::to_string(at.first) + "," + std::to_string(at.second);
    }
    static bool holds(int tile, double lat, double lon) {
        const auto [south, west] = inTile(tile, tile_.south, tile_.west);
        return lat >= south && lat <= south + tile_.height && lon >= west && lon <= west + tile_.width;
    }

    static inline TempFolder* folder_ = nullptr;
    static inline std::string failure_;
    static inline Box tile_;
};

}  // namespace testsupport
