// Draws the pictures of the PC manager, written as BMP files into the given
// folder: the product pictures shown under the start page's task choice, the
// flags of its two language buttons, the window icons of the three editions
// and the marks of the import's point list for points with pictures, a sound
// or both. The build runs it into the manager's folder, so no picture is kept
// in the sources.
//
//   managerart OUTPUT_FOLDER

#include "picture_tool.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_objects.h"

namespace {

using platform::Color;
using platform::DeviceContext;
using platform::Point;
using platform::rgb;

// The flags' colours.
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kPolishRed = rgb(220, 20, 60);
constexpr Color kUnionBlue = rgb(1, 33, 105);
constexpr Color kUnionRed = rgb(200, 16, 46);
constexpr Color kFrame = rgb(128, 128, 128);

// What each edition is drawn in: the sky at the top and at the horizon, and the badge of its icon.
struct Edition {
    const char16_t* name;
    Color skyTop;
    Color skyLow;
    Color badge;
};
constexpr Edition kWendar = {u"Wendar", rgb(22, 52, 110), rgb(96, 150, 214), rgb(38, 84, 168)};
constexpr Edition kVorn = {u"Vorn", rgb(18, 70, 44), rgb(110, 176, 120), rgb(30, 120, 70)};
constexpr Color kRoad = rgb(70, 74, 82);
constexpr Color kField = rgb(120, 160, 80);
constexpr Color kPin = rgb(232, 160, 40);

struct Canvas {
    platform::BitmapRef bitmap;
    std::unique_ptr<DeviceContext> dc;
    Canvas(int width, int height) : bitmap(platform::Bitmap::make(width, height)) {
        dc = DeviceContext::createCompatible(nullptr);
        dc->selectObject(bitmap);
    }
    platform::BitmapRef done() {
        dc->selectObject(platform::BitmapRef());
        return bitmap;
    }
};

void pen(DeviceContext& dc, Color colour, int width) {
    dc.selectObject(platform::createPen(platform::PS_SOLID, width, colour));
}
void brush(DeviceContext& dc, Color colour) { dc.selectObject(platform::createSolidBrush(colour)); }
void fillPolygon(DeviceContext& dc, std::span<const Point> points, Color colour) {
    pen(dc, colour, 1);
    brush(dc, colour);
    dc.polygon(points);
}

Color mix(Color a, Color b, int part, int whole) {
    const auto channel = [&](int shift) {
        const int from = (a >> shift) & 0xFF, to = (b >> shift) & 0xFF;
        return from + (to - from) * part / whole;
    };
    return rgb(channel(0), channel(8), channel(16));
}

// A map pin: a round head over a point, with a light hole.
void mapPin(DeviceContext& dc, int x, int tip, int radius) {
    const Point body[] = {{x - radius * 4 / 5, tip - radius * 2}, {x + radius * 4 / 5, tip - radius * 2}, {x, tip}};
    fillPolygon(dc, body, kPin);
    dc.ellipse(x - radius, tip - radius * 3, x + radius, tip - radius);
    pen(dc, kWhite, 1);
    brush(dc, kWhite);
    dc.ellipse(x - radius / 3, tip - radius * 2 - radius / 3, x + radius / 3, tip - radius * 2 + radius / 3);
}

/// The product picture: a road running to the horizon under the edition's sky, a pin on the way and the
/// edition's name in the sky.
platform::BitmapRef productPicture(const Edition& edition, int width, int height) {
    Canvas canvas(width, height);
    DeviceContext& dc = *canvas.dc;
    const int horizon = height * 3 / 5;
    for (int y = 0; y < horizon; ++y)
        dc.fillSolidRect({0, y, width, y + 1}, mix(edition.skyTop, edition.skyLow, y, horizon));
    dc.fillSolidRect({0, horizon, width, height}, kField);
    // The road narrows to a point on the horizon, a little right of the middle.
    const int vanish = width * 3 / 5;
    const Point road[] = {{vanish - 2, horizon}, {vanish + 2, horizon}, {width * 7 / 8, height}, {width / 3, height}};
    fillPolygon(dc, road, kRoad);
    // The centre line's dashes grow towards the viewer: each begins where the square of its number falls and
    // fills three fifths of the way to the next.
    const int depth = height - horizon;
    const int bottomMiddle = (width * 7 / 8 + width / 3) / 2;
    const auto lineX = [&](int y) { return vanish + (bottomMiddle - vanish) * (y - horizon) / depth; };
    constexpr int kDashes = 6;
    for (int step = 1; step <= kDashes; ++step) {
        const int top = horizon + depth * step * step / ((kDashes + 1) * (kDashes + 1));
        const int next = horizon + depth * (step + 1) * (step + 1) / ((kDashes + 1) * (kDashes + 1));
        const int bottom = top + (next - top) * 3 / 5;
        const int half = 1 + step / 2;
        const Point dash[] = {{lineX(top) - half, top},
                              {lineX(top) + half, top},
                              {lineX(bottom) + half, bottom},
                              {lineX(bottom) - half, bottom}};
        if (bottom > top) fillPolygon(dc, dash, kWhite);
    }
    mapPin(dc, width * 4 / 5, horizon + (height - horizon) / 3, height / 10);
    platform::LogFont face;
    face.height = -height * 2 / 7;
    face.weight = platform::FW_BOLD;
    face.faceName = u"Liberation Sans";
    dc.selectObject(platform::createFontIndirect(face));
    dc.setBkMode(platform::TRANSPARENT);
    dc.setTextColor(kWhite);
    platform::Rect sky{height / 6, 0, width, horizon};
    dc.drawText(edition.name, sky, platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
    return canvas.done();
}

/// A flag in a thin grey frame.
platform::BitmapRef polishFlag(int width, int height) {
    Canvas canvas(width, height);
    canvas.dc->fillSolidRect({0, 0, width, height / 2}, kWhite);
    canvas.dc->fillSolidRect({0, height / 2, width, height}, kPolishRed);
    pen(*canvas.dc, kFrame, 1);
    canvas.dc->frameRect({0, 0, width, height}, platform::createSolidBrush(kFrame));
    return canvas.done();
}

platform::BitmapRef unionFlag(int width, int height) {
    Canvas canvas(width, height);
    DeviceContext& dc = *canvas.dc;
    dc.fillSolidRect({0, 0, width, height}, kUnionBlue);
    const int diagonal = std::max(2, height / 5);
    pen(dc, kWhite, diagonal);
    dc.moveTo(0, 0);
    dc.lineTo(width, height);
    dc.moveTo(width, 0);
    dc.lineTo(0, height);
    pen(dc, kUnionRed, std::max(1, diagonal / 3));
    dc.moveTo(0, 0);
    dc.lineTo(width, height);
    dc.moveTo(width, 0);
    dc.lineTo(0, height);
    const int white = std::max(3, height / 3), red = std::max(1, height / 5);
    dc.fillSolidRect({0, (height - white) / 2, width, (height + white) / 2}, kWhite);
    dc.fillSolidRect({(width - white) / 2, 0, (width + white) / 2, height}, kWhite);
    dc.fillSolidRect({0, (height - red) / 2, width, (height + red) / 2}, kUnionRed);
    dc.fillSolidRect({(width - red) / 2, 0, (width + red) / 2, height}, kUnionRed);
    dc.frameRect({0, 0, width, height}, platform::createSolidBrush(kFrame));
    return canvas.done();
}

/// A window icon: a rounded badge in the edition's colour with the arrow of a navigator pointing ahead.
platform::BitmapRef windowIcon(Color badge, int size) {
    Canvas canvas(size, size);
    DeviceContext& dc = *canvas.dc;
    dc.fillSolidRect({0, 0, size, size}, kWhite);
    pen(dc, badge, 1);
    brush(dc, badge);
    dc.roundRect(0, 0, size, size, size / 3, size / 3);
    const Point arrow[] = {
        {size / 2, size / 6}, {size * 4 / 5, size * 5 / 6}, {size / 2, size * 2 / 3}, {size / 5, size * 5 / 6}};
    fillPolygon(dc, arrow, kWhite);
    return canvas.done();
}

// The marks of the point list, on the list's white: a photograph of hills under the sun, a note, or both.
constexpr Color kPhotoSky = rgb(96, 150, 214);
constexpr Color kPhotoHill = rgb(70, 140, 60);
constexpr Color kSun = rgb(250, 200, 40);
constexpr Color kNote = rgb(40, 44, 52);

void photograph(DeviceContext& dc, int left, int top, int size) {
    dc.fillSolidRect({left, top, left + size, top + size * 3 / 4}, kFrame);
    dc.fillSolidRect({left + 1, top + 1, left + size - 1, top + size * 3 / 4 - 1}, kPhotoSky);
    const Point hill[] = {{left + 1, top + size * 3 / 4 - 1},
                          {left + size / 3, top + size / 3},
                          {left + size / 2, top + size / 2},
                          {left + size * 3 / 4, top + size / 4},
                          {left + size - 1, top + size * 3 / 4 - 1}};
    fillPolygon(dc, hill, kPhotoHill);
    pen(dc, kSun, 1);
    brush(dc, kSun);
    dc.ellipse(left + size / 6, top + size / 8, left + size / 6 + size / 5, top + size / 8 + size / 5);
}

void note(DeviceContext& dc, int left, int top, int size) {
    pen(dc, kNote, 1);
    brush(dc, kNote);
    dc.ellipse(left, top + size * 2 / 3, left + size / 2, top + size);
    dc.fillSolidRect({left + size / 2 - 2, top, left + size / 2, top + size * 5 / 6}, kNote);
    const Point flag[] = {
        {left + size / 2, top}, {left + size * 5 / 6, top + size / 4}, {left + size / 2, top + size / 3}};
    fillPolygon(dc, flag, kNote);
}

platform::BitmapRef pointMark(bool pictures, bool sound, int width, int height) {
    Canvas canvas(width, height);
    DeviceContext& dc = *canvas.dc;
    dc.fillSolidRect({0, 0, width, height}, kWhite);
    const int size = height * 2 / 3;
    const int top = (height - size) / 2;
    if (pictures && sound) {
        photograph(dc, 2, top + size / 8, size);
        note(dc, width - size * 5 / 6 - 2, top, size);
    } else if (pictures) {
        photograph(dc, (width - size) / 2, top + size / 8, size);
    } else if (sound) {
        note(dc, (width - size * 5 / 6) / 2, top, size);
    }
    return canvas.done();
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "managerart", [](const picturetool::PictureFolder& folder) {
        bool ok = true;
        ok &= folder.save("wendar.bmp", productPicture(kWendar, 420, 150));
        ok &= folder.save("vorn.bmp", productPicture(kVorn, 420, 150));
        ok &= folder.save("polish.bmp", polishFlag(36, 22));
        ok &= folder.save("english.bmp", unionFlag(36, 22));
        ok &= folder.save("wendar_icon.bmp", windowIcon(kWendar.badge, 32));
        ok &= folder.save("vorn_icon.bmp", windowIcon(kVorn.badge, 32));
        ok &= folder.save("manager_icon.bmp", windowIcon(rgb(96, 104, 116), 32));
        // A row of the point list is 30 pixels high, its mark half as wide again.
        ok &= folder.save("point_pictures.bmp", pointMark(true, false, 45, 30));
        ok &= folder.save("point_pictures_sound.bmp", pointMark(true, true, 45, 30));
        ok &= folder.save("point_sound.bmp", pointMark(false, true, 45, 30));
        return ok;
    });
}
