// Liechtenstein's road graph with bits of its first bytes flipped (WENDAR_TEST_DATA), laid in place of the graph
// of the demo device's freshly built Liechtenstein, under a route from Balzers to Ruggell: the 3D map frame and the
// query tool both say at once that the navigation files are damaged, where the route once ran without end. The
// same route over the whole graph is calculated, so the error is the damage's.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/demo_device.h"
#include "support/test_data.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kBalzers = "47.0667,9.5025";
constexpr const char* kRuggell = "47.2386,9.5262";
/// The system's words for damaged graph files, in the JSON of the query tool and as the map frame prints them.
constexpr const char* kDamagedJson = "Uszkodzone pliki nawigacyjne.\\nCPRoadGraph::m_bGraphsCheckFailed";
constexpr const char* kDamagedText = "Uszkodzone pliki nawigacyjne.\nCPRoadGraph::m_bGraphsCheckFailed";

class DamagedGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto damaged = testsupport::realDataFile("damaged/liechtenstein-route-hang.kvg");
        if (!damaged || !testsupport::realDataFile("liechtenstein.osm.pbf")) {
            message_ = "WENDAR_TEST_DATA is not set or lacks the Liechtenstein data";
            return;
        }
        folder_ = new testsupport::TempFolder();
        const fs::path whole = testsupport::layOutDemoDevice(folder_->path() / "whole", WENDAR_SOURCE_ROOT,
                                                             WENDAR_BUILD_ROOT, message_, true);
        if (whole.empty()) return;
        const fs::path broken = folder_->path() / "damaged" / "device";
        fs::create_directories(broken.parent_path());
        fs::copy(whole, broken, fs::copy_options::recursive);
        const fs::path graph = mapsOf(broken) / "liechtenstein.kvg";
        fs::remove(graph);
        fs::copy_file(*damaged, graph);
        fs::permissions(graph, fs::perms::owner_write, fs::perm_options::add);
        whole_ = whole;
        damaged_ = broken;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (damaged_.empty()) GTEST_SKIP() << message_;
    }

    static fs::path mapsOf(const fs::path& device) { return device / "storage" / "Wendar" / "Maps"; }

    static testsupport::ChildOutcome mapframeRoute(const fs::path& device) {
        const fs::path png = device.parent_path() / "frame.png";
        return testsupport::runChild({{MAPFRAME_PROGRAM, device.string(), png.string(), "--route", kBalzers, kRuggell},
                                      {{"QT_QPA_PLATFORM", "offscreen"}},
                                      {}},
                                     30min);
    }
    static testsupport::ChildOutcome mapqueryRoute(const fs::path& device) {
        return testsupport::runChild({{MAPQUERY_PROGRAM, mapsOf(device).string(), "route", kBalzers, kRuggell}, {}, {}},
                                     30min);
    }

    static inline std::string message_;
    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline fs::path whole_;
    static inline fs::path damaged_;
};

TEST_F(DamagedGraph, TheMapFrameSaysTheNavigationFilesAreDamaged) {
    const testsupport::ChildOutcome whole = mapframeRoute(whole_);
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    EXPECT_NE(whole.output.find("Route of "), std::string::npos) << whole.output;

    const testsupport::ChildOutcome damaged = mapframeRoute(damaged_);
    ASSERT_FALSE(damaged.timedOut);
    EXPECT_EQ(damaged.exitCode, 1) << damaged.output;
    EXPECT_NE(damaged.output.find(std::string("mapframe: ") + kDamagedText), std::string::npos) << damaged.output;
}

TEST_F(DamagedGraph, TheQueryToolSaysTheNavigationFilesAreDamaged) {
    const testsupport::ChildOutcome whole = mapqueryRoute(whole_);
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    EXPECT_NE(whole.output.find("\"length_m\""), std::string::npos) << whole.output;

    const testsupport::ChildOutcome damaged = mapqueryRoute(damaged_);
    ASSERT_FALSE(damaged.timedOut);
    EXPECT_EQ(damaged.exitCode, 1) << damaged.output;
    EXPECT_NE(damaged.output.find(std::string("{\"error\": \"") + kDamagedJson + "\"}"), std::string::npos)
        << damaged.output;
}

}  // namespace
