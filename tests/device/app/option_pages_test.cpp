// The option pages behind the options menu as a user meets them on the sample town: the advanced route options and
// the stop reach distance (also when the card has no room to save it), the GPS status during a replayed trace and the
// receiver's set-up, the voice switches, and the description and curiosities pages.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app_flow.h"
#include "data/object_cache.h"
#include "device/app/gps_page.h"
#include "device/app/gps_tracker.h"
#include "device/app/navigation_controller.h"
#include "device/app/option_toggles.h"
#include "device/app/pages/curiosities_page.h"
#include "device/app/pages/description_page.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/gps_status_page.h"
#include "device/app/pages/itinerary_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/route_options_advanced_page.h"
#include "device/app/pages/route_stops_options_page.h"
#include "device/app/pages/sound_volume_page.h"
#include "device/app/route_access.h"
#include "device/app/route_option_commands.h"
#include "device/app/voice_guidance.h"
#include "device/engine3d/map_window.h"
#include "device/search/poi_searcher.h"
#include "device/services/app_message_hooks.h"
#include "device/services/gps_manager.h"
#include "device/services/nmea_sentence.h"
#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/nmea_trace.h"

namespace {

namespace fs = std::filesystem;
using namespace device;

// Left edges of toolbar buttons on a screen 800 pixels wide, as tapToolbar takes them. A button 96
// wide stands centred at (800 - 96) / 2 = 352; on a page with sub-pages its neighbours lie 120 to
// either side, at 232 and 472.
constexpr int kAcceptLeft = (800 - 96) / 2;
constexpr int kPagedPreviousLeft = kAcceptLeft - 120;
constexpr int kPagedNextLeft = kAcceptLeft + 120;

// Converts to UTF-8, so that texts with Polish letters can be compared with plain string literals
// and printed when a check fails.
std::string textOf(const base::CPString& text) { return platform::toUtf8(text.getTextPtr()); }

// A stored distance need not be one of the choices offered. The page then shows the nearest choice
// below it: 75 lies between 50 and 100 and shows 50. A value under the lowest choice shows that
// lowest one, so a stop distance of 2 shows 5.
TEST(AdvancedRouteOptions, ADistanceShowsTheLastChoiceNotAboveIt) {
    const auto& pulls = CPRouteOptionsAdvancedPage::kPullDistances;
    const auto& stops = CPRouteOptionsAdvancedPage::kWaypointDistances;
    const struct {
        bool pull;
        float stored;
        std::int32_t shown;
    } cases[] = {{true, 75, 50}, {true, 3, 0},  {true, 250, 200},    {true, 50, 50},
                 {false, 2, 5},  {false, 7, 5}, {false, 1000, 1000}, {false, 120, 100}};
    for (const auto& c : cases) {
        // choiceOf gives an index into the list, not a distance. Both lists are wrapped in spans
        // because the two arms of the conditional need one common type, whatever the lengths of
        // the arrays.
        const std::int32_t at = CPRouteOptionsAdvancedPage::choiceOf(
            c.pull ? std::span<const std::int32_t>(pulls) : std::span<const std::int32_t>(stops), c.stored);
        EXPECT_EQ(c.pull ? pulls[static_cast<std::size_t>(at)] : stops[static_cast<std::size_t>(at)], c.shown)
            << c.stored;
    }
}

// The four lights are the receiver's own, the fix, the 2D and the 3D light. For the last three,
// frame 1 is lit and 3 is unlit, while 4 on all of them means the receiver is off. One info object
// is changed step by step, so each expectation builds on the flags set before it.
TEST(GPSStatusLights, FollowTheReceiverItsDataAndItsFix) {
    using Leds = CPGPSStatusPg::SPLeds;
    CPGPSInfo info;
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, false, false), (Leds{4, 4, 4, 4})) << "receiver off";
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, false), (Leds{3, 3, 3, 3})) << "no data, no read error";
    info.portError = 1;
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, false).on, 2) << "a read error";
    info.portError = 0;
    // With the read error cleared again, frame 2 here comes from the replay argument alone: a
    // trace that is waiting does not look like a receiver without data, which would give 3.
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, true).on, 2) << "a replay between its sentences";
    info.dataReceived = 1;
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, false).on, 1);
    info.dataError = 1;
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, false).on, 0) << "a bad sentence";
    // The bad-sentence flag from the step before still stands. The first light therefore stays at
    // 0 in both fix cases, and only the other three answer to the fix.
    info.fixStatus = 'A';
    info.fixMode = 2;
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, false), (Leds{0, 1, 1, 3})) << "a 2D fix";
    info.fixMode = 3;
    EXPECT_EQ(CPGPSStatusPg::ledsFor(info, true, false), (Leds{0, 1, 3, 1})) << "a 3D fix";
}

/// An NMEA sentence with its checksum.
std::string sentence(const std::string& body) { return testsupport::nmeaWithChecksum("$" + body); }

/// One second of a receiver with a 3D fix over the town: seven of eight satellites used, HDOP 1.2 and VDOP 1.6.
std::vector<std::string> fixEpoch() {
    // The position is in degrees and minutes: 52 degrees 07.920 minutes is 52 + 7.92 / 60 =
    // 52.132, and 19 degrees 12.120 minutes is 19.202. The GSA sentence carries the 3D mode and
    // the seven satellites used; the two GSV sentences list the eight in view, four in each.
    return {sentence("GPGGA,120000,5207.920,N,01912.120,E,1,07,1.2,120.0,M,0.0,M,,"),
            sentence("GPGSA,A,3,01,04,07,10,13,16,19,,,,,,2.0,1.2,1.6"),
            sentence("GPGSV,2,1,08,01,40,083,45,04,62,150,40,07,20,300,35,10,75,010,42"),
            sentence("GPGSV,2,2,08,13,10,200,30,16,55,250,38,19,30,120,33,22,05,010,00"),
            sentence("GPRMC,120000,A,5207.920,N,01912.120,E,0.0,0.0,291226,,")};
}

