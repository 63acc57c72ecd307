/*
 * Keeps an off-screen EGL surface of the screen's size and brings finished frames from it into a
 * window by reading the pixels back and blitting them. init goes through display, configuration,
 * context, surface and binding in that order, since each builds on the ones before, and then puts
 * GL into known defaults. Drawing code uses the enable and disable wrappers, which compare with
 * cached flags; the cache is right only while those states are not switched behind its back.
 * readFrame and swapBuffers read from the bound surface, so this context must be current on the
 * calling thread.
 */
#include "device/renderer/gl_context_impl.h"

#include "device/renderer/screen.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/device_context.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdio>

namespace device {

namespace {

constexpr EGLint kPlatformSurfacelessMesa = 0x31DD;
using GetPlatformDisplayFn = EGLDisplay (*)(std::uint32_t, void*, const EGLint*);

}  // namespace

SPGLColourComponents colourToComponents(GLColour colour) {
    auto channel = [&](int shift) {
        // Dividing by 255 and not 256 makes a full channel exactly one: 255 gives 65536 and 128
        // gives 32896. The shift by 32 needs the 64-bit type.
        const std::int64_t byte = (colour >> shift) & 0xFF;
        return CPFixed(static_cast<std::int32_t>((byte << 32) / (std::int64_t{255} << 16)));
    };
    return {channel(0), channel(8), channel(16), channel(24)};
}

GLColour componentsToColour(CPFixed red, CPFixed green, CPFixed blue, CPFixed alpha) {
    auto byte = [](CPFixed v) {
        // The result is truncated: 0x10000 gives 255 and 0x8000 gives 127. Components are expected
        // within 0 to 1.0, as the mask keeps the low eight bits and does not clamp.
        return static_cast<std::uint32_t>((static_cast<std::int64_t>(v.word) * 255) >> 16) & 0xFF;
    };
    return byte(red) | byte(green) << 8 | byte(blue) << 16 | byte(alpha) << 24;
}

// The context is registered before init has run, so code that fetches it must still ask isReady,
// as the map renderer's drawFrame does.
CPGLContextImpl::CPGLContextImpl() { setCurrent(this); }

CPGLContextImpl::~CPGLContextImpl() {
    // A context created later may have taken the place; that one stays current when this one goes.
    if (CPGLContext::current() == this) setCurrent(nullptr);
    release();
}

CPGLContextImpl* CPGLContextImpl::current() { return dynamic_cast<CPGLContextImpl*>(CPGLContext::current()); }

bool CPGLContextImpl::init(std::uintptr_t window, std::int32_t samples) {
    platform::Window* target =
        window ? platform::Window::fromHandle(static_cast<platform::WindowHandle>(window)) : nullptr;
    return init(nullptr, target, samples) == 1;
}

void CPGLContextImpl::releaseCurrent() {
    if (m_display) eglMakeCurrent(m_display, nullptr, nullptr, nullptr);
}

void CPGLContextImpl::setMultisample(bool on) {
    // With no samples the configuration was not asked for sample buffers, so there is nothing to
    // switch.
    if (!m_nSamples) return;
    on ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
}

int CPGLContextImpl::init(platform::DeviceContext* dc, platform::Window* window, std::int32_t samples) {
    m_hWnd = window;
    m_hDC = dc;
    m_nSamples = samples;
    // Only off-screen surfaces exist here; frames reach the window by copy, as the software renderer's do.
    m_nSurfaceType = EGL_PIXMAP_BIT;
    m_display = nullptr;
    m_surface = nullptr;
    screenSize(m_nWidth, m_nHeight);
    m_hBitmap = createScreenBitmap(dc);
    // Without the binding loaded there is nothing to call.
    if (!g_gles.eglGetDisplay || !g_gles.eglGetProcAddress) return 0;

    // A display without a window system when EGL offers one, else the default display.
    if (auto platformDisplay = reinterpret_cast<GetPlatformDisplayFn>(eglGetProcAddress("eglGetPlatformDisplayEXT")))
        m_display = platformDisplay(kPlatformSurfacelessMesa, nullptr, nullptr);
    // The fallback covers two cases: no surfaceless display was handed out, or one was but could
    // not be initialised. When the default display fails as well, the member goes back to null so
    // that release and makeCurrent do not use it.
    if (!m_display || !eglInitialize(m_display, &m_nMajor, &m_nMinor)) {
        m_display = eglGetDisplay(nullptr);
        if (!m_display || !eglInitialize(m_display, &m_nMajor, &m_nMinor)) {
            m_display = nullptr;
            return 0;
        }
    }
    // From here on a failing step returns with the display and whatever was created still in the
    // members, where release finds them.
    if (!chooseConfig()) return 0;
    m_context = eglCreateContext(m_display, m_config, nullptr, nullptr);
    if (!m_context) return 0;
    const EGLint size[] = {EGL_WIDTH, m_nWidth, EGL_HEIGHT, m_nHeight, EGL_NONE};
    m_surface = eglCreatePbufferSurface(m_display, m_config, size);
    if (!m_surface) return 0;
    if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) return 0;
    glViewport(0, 0, m_nWidth, m_nHeight);
    // GL calls act on the context bound to the thread, so the defaults can be set only after
    // eglMakeCurrent has succeeded.
    setDefaultState();
    return 1;
}

