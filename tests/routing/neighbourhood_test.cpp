// Neighbourhoods round points, lines and the route, measured against plain
// arithmetic on the same shapes, and the route corridor following a route
// drawn in the test.

#include "routing/areas/neighbourhood.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "data/object_subscriber.h"
#include "geometry/registration.h"
#include "gps_fixture.h"

#include <cmath>

namespace {

using geometry::CPCircleGeometry;
using geometry::CPPOINT;
using geometry::CPPointGeometry;
using routing::CPMemLineNeighbourhoodImpl;
using routing::CPMemPointNeighbourhoodImpl;
using routing::CPMemRdNeighbourhoodImpl;

/// Distance from a point to a polyline by brute force over its segments.
double lineDistance(const std::vector<CPPOINT>& line, double x, double y) {
    // A line with fewer than two points has no segment, so this start value of 1e300 comes back
    // and acts as "infinitely far".
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y, dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
        // t is the foot of the perpendicular as a fraction of the segment, clamped so that points
        // beyond an end measure to that end. For (-200, -200) and the segment (0, 0)-(1000, 0), t
        // is -0.2, becomes 0, and the distance is hypot(-200, -200), about 282.8. Consecutive
        // points must differ, since the squared segment length is the divisor.
        const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

// Returns a bare pointer from new. The tests hand it straight to setCircle and never delete it
// themselves.
CPCircleGeometry* circle(int x, int y, int r) {
    auto* c = new CPCircleGeometry();
    base::ignoreResult(c->setCentre(CPPointGeometry(x, y)), "setup: the checks that follow see what it did");
    base::ignoreResult(c->setRadius(&r), "setup: the checks that follow see what it did");
    return c;
}

// Builds a corridor of a single part: one polyline, one width, and zero for the part's other
// number. The polyline belongs to this function and is deleted once the corridor is built, so the
// caller receives the corridor alone.
geometry::CPRouteNeighbourhoodGeometry* corridor(const std::vector<CPPOINT>& points, int width) {
    auto* line = new geometry::CPPolylineGeometry();
    for (const auto& p : points)
        base::ignoreResult(line->addPoint(&p), "setup: the checks that follow see what it did");
    base::CPArray<geometry::CPGeometry*> lines, none;
    lines.add(line);
    const int zero = 0;
    auto* g = new geometry::CPRouteNeighbourhoodGeometry();
    base::ignoreResult(g->setPartsFromArrays(&lines, &none, &width, &zero, 1),
                       "setup: the checks that follow see what it did");
    delete line;
    return g;
}

class Neighbourhoods : public gpstest::GpsTest {
protected:
    // The base fixture is set up first. Both sets of classes are then registered before a test
    // body creates an object by class id or loads one from an archive.
    void SetUp() override {
        GpsTest::SetUp();
        geometry::registerGeometryClasses();
        routing::registerNeighbourhoodClasses();
    }
};

TEST_F(Neighbourhoods, PointHoldsWhatLiesWithinItsRadius) {
    CPMemPointNeighbourhoodImpl point;
    double d = 0;
    CPPointGeometry probe(130, 140);
    EXPECT_EQ(point.contains(&probe, &d), 0);  // no circle yet
    EXPECT_EQ(d, routing::kNoDistance);
    base::ignoreResult(point.setCircle(circle(100, 100, 50)), "setup: the checks that follow see what it did");
    // Nine by nine probes on both sides of the rim: (145, 115) is about 47.4 from the centre and
    // held, (130, 145) about 54.1 and not. distanceTo must give the distance from the centre in
    // both cases, not the distance from the rim.
    for (int x = 40; x <= 160; x += 15) {
        for (int y = 40; y <= 160; y += 15) {
            const CPPointGeometry p(x, y);
            const double expected = std::hypot(x - 100.0, y - 100.0);
            EXPECT_EQ(point.contains(&p, &d), expected <= 50 ? 1 : 0) << x << "," << y;
            EXPECT_NEAR(point.distanceTo(&p), expected, 1e-9);
        }
    }
    base::ignoreResult(point.setRadius(0), "setup: the checks that follow see what it did");
    // The probe is 50 from the centre, so a radius of 0 leaves it out. The null second argument
    // shows that the distance is optional.
    EXPECT_EQ(point.contains(&probe, nullptr), 0);
    EXPECT_EQ(point.setRadius(-5), base::E_FAIL);
    base::ignoreResult(point.setRadius(20), "setup: the checks that follow see what it did");
    // 20 - 50 would be negative, so the radius stops at 0. The later grow by 30 starts from that 0
    // and gives 30, not 0.
    base::ignoreResult(point.shrink(50), "setup: the checks that follow see what it did");
    EXPECT_EQ(point.getRadius(), 0);
    base::ignoreResult(point.grow(30), "setup: the checks that follow see what it did");
    EXPECT_EQ(point.getRadius(), 30);
    base::SPDRect* rect = nullptr;
    base::ignoreResult(point.getBoundingRect(&rect), "setup: the checks that follow see what it did");
    ASSERT_NE(rect, nullptr);
    // Centre (100, 100) with radius 30: left is 100 - 30 and top is 100 + 30, so top is the larger
    // y in this rectangle.
    EXPECT_EQ(rect->left, 70);
    EXPECT_EQ(rect->top, 130);
    // A centre has to be a point, so passing the neighbourhood's own circle is refused. The
    // assertion above has already ruled out a null rect, so the conditional yields the circle
    // here.
    EXPECT_EQ(point.setCentre(rect ? static_cast<geometry::CPGeometry*>(point.getCircle()) : nullptr), base::E_FAIL);
}

TEST_F(Neighbourhoods, PointClipKeepsThePartInsideTheDisc) {
    CPMemPointNeighbourhoodImpl point;
    geometry::CPPolygonGeometry out;
    CPPointGeometry p(0, 0);
    // No circle has been set at this stage, and the geometry offered is a point rather than an
    // area.
    EXPECT_EQ(point.clip(&p, &out), base::E_FAIL);
    base::ignoreResult(point.setCircle(circle(0, 0, 100)), "setup: the checks that follow see what it did");
    // A square far away: nothing added.
    geometry::CPPolygonGeometry far;
    geometry::CPPolylineGeometry ring;
    for (CPPOINT q : {CPPOINT{500, 500}, CPPOINT{600, 500}, CPPOINT{600, 600}, CPPOINT{500, 600}, CPPOINT{500, 500}})
        base::ignoreResult(ring.addPoint(&q), "setup: the checks that follow see what it did");
    base::ignoreResult(far.addOutlinePart(&ring), "setup: the checks that follow see what it did");
    // The nearest corner, (500, 500), is about 707 from the centre against a radius of 100. Having
    // no overlap is reported as S_FALSE, distinct from E_FAIL, and out stays without rings for the
    // next clip.
    EXPECT_EQ(point.clip(&far, &out), base::S_FALSE);
    int rings = 0;
    base::ignoreResult(out.getRingCount(&rings), "setup: the checks that follow see what it did");
    EXPECT_EQ(rings, 0);
    // A square round the centre: the disc's part, within the radius.
    geometry::CPPolygonGeometry near;
    geometry::CPPolylineGeometry square;
    // One corner lies exactly on the disc's centre, so the overlap is the quarter disc with x and
    // y from 0 to 100. The first point is repeated at the end to close the ring.
    for (CPPOINT q : {CPPOINT{0, 0}, CPPOINT{200, 0}, CPPOINT{200, 200}, CPPOINT{0, 200}, CPPOINT{0, 0}})
        base::ignoreResult(square.addPoint(&q), "setup: the checks that follow see what it did");
    base::ignoreResult(near.addOutlinePart(&square), "setup: the checks that follow see what it did");
    ASSERT_EQ(point.clip(&near, &out), base::S_OK);
    CPPointGeometry min, max;
    ASSERT_EQ(out.getBounds(&min, &max), base::S_OK);
    EXPECT_GE(min.x(), 0);
    EXPECT_GE(min.y(), 0);
    EXPECT_LE(max.x(), 100);
    EXPECT_LE(max.y(), 100);
    // The exact quarter disc reaches x = 100. The margin of 5 allows for an arc approximated by
    // straight pieces, while still catching a result that is far too small.
    EXPECT_GE(max.x(), 95);
}

TEST_F(Neighbourhoods, LineHoldsWhatLiesWithinItsWidth) {
    const std::vector<CPPOINT> path{{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1500}};
    CPMemLineNeighbourhoodImpl line;
    base::ignoreResult(line.setGeometry(corridor(path, 0)), "setup: the checks that follow see what it did");
    CPPointGeometry inside(500, 10);
    EXPECT_EQ(line.contains(&inside, nullptr), 0);  // width 0 holds nothing
    // The width counts to each side of the line, not across it: with 100, the probe (480, 60) is
    // held and (480, 190) is not.
    ASSERT_EQ(line.setWidth(100), base::S_OK);
    for (int x = -200; x <= 2200; x += 170) {
        for (int y = -200; y <= 1700; y += 130) {
            const CPPointGeometry p(x, y);
            const double expected = lineDistance(path, x, y);
            double d = 0;
            // The test runs on the simplified lines, which for this path are the lines themselves.
            EXPECT_EQ(line.contains(&p, &d), expected <= 100 ? 1 : 0) << x << "," << y;
            EXPECT_NEAR(line.distanceTo(&p), expected, 1e-6) << x << "," << y;
        }
    }
    EXPECT_EQ(line.setWidth(-1), base::E_FAIL);
    base::ignoreResult(line.setWidth(40), "setup: the checks that follow see what it did");
    base::ignoreResult(line.shrink(100), "setup: the checks that follow see what it did");
    int width = -1;
    // Read through the geometry to show that shrink changed the corridor itself: 40 - 100 ends at
    // 0. Starting from -1 reveals a call that writes nothing.
    base::ignoreResult(line.getGeometry()->getLineRadius(&width), "setup: the checks that follow see what it did");
    EXPECT_EQ(width, 0);
    geometry::CPPolygonGeometry out;
    EXPECT_EQ(line.clip(&inside, &out), base::E_FAIL);
    // With no geometry set, the distance is the "none" value and the polygon is null, rather than
    // a failure or a made-up shape.
    CPMemLineNeighbourhoodImpl empty;
    EXPECT_EQ(empty.distanceTo(&inside), routing::kNoDistance);
    EXPECT_EQ(empty.getPolygon(), nullptr);
}

class RouteCorridor : public Neighbourhoods {
protected:
    // An L-shaped route with a stop at its start, its bend and its end, giving one circle each of
    // start, via and end kind. Call it before constructing the road neighbourhood, which
    // subscribes to the route on construction.
    gpstest::Route& route3() {
        auto& route = makeRoute();
        route.routeLine = {{0, 0}, {1000, 0}, {1000, 1000}};
        route.stops = {{0, 0}, {1000, 0}, {1000, 1000}};
        return route;
    }
    static int radiusOf(CPMemRdNeighbourhoodImpl& road, int i) { return road.getPoint(i)->getRadius(); }
};

TEST_F(RouteCorridor, RebuildsCirclesAndLineFromTheRoute) {
    auto& route = route3();
    CPMemRdNeighbourhoodImpl road;
    ASSERT_EQ(route.subscribers.size(), 1u);
    // The arguments are the line's width, then the start, via and end radii. The circles are in
    // place afterwards without a call to changed().
    ASSERT_EQ(road.setWidths(50, 10, 20, 30), base::S_OK);
    ASSERT_EQ(road.getPointCount(), 3);
    EXPECT_EQ(radiusOf(road, 0), 10);
    EXPECT_EQ(radiusOf(road, 1), 20);
    EXPECT_EQ(radiusOf(road, 2), 30);
    ASSERT_NE(road.getLine(), nullptr);
    // With a line width of 50, the first probe at 45 is held and the second at 60 is not. The
    // third is 25 past the route's end, which is within the end radius of 30 and also within the
    // line's width.
    const CPPointGeometry offRoute(500, 45), beyond(500, 60), nearStop(1000, 1025);
    double d = 0;
    EXPECT_EQ(road.contains(&offRoute, &d), 1);
    EXPECT_NEAR(d, 45, 1e-6);
    EXPECT_EQ(road.contains(&beyond, nullptr), 0);
    EXPECT_EQ(road.contains(&nearStop, &d), 1);  // the end stop's circle
    EXPECT_NEAR(d, 25, 1e-6);
    // The line is nearest at 60; the closest stop centres are over 500 away.
    EXPECT_NEAR(road.distanceTo(&beyond), 60, 1e-6);

    // One stop: its circle takes the start radius.
    route.stops = {{0, 0}};
    // Editing the test route's fields does nothing to the corridor by itself; changed() tells the
    // subscribers, and the rebuild happens then.
    route.changed();
    ASSERT_EQ(road.getPointCount(), 1);
    EXPECT_EQ(radiusOf(road, 0), 10);

    // No valid route but stops: the old line stays, the circles follow the stops.
    auto* oldLine = road.getLine();
    route.valid = false;
    route.stops = {{5, 5}, {7, 7}};
    route.changed();
    EXPECT_EQ(road.getLine(), oldLine);
    EXPECT_EQ(road.getPointCount(), 2);
    // With two stops the second is the last one, so it takes the end radius and the via radius
    // goes unused.
    EXPECT_EQ(radiusOf(road, 1), 30);

    // No stops: everything goes.
    route.stops.clear();
    route.changed();
    EXPECT_EQ(road.getLine(), nullptr);
    EXPECT_EQ(road.getPointCount(), 0);
    // A deliberately non-null start value, never dereferenced, so that the null seen below proves
    // the call wrote to it.
    base::SPDRect* rect = reinterpret_cast<base::SPDRect*>(1);
    base::ignoreResult(road.getBoundingRect(&rect), "setup: the checks that follow see what it did");
    EXPECT_EQ(rect, nullptr);
    geometry::CPPolygonGeometry out;
    EXPECT_EQ(road.clip(&offRoute, &out), base::E_FAIL);
}

TEST_F(RouteCorridor, WidthSettersReachOnlyTheirCircles) {
    route3();
    CPMemRdNeighbourhoodImpl road;
    base::ignoreResult(road.setWidths(50, 10, 20, 30), "setup: the checks that follow see what it did");
    // The index counts all circles, start and end included. Indices 0 and 2 are the ends of this
    // route, so both calls leave their circles alone, and only index 1 is a via stop.
    base::ignoreResult(road.setViaRadius(0, 99), "setup: the checks that follow see what it did");
    base::ignoreResult(road.setViaRadius(2, 99), "setup: the checks that follow see what it did");
    EXPECT_EQ(radiusOf(road, 0), 10);
    EXPECT_EQ(radiusOf(road, 2), 30);
    base::ignoreResult(road.setViaRadius(1, 99), "setup: the checks that follow see what it did");
    EXPECT_EQ(radiusOf(road, 1), 99);
    EXPECT_EQ(road.getViaRadius(), 20);  // stores nothing

    // Shrinking below zero leaves zero; a rebuild brings the stored widths back.
    base::ignoreResult(road.shrink(1000), "setup: the checks that follow see what it did");
    EXPECT_EQ(radiusOf(road, 0), 0);
    // Growth starts from the clamped 0, so the radius becomes 5; the amount cut off by the earlier
    // shrink is not remembered.
    base::ignoreResult(road.grow(5), "setup: the checks that follow see what it did");
    EXPECT_EQ(radiusOf(road, 0), 5);
    gpstest::g_route->changed();
    EXPECT_EQ(radiusOf(road, 0), 10);
    // Back to the stored 20, not the 99 given to this one circle: per-circle changes last only
    // until the next rebuild.
    EXPECT_EQ(radiusOf(road, 1), 20);

    // With two stops no circle is a via stop, but the radius is kept for the next rebuild.
    gpstest::g_route->stops = {{0, 0}, {1000, 1000}};
    gpstest::g_route->changed();
    // Unlike setViaRadius, this stores the radius even when no circle can show it. The 77 appears
    // once a third stop brings a via circle back.
    base::ignoreResult(road.setAllViaRadii(77), "setup: the checks that follow see what it did");
    EXPECT_EQ(radiusOf(road, 0), 10);
    EXPECT_EQ(radiusOf(road, 1), 30);
    gpstest::g_route->stops = {{0, 0}, {1000, 0}, {1000, 1000}};
    gpstest::g_route->changed();
    EXPECT_EQ(radiusOf(road, 1), 77);
}

TEST_F(RouteCorridor, FollowsOnlyTheCalculatorItHolds) {
    auto& first = route3();
    CPMemRdNeighbourhoodImpl road;
    base::ignoreResult(road.setWidths(50, 10, 20, 30), "setup: the checks that follow see what it did");
    base::CPSmartPtr<gpstest::Route> second(new gpstest::Route());
    second->stops = {{1, 1}};
    routing::SPRouteLink link;
    link.holder = second.get();
    link.link = second.get();
    base::ignoreResult(road.setRouteCalculator(link), "setup: the checks that follow see what it did");
    EXPECT_TRUE(first.subscribers.empty());
    first.changed();
    // Still three circles although the second route has one stop: switching calculators does not
    // rebuild, and the first route no longer reaches the corridor. The count drops to 1 when the
    // second route reports a change.
    EXPECT_EQ(road.getPointCount(), 3);
    second->changed();
    EXPECT_EQ(road.getPointCount(), 1);
    base::ignoreResult(road.setRouteCalculator(routing::SPRouteLink()),
                       "setup: the checks that follow see what it did");
    EXPECT_TRUE(second->subscribers.empty());
}

TEST_F(RouteCorridor, ArchiveKeepsWidthsCirclesAndCorridorWithoutRebuilding) {
    auto& route = route3();
    CPMemRdNeighbourhoodImpl road;
    base::ignoreResult(road.setWidths(50, 10, 20, 30), "setup: the checks that follow see what it did");
    road.init(0x201F0u, routing::kFeatureCodeRoadNeighbourhood);
    base::CPMemFile file;
    {
        base::CPArchive out(&file, base::kArchiveStore);
        // Going by way of CPMemoryObjectImplementation names the base through which the object is
        // stored. The enclosing block ends the storing archive before the file is rewound and
        // read.
        out << static_cast<base::CPSerializableObject*>(static_cast<data::CPMemoryObjectImplementation*>(&road));
    }
    route.stops.clear();  // a rebuild now would empty the copy
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    base::CPSerializableObject* object = nullptr;
    {
        base::CPArchive in(&file, base::kArchiveLoad);
        in >> object;
    }
    // Loading hands back a base pointer to a new object. The cast yields null for any other class,
    // which the assertion catches, and the unique_ptr deletes the copy at the end.
    std::unique_ptr<CPMemRdNeighbourhoodImpl> copy(dynamic_cast<CPMemRdNeighbourhoodImpl*>(object));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFeatureCode(), routing::kFeatureCodeRoadNeighbourhood);
    EXPECT_EQ(copy->areWidthsSet(), 1);
    EXPECT_EQ(copy->getEndRadius(), 30);
    ASSERT_EQ(copy->getPointCount(), 3);
    EXPECT_EQ(copy->getPoint(1)->getRadius(), 20);
    ASSERT_NE(copy->getLine(), nullptr);
    const CPPointGeometry offRoute(500, 45);
    // The probe is 45 from the line and far from the stops, so the line's width of 50 must have
    // survived the archive too.
    EXPECT_EQ(copy->contains(&offRoute, nullptr), 1);
}

struct ChangeCounter : data::CPObjectSubscriber {
    int objectChanged(const base::CPSmartPtr<data::CPObject>&,
                      const base::CPSmartPtr<data::CPObjectCollection>&) override {
        ++changes;
        return 0;
    }
    int changes = 0;
};

TEST_F(Neighbourhoods, RepeatedVisibilityNotifiesOnlyForLines) {
    ChangeCounter counter;
    base::ignoreResult(objects->subscribe(&counter), "setup: the checks that follow see what it did");
    // Creates an object by class id and adds it to the collection, returning a smart pointer that
    // keeps it alive while the test uses plain pointers. Both objects get the point feature code;
    // the class id alone decides their type.
    auto made = [&](std::uint16_t classId) {
        base::CPSmartPtr<data::CPObject> object;
        EXPECT_EQ(objects->createObject(classId, &object, routing::kFeatureCodePointNeighbourhood, nullptr),
                  base::S_OK);
        EXPECT_EQ(objects->addObject(object), base::S_OK);
        return object;
    };
    auto point = made(routing::kClassMemPointNeighbourhoodImpl);
    auto line = made(routing::kClassMemLineNeighbourhoodImpl);
    auto* p = static_cast<routing::CPPointNeighbourhood*>(point.get());
    auto* l = static_cast<routing::CPLineNeighbourhood*>(line.get());
    base::ignoreResult(p->setVisible(1), "setup: the checks that follow see what it did");
    // Still 0: adding the two objects did not count as a change, and neither did showing a point
    // that was already visible.
    EXPECT_EQ(counter.changes, 0);
    base::ignoreResult(l->setVisible(1), "setup: the checks that follow see what it did");
    EXPECT_EQ(counter.changes, 1);
    base::ignoreResult(p->setCircle(circle(0, 0, 10)), "setup: the checks that follow see what it did");
    EXPECT_EQ(counter.changes, 2);
    // Hiding is itself a change and brings the count to 3; the radius set afterwards adds nothing.
    base::ignoreResult(p->setVisible(0), "setup: the checks that follow see what it did");
    base::ignoreResult(p->setRadius(20), "setup: the checks that follow see what it did");  // hidden: no notice
    EXPECT_EQ(counter.changes, 3);
    // The counter is a local object, so it has to leave the subscriber list before the test
    // returns.
    base::ignoreResult(objects->unsubscribe(&counter), "setup: the checks that follow see what it did");
}

}  // namespace