/// Hands sentences to the receiver as its reader does.
void feed(const std::vector<std::string>& lines) {
    // Parses in the calling thread, without the reader or a port. ASSERT_TRUE leaves just this
    // function, so after a bad checksum the remaining sentences are dropped and the calling test
    // goes on with its failure recorded.
    for (const std::string& line : lines) {
        SPNMEASentence nmea(line.c_str(), line.size());
        ASSERT_TRUE(nmea.checkChecksum()) << line;
        CPGPSManager::getInstance().getReceiver().parseSentence(nmea);
    }
}

class OptionPages : public apptest::ClockedTownFlow {
protected:
    void TearDown() override {
        // The hook is shared by all pages and may hold a lambda that captured the finished test.
        // Clearing it here, before the base class tears down, covers a test that an ASSERT ended
        // before it could clear the hook itself.
        CPQVPage::setModalHook({});
        apptest::ClockedTownFlow::TearDown();
    }
    /// An options menu's entry, from the options menu (49) on.
    template <class Page>
    Page* openOption(std::int32_t menuCommand, int menuId, std::int32_t command, int pageId) {
        // Goes the user's way: options menu, submenu, then the entry. An entry may lie on a later
        // screen of the submenu, so Next is tapped until its button is visible, at most once per
        // screen. If the submenu is missing, the loop is passed over and the last openFromMenu has
        // to report it.
        view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
        pump();
        openFromMenu<CPMenuPg>(kMenuOptionsPageId, menuCommand, menuId);
        auto* menu = dynamic_cast<CPMenuPg*>(view()->getPage(menuId));
        for (int screen = 0; menu && screen < menu->getScreenCount(); ++screen) {
            const CPMenuButton* button = menu->findMenuButton(command);
            if (button && button->isVisible()) break;
            tapToolbar(800 - 104);  // Next screen
        }
        return openFromMenu<Page>(menuId, command, pageId);
    }
    void tapArrow(CPSpinButton& spin, bool right) {
        // The double taps in this file are two taps with the clock moved by 100 between them.
        // Moving it by 1000 first keeps two steps on the same arrow from being taken for one
        // double tap.
        clock.advance(1000);
        const platform::Rect r = spin.getRect();
        // The arrows sit at the ends of the control, so the tap lands 8 pixels inside the left or
        // right edge at half height. It goes to the page on screen: the spin button has to belong
        // to that page and to the sub-page it shows.
        tapAt(*view()->getCurrentEntry()->page, {right ? r.right - 8 : r.left + 8, (r.top + r.bottom) / 2});
    }
    void tapOn(const CPControl& c) {
        clock.advance(1000);
        tap(c);
    }
    // False can mean an unchecked button, but also a page that is no menu or a command the menu
    // does not have. A check for false says most beside a check for true on the same command.
    bool checked(int menuId, std::int32_t command) {
        auto* menu = dynamic_cast<CPMenuPg*>(view()->getPage(menuId));
        const CPMenuButton* button = menu ? menu->findMenuButton(command) : nullptr;
        return button && button->isChecked();
    }
};

TEST_F(OptionPages, TheMapTogglesReachTheMapThatIsOpenAndAreKept) {
    view()->showPage(0, CPMapPg::kBrowse, nullptr, 0);
    pump();
    auto* map = dynamic_cast<CPMapPg*>(view()->getPage(0));
    ASSERT_TRUE(map && map->getMapWnd());
    // Both lambdas ask the open map afresh at each call. The options menu is shown over that map
    // later, so a changed value proves that the toggle reached the live map and was not just noted
    // for the next time one is opened.
    const auto profile = [&] { return map->getMapWnd()->viewContext()->profileId(); };
    const auto tilt = [&] { return map->getMapWnd()->camera()->getTiltAngle(); };
    ASSERT_EQ(profile(), CPMapPg::kProfileDay);
    ASSERT_GT(tilt(), 0.0f) << "a perspective map by default";
    constexpr int kMapOptions = 50;
    view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    auto* menu = openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdOptionsMap, kMapOptions);
    ASSERT_NE(menu, nullptr);
    const std::int32_t basic = 3102, night = 3103, contrast = 3104, view3D = 3106;
    // Each tap: the profile the map then draws with and the checks left standing.
    const struct {
        std::int32_t tapped;
        int profile;
        bool basic, night, contrast;
    } steps[] = {
        {night, 227, false, true, false},
        {basic, 229, true, true, false},      // basic at night
        {contrast, 230, false, false, true},  // contrast alone
        {contrast, 225, false, false, false},
    };
    // The rows are one sequence, each starting from the state the row before left. Night and basic
    // can stand together, which gives a profile of its own (229). Contrast excludes both: tapping
    // it clears their checks, and tapping it again leaves none, without bringing them back.
    for (const auto& step : steps) {
        tapOn(*menu->findMenuButton(step.tapped));
        EXPECT_EQ(profile(), step.profile) << "after " << step.tapped;
        EXPECT_EQ(checked(kMapOptions, basic), step.basic) << step.tapped;
        EXPECT_EQ(checked(kMapOptions, night), step.night) << step.tapped;
        EXPECT_EQ(checked(kMapOptions, contrast), step.contrast) << step.tapped;
    }
    // The toggle changes the camera and the settings file at the tap itself; this menu needs no
    // Accept. A flat map is told by a tilt of exactly zero, and the second tap has to restore a
    // tilt above it.
    tapOn(*menu->findMenuButton(view3D));
    EXPECT_EQ(tilt(), 0.0f) << "a flat map";
    EXPECT_FALSE(map->is3DView());
    EXPECT_NE(device.read("user.ini").find("Default3DView=0"), std::string::npos);
    tapOn(*menu->findMenuButton(view3D));
    EXPECT_GT(tilt(), 0.0f);
}

