#pragma once

// The real data's country, built by the map builder once for a suite, in a temporary folder that lasts as long
// as the suite. A test program that uses it names the builder with MAPBUILD_PROGRAM. Without the data the
// suite's tests skip, saying so; a build that failed fails each of them with the builder's report.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/sample_town.h"
#include "support/shell_command.h"
#include "support/test_data.h"

namespace testsupport {

class BuiltCountry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildCountry("maps"); }
    static void TearDownTestSuite() {
        built_.reset();
        folder_.reset();
        source_.clear();
    }
    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        ASSERT_EQ(built_->status, 0) << built_->output;
    }

    /// Builds the country into `relative` inside the suite's folder; false without the data or when the build
    /// failed (which SetUp then reports).
    static bool buildCountry(const std::filesystem::path& relative) {
        const auto source = realDataFile("liechtenstein.osm.pbf");
        if (!source) return false;
        source_ = *source;
        folder_ = std::make_unique<TempFolder>();
        mapsIn_ = relative;
        std::filesystem::create_directories(maps().parent_path());
        built_ = std::make_unique<ShellOutcome>(mapbuild(source_, maps()));
        return built_->status == 0;
    }
    /// The built data set's folder.
    static std::filesystem::path maps() { return folder_->path() / mapsIn_; }
    /// What the builder reported.
    static const std::string& report() { return built_->output; }

    static inline std::unique_ptr<TempFolder> folder_;
    static inline std::filesystem::path source_;
    static inline std::filesystem::path mapsIn_;
    static inline std::unique_ptr<ShellOutcome> built_;
};

}  // namespace testsupport
