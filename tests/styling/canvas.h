#pragma once

// A small bitmap with a drawing context at exactly 96 dots per inch, so that
// sizes in hundredths of a millimetre give known pixel counts (2540 → 96).

#include "platform/gfx/bitmap.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/pdc.h"

#include <filesystem>
#include <memory>
#include <string>

namespace styling::testing {

inline constexpr platform::Color kWhite = platform::rgb(255, 255, 255);
inline constexpr platform::Color kBlack = platform::rgb(0, 0, 0);

struct Canvas {
    explicit Canvas(int w = 64, int h = 64, platform::Color background = kWhite)
        : bitmap(platform::Bitmap::make(w, h)), context(std::make_unique<platform::DeviceContext>()) {
        bitmap->fill(background);
        context->selectObject(bitmap);
        SPDeviceMetrics m;
        m.logPixelsX = m.logPixelsY = 96;
        m.horzRes = w;
        m.vertRes = h;
        m.dpiX = m.dpiY = 96;
        dc.attachWithMetrics(context.get(), m);
    }
    ~Canvas() { dc.detach(); }
    platform::Color at(int x, int y) const { return bitmap->pixel(x, y); }
    /// How many pixels of the row from x0 to x1 (exclusive) have the colour.
    int countRow(int y, int x0, int x1, platform::Color c) const {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += at(x, y) == c;
        return n;
    }
    int countColumn(int x, int y0, int y1, platform::Color c) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) n += at(x, y) == c;
        return n;
    }

    platform::BitmapRef bitmap;
    std::unique_ptr<platform::DeviceContext> context;
    CPDC dc;
};

/// A library with the colour table rebuilt and its predefined domain made.
inline std::unique_ptr<CPGL> freshLibrary() {
    buildColourTable();
    registerGLClasses();
    auto gl = std::make_unique<CPGL>();
    base::ignoreResult(gl->init(), "setup: the checks that follow see what it did");
    return gl;
}

/// The program path ("C:\\...") of a host path.
inline std::u16string programPath(const std::filesystem::path& host) {
    const std::string s = host.string();
    std::u16string out = u"C:";
    for (char ch : s) out += ch == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(ch));
    return out;
}

/// The platform colour of a colour-table entry.
inline platform::Color tableColour(std::uint16_t id) { return CPGLColor::fromId(id)->getColor() & 0xFFFFFFu; }

}  // namespace styling::testing
