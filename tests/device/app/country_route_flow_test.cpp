// A trip across Liechtenstein planned as a driver plans it: towns typed on the keyboard page, found, added to the
// itinerary and calculated from the route menu, on the map that the map builder makes of the real extract.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_flow.h"
#include "config/translation.h"
#include "device/app/app_pages.h"
#include "device/app/menu_commands.h"
#include "device/app/menu_search_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_menus.h"
#include "device/app/pages/itinerary_page.h"
#include "device/app/route_access.h"
#include "device/search/search_address_page.h"
#include "device/search/search_neighbour_pages.h"
#include "device/search/search_neighbourhoods.h"
#include "device/search/search_page.h"
#include "device/services/app_message_hooks.h"
#include "geometry/polyline_geometry.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "search/search_params.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

namespace {

namespace fs = std::filesystem;

// Plans routes on a map built once for the whole suite and checks stops, messages, route lengths
// and search results. SetUpTestSuite builds the map into a folder that the tests share through
// country_; while that pointer is null, each test is skipped. A test adds its towns with addTown,
// which goes from the start page through the search and back there, then calculates from the route
// menu and reads the result from the navigation controller and the current calculator. What the
// application told the user is read from asked, which is cleared just before the step whose
// messages count.
class CountryRouteFlow : public apptest::AppFlow {
protected:
    // Building the map of a country is done once here, not per test. Without the extract it
    // returns early and leaves country_ null, which SetUp takes as the sign to skip.
    static void SetUpTestSuite() {
        const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!pbf) return;
        country_ = new testsupport::TempFolder();
        const auto built = mapbuildtest::mapbuild(*pbf, *country_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
    static void TearDownTestSuite() {
        delete country_;
        country_ = nullptr;
    }
    // The null check keeps the skipped case from dereferencing country_; an empty path then stands
    // for no map.
    fs::path mapFolder() const override { return country_ ? *country_ / "maps" : fs::path(); }
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so neither the base fixture nor the manual clock
        // is set up in that case.
        if (!country_) GTEST_SKIP() << "WENDAR_TEST_DATA holds no liechtenstein.osm.pbf";
        apptest::AppFlow::SetUp();
        platform::setClock(&clock);
    }
    void TearDown() override {
        // GoogleTest runs TearDown after a skip in SetUp too, so the same condition is checked
        // here, or the base fixture would be torn down without having been set up.
        if (!country_) return;
        // The clock is a member of the fixture, so the platform must let go of its address before
        // the test object is destroyed.
        platform::setClock(nullptr);
        apptest::AppFlow::TearDown();
    }

    /// Adds a town to the itinerary: route planning, the address page, the town typed, the first result chosen.
    void addTown(const std::u16string& town) {
        // The button is looked up on the page shown now, so the start page must be open when this
        // is called. A failed ASSERT leaves only this helper and the test goes on, which is why
        // the tests check the stop count or the route themselves.
        const device::CPControl* plan = control(u"RoutePlan", u"Button");
        ASSERT_NE(plan, nullptr);
        tap(*plan);
        // Route planning may open the itinerary instead of going straight on to a new point; then
        // the point has to be asked for with the add button first.
        if (currentPage() == device::kItineraryPgId) {
            const device::CPControl* add = control(u"AddPoint", u"Button");
            ASSERT_NE(add, nullptr);
            tap(*add);
        }
        auto* page = openFromMenu<device::CPSearchAddressPg>(device::kMenuSearchPageId, device::kCmdSearchAddress,
                                                             device::kSearchAddressPageId);
        ASSERT_NE(page, nullptr);
        // Both fields are emptied so that nothing from an earlier search mixes with this town: the
        // second call must look for Ruggell alone, not for what was left of Balzers.
        page->getTown().setText(u"");
        page->getStreet().setText(u"");
        typeInto(page->getTown(), town);
        // The toolbar is tapped by its x position on a screen 800 pixels wide: (800 - 96) / 2 =
        // 352 here, and 800 - 104 = 696 for Choose below.
        tapToolbar((800 - 96) / 2);  // Search
        // If the search ends without results, the last message told is printed as the reason; the
        // empty check is needed because back() on an empty vector is undefined.
        ASSERT_EQ(page->getPageState(), device::CPSearchPage::kStateResults) << (asked.empty() ? "" : asked.back());
        ASSERT_GT(page->getResultList().getCount(), 0);
        tapToolbar(800 - 104);  // Choose
        ASSERT_EQ(currentPage(), device::kItineraryPgId) << "the town becomes the itinerary's next row";
        // Ends on the start page, where the next call expects to find the RoutePlan button.
        view()->home(0);
        pump();
    }

