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
#include "support/demo_device.h"
#include "support/test_data.h"
#include "support/virtual_display.h"
#include "wendar_screen.h"

namespace wendarwindow {

namespace fs = std::filesystem;

class WendarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const auto osm = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!osm) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo"})
            if (!found(tool)) GTEST_SKIP() << tool << " is not installed";
        // The project's script lays the device out and builds Liechtenstein's map into it.
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message, true).empty())
            << message;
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
            testsupport::endWithParent();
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
    void tap(int x, int y) { tapAt({x, y}); }
    void doubleTap(int x, int y) {
        std::system(
            ("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 120 1")
                .c_str());
    }
    /// A finger that rests on the screen until the program answers the long press.
    void longPress(int x, int y) {
        std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::system("xdotool mouseup 1");
    }
    void type(const std::string& text) { typeOnKeyboard(text); }

    /// Taps the field, types the text on the keyboard page and accepts it: back on the search page's form.
    void typeInto(SPPlace field, const std::string& text, const std::string& name) {
        tapAt(field);
        ASSERT_TRUE(keyboardPage(*waitFor(name + "_keyboard", keyboardPage))) << "the keyboard page for " << text;
        typeOnKeyboard(text);
        waitFor(name + "_typed", [](const platform::Bitmap& s) { return darkIn(s, 22, 55, 200, 85) > 50; });
        tapAt(kKeyboardOK);
        ASSERT_TRUE(searchForm(*waitFor(name + "_form", searchForm))) << "back on the form";
    }
    /// On the coordinates page: decimal degrees, the two numbers typed on the on-screen keyboard's page, Accept.
    void enterCoordinates(const std::string& latitude, const std::string& longitude) {
        ASSERT_TRUE(coordinatesPage(*waitFor("coordinates", coordinatesPage))) << "the coordinates page";
        tap(710, 150);  // the notation's next choice: decimal degrees, which is the last and stays chosen
        platform::BitmapRef back;
        for (const auto& [y, value] : {std::pair{kLatitudeY, latitude}, std::pair{kLongitudeY, longitude}}) {
            tap(490, y);
            ASSERT_TRUE(keyboardPage(*waitFor("keyboard", keyboardPage))) << "the keyboard's page comes up";
            type(value);
            waitFor("typed", [](const platform::Bitmap& s) { return darkIn(s, 22, 55, 200, 85) > 50; });
            tap(729, 70);  // OK
            // The next field is tapped on the coordinates page only: on the keyboard's page the same place is one
            // of its keys, and its next page looks like this one.
            const auto typed = [y = y](const platform::Bitmap& s) {
                return coordinatesPage(s) && darkIn(s, 205, y - 18, 400, y + 18) > 50;
            };
            back = waitFor("coordinates_typed", typed);
            ASSERT_TRUE(typed(*back)) << "back on the coordinates page, the number shown";
        }
        EXPECT_TRUE(decimalDegrees(*back)) << "the numbers are read as decimal degrees";
        tap(400, 443);  // Accept
    }

    const std::string kShots = std::string(WENDAR_BUILD_ROOT) + "/tests/system/wendar/screenshots";
    testsupport::TempFolder folder;
    std::unique_ptr<VirtualDisplay> display;
    pid_t program = -1;
};

}  // namespace wendarwindow
