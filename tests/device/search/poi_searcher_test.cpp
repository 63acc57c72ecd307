// Points of interest ahead of the vehicle: which are taken, which warn, and how announcements are remembered.

#include "device/search/poi_searcher.h"

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "platform/os/text.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <map>

namespace device {
namespace {

/// A flat world in metres: the vehicle, an optional straight route and points of interest.
class FakeWorld : public IPPOIEnvironment {
public:
    // Tests fill this by brace lists in the order of the fields. The padded default name keeps an
    // empty warning name from being explained by a nameless point, and its spaces have to be
    // trimmed by whoever shows it.
    struct Point {
        data::IDObject_t id;
        std::uint16_t code;
        double x, y;
        const char16_t* description = u"";
        const char16_t* name = u"  Point  ";
    };

    // Hands out a copy of the public state, so a test moves the vehicle by changing the state
    // between two calls to the searcher.
    void readState(SPPOITrackState& out) override { out = state; }
    bool getRouteAhead(double length, geometry::CPPolylineGeometry& out) override {
        // Without a route the output line stays untouched, and the false result is what tells the
        // caller so.
        if (!state.routeExists) return false;
        // North from the position, as far as asked.
        base::CPPOINT* points = new base::CPPOINT[2]{{static_cast<int>(state.x), static_cast<int>(state.y)},
                                                     {static_cast<int>(state.x), static_cast<int>(state.y + length)}};
        out.setPoints(2, points, 0);
        return true;
    }
    // One unit is one metre, so coordinates, radii and distances in the tests can be compared as
    // plain numbers.
    double metresPerUnit() const override { return 1.0; }
    void forEachObject(const base::SPDRect& area, std::uint16_t code,
                       const std::function<void(const SPPOICandidate&)>& visit) override {
        for (const Point& p : points) {
            // The edges of the area count as inside. Since y grows to the north, bottom is the
            // smaller bound and top the larger.
            if (p.code != code || p.x < area.left || p.x > area.right || p.y < area.bottom || p.y > area.top) continue;
            SPPOICandidate c;
            c.id = p.id;
            c.isPOI = true;
            c.x = p.x;
            c.y = p.y;
            c.name = p.name;
            c.description = p.description;
            visit(c);
        }
    }
    bool hasFeatureCode(std::uint16_t) override { return true; }
    // The last mode set for a code wins. A code that was never given a mode has no entry, which
    // lets a test check for that too.
    void setSymbolDisplayMode(std::uint16_t code, int mode) override { modes[code] = mode; }

    SPPOITrackState state;
    std::vector<Point> points;
    std::map<std::uint16_t, int> modes;
};

class POISearcher : public ::testing::Test {
protected:
    // The constructor takes up categories saved in the settings, as the last test relies on, so
    // the list is emptied to give each test the same start.
    void SetUp() override {
        searcher = std::make_unique<CPPOISearcher>(&world, nullptr);
        searcher->removeAllCategories();
    }
    // Runs before the members are destroyed, so the settings are closed while the registry file
    // and its folder still exist.
    void TearDown() override { kernel::CPSettingsLoader::closeAll(); }

    /// A chosen category of one code with its type's defaults, then the given changes.
    CPPOISearcherCategory category(std::uint16_t code, std::uint32_t type) {
        // The defaults depend on the type, so a test states just the limits that matter to it and
        // changes them before addCategory.
        CPPOISearcherCategoryInfo info;
        info.featureCodes = {code};
        info.name = u"Test";
        info.categoryType = type;
        return info.makeCategory();
    }
    // Keeps the order of the warning list, so the comparisons in the tests check the order of the
    // warnings as well as their ids.
    std::vector<data::IDObject_t> warned() const {
        std::vector<data::IDObject_t> ids;
        for (const auto& w : searcher->getWarnings()) ids.push_back(w->id);
        return ids;
    }
    // The tests' route starts at y = 0 and runs north, so the distance along it equals y. Both
    // must change together, or the position and the progress on the route would contradict each
    // other.
    void driveAlongRoute(float routeDistance) {
        world.state.routeDistance = routeDistance;
        world.state.y = routeDistance;
    }

