// Planning a trip in the device program's window on Liechtenstein, as an owner without a receiver does it: a place
// of the owner's own kept over a restart, a trip of three stops put in another order on the itinerary, the route
// type changed and the route seen again on the map, the trip saved, packed into a trip package and loaded through
// the file dialog, and the GPS status page while a recorded drive replays.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "support/test_data.h"
#include "wendar_window.h"

namespace {

using namespace wendarwindow;

/// How many pixels of the box are the route's magenta, drawn over the map.
int routeIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r > 180 && c.g < 90 && c.b > 180;
        }
    return count;
}

/// The bright greens and yellows of the satellites and lights of the GPS status page.
int signalIn(const platform::Bitmap& screen, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.g > 150 && c.b < 120 && c.g > c.b + 60;
        }
    return count;
}

/// How many pixels of the box stand out from the colour at `background`: the text of a list's row, light on a row
/// and dark on the selected one.
int inkIn(const platform::Bitmap& screen, int left, int top, int right, int bottom, int backgroundX, int backgroundY) {
    const Rgb ground = at(screen, backgroundX, backgroundY);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) > 240;
        }
    return count;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A trip package as the format lays it out: signature, version, the table of sixteen part offsets, the
/// itinerary text as part 0 and the route file as part 15.
std::string tripPackage(const std::string& itinerary, const std::string& route) {
    std::string bytes = "Wycieczki1.0";
    std::uint32_t table[16] = {};
    table[0] = 76;
    table[15] = 76 + static_cast<std::uint32_t>(itinerary.size());
    for (std::uint32_t offset : table)
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((offset >> shift) & 0xFF);
    return bytes + itinerary + route;
}

