#pragma once

// An OpenGL ES 1.1 context drawing off screen: an EGL pbuffer on a display
// without a window system (or the default display), whose frames are read back
// into a bitmap and shown in a window. GL calls go through the library's entry
// points; `gl()` gives the ones this layer and its tests use, typed.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/status.h"
#include "platform/gles/gles_library.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Window;

/// Fixed-point numbers of GL: 16.16.
using GLfixed = std::int32_t;
constexpr GLfixed toFixed(double v) { return static_cast<GLfixed>(v * 65536.0); }

// The GL numbers used here.
enum : std::uint32_t {
    GL_DEPTH_BUFFER_BIT = 0x0100,
    GL_COLOR_BUFFER_BIT = 0x4000,
    GL_TRIANGLES = 0x0004,
    GL_UNSIGNED_BYTE = 0x1401,
    GL_FIXED = 0x140C,
    GL_RGBA = 0x1908,
    GL_MODELVIEW = 0x1700,
    GL_PROJECTION = 0x1701,
    GL_VERTEX_ARRAY = 0x8074,
    GL_COLOR_ARRAY = 0x8076,
    GL_PACK_ALIGNMENT = 0x0D05,
    GL_RENDERER = 0x1F01,
    GL_VERSION = 0x1F02,
    GL_NO_ERROR = 0,
};

/// The typed entry points this layer uses.
struct GlesCore {
    void (*glClearColorx)(GLfixed, GLfixed, GLfixed, GLfixed) = nullptr;
    void (*glClear)(std::uint32_t) = nullptr;
    void (*glViewport)(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = nullptr;
    void (*glMatrixMode)(std::uint32_t) = nullptr;
    void (*glLoadIdentity)() = nullptr;
    void (*glOrthox)(GLfixed, GLfixed, GLfixed, GLfixed, GLfixed, GLfixed) = nullptr;
    void (*glEnableClientState)(std::uint32_t) = nullptr;
    void (*glDisableClientState)(std::uint32_t) = nullptr;
    void (*glVertexPointer)(std::int32_t, std::uint32_t, std::int32_t, const void*) = nullptr;
    void (*glColorPointer)(std::int32_t, std::uint32_t, std::int32_t, const void*) = nullptr;
    void (*glColor4x)(GLfixed, GLfixed, GLfixed, GLfixed) = nullptr;
    void (*glDrawArrays)(std::uint32_t, std::int32_t, std::int32_t) = nullptr;
    void (*glReadPixels)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                         void*) = nullptr;
    void (*glPixelStorei)(std::uint32_t, std::int32_t) = nullptr;
    void (*glFinish)() = nullptr;
    std::uint32_t (*glGetError)() = nullptr;
    const unsigned char* (*glGetString)(std::uint32_t) = nullptr;
};

class GlesContext {
public:
    ~GlesContext();
    GlesContext(const GlesContext&) = delete;
    GlesContext& operator=(const GlesContext&) = delete;

    /// A context with a pbuffer of the size, made current on the calling thread. The library
    /// must stay loaded while the context lives.
    static Status create(const GlesLibrary& library, std::int32_t width, std::int32_t height,
                         std::unique_ptr<GlesContext>& out);

    const GlesCore& gl() const { return gl_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool makeCurrent();
    void releaseCurrent();

    /// Reads the frame into a bitmap of the context's size (made when null or of another size).
    Status readFrame(BitmapRef& target);
    /// Reads the frame into the window's client area and has it shown.
    Status present(Window& window);

    struct Egl;

private:
    GlesContext() = default;

    const GlesLibrary* library_ = nullptr;
    std::unique_ptr<Egl> egl_;
    GlesCore gl_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> readBuffer_;
    BitmapRef frame_;
};

}  // namespace platform
