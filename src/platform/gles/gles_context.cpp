/*
 * Renders OpenGL ES 1 off screen and copies the finished frame into a bitmap or a window. create()
 * binds the EGL and GL functions from the loaded library, opens a display, makes a pbuffer with a
 * context and makes that current; a failure at one step ends the chain with a Status. Drawing then
 * goes through the bound GL functions, readFrame() turns the pixels into the bitmap's layout and
 * present() copies them to a window. The context must be current on the calling thread for drawing
 * and reading.
 */
#include "platform/gles/gles_context.h"

#include "platform/os/text.h"
#include "platform/window/window.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

using EGLDisplay = void*;
using EGLConfig = void*;
using EGLSurface = void*;
using EGLContext = void*;
using EGLint = std::int32_t;
using EGLBoolean = std::uint32_t;
using EGLenum = std::uint32_t;

// The EGL numbers used here.
constexpr EGLint EGL_NONE = 0x3038;
constexpr EGLint EGL_ALPHA_SIZE = 0x3021;
constexpr EGLint EGL_BLUE_SIZE = 0x3022;
constexpr EGLint EGL_GREEN_SIZE = 0x3023;
constexpr EGLint EGL_RED_SIZE = 0x3024;
constexpr EGLint EGL_DEPTH_SIZE = 0x3025;
constexpr EGLint EGL_SURFACE_TYPE = 0x3033;
constexpr EGLint EGL_RENDERABLE_TYPE = 0x3040;
constexpr EGLint EGL_HEIGHT = 0x3056;
constexpr EGLint EGL_WIDTH = 0x3057;
constexpr EGLint EGL_CONTEXT_CLIENT_VERSION = 0x3098;
constexpr EGLint EGL_PBUFFER_BIT = 0x0001;
// The same value as the pbuffer bit, but the two never mix: one answers EGL_SURFACE_TYPE, the
// other EGL_RENDERABLE_TYPE.
constexpr EGLint EGL_OPENGL_ES_BIT = 0x0001;
constexpr EGLenum EGL_PLATFORM_SURFACELESS_MESA = 0x31DD;

// Casts the address to the slot's own function type, so the declaration of the slot fixes the
// signature. A missing function leaves the slot null and returns false.
template <class F>
bool bind(F& slot, void* address) {
    slot = reinterpret_cast<F>(address);
    return address != nullptr;
}

