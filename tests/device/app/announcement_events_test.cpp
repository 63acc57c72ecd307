// The announcement events: which phrase each one composes, and at which distance or point of interest it becomes
// due.

#include "device/app/announcement_events.h"

#include <gtest/gtest.h>

#include <tuple>

#include "guidance_fixture.h"
#include "routing/directions/refined_direction.h"

namespace {

using namespace device;
using guidancetest::Items;
using guidancetest::soundsOf;

TEST(AnnouncementEvents, DistancesAreSaidInHundredsOfMetresThenKilometres) {
    const std::pair<int, int> cases[] = {{0, 58},    {262, 58},  {263, 73},  {949, 79},  {950, 80},  {951, 81},
                                         {1000, 81}, {1001, 81}, {1499, 81}, {1500, 82}, {8499, 88}, {8500, 47}};
    for (const auto& [metres, sound] : cases) EXPECT_EQ(distanceSound(metres), sound) << metres << " m";
}

TEST(AnnouncementEvents, ArrivalIsWordedByWhatTheStopWasMadeFrom) {
    constexpr data::IDObject_t kAddressPoint = 77;
    Items object;
    object.add(3, 100).add(directions::kCodeArrive, 10).add(directions::kCodeEnd, 0, kAddressPoint);
    EXPECT_EQ(manoeuvreSound(directions::kCodeArrive, object.list, 1, 0), 93);
    EXPECT_EQ(manoeuvreSound(directions::kCodeArrive, object.list, 1, kPhraseImmediate), 91);
    // The stop item after an arrival manoeuvre has been said already.
    EXPECT_EQ(manoeuvreSound(directions::kCodeEnd, object.list, 2, 0), 0);

    Items bare;
    bare.add(3, 100).add(directions::kCodeWaypoint, 0).add(2, 100).add(directions::kCodeEnd, 0);
    EXPECT_EQ(manoeuvreSound(directions::kCodeEnd, bare.list, 3, 0), 92);
    EXPECT_EQ(manoeuvreSound(directions::kCodeEnd, bare.list, 3, kPhraseImmediate), 8);
    EXPECT_EQ(manoeuvreSound(directions::kCodeWaypoint, bare.list, 1, 0), 94);
    EXPECT_EQ(manoeuvreSound(directions::kCodeWaypoint, bare.list, 1, kPhraseImmediate), 7);
    Items waypoint;
    waypoint.add(3, 100).add(directions::kCodeWaypoint, 0, 5);
    EXPECT_EQ(manoeuvreSound(directions::kCodeWaypoint, waypoint.list, 1, 0), 90);
    // Other manoeuvres are their own sound.
    EXPECT_EQ(manoeuvreSound(3, bare.list, 0, 0), 3);
    EXPECT_EQ(manoeuvreSound(directions::kCodeRoundabout, bare.list, 0, 0), 60) << "a roundabout without its exit";
    auto ring = std::make_unique<directions::CPRefinedDirection>();
    base::ignoreResult(ring->setCode(directions::kCodeRoundabout), "setup: the checks that follow see what it did");
    ring->setRoundaboutEntryNumber(3);
    const std::vector<directions::CPDirection*> withExit{ring.get()};
    EXPECT_EQ(manoeuvreSound(directions::kCodeRoundabout, withExit, 0, 0), 63);
}

/// A state approaching the manoeuvre at `next` at a speed; defaults for the timings.
SPGuidanceState approaching(const Items& items, int next, float speed, float distance) {
    SPGuidanceState state;
    state.elements = &items.list;
    state.currentIndex = next - 1;
    state.nextIndex = next;
    state.nextKind = items.list[next]->getCode();
    state.speed = speed;
    state.distanceToNext = distance;
    return state;
}

TEST(AnnouncementEvents, WarningsOpenAtTheDistancesTheirTimesGiveAtTheSpeed) {
    Items items;
    items.add(1, 3000).add(3, 200);
    CPFarWarningEvent far;
    CPCloseWarningEvent close;
    CPLastWarningEvent last;
    // 100 km/h: the far warning below 57 s (1583 m), the close one between 20 and 23 s (556 to 639 m), the last
    // one below 5 s (139 m).
    const struct {
        float metres;
        bool far, close, last;
    } at100[] = {{1590, false, false, false}, {1580, true, false, false}, {640, true, false, false},
                 {630, true, true, false},    {550, true, false, false},  {140, true, false, false},
                 {138, true, false, true}};
    for (const auto& c : at100) {
        SPGuidanceState state = approaching(items, 1, 100.0f, c.metres);
        EXPECT_EQ(far.isDue(state), c.far) << c.metres;
        EXPECT_EQ(close.isDue(state), c.close) << c.metres;
        EXPECT_EQ(last.isDue(state), c.last) << c.metres;
    }
    // Slower than the warning speed the times are taken at 60 km/h, and the far warning is not given at all.
    SPGuidanceState slow = approaching(items, 1, 30.0f, 84.0f);
    EXPECT_FALSE(last.isDue(slow));
    slow.distanceToNext = 83.0f;
    EXPECT_TRUE(last.isDue(slow));
    slow.distanceToNext = 500.0f;
    EXPECT_FALSE(far.isDue(slow));
}

class PlayedEvents : public ::testing::Test {
protected:
    std::vector<int> fired(CPAnnouncementEvent& event, SPGuidanceState& state) {
        const base::HRESULT result = event.fire(state, player);
        EXPECT_TRUE(base::succeeded(result)) << std::hex << result << " " << player.getCount();
        (void)player.stop();  // a player that has not started answers that it has nothing to stop
        return soundsOf(player);
    }
    guidancetest::NumberedSounds sounds;
    CPSoundPlayer player;
};

TEST_F(PlayedEvents, ALastWarningCarriesOnToACloseFollowingManoeuvre) {
    Items items;
    items.add(1, 500).add(3, 150).add(2, 300);
    CPCloseWarningEvent close;
    CPManoeuvreEvent first;
    CPLastWarningEvent last;
    last.setLink(&close, 0);
    last.setLink(&first, 1);
    SPGuidanceState state = approaching(items, 1, 50.0f, 60.0f);
    state.followingIndex = 2;
    state.followingKind = 2;
    state.nextToFollowing = 150.0f;
    EXPECT_EQ(fired(last, state), (std::vector<int>{3, 56, 2}));
    // The following manoeuvre's close warning and first announcement count as given.
    EXPECT_EQ(close.getLastAnnounced(), 2);
    EXPECT_EQ(first.getLastAnnounced(), 2);

    state.nextToFollowing = 350.0f;
    EXPECT_EQ(fired(last, state), (std::vector<int>{3, 57, 74, 2}));
    // Farther than 400 m the following manoeuvre waits for its own announcements.
    state.nextToFollowing = 401.0f;
    EXPECT_EQ(fired(last, state), (std::vector<int>{3}));
}

TEST_F(PlayedEvents, TheFirstAnnouncementWaitsForFiftyMetresOfApproachAndComesOncePerManoeuvre) {
    Items items;
    items.add(1, 2000).add(3, 200).add(1, 900).add(2, 100);
    CPManoeuvreEvent first;
    CPFarWarningEvent far;
    CPCloseWarningEvent close;
    first.setLink(&far, 0);
    first.setLink(&close, 1);
    SPGuidanceState state = approaching(items, 1, 50.0f, 1200.0f);
    EXPECT_FALSE(first.isDue(state)) << "the distance is only remembered";
    state.distanceToNext = 1160.0f;
    EXPECT_FALSE(first.isDue(state));
    state.distanceToNext = 1140.0f;
    ASSERT_TRUE(first.isDue(state));
    // At 50 km/h 1140 m are 82 s: within neither the far nor the close warning's time.
    EXPECT_EQ(fired(first, state), (std::vector<int>{81, 3}));
    EXPECT_EQ(far.getLastAnnounced(), -1);
    state.distanceToNext = 1000.0f;
    EXPECT_FALSE(first.isDue(state));

    // The next manoeuvre, first heard 250 m ahead: its far and close warnings are settled with it.
    state = approaching(items, 3, 50.0f, 320.0f);
    EXPECT_FALSE(first.isDue(state));
    state.distanceToNext = 250.0f;
    ASSERT_TRUE(first.isDue(state));
    EXPECT_EQ(fired(first, state), (std::vector<int>{58, 2}));
    EXPECT_EQ(far.getLastAnnounced(), 3);
    EXPECT_EQ(close.getLastAnnounced(), 3);
}

TEST_F(PlayedEvents, AfterAResetOnlyItsOwnAnnouncementLetsTheFirstOneSpeakWithinTheLastWarningsTime) {
    // At 50 km/h the last warning's 5 s are taken at 60 km/h: 83 m. The second manoeuvre is approached from 130 m
    // to 85 m, then to 75 m: fifty-five metres of approach, the last one within the last warning's time.
    Items items;
    items.add(1, 2000).add(3, 200).add(1, 900).add(2, 100);
    CPManoeuvreEvent first;
    CPFarWarningEvent far;
    far.setLink(&first, 0);
    const auto dueWithinLastWarning = [&] {
        SPGuidanceState state = approaching(items, 3, 50.0f, 130.0f);
        EXPECT_FALSE(first.isDue(state)) << "the distance is only remembered";
        state.distanceToNext = 85.0f;
        EXPECT_FALSE(first.isDue(state)) << "not yet fifty metres nearer";
        state.distanceToNext = 75.0f;
        return first.isDue(state);
    };
    // Settled by the far warning of the first manoeuvre, the event has not spoken since its reset.
    SPGuidanceState state = approaching(items, 1, 100.0f, 1500.0f);
    (void)fired(far, state);
    ASSERT_EQ(first.getLastAnnounced(), 1);
    EXPECT_FALSE(dueWithinLastWarning());
    // Once it has announced the first manoeuvre itself, it announces the next one even that near.
    first.reset();
    state = approaching(items, 1, 50.0f, 1200.0f);
    (void)first.isDue(state);
    state.distanceToNext = 1140.0f;
    ASSERT_TRUE(first.isDue(state));
    (void)fired(first, state);
    EXPECT_TRUE(dueWithinLastWarning());
}

TEST_F(PlayedEvents, AWarningThatWouldRepeatTheFirstAnnouncementsWordsIsNotGiven) {
    // At 50 km/h the close warning is due from 383 m to 333 m (23 to 20 s at 60 km/h), at 100 km/h the far one
    // below 1583 m.
    Items items;
    items.add(1, 3000).add(3, 200);
    CPManoeuvreEvent first;
    CPFarWarningEvent far;
    CPCloseWarningEvent close;
    first.setLink(&far, 0);
    first.setLink(&close, 1);
    far.setLink(&first, 0);
    close.setLink(&first, 0);
    const struct {
        float speed, firstAt, warningAt;
        bool due;
    } cases[] = {{50, 394, 379, false},
                 {50, 445, 374, false},
                 {50, 480, 379, true},
                 {100, 1700, 1580, false},
                 {100, 2600, 1580, true}};
    for (const auto& c : cases) {
        first.reset();
        far.reset();
        close.reset();
        SPGuidanceState state = approaching(items, 1, c.speed, c.firstAt);
        EXPECT_EQ(fired(first, state), (std::vector<int>{distanceSound(static_cast<int>(c.firstAt)), 3}));
        state.distanceToNext = c.warningAt;
        CPAnnouncementEvent& warning = c.speed > 90 ? static_cast<CPAnnouncementEvent&>(far) : close;
        EXPECT_EQ(warning.isDue(state), c.due) << c.firstAt << " m, then " << c.warningAt << " m";
    }
    // Once the next manoeuvre is ahead, what was said of the last one counts no more.
    Items two;
    two.add(1, 500).add(3, 400).add(2, 400);
    first.reset();
    close.reset();
    SPGuidanceState state = approaching(two, 1, 50.0f, 394.0f);
    (void)fired(first, state);
    state = approaching(two, 2, 50.0f, 379.0f);
    EXPECT_TRUE(close.isDue(state));
}

TEST_F(PlayedEvents, AMissingSoundSaysNothingAndStillSettlesTheManoeuvre) {
    Items items;
    items.add(1, 100).add(guidancetest::kLastSound + 1, 100);
    CPLastWarningEvent last;
    SPGuidanceState state = approaching(items, 1, 50.0f, 40.0f);
    EXPECT_EQ(last.fire(state, player), base::E_FAIL);
    EXPECT_EQ(player.getCount(), 0u);
    EXPECT_FALSE(last.isDue(state));
}

/// Points of interest around a vehicle driving east at 100 km/h without a route, as the program's searcher finds
/// them.
class POIWarnings : public PlayedEvents {
protected:
    struct World : IPPOIEnvironment {
        void readState(SPPOITrackState& out) override { out = state; }
        bool getRouteAhead(double, geometry::CPPolylineGeometry&) override { return false; }
        double metresPerUnit() const override { return 1.0; }
        void forEachObject(const base::SPDRect& area, std::uint16_t code,
                           const std::function<void(const SPPOICandidate&)>& visit) override {
            for (const auto& [id, pointCode, x] : points) {
                if (pointCode != code || x < area.left || x > area.right) continue;
                SPPOICandidate c;
                c.id = id;
                c.isPOI = true;
                c.x = x;
                c.name = u"Punkt";
                visit(c);
            }
        }
        bool hasFeatureCode(std::uint16_t) override { return true; }
        void setSymbolDisplayMode(std::uint16_t, int) override {}

