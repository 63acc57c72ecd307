/*
 * Checks the searches for roads and areas on sketch caches that the tests fill themselves. A cache
 * is filled first and then installed for a scope through InstalledCache; the searches take no
 * cache argument and work on what is installed. A road result is an object id with an element
 * index, so tests compare ids through idOf, or distances where several elements may be equally
 * near. The link test also installs a table graph, which supplies links and their lengths while
 * the road supplies the element geometry.
 */
#include "features/road_search.h"
#include "data/road_graph.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/polygon_geometry.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace roadtest;
using features::findNearestRoadElement;
using features::findRoadElementsInRect;
using features::findRoadElementsNear;

namespace {

data::IDObject_t idOf(data::CPObject* object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

}  // namespace

// Distances are compared rather than road ids, since several elements may be equally near. The
// fixed seed keeps the 500 points the same from run to run.
TEST(NearestRoad, AgreesWithLookingAtEveryRoad) {
    SketchRoadCache cache;
    buildRandomTown(cache, 400, 20000, 7);
    InstalledCache installed(cache);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-3000, 23000);
    for (int i = 0; i < 500; ++i) {
        const int x = coordinate(random), y = coordinate(random);
        kernel::SPObjectRef found;
        CPPOINT onRoad{};
        ASSERT_EQ(findNearestRoadElement(x, y, &found, &onRoad, 0), S_OK) << x << "," << y;
        double expected = 0;
        const int best = bruteForceNearest(cache.roads, x, y, &expected);
        SketchFCRoad* road = nullptr;
        for (auto* candidate : cache.roads) {
            if (idOf(candidate) == found.id.value) road = candidate;
        }
        ASSERT_NE(road, nullptr);
        ASSERT_LT(found.index, static_cast<std::uint32_t>(road->getElementCount()));
        const auto element = road->elementPoints(static_cast<int>(found.index));
        // Single precision decides between elements whose distances differ by less than its step.
        EXPECT_NEAR(lineDistance(x, y, element), expected, 1e-3 * (1 + expected)) << x << "," << y;
        // Stricter than the check above once the expected distance passes 9: at 100 that one
        // allows 0.101 and this one 0.01.
        if (lineDistance(x, y, element) > expected + 0.01) ADD_FAILURE() << "road " << best << " is nearer";
        // The point returned lies on the element, as near as the element is.
        EXPECT_LE(lineDistance(onRoad.x, onRoad.y, element), 1.5);
        EXPECT_NEAR(std::hypot(onRoad.x - x, onRoad.y - y), expected, 1.5);
    }
}

// The road crosses the x axis at a right angle, so its distance from the origin is exactly the
// number given. The limit is exclusive: 63999 is found, 64000 is not.
TEST(NearestRoad, SearchesSquaresUpTo64KilometresAndNoFurther) {
    struct Case {
        int distance;
        HRESULT expected;
    } cases[] = {{0, S_OK}, {999, S_OK}, {1000, S_OK}, {60000, S_OK}, {63999, S_OK}, {64000, E_FAIL}, {70000, E_FAIL}};
    for (const auto& c : cases) {
        SketchRoadCache cache(100000);
        cache.addRoad({{c.distance, -500}, {c.distance, 500}});
        InstalledCache installed(cache);
        kernel::SPObjectRef found;
        EXPECT_EQ(findNearestRoadElement(0, 0, &found, nullptr, 0), c.expected) << c.distance;
        EXPECT_EQ(found.isNull(), c.expected != S_OK);
    }
}