TEST_F(OptionPages, TheAdvancedRouteOptionsPageThroughThreeSubPagesAndAreSavedOnAccept) {
    auto* page = openOption<CPRouteOptionsAdvancedPage>(kCmdRouteOptions, kMenuRouteOptionsPageId, 3212,
                                                        kRouteOptionsAdvancedPageId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getSubPage(), 0);
    EXPECT_EQ(textOf(page->getPullToRoute().getText()), "50");
    EXPECT_EQ(textOf(page->getWaypointDistance().getText()), "100");
    // The sub-pages share one page object: the controls of the others exist all the time and are
    // merely hidden. Their values can therefore be read while they are not on screen, but they
    // cannot be tapped.
    EXPECT_TRUE(page->getPullToRoads().isVisible());
    EXPECT_FALSE(page->getBicyclePreference().isVisible());
    // One step to the right moves to the next entry of the list of distances, here from 50 to 100,
    // not by a fixed amount.
    tapArrow(page->getPullToRoute(), true);
    EXPECT_EQ(textOf(page->getPullToRoute().getText()), "100");
    shoot("route_options_advanced_0");

    // Previous from the first sub-page shows the last; Next from the last the first.
    tapToolbar(kPagedPreviousLeft);
    EXPECT_EQ(page->getSubPage(), 2);
    EXPECT_TRUE(page->getBicyclePreference().isVisible());
    EXPECT_FALSE(page->getPullToRoute().isVisible());
    tapArrow(page->getBicyclePreference(), true);
    EXPECT_EQ(page->getBicyclePreference().getValue(), 5);
    shoot("route_options_advanced_2");
    tapToolbar(kPagedNextLeft);
    EXPECT_EQ(page->getSubPage(), 0);
    tapToolbar(kPagedNextLeft);
    EXPECT_EQ(page->getSubPage(), 1);
    EXPECT_EQ(textOf(page->getStartNavMode().getText()), "Usuń, gdy blisko");
    tapArrow(page->getStartNavMode(), true);
    shoot("route_options_advanced_1");

    // Only the bicycle factor changed, and the route is no bicycle route: saved, and back without a calculation.
    CalculatorPtr calc = currentCalculator();
    calc->getRouteSettings().m_optimizationType = 5;
    // One Accept saves the edits of all three sub-pages, though just the second is on screen: the
    // pull distance of 100 from the first, the start mode from the second and the bicycle factor
    // from the third.
    tapToolbar(kAcceptLeft);
    EXPECT_EQ(currentPage(), kMenuRouteOptionsPageId);
    // A separate settings object is loaded from storage, so the checks below see what was saved
    // and not what the page or the calculator holds.
    routing::CPRouteCalculatorAppConfig stored;
    EXPECT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.m_pullToRouteDist, 100.0f);
    // The page counts this preference in hundredths: the 5 shown after one step is stored as 0.05.
    EXPECT_FLOAT_EQ(stored.m_bicyclePathPreferenceFactor, 0.05f);
    EXPECT_EQ(stored.m_startNavMode, 2);

    // Back forgets the edits; Defaults shows the defaults and saves nothing.
    openFromMenu<CPRouteOptionsAdvancedPage>(kMenuRouteOptionsPageId, 3212, kRouteOptionsAdvancedPageId);
    // The pointer from the first opening is used again because the view keeps the page object.
    // That is why the sub-page survives, while the values are filled in anew at each opening.
    EXPECT_EQ(page->getSubPage(), 1) << "the page keeps its sub-page";
    tapArrow(page->getSpeedFactor(), true);
    tapToolbar(8);  // Back
    openFromMenu<CPRouteOptionsAdvancedPage>(kMenuRouteOptionsPageId, 3212, kRouteOptionsAdvancedPageId);
    // The step to the right made before Back would show here if the page had kept its edits; the
    // value is still the 50 it began with.
    EXPECT_EQ(page->getSpeedFactor().getValue(), 50);
    tapToolbar(kPagedNextLeft);
    const CPControl* defaults = control(u"Defaults", u"Button");
    ASSERT_NE(defaults, nullptr);
    // Defaults reaches the hidden sub-pages as well. The bicycle preference on the visible third
    // falls from 5 to 0, and the start mode on the second from the stored 2 to 1.
    tapOn(*defaults);
    EXPECT_EQ(page->getBicyclePreference().getValue(), 0);
    EXPECT_EQ(page->getStartNavMode().getValue(), 1);
    // Loaded a second time, after Defaults: the stored start mode is still the 2 from the earlier
    // Accept, since the page writes nothing until it is accepted.
    EXPECT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.m_startNavMode, 2);
}

