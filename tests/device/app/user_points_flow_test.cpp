// My places as a user keeps them, on the sample town built by the project's tools: the home point defined from
// the search menu and still there after a restart, a place added from the user points page, renamed, shown and
// deleted, and the places saved to a file and loaded from one, a damaged one included.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_flow.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/user_points_edition_page.h"
#include "device/app/pages/user_points_page.h"
#include "device/services/app_message_hooks.h"
#include "features/poi.h"
#include "geometry/point_geometry.h"

namespace {

namespace fs = std::filesystem;
using device::CPQVPage;
using device::CPUserPointsEditionPg;
using device::CPUserPointsPg;

constexpr int kAcceptLeft = (800 - 96) / 2;
constexpr int kNextLeft = 800 - 104;

/// Degrees of a DD.MMSSt text, read here without the program's own parser.
double dmsDegrees(const std::string& text) {
    const std::size_t dot = text.find('.');
    const double whole = std::stod(text.substr(0, dot));
    return whole + std::stoi(text.substr(dot + 1, 2)) / 60.0 + std::stoi(text.substr(dot + 3, 2)) / 3600.0 +
           (text[dot + 5] - '0') / 36000.0;
}

/// The value behind a tag in the lines of a file, from the first line with the tag on.
std::string valueAfter(const std::string& text, const std::string& tag, std::size_t from = 0) {
    const std::size_t at = text.find(tag, from);
    if (at == std::string::npos) return {};
    return text.substr(at + tag.size(), text.find("\r\n", at) - at - tag.size());
}

class UserPointsFlow : public apptest::ClockedTownFlow {
protected:
    void TearDown() override {
        CPQVPage::setModalHook({});
        apptest::ClockedTownFlow::TearDown();
    }

    CPUserPointsPg& points() const {
        return *dynamic_cast<CPUserPointsPg*>(view()->getPage(device::kUserPointsPageId));
    }
    CPUserPointsEditionPg& edition() const {
        return *dynamic_cast<CPUserPointsEditionPg*>(view()->getPage(device::kUserPointsEditionPageId));
    }
    std::u16string text(const base::CPString& s) const { return s.getTextPtr(); }
    std::string name(const device::ObjectPtr& object) const {
        char16_t buffer[256] = {};
        void* face = nullptr;
        if (!object || base::failed(object->queryInterface(features::kClassPOI, &face))) return {};
        base::ignoreResult(static_cast<features::CPPOI*>(face)->getName(buffer, 255),
                           "setup: the checks that follow see what it did");
        return platform::toUtf8(buffer);
    }
    /// The point of an object in degrees (latitude, longitude).
    std::pair<double, double> degreesOf(const device::ObjectPtr& object) const {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        geometry::CPPOINT at{};
        void* face = nullptr;
        base::ignoreResult(object->queryInterface(features::kClassPOI, &face),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(static_cast<features::CPPOI*>(face)->getPosition(&at),
                           "setup: the checks that follow see what it did");
        double latitude = 0, longitude = 0;
        cache->getCoordConverter()->gridToGeo(cache->unitsToMeters(at.y), cache->unitsToMeters(at.x), latitude,
                                              longitude);
        return {latitude, longitude};
    }

    /// The button of a command on the current menu, paging through its screens with the toolbar's Next.
    void tapMenuCommand(std::int32_t command) {
        auto* menu = dynamic_cast<device::CPMenuPg*>(view()->getCurrentEntry()->page);
        ASSERT_NE(menu, nullptr);
        const device::CPMenuButton* button = menu->findMenuButton(command);
        ASSERT_NE(button, nullptr) << command;
        for (int s = 0; s < menu->getScreenCount() && !button->isVisible(); ++s) tapToolbar(kNextLeft);
        ASSERT_TRUE(button->isVisible()) << command;
        tap(*button);
    }
    /// On the coordinates page opened from the current menu: the decimal degrees typed, Accept.
    void enterCoordinates(const std::u16string& latitude, const std::u16string& longitude) {
        tapMenuCommand(device::kCmdSearchCoords);
        ASSERT_EQ(currentPage(), device::kCoordsPageId);
        auto* coords = dynamic_cast<device::CPCoordsPg*>(view()->getPage(device::kCoordsPageId));
        ASSERT_TRUE(chooseByTapping(coords->getNotation(), kernel::translate(u"APP_COORDS_LLDEC")));
        coords->getLatitude().setText(u"");
        coords->getLongitude().setText(u"");
        typeInto(coords->getLatitude(), latitude);
        typeInto(coords->getLongitude(), longitude);
        tapToolbar(kAcceptLeft);
    }
    /// What the user does on the edition page, once it shows; Accept ends it unless the part says otherwise.
    void onEdition(std::function<void(CPUserPointsEditionPg&)> part) {
        CPQVPage::setModalHook([this, part](CPQVPage& page) {
            auto* shown = dynamic_cast<CPUserPointsEditionPg*>(&page);
            ASSERT_NE(shown, nullptr);
            ++editions;
            part(*shown);
            if (!shown->isAccepted() && shown->isModalLoopRunning()) tapToolbar(kAcceptLeft);
        });
    }
    /// A tap on a row, held for a long press; a second tap at once makes a double tap.
    void pressRow(int row, bool longPress, bool again = false) {
        if (!again) clock.advance(1000);
        const platform::Rect r = points().getList().rowRect(row);
        const platform::Point at = points().clientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, at);
        pump();
        if (longPress) clock.advance(3000);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, at);
        pump();
    }
    /// Ends the program as the user does and starts it again on the same device.
    void restart() {
        host.reset();
        app.ExitInstance();
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
        kernel::clearTranslations();
        kernel::CPKernel::deleteInstance();
        kernel::CPKernelConfig::forgetLoadResult();
        device::CPQSIFiles::forget();
        pump();
        ASSERT_TRUE(app.InitInstance(u""));
        host = std::make_unique<platform::ScreenHost>(*app.getMainFrame(), device::kFrameTitle, false);
        host->show();
        pump();
        asked.clear();
    }
    /// The places file in the program's "UserPOI" folder, made when missing.
    fs::path placesFile(const std::string& file) const {
        fs::create_directories(device.program() / "UserPOI");
        return device.program() / "UserPOI" / file;
    }

