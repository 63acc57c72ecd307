// A drive as a user makes it, on the sample town built by the project's tools: two points typed as coordinates
// on the on-screen keyboard become the route, the navigation menu's demonstration button calculates it on the
// route calculation page and replays the demonstration trace, the map page navigates along it, the dashboard
// counts down, the voice is heard in the wave file of a machine without a sound card, going straight on at a turn
// is recalculated and the arrival is announced. Pictures of the pages are kept in the build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app_flow.h"
#include "beside_route.h"
#include "config/translation.h"
#include "device/app/announcement_events.h"
#include "device/app/gps_tracker.h"
#include "device/app/menu_search_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/navigation_menus.h"
#include "device/app/pages/calc_route_page.h"
#include "device/app/pages/map_dashboard.h"
#include "device/app/pages/map_page.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "device/engine3d/map_window.h"
#include "device/search/coords_page.h"
#include "device/search/poi_environment.h"
#include "device/search/poi_searcher.h"
#include "device/services/gps_manager.h"
#include "device/services/nmea_sentence.h"
#include "device/services/sound_config.h"
#include "device/services/sound_player.h"
#include "guidance_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "routing/directions/refined_direction.h"
#include "support/nmea_trace.h"

namespace {

namespace fs = std::filesystem;
using namespace device;

/// Keeps every record the dashboard is given.
struct Dashboard : CPNavigationInfoSubscriber {
    void navigationInfoChanged(const SPNavigationInfo& info) override { records.push_back(info); }
    std::vector<SPNavigationInfo> records;
};

/// The texts the route calculation page shows while a calculation reports its progress, and a picture of it.
struct StageWatch : routing::CPProgressRouteCalculatorSubscriber {
    explicit StageWatch(std::function<void()> shoot) : shoot(std::move(shoot)) {}
    void onCalculationState(const routing::SPRouteCalcProgress&) override { note(); }
    void onProgress(const routing::SPRouteCalcProgress& progress) override {
        note();
        if (progress.stage == routing::kStageDirections && !shot) {
            shot = true;
            shoot();
        }
    }
    // Told before the page, so each call sees the text of the report before it.
    void note() {
        auto* page = dynamic_cast<CPCalcRoutePg*>(CQVView::s_pView->getPage(kCalcRoutePageId));
        if (!page) return;
        const std::string text = platform::toUtf8(page->getStageText().getTextPtr());
        if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
    }
    std::function<void()> shoot;
    bool shot = false;
    std::vector<std::string> texts;
};

class DriveFlow : public apptest::SampleTownFlow {
protected:
    // A machine without a sound card: the voice goes into a wave file.
    std::string userSettings() const override { return "[Wendar\\Voice]\nWaveOutputFile=\\Wendar\\said.wav\n"; }

    void SetUp() override {
#ifndef WENDAR_BUILT_VOICES
        GTEST_SKIP() << "the build spoke no voice prompts (espeak-ng missing)";
#else
        if (!fs::exists(fs::path(WENDAR_BUILT_VOICES) / "SoundConfig.xml"))
            GTEST_SKIP() << "the build spoke no voice prompts";
        fs::copy(WENDAR_BUILT_VOICES, device.program() / "Sounds", fs::copy_options::recursive);
        apptest::SampleTownFlow::SetUp();
#endif
    }
    void TearDown() override {
        if (IsSkipped()) return;
        platform::setClock(nullptr);
        apptest::SampleTownFlow::TearDown();
    }

    /// One second of the drive: the receiver reads the epoch, the heartbeat hands the fix on, and the phrase it
    /// brings is heard to its end. Answers the phrase's sounds.
    std::vector<int> second(const std::vector<std::string>& epoch) {
        CPSerialReceiver& receiver = CPGPSManager::getInstance().getReceiver();
        for (const std::string& line : epoch) {
            SPNMEASentence sentence(line.c_str(), line.size());
            if (sentence.checkChecksum()) receiver.parseSentence(sentence);
        }
        clock.advance(1000);
        CPGPSTracker::getInstance().updatePosition(true);
        CPSoundPlayer& player = CPNavigationController::getInstance().getVoiceGuidance().getPlayer();
        std::vector<int> said = guidancetest::soundsOf(player);
        while (player.isPlaying()) std::this_thread::yield();
        EXPECT_EQ(player.clear(), base::S_OK);
        return said;
    }

    /// The demonstration button of the navigation menu, opened as the map's menu button opens it (the itinerary
    /// page, whose Route button leads to the route menu, is not built).
    const CPControl* demonstrationButton() {
        view()->showPage(kMenuNavigationPageId, 0, nullptr, 0);
        pump();
        auto* menu = dynamic_cast<CPMenuPg*>(view()->getPage(kMenuNavigationPageId));
        for (const auto& b : menu->getMenuButtons())
            if (b->getId() == CPMenuNavigationPg::kDemoDrive && b->isVisible()) return b.get();
        return nullptr;
    }
    /// The epochs of the demonstration's trace, which the test reads itself from now on, second by second on its
    /// own clock, instead of the receiver's thread.
    std::vector<std::vector<std::string>> takeOverTheDemonstration() {
        platform::setClock(&clock);
        fs::path trace;
        EXPECT_EQ(platform::paths().toHost(CPGPSManager::getInstance().getTraceFolder() + kDemoTraceName, trace), 0u);
        CPGPSManager::getInstance().getReceiver().stop(5000);
        return testsupport::nmeaEpochs(trace);
    }

