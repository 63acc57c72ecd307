// Finding a destination as a user does: the start page's address button, the address page, the on-screen
// keyboard tapped key by key, the result list and the choice, on the sample town built by the project's tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app_flow.h"
#include "base/file_path.h"
#include "config/settings_loader.h"
#include "config/translation.h"
#include "data/country_table.h"
#include "data/object_cache.h"
#include "device/app/app_pages.h"
#include "device/app/base_configuration.h"
#include "device/app/main/screenshot.h"
#include "device/app/main_frame.h"
#include "device/app/menu_search_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/engine3d/camera3d_impl.h"
#include "device/engine3d/map_window.h"
#include "device/engine3d/view_context.h"
#include "device/search/coords_page.h"
#include "device/search/keyboard_page.h"
#include "device/search/search_address_page.h"
#include "device/search/search_categories.h"
#include "device/search/search_neighbour_pages.h"
#include "device/search/search_neighbourhoods.h"
#include "device/services/gps_clock.h"
#include "device/services/gps_manager.h"
#include "features/road.h"
#include "geometry/point_geometry.h"
#include "kernel/kernel.h"
#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "routing/areas/neighbourhood.h"
#include "search/search_params.h"

namespace {

namespace fs = std::filesystem;
// pharmacyPosition() searches by this feature code and expects the town to hold exactly one object
// that carries it.
constexpr std::uint16_t kPharmacyCode = 2306;
using device::CPKeyboardPg;
using device::CQVApp;

/// The named streets of the town's source file, read with a few string searches.
std::set<std::u16string> streetsOf(const fs::path& osm) {
    std::set<std::u16string> streets;
    std::ifstream in(osm);
    // The file is read line by line, not as XML: `way` is true between a line with "<way " and one
    // with "</way>", so names on nodes and relations are passed over. A tag has to stand whole on
    // one line.
    bool way = false, highway = false;
    std::string name;
    for (std::string line; std::getline(in, line);) {
        // The commas make all three assignments the body of the if, so a new way never inherits
        // the name or the highway mark of the one before it.
        if (line.find("<way ") != std::string::npos) way = true, highway = false, name.clear();
        if (way && line.find("k=\"highway\"") != std::string::npos) highway = true;
        if (way && line.find("k=\"name\"") != std::string::npos) {
            // The name is what stands between v=" and the next quote: in k="name" v="ulica Główna"
            // the +3 steps over v=" to the u, and the length runs up to the closing quote.
            const std::size_t v = line.find("v=\"") + 3;
            name = line.substr(v, line.find('"', v) - v);
        }
        if (line.find("</way>") != std::string::npos) {
            // The decision waits for the end of the way because its highway and name tags may come
            // in either order. A street drawn as several ways enters the set once.
            if (highway && !name.empty()) streets.insert(platform::fromUtf8(name));
            way = false;
        }
    }
    return streets;
}

/// The Polish letters and their base letters.
std::u16string folded(const std::u16string& text) {
    // The two strings are paired by position and must stay equally long: the index of a letter in
    // `from` picks its base letter in `to`. "Główna" becomes "Glowna", ł giving l and ó giving o,
    // while characters not in `from` are left as they are.
    static const std::u16string from = u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", to = u"acelnoszzACELNOSZZ";
    std::u16string out = text;
    for (char16_t& c : out)
        if (const auto at = from.find(c); at != std::u16string::npos) c = to[at];
    return out;
}

// The fixture of the tests that drive the search through the running app. The street names are
// read once for the suite and shared by its tests; a derived fixture inherits the suite set-up and
// so reads its own set after this one has been freed.
class SearchFlow : public apptest::SampleTownFlow {
protected:
    static void SetUpTestSuite() {
        // The base goes first because town() is asked for the source file next. A fatal failure
        // there only returns from the base's function, so it has to be checked here, and streets_
        // then stays null.
        SampleTownFlow::SetUpTestSuite();
        if (HasFatalFailure()) return;
        streets_ = new std::set<std::u16string>(streetsOf(town() / "town.osm"));
    }
    static void TearDownTestSuite() {
        // Deleting is harmless when the set-up stopped early and left the pointer null. Resetting
        // it lets the next suite that shares this static member begin from null again.
        delete streets_;
        streets_ = nullptr;
        SampleTownFlow::TearDownTestSuite();
    }