TEST_F(OptionPages, AChangedSpeedFactorOfAnOptimalRouteCalculatesTheRouteAgain) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    CalculatorPtr calc = currentCalculator();
    calc->getRouteSettings().m_optimizationType = 5;
    // Needs the two stops and the optimization type set above. Accept is later expected to
    // calculate again for a route of this type, so the type must be in place first.
    ASSERT_EQ(controller.calculateRoute(false, true, false), 1);
    auto* page = openOption<CPRouteOptionsAdvancedPage>(kCmdRouteOptions, kMenuRouteOptionsPageId, 3212,
                                                        kRouteOptionsAdvancedPageId);
    ASSERT_NE(page, nullptr);
    // A newly made page opens on its first sub-page, and the speed factor is on the second, so it
    // must be brought up before its arrow can be tapped.
    tapToolbar(kPagedNextLeft);
    tapArrow(page->getSpeedFactor(), false);
    // Makes the calculated route invalid by hand. Without this the route would still be valid from
    // the first calculation, and the check after Accept would pass even if nothing had been
    // calculated.
    calc->flagStopsChanged();
    ASSERT_FALSE(controller.isRouteValid());
    tapToolbar(kAcceptLeft);
    EXPECT_TRUE(controller.isRouteValid()) << "the route was calculated with the new factor";
    // One step to the left takes the page's 50 to 45, which the calculator holds as 0.45.
    EXPECT_FLOAT_EQ(calc->getRouteSettings().m_optimalRouteSpeedFactor, 0.45f);
}

TEST_F(OptionPages, TheStopReachDistanceIsTypedAndMustLieBetweenOneAndAThousandMetres) {
    auto* page = openOption<CPRouteStopsOptionsPg>(kCmdNavigationOptions, kMenuNavigationOptionsPage, 3410,
                                                   kRouteStopsOptionsPageId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page->getDistance().getText()), "100");
    // One value under the lower bound and one over the upper. Accept has to answer each with a
    // single message and stay on the page, so that the number can be corrected.
    for (const char16_t* refused : {u"0", u"1500"}) {
        // The field is emptied first, so that the typed digits alone make up the value and do not
        // join those already there.
        page->getDistance().setText(u"");
        typeInto(page->getDistance(), refused);
        // asked collects the messages the program shows. It is cleared right before the tap, so
        // the count below belongs to this Accept.
        asked.clear();
        tapToolbar(kAcceptLeft);
        ASSERT_EQ(asked.size(), 1u) << platform::toUtf8(refused);
        EXPECT_EQ(asked[0], "Podaj liczbę od 1 do 1000");
        EXPECT_EQ(currentPage(), kRouteStopsOptionsPageId);
    }
    const CPControl* defaults = control(u"Defaults", u"Button");
    ASSERT_NE(defaults, nullptr);
    // The refused 1500 is still in the field at this point; Defaults replaces it with 100 without
    // leaving the page.
    tapOn(*defaults);
    EXPECT_EQ(textOf(page->getDistance().getText()), "100");
    page->getDistance().setText(u"");
    typeInto(page->getDistance(), u"250");
    shoot("route_stops_options");
    tapToolbar(kAcceptLeft);
    EXPECT_EQ(currentPage(), kMenuNavigationOptionsPage);
    routing::CPRouteCalculatorAppConfig stored;
    EXPECT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.m_waypointReachDist, 250.0f);
}