    platform::ManualClock clock;
};

/// A tap on the map page's map window at a point of its own, through the screen.
void tapMap(platform::ScreenHost& host, const platform::Window& window, platform::Point at) {
    const platform::Point screen = window.clientToScreen(at);
    host.injectMouse(platform::ScreenHost::MouseAction::Down, platform::ScreenHost::Button::Left, screen);
    host.injectMouse(platform::ScreenHost::MouseAction::Up, platform::ScreenHost::Button::Left, screen);
}

TEST_F(DriveFlow, ThePositionButtonEndsTheDemonstrationAndTurnsNavigationIntoThePositionView) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    const CPControl* demo = demonstrationButton();
    ASSERT_NE(demo, nullptr);
    tap(*demo);
    ASSERT_TRUE(controller.isDemoDriveRunning());
    auto* map = CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd());
    const auto pressPosition = [&](const std::string& shot) {
        const platform::Window& window = *map->getMapWnd();
        tapMap(*host, window, {20, window.clientRect().height() - 20});
        pump();
        ASSERT_TRUE(map->overlayButtonsShown());
        if (!shot.empty()) shoot(shot);
        const CPVASButton* position = map->overlayButton(CPVASButton::kLocalization);
        ASSERT_NE(position, nullptr);
        tapMap(*host, *position, {36, 36});
        pump();
    };

    // In the position view the button only ends the drive: the route stays for later.
    view()->showPage(0, CPMapPg::kPosition, nullptr, 0);
    pump();
    CPGPSTracker::getInstance().onTimer();  // the heartbeat while the replay drives
    pressPosition("");
    EXPECT_FALSE(controller.isDemoDriveRunning());
    EXPECT_TRUE(controller.isRouteValid());
    EXPECT_EQ(map->getState(), CPMapPg::kPosition);
    // The replay has stopped and reports no more; the next heartbeat tells the dashboard that the receiver is
    // closed, and neither the speed nor the signal of the drive stays on it.
    CPGPSTracker::getInstance().onTimer();
    CPMapDashboard& dashboard = *map->getDashboard();
    const auto textOf = [](const CPStatic& control) { return platform::toUtf8(control.getText().getTextPtr()); };
    EXPECT_EQ(textOf(dashboard.street()), platform::toUtf8(kernel::translate(u"APP_GPS_RECEIVER_CLOSED")));
    EXPECT_EQ(textOf(*dashboard.field(CPMapDashboard::kVelocity)), "0km/h");
    EXPECT_EQ(dashboard.signal().getFrame(), 1) << "the lowest signal level";
    EXPECT_FALSE(CPNavigationInfoProvider::getInstance().getDisplayInfo().fixValid);

    // Navigating the demonstration, the button takes the route down, silences the voice and shows the position.
    view()->back(0);
    pump();
    tap(*demonstrationButton());
    ASSERT_TRUE(controller.isDemoDriveRunning());
    const auto epochs = takeOverTheDemonstration();
    ASSERT_GT(epochs.size(), 10u);
    second(epochs[0]);
    constexpr std::int32_t kCmdNavigate = 2005;
    map->onCommand(kCmdNavigate);
    pump();
    ASSERT_EQ(map->getState(), CPMapPg::kNavigation);
    for (std::size_t i = 1; i < 5; ++i) second(epochs[i]);
    ASSERT_GE(controller.getVoiceGuidance().getState().currentIndex, 0) << "the guidance follows the route";
    CPSoundPlayer& player = controller.getVoiceGuidance().getPlayer();
    ASSERT_EQ(controller.getVoiceGuidance().playSound(kSoundFixFound, nullptr, 0), base::S_OK);
    pressPosition("drive_position_button");
    EXPECT_FALSE(controller.isDemoDriveRunning());
    EXPECT_FALSE(controller.isRouteValid());
    EXPECT_EQ(controller.getStopCount(), 0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(controller.getVoiceGuidance().getState().currentIndex, -1) << "announcements start afresh";
    EXPECT_EQ(map->getState(), CPMapPg::kPosition);
    EXPECT_EQ(view()->getCurrentEntry()->page, map);
    EXPECT_EQ(view()->getCurrentEntry()->state, CPMapPg::kPosition);
    EXPECT_FALSE(CPNavigationController::getInstance().isNavigating()) << "the position view is not navigation";
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 48, 600, 480})) << "the position panel's layout";
    shoot("drive_position_after");
}

TEST_F(DriveFlow, TheStartPagesMapEndsTheDemonstrationAndClearsTheRoute) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    const CPControl* demo = demonstrationButton();
    ASSERT_NE(demo, nullptr);
    tap(*demo);
    ASSERT_TRUE(controller.isDemoDriveRunning());
    view()->home(0);
    pump();
    const CPControl* mapButton = control(u"Localization", u"Button");
    ASSERT_NE(mapButton, nullptr);
    tap(*mapButton);
    pump();
    EXPECT_FALSE(controller.isDemoDriveRunning());
    EXPECT_EQ(controller.getStopCount(), 0);
    ASSERT_NE(CPMapPg::fromView(), nullptr);
    EXPECT_EQ(currentPage(), 0);
    EXPECT_EQ(CPMapPg::fromView()->getState(), CPMapPg::kPosition);
}

