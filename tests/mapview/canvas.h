#pragma once

// A small bitmap with a drawing context at a chosen resolution. At 254 dots
// per inch one pixel is a tenth of a millimetre, so sizes in hundredths of a
// millimetre give pixel counts that can be read off by eye.

#include "platform/gfx/bitmap.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/pdc.h"

#include <memory>

namespace mapviewtest {

inline constexpr platform::Color kWhite = platform::rgb(255, 255, 255);
inline constexpr platform::Color kBlack = platform::rgb(0, 0, 0);
inline constexpr platform::Color kGreen = platform::rgb(0, 160, 0);

struct Canvas {
    explicit Canvas(int w, int h, platform::Color background = kWhite, int dpi = 254)
        : bitmap(platform::Bitmap::make(w, h)), context(std::make_unique<platform::DeviceContext>()) {
        bitmap->fill(background);
        context->selectObject(bitmap);
        styling::SPDeviceMetrics m;
        m.logPixelsX = m.logPixelsY = dpi;
        m.horzRes = w;
        m.vertRes = h;
        m.dpiX = m.dpiY = dpi;
        dc.attachWithMetrics(context.get(), m);
    }
    ~Canvas() { dc.detach(); }
    platform::Color at(int x, int y) const { return bitmap->pixel(x, y) & 0xFFFFFFu; }
    /// How many pixels of the rectangle [x0, x1) x [y0, y1) have the colour.
    int count(int x0, int y0, int x1, int y1, platform::Color c) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == c;
        return n;
    }

    platform::BitmapRef bitmap;
    std::unique_ptr<platform::DeviceContext> context;
    styling::CPDC dc;
};

/// A library with the colour table built and its predefined objects made.
inline std::unique_ptr<styling::CPGL> freshLibrary() {
    styling::buildColourTable();
    styling::registerGLClasses();
    auto gl = std::make_unique<styling::CPGL>();
    base::ignoreResult(gl->init(), "setup: the checks that follow see what it did");
    return gl;
}

}  // namespace mapviewtest
