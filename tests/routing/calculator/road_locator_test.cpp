// The device's stop binding over the whole-road search, on a sketch of a few
// whole roads and a table road graph.

#include "routing/calculator/road_locator.h"
#include "config/flavour.h"
#include "features/road_sketch.h"

#include <gtest/gtest.h>

namespace {

using roadtest::InstalledCache;
using roadtest::InstalledGraph;
using roadtest::SketchRoad;
using roadtest::SketchRoadCache;
using roadtest::TableGraph;

data::IDObject_t idOf(data::CPObject* object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

TEST(WholeRoadLocator, BindsToTheNearestRoadTheRouteTypeMayUse) {
    // All three roads are measured from the origin: they pass it at distances of 10, 20 and 30
    // units, so each road that is refused pushes the answer one step further out.
    SketchRoadCache cache;
    // Nearest first: a road the graph lists as disconnected, a ferry, an open road running north.
    auto* disconnected = cache.addWholeRoad({{-50, 10}, {50, 10}});
    auto* ferry = cache.addWholeRoad({{-50, 20}, {50, 20}});
    ferry->featureCode = 10170;
    auto* open = cache.addWholeRoad({{30, -100}, {30, 100}});
    // The locator is handed neither the cache nor the graph, so both have to be installed before
    // it is asked.
    InstalledCache installed(cache);
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    graph.disconnectedRoads.insert(idOf(disconnected));
    for (SketchRoad* road : {disconnected, ferry, open}) {
        // Drops the low byte of the road's id and sets bit 24: an id of 0x000501 would give link
        // 0x01000005. Roads whose ids differ only in the low byte would share a link.
        const data::IDLinkGlobal_t link = 0x01000000u | (idOf(road) >> 8);
        graph.firstLinks[idOf(road)] = link;
        graph.setLink(link, 0, 3);
    }

    routing::CPWholeRoadLocator locator;
    // The walker skips the disconnected road and takes the ferry at 20; car and bicycle skip the
    // ferry too and end on the open road at 30. A line drawn towards +x has direction 90, one
    // towards +y has 0.
    const struct {
        int routeType;
        SketchRoad* expected;
        double x, y, distance;
        float direction;
    } cases[] = {
        {routing::kRouteTypePedestrian, ferry, 0, 20, 20, 90.0f},
        {routing::kRouteTypeQuickest, open, 30, 0, 30, 0.0f},
        {routing::kRouteTypeBicycle, open, 30, 0, 30, 0.0f},
    };
    for (const auto& c : cases) {
        routing::SPNearestRoad road;
        ASSERT_EQ(locator.findNearestRoad(base::SPDPoint(0, 0), c.routeType, &road), base::S_OK) << c.routeType;
        EXPECT_EQ(road.element, kernel::SPObjectRef(idOf(c.expected), 0)) << c.routeType;
        EXPECT_EQ(road.point.x, c.x) << c.routeType;
        EXPECT_EQ(road.point.y, c.y) << c.routeType;
        EXPECT_NEAR(road.distance, c.distance, 1e-9) << c.routeType;
        EXPECT_FLOAT_EQ(road.direction, c.direction) << c.routeType;
    }
    // A road is within reach here, so the missing output pointer alone decides the result.
    EXPECT_EQ(locator.findNearestRoad(base::SPDPoint(0, 0), routing::kRouteTypeQuickest, nullptr), base::E_POINTER);
}

TEST(WholeRoadLocator, NoRoadNearIsAFailureThatLeavesTheAnswerEmpty) {
    SketchRoadCache cache(100000);
    // The road crosses y = 0 at x = 60000, which puts its nearest point 60000 units from the
    // query.
    cache.addWholeRoad({{60000, -10}, {60000, 10}});
    InstalledCache installed(cache);
    routing::CPWholeRoadLocator locator;
    routing::SPNearestRoad road;
    EXPECT_EQ(locator.findNearestRoad(base::SPDPoint(0, 0), routing::kRouteTypePedestrian, &road), base::E_FAIL);
    EXPECT_TRUE(road.element.isNull());
}

TEST(WholeRoadLocator, TheFlavourChoosesHowTheCalculatorBindsItsStops) {
    {
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        // The temporary locator dies at the end of the statement, so the cast pointer is only
        // compared with null and never kept.
        EXPECT_NE(dynamic_cast<routing::CPWholeRoadLocator*>(routing::createFlavourRoadLocator().get()), nullptr);
    }
    {
        kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
        EXPECT_EQ(routing::createFlavourRoadLocator(), nullptr);
    }

    // Whole roads only: the device binds to them, the PC finds no routing-level element.
    SketchRoadCache cache;
    auto* road = cache.addWholeRoad({{-50, 10}, {50, 10}});
    InstalledCache installed(cache);
    TableGraph graph;
    InstalledGraph installedGraph(graph);
    graph.firstLinks[idOf(road)] = 0x01000001u;
    graph.setLink(0x01000001u, 0, 3);
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc(
        new routing::CPMemoryRouteCalculatorImplementation());
    // One calculator, made before the loop, serves all three rounds, so the binding has to follow
    // the flavour in force when the stop is added. The second device round shows that the PC round
    // leaves nothing behind.
    for (const auto kind : {kernel::FlavourKind::device, kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        // The count before the call is also the index of the stop that a successful call appends;
        // over the rounds it goes 0, 1, 1 and ends at 2.
        const int before = calc->getStopCount();
        const base::HRESULT hr = calc->addStop(base::SPDPoint(5, 0), routing::kRouteTypePedestrian);
        if (kind == kernel::FlavourKind::device) {
            ASSERT_EQ(hr, base::S_OK);
            ASSERT_EQ(calc->getStopCount(), before + 1);
            const routing::SPStopBinding& binding = calc->getStop(before)->getBinding();
            // The stop at (5, 0) drops straight onto the line y = 10, giving (5, 10), and a whole
            // road is named by element index 0.
            EXPECT_EQ(binding.element, kernel::SPObjectRef(idOf(road), 0));
            EXPECT_EQ(binding.projection.x, 5);
            EXPECT_EQ(binding.projection.y, 10);
        } else {
            // A stop that finds no road is refused and not kept unbound, so the count stays as it
            // was.
            EXPECT_EQ(hr, routing::kErrNoRoadNearStop);
            EXPECT_EQ(calc->getStopCount(), before);
        }
    }
}

}  // namespace
