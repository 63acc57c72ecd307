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

namespace wendarwindow {

namespace fs = std::filesystem;

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

inline bool found(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// An X server on a display that it picks itself, stopped with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        char number[16] = {};
        std::size_t got = 0;
        while (got + 1 < sizeof number) {
            const ssize_t n = read(ends[0], number + got, 1);
            if (n <= 0 || number[got] == '\n') break;
            ++got;
        }
        close(ends[0]);
        number[got] = '\0';
        if (got > 0) name_ = std::string(":") + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

/// The screen as the X server shows it, read through its own dump tool (24 or 32 bits a pixel, either byte order).
inline platform::BitmapRef readScreen() {
    std::FILE* pipe = popen("xwd -root -silent", "r");
    if (!pipe) return nullptr;
    std::vector<std::uint8_t> dump;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) dump.insert(dump.end(), chunk, chunk + n);
    pclose(pipe);
    if (dump.size() < 100) return nullptr;
    const auto field = [&](int index) {
        const std::uint8_t* p = dump.data() + 4 * index;
        return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5), lsbFirst = field(7) == 0,
                        bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const std::size_t step = bitsPerPixel / 8, start = headerSize + std::size_t{colours} * 12;
    if ((step != 3 && step != 4) || width == 0 || width > 8192 || height > 8192 ||
        start + std::size_t{bytesPerLine} * height > dump.size())
        return nullptr;
    platform::BitmapRef screen =
        platform::Bitmap::make(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (!screen) return nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = dump.data() + start + std::size_t{y} * bytesPerLine;
        std::uint8_t* out = screen->row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < width; ++x, in += step, out += 4) {
            const std::uint8_t* value = in + (lsbFirst || step == 3 ? 0 : step - 3);
            out[0] = lsbFirst ? value[0] : value[2];
            out[1] = value[1];
            out[2] = lsbFirst ? value[2] : value[0];
        }
    }
    return screen;
}

struct Rgb {
    int r, g, b;
};

inline Rgb at(const platform::Bitmap& screen, int x, int y) {
    const std::uint8_t* p = screen.row(y) + 4 * x;
    return {p[2], p[1], p[0]};
}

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

        program = fork();
        if (program == 0) {
            setenv("WENDAR_DEVICE", (folder / "device").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            execl(WENDAR_PROGRAM, WENDAR_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(program, 0);
    }
    /// Settings of the owner beside the language and the disclaimer, as ini text.
    virtual std::string userSettings() const { return {}; }
    /// What the device needs beside its layout, before the program starts.
    virtual void prepareDevice() {}
    /// The device program's folder on the host: the device's "\\Wendar".
    fs::path programFolder() const { return folder.path() / "device" / "storage" / "Wendar"; }

    void TearDown() override {
        if (program > 0) {
            kill(program, SIGTERM);
            int status = 0;
            waitpid(program, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program ends cleanly when asked to";
        }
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