TEST_F(DriveFlow, ANewDemonstrationDrivesTheRouteAsItStandsForwardsAtTheNormalSpeed) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    CPGPSManager& gps = CPGPSManager::getInstance();
    tap(*demonstrationButton());
    ASSERT_TRUE(controller.isDemoDriveRunning());
    auto* map = CPMapPg::fromView();
    ASSERT_TRUE(map && map->getDashboard());
    CPSpinButton& selector = map->getDashboard()->replaySpeed();
    view()->showPage(0, CPMapPg::kNavigation, nullptr, 0);
    pump();
    EXPECT_TRUE(selector.isVisible()) << "a replay offers its speeds";
    EXPECT_EQ(selector.getValue(), CPMapDashboard::kNormalReplaySpeed);

    // The drive is run backwards, then ended from the menu; the route stays calculated.
    gps.setReplaySpeed(CPMapDashboard::replaySpeedOf(5));
    ASSERT_EQ(gps.getReplaySpeed(), -2);
    tap(*demonstrationButton());
    ASSERT_FALSE(controller.isDemoDriveRunning());
    ASSERT_TRUE(controller.isRouteValid());

    // The same button drives that route at once, on the route's overview as after a calculation, and forwards at
    // the normal speed, which the selector then shows.
    tap(*demonstrationButton());
    ASSERT_TRUE(controller.isDemoDriveRunning());
    EXPECT_EQ(currentPage(), 0);
    EXPECT_EQ(map->getState(), CPMapPg::kRouteOverview);
    EXPECT_EQ(gps.getReplaySpeed(), 1);
    view()->showPage(0, CPMapPg::kNavigation, nullptr, 0);
    pump();
    EXPECT_EQ(selector.getValue(), CPMapDashboard::kNormalReplaySpeed);
}

TEST_F(DriveFlow, TheRouteOverviewStaysOnTheWholeRouteWhileTheDemonstrationDrivesAndNavigationFollowsTheCar) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    tap(*demonstrationButton());
    ASSERT_TRUE(CPNavigationController::getInstance().isDemoDriveRunning());
    auto* map = CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd());
    ASSERT_EQ(map->getState(), CPMapPg::kRouteOverview);
    const auto epochs = takeOverTheDemonstration();
    ASSERT_GT(epochs.size(), 20u);
    clock.advance(20000);  // long after anybody touched the map
    // The point the view looks at, as the window saves its view.
    const auto centre = [&] {
        SPMapViewState saved;
        base::ignoreResult(map->getMapWnd()->viewState(saved, true), "setup: the checks that follow see what it did");
        float x = 0.0f, y = 0.0f;
        std::memcpy(&x, saved.bytes.data() + 132, sizeof x);
        std::memcpy(&y, saved.bytes.data() + 136, sizeof y);
        return base::SPDPoint(x, y);
    };
    const base::SPDPoint overview = centre();
    for (std::size_t i = 0; i < 10; ++i) second(epochs[i]);
    EXPECT_EQ(map->getState(), CPMapPg::kRouteOverview);
    EXPECT_NEAR(centre().x, overview.x, 1.0) << "the car moves over the overview, the overview stays";
    EXPECT_NEAR(centre().y, overview.y, 1.0);

    constexpr std::int32_t kCmdNavigate = 2005;
    map->onCommand(kCmdNavigate);
    pump();
    ASSERT_EQ(map->getState(), CPMapPg::kNavigation);
    for (std::size_t i = 10; i < 20; ++i) second(epochs[i]);
    const base::SPDPoint driving = centre();
    EXPECT_GT(std::hypot(driving.x - overview.x, driving.y - overview.y), 10.0) << "navigation follows the car";
}

TEST_F(DriveFlow, ANewDestinationAfterThePositionViewShowsNothingOfTheRouteThatWasTakenDown) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    CalculatorPtr calc = currentCalculator();
    ASSERT_TRUE(calc);
    const base::SPDPoint start = calc->getStop(0)->getPosition();
    tap(*demonstrationButton());
    ASSERT_TRUE(controller.isDemoDriveRunning());
    auto* map = CPMapPg::fromView();
    ASSERT_NE(map, nullptr);
    const auto epochs = takeOverTheDemonstration();
    ASSERT_GT(epochs.size(), 20u);
    second(epochs[0]);
    constexpr std::int32_t kCmdNavigate = 2005;
    map->onCommand(kCmdNavigate);
    pump();
    for (std::size_t i = 1; i < 10; ++i) second(epochs[i]);
    const CPNavigationInfoProvider& provider = CPNavigationInfoProvider::getInstance();
    ASSERT_GE(provider.getDisplayInfo().nextManoeuvreIndex, 0) << "the dashboard shows the next manoeuvre";

    // The route is taken down as the position button and the end of navigation take it down, and the drive goes on
    // off the map page.
    map->stopNavigation();
    controller.clearRoute();
    view()->showPage(kMenuNavigationPageId, 0, nullptr, 0);
    pump();
    for (std::size_t i = 10; i < 15; ++i) second(epochs[i]);

    // A new destination: its calculation starts the dashboard afresh, before the map page shows it.
    const SPStopPoint back{static_cast<float>(start.x), static_cast<float>(start.y), 0};
    ASSERT_TRUE(controller.appendDestination(ObjectPtr(), &back));
    controller.startNavigation(view());
    pump();
    ASSERT_TRUE(controller.isRouteValid()) << (asked.empty() ? "" : asked.back());
    EXPECT_EQ(map->getState(), CPMapPg::kNavigation);
    EXPECT_EQ(provider.getDisplayInfo().nextManoeuvreIndex, -1) << "no manoeuvre of the old route";
    EXPECT_EQ(provider.getDisplayInfo().directionList, nullptr);
    second(epochs[15]);
    EXPECT_GE(provider.getDisplayInfo().nextManoeuvreIndex, 0) << "the new route's manoeuvres follow";
}