    static testsupport::TempFolder* country_;
    platform::ManualClock clock;
};

testsupport::TempFolder* CountryRouteFlow::country_ = nullptr;

TEST_F(CountryRouteFlow, TwoTownsTypedOnTheKeyboardAreBothKeptAndRouted) {
    addTown(u"Balzers");
    addTown(u"Ruggell");
    device::CPNavigationController& controller = device::CPNavigationController::getInstance();
    ASSERT_EQ(controller.getStopCount(), 2);
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_NE(calc, nullptr);
    const base::SPDPoint a = calc->getStop(0)->getPosition(), b = calc->getStop(1)->getPosition();
    // Positions are in map units, so the straight distance is multiplied by the metres per unit.
    // The limit of 10 km is far below the real distance, yet it fails if both searches gave the
    // same town.
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y) * device::mapMetresPerUnit(), 10000.0)
        << "Balzers and Ruggell lie some 17 km apart";

    // The page expected after the calculation is the map, so a calculation that stayed on another
    // page is noticed here.
    openFromMenu<device::CPMenuPg>(device::kMenuRoutePage, device::CPMenuRoutePg::kCalculate, device::kMapPageId);
    EXPECT_EQ(controller.getStopCount(), 2) << "calculating keeps both towns";
    ASSERT_TRUE(controller.isRouteValid());
    EXPECT_GT(calc->getLengthOfRoute(), 15000.0f);
    shoot("country_route_overview");
}

TEST_F(CountryRouteFlow, ADestinationNoRoadLeadsToIsToldByItsStopNumbersAndTheItineraryStays) {
    addTown(u"Balzers");
    // Beyond the extract, where only the end of a road across the border binds it.
    addPointByCoordinates(u"47.30", u"9.40");
    device::CPNavigationController& controller = device::CPNavigationController::getInstance();
    ASSERT_EQ(controller.getStopCount(), 2);
    // With two stops present this button opens the itinerary, as the next check confirms; the
    // route menu is then reached from its toolbar.
    tap(*control(u"RoutePlan", u"Button"));
    ASSERT_EQ(currentPage(), device::kItineraryPgId);
    tapToolbar((800 - 96) / 2);  // the route menu
    asked.clear();
    // Unlike in the successful case, the itinerary is the page expected afterwards.
    openFromMenu<device::CPItineraryPg>(device::kMenuRoutePage, device::CPMenuRoutePg::kCalculate,
                                        device::kItineraryPgId);
    ASSERT_EQ(asked.size(), 1u) << "the failure is told once";
    // The message counts stops from 1, while getStop counts from 0: points 1 and 2 are the stops
    // with indices 0 and 1.
    EXPECT_EQ(asked[0], "Nie można wyznaczyć trasy między punktami 1 i 2");
    EXPECT_FALSE(controller.isRouteValid());
    EXPECT_EQ(controller.getStopCount(), 2) << "the stops stay for the user to change";
}