// Both roads lie 50 away and the one added first wins. The plain road runs through the point
// itself, at distance 0, yet must not be the answer.
TEST(NearestRoad, FirstOfEqualDistancesWinsAndOtherObjectsAndSourcesAreSkipped) {
    SketchRoadCache cache;
    auto* first = cache.addRoad({{-100, 50}, {100, 50}});
    cache.addRoad({{-100, -50}, {100, -50}});
    cache.addOther(cache.addName(u"Lipowa", false), {0, 0});
    cache.addOther(cache.addPlainRoad({{0, 0}, {0, 1}}), {0, 0});
    InstalledCache installed(cache);
    kernel::SPObjectRef found;
    ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, 0), S_OK);
    EXPECT_EQ(found.id.value, idOf(first));

    SketchRoadCache special(2000, 3);
    // This road touches the point too, but the road at 50 in the first cache has to remain the
    // answer while both sources are installed.
    special.addRoad({{0, 0}, {10, 0}});
    {
        InstalledCache other(special);
        EXPECT_EQ(findNearestRoadElement(0, 0, &found, nullptr, 0), S_OK);
        EXPECT_EQ(found.id.value, idOf(first)) << "a source of another kind holds no roads to bind to";
    }
}

TEST(NearestRoad, RegionsThatAnswerAnExtentChangeNeitherTheNearestNorWhichOfEqualDistancesWins) {
    // Two roads 50 from the point, each in a region of its own: the one below
    // starts in the region listed first. That region says it lies far off, and
    // the other says it holds the point, so the search reads the other first.
    SketchRoadCache cache;
    auto* below = cache.addRoad({{100, -50}, {-100, -50}});
    cache.addRoad({{-100, 50}, {100, 50}});
    cache.setRegionExtent({100, -50}, data::CPRECT{5000, 5000, 5100, 5100});
    cache.setRegionExtent({-100, 50}, data::CPRECT{-100, -100, 100, 100});
    // A road nearer than both, in a region whose extent says it lies beyond them.
    SketchRoadCache nearer;
    auto* close = nearer.addRoad({{-1500, 10}, {1500, 10}});
    nearer.addRoad({{2100, 2100}, {2200, 2100}});
    nearer.setRegionExtent({-1500, 10}, data::CPRECT{9000, 9000, 9100, 9100});
    nearer.setRegionExtent({2100, 2100}, data::CPRECT{-10, -10, 10, 10});
    const struct {
        SketchRoadCache* cache;
        SketchFCRoad* expected;
    } cases[] = {{&cache, below}, {&nearer, close}};
    // In the second cache the region that claims the point holds a road about 2970 away, while the
    // road at 10 sits in a region said to be far off. Extents may set the reading order, but must
    // not end the search early.
    for (const auto& c : cases) {
        InstalledCache installed(*c.cache);
        kernel::SPObjectRef found;
        ASSERT_EQ(findNearestRoadElement(0, 0, &found, nullptr, 0), S_OK);
        EXPECT_EQ(found.id.value, idOf(c.expected));
    }
}

// No graph is installed, so there are no links for a filter to test. The nearest search then
// fails, while the search by radius succeeds with empty arrays.
TEST(NearestRoad, WithoutLinksOnlyTheFilterThatAsksNothingTakesAnElement) {
    SketchRoadCache cache;
    cache.addRoad({{0, 0}, {10, 0}});
    InstalledCache installed(cache);
    kernel::SPObjectRef found;
    for (int filter : {1, 2, 3, 4, 9}) {
        EXPECT_EQ(findNearestRoadElement(0, 0, &found, nullptr, filter), base::E_FAIL) << filter;
        EXPECT_TRUE(found.isNull());
    }
    base::CPArray<kernel::SPObjectRef> refs;
    base::CPArray<float> distances;
    EXPECT_EQ(findRoadElementsNear({0, 0}, 50.0, refs, distances, 3), S_OK);
    EXPECT_EQ(refs.getSize(), 0u);
    EXPECT_EQ(findNearestRoadElement(0, 0, &found, nullptr, 0), S_OK);
}