    /// Opens the address page from the start page's address button.
    device::CPSearchAddressPg* openAddressPage() {
        // A function that returns a value cannot use the ASSERT macros, so failures are recorded
        // with EXPECT and reported as null. Callers must check the result with ASSERT_NE before
        // using it.
        const auto* address = control(u"NavigationAddress", u"Button");
        EXPECT_NE(address, nullptr);
        if (!address) return nullptr;
        tap(*address);
        EXPECT_EQ(currentPage(), device::kSearchAddressPageId);
        return dynamic_cast<device::CPSearchAddressPg*>(view()->getPage(device::kSearchAddressPageId));
    }
    /// Where the search places the town's pharmacy.
    static base::SPDPoint pharmacyPosition() {
        // This runs a search without any page, through the same shared parameters that the pages
        // use. Whatever a test has put there is cleared first, and afterwards the helper clears
        // just the category selection, so it belongs before the steps on a page and not between
        // them.
        device::clearSearchParams();
        device::clearCategorySelection();
        device::selectFeatureCode(kPharmacyCode);
        device::getSearchParams().city = base::CPString(u"Bursztynów");
        base::CPString message;
        EXPECT_EQ(device::CPSearchPage::search(message), base::S_OK);
        base::SPDPoint at;
        // Counts the results that load and have a position. With several of them `at` would hold
        // the last one's position, which is why the count must be exactly 1 for the returned point
        // to mean anything.
        int found = 0;
        device::getSearchParams().resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
            if (base::CPSmartPtr<data::CPObject> object = key.getObject())
                found += device::getSearchPageHost()->getObjectPosition(*object, at) ? 1 : 0;
        });
        EXPECT_EQ(found, 1) << "the town has one pharmacy";
        device::clearCategorySelection();
        return at;
    }
    /// The texts of the result rows.
    static std::set<std::u16string> rows(device::CPSearchPage& page) {
        // A set merges rows with equal text, so a size of 1 means one distinct text and not
        // necessarily one row.
        std::set<std::u16string> out;
        for (int i = 0; i < page.getResultList().getCount(); ++i)
            out.insert(page.getResultList().getItemAt(i)->getText().getTextPtr());
        return out;
    }

    // Owned by the suite: created in SetUpTestSuite and freed in TearDownTestSuite. Tests read it
    // and must not change it, since the next test sees the same set.
    static std::set<std::u16string>* streets_;
};

std::set<std::u16string>* SearchFlow::streets_ = nullptr;

TEST_F(SearchFlow, AnAddressTypedOnTheKeyboardIsFoundChosenAndBecomesTheDestination) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->getCountryChoice().getCount(), 0) << "the countries of the attached data";
    // The first name in the set's order, which goes by UTF-16 code units, so the choice is the
    // same on each run with the same town.
    const std::u16string street = *streets_->begin();
    typeInto(page->getTown(), u"Bursz", "keyboard_town");
    typeInto(page->getTown(), u"", "keyboard_town_prompts");
    // The town typed above is removed again, so that the search below is asked with a street and
    // no town.
    page->getTown().setText(u"");
    shoot("address_page");
    typeInto(page->getStreet(), street, "keyboard_street");
    base::CPString typed = page->getStreet().getText(), expected(street.c_str());
    // Both sides are lowered because the source file writes names with capitals and the comparison
    // is about the letters, not their case.
    typed.makeLower();
    expected.makeLower();
    EXPECT_EQ(typed, expected) << "typed in small letters";
    // The argument comes to 352, the spot that the other tests also tap for Search and for Accept.
    tapToolbar((800 - 96) / 2);  // Search
    ASSERT_EQ(page->getPageState(), device::CPSearchPage::kStateResults) << "asked: " << asked.size();
    bool listed = false;
    // rfind with start 0 can match only at the very beginning, so this is a "begins with" test.
    // Equality would be too strict, as a row may carry more text after the name.
    for (const std::u16string& row : rows(*page)) listed |= row.rfind(street, 0) == 0;
    EXPECT_TRUE(listed) << platform::toUtf8(street);
    shoot("results");

    base::SPDPoint place;
    // Taken while the result list is still open, because the tap on Choose leaves the page.
    // `place` is what the map's centre is compared with afterwards.
    const base::CPSmartPtr<data::CPObject> chosen = page->getSelectedObject();
    ASSERT_TRUE(chosen && device::getSearchPageHost()->getObjectPosition(*chosen, place));
    tapToolbar(800 - 104);  // Choose
    EXPECT_EQ(currentPage(), 0) << "without a GPS fix the map shows the destination";
    shoot("destination_on_map");
    // The map's view moves to the street, wherever it stood before.
    device::CPMapPg* map = device::CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd() && map->getMapWnd()->viewContext());
    float x = 0, y = 0;
    map->getMapWnd()->viewContext()->view()->targetMapPoint(&x, &y);
    // The distance is computed in map units and turned into metres by the factor, so the limit is
    // 2 metres.
    EXPECT_LT(std::hypot(x - place.x, y - place.y) * device::mapMetresPerUnit(), 2.0) << "the map is centred on it";
    device::CPNavigationController* controller = device::CPNavigationController::peekInstance();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->getStopCount(), 1) << "the found street is the destination";

    // The destination lies on the street: halfway along the first line its roads form, inside the box of its roads.
    device::CalculatorPtr calc = device::currentCalculator();
    ASSERT_NE(calc, nullptr);
    data::CPObjectCache* cache = nullptr;
    base::CPSmartPtr<data::CPObject> object;
    // The stop keeps an object's id. Loading that object again through the cache and casting it
    // shows that the destination is the street's name object, which gathers its roads, and not a
    // single road.
    data::IDObject_t id = calc->getStop(0)->getObjectId();
    ASSERT_EQ(data::getObjectCache(&cache), base::S_OK);
    ASSERT_EQ(cache->getObject(&id, &object), base::S_OK);
    auto* name = dynamic_cast<features::CPRoadName*>(object.get());
    ASSERT_NE(name, nullptr) << "a street found by its name";
    features::CPObjectArray roads;
    // The result code is dropped because an array left empty fails the next check.
    base::ignoreResult(name->getRoads(roads), "setup: the checks that follow see what it did");
    ASSERT_GT(roads.getSize(), 0u);
    // The limits start reversed, so the first road's box replaces all four. The size check above
    // guarantees at least one road.
    double left = 1e18, right = -1e18, bottom = 1e18, top = -1e18;
    for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
        geometry::CPPointGeometry low, high;
        auto* road = features::asRoad(roads[i].get());
        ASSERT_NE(road, nullptr);
        ASSERT_EQ(road->getBounds(&low, &high), base::S_OK);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        EXPECT_TRUE(base::succeeded(low.getX(&x0)) && base::succeeded(low.getY(&y0)) &&
                    base::succeeded(high.getX(&x1)) && base::succeeded(high.getY(&y1)));
        // Both corners go into both the minimum and the maximum, so the outcome does not depend on
        // which corner holds the larger coordinate.
        left = std::min({left, double(x0), double(x1)}), right = std::max({right, double(x0), double(x1)});
        bottom = std::min({bottom, double(y0), double(y1)}), top = std::max({top, double(y0), double(y1)});
    }
    const base::SPDPoint& at = calc->getStop(0)->getPosition();
    EXPECT_TRUE(at.x >= left && at.x <= right && at.y >= bottom && at.y <= top)
        << at.x << "," << at.y << " outside " << left << ".." << right << " x " << bottom << ".." << top;
    // Both pointers are filled with the address of a vector that the test does not own or free.
    // `object` holds the name object and has to live as long as they are used.
    const std::vector<geometry::CPPolylineGeometry>* lines = nullptr;
    const std::vector<base::CPArray<std::int32_t>>* namePoints = nullptr;
    ASSERT_EQ(name->getAggregateGeometries(&lines, &namePoints), base::S_OK);
    ASSERT_FALSE(lines->empty());
    geometry::CPPOINT middle{};
    ASSERT_EQ(lines->front().getMidPoint(&middle), base::S_OK);
    // This limit is in map units, unlike the 2 metres allowed for the map's centre above.
    EXPECT_LT(std::hypot(at.x - middle.x, at.y - middle.y), 1.5) << "halfway along the first line";
}