    // The order of the members matters: the registry file and the settings folder are made from
    // this folder, and the searcher holds a pointer to the world. Destruction runs in reverse, so
    // the searcher goes first and the folder last.
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{kernel::FlavourKind::pc};
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
    FakeWorld world;
    std::unique_ptr<CPPOISearcher> searcher;
};

TEST_F(POISearcher, FreeDrivingWarnsInsideTheConeAheadAndWithinTheRadius) {
    world.state.fixValid = true;
    world.state.heading = 90.0f;  // east
    auto c = category(5000, 1);
    c.radius = 500.0f;
    // The angle is the full width of the cone, 30 degrees to each side of the heading. Point 5 is
    // about 361 m away, well within the radius, so its 34 degrees alone keep it out.
    c.angle = 60.0f;
    c.minDistanceDifference = 0.0f;  // no merging of near points here
    searcher->addCategory(c);
    world.points = {
        {1, 5000, 300, 0},      // straight ahead
        {2, 5000, -300, 0},     // behind
        {3, 5000, 0, 300},      // to the left, 90 degrees off
        {4, 5000, 600, 0},      // ahead beyond the radius
        {5, 5000, 300, 200},    // 34 degrees off, outside the 60 degree cone
        {6, 5000, 300, 100},    // 18 degrees off: in
        {7, 5000, 1400, 1400},  // beyond the search area
    };
    searcher->search(true);
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{1, 6}));
    EXPECT_TRUE(searcher->isInRange(1));
    EXPECT_FALSE(searcher->isInRange(2));
    // The found list is wider than the warnings: points behind, beside and beyond the radius are
    // in it, because cone and radius decide about warning and not about finding.
    EXPECT_EQ(searcher->getFound(0).size(), 6u);  // all but the one outside the search square
    EXPECT_FLOAT_EQ(searcher->getCurrentDistance(*searcher->getWarnings().front()), 300.0f);
}

TEST_F(POISearcher, AlongTheRouteTakesPointsByTheirSideAndDistanceAhead) {
    // The values follow the field order of the state: a valid fix at the origin, heading 0 for
    // north, speed 50, and a route with 0 m driven.
    world.state = {true, 0, 0, 0.0f, 50.0f, true, 0.0f, false};
    searcher->addCategory(category(6000, 0));  // type 0: Left 20, Right 100, MaxDist 1000
    ASSERT_FLOAT_EQ(searcher->getChosenCategories()[0].left, 20.0f);
    world.points = {
        {1, 6000, 50, 400},   // right of the northward route
        {2, 6000, -50, 400},  // left, farther than Left
        {3, 6000, -10, 600},  // left, near
        {4, 6000, 100, 700},  // exactly Right from the route: not taken
        {5, 6000, 0, 5},      // 5 m ahead: not taken
        {6, 6000, 30, 1800},  // found, but beyond MaxDist for warning
    };
    searcher->search(true);
    // Points 1, 3 and 6 are found. The side limits and the 5 m point are settled here, while
    // MaxDist holds back point 6 only when warnings are chosen.
    EXPECT_EQ(searcher->getFound(0).size(), 3u);
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{1, 3}));

    // 350 m on, the first is 50 m ahead; after passing it, it drops out.
    driveAlongRoute(350.0f);
    // Works on the points already found, without a new search. Point 1 is now 400 - 350 = 50 m
    // ahead and point 3 is 250 m ahead.
    searcher->updateWarnings(false);
    ASSERT_EQ(warned(), (std::vector<data::IDObject_t>{1, 3}));
    EXPECT_NEAR(searcher->getWarnings()[0]->distance, 50.0f, 1.0f);
    // Point 1 now lies 50 m behind, and point 3 is 600 - 450 = 150 m ahead.
    driveAlongRoute(450.0f);
    searcher->updateWarnings(false);
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{3}));
    EXPECT_NEAR(searcher->getCurrentDistance(*searcher->getWarnings()[0]), 150.0f, 1.0f);
}

