#pragma once
// The device program's screen as its window tests see it: the colours of its pages probed in boxes, where the
// project's 800 x 480 skin puts the buttons and fields a user taps, and the taps and keys of the X server's input.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gfx/bitmap.h"
#include "support/shell_command.h"
#include "support/virtual_display.h"

namespace wendarwindow {

using testsupport::at;
using testsupport::found;
using testsupport::readScreen;
using testsupport::Rgb;
using testsupport::VirtualDisplay;

/// How many pixels of the box are near white: the system's texts are drawn in white on its dark pages.
inline int whiteIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 215 && c.g > 215 && c.b > 215;
        }
    return count;
}

/// How many pixels of the box are near black: the texts typed into the white fields.
inline int darkIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r < 80 && c.g < 80 && c.b < 80;
        }
    return count;
}

/// How many pixels of the box are the map's greens (land use drawn by the 3D map).
inline int greenIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.g > c.r + 25 && c.g > c.b + 25;
        }
    return count;
}

/// The light grey pixels of a rectangle: the map's built-up areas and road casings.
inline int lightGreyIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 200 && c.r < 240 && std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8;
        }
    return count;
}

/// The pixels of a rectangle that differ between two pictures of the screen.
inline int changedIn(const platform::Bitmap& before, const platform::Bitmap& after, int left, int top, int right,
                     int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb a = at(before, x, y), b = at(after, x, y);
            count += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    return count;
}

/// A copy of a screen, kept to tell whether the next one has changed.
inline platform::BitmapRef copyOfScreen(const platform::Bitmap& screen) {
    platform::BitmapRef copy = platform::Bitmap::make(screen.width(), screen.height());
    if (copy)
        for (int y = 0; y < screen.height(); ++y)
            std::copy(screen.row(y), screen.row(y) + 4 * screen.width(), copy->row(y));
    return copy;
}
/// Whether the device's screen is white all over, as a window is before its first paint.
inline bool unpainted(const platform::Bitmap& screen) {
    for (int y = 0; y < 480; y += 16)
        for (int x = 0; x < 800; x += 16) {
            const Rgb c = at(screen, x, y);
            if (c.r < 250 || c.g < 250 || c.b < 250) return false;
        }
    return true;
}

/// The orange of a checked menu entry's tick and edge.
inline int checkIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 200 && c.g > 120 && c.g < 190 && c.b < 80;
        }
    return count;
}

/// How many pixels of the box are the route's magenta, drawn over the map.
inline int routeIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 200 && c.g < 90 && c.b > 200;
        }
    return count;
}

/// The pixels of the box where one picture shows the route and the other does not.
inline int routeMovedIn(const platform::Bitmap& before, const platform::Bitmap& after, int left, int top, int right,
                        int bottom) {
    const auto route = [](const Rgb& c) { return c.r > 180 && c.g < 90 && c.b > 180; };
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) count += route(at(before, x, y)) != route(at(after, x, y));
    return count;
}

/// Where the project's 800 x 480 skin puts what a user taps, and how its pages look.
struct SPPlace {
    int x, y;
};
inline constexpr SPPlace kStartNavigate{520, 102};        // the start page's Nawiguj: the destination menu
inline constexpr SPPlace kDestinationAddress{148, 119};   // its Adres: the address search
inline constexpr SPPlace kDestinationPOI{676, 119};       // its Punkty użyteczne: points of interest by name
inline constexpr SPPlace kDestinationNearby{148, 231};    // its W pobliżu: points of interest around a place
inline constexpr SPPlace kDestinationPostcode{676, 231};  // its Kod pocztowy: places by their postcode
inline constexpr SPPlace kToolbarMiddle{400, 443};        // Search, Accept, Route
inline constexpr SPPlace kToolbarRight{743, 443};         // Choose
inline constexpr SPPlace kKeyboardOK{729, 70};
/// The search pages' fields and choices stand in rows below the title (the country is row 0); a choice's ">"
/// shows its next value.
inline int searchRowY(int row) { return 86 + 64 * row; }
inline constexpr int kFieldX = 490, kNextChoiceX = 711;
/// The rows of a result list, from the top.
inline int resultRowY(int row) { return 61 + 556 * row / 10; }
inline constexpr int kResultRows = 6;

/// The map's overlay buttons, which a tap in the map's bottom-left corner brings: the menu button stands on the right,
/// above the map's own zoom-out button, its three white bars in the box.
inline constexpr SPPlace kMapOverlayMenu{548, 336};
inline bool mapOverlayShown(const platform::Bitmap& s) { return whiteIn(s, 520, 310, 580, 370) > 100; }