class WendarPlanning : public WendarWindow {
protected:
    // The owner's recorded drive lies in the program's trace folder: a real receiver's capture from its first fix.
    void prepareDevice() override {
        const auto capture = testsupport::realDataFile("nmea/long-run.nmea");
        ASSERT_TRUE(capture) << "the test data lacks nmea/long-run.nmea";
        fs::create_directories(programFolder() / "GPSTraces");
        std::ifstream in(*capture);
        std::ofstream out(programFolder() / "GPSTraces" / "przejazd.txt", std::ios::binary);
        bool fixed = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            fixed = fixed || (line.rfind("$GPGGA,", 0) == 0 && line.find(",1,") != std::string::npos);
            if (fixed) out << line << "\r\n";
        }
    }
    fs::path routesFolder() const { return programFolder() / "Routes"; }

    /// The rows of the itinerary: whether each of the first `count` shows a name on its left.
    static std::vector<bool> namedRows(const platform::Bitmap& s, int count) {
        std::vector<bool> named;
        for (int row = 0; row < count; ++row)
            named.push_back(inkIn(s, 24, 71 + 67 * row, 300, 118 + 67 * row, 680, 66 + 67 * row) > 30);
        return named;
    }
    /// The row of the first `count` that shows the owner's place "ratusz" of Vaduz. Each row names a place on its
    /// first line and what lies there below it; only the owner's place has the short town name there, where the
    /// typed points have their streets. -1 when none does.
    static int placeRow(const platform::Bitmap& s, int count) {
        for (int row = 0; row < count; ++row) {
            const int top = 96 + 67 * row, bottom = 113 + 67 * row, ground = 66 + 67 * row;
            if (inkIn(s, 24, top, 110, bottom, 680, ground) > 20 && inkIn(s, 115, top, 300, bottom, 680, ground) == 0)
                return row;
        }
        return -1;
    }
    /// How many rows the itinerary lists (a row is lighter than the list's empty background); -1 on another page.
    /// The itinerary is the page titled Plan trasy with ▲ at the top of its buttons.
    static int itineraryRows(const platform::Bitmap& s) {
        if (whiteIn(s, 735, 90, 752, 108) < 20 || whiteIn(s, 16, 15, 130, 45) < 50 || whiteIn(s, 150, 15, 220, 45) > 5)
            return -1;
        int count = 0;
        for (int y = 94; y < 400 && at(s, 300, y).b > 80; y += 67) ++count;
        return count;
    }
    platform::BitmapRef waitForStart(const std::string& name) {
        return waitFor(name,
                       [](const platform::Bitmap& s) { return startPage(s) && whiteIn(s, 200, 140, 600, 170) < 50; });
    }
    /// The question whether to work without a receiver, answered yes, and the start page.
    void answerWithoutReceiver(const std::string& name) {
        auto question = waitFor(name + "_gps_question", [](const platform::Bitmap& s) {
            return whiteIn(s, 200, 140, 600, 170) > 300 && whiteIn(s, 130, 200, 680, 260) < 100;
        });
        ASSERT_GT(whiteIn(*question, 200, 140, 600, 170), 300) << "the program asks whether to work without one";
        tap(270, 307);  // Tak
        waitForStart(name);
    }
    /// On a text field: the keyboard's page, the text typed on the computer's keyboard, OK.
    void typeOnKeyboard(const std::string& name, const std::string& text) {
        auto keyboard = waitFor(name + "_keyboard", [](const platform::Bitmap& s) {
            return at(s, 280, 70).r == 255 && whiteIn(s, 20, 165, 80, 200) > 20;
        });
        ASSERT_GT(whiteIn(*keyboard, 20, 165, 80, 200), 20) << "the keyboard's page comes up";
        type(text);
        waitFor(name + "_typed", [](const platform::Bitmap& s) { return darkIn(s, 22, 55, 300, 85) > 50; });
        tap(729, 70);  // OK
    }
    /// Start page → Opcje, the menu titled so.
    void openOptions(const std::string& name) {
        tap(280, 262);
        waitFor(name, [](const platform::Bitmap& s) {
            return whiteIn(s, 16, 15, 85, 45) > 50 && whiteIn(s, 90, 15, 220, 45) < 5;
        });
    }
    /// The page of the owner's places: its category button on top of the list.
    static bool placesPage(const platform::Bitmap& s) { return whiteIn(s, 300, 75, 410, 97) > 50; }
    /// Start page → Opcje → Moje miejsca.
    platform::BitmapRef openPlaces(const std::string& name) {
        openOptions(name + "_options");
        tap(676, 232);
        auto page = waitFor(name, placesPage);
        EXPECT_TRUE(placesPage(*page)) << "the page of the owner's places";
        return page;
    }
    /// From the itinerary: Route, then an entry of the route menu (titled Planowanie trasy).
    void routeMenu(const std::string& name, int x, int y) {
        tap(400, 443);
        auto menu = waitFor(name, [](const platform::Bitmap& s) { return whiteIn(s, 150, 15, 220, 45) > 30; });
        ASSERT_GT(whiteIn(*menu, 150, 15, 220, 45), 30) << "the route menu";
        tap(x, y);
    }
    /// Route → Wyznacz trasę: the route calculated and shown over the map, once the map has settled (its labels
    /// come after its areas and the route).
    platform::BitmapRef calculate(const std::string& name) {
        routeMenu(name + "_route_menu", 148, 120);
        platform::BitmapRef last;
        return waitFor(name, [&](const platform::Bitmap& s) {
            const bool settled = last && changedIn(*last, s, 0, 0, 800, 400) == 0;
            last = copyOfScreen(s);
            return settled && greenIn(s, 0, 0, 800, 400) > 5000 && routeIn(s, 0, 0, 800, 400) > 1000;
        });
    }
};