// The prompts follow the text as it stands after each key of the computer's keyboard, not as it stood before it:
// "bur" offers the town, "burx" no longer does.
TEST_F(SearchFlow, ThePromptsFollowTheTextTypedOnTheComputersKeyboard) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    std::vector<std::u16string> first;
    bool opened = false;
    // The handler stands in for the keyboard's own modal loop and runs inside the tap on the town
    // field further down, so it has to be installed before that tap.
    device::CPKeyboardPg::setModalLoop([&](device::CPKeyboardPg& keyboard) {
        opened = true;
        for (const char16_t c : std::u16string(u"burx")) {
            // The key code of a letter is its capital: for 'b' it is 98 - 97 + 65 = 66, the code
            // of 'B'. The typed character travels separately as the text, still in small letters.
            const auto key = static_cast<std::uint32_t>(c - u'a' + u'A');
            host->injectKey(key, std::u16string(1, c));
            host->injectKey(key, u"", false);
            // The injected key is handled only when the messages are pumped, so the prompt must be
            // read after this and not before.
            pump();
            // `first` ends up with the leading prompt after "b", "bu", "bur" and "burx" at indexes
            // 0 to 3, and after the backspace at index 4.
            first.push_back(keyboard.getPrompt(0).getText().getTextPtr());
        }
        EXPECT_EQ(keyboard.getTextField().getText(), base::CPString(u"burx"));
        host->injectKey(platform::VK_BACK, u"\b");
        host->injectKey(platform::VK_BACK, u"", false);
        pump();
        first.push_back(keyboard.getPrompt(0).getText().getTextPtr());
        tap(keyboard.getBackButton());
    });
    tap(page->getTown());
    // The handler refers to local variables of this test, so it must be removed before they go out
    // of scope and before another test opens a keyboard.
    device::CPKeyboardPg::setModalLoop({});
    ASSERT_TRUE(opened) << "the keyboard opens on a tap on the field";
    // Four letters and one backspace give five entries. The check is fatal because the lines below
    // index up to 4.
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[2], u"Bursztynów") << "after \"bur\"";
    EXPECT_NE(first[3], u"Bursztynów") << "no town begins with \"burx\"";
    EXPECT_EQ(first[4], u"Bursztynów") << "back to \"bur\" after a backspace";
}

TEST_F(SearchFlow, TooLittleInputIsRefusedInTheSystemsWords) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    typeInto(page->getTown(), u"ab");
    tapToolbar((800 - 96) / 2);
    // A refusal leaves the form open with what was typed, and exactly one message is shown.
    EXPECT_EQ(page->getPageState(), device::CPSearchPage::kStateInput);
    ASSERT_EQ(asked.size(), 1u);
    // The expected text is fetched by its key, so the check follows the wording of the loaded
    // language file instead of fixing it here.
    EXPECT_EQ(asked[0], platform::toUtf8(kernel::translate(u"APP_SEARCH_TOO_GENERAL")));
}

