// What styling costs over plain drawing: lines, areas and labels drawn
// through their style objects against the same shapes drawn straight through
// the drawing layer with the pens, brushes and label pictures those styles made.

#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_label.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "support/figures.h"

#include <vector>

namespace {

using namespace styling;
using platform::Point;

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kLines = 4000;
constexpr int kAreas = 4000;
constexpr int kLabels = 2000;

// Input for both timed passes. Each label is one point, taken as the centre of its text.
struct Scene {
    std::vector<std::vector<Point>> lines, areas;
    std::vector<Point> labels;
};

// The seed is fixed, so every run draws the same shapes and results stay comparable. The order of
// the calls to next decides the scene: adding, removing or moving one changes everything after it.
Scene makeScene() {
    Scene s;
    unsigned seed = 12345;
    const auto next = [&](int range) {
        // Unsigned arithmetic wraps by definition, so the overflow is harmless. The shift drops
        // the low bits, which repeat quickly in a generator of this kind. From 12345 the first
        // seed is 3554416254; shifted it is 13884438, and modulo 800 the first x is 438.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < kLines; ++i) {
        std::vector<Point> line;
        int x = next(kWidth), y = next(kHeight);
        for (int k = 0; k < 6; ++k) {
            line.push_back({x, y});
            // Each step lies between -30 and 29, so a line may wander off the bitmap.
            x += next(60) - 30;
            y += next(60) - 30;
        }
        s.lines.push_back(line);
    }
    for (int i = 0; i < kAreas; ++i) {
        const int x = next(kWidth), y = next(kHeight), r = 4 + next(20);
        // A five-cornered area with r from 4 to 23. At (100, 100) with r = 10 the corners are
        // (100, 90), (110, 100), (105, 110), (95, 110) and (90, 100).
        s.areas.push_back({{x, y - r}, {x + r, y}, {x + r / 2, y + r}, {x - r / 2, y + r}, {x - r, y}});
    }
    for (int i = 0; i < kLabels; ++i) s.labels.push_back({next(kWidth), next(kHeight)});
    return s;
}

WENDAR_FIGURE(styling_draw) {
    platform::DeviceContext context;
    auto bitmap = platform::Bitmap::make(kWidth, kHeight);
    context.selectObject(bitmap);
    CPDC dc;
    SPDeviceMetrics m;
    m.logPixelsX = m.logPixelsY = 96;
    m.horzRes = kWidth;
    m.vertRes = kHeight;
    m.dpiX = m.dpiY = 96;
    dc.attachWithMetrics(&context, m);

    CPGL* gl = getGL();
    CPGLLSStroke road(gl, 1, u"road", u"", 116);
    road.setWidth(130);
    road.setPenStyle(0);
    base::ignoreResult(road.create(&dc), "setup: the checks that follow see what it did");
    CPGLPattern field(gl, 2, u"field", u"", 54);
    base::ignoreResult(field.create(&dc), "setup: the checks that follow see what it did");
    CPGLSymbolLabel label(gl, 3, u"city", u"", 10);
    base::ignoreResult(label.createF(&dc, u"%s", u"Wroc\u0142aw"), "setup: the checks that follow see what it did");
    const Scene scene = makeScene();

    const double styled = bench::seconds([&] {
        for (const auto& line : scene.lines)
            base::ignoreResult(
                road.drawPolyline(&dc, line.data(), static_cast<std::int32_t>(line.size()), true, false, 0, false),
                "setup: the checks that follow see what it did");
        for (const auto& area : scene.areas)
            base::ignoreResult(field.drawPolygon(&dc, area.data(), static_cast<std::int32_t>(area.size()), true),
                               "setup: the checks that follow see what it did");
        for (const Point& p : scene.labels) {
            // The label is made anew for every point, so the styled time includes building its
            // text; the direct pass reuses one finished picture.
            base::ignoreResult(label.createF(&dc, u"%s", u"Wroc\u0142aw"),
                               "setup: the checks that follow see what it did");
            base::ignoreResult(label.draw(&dc, p.x, p.y, GL_POS_CENTER, false, false),
                               "setup: the checks that follow see what it did");
        }
    });

    // The same shapes with the resolved materials, straight through the drawing layer.
    const platform::PenRef pen = road.getPen();
    const platform::BrushRef brush = field.getBrush();
    // The mask keeps the low 24 bits of the colour and clears the top byte.
    const platform::PenRef hairline = platform::createPen(platform::PS_SOLID, 0, field.getColor() & 0xFFFFFFu);
    // Fetched after the styled pass, so this is the picture left by the last createF.
    const platform::BitmapRef picture = label.scaled().bitmap;
    auto memory = platform::DeviceContext::createCompatible(&context);
    memory->selectObject(picture);
    const int w = picture->width(), h = picture->height();
    const double direct = bench::seconds([&] {
        context.selectObject(pen);
        for (const auto& line : scene.lines) context.polyline(line);
        for (const auto& area : scene.areas) {
            // Brush and hairline are swapped in and back for each area, so this cost counts in the
            // direct time too.
            auto oldBrush = context.selectObject(brush);
            auto oldPen = context.selectObject(hairline);
            context.polygon(area);
            context.selectObject(oldBrush);
            context.selectObject(oldPen);
        }
        for (const Point& p : scene.labels)
            context.transparentBlt(p.x - w / 2, p.y - h / 2, w, h, memory.get(), 0, 0, w, h, platform::kKeyMagenta);
    });
    dc.detach();
    // A ratio without a unit: 30 ms styled over 20 ms direct gives 1.5, and 1.0 would mean that
    // styling costs nothing extra.
    bench::report("styling.draw_vs_gfx", styled / direct);
}

}  // namespace