platform::BitmapRef CPGLContextImpl::createScreenBitmap(platform::DeviceContext*) {
    // Bitmaps are top-down here, with red, green and blue in the bytes that the masks of a 32-bit bitmap name.
    std::int32_t w = 0, h = 0;
    screenSize(w, h);
    return platform::Bitmap::make(w, h, platform::Bitmap::Format::Rgb32);
}

int CPGLContextImpl::chooseConfig() {
    // Assigning starts the list afresh, so a second init does not append to the old one. It holds
    // name and value pairs, and the EGL_NONE pushed last tells eglChooseConfig where they end.
    m_attributes = {EGL_LEVEL, 0};
    if (m_nSurfaceType == EGL_PIXMAP_BIT)
        m_attributes.insert(m_attributes.end(),
                            {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, EGL_DONT_CARE});
    else
        m_attributes.insert(m_attributes.end(),
                            {EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_ALPHA_SIZE, EGL_DONT_CARE});
    // The off-screen surface is a pbuffer.
    m_attributes.insert(m_attributes.end(),
                        {EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, EGL_DONT_CARE, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT});
    // EGL takes the sample count as a minimum, like the colour and depth sizes, so the
    // configuration found may offer more than was asked for.
    if (m_nSamples) m_attributes.insert(m_attributes.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, m_nSamples});
    m_attributes.push_back(EGL_NONE);
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked along
    // with the result.
    return eglChooseConfig(m_display, m_attributes.data(), &m_config, 1, &count) && count == 1 ? 1 : 0;
}

// Calls GL directly and not through the wrappers: after a second init the flags still describe the
// previous context, and a wrapper would skip a switch that the new one needs. Each flag is set
// next to its call so that cache and GL start out equal.
void CPGLContextImpl::setDefaultState() {
    glClearColorx(0x10000, 0x10000, 0x10000, 0x10000);
    glClearDepthx(0x10000);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE);
    glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    m_bCulling = 0;
    glDisable(GL_BLEND);
    m_bBlending = 0;
    glDisable(GL_DEPTH_TEST);
    m_bDepthTest = 0;
    glShadeModel(GL_FLAT);
    m_bSmoothShading = 0;
    glDisable(GL_LINE_SMOOTH);
    m_bLineSmoothing = 0;
    m_bIndexMode = 0;
    glDisable(GL_TEXTURE_2D);
    m_bTexturing = 0;
    glDisableClientState(GL_VERTEX_ARRAY);
    m_bVertexArray = 0;
    glDisableClientState(GL_COLOR_ARRAY);
    m_bColorArray = 0;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    m_bTexCoordArray = 0;
    m_bSecondFlag = 0;
    // GL starts with multisampling on; it stays off here until setMultisample asks for it.
    if (m_nSamples) glDisable(GL_MULTISAMPLE);
}

std::vector<std::uint32_t> CPGLContextImpl::readFrame(std::int32_t& width, std::int32_t& height) const {
    width = m_nWidth;
    height = m_nHeight;
    std::vector<std::uint32_t> bottomUp;
    if (!m_surface) {
        width = height = 0;
        return bottomUp;
    }
    bottomUp.resize(static_cast<std::size_t>(width) * height);
    // Pixels of four bytes meet this alignment at any width, so the rows arrive without padding
    // and can be copied as width words each.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint32_t> topDown(bottomUp.size());
    // GL delivers the bottom row first: with a height of 480, output row 0 is taken from row 479
    // and output row 479 from row 0.
    for (std::int32_t y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width, width,
                    topDown.begin() + static_cast<std::ptrdiff_t>(y) * width);
    return topDown;
}