TEST_F(SearchFlow, EveryStreetIsFoundByTypingItsNameWithAndWithoutPolishLetters) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    // Guards the loop below: if the source file gave few names or none, the loop would pass while
    // testing next to nothing.
    ASSERT_GE(streets_->size(), 10u);
    for (const std::u16string& street : *streets_) {
        // Each street is typed as written and then with base letters, "ulica Główna" and "ulica
        // Glowna" for instance. In both rounds the row must begin with the true spelling. A name
        // without Polish letters is simply typed twice.
        for (const std::u16string& typed : {street, folded(street)}) {
            page->getStreet().setText(u"");
            typeInto(page->getStreet(), typed);
            page->onCommand(device::kCmdSearch);
            bool listed = false;
            for (const std::u16string& row : rows(*page)) listed |= row.rfind(street, 0) == 0;
            EXPECT_TRUE(listed) << platform::toUtf8(typed);
            page->onCommand(device::kCmdBackPage);  // back to the input form
            // Fatal, because one page serves all the names, and a page stuck on its results would
            // make the remaining rounds fail for the wrong reason.
            ASSERT_EQ(page->getPageState(), device::CPSearchPage::kStateInput);
        }
    }
}

// The search keeps its neighbourhoods as the kernel's map objects, held by the data-set manager under their
// feature codes: two circles about a point and the route's corridor, all hidden and of no size until a search
// gives them one.
TEST_F(SearchFlow, TheNeighbourhoodsOfTheSearchAreHiddenKernelObjects) {
    ASSERT_NE(openFromMenu<device::CPSearchNeighbourPg>(device::kMenuSearchTargetPageId, device::kCmdSearchNeighbour,
                                                        device::kSearchNeighbourPageId),
              nullptr);
    // A reference to the shared parameters that the search itself uses, not a copy made for the
    // test.
    device::SPSearchParams& p = device::getSearchParams();
    for (const auto& held : {p.pointNeighbourhood, p.gpsNeighbourhood}) {
        auto* area = dynamic_cast<device::CPSearchArea*>(held.get());
        ASSERT_TRUE(area && area->point());
        EXPECT_EQ(area->point()->getFeatureCode(), routing::kFeatureCodePointNeighbourhood);
        EXPECT_EQ(area->point()->isVisible(), 0);
        EXPECT_EQ(area->point()->getRadius(), 0);
        data::IDObject_t id = 0;
        area->point()->getId(&id);
        EXPECT_NE(id, 0u) << "held by the data-set manager";
    }
    auto* route = dynamic_cast<device::CPSearchArea*>(p.routeNeighbourhood.get());
    ASSERT_TRUE(route && route->road());
    EXPECT_EQ(route->road()->getFeatureCode(), routing::kFeatureCodeRoadNeighbourhood);
    EXPECT_EQ(route->road()->isVisible(), 0);
    // The widths count as set although they are all zero, so this flag says nothing about the
    // corridor having a size.
    EXPECT_EQ(route->road()->areWidthsSet(), 1);
    // The three sizes are checked through their sum, which is 0 when the line and both end circles
    // have no extent.
    EXPECT_EQ(route->road()->getLineWidth() + route->road()->getStartRadius() + route->road()->getEndRadius(), 0);
    const geometry::CPPointGeometry anywhere(0, 0);
    // With no size the corridor contains no point. This is asked twice, of the search's wrapper
    // and of the kernel object beneath it, as each has its own contains().
    EXPECT_FALSE(route->contains(geometry::CPPOINT{0, 0}, nullptr));
    EXPECT_EQ(route->road()->contains(&anywhere, nullptr), 0);
}

