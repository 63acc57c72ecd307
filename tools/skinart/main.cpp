// Draws the pictures of the device skins: toolbar and menu buttons, page
// backgrounds, the busy icon, the map's overlay buttons, its dashboard and POI
// button, the GPS sky and lights and the file list's row icons, written as BMP
// files into the given folder. Beside that folder, VGA and QVGA receive the
// big pictures of the map symbols that the POI button shows ("big_" and the
// symbol's file name), enlarged from the symbols of the sources. The program's
// start-up pictures, one JPEG file a screen size ("Splash<W>x<H>.jpg"), go to
// "splash" beside the skins' own folder. The build runs it, so no picture is
// kept in the sources.
//
//   skinart OUTPUT_FOLDER

#include "dashboard_pictures.h"
#include "picture_tool.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/image_file.h"
#include "platform/os/text.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::DeviceContext;
using platform::Point;
using platform::rgb;

// The palette of the skin.
constexpr Color kTile = rgb(38, 52, 78);
constexpr Color kTilePressed = rgb(232, 160, 40);
constexpr Color kGlyph = rgb(240, 244, 250);
constexpr Color kGlyphPressed = rgb(30, 36, 48);
constexpr Color kDisabled = rgb(120, 126, 136);
// What lies behind the rounded corners: the map for its overlay buttons, the middle of the page gradient for the rest.
constexpr Color kPageMiddle = rgb(47, 63, 91);

using Glyph = std::function<void(DeviceContext&, int left, int size, Color ink)>;

void pen(DeviceContext& dc, Color colour, int width) {
    dc.selectObject(platform::createPen(platform::PS_SOLID, width, colour));
}
void brush(DeviceContext& dc, Color colour) { dc.selectObject(platform::createSolidBrush(colour)); }

void triangle(DeviceContext& dc, Point a, Point b, Point c, Color ink) {
    pen(dc, ink, 1);
    brush(dc, ink);
    const Point points[] = {a, b, c};
    dc.polygon(points);
}

// ---- glyphs, each drawn into a square of `size` starting at `left`