TEST_F(DriveFlow, ARolledUpPanelKeepsItsTopLineAndTheSpeedSelectorClearOfTheMapWhileTheDemonstrationRuns) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    tap(*demonstrationButton());
    ASSERT_TRUE(CPNavigationController::getInstance().isDemoDriveRunning());
    view()->showPage(0, CPMapPg::kNavigation, nullptr, 0);
    pump();
    auto* map = CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd() && map->getDashboard());
    CPMapDashboard& dashboard = *map->getDashboard();
    ASSERT_TRUE(dashboard.replaySpeed().isVisible());
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 48, 600, 480})) << "the navigation panel's layout";
    tap(dashboard.custom());
    pump();
    ASSERT_FALSE(dashboard.isExpanded(CPMapDashboard::kNavigationState));
    // The map spreads below the top line and above the speed selector, and both stay to be tapped.
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 48, 800, 442}));
    EXPECT_TRUE(dashboard.street().isVisible());
    EXPECT_TRUE(dashboard.replaySpeed().isVisible());
    shoot("drive_rolled_up_replay");
    tap(dashboard.custom());
    pump();
    EXPECT_TRUE(dashboard.isExpanded(CPMapDashboard::kNavigationState));
    EXPECT_EQ(map->getMapWnd()->windowRect(), (platform::Rect{0, 48, 600, 480}));
}

/// The route overview of a route between two typed points, with the demonstration driving on it: the map ends
/// where the toolbar begins, and the whole route lies in the part of it that no button over the map covers.
class RouteOverviewFit : public DriveFlow {
protected:
    void expectWholeRouteUncovered(const char16_t* fromLat, const char16_t* fromLon, const char16_t* toLat,
                                   const char16_t* toLon, const std::string& picture);
};

TEST_F(RouteOverviewFit, AnEastWestRoute) {
    expectWholeRouteUncovered(u"52.132", u"19.202", u"52.132", u"19.222", "route_overview_east_west");
}

// Its ends come near the buttons at the bottom of the map.
TEST_F(RouteOverviewFit, ASouthNorthRoute) {
    expectWholeRouteUncovered(u"52.126", u"19.212", u"52.140", u"19.212", "route_overview_south_north");
}

