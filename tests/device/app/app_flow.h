#pragma once
// The device program as its user meets it, inside the test: the application started on a device in a temporary
// folder with the project's skins and texts, its frame on a screen host, and taps, toolbar buttons and the
// on-screen keyboard delivered through the screen as a finger would. Pictures of the screen are kept in the build.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_device.h"
#include "base/file_path.h"
#include "base/text/code_page.h"
#include "config/flavour.h"
#include "config/settings_loader.h"
#include "config/translation.h"
#include "data/object_cache.h"
#include "device/app/alternative_names.h"
#include "device/app/app_pages.h"
#include "device/app/main/screenshot.h"
#include "device/app/main_frame.h"
#include "device/app/menu_commands.h"
#include "device/app/menu_page.h"
#include "device/app/menu_search_page.h"
#include "device/app/pages/itinerary_page.h"
#include "device/app/qv_app.h"
#include "device/search/coords_page.h"
#include "device/search/keyboard_page.h"
#include "device/search/poi_searcher.h"
#include "device/search/search_page.h"
#include "device/ui/page_view.h"
#include "device/ui/spin_button.h"
#include "kernel/kernel.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"
#include "search/qsi_files.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

namespace apptest {

class AppFlow : public ::testing::Test {
protected:
    /// The map files that the device's "Maps" folder receives; none by default.
    virtual std::filesystem::path mapFolder() const { return {}; }
    /// Further lines of the device's user.ini.
    virtual std::string userSettings() const { return {}; }
    /// The language stored in user.ini; none for a first start.
    virtual std::string language() const { return "polski"; }
    /// Whether the owner has accepted the usage disclaimer, which otherwise comes up over the start page.
    virtual bool disclaimerAccepted() const { return true; }

