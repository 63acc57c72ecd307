// Driving through the sample town: the navigation controller calculates the route, the position tracking follows
// the fixes along it, the voice guidance announces the manoeuvres in driving order and the arrival, the navigation
// info record counts the remaining distance down, and a start off the roads gets its few seconds of grace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "base/file_path.h"
#include "device/app/announcement_events.h"
#include "device/app/gps_tracker.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/voice_guidance.h"
#include "device/services/device_services.h"
#include "device/services/gps_manager.h"
#include "device/services/nmea_generator.h"
#include "device/services/nmea_sentence.h"
#include "device/services/sound_item.h"
#include "device/ui/page_view.h"
#include "guidance_fixture.h"
#include "platform/audio/file_wave_out.h"
#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/road_locator.h"
#include "routing/calculator/town_fixture.h"
#include "routing/directions/refined_direction.h"
#include "support/nmea_trace.h"

namespace {

using namespace device;

/// Keeps every record the provider hands out.
struct Dashboard : CPNavigationInfoSubscriber {
    void navigationInfoChanged(const SPNavigationInfo& info) override { records.push_back(info); }
    std::vector<SPNavigationInfo> records;
};

/// A point every `step` map units along a line, with the heading of its segment.
struct Fix {
    base::SPDPoint at;
    float heading;
};
std::vector<Fix> along(const geometry::CPPolylineGeometry& line, double step) {
    std::vector<Fix> fixes;
    double walked = 0, next = 0;
    const geometry::CPPOINT* p = line.getPoints();
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, len = std::hypot(dx, dy);
        while (next <= walked + len) {
            const double t = len > 0 ? (next - walked) / len : 0;
            fixes.push_back({base::SPDPoint(p[i - 1].x + t * dx, p[i - 1].y + t * dy),
                             calctest::bearingOf(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y)});
            next += step;
        }
        walked += len;
    }
    fixes.push_back(
        {base::SPDPoint(p[line.getPointCount() - 1].x, p[line.getPointCount() - 1].y), fixes.back().heading});
    return fixes;
}

class TownDrive : public calctest::SampleTown {
protected:
    void SetUp() override {
        calctest::SampleTown::SetUp();
        if (IsSkipped()) return;
        // The GPS traces lie beside the program: a folder of the test's own, not one that the test program's other
        // processes write and remove at the same time.
        base::setApplicationPath(platform::paths().fromHost(programFolder / "Wendar.exe").c_str());
        platform::setClock(&clock);
        previousBoxes =
            platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
                boxes.push_back(text);
                return 1;
            });
        calc = calculator();
        gps().fixStatus = 'A';
        gps().satellitesUsed = 7;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            CPNavigationInfoProvider::destroyInstance();
            CPNavigationController::destroyInstance();
            platform::setMessageBoxHandler(previousBoxes);
            platform::setClock(nullptr);
            CPGPSManager::destroyInstance();
            base::setApplicationPath(u"");
        }
        calctest::SampleTown::TearDown();
    }
    CPGPSInfo& gps() { return CPGPSManager::getInstance().getInfo(); }
    testsupport::TempFolder programFolder;
    SPStopPoint pointOf(const std::u16string& street) const {
        const base::SPDPoint at = middleOf(street);
        return {static_cast<float>(at.x), static_cast<float>(at.y), 0};
    }
    struct TownRoadPoint {
        SPStopPoint point;
    };
    /// The middle vertex of a road's line.
    static TownRoadPoint roadMiddle(const calctest::TownRoad& road) {
        const auto& p = road.points[road.points.size() / 2];
        return {{static_cast<float>(p.x), static_cast<float>(p.y), 0}};
    }
    /// The route across the town, from ulica Kwiatowa to ulica Różana: the calculation's result.
    int routeAcrossTown(bool demonstration) {
        CPNavigationController& controller = CPNavigationController::getInstance();
        const SPStopPoint a = pointOf(u"ulica Kwiatowa"), b = pointOf(u"ulica Różana");
        if (!controller.appendDestination({}, &a) || !controller.appendDestination({}, &b)) return 0;
        return controller.calculateRoute(false, true, demonstration);
    }
    /// One tick of the heartbeat as it hands a fix to the calculator; answers what the guidance said. The phrase is
    /// played to its end before the next tick.
    std::vector<int> drive(const Fix& fix, float speed) {
        base::SPDPoint at = fix.at;
        float heading = fix.heading;
        gps().setMapPosition(static_cast<float>(at.x), static_cast<float>(at.y));
        gps().speed = speed;
        calc->trackPosition(&at, speed, &heading, 0);
        gps().setMapPosition(static_cast<float>(at.x), static_cast<float>(at.y));
        clock.advance(1000);
        CPSoundPlayer& player = CPNavigationController::getInstance().getVoiceGuidance().getPlayer();
        std::vector<int> said = guidancetest::soundsOf(player);
        while (player.isPlaying()) std::this_thread::yield();
        EXPECT_EQ(player.clear(), base::S_OK);
        return said;
    }

    /// The phrases of a drive from `from` to `to` along the route, as the guidance queued them.
    std::vector<std::vector<int>> driveAcross(const std::u16string& from, const std::u16string& to) {
        CPNavigationController& controller = CPNavigationController::getInstance();
        const SPStopPoint a = pointOf(from), b = pointOf(to);
        EXPECT_TRUE(controller.appendDestination({}, &a));
        EXPECT_TRUE(controller.appendDestination({}, &b));
        EXPECT_EQ(controller.calculateRoute(false, true, false), 1);
        controller.subscribeInfo(&dashboard);
        std::vector<std::vector<int>> phrases;
        if (!calc->getRouteLine()) return phrases;
        for (const Fix& fix : along(*calc->getRouteLine(), 8.0 / metresPerUnit))
            if (auto said = drive(fix, 30.0f); !said.empty()) phrases.push_back(said);
        controller.unsubscribeInfo(&dashboard);
        return phrases;
    }

    platform::ManualClock clock;
    guidancetest::NumberedSounds sounds;
    Dashboard dashboard;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    platform::MessageBoxHandler previousBoxes;
    std::vector<std::u16string> boxes;
};