TEST_F(SearchFlow, APointOfInterestOfACategoryIsFoundNearThePositionAndChosen) {
    // The helper clears and refills the shared search parameters, so it runs before the page is
    // opened.
    const base::SPDPoint pharmacy = pharmacyPosition();
    auto* around = openFromMenu<device::CPSearchNeighbourPg>(
        device::kMenuSearchTargetPageId, device::kCmdSearchNeighbour, device::kSearchNeighbourPageId);
    ASSERT_NE(around, nullptr);
    // With no fix there is no centre to choose, and that is what makes the first search be
    // refused.
    EXPECT_EQ(around->getCentre().getCount(), 0) << "no fix yet";
    tapToolbar((800 - 96) / 2);  // Search
    ASSERT_EQ(asked.size(), 1u) << "one refusal, one message";
    EXPECT_EQ(asked.front(), platform::toUtf8(kernel::translate(u"APP_SEARCH_NEIGHBOUR_CRITERIA")));
    EXPECT_EQ(around->getPageState(), device::CPSearchPage::kStateInput);

    device::CPGPSInfo& gps = device::CPGPSManager::getInstance().getInfo();
    // 'A' stands for a valid fix and 'V' for none, the status letters of NMEA receivers. The
    // record belongs to a singleton, so values written here stay after the test unless they are
    // set again.
    gps.fixStatus = 'A';
    // The receiver has a fix at the town's pharmacy.
    gps.setMapPosition(static_cast<float>(pharmacy.x), static_cast<float>(pharmacy.y));
    // The page is opened afresh so that its centre choice is filled with the fix now present; it
    // was empty on the first visit.
    around = openFromMenu<device::CPSearchNeighbourPg>(device::kMenuSearchTargetPageId, device::kCmdSearchNeighbour,
                                                       device::kSearchNeighbourPageId);
    ASSERT_NE(around, nullptr);
    ASSERT_EQ(std::u16string(around->getCentre().getText().getTextPtr()), kernel::translate(u"APP_FROM_GPS"));
    ASSERT_TRUE(chooseByTapping(around->getCategory(), u"Apteka"));
    ASSERT_TRUE(chooseByTapping(around->getDistance(), u"500m"));
    shoot("poi_near_position_form");
    tapToolbar((800 - 96) / 2);  // Search
    ASSERT_EQ(around->getPageState(), device::CPSearchPage::kStateResults) << "asked: " << asked.size();
    const std::set<std::u16string> found = rows(*around);
    ASSERT_EQ(found.size(), 1u);
    // The row's text holds the name and the distance, each closed by #. The distance is 0.0 km
    // because the fix was set on the pharmacy itself.
    EXPECT_EQ(*found.begin(), u"Apteka Pod Orłem#0.0 km#") << "only the pharmacy, with its distance";
    // The search looked in the kernel's neighbourhood about the fix: shown now, 500 m round the pharmacy.
    auto* area = dynamic_cast<device::CPSearchArea*>(device::getSearchParams().gpsNeighbourhood.get());
    ASSERT_TRUE(area && area->point());
    int x = 0, y = 0;
    ASSERT_TRUE(area->point()->getCircle());
    ASSERT_EQ(area->point()->getCircle()->getCentre(&x, &y), base::S_OK);
    // The circle's centre is read back as whole map units, so it may differ from the exact
    // position by up to one.
    EXPECT_NEAR(x, pharmacy.x, 1);
    EXPECT_NEAR(y, pharmacy.y, 1);
    // The radius is kept in map units: if a unit were half a metre, the 500 m chosen in the form
    // would be a radius of 1000.
    EXPECT_NEAR(area->point()->getRadius(), 500 / device::mapMetresPerUnit(), 1);
    EXPECT_EQ(area->point()->isVisible(), 1);
    shoot("poi_near_position_results");
    // Standing at the pharmacy with a fix, its choice would be an arrival at once, which takes the route down; with
    // the fix lost the pharmacy waits as the destination.
    gps.fixStatus = 'V';
    tapToolbar(800 - 104);  // Choose
    EXPECT_EQ(currentPage(), 0);
    device::CPNavigationController* controller = device::CPNavigationController::peekInstance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getStopCount(), 1) << "the pharmacy is the destination";
    gps.fixStatus = 'V';
}

TEST_F(SearchFlow, CoordinatesTypedOnTheDigitsBecomeTheDestination) {
    // The map was last looked at two kilometres away.
    view()->showPage(0, device::CPMapPg::kPosition, nullptr, 0);
    pump();
    device::CPMapPg* map = device::CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd() && map->getMapWnd()->viewContext());
    // This search also supplies a point inside the town from which the distant map centre is
    // measured.
    const auto town = pharmacyPosition();
    // Moves the centre 2000 metres along x, converted into map units. A map that stayed there
    // would miss the 2 metre limit at the end by far, so that check cannot pass by chance.
    base::ignoreResult(
        map->getMapWnd()->setCentre(
            7500, {static_cast<float>(town.x + 2000 / device::mapMetresPerUnit()), static_cast<float>(town.y)}),
        "setup: the checks that follow see what it did");
    view()->home(0);
    pump();

    auto* coords = openFromMenu<device::CPCoordsPg>(device::kMenuSearchTargetPageId, device::kCmdSearchCoords,
                                                    device::kCoordsPageId);
    ASSERT_NE(coords, nullptr);
    EXPECT_EQ(std::u16string(coords->getTitle().getText().getTextPtr()), u"Współrzędne") << "the page's heading";
    // The notation is chosen before anything is typed, since it decides how the two fields are
    // read. The values below are decimal degrees.
    ASSERT_TRUE(chooseByTapping(coords->getNotation(), kernel::translate(u"APP_COORDS_LLDEC")));
    typeInto(coords->getLatitude(), u"52.135");
    // A longitude ends at 180 degrees, so 200 is out of range. The latitude beside it is valid,
    // which leaves the longitude as the reason for the refusal.
    typeInto(coords->getLongitude(), u"200");
    shoot("coordinates_out_of_range");
    tapToolbar((800 - 96) / 2);  // Accept
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), platform::toUtf8(kernel::translate(u"APP_COORDS_FORMAT_INVALID")));
    EXPECT_EQ(currentPage(), device::kCoordsPageId) << "the page stays open";

    // Just the longitude is replaced. The latitude typed earlier has to survive the refusal for
    // the second Accept to succeed.
    coords->getLongitude().setText(u"");
    typeInto(coords->getLongitude(), u"19.212");
    tapToolbar((800 - 96) / 2);  // Accept
    EXPECT_EQ(currentPage(), 0) << "the map shows the destination";
    device::CPNavigationController* controller = device::CPNavigationController::peekInstance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getStopCount(), 1);
    shoot("coordinates_destination");
    // Without a fix there is no route to follow: the map moves to the point typed, as it does to a found street.
    float x = 0, y = 0;
    map->getMapWnd()->viewContext()->view()->targetMapPoint(&x, &y);
    // The target is what the page itself computed from the typed degrees, so this compares the
    // page with the map and does not check the conversion. It also relies on the view keeping the
    // page object after the page has closed.
    EXPECT_LT(std::hypot(x - coords->getX(), y - coords->getY()) * device::mapMetresPerUnit(), 2.0)
        << "the map is centred on the point typed";
}