void CPGLContextImpl::swapBuffers() {
    // A context set up without a window has nowhere to present to; its frames are fetched with
    // readFrame.
    if (!m_surface || !m_hWnd || !m_hBitmap) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const std::int32_t screenWidth = m_hBitmap->width();
    const std::int32_t screenHeight = m_hBitmap->height();
    const std::int32_t w = std::min(screenWidth, static_cast<std::int32_t>(viewport[2]));
    const std::int32_t h = std::min(screenHeight, static_cast<std::int32_t>(viewport[3]));
    // Returns before the costly read-back when the viewport is empty, which is also what the zeros
    // above lead to if the query writes nothing.
    if (w <= 0 || h <= 0) return;
    std::int32_t fw = 0, fh = 0;
    const std::vector<std::uint32_t> frame = readFrame(fw, fh);
    const std::int32_t rows = std::min(fh, screenHeight);
    const std::int32_t columns = std::min(fw, screenWidth);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint32_t* src = frame.data() + static_cast<std::size_t>(y) * fw;
        std::uint8_t* dst = m_hBitmap->row(y);
        for (std::int32_t x = 0; x < columns; ++x, dst += 4) {
            // Turns a word with red in the low byte into bytes in the order blue, green, red:
            // 0xFF0000FF, pure red, is stored as 00 00 FF FF. The last byte is fixed at 0xFF,
            // whatever alpha the frame holds.
            dst[0] = static_cast<std::uint8_t>(src[x] >> 16);
            dst[1] = static_cast<std::uint8_t>(src[x] >> 8);
            dst[2] = static_cast<std::uint8_t>(src[x]);
            dst[3] = 0xFF;
        }
    }
    m_hBitmap->touch();
    auto dc = m_hWnd->getDC();
    if (!dc->currentBitmap()) return;
    // The viewport starts at the bottom of the frame and the bitmap is top-down: its bottom h rows go to the top
    // of the window.
    const auto memory = platform::DeviceContext::createCompatible(dc.get());
    const platform::BitmapRef previous = memory->selectObject(m_hBitmap);
    // With 480 screen rows and a viewport 300 high, the source starts at row 180 and lands at row
    // 0 of the window.
    dc->bitBlt(0, 0, w, h, memory.get(), 0, screenHeight - h, platform::SRCCOPY);
    // Takes the bitmap out of the memory context before that goes away, since the member is used
    // again for the next frame.
    memory->selectObject(previous);
    m_hWnd->validateRect(nullptr);
    // A frame drawn outside a paint (an animation step, a zoom button) reaches the screen too.
    m_hWnd->surfaceDrawn();
}

void CPGLContextImpl::release() {
    if (m_display) {
        if (eglMakeCurrent(m_display, m_surface, m_surface, m_context)) eglSwapBuffers(m_display, m_surface);
        // EGL puts off destroying a context or surface that is still current, so the unbinding has
        // to come before the two destroy calls.
        eglMakeCurrent(m_display, nullptr, nullptr, nullptr);
        if (m_context) eglDestroyContext(m_display, m_context);
        if (m_surface) eglDestroySurface(m_display, m_surface);
        // The display is not terminated: it is one per process, and terminating it unloads the driver while the
        // driver's own caches still live; the next `init` finds it initialised.
    }
    m_hWnd = nullptr;
    m_hDC = nullptr;
    m_hBitmap.reset();
    // With the display null, a repeated release skips EGL altogether, and makeCurrent and
    // releaseCurrent make no EGL call either.
    m_display = m_surface = m_context = m_config = nullptr;
}

bool CPGLContextImpl::makeCurrent() {
    if (!m_display) return false;  // never set up, or released
    if (eglMakeCurrent(m_display, m_surface, m_surface, m_context)) return true;
    std::fprintf(stderr, "Unable to make current context\n");
    return false;
}

void CPGLContextImpl::setClearColor(CPFixed red, CPFixed green, CPFixed blue, CPFixed alpha) {
    glClearColorx(red.word, green.word, blue.word, alpha.word);
}