/// The phrases name every manoeuvre ahead of the first element driven on, in the order of the route (the
/// straight-on stretches say nothing, and the stop item after an arrival is said with it), at least five phrases
/// are heard and the last is the arrival at a bare position, in its immediate form.
void expectAnnouncedInOrder(const std::vector<std::vector<int>>& phrases, const SPGuidanceRoute& route,
                            int firstElement) {
    const auto& items = route.elements;
    std::vector<int> manoeuvres;
    for (int i = firstElement + 1; i < static_cast<int>(items.size()); ++i)
        if (items[i]->getCode() != directions::kCodeStraight)
            if (const int sound = manoeuvreSound(items[i]->getCode(), items, i, 0)) manoeuvres.push_back(sound);
    ASSERT_GE(manoeuvres.size(), 2u);
    std::size_t found = 0;
    std::string heard;
    for (const auto& phrase : phrases) {
        for (int sound : phrase) {
            if (found < manoeuvres.size() && sound == manoeuvres[found]) ++found;
            heard += std::to_string(sound) + " ";
        }
        heard += "| ";
    }
    EXPECT_GE(phrases.size(), 5u) << heard;
    EXPECT_EQ(found, manoeuvres.size()) << heard;
    ASSERT_FALSE(phrases.empty());
    EXPECT_EQ(phrases.back().back(), 8) << heard;
}

/// The dashboard saw the remaining distance fall by more than `metres`, with the signal at its best all along.
void expectRemainingFell(const std::vector<SPNavigationInfo>& records, float metres) {
    ASSERT_GE(records.size(), 10u);
    float first = -1, last = -1;
    for (const auto& r : records)
        if (r.nextManoeuvreIndex >= 0) {
            if (first < 0) first = r.remainingDistance;
            last = r.remainingDistance;
        }
    EXPECT_GT(first, last + metres);
    EXPECT_TRUE(
        std::all_of(records.begin(), records.end(), [](const SPNavigationInfo& r) { return r.signalLevel == 4; }));
}

TEST_F(TownDrive, EveryManoeuvreIsAnnouncedInDrivingOrderAndTheArrivalLast) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const std::vector<std::vector<int>> phrases = driveAcross(u"ulica Kwiatowa", u"ulica Różana");
    EXPECT_TRUE(controller.isGuidanceSubscribed()) << "a route keeps the guidance subscribed";
    EXPECT_EQ(controller.calculateRoute(false, true, false), 1) << "a valid route is not calculated again";
    ASSERT_FALSE(dashboard.records.empty());
    // On the town's route the manoeuvres are three turns right and the arrival.
    expectAnnouncedInOrder(phrases, guidanceRoute(*calc), dashboard.records.front().currentElement);
    EXPECT_TRUE(controller.isDestinationReached());
    expectRemainingFell(dashboard.records, 100.0f);
}

TEST_F(TownDrive, TheDashboardShowsTheRoundaboutsExitAheadOfIt) {
    driveAcross(u"ulica Kwiatowa", u"ulica Łódzka");
    const SPGuidanceRoute route = guidanceRoute(*calc);
    int shown = 0;
    for (const SPNavigationInfo& r : dashboard.records) {
        if (r.nextManoeuvreIndex < 0 || r.nextManoeuvreIndex >= static_cast<int>(route.elements.size())) continue;
        auto* ring = dynamic_cast<directions::CPRefinedDirection*>(route.elements[r.nextManoeuvreIndex]);
        if (!ring || ring->getCode() != directions::kCodeRoundabout) {
            EXPECT_EQ(r.roundaboutIcon, -1) << "no ring picture before a plain manoeuvre";
            continue;
        }
        ASSERT_GE(ring->getRoundaboutExitsCount(), 3) << "the town's ring has four roads";
        EXPECT_EQ(r.roundaboutIcon, CPNavigationInfoProvider::roundaboutIcon(ring->getRoundaboutExitsCount(),
                                                                             ring->getRoundaboutEntryNumber()));
        EXPECT_EQ(r.exitNumber, ring->getRoundaboutEntryNumber());
        ++shown;
    }
    EXPECT_GT(shown, 0) << "the route from Kwiatowa to Łódzka takes the ring";
}