    int editions = 0;
};

TEST_F(UserPointsFlow, HomeIsDefinedFromTheDestinationMenuAndStaysAfterARestart) {
    view()->showPage(device::kMenuSearchTargetPageId, 0, nullptr, 0);
    pump();
    shoot("user_points_destination_menu");
    tapMenuCommand(device::kCmdSearchHome);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Adres domowy nie jest określony. Czy określić go teraz?");
    ASSERT_EQ(currentPage(), device::kMenuSearchPOIPageId) << "yes: the menu of places to keep";
    EXPECT_EQ(view()->getCurrentEntry()->state, device::kSearchToStoreHome);
    shoot("user_points_keep_menu");

    onEdition([&](CPUserPointsEditionPg& page) {
        EXPECT_EQ(page.getChosenCode(), device::kHomePointCode);
        EXPECT_EQ(text(page.getName()), u"Dom") << "the home category names the point";
        shoot("user_points_edition_home");
    });
    enterCoordinates(u"52.132", u"19.212");
    EXPECT_EQ(editions, 1);
    const device::ObjectPtr home = CPUserPointsPg::getHomePoint();
    ASSERT_TRUE(home) << (asked.empty() ? "" : asked.back());
    EXPECT_EQ(name(home), "Dom");
    const auto [latitude, longitude] = degreesOf(home);
    EXPECT_NEAR(latitude, 52.132, 1e-4);
    EXPECT_NEAR(longitude, 19.212, 1e-4);
    EXPECT_NE(currentPage(), device::kMenuSearchPOIPageId) << "the point kept, the search goes on to the home";

    // A second home from the same menu asks before the first one goes; no keeps the first.
    platform::setMessageBoxHandler([this](const std::u16string& t, const std::u16string&, std::uint32_t) {
        asked.push_back(platform::toUtf8(t));
        return platform::IDNO;
    });
    view()->showPage(device::kMenuSearchPOIPageId, device::kSearchToStoreHome, nullptr, 0);
    pump();
    enterCoordinates(u"52.132", u"19.202");
    EXPECT_EQ(asked.back(), "To miejsce jest już określone. Czy je zastąpić?");
    EXPECT_EQ(CPUserPointsPg::getHomePoint(), home);
    EXPECT_EQ(points().collectUserPoints(device::kHomePointCode), 1);

    restart();
    const device::ObjectPtr again = CPUserPointsPg::getHomePoint();
    ASSERT_TRUE(again) << "the home point is kept in the user data";
    EXPECT_EQ(name(again), "Dom");
    EXPECT_NEAR(degreesOf(again).second, 19.212, 1e-4);
}