TEST_F(SearchFlow, APlaceLookedUpByALongPressOnTheMapBecomesTheDestination) {
    // The way from the map is on the menu's second screen, after Next.
    view()->showPage(device::kMenuSearchTargetPageId, 0, nullptr, 0);
    pump();
    platform::sendMessage(view()->handle(), platform::WM_COMMAND, device::kCmdNext, 0);
    pump();
    auto* map = openFromMenu<device::CPMapPg>(device::kMenuSearchTargetPageId, device::kCmdSearchFromMap, 0);
    ASSERT_NE(map, nullptr);
    // The same map page serves several purposes; opened from this button it has to be waiting for
    // a point to be chosen.
    EXPECT_EQ(map->getState(), device::CPMapPg::kChoosePoint);
    device::CPGPWnd_3DImpl* window = map->getMapWnd();
    ASSERT_NE(window, nullptr);
    window->viewContext()->render(1, 1);  // the map's first frame, which places the view over the town
    // The finger rests on the middle of the map until the long press is answered.
    platform::ManualClock clock;
    clock.advance(100000);
    platform::setClock(&clock);
    // The middle of the window is turned into screen coordinates because the host's mouse works on
    // the screen, not within a window.
    const platform::Point middle =
        window->clientToScreen({window->clientRect().width() / 2, window->clientRect().height() / 2});
    host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, middle);
    pump();
    // The clock moves on while the button is still down, and the repeat timer's message is then
    // handed straight to the window, as no real time passes that could fire it. Releasing the
    // button before this would end the press too early.
    clock.advance(600);
    window->windowProc(platform::WM_TIMER, device::CPCamera3DImpl::kRepeatTimer, 0);
    host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, middle);
    pump();
    platform::setClock(nullptr);
    // Starts as the null id, so a call that wrote nothing would fail the check below.
    data::IDObject_t found = data::kNullObjectId;
    window->getSelectionValue(found);
    ASSERT_NE(found, data::kNullObjectId) << "the long press found a place of the town";
    device::SPMapSelection at;
    window->getSelectionPoint(at);
    EXPECT_NE(at.x, 0.0f) << "where it was found";
    shoot("point_from_map");
    // Back leaves the place found unchosen; Accept, as the toolbar's button sends it, takes it.
    platform::sendMessage(view()->handle(), platform::WM_COMMAND, 2004, 0);
    pump();
    EXPECT_EQ(currentPage(), device::kMenuSearchTargetPageId);
    // getInstance() gives a reference, so the count can be read although no destination was
    // chosen; the other tests use peekInstance(), whose result may be null. The reference is used
    // again after Accept.
    device::CPNavigationController& controller = device::CPNavigationController::getInstance();
    EXPECT_EQ(controller.getStopCount(), 0) << "Back chooses nothing";
    auto* menu = dynamic_cast<device::CPMenuPg*>(view()->getPage(device::kMenuSearchTargetPageId));
    ASSERT_NE(menu, nullptr);
    // The menu may still stand on its second screen after Back. Next is sent only if the button is
    // not visible, since sending it regardless could turn away from the right screen.
    if (!menu->findMenuButton(device::kCmdSearchFromMap)->isVisible())
        platform::sendMessage(view()->handle(), platform::WM_COMMAND, device::kCmdNext, 0);
    pump();
    // Comparing with `map` shows that the view hands out the same page object again, so pointers
    // taken earlier remain good.
    ASSERT_EQ(openFromMenu<device::CPMapPg>(device::kMenuSearchTargetPageId, device::kCmdSearchFromMap, 0), map);
    platform::sendMessage(view()->handle(), platform::WM_COMMAND, 2015, 0);
    pump();
    ASSERT_EQ(controller.getStopCount(), 1) << "the place is the destination";
    EXPECT_EQ(currentPage(), 0) << "the map shows it";
}