void arrowLeft(DeviceContext& dc, int l, int s, Color ink) {
    triangle(dc, {l + s / 4, s / 2}, {l + s * 3 / 5, s / 4}, {l + s * 3 / 5, s * 3 / 4}, ink);
    dc.fillSolidRect({l + s * 3 / 5 - 1, s * 2 / 5, l + s * 4 / 5, s * 3 / 5}, ink);
}
void arrowRight(DeviceContext& dc, int l, int s, Color ink) {
    triangle(dc, {l + s * 3 / 4, s / 2}, {l + s * 2 / 5, s / 4}, {l + s * 2 / 5, s * 3 / 4}, ink);
    dc.fillSolidRect({l + s / 5, s * 2 / 5, l + s * 2 / 5 + 1, s * 3 / 5}, ink);
}
void house(DeviceContext& dc, int l, int s, Color ink) {
    triangle(dc, {l + s / 2, s / 5}, {l + s / 5, s / 2}, {l + s * 4 / 5, s / 2}, ink);
    dc.fillSolidRect({l + s * 3 / 10, s / 2 - 1, l + s * 7 / 10, s * 4 / 5}, ink);
}
void question(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, std::max(3, s / 12));
    const Point hook[] = {{l + s / 3, s / 3},     {l + s * 2 / 5, s / 5 + 2},  {l + s * 3 / 5, s / 5 + 2},
                          {l + s * 2 / 3, s / 3}, {l + s * 3 / 5, s * 9 / 20}, {l + s / 2, s / 2},
                          {l + s / 2, s * 3 / 5}};
    dc.polyline(hook);
    dc.fillSolidRect({l + s / 2 - 2, s * 7 / 10, l + s / 2 + 3, s * 7 / 10 + 5}, ink);
}
void tick(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, std::max(4, s / 9));
    const Point points[] = {{l + s / 4, s / 2}, {l + s * 2 / 5, s * 2 / 3}, {l + s * 3 / 4, s / 3}};
    dc.polyline(points);
}
void arrowUp(DeviceContext& dc, int l, int s, Color ink) {
    triangle(dc, {l + s / 2, s / 5}, {l + s / 4, s * 4 / 5}, {l + s * 3 / 4, s * 4 / 5}, ink);
    triangle(dc, {l + s / 2, s * 3 / 5}, {l + s / 4, s * 4 / 5 + 1}, {l + s * 3 / 4, s * 4 / 5 + 1},
             ink == kGlyph ? kTile : kTilePressed);
}
void lens(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, std::max(3, s / 12));
    dc.selectObject(platform::stockBrush(platform::NULL_BRUSH));
    dc.ellipse(l + s / 4, s / 4, l + s * 3 / 5, s * 3 / 5);
    dc.moveTo(l + s * 3 / 5 - 2, s * 3 / 5 - 2);
    dc.lineTo(l + s * 4 / 5, s * 4 / 5);
}
void disk(DeviceContext& dc, int l, int s, Color ink) {
    dc.fillSolidRect({l + s / 4, s / 4, l + s * 3 / 4, s * 3 / 4}, ink);
    dc.fillSolidRect({l + s / 3, s / 4, l + s * 2 / 3, s * 2 / 5}, ink == kGlyph ? kTile : kTilePressed);
}
void route(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, std::max(3, s / 12));
    const Point points[] = {{l + s / 4, s * 3 / 4}, {l + s / 2, s / 2}, {l + s * 2 / 5, s / 3}, {l + s * 3 / 4, s / 4}};
    dc.polyline(points);
    brush(dc, ink);
    dc.ellipse(l + s * 3 / 4 - 5, s / 4 - 5, l + s * 3 / 4 + 5, s / 4 + 5);
}
void dot(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, 1);
    brush(dc, ink);
    dc.ellipse(l + s / 3, s / 3, l + s * 2 / 3, s * 2 / 3);
}
// A flag on its pole: the found place taken as the destination or a stop.
void flag(DeviceContext& dc, int l, int s, Color ink) {
    dc.fillSolidRect({l + s * 3 / 10, s / 5, l + s * 3 / 10 + std::max(3, s / 16), s * 4 / 5}, ink);
    triangle(dc, {l + s * 3 / 10, s / 5}, {l + s * 3 / 4, s / 3 + 1}, {l + s * 3 / 10, s / 2}, ink);
}
void speaker(DeviceContext& dc, int l, int s, Color ink) {
    dc.fillSolidRect({l + s / 4, s * 2 / 5, l + s * 2 / 5, s * 3 / 5}, ink);
    triangle(dc, {l + s * 2 / 5 - 1, s * 2 / 5}, {l + s * 3 / 5, s / 4}, {l + s * 3 / 5, s / 2}, ink);
    triangle(dc, {l + s * 2 / 5 - 1, s * 3 / 5}, {l + s * 3 / 5, s * 3 / 4}, {l + s * 3 / 5, s / 2}, ink);
    pen(dc, ink, 3);
    dc.moveTo(l + s * 7 / 10, s * 2 / 5);
    dc.lineTo(l + s * 7 / 10, s * 3 / 5);
}
void target(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, 3);
    dc.selectObject(platform::stockBrush(platform::NULL_BRUSH));
    dc.ellipse(l + s / 4, s / 4, l + s * 3 / 4, s * 3 / 4);
    dot(dc, l, s, ink);
}
void cube(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, 3);
    dc.selectObject(platform::stockBrush(platform::NULL_BRUSH));
    dc.rectangle(l + s / 4, s * 2 / 5, l + s * 3 / 5, s * 3 / 4);
    const Point top[] = {{l + s / 4, s * 2 / 5},
                         {l + s * 2 / 5, s / 4},
                         {l + s * 3 / 4, s / 4},
                         {l + s * 3 / 4, s * 3 / 5},
                         {l + s * 3 / 5, s * 3 / 4}};
    dc.polyline(top);
    dc.moveTo(l + s * 3 / 5, s * 2 / 5);
    dc.lineTo(l + s * 3 / 4, s / 4);
}
// Paging, told apart from Back's arrow: a filled triangle with a bar.
void pageLeft(DeviceContext& dc, int l, int s, Color ink) {
    dc.fillSolidRect({l + s * 3 / 10, s * 3 / 10, l + s * 3 / 10 + s / 12 + 1, s * 7 / 10}, ink);
    triangle(dc, {l + s * 2 / 5, s / 2}, {l + s * 7 / 10, s * 3 / 10}, {l + s * 7 / 10, s * 7 / 10}, ink);
}
void pageRight(DeviceContext& dc, int l, int s, Color ink) {
    triangle(dc, {l + s * 3 / 5, s / 2}, {l + s * 3 / 10, s * 3 / 10}, {l + s * 3 / 10, s * 7 / 10}, ink);
    dc.fillSolidRect({l + s * 7 / 10 - s / 12 - 1, s * 3 / 10, l + s * 7 / 10, s * 7 / 10}, ink);
}
void bars(DeviceContext& dc, int l, int s, Color ink) {
    for (int i = 0; i < 3; ++i)
        dc.fillSolidRect({l + s / 4, s * (3 + 2 * i) / 10, l + s * 3 / 4, s * (3 + 2 * i) / 10 + s / 12 + 1}, ink);
}

