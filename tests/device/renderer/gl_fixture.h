#pragma once

// A real OpenGL ES context for drawing tests: the libraries are loaded once per program, each test gets a fresh
// context over an off-screen surface of the screen's size, and pixels are read back top row first. Without usable
// EGL the tests skip and say why.

#include "device/renderer/gl_context_impl.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/scene.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace device::test {

inline bool glesLoaded() {
    static const bool loaded = loadGLESLibrary(0) == 1;
    return loaded;
}

/// Red, green, blue of a packed 0xAABBGGRR word.
struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb rgbOf(std::uint32_t word) {
    return {static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF), static_cast<int>((word >> 16) & 0xFF)};
}
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!glesLoaded()) GTEST_SKIP() << "OpenGL ES and EGL cannot be loaded on this machine";
        context_ = std::make_unique<CPGLContextImpl>();
        if (!context_->init(nullptr, nullptr, 0)) {
            context_.reset();
            GTEST_SKIP() << "EGL gives no OpenGL ES 1 pbuffer context on this machine";
        }
        width_ = context_->surfaceWidth();
        height_ = context_->surfaceHeight();
        // One map unit is one scene unit is one pixel; map y grows upward, as on the screen from the bottom.
        view_.m_transform.pixelsPerMm = fixedFromInt(100).word;
        view_.showMapArea({0, 0}, {width_, height_}, width_, height_);
    }

    /// The pixel at map point (x, y).
    Rgb at(int x, int y) {
        if (frame_.empty()) frame_ = context_->readFrame(frameWidth_, frameHeight_);
        return rgbOf(frame_[static_cast<std::size_t>(frameHeight_ - 1 - y) * frameWidth_ + x]);
    }
    void redraw() { frame_.clear(); }
    /// Where a test keeps a picture of what it drew: its own temporary folder, which parallel runs do not share.
    std::filesystem::path picture(const std::string& name) const { return pictures_ / name; }

    std::unique_ptr<CPGLContextImpl> context_;
    CPGLPlanView view_;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::uint32_t> frame_;
    std::int32_t frameWidth_ = 0, frameHeight_ = 0;
    testsupport::TempFolder pictures_;
};

}  // namespace device::test