// The split gives element 0 a length of 100 and element 1 a length of 50. For element 0 the links
// of 140, 97 and 97 are off by 40, 3 and 3, so the two that tie are kept, in the order of the
// road's list.
TEST(RoadElementLinks, KeepTheLinksWhoseLengthIsNearestTheElements) {
    SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 0}, {100, 0}, {100, 50}});
    road->splitBySegment();
    InstalledCache installed(cache);
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    const data::IDObject_t id = idOf(road);
    graph.linksOfRoad[id] = {11, 12, 13};
    graph.lengths = {{11, 140}, {12, 97}, {13, 97}};
    features::IDLinkGlobal_t links[8] = {};
    EXPECT_EQ(features::getRoadElementLinks(kernel::SPObjectRef(id, 0), links, 8), 2);
    EXPECT_EQ(links[0], 12u);
    EXPECT_EQ(links[1], 13u);
    // With room for one link the lengths do not decide: 11 comes back although 12 fits better.
    EXPECT_EQ(features::getRoadElementLink(kernel::SPObjectRef(id, 0)), 11u) << "one link asked for, one found";
    graph.lengths = {{11, 97}, {12, 97}, {13, 97}};
    EXPECT_EQ(features::getRoadElementLinks(kernel::SPObjectRef(id, 0), links, 8), 3);
    EXPECT_EQ(features::getRoadElementLinks(kernel::SPObjectRef(id, 7), links, 8), 0) << "no such element";
    EXPECT_EQ(features::findLinksOfRoadElement(road, 1, links, 2), 2);

    // A link names the element between its two nodes, in either direction.
    graph.ends[12] = {{100, 50}, {100, 0}};
    graph.roads[12] = id;
    graph.lengths[12] = 50;
    EXPECT_EQ(features::getLinkRoadElement(12), kernel::SPObjectRef(id, 1));
    // These are the ends of the whole road, not of one element, so nothing matches.
    graph.ends[12] = {{0, 0}, {100, 50}};
    EXPECT_TRUE(features::getLinkRoadElement(12).isNull());
    EXPECT_TRUE(features::getLinkRoadElement(0).isNull());
}