void CPGLContextImpl::setClearColor(GLColour c) {
    // channelToFixed keeps only the low byte of its argument, so the shifted words need no mask:
    // 0xFFE6E0B0 shifted by 8 ends in E0, the green channel.
    glClearColorx(channelToFixed(c), channelToFixed(c >> 8), channelToFixed(c >> 16), channelToFixed(c >> 24));
}

void CPGLContextImpl::setColor(GLColour c) {
    glColor4x(channelToFixed(c), channelToFixed(c >> 8), channelToFixed(c >> 16), channelToFixed(c >> 24));
}

void CPGLContextImpl::switchCap(std::uint32_t& flag, GLenum cap, bool on) {
    // Comparing truth values lets a repeated request return without a GL call; the flag is
    // rewritten only together with the switch.
    if ((flag != 0) == on) return;
    on ? glEnable(cap) : glDisable(cap);
    flag = on ? 1 : 0;
}

// Vertex arrays are client state in GL and have their own pair of calls, so they cannot go through
// switchCap.
void CPGLContextImpl::switchArray(std::uint32_t& flag, GLenum array, bool on) {
    if ((flag != 0) == on) return;
    on ? glEnableClientState(array) : glDisableClientState(array);
    flag = on ? 1 : 0;
}

void CPGLContextImpl::enableBlending() { switchCap(m_bBlending, GL_BLEND, true); }
void CPGLContextImpl::disableBlending() { switchCap(m_bBlending, GL_BLEND, false); }
void CPGLContextImpl::enableDepthTest() { switchCap(m_bDepthTest, GL_DEPTH_TEST, true); }
void CPGLContextImpl::disableDepthTest() { switchCap(m_bDepthTest, GL_DEPTH_TEST, false); }
void CPGLContextImpl::enableTexturing() { switchCap(m_bTexturing, GL_TEXTURE_2D, true); }
void CPGLContextImpl::disableTexturing() { switchCap(m_bTexturing, GL_TEXTURE_2D, false); }
void CPGLContextImpl::enableVertexArray() { switchArray(m_bVertexArray, GL_VERTEX_ARRAY, true); }
void CPGLContextImpl::disableVertexArray() { switchArray(m_bVertexArray, GL_VERTEX_ARRAY, false); }
void CPGLContextImpl::enableColorArray() { switchArray(m_bColorArray, GL_COLOR_ARRAY, true); }
void CPGLContextImpl::disableColorArray() { switchArray(m_bColorArray, GL_COLOR_ARRAY, false); }
void CPGLContextImpl::enableTexCoordArray() { switchArray(m_bTexCoordArray, GL_TEXTURE_COORD_ARRAY, true); }
void CPGLContextImpl::disableTexCoordArray() { switchArray(m_bTexCoordArray, GL_TEXTURE_COORD_ARRAY, false); }

// The shading model is left as it was. With the colour array off, vertices take the colour last
// given to setColor.
void CPGLContextImpl::beginFlatOverlay(bool blending) {
    enableVertexArray();
    disableColorArray();
    disableTexCoordArray();
    disableTexturing();
    disableDepthTest();
    blending ? enableBlending() : disableBlending();
}

void CPGLContextImpl::beginTexturedOverlay() {
    enableVertexArray();
    enableTexCoordArray();
    disableColorArray();
    enableTexturing();
    setFlatShading();
    disableDepthTest();
    enableBlending();
}

void CPGLContextImpl::setSmoothShading() {
    if (m_bSmoothShading) return;
    glShadeModel(GL_SMOOTH);
    m_bSmoothShading = 1;
}

void CPGLContextImpl::setFlatShading() {
    if (!m_bSmoothShading) return;
    glShadeModel(GL_FLAT);
    m_bSmoothShading = 0;
}

void CPGLContextImpl::enableCulling() {
    if (m_bCulling) return;
    glEnable(GL_CULL_FACE);
    // Counter-clockwise faces are the front, so clockwise ones are dropped. Side and winding are
    // set at each switch-on, which leaves disableCulling only the capability to turn off.
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    m_bCulling = 1;
}

void CPGLContextImpl::disableCulling() { switchCap(m_bCulling, GL_CULL_FACE, false); }

// Not cached: every call reaches GL, with the raw fixed-point words, where 0x10000 is the far end
// of the range.
void CPGLContextImpl::setDepthRange(CPFixed nearValue, CPFixed farValue) {
    glDepthRangex(nearValue.word, farValue.word);
}

}  // namespace device