TEST_F(TownDrive, TheSpokenPromptsOfTheDriveCanBeReadBackFromTheWaveFile) {
#ifndef WENDAR_BUILT_VOICES
    GTEST_SKIP() << "the build spoke no voice prompts (espeak-ng missing)";
#else
    const std::filesystem::path voices = WENDAR_BUILT_VOICES;
    if (!std::filesystem::exists(voices / "SoundConfig.xml")) GTEST_SKIP() << "the build spoke no voice prompts";
    // The program's own prompts, and the output that a machine without a sound card plays into.
    std::filesystem::remove_all(sounds.program / "Sounds");
    std::filesystem::copy(voices, sounds.program / "Sounds", std::filesystem::copy_options::recursive);
    EXPECT_EQ(CPSoundConfig::destroyInstance(), base::S_OK);
    const std::filesystem::path said = sounds.program / "said.wav";
    // At full volume the samples reach the file as the prompts hold them.
    resetVolumeState();
    applyVolume(0xFFFF);
    setWaveOutputs({[] { return 1u; }, [said] { return std::make_unique<platform::FileWaveOut>(said); }});
    const std::vector<std::vector<int>> phrases = driveAcross(u"ulica Kwiatowa", u"ulica Różana");
    setWaveOutputs({});
    ASSERT_GE(phrases.size(), 5u);

    // Read the file back prompt by prompt: at each place exactly one prompt's samples follow.
    std::map<int, std::string> prompts;
    for (const auto& entry : std::filesystem::directory_iterator(voices / "Polski")) {
        const std::string name = entry.path().stem().string();
        prompts[std::stoi(name.substr(1))] = guidancetest::pcmOf(entry.path());
    }
    const std::string output = guidancetest::pcmOf(said);
    std::vector<int> heard;
    for (std::size_t at = 0; at < output.size();) {
        int match = 0;
        std::size_t length = 0;
        for (const auto& [number, pcm] : prompts)
            if (pcm.size() > length && output.compare(at, pcm.size(), pcm) == 0) {
                match = number;
                length = pcm.size();
            }
        ASSERT_NE(match, 0) << "samples that no prompt has at byte " << at;
        heard.push_back(match);
        at += length;
    }
    std::vector<int> queued;
    for (const auto& phrase : phrases) queued.insert(queued.end(), phrase.begin(), phrase.end());
    EXPECT_EQ(heard, queued) << "the file holds every phrase, whole and in order";
    EXPECT_EQ(heard.back(), 8) << "the arrival comes last";
#endif
}

TEST_F(TownDrive, AfterTheArrivalNothingMoreIsSaid) {
    const std::vector<std::vector<int>> phrases = driveAcross(u"ulica Kwiatowa", u"ulica Różana");
    ASSERT_FALSE(phrases.empty());
    ASSERT_EQ(phrases.back().back(), 8);
    ASSERT_TRUE(CPNavigationController::getInstance().isDestinationReached());
    // The car stands at the destination, then its position is told once more from the route's start, as a trace
    // that replays from its beginning tells it, and driven along the route again.
    const std::vector<Fix> fixes = along(*calc->getRouteLine(), 8.0 / metresPerUnit);
    std::string heard;
    for (int s = 0; s < 20; ++s)
        for (int sound : drive(fixes.back(), 0.0f)) heard += std::to_string(sound) + " ";
    for (const Fix& fix : fixes)
        for (int sound : drive(fix, 30.0f)) heard += std::to_string(sound) + " ";
    for (auto it = fixes.rbegin(); it != fixes.rend(); ++it)
        for (int sound : drive(*it, 30.0f)) heard += std::to_string(sound) + " ";
    // Reports for the route's last item and then for its first, straight from the tracking.
    CPVoiceGuidance& voice = CPNavigationController::getInstance().getVoiceGuidance();
    const int items = static_cast<int>(calc->getDirections().size());
    gps().setMapPosition(static_cast<float>(fixes.front().at.x), static_cast<float>(fixes.front().at.y));
    gps().speed = 100.0f;
    // Tracking's own recalculation for a car that stands off the road after the arrival is no new route either.
    routing::SPRouteCalcProgress recalculation;
    recalculation.calculationType = routing::kCalcFast;
    voice.onCalculationStart(recalculation);
    for (int element : {items - 1, 1})
        base::ignoreResult(voice.update(element, 0.0, 0), "setup: the checks that follow see what it did");
    for (int sound : guidancetest::soundsOf(voice.getPlayer())) heard += std::to_string(sound) + " ";
    EXPECT_EQ(heard, "");
}

TEST_F(TownDrive, AnArrivalThatTheLastWarningMissedIsSaidOnceWhenTheCarStandsThere) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    ASSERT_EQ(routeAcrossTown(false), 1);
    controller.subscribeInfo(&dashboard);
    const std::vector<Fix> fixes = along(*calc->getRouteLine(), 8.0 / metresPerUnit);
    // Fixes up to some 150 m before the end, then none until the car stands at the destination: the window of
    // the last warning passes between two fixes, as it does when a recalculation leaves only a short approach.
    std::string heard;
    for (const Fix& fix : fixes) {
        if (std::hypot(fix.at.x - fixes.back().at.x, fix.at.y - fixes.back().at.y) * metresPerUnit < 150.0) break;
        for (int sound : drive(fix, 30.0f)) heard += std::to_string(sound) + " ";
    }
    ASSERT_EQ(heard.find(" 8 "), std::string::npos) << heard;
    std::vector<int> standing;
    for (int s = 0; s < 5; ++s)
        for (int sound : drive(fixes.back(), 0.0f)) standing.push_back(sound);
    EXPECT_TRUE(controller.isDestinationReached());
    EXPECT_EQ(standing, std::vector<int>{8}) << heard << "| the arrival, once";
    controller.unsubscribeInfo(&dashboard);
}