TEST_F(CountryRouteFlow, AFuelStationFoundAlongTheRouteBecomesItsViaPointAndTheRouteRunsThroughIt) {
    addTown(u"Vaduz");
    addTown(u"Balzers");
    openFromMenu<device::CPMenuPg>(device::kMenuRoutePage, device::CPMenuRoutePg::kCalculate, device::kMapPageId);
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_NE(calc, nullptr);
    ASSERT_TRUE(calc->isRouteValid());
    // Kept for comparison: the calculator is the same object after the station is added, so its
    // old length would be lost.
    const float first = calc->getLengthOfRoute();

    auto* along = openFromMenu<device::CPSearchRouteNeighbourPg>(device::kMenuNavigationPageId,
                                                                 device::CPMenuNavigationPg::kSearchAlongRoute,
                                                                 device::kSearchRouteNeighbourPageId);
    ASSERT_NE(along, nullptr);
    const platform::Rect category = along->getCategory().getRect();
    // A tap 8 pixels inside the right edge, at half height, moves the spin button on one item,
    // which brings up the fuel stations.
    tapAt(*along, {category.right - 8, (category.top + category.bottom) / 2});
    EXPECT_EQ(std::u16string(along->getCategory().getText().getTextPtr()), u"Stacja paliw");
    const platform::Rect distance = along->getDistance().getRect();
    device::CPSpinButton& far = along->getDistance();
    // Taps on until the last distance in the list is chosen. The item count bounds the loop, so it
    // ends even if the value never gets there, and with an empty list it stops before asking for
    // item -1.
    for (int i = 0; i < far.getCount() && far.getValue() != far.getItemData(far.getCount() - 1); ++i)
        tapAt(*along, {distance.right - 8, (distance.top + distance.bottom) / 2});
    tapToolbar((800 - 96) / 2);  // Search
    ASSERT_EQ(along->getPageState(), device::CPSearchPage::kStateResults) << (asked.empty() ? "" : asked.back());
    const device::ObjectPtr station = along->getSelectedObject();
    ASSERT_NE(station, nullptr) << "the first result is chosen";
    device::CPNavigationController& controller = device::CPNavigationController::getInstance();
    device::SPStopPoint point;
    // The stop position the station would get is worked out before Choose is tapped, to be
    // compared with the stop that the page really adds.
    ASSERT_EQ(controller.getRoutePoint(station, point, true), base::S_OK);
    asked.clear();
    tapToolbar(800 - 104);  // Choose

    // The text after the check is evaluated only when it fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(asked.empty()) << asked.front();
    ASSERT_EQ(controller.getStopCount(), 3) << "Vaduz, the station and Balzers";
    const base::SPDPoint via = calc->getStop(1)->getPosition();
    EXPECT_LT(std::hypot(via.x - point.x, via.y - point.y) * device::mapMetresPerUnit(), 1.0)
        << "the station is the route's second stop";
    ASSERT_TRUE(calc->isRouteValid()) << "the route is calculated again through it";
    EXPECT_NE(calc->getLengthOfRoute(), first);
    const geometry::CPPolylineGeometry* line = calc->getRouteLine();
    ASSERT_NE(line, nullptr);
    base::SPDPoint foot;
    float at = 0.0f;
    // projectPoint gives the squared distance from the line, hence the root; the result is still
    // in map units and is turned into metres below.
    const double across = std::sqrt(line->projectPoint(&via, &foot, &at, nullptr, nullptr, nullptr));
    EXPECT_LT(across * device::mapMetresPerUnit(), 30.0) << "the route passes the station";
    EXPECT_EQ(currentPage(), device::kMapPageId) << "the navigation goes on, on the map";
    shoot("country_via_station");
}