TEST_F(POISearcher, TypeOnePointsWarnOnceOrOnceMoreWhenCloseWithRepeat) {
    world.state = {true, 0, 0, 0.0f, 50.0f, true, 0.0f, false};
    auto once = category(7000, 1);
    auto twice = category(7001, 1);
    // With repeat set, a first announcement does not use the point up: it stays in the list for a
    // second one near the point.
    twice.repeat = 1;
    searcher->addCategory(once);
    searcher->addCategory(twice);
    world.points = {{1, 7000, 10, 400}, {2, 7001, 10, 420}};
    searcher->search(true);
    ASSERT_EQ(warned(), (std::vector<data::IDObject_t>{1, 2}));
    for (const auto& w : searcher->getWarnings()) searcher->recordAnnouncement(w);
    // Point 2 is still 420 - 100 = 320 m ahead, too far for the close warning, while point 1 has
    // had its single announcement and leaves the list.
    driveAlongRoute(100.0f);
    searcher->updateWarnings(false);
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{2}));  // still awaiting the close warning
    EXPECT_TRUE(searcher->getWarnings()[0]->awaitingClose);
    // Now 420 - 300 = 120 m remain, which is under the 150 m limit and ends the waiting.
    driveAlongRoute(300.0f);
    searcher->updateWarnings(false);
    ASSERT_EQ(warned(), (std::vector<data::IDObject_t>{2}));
    EXPECT_FALSE(searcher->getWarnings()[0]->awaitingClose);  // within 150 m
    searcher->recordAnnouncement(searcher->getWarnings()[0]);
    // Both points are still ahead, by 40 m and 60 m, so the list is empty because of the recorded
    // announcements and not because the points were passed.
    driveAlongRoute(360.0f);
    searcher->updateWarnings(false);
    EXPECT_TRUE(warned().empty());
    // The next search skips both while they stay remembered.
    searcher->search(true);
    EXPECT_TRUE(searcher->getFound(0).empty());
    EXPECT_TRUE(searcher->getFound(1).empty());
    // Must come before the next search, which would otherwise leave out both points again.
    searcher->forgetAnnounced();
    driveAlongRoute(0.0f);
    searcher->search(false);  // back along the route by more than 20 m: searches at once
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{1, 2}));
}

TEST_F(POISearcher, CloseSoundlessPointsOfOneCategoryGiveOneWarning) {
    world.state = {true, 0, 0, 0.0f, 50.0f, true, 0.0f, false};
    auto c = category(8000, 1);
    c.minDistanceDifference = 200.0f;
    c.maxDistance = 1000.0f;
    searcher->addCategory(c);
    // Point 2 is 150 m after point 1, less than the 200 m difference, and is merged into it. Point
    // 3 is 400 m after point 1 and warns by itself. Point 4 is just 20 m after point 3 but has a
    // sound of its own, so it is not merged.
    world.points = {{1, 8000, 10, 300}, {2, 8000, 10, 450}, {3, 8000, 10, 700}, {4, 8000, 10, 720, u"sound://x"}};
    searcher->search(true);
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{1, 3, 4}));
    // A merged point stays in the found list, here at index 1, and is kept out of the warnings by
    // its count.
    EXPECT_EQ(searcher->getFound(0)[1]->announcementCount, 2);  // counted as announced with the first
}

TEST_F(POISearcher, CategoriesSetTheSymbolLookAndTheRouteKeepsItsSpeedLimit) {
    searcher->addCategory(category(9000, 1));
    searcher->addCategory(category(9001, 0));
    searcher->addCategory(category(9002, 2));
    // Type 1 sets mode 2 and type 0 sets mode 0. Comparing the whole map also proves that type 2
    // sets no mode for 9002.
    EXPECT_EQ(world.modes, (std::map<std::uint16_t, int>{{9000, 2}, {9001, 0}}));
    EXPECT_TRUE(searcher->removeCategory(9001));
    EXPECT_FALSE(searcher->removeCategory(9001));
    // Removing a category sets the mode of its code to -1 instead of leaving the last one in
    // force.
    EXPECT_EQ(world.modes[9001], -1);
    // The index is a position in the list and not a lasting handle: 9002 moved from 2 to 1 when
    // 9001 was removed.
    EXPECT_EQ(searcher->findChosenIndex(9002), 1);

    world.state = {true, 0, 0, 0.0f, 20.0f, true, 0.0f, false};
    auto slow = category(9100, 0);
    // At speed 20 the category is below its minimum and gives no warning. At 40 the same point
    // warns after updateWarnings, with no further call to search.
    slow.minSpeed = 30.0f;
    searcher->removeAllCategories();
    searcher->addCategory(slow);
    world.points = {{1, 9100, 10, 300}};
    searcher->search(true);
    EXPECT_TRUE(warned().empty());
    world.state.speed = 40.0f;
    searcher->updateWarnings(true);
    EXPECT_EQ(warned(), (std::vector<data::IDObject_t>{1}));
}