/// The question whether to work without a receiver, in a box over the start page: its text in white on the box.
inline bool gpsQuestion(const platform::Bitmap& s) {
    return whiteIn(s, 200, 140, 600, 170) > 300 && whiteIn(s, 130, 200, 680, 260) < 100;
}
inline constexpr SPPlace kGpsQuestionYes{270, 307};
inline constexpr SPPlace kStartAddress{280, 102};  // the start page's Adres: the address search
inline constexpr SPPlace kToolbarLeft{56, 443};    // Back
/// The start page's "Trasa" label on its dark page; the light start-up picture before it has no dark margin.
inline bool startPage(const platform::Bitmap& s) {
    return whiteIn(s, 480, 170, 560, 195) > 30 && whiteIn(s, 0, 150, 40, 250) == 0;
}
inline bool destinationMenu(const platform::Bitmap& s) { return whiteIn(s, 80, 330, 220, 356) > 100; }
/// The search menu's second screen: no Współrzędne, and Moje miejsca in the middle of its first row.
inline bool destinationMenuNext(const platform::Bitmap& s) {
    return whiteIn(s, 80, 330, 220, 356) < 5 && whiteIn(s, 350, 104, 470, 129) > 50;
}
inline bool keyboardPage(const platform::Bitmap& s) {
    return at(s, 540, 70).r == 255 && whiteIn(s, 20, 165, 80, 200) > 20;  // its field's end and its keys
}
/// The coordinates page: its title in the white box, the notation's choice on the dark row below it (where a search
/// form has a field) and the ends of its two white fields, which what is typed never reaches.
inline constexpr int kLatitudeY = 214, kLongitudeY = 278;
inline bool coordinatesPage(const platform::Bitmap& s) {
    return at(s, 400, 30).r == 255 && at(s, 600, 150).r < 100 && at(s, 700, kLatitudeY).r == 255 &&
           at(s, 700, kLongitudeY).r == 255;
}
/// The coordinates page's notation reads "Stopnie dziesiętne": narrower than the notation of degrees, minutes and
/// seconds, it leaves the left of its box dark.
inline bool decimalDegrees(const platform::Bitmap& s) { return whiteIn(s, 350, 135, 395, 165) == 0; }
/// A search page's form: its title in the white box, "Kategoria" left of the second row.
inline bool searchForm(const platform::Bitmap& s) {
    return at(s, 400, 30).r == 255 && whiteIn(s, 16, 140, 120, 160) > 20;
}
/// How many rows of a search page's result list hold a name.
inline int resultRows(const platform::Bitmap& s) {
    int rows = 0;
    for (int row = 0; row < kResultRows; ++row)
        rows += whiteIn(s, 18, resultRowY(row) + 4, 400, resultRowY(row) + 26) > 15;
    return rows;
}
inline bool resultList(const platform::Bitmap& s) {
    // The list's scroll buttons stand beside it; the page that says nothing was found has none.
    return at(s, 400, 30).r == 255 && whiteIn(s, 16, 140, 120, 160) < 20 && whiteIn(s, 733, 133, 753, 153) > 10 &&
           resultRows(s) > 0;
}

/// Whether a message box covers the middle of the map: a long run of the box's dark blue across it.
inline bool boxOverMap(const platform::Bitmap& s) {
    int boxed = 0;
    for (int x = 140; x < 460; ++x) {
        const Rgb c = at(s, x, 250);
        boxed += c.r < 60 && c.g < 70 && c.b > c.r + 20;
    }
    return boxed > 250;
}

/// The navigation view: the perspective map's sky, the dark panel at the right with the distance left, and no
/// box over the map.
inline bool navigationView(const platform::Bitmap& s) {
    const Rgb sky = at(s, 300, 52), panel = at(s, 700, 240);
    return sky.b > sky.r && panel.r < 60 && panel.b > 60 && whiteIn(s, 600, 248, 800, 292) > 30 && !boxOverMap(s);
}

inline void tapAt(SPPlace place) {
    std::system(("xdotool mousemove " + std::to_string(place.x) + " " + std::to_string(place.y) + " click 1").c_str());
}
/// Types on the keyboard page, after taking back what its field held: 32 backspaces are more than any text
/// typed here.
inline void typeOnKeyboard(const std::string& text) {
    std::string clear = "xdotool key";
    for (int i = 0; i < 32; ++i) clear += " BackSpace";
    std::system(clear.c_str());
    std::system(("xdotool type --delay 40 " + testsupport::shellQuoted(text)).c_str());
}

}  // namespace wendarwindow