TEST_F(UserPointsFlow, APlaceIsAddedRenamedShownAndDeletedOnThePage) {
    auto* page = openFromMenu<CPUserPointsPg>(device::kMenuOptionsPageId, 3500, device::kUserPointsPageId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getList().getCount(), 0);
    shoot("user_points_empty");

    const device::CPControl* add = control(u"Add", u"Button");
    ASSERT_NE(add, nullptr);
    tap(*add);
    ASSERT_EQ(currentPage(), device::kMenuSearchPOIPageId);
    onEdition([&](CPUserPointsEditionPg& edit) {
        EXPECT_EQ(edit.getChosenCode(), device::kDefaultUserPointCode);
        EXPECT_EQ(text(edit.getName()), u"") << "a plain place has no name of its own";
        // Accept without a name is refused with a message, and the page stays.
        tapToolbar(kAcceptLeft);
        EXPECT_EQ(asked.back(), "Podaj nazwę miejsca");
        EXPECT_TRUE(edit.isModalLoopRunning());
        typeInto(edit.getNameField(), u"łąka");
        shoot("user_points_edition_place");
    });
    enterCoordinates(u"52.132", u"19.222");
    ASSERT_EQ(currentPage(), device::kUserPointsPageId) << (asked.empty() ? "" : asked.back());
    ASSERT_EQ(page->getList().getCount(), 1);
    EXPECT_EQ(text(page->getList().getItemAt(0)->getText()).rfind(u"łąka", 0), 0u)
        << platform::toUtf8(page->getList().getItemAt(0)->getText().getTextPtr());
    shoot("user_points_one_place");
    tap(*control(u"Remove", u"Button"));
    EXPECT_EQ(asked.back(), "Wybierz obiekt do usunięcia") << "Remove without a chosen row";
    EXPECT_EQ(page->getList().getCount(), 1);

    // A long press edits the place: a new name in the row.
    onEdition([&](CPUserPointsEditionPg& edit) {
        EXPECT_EQ(text(edit.getName()), u"łąka");
        edit.getNameField().setText(u"");
        typeInto(edit.getNameField(), u"sad");
    });
    pressRow(0, true);
    EXPECT_EQ(editions, 2);
    EXPECT_EQ(text(page->getList().getItemAt(0)->getText()).rfind(u"sad", 0), 0u);

    // A double tap shows it on the map.
    pressRow(0, false);
    pressRow(0, false, true);
    EXPECT_EQ(currentPage(), device::kMapPageId);
    shoot("user_points_on_the_map");

    // The search menu's My places: the place chosen there becomes a stop of the route.
    view()->home(0);
    view()->showPage(device::kMenuSearchPageId, device::kSearchToAddStop, nullptr, 0);
    pump();
    tapMenuCommand(device::kCmdSearchUserPoints);
    ASSERT_EQ(currentPage(), device::kUserPointsPageId);
    EXPECT_EQ(view()->getCurrentEntry()->state, CPUserPointsPg::kStateChoose);
    pressRow(0, false);
    tapToolbar(kNextLeft);  // Choose
    EXPECT_EQ(currentPage(), device::kItineraryPgId) << (asked.empty() ? "" : asked.back());
    EXPECT_EQ(device::CPNavigationController::getInstance().getStopCount(), 1);

    // With its row chosen and yes to the question, the place goes.
    view()->home(0);
    view()->showPage(device::kUserPointsPageId, 0, nullptr, 0);
    pump();
    pressRow(0, false);
    tap(*control(u"Remove", u"Button"));
    EXPECT_EQ(asked.back().rfind("Czy usunąć sad", 0), 0u) << asked.back();
    EXPECT_EQ(page->getList().getCount(), 0);
    EXPECT_TRUE(control(u"Hint", u"Static")->isVisible());
    EXPECT_EQ(page->collectUserPoints(0), 0);
}