void RouteOverviewFit::expectWholeRouteUncovered(const char16_t* fromLat, const char16_t* fromLon,
                                                 const char16_t* toLat, const char16_t* toLon,
                                                 const std::string& picture) {
    addPointByCoordinates(fromLat, fromLon);
    addPointByCoordinates(toLat, toLon);
    tap(*demonstrationButton());
    ASSERT_TRUE(CPNavigationController::getInstance().isDemoDriveRunning());
    auto* map = CPMapPg::fromView();
    ASSERT_TRUE(map && map->getMapWnd());
    ASSERT_EQ(map->getState(), CPMapPg::kRouteOverview);
    CPGPWnd_3DImpl& window = *map->getMapWnd();
    shoot(picture);  // a frame is drawn: the view stands where the overview put it

    // The map ends where the toolbar begins, and the fit keeps off every button drawn over the map.
    const CPToolbar* toolbar = map->findToolbar();
    ASSERT_TRUE(toolbar && toolbar->isVisible());
    EXPECT_LE(window.windowRect().bottom, toolbar->getRect().top);
    const platform::Rect area = map->uncoveredMapArea();
    const std::vector<platform::Rect> buttons = window.buttonBoxes();
    ASSERT_GE(buttons.size(), 4u) << "zoom and rotate buttons over the browsing map";
    for (const platform::Rect& b : buttons)
        EXPECT_TRUE(b.right <= area.left || b.left >= area.right || b.bottom <= area.top || b.top >= area.bottom)
            << "button " << b.left << "," << b.top << " " << b.right << "," << b.bottom;

    // Every point of the route's line, its start and its end among them, lies inside that area, and the route
    // fills it along one side but for the margin.
    CalculatorPtr calc = currentCalculator();
    ASSERT_TRUE(calc && calc->getRouteLine());
    const geometry::CPPolylineGeometry& line = *calc->getRouteLine();
    ASSERT_GE(line.getPointCount(), 2u);
    // Where the flat, north-up view puts a map point: the point it looks at (as the window saves its view) in the
    // window's middle, and the map units of one pixel from the scale, which makes an extent fill the shorter side.
    SPMapViewState saved;
    base::ignoreResult(window.viewState(saved, true), "setup: the checks that follow see what it did");
    float cx = 0.0f, cy = 0.0f;
    std::memcpy(&cx, saved.bytes.data() + 132, sizeof cx);
    std::memcpy(&cy, saved.bytes.data() + 136, sizeof cy);
    const platform::Rect client = window.clientRect();
    // An extent of the route's own size: one far larger would be held at the view's last scale step.
    constexpr double kProbe = 1.0e4;
    const double scalePerUnit = window.scaleForRect(base::SPDRect({0.0, 0.0}, {kProbe, kProbe})) / kProbe;
    ASSERT_GT(scalePerUnit, 0.0);
    const double unitsPerPixel = window.getScale() / scalePerUnit / std::min(client.width(), client.height());
    int outside = 0;
    platform::Point low{1 << 30, 1 << 30}, high{-(1 << 30), -(1 << 30)};
    for (std::uint32_t i = 0; i < line.getPointCount(); ++i) {
        const base::CPPOINT& p = line.getPoints()[i];
        const platform::Point at{static_cast<int>(client.width() / 2.0 + (p.x - cx) / unitsPerPixel),
                                 static_cast<int>(client.height() / 2.0 - (p.y - cy) / unitsPerPixel)};
        low = {std::min(low.x, at.x), std::min(low.y, at.y)};
        high = {std::max(high.x, at.x), std::max(high.y, at.y)};
        if (at.x < area.left || at.x >= area.right || at.y < area.top || at.y >= area.bottom) ++outside;
    }
    const std::string where = "route from " + std::to_string(low.x) + "," + std::to_string(low.y) + " to " +
                              std::to_string(high.x) + "," + std::to_string(high.y) + " in " +
                              std::to_string(area.left) + "," + std::to_string(area.top) + " " +
                              std::to_string(area.right) + "," + std::to_string(area.bottom);
    EXPECT_EQ(outside, 0) << where;
    EXPECT_TRUE(high.x - low.x > area.width() / 2 || high.y - low.y > area.height() / 2) << where;
    // A button stands at the edge of the map nearest to it (in a corner at both); the route keeps out of the whole
    // strip along that edge, so that it reaches no edge between two buttons (the top one between the compass and the
    // zoom-in button, say), and its middle is the middle of what the buttons leave.
    for (const platform::Rect& b : buttons) {
        const int distance[] = {b.top - client.top, client.bottom - b.bottom, b.left - client.left,
                                client.right - b.right};
        const int nearest = *std::min_element(std::begin(distance), std::end(distance));
        const bool clear[] = {low.y >= b.bottom, high.y < b.top, low.x >= b.right, high.x < b.left};
        for (int side = 0; side < 4; ++side)
            EXPECT_TRUE(distance[side] != nearest || clear[side])
                << "the strip of the button " << b.left << "," << b.top << " " << b.right << "," << b.bottom << ": "
                << where;
    }
    EXPECT_NEAR((low.x + high.x) / 2.0, (area.left + area.right) / 2.0, 3.0) << where;
    EXPECT_NEAR((low.y + high.y) / 2.0, (area.top + area.bottom) / 2.0, 3.0) << where;
}

TEST_F(DriveFlow, AStretchOfTheDemonstrationDrivenBackAndForthAddsItsLengthToTheTripEachTime) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    tap(*demonstrationButton());
    ASSERT_TRUE(CPNavigationController::getInstance().isDemoDriveRunning());
    takeOverTheDemonstration();
    // The receiver replays the trace again, read here second by second as its thread would read it.
    CPGPSManager& gps = CPGPSManager::getInstance();
    CPSerialReceiver& receiver = gps.getReceiver();
    ASSERT_TRUE(receiver.openTrace((gps.getTraceFolder() + kDemoTraceName).c_str()));
    CPGPSInfo& info = gps.getInfo();
    const auto replay = [&](std::int32_t speed, int seconds) {
        receiver.setReplaySpeed(speed);
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1000);
            std::size_t room = 0;
            char* into = receiver.buffer().getFreeSpace(room);
            std::uint32_t got = 0;
            bool systemError = false;
            ASSERT_TRUE(receiver.readData(into, static_cast<std::uint32_t>(room), got, systemError));
            receiver.buffer().commit(got);
            for (SPNMEASentence sentence; receiver.buffer().nextSentence(sentence);)
                if (sentence.checkChecksum()) receiver.parseSentence(sentence);
        }
    };
    const auto trip = [&] {
        float metres = 0;
        info.getTripDistance(metres);
        return metres;
    };
    replay(1, 40);
    const float there = trip(), x = info.prevX, y = info.prevY;
    replay(-4, 5);
    const float back = trip() - there;
    EXPECT_GT(std::hypot(info.prevX - x, info.prevY - y), 100.0f) << "twenty seconds of the drive lie behind";
    replay(4, 5);
    const float forth = trip() - there - back;
    EXPECT_NEAR(info.prevX, x, 0.5f);
    EXPECT_NEAR(info.prevY, y, 0.5f);
    EXPECT_GT(back, 100.0f);
    EXPECT_NEAR(back, forth, 0.01f * forth) << "driving back counts the stretch as driving it does";
}

