// Destinations found in the device program's window as an owner finds them: an address typed on the keyboard page
// and shown on the map; a point of interest near where the car stands, by its category, chosen from the list and
// made the destination, to which the route is then drawn on the map; a fuel station found along a route to Balzers,
// through which the route is then drawn; a point imported beside the map whose text names its sound, announced on
// the way and played by the sound player when the driver taps it.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "manager/writers/poi_set.h"
#include "platform/os/path.h"
#include "player/voice_scrambler.h"
#include "pseudo_receiver.h"
#include "support/shell_command.h"
#include "support/wave_file.h"
#include "wendar_window.h"

namespace {

using namespace wendarwindow;

/// The car stands in Vaduz, by the town hall; its receiver has a fix.
class WendarNearby : public WendarWindow {
protected:
    std::string userSettings() const override { return kReceiverSettings; }
    void prepareDevice() override {
        ASSERT_FALSE(receiver.port().empty()) << "no pseudo terminal for the receiver";
        receiver.drive(std::vector<std::vector<std::string>>(900, {nmeaStandingAt(47.1395, 9.5215)}));
        connectReceiver(folder.path() / "device", receiver);
    }

    /// Shows the next value of a choice of the search page's row, and waits until the page shows it.
    void nextChoice(int row, const std::string& name) {
        const int y = searchRowY(row);
        const platform::BitmapRef before = readScreen();
        ASSERT_TRUE(before);
        tapAt({kNextChoiceX, y});
        auto after = waitFor(
            name, [&](const platform::Bitmap& s) { return changedIn(*before, s, 350, y - 20, 630, y + 20) > 50; });
        ASSERT_GT(changedIn(*before, *after, 350, y - 20, 630, y + 20), 50) << "the choice shows its next value";
    }

    /// Navigating, the panel tells the distance left in large white figures.
    static bool routed(const platform::Bitmap& s) {
        return routeIn(s, 0, 48, 600, 480) > 800 && whiteIn(s, 610, 200, 790, 245) > 40;
    }

    /// Adres: Balzers typed as the town and chosen; from the car in Vaduz the route to it is drawn on the map.
    platform::BitmapRef routeToBalzers(const std::string& name) {
        // Without a fix the program would show Balzers instead of the way there: the search around a place
        // offers the GPS position once the receiver has one (before, the page is opened again).
        EXPECT_TRUE(startPage(*waitFor(name + "_start", startPage)));
        const auto centred = [](const platform::Bitmap& s) {
            return searchForm(s) && whiteIn(s, 350, 196, 630, 232) > 50;
        };
        platform::BitmapRef form;
        for (int attempt = 0; attempt < 10 && !(form && centred(*form)); ++attempt) {
            if (form) tapAt(kToolbarLeft);  // Back, to the destination menu
            if (attempt == 0) tapAt(kStartNavigate);
            EXPECT_TRUE(destinationMenu(*waitFor(name + "_destinations", destinationMenu)));
            tapAt(kDestinationNearby);
            form = waitFor(name + "_nearby", searchForm);
        }
        EXPECT_TRUE(form && centred(*form)) << "the receiver's fix";
        tapAt(kToolbarLeft);  // Back; the destination menu's Adres
        EXPECT_TRUE(destinationMenu(*waitFor(name + "_destinations_fixed", destinationMenu)));
        tapAt(kDestinationAddress);
        EXPECT_TRUE(searchForm(*waitFor(name + "_address", searchForm))) << "the address search";
        typeInto({kFieldX, searchRowY(1)}, "balzers", name + "_town");
        if (HasFatalFailure()) return nullptr;
        tapAt(kToolbarMiddle);  // Search
        EXPECT_TRUE(resultList(*waitFor(name + "_towns", resultList)));
        tapAt(kToolbarRight);  // Choose
        auto first = waitFor(name + "_first_route", routed);
        EXPECT_TRUE(routed(*first)) << "the route to Balzers on the map";
        return first;
    }

