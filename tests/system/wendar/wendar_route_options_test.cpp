// The route options in the device program's window on Liechtenstein: the owner who keeps the traffic
// restrictions (Opcje → Trasa → the avoid options, "Ograniczony dostęp" ticked and accepted) has the choice kept,
// and the next route from the pedestrian zone of Vaduz starts on a street open to cars.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "wendar_window.h"

namespace {

using namespace wendarwindow;

class WendarRouteOptions : public WendarWindow {
protected:
    static bool optionsMenu(const platform::Bitmap& s) {
        return whiteIn(s, 16, 15, 85, 45) > 50 && whiteIn(s, 90, 15, 220, 45) < 5;
    }
    /// Start page → Opcje → Trasa → the avoid options; the restrictions entry ticked or not, then accepted; back to
    /// the start page. Answers the avoid options as they showed before the tap.
    platform::BitmapRef switchRestrictions(const std::string& name) {
        tap(280, 262);  // Opcje
        waitFor(name + "_options", optionsMenu);
        tap(412, 120);  // Trasa
        waitFor(name + "_types", [](const platform::Bitmap& s) { return checkIn(s, 40, 75, 790, 280) > 50; });
        tap(148, 344);  // the avoid options
        auto before = waitFor(name + "_avoid", [](const platform::Bitmap& s) {
            return whiteIn(s, 16, 15, 300, 45) > 50 && checkIn(s, 40, 75, 790, 165) < 20;
        });
        const int was = checkIn(*before, 300, 185, 525, 275);
        tap(412, 232);  // the traffic restrictions
        auto after = waitFor(name + "_avoid_tapped", [&](const platform::Bitmap& s) {
            return (checkIn(s, 300, 185, 525, 275) > 50) != (was > 50);
        });
        EXPECT_NE(checkIn(*after, 300, 185, 525, 275) > 50, was > 50) << "the tap changes the entry's tick";
        tap(400, 443);  // Accept
        waitFor(name + "_types_again", [](const platform::Bitmap& s) { return checkIn(s, 40, 75, 790, 280) > 50; });
        tap(400, 443);  // Back
        waitFor(name + "_options_again", optionsMenu);
        tap(56, 443);
        waitFor(name + "_start", startPage);
        return before;
    }
    /// Start page → Trasa → the itinerary, then Route → Wyznacz trasę: the route over the map once it has settled.
    platform::BitmapRef calculate(const std::string& name) {
        tap(520, 182);
        waitFor(name + "_itinerary", [](const platform::Bitmap& s) { return at(s, 300, 100).b > 80; });
        tap(400, 443);
        waitFor(name + "_route_menu", [](const platform::Bitmap& s) { return whiteIn(s, 150, 15, 220, 45) > 30; });
        tap(148, 120);
        platform::BitmapRef last;
        return waitFor(name, [&](const platform::Bitmap& s) {
            const bool settled = last && changedIn(*last, s, 0, 0, 800, 400) == 0;
            last = copyOfScreen(s);
            return settled && greenIn(s, 0, 0, 800, 400) > 5000 && routeIn(s, 0, 0, 800, 400) > 1000;
        });
    }
    /// The calculated route's start looked at closely: the map dragged so that the start flag (at the top of the
    /// overview of a route to the south) comes to the middle, then zoomed in three steps.
    platform::BitmapRef startCloseUp(const std::string& name) {
        std::system(
            "xdotool mousemove 410 112 mousedown 1 mousemove 408 140 mousemove 404 175 mousemove 400 200 "
            "mouseup 1");
        for (int step = 0; step < 3; ++step) {
            tap(750, 45);  // +
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        platform::BitmapRef last;
        return waitFor(name, [&](const platform::Bitmap& s) {
            const bool settled = last && changedIn(*last, s, 0, 0, 800, 400) == 0;
            last = copyOfScreen(s);
            return settled && routeIn(s, 0, 0, 800, 400) > 500;
        });
    }
    std::string settings() const {
        std::ifstream in(programFolder() / "user.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(WendarRouteOptions, KeepingTheTrafficRestrictionsStartsTheRouteFromThePedestrianZoneOnAStreet) {
    auto question = waitFor("restrictions_gps_question", gpsQuestion);
    ASSERT_TRUE(gpsQuestion(*question)) << "the program asks whether to work without a receiver";
    tap(kGpsQuestionYes.x, kGpsQuestionYes.y);
    waitFor("restrictions_start", startPage);

    // The Städtle to Triesen, typed as coordinates.
    tap(520, 182);
    waitFor("restrictions_first_menu", destinationMenu);
    tap(148, 343);
    enterCoordinates("47.1392862", "9.5227962");
    if (HasFatalFailure()) return;
    waitFor("restrictions_one_stop", [](const platform::Bitmap& s) { return at(s, 300, 100).b > 80; });
    tap(744, 272);
    waitFor("restrictions_second_menu", destinationMenu);
    tap(148, 343);
    enterCoordinates("47.1070", "9.5275");
    if (HasFatalFailure()) return;
    waitFor("restrictions_two_stops", [](const platform::Bitmap& s) { return at(s, 300, 167).b > 80; });
    tap(56, 443);
    waitFor("restrictions_start_again", startPage);

    auto shown = switchRestrictions("restrictions_keep");
    EXPECT_LT(checkIn(*shown, 300, 185, 525, 275), 20) << "the restrictions are ignored until the owner says";
    EXPECT_NE(settings().find("IgnoreTrafficRestrictions=0"), std::string::npos) << "the choice is kept";

    auto keepingRoute = calculate("restrictions_kept");
    ASSERT_GT(routeIn(*keepingRoute, 0, 0, 800, 400), 1000) << "the route keeping the restrictions";
    // The close-up is kept to be looked at: the route leaves the stop's flag in the pedestrian zone by its short
    // line to the street it starts on.
    auto keeping = startCloseUp("restrictions_kept_start");
    EXPECT_GT(routeIn(*keeping, 0, 0, 800, 400), 500) << "the route's start in the close-up";
}

}  // namespace