TEST_F(TownDrive, LeavingTheRouteRecalculatesAndGuidanceGoesOn) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    ASSERT_EQ(routeAcrossTown(false), 1);
    controller.subscribeInfo(&dashboard);
    // Where ulica Żeromskiego leaves the main street that the route follows east: its northernmost point.
    base::SPDPoint junction;
    const calctest::TownRoad* side = northernmostPiece(u"ulica Żeromskiego", &junction);
    ASSERT_NE(side, nullptr);
    std::vector<std::vector<int>> phrases;
    for (const Fix& fix : along(*calc->getRouteLine(), 8.0 / metresPerUnit)) {
        if (std::hypot(fix.at.x - junction.x, fix.at.y - junction.y) * metresPerUnit < 10.0) break;
        if (auto said = drive(fix, 30.0f); !said.empty()) phrases.push_back(said);
    }
    const std::size_t beforeDeparture = phrases.size();
    // South down the side street, away from the route.
    std::vector<base::CPPOINT> south = side->points;
    if (south.front().y < south.back().y) std::reverse(south.begin(), south.end());
    geometry::CPPolylineGeometry line(static_cast<std::uint32_t>(south.size()), south.data(), 1);
    for (const Fix& fix : along(line, 8.0 / metresPerUnit))
        if (auto said = drive(fix, 30.0f); !said.empty()) phrases.push_back(said);
    std::string heard;
    for (const auto& phrase : phrases) {
        for (int sound : phrase) heard += std::to_string(sound) + " ";
        heard += "| ";
    }
    // The automatic recalculation is announced, the new route is valid and is announced in its turn.
    const auto info = std::find_if(phrases.begin() + static_cast<long>(beforeDeparture), phrases.end(),
                                   [](const std::vector<int>& p) { return p == std::vector<int>{40}; });
    ASSERT_NE(info, phrases.end()) << heard;
    EXPECT_TRUE(controller.isRouteValid());
    EXPECT_TRUE(controller.isGuidanceSubscribed());
    EXPECT_NE(info + 1, phrases.end()) << "guidance goes on along the new route: " << heard;
    EXPECT_TRUE(calc->getStop(0)->isPositionStop()) << "the new route starts where the vehicle is";
    controller.unsubscribeInfo(&dashboard);
}

TEST_F(TownDrive, ADemonstrationDriveReplaysATraceAlongTheRoute) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    CPGPSTracker& tracker = CPGPSTracker::getInstance();
    tracker.setWorkWithoutGPS(true);
    // Without the calculation page the controller starts the drive itself when the calculation ends.
    ASSERT_EQ(routeAcrossTown(true), 1);
    EXPECT_EQ(controller.getDemonstrationFlag(), 0) << "the flag lasts only for the calculation";
    ASSERT_TRUE(controller.isDemoDriveRunning());
    EXPECT_TRUE(tracker.isReplayingTrace());
    std::filesystem::path trace;
    ASSERT_EQ(platform::paths().toHost(CPGPSManager::getInstance().getTraceFolder() + kDemoTraceName, trace), 0u);
    std::ifstream file(trace);
    int fixes = 0;
    for (std::string line; std::getline(file, line);) fixes += line.rfind("$GPRMC", 0) == 0;
    // One fix a simulated second along some 2 km of town streets.
    EXPECT_GT(fixes, 60);
    tracker.stopTraceReplay();
    EXPECT_FALSE(tracker.isReplayingTrace());
    CPGPSTracker::destroyInstance();
    std::filesystem::remove(trace);
}

TEST_F(TownDrive, TheDemonstrationCommandDrivesARouteCalculatedBeforeAndEndsTheDriveWhenGivenAgain) {
    platform::Window screen;
    ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
    auto view = std::make_unique<CQVView>();
    ASSERT_TRUE(view->create(&screen, {0, 0, 800, 480}));
    CPNavigationController& controller = CPNavigationController::getInstance();
    CPGPSTracker& tracker = CPGPSTracker::getInstance();
    tracker.setWorkWithoutGPS(true);
    ASSERT_EQ(routeAcrossTown(false), 1);
    ASSERT_FALSE(controller.isDemoDriveRunning());
    controller.endDemoDrive(true);
    EXPECT_TRUE(controller.isDemoDriveRunning()) << "the route is driven as it stands";
    EXPECT_TRUE(tracker.isReplayingTrace());
    controller.endDemoDrive(true);
    EXPECT_FALSE(controller.isDemoDriveRunning());
    EXPECT_FALSE(tracker.isReplayingTrace());
    CPGPSTracker::destroyInstance();
    view->destroy();
    view.reset();
    screen.destroy();
}

TEST_F(TownDrive, MinutesWithoutAFixKeepTheRouteAndSayNothing) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    ASSERT_EQ(routeAcrossTown(false), 1);
    controller.subscribeInfo(&dashboard);
    gps().fixStatus = 'V';
    CPSoundPlayer& player = controller.getVoiceGuidance().getPlayer();
    // Five minutes of heartbeats without a fix: the calculator hears that the fix is lost, the map is not moved.
    for (int tick = 0; tick < 5 * 60 * 5; ++tick) {
        CPGPSTracker::getInstance().updatePosition(true);
        clock.advance(200);
    }
    EXPECT_EQ(player.getCount(), 0u) << "nothing is announced without a position";
    EXPECT_TRUE(controller.isRouteValid());
    EXPECT_TRUE(controller.isGuidanceSubscribed());
    ASSERT_FALSE(dashboard.records.empty());
    EXPECT_FALSE(dashboard.records.back().fixValid);
    controller.unsubscribeInfo(&dashboard);
    CPGPSTracker::destroyInstance();
}

TEST_F(TownDrive, AStartOffTheRoadsHasFiveSecondsOfGraceThenFailsAtOnce) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const SPStopPoint to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &to));
    // The vehicle's position stands where no road can be found.
    struct NoRoad : routing::IPRoadLocator {
        base::HRESULT findNearestRoad(const base::SPDPoint&, int, routing::SPNearestRoad*) override {
            return base::E_FAIL;
        }
    };
    calc->setRoadLocator(std::make_unique<NoRoad>());
    gps().setMapPosition(to.x + 50000.0f, to.y);
    ASSERT_EQ(controller.insertGpsStop(0), 1);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 1) << "0 s";
    clock.advance(3000);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 1) << "3 s";
    clock.advance(3000);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 0) << "6 s";
    EXPECT_FALSE(controller.isGuidanceSubscribed()) << "a failure stops the guidance";
    clock.advance(1000);
    EXPECT_EQ(controller.calculateRoute(false, true, false), 0) << "7 s";
    EXPECT_EQ(controller.getStopCount(), 2) << "the stops stay";
}

