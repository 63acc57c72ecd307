// Map matching of GPS fixes onto a route drawn in the test, and the car record.

#include "routing/gps/gps_map_match.h"
#include "gps_fixture.h"
#include "routing/gps/gps_car_data.h"

#include <cmath>

namespace {

using base::SPDPoint;
using gpstest::GpsTest;
using routing::CPGPSMM_HeadingAndSpeed;

// Headings are in tenths of a degree, and each step builds on the heading stored before it. A 0
// after 2500 is 110 degrees away and ignored, while a 0 after 50 is 5 degrees away and taken.
// 0.0001 counts as a real heading whatever came before; 0.00005 is below that, so it is judged as
// a standing 0 and refused 60 degrees from 3000.
TEST(GpsMapMatch, StandingHeadingIsTakenOnlyNearTheLastOne) {
    struct Step {
        double heading;
        double stored;
    } steps[] = {
        {2500, 2500},     {0, 2500},  // a standing receiver's 0 is ignored
        {50, 50},         {0, 0},     // within 10 degrees it is taken
        {0.0001, 0.0001},             // the threshold itself always counts
        {3000, 3000},     {0.00005, 3000},
    };
    routing::setRouteLinkHook(nullptr);
    CPGPSMM_HeadingAndSpeed matcher;
    for (const auto& step : steps) {
        matcher.setHeading(step.heading);
        base::ignoreResult(matcher.setRadius(0),
                           "setup: the checks that follow see what it did");  // copies the heading out
        EXPECT_EQ(matcher.getHeading(), step.stored) << step.heading;
    }
}

TEST(GpsMapMatch, RadiusIsRefusedWhileMatchingIsOff) {
    platform::ManualClock clock;
    platform::setClock(&clock);
    clock.advance(1000);
    CPGPSMM_HeadingAndSpeed matcher;
    matcher.update(SPDPoint(1.0, 2.0), 30, 900, 990, 990);
    // At tick 1000 a fix stamped 990 is 10 ms old and the call returns 1. After the advance it is
    // 110 ms old and the same call returns 0, moving the last tick to 1100 but not the first.
    EXPECT_EQ(matcher.setRadius(20), 1);  // the fix is 10 ms old
    EXPECT_EQ(matcher.getFirstTick(), 1000u);
    clock.advance(100);
    EXPECT_EQ(matcher.setRadius(20), 0);
    EXPECT_EQ(matcher.getFirstTick(), 1000u);
    EXPECT_EQ(matcher.getLastTick(), 1100u);
    routing::setMapMatchingOn(false);
    EXPECT_EQ(matcher.setRadius(20), base::E_ABORT);
    EXPECT_EQ(matcher.getRadius(), 20.0);
    EXPECT_EQ(matcher.getPosition(false).x, 1.0);
    // The switch is global, so leaving it off would disturb later tests. The clock is withdrawn
    // too, before the local object dies.
    routing::setMapMatchingOn(true);
    platform::setClock(nullptr);
}

class RouteMatch : public GpsTest {
protected:
    /// Four horizontal lines one above the other, 100 units apart, each 1000 long.
    gpstest::Route& ladder(int count) {
        auto& route = makeRoute();
        for (int i = 0; i < count; ++i)
            route.elements.emplace_back(std::vector<geometry::CPPOINT>{{0, i * 100}, {1000, i * 100}});
        return route;
    }
    SPDPoint match(CPGPSMM_HeadingAndSpeed& matcher, SPDPoint p, double radius) {
        // update() supplies the fix and setRadius() then runs the matching, so the position is
        // read last; getPosition(false) is the matched one and getPosition(true) the raw one.
        matcher.update(p, 50, 900, 7, 7);
        base::ignoreResult(matcher.setRadius(radius), "setup: the checks that follow see what it did");
        return matcher.getPosition(false);
    }
};

TEST_F(RouteMatch, SnapsOnlyStrictlyInsideTheRadius) {
    auto& route = ladder(4);
    route.current = 1;
    CPGPSMM_HeadingAndSpeed matcher;
    EXPECT_EQ(match(matcher, SPDPoint(500.7, 130.0), 40).y, 100.0);
    EXPECT_EQ(match(matcher, SPDPoint(500.7, 130.0), 40).x, 500.0);  // truncated before the projection
    EXPECT_EQ(match(matcher, SPDPoint(500.0, 130.0), 30).y, 130.0);  // d == r: no snap
    EXPECT_EQ(match(matcher, SPDPoint(500.0, 130.0), 25).y, 130.0);
    EXPECT_EQ(matcher.getPosition(true).y, 130.0);
    // The routing module's switch off: no snap, however near.
    route.matchingSwitch = 0;
    EXPECT_EQ(match(matcher, SPDPoint(500.0, 110.0), 40).y, 110.0);
    route.matchingSwitch = 1;
    route.valid = false;
    EXPECT_EQ(match(matcher, SPDPoint(500.0, 110.0), 40).y, 110.0);
}

TEST_F(RouteMatch, LooksAtTwoElementsEitherSideButNeverTheEnds) {
    // Which element a fix just beside each element snaps to, against brute
    // force over the window the matcher may look at.
    for (int count : {3, 4, 8}) {
        for (int current : {-1, 0, 1, 3, 5, 7}) {
            auto& route = ladder(count);
            route.current = current;
            CPGPSMM_HeadingAndSpeed matcher;
            // The window runs from two elements before the current one to one after it, as the end
            // is exclusive, and leaves out the first and last element of the route. With eight
            // elements and current 5 it covers 3 to 6; with three elements and current 7 it is
            // empty.
            const int c = std::max(current, 1);
            const int first = std::max(c - 2, 1);
            const int end = std::min(c + 2, count - 1);
            for (int i = 0; i < count; ++i) {
                // The point is 20 units from its own line and 80 from the next, so with radius 30
                // no other line can be snapped to.
                const SPDPoint snapped = match(matcher, SPDPoint(400.0, i * 100 + 20.0), 30);
                const bool looked = i >= first && i < end;
                EXPECT_EQ(snapped.y, looked ? i * 100.0 : i * 100.0 + 20) << count << " " << current << " " << i;
            }
        }
    }
}

TEST_F(RouteMatch, FixObjectReportsTheMatchedPositionAndKeepsTheRaw) {
    auto& route = makeRoute();
    auto& fix = newFix();
    fix.setConfiguredMatchRadius(50);
    base::SPDPoint raw;
    feed(gpstest::nmea("$GPGGA,120000,5200.0000,N,01900.0000,E,1,08,0.9,100,M,,M,,"), 5);
    fix.getTrackedPosition(&raw, true);
    // A route 30 m east of the fix, running north.
    const int x = static_cast<int>(raw.x) + 30, y = static_cast<int>(raw.y);
    // Three elements are needed because the matcher skips the first and last; the middle one
    // passes the fix at 30 units, inside the radius of 50. A second sentence must follow, since
    // the first was parsed before this route existed.
    route.elements.emplace_back(std::vector<geometry::CPPOINT>{{x, y - 1000}, {x, y - 500}});
    route.elements.emplace_back(std::vector<geometry::CPPOINT>{{x, y - 500}, {x, y + 500}});
    route.elements.emplace_back(std::vector<geometry::CPPOINT>{{x, y + 500}, {x, y + 1000}});
    route.current = 1;
    clock.advance(10);
    feed(gpstest::nmea("$GPGGA,120001,5200.0000,N,01900.0000,E,1,08,0.9,100,M,,M,,"), 6);
    base::SPDPoint tracked;
    fix.getTrackedPosition(&tracked, false);
    fix.getTrackedPosition(&raw, true);
    EXPECT_EQ(tracked.x, x);
    EXPECT_EQ(tracked.y, static_cast<int>(raw.y));
    EXPECT_NE(raw.x, tracked.x);
}

TEST(GpsCarData, PositionLabelAndSecondText) {
    routing::CPMemoryGPSCarDataImplementation car;
    // The conversion cuts toward zero, so -3.7 becomes -3 and not -4.
    car.setCarPosition(SPDPoint(10.9, -3.7));
    geometry::CPPOINT p;
    ASSERT_EQ(car.getPoint(&p), base::S_OK);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, -3);
    std::u16string longText(300, u'a');
    // Index 254 is the last character a label keeps: 300 characters go in and 255 come out. Buffer
    // sizes include the terminator, so 4 leaves room for three.
    longText[254] = u'z';
    car.setLabel(longText.c_str());
    char16_t buffer[400];
    ASSERT_EQ(car.getLabel(buffer, 400), base::S_OK);
    EXPECT_EQ(std::u16string(buffer).size(), 255u);
    EXPECT_EQ(buffer[254], u'z');
    base::ignoreResult(car.getLabel(buffer, 4), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::u16string(buffer), u"aaa");
    car.setSecondText(u"Bus 12");
    car.getSecondText(buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"Bus");
    EXPECT_EQ(car.getClass()->getClassId(), routing::kClassGPSCarData);
}

}  // namespace