TEST_F(UserPointsFlow, PlacesAreSavedToAFileAndLoadedFromOne) {
    auto& page = points();
    // Two places, kept through the menu of points to keep.
    for (const auto& [lon, label] : {std::pair{u"19.202", u"szkoła"}, std::pair{u"19.212", u"park"}}) {
        view()->showPage(device::kMenuSearchPOIPageId, device::kSearchToStorePoint, nullptr, 0);
        pump();
        const std::u16string named = label;
        onEdition([&, named](CPUserPointsEditionPg& edit) { typeInto(edit.getNameField(), named); });
        enterCoordinates(u"52.132", lon);
    }
    ASSERT_EQ(page.collectUserPoints(0), 2);

    // Manage, Save a category: all of them, in degrees, minutes and seconds.
    view()->showPage(device::kUserPointsPageId, 0, nullptr, 0);
    pump();
    tapToolbar(kNextLeft);  // Manage
    ASSERT_EQ(currentPage(), device::kMenuManageUserPointsPageId);
    CPQVPage::setModalHook([this](CPQVPage& dialog) {
        EXPECT_EQ(dynamic_cast<device::CPFileDialogPg&>(dialog).fileNameField().getText(), u"Wszystkie");
        shoot("user_points_export");
        tapToolbar(kAcceptLeft);  // Save
    });
    tapMenuCommand(device::kCmdExportCategory);
    EXPECT_EQ(asked.back(), "Zapisano w pliku \\UserPOI\\Wszystkie.ups");
    std::ifstream in(placesFile("Wszystkie.ups"), std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(saved.rfind("[FC]14303\r\n[CS]DBL\r\n[LX]", 0), 0u) << saved;
    EXPECT_NEAR(dmsDegrees(valueAfter(saved, "[LX]")), 19.202, 1e-4);
    EXPECT_NEAR(dmsDegrees(valueAfter(saved, "[LY]")), 52.132, 1e-4);
    EXPECT_EQ(valueAfter(saved, "[NM]"), "szko\xB3\x61") << "the name in code page 1250";
    EXPECT_EQ(saved.find("\r\n\r\n"), std::string::npos) << "all categories: records without empty lines between";
    EXPECT_FALSE(fs::exists(placesFile("Wszystkie.ups.new")));

    // A file of three records: one of no user category (not counted), one without a coordinate system (metres of
    // the grid), one home in decimal degrees; then a line out of place.
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    double northing = 0, easting = 0;
    cache->getCoordConverter()->geoToGrid(52.1325, 19.207, northing, easting);
    const std::string metres = "[LX]" + std::to_string(static_cast<long>(easting)) + "\r\n[LY]" +
                               std::to_string(static_cast<long>(northing)) + "\r\n";
    std::ofstream(placesFile("przyjaciele.ups"), std::ios::binary)
        << "[FC]2001\r\n[CS]BL\r\n[LX]19.2\r\n[LY]52.13\r\n[NM]Stacja\r\n[DS]\r\n\r\n"
        << "[FC]14303\r\n"
        << metres << "[NM]\r\n[DS]u Ani\r\n\r\n"
        << "[FC]14301\r\n[CS]BL\r\n[LX]19.217\r\n[LY]52.1315\r\n[NM]Dom Ani\r\n[DS]\r\n"
        << "[FC]14303\r\n[NM]bez wsp\xF3\xB3rz\xEA"
           "dnych\r\n";
    const auto importFrom = [&](const char* file) {
        view()->showPage(device::kMenuManageUserPointsPageId, 0, nullptr, 0);
        pump();
        CPQVPage::setModalHook([this, file](CPQVPage& shown) {
            auto& dialog = dynamic_cast<device::CPFileDialogPg&>(shown);
            for (std::int32_t i = 0; i < dialog.files().getCount(); ++i)
                if (platform::toUtf8(dialog.files().getItemAt(i)->getText().getTextPtr()) + ".ups" == file) {
                    const platform::Rect r = dialog.files().rowRect(i);
                    clock.advance(1000);
                    tapAt(dialog, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            tapToolbar(kAcceptLeft);  // Open
        });
        tapMenuCommand(device::kCmdImportCategory);
    };
    importFrom("przyjaciele.ups");
    EXPECT_EQ(asked.back(), "Nieprawidłowy format pliku");
    EXPECT_EQ(page.collectUserPoints(0), 4) << "the two good records before the damage are kept";
    const device::ObjectPtr home = CPUserPointsPg::getHomePoint();
    ASSERT_TRUE(home);
    EXPECT_EQ(name(home), "Dom Ani");
    EXPECT_NEAR(degreesOf(home).first, 52.1315, 1e-4);
    EXPECT_EQ(page.collectUserPoints(device::kDefaultUserPointCode), 3);

    // The saved file comes back whole: its two places once more.
    importFrom("Wszystkie.ups");
    EXPECT_EQ(asked.back(), "Wczytano obiektów: 2");
    EXPECT_EQ(page.collectUserPoints(0), 6);
}

}  // namespace