std::string hex(EGLint v) {
    // Large enough for the longest result: "0x", eight digits and the closing zero take 11 bytes.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

// The EGL entry points and the three handles made with them. Everything starts null, which lets
// the destructor tell how far create() got.
struct GlesContext::Egl {
    EGLint (*eglGetError)() = nullptr;
    EGLDisplay (*eglGetDisplay)(void*) = nullptr;
    void* (*eglGetProcAddress)(const char*) = nullptr;
    EGLBoolean (*eglInitialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
    EGLBoolean (*eglTerminate)(EGLDisplay) = nullptr;
    EGLBoolean (*eglChooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLSurface (*eglCreatePbufferSurface)(EGLDisplay, EGLConfig, const EGLint*) = nullptr;
    EGLBoolean (*eglDestroySurface)(EGLDisplay, EGLSurface) = nullptr;
    EGLContext (*eglCreateContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
    EGLBoolean (*eglDestroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLBoolean (*eglMakeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
    // The one optional entry point: openDisplay() looks it up by itself and can do without it.
    EGLDisplay (*eglGetPlatformDisplayEXT)(EGLenum, void*, const EGLint*) = nullptr;

    EGLDisplay display = nullptr;
    EGLSurface surface = nullptr;
    EGLContext context = nullptr;

    // Call this right after the failing EGL call, since eglGetError reports only the latest call
    // on the thread and then resets.
    Status failure(const std::string& what) const {
        return Status::fail(ERROR_NOT_SUPPORTED,
                            what + " failed (EGL error " + hex(eglGetError ? eglGetError() : 0) + ")");
    }
};

// Also cleans up after a create() that stopped halfway. A display is set only after bindEgl() has
// succeeded, so a non-null display means that the functions used here are bound.
GlesContext::~GlesContext() {
    if (!egl_) return;
    Egl& e = *egl_;
    if (e.display) {
        // Released first, because EGL puts off destroying a context or surface while it is
        // current.
        e.eglMakeCurrent(e.display, nullptr, nullptr, nullptr);
        if (e.context) e.eglDestroyContext(e.display, e.context);
        if (e.surface) e.eglDestroySurface(e.display, e.surface);
        // The display is not terminated: it is one per process and shared by every context, and
        // terminating it unloads the driver under the other contexts' feet.
    }
}

namespace {

// Each macro line uses the field's name as the symbol to look up and returns from this function at
// the first one missing, so the error names it. A field that is renamed must still match the
// exported name.
Status bindEgl(const GlesLibrary& library, GlesContext::Egl& e) {
#define WENDAR_BIND_EGL(name)                  \
    if (!bind(e.name, library.eglProc(#name))) \
    return Status::fail(ERROR_PROC_NOT_FOUND, toUtf8(library.names().egl) + " lacks " #name)
    WENDAR_BIND_EGL(eglGetError);
    WENDAR_BIND_EGL(eglGetDisplay);
    WENDAR_BIND_EGL(eglGetProcAddress);
    WENDAR_BIND_EGL(eglInitialize);
    WENDAR_BIND_EGL(eglTerminate);
    WENDAR_BIND_EGL(eglChooseConfig);
    WENDAR_BIND_EGL(eglCreatePbufferSurface);
    WENDAR_BIND_EGL(eglDestroySurface);
    WENDAR_BIND_EGL(eglCreateContext);
    WENDAR_BIND_EGL(eglDestroyContext);
    WENDAR_BIND_EGL(eglMakeCurrent);
#undef WENDAR_BIND_EGL
    return Status::ok();
}

// Works like bindEgl() for the GL functions. The context counts as usable only when the whole set
// is found, so callers need no null checks on these pointers.
Status bindCore(const GlesLibrary& library, GlesCore& g) {
#define WENDAR_BIND_GL(name)                  \
    if (!bind(g.name, library.glProc(#name))) \
    return Status::fail(ERROR_PROC_NOT_FOUND, toUtf8(library.names().gles) + " lacks " #name)
    WENDAR_BIND_GL(glClearColorx);
    WENDAR_BIND_GL(glClear);
    WENDAR_BIND_GL(glViewport);
    WENDAR_BIND_GL(glMatrixMode);
    WENDAR_BIND_GL(glLoadIdentity);
    WENDAR_BIND_GL(glOrthox);
    WENDAR_BIND_GL(glEnableClientState);
    WENDAR_BIND_GL(glDisableClientState);
    WENDAR_BIND_GL(glVertexPointer);
    WENDAR_BIND_GL(glColorPointer);
    WENDAR_BIND_GL(glColor4x);
    WENDAR_BIND_GL(glDrawArrays);
    WENDAR_BIND_GL(glReadPixels);
    WENDAR_BIND_GL(glPixelStorei);
    WENDAR_BIND_GL(glFinish);
    WENDAR_BIND_GL(glGetError);
    WENDAR_BIND_GL(glGetString);
#undef WENDAR_BIND_GL
    return Status::ok();
}

/// A display without a window system when the library offers one; else the default display.
Status openDisplay(GlesContext::Egl& e) {
    // The result is ignored on purpose, as the library may lack this extension; the null test
    // below then skips to the default display.
    bind(e.eglGetPlatformDisplayEXT, e.eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (e.eglGetPlatformDisplayEXT)
        e.display = e.eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    EGLint major = 0, minor = 0;
    if (e.display && e.eglInitialize(e.display, &major, &minor)) return Status::ok();
    // Reached when there is no surfaceless display and also when there is one that fails to
    // initialize.
    e.display = e.eglGetDisplay(nullptr);
    if (e.display && e.eglInitialize(e.display, &major, &minor)) return Status::ok();
    // Set back to null so that the destructor makes no EGL calls on a display that was never
    // initialized.
    e.display = nullptr;
    return e.failure("eglInitialize");
}

/// A pbuffer of the frame's size with 8 bits a channel and a depth buffer, and an OpenGL ES 1 context on it.
Status createSurfaceAndContext(GlesContext::Egl& e, std::int32_t width, std::int32_t height) {
    // Names and values alternate up to EGL_NONE. The sizes are minimums, so the chosen config may
    // have a deeper depth buffer than 16 bits.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL can report success and still match nothing, so the count is checked too.
    if (!e.eglChooseConfig(e.display, configAttributes, &config, 1, &count) || count < 1)
        return e.failure("eglChooseConfig (a pbuffer config for OpenGL ES 1)");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // Surface and context go straight into `e`, so if a later step fails the destructor frees what
    // was already made.
    e.surface = e.eglCreatePbufferSurface(e.display, config, surfaceAttributes);
    if (!e.surface) return e.failure("eglCreatePbufferSurface");
    // Version 1 matches the fixed-function calls bound above, such as glOrthox and
    // glVertexPointer.
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    e.context = e.eglCreateContext(e.display, config, nullptr, contextAttributes);
    if (!e.context) return e.failure("eglCreateContext");
    return Status::ok();
}

}  // namespace

Status GlesContext::create(const GlesLibrary& library, std::int32_t width, std::int32_t height,
                           std::unique_ptr<GlesContext>& out) {
    // Cleared first and set only at the end, so after a failure the caller holds no context, not
    // even the earlier one.
    out.reset();
    if (!library.isLoaded()) return Status::fail(ERROR_INVALID_HANDLE, "the OpenGL ES libraries are not loaded");
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return Status::fail(ERROR_INVALID_PARAMETER,
                            "frame of " + std::to_string(width) + "x" + std::to_string(height));
    std::unique_ptr<GlesContext> ctx(new GlesContext);
    // Kept as a pointer, and the bound functions live in that library too, so it must outlive this
    // context.
    ctx->library_ = &library;
    ctx->width_ = width;
    ctx->height_ = height;
    ctx->egl_ = std::make_unique<Egl>();
    Egl& e = *ctx->egl_;
    if (Status bound = bindEgl(library, e); !bound) return bound;
    if (Status bound = bindCore(library, ctx->gl_); !bound) return bound;
    if (Status opened = openDisplay(e); !opened) return opened;
    if (Status made = createSurfaceAndContext(e, width, height); !made) return made;
    // This has to come before glViewport, as GL calls act on the thread's current context.
    if (!ctx->makeCurrent()) return e.failure("eglMakeCurrent");
    ctx->gl_.glViewport(0, 0, width, height);
    out = std::move(ctx);
    return Status::ok();
}

bool GlesContext::makeCurrent() {
    Egl& e = *egl_;
    return e.eglMakeCurrent(e.display, e.surface, e.surface, e.context) != 0;
}

void GlesContext::releaseCurrent() {
    Egl& e = *egl_;
    // Leaves the calling thread with no context; call makeCurrent() before using GL on it again.
    e.eglMakeCurrent(e.display, nullptr, nullptr, nullptr);
}

// Reads the current context's pixels and does not make this one current itself.
Status GlesContext::readFrame(BitmapRef& target) {
    // A bitmap that already fits is written over, so anyone else holding it sees the new frame;
    // otherwise `target` gets a new one.
    if (!target || target->width() != width_ || target->height() != height_ ||
        target->format() != Bitmap::Format::Rgb32) {
        if (Status s = Bitmap::create(width_, height_, Bitmap::Format::Rgb32, target); !s) return s;
    }
    readBuffer_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    // A row of four-byte pixels is always a multiple of 4, so this alignment adds no padding and
    // rows lie exactly width * 4 bytes apart.
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_.glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer_.data());
    // GL keeps an error until it is asked for, so one left by earlier drawing can also show up
    // here.
    if (const std::uint32_t error = gl_.glGetError(); error != GL_NO_ERROR)
        return Status::fail(ERROR_READ_FAULT, "glReadPixels failed (GL error " + hex(static_cast<EGLint>(error)) + ")");
    // GL rows run bottom-up in red, green, blue, alpha; the bitmap's top-down in blue, green, red.
    for (std::int32_t y = 0; y < height_; ++y) {
        // Flips the picture: with a height of 480, bitmap row 0 comes from GL row 479.
        const std::uint8_t* src = readBuffer_.data() + static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
        std::uint8_t* dst = target->row(y);
        for (std::int32_t x = 0; x < width_; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            // The alpha that was read is dropped and the pixel marked opaque.
            dst[3] = 0xFF;
        }
    }
    target->touch();
    return Status::ok();
}

// Reads the frame first, so this context must be current here as well.
Status GlesContext::present(Window& window) {
    // Starting from the previous frame's bitmap saves making a new one each time the size is
    // unchanged.
    BitmapRef frame = frame_;
    if (Status s = readFrame(frame); !s) return s;
    frame_ = frame;
    auto dc = window.getDC();
    if (!dc->currentBitmap()) return Status::fail(ERROR_INVALID_WINDOW_HANDLE, "the window has no surface");
    DeviceContext source;
    source.selectObject(frame);
    // Copies one to one from the frame's top-left corner; a client area of another size does not
    // scale the picture.
    dc->bitBlt(0, 0, window.clientRect().width(), window.clientRect().height(), &source, 0, 0, SRCCOPY);
    // The window's content is now up to date, so its whole client area is marked as needing no
    // repaint.
    window.validateRect(nullptr);
    PaintStruct none;
    window.endPaint(none);
    return Status::ok();
}

}  // namespace platform
