#include "dashboard_pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_objects.h"

namespace skinart {

namespace {

using platform::Color;
using platform::DeviceContext;
using platform::Point;
using platform::rgb;

// The dashboard's own colours: its dark panel, the white of what the driver follows, the grey of what he leaves.
constexpr Color kPanel = rgb(38, 52, 78);
constexpr Color kInk = rgb(240, 244, 250);
constexpr Color kRoad = rgb(110, 124, 150);
constexpr Color kLit = rgb(90, 210, 110);
constexpr Color kWarn = rgb(232, 80, 60);
constexpr Color kAmber = rgb(232, 160, 40);
constexpr Color kPaper = rgb(246, 244, 238);
constexpr Color kPaperEdge = rgb(180, 176, 166);

constexpr double kPi = 3.14159265358979323846;

void pen(DeviceContext& dc, Color colour, int width) {
    dc.selectObject(platform::createPen(platform::PS_SOLID, width, colour));
}
void brush(DeviceContext& dc, Color colour) { dc.selectObject(platform::createSolidBrush(colour)); }

/// A point `length` away from `from` in the direction `degrees` (clockwise from up).
Point towards(Point from, double degrees, double length) {
    const double a = degrees * kPi / 180.0;
    return {from.x + static_cast<int>(std::lround(std::sin(a) * length)),
            from.y - static_cast<int>(std::lround(std::cos(a) * length))};
}

/// A filled arrowhead whose tip lies at `tip`, pointing in the direction `degrees`.
void arrowHead(DeviceContext& dc, Point tip, double degrees, int size, Color ink) {
    const Point back = towards(tip, degrees + 180.0, size);
    const Point points[] = {tip, towards(back, degrees - 90.0, size * 0.7), towards(back, degrees + 90.0, size * 0.7)};
    pen(dc, ink, 1);
    brush(dc, ink);
    dc.polygon(points);
}

/// A thick line along the points that ends in an arrowhead, in the direction of its last piece.
void arrowAlong(DeviceContext& dc, std::vector<Point> points, int width, Color ink) {
    const Point last = points.back(), before = points[points.size() - 2];
    const double degrees = std::atan2(last.x - before.x, before.y - last.y) * 180.0 / kPi;
    // The shaft stops where the head begins, so that the head keeps its point.
    points.back() = towards(last, degrees + 180.0, width * 1.2);
    pen(dc, ink, width);
    dc.polyline(points);
    arrowHead(dc, last, degrees, width * 2, ink);
}

struct SPFrame {
    DeviceContext& dc;
    int left, width, height;
    int cx() const { return left + width / 2; }
    int cy() const { return height / 2; }
    int unit() const { return std::min(width, height); }
};

/// A turn seen from the driver's seat: up the picture, then off at `degrees` (negative to the left).
void turn(const SPFrame& f, double degrees) {
    const int u = f.unit();
    // A sharp turn bends higher up, so that its arm, which points back down, stays clear of the way in.
    const bool sharp = std::fabs(degrees) > 90.0;
    const Point start{f.cx() + (degrees > 90.0 ? -u / 8 : degrees < -90.0 ? u / 8 : 0), f.height - u / 10};
    const Point pivot{start.x, sharp ? f.cy() - u / 5 : f.cy() + u / 10};
    arrowAlong(f.dc, {start, pivot, towards(pivot, degrees, sharp ? u * 0.42 : u * 0.36)}, u / 9, kInk);
}

/// A fork where the driver keeps to one side (1 right, -1 left): the other branch is drawn grey.
void fork(const SPFrame& f, int side) {
    const int u = f.unit();
    const Point start{f.cx(), f.height - u / 10}, pivot{f.cx(), f.cy() + u / 8};
    pen(f.dc, kRoad, u / 11);
    const Point other[] = {pivot, towards(pivot, -side * 20.0, u * 0.4)};
    f.dc.polyline(other);
    arrowAlong(f.dc, {start, pivot, towards(pivot, side * 35.0, u * 0.4)}, u / 9, kInk);
}

void uTurn(const SPFrame& f) {
    const int u = f.unit();
    const int r = u / 6, right = f.cx() + r, left = f.cx() - r, top = f.cy() - u / 8;
    std::vector<Point> path{{right, f.height - u / 10}, {right, top}};
    for (int step = 1; step < 12; ++step) {
        const double a = kPi * step / 12.0;
        path.push_back({f.cx() + static_cast<int>(std::lround(std::cos(a) * r)),
                        top - static_cast<int>(std::lround(std::sin(a) * r))});
    }
    path.push_back({left, top});
    path.push_back({left, f.cy() + u / 4});
    arrowAlong(f.dc, path, u / 9, kInk);
}

void flag(const SPFrame& f, Color cloth, bool chequered) {
    const int u = f.unit();
    const int pole = f.cx() - u / 6, top = u / 6, bottom = f.height - u / 8;
    pen(f.dc, kInk, std::max(3, u / 24));
    const Point staff[] = {{pole, bottom}, {pole, top}};
    f.dc.polyline(staff);
    const int w = u / 3, h = u / 4;
    f.dc.fillSolidRect({pole + 2, top, pole + 2 + w, top + h}, cloth);
    if (chequered) {
        const int cell = std::max(2, w / 4);
        for (int y = 0; y * cell < h; ++y)
            for (int x = 0; x * cell < w; ++x)
                if ((x + y) % 2 == 0)
                    f.dc.fillSolidRect(
                        {pole + 2 + x * cell, top + y * cell, std::min(pole + 2 + w, pole + 2 + (x + 1) * cell),
                         std::min(top + h, top + (y + 1) * cell)},
                        rgb(20, 24, 32));
    }
}

void startDot(const SPFrame& f) {
    const int u = f.unit(), r = u / 7;
    pen(f.dc, kInk, std::max(3, u / 24));
    brush(f.dc, kLit);
    f.dc.ellipse(f.cx() - r, f.height - u / 8 - 2 * r, f.cx() + r, f.height - u / 8);
    arrowAlong(f.dc, {{f.cx(), f.height - u / 8 - 2 * r}, {f.cx(), u / 8}}, u / 9, kInk);
}

void question(const SPFrame& f) {
    const int u = f.unit();
    pen(f.dc, kRoad, std::max(4, u / 12));
    const int l = f.cx() - u / 2;
    const Point hook[] = {{l + u / 3, u / 3},     {l + u * 2 / 5, u / 5 + 2},  {l + u * 3 / 5, u / 5 + 2},
                          {l + u * 2 / 3, u / 3}, {l + u * 3 / 5, u * 9 / 20}, {l + u / 2, u / 2},
                          {l + u / 2, u * 3 / 5}};
    f.dc.polyline(hook);
    f.dc.fillSolidRect({l + u / 2 - 3, u * 7 / 10, l + u / 2 + 4, u * 7 / 10 + 7}, kRoad);
}

void offRoute(const SPFrame& f) {
    const int u = f.unit();
    pen(f.dc, kRoad, u / 10);
    const Point road[] = {{f.cx() - u / 5, f.height - u / 10}, {f.cx() - u / 5, u / 10}};
    f.dc.polyline(road);
    const Point centre{f.cx() + u / 8, f.cy()};
    const int r = u / 6;
    pen(f.dc, kWarn, u / 12);
    const Point one[] = {{centre.x - r, centre.y - r}, {centre.x + r, centre.y + r}};
    const Point two[] = {{centre.x - r, centre.y + r}, {centre.x + r, centre.y - r}};
    f.dc.polyline(one);
    f.dc.polyline(two);
}

void hourglass(const SPFrame& f) {
    const int u = f.unit(), w = u / 5, h = u / 3;
    pen(f.dc, kInk, 2);
    brush(f.dc, kAmber);
    const Point upper[] = {{f.cx() - w, f.cy() - h}, {f.cx() + w, f.cy() - h}, {f.cx(), f.cy()}};
    const Point lower[] = {{f.cx(), f.cy()}, {f.cx() + w, f.cy() + h}, {f.cx() - w, f.cy() + h}};
    f.dc.polygon(upper);
    f.dc.polygon(lower);
}

/* A roundabout driven anticlockwise, entered from the bottom. Its `exits` roads leave at even angles, the first
   to the right:

              2
            .---.
        3  (  o  )  1        exits = 3, exit 2: in from the bottom, round the right-hand side, out at the top
            '---'
              ^ in
*/
void roundabout(const SPFrame& f, int exits, int exit) {
    const int u = f.unit(), r = u / 5;
    const Point centre{f.cx(), f.cy()};
    const double step = 360.0 / (exits + 1);
    pen(f.dc, kRoad, u / 12);
    for (int k = 1; k <= exits; ++k) {
        const double at = 180.0 - k * step;
        const Point arm[] = {towards(centre, at, r), towards(centre, at, r + u * 0.22)};
        f.dc.polyline(arm);
    }
    f.dc.selectObject(platform::Brush::null());
    f.dc.ellipse(centre.x - r, centre.y - r, centre.x + r, centre.y + r);
    if (exit < 1) return;
    std::vector<Point> path{towards(centre, 180.0, r + u * 0.3), towards(centre, 180.0, r)};
    const double end = 180.0 - exit * step;
    for (double at = 180.0; at > end; at -= 5.0) path.push_back(towards(centre, at, r));
    path.push_back(towards(centre, end, r));
    path.push_back(towards(centre, end, r + u * 0.24));
    arrowAlong(f.dc, path, u / 11, kInk);
}

/// A roundabout whose exit is not known: three arrows chasing each other anticlockwise round the island, as on
/// the road sign. (A drive without routing draws its compass over the same frame.)
void ring(const SPFrame& f) {
    const int u = f.unit(), r = u / 4;
    const Point centre{f.cx(), f.cy()};
    for (int k = 0; k < 3; ++k) {
        std::vector<Point> arc;
        for (double at = k * 120.0 + 100.0; at >= k * 120.0 + 10.0; at -= 10.0) arc.push_back(towards(centre, at, r));
        arrowAlong(f.dc, arc, u / 14, kInk);
    }
}

void drawFrame(const SPFrame& f, int frame) {
    // Frames 17 to 33 are the roundabouts of 3, 4, 5 and more exits, each exit in turn; 34 the sixth exit of one
    // of six.
    struct SPRing {
        int first, exits;
    };
    constexpr SPRing kRings[] = {{17, 3}, {20, 4}, {24, 5}, {29, 6}};
    for (const SPRing& group : kRings)
        if (frame >= group.first && frame < group.first + group.exits) {
            roundabout(f, group.exits, frame - group.first + 1);
            return;
        }
    switch (frame) {
    case 0:
        ring(f);
        break;
    case 1:
        fork(f, 1);  // keep right
        break;
    case 2:
        fork(f, -1);  // keep left, and the way onto a motorway
        break;
    case 3:
        question(f);
        break;
    case 4:
        uTurn(f);
        break;
    case 5:
        turn(f, -135.0);
        break;
    case 6:
        turn(f, -90.0);
        break;
    case 7:
        turn(f, -45.0);
        break;
    case 8:
    case 12:
        turn(f, 0.0);
        break;
    case 9:
        turn(f, 45.0);
        break;
    case 10:
        turn(f, 90.0);
        break;
    case 11:
        turn(f, 135.0);
        break;
    case 13:
        startDot(f);
        break;
    case 14:
        flag(f, kInk, true);
        break;
    case 15:
        flag(f, kAmber, false);
        break;
    case 16:
        offRoute(f);
        break;
    case 35:
        hourglass(f);
        break;
    default:
        break;
    }
}

platform::BitmapRef canvas(int width, int height, Color fill, std::unique_ptr<DeviceContext>& dc) {
    auto bitmap = platform::Bitmap::make(width, height);
    dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, width, height}, fill);
    return bitmap;
}

}  // namespace