TEST_F(TownDrive, RecalculatingFromThePositionNeedsAFixAndOneStop) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const SPStopPoint to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &to));
    EXPECT_EQ(controller.calculateRoute(false, true, false), 0) << "one stop is not a route";
    gps().fixStatus = 'V';
    EXPECT_EQ(controller.calculateRoute(true, true, false), 0) << "no fix, nothing to start from";
    gps().fixStatus = 'A';
    const SPStopPoint here = pointOf(u"ulica Kwiatowa");
    gps().setMapPosition(here.x, here.y);
    calc->setLastPosition(base::SPDPoint(here.x, here.y), 30.0, 0.0);
    EXPECT_EQ(controller.calculateRoute(true, true, false), 1);
    EXPECT_TRUE(controller.isRouteValid());
    // The start, and a stop added at the position, are named by the street the vehicle stands on.
    const auto nameOf = [&](int i) { return std::u16string(calc->getStop(i)->getName().getTextPtr()); };
    EXPECT_NE(nameOf(0).find(u"ulica Kwiatowa"), std::u16string::npos) << platform::toUtf8(nameOf(0));
    ASSERT_EQ(controller.insertGpsStop(-1), 1);
    EXPECT_NE(nameOf(calc->getStopCount() - 1).find(u"ulica Kwiatowa"), std::u16string::npos);
    controller.clearRoute();
    EXPECT_EQ(controller.getStopCount(), 0);
    EXPECT_FALSE(controller.isRouteValid());
}

/// The calculations that the calculator starts, by type, and how many end.
struct Calculations : routing::CPProgressRouteCalculatorSubscriber {
    void onCalculationState(const routing::SPRouteCalcProgress& progress) override {
        if (progress.stage == routing::kStageStart) started.push_back(progress.calculationType);
        if (progress.stage == routing::kStageEnd) ++ended;
    }
    void onProgress(const routing::SPRouteCalcProgress&) override {}
    std::vector<int> started;
    int ended = 0;
};

TEST_F(TownDrive, InNavigationAFixWithoutARouteHasTheRouteCalculatedFromThePosition) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    // Navigation was asked for before the receiver had a fix: the destination stands alone, nothing is calculated.
    const SPStopPoint to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &to));
    Calculations calculations;
    ASSERT_EQ(calc->addProgressSubscriber(&calculations), base::S_OK);
    controller.subscribeInfo(&dashboard);
    const SPStopPoint here = pointOf(u"ulica Kwiatowa");
    const Fix standing{base::SPDPoint(here.x, here.y), 0.0f};

    // Shown only where the car is, the position asks for no route.
    drive(standing, 0.0f);
    EXPECT_TRUE(calculations.started.empty());
    EXPECT_FALSE(controller.isRouteValid());

    // In navigation the first report with the fix calculates from the position, once.
    controller.setNavigating(true);
    drive(standing, 0.0f);
    EXPECT_EQ(calculations.started, std::vector<int>{routing::kCalcFastUnlimited});
    ASSERT_TRUE(controller.isRouteValid());
    EXPECT_TRUE(calc->getStop(0)->isPositionStop()) << "the route starts where the car is";
    ASSERT_FALSE(dashboard.records.empty());
    EXPECT_TRUE(dashboard.records.back().fixValid) << "the fresh record still shows the fix";
    EXPECT_FALSE(dashboard.records.back().calculating);
    EXPECT_TRUE(controller.getInfoProvider().getDisplayInfo().fixValid) << "the display copy took the record";

    // Driven on, the route is followed: the next manoeuvre, and the hourglass gone.
    dashboard.records.clear();
    const std::vector<Fix> fixes = along(*calc->getRouteLine(), 8.0 / metresPerUnit);
    for (std::size_t i = 0; i < 6 && i < fixes.size(); ++i) drive(fixes[i], 30.0f);
    EXPECT_EQ(calculations.started.size(), 1u) << "a valid route is not calculated again";
    ASSERT_FALSE(dashboard.records.empty());
    EXPECT_GE(dashboard.records.back().nextManoeuvreIndex, 0);
    EXPECT_NE(dashboard.records.back().manoeuvreIcon, kIconCalculating);
    controller.unsubscribeInfo(&dashboard);
    ASSERT_EQ(calc->removeProgressSubscriber(&calculations), base::S_OK);
}