    PseudoReceiver receiver;
};

/// The same car, whose owner asked to be told of the fuel stations ahead on the map's POI button.
class WendarWarned : public WendarNearby {
protected:
    std::string userSettings() const override {
        return std::string(kReceiverSettings) +
               "[Wendar\\POISearcher]\nCategoriesCnt=1\nSearchBars=0\n"
               "[Wendar\\POISearcher\\Category1]\nFeatureCodes=2001\nCategoryType=0\nMaxDist=5000\n"
               "Left=1000\nRight=1000\n";
    }
};

/// A point imported beside the map on the main road through Triesen, in the category of the curiosities (14400),
/// whose text names the sound "dzwon"; the device's multimedia folder holds that sound as a voice file, and the
/// device, which has no sound card, plays into humlet.wav beside its device.ini.
class WendarCuriosity : public WendarNearby {
protected:
    std::string userSettings() const override {
        return std::string(kReceiverSettings) +
               "[Wendar\\POISearcher]\nCategoriesCnt=1\nSearchBars=0\n"
               "[Wendar\\POISearcher\\Category1]\nFeatureCodes=14400\nCategoryType=0\nMaxDist=5000\n"
               "Left=1000\nRight=1000\n";
    }
    void prepareDevice() override {
        WendarNearby::prepareDevice();
        if (HasFatalFailure()) return;
        writeImportedPoint();
        if (HasFatalFailure()) return;
        makeVoiceFile();
        if (HasFatalFailure()) return;
        std::ofstream(folder.path() / "device" / "device.ini", std::ios::app) << "\n[Sound]\nOutput=humlet.wav\n";
    }
    fs::path maps() const { return programFolder() / "Maps"; }
    fs::path played() const { return folder.path() / "device" / "humlet.wav"; }

