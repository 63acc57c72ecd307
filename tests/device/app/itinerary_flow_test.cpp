// Planning a trip on the itinerary page as a user does: points typed on the coordinates page, the list of stops
// with their distances, the stops moved and deleted with the page's buttons, and the route menu behind it, on the
// sample town built by the project's tools.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app_flow.h"
#include "device/app/menu_commands.h"
#include "device/app/menu_page.h"
#include "device/app/menu_search_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_menus.h"
#include "device/app/pages/alg_params_page.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/itinerary_page.h"
#include "device/app/pages/route_speed_pages.h"
#include "device/app/route_access.h"
#include "device/app/route_option_commands.h"
#include "device/services/app_message_hooks.h"
#include "platform/os/text.h"

namespace {

namespace fs = std::filesystem;
using device::CPItineraryPg;

// Drives trip planning through the pages and compares what they show with the shared route
// calculator and with the settings read back from storage. Small tests of pure functions stand
// beside flows that tap controls on a simulated 800-pixel-wide screen. Stops are entered first,
// since the itinerary, the route menu and the route file work on the calculator's stop list.
// Changes to that list or to the options are then checked in the calculator, and saved options
// also through a freshly loaded configuration. Later fixtures build on the itinerary one to start
// with stored settings or to tap the arrows of spin buttons.
TEST(ItineraryDistance, RoundsAsTheRowsShowIt) {
    // Above 1000 m the distance is rounded to whole kilometres, so 1500 gives 2km and 1234 gives
    // 1km, while 1000 itself stays in metres. Shorter ones are cut to tens, 56 giving 50m, but
    // below ten the metres stand as they are, and a negative distance shows as 0m.
    const struct {
        double metres;
        const char16_t* text;
    } cases[] = {{1500, u"2km"}, {1234, u"1km"}, {1000, u"1000m"}, {56, u"50m"}, {8, u"8m"}, {-3, u"0m"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(CPItineraryPg::distanceText(c.metres).getTextPtr()), c.text) << c.metres;
}

// In these cases types 2, 3 and 4 give icons 1, 2 and 3, other types give 0, and a selected row
// adds 4. So type 3 selected is 2 + 4 = 6, and the unknown type 9 selected is 0 + 4 = 4.
TEST(ItineraryIcons, FollowTheStopTypeAndTheSelection) {
    EXPECT_EQ(device::CPItineraryListBox::iconOf(0, false), 0);
    EXPECT_EQ(device::CPItineraryListBox::iconOf(2, false), 1);
    EXPECT_EQ(device::CPItineraryListBox::iconOf(3, true), 6);
    EXPECT_EQ(device::CPItineraryListBox::iconOf(4, false), 3);
    EXPECT_EQ(device::CPItineraryListBox::iconOf(9, true), 4);
}

// A row's distances stand behind the last "; "; a house of two numbers keeps both in its name.
TEST(ItineraryRow, KeepsASemicolonOfTheNameAndTakesOnlyTheDistances) {
    // The separator is a semicolon followed by a space, so "68a;68b" is not split. Where there is
    // none, the whole row is the name and the distances are empty.
    const struct {
        const char16_t *row, *name, *distances;
    } cases[] = {
        {u"Wisli (Triesenberg), Grosssteg 68a;68b; Koniec / 10km", u"Wisli (Triesenberg), Grosssteg 68a;68b",
         u"Koniec / 10km"},
        {u"Vaduz, Städtle 5; 300m / Start", u"Vaduz, Städtle 5", u"300m / Start"},
        {u"Grosssteg 68a;68b", u"Grosssteg 68a;68b", u""},
        {u"Vaduz, Städtle 5", u"Vaduz, Städtle 5", u""},
    };
    for (const auto& c : cases) {
        base::CPString text(c.row);
        // The call changes its argument: it returns the distances and leaves just the name in
        // text, which is why both are checked afterwards.
        const base::CPString distances = device::CPItineraryListBox::takeDistances(text);
        EXPECT_EQ(std::u16string(text.getTextPtr()), c.name);
        // An empty string may give a null pointer here, and a std::u16string must not be built
        // from null.
        EXPECT_EQ(std::u16string(distances.getTextPtr() ? distances.getTextPtr() : u""), c.distances);
    }
}

class ItineraryFlow : public apptest::ClockedTownFlow {
protected:
    /// Three points of the town, west to east, and the itinerary page opened from the start page.
    CPItineraryPg* planThreeStops() {
        // Latitude comes first, then longitude; the growing second value is what puts the stops
        // from west to east.
        addPointByCoordinates(u"52.132", u"19.202");
        addPointByCoordinates(u"52.132", u"19.212");
        addPointByCoordinates(u"52.132", u"19.222");
        const device::CPControl* plan = control(u"RoutePlan", u"Button");
        EXPECT_NE(plan, nullptr);
        // An ASSERT can't be used in a function that returns a value, so a missing button is
        // reported by EXPECT and the helper returns null. Callers must check the pointer before
        // using it.
        if (!plan) return nullptr;
        tap(*plan);
        EXPECT_EQ(currentPage(), device::kItineraryPgId) << "route planning with stops opens their list";
        return dynamic_cast<CPItineraryPg*>(view()->getPage(device::kItineraryPgId));
    }
    /// The x of each stop in the calculator's order.
    static std::vector<double> stopXs() {
        std::vector<double> xs;
        device::CalculatorPtr calc = device::currentCalculator();
        // Without a calculator the loop doesn't run and the result is empty, the same as for a
        // route without stops.
        for (int i = 0; calc && i < calc->getStopCount(); ++i) xs.push_back(calc->getStop(i)->getPosition().x);
        return xs;
    }
    std::u16string row(CPItineraryPg& page, int i) { return page.getList().getItemAt(i)->getText().getTextPtr(); }
    void tapRow(CPItineraryPg& page, int i) {
        // A second passes before the tap, so that two calls in a row count as separate taps and
        // not as a double tap, which would open the map.
        clock.advance(1000);
        const platform::Rect r = page.getList().rowRect(i);
        tapAt(page, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(page.getList().getSelected(), i);
    }
    // The button is looked up by name on the page now shown, so the caller must already be on the
    // right page.
    void tapButton(const char16_t* name) {
        const device::CPControl* button = control(name, u"Button");
        ASSERT_NE(button, nullptr) << platform::toUtf8(name) << " on page " << currentPage();
        tap(*button);
    }
};

TEST_F(ItineraryFlow, ThreeStopsAreListedMovedAndDeletedWithThePageButtons) {
    CPItineraryPg* page = planThreeStops();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getList().getCount(), 3);
    // Positions identify the stops in the checks that follow, since row numbers change as stops
    // move.
    const std::vector<double> before = stopXs();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(row(*page, 0).find(u';'), std::u16string::npos) << "no distances before the route is calculated";
    shoot("itinerary_three_stops");

    // The first stop goes down one place: MoveDown acts on the press.
    tapRow(*page, 0);
    tapButton(u"MoveDown");
    // With stops A, B, C the press gives B, A, C. The order is read from the calculator, so this
    // shows that the button changes the route and not just the list.
    EXPECT_EQ(stopXs(), (std::vector<double>{before[1], before[0], before[2]}));
    EXPECT_EQ(page->getList().getSelected(), 1) << "the selection follows the stop";
    // The last row never moves down, the first never up.
    tapRow(*page, 2);
    tapButton(u"MoveDown");
    tapRow(*page, 0);
    tapButton(u"MoveUp");
    // Both presses at the ends of the list must leave the order alone. A wrap-around or a swap
    // past the end would show here.
    EXPECT_EQ(stopXs(), (std::vector<double>{before[1], before[0], before[2]}));
    // Back up again with MoveUp.
    tapRow(*page, 1);
    tapButton(u"MoveUp");
    EXPECT_EQ(stopXs(), before);

    // The route menu behind the Route button calculates and shows the route; planning again lists the stops
    // with their distances.
    page->onToolbarCmd(CPItineraryPg::kCmdRoute);
    pump();
    ASSERT_EQ(currentPage(), device::kMenuRoutePage);
    // The last argument is the page expected after the command: calculating ends on the map.
    openFromMenu<device::CPMenuPg>(device::kMenuRoutePage, device::CPMenuRoutePg::kCalculate, device::kMapPageId);
    ASSERT_TRUE(device::CPNavigationController::getInstance().isRouteValid());
    // Going home first lets the itinerary be entered again through its button, which fills the
    // rows with the new distances.
    view()->home(0);
    pump();
    tapButton(u"RoutePlan");
    ASSERT_EQ(currentPage(), device::kItineraryPgId);
    ASSERT_EQ(page->getList().getCount(), 3);
    // Copies are taken of the three rows, as each is searched for its own pattern: the first stop
    // ends in Start, the last has Koniec before its distance, and the middle one has two distances
    // parted by a slash.
    const std::u16string start = row(*page, 0), middle = row(*page, 1), end = row(*page, 2);
    EXPECT_NE(start.find(u" / Start"), std::u16string::npos) << platform::toUtf8(start);
    EXPECT_NE(end.find(u"; Koniec / "), std::u16string::npos) << platform::toUtf8(end);
    EXPECT_NE(middle.find(u"km / "), std::u16string::npos) << platform::toUtf8(middle);
    shoot("itinerary_with_distances");
    // The distances stand clear of the row's right edge: the last columns inside its border are the row's own
    // colour, and the text lies left of them.
    {
        const platform::BitmapRef picture = host->grab();
        ASSERT_TRUE(picture);
        auto dc = platform::DeviceContext::createCompatible(nullptr);
        dc->selectObject(picture);
        const platform::Rect r = page->getList().rowRect(0);
        const platform::Point topLeft = page->clientToScreen({r.left, r.top});
        // The two pixels at the row's edges are left out, so that its border isn't taken for text.
        const int y0 = topLeft.y + 2, y1 = topLeft.y + r.height() - 2, right = topLeft.x + r.width() - 2;
        // The sample lies in column right, which the scans below never reach because their upper
        // bound is exclusive.
        const platform::Color background = dc->getPixel(right, y0) & 0xFFFFFF;
        const auto inkIn = [&](int x0, int x1) {
            for (int x = x0; x < x1; ++x)
                for (int y = y0; y < y1; ++y)
                    if ((dc->getPixel(x, y) & 0xFFFFFF) != background) return true;
            return false;
        };
        // The two ranges meet at right - 12: the last 12 columns must be empty, and the 108 before
        // them must hold some text.
        EXPECT_FALSE(inkIn(right - 12, right)) << "a margin at the right edge";
        EXPECT_TRUE(inkIn(right - 120, right - 12)) << "the distances just left of it";
    }

    // Deleting the middle stop leaves two, and the route is stale again.
    tapRow(*page, 1);
    tapButton(u"DelPoint");
    EXPECT_EQ(stopXs(), (std::vector<double>{before[0], before[2]}));
    // A change of stops makes the calculated route invalid, and with it the distances, so the rows
    // go back to bare names.
    EXPECT_FALSE(device::CPNavigationController::getInstance().isRouteValid());
    ASSERT_EQ(page->getList().getCount(), 2);
    EXPECT_EQ(row(*page, 0).find(u';'), std::u16string::npos);
    // Every stop deleted: an empty list, and nothing more to delete.
    tapRow(*page, 0);
    tapButton(u"DelPoint");
    // After a deletion the remaining stop moves up to row 0, so the same row is tapped again.
    tapRow(*page, 0);
    tapButton(u"DelPoint");
    EXPECT_EQ(page->getList().getCount(), 0);
    // Pressing the button on an empty list must do nothing; no row is selected that it could
    // delete.
    tapButton(u"DelPoint");
    EXPECT_TRUE(stopXs().empty());
}

TEST_F(ItineraryFlow, PointsTypedAsCoordinatesAreNamedByTheirTownAndTheStreetTheyLieOn) {
    CPItineraryPg* page = planThreeStops();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getList().getCount(), 3);
    // The three points lie 684 m west of the town's centre, on it and 684 m east of it, on the streets that the
    // town draws 700 m west, through the centre and 700 m east; the town comes first, as the row shows a place.
    const char16_t* names[] = {u"Bursztynów, ulica Kwiatowa", u"Bursztynów, ulica Łódzka", u"Bursztynów, ulica Różana"};
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_TRUE(calc);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row(*page, i), names[i]) << i;
        // Named by its street, the stop was still made from a bare position, and is guided to as one.
        EXPECT_EQ(calc->getStop(i)->getObjectClassId(), 0) << i;
    }
}