platform::BitmapRef manoeuvreStrip(int width, int height) {
    constexpr int kFrames = 36;
    std::unique_ptr<DeviceContext> dc;
    auto bitmap = canvas(width * kFrames, height, kPanel, dc);
    for (int frame = 0; frame < kFrames; ++frame) drawFrame({*dc, frame * width, width, height}, frame);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

platform::BitmapRef signalStrip(int size) {
    std::unique_ptr<DeviceContext> dc;
    auto bitmap = canvas(size * 5, size, kPanel, dc);
    const int bar = size / 6, gap = size / 18, base = size - size / 6;
    for (int frame = 0; frame < 5; ++frame) {
        const int left = frame * size + (size - 4 * bar - 3 * gap) / 2;
        for (int i = 0; i < 4; ++i) {
            const int top = base - (i + 1) * (base - size / 6) / 4;
            const int x = left + i * (bar + gap);
            dc->fillSolidRect({x, top, x + bar, base}, i < frame ? kLit : kRoad);
        }
        if (frame == 0) {
            pen(*dc, kWarn, 3);
            const int l = frame * size;
            const Point one[] = {{l + size / 5, size / 5}, {l + size * 2 / 5, size * 2 / 5}};
            const Point two[] = {{l + size / 5, size * 2 / 5}, {l + size * 2 / 5, size / 5}};
            dc->polyline(one);
            dc->polyline(two);
        }
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

platform::BitmapRef batteryStrip(int size) {
    std::unique_ptr<DeviceContext> dc;
    auto bitmap = canvas(size * 4, size, kPanel, dc);
    // A battery lying on its side, its cap to the right, filled in four cells from the left:
    //
    //   +--------------+
    //   |####|####|    |-+
    //   |####|####|    |-+
    //   +--------------+
    const int cell = size / 6, gap = 2, top = size * 3 / 10, bottom = size - size * 3 / 10;
    struct Frame {
        int cells;
        Color fill;
        bool plug;
    };
    const Frame frames[] = {{4, kLit, false}, {2, kAmber, false}, {1, kWarn, false}, {4, kLit, true}};
    for (int f = 0; f < 4; ++f) {
        const int left = f * size + (size - 4 * cell - 3 * gap - 6 - 4) / 2;
        const int right = left + 4 * cell + 3 * gap + 6;
        dc->fillSolidRect({left, top, right, bottom}, kInk);
        dc->fillSolidRect({left + 2, top + 2, right - 2, bottom - 2}, kPanel);
        dc->fillSolidRect({right, top + (bottom - top) / 3, right + 4, bottom - (bottom - top) / 3}, kInk);
        for (int i = 0; i < frames[f].cells; ++i) {
            const int x = left + 3 + i * (cell + gap);
            dc->fillSolidRect({x, top + 3, x + cell, bottom - 3}, frames[f].fill);
        }
        if (frames[f].plug) {
            // On external power: a lightning bolt across the full cells.
            pen(*dc, kPanel, 1);
            brush(*dc, kInk);
            const int cx = (left + right) / 2, h = bottom - top;
            const Point bolt[] = {{cx + 2, top - 3},    {cx - 6, top + h / 2 + 1}, {cx - 1, top + h / 2 + 1},
                                  {cx - 3, bottom + 3}, {cx + 6, top + h / 2 - 1}, {cx + 1, top + h / 2 - 1}};
            dc->polygon(bolt);
        }
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

platform::BitmapRef rollStrip(int width, int height) {
    std::unique_ptr<DeviceContext> dc;
    auto bitmap = canvas(width * 2, height, kPanel, dc);
    for (int frame = 0; frame < 2; ++frame) {
        const int cx = frame * width + width / 2, cy = height / 2, s = std::min(width, height) / 4;
        pen(*dc, kRoad, 2);
        brush(*dc, rgb(52, 70, 104));
        dc->roundRect(frame * width + 4, 4, frame * width + width - 4, height - 4, 12, 12);
        // Shown: the chevron rolls it up; rolled up: it rolls it out again.
        arrowHead(*dc, {cx, frame == 0 ? cy - s / 2 : cy + s / 2}, frame == 0 ? 0.0 : 180.0, s, kInk);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

platform::BitmapRef poiButtonHalves(int half, int height) {
    std::unique_ptr<DeviceContext> dc;
    auto bitmap = canvas(half * 2, height, kPanel, dc);
    for (int side = 0; side < 2; ++side) {
        pen(*dc, kPaperEdge, 2);
        brush(*dc, kPaper);
        dc->roundRect(side * half + 2, 2, side * half + half - 2, height - 2, 14, 14);
    }
    // The warning half's marker, over the line that names what lies ahead and how far: a pin on its point.
    const int c = half / 2, r = height / 7, head = height / 4;
    const Color pinInk = rgb(60, 90, 140);
    pen(*dc, pinInk, 1);
    brush(*dc, pinInk);
    const Point tail[] = {{c - r * 2 / 3, head + r / 2}, {c + r * 2 / 3, head + r / 2}, {c, head + r * 2 + r / 2}};
    dc->polygon(tail);
    dc->ellipse(c - r, head - r, c + r, head + r);
    brush(*dc, kPaper);
    dc->ellipse(c - r / 3, head - r / 3, c + r / 3, head + r / 3);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

platform::BitmapRef curiosityStrip(int size) {
    std::unique_ptr<DeviceContext> dc;
    auto bitmap = canvas(size * 5, size, kPaper, dc);
    const Color dim = kPaperEdge, ink = rgb(60, 90, 140);
    for (int frame = 0; frame < 5; ++frame) {
        const int l = frame * size, c = size / 2;
        const Color colour = frame == 2 || frame == 4 ? dim : ink;
        if (frame == 1) {
            dc->fillSolidRect({l + size / 3, size / 3, l + size * 2 / 3, size * 2 / 3}, kWarn);
        } else if (frame == 3 || frame == 4) {
            for (int row = 0; row < 3; ++row)
                dc->fillSolidRect(
                    {l + size / 4, size / 4 + row * size / 5, l + size * 3 / 4, size / 4 + row * size / 5 + size / 10},
                    colour);
        } else {
            pen(*dc, colour, 1);
            brush(*dc, colour);
            const Point play[] = {
                {l + c - size / 6, size / 4}, {l + c + size / 4, c}, {l + c - size / 6, size * 3 / 4}};
            dc->polygon(play);
        }
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

}  // namespace skinart
