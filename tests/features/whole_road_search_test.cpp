// The device program's searches, which hand out whole roads of the road
// layer and read the filter as a search mode.

#include "config/flavour.h"
#include "features/road_search.h"
#include "geometry/calculator/geom_calculator.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <random>

using namespace roadtest;
using features::CPRoad;
using features::findNearestRoadElement;
using features::findRoadElementsInRect;
using features::findRoadElementsNear;

namespace {

// Checks the road searches against small sketched caches whose right answers follow from the
// geometry or from a walk over all roads. The tests fill a SketchRoadCache and put it in place
// with an InstalledCache, since the searches take no cache argument; where links matter, a
// TableGraph is put in place the same way. The cache also counts passes and logs layer masks, so
// that the course of a search can be checked as well as its answer. The graph tables are keyed by
// road id, which idOf reads.
data::IDObject_t idOf(data::CPObject* object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

/// A town of random short whole roads of 2 to 5 points over a square of side metres.
void buildWholeRoadTown(SketchRoadCache& cache, int roadCount, int side, unsigned seed) {
    std::mt19937 random(seed);
    // A road starts inside the square but may leave it: with 5 points it takes 4 steps, up to 1200
    // metres along each axis.
    std::uniform_int_distribution<int> coordinate(0, side), step(-300, 300), length(2, 5);
    for (int i = 0; i < roadCount; ++i) {
        std::vector<CPPOINT> points{{coordinate(random), coordinate(random)}};
        // Drawn once before the loop, so that the length stays fixed while the points are added.
        const int n = length(random);
        while (static_cast<int>(points.size()) < n) {
            points.push_back({points.back().x + step(random), points.back().y + step(random)});
        }
        cache.addWholeRoad(points);
    }
}

}  // namespace

TEST(NearestWholeRoad, AgreesWithLookingAtEveryRoad) {
    SketchRoadCache cache;
    buildWholeRoadTown(cache, 400, 20000, 5);
    cache.addRoad({{5000, 5000}, {5001, 5001}});  // a routing-level road is no whole road
    InstalledCache installed(cache);
    std::mt19937 random(3);
    // Points up to 3000 metres outside the town are asked for too, so that some searches have to
    // grow their square before they meet a road.
    std::uniform_int_distribution<int> coordinate(-3000, 23000);
    for (int i = 0; i < 500; ++i) {
        const int x = coordinate(random), y = coordinate(random);
        CPSmartPtr<CPRoad> found;
        CPPOINT onRoad{};
        ASSERT_EQ(findNearestRoadElement(x, y, &found, &onRoad, features::kRoadModeAny), S_OK) << x << "," << y;
        double expected = 1e300;
        // The plain answer to compare with: the smallest distance over all whole roads, with no
        // square and no index involved.
        for (SketchRoad* road : cache.wholeRoads) expected = std::min(expected, lineDistance(x, y, road->points()));
        auto* road = dynamic_cast<SketchRoad*>(found.get());
        ASSERT_NE(road, nullptr);
        // Distances are compared rather than roads, as two roads may lie equally near. The
        // tolerance grows with the distance: at 999 metres it is 0.001.
        EXPECT_NEAR(lineDistance(x, y, road->points()), expected, 1e-6 * (1 + expected)) << x << "," << y;
        // The point has whole-number coordinates, so it may lie beside the line. Dropping the
        // fractions of both moves it by less than 1.42 metres, which 1.5 covers.
        EXPECT_LE(lineDistance(onRoad.x, onRoad.y, road->points()), 1.5);
        EXPECT_NEAR(std::hypot(onRoad.x - x, onRoad.y - y), expected, 1.5);
    }
}

TEST(NearestWholeRoad, GrowsTheSquareBy1000MetresUpTo50Kilometres) {
    // Distance of the only road, the answer and the number of passes.
    struct Case {
        int distance;
        HRESULT expected;
        // One pass for each 1000 metres begun, and at least one: 1001 takes 2. A search that fails
        // has still made all 50.
        int passes;
    } cases[] = {{0, S_OK, 1},      {1000, S_OK, 1},     {1001, S_OK, 2},    {2500, S_OK, 3},
                 {50000, S_OK, 50}, {50001, E_FAIL, 50}, {60000, E_FAIL, 50}};
    for (const auto& c : cases) {
        // A fresh cache for each case, so that the pass count belongs to a single search.
        SketchRoadCache cache(100000);
        // The road stands upright across the x axis, so its nearest point to the origin is
        // (distance, 0) and the distance is exact.
        cache.addWholeRoad({{c.distance, -500}, {c.distance, 500}});
        InstalledCache installed(cache);
        CPSmartPtr<CPRoad> found;
        EXPECT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeAny), c.expected) << c.distance;
        EXPECT_EQ(!found, c.expected != S_OK) << c.distance;
        EXPECT_EQ(cache.wholeRoadQueries, c.passes) << c.distance;
    }
}