TEST_F(ItineraryFlow, AcceptingWithoutAFixOnlySaysSo) {
    CPItineraryPg* page = planThreeStops();
    ASSERT_NE(page, nullptr);
    // Adding the stops may have left messages, and the check below counts exactly one.
    asked.clear();
    tapToolbar(800 - 104);  // the toolbar's right button, which starts the route
    pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Brak połączenia z odbiornikiem GPS");
    EXPECT_EQ(currentPage(), device::kItineraryPgId);

    // A double tap on a stop shows it on the map.
    tapRow(*page, 2);
    const platform::Rect r = page->getList().rowRect(2);
    // The clock isn't advanced between the tap inside tapRow and this one at the same spot, so the
    // page takes them as a double tap.
    tapAt(*page, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(currentPage(), device::kMapPageId);
    shoot("itinerary_stop_on_map");
}

}  // namespace

namespace {

TEST_F(ItineraryFlow, ARouteTypeTappedOnTheOptionsMenuIsSavedAndRecalculatesTheRoute) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    device::CPNavigationController& controller = device::CPNavigationController::getInstance();
    ASSERT_EQ(controller.getStopCount(), 2);
    // The return value 1 means success. On failure the last message shown to the user is printed,
    // which tells why no route was found.
    ASSERT_EQ(controller.calculateRoute(false, true, false), 1) << (asked.empty() ? "" : asked.back());
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_EQ(calc->getRouteSettings().m_optimizationType, 2) << "the quickest route by default";
    // Kept for comparison: once the type changes, the same calculator holds the length of the
    // shortest route.
    const float quickest = calc->getLengthOfRoute();

