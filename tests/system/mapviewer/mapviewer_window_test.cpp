// The map viewer in a real window on an X server of the test's own: moved, resized and switched to the night map
// through the window, closed through its close button, and started again on the same settings. The pictures of
// both runs are kept in the build, to be looked at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "close_button.h"
#include "device/app/main/screenshot.h"
#include "support/child_process.h"
#include "support/demo_device.h"
#include "support/nmea_trace.h"
#include "support/shell_command.h"
#include "support/test_data.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

using testsupport::shellQuoted;

struct Geometry {
    int left = -1, top = -1, width = -1, height = -1;
};

/// Where the window stands on the screen and how large it is, as the X server has it.
Geometry geometryOf(const std::string& window) {
    Geometry g;
    const auto field = [](const std::string& line, const char* name, int& out) {
        if (line.find(name) != std::string::npos) out = std::stoi(line.substr(line.find(':') + 1));
    };
    for (const std::string& line : testsupport::outputLines("xwininfo -id " + window)) {
        field(line, "Absolute upper-left X:", g.left);
        field(line, "Absolute upper-left Y:", g.top);
        field(line, "  Width:", g.width);
        field(line, "  Height:", g.height);
    }
    return g;
}

/// The mean brightness (0 to 255) of the window's middle, where the map is drawn.
int brightnessOf(const platform::Bitmap& screen, const Geometry& g) {
    long sum = 0, count = 0;
    for (int y = g.top + g.height / 4; y < g.top + 3 * g.height / 4; ++y)
        for (int x = g.left + g.width / 4; x < g.left + 3 * g.width / 4; ++x) {
            const testsupport::Rgb c = testsupport::at(screen, x, y);
            sum += (c.r + c.g + c.b) / 3;
            ++count;
        }
    return count ? static_cast<int>(sum / count) : -1;
}

