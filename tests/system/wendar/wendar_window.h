#pragma once
// The device program in a real window, used as a new owner uses it: on the demo device with the map of
// Liechtenstein, on an X server of the test's own, driven through the window's mouse and keyboard. Each step is
// seen on the screen itself: the test reads the X server's picture back and probes its colours, and keeps the
// pictures in the build.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/app/main/screenshot.h"
#include "platform/gfx/bitmap.h"
#include "support/child_process.h"
#include "support/test_data.h"
#include "support/virtual_display.h"

namespace wendarwindow {

namespace fs = std::filesystem;

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

using testsupport::at;
using testsupport::found;
using testsupport::readScreen;
using testsupport::Rgb;
using testsupport::VirtualDisplay;

/// How many pixels of the box are near white: the system's texts are drawn in white on its dark pages.
inline int whiteIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 215 && c.g > 215 && c.b > 215;
        }
    return count;
}

/// How many pixels of the box are near black: the texts typed into the white fields.
inline int darkIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r < 80 && c.g < 80 && c.b < 80;
        }
    return count;
}

/// How many pixels of the box are the map's greens (land use drawn by the 3D map).
inline int greenIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.g > c.r + 25 && c.g > c.b + 25;
        }
    return count;
}

/// The light grey pixels of a rectangle: the map's built-up areas and road casings.
inline int lightGreyIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 200 && c.r < 240 && std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8;
        }
    return count;
}

/// The pixels of a rectangle that differ between two pictures of the screen.
inline int changedIn(const platform::Bitmap& before, const platform::Bitmap& after, int left, int top, int right,
                     int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb a = at(before, x, y), b = at(after, x, y);
            count += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    return count;
}

/// Whether the device's screen is white all over, as a window is before its first paint.
inline bool unpainted(const platform::Bitmap& screen) {
    for (int y = 0; y < 480; y += 16)
        for (int x = 0; x < 800; x += 16) {
            const Rgb c = at(screen, x, y);
            if (c.r < 250 || c.g < 250 || c.b < 250) return false;
        }
    return true;
}

class WendarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const auto osm = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!osm) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!found(tool)) GTEST_SKIP() << tool << " is not installed";
        // The project's script lays the device out and builds Liechtenstein's map into it.
        testsupport::ChildProgram script;
        script.argv = {"/usr/bin/env", "bash", "-c",
                       "source \"$0/scripts/lib/common.sh\" && source \"$0/scripts/lib/demo-device.sh\" && "
                       "wendar_demo_device",
                       WENDAR_SOURCE_ROOT};
        script.environment = {{"WENDAR_DEMO", folder.path().string()}, {"WENDAR_BIN", WENDAR_BUILD_ROOT}};
        const testsupport::ChildOutcome laid = runChild(script, std::chrono::minutes(10));
        ASSERT_EQ(laid.exitCode, 0) << laid.output;
        // An owner who chose the language and accepted the disclaimer before: the program starts at its start page.
        std::ofstream(programFolder() / "user.ini")
            << "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n"
            << userSettings();
        prepareDevice();
        if (HasFatalFailure()) return;

        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "the X server did not start";
        setenv("DISPLAY", display->name().c_str(), 1);
        fs::create_directories(kShots);
        startProgram();
    }
    void startProgram() {
        program = fork();
        if (program == 0) {
            setenv("WENDAR_DEVICE", (folder / "device").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            execl(WENDAR_PROGRAM, WENDAR_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(program, 0);
    }
    /// Ends the program as the device does when it is switched off, and expects it to end cleanly.
    void stopProgram() {
        if (program <= 0) return;
        kill(program, SIGTERM);
        int status = 0;
        waitpid(program, &status, 0);
        program = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program ends cleanly when asked to";
    }
    /// Settings of the owner beside the language and the disclaimer, as ini text.
    virtual std::string userSettings() const { return {}; }
    /// What the device needs beside its layout, before the program starts.
    virtual void prepareDevice() {}
    /// The device program's folder on the host: the device's "\\Wendar".
    fs::path programFolder() const { return folder.path() / "device" / "storage" / "Wendar"; }

    void TearDown() override {
        stopProgram();
        display.reset();
    }

    /// Waits (at most a minute) until the screen shows what `shown` looks for, keeps that picture under `name`
    /// and answers it; the last picture taken when the screen never showed it.
    platform::BitmapRef waitFor(const std::string& name, const std::function<bool(const platform::Bitmap&)>& shown) {
        platform::BitmapRef screen;
        for (int attempt = 0; attempt < 600; ++attempt) {
            screen = readScreen();
            if (screen && screen->width() >= 800 && screen->height() >= 480 && !unpainted(*screen) && shown(*screen))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (screen) writePng(*screen, kShots + "/" + name + ".png");
        return screen;
    }
    void tap(int x, int y) {
        std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
    }
    void type(const std::string& text) {
        // The field's old text first: a few backspaces are more than any coordinate typed here.
        std::system("xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
        std::system(("xdotool type --delay 40 " + quoted(text)).c_str());
    }

    /// On the coordinates page: decimal degrees, the two numbers typed on the on-screen keyboard's page, Accept.
    void enterCoordinates(const std::string& latitude, const std::string& longitude) {
        auto coords = waitFor("coordinates", [](const platform::Bitmap& s) {
            return at(s, 490, 214).r == 255 && at(s, 490, 278).r == 255;  // the two empty fields
        });
        ASSERT_EQ(at(*coords, 490, 214).r, 255) << "the coordinates page shows its two fields";
        tap(710, 150);  // the notation's next choice: decimal degrees
        for (const auto& [y, value] : {std::pair{214, latitude}, std::pair{278, longitude}}) {
            tap(490, y);
            auto keyboard = waitFor("keyboard", [](const platform::Bitmap& s) {
                return at(s, 280, 70).r == 255 && whiteIn(s, 20, 165, 80, 200) > 20;  // its field and its keys
            });
            ASSERT_GT(whiteIn(*keyboard, 20, 165, 80, 200), 20) << "the keyboard's page comes up";
            type(value);
            waitFor("typed", [](const platform::Bitmap& s) { return darkIn(s, 22, 55, 200, 85) > 50; });
            tap(729, 70);  // OK
        }
        auto typed = waitFor("coordinates_typed", [](const platform::Bitmap& s) {
            return at(s, 280, 70).r != 255 && at(s, 700, 214).r == 255;
        });
        ASSERT_EQ(at(*typed, 700, 214).r, 255) << "back on the coordinates page";
        tap(400, 443);  // Accept
    }

    const std::string kShots = std::string(WENDAR_BUILD_ROOT) + "/tests/system/wendar/screenshots";
    testsupport::TempFolder folder;
    std::unique_ptr<VirtualDisplay> display;
    pid_t program = -1;
};

}  // namespace wendarwindow