    view()->showPage(device::kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    openFromMenu<device::CPMenuPg>(device::kMenuOptionsPageId, device::kCmdRouteOptions,
                                   device::kMenuRouteOptionsPageId);
    auto* menu = dynamic_cast<device::CPMenuPg*>(view()->getPage(device::kMenuRouteOptionsPageId));
    ASSERT_NE(menu, nullptr);
    // The route types exclude one another: choosing Shortest below must also take the check off
    // Quickest.
    ASSERT_TRUE(menu->findMenuButton(device::kCmdRouteQuickest)->isChecked());
    shoot("route_options_quickest");
    // The expected page is the same menu, since choosing a type applies at once and leaves the
    // menu open.
    openFromMenu<device::CPMenuPg>(device::kMenuRouteOptionsPageId, device::kCmdRouteShortest,
                                   device::kMenuRouteOptionsPageId);
    EXPECT_TRUE(menu->findMenuButton(device::kCmdRouteShortest)->isChecked());
    EXPECT_FALSE(menu->findMenuButton(device::kCmdRouteQuickest)->isChecked());
    EXPECT_EQ(calc->getRouteSettings().m_optimizationType, 1);
    ASSERT_TRUE(controller.isRouteValid()) << "the route was calculated again";
    // The shortest route may be the same as the quickest one, so equal lengths are accepted.
    EXPECT_LE(calc->getLengthOfRoute(), quickest);
    shoot("route_options_shortest");

    // The stored settings hold the new type.
    routing::CPRouteCalculatorAppConfig stored;
    // A new object is loaded from storage, so the check doesn't depend on what the calculator
    // holds in memory.
    EXPECT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.m_optimizationType, 1);
}

}  // namespace