TEST_F(TownDrive, InNavigationARouteThatCannotBeFoundIsTriedAtEveryReportAndTheHourglassLastsToTheNextOne) {
    CPNavigationController& controller = CPNavigationController::getInstance();
    const SPStopPoint to = pointOf(u"ulica Różana");
    ASSERT_TRUE(controller.appendDestination({}, &to));
    // The car stands far east of the town, where no road is near.
    SPStopPoint here = pointOf(u"ulica Kwiatowa");
    here.x += 50000.0f;
    struct NoRoadEastOf : routing::IPRoadLocator {
        explicit NoRoadEastOf(double x) : limit(x) {}
        base::HRESULT findNearestRoad(const base::SPDPoint& at, int type, routing::SPNearestRoad* out) override {
            return at.x > limit ? base::E_FAIL : roads.findNearestRoad(at, type, out);
        }
        routing::CPWholeRoadLocator roads;
        double limit;
    };
    calc->setRoadLocator(std::make_unique<NoRoadEastOf>(here.x - 1000.0));
    Calculations calculations;
    ASSERT_EQ(calc->addProgressSubscriber(&calculations), base::S_OK);
    controller.subscribeInfo(&dashboard);
    controller.setNavigating(true);
    const Fix standing{base::SPDPoint(here.x, here.y), 0.0f};
    // Reports a second apart: each one calculates again. (On the device the failure that follows the grace for a
    // start off the roads ends the navigation; here no view hears of it.)
    for (int second = 0; second < 8; ++second) {
        dashboard.records.clear();
        drive(standing, 0.0f);
        EXPECT_EQ(calculations.ended, second + 1) << second << " s";
        ASSERT_FALSE(dashboard.records.empty());
        EXPECT_FALSE(dashboard.records.back().calculating) << second << " s";
        EXPECT_TRUE(dashboard.records.back().fixValid) << second << " s";
    }
    EXPECT_FALSE(controller.isRouteValid());
    EXPECT_FALSE(controller.isGuidanceSubscribed()) << "the failure once the grace has passed stops the guidance";
    EXPECT_LE(controller.getStopCount(), 2) << "the destination stays, and the positions tried do not pile up";

    // A calculation that starts and finds nothing shows the hourglass until the next report, not for good.
    CPNavigationInfoProvider& provider = controller.getInfoProvider();
    routing::SPRouteCalcProgress state;
    state.calculationType = routing::kCalcFast;
    state.stage = routing::kStageStart;
    provider.onCalculationState(state);
    state.stage = routing::kStageEnd;
    provider.onCalculationState(state);
    EXPECT_EQ(provider.getInfo().manoeuvreIcon, kIconCalculating);
    dashboard.records.clear();
    drive(standing, 0.0f);
    ASSERT_FALSE(dashboard.records.empty());
    EXPECT_EQ(dashboard.records.back().manoeuvreIcon, kNoManoeuvreIcon);
    EXPECT_EQ(dashboard.records.back().recalculationPercent, -1);
    controller.unsubscribeInfo(&dashboard);
    ASSERT_EQ(calc->removeProgressSubscriber(&calculations), base::S_OK);
}

TEST_F(TownDrive, WithoutNavigationTheStreetFieldNamesTheStreetOfThePosition) {
    SPNavigationInfo info;
    const SPStopPoint at = pointOf(u"ulica Kwiatowa");
    info.updatePositionDescription(at.x, at.y);
    ASSERT_TRUE(info.descriptionKind == 1 || info.descriptionKind == 2) << info.descriptionKind;
    const std::string street = platform::toUtf8(info.formatStreetText().getTextPtr());
    EXPECT_NE(street.find("Kwiatowa"), std::string::npos) << street;
    EXPECT_FALSE(info.formatPlaceText().isEmpty()) << "the town the street lies in";
    info.warningName = u"Most";
    EXPECT_EQ(platform::toUtf8(info.formatStreetText().getTextPtr()), street + ", [Most]");
}

/// Liechtenstein, built from the real extract as users build it.
class CountryDrive : public TownDrive {
protected:
    static void SetUpTestSuite() {
        mapName_ = "liechtenstein";
        const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!pbf) return;
        folder_ = new testsupport::TempFolder();
        const auto built = mapbuildtest::mapbuild(*pbf, *folder_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
};

TEST_F(CountryDrive, ADriveAcrossTheCountryIsGuidedToItsEnd) {
    // From the middle of the first street of the data to the farthest street that a route reaches, at 50 km/h.
    CPNavigationController& controller = CPNavigationController::getInstance();
    ASSERT_GT(roads.size(), 100u);
    const TownRoadPoint from = roadMiddle(roads.front());
    bool routed = false;
    for (std::size_t i = roads.size() - 1; i > roads.size() / 2 && !routed; i -= roads.size() / 20) {
        controller.clearRoute();
        const SPStopPoint a = from.point, b = roadMiddle(roads[i]).point;
        controller.appendDestination({}, &a);
        controller.appendDestination({}, &b);
        routed = controller.calculateRoute(false, true, false) == 1 && calc->getLengthOfRoute() > 3000.0f;
    }
    ASSERT_TRUE(routed) << "no route of 3 km between the streets tried";
    controller.subscribeInfo(&dashboard);
    std::vector<std::vector<int>> phrases;
    for (const Fix& fix : along(*calc->getRouteLine(), 14.0 / metresPerUnit))
        if (auto said = drive(fix, 50.0f); !said.empty()) phrases.push_back(said);
    controller.unsubscribeInfo(&dashboard);
    ASSERT_FALSE(dashboard.records.empty());
    expectAnnouncedInOrder(phrases, guidanceRoute(*calc), dashboard.records.front().currentElement);
    EXPECT_TRUE(controller.isDestinationReached());
    expectRemainingFell(dashboard.records, 2000.0f);
}

TEST_F(CountryDrive, FromBalzersToRuggellNoPhraseIsSaidTwiceForOneManoeuvre) {
    // At 50 km/h, one fix a second. Where two manoeuvres lie some 450 m apart, the first announcement of the
    // second comes just before the close warning would: "in 400 m, ..." is heard once, not twice within seconds.
    CPNavigationController& controller = CPNavigationController::getInstance();
    const base::SPDPoint balzers = fromDegrees(47.0667, 9.5000), ruggell = fromDegrees(47.2380, 9.5280);
    const SPStopPoint a{float(balzers.x), float(balzers.y), 0}, b{float(ruggell.x), float(ruggell.y), 0};
    ASSERT_TRUE(controller.appendDestination({}, &a));
    ASSERT_TRUE(controller.appendDestination({}, &b));
    ASSERT_EQ(controller.calculateRoute(false, true, false), 1);
    ASSERT_GT(calc->getLengthOfRoute(), 15000.0f);
    const SPGuidanceState& state = controller.getVoiceGuidance().getState();
    controller.subscribeInfo(&dashboard);
    std::vector<std::vector<int>> phrases;
    std::map<int, std::vector<std::vector<int>>> perManoeuvre;
    std::string heard;
    for (const Fix& fix : along(*calc->getRouteLine(), 50.0 / 3.6 / metresPerUnit)) {
        const std::vector<int> said = drive(fix, 50.0f);
        if (said.empty()) continue;
        phrases.push_back(said);
        heard +=
            std::to_string(state.nextIndex) + " at " + std::to_string(static_cast<int>(state.distanceToNext)) + " m:";
        for (int sound : said) heard.append(1, ' ').append(std::to_string(sound));
        heard += " | ";
        auto& before = perManoeuvre[state.nextIndex];
        EXPECT_EQ(std::find(before.begin(), before.end(), said), before.end()) << heard;
        before.push_back(said);
    }
    controller.unsubscribeInfo(&dashboard);
    ASSERT_FALSE(dashboard.records.empty());
    expectAnnouncedInOrder(phrases, guidanceRoute(*calc), dashboard.records.front().currentElement);
    EXPECT_TRUE(controller.isDestinationReached());
}

/// A drive along given points at one speed, for the project's trace writer to turn into a receiver's sentences.
class PointsDrive : public CPNMEARoute {
public:
    PointsDrive(std::vector<Point> points, double metresPerUnit) : points_(std::move(points)), unit_(metresPerUnit) {}
    int getDirectionCount() override { return 1; }
    bool getDirection(int index, Direction& out) override {
        if (index != 0) return false;
        out.code = directions::kCodeStraight;
        out.points = points_;
        return true;
    }
    bool getRoadSpeed(int, const Point&, double&) override { return false; }
    double metresPerMapUnit() override { return unit_; }

private:
    std::vector<Point> points_;
    double unit_;
};

/// Counts the calculations that start.
struct CalculationStarts : routing::CPProgressRouteCalculatorSubscriber {
    void onCalculationState(const routing::SPRouteCalcProgress& p) override {
        if (p.stage == routing::kStageStart) ++started;
    }
    void onProgress(const routing::SPRouteCalcProgress&) override {}
    int started = 0;
};

/// The same drive from a receiver on the serial port (the position asked a second ahead of the newest fix) and from
/// a replayed trace (a second behind it).
class TurnOffDrive : public CountryDrive, public ::testing::WithParamInterface<bool> {
protected:
    bool replaying() const { return GetParam(); }