/// A sheet with its top right corner folded down: a file.
void sheet(DeviceContext& dc, int l, int s, Color ink) {
    pen(dc, ink, 1);
    brush(dc, ink);
    const Point outline[] = {{l + s * 3 / 10, s / 5},
                             {l + s * 11 / 20, s / 5},
                             {l + s * 3 / 4, s * 2 / 5},
                             {l + s * 3 / 4, s * 4 / 5},
                             {l + s * 3 / 10, s * 4 / 5}};
    dc.polygon(outline);
}
/// A folder with its tab on the left.
void folderShape(DeviceContext& dc, int l, int s, Color ink) {
    dc.fillSolidRect({l + s / 5, s * 3 / 10, l + s / 2, s * 2 / 5}, ink);
    dc.fillSolidRect({l + s / 5, s * 2 / 5 - 1, l + s * 4 / 5, s * 3 / 4}, ink);
}
/// An arrow up over a bar: the folder above.
void folderUp(DeviceContext& dc, int l, int s, Color ink) {
    triangle(dc, {l + s / 2, s / 5}, {l + s / 4, s / 2}, {l + s * 3 / 4, s / 2}, ink);
    dc.fillSolidRect({l + s * 2 / 5, s / 2 - 1, l + s * 3 / 5, s * 7 / 10}, ink);
    dc.fillSolidRect({l + s / 4, s * 7 / 10, l + s * 3 / 4, s * 4 / 5}, ink);
}

// ---- pictures

/// A strip of two square frames, released and pressed, of one glyph on a rounded tile over the map. Around the
/// tile the frame is the transparent key: the button's window leaves those corners to the map.
platform::BitmapRef buttonStrip(int size, const Glyph& glyph) {
    auto bitmap = platform::Bitmap::make(size * 2, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, size * 2, size}, platform::kKeyMagenta);
    for (int frame = 0; frame < 2; ++frame) {
        const int left = frame * size;
        const Color tile = frame ? kTilePressed : kTile;
        pen(*dc, tile, 1);
        brush(*dc, tile);
        dc->roundRect(left + 2, 2, left + size - 2, size - 2, size / 4, size / 4);
        glyph(*dc, left, size, frame ? kGlyphPressed : kGlyph);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// One frame of a toolbar button: its look in one state, on the bar's colour.
platform::BitmapRef toolButton(int width, int height, const Glyph& glyph, bool pressed) {
    auto bitmap = platform::Bitmap::make(width, height);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, width, height}, rgb(22, 30, 46));
    const Color tile = pressed ? kTilePressed : kTile;
    pen(*dc, tile, 1);
    brush(*dc, tile);
    dc->roundRect(2, 2, width - 2, height - 2, 14, 14);
    glyph(*dc, (width - height) / 2, height, pressed ? kGlyphPressed : kGlyph);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// Two frames of a plain page button, released and pressed.