namespace {

TEST_F(ItineraryFlow, AvoidedRoadsChangeOnlyTheirChecksUntilAcceptedAndThenTheCalculationAndTheStoredSettings) {
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_TRUE(calc);
    // A flag of 1 lets the calculation use a road class and 0 keeps it off. The menu's checks mean
    // the opposite: a checked button is a road to avoid.
    ASSERT_EQ(calc->getOptionClassFlag(1), 1) << "motorways allowed by default";
    // Toll roads are a setting of their own and not one of the class flags, so they are followed
    // separately throughout this test.
    ASSERT_EQ(calc->getRouteSettings().m_useTollRoads, 1);
    view()->showPage(device::kMenuRouteOptionsPageId, 0, nullptr, 0);
    pump();
    openFromMenu<device::CPMenuPg>(device::kMenuRouteOptionsPageId, device::kCmdSkipOptions,
                                   device::kMenuSkipRouteOptionsPage);
    auto* menu = dynamic_cast<device::CPMenuPg*>(view()->getPage(device::kMenuSkipRouteOptionsPage));
    ASSERT_NE(menu, nullptr);
    const std::int32_t toll = 3213, motorways = 3214, ferries = 3218;
    for (const std::int32_t avoided : {toll, motorways}) {
        ASSERT_FALSE(menu->findMenuButton(avoided)->isChecked()) << avoided << " shows the calculation's choice";
        tap(*menu->findMenuButton(avoided));
        EXPECT_TRUE(menu->findMenuButton(avoided)->isChecked());
    }
    // The taps are held in the menu until Accept, so both the calculator and its settings must
    // still have their old values.
    EXPECT_EQ(calc->getOptionClassFlag(1), 1) << "nothing changes before Accept";
    EXPECT_EQ(calc->getRouteSettings().m_useTollRoads, 1);

    menu->onCommand(device::kCmdAccept);
    pump();
    EXPECT_EQ(currentPage(), device::kMenuRouteOptionsPageId) << "Accept goes back";
    EXPECT_EQ(calc->getOptionClassFlag(1), 0) << "motorways avoided";
    // Ferries were not tapped. Their flag, at index 0 beside the motorways' at 1, shows that
    // Accept changes the chosen classes and leaves the others.
    EXPECT_EQ(calc->getOptionClassFlag(0), 1) << "ferries still taken";
    EXPECT_EQ(calc->getRouteSettings().m_useTollRoads, 0);
    routing::CPRouteCalculatorAppConfig stored;
    EXPECT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.m_useTollRoads, 0);
    EXPECT_EQ(stored.m_classFlags[1], 0);
    EXPECT_EQ(stored.m_classFlags[0], 1);

