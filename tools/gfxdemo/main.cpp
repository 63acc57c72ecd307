// gfxdemo: a test card drawn through the platform's drawing layer into a window
// of the device's screen size, with an OpenGL ES inset read back from its frame.
//
//   gfxdemo [--screenshot FILE.png]
//
// The screen size is the device's (WENDAR_DEVICE or the folders above the
// program), else 800 x 480. With
// --screenshot the screen is captured once the card is shown, and the program ends.

#include "platform/gfx/device_context.h"
#include "platform/gfx/smooth_graphics.h"
#include "platform/gles/gles_context.h"
#include "platform/gles/gles_library.h"
#include "platform/os/device.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "platform/window/window.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace platform;

namespace {

// Everything here hangs on window messages: main creates the card, its OpenGL ES inset and, if
// asked, a capturing window, then hands control to the message loop. WM_PAINT makes the card call
// its four drawing blocks in turn on one device context, so pens, colours and modes set by one
// block are still in force in the next. The loop ends when the card is destroyed or the capture is
// done, and the posted quit code becomes the program's exit code.
constexpr std::uintptr_t kScreenshotTimer = 1;

// The negated height asks for the size of the letters rather than of the whole line cell, as in
// GDI. The escapement counts tenths of a degree: 300 turns the text by 30 degrees.
FontRef font(int height, int weight = FW_NORMAL, int escapement = 0, int quality = ANTIALIASED_QUALITY) {
    LogFont d;
    d.height = -height;
    d.weight = weight;
    d.escapement = escapement;
    d.quality = static_cast<std::uint8_t>(quality);
    d.faceName = u"Liberation Sans";
    return createFontIndirect(d);
}

// Leaves its transparent background mode, grey text colour and 12-pixel font selected in the
// context, so a caller that needs others sets them after this call.
void label(DeviceContext& dc, int x, int y, const std::u16string& text) {
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(rgb(40, 40, 40));
    dc.selectObject(font(12));
    dc.textOut(x, y, text);
}

void drawLines(DeviceContext& dc, int x, int y) {
    label(dc, x, y, u"Pens");
    struct Style {
        std::uint32_t style;
        int width;
        const char16_t* name;
    };
    const std::array<Style, 9> styles = {{{PS_SOLID, 1, u"solid"},
                                          {PS_DASH, 1, u"dash"},
                                          {PS_DOT, 1, u"dot"},
                                          {PS_DASHDOT, 1, u"dash dot"},
                                          {PS_DASHDOTDOT, 1, u"dash dot dot"},
                                          {PS_ALTERNATE, 1, u"alternate"},
                                          {PS_GEOMETRIC | PS_ENDCAP_FLAT, 7, u"7 px, flat"},
                                          {PS_GEOMETRIC | PS_ENDCAP_ROUND, 7, u"7 px, round"},
                                          {PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH, 5, u"5 px dashed, flat"}}};
    for (std::size_t i = 0; i < styles.size(); ++i) {
        // Rows stand 16 pixels apart: the ninth lies at y + 152, just above the zigzag, which
        // starts at y + 165.
        const int ly = y + 24 + static_cast<int>(i) * 16;
        dc.selectObject(createPen(styles[i].style, styles[i].width, rgb(0, 0, 140)));
        dc.moveTo(x + 10, ly);
        dc.lineTo(x + 150, ly);
        label(dc, x + 160, ly - 7, styles[i].name);
    }
    // A wide polyline with mitred and rounded joins.
    const std::array<Point, 4> zig = {{{x + 10, y + 190}, {x + 50, y + 165}, {x + 90, y + 190}, {x + 130, y + 165}}};
    dc.selectObject(createPen(PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT, 6, rgb(0, 120, 0)));
    dc.polyline(zig);
}

void drawFills(DeviceContext& dc, int x, int y) {
    label(dc, x, y, u"Brushes, hatches, pattern, raster operations");
    dc.selectStockObject(BLACK_PEN);
    // The background colour fills the gaps between hatch lines in opaque mode only, and label has
    // just left the mode transparent, so both are set after it.
    dc.setBkColor(rgb(255, 250, 205));
    dc.setBkMode(OPAQUE);
    // The six hatch styles run from 0 to 5, so h serves both as the style and as the column: the
    // last box spans x + 210 to x + 245.
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
        dc.selectObject(createHatchBrush(h, rgb(150, 0, 0)));
        dc.rectangle(x + 10 + h * 40, y + 22, x + 45 + h * 40, y + 57);
    }
    // A checkerboard of 4-pixel squares: pixel (5, 2) gives 1 ^ 0 and turns dark, pixel (5, 6)
    // gives 1 ^ 1 and turns light.
    BitmapRef tile = Bitmap::make(8, 8);
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 8; ++tx)
            tile->setPixel(tx, ty, ((tx / 4) ^ (ty / 4)) ? rgb(0, 90, 160) : rgb(170, 220, 255));
    dc.selectObject(createPatternBrush(tile));
    // Ties the pattern's grid to the block's own position instead of the window's corner.
    dc.setBrushOrg(x + 2, y + 2);
    dc.ellipse(x + 10, y + 65, x + 90, y + 125);
    // A star: winding fills its centre, alternate leaves it open.
    for (const int mode : {ALTERNATE, WINDING}) {
        const int cx = x + (mode == ALTERNATE ? 130 : 200), cy = y + 95;
        std::array<Point, 5> star;
        for (int i = 0; i < 5; ++i) {
            // Starts at the top, (cx, cy - 30), as y grows downwards, and steps 144 degrees, so
            // each edge skips a point and the outline crosses itself. The centre is thereby wound
            // twice, which is what the two fill modes treat differently.
            const double a = -M_PI / 2 + i * 4 * M_PI / 5;
            star[static_cast<std::size_t>(i)] = {cx + static_cast<int>(30 * std::cos(a)),
                                                 cy + static_cast<int>(30 * std::sin(a))};
        }
        dc.setPolyFillMode(mode);
        dc.selectObject(createSolidBrush(rgb(230, 160, 0)));
        dc.polygon(star);
    }
    // XOR over the shapes inverts what lies below.
    dc.setROP2(R2_XORPEN);
    // The raster operation applies to the pen as well, so an outline would be XORed too; the null
    // pen leaves the fill alone.
    dc.selectStockObject(NULL_PEN);
    // White flips every bit of a channel: the star's (230, 160, 0) becomes (25, 95, 255).
    dc.selectObject(createSolidBrush(rgb(255, 255, 255)));
    dc.rectangle(x + 160, y + 80, x + 245, y + 115);
    // Back to plain copying, or the halo's stroke and fill, drawn later in the same context, would
    // be XORed as well.
    dc.setROP2(R2_COPYPEN);
}