platform::BitmapRef plateStrip(int width, int height) {
    auto bitmap = platform::Bitmap::make(width * 2, height);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, width * 2, height}, kPageMiddle);
    for (int frame = 0; frame < 2; ++frame) {
        const Color fill = frame ? kTilePressed : rgb(52, 70, 104);
        pen(*dc, frame ? rgb(250, 200, 110) : rgb(86, 110, 150), 2);
        brush(*dc, fill);
        dc->roundRect(frame * width + 1, 1, frame * width + width - 1, height - 1, 6, 6);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

platform::BitmapRef menuPlate(int width, int height, Color fill, Color edge) {
    auto bitmap = platform::Bitmap::make(width, height);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, width, height}, kPageMiddle);
    pen(*dc, edge, 3);
    brush(*dc, fill);
    dc->roundRect(1, 1, width - 1, height - 1, 24, 24);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// A checked switch: the plate with a lit edge and a tick where a menu button's icon would stand.
platform::BitmapRef checkedMenuPlate(int width, int height) {
    auto bitmap = menuPlate(width, height, rgb(62, 84, 124), kTilePressed);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    tick(*dc, 12, 48, kTilePressed);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// A vertical gradient from top to bottom colour.
platform::BitmapRef gradient(int width, int height, Color top, Color bottom) {
    auto bitmap = platform::Bitmap::make(width, height);
    for (int y = 0; y < height; ++y) {
        const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
        auto mix = [t](unsigned a, unsigned b) {
            return static_cast<std::uint8_t>(std::lround(a + (static_cast<double>(b) - a) * t));
        };
        const Color c = rgb(mix(platform::redOf(top), platform::redOf(bottom)),
                            mix(platform::greenOf(top), platform::greenOf(bottom)),
                            mix(platform::blueOf(top), platform::blueOf(bottom)));
        for (int x = 0; x < width; ++x) bitmap->setPixel(x, y, c);
    }
    return bitmap;
}

/// Four frames of a turning wheel of dots: the busy icon.
platform::BitmapRef busyStrip(int size) {
    auto bitmap = platform::Bitmap::make(size * 4, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, size * 4, size}, kTile);
    const double pi = std::acos(-1.0);
    for (int frame = 0; frame < 4; ++frame) {
        for (int spoke = 0; spoke < 8; ++spoke) {
            const double angle = spoke * pi / 4;
            const int cx = frame * size + size / 2 + static_cast<int>(std::lround(std::cos(angle) * size * 0.32));
            const int cy = size / 2 + static_cast<int>(std::lround(std::sin(angle) * size * 0.32));
            const bool lit = (spoke / 2) == frame;
            const Color ink = lit ? kTilePressed : rgb(90, 104, 130);
            pen(*dc, ink, 1);
            brush(*dc, ink);
            const int r = lit ? size / 10 + 1 : size / 12;
            dc->ellipse(cx - r, cy - r, cx + r, cy + r);
        }
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

// The file list's row colours in the skin, released and selected: its icons stand on them.
constexpr Color kFileRow = rgb(44, 60, 90);
constexpr Color kFileRowSelected = rgb(74, 112, 176);

/// The file list's row icons: a file, a folder and the folder above, then the same three on a selected row.
platform::BitmapRef fileRowIcons(int size) {
    const Glyph kinds[] = {sheet, folderShape, folderUp};
    auto bitmap = platform::Bitmap::make(size * 6, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    for (int frame = 0; frame < 6; ++frame) {
        const int left = frame * size;
        dc->fillSolidRect({left, 0, left + size, size}, frame < 3 ? kFileRow : kFileRowSelected);
        kinds[frame % 3](*dc, left, size, kGlyph);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// One frame a glyph, each on a tile: the route calculation page's pictures of the route types.
platform::BitmapRef glyphStrip(int size, const std::vector<Glyph>& glyphs) {
    const int frames = static_cast<int>(glyphs.size());
    auto bitmap = platform::Bitmap::make(size * frames, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, size * frames, size}, kPageMiddle);
    for (int frame = 0; frame < frames; ++frame) {
        const int left = frame * size;
        pen(*dc, kTile, 1);
        brush(*dc, kTile);
        dc->roundRect(left + 2, 2, left + size - 2, size - 2, size / 4, size / 4);
        glyphs[static_cast<std::size_t>(frame)](*dc, left, size, kGlyph);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// A progress bar's pattern: the filled part on the left half, the empty part on the right.
platform::BitmapRef progressHalves(int half, int height) {
    auto bitmap = platform::Bitmap::make(half * 2, height);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, half, height}, kTilePressed);
    dc->fillSolidRect({half, 0, half * 2, height}, kTile);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

constexpr Color kKeyMagenta = rgb(255, 0, 255);

/// The sky seen from below: the horizon, the circles of 30 and 60 degrees of elevation and the four directions,
/// for a sky view whose circle is the picture less 10 pixels on every side.
platform::BitmapRef skyDisc(int size) {
    auto bitmap = platform::Bitmap::make(size, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, size, size}, rgb(0, 0, 0));
    const int c = size / 2, horizon = (size - 20) / 2;
    pen(*dc, rgb(86, 110, 150), 2);
    brush(*dc, rgb(18, 32, 60));
    dc->ellipse(c - horizon, c - horizon, c + horizon, c + horizon);
    dc->selectObject(platform::Brush::null());
    pen(*dc, rgb(52, 70, 104), 1);
    for (const double elevation : {30.0, 60.0}) {
        const int r = static_cast<int>(std::lround(horizon * std::cos(elevation * std::acos(-1.0) / 180.0)));
        dc->ellipse(c - r, c - r, c + r, c + r);
    }
    dc->moveTo(c - horizon, c);
    dc->lineTo(c + horizon, c);
    dc->moveTo(c, c - horizon);
    dc->lineTo(c, c + horizon);
    triangle(*dc, {c, 12}, {c - 7, 26}, {c + 7, 26}, kTilePressed);
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// Three satellite icons on magenta, which the sky shows through: used in the fix, seen only, seen with no signal.
platform::BitmapRef satelliteStrip(int size) {
    auto bitmap = platform::Bitmap::make(size * 3, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, size * 3, size}, kKeyMagenta);
    const Color fills[] = {rgb(60, 200, 90), rgb(150, 156, 168), rgb(232, 180, 40)};
    for (int frame = 0; frame < 3; ++frame) {
        const int l = frame * size, m = size / 2;
        pen(*dc, rgb(240, 244, 250), 1);
        brush(*dc, fills[frame]);
        dc->rectangle(l + m - size / 6, m - size / 6, l + m + size / 6, m + size / 6);
        dc->rectangle(l + 2, m - size / 10, l + m - size / 6, m + size / 10);
        dc->rectangle(l + m + size / 6, m - size / 10, l + size - 2, m + size / 10);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

/// Five round lights on magenta: error, on, idle, off, switched off.
platform::BitmapRef ledStrip(int size) {
    auto bitmap = platform::Bitmap::make(size * 5, size);
    auto dc = DeviceContext::createCompatible(nullptr);
    dc->selectObject(bitmap);
    dc->fillSolidRect({0, 0, size * 5, size}, kKeyMagenta);
    const Color fills[] = {rgb(230, 50, 40), rgb(60, 210, 90), rgb(240, 190, 40), rgb(40, 56, 84), rgb(90, 94, 102)};
    for (int frame = 0; frame < 5; ++frame) {
        pen(*dc, frame == 4 ? kDisabled : rgb(200, 210, 225), 2);
        brush(*dc, fills[frame]);
        dc->ellipse(frame * size + 3, 3, frame * size + size - 3, size - 3);
    }
    dc->selectObject(platform::BitmapRef());
    return bitmap;
}

}  // namespace

namespace {

/// The symbol enlarged by a whole factor, each pixel a square of them (the key colour stays sharp at the edges),
/// above a band of the key colour where the POI button writes the distance.
platform::BitmapRef bigSymbol(const platform::Bitmap& symbol, int factor, int band) {
    const platform::Color key = platform::kKeyMagenta;
    platform::BitmapRef out;
    if (!platform::Bitmap::create(symbol.width() * factor, symbol.height() * factor + band,
                                  platform::Bitmap::Format::Bgr24, out))
        return nullptr;
    for (int y = 0; y < out->height(); ++y)
        for (int x = 0; x < out->width(); ++x)
            out->setPixel(x, y, y < symbol.height() * factor ? symbol.pixel(x / factor, y / factor) : key);
    return out;
}

/// The big symbol pictures of the skin from the symbol folder: three times the symbol on VGA screens, twice on
/// QVGA ones, each with room under it for a line of the button's font.
bool drawBigSymbols(const std::filesystem::path& symbols, const std::filesystem::path& skin) {
    struct Screen {
        const char* folder;
        int factor, band;
    };
    bool ok = true;
    for (const Screen& screen : {Screen{"VGA", 3, 30}, Screen{"QVGA", 2, 16}}) {
        std::filesystem::create_directories(skin / screen.folder);
        const picturetool::PictureFolder folder("skinart", skin / screen.folder);
        for (const auto& entry : std::filesystem::directory_iterator(symbols)) {
            if (entry.path().extension() != ".bmp") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            platform::BitmapRef picture;
            if (!platform::decodeBmp(bytes, picture) || !picture) {
                std::fprintf(stderr, "skinart: cannot read the symbol %s\n", entry.path().c_str());
                ok = false;
                continue;
            }
            ok &= folder.save(("big_" + entry.path().filename().string()).c_str(),
                              bigSymbol(*picture, screen.factor, screen.band));
        }
    }
    return ok;
}

/// The start-up picture of a screen: the product's name over a road that winds towards the horizon, on a light sky
/// that leaves the bottom right corner, where the program writes its status, plain and light.
platform::BitmapRef splashPicture(int width, int height) {
    platform::BitmapRef picture = gradient(width, height, rgb(206, 222, 242), rgb(250, 252, 255));
    DeviceContext dc;
    dc.selectObject(picture);
    const int horizon = height * 11 / 20;
    // Fields below the horizon, a road from the bottom left corner to a point on it.
    dc.fillSolidRect({0, horizon, width, height}, rgb(226, 236, 214));
    const int vanish = width * 2 / 5;
    const Point road[] = {{vanish - 4, horizon}, {vanish + 4, horizon}, {width * 2 / 5, height}, {width / 20, height}};
    pen(dc, kTile, 1);
    brush(dc, kTile);
    dc.polygon(road);
    const int dashes = 6;
    for (int i = 0; i < dashes; ++i) {
        const double t0 = (i + 0.2) / dashes, t1 = (i + 0.6) / dashes;
        const auto centreX = [&](double t) { return static_cast<int>(vanish + (width * 9 / 40 - vanish) * t); };
        const auto rowY = [&](double t) { return static_cast<int>(horizon + (height - horizon) * t); };
        const auto half = [&](double t) { return std::max(1, static_cast<int>(t * width / 120)); };
        const Point dash[] = {{centreX(t0) - half(t0), rowY(t0)},
                              {centreX(t0) + half(t0), rowY(t0)},
                              {centreX(t1) + half(t1), rowY(t1)},
                              {centreX(t1) - half(t1), rowY(t1)}};
        triangle(dc, dash[0], dash[1], dash[2], kGlyph);
        triangle(dc, dash[0], dash[2], dash[3], kGlyph);
    }
    // The name, and a thin rule under it in the colour of a pressed button.
    platform::LogFont face;
    face.height = -height / 6;
    face.weight = platform::FW_BOLD;
    face.faceName = u"Liberation Sans";
    dc.selectObject(platform::createFontIndirect(face));
    dc.setBkMode(platform::TRANSPARENT);
    dc.setTextColor(kTile);
    platform::Rect title{width / 2, height / 8, width * 19 / 20, height * 3 / 8};
    dc.drawText(u"Wendar", title, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    dc.fillSolidRect({width * 11 / 20, height * 3 / 8, width * 9 / 10, height * 3 / 8 + std::max(2, height / 120)},
                     kTilePressed);
    return picture;
}

/// The start-up pictures of the screens the program is made for, as "Splash<W>x<H>.jpg" in `folder`.
bool drawSplashPictures(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::pair<int, int> screens[] = {{800, 480}, {480, 272}, {640, 480}, {320, 240}, {240, 320}, {480, 640}};
    bool ok = true;
    for (const auto& [width, height] : screens) {
        const std::string name = "Splash" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
        const platform::BitmapRef picture = splashPicture(width, height);
        if (!picture || !platform::saveJpegFile(*picture, 90, platform::fromUtf8((folder / name).string()))) {
            std::fprintf(stderr, "skinart: cannot write %s\n", (folder / name).c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    return picturetool::run(argc, argv, "skinart", [argv](const picturetool::PictureFolder& folder) {
        struct Tool {
            const char* name;
            Glyph glyph;
        };
        const Tool tools[] = {{"back", arrowLeft}, {"next", pageRight}, {"previous", pageLeft}, {"home", house},
                              {"help", question},  {"accept", tick},    {"navigate", arrowUp},  {"search", lens},
                              {"save", disk},      {"route", route},    {"choose", flag},       {"open", bars}};
        bool ok = true;
        for (const Tool& tool : tools) {
            ok &= folder.save((std::string("tb_") + tool.name + ".bmp").c_str(), toolButton(96, 64, tool.glyph, false));
            ok &=
                folder.save((std::string("tb_") + tool.name + "_p.bmp").c_str(), toolButton(96, 64, tool.glyph, true));
        }
        ok &= folder.save("menu_normal.bmp", menuPlate(232, 96, rgb(52, 70, 104), rgb(86, 110, 150)));
        ok &= folder.save("menu_pressed.bmp", menuPlate(232, 96, kTilePressed, rgb(250, 200, 110)));
        ok &= folder.save("menu_pushed.bmp", checkedMenuPlate(232, 96));
        ok &= folder.save("menu_disabled.bmp", menuPlate(232, 96, rgb(70, 74, 82), kDisabled));
        ok &= folder.save("page.bmp", gradient(8, 480, rgb(24, 34, 54), rgb(70, 92, 128)));
        ok &= folder.save("bar.bmp", gradient(8, 72, rgb(30, 40, 60), rgb(14, 20, 32)));
        ok &= folder.save("busy.bmp", busyStrip(48));
        // Fastest, shortest, on foot, optimal, terrain, cross-country; a bicycle route shows the last of them.
        ok &= folder.save("route_types.bmp", glyphStrip(96, {route, arrowRight, dot, tick, cube, target}));
        ok &= folder.save("route_banner.bmp", glyphStrip(96, {house}));
        ok &= folder.save("file_rows.bmp", fileRowIcons(48));
        ok &= folder.save("progress.bmp", progressHalves(16, 32));
        ok &= folder.save("map_volume.bmp", buttonStrip(72, speaker));
        ok &= folder.save("map_position.bmp", buttonStrip(72, target));
        ok &= folder.save("map_3d.bmp", buttonStrip(72, cube));
        ok &= folder.save("map_menu.bmp", buttonStrip(72, bars));
        ok &= folder.save("button.bmp", plateStrip(220, 60));
        ok &= folder.save("key.bmp", plateStrip(64, 56));
        // A check box: ticked on the left, empty on the right.
        ok &= folder.save("check.bmp", glyphStrip(48, {tick, [](DeviceContext&, int, int, Color) {}}));
        ok &= folder.save("gps_sky.bmp", skyDisc(340));
        ok &= folder.save("gps_satellites.bmp", satelliteStrip(24));
        ok &= folder.save("gps_leds.bmp", ledStrip(40));
        ok &= folder.save("maneuvers.bmp", skinart::manoeuvreStrip(200, 150));
        ok &= folder.save("gps_strength.bmp", skinart::signalStrip(48));
        ok &= folder.save("battery.bmp", skinart::batteryStrip(48));
        ok &= folder.save("roll_panel.bmp", skinart::rollStrip(100, 48));
        ok &= folder.save("poi_button.bmp", skinart::poiButtonHalves(96, 96));
        ok &= folder.save("poi_curiosity.bmp", skinart::curiosityStrip(64));
        ok &= drawBigSymbols(WENDAR_SYMBOL_SOURCES, std::filesystem::absolute(argv[1]).parent_path());
        // The program's start-up pictures lie beside its skins, in the build's "splash" folder.
        ok &= drawSplashPictures(std::filesystem::absolute(argv[1]).parent_path().parent_path() / "splash");
        return ok;
    });
}