    /// A side road of 300 m or more, open for cars, that leaves the route at one of the route's points well into
    /// it, at about a right angle, and whose far half lies away from it; `at` is that point of the route.
    std::vector<base::CPPOINT> sideRoadOff(const std::vector<base::CPPOINT>& line, std::size_t& at) const {
        double walked = 0;
        for (std::size_t i = 1; i + 1 < line.size(); ++i) {
            walked += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y) * metresPerUnit;
            if (walked < 800.0) continue;
            const float routeBearing = calctest::bearingOf(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
            for (const calctest::TownRoad& road : roads) {
                if (road.link == data::kNullLink || road.points.size() < 2) continue;
                double length = 0;
                for (std::size_t k = 1; k < road.points.size(); ++k)
                    length +=
                        std::hypot(road.points[k].x - road.points[k - 1].x, road.points[k].y - road.points[k - 1].y);
                const bool first = road.points.front().x == line[i].x && road.points.front().y == line[i].y;
                const bool last = road.points.back().x == line[i].x && road.points.back().y == line[i].y;
                if (length * metresPerUnit < 300.0 || (!first && !last)) continue;
                std::vector<base::CPPOINT> side = road.points;
                if (last) std::reverse(side.begin(), side.end());
                base::SPDPoint foot;
                float d;
                const base::CPPOINT far = side[side.size() / 2];
                if (calctest::nearestOnLine(line, base::SPDPoint(far.x, far.y), &foot, &d) * metresPerUnit < 80.0)
                    continue;
                float turn = std::fabs(calctest::bearingOf(side[0].x, side[0].y, side[1].x, side[1].y) - routeBearing);
                if (turn > 180.0f) turn = 360.0f - turn;
                if (turn < 60.0f || turn > 120.0f) continue;
                at = i;
                return side;
            }
        }
        return {};
    }

    /// The epochs of the trace the device writes for a drive at 50 km/h along the points.
    std::vector<std::vector<std::string>> traceOf(const std::vector<CPNMEARoute::Point>& points) {
        data::CPObjectCache* objects = nullptr;
        if (base::failed(data::getObjectCache(&objects)) || !objects || !objects->getCoordConverter()) return {};
        PointsDrive drive(points, metresPerUnit);
        CPNMEAGenerator generator(drive, *objects->getCoordConverter());
        generator.settings().constSpeed = 50;
        generator.settings().stop = 0;
        trace = CPGPSManager::getInstance().getTraceFolder() + u"turnoff.txt";
        std::filesystem::path host;
        if (!generator.generate(trace.c_str()) || platform::paths().toHost(trace, host) != 0) return {};
        return testsupport::nmeaEpochs(host);
    }