// The name starts after the sound prefix, wherever that stands in the description, and ends before
// the next double slash, so a following callto part is cut off.
TEST(POISearcherTexts, SoundNamesComeFromTheDescription) {
    const struct {
        const char16_t* description;
        const char16_t* sound;
    } cases[] = {
        {u"sound://castle", u"castle"},
        {u"Open daily sound://castle", u"castle"},
        {u"sound://castle//callto://123", u"castle"},
        {u"no sound here", u""},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPPOISearcher::getSoundName(c.description), base::CPString(c.sound))
            << platform::toUtf8(c.description);
}

TEST_F(POISearcher, TheNamedPointBesideTheRoadIsTheNearestOfItsCodes) {
    world.state = {true, 0, 0, 0.0f, 50.0f, true, 0.0f, false};
    searcher->addCategory(category(6000, 0));
    world.points = {{1, 6000, 10, 300}};
    searcher->search(true);
    // Point 1 warns and has a name, but its code is not one of the two whose names are shown.
    EXPECT_TRUE(searcher->getWarningName().isEmpty());
    searcher->addCategory(category(kCodeNamedBesideRoadA, 1));
    searcher->addCategory(category(kCodeNamedBesideRoadB, 1));
    // The nearer point belongs to the category added later, so choosing the first warning instead
    // of the nearest would give Far. The spaces around Near check the trimming.
    world.points = {{2, kCodeNamedBesideRoadA, 10, 280, u"", u"Far"},
                    {3, kCodeNamedBesideRoadB, 10, 250, u"", u" Near "}};
    searcher->search(true);
    EXPECT_EQ(searcher->getWarningName(), base::CPString(u"Near"));
    // Warnings are grouped by category before distance: point 3 is 30 m nearer than point 2 and
    // still comes last.
    EXPECT_EQ(searcher->getWarnings().back()->id, 3u);  // by category first
}

TEST_F(POISearcher, SettingsKeepTheCategoriesButNotTheNamedOnesAndDropStaleKeys) {
    auto first = category(4000, 1);
    first.maxDistance = 750.0f;
    first.repeat = 1;
    searcher->addCategory(first);
    searcher->addCategory(category(4001, 1));
    searcher->addCategory(category(4002, 0));
    searcher->addCategory(category(4003, 1));
    // Saves four categories first, so that the later save of three has entries left over to clear
    // away.
    searcher->saveSettings();
    searcher->removeAllCategories();
    searcher->addCategory(first);
    searcher->addCategory(category(kCodeNamedBesideRoadB, 1));
    searcher->addCategory(category(kCodeNamedBesideRoadA, 1));
    searcher->saveSettings();

    kernel::CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(base::kHKeyCurrentUser, u"Wendar\\POISearcher"), base::S_OK);
    std::uint32_t count = 0;
    base::ignoreResult(loader.readDWord(count, u"CategoriesCnt"), "setup: the checks that follow see what it did");
    // The count includes the two named categories, although a searcher without a catalogue brings
    // back just one of the three.
    EXPECT_EQ(count, 3u);
    base::ignoreResult(loader.closeSettings(), "setup: the checks that follow see what it did");

    // Keys 2 to 4 of the first save are gone: only the first category comes back (without a catalogue the
    // named ones cannot be added again).
    CPPOISearcher again(&world, nullptr);
    ASSERT_EQ(again.getChosenCategories().size(), 1u);
    EXPECT_FLOAT_EQ(again.getChosenCategories()[0].maxDistance, 750.0f);
    EXPECT_EQ(again.getChosenCategories()[0].repeat, 1u);
    EXPECT_EQ(again.getChosenCategories()[0].featureCodes, (std::vector<std::uint16_t>{4000}));
}

}  // namespace
}  // namespace device