    // Opened again, the menu shows what is in force.
    openFromMenu<device::CPMenuPg>(device::kMenuRouteOptionsPageId, device::kCmdSkipOptions,
                                   device::kMenuSkipRouteOptionsPage);
    // The checks are set anew from the calculator on opening; motorways now differ from the
    // default, and ferries don't.
    EXPECT_TRUE(menu->findMenuButton(motorways)->isChecked());
    EXPECT_FALSE(menu->findMenuButton(ferries)->isChecked());
}

}  // namespace

namespace {

class StoredRouteSettings : public ItineraryFlow {
protected:
    // The text stands for the settings of an earlier run and must be in place before the
    // application starts, hence an override and not a call in the test.
    std::string userSettings() const override {
        return "[SOFTWARE\\TAWQ\\Wendar\\Route\\2.1]\nOptimizationType=0\nSpeed1=90\nSpeed13=30\n";
    }
};

TEST_F(StoredRouteSettings, AreLoadedAtStartAndReachTheCalculation) {
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_TRUE(calc);
    EXPECT_EQ(calc->getRouteSettings().m_optimizationType, 0);
    // Starts at zero, so a first call that fails and writes nothing is seen as a wrong speed.
    double speed = 0.0;
    base::ignoreResult(calc->getOptions().getClassSpeed(1, &speed), "setup: the checks that follow see what it did");
    EXPECT_EQ(speed, 90.0);
    // The text sets Speed13, yet the 30 is expected for class 10, while Speed1 is class 1. Don't
    // assume that the number in a key is the class number.
    base::ignoreResult(calc->getOptions().getClassSpeed(10, &speed), "setup: the checks that follow see what it did");
    EXPECT_EQ(speed, 30.0);
    // The 4x4 type keeps off the motorways and takes the unpaved roads.
    EXPECT_EQ(calc->getOptionClassFlag(1), 0);
    EXPECT_EQ(calc->getOptionClassFlag(8), 0);
    EXPECT_EQ(calc->getOptionClassFlag(14), 1);
}

}  // namespace