// No town is added here, so the search has no route to follow. Both messages are compared through
// the translation table, not with fixed text, and each is counted separately by clearing the list
// in between.
TEST_F(CountryRouteFlow, TheSearchAlongTheRouteWithoutARouteSaysARouteIsNeededAndBackWithNothingChosenSaysSo) {
    auto* along = openFromMenu<device::CPSearchRouteNeighbourPg>(device::kMenuNavigationPageId,
                                                                 device::CPMenuNavigationPg::kSearchAlongRoute,
                                                                 device::kSearchRouteNeighbourPageId);
    ASSERT_NE(along, nullptr);
    asked.clear();
    tapToolbar((800 - 96) / 2);  // Search
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], platform::toUtf8(kernel::translate(u"APP_CALCULATE_TO_SEARCH_NEIGHBOUR")));
    asked.clear();
    tapToolbar(0);  // Back
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], platform::toUtf8(kernel::translate(u"APP_OBJECT_NOT_FOUND")));
    EXPECT_EQ(device::CPNavigationController::getInstance().getStopCount(), 0);
}

// Fuel stations around the calculated route are found through the kernel's route neighbourhood: every one lies
// within the chosen distance of the route line, and the neighbourhood now shows its band of that width.
TEST_F(CountryRouteFlow, FuelStationsAroundTheRouteLieWithinTheChosenDistanceOfIt) {
    addTown(u"Vaduz");
    addTown(u"Balzers");
    openFromMenu<device::CPMenuPg>(device::kMenuRoutePage, device::CPMenuRoutePg::kCalculate, device::kMapPageId);
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_TRUE(calc && calc->isRouteValid());
    auto* around = openFromMenu<device::CPSearchNeighbourPg>(
        device::kMenuSearchTargetPageId, device::kCmdSearchNeighbour, device::kSearchNeighbourPageId);
    ASSERT_NE(around, nullptr);
    // The centre is switched to the route first, then the category and the distance are picked by
    // their shown text; each choice must succeed, or the search would run with other settings.
    ASSERT_TRUE(chooseByTapping(around->getCentre(), kernel::translate(u"APP_FROM_ROUTE")));
    ASSERT_TRUE(chooseByTapping(around->getCategory(), u"Stacja paliw"));
    ASSERT_TRUE(chooseByTapping(around->getDistance(), u"1km"));
    asked.clear();
    tapToolbar((800 - 96) / 2);  // Search
    ASSERT_EQ(around->getPageState(), device::CPSearchPage::kStateResults) << (asked.empty() ? "" : asked.back());

    const geometry::CPPolylineGeometry* line = calc->getRouteLine();
    ASSERT_NE(line, nullptr);
    // Counts the results really measured. Without it the test would pass on an empty result set,
    // as the distance check inside the loop would never run.
    int found = 0;
    device::getSearchParams().resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
        base::SPDPoint at, foot;
        const base::CPSmartPtr<data::CPObject> object = key.getObject();
        // Results whose object cannot be had or has no position are passed over and not counted.
        if (!object || !device::getSearchPageHost()->getObjectPosition(*object, at)) return;
        ++found;
        // The root of the squared distance, in map units. The limit below is the chosen 1000 m
        // plus a fifth of it, 200 m, for the simplified line: 1200 m.
        const double across = std::sqrt(line->projectPoint(&at, &foot, nullptr, nullptr, nullptr, nullptr));
        // The corridor's test runs on the route simplified by a fifth of its width.
        EXPECT_LT(across * device::mapMetresPerUnit(), 1200.0);
    });
    EXPECT_GT(found, 0) << "fuel stations stand along the road from Vaduz to Balzers";

    // The cast gives null for a neighbourhood of another kind, and the next line stops the test
    // before its road is used.
    auto* area = dynamic_cast<device::CPSearchArea*>(device::getSearchParams().routeNeighbourhood.get());
    ASSERT_TRUE(area && area->road());
    EXPECT_EQ(area->road()->isVisible(), 1);
    // The band's width is held in map units; in metres it must match the chosen 1 km to within 2
    // m.
    EXPECT_NEAR(area->road()->getLineWidth() * device::mapMetresPerUnit(), 1000.0, 2.0);
    EXPECT_EQ(area->road()->getPointCount(), 2) << "a circle for each stop, of radius 0";
}

}  // namespace