TEST(NearestWholeRoad, FirstOfEqualDistancesWinsAndOtherSourcesAreSkipped) {
    SketchRoadCache cache;
    // This road and the next both lie 50 metres from the origin, on opposite sides, so only the
    // order in which they were added can decide.
    auto* first = cache.addWholeRoad({{-100, 50}, {100, 50}});
    cache.addWholeRoad({{-100, -50}, {100, -50}});
    // The name sits on the search point itself and would win at distance 0 if objects other than
    // roads were counted.
    cache.addToWholeRoadLayer(cache.addName(u"Lipowa", false), {0, 0});
    InstalledCache installed(cache);
    CPSmartPtr<CPRoad> found;
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeAny), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(first));

    // The road of this second cache passes through the search point. Were its source searched, it
    // would beat the first road, which is 50 metres away.
    SketchRoadCache special(2000, 3);
    special.addWholeRoad({{0, 0}, {10, 0}});
    InstalledCache other(special);
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeAny), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(first)) << "a source of another kind holds no roads to bind to";
}

// The roads lie 1 to 5 metres from the origin, so the answer shows which nearer ones a mode
// refused. Connected passes over the road at 1, open over those at 1, 2 and 3, and routable over
// those at 1 and 2, while it accepts the closed one at 3.
TEST(NearestWholeRoad, ModesRefuseWhatTheGraphAndTheRoadSay) {
    SketchRoadCache cache;
    auto* disconnected = cache.addWholeRoad({{-50, 1}, {50, 1}});
    auto* ferry = cache.addWholeRoad({{-50, 2}, {50, 2}});
    // The feature code is all that sets this road apart; its link is as open as the others, so a
    // refusal must come from the code.
    ferry->featureCode = 10170;
    auto* closed = cache.addWholeRoad({{-50, 3}, {50, 3}});
    auto* unroutable = cache.addWholeRoad({{-50, 4}, {50, 4}});
    unroutable->attributes = 0;
    auto* open = cache.addWholeRoad({{-50, 5}, {50, 5}});
    InstalledCache installed(cache);
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    graph.disconnectedRoads.insert(idOf(disconnected));
    // The disconnected road gets an open first link as well, so that its entry in
    // disconnectedRoads is the one reason to refuse it. The closed road is left out because its
    // link needs the closed flag.
    for (SketchRoad* road : {disconnected, ferry, unroutable, open}) {
        // The low 8 bits of the id are dropped, so two roads get different links only if their ids
        // differ above those bits. Id 0x300 would give link 0x01000003.
        const data::IDLinkGlobal_t link = 0x01000000u | (idOf(road) >> 8);
        graph.firstLinks[idOf(road)] = link;
        graph.setLink(link, 0, 3);
    }
    graph.firstLinks[idOf(closed)] = 0x01000999u;
    graph.setLink(0x01000999u, 0, 3, true);

    const struct {
        int mode;
        SketchRoad* expected;
    } cases[] = {{features::kRoadModeAny, disconnected},
                 {features::kRoadModeConnected, ferry},
                 {features::kRoadModeOpen, unroutable},
                 {features::kRoadModeRoutable, closed},
                 {9, closed}};
    for (const auto& c : cases) {
        CPSmartPtr<CPRoad> found;
        ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, c.mode), S_OK) << c.mode;
        EXPECT_EQ(found.get(), static_cast<CPRoad*>(c.expected)) << c.mode;
    }
    // With a further link the closed road counts as open, and at 3 metres it now beats the
    // unroutable one at 4.
    graph.objectLinks[idOf(closed)] = {0x01000998u};
    CPSmartPtr<CPRoad> found;
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeOpen), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(closed)) << "a closed first link with further links is no closed road";
}

// The second argument of setLink is the level and the third the class. The upper road was added
// first and would win a plain tie at 100 metres, so the lower one can win only through its level,
// 0 against 2.
TEST(NearestWholeRoad, SettlementsWeighTheDistanceByTheLevelOfTheFirstLink) {
    SketchRoadCache cache;
    auto* upper = cache.addWholeRoad({{-50, 100}, {50, 100}});
    auto* lower = cache.addWholeRoad({{-50, -100}, {50, -100}});
    auto* minor = cache.addWholeRoad({{-50, 1}, {50, 1}});
    auto* unlinked = cache.addWholeRoad({{-50, 2}, {50, 2}});
    InstalledCache installed(cache);
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    graph.firstLinks = {{idOf(upper), 1}, {idOf(lower), 2}, {idOf(minor), 3}};
    graph.setLink(1, 2, 3);
    graph.setLink(2, 0, 3);
    // Level 6 with this class is refused outright; otherwise this road, 1 metre away, would be a
    // strong rival to the one at 100.
    graph.setLink(3, 6, 12);
    CPSmartPtr<CPRoad> found;
    CPPOINT onRoad{};
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, &onRoad, features::kRoadModeSettlement), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(lower)) << "the lower level wins at the same distance";
    EXPECT_EQ(onRoad, (CPPOINT{0, -100}));
    // A minor class still counts up to level 5; a road without a first link never does.
    graph.setLink(3, 5, 12);
    // Without first links the two far roads drop out, which leaves the minor road as the one
    // candidate.
    graph.firstLinks.erase(idOf(upper));
    graph.firstLinks.erase(idOf(lower));
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeSettlement), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(minor));
    graph.firstLinks.erase(idOf(minor));
    EXPECT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeSettlement), E_FAIL);
    // The pointer still held the minor road from the search before, so a failed search has to
    // clear it.
    EXPECT_FALSE(found);
    // The same roads are found again without the settlement rules, so the failure came from the
    // mode and not from the cache.
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, features::kRoadModeAny), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPRoad*>(minor));
    (void)unlinked;
}