namespace {

class SpeedPages : public ItineraryFlow {
protected:
    void tapArrow(device::CPSpinButton& spin, bool right) {
        // Time passes between taps, so that quick repeated ones on an arrow aren't joined into a
        // double tap.
        clock.advance(1000);
        const platform::Rect r = spin.getRect();
        // The point lies 8 pixels inside the left or right end of the control, at half its height,
        // where the arrows are. It is given relative to the page now shown, which must be the one
        // that holds the spin button.
        tapAt(*view()->getCurrentEntry()->page, {right ? r.right - 8 : r.left + 8, (r.top + r.bottom) / 2});
    }
};

TEST_F(SpeedPages, AnEditedTownSpeedIsSavedOnAcceptAndDefaultsWithBackChangeNothing) {
    view()->showPage(device::kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    openFromMenu<device::CPMenuPg>(device::kMenuOptionsPageId, device::kCmdRouteOptions,
                                   device::kMenuRouteOptionsPageId);
    auto* page = openFromMenu<device::CPSpeedDlg>(device::kMenuRouteOptionsPageId, 3208, device::kSpeedICPageId);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getCategories().getCount(), 5);
    EXPECT_EQ(page->getVelocities().getValue(), 65) << "main thoroughfares by default";
    // One tap moves the speed by 5, from 65 to 70.
    tapArrow(page->getVelocities(), true);
    EXPECT_EQ(page->getVelocities().getValue(), 70);
    // Another kind of road shows its own speed; the edit of the first is kept.
    tapArrow(page->getCategories(), true);
    // The speed control is shared by the road categories. Changing the category must store the
    // edited value away and show the other one, or the 70 would be lost on the way back.
    EXPECT_EQ(page->getVelocities().getValue(), 45);
    tapArrow(page->getCategories(), false);
    EXPECT_EQ(page->getVelocities().getValue(), 70);
    shoot("speeds_in_town");
    tapToolbar((800 - 96) / 2);  // Accept
    EXPECT_EQ(currentPage(), device::kMenuRouteOptionsPageId);

    device::CalculatorPtr calc = device::currentCalculator();
    double speed = 0.0;
    base::ignoreResult(calc->getOptions().getClassSpeed(9, &speed), "setup: the checks that follow see what it did");
    // The first town category is class 9 of the calculation; the same index is used for the stored
    // speeds below.
    EXPECT_EQ(speed, 70.0) << "the next calculation uses it";
    routing::CPRouteCalculatorAppConfig stored;
    EXPECT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.m_speeds[9], 70);

