// The device program's first steps in its window: the GPS question, the start page, the map and a destination.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "wendar_window.h"

namespace {

using namespace wendarwindow;

// The texts and buttons of the screens below lie where the project's 800 x 480 skin puts them.
TEST_F(WendarWindow, AnswersTheGPSQuestionAndLeadsFromTheStartPageToTheMapAndToADestination) {
    // No receiver on the demo device: the program asks whether to work without one, in a box over the start page
    // that is painted at once, its question in white on the box.
    // (A window not yet painted is white all over.)
    auto question = waitFor("gps_question", gpsQuestion);
    ASSERT_TRUE(question);
    ASSERT_TRUE(gpsQuestion(*question)) << "the question box is painted without any input";
    tapAt(kGpsQuestionYes);  // Tak

    // The start page fills the whole 800 pixels of the device's screen and takes taps anywhere on it.
    auto start = waitFor("start_page", [](const platform::Bitmap& s) { return whiteIn(s, 200, 140, 600, 170) < 50; });
    EXPECT_LT(whiteIn(*start, 200, 140, 600, 170), 50) << "the question went away";
    EXPECT_GT(whiteIn(*start, 480, 170, 560, 195), 30) << "the caption of Trasa, right of the middle";
    const Rgb right = at(*start, 760, 200);
    EXPECT_GT(right.r + right.g + right.b, 60) << "the page reaches the right-hand edge of the screen";

    // Mapa: the position view, the 3D map beside the position panel.
    tap(280, 182);
    auto map = waitFor("map_position", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 600, 480) > 5000; });
    EXPECT_GT(greenIn(*map, 0, 48, 600, 480), 5000) << "the map of Liechtenstein is drawn";
    EXPECT_EQ(greenIn(*map, 610, 60, 790, 400), 0) << "the panel beside the map";

    // The zoom button moves the camera between paints, frame by frame: those frames reach the screen too. Every
    // road and symbol moves away from the centre; over the fields, where the map opens without a fix, only they
    // change.
    tap(552, 95);
    const int drawn = 500 * 230 - greenIn(*map, 0, 150, 500, 380);
    const int enough = std::min(20000, std::max(1000, drawn / 2));
    const auto zoomed = [&](const platform::Bitmap& s) { return changedIn(*map, s, 0, 150, 500, 380) > enough; };
    auto closer = waitFor("map_zoomed", zoomed);
    EXPECT_TRUE(zoomed(*closer)) << "the map zoomed in";
    // The wheel turned towards the user over the map zooms out again, once the zoom's last frame stands.
    platform::BitmapRef settled = closer;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        platform::BitmapRef now = readScreen();
        if (now && changedIn(*settled, *now, 0, 150, 500, 380) == 0) break;
        if (now) settled = now;
    }
    std::system("xdotool mousemove 300 260 click 5");
    const auto wheeled = [&](const platform::Bitmap& s) { return changedIn(*settled, s, 0, 150, 500, 380) > enough; };
    auto farther = waitFor("map_wheeled", wheeled);
    EXPECT_TRUE(wheeled(*farther)) << "the wheel zoomed the map out";

    // The map's bottom-left corner brings the overlay buttons; their menu button the map's menu.
    tap(30, 450);
    waitFor("map_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    auto menu = waitFor("map_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 600, 480) == 0; });
    EXPECT_EQ(greenIn(*menu, 0, 48, 600, 480), 0) << "a menu page over the map";
    EXPECT_GT(whiteIn(*menu, 16, 15, 90, 45), 30) << "titled Mapa";

    // Home, then Nawiguj: the destination given as coordinates (the centre of Schaan) becomes the navigation.
    tap(400, 443);
    ASSERT_TRUE(startPage(*waitFor("start_again", startPage)));
    tap(520, 102);
    ASSERT_TRUE(destinationMenu(*waitFor("destination_menu", destinationMenu)))
        << "Współrzędne among the ways to a destination";
    tap(148, 343);
    enterCoordinates("47.165", "9.509");
    if (HasFatalFailure()) return;
    auto navigation =
        waitFor("navigation", [](const platform::Bitmap& s) { return greenIn(s, 0, 100, 800, 480) > 5000; });
    EXPECT_GT(greenIn(*navigation, 0, 100, 800, 480), 5000) << "the map page in navigation";
    const Rgb sky = at(*navigation, 300, 52);
    EXPECT_GT(sky.b, sky.r) << "the perspective view's sky over the horizon";

    // Its menu is the navigation menu.
    tap(30, 450);
    waitFor("navigation_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    auto navigationMenu =
        waitFor("navigation_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    EXPECT_GT(whiteIn(*navigationMenu, 16, 15, 140, 45), 60) << "titled Nawigacja";
}

TEST_F(WendarWindow, TheAnswerToGoOnWithoutAReceiverIsKeptForTheNextStart) {
    ASSERT_TRUE(gpsQuestion(*waitFor("kept_gps_question", gpsQuestion)));
    tapAt(kGpsQuestionYes);
    ASSERT_TRUE(
        startPage(*waitFor("kept_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); })));
    stopProgram();
    std::ifstream user(programFolder() / "user.ini");
    const std::string settings((std::istreambuf_iterator<char>(user)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("WorkWithoutGPS=1"), std::string::npos) << settings;

    // Started again, the program opens at its start page and asks nothing, also a while later.
    startProgram();
    ASSERT_TRUE(startPage(*waitFor("kept_restart", startPage)));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    auto later = readScreen();
    ASSERT_TRUE(later);
    writePng(*later, kShots + "/kept_restart_later.png");
    EXPECT_FALSE(gpsQuestion(*later)) << "the question is not asked again";
    EXPECT_TRUE(startPage(*later));
}

/// The text lines of a box: runs of pixel rows that hold white text, apart by at least two rows without.
int textLinesIn(const platform::Bitmap& s, int left, int top, int right, int bottom) {
    int lines = 0, blank = 2;
    for (int y = top; y < bottom; ++y) {
        const bool text = whiteIn(s, left, y, right, y + 1) > 0;
        if (text && blank >= 2) ++lines;
        blank = text ? 0 : blank + 1;
    }
    return lines;
}

TEST_F(WendarWindow, APointTypedAsCoordinatesIsListedByItsTownAndItsStreet) {
    ASSERT_TRUE(gpsQuestion(*waitFor("town_gps_question", gpsQuestion)));
    tapAt(kGpsQuestionYes);
    ASSERT_TRUE(
        startPage(*waitFor("town_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); })));
    // Trasa, with an empty route the search menu, its coordinates: a point on an unnamed road of Ruggell.
    tap(520, 182);
    ASSERT_TRUE(destinationMenu(*waitFor("town_menu", destinationMenu)));
    tap(148, 343);
    enterCoordinates("47.2386", "9.5274");
    if (HasFatalFailure()) return;
    // Its row reads as a place's: the town on its first line, in large letters, the street below it.
    const auto listed = [](const platform::Bitmap& s) {
        return at(s, 300, 94).b > 80 && whiteIn(s, 30, 64, 680, 125) > 50;
    };
    auto itinerary = waitFor("town_itinerary", listed);
    ASSERT_TRUE(listed(*itinerary)) << "the itinerary lists the point";
    EXPECT_EQ(textLinesIn(*itinerary, 30, 63, 680, 126), 2) << "the town and the street";
    EXPECT_GT(whiteIn(*itinerary, 30, 63, 680, 93), whiteIn(*itinerary, 30, 94, 680, 126))
        << "the town in the larger letters, above";
}

}  // namespace