void drawText(DeviceContext& dc, int x, int y) {
    label(dc, x, y, u"Text: turned, haloed, Polish");
    const std::u16string polish = u"Łódź, ulica Żółkiewskiego";
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(rgb(0, 0, 0));
    dc.selectObject(font(18, FW_BOLD));
    dc.textOut(x + 10, y + 22, polish);
    // A white halo from the stroked text path, then the text over it, on a dark band.
    dc.fillSolidRect({x + 5, y + 48, x + 300, y + 82}, rgb(60, 90, 60));
    // The same rectangle and flags serve the path and the text drawn over it, which keeps the
    // letters centred in their halo.
    Rect band{x + 5, y + 48, x + 300, y + 82};
    dc.beginPath();
    dc.drawText(polish, band, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    dc.endPath();
    // The stroke straddles the letters' outline, so of its 4 pixels about 2 show outside them.
    dc.selectObject(createPen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 4, rgb(255, 255, 255)));
    dc.selectStockObject(WHITE_BRUSH);
    // Painting uses the path up, so the letters are drawn once more as ordinary text on top.
    dc.strokeAndFillPath();
    dc.drawText(polish, band, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    for (const int degrees : {30, 90}) {
        // Both texts turn counter-clockwise and climb from their starting point, which is why they
        // start at the bottom of the block.
        dc.selectObject(font(14, FW_NORMAL, degrees * 10));
        dc.setTextColor(degrees == 30 ? rgb(160, 0, 80) : rgb(0, 70, 160));
        dc.textOut(x + (degrees == 30 ? 20 : 290), y + 200, degrees == 30 ? u"Żółkiewskiego 30°" : u"Łódź 90°");
    }
}

void drawBlending(DeviceContext& dc, int x, int y) {
    label(dc, x, y, u"Alpha blend, key-colour blit, smooth drawing");
    // Stripes to blend over.
    for (int i = 0; i < 6; ++i)
        dc.fillSolidRect({x + 10 + i * 25, y + 22, x + 35 + i * 25, y + 102},
                         i % 2 ? rgb(30, 30, 30) : rgb(240, 240, 240));
    // This format keeps an alpha value for each pixel, which the blend below reads.
    BitmapRef glow = Bitmap::make(120, 60, Bitmap::Format::Argb32);
    for (int py = 0; py < 60; ++py)
        for (int px = 0; px < 120; ++px) {
            // The distance is scaled to the ellipse that just fits the bitmap: 0 in the centre, 1
            // on its edge. Pixel (90, 30) has d = 0.5 and alpha 127. Beyond the edge alpha is set
            // to 0, as a negative value would wrap round in the 8-bit cast.
            const double d = std::hypot((px - 60) / 60.0, (py - 30) / 30.0);
            const int a = d >= 1 ? 0 : static_cast<int>(255 * (1 - d));
            glow->setPixelAlpha(px, py, rgb(255, 120, 0), static_cast<std::uint8_t>(a));
        }
    DeviceContext glowDc;
    glowDc.selectObject(glow);
    // A constant alpha of 255 adds no fading of its own, so the pixels' alpha alone decides the
    // mix.
    dc.alphaBlend(x + 15, y + 32, 120, 60, &glowDc, 0, 0, 120, 60, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // A magenta-keyed sprite, doubled.
    BitmapRef sprite = Bitmap::make(16, 16);
    // The key colour must cover the bitmap before the arrow is drawn: what still has it at the
    // blit is skipped, and only the arrow reaches the card.
    sprite->fill(kKeyMagenta);
    DeviceContext spriteDc;
    spriteDc.selectObject(sprite);
    spriteDc.selectObject(createSolidBrush(rgb(0, 160, 0)));
    spriteDc.selectStockObject(BLACK_PEN);
    const std::array<Point, 3> arrow = {{{8, 1}, {14, 14}, {2, 14}}};
    spriteDc.polygon(arrow);
    dc.transparentBlt(x + 175, y + 30, 32, 32, &spriteDc, 0, 0, 16, 16, kKeyMagenta);
    SmoothGraphics g(dc);
    const std::array<PointF, 4> path = {
        {{x + 175.f, y + 95.f}, {x + 205.f, y + 70.f}, {x + 235.f, y + 98.f}, {x + 265.f, y + 72.f}}};
    g.setLineCap(SmoothGraphics::LineCap::Round);
    g.drawLines(path, argb(160, 200, 0, 0), 6);
    g.fillEllipse({x + 215.f, y + 28.f, 45.f, 30.f}, argb(110, 0, 0, 255));
}

// Repaints the whole card on every WM_PAINT and keeps no picture between paints. The blocks stand
// at fixed pixels whatever the client size; the turned texts start at y = 450, so a lower window
// cuts the card off.
class TestCard : public Window {
public:
    std::unique_ptr<GlesContext>* gles = nullptr;

    LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_PAINT) {
            PaintStruct ps;
            beginPaint(ps);
            DeviceContext& dc = *ps.dc;
            const Rect all = clientRect();
            dc.fillSolidRect(all, rgb(250, 250, 250));
            dc.selectObject(font(20, FW_BOLD));
            dc.setTextColor(rgb(0, 0, 0));
            dc.setBkMode(TRANSPARENT);
            dc.textOut(10, 6, u"Wendar drawing test card");
            drawLines(dc, 10, 40);
            drawFills(dc, 280, 40);
            drawText(dc, 10, 250);
            drawBlending(dc, 330, 250);
            endPaint(ps);
            return 0;
        }
        // Ends the message loop with exit code 0; the message still goes on to the default
        // handling.
        if (message == WM_DESTROY) MessageLoop::postQuitMessage(0);
        return defWindowProc(message, wParam, lParam);
    }
};