/// While it lives, no file of the process grows beyond a few bytes: writes fail as on a card without room.
class FullCard {
public:
    // The limit and the signal handling belong to the whole process, so an object of this class
    // should live just as long as the write it is meant to stop. The old values are kept for the
    // destructor.
    FullCard() {
        ::getrlimit(RLIMIT_FSIZE, &kept_);
        // The soft limit alone is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise that one again afterwards.
        rlimit tight = kept_;
        tight.rlim_cur = 16;
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with an error code that the program can handle. This has to come before the
        // limit is set.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    // Undone in the opposite order: the limit is lifted first and the signal handler restored
    // after it. The other way round, a write in between could still end the process.
    ~FullCard() {
        ::setrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, previous_);
    }
    // Not copyable, because the destructor of a copy would lift the limit while the first object
    // still counts on it.
    FullCard(const FullCard&) = delete;
    FullCard& operator=(const FullCard&) = delete;

private:
    rlimit kept_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_F(OptionPages, SettingsThatCannotBeSavedOnAFullCardAreToldAndTheStoredOnesStay) {
    auto* page = openOption<CPRouteStopsOptionsPg>(kCmdNavigationOptions, kMenuNavigationOptionsPage, 3410,
                                                   kRouteStopsOptionsPageId);
    ASSERT_NE(page, nullptr);
    page->getDistance().setText(u"");
    typeInto(page->getDistance(), u"300");
    asked.clear();
    {
        // The scope holds the tap on Accept and nothing else, so there is room again before the
        // checks run and report.
        FullCard full;
        tapToolbar(kAcceptLeft);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Nie można zapisać ustawień");
    // A failed save differs from a refused number: the page closes as after a successful one, and
    // the message is all the user is told.
    EXPECT_EQ(currentPage(), kMenuNavigationOptionsPage) << "the distance is in force for this run";
    EXPECT_FALSE(fs::exists(device.program() / "user.ini.new")) << "nothing is left beside the settings file";
    EXPECT_EQ(device.read("user.ini").find("WaypointReachDist=300"), std::string::npos)
        << "the file keeps the settings from before";

    // With room again, the same choice is stored and nothing is told.
    page = openOption<CPRouteStopsOptionsPg>(kCmdNavigationOptions, kMenuNavigationOptionsPage, 3410,
                                             kRouteStopsOptionsPageId);
    ASSERT_NE(page, nullptr);
    asked.clear();
    // Nothing is typed this time. The page opens with the 300 that has been in force since the
    // failed save, and Accept writes that value.
    tapToolbar(kAcceptLeft);
    // The streamed message is evaluated when the check fails, and then asked has an entry; front()
    // is not reached while the list is empty.
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_NE(device.read("user.ini").find("WaypointReachDist=300"), std::string::npos);
}

TEST_F(OptionPages, TheGPSStatusShowsTheSatellitesOfAReplayedTrace) {
    const fs::path traces = device.program() / "GPSTraces";
    fs::create_directories(traces);
    {
        std::FILE* file = std::fopen((traces / "drive.txt").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The file is opened in binary mode and each sentence is ended with CR and LF, the line
        // end of NMEA.
        for (const std::string& line : fixEpoch()) std::fprintf(file, "%s\r\n", line.c_str());
        std::fclose(file);
    }
    // The receiver's thread reads on the host's clock: on the test's, its waits would make the program's time fly.
    platform::setClock(nullptr);
    CPGPSManager& gps = CPGPSManager::getInstance();
    // Set before the trace is started, so that no sentence of the file can change the values the
    // test feeds in by hand.
    gps.setReplaySpeed(0);  // the replay waits while the test looks
    view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdGPSOptions, kMenuGPSOptionsPage);
    EXPECT_FALSE(checked(kMenuGPSOptionsPage, kCmdGPSTracePlay));

    // The trace is chosen on the file dialog.
    CPQVPage::setModalHook([this](CPQVPage& shown) {
        // The hook has to be in place before the menu entry is tapped: the file is chosen while
        // that tap is still being handled, and right after it the trace is expected to be playing.
        // An ASSERT in here leaves the lambda and not the test.
        auto* dialog = dynamic_cast<CPFileDialogPg*>(&shown);
        ASSERT_NE(dialog, nullptr);
        // The row is found by the start of its text, so the test does not depend on the order or
        // the number of files listed.
        for (std::int32_t i = 0; i < dialog->files().getCount(); ++i)
            if (textOf(dialog->files().getItemAt(i)->getText()).rfind("drive", 0) == 0) dialog->files().setSelected(i);
        dialog->tapRow();
        tapToolbar(kAcceptLeft);  // Open
    });
    openFromMenu<CPMenuPg>(kMenuGPSOptionsPage, kCmdGPSTracePlay, kMenuGPSOptionsPage);
    // Cleared at once, since the hook expects a file dialog and would report a failure for any
    // other page shown to it.
    CPQVPage::setModalHook({});
    ASSERT_TRUE(CPGPSTracker::getInstance().isReplayingTrace());
    EXPECT_TRUE(checked(kMenuGPSOptionsPage, kCmdGPSTracePlay));

    // One second of the trace reaches the receiver.
    feed(fixEpoch());
    // feed only parses. The flag that the first light reads is therefore set here by hand.
    gps.getInfo().dataReceived = 1;
    auto* status = openFromMenu<CPGPSStatusPg>(kMenuGPSOptionsPage, 3302, kGPSStatusPageId);
    ASSERT_NE(status, nullptr);
    // The count is of the satellites used, 7 from the GGA sentence, and not of the 8 in view from
    // the GSV sentences.
    EXPECT_EQ(textOf(status->getSatelliteCount().getText()), "7");
    // The error in metres grows with the dilution in the GSA sentence. Both readings fit 5 m for
    // each unit: 1.2 gives 6 m, and 1.6 gives 8 m in the vertical check below.
    EXPECT_EQ(textOf(status->getHorizontalError().getText()), "6 m");
    EXPECT_EQ(textOf(status->getVerticalError().getText()), "8 m");
    // A 3D fix: the fix and 3D lights on, the 2D light off; the data light shows the receiver started.
    const std::int32_t lights[] = {1, 3, 1};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(status->getLed(i + 1).getFrame(), lights[i]) << "light " << i + 1;
    // The reader's thread is running, so the exact frame of this light is left open; any frame
    // below the one for off will do.
    EXPECT_LT(status->getLed(0).getFrame(), CPGPSStatusPg::kLedOff);
    shoot("gps_status_replay");
    // The heartbeat keeps the page up to date while it is shown.
    feed({sentence("GPGGA,120001,5207.920,N,01912.120,E,1,05,1.2,120.0,M,0.0,M,,")});
    // New sentences change the receiver's data but not the page. The timer, called here directly,
    // makes the visible page read them, and the count goes from 7 to 5.
    CPGPSTracker::getInstance().onTimer();
    EXPECT_EQ(textOf(status->getSatelliteCount().getText()), "5");
    // No cold restart of a trace.
    asked.clear();
    tapOn(status->getSatelliteCount());
    EXPECT_TRUE(asked.empty());

    tapToolbar(8);  // Back to the GPS menu
    // The same entry stops a trace that is playing. No file dialog may come up this time, as the
    // hook that would answer it is gone.
    openFromMenu<CPMenuPg>(kMenuGPSOptionsPage, kCmdGPSTracePlay, kMenuGPSOptionsPage);
    EXPECT_FALSE(CPGPSTracker::getInstance().isReplayingTrace());
    EXPECT_FALSE(checked(kMenuGPSOptionsPage, kCmdGPSTracePlay));
    // The manager is a single instance that outlives this test, so the replay speed is put back
    // for the tests that follow.
    gps.setReplaySpeed(1);
}

TEST_F(OptionPages, RecordingTheReceiverIsSwitchedOnTheGPSMenuAndKept) {
    view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdGPSOptions, kMenuGPSOptionsPage);
    CPGPSManager& gps = CPGPSManager::getInstance();
    ASSERT_FALSE(gps.isRecording());
    openFromMenu<CPMenuPg>(kMenuGPSOptionsPage, kCmdGPSTraceRecord, kMenuGPSOptionsPage);
    EXPECT_TRUE(gps.isRecording());
    CPGPSSettings stored;
    // The switch is saved as soon as it is tapped. The settings are loaded into a separate object
    // after each tap, so the 1 and the later 0 come from storage and not from the manager.
    ASSERT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.recGPSTrace, 1);
    shoot("menu_gps_recording");
    clock.advance(1000);
    openFromMenu<CPMenuPg>(kMenuGPSOptionsPage, kCmdGPSTraceRecord, kMenuGPSOptionsPage);
    EXPECT_FALSE(gps.isRecording());
    ASSERT_EQ(stored.load(), base::S_OK);
    EXPECT_EQ(stored.recGPSTrace, 0);
}

