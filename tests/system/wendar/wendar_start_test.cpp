// The device program started as users start it: on the demo device laid out by the project's script, without a
// display (the toolkit's offscreen platform), told to end as a terminal or the system tells it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/child_process.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

int statusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

/// A started program whose standard output the test reads.
struct Running {
    pid_t pid = -1;
    std::FILE* output = nullptr;

    /// The next line it prints; empty when it ends first.
    std::string line() {
        char buffer[1024];
        return output && std::fgets(buffer, sizeof buffer, output) ? std::string(buffer) : std::string();
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        if (output) std::fclose(output);
        output = nullptr;
        return statusOf(status);
    }
};

class Wendar : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string layout =
            "env -u WENDAR_TEST_DATA WENDAR_DEMO=" + quoted(folder.path().string()) +
            " WENDAR_BIN=" + quoted(WENDAR_BUILD_ROOT) + " bash -c " +
            quoted("source " WENDAR_SOURCE_ROOT "/scripts/lib/common.sh && source " WENDAR_SOURCE_ROOT
                   "/scripts/lib/demo-device.sh && wendar_demo_device >/dev/null 2>&1");
        ASSERT_EQ(statusOf(std::system(layout.c_str())), 0);
        // A device whose owner chose a language before: the program starts at its start-up page.
        std::ofstream(program() / "user.ini")
            << "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n";
    }
    fs::path device() const { return folder.path() / "device"; }
    fs::path program() const { return device() / "storage" / "Wendar"; }

    /// Starts the program on the demo device, writing its first page to the file.
    Running start(const fs::path& screenshot) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            testsupport::endWithParent();
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            setenv("WENDAR_DEVICE", device().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("WENDAR_SCREENSHOT", screenshot.c_str(), 1);
            execl(WENDAR_PROGRAM, WENDAR_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        return {pid, fdopen(pipeEnds[0], "r")};
    }

    testsupport::TempFolder folder;
};

TEST_F(Wendar, ReachesItsStartPageRunsOnceAndEndsWhenTold) {
    const fs::path firstShot = folder.path() / "startup.png";
    Running first = start(firstShot);
    ASSERT_GT(first.pid, 0);
    EXPECT_EQ(first.line(), "Wrote " + firstShot.string() + " (page Startup)\n");
    EXPECT_GT(fs::file_size(firstShot), 0u);

    // A second start only brings the running program forward and ends at once, showing nothing.
    const fs::path secondShot = folder.path() / "second.png";
    Running second = start(secondShot);
    EXPECT_EQ(second.line(), "");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_FALSE(fs::exists(secondShot));

    kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(), 0) << "the program ends cleanly when asked to";
    // The settings it keeps were written back at the end.
    std::ifstream user(program() / "user.ini");
    const std::string text((std::istreambuf_iterator<char>(user)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ForceSoftwareRendering=0"), std::string::npos) << text;
}

}  // namespace