/// The share (0 to 1) of the window's middle half whose pixels differ between two pictures of the screen.
double changedShare(const platform::Bitmap& a, const platform::Bitmap& b, const Geometry& g) {
    long changed = 0, count = 0;
    for (int y = g.top + g.height / 4; y < g.top + 3 * g.height / 4; ++y)
        for (int x = g.left + g.width / 4; x < g.left + 3 * g.width / 4; ++x) {
            const testsupport::Rgb p = testsupport::at(a, x, y), q = testsupport::at(b, x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
            ++count;
        }
    return count ? double(changed) / count : 1.0;
}

class MapViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo"})
            if (!testsupport::found(tool)) GTEST_SKIP() << tool << " is not installed";
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message).empty())
            << message;
        display = std::make_unique<testsupport::VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "the X server did not start";
        setenv("DISPLAY", display->name().c_str(), 1);
        fs::create_directories(kShots);
    }
    void TearDown() override {
        if (viewer > 0) {
            kill(viewer, SIGKILL);
            waitpid(viewer, nullptr, 0);
        }
        display.reset();
    }

    /// Starts the viewer on the demo device's maps with its settings; the id of its window once it is shown.
    std::string start(const std::vector<std::string>& more = {}) {
        const std::string registry = (folder / "registry").string(), config = (folder / "pc" / "kernel.reg").string(),
                          maps = (folder / "device" / "storage" / "Wendar" / "Maps").string();
        viewer = fork();
        if (viewer == 0) {
            testsupport::endWithParent();
            setenv("WENDAR_REGISTRY", registry.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            if (!errors.empty() && !std::freopen(errors.c_str(), "w", stderr)) _exit(126);
            std::vector<const char*> arguments{MAPVIEWER_PROGRAM, "--config", config.c_str(), maps.c_str()};
            for (const std::string& m : more) arguments.push_back(m.c_str());
            arguments.push_back(nullptr);
            execv(MAPVIEWER_PROGRAM, const_cast<char* const*>(arguments.data()));
            _exit(127);
        }
        const auto windows =
            testsupport::outputLines("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(viewer));
        return windows.empty() ? std::string() : windows.front();
    }
    /// Waits (at most a minute) until the window's map is dark (night) or bright (day), keeping that picture.
    bool waitForMap(const std::string& window, bool dark, const std::string& name) {
        platform::BitmapRef screen;
        bool seen = false;
        for (int attempt = 0; attempt < 300 && !seen; ++attempt) {
            screen = testsupport::readScreen();
            const Geometry g = geometryOf(window);
            const int brightness = screen && g.width > 0 ? brightnessOf(*screen, g) : -1;
            seen = brightness >= 0 && (dark ? brightness < 70 : brightness > 150);
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (screen) writePng(*screen, kShots + "/" + name + ".png");
        return seen;
    }
    /// Closes the window as its close button does; true when the viewer ended well.
    bool close(const std::string& window) {
        if (!pressCloseButton(window)) return false;
        int status = -1;
        for (int attempt = 0; attempt < 300 && waitpid(viewer, &status, WNOHANG) == 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        viewer = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    const std::string kShots = "mapviewer_window_shots";
    /// Where the viewer's messages go when set; else they go with the test's own.
    std::string errors;
    testsupport::TempFolder folder;
    std::unique_ptr<testsupport::VirtualDisplay> display;
    pid_t viewer = -1;
};

TEST_F(MapViewerWindow, ComesBackWhereItWasLeftInTheColoursItWasLeftIn) {
    const std::string first = start();
    ASSERT_FALSE(first.empty()) << "the viewer shows its window";
    ASSERT_TRUE(waitForMap(first, false, "1_day")) << "a first run shows the day map";
    std::system(("xdotool windowmove " + first + " 130 90 windowsize " + first + " 560 400").c_str());
    std::system(("xdotool windowfocus --sync " + first + " key F7").c_str());
    ASSERT_TRUE(waitForMap(first, true, "2_night")) << "F7 switches to the night map";
    const Geometry left = geometryOf(first);
    EXPECT_EQ(left.left, 130);
    EXPECT_EQ(left.top, 90);
    EXPECT_EQ(left.width, 560);
    EXPECT_EQ(left.height, 400);
    ASSERT_TRUE(close(first)) << "the close button ends the viewer";

    const std::string second = start();
    ASSERT_FALSE(second.empty()) << "the viewer shows its window again";
    EXPECT_TRUE(waitForMap(second, true, "3_night_again")) << "the second run shows the night map";
    const Geometry again = geometryOf(second);
    EXPECT_EQ(again.left, 130);
    EXPECT_EQ(again.top, 90);
    EXPECT_EQ(again.width, 560);
    EXPECT_EQ(again.height, 400);

    // Back to the day map: the third run keeps that too.
    std::system(("xdotool windowfocus --sync " + second + " key F7").c_str());
    ASSERT_TRUE(waitForMap(second, false, "4_day_again"));
    ASSERT_TRUE(close(second));
    const std::string third = start();
    ASSERT_FALSE(third.empty());
    EXPECT_TRUE(waitForMap(third, false, "5_day_third_run"));
    EXPECT_TRUE(close(third));
}

// Colours and a placement that cannot be kept, with a folder in the way of the settings file's new copy, are told
// as such; the window goes on in the colours chosen and the viewer still ends well.
TEST_F(MapViewerWindow, SaysWhenItsColoursAndPlacementCannotBeKept) {
    errors = (folder / "viewer.err").string();
    const std::string window = start();
    ASSERT_FALSE(window.empty()) << "the viewer shows its window";
    ASSERT_TRUE(waitForMap(window, false, "11_unsaved_day"));
    fs::create_directory(folder / "registry.new");
    std::system(("xdotool windowfocus --sync " + window + " key F7").c_str());
    ASSERT_TRUE(waitForMap(window, true, "12_unsaved_night")) << "F7 switches to the night map all the same";
    EXPECT_TRUE(close(window));
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("mapviewer: the night mode was not saved\n"), std::string::npos) << said;
    EXPECT_NE(said.find("mapviewer: the window's placement was not saved\n"), std::string::npos) << said;
}

/// Pixels of the GPS arrow's two blues within `radius` pixels of the window's middle.
int arrowPixelsAtMiddle(const platform::Bitmap& screen, const Geometry& g, int radius) {
    int n = 0;
    const int cx = g.left + g.width / 2, cy = g.top + g.height / 2;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            const testsupport::Rgb c = testsupport::at(screen, x, y);
            n += (c.r == 50 && c.g == 100 && c.b == 150) || (c.r == 130 && c.g == 160 && c.b == 220);
        }
    return n;
}

/// Pixels of the window that differ between two screens, away from its middle.
int changedAround(const platform::Bitmap& a, const platform::Bitmap& b, const Geometry& g) {
    int n = 0;
    for (int y = g.top; y < g.top + g.height; ++y)
        for (int x = g.left; x < g.left + g.width; ++x) {
            if (std::abs(x - (g.left + g.width / 2)) < 40 && std::abs(y - (g.top + g.height / 2)) < 40) continue;
            const testsupport::Rgb p = testsupport::at(a, x, y), q = testsupport::at(b, x, y);
            n += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return n;
}

// A drive replayed from an NMEA file at its own pace: the marker comes up in the middle of the window, and the
// map moves under it as the fixes go east along the main street.
TEST_F(MapViewerWindow, FollowsAReplayedDrive) {
    const fs::path trace = folder / "drive.nmea";
    {
        std::ofstream out(trace);
        for (int i = 0; i < 60; ++i) {
            char time[16], lon[16];
            std::snprintf(time, sizeof time, "1200%02d.00", i);
            const double minutes = 11.70 + i * 0.018;  // about 20 m an epoch
            std::snprintf(lon, sizeof lon, "019%07.4f", minutes);
            out << testsupport::nmeaSentence(
                       {"GPGGA", time, "5208.1120", "N", lon, "E", "1", "08", "0.9", "100.0", "M", "", "M", "", ""})
                << "\r\n"
                << testsupport::nmeaSentence(
                       {"GPRMC", time, "A", "5208.1120", "N", lon, "E", "40.0", "90.0", "010324", "", "", "A"})
                << "\r\n";
        }
    }
    const std::string window = start({"--nmea", trace.string()});
    ASSERT_FALSE(window.empty()) << "the viewer shows its window";
    platform::BitmapRef first, later;
    Geometry g;
    for (int attempt = 0; attempt < 300 && !first; ++attempt) {
        platform::BitmapRef screen = testsupport::readScreen();
        g = geometryOf(window);
        if (screen && g.width > 0 && arrowPixelsAtMiddle(*screen, g, 25) > 20)
            first = screen;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(first) << "the marker comes up in the middle of the window";
    writePng(*first, kShots + "/gps_1_marker.png");
    for (int attempt = 0; attempt < 300 && !later; ++attempt) {
        platform::BitmapRef screen = testsupport::readScreen();
        if (screen && arrowPixelsAtMiddle(*screen, g, 25) > 20 && changedAround(*first, *screen, g) > 500)
            later = screen;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(later) << "the map moves under the marker";
    writePng(*later, kShots + "/gps_2_moved.png");
    EXPECT_TRUE(close(window));
}

// A receiver on a serial port that the device's device.ini maps: the viewer opens the port that the device names
// (here a pseudo-terminal whose other end the test writes the receiver's sentences into) and shows the fix.
TEST_F(MapViewerWindow, ShowsTheFixOfAReceiverOnTheDevicesSerialPort) {
    const int receiver = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(receiver, 0) << "no pseudo-terminal";
    ASSERT_EQ(grantpt(receiver), 0);
    ASSERT_EQ(unlockpt(receiver), 0);
    const std::string port = ptsname(receiver);
    const fs::path ini = folder / "device" / "device.ini";
    std::string text;
    {
        std::ifstream in(ini);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t ports = text.find("[Ports]\n");
    ASSERT_NE(ports, std::string::npos) << text;
    text.insert(ports + 8, "COM5:=" + port + "\n");
    std::ofstream(ini) << text;

    // The viewer finds the device as the programs do; the variable stays with the viewer's process.
    setenv("WENDAR_DEVICE", (folder / "device").c_str(), 1);
    const std::string window = start({"--gps-port", "COM5"});
    unsetenv("WENDAR_DEVICE");
    ASSERT_FALSE(window.empty()) << "the viewer shows its window";
    platform::BitmapRef shown;
    for (int epoch = 0; epoch < 300 && !shown; ++epoch) {
        char time[16];
        std::snprintf(time, sizeof time, "12%02d%02d.00", epoch / 60, epoch % 60);
        const std::string sentences = testsupport::nmeaSentence({"GPGGA", time, "5208.1120", "N", "01911.7000", "E",
                                                                 "1", "08", "0.9", "100.0", "M", "", "M", "", ""}) +
                                      "\r\n" +
                                      testsupport::nmeaSentence({"GPRMC", time, "A", "5208.1120", "N", "01911.7000",
                                                                 "E", "0.0", "90.0", "010324", "", "", "A"}) +
                                      "\r\n";
        ASSERT_EQ(::write(receiver, sentences.data(), sentences.size()), static_cast<ssize_t>(sentences.size()));
        platform::BitmapRef screen = testsupport::readScreen();
        const Geometry g = geometryOf(window);
        if (screen && g.width > 0 && arrowPixelsAtMiddle(*screen, g, 25) > 20)
            shown = screen;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(receiver);
    ASSERT_TRUE(shown) << "the marker of the port's fix comes up in the middle of the window";
    writePng(*shown, kShots + "/gps_port_marker.png");
    EXPECT_TRUE(close(window));
}

TEST_F(MapViewerWindow, TheZoomCommandTakesTheWindowOverUntilEscapeHandsItBackToPanning) {
    const std::string window = start();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForMap(window, false, "8_commands_start"));
    const Geometry g = geometryOf(window);
    const platform::BitmapRef start = testsupport::readScreen();
    ASSERT_TRUE(start);
    const std::string click = "xdotool mousemove --window " + window + " " + std::to_string(g.width / 2) + " " +
                              std::to_string(g.height / 2) + " click 1";
    // Waits (at most a minute) until the window's middle differs from the first picture as asked, keeping it.
    const auto waitForChange = [&](bool much, const std::string& name) {
        platform::BitmapRef screen;
        bool seen = false;
        for (int attempt = 0; attempt < 300 && !seen; ++attempt) {
            screen = testsupport::readScreen();
            const double share = screen ? changedShare(*start, *screen, g) : -1;
            seen = share >= 0 && (much ? share > 0.3 : share < 0.05);
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (screen) writePng(*screen, kShots + "/" + name + ".png");
        return seen;
    };
    // F4: a click zooms in.
    std::system(("xdotool windowfocus --sync " + window + " key F4").c_str());
    std::system(click.c_str());
    ASSERT_TRUE(waitForChange(true, "9_zoomed_in")) << "the zoom command's click zooms in";
    // Escape hands the window back to the pan command, whose click moves nothing: one zoom out at the same place
    // then shows the first view again, which it would not after a second zoom in.
    std::system(("xdotool key Escape && " + click + " && xdotool key F5 && " + click).c_str());
    EXPECT_TRUE(waitForChange(false, "10_back_to_start")) << "the click after Escape did not zoom";
    ASSERT_TRUE(close(window));
}

/// The lowest row with near-black ink in the last columns of each run of inked columns of a strip of the picture:
/// the ends of the captions of a row of buttons, left to right.
std::vector<int> captionEndBottoms(const platform::Bitmap& picture, int top, int bottom) {
    const auto inked = [&](int x, int y) {
        const testsupport::Rgb c = testsupport::at(picture, x, y);
        return c.r < 90 && c.g < 90 && c.b < 90;
    };
    std::vector<int> columns;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (inked(x, y)) {
                columns.push_back(x);
                break;
            }
    std::vector<int> bottoms;
    constexpr int kGap = 10, kTail = 6;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i + 1 < columns.size() && columns[i + 1] - columns[i] < kGap) continue;
        int lowest = -1;
        for (int x = columns[i] - kTail + 1; x <= columns[i]; ++x)
            for (int y = top; y < bottom; ++y)
                if (inked(x, y)) lowest = std::max(lowest, y);
        bottoms.push_back(lowest);
    }
    return bottoms;
}

// A click on a shop that stands on a street of the sample town asks which of the two is meant. The dialog's
// buttons speak Polish as its question does: the caption of the second one ends in the descender of "Anuluj",
// which reaches below the foot of "OK", where the toolkit's "Cancel" would end on the line.
TEST_F(MapViewerWindow, TheObjectChoiceAsksInPolishDownToItsButtons) {
    const std::string window = start({"--center", "206042,189740", "--scale", "4000"});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForMap(window, false, "11_choice_map"));
    std::system(("xdotool mousemove --window " + window + " 495 283 click 1").c_str());
    const auto dialogs = testsupport::outputLines("timeout 60 xdotool search --sync --onlyvisible --name '^Obiekty$'");
    ASSERT_FALSE(dialogs.empty()) << "no choice was asked";
    platform::BitmapRef dialog;
    for (int attempt = 0; attempt < 50 && !dialog; ++attempt) {
        dialog = testsupport::readScreen("-id " + dialogs.front());
        if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(dialog);
    writePng(*dialog, kShots + "/12_choice.png");
    // The buttons' row, below the list.
    const std::vector<int> ends = captionEndBottoms(*dialog, dialog->height() - 35, dialog->height() - 8);
    ASSERT_EQ(ends.size(), 2u) << "two buttons side by side";
    EXPECT_GT(ends[1], ends[0] + 1) << "the second button does not read \"Anuluj\"";
    std::system("xdotool key Escape");
    ASSERT_TRUE(close(window));
}

TEST_F(MapViewerWindow, AModuleOfTheApplicationFolderIsOfferedTheWindowsKeysAndReleasedAtTheEnd) {
    // The kernel settings of the demo device name its PC folder as the application folder.
    fs::copy_file(VIEWER_TEST_APP, folder / "pc" / "notes.app");
    const fs::path log = folder / "module.log";
    setenv("VIEWER_MODULE_LOG", log.c_str(), 1);
    const std::string window = start();
    unsetenv("VIEWER_MODULE_LOG");
    ASSERT_FALSE(window.empty()) << "the viewer starts with the module";
    ASSERT_TRUE(waitForMap(window, false, "6_module_day"));
    // The module's application takes F8; F7 is none of its business and still reaches the window.
    std::system(("xdotool windowfocus --sync " + window + " key F8 key F7").c_str());
    ASSERT_TRUE(waitForMap(window, true, "7_module_night")) << "F7 switches to the night map";
    ASSERT_TRUE(close(window));
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"initialize", "F8", "terminate"}));
}

TEST_F(MapViewerWindow, AModuleWithoutAFactoryEndsTheStartWithTheKernelsMessage) {
    fs::copy_file(VIEWER_BROKEN_APP, folder / "pc" / "broken.app");
    const testsupport::ShellOutcome run = testsupport::runShell(
        "WENDAR_REGISTRY=" + shellQuoted((folder / "registry").string()) + " QT_QPA_PLATFORM=offscreen " +
        shellQuoted(MAPVIEWER_PROGRAM) + " --config " + shellQuoted((folder / "pc" / "kernel.reg").string()) + " " +
        shellQuoted((folder / "device" / "storage" / "Wendar" / "Maps").string()) + " --png " +
        shellQuoted((folder / "never.png").string()) + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Błąd inicjacji aplikacji"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "never.png"));
}

}  // namespace
