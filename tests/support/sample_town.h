#pragma once

// The sample town, drawn by the project's own tool and built by the map builder as users build them. A test
// program that uses it names the two programs with SAMPLETOWN_PROGRAM and MAPBUILD_PROGRAM.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/shell_command.h"
#include "support/test_data.h"

namespace testsupport {

/// The map folder `output` built from the source file `input` as users build it.
inline ShellOutcome mapbuild(const std::filesystem::path& input, const std::filesystem::path& output) {
    return runShell(std::string(MAPBUILD_PROGRAM) + " " + shellQuoted(input) + " " + shellQuoted(output));
}

#ifdef SAMPLETOWN_PROGRAM
/// The sample town drawn into `osm` and built into the map folder `maps` as users build it: the outcome of the
/// drawing when it failed, else of the build.
inline ShellOutcome buildSampleTown(const std::filesystem::path& osm, const std::filesystem::path& maps) {
    const ShellOutcome drawn = runShell(std::string(SAMPLETOWN_PROGRAM) + " " + shellQuoted(osm));
    return drawn.status == 0 ? mapbuild(osm, maps) : drawn;
}

/// A suite whose tests share one sample town: drawn and built before the first test into a temporary folder (the
/// source "bursztynow.osm" beside the map folder "maps"), and all of it removed after the last test.
class SampleTownMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { drawAndBuild(); }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    /// Draws and builds the town into a new folder: false, with the failure reported, when either failed.
    static bool drawAndBuild() {
        folder_ = new TempFolder();
        const ShellOutcome built = buildSampleTown(source(), maps());
        EXPECT_EQ(built.status, 0) << built.output;
        return built.status == 0;
    }
    static std::filesystem::path source() { return *folder_ / "bursztynow.osm"; }
    static std::filesystem::path maps() { return *folder_ / "maps"; }

    inline static TempFolder* folder_ = nullptr;
};

/// The shared sample town with its source read as `Source` by `readSource`.
template <class Source, Source (*readSource)(const std::filesystem::path&)>
class SampleTownSuite : public SampleTownMaps {
protected:
    static void SetUpTestSuite() {
        if (drawAndBuild()) town_ = new Source(readSource(source()));
    }
    static void TearDownTestSuite() {
        delete town_;
        town_ = nullptr;
        SampleTownMaps::TearDownTestSuite();
    }

    inline static Source* town_ = nullptr;
};
#endif

}  // namespace testsupport