TEST_F(DriveFlow, TwoTypedPointsAreDrivenInTheDemonstrationWithEveryManoeuvreHeardAndTheArrivalLast) {
    // ulica Kwiatowa and ulica Różana, 1.4 km apart across the town's main street.
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    ASSERT_EQ(controller.getStopCount(), 2);

    // The navigation menu's demonstration button calculates the route on its page.
    const CPControl* demo = demonstrationButton();
    ASSERT_NE(demo, nullptr) << "the demonstration button is on the menu's first screen";
    CalculatorPtr calc = currentCalculator();
    ASSERT_TRUE(calc);
    StageWatch stages([this] { shoot("drive_calculation"); });
    base::ignoreResult(calc->addProgressSubscriber(&stages), "setup: the checks that follow see what it did");
    tap(*demo);
    base::ignoreResult(calc->removeProgressSubscriber(&stages), "setup: the checks that follow see what it did");
    stages.note();
    ASSERT_TRUE(controller.isRouteValid()) << (asked.empty() ? "" : asked.back());
    const std::vector<std::string> expected = {"Przygotowanie trasy...", "Wyznaczanie trasy...",
                                               "Tworzenie wskazówek dojazdu...",
                                               "Tworzenie przejazdu demonstracyjnego..."};
    for (const std::string& text : expected)
        EXPECT_NE(std::find(stages.texts.begin(), stages.texts.end(), text), stages.texts.end()) << text;
    ASSERT_TRUE(controller.isDemoDriveRunning());
    EXPECT_EQ(currentPage(), 0) << "the route overview follows the calculation";
    shoot("drive_route_overview");

    const auto epochs = takeOverTheDemonstration();
    ASSERT_GT(epochs.size(), 60u) << "a route of " << calc->getLengthOfRoute() << " m from "
                                  << calc->getStop(0)->getPosition().x << "," << calc->getStop(0)->getPosition().y
                                  << " to " << calc->getStop(1)->getPosition().x << ","
                                  << calc->getStop(1)->getPosition().y;
    // The manoeuvres of the route as calculated, before leaving it replaces its items.
    std::vector<int> manoeuvres;
    {
        const SPGuidanceRoute route = guidanceRoute(*calc);
        // A ring is announced with the exit that its analysis counts, as the dashboard shows it.
        for (directions::CPDirection* item : route.elements) {
            auto* ring = dynamic_cast<directions::CPRefinedDirection*>(item);
            if (ring && ring->getCode() == directions::kCodeRoundabout) {
                EXPECT_GE(ring->getRoundaboutEntryNumber(), 1) << "the exit taken is counted";
            }
        }
        for (int i = 1; i < static_cast<int>(route.elements.size()); ++i)
            if (route.elements[i]->getCode() != directions::kCodeStraight)
                if (const int sound = manoeuvreSound(route.elements[i]->getCode(), route.elements, i, 0))
                    manoeuvres.push_back(sound);
    }

    const fs::path said = device.program() / "said.wav";
    const std::size_t saidBefore = guidancetest::pcmOf(said).size();
    std::vector<std::vector<int>> phrases;
    auto drive = [&](const std::vector<std::string>& epoch) {
        if (auto said = second(epoch); !said.empty()) phrases.push_back(said);
    };
    drive(epochs[0]);
    // On the map the Navigate button starts the navigation: heading up, in perspective, following the car. (A tap
    // on this test's screen would reach the map window, which draws nothing without OpenGL ES here.)
    auto* map = CPMapPg::fromView();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMapWnd(), nullptr);
    const std::int32_t overviewScale = map->getMapWnd()->getScale();
    constexpr std::int32_t kCmdNavigate = 2005;
    map->onCommand(kCmdNavigate);
    pump();
    EXPECT_EQ(map->getState(), CPMapPg::kNavigation);
    EXPECT_TRUE(CPNavigationController::getInstance().isNavigating());
    EXPECT_TRUE(CPNavigationInfoProvider::getInstance().isAutoZoom()) << "the owner's automatic zoom drives the map";
    Dashboard dashboard;
    controller.subscribeInfo(&dashboard);

    // The last turn of the route: where the course last changes by more than 45 degrees.
    std::size_t turn = 0;
    for (std::size_t i = 1; i + 1 < epochs.size(); ++i) {
        const double change = std::fabs(testsupport::nmeaCourse(epochs[i + 1]) - testsupport::nmeaCourse(epochs[i]));
        if (std::min(change, 360.0 - change) > 45.0) turn = i;
    }
    ASSERT_GT(turn, 10u);
    for (std::size_t i = 1; i <= turn; ++i) drive(epochs[i]);
    shoot("drive_navigation");
    // From the whole route's overview down to the streets driven on.
    EXPECT_LT(map->getMapWnd()->getScale(), overviewScale);
    EXPECT_LE(map->getMapWnd()->getScale(), 20000);
    const std::size_t beforeTurn = phrases.size();
    // Straight on instead of turning, for twenty seconds: the route is left.
    const double course = testsupport::nmeaCourse(epochs[turn]);
    std::string rmc;
    for (const std::string& line : epochs[turn])
        if (line.rfind("$GPRMC", 0) == 0) rmc = line;
    for (int s = 1; s <= 20; ++s) drive({testsupport::nmeaMovedOn(rmc, course, 14.0 * s)});
    // Back at the junction, the way the route went.
    for (std::size_t i = turn + 1; i < epochs.size(); ++i) drive(epochs[i]);
    // Then the car stands at the destination for half a minute, the receiver still telling where it is, and the
    // trace starts again from its beginning, as a replay does: after the arrival nothing more is said.
    {
        std::string last;
        for (const std::string& line : epochs.back())
            if (line.rfind("$GPRMC", 0) == 0) last = line;
        std::vector<std::string> parked = testsupport::nmeaFields(last);
        parked[7] = "0.0";
        for (int s = 0; s < 30; ++s) drive({testsupport::nmeaSentence(parked)});
    }
    for (std::size_t i = 0; i < 60; ++i) drive(epochs[i]);
    controller.unsubscribeInfo(&dashboard);

    std::string heard;
    for (const auto& p : phrases) {
        for (int s : p) heard += std::to_string(s) + " ";
        heard += "| ";
    }
    EXPECT_GE(phrases.size(), 5u) << heard;
    // Before the turn, the manoeuvres of the route are named in driving order.
    // The first manoeuvre lies at the start, behind the car when guidance begins.
    std::size_t found = 1;
    for (std::size_t p = 0; p < beforeTurn && found < manoeuvres.size(); ++p)
        if (std::find(phrases[p].begin(), phrases[p].end(), manoeuvres[found]) != phrases[p].end()) ++found;
    std::string listed;
    for (int m : manoeuvres) listed += std::to_string(m) + " ";
    EXPECT_EQ(found, manoeuvres.size()) << heard << " / " << listed;
    // Leaving the route is recalculated, and guidance goes on to the arrival at a bare position.
    const auto recalculated = std::find_if(phrases.begin() + static_cast<long>(beforeTurn), phrases.end(),
                                           [](const std::vector<int>& p) { return p == std::vector<int>{40}; });
    EXPECT_NE(recalculated, phrases.end()) << heard;
    EXPECT_NE(recalculated + 1, phrases.end()) << heard;
    ASSERT_FALSE(phrases.empty());
    EXPECT_EQ(phrases.back().back(), 8) << heard;
    EXPECT_TRUE(controller.isDestinationReached());

    // The dashboard's remaining distance fell by most of the route.
    float first = -1.0f, least = 1e9f;
    for (const auto& r : dashboard.records)
        if (r.nextManoeuvreIndex >= 0) {
            if (first < 0) first = r.remainingDistance;
            least = std::min(least, r.remainingDistance);
        }
    EXPECT_GT(first, least + 1000.0f);

    // The wave file holds the phrases, whole and in order: each prompt's samples, at the volume of the device.
    const std::string output = guidancetest::pcmOf(said).substr(saidBefore);
    std::map<int, std::string> prompts;
    for (const auto& entry : fs::directory_iterator(fs::path(WENDAR_BUILT_VOICES) / "Polski"))
        prompts[std::stoi(entry.path().stem().string().substr(1))] = guidancetest::pcmOf(entry.path());
    std::size_t at = 0;
    for (const auto& p : phrases)
        for (int sound : p) {
            const std::string& pcm = prompts[sound];
            ASSERT_LE(at + pcm.size(), output.size()) << "the file ends before prompt " << sound;
            const bool silent = output.find_first_not_of('\0', at) >= at + pcm.size();
            EXPECT_EQ(silent, pcm.find_first_not_of('\0') == std::string::npos) << "prompt " << sound;
            at += pcm.size();
        }
    EXPECT_EQ(at, output.size()) << "nothing else was said";
    shoot("drive_arrival");
}