TEST_F(SearchFlow, TheFirstFixAtNightTurnsTheNightProfileOnAndTheContrastProfileOffOnce) {
    // A clock an earlier test left behind has set the time already; this test needs the first fix of a new one.
    device::CPGPSClock::destroyInstance();
    device::CPGPSClock::resetState();
    device::CPBaseConfiguration* config = app.getBaseConfiguration();
    ASSERT_NE(config, nullptr);
    // Both settings begin opposite to what is expected, so the checks below pass only if the fix
    // changes them.
    config->nightMode = 0;
    config->contrastProfile = 1;
    view()->showPage(0, device::CPMapPg::kPosition, nullptr, 0);
    pump();
    auto* map = dynamic_cast<device::CPMapPg*>(view()->getPage(0));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMapWnd(), nullptr);
    // A winter night in the town; the clock sets the time from the fix.
    device::CPGPSInfo& gps = device::CPGPSManager::getInstance().getInfo();
    gps.fixStatus = 'A';
    gps.latitude = 52.13;
    gps.longitude = 19.2;
    // The third value is the day of the week, left at 0; after it come day 21 and hour 23. That is
    // universal time, so by the town's winter clock it is already midnight.
    gps.utcTime = {2015, 12, 0, 21, 23, 0, 0, 0};
    device::SPNavigationInfo report;
    report.fixValid = true;
    map->navigationInfoChanged(report);
    EXPECT_EQ(config->nightMode, 1);
    EXPECT_EQ(config->contrastProfile, 0u) << "the night profile replaces the contrast one";
    EXPECT_EQ(map->getMapWnd()->viewContext()->profileId(), device::CPMapPg::kProfileNight);

    // Only the first fix is checked: the owner's own choice of the day profile later stays.
    config->nightMode = 0;
    // Puts the map back on the day profile to match the setting above. Repeating the same report
    // at the same night hour then shows that a later fix changes neither.
    map->setProfile(false, false, false);
    map->navigationInfoChanged(report);
    EXPECT_EQ(config->nightMode, 0);
    EXPECT_EQ(map->getMapWnd()->viewContext()->profileId(), device::CPMapPg::kProfileDay);
    gps.fixStatus = 0;
    // The clock, its state and the time settings are shared by the whole process, so they are put
    // back to keep this test's night out of the tests that follow.
    device::CPGPSClock::destroyInstance();
    device::CPGPSClock::resetState();
    platform::resetTimeSettings();
}

TEST_F(SearchFlow, AHouseNumberIsListedWithItsStreetAndNumber) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    // The fields are filled directly, without the keyboard, because typing is covered elsewhere
    // and this test is about the rows.
    page->getTown().setText(u"Bursztynów");
    page->getStreet().setText(u"ulica Główna");
    page->getNumber().setText(u"3");
    page->onCommand(device::kCmdSearch);
    ASSERT_EQ(page->getPageState(), device::CPSearchPage::kStateResults);
    const std::set<std::u16string> found = rows(*page);
    // One distinct row means that the number narrowed the search to a single house.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found.begin()->find(u"ulica Główna 3"), std::u16string::npos) << platform::toUtf8(*found.begin());
}

// Adds a table of other town names to the device's language folder. The tests that need the table
// write it before they open the address page, and one test writes none to show the difference.
class AlternativeTownNames : public SearchFlow {
protected:
    /// The current language's table of other names: UTF-16 with its mark, a header line, then name TAB name.
    void writeTable(const std::u16string& pairs) {
        // The mark U+FEFF is written as an ordinary 16-bit unit in the machine's byte order, which
        // tells a reader the order of all the units after it.
        std::u16string text = u"\uFEFFWENDAR_ALT_NAMES\r\n" + pairs;
        // Binary mode keeps the stream from altering bytes that look like line ends, which would
        // shift the 16-bit units. Opening the file also replaces any earlier table.
        std::ofstream file(device.program() / "Languages" / "polski" / "AltNames.trn", std::ios::binary);
        // size() counts 16-bit units, so the number of bytes is twice that.
        file.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
    }
    /// Whether the town's main street is listed for a town typed on the keyboard of the address page.
    bool streetFoundIn(device::CPSearchAddressPg& page, const std::u16string& town) {
        // The helper is called repeatedly on one page, so the town of the previous call has to go
        // first.
        page.getTown().setText(u"");
        typeInto(page.getTown(), town);
        page.getStreet().setText(u"ulica Główna");
        tapToolbar((800 - 96) / 2);  // Search
        bool listed = false;
        if (page.getPageState() == device::CPSearchPage::kStateResults)
            for (const std::u16string& row : rows(page)) listed |= row.rfind(u"ulica Główna", 0) == 0;
        // A refused search is still on the form and needs no Back; any other state does. The form
        // is then ready for the next call.
        if (page.getPageState() != device::CPSearchPage::kStateInput)
            page.onCommand(device::kCmdBackPage);  // back to the input form
        EXPECT_EQ(page.getPageState(), device::CPSearchPage::kStateInput);
        return listed;
    }
};

TEST_F(AlternativeTownNames, ATownTypedUnderItsOtherNameFindsTheTownsStreets) {
    // The other name stands first and the town's own name second: "Jantarów" leads to Bursztynów,
    // while "Kehrwieder" leads to Zalesie and so must not bring up the street of Bursztynów.
    writeTable(u"Kehrwieder\tZalesie\r\nJantarów\tBursztynów\r\n");
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(streetFoundIn(*page, u"Jantarów")) << "asked: " << (asked.empty() ? "" : asked.back());
    EXPECT_TRUE(streetFoundIn(*page, u"jantarow")) << "the table's names compare without case and Polish letters";
    EXPECT_TRUE(streetFoundIn(*page, u"Bursztynów")) << "the town's own name still finds it";
    EXPECT_FALSE(streetFoundIn(*page, u"Kehrwieder")) << "another town's other name does not";
}

