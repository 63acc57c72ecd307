// What drawing costs: polygon fills through the drawing layer against the same
// fills done directly by the toolkit, and an OpenGL ES frame.

#include "platform/gfx/device_context.h"
#include "platform/gles/gles_context.h"
#include "platform/gles/gles_library.h"
#include "support/figures.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kFills = 200;

/// A set of polygons over the frame: a large many-sided blob and some quads.
std::vector<std::vector<platform::Point>> scene() {
    std::vector<std::vector<platform::Point>> polygons;
    std::vector<platform::Point> blob;
    for (int i = 0; i < 64; ++i) {
        // The radius swings between 170 and 230 in five lobes and the width is stretched by 1.8,
        // yet the blob stays inside the 800 x 480 frame: its lowest point is at about y = 240 +
        // 230 = 470.
        const double a = i * 2 * M_PI / 64;
        const double r = 200 + 30 * std::sin(5 * a);
        blob.push_back({static_cast<int>(400 + r * 1.8 * std::cos(a)), static_cast<int>(240 + r * std::sin(a))});
    }
    polygons.push_back(blob);
    // The quads stand 100 apart and are at most 90 wide, so they overlap the blob but not one
    // another; the last ends at x = 790.
    for (int i = 0; i < 8; ++i)
        polygons.push_back({{i * 100, 0}, {i * 100 + 90, 20}, {i * 100 + 60, 470}, {i * 100 + 5, 450}});
    return polygons;
}

}  // namespace

WENDAR_FIGURE(gfx_fill, "gfx.fill_mpix_s", "gfx.vs_qt") {
    using namespace platform;
    const auto polygons = scene();
    BitmapRef ours = Bitmap::make(kWidth, kHeight);
    DeviceContext dc;
    dc.selectObject(ours);
    // Without a pen only the interiors are drawn, matching Qt::NoPen on the other side.
    dc.selectStockObject(NULL_PEN);
    const BrushRef brushes[] = {createSolidBrush(rgb(200, 30, 30)), createSolidBrush(rgb(30, 200, 30))};
    // The pixels one pass covers, counted on a cleared frame.
    ours->fill(0);
    dc.selectObject(brushes[0]);
    for (const auto& p : polygons) dc.polygon(p);
    // A pixel under both the blob and a quad counts once, so the fill rate is in pixels covered,
    // not pixels written. The test against zero relies on the cleared frame and on a brush colour
    // that is not black.
    double pixelsPerPass = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixelsPerPass += ours->pixel(x, y) != 0;

    const auto drawOurs = [&] {
        for (int i = 0; i < kFills; ++i) {
            dc.selectObject(brushes[i & 1]);
            for (const auto& p : polygons) dc.polygon(p);
        }
    };

    QImage theirs(kWidth, kHeight, QImage::Format_RGB32);
    theirs.fill(Qt::black);
    // Converted ahead of the timing, so that the toolkit is charged for drawing alone.
    std::vector<QPolygon> qpolygons;
    for (const auto& p : polygons) {
        QPolygon q;
        for (const Point& pt : p) q << QPoint(pt.x, pt.y);
        qpolygons.push_back(q);
    }
    const QBrush qbrushes[] = {QBrush(QColor(200, 30, 30)), QBrush(QColor(30, 200, 30))};
    QPainter painter(&theirs);
    painter.setPen(Qt::NoPen);
    const auto drawTheirs = [&] {
        for (int i = 0; i < kFills; ++i) {
            painter.setBrush(qbrushes[i & 1]);
            // No outline crosses itself, so the choice of fill rule does not change the area
            // covered.
            for (const auto& q : qpolygons) painter.drawPolygon(q, Qt::OddEvenFill);
        }
    };
    // Turn about, so that a busy machine slows both alike; the best of each counts. The toolkit draws only for
    // the ratio.
    const bool compared = bench::wanted("gfx.vs_qt");
    // Larger than any real time, so the first round measured replaces it.
    double oursSeconds = 1e300, theirSeconds = 1e300;
    for (int round = 0; round < 6; ++round) {
        oursSeconds = std::min(oursSeconds, bench::seconds(drawOurs, 1));
        if (compared) theirSeconds = std::min(theirSeconds, bench::seconds(drawTheirs, 1));
    }
    painter.end();
    bench::keep(theirs.pixel(400, 240));
    bench::keep(ours->pixel(400, 240));
    // One timed run makes kFills passes: 300,000 covered pixels in 0.1 s, for instance, would give
    // 300,000 * 200 / 0.1 / 1e6 = 600.
    bench::report("gfx.fill_mpix_s", pixelsPerPass * kFills / oursSeconds / 1e6);
    bench::report("gfx.vs_qt", oursSeconds / theirSeconds);
}

WENDAR_FIGURE(gles_frame) {
    using namespace platform;
    // Declared before the context, so it is destroyed after it. If either cannot be set up, the
    // reason is printed and no figure is reported.
    GlesLibrary library;
    if (const Status s = library.load(false); !s) {
        std::fprintf(stderr, "gles.frame_ms: %s\n", s.message.c_str());
        return;
    }
    std::unique_ptr<GlesContext> context;
    if (const Status s = GlesContext::create(library, kWidth, kHeight, context); !s) {
        std::fprintf(stderr, "gles.frame_ms: %s\n", s.message.c_str());
        return;
    }
    const GlesCore& gl = context->gl();
    // 10,000 small triangles in a grid over the frame, in fixed point.
    std::vector<GLfixed> vertices;
    std::vector<GLfixed> colours;
    for (int i = 0; i < 10000; ++i) {
        // A hundred columns of 8 by a hundred rows of 4.8 fill the frame exactly; each triangle is
        // slightly smaller than its cell, so neighbours do not touch.
        const double x = (i % 100) * 8.0, y = (i / 100) * 4.8;
        const double tri[] = {x, y, x + 7, y, x, y + 4.5};
        for (const double v : tri) vertices.push_back(toFixed(v));
        // The colour is repeated for all three corners, as the colour array is read per vertex.
        for (int k = 0; k < 3; ++k)
            for (const double c : {(i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 1.0}) colours.push_back(toFixed(c));
    }
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // Bottom is 480 and top is 0, which puts the origin in the top left corner with y running
    // down, in pixels.
    gl.glOrthox(0, toFixed(kWidth), toFixed(kHeight), 0, toFixed(-1), toFixed(1));
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_COLOR_ARRAY);
    // GL keeps the address and reads the arrays at draw time, so neither vector may grow or go
    // away until the last frame is drawn.
    gl.glVertexPointer(2, GL_FIXED, 0, vertices.data());
    gl.glColorPointer(4, GL_FIXED, 0, colours.data());
    BitmapRef frame;
    const int frames = 20;
    const double seconds = bench::seconds([&] {
        for (int f = 0; f < frames; ++f) {
            gl.glClearColorx(0, 0, toFixed(0.2), toFixed(1));
            gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl.glDrawArrays(GL_TRIANGLES, 0, 30000);
            // Reading back is part of the timed work, so the figure covers clearing, drawing and
            // fetching the frame.
            context->readFrame(frame);
        }
    });
    bench::keep(frame->pixel(3, 1));
    bench::report("gles.frame_ms", seconds / frames * 1000.0);
}