TEST_F(DriveFlow, OnTheDemonstrationDriveThePointsOnTheRightAreWarnedOfBeforeTheyAreReachedAndThoseOnTheLeftNever) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    const CPControl* demo = demonstrationButton();
    ASSERT_NE(demo, nullptr);
    tap(*demo);
    CPNavigationController& controller = CPNavigationController::getInstance();
    ASSERT_TRUE(controller.isDemoDriveRunning()) << (asked.empty() ? "" : asked.back());
    CalculatorPtr calc = currentCalculator();
    ASSERT_TRUE(calc && calc->getRouteLine());
    const geometry::CPPolylineGeometry route(*calc->getRouteLine());

    // The owner asks to be warned of every kind of place of the town up to 100 m on the right of the way.
    CPDevicePOIEnvironment environment;
    const double metresPerUnit = environment.metresPerUnit();
    CPPOISearcherCategoryInfo every;
    every.categoryType = 1;
    for (std::uint16_t code = 2001; code <= 3099; ++code)
        if (environment.hasFeatureCode(code)) every.featureCodes.push_back(code);
    ASSERT_GE(every.featureCodes.size(), 10u) << "the town has its shops, banks and pharmacy";
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    searcher.removeAllCategories();
    CPPOISearcherCategory category = every.makeCategory();
    category.left = 0.0f;
    category.right = 100.0f;
    category.maxDistance = 500.0f;
    category.minDistanceDifference = 0.0f;
    searcher.addCategory(category);
    // Searched at once, as the warnings page does on a change: the heartbeat may already have made the new route's
    // first search, for the categories chosen before, and the next one would come only a kilometre on.
    searcher.search(true);

    // The oracle: the places within 100 m of the route line and past its first 20 m, with their sides, from their
    // own positions.
    std::map<data::IDObject_t, guidancetest::Beside> beside;
    base::SPDRect everywhere;
    everywhere.set(-1e9, 1e9, 1e9, -1e9);
    for (std::uint16_t code : every.featureCodes)
        environment.forEachObject(everywhere, code, [&](const SPPOICandidate& c) {
            const guidancetest::Beside at = guidancetest::besideOf(route, c.x, c.y);
            if (c.isPOI && at.across * metresPerUnit < 100.0 && at.along * metresPerUnit > 20.0) beside[c.id] = at;
        });

    // The demonstration drives the route; where the car was along it when each place was first warned of.
    std::map<data::IDObject_t, double> warnedAt;
    double furthest = 0;
    for (const auto& epoch : takeOverTheDemonstration()) {
        second(epoch);
        float x = 0, y = 0;
        CPGPSManager::getInstance().getInfo().getMapPosition(x, y);
        const double along = guidancetest::besideOf(route, x, y).along * metresPerUnit;
        furthest = std::max(furthest, along);
        for (const CPFoundPOIPtr& warning : searcher.getWarnings()) warnedAt.emplace(warning->id, along);
    }
    EXPECT_GT(furthest, 0.8 * calc->getLengthOfRoute()) << "the demonstration drives the route";

    int right = 0;
    for (const auto& [id, at] : beside) {
        const auto warned = warnedAt.find(id);
        const double along = at.along * metresPerUnit;
        if (at.left) {
            EXPECT_EQ(warned, warnedAt.end()) << "place " << id << " on the left, " << along << " m along";
            continue;
        }
        ++right;
        ASSERT_NE(warned, warnedAt.end()) << "place " << id << " on the right, " << along << " m along";
        EXPECT_LT(warned->second, along) << "warned of before it is reached: " << id;
    }
    EXPECT_GE(right, 3) << "the route passes places on its right";
    for (const auto& [id, along] : warnedAt) EXPECT_TRUE(beside.count(id)) << "place " << id << " is off the way";
}

}  // namespace

