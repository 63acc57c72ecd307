// The kernel started as users start it: the demo device laid out by the project's script (settings, styling
// archives made by the build, the sample town built by the map builder) and the kernel inspector run on it, as
// the device program and as the PC program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/demo_device.h"
#include "support/shell_command.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace {

using Outcome = testsupport::ShellOutcome;

Outcome run(const std::string& command) { return testsupport::runShell(command); }
using testsupport::shellQuoted;

/// The programs' form of a host path: the host's / is C:\.
std::string programForm(const fs::path& host) {
    std::string text = "C:" + host.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

/// The start steps that the inspector printed, in order.
std::vector<std::string> startSteps(const std::string& output) {
    std::vector<std::string> steps;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::string mark = "  step: ";
        if (line.rfind(mark, 0) == 0 && line.find("stop:") == std::string::npos) steps.push_back(line.substr(8));
    }
    return steps;
}

class DemoDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string failure = layOut();
        ASSERT_EQ(failure, "");
    }
    /// The sample town, also where the real data would give the demo device a country; what the script said when
    /// it failed, else nothing.
    std::string layOut() const {
        std::string message;
        testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message);
        return message;
    }
    fs::path device() const { return folder / "device"; }
    fs::path maps() const { return device() / "storage" / "Wendar" / "Maps"; }

    testsupport::TempFolder folder;
};

TEST_F(DemoDevice, ThePcProgramStartsOnTheSampleTownWithTheSettingsOfItsExportText) {
    const Outcome info =
        run("WENDAR_REGISTRY=" + shellQuoted((folder / "registry").string()) + " " KERNELINFO_PROGRAM " --config " +
            shellQuoted((folder / "pc" / "kernel.reg").string()) + " " + shellQuoted(maps().string()));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(startSteps(info.output),
              (std::vector<std::string>{"configuration", "auto-save configuration", "program path", "module version",
                                        "metadata", "data", "graphics library", "profiles", "custom symbols",
                                        "graphic database", "applications", "application menu", "traffic",
                                        "after initialisation", "road graph"}));
    EXPECT_NE(info.output.find("Result:        0x00000000"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Module:        2.1.0.0"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("  data file:   " + programForm(maps() / "bursztynow.kvdf")), std::string::npos);
    // The map builder cuts the search words with the short street words; the index says so.
    EXPECT_NE(info.output.find("Street words:  3 (mode 2)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("User data:     " + programForm(maps() / "Maps.poi")), std::string::npos);
    EXPECT_EQ(info.output.find("[W"), std::string::npos) << "no error box: " << info.output;
}

TEST_F(DemoDevice, TheDeviceProgramStartsOnTheSampleTownWithItsSettingsAndTheStylingArchives) {
    // The map builder writes the PC program's revision of the data files; the device program reads each file by
    // the revision its header names.
    // No XML styling file lies on the device: every styling step reads its archive.
    const fs::path styles = device() / "storage" / "Wendar" / "Styles";
    for (const char* name : {"metadata.bin", "gl.bin", "profiles.bin"}) EXPECT_TRUE(fs::exists(styles / name)) << name;

    const Outcome info = run("WENDAR_DEVICE=" + shellQuoted(device().string()) + " " KERNELINFO_PROGRAM);
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(startSteps(info.output),
              (std::vector<std::string>{"configuration", "metadata", "data", "graphics library", "profiles",
                                        "custom symbols", "after initialisation", "road graph"}));
    // Its start reads no module version, and no made-up one is shown.
    EXPECT_NE(info.output.find("Module:        not read"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Data root:     \\Wendar\\Maps"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("  data file:   \\Wendar\\Maps\\bursztynow.kvdf"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("User data:     \\Wendar\\Maps\\user.poi"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("[W"), std::string::npos) << "no error box: " << info.output;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST_F(DemoDevice, TheMapIsBuiltAgainWhenAnotherMapBuilderMadeItAndTheUsersFilesStay) {
    const fs::path data = maps() / "bursztynow.kvdf";
    const std::string built = fileText(data);
    ASSERT_FALSE(built.empty());
    const fs::path record = folder / "map.built";
    ASSERT_TRUE(fs::exists(record));
    const std::string recorded = fileText(record);

    // Made by the builder of this build: the map stays as it is.
    writeFile(data, built + "older");
    ASSERT_EQ(layOut(), "");
    EXPECT_EQ(fileText(data), built + "older");

    struct Case {
        const char* what;
        std::string record;  // empty: no record at all
    };
    for (const Case& c : {Case{"another builder", "0000\nsampletown\n"}, Case{"a device laid out before", ""}}) {
        SCOPED_TRACE(c.what);
        writeFile(data, built + "older");
        writeFile(maps() / "user.poi", "the user's points");
        writeFile(maps() / "notes.txt", "mine");
        if (c.record.empty())
            fs::remove(record);
        else
            writeFile(record, c.record);
        ASSERT_EQ(layOut(), "");
        // Built again (a data set records when it was built, so only its size is the same).
        EXPECT_EQ(fileText(data).size(), built.size());
        EXPECT_EQ(fileText(maps() / "user.poi"), "the user's points");
        EXPECT_EQ(fileText(maps() / "notes.txt"), "mine");
        EXPECT_EQ(fileText(record), recorded);
        EXPECT_FALSE(fs::exists(folder / "map-rebuild"));
    }
}

TEST_F(DemoDevice, ADeviceWithoutItsStylingArchivesNamesTheMissingOne) {
    fs::remove(device() / "storage" / "Wendar" / "Styles" / "gl.bin");
    const Outcome info = run("WENDAR_DEVICE=" + shellQuoted(device().string()) + " " KERNELINFO_PROGRAM);
    EXPECT_EQ(info.status, 1) << info.output;
    EXPECT_NE(info.output.find("Nie znaleziono profilu: \\Wendar\\Styles\\gl.bin"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Brak wpisów w rejestrze"), std::string::npos) << info.output;
}

}  // namespace