TEST(WholeRoadsNear, TakeTheRadiusInclusivelyNeverTwiceAndReportEveryObjectWalked) {
    SketchRoadCache cache;
    auto* atRadius = cache.addWholeRoad({{100, -10}, {100, 10}});
    auto* inside = cache.addWholeRoad({{-20, -10}, {-20, 10}});
    // The nearest end is about 112.7 metres away, outside the radius, yet this road is among the
    // four objects reported as walked.
    cache.addWholeRoad({{101, 50}, {101, 60}});
    cache.addToWholeRoadLayer(cache.addName(u"Lipowa", false), {0, 0});
    InstalledCache installed(cache);
    features::CPObjectArray roads;
    base::CPArray<double> distances;
    int walked = 0;
    ASSERT_EQ(findRoadElementsNear({0.0f, 0.0f}, 100.0, roads, distances, 0, [&] { ++walked; }), S_OK);
    ASSERT_EQ(roads.getSize(), 2u);
    // The roads come in the order they were added, not by distance: 100 metres stands before 20.
    // Each distance shares the index of its road.
    EXPECT_EQ(roads[0].get(), static_cast<data::CPObject*>(atRadius));
    EXPECT_DOUBLE_EQ(distances[0], 100.0);
    EXPECT_EQ(roads[1].get(), static_cast<data::CPObject*>(inside));
    EXPECT_DOUBLE_EQ(distances[1], 20.0);
    EXPECT_EQ(walked, 4) << "the name is walked too";
    // The arrays go in already filled, and must still hold each road once afterwards. This call
    // also shows that the callback may be left out.
    base::ignoreResult(findRoadElementsNear({0.0f, 0.0f}, 100.0, roads, distances, 0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(roads.getSize(), 2u);
    EXPECT_EQ(distances.getSize(), 2u);
}

TEST(WholeRoadsInRect, TakeRoadsWhoseBoxMeetsTheRectangleWhicheverWayItsEdgesRun) {
    SketchRoadCache cache;
    // Both ends lie outside the rectangle, so a test of the end points alone would miss this road.
    auto* crossing = cache.addWholeRoad({{-50, 5}, {50, 5}});
    cache.addWholeRoad({{200, 200}, {300, 300}});
    auto* diagonal = cache.addWholeRoad({{-40, -40}, {-5, -5}});
    auto* unroutable = cache.addWholeRoad({{0, 0}, {1, 1}});
    unroutable->attributes = 0;
    InstalledCache installed(cache);
    // The graph stays empty, so in the routable mode the attributes are what tells the roads
    // apart; having no link does not rule a road out.
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    base::SPDRect rect;
    rect.set(10, -10, -10, 10);  // left and right, top and bottom swapped
    features::CPObjectArray roads;
    int walked = 0;
    ASSERT_EQ(findRoadElementsInRect(rect, roads, features::kRoadModeAny, [&] { ++walked; }), S_OK);
    // Looks a road up by identity, so that the checks do not depend on the order of the answer.
    const auto holds = [](const features::CPObjectArray& list, SketchRoad* road) {
        for (std::uint32_t i = 0; i < list.getSize(); ++i) {
            if (list[i].get() == static_cast<data::CPObject*>(road)) return true;
        }
        return false;
    };
    ASSERT_EQ(roads.getSize(), 3u);
    EXPECT_TRUE(holds(roads, crossing));
    EXPECT_TRUE(holds(roads, diagonal));
    EXPECT_TRUE(holds(roads, unroutable));
    EXPECT_EQ(walked, 4);
    features::CPObjectArray routable;
    base::ignoreResult(findRoadElementsInRect(rect, routable, features::kRoadModeRoutable),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(routable.getSize(), 2u);
    EXPECT_FALSE(holds(routable, unroutable));
}

TEST(AreaAtPoint, TheDeviceAsksTheSecondLayerClassForTheAreas) {
    geometry::registerGeometryCalculator();
    SketchRoadCache cache;
    auto* area = new SketchSettlement(cache.nextId(), u"Raciąż", 0, 0, 100);
    cache.addOther(area, {0, 0});
    InstalledCache installed(cache);
    CPSmartPtr<data::CPObject> found;
    EXPECT_EQ(features::findAreaAtPoint(50, 50, &found, nullptr, nullptr), S_OK);
    {
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        EXPECT_EQ(features::findAreaAtPoint(50, 50, &found, nullptr, nullptr), S_OK);
    }
    // One mask is logged for each search: 1 before the device flavour is set and 2 under it. Both
    // searches find the area, so the masks alone tell them apart.
    EXPECT_EQ(cache.layerMasks, (std::vector<int>{1, 2}));
}