/// A child window showing a frame drawn with OpenGL ES.
class GlesInset : public Window {
public:
    // Filled by main before the window is created. While it is null, painting falls through to the
    // default handling.
    std::unique_ptr<GlesContext> context;

    LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_PAINT && context) {
            const GlesCore& gl = context->gl();
            // Colours and coordinates are 16.16 fixed-point numbers, in which 1 is 65536; a plain
            // integer would be taken as a tiny fraction. Zero is the same in both.
            gl.glClearColorx(toFixed(0.1), toFixed(0.1), toFixed(0.3), toFixed(1));
            gl.glClear(GL_COLOR_BUFFER_BIT);
            gl.glMatrixMode(GL_PROJECTION);
            gl.glLoadIdentity();
            // Bottom and top are swapped, so y grows downwards from the upper edge as in the
            // window, one unit to a pixel.
            gl.glOrthox(0, toFixed(context->width()), toFixed(context->height()), 0, toFixed(-1), toFixed(1));
            const GLfixed w = toFixed(context->width()), h = toFixed(context->height());
            // For the 150 x 110 frame the corners are (75, 10), (140, 100) and (10, 100).
            const std::array<GLfixed, 6> v = {w / 2,           toFixed(10), w - toFixed(10),
                                              h - toFixed(10), toFixed(10), h - toFixed(10)};
            // Four values a corner, red, green, blue and alpha: the corners are pure red, green
            // and blue, all opaque, and the colours run into each other between them.
            const std::array<GLfixed, 12> c = {toFixed(1), 0,          0, toFixed(1), 0,          toFixed(1),
                                               0,          toFixed(1), 0, 0,          toFixed(1), toFixed(1)};
            gl.glEnableClientState(GL_VERTEX_ARRAY);
            gl.glEnableClientState(GL_COLOR_ARRAY);
            gl.glVertexPointer(2, GL_FIXED, 0, v.data());
            gl.glColorPointer(4, GL_FIXED, 0, c.data());
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);
            // Waits until the drawing is complete, so that present takes a finished frame.
            gl.glFinish();
            context->present(*this);
            return 0;
        }
        return defWindowProc(message, wParam, lParam);
    }
};