        SPPOITrackState state{true, 0.0, 0.0, 90.0f, 100.0f, false, 0.0f, true};
        std::vector<std::tuple<data::IDObject_t, std::uint16_t, double>> points;
    };
    void SetUp() override {
        CPPOISearcher::setEnvironment(&world);
        searcher().removeAllCategories();
        state.speed = 100.0f;
    }
    void TearDown() override {
        world.points.clear();
        searcher().removeAllCategories();
        searcher().forgetAnnounced();
        searcher().search(true);
        CPPOISearcher::setEnvironment(nullptr);
    }
    static CPPOISearcher& searcher() { return CPPOISearcher::getInstance(); }
    /// A category of one code in a cone of 60 degrees up to 1 km ahead.
    void choose(std::uint16_t code, std::uint32_t type) {
        CPPOISearcherCategoryInfo info;
        info.featureCodes = {code};
        info.name = u"Test";
        info.categoryType = type;
        CPPOISearcherCategory category = info.makeCategory();
        category.radius = 1000.0f;
        category.angle = 60.0f;
        category.minDistanceDifference = 0.0f;
        searcher().addCategory(category);
    }

    World world;
    SPGuidanceState state;
};

TEST_F(POIWarnings, APointAheadIsWarnedOfOnceWithItsDistanceAndItsOwnSound) {
    choose(110, 0);
    world.points = {{1, 110, 400.0}};
    searcher().search(true);
    CPPOIWarningEvent event;
    ASSERT_TRUE(event.isDue(state));
    // Faster than the slow-down speed (90 km/h): slow down, in 400 m, the point's own sound.
    EXPECT_EQ(fired(event, state), (std::vector<int>{102, 74, 110}));
    EXPECT_FALSE(event.isDue(state)) << "the point now waits to be passed";

    // A plain warning of a code without a sound of its own says the general one.
    choose(6000, 1);
    world.points.push_back({2, 6000, 300.0});
    searcher().search(true);
    ASSERT_TRUE(event.isDue(state));
    EXPECT_EQ(player.clear(), base::S_OK);
    EXPECT_EQ(fired(event, state), (std::vector<int>{73, 100}));
}

TEST_F(POIWarnings, ASilentCategoryAheadEndsTheWarnings) {
    choose(110, 2);
    choose(111, 1);
    world.points = {{1, 110, 200.0}, {2, 111, 500.0}};
    searcher().search(true);
    ASSERT_EQ(searcher().getWarnings().size(), 2u);
    CPPOIWarningEvent event;
    EXPECT_FALSE(event.isDue(state));
}

TEST_F(POIWarnings, CuriositiesAreCollectedOnlyWhenTheirTextLiesInTheMapData) {
    CPCuriosityEvent event;
    choose(110, 1);
    world.points = {{1, 110, 400.0}};
    searcher().search(true);
    EXPECT_FALSE(event.isDue(state)) << "never due";
    EXPECT_TRUE(event.getCuriosities().empty()) << "a point without a multimedia text is no curiosity";
    EXPECT_EQ(event.countCuriosities({}, nullptr), 0);
}

TEST(AnnouncementEvents, TheReminderSpeaksAfterFiftyKilometresOutsideTheWarningWindows) {
    Items items;
    items.add(1, 90000).add(3, 100);
    CPReminderEvent reminder;
    SPGuidanceState state = approaching(items, 1, 80.0f, 60000.0f);
    EXPECT_FALSE(reminder.isDue(state));
    state.distanceToNext = 10001.0f;
    EXPECT_FALSE(reminder.isDue(state));
    state.distanceToNext = 9999.0f;
    EXPECT_TRUE(reminder.isDue(state));
    // Nearer than 2.5 km only between the manoeuvre's own warnings, and never in the last 500 m.
    for (const auto& [metres, due] :
         std::vector<std::pair<float, bool>>{{2300, true}, {2000, false}, {1700, true}, {499, false}}) {
        state.distanceToNext = metres;
        EXPECT_EQ(reminder.isDue(state), due) << metres;
    }
}

}  // namespace