// Results come in the order the roads were added, not by distance: 100 before 20. The third road
// is about 112.7 away at its nearest and stays out.
TEST(RoadsNear, TakesTheRadiusInclusivelyAndNeverTwice) {
    SketchRoadCache cache;
    auto* atRadius = cache.addRoad({{100, -10}, {100, 10}});
    auto* inside = cache.addRoad({{-20, -10}, {-20, 10}});
    cache.addRoad({{101, 50}, {101, 60}});
    InstalledCache installed(cache);
    base::CPArray<kernel::SPObjectRef> refs;
    base::CPArray<float> distances;
    ASSERT_EQ(findRoadElementsNear({0, 0}, 100.0, refs, distances, 0), S_OK);
    ASSERT_EQ(refs.getSize(), 2u);
    EXPECT_EQ(refs[0].id.value, idOf(atRadius));
    EXPECT_FLOAT_EQ(distances[0], 100.0f);
    EXPECT_EQ(refs[1].id.value, idOf(inside));
    EXPECT_FLOAT_EQ(distances[1], 20.0f);
    // The arrays go in already filled and must end with two entries again, references and
    // distances still in step.
    base::ignoreResult(findRoadElementsNear({0, 0}, 100.0, refs, distances, 0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(refs.getSize(), 2u);
    EXPECT_EQ(distances.getSize(), 2u);
}

// Neither end of the crossing road lies in the rectangle; it is found because its box spans it.
// The diagonal's box, -40 to -5, overlaps one corner.
TEST(RoadsInRect, TakesRoadsWhoseBoxMeetsTheRectangleWhicheverWayItsEdgesRun) {
    SketchRoadCache cache;
    auto* crossing = cache.addRoad({{-50, 5}, {50, 5}});
    cache.addRoad({{200, 200}, {300, 300}});
    auto* diagonal = cache.addRoad({{-40, -40}, {-5, -5}});
    InstalledCache installed(cache);
    base::SPDRect rect;
    rect.set(10, -10, -10, 10);  // left and right, top and bottom swapped
    base::CPArray<kernel::SPObjectRef> refs;
    ASSERT_EQ(findRoadElementsInRect(rect, refs, 0), S_OK);
    ASSERT_EQ(refs.getSize(), 2u);
    EXPECT_EQ(refs[0].id.value, idOf(crossing));
    EXPECT_EQ(refs[1].id.value, idOf(diagonal));
}

// (75,75) lies in both Raciąż (0 to 100) and Kiełbówko (50 to 150), and the one added first wins.
TEST(AreaAtPoint, TheFirstAreaHoldingThePointElseTheNearest) {
    geometry::registerGeometryCalculator();
    SketchRoadCache cache;
    auto* first = new SketchSettlement(cache.nextId(), u"Raciąż", 0, 0, 100);
    auto* overlapping = new SketchSettlement(cache.nextId(), u"Kiełbówko", 50, 50, 100);
    auto* aside = new SketchSettlement(cache.nextId(), u"Lipa", 300, 0, 100);
    cache.addOther(first, {0, 0});
    cache.addOther(overlapping, {50, 50});
    cache.addOther(aside, {300, 0});
    cache.addOther(cache.addUnit(u"Punkt", 8, {80, 80}), {80, 80});  // a settlement without an area
    InstalledCache installed(cache);
    CPSmartPtr<data::CPObject> found;
    double distance = -1;
    int inside = -1;
    ASSERT_EQ(features::findAreaAtPoint(75, 75, &found, &distance, &inside), S_OK);
    EXPECT_EQ(found.get(), static_cast<data::CPObject*>(first));
    EXPECT_EQ(inside, 1);
    // Lipa's edge at x = 300 is 50 away, Kiełbówko's at x = 150 is 100 away.
    ASSERT_EQ(features::findAreaAtPoint(250, 50, &found, &distance, &inside), S_OK);
    EXPECT_EQ(found.get(), static_cast<data::CPObject*>(aside));
    EXPECT_EQ(inside, 0);
    EXPECT_NEAR(distance, 50.0, 1e-6);
    // A failed search leaves the out pointer as it was, and the last two arguments may be null.
    CPSmartPtr<data::CPObject> kept(first);
    EXPECT_EQ(features::findAreaAtPoint(5000, 5000, &kept, nullptr, nullptr), base::E_FAIL);
    EXPECT_EQ(kept.get(), static_cast<data::CPObject*>(first));
}

TEST(AreaAtPoint, AnOutlineOutsideTheHundredMetreSquareIsNoAnswer) {
    // All four outlines lie in the one region, which reaches from (0,0) to Wola's corner and so meets the square
    // around each point:
    //                                              +-+ Wola (1900,1900)
    //                                   x (1500,1500): 566 m from Wola, the nearest outline
    //     +---+ Kiełbówko
    //   +-+-+ |   x (230,230): 113 m from Kiełbówko's corner, 80 m along each axis
    //   | +-+-+     +---+ Lipa
    //   +---+ Raciąż +---+
    geometry::registerGeometryCalculator();
    SketchRoadCache cache;
    cache.addOther(new SketchSettlement(cache.nextId(), u"Raciąż", 0, 0, 100), {0, 0});
    auto* overlapping = new SketchSettlement(cache.nextId(), u"Kiełbówko", 50, 50, 100);
    cache.addOther(overlapping, {50, 50});
    cache.addOther(new SketchSettlement(cache.nextId(), u"Lipa", 300, 0, 100), {300, 0});
    cache.addOther(new SketchSettlement(cache.nextId(), u"Wola", 1900, 1900, 50), {1900, 1900});
    InstalledCache installed(cache);
    CPSmartPtr<data::CPObject> found;
    double distance = -1;
    int inside = -1;
    // The square runs from 130 to 330 on each axis, so the corner at (150,150) lies in it although
    // it is 113 away.
    ASSERT_EQ(features::findAreaAtPoint(230, 230, &found, &distance, &inside), S_OK);
    EXPECT_EQ(found.get(), static_cast<data::CPObject*>(overlapping));
    EXPECT_EQ(inside, 0);
    EXPECT_NEAR(distance, std::hypot(80.0, 80.0), 1e-6);
    // Cleared because a failed search leaves the pointer alone, so Kiełbówko would still be in it
    // at the last check.
    found = nullptr;
    EXPECT_EQ(features::findAreaAtPoint(1500, 1500, &found, nullptr, nullptr), base::E_FAIL);
    EXPECT_FALSE(found);
}