// Exists to receive the timer message: one tick takes the picture and ends the loop, with code 1
// if the file could not be written.
class Screenshooter : public Window {
public:
    std::string path;
    LResult windowProc(std::uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_TIMER && wParam == kScreenshotTimer) {
            // A window timer repeats until it is killed; stopping it first keeps this to a single
            // capture.
            killTimer(kScreenshotTimer);
            // Window 0 stands for the whole primary screen, so anything else shown there is in the
            // picture too.
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
            const bool ok = shot.save(QString::fromStdString(path), "PNG");
            std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "wrote" : "could not write", path.c_str(), shot.width(),
                         shot.height());
            MessageLoop::postQuitMessage(ok ? 0 : 1);
            return 0;
        }
        return defWindowProc(message, wParam, lParam);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        // As the last argument the option has no file name, fails this test and gets its own
        // message below. When it is given twice, the later file name wins.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
            continue;
        }
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        if (!help && std::strcmp(argv[i], "--screenshot") == 0)
            std::fprintf(stderr, "gfxdemo: --screenshot needs the picture to write after it\n");
        else if (!help)
            std::fprintf(stderr, "gfxdemo: unknown argument %s\n", argv[i]);
        std::fputs(
            "usage: gfxdemo [--screenshot FILE.png]\n"
            "  --screenshot FILE.png  captures the screen into the PNG file once the card is shown, and ends\n",
            help ? stdout : stderr);
        return help ? 0 : 2;
    }
    Size screen{800, 480};
    Device device;
    std::string why;
    if (Device::find(device, why) == ERROR_SUCCESS)
        screen = {device.screenWidth(), device.screenHeight()};
    else
        std::fprintf(stderr, "gfxdemo: no device (%s); the screen is 800 x 480\n", why.c_str());

    TestCard card;
    if (!card.create(nullptr, {0, 0, screen.cx, screen.cy}, u"gfxdemo")) return 1;
    ScreenHost host(card, u"Wendar test card", false);

    // Declared before the inset because locals are destroyed in reverse: the inset's context goes
    // first, while the library it was created from is still there.
    GlesLibrary library;
    GlesInset inset;
    // Failing to load OpenGL ES or to create the context is only reported; the card is shown all
    // the same.
    if (const Status s = library.load(false); s) {
        if (const Status c = GlesContext::create(library, 150, 110, inset.context); !c)
            std::fprintf(stderr, "gfxdemo: %s\n", c.message.c_str());
    } else {
        std::fprintf(stderr, "gfxdemo: %s\n", s.message.c_str());
    }
    // Has the context's 150 x 110 pixels, 20 in from the right-hand edge: on an 800-pixel screen
    // it spans x from 630 to 780.
    inset.create(&card, {screen.cx - 170, 60, screen.cx - 20, 170});
    host.show();

    Screenshooter shooter;
    if (!screenshot.empty()) {
        shooter.path = screenshot;
        shooter.create(&card, {0, 0, 0, 0}, u"", false);
        // The tick is delivered by the loop started below, and the 700 ms leave the windows time
        // to paint first.
        shooter.setTimer(kScreenshotTimer, 700);
    }
    return MessageLoop::current().run();
}
