// The device program started as users start it: on the demo device laid out by the project's script, without a
// display (the toolkit's offscreen platform), told to end as a terminal or the system tells it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/demo_device.h"
#include "support/shell_command.h"
#include "support/test_data.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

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
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message).empty())
            << message;
        // A device whose owner chose a language before: the program starts at its start-up page.
        std::ofstream(program() / "user.ini")
            << "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n";
    }
    fs::path device() const { return folder.path() / "device"; }
    fs::path program() const { return device() / "storage" / "Wendar"; }

    /// Starts the program on the demo device, writing its first page to the file (and what it tells on its error
    /// stream, where a box goes without a display, to `told` when one is given).
    Running start(const fs::path& screenshot, const fs::path& told = {}) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            testsupport::endWithParent();
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            if (!told.empty()) {
                if (std::FILE* errors = std::fopen(told.c_str(), "w")) dup2(fileno(errors), 2);
            }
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

TEST_F(Wendar, AStartThatCannotAttachItsMapSaysWhyInTheOwnersLanguage) {
    for (const auto& entry : fs::directory_iterator(program() / "Maps"))
        if (entry.path().extension() == ".kvdf" || entry.path().filename() == "_KVDF.KCF") fs::remove(entry.path());
    const fs::path told = folder.path() / "told.txt";
    Running running = start(folder.path() / "startup.png", told);
    ASSERT_GT(running.pid, 0);
    EXPECT_NE(running.line(), "") << "the start goes on to its first page";
    kill(running.pid, SIGTERM);
    running.wait();
    std::ifstream in(told);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The owner chose Polish: the reason of the failure is told in Polish too, as the rest of the box is.
    EXPECT_NE(text.find("Błąd przyłączenia bazy danych\nNieokreślony błąd"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unspecified"), std::string::npos) << text;
}

TEST_F(Wendar, AStartOnADamagedMapTellsTheDamageAndThenTheFailedAttachment) {
    fs::path data;
    for (const auto& entry : fs::directory_iterator(program() / "Maps"))
        if (entry.path().extension() == ".kvdf") data = entry.path();
    ASSERT_FALSE(data.empty());
    fs::resize_file(data, fs::file_size(data) / 2);
    const fs::path told = folder.path() / "told.txt";
    Running running = start(folder.path() / "startup.png", told);
    ASSERT_GT(running.pid, 0);
    EXPECT_NE(running.line(), "") << "the start goes on to its first page";
    kill(running.pid, SIGTERM);
    EXPECT_EQ(running.wait(), 0);
    std::ifstream in(told);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t damaged = text.find("Uszkodzona baza danych KVDF.\r\nAplikacja zostanie zamknięta");
    ASSERT_NE(damaged, std::string::npos) << text;
    EXPECT_NE(text.find("Błąd przyłączenia bazy danych", damaged), std::string::npos) << text;
}

/// The visible windows on the display named as the program names its windows, with their sizes ("259x86").
std::vector<std::pair<std::string, std::string>> programWindows() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& id : testsupport::outputLines("xdotool search --onlyvisible --name '^Wendar$'")) {
        const auto size = testsupport::outputLines("xdotool getwindowgeometry " + id + " | sed -n 's/.*Geometry: //p'");
        if (!size.empty()) out.emplace_back(id, size.front());
    }
    return out;
}

/// The first visible window whose title matches the pattern, waited for a minute; empty when none comes.
std::string waitForTitle(const std::string& pattern) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        const auto ids = testsupport::outputLines("xdotool search --onlyvisible --name '" + pattern + "'");
        if (!ids.empty() && !ids.front().empty()) return ids.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

/// The size of the first window, shown or not, whose title matches the pattern ("800x480"); empty when none.
std::string sizeOfWindowTitled(const std::string& pattern) {
    const auto ids = testsupport::outputLines("xdotool search --name '" + pattern + "'");
    if (ids.empty() || ids.front().empty()) return std::string();
    const auto size =
        testsupport::outputLines("xdotool getwindowgeometry " + ids.front() + " | sed -n 's/.*Geometry: //p'");
    return size.empty() ? std::string() : size.front();
}

/// Ends the program with SIGTERM; whether it ended within ten seconds (else it is killed).
bool endsWhenTerminated(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int attempt = 0; attempt < 100 && waitpid(pid, &status, WNOHANG) == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return true;
}

