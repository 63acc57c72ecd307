#pragma once

// The X server of a test that drives a program through its window: a server
// of the test's own, the screen read back through the server's dump tool, and
// whether the tools it needs are installed. Header-only: the programs that
// use it link the drawing library for the bitmaps.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "support/child_process.h"

namespace testsupport {

/// Whether a program of that name is on the search path.
inline bool found(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// An X server, stopped with the object. It picks a free display itself, unless WENDAR_TEST_DISPLAY (":N")
/// names the one to take, as on a machine shared by several people.
class VirtualDisplay {
public:
    VirtualDisplay() {
        // A server that named its display but does not answer there is stopped and another one started.
        for (int attempt = 0; attempt < 5 && name_.empty(); ++attempt) {
            start(attempt);
            if (!name_.empty() && !answers()) stop();
        }
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    // Without a display named, each attempt takes a number of its own between 100 and 999, spread by the
    // process id: the server's own choice is always the lowest free number, which test programs running side by
    // side take, give back and take again, so that one of them could find its number's socket removed by the
    // server that had it before. A number in use makes the server end at once, and the next attempt takes
    // another. The server also keeps running when its last client leaves (by default it resets then).
    void start(int attempt) {
        char own[16];
        std::snprintf(own, sizeof own, ":%d", 100 + (static_cast<int>(getpid()) + attempt * 181) % 900);
        const char* wanted = std::getenv("WENDAR_TEST_DISPLAY");
        const std::string chosen = wanted ? wanted : own;
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            endWithParent();
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", chosen.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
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
        if (got > 0)
            name_ = std::string(":") + number;
        else
            stop();  // the server ended without a display: its number was taken
    }
    /// Whether the server takes a client within five seconds.
    bool answers() const {
        const std::string probe = "xwininfo -root -display " + name_ + " >/dev/null 2>&1";
        for (int tries = 0; tries < 50; ++tries) {
            if (std::system(probe.c_str()) == 0) return true;
            usleep(100000);
        }
        return false;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        name_.clear();
    }

    pid_t pid_ = -1;
    std::string name_;
};

/// The screen as the X server shows it, or one window of it ("-id N"), read through its own dump tool (24 or
/// 32 bits a pixel, either byte order).
inline platform::BitmapRef readScreen(const std::string& window = "-root") {
    std::FILE* pipe = popen(("xwd -silent " + window).c_str(), "r");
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

/// The colour of one pixel of a screen read back.
inline Rgb at(const platform::Bitmap& screen, int x, int y) {
    const std::uint8_t* p = screen.row(y) + 4 * x;
    return {p[2], p[1], p[0]};
}

}  // namespace testsupport