class GPSSetup : public OptionPages {
protected:
    // Both values are chosen to fall outside what the page offers: a port above the nine
    // low-numbered ones, which gets an entry of its own, and a bit rate that is not in the list,
    // for which the page falls back to 4800.
    std::string userSettings() const override { return "[Wendar\\GPS]\nCOM_Port=COM12:\nCOM_BaudRate=9999\n"; }
};

TEST_F(GPSSetup, ListsEachPortOnceAndSavesTheChosenPortAndBitRate) {
    auto* page = openOption<CPGPSPg>(kCmdGPSOptions, kMenuGPSOptionsPage, 3305, kGPSSetupPageId);
    ASSERT_NE(page, nullptr);
    // Ports that drivers declare, as the listing names them: one of the numbered ports and one more.
    page->addPort(u"COM4:", u"GPS Bluetooth");
    page->addPort(u"COM14:", u"*");
    // The same port again, now without a name: it must neither add a second entry nor wipe out the
    // name given first.
    page->addPort(u"COM4:", u"");
    std::vector<std::string> ports;
    for (std::int32_t i = 0; i < page->getPorts().getCount(); ++i)
        ports.push_back(textOf(page->getPorts().getItemText(i)));
    // Nine low-numbered ports at 0 to 8, with COM4 at index 3, then the configured COM12 at 9 and
    // the added COM14 at 10 make eleven. Adding COM4 twice has not changed the count.
    ASSERT_EQ(ports.size(), 11u);
    EXPECT_EQ(ports[3], "COM4: GPS Bluetooth") << "a detected port that is listed takes its driver's name";
    EXPECT_EQ(ports[9], "COM12: ");
    EXPECT_EQ(ports[10], "COM14: *");
    EXPECT_EQ(textOf(page->getPorts().getText()), "COM12: ") << "the configured port";
    EXPECT_EQ(textOf(page->getBitRates().getText()), "4800") << "a bit rate that is not offered";
    // The list stands at index 9 and COM4 is at 3, so six steps to the left are enough. The bound
    // of ten ends the loop if the entry never comes up, and the ASSERT after it reports that.
    for (int i = 0; i < 10 && textOf(page->getPorts().getText()) != "COM4: GPS Bluetooth"; ++i)
        tapArrow(page->getPorts(), false);
    ASSERT_EQ(textOf(page->getPorts().getText()), "COM4: GPS Bluetooth");
    ASSERT_TRUE(chooseByTapping(page->getBitRates(), u"9600"));
    shoot("gps_setup");
    asked.clear();
    tapToolbar(kAcceptLeft);
    // The port cannot be opened: the program asks whether to go on without GPS, and it goes on.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "Nie znaleziono odbiornika GPS. Czy pracować bez GPS?");
    CPGPSSettings stored;
    ASSERT_EQ(stored.load(), base::S_OK);
    // What is saved is the bare port name, without the driver's name shown beside it in the list.
    // It is saved even though the port could not be opened.
    EXPECT_EQ(std::u16string(stored.port.getPortName()), u"COM4:");
    EXPECT_EQ(stored.port.getBaudRate(), 9600);
}

class VoiceOptions : public OptionPages {
protected:
    void SetUp() override {
#ifndef WENDAR_BUILT_VOICES
        GTEST_SKIP() << "the build spoke no voice prompts (espeak-ng missing)";
#else
        if (!fs::exists(fs::path(WENDAR_BUILT_VOICES) / "SoundConfig.xml"))
            GTEST_SKIP() << "the build spoke no voice prompts";
        // The voices are copied before the base set-up runs, so that they are on the card for
        // whatever that set-up starts. A skip above returns earlier and leaves the base class
        // without its set-up.
        fs::copy(WENDAR_BUILT_VOICES, device.program() / "Sounds", fs::copy_options::recursive);
        OptionPages::SetUp();
#endif
    }
    void TearDown() override {
        // Keeps the pair complete: a skipped test never ran the base set-up, so there is nothing
        // for the base tear-down to undo.
        if (!IsSkipped()) OptionPages::TearDown();
    }
};

