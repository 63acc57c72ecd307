#pragma once

// The map window's OpenGL ES context: EGL display, configuration, rendering context and drawing surface, the
// fixed-function defaults the renderer assumes, presentation of finished frames, and the cache of GL switches
// through which drawing code avoids redundant state changes.
//
// EGL here has no window or pixmap surfaces: the context always draws into an off-screen pbuffer of the screen's
// size, and presenting reads the frame into a bitmap of the screen's size and copies the viewport's rows from it
// into the window, as the software renderer's pixmap surface is presented.

#include "device/renderer/fixed.h"
#include "device/renderer/gl_context.h"
#include "device/renderer/gles_api.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <vector>

namespace platform {
class DeviceContext;
class Window;
}  // namespace platform

namespace device {

/// Packed colour: 0xAABBGGRR, red in the low byte.
using GLColour = std::uint32_t;

/// byte * 65536 / 255, truncated: the GL fixed value of one colour channel.
inline GLfixed channelToFixed(std::uint32_t byte) {
    return static_cast<GLfixed>(static_cast<float>(byte & 0xFF) * (1.0f / 255.0f) * 65536.0f);
}

struct SPGLColourComponents {
    CPFixed red, green, blue, alpha;
};
/// Each channel as (byte << 32) / (255 << 16) in 64 bits.
SPGLColourComponents colourToComponents(GLColour colour);
/// Each component as (value * 255) >> 16, packed.
GLColour componentsToColour(CPFixed red, CPFixed green, CPFixed blue, CPFixed alpha);

/// The EGL implementation of the map window's GL context.
class CPGLContextImpl : public CPGLContext {
public:
    /// Becomes the current GL context.
    CPGLContextImpl();
    /// Clears the current GL context and releases everything.
    ~CPGLContextImpl() override;
    CPGLContextImpl(const CPGLContextImpl&) = delete;
    CPGLContextImpl& operator=(const CPGLContextImpl&) = delete;

    /// The current GL context when it is this implementation, else null.
    static CPGLContextImpl* current();

    /// Opens EGL and makes the context current: 1 when ready, 0 at the first failing step (nothing is undone;
    /// `release` cleans up). `window` and `dc` may be null for a context that is only read back.
    int init(platform::DeviceContext* dc, platform::Window* window, std::int32_t samples);
    /// The same for a window given by its handle (0 for none).
    bool init(std::uintptr_t window, std::int32_t samples) override;
    /// Whether `init` set up a surface to draw on.
    bool isReady() const { return m_surface != nullptr; }
    /// Presents the frame: the viewport's rows are copied into the window.
    void swapBuffers();
    /// Destroys surface and context and forgets the display. Safe to repeat.
    void release() override;
    bool makeCurrent() override;
    void releaseCurrent() override;
    void setMultisample(bool on) override;

    /// The attribute list `chooseConfig` asks for (kept for inspection).
    const std::vector<EGLint>& configAttributes() const { return m_attributes; }
    /// The frame as 0xAABBGGRR words, rows from the top; empty without a surface.
    std::vector<std::uint32_t> readFrame(std::int32_t& width, std::int32_t& height) const;
    std::int32_t surfaceWidth() const { return m_nWidth; }
    std::int32_t surfaceHeight() const { return m_nHeight; }

    // Clear and current colours.
    void setClearColor(CPFixed red, CPFixed green, CPFixed blue, CPFixed alpha);
    void setClearColor(GLColour colour);
    void setColor(GLColour colour);

    // GL state wrappers: a GL call only when the cached flag changes.
    void enableBlending();
    void disableBlending();
    void enableDepthTest();
    void disableDepthTest();
    void setSmoothShading();
    void setFlatShading();
    void enableTexturing();
    void disableTexturing();
    void enableVertexArray();
    void disableVertexArray();
    void enableColorArray();
    void disableColorArray();
    void enableTexCoordArray();
    void disableTexCoordArray();
    void enableCulling();
    void disableCulling();
    void setDepthRange(CPFixed nearValue, CPFixed farValue);
    /// Untextured geometry of one colour over the map: the vertex array alone, no texturing, no depth test,
    /// blending as asked.
    void beginFlatOverlay(bool blending);
    /// Textured quads over the map: vertex and texture-coordinate arrays without colours, texturing, flat shading,
    /// no depth test, blending. The caller binds its texture.
    void beginTexturedOverlay();
    void setIndexMode(std::uint32_t on) { m_bIndexMode = on; }

    platform::Window* m_hWnd = nullptr;
    platform::DeviceContext* m_hDC = nullptr;
    /// EGL_WINDOW_BIT or EGL_PIXMAP_BIT; 0 before `init`.
    std::int32_t m_nSurfaceType = 0;
    EGLDisplay m_display = nullptr;
    EGLSurface m_surface = nullptr;
    EGLContext m_context = nullptr;
    EGLConfig m_config = nullptr;
    EGLint m_nMajor = 0;
    EGLint m_nMinor = 0;
    /// The frames' bitmap: the screen's size, top-down, 32 bits a pixel; made by `init`, freed by `release`.
    platform::BitmapRef m_hBitmap;

    // The state cache, mirroring the GL switches.
    std::uint32_t m_bBlending = 0;
    std::uint32_t m_bDepthTest = 0;
    std::uint32_t m_bSmoothShading = 0;
    std::uint32_t m_bLineSmoothing = 0;
    std::uint32_t m_bIndexMode = 0;
    std::uint32_t m_bTexturing = 0;
    std::uint32_t m_bVertexArray = 0;
    std::uint32_t m_bColorArray = 0;
    std::uint32_t m_bTexCoordArray = 0;
    std::uint32_t m_bSecondFlag = 0;
    std::uint32_t m_bCulling = 0;

    /// A top-down 32-bit bitmap of the screen's size, all black; null when it cannot be had.
    static platform::BitmapRef createScreenBitmap(platform::DeviceContext* dc);

private:
    int chooseConfig();
    void setDefaultState();
    void switchCap(std::uint32_t& flag, GLenum cap, bool on);
    void switchArray(std::uint32_t& flag, GLenum array, bool on);

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::vector<EGLint> m_attributes;
};

}  // namespace device