TEST_F(AlternativeTownNames, AShorterNameThatBeginsTheTypedTownIsFoundWhateverTheOrderOfTheFile) {
    // "Jantar" begins "Jantarów" and so stands for it too, though "Jantarz" lies between them in the file.
    writeTable(u"Jantarz\tKehrwieder\r\nJantar\tBursztynów\r\nJantarów\tZalesie\r\n");
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(streetFoundIn(*page, u"Jantarów")) << "asked: " << (asked.empty() ? "" : asked.back());
}

TEST_F(AlternativeTownNames, WithoutTheTableATownIsFoundOnlyUnderItsOwnName) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    // The counterpart of the tests above: without the file the other name finds nothing, so there
    // it is the table that makes the difference.
    EXPECT_FALSE(streetFoundIn(*page, u"Jantarów"));
    EXPECT_TRUE(streetFoundIn(*page, u"Bursztynów"));
}

TEST_F(SearchFlow, TheCountriesOfTheDataAreWrittenForTheHelpPage) {
    device::CPSearchAddressPg* page = openAddressPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->writeCountryList());
    // The whole file is compared: the first country of the choice followed by CR LF and nothing
    // else. A second country in the file would fail here.
    EXPECT_EQ(device.read("countries.txt"),
              platform::toUtf8(page->getCountryChoice().getItemText(0).getTextPtr()) + "\r\n");
}

TEST_F(SearchFlow, StartingFromTheGPSPositionWithoutAFixSaysSo) {
    auto* menu = dynamic_cast<device::CPMenuPg*>(view()->getPage(device::kMenuSearchPageId));
    ASSERT_NE(menu, nullptr);
    device::SPControlEvent command;
    command.id = device::kCmdSearchStartFromGPS;
    // The command is run directly on the menu, without showing it. It reports 1, handled, even
    // though it can do no more than show the message.
    EXPECT_EQ(menu->executeCommand(command), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], platform::toUtf8(kernel::translate(u"APP_NO_GPS_POSITION")));
}

// The country choice of the search pages shows each country as the user's language names it: a country whose name
// has no translation would show its lower-cased key.
TEST(CountryNames, EveryCountryOfTheTableIsNamedInEachLanguage) {
    for (const char* language : {"polski", "english"}) {
        const std::filesystem::path file = std::filesystem::path(WENDAR_BUILT_LANGUAGES) / language / "lang.trn";
        // Translations are held globally, so they are emptied before each load; otherwise a text
        // missing in one language could be answered by the one loaded before.
        kernel::clearTranslations();
        ASSERT_EQ(kernel::loadTranslationFile(platform::paths().fromHost(file).c_str()), 1) << file;
        for (std::uint32_t code = 1; code < 64; ++code) {
            const char16_t* name = data::getCountryName(code);
            // Codes without a country have no name or an empty one and are skipped.
            if (!name || !*name) continue;
            const base::CPString key = device::CPSearchPage::countryNameKey(name);
            // The 4 steps over the prefix KVD_. A key KVD_ABC with no text would be shown as
            // "abc", and that is the value a real translation must differ from.
            base::CPString missing(key.getTextPtr() + 4);  // what a key without its text shows
            missing.makeLower();
            const std::u16string shown = kernel::translate(key.getTextPtr());
            EXPECT_TRUE(!shown.empty() && shown != missing.getTextPtr())
                << language << ": country " << code << " is shown as " << platform::toUtf8(shown);
        }
    }
    // Leaves no language loaded for the tests that run later in the same process.
    kernel::clearTranslations();
}

}  // namespace

namespace {

/// The search pages show a country by the key that its first name in the country table gives: every such key of
/// the language files must be one.
TEST(CountryNames, EveryCountryKeyOfTheLanguageFilesNamesACountryOfTheTable) {
    // The keys are built by the same function that the pages use, from the first name in each row,
    // so the test follows any change in how keys are formed.
    std::set<std::u16string> keys;
    for (const data::SPCountryRow& row : data::countryTable())
        keys.insert(device::CPSearchPage::countryNameKey(row.names[0]).getTextPtr());
    int named = 0;
    for (const auto& language : fs::directory_iterator(WENDAR_BUILT_LANGUAGES)) {
        std::ifstream in(language.path() / "lang.trn", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        // Two bytes form one unit, the low byte first: 4B 00 gives 004B, the letter K. The casts
        // to unsigned stop a byte above 7F from spreading its sign into the high half, and an odd
        // last byte is left out.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
        for (std::size_t at = text.find(u"KVD_"); at != std::u16string::npos; at = text.find(u"KVD_", at + 1)) {
            // A key ends at the first equals sign, tab or line end. If none follows, the length
            // becomes huge and substr stops at the end of the text.
            const std::u16string key = text.substr(at, text.find_first_of(u"=\t\r\n", at) - at);
            EXPECT_TRUE(keys.count(key)) << platform::toUtf8(key) << " in " << language.path().filename();
            ++named;
        }
    }
    // Two countries in two languages make 4. Without this count a missing or unreadable file would
    // pass, since it yields no keys to check.
    EXPECT_GE(named, 4) << "Poland and Liechtenstein in both languages";
}

}  // namespace