TEST_F(VoiceOptions, TheVoiceSwitchesActOnTheGuidanceAndOnlyInstalledVoicesCanBeChosen) {
    // The build speaks one voice, the female one.
    view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    auto* menu = openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdNavigationOptions, kMenuNavigationOptionsPage);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(checked(kMenuNavigationOptionsPage, kCmdVoiceFemale));
    EXPECT_TRUE(menu->findMenuButton(kCmdVoiceFemale)->isEnabled());
    EXPECT_FALSE(menu->findMenuButton(kCmdVoiceMale)->isEnabled()) << "no male voice is installed";
    EXPECT_TRUE(checked(kMenuNavigationOptionsPage, kCmdVoiceOn));
    shoot("menu_navigation_options_voices");

    // The reference is to the guidance object the program itself uses. The checks below read its
    // state after each tap, so the switches are shown to act on it and not just on the menu's
    // check marks.
    CPVoiceGuidance& voice = CPNavigationController::getInstance().getVoiceGuidance();
    openFromMenu<CPMenuPg>(kMenuNavigationOptionsPage, kCmdVoiceOn, kMenuNavigationOptionsPage);
    EXPECT_EQ(voice.getVoiceOn(), 0);
    EXPECT_FALSE(menu->findMenuButton(kCmdVoiceFemale)->isEnabled()) << "no voice to choose while it is off";
    EXPECT_NE(device.read("user.ini").find("ON=0"), std::string::npos);
    // Time passes before the same entry is tapped again, so that the two taps count as separate
    // switches, off and then on.
    clock.advance(1000);
    openFromMenu<CPMenuPg>(kMenuNavigationOptionsPage, kCmdVoiceOn, kMenuNavigationOptionsPage);
    EXPECT_EQ(voice.getVoiceOn(), 1);
    clock.advance(1000);
    openFromMenu<CPMenuPg>(kMenuNavigationOptionsPage, kCmdOutOfRouteVoice, kMenuNavigationOptionsPage);
    EXPECT_EQ(voice.getOutOfRoute(), 1);

    // A step of the first run: Accept leads on to the sound volume, itself a step.
    view()->showPage(kMenuNavigationOptionsPage, 1, nullptr, 0);
    pump();
    tapToolbar(kAcceptLeft);
    ASSERT_EQ(currentPage(), kSoundVolumePageId);
    // The second argument of showPage becomes the state of the page's entry. The 1 given to the
    // navigation options is handed on to the volume page, which is how it knows that it is a step
    // as well.
    EXPECT_EQ(view()->getCurrentEntry()->state, 1);
    view()->back(0);
    pump();

    // The user's own sounds, asked for without any: the folder to copy them to is named and the voice stays.
    asked.clear();
    menu->executeCommand(kCmdVoiceUser);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Sounds\\user"), std::string::npos) << asked[0];
    // The refused choice leaves the sound set at 1, the one in use with the female voice, and the
    // check mark stays with it.
    EXPECT_EQ(voice.getState().soundSet, 1);
    EXPECT_TRUE(checked(kMenuNavigationOptionsPage, kCmdVoiceFemale));
    EXPECT_FALSE(checked(kMenuNavigationOptionsPage, kCmdVoiceUser));
}

TEST_F(OptionPages, TouringAnnouncementsCanBeSwitchedOnlyWhenTheirTextsAreInstalled) {
    view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    auto* menu = openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdPOIOptions, kMenuPOIOptionsPage);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->findMenuButton(kCmdTouringAnnouncements)->isEnabled()) << "no multimedia texts";

    data::CPObjectCache* objects = nullptr;
    ASSERT_TRUE(base::succeeded(data::getObjectCache(&objects)) && objects && objects->getDataRoot());
    fs::path texts;
    // The program's path uses backslashes and its own root; toHost turns it into a path the test
    // can create folders in, with 0 for success.
    ASSERT_EQ(platform::paths().toHost(std::u16string(objects->getDataRoot()) + u"\\MM\\polski\\", texts), 0u);
    fs::create_directories(texts);
    // An empty file is enough: the entry becomes available because the file is there, not because
    // of anything in it.
    std::FILE* marker = std::fopen((texts / ".mva").c_str(), "wb");
    ASSERT_NE(marker, nullptr);
    std::fclose(marker);
    // The menu is left and opened afresh before its button is looked at again, since the texts
    // were added while it was already on screen.
    view()->home(0);
    view()->showPage(kMenuOptionsPageId, 0, nullptr, 0);
    pump();
    openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdPOIOptions, kMenuPOIOptionsPage);
    ASSERT_TRUE(menu->findMenuButton(kCmdTouringAnnouncements)->isEnabled());
    // The sample town's catalogue has no touring announcements; a map with them offers the category.
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    // Remembers whether the category was there before. The same flag decides at the end whether an
    // entry is taken out again, so one that the map brought along is left alone.
    const bool offered = searcher.getAvailableCategory(kTouringCategory) != nullptr;
    if (!offered) {
        CPPOISearcherCategoryInfo touring;
        touring.featureCodes = {kTouringCategory};
        touring.name = u"PRO_TOURING_ANNOUNCEMENTS";
        touring.hasData = 1;
        // Added at the end of the searcher's own list and removed by pop_back at the end of the
        // test. Between the two, nothing may add another category, and no ASSERT may stand in the
        // test body, as leaving early would keep the entry for later tests.
        searcher.getAvailableCategories().push_back(touring);
    }
    openFromMenu<CPMenuPg>(kMenuPOIOptionsPage, kCmdTouringAnnouncements, kMenuPOIOptionsPage);
    EXPECT_TRUE(isTouringChosen());
    EXPECT_TRUE(checked(kMenuPOIOptionsPage, kCmdTouringAnnouncements));
    // Shown again, the menu's check follows the searcher.
    view()->back(0);
    pump();
    openFromMenu<CPMenuPg>(kMenuOptionsPageId, kCmdPOIOptions, kMenuPOIOptionsPage);
    EXPECT_TRUE(checked(kMenuPOIOptionsPage, kCmdTouringAnnouncements));
    clock.advance(1000);
    openFromMenu<CPMenuPg>(kMenuPOIOptionsPage, kCmdTouringAnnouncements, kMenuPOIOptionsPage);
    EXPECT_FALSE(isTouringChosen());
    // The searcher lives as long as the test program: it forgets what this test offered.
    if (!offered) searcher.getAvailableCategories().pop_back();
}