TEST_F(WendarPlanning, PlansAThreeStopTripReordersItChangesItsRouteTypeKeepsAPlaceLoadsAPackageAndShowsTheGPS) {
    // No receiver on this device: the owner chooses to work without one.
    answerWithoutReceiver("plan_start");
    if (HasFatalFailure()) return;

    // A place of the owner's own: Opcje → Moje miejsca → +, given as coordinates (Vaduz, by the town hall) and named
    // on the place's edition page.
    auto empty = openPlaces("plan_places_empty");
    EXPECT_GT(whiteIn(*empty, 250, 245, 460, 275), 100) << "the empty list invites the owner to add a place";
    tap(743, 97);
    ASSERT_TRUE(destinationMenu(*waitFor("plan_place_add", destinationMenu)));
    tap(148, 343);  // Współrzędne
    enterCoordinates("47.1395", "9.5235");
    if (HasFatalFailure()) return;
    auto edition = waitFor("plan_place_edition", [](const platform::Bitmap& s) {
        return at(s, 490, 160).r == 255 && at(s, 490, 300).r == 255 && whiteIn(s, 16, 15, 200, 45) > 50;
    });
    ASSERT_EQ(at(*edition, 490, 160).r, 255) << "the edition page with its name field";
    EXPECT_GT(darkIn(*edition, 205, 200, 780, 225), 100) << "the description names when and where";
    tap(490, 160);
    typeOnKeyboard("plan_place_name", "ratusz");
    if (HasFatalFailure()) return;
    waitFor("plan_place_named", [](const platform::Bitmap& s) { return darkIn(s, 205, 140, 500, 180) > 50; });
    tap(400, 443);  // Accept
    const auto listed = [](const platform::Bitmap& s) { return whiteIn(s, 20, 125, 300, 172) > 30; };
    auto kept = waitFor("plan_place_kept", listed);
    ASSERT_TRUE(listed(*kept)) << "the place is listed under its name";

    // Switched off and on (the answer about the receiver is kept, so the program opens at its start page): the
    // place is still there, drawn as it was.
    stopProgram();
    const fs::path places = programFolder() / "Maps" / "user.poi";
    ASSERT_TRUE(fs::exists(places)) << "the owner's places are stored in the map folder";
    EXPECT_GT(fs::file_size(places), 0u);
    startProgram();
    ASSERT_TRUE(startPage(*waitForStart("plan_restarted"))) << "the start page, with nothing asked";
    auto again = openPlaces("plan_places_again");
    ASSERT_TRUE(listed(*again)) << "the place is kept over a restart";
    EXPECT_EQ(changedIn(*kept, *again, 16, 120, 696, 176), 0) << "its row reads as before";

    // Three stops: Schaan typed as coordinates, the owner's place from Moje miejsca, Triesen typed.
    tap(56, 443);
    tap(56, 443);
    waitForStart("plan_start_again");
    tap(520, 182);  // Trasa: with no route, the search for its first point
    ASSERT_TRUE(destinationMenu(*waitFor("plan_first_menu", destinationMenu)));
    tap(148, 343);
    enterCoordinates("47.165", "9.509");
    if (HasFatalFailure()) return;
    waitFor("plan_one_stop", [](const platform::Bitmap& s) { return itineraryRows(s) == 1; });
    tap(744, 272);  // +
    ASSERT_TRUE(destinationMenu(*waitFor("plan_second_menu", destinationMenu)));
    tap(744, 443);  // the menu's second screen, without Współrzędne
    ASSERT_TRUE(destinationMenuNext(*waitFor("plan_second_menu_next", destinationMenuNext)));
    tap(412, 120);  // Moje miejsca
    waitFor("plan_choose_place", [&](const platform::Bitmap& s) { return placesPage(s) && listed(s); });
    tap(356, 148);
    tap(744, 443);  // Choose
    auto two = waitFor("plan_two_stops", [](const platform::Bitmap& s) { return itineraryRows(s) == 2; });
    ASSERT_EQ(itineraryRows(*two), 2) << "the place is the second stop";
    tap(744, 272);
    ASSERT_TRUE(destinationMenu(*waitFor("plan_third_menu", destinationMenu)));
    tap(148, 343);
    enterCoordinates("47.1085", "9.5265");
    if (HasFatalFailure()) return;
    auto three = waitFor("plan_three_stops", [](const platform::Bitmap& s) { return itineraryRows(s) == 3; });
    ASSERT_EQ(itineraryRows(*three), 3);
    EXPECT_EQ(namedRows(*three, 3), (std::vector<bool>{true, true, true}))
        << "the place by its name, the points typed as coordinates by the streets they lie on";
    EXPECT_EQ(placeRow(*three, 3), 1) << "the place is the second stop";

    // The place chosen and moved down: it becomes the destination.
    tap(356, 161);
    tap(743, 185);  // ▼
    auto moved = waitFor("plan_reordered", [](const platform::Bitmap& s) { return placeRow(s, 3) == 2; });
    EXPECT_EQ(placeRow(*moved, 3), 2) << "the place moved to the end";

    // Calculated, the quickest route (the program's first type) runs over the map; back on the itinerary each
    // stop shows its distances.
    auto quickest = calculate("plan_quickest");
    ASSERT_GT(routeIn(*quickest, 0, 0, 800, 400), 1000) << "the route over the map";
    tap(56, 443);
    const auto distances = [](const platform::Bitmap& s) {
        for (int row = 0; row < 3; ++row)
            if (whiteIn(s, 560, 80 + 67 * row, 696, 108 + 67 * row) < 30) return false;
        return true;
    };
    auto measured = waitFor("plan_distances", distances);
    EXPECT_TRUE(distances(*measured)) << "each row tells its distances";

    // Saved through the file dialog under a typed name.
    routeMenu("plan_save_menu", 412, 232);  // Zapisz trasę
    if (HasFatalFailure()) return;
    waitFor("plan_save_dialog", [](const platform::Bitmap& s) { return at(s, 356, 80).r == 255; });
    tap(356, 80);
    typeOnKeyboard("plan_save_name", "wycieczka");
    if (HasFatalFailure()) return;
    waitFor("plan_save_named", [](const platform::Bitmap& s) { return darkIn(s, 20, 60, 300, 100) > 50; });
    tap(400, 443);  // Save
    auto saved = waitFor("plan_saved", [](const platform::Bitmap& s) { return whiteIn(s, 250, 140, 550, 195) > 300; });
    EXPECT_GT(whiteIn(*saved, 250, 140, 550, 195), 300) << "the program says where it saved the route";
    tap(400, 307);  // OK
    const fs::path route = routesFolder() / "wycieczka.qv";
    ASSERT_TRUE(fs::exists(route));
    const std::string routeBytes = contentsOf(route);
    EXPECT_NE(routeBytes.find("ratusz"), std::string::npos) << "the route file names its stops";

    // The route type: Opcje → Trasa shows the quickest checked; the cross-country type is tapped and kept in the
    // settings, and the route calculated again is another one, on the map and by its distances. Along this valley
    // the shortest route is the quickest one.
    waitFor("plan_after_save", [](const platform::Bitmap& s) { return itineraryRows(s) == 3; });
    tap(56, 443);
    waitForStart("plan_start_options");
    openOptions("plan_options");
    tap(412, 120);
    auto types =
        waitFor("plan_route_types", [](const platform::Bitmap& s) { return checkIn(s, 40, 75, 260, 165) > 50; });
    EXPECT_GT(checkIn(*types, 40, 75, 260, 165), 50) << "Najszybsza checked";
    tap(676, 232);  // Na przełaj
    auto crossChecked =
        waitFor("plan_route_cross", [](const platform::Bitmap& s) { return checkIn(s, 565, 185, 790, 275) > 50; });
    EXPECT_GT(checkIn(*crossChecked, 565, 185, 790, 275), 50) << "Na przełaj checked";
    EXPECT_LT(checkIn(*crossChecked, 40, 75, 260, 165), 20) << "Najszybsza no longer";
    EXPECT_NE(contentsOf(programFolder() / "user.ini").find("OptimizationType=7"), std::string::npos)
        << "the cross-country type is kept in the settings";
    tap(400, 443);  // Back
    waitFor("plan_options_back", [](const platform::Bitmap& s) {
        return whiteIn(s, 16, 15, 85, 45) > 50 && whiteIn(s, 90, 15, 220, 45) < 5;
    });
    tap(56, 443);
    waitForStart("plan_start_route");
    tap(520, 182);
    waitFor("plan_itinerary_again", [](const platform::Bitmap& s) { return itineraryRows(s) == 3; });
    // The overview fits its view to the route, so the same route would be the same picture; the route lies in
    // the part between the buttons, so a few hundred pixels tell another one.
    auto cross = calculate("plan_cross");
    EXPECT_GT(routeMovedIn(*quickest, *cross, 0, 0, 800, 400), 400) << "the route across country is another one";
    tap(56, 443);
    auto remeasured = waitFor("plan_cross_distances", distances);
    EXPECT_GT(changedIn(*measured, *remeasured, 560, 80, 696, 262), 0) << "its distances are other ones";

    // A trip package of the saved route and its itinerary; with a new route begun, the route menu's Wczytaj trasę
    // lists it in the file dialog and opening it gives the three stops in their saved order.
    waitFor("plan_before_new", [](const platform::Bitmap& s) { return itineraryRows(s) == 3; });
    routeMenu("plan_new_menu", 676, 120);  // Nowa trasa
    if (HasFatalFailure()) return;
    waitFor("plan_new_question", [](const platform::Bitmap& s) { return whiteIn(s, 200, 140, 600, 170) > 300; });
    tap(270, 307);  // Tak
    auto cleared = waitFor("plan_cleared", [](const platform::Bitmap& s) { return itineraryRows(s) == 0; });
    ASSERT_EQ(itineraryRows(*cleared), 0) << "a new route has no stops";
    {
        std::ofstream(routesFolder() / "wycieczka.wyc", std::ios::binary)
            << tripPackage("{STOP1} 0 0 {Schaan} {Schaan} 1 {}\r\n", routeBytes);
    }
    fs::remove(route);                      // the dialog lists the package alone
    routeMenu("plan_load_menu", 148, 232);  // Wczytaj trasę
    if (HasFatalFailure()) return;
    auto dialog = waitFor("plan_load_dialog",
                          [](const platform::Bitmap& s) { return inkIn(s, 17, 190, 200, 215, 680, 188) > 50; });
    ASSERT_GT(inkIn(*dialog, 17, 190, 200, 215, 680, 188), 50) << "the package under the folder above";
    tap(356, 219);
    tap(400, 443);  // Open
    auto loaded = waitFor("plan_loaded", [](const platform::Bitmap& s) { return itineraryRows(s) == 3; });
    ASSERT_EQ(itineraryRows(*loaded), 3) << "the package's route has three stops";
    EXPECT_EQ(placeRow(*loaded, 3), 2) << "in the order saved";

    // The recorded drive replayed: Opcje → GPS → Odtwarzanie śladu chooses it in the file dialog; Stan GPS shows
    // the satellites in the sky view, how many are used and the lights of a fix.
    tap(56, 443);
    waitForStart("plan_start_gps");
    openOptions("plan_options_gps");
    tap(148, 232);
    // Titled Opcje GPS.
    waitFor("plan_gps_menu", [](const platform::Bitmap& s) { return whiteIn(s, 100, 15, 145, 45) > 30; });
    tap(412, 232);
    auto traces = waitFor("plan_trace_dialog",
                          [](const platform::Bitmap& s) { return inkIn(s, 17, 118, 200, 140, 680, 116) > 50; });
    ASSERT_GT(inkIn(*traces, 17, 118, 200, 140, 680, 116), 50) << "the recorded drive listed";
    tap(356, 148);
    tap(400, 443);  // Open
    auto replaying =
        waitFor("plan_gps_replaying", [](const platform::Bitmap& s) { return checkIn(s, 300, 190, 525, 275) > 50; });
    EXPECT_GT(checkIn(*replaying, 300, 190, 525, 275), 50) << "Odtwarzanie śladu checked";
    tap(412, 120);  // Stan GPS
    const auto fixed = [](const platform::Bitmap& s) {
        return signalIn(s, 20, 64, 352, 396) > 20 && signalIn(s, 512, 272, 548, 306) > 300 &&
               whiteIn(s, 690, 75, 740, 110) > 30;
    };
    auto status = waitFor("plan_gps_status", fixed);
    EXPECT_GT(signalIn(*status, 20, 64, 352, 396), 20) << "satellites in the sky view";
    EXPECT_GT(signalIn(*status, 512, 272, 548, 306), 300) << "the position light is on";
    EXPECT_GT(whiteIn(*status, 690, 75, 740, 110), 30) << "the number of satellites used";
    EXPECT_GT(darkIn(*status, 648, 135, 780, 170), 30) << "the vertical error";
    EXPECT_GT(darkIn(*status, 648, 195, 780, 230), 30) << "the horizontal error";
}

}  // namespace
