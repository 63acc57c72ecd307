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
/// source "bursztynow.osm" beside the map folder "maps"), its source read as `Source` by `readSource`, and all of
/// it removed after the last test.
template <class Source, Source (*readSource)(const std::filesystem::path&)>
class SampleTownSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        const std::filesystem::path osm = *folder_ / "bursztynow.osm";
        const ShellOutcome built = buildSampleTown(osm, maps());
        ASSERT_EQ(built.status, 0) << built.output;
        town_ = new Source(readSource(osm));
    }
    static void TearDownTestSuite() {
        delete town_;
        delete folder_;
        town_ = nullptr;
        folder_ = nullptr;
    }
    static std::filesystem::path maps() { return *folder_ / "maps"; }

    inline static TempFolder* folder_ = nullptr;
    inline static Source* town_ = nullptr;
};
#endif

}  // namespace testsupport