TEST_F(OptionPages, AStopDoubleTappedOnTheItineraryGivesTheDescriptionPageItsTexts) {
    addPointByCoordinates(u"52.132", u"19.202");
    CalculatorPtr calc = currentCalculator();
    ASSERT_EQ(calc->getStopCount(), 1);
    routing::CPStop& stop = *calc->getStop(0);
    stop.setName(u"Rynek");
    // Longer than the title can take: the check below expects 256 of these 300 characters.
    stop.setDescription(std::u16string(300, u'x').c_str());
    stop.setShortName(u"Stary rynek miasta z ratuszem.");
    tap(*control(u"RoutePlan", u"Button"));
    auto* itinerary = dynamic_cast<CPItineraryPg*>(view()->getPage(kItineraryPgId));
    ASSERT_NE(itinerary, nullptr);
    const platform::Rect r = itinerary->getList().rowRect(0);
    tapAt(*itinerary, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // Two taps on the same spot with 100 between them are taken as a double tap, where 1000 would
    // make them two single ones.
    clock.advance(100);
    tapAt(*itinerary, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_EQ(currentPage(), kMapPageId);
    // The map is on screen now. The description page has been filled without being shown, so it is
    // fetched by its id.
    auto* description = dynamic_cast<CPDescriptionPg*>(view()->getPage(kDescriptionPageId));
    ASSERT_NE(description, nullptr);
    // The title joins the stop's name and its description with a full stop and a space, and cuts
    // the description at 256 characters. The short name goes into the text below the title.
    EXPECT_EQ(textOf(description->getTitle().getText()), "Rynek. " + std::string(256, 'x'));
    EXPECT_EQ(textOf(description->getDescription().getText()), "Stary rynek miasta z ratuszem.");

    // Shown, the page scrolls a long text a page at a time.
    std::u16string text;
    // Forty lines are more than the page can show at once; with a shorter text, Next would have
    // nowhere to scroll.
    for (int line = 1; line <= 40; ++line) text += u"Wiersz " + platform::fromUtf8(std::to_string(line)) + u"\n";
    description->setContents(u"Ratusz", base::CPString(text.c_str()));
    view()->showPage(kDescriptionPageId, 0, nullptr, 0);
    pump();
    EXPECT_EQ(textOf(description->getTitle().getText()), "Ratusz");
    shoot("description");
    EXPECT_EQ(description->getDescription().getFirstLine(), 0);
    tapToolbar(800 - 104);  // Next
    EXPECT_GT(description->getDescription().getFirstLine(), 0);
    tapToolbar(8);  // Previous
    EXPECT_EQ(description->getDescription().getFirstLine(), 0);
}

TEST_F(OptionPages, CuriositiesArePlayedOnAcceptAndAPointThatIsGoneStaysListed) {
    auto* page = dynamic_cast<CPCuriositiesPg*>(view()->getPage(kCuriositiesPageId));
    ASSERT_NE(page, nullptr);
    SPCuriosity castle, mill;
    castle.name = u"Zamek";
    castle.soundName = u"zamek";
    // Ids that stand for points the map no longer has. The double tap at the end of the test
    // relies on that.
    castle.objectId = 0x7FFFFFF0u;
    castle.x = 3000;
    mill.name = u"Młyn";
    mill.soundName = u"mlyn";
    mill.objectId = 0x7FFFFFF1u;
    mill.x = 1000;
    // The position the distances are measured from. The mill at 1000 is nearer than the castle at
    // 3000 and still comes second: the list keeps the order in which the curiosities were given.
    const base::SPDPoint gps(0.0, 0.0);
    page->setCuriosities({castle, mill}, &gps);
    CPNavigationController::getInstance();
    view()->showPage(kCuriositiesPageId, 0, nullptr, 0);
    pump();
    ASSERT_EQ(page->getList().getCount(), 2);
    shoot("curiosities");
    EXPECT_NE(textOf(page->getList().getItemAt(1)->getText()).find("Młyn ("), std::string::npos);

    // Accept with no row chosen has to do nothing and leave the page open, because the taps that
    // follow are made on the same list.
    tapToolbar(kAcceptLeft);
    EXPECT_EQ(page->getSelectedItem(), nullptr) << "nothing chosen, nothing played";
    const platform::Rect r = page->getList().rowRect(1);
    tapAt(*page, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_NE(page->getSelectedItem(), nullptr);
    tapToolbar(kAcceptLeft);
    // The mark is set on the chosen item although the map has no object with its id, and the other
    // row stays unmarked.
    EXPECT_TRUE(page->getSelectedItem()->played);
    EXPECT_FALSE(dynamic_cast<CPCuriosityItem*>(page->getList().getItemAt(0))->played);

    // A double tap on a point the map no longer has leaves the list on screen.
    clock.advance(100);
    tapAt(*page, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(currentPage(), kCuriositiesPageId);
}

}  // namespace