    std::u16string trace;
};

TEST_P(TurnOffDrive, TurningOffTheRouteIsRecalculatedOnceAndTheNewRouteLeadsOnwards) {
    // Through Vaduz, south to north along the main road; at a junction the car turns off into a side road and
    // drives on along it, 4 m right of its middle. Its fixes enter as the receiver's sentences, and the heartbeat
    // hands the position to the route five times a second.
    CPNavigationController& controller = CPNavigationController::getInstance();
    const base::SPDPoint south = fromDegrees(47.1300, 9.5180), north = fromDegrees(47.1650, 9.5100);
    const SPStopPoint a{float(south.x), float(south.y), 0}, b{float(north.x), float(north.y), 0};
    ASSERT_TRUE(controller.appendDestination({}, &a));
    ASSERT_TRUE(controller.appendDestination({}, &b));
    ASSERT_EQ(controller.calculateRoute(false, true, false), 1);
    const geometry::CPPolylineGeometry* route = calc->getRouteLine();
    ASSERT_NE(route, nullptr);
    const std::vector<base::CPPOINT> line(route->getPoints(), route->getPoints() + route->getPointCount());
    std::size_t at = 0;
    const std::vector<base::CPPOINT> away = sideRoadOff(line, at);
    ASSERT_FALSE(away.empty()) << "a side road off the route";

    std::vector<CPNMEARoute::Point> driven;
    for (std::size_t i = 0; i <= at; ++i) driven.push_back({double(line[i].x), double(line[i].y)});
    const double aside = 4.0 / metresPerUnit;
    for (std::size_t k = 1; k < away.size(); ++k) {
        const double dx = away[k].x - away[k - 1].x, dy = away[k].y - away[k - 1].y, len = std::hypot(dx, dy);
        if (len <= 0) continue;
        const double rx = dy / len * aside, ry = -dx / len * aside;  // right of the way driven
        if (k == 1) driven.push_back({away[0].x + rx, away[0].y + ry});
        driven.push_back({away[k].x + rx, away[k].y + ry});
    }
    CPGPSManager& manager = CPGPSManager::getInstance();
    data::CPObjectCache* objects = nullptr;
    ASSERT_EQ(data::getObjectCache(&objects), base::S_OK);
    manager.getInfo().setMapFrame({objects->getCoordConverter(), metresPerUnit});
    const std::vector<std::vector<std::string>> epochs = traceOf(driven);
    ASSERT_GT(epochs.size(), 40u);
    CPSerialReceiver& receiver = manager.getReceiver();
    if (replaying()) {
        // The replay is started as the trace menu starts it; its epochs are then read here, on the test's clock.
        ASSERT_EQ(manager.start(trace.c_str(), false), base::S_OK);
        receiver.stop(5000);
        ASSERT_TRUE(CPGPSTracker::getInstance().isReplayingTrace());
    }

    CalculationStarts starts;
    base::ignoreResult(calc->addProgressSubscriber(&starts), "setup: the checks that follow see what it did");
    bool turnedOff = false;
    int startsBefore = 0;
    std::vector<base::SPDPoint> handed;  // the positions tracked, a tick each
    std::vector<std::string> recalculations;
    for (std::size_t n = 0; n < epochs.size(); ++n) {
        for (const std::string& sentence : epochs[n]) {
            SPNMEASentence s(sentence.c_str(), sentence.size());
            if (s.checkChecksum()) receiver.parseSentence(s);
        }
        const CPGPSInfo& info = manager.getInfo();
        if (!turnedOff && std::hypot(info.mapX - line[at].x, info.mapY - line[at].y) * metresPerUnit < 10.0) {
            turnedOff = true;
            startsBefore = starts.started;
        }
        for (int tick = 0; tick < 5; ++tick, clock.advance(200)) {
            const int before = starts.started;
            CPGPSTracker::getInstance().updatePosition(true);
            handed.push_back(calc->getRunState().lastPosition);
            if (starts.started == before || !turnedOff) continue;
            // A new route that turns back starts with a U-turn, or passes where the car was a second ago.
            float uTurn = -1.0f, from = 0.0f;
            for (const auto& item : calc->getDirections()) {
                if (from > 100.0f) break;
                if (item->getCode() == directions::kCodeUTurn) {
                    uTurn = from;
                    break;
                }
                from += item->getDistance();
            }
            const geometry::CPPolylineGeometry* now = calc->getRouteLine();
            ASSERT_NE(now, nullptr);
            std::vector<base::CPPOINT> head;
            double ahead = 0;
            for (std::uint32_t k = 0; k < now->getPointCount() && ahead < 100.0 / metresPerUnit; ++k) {
                if (k > 0)
                    ahead += std::hypot(now->getPoints()[k].x - now->getPoints()[k - 1].x,
                                        now->getPoints()[k].y - now->getPoints()[k - 1].y);
                head.push_back(now->getPoints()[k]);
            }
            ASSERT_GT(handed.size(), 5u);
            base::SPDPoint foot;
            float d;
            const double behind =
                head.size() > 1 ? calctest::nearestOnLine(head, handed[handed.size() - 6], &foot, &d) * metresPerUnit
                                : 1e9;
            recalculations.push_back("second " + std::to_string(n) + ": a turn back at " + std::to_string(uTurn) +
                                     " m, " + std::to_string(behind) + " m from the car a second before");
            EXPECT_LT(uTurn, 0.0f) << recalculations.back();
            EXPECT_GT(behind, 8.0) << recalculations.back();
        }
    }
    base::ignoreResult(calc->removeProgressSubscriber(&starts), "setup: the checks that follow see what it did");
    std::string told;
    for (const auto& r : recalculations) told += r + "; ";
    ASSERT_TRUE(turnedOff) << "the fixes reach the junction";
    EXPECT_EQ(starts.started - startsBefore, 1) << "one recalculation, then the new route is followed: " << told;
}

INSTANTIATE_TEST_SUITE_P(ReceiverAndTrace, TurnOffDrive, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Trace" : "Receiver"; });

}  // namespace