    void SetUp() override {
        namespace fs = std::filesystem;
        // Each test is a fresh start of the program: no route calculator, and so no stops, of an earlier one, and
        // no list of search index files that an earlier program found.
        routing::releaseRouteCalculator();
        device::CPQSIFiles::forget();
        device::CPPOISearcher::destroyInstance();  // its catalogue and choice come from this program's data
        // The search parameters outlive the search module; the country of an earlier program's data sets would
        // narrow this program's searches to a country its data do not hold.
        device::getSearchParams().country.empty();
        kernel::initProgram(kernel::FlavourKind::device);  // texts are converted as on the device
        base::setApplicationPath(u"\\Wendar\\Wendar.exe");
        if (!mapFolder().empty()) fs::copy(mapFolder(), device.program() / "Maps", fs::copy_options::recursive);
        fs::copy(WENDAR_BUILT_LANGUAGES, device.program() / "Languages", fs::copy_options::recursive);
        device.write("root.ini", std::string(apptest::kKernelSettings) + "[Wendar]\nLanguagePath=%APP%\\Languages\n");
        std::string stored = language().empty() ? "" : "Language=" + language() + "\n";
        if (disclaimerAccepted()) stored += "DoNotShowDisclaimer=1\n";
        device.write("user.ini", "[Wendar\\BaseConfiguration]\n" + stored + userSettings());
        platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
            asked.push_back(platform::toUtf8(text));
            return platform::IDYES;
        });
        device::CQVApp::setGraphicsLoader([](bool) { return true; });
        ASSERT_TRUE(app.InitInstance(u""));
        host = std::make_unique<platform::ScreenHost>(*app.getMainFrame(), device::kFrameTitle, false);
        host->show();
        pump();
        asked.clear();
    }
    void TearDown() override {
        device::CPKeyboardPg::setModalLoop({});
        host.reset();
        app.ExitInstance();
        // The program keeps its calculator and road graph until the process ends; the next test opens its own.
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
        device::CQVApp::setGraphicsLoader({});
        platform::setMessageBoxHandler({});
        kernel::clearTranslations();
        kernel::CPKernel::deleteInstance();
        kernel::CPKernelConfig::forgetLoadResult();
        base::setCodePageFlavour(base::CodePageFlavour{});
        pump();
    }
    /// Handles what the pages have posted. A page that keeps asking to be painted again (the coordinates page does
    /// once its fields were emptied) would hold the test here for ever: the pump stops after 3000 messages.
    static void pump() {
        platform::Message m;
        for (int i = 0; i < 3000 && platform::MessageLoop::current().peekMessage(m, true); ++i)
            platform::MessageLoop::current().dispatchMessage(m);
    }
    /// Keeps a picture of the screen in the build.
    void shoot(const std::string& name) {
        namespace fs = std::filesystem;
        fs::create_directories(WENDAR_SCREENSHOT_FOLDER);
        pump();
        const platform::BitmapRef picture = host->grab();
        ASSERT_TRUE(picture && writePng(*picture, std::string(WENDAR_SCREENSHOT_FOLDER) + "/" + name + ".png"));
    }
    device::CQVView* view() const { return app.getView(); }
    int currentPage() const {
        const device::CPPageStackEntry* entry = view()->getCurrentEntry();
        return entry ? view()->getPageId(entry->page) : -1;
    }
    /// A tap at a point of a page, through the screen.
    void tapAt(const device::CPQVPage& page, platform::Point at) {
        const platform::Point screen = page.clientToScreen(at);
        host->injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, screen);
        host->injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, screen);
        pump();
    }
    void tap(const device::CPControl& control) {
        const platform::Rect r = control.getRect();
        tapAt(*view()->getCurrentEntry()->page, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    /// A toolbar button of the skin's bottom bar: its left edge inside the 800-pixel bar.
    void tapToolbar(int left) { tapAt(*view()->getCurrentEntry()->page, {left + 48, 480 - 72 + 36}); }
    const device::CPControl* control(const char16_t* name, const char16_t* type) const {
        for (const device::CPControl* c : view()->getCurrentEntry()->page->getControls())
            if (c->getName() == name && c->getType() == type) return c;
        return nullptr;
    }

    /// Types the text on the keyboard key by key, switching to the Polish layout for a Polish letter, and
    /// presses Enter; the keyboard must open on tapping the field.
    void typeInto(const device::CPEdit& field, const std::u16string& text, const std::string& shot = {}) {
        bool opened = false;
        device::CPKeyboardPg::setModalLoop([&](device::CPKeyboardPg& keyboard) {
            opened = true;
            EXPECT_EQ(currentPage(), device::kKeyboardPage);
            for (char16_t c : text) {
                const base::CPString letter(&c, 1);
                device::CPButton* key = keyboard.findKey(c == u' ' ? device::kKeySpace : device::kKeyCharacter,
                                                         c == u' ' ? base::CPString(u"spacja") : letter);
                // Another layout: the Polish alphabet, the QWE letters or the digits and signs.
                const struct {
                    char16_t kind;
                    const char16_t* label;
                } layouts[] = {{device::kKeyLettersABC, u"ąbc"},
                               {device::kKeyLettersQWE, u"qwe"},
                               {device::kKeyDigits, u"123"},
                               {device::kKeyLettersQWE, u"qwe"}};
                for (const auto& layout : layouts) {
                    if (key) break;
                    if (device::CPButton* other = keyboard.findKey(layout.kind, layout.label)) tap(*other);
                    key = keyboard.findKey(device::kKeyCharacter, letter);
                }
                ASSERT_NE(key, nullptr) << "no key for " << platform::toUtf8(letter.getTextPtr());
                tap(*key);
            }
            if (!shot.empty()) shoot(shot);
            tap(keyboard.getEnterButton());
        });
        tap(field);
        EXPECT_TRUE(opened) << "the keyboard opens on a tap on the field";
        device::CPKeyboardPg::setModalLoop({});
    }

    /// Opens a page from a menu by the button of its command; the menu is shown first unless it is on top.
    template <class Page>
    Page* openFromMenu(int menuId, std::int32_t command, int pageId) {
        if (currentPage() != menuId) view()->showPage(menuId, 0, nullptr, 0);
        pump();
        auto* menu = dynamic_cast<device::CPMenuPg*>(view()->getPage(menuId));
        const device::CPControl* button = nullptr;
        for (const auto& b : menu->getMenuButtons())
            if (b->getId() == command && b->isVisible()) button = b.get();
        EXPECT_NE(button, nullptr) << "a button of the menu's first screen runs " << command;
        if (!button) return nullptr;
        tap(*button);
        EXPECT_EQ(currentPage(), pageId) << (asked.empty() ? "" : asked.back());
        return dynamic_cast<Page*>(view()->getPage(pageId));
    }
    /// Taps the choice's right arrow until it shows the text; false when it never does.
    bool chooseByTapping(device::CPSpinButton& choice, const std::u16string& text) {
        for (int i = 0; i <= choice.getCount(); ++i) {
            if (std::u16string(choice.getText().getTextPtr()) == text) return true;
            const platform::Rect r = choice.getRect();
            tapAt(*view()->getCurrentEntry()->page, {r.right - 8, (r.top + r.bottom) / 2});
        }
        return false;
    }

    /// Adds a point to the route as the start page's route planning does: the search menu (straight away for the
    /// first point, through the itinerary's add button once there are stops), the coordinates page, the decimal
    /// degrees typed on the keyboard, Accept; then back to the start page.
    void addPointByCoordinates(const std::u16string& latitude, const std::u16string& longitude) {
        const device::CPControl* plan = control(u"RoutePlan", u"Button");
        ASSERT_NE(plan, nullptr);
        tap(*plan);
        if (currentPage() == device::kItineraryPgId) {
            const device::CPControl* add = control(u"AddPoint", u"Button");
            ASSERT_NE(add, nullptr);
            tap(*add);
        }
        ASSERT_EQ(currentPage(), device::kMenuSearchPageId);
        auto* coords = openFromMenu<device::CPCoordsPg>(device::kMenuSearchPageId, device::kCmdSearchCoords,
                                                        device::kCoordsPageId);
        ASSERT_NE(coords, nullptr);
        ASSERT_TRUE(chooseByTapping(coords->getNotation(), kernel::translate(u"APP_COORDS_LLDEC")));
        // The page keeps the last point typed.
        coords->getLatitude().setText(u"");
        coords->getLongitude().setText(u"");
        typeInto(coords->getLatitude(), latitude);
        typeInto(coords->getLongitude(), longitude);
        tapToolbar((800 - 96) / 2);  // Accept
        ASSERT_NE(currentPage(), device::kCoordsPageId) << (asked.empty() ? "" : asked.back());
        view()->home(0);
        pump();
    }

    apptest::AppDevice device;
    device::CQVApp app;
    std::unique_ptr<platform::ScreenHost> host;
    std::vector<std::string> asked;
    /// The program's flavour for the test's life; the tests after it find the one they found.
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

/// The program started on the sample town: "town.osm" and its map folder "maps", built once for each suite by the
/// project's tools.
class SampleTownFlow : public AppFlow {
protected:
    static void SetUpTestSuite() {
        town_ = new testsupport::TempFolder();
        const std::filesystem::path osm = *town_ / "town.osm";
        const auto built = mapbuildtest::buildSampleTown(osm, *town_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
    static void TearDownTestSuite() {
        delete town_;
        town_ = nullptr;
    }
    std::filesystem::path mapFolder() const override { return *town_ / "maps"; }
    static const testsupport::TempFolder& town() { return *town_; }

private:
    static inline testsupport::TempFolder* town_ = nullptr;
};

/// The sample town on a clock of the test's own, which moves only when the test advances it: taps are told apart
/// from double taps, and fixes from each other, by the program's clock.
class ClockedTownFlow : public SampleTownFlow {
protected:
    void SetUp() override {
        SampleTownFlow::SetUp();
        platform::setClock(&clock);
    }
    void TearDown() override {
        platform::setClock(nullptr);
        SampleTownFlow::TearDown();
    }

    platform::ManualClock clock;
};

}  // namespace apptest