    // Defaults, then Back: nothing is saved.
    openFromMenu<device::CPSpeedDlg>(device::kMenuRouteOptionsPageId, 3208, device::kSpeedICPageId);
    EXPECT_EQ(page->getVelocities().getValue(), 70);
    const device::CPControl* defaults = control(u"Defaults", u"Button");
    ASSERT_NE(defaults, nullptr);
    tap(*defaults);
    // Defaults changes what the page shows, here 70 back to 65, and nothing is written until
    // Accept.
    EXPECT_EQ(page->getVelocities().getValue(), 65);
    tapToolbar(8);  // Back
    EXPECT_EQ(stored.load(), base::S_OK);
    // Read again from storage after Back: the 70 accepted earlier must still be there and not the
    // 65 just shown.
    EXPECT_EQ(stored.m_speeds[9], 70);
}

TEST_F(SpeedPages, AStoredSpeedOutOfBoundsBlocksAccept) {
    device::CalculatorPtr calc = device::currentCalculator();
    // Written straight into the settings, as the value must be there before the page opens and
    // reads its speeds.
    calc->getRouteSettings().m_speeds[3] = 500;
    view()->showPage(device::kSpeedOCPageId, 0, nullptr, 0);
    pump();
    auto* page = dynamic_cast<device::CPSpeedDlg*>(view()->getPage(device::kSpeedOCPageId));
    ASSERT_NE(page, nullptr);
    asked.clear();
    // One speed out of bounds stops the whole page: accept returns false, gives a single message
    // and stays open, so the user can correct it.
    EXPECT_FALSE(page->accept());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Przekroczono dozwoloną prędkość");
    EXPECT_EQ(currentPage(), device::kSpeedOCPageId);
}

}  // namespace

namespace {

// The fraction is multiplied by 100 and rounded to the nearest whole number: 33.3 gives 33 and
// 33.5 gives 34.
TEST(AlgParamsPercent, RoundsHalfAPerCentUp) {
    EXPECT_EQ(device::CPAlgParamsDlg::percentOf(0.333f), 33);
    EXPECT_EQ(device::CPAlgParamsDlg::percentOf(0.335f), 34);
    EXPECT_EQ(device::CPAlgParamsDlg::percentOf(0.0f), 0);
    EXPECT_EQ(device::CPAlgParamsDlg::percentOf(1.0f), 100);
}

TEST_F(SpeedPages, TheSearchWeightingsAreShownInPerCentAndSavedOnAccept) {
    // Set before the page opens, to a value that falls between two whole per cents.
    device::currentCalculator()->getRouteSettings().m_optimizationPrecision = 0.335f;
    view()->showPage(device::kMenuRouteOptionsPageId, 0, nullptr, 0);
    pump();
    // The button for the parameters is on the menu's second screen, so it can't be tapped before
    // this.
    tapToolbar(800 - 104);  // Next: the menu's second screen
    auto* page = openFromMenu<device::CPAlgParamsDlg>(device::kMenuRouteOptionsPageId, 3211, device::kAlgParamsPageId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getSpeedFactor().getValue(), 50);
    EXPECT_EQ(page->getPrecision().getValue(), 34);
    tapArrow(page->getSpeedFactor(), true);
    EXPECT_EQ(page->getSpeedFactor().getValue(), 55);
    shoot("algorithm_parameters");
    tapToolbar((800 - 96) / 2);  // Accept
    routing::CPRouteCalculatorAppConfig stored;
    EXPECT_EQ(stored.load(), base::S_OK);
    // One step of the arrow adds 5 per cent, so 50 becomes 55 and is stored as 0.55. Floats made
    // by dividing are compared with a tolerance of a few units in the last place.
    EXPECT_FLOAT_EQ(stored.m_optimalRouteSpeedFactor, 0.55f);
    // The precision wasn't edited, yet 0.335 became 0.34: Accept stores the whole per cent shown
    // on the page.
    EXPECT_FLOAT_EQ(stored.m_optimizationPrecision, 0.34f);
}

}  // namespace

