// What the device program's map shows of the car and of the route, and how its menu pages sit on the screen: on
// Liechtenstein, with a receiver that reports the car standing in Vaduz, driven through the window's input.

#include <algorithm>

#include "pseudo_receiver.h"
#include "wendar_window.h"

namespace {

using namespace wendarwindow;

bool near(const Rgb& c, int r, int g, int b) {
    return std::abs(c.r - r) < 6 && std::abs(c.g - g) < 6 && std::abs(c.b - b) < 6;
}
/// The car's arrow with a fix: one half in a deeper blue than the map's rivers, the other in a lighter one.
bool deepHalf(const Rgb& c) { return near(c, 85, 135, 220); }
bool lightHalf(const Rgb& c) { return near(c, 140, 175, 230); }
bool carPixel(const Rgb& c) { return deepHalf(c) || lightHalf(c); }

/// How much of the car a box shows: as many pixels as the smaller of its halves has there.
int carIn(const platform::Bitmap& s, int left, int top, int right, int bottom) {
    int deep = 0, light = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            deep += deepHalf(at(s, x, y));
            light += lightHalf(at(s, x, y));
        }
    return std::min(deep, light);
}

/// The box around the car's pixels within an area of the screen.
platform::Rect carBox(const platform::Bitmap& s, const platform::Rect& area) {
    platform::Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (carPixel(at(s, x, y))) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
            }
    return box.left < box.right ? box : platform::Rect{};
}

/// Whether the car's arrow within an area shows whole: its lowest row, the points of its tail, holds less than half
/// as many of its pixels as its fullest row. An arrow cut off by something drawn over it ends in a full row.
bool wholeArrow(const platform::Bitmap& s, const platform::Rect& area) {
    const platform::Rect car = carBox(s, area);
    if (car.isEmpty()) return false;
    const auto row = [&](int y) {
        int count = 0;
        for (int x = car.left; x < car.right; ++x) count += carPixel(at(s, x, y));
        return count;
    };
    int fullest = 0;
    for (int y = car.top; y < car.bottom; ++y) fullest = std::max(fullest, row(y));
    return row(car.bottom - 1) * 2 < fullest;
}

/// The pixels of a box that the map leaves white: nothing drawn on the cleared screen.
int blankIn(const platform::Bitmap& s, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(s, x, y);
            count += c.r > 250 && c.g > 250 && c.b > 250;
        }
    return count;
}

class WendarView : public WendarWindow {
protected:
    std::string userSettings() const override { return kReceiverSettings; }
    void prepareDevice() override {
        ASSERT_FALSE(receiver.port().empty()) << "no pseudo terminal for the receiver";
        connectReceiver(folder.path() / "device", receiver);
        // The car stands in Vaduz, by the town hall.
        receiver.drive(std::vector<std::vector<std::string>>(600, {nmeaStandingAt(47.1395, 9.5235)}));
    }
    PseudoReceiver receiver;
};

TEST_F(WendarView, ThePositionViewShowsTheCarClearOfTheMapsButtons) {
    ASSERT_TRUE(waitFor("view_start", startPage));
    tap(280, 182);  // Mapa
    // The view follows the car: it stands in the middle of the map's width, below its middle.
    auto position =
        waitFor("view_position", [](const platform::Bitmap& s) { return carIn(s, 250, 264, 350, 480) > 150; });
    ASSERT_TRUE(position);
    EXPECT_GT(carIn(*position, 250, 264, 350, 480), 150) << "the car's arrow on the map";
    // The whole arrow shows, none of it under a button drawn over the map: down to the points of its tail, which
    // are narrower than the arrow across its middle.
    EXPECT_TRUE(wholeArrow(*position, {180, 200, 420, 480})) << "the car's arrow is cut off";
}

TEST_F(WendarView, TheWholeRouteViewShowsTheRouteAndItsStartOnTheLand) {
    ASSERT_TRUE(waitFor("route_start", startPage));
    tapAt(kStartNavigate);
    ASSERT_TRUE(waitFor("route_destinations", destinationMenu));
    tap(148, 343);                          // Współrzędne
    enterCoordinates("47.2386", "9.5274");  // Ruggell
    if (HasFatalFailure()) return;
    waitFor("route_navigation", [](const platform::Bitmap& s) { return greenIn(s, 0, 100, 600, 480) > 5000; });
    tap(30, 450);
    waitFor("route_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    ASSERT_TRUE(waitFor("route_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; }));
    tap(400, 118);  // Pokaż trasę
    auto overview = waitFor("route_overview", [](const platform::Bitmap& s) {
        return routeIn(s, 0, 0, 800, 408) > 300 && carIn(s, 0, 0, 800, 408) > 30;
    });
    ASSERT_TRUE(overview);
    EXPECT_GT(routeIn(*overview, 0, 0, 800, 408), 300) << "the route";
    EXPECT_GT(carIn(*overview, 0, 0, 800, 408), 30) << "the car at the route's start";
    // The car stands in Vaduz, whose land reaches east of it up the mountains: the map is drawn there, not left
    // white as past the map's edge.
    const platform::Rect car = carBox(*overview, {0, 0, 800, 408});
    ASSERT_FALSE(car.isEmpty()) << "the car on the overview";
    EXPECT_TRUE(wholeArrow(*overview, car)) << "the car's arrow is cut off";
    const platform::Rect east{car.right, std::max(0, car.top - 20), std::min(800, car.right + 60),
                              std::min(408, car.bottom + 20)};
    EXPECT_LT(blankIn(*overview, east.left, east.top, east.right, east.bottom), east.width() * east.height() / 20)
        << "white east of the car, in " << east.left << "," << east.top << " " << east.right << "," << east.bottom;
}

// The menu pages' buttons stand in three columns with the page's margin on either side of the screen.
TEST_F(WendarView, AMenuPagesButtonsKeepTheSameMarginFromBothEdgesOfTheScreen) {
    ASSERT_TRUE(waitFor("margin_start", startPage));
    tapAt(kStartNavigate);
    auto menu = waitFor("margin_destinations", destinationMenu);
    ASSERT_TRUE(destinationMenu(*menu));
    // The buttons' outline, along the middle of each row of buttons.
    const auto outline = [](const Rgb& c) { return near(c, 86, 110, 150); };
    for (const int y : {118, 230, 342}) {
        int first = -1, last = -1;
        for (int x = 0; x < 800; ++x)
            if (outline(at(*menu, x, y))) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << "no button in the row at " << y;
        EXPECT_EQ(first, 16) << "the left margin of the row at " << y;
        EXPECT_EQ(799 - last, 16) << "the right margin of the row at " << y;
    }
}

}  // namespace