    /// The data file that the PC program's import writes beside the map, with one point whose text is that of an
    /// imported point with a sound and a telephone number.
    void writeImportedPoint() {
        manager::CPPOISet set;
        manager::SPPOIEntry point;
        point.id = 1;
        point.name = base::CPString(u"Kapelle St. Mamertus");
        point.mediaText = base::CPString(
            u"comment://Kapelle mit Glocke//sound://dzwon//image:////mailto:////callto://+423 000 00 00//http:////");
        point.featureCode = 14400;
        point.latitude = 47.1040f;
        point.longitude = 9.5250f;
        ASSERT_EQ(set.insertPOI(point), base::S_OK);
        manager::SPPOIFileSettings settings;
        settings.path = base::CPString(platform::paths().fromHost((maps() / "gpx.kvdf").string()).c_str());
        settings.volumeIds = {23};  // Liechtenstein's, as the import takes the country of the map beside it
        ASSERT_EQ(set.writeDataFile(settings), base::S_OK);
    }
    /// A voice file as the device keeps its announcements: spoken, encoded as Ogg Vorbis and scrambled.
    void makeVoiceFile() {
        const fs::path work = folder.path() / "voice";
        fs::create_directories(work);
        const testsupport::ShellOutcome spoken = testsupport::runShell(
            "espeak-ng -v pl -w " + (work / "dzwon.wav").string() + " 'Kaplica z dzwonem' && " + "oggenc -Q -o " +
            (work / "dzwon.ogg").string() + " " + (work / "dzwon.wav").string());
        ASSERT_EQ(spoken.status, 0) << spoken.output;
        std::ifstream in(work / "dzwon.ogg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        for (char& c : bytes) c = static_cast<char>(player::scrambleVoiceByte(static_cast<std::uint8_t>(c)));
        fs::create_directories(maps() / "MM" / "polski");
        std::ofstream(maps() / "MM" / "polski" / "dzwon.mva", std::ios::binary) << bytes;
        spokenBytes = testsupport::wavData(work / "dzwon.wav").size();
        ASSERT_GT(spokenBytes, 0u);
    }

    std::size_t spokenBytes = 0;
};

/// A device without a receiver: the owner goes on without one.
class WendarAddress : public WendarWindow {};

TEST_F(WendarAddress, ATownAStreetAndANumberTypedOnTheKeyboardPageAreFoundAndShownOnTheMap) {
    ASSERT_TRUE(gpsQuestion(*waitFor("address_gps_question", gpsQuestion)));
    tapAt(kGpsQuestionYes);
    ASSERT_TRUE(startPage(
        *waitFor("address_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); })));
    tapAt(kStartAddress);
    ASSERT_TRUE(searchForm(*waitFor("address_form", searchForm))) << "the address search";
    // The street's "ä" is typed as the plain letter, as an owner without it on the keyboard types it.
    typeInto({kFieldX, searchRowY(1)}, "vaduz", "address_town");
    typeInto({kFieldX, searchRowY(2)}, "stadtle", "address_street");
    typeInto({320, searchRowY(3)}, "1", "address_number");
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    auto found = waitFor("address_results", resultList);
    ASSERT_TRUE(resultList(*found));
    EXPECT_EQ(resultRows(*found), 1) << "one house of that number in the street";
    tapAt(kToolbarRight);  // Choose: without a fix the map shows the place
    auto shown = waitFor("address_on_map", [](const platform::Bitmap& s) {
        return !resultList(s) && lightGreyIn(s, 0, 48, 600, 480) > 5000;
    });
    EXPECT_GT(lightGreyIn(*shown, 0, 48, 600, 480), 5000) << "the streets of Vaduz around the place";
}

TEST_F(WendarAddress, AFoundStreetIsShownByItsRowAndTheFlagMakesItTheDestinationOrAStop) {
    ASSERT_TRUE(gpsQuestion(*waitFor("street_gps_question", gpsQuestion)));
    tapAt(kGpsQuestionYes);
    ASSERT_TRUE(
        startPage(*waitFor("street_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); })));
    tapAt(kStartAddress);
    ASSERT_TRUE(searchForm(*waitFor("street_form", searchForm)));
    typeInto({kFieldX, searchRowY(1)}, "vaduz", "street_town");
    typeInto({kFieldX, searchRowY(2)}, "stadtle", "street_street");
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    ASSERT_TRUE(resultList(*waitFor("street_results", resultList)));

    // A double tap on the row shows the street on the map, in the browsing view with its toolbar; Back comes
    // back to the list.
    const auto browsing = [](const platform::Bitmap& s) {
        return !resultList(s) && lightGreyIn(s, 0, 0, 800, 400) > 10000 && greenIn(s, 600, 60, 800, 400) > 0;
    };
    doubleTap(300, resultRowY(0) + 28);
    auto looked = waitFor("street_row_on_map", browsing);
    ASSERT_TRUE(browsing(*looked)) << "the streets of Vaduz around the one found, over the whole screen";
    tapAt(kToolbarLeft);
    ASSERT_TRUE(resultList(*waitFor("street_results_again", resultList))) << "Back leads to the list again";

    // The flag makes it the destination of a new navigation. Without a receiver there is no position to route
    // from: the map shows the place in the navigation view, whose top line says that the receiver is off; the
    // route follows once a fix comes.
    tapAt(kToolbarRight);
    const auto navigating = [](const platform::Bitmap& s) {
        return navigationView(s) && whiteIn(s, 0, 0, 500, 40) > 200;
    };
    auto destination = waitFor("street_destination", navigating);
    ASSERT_TRUE(navigating(*destination)) << "the navigation view with the receiver's message";
    EXPECT_GT(lightGreyIn(*destination, 0, 48, 600, 480), 5000) << "the streets of Vaduz around the destination";
    EXPECT_EQ(routeIn(*destination, 0, 48, 600, 480), 0) << "no route without a position";

    // On the itinerary (Home, Trasa) it is the route's one point; its + and the address search add it once more,
    // as a stop, with the place before the street in its row.
    const auto rows = [](const platform::Bitmap& s) {
        int count = 0;
        for (int y = 94; y < 400 && at(s, 300, y).b > 80; y += 68) ++count;
        return count;
    };
    tap(30, 450);  // the overlay buttons, their menu, and its Home
    waitFor("street_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    auto menu = waitFor("street_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    // A route of one point has nothing to drive along: the navigation menu's Demonstracja is drawn grey, beside
    // the white captions of the buttons that work.
    EXPECT_GT(whiteIn(*menu, 600, 106, 760, 132), 50) << "Trasa in white";
    EXPECT_LT(whiteIn(*menu, 580, 218, 780, 244), 10) << "Demonstracja in grey";
    tap(400, 443);
    ASSERT_TRUE(startPage(*waitFor("street_home", startPage)));
    tap(520, 182);  // Trasa
    auto planned = waitFor("street_itinerary", [&](const platform::Bitmap& s) { return rows(s) == 1; });
    ASSERT_EQ(rows(*planned), 1) << "the destination is the itinerary's point";
    tap(744, 272);
    ASSERT_TRUE(destinationMenu(*waitFor("street_add_menu", destinationMenu)));
    tap(148, 119);  // Adres
    ASSERT_TRUE(searchForm(*waitFor("street_form_again", searchForm))) << "the address search for a stop";
    typeInto({kFieldX, searchRowY(1)}, "vaduz", "street_stop_town");
    typeInto({kFieldX, searchRowY(2)}, "stadtle", "street_stop_street");
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    ASSERT_TRUE(resultList(*waitFor("street_results_stop", resultList)));
    tapAt(kToolbarRight);
    auto added = waitFor("street_itinerary_two", [&](const platform::Bitmap& s) { return rows(s) == 2; });
    ASSERT_EQ(rows(*added), 2) << "the street is added to the itinerary as its next point";
    EXPECT_GT(whiteIn(*added, 30, 130, 680, 190), 50) << "its row names it";
}

TEST_F(WendarAddress, AFourDigitPostcodeOfTheCountryListsWhatLiesInIt) {
    ASSERT_TRUE(gpsQuestion(*waitFor("postcode_gps_question", gpsQuestion)));
    tapAt(kGpsQuestionYes);
    ASSERT_TRUE(startPage(
        *waitFor("postcode_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); })));
    tapAt(kStartNavigate);
    ASSERT_TRUE(destinationMenu(*waitFor("postcode_destinations", destinationMenu)));
    tapAt(kDestinationPostcode);
    ASSERT_TRUE(searchForm(*waitFor("postcode_form", searchForm))) << "the postcode search";
    typeInto({kFieldX, searchRowY(2)}, "9490", "postcode_code");
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    auto found = waitFor("postcode_results", resultList);
    ASSERT_TRUE(resultList(*found)) << "Vaduz's code is searched, not refused as of a wrong form";
    EXPECT_GE(resultRows(*found), 1);
}

TEST_F(WendarNearby, AFuelStationNearThePositionIsChosenFromTheListAndTheRouteToItIsDrawn) {
    // The start page's Nawiguj, the destination menu's W pobliżu: its centre is the GPS position once the program
    // has a fix (before, the page has no centre to offer and is opened again).
    ASSERT_TRUE(startPage(*waitFor("nearby_start", startPage)));
    const auto centred = [](const platform::Bitmap& s) { return searchForm(s) && whiteIn(s, 350, 196, 630, 232) > 50; };
    platform::BitmapRef form;
    for (int attempt = 0; attempt < 10 && !(form && centred(*form)); ++attempt) {
        if (form) tapAt(kToolbarLeft);  // Back, to the destination menu
        if (attempt == 0) tapAt(kStartNavigate);
        ASSERT_TRUE(destinationMenu(*waitFor("nearby_destinations", destinationMenu)));
        tapAt(kDestinationNearby);
        form = waitFor("nearby_form", searchForm);
        ASSERT_TRUE(searchForm(*form)) << "the search around a place";
    }
    ASSERT_TRUE(centred(*form)) << "the search around the GPS position is offered";

    // The category after "Wszystkie" is the fuel stations; the distance goes from 100 m to 2 km in four steps.
    nextChoice(1, "nearby_category");
    for (int step = 0; step < 4 && !HasFatalFailure(); ++step) nextChoice(3, "nearby_distance_" + std::to_string(step));
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    auto found = waitFor("nearby_results", resultList);
    ASSERT_TRUE(resultList(*found)) << "the stations found are listed";
    EXPECT_GE(resultRows(*found), 3) << "Vaduz has several fuel stations within 2 km";
    // The chosen row stands out from the others in its fill.
    const auto chosen = [](int row) {
        return [row](const platform::Bitmap& s) {
            const Rgb mine = at(s, 300, resultRowY(row) + 40), other = at(s, 300, resultRowY(1 - row) + 40);
            return std::abs(mine.r - other.r) + std::abs(mine.g - other.g) + std::abs(mine.b - other.b) > 60;
        };
    };
    EXPECT_TRUE(chosen(0)(*found)) << "the nearest comes first, chosen";

    // The owner takes the second one: it becomes the destination and the route to it is drawn from the car.
    tapAt({300, resultRowY(1) + 28});
    ASSERT_TRUE(chosen(1)(*waitFor("nearby_second_chosen", chosen(1))));
    tapAt(kToolbarRight);  // Choose
    auto route = waitFor("nearby_route", [](const platform::Bitmap& s) { return routeIn(s, 0, 48, 600, 480) > 800; });
    EXPECT_GT(routeIn(*route, 0, 48, 600, 480), 800) << "the route to the station on the map";
    EXPECT_GT(whiteIn(*route, 610, 200, 790, 245), 40) << "the distance left to it on the panel";
}

TEST_F(WendarNearby, AFuelStationFoundAlongTheRouteToBalzersBecomesAViaPointAndTheRouteIsDrawnThroughIt) {
    auto first = routeToBalzers("via");
    if (HasFatalFailure()) return;

    // The map's menu in navigation is the navigation menu; its Szukaj wzdłuż trasy opens the search along the
    // route, whose category after "Wszystkie" is the fuel stations, up to 2 km from the route.
    tap(30, 450);
    waitFor("via_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    auto menu = waitFor("via_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    ASSERT_EQ(greenIn(*menu, 0, 48, 800, 480), 0) << "the navigation menu";
    tap(148, 232);
    ASSERT_TRUE(searchForm(*waitFor("via_along", searchForm))) << "the search along the route";
    nextChoice(1, "via_category");
    for (int step = 0; step < 4 && !HasFatalFailure(); ++step) nextChoice(3, "via_distance_" + std::to_string(step));
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    auto found = waitFor("via_stations", resultList);
    ASSERT_TRUE(resultList(*found)) << "stations along the route are listed";

    // The first one chosen: the route is calculated again through it and the navigation goes on along it.
    tapAt(kToolbarRight);  // Choose
    auto through = waitFor("via_route_through", [&](const platform::Bitmap& s) {
        return routed(s) && routeMovedIn(*first, s, 0, 48, 600, 480) > 300;
    });
    EXPECT_GT(routeIn(*through, 0, 48, 600, 480), 800) << "a route on the map";
    EXPECT_GT(routeMovedIn(*first, *through, 0, 48, 600, 480), 300) << "another route than the first";
    EXPECT_GT(whiteIn(*through, 610, 200, 790, 245), 40) << "the distance left on the panel";
    EXPECT_GT(changedIn(*first, *through, 640, 255, 760, 285), 20) << "the route's length on the panel is another";
}

TEST_F(WendarWarned, OnTheDemonstrationTheFuelStationAheadIsShownOnThePOIButtonByItsSymbolAndHaloedOnTheMap) {
    routeToBalzers("warned");
    if (HasFatalFailure()) return;
    // The navigation menu's Demonstracja drives the route.
    tap(30, 450);
    waitFor("warned_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    auto menu = waitFor("warned_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    ASSERT_EQ(greenIn(*menu, 0, 48, 800, 480), 0) << "the navigation menu";
    tap(676, 232);
    // The route overview while the demonstration replays; once the car moves, Navigate follows it.
    auto overview =
        waitFor("warned_overview", [](const platform::Bitmap& s) { return greenIn(s, 0, 0, 800, 400) > 5000; });
    auto moving = waitFor("warned_overview_moving",
                          [&](const platform::Bitmap& s) { return changedIn(*overview, s, 0, 0, 800, 400) > 20; });
    ASSERT_GT(changedIn(*overview, *moving, 0, 0, 800, 400), 20) << "the demonstration car moves";
    tapAt(kToolbarMiddle);
    // The button's left half at the map's top-left corner: the station symbol's blue, three times the map's size.
    const auto symbolBlue = [](const platform::Bitmap& s) {
        int count = 0;
        for (int y = 48; y < 48 + 96; ++y)
            for (int x = 0; x < 96; ++x) {
                const Rgb c = at(s, x, y);
                count += c.r < 20 && std::abs(c.g - 90) < 20 && std::abs(c.b - 200) < 20;
            }
        return count;
    };
    auto shown = waitFor("warned_symbol", [&](const platform::Bitmap& s) { return symbolBlue(s) > 1000; });
    EXPECT_GT(symbolBlue(*shown), 1000) << "the fuel symbol on the POI button";

    // As the car comes near, the station's icon on the map stands out in a red halo: a disc of red blended into
    // the map, far more of it in one place than the map's thin red lines or a red icon give.
    const auto halo = [](const platform::Bitmap& s) {
        int most = 0;
        for (int top = 150; top + 40 <= 480; top += 10)
            for (int left = 100; left + 40 <= 600; left += 10) {
                int count = 0;
                for (int y = top; y < top + 40; ++y)
                    for (int x = left; x < left + 40; ++x) {
                        const Rgb c = at(s, x, y);
                        count += c.r - std::max(c.g, c.b) > 60;
                    }
                most = std::max(most, count);
            }
        return most;
    };
    auto haloed = waitFor("warned_halo", [&](const platform::Bitmap& s) { return halo(s) > 400; });
    EXPECT_GT(halo(*haloed), 400) << "the warned station's halo on the map";
}

TEST_F(WendarCuriosity, TheImportedPointWhoseTextNamesASoundIsAnnouncedAheadAndTappingThePOIButtonPlaysIt) {
    routeToBalzers("curiosity");
    if (HasFatalFailure()) return;
    tap(30, 450);
    waitFor("curiosity_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    auto menu = waitFor("curiosity_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    ASSERT_EQ(greenIn(*menu, 0, 48, 800, 480), 0) << "the navigation menu";
    tap(676, 232);  // Demonstracja
    auto overview =
        waitFor("curiosity_overview", [](const platform::Bitmap& s) { return greenIn(s, 0, 0, 800, 400) > 5000; });
    auto moving = waitFor("curiosity_overview_moving",
                          [&](const platform::Bitmap& s) { return changedIn(*overview, s, 0, 0, 800, 400) > 20; });
    ASSERT_GT(changedIn(*overview, *moving, 0, 0, 800, 400), 20) << "the demonstration car moves";
    tapAt(kToolbarMiddle);
    // The POI button at the map's top-left corner: the point is a warning ahead (the left half) and a curiosity
    // (the right half), whose play mark says that one unplayed curiosity waits.
    const auto playMark = [](const platform::Bitmap& s) {
        int count = 0;
        for (int y = 60; y < 132; ++y)
            for (int x = 108; x < 180; ++x) {
                const Rgb c = at(s, x, y);
                count += std::abs(c.r - 60) < 12 && std::abs(c.g - 90) < 12 && std::abs(c.b - 140) < 12;
            }
        return count;
    };
    auto announced = waitFor("curiosity_button", [&](const platform::Bitmap& s) { return playMark(s) > 250; });
    ASSERT_GT(playMark(*announced), 250) << "the curiosity ahead on the POI button";
    EXPECT_FALSE(fs::exists(played())) << "nothing plays before the driver asks";

    tap(144, 96);
    std::size_t bytes = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::size_t now = fs::exists(played()) ? testsupport::wavData(played()).size() : 0;
        if (now > 0 && now == bytes) break;
        bytes = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    waitFor("curiosity_played", [](const platform::Bitmap&) { return true; });
    // The sound player decoded the whole voice file: as many samples as were spoken, give or take the encoder's
    // edges.
    EXPECT_GT(bytes, spokenBytes * 9 / 10) << "the sound of the point played";
    EXPECT_LT(bytes, spokenBytes * 11 / 10);
}

}  // namespace