namespace {

/// Runs a menu command as its button does, the user's part on the file dialog running while it waits.
void menuCommand(device::CQVView& view, int page, std::int32_t command, const std::function<void()>& user) {
    auto* menu = dynamic_cast<device::CPMenuPg*>(view.getPage(page));
    ASSERT_NE(menu, nullptr);
    // The hook refers to the caller's function, so it has to be set before the command runs and
    // emptied before this helper returns.
    device::CPQVPage::setModalHook([&](device::CPQVPage&) { user(); });
    device::SPControlEvent event;
    event.id = command;
    // The command is executed directly and not by a tap, so the menu page need not be the one on
    // the screen.
    menu->executeCommand(event);
    // An empty hook ends the user's part here; left in place, it would run for the next modal page
    // as well.
    device::CPQVPage::setModalHook({});
}

// 42 is the number of the route menu's page.
void routeMenuCommand(device::CQVView& view, std::int32_t command, const std::function<void()>& user) {
    menuCommand(view, 42, command, user);
}

}  // namespace

TEST_F(ItineraryFlow, TheRouteMenuSavesTheRouteInAFileAndLoadsItBackAndADamagedFileKeepsTheRoute) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    device::CPNavigationController& controller = device::CPNavigationController::getInstance();
    ASSERT_EQ(controller.getStopCount(), 2);
    auto* dialog = dynamic_cast<device::CPFileDialogPg*>(view()->getPage(device::kFileDialogPageId));
    ASSERT_NE(dialog, nullptr);
    routeMenuCommand(*view(), device::CPMenuRoutePg::kSaveRoute, [&] {
        dialog->fileNameField().setText(u"Szkoła");
        tapToolbar((800 - 96) / 2);  // Save
    });
    // The name was typed without an extension and the command chose the folder, so the path shows
    // that both were filled in by the save.
    const fs::path saved = device.program() / "Routes" / "Szkoła.qv";
    ASSERT_TRUE(fs::exists(saved));
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().find("Trasę zapisano w pliku"), std::string::npos) << asked.back();

    // With the stops gone, the count of 2 after loading can come from nothing but the file.
    controller.clearRoute();
    ASSERT_EQ(controller.getStopCount(), 0);
    // Nothing is selected by hand: the dialog highlights the first file, and the saved route is
    // the only one there.
    routeMenuCommand(*view(), device::CPMenuRoutePg::kLoadRoute, [&] { tapToolbar((800 - 96) / 2); });  // Open
    EXPECT_EQ(controller.getStopCount(), 2) << "the route is loaded from the file";
    // The search menu loads a saved route too, and shows its itinerary.
    controller.clearRoute();
    view()->showPage(device::kMenuSearchPageId, 0, nullptr, 0);
    pump();
    menuCommand(*view(), device::kMenuSearchPageId, device::kCmdSearchRouteLoad, [&] { tapToolbar((800 - 96) / 2); });
    pump();
    EXPECT_EQ(controller.getStopCount(), 2) << "the search menu's Load a route";
    // The search menu leads on to the itinerary, whose page number is 3.
    EXPECT_EQ(currentPage(), 3) << "the loaded route's itinerary";

    // A file cut off after its first bytes: the user is told, and the route stays as it was.
    {
        // The whole file is read before it is removed. Its removal leaves Damaged.qv as the only
        // route in the folder, so Open takes it without a selection. The block closes the streams,
        // which puts the 12 bytes on disk before the load.
        std::ifstream in(saved, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        fs::remove(saved);
        std::ofstream(device.program() / "Routes" / "Damaged.qv", std::ios::binary) << bytes.substr(0, 12);
    }
    asked.clear();
    routeMenuCommand(*view(), device::CPMenuRoutePg::kLoadRoute, [&] { tapToolbar((800 - 96) / 2); });
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Nie można wczytać trasy");
    // The two stops loaded before must survive, so a load may not clear the current route until
    // the file has proved readable.
    EXPECT_EQ(controller.getStopCount(), 2) << "a damaged file keeps the route";
}