/// The device program on an X server of the test's own.
class WendarOnDisplay : public Wendar {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
            if (!testsupport::found(tool)) GTEST_SKIP() << tool << " is not installed";
        Wendar::SetUp();
    }
    void TearDown() override { unsetenv("DISPLAY"); }

    pid_t startOnDisplay() {
        display = std::make_unique<testsupport::VirtualDisplay>();
        if (display->name().empty()) return -1;
        setenv("DISPLAY", display->name().c_str(), 1);
        const pid_t pid = fork();
        if (pid == 0) {
            testsupport::endWithParent();
            setenv("WENDAR_DEVICE", device().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            execl(WENDAR_PROGRAM, WENDAR_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    std::unique_ptr<testsupport::VirtualDisplay> display;
};

TEST_F(WendarOnDisplay, AStartThatCannotAttachItsMapSaysSoOnTheScreenAndGoesOnWhenAnswered) {
    // The map's data file is gone: attaching the data set fails while the program starts, before its screen is up.
    for (const auto& entry : fs::directory_iterator(program() / "Maps"))
        if (entry.path().extension() == ".kvdf" || entry.path().filename() == "_KVDF.KCF") fs::remove(entry.path());
    const pid_t pid = startOnDisplay();
    ASSERT_GT(pid, 0) << "the X server or the program did not start";
    // The box that tells of it is a window of its own, smaller than the device's screen, which the owner answers.
    const auto waitForWindow = [](bool box) {
        for (int attempt = 0; attempt < 600; ++attempt) {
            for (const auto& [id, size] : programWindows())
                if ((size != "800x480") == box) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::string();
    };
    const std::string box = waitForWindow(true);
    EXPECT_FALSE(box.empty()) << "the failed start shows a box that can be seen and answered";
    if (!box.empty()) {
        std::system(("xdotool windowfocus --sync " + box + " key Return").c_str());
        EXPECT_FALSE(waitForWindow(false).empty()) << "answered, the program puts its screen up";
        EXPECT_EQ(sizeOfWindowTitled("^Splash Wendar$"), "") << "the start-up picture goes once the screen is up";
    }
    EXPECT_TRUE(endsWhenTerminated(pid));
}

TEST_F(WendarOnDisplay, AStartOnADamagedMapShowsItsPictureSaysSoAndEndsWhenTerminatedWhileItAsks) {
    // Every data file cut short of its closing mark, with no descriptor that vouches for them: the data check
    // finds the damage while the program starts.
    for (const auto& entry : fs::directory_iterator(program() / "Maps")) {
        if (entry.path().filename() == "_KVDF.KCF") fs::remove(entry.path());
        if (entry.path().extension() == ".kvdf") fs::resize_file(entry.path(), fs::file_size(entry.path()) - 4);
    }
    const pid_t pid = startOnDisplay();
    ASSERT_GT(pid, 0) << "the X server or the program did not start";
    const std::string box = waitForTitle("^WendarPlus$");
    EXPECT_FALSE(box.empty()) << "the data check's message is a box on the screen, not a line on stderr";
    // The start-up picture is the start's window of the whole screen; it steps aside while the box asks.
    EXPECT_EQ(sizeOfWindowTitled("^Splash Wendar$"), "800x480");
    // Nobody answers: the system ends the program, which must not wait for the box.
    EXPECT_TRUE(endsWhenTerminated(pid)) << "SIGTERM ends the program while its box is up";
}

TEST_F(WendarOnDisplay, AStartOnADamagedRoadGraphSaysSoAndEndsOnceAnswered) {
    // The road graph's file lost its closing mark, and no descriptor vouches for it.
    for (const auto& entry : fs::directory_iterator(program() / "Maps")) {
        if (entry.path().filename() == "_KVG.KCF") fs::remove(entry.path());
        if (entry.path().extension() == ".kvg") fs::resize_file(entry.path(), fs::file_size(entry.path()) - 4);
    }
    const pid_t pid = startOnDisplay();
    ASSERT_GT(pid, 0) << "the X server or the program did not start";
    // The owner answers each box as it comes; a program without roads to plan on must then end by itself.
    std::vector<std::string> answered;
    int status = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 600 && answered.size() < 5; ++attempt) {
        if ((ended = waitpid(pid, &status, WNOHANG) == pid)) break;
        for (const auto& [id, size] : programWindows()) {
            if (size == "800x480") continue;
            const auto title = testsupport::outputLines("xdotool getwindowname " + id);
            answered.push_back(title.empty() ? std::string() : title.front());
            std::system(("xdotool windowfocus --sync " + id + " key Return").c_str());
            // Counted once: the next look comes when this box is gone.
            for (int gone = 0;
                 gone < 50 && std::system(("xwininfo -id " + id + " 2>/dev/null | grep -q IsViewable").c_str()) == 0;
                 ++gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(ended) << "the program went on after " << answered.size() << " boxes";
    if (!ended) {
        EXPECT_TRUE(endsWhenTerminated(pid));
    }
    EXPECT_NE(std::find(answered.begin(), answered.end(), "WENDAR"), answered.end())
        << "the road graph's own box names the damage";
    EXPECT_LE(answered.size(), 2u) << "the damage is told once: the data's box, then the road graph's";
    if (ended) {
        EXPECT_EQ(statusOf(status), 255) << "the program ends with the code -1 that the road graph asks for";
    }
}

}  // namespace