namespace {

TEST_F(DriveFlow, ADemonstrationLeftOnTheRouteOverviewIsGuidedAndArrivesAsOnTheMap) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    CPNavigationController& controller = CPNavigationController::getInstance();
    tap(*demonstrationButton());
    ASSERT_TRUE(controller.isDemoDriveRunning());
    auto* map = CPMapPg::fromView();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getState(), CPMapPg::kRouteOverview);
    const auto epochs = takeOverTheDemonstration();
    ASSERT_GT(epochs.size(), 60u);

    // The driver never presses Navigate: the whole drive runs under the overview.
    std::vector<std::vector<int>> phrases;
    for (const auto& epoch : epochs)
        if (auto said = second(epoch); !said.empty()) phrases.push_back(said);
    EXPECT_EQ(map->getState(), CPMapPg::kRouteOverview);
    std::string heard;
    for (const auto& p : phrases) {
        for (int s : p) heard += std::to_string(s) + " ";
        heard += "| ";
    }
    EXPECT_GE(phrases.size(), 3u) << "the manoeuvres are announced: " << heard;
    EXPECT_TRUE(controller.isDestinationReached());
    ASSERT_FALSE(phrases.empty());
    EXPECT_EQ(phrases.back().back(), 8) << "the arrival is said last: " << heard;
    // Standing at the destination, nothing more is said.
    for (int s = 0; s < 10; ++s) EXPECT_TRUE(second(epochs.back()).empty());
}

}  // namespace

TEST_F(DriveFlow, ATapOnTheItineraryWhileNavigatingRepaintsOnlyTheItineraryAndNothingOfTheHiddenDashboard) {
    addPointByCoordinates(u"52.132", u"19.202");
    addPointByCoordinates(u"52.132", u"19.222");
    tap(*demonstrationButton());
    ASSERT_TRUE(CPNavigationController::getInstance().isDemoDriveRunning());
    const auto epochs = takeOverTheDemonstration();
    ASSERT_GE(epochs.size(), 3u);
    view()->showPage(0, CPMapPg::kNavigation, nullptr, 0);
    pump();
    second(epochs[0]);
    pump();
    view()->showPage(kItineraryPageId, 0, nullptr, 0);
    pump();
    ASSERT_EQ(currentPage(), kItineraryPageId);
    auto* page = dynamic_cast<CPItineraryPg*>(view()->getPage(kItineraryPageId));
    ASSERT_TRUE(page && page->getList().getCount() >= 2);
    shoot("drive_itinerary_before_tap");
    const auto grab = [this] {
        std::vector<platform::Color> pixels;
        const platform::BitmapRef picture = host->grab();
        auto dc = platform::DeviceContext::createCompatible(nullptr);
        dc->selectObject(picture);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 800; ++x) pixels.push_back(dc->getPixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    const std::vector<platform::Color> before = grab();
    // The drive goes on under the page: the hidden map's dashboard gets its reports.
    second(epochs[1]);
    second(epochs[2]);
    pump();
    const platform::Rect r = page->getList().rowRect(1);
    tapAt(*page, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_EQ(page->getList().getSelected(), 1);
    shoot("drive_itinerary_after_tap");
    const std::vector<platform::Color> after = grab();
    // Only the rows may change; every pixel outside them, the strip below the last one included, stands as before.
    const platform::Rect list = page->getList().getRect();
    const platform::Point corner = page->clientToScreen({list.left, list.top});
    const int rowsBottom = page->clientToScreen({0, page->getList().rowRect(page->getList().getRows() - 1).bottom}).y;
    int changed = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool inList = x >= corner.x && x < corner.x + list.width() && y >= corner.y && y < rowsBottom;
            if (inList || before[y * 800 + x] == after[y * 800 + x]) continue;
            if (changed++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(changed, 0) << "first changed pixel outside the list at " << firstX << "," << firstY;
}
