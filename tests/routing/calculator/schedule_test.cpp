// The itinerary of routes across the sample town, refined by each program's rules.

#include "routing/directions/schedule.h"
#include "config/flavour.h"
#include "town_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using calctest::SampleTown;

namespace {

// Index i of the result is direction i of the schedule, and callers read `texts[i]` beside
// `getItem(i)` on that basis. Each text is cut by the length that getText reports, not by a
// terminator; `n` starts at 0, so an item that reports no length gives an empty string and still
// keeps its place.
std::vector<std::u16string> textsOf(directions::CPSchedule& schedule) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < schedule.getCount(); ++i) {
        char16_t text[2000];
        int n = 0;
        base::ignoreResult(schedule.getItem(i)->getText(text, 2000, &n),
                           "setup: the checks that follow see what it did");
        texts.emplace_back(text, static_cast<std::size_t>(n));
    }
    return texts;
}

}  // namespace

/// The side a direction turns to, from the lines alone: the stretch of the
/// line before it that ends at the junction against the first stretch of its
/// own, `behind` and `ahead` metres long (map units, y northward): +1 left,
/// -1 right, kUnknownTurn without two lines or below 30 degrees.
constexpr int kUnknownTurn = 2;

// The two stretches become vectors, one into the junction and one out of it, and the sign of their
// cross product tells the side. Arriving northward (0, 1) and leaving westward (-1, 0) gives 0*0 -
// 1*(-1) = 1, a left turn. The sine also falls below one half beyond 150 degrees, so a near
// reversal counts as unknown just like a gentle bend.
int turnSignAt(const directions::CPRefinedDirection& before, const directions::CPRefinedDirection& d, double behind,
               double ahead) {
    const geometry::CPPolylineGeometry* p = before.getLineGeometry();
    const geometry::CPPolylineGeometry* q = d.getLineGeometry();
    if (!p || !q || p->getPointCount() < 2 || q->getPointCount() < 2) return kUnknownTurn;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    // Point coordinates are in map units while `behind` and `ahead` are metres, so each distance
    // is scaled by this factor before it is compared.
    const double unit = cache->getStoredMetresPerUnit();
    const base::CPPOINT* pp = p->getPoints();
    const base::CPPOINT* qp = q->getPoints();
    const int pn = static_cast<int>(p->getPointCount()), qn = static_cast<int>(q->getPointCount());
    const base::CPPOINT end = pp[pn - 1], start = qp[0];
    // The distance is the straight one between the two points, not the length driven along the
    // line, so a winding stretch has to get that far away from the junction before it ends.
    auto beyond = [&](base::CPPOINT a, base::CPPOINT b, double metres) {
        return std::hypot(double(a.x - b.x), double(a.y - b.y)) * unit >= metres;
    };
    // The far ends of both lines are the fallback: where no point lies `behind` or `ahead` metres
    // away, the whole short line gives the heading.
    base::CPPOINT back = pp[0], forth = qp[qn - 1];
    // The search starts at the junction and goes back, so it picks the nearest point that is far
    // enough away. Starting from the other end would find a distant point and let earlier bends of
    // the road decide the side.
    for (int i = pn - 2; i >= 0; --i)
        if (beyond(pp[i], end, behind)) {
            back = pp[i];
            break;
        }
    for (int i = 1; i < qn; ++i)
        if (beyond(qp[i], start, ahead)) {
            forth = qp[i];
            break;
        }
    const double ax = end.x - back.x, ay = end.y - back.y, bx = forth.x - start.x, by = forth.y - start.y;
    // Dividing by both lengths makes the limit an angle whatever the length of the stretches. If a
    // stretch has no length the quotient is 0/0, not a number; both comparisons below are then
    // false and the answer is kUnknownTurn.
    const double sine = (ax * by - ay * bx) / (std::hypot(ax, ay) * std::hypot(bx, by));
    return sine > 0.5 ? 1 : (sine < -0.5 ? -1 : kUnknownTurn);
}

/// The side where it is the same however far along the lines one looks.
int turnSign(const directions::CPRefinedDirection& before, const directions::CPRefinedDirection& d) {
    // Two looks, 25 m back with 30 m ahead and 30 m back with 50 m ahead, must agree. A road that
    // leaves to the left and soon straightens may give +1 close by and unknown further on; the
    // result is then unknown, and the caller leaves that turn out.
    const int near = turnSignAt(before, d, 25.0, 30.0);
    return near == turnSignAt(before, d, 30.0, 50.0) ? near : kUnknownTurn;
}

/// Left and right of every turn agree with the turn of the lines.
int expectSidesFollowTheGeometry(directions::CPSchedule& schedule) {
    // The count returned is the number of turns really compared. Callers that need proof demand a
    // minimum, since a schedule whose turns were all skipped would otherwise pass without one
    // comparison.
    int checked = 0;
    // Direction 0 has no line before it, so the loop starts at 1 and sets each direction against
    // its predecessor.
    for (int i = 1; i < schedule.getCount(); ++i) {
        directions::CPRefinedDirection& d = *schedule.getItem(i);
        const int code = d.getCode();
        // Codes 2, 22 and 24 are the left turns and 3, 23 and 25 their right counterparts. Other
        // codes, such as straight runs and roundabouts, claim no side and are passed over.
        const bool left = code == 2 || code == 22 || code == 24;
        const bool right = code == 3 || code == 23 || code == 25;
        if (!left && !right) continue;
        const int sign = turnSign(*schedule.getItem(i - 1), d);
        // Lines that show no clear side prove nothing either way. A gentle left of 20 degrees has
        // a sine of 0.34, below the limit, and is skipped, not failed.
        if (sign == kUnknownTurn) continue;
        ++checked;
        EXPECT_EQ(sign, left ? 1 : -1) << "direction " << i << " code " << code;
    }
    return checked;
}

TEST_F(SampleTown, TheItineraryTellsEachTurnOnceWithItsSide) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    directions::CPSchedule& schedule = *calc->getSchedule();
    // Comparing whole vectors fixes the number and order of the directions as well as their words,
    // so a turn told twice fails too. The two spaces before "prawo" belong to the expected text.
    const std::vector<std::u16string> expected{
        u"Punkt początkowy: ulica Kwiatowa",  u"jazda prosto: ulica Kwiatowa",
        u"skręć w  prawo: ulica Główna",      u"Przejazd przez rondo: Rondo Solidarności - zjazd na: ulica Główna",
        u"skręć w  prawo: ulica Mickiewicza", u"Punkt końcowy: ulica Mickiewicza"};
    EXPECT_EQ(textsOf(schedule), expected);
    // The count is not checked here: the texts above already fix both sides, and this only adds a
    // comparison wherever the lines are clear enough.
    expectSidesFollowTheGeometry(schedule);
    // The first and last directions must carry the sequence numbers of the stops they stand for,
    // which ties the itinerary back to the calculator's own list.
    EXPECT_EQ(schedule.getItem(0)->getStopNumber(), calc->getStop(0)->getSequenceNumber());
    EXPECT_EQ(schedule.getItem(schedule.getCount() - 1)->getStopNumber(), calc->getStop(1)->getSequenceNumber());
}

TEST_F(SampleTown, BothProgramsItinerariesAddUpToTheRoute) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Leśna"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    // The route is calculated once, before the loop over the programs, so both itineraries are
    // refined from the same raw directions and can be held to the same totals.
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        const char* program = kind == kernel::FlavourKind::pc ? "pc" : "device";
        // A new schedule is built while `flavour` is in force, instead of reading the calculator's
        // own, which was made before the flavour was chosen.
        auto schedule = directions::newSchedule();
        schedule->setCalculator(calc.get());
        ASSERT_EQ(schedule->setDirections(calc->getDirections()), base::S_OK);
        ASSERT_GE(schedule->getCount(), 3) << program;
        // Collecting just the stop directions and comparing the whole list shows that there are
        // exactly three, in driving order, and that the middle stop is told as a waypoint and not
        // as an end followed by a new start.
        const std::vector<int> stops = [&] {
            std::vector<int> out;
            for (int i = 0; i < schedule->getCount(); ++i)
                if (schedule->getItem(i)->isStopDirection()) out.push_back(schedule->getItem(i)->getCode());
            return out;
        }();
        EXPECT_EQ(stops, (std::vector<int>{directions::kCodeStart, directions::kCodeWaypoint, directions::kCodeEnd}))
            << program;
        // Each refined direction reports how many raw items it swallowed. The sum must equal the
        // raw list's size: a smaller sum means an item was lost, a larger one that an item was
        // counted twice.
        int raw = 0;
        // Total distances run from the start of the route, so they may stay equal from one
        // direction to the next but never fall. After the loop `previous` holds the last one,
        // which has to match the route's length to within 1.
        float previous = 0.0f;
        for (int i = 0; i < schedule->getCount(); ++i) {
            raw += schedule->getItem(i)->getRawCount();
            EXPECT_GE(schedule->getItem(i)->getTotalDistance(), previous) << program;
            previous = schedule->getItem(i)->getTotalDistance();
        }
        EXPECT_EQ(raw, static_cast<int>(calc->getDirections().size()))
            << program << ": every raw item is in one direction";
        EXPECT_NEAR(previous, calc->getLengthOfRoute(), 1.0) << program;
        expectSidesFollowTheGeometry(*schedule);
    }
}

namespace {

using calctest::Liechtenstein;

// Latitude and longitude are in degrees, in the order fromDegrees takes them. The name appears
// only in failure messages and plays no part in the routing.
struct SPTown {
    const char* name;
    double lat, lon;
};
constexpr SPTown kBalzers{"Balzers", 47.0667, 9.5025};
constexpr SPTown kRuggell{"Ruggell", 47.2386, 9.5262};
constexpr SPTown kVaduz{"Vaduz", 47.1410, 9.5209};
constexpr SPTown kTriesenberg{"Triesenberg", 47.1181, 9.5433};
constexpr SPTown kSchaan{"Schaan", 47.1650, 9.5096};
constexpr SPTown kMalbun{"Malbun", 47.1017, 9.6094};

}  // namespace

TEST_F(Liechtenstein, BalzersToRuggellReadsAsADriverExpects) {
    auto calc = calculator();
    const base::SPDPoint from = fromDegrees(kBalzers.lat, kBalzers.lon), to = fromDegrees(kRuggell.lat, kRuggell.lon);
    ASSERT_EQ(calc->addStop(from, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(to, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    directions::CPSchedule& schedule = *calc->getSchedule();
    const std::vector<std::u16string> texts = textsOf(schedule);
    // Setting this environment variable prints every direction with its own distance; the checks
    // below are the same with or without it.
    if (std::getenv("WENDAR_PRINT_ITINERARY"))
        for (int i = 0; i < schedule.getCount(); ++i)
            std::printf("%s %.0f\n", platform::toUtf8(texts[i]).c_str(), schedule.getItem(i)->getDistance());
    ASSERT_GE(schedule.getCount(), 4);
    const float total = schedule.getItem(schedule.getCount() - 1)->getTotalDistance();
    // The itinerary's total is held to one percent of the calculator's length, while the next
    // check compares it with an outside figure and leaves 2 km either way, so 18.9 to 22.9 km
    // passes.
    EXPECT_NEAR(total, calc->getLengthOfRoute(), calc->getLengthOfRoute() * 0.01);
    EXPECT_NEAR(total, 20900.0f, 2000.0f) << "an independent router drives 20.9 km";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A road without a name is "Droga bez nazwy"; a direction without any name would read "- bez nazwy".
        EXPECT_EQ(texts[i].find(u"- bez nazwy"), std::u16string::npos) << "direction " << i;
        // Two neighbours with the same text are a fault only when the later one is a straight run,
        // because the driver would be told to carry on along a road already being followed. The
        // test on i keeps texts[i - 1] inside the vector.
        if (i > 0 && schedule.getItem(static_cast<int>(i))->getCode() == directions::kCodeStraight) {
            EXPECT_NE(texts[i], texts[i - 1]) << "a straight run that should have been one direction, at " << i;
        }
    }
    // The minimum makes sure the comparison took place: at least three turns must have lines clear
    // enough to decide their side.
    EXPECT_GE(expectSidesFollowTheGeometry(schedule), 3) << "the turns at Höfle, Poststrasse and Langacker";
}

TEST_F(Liechtenstein, LeftAndRightFollowTheTurnOfTheRoads) {
    const std::pair<SPTown, SPTown> routes[] = {{kVaduz, kMalbun}, {kSchaan, kTriesenberg}, {kRuggell, kVaduz}};
    for (const auto& [a, b] : routes) {
        auto calc = calculator();
        // Each pair of towns gets a calculator of its own and a reset before its stops are added,
        // so the routes do not mix.
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        ASSERT_EQ(calc->addStop(fromDegrees(a.lat, a.lon), routing::kRouteTypeQuickest), base::S_OK) << a.name;
        ASSERT_EQ(calc->addStop(fromDegrees(b.lat, b.lon), routing::kRouteTypeQuickest), base::S_OK) << b.name;
        ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK) << a.name << " to " << b.name;
        // The trace covers the checks from here to the end of the loop body, including those
        // inside expectSidesFollowTheGeometry, which know nothing of the towns. The assertions
        // above name their towns themselves.
        SCOPED_TRACE(std::string(a.name) + " to " + b.name);
        int turns = 0;
        directions::CPSchedule& schedule = *calc->getSchedule();
        // Any code other than 1 adds one here, whether or not it has a side. The stronger claim is
        // the last check, which needs at least two turns whose side the lines confirm.
        for (int i = 0; i < schedule.getCount(); ++i) turns += schedule.getItem(i)->getCode() != 1;
        EXPECT_GT(turns, 2);
        EXPECT_GT(expectSidesFollowTheGeometry(schedule), 1) << "turns whose side the lines show";
    }
}

namespace {

/// The number of the exit a route takes from a ring, counted on the lines
/// alone: walking the route's line, every other road that ends on a point of
/// the ring passed after the way in counts, up to and with the way out.
int exitNumberAlong(const geometry::CPPolylineGeometry& route, const std::vector<const calctest::TownRoad*>& ring,
                    const std::vector<calctest::TownRoad>& roads) {
    // Roads are matched to the ring by exact coordinates, so a road counts only if its end point
    // is the very point the ring has, not one close by.
    std::set<std::pair<int, int>> onRing;
    for (const calctest::TownRoad* r : ring)
        for (const auto& p : r->points) onRing.insert({p.x, p.y});
    std::vector<const calctest::TownRoad*> sides;
    for (const calctest::TownRoad& r : roads) {
        // Pieces of the ring are told apart by address. `ring` must therefore point into the same
        // `roads` vector; pointers to copies would make the ring's own pieces count as exits.
        // Roads without points are dropped first because front() and back() need at least one.
        if (std::find(ring.begin(), ring.end(), &r) != ring.end() || r.points.empty()) continue;
        // Only the two end points are looked at. A road that meets the ring at a point in the
        // middle of its line is not counted.
        if (onRing.count({r.points.front().x, r.points.front().y}) ||
            onRing.count({r.points.back().x, r.points.back().y}))
            sides.push_back(&r);
    }
    auto endsAt = [](const calctest::TownRoad* r, const base::CPPOINT& p) {
        return (r->points.front().x == p.x && r->points.front().y == p.y) ||
               (r->points.back().x == p.x && r->points.back().y == p.y);
    };
    // Take a route that enters at A, passes B where one road ends and leaves at C where one road
    // ends. A only sets `entry`, B makes the number 1, C makes it 2, and the next point lies off
    // the ring, so the result is 2. A route that never reaches the ring, or leaves it where it
    // came in, gives 0.
    int number = 0;
    bool entered = false;
    base::CPPOINT entry{};
    // A route line may hold the same point twice in a row, for instance where two pieces join.
    // Remembering the points already handled keeps the roads there from counting twice.
    std::set<std::pair<int, int>> counted;
    for (std::uint32_t i = 0; i < route.getPointCount(); ++i) {
        const base::CPPOINT p = route.getPoints()[i];
        const bool ringPoint = onRing.count({p.x, p.y}) != 0;
        if (!entered) {
            if (ringPoint) {
                entered = true;
                entry = p;
            }
            continue;
        }
        if (!ringPoint) break;
        if (p.x == entry.x && p.y == entry.y) continue;
        if (!counted.insert({p.x, p.y}).second) continue;
        // Each road ending at this point adds one, so two roads that share a ring point count as
        // two exits.
        for (const calctest::TownRoad* s : sides)
            if (endsAt(s, p)) ++number;
        // The way out has been counted by now, so the walk ends as soon as the next point is off
        // the ring. A route that touched the ring again later would otherwise add to the number.
        if (i + 1 < route.getPointCount() && !onRing.count({route.getPoints()[i + 1].x, route.getPoints()[i + 1].y}))
            break;
    }
    return number;
}

}  // namespace

TEST_F(SampleTown, TheDeviceNamesTheRoundaboutExitByItsNumber) {
    // The ring is left by its third exit to the north and its second to the
    // east from Kwiatowa, and by its first to the south from the main street.
    const auto ring = street(u"Rondo Solidarności");
    // The comparison passed in decides which extreme of the ring is found. The search starts from
    // the ring's first point and moves only on a strictly better one, so among equals the first
    // met is kept.
    const auto ringPoint = [&](auto better) {
        base::CPPOINT at = ring.front()->points.front();
        for (const calctest::TownRoad* r : ring)
            for (const auto& p : r->points)
                if (better(p, at)) at = p;
        return at;
    };
    const base::CPPOINT west = ringPoint([](auto p, auto q) { return p.x < q.x; });
    // Map coordinates grow eastward and northward, so the smallest x is the western point and the
    // smallest y the southern one.
    const base::CPPOINT south = ringPoint([](auto p, auto q) { return p.y < q.y; });
    // The middle of the piece of a street that ends nearest to a point of the ring.
    const auto pieceAt = [&](const std::u16string& name, base::CPPOINT end) {
        // One street name can cover several pieces on different sides of the ring. The piece with
        // an end nearest to the given ring point is taken, which lets a trip start or finish on a
        // chosen side.
        const calctest::TownRoad* best = nullptr;
        double nearest = 1e300;
        for (const calctest::TownRoad* r : street(name))
            for (const auto& p : {r->points.front(), r->points.back()})
                if (const double d = std::hypot(double(p.x - end.x), double(p.y - end.y)); d < nearest) {
                    nearest = d;
                    best = r;
                }
        EXPECT_NE(best, nullptr) << "the town has a street of the name";
        // EXPECT_NE records the failure and carries on, so this return is what keeps a null
        // pointer from being read below. An ASSERT cannot stand there, because it returns nothing
        // and the lambda has to return a point.
        if (!best) return base::SPDPoint();
        const base::CPPOINT a = best->points.front(), b = best->points.back();
        // This is the middle between the piece's two ends in a straight line, so for a bent piece
        // it can lie beside the road.
        return base::SPDPoint((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
    };
    struct Trip {
        const char* to;
        base::SPDPoint from, at;
    };
    const Trip trips[] = {{"ulica Łódzka, north", middleOf(u"ulica Kwiatowa"), middleOf(u"ulica Łódzka")},
                          {"ulica Mickiewicza", middleOf(u"ulica Kwiatowa"), middleOf(u"ulica Mickiewicza")},
                          {"ulica Łódzka, south", pieceAt(u"ulica Główna", west), pieceAt(u"ulica Łódzka", south)}};
    for (const Trip& trip : trips) {
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        ASSERT_EQ(calc->addStop(trip.from, routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->addStop(trip.at, routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
        // The route is calculated before the flavour is set, so a fresh schedule is built from its
        // raw directions under the device flavour for the checks below.
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        auto schedule = directions::newSchedule();
        schedule->setCalculator(calc.get());
        base::ignoreResult(schedule->setDirections(calc->getDirections()),
                           "setup: the checks that follow see what it did");
        directions::CPRefinedDirection* roundabout = nullptr;
        // If several directions had the roundabout code, the last would be kept; if none has, the
        // pointer stays null and the assertion below ends the test before it is used.
        for (int i = 0; i < schedule->getCount(); ++i)
            if (schedule->getItem(i)->getCode() == directions::kCodeRoundabout) roundabout = schedule->getItem(i);
        ASSERT_NE(roundabout, nullptr) << trip.to;
        ASSERT_NE(calc->getRouteLine(), nullptr);
        // The expected number comes from the route's line and the town's roads alone, without
        // asking the schedule, so the two counts are independent. `ring` and `roads` are given as
        // the same storage, as exitNumberAlong needs.
        const int expected = exitNumberAlong(*calc->getRouteLine(), street(u"Rondo Solidarności"), roads);
        ASSERT_GT(expected, 0) << "the route leaves the ring by a road";
        EXPECT_EQ(roundabout->getRoundaboutEntryNumber(), expected) << trip.to;
        EXPECT_GE(roundabout->getRoundaboutExitsCount(), expected);
        char16_t text[200];
        base::ignoreResult(roundabout->getRoundaboutExitText(text, 200),
                           "setup: the checks that follow see what it did");
        // The number opens the text, so for an expected 3 it must read "3. zjazd z ronda".
        EXPECT_EQ(std::u16string(text), platform::fromUtf8(std::to_string(expected) + ". zjazd z ronda"));
    }
}

namespace {

/// A small map written node by node as OpenStreetMap XML, in metres east and
/// north of 52 N, 19 E, around a village (the map builder writes a map only
/// around a settlement), and built by the map builder into the suite's folder.
class SketchedMap {
public:
    // One degree of latitude is taken as 111195 m, and a degree of longitude is shortened by the
    // cosine of 52 degrees for the whole sketch. A node 30 m north gets 52 + 30/111195 =
    // 52.0002698. Seven decimals are steps of about a centimetre, fine enough for nodes only a few
    // metres apart.
    void node(long id, double east, double north) {
        char text[160];
        std::snprintf(text, sizeof text, "  <node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n", id,
                      52.0 + north / 111195.0, 19.0 + east / (111195.0 * std::cos(52.0 * std::numbers::pi / 180)));
        body_ << text;
    }
    // Node ids are written in the order given, which is also the direction of a one-way road. Tags
    // go into the XML unescaped, so keys and values must be free of quotes, ampersands and angle
    // brackets.
    void way(long id, const std::vector<long>& nodes, const std::vector<std::pair<std::string, std::string>>& tags) {
        body_ << "  <way id=\"" << id << "\" version=\"1\">\n";
        for (long n : nodes) body_ << "    <nd ref=\"" << n << "\"/>\n";
        for (const auto& [k, v] : tags) body_ << "    <tag k=\"" << k << "\" v=\"" << v << "\"/>\n";
        body_ << "  </way>\n";
    }
    /// Writes and builds the map named `name`; the builder's status and output.
    mapbuildtest::Outcome build(const testsupport::TempFolder& folder, const std::string& name) const {
        const std::filesystem::path osm = folder / (name + ".osm");
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before the builder reads it. The village node lies 111 m north of
        // the origin and takes id 999999, which no sketched node may use.
        std::ofstream(osm) << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"test\">\n"
                           << "  <node id=\"999999\" version=\"1\" lat=\"52.0010000\" lon=\"19.0000000\">\n"
                           << "    <tag k=\"place\" v=\"village\"/>\n    <tag k=\"name\" v=\"Kolorowo\"/>\n  </node>\n"
                           << body_.str() << "</osm>\n";
        return mapbuildtest::mapbuild(osm, folder / "maps");
    }

private:
    std::ostringstream body_;
};

/// The nodes of a ring of `count` nodes, anticlockwise from its northern one, numbered from `first`.
std::vector<long> drawRing(SketchedMap& map, long first, int count, double radius) {
    std::vector<long> ring;
    for (int i = 0; i < count; ++i) {
        // Angles start at 90 degrees and grow, which runs anticlockwise from north. With eight
        // nodes numbered from 1, each step is 45 degrees: node 1 is north, node 3 west, node 5
        // south and node 7 east.
        const double a = std::numbers::pi / 2 + i * 2 * std::numbers::pi / count;
        map.node(first + i, radius * std::cos(a), radius * std::sin(a));
        ring.push_back(first + i);
    }
    // Repeating the first id closes the way. The list returned therefore has one entry more than
    // the ring has nodes.
    ring.push_back(first);
    return ring;
}

/// A road that touches a roundabout's ring at one node of it and carries on
/// without driving on the ring.
class TouchedRing : public SampleTown {
protected:
    static void SetUpTestSuite() {
        mapName_ = "touched";
        folder_ = new testsupport::TempFolder();
        SketchedMap map;
        const std::vector<long> ring = drawRing(map, 1, 8, 30);
        // Ring node 1 lies at (0, 30), and both ends of the road lie 30 m north as well, so the
        // road runs straight along the top of the ring and meets it at that one node.
        map.node(20, -400, 30);
        map.node(21, 400, 30);
        map.way(1, ring, {{"highway", "primary"}, {"junction", "roundabout"}, {"name", "Rondo Kolorowe"}});
        // Node 1 stands in the middle of this way, so road and ring share the node itself. Two
        // lines that merely crossed or came close would have no junction there.
        map.way(2, {20, 1, 21}, {{"highway", "secondary"}, {"name", "ulica Styczna"}});
        const auto built = map.build(*folder_, mapName_);
        ASSERT_EQ(built.status, 0) << built.output;
    }
};

/// A ring with twenty roads leaving it, each 150 m long.
class TwentyExitRing : public SampleTown {
protected:
    static void SetUpTestSuite() {
        mapName_ = "twenty";
        folder_ = new testsupport::TempFolder();
        SketchedMap map;
        const std::vector<long> ring = drawRing(map, 1, 20, 80);
        map.way(1, ring, {{"highway", "primary"}, {"junction", "roundabout"}, {"name", "Rondo Wielkie"}});
        for (int i = 0; i < 20; ++i) {
            const double a = std::numbers::pi / 2 + i * 2 * std::numbers::pi / 20;
            // The outer node uses the same angle as ring node 1 + i, so each road runs straight
            // outward from 80 m to 230 m. For i = 5 the angle is 180 degrees: node 105 lies at
            // (-230, 0) and joins ring node 6 in the west.
            map.node(100 + i, 230 * std::cos(a), 230 * std::sin(a));
            // Way ids run from 10 to 29 and outer node ids from 100 to 119, clear of the ring's
            // way 1 and its nodes 1 to 20.
            map.way(10 + i, {1 + i, 100 + i}, {{"highway", "secondary"}, {"name", "ulica " + std::to_string(i)}});
        }
        const auto built = map.build(*folder_, mapName_);
        ASSERT_EQ(built.status, 0) << built.output;
    }
};

/// A ring whose southern node is left by two roads, south-west and south-east,
/// reached from the west by ulica Długa, which ulica Krótka joins 200 m before it.
///
///                 Krótka
///                   |
///      Długa -------+-------( ring )
///                             /\      the ring's southern node
///                        Leśna  Łąkowa
class ForkedExitRing : public SampleTown {
protected:
    static void SetUpTestSuite() {
        mapName_ = "forked";
        folder_ = new testsupport::TempFolder();
        SketchedMap map;
        const std::vector<long> ring = drawRing(map, 1, 8, 30);  // 3 is its western node, 5 its southern
        map.node(20, -400, 0);
        map.node(21, -230, 0);
        map.node(22, -230, 300);
        map.node(30, -200, -300);
        map.node(31, 200, -300);
        map.way(1, ring, {{"highway", "primary"}, {"junction", "roundabout"}, {"name", "Rondo Podwójne"}});
        // Node 21 is part of this way so that ulica Krótka can join there. The way ends at ring
        // node 3, which makes ulica Długa one of three roads meeting the ring.
        map.way(2, {20, 21, 3}, {{"highway", "secondary"}, {"name", "ulica Długa"}});
        map.way(3, {21, 22}, {{"highway", "secondary"}, {"name", "ulica Krótka"}});
        // Both this road and the next begin at node 5, which is what makes two exits share one
        // ring point; node 30 lies to the south-west of it and node 31 to the south-east.
        map.way(4, {5, 30}, {{"highway", "secondary"}, {"name", "ulica Leśna"}});
        map.way(5, {5, 31}, {{"highway", "secondary"}, {"name", "ulica Łąkowa"}});
        const auto built = map.build(*folder_, mapName_);
        ASSERT_EQ(built.status, 0) << built.output;
    }
};

}  // namespace

TEST_F(ForkedExitRing, TheRoadsOfOneNodeAreExitsInTheOrderTheDriverMeetsThem) {
    // Driven anticlockwise, the ring reaches its southern node heading east:
    // Leśna branches off behind the driver's right, Łąkowa ahead of it.
    const std::pair<const char16_t*, int> trips[] = {{u"ulica Leśna", 1}, {u"ulica Łąkowa", 2}};
    for (const auto& [to, number] : trips) {
        SCOPED_TRACE(platform::toUtf8(to));
        // The flavour is set before the calculator is made and the route calculated, so the
        // calculator's own schedule is already the device's and no second one is needed.
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Krótka"), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->addStop(middleOf(to), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
        directions::CPRefinedDirection* roundabout = nullptr;
        directions::CPSchedule& schedule = *calc->getSchedule();
        for (int i = 0; i < schedule.getCount(); ++i)
            if (schedule.getItem(i)->getCode() == directions::kCodeRoundabout) roundabout = schedule.getItem(i);
        ASSERT_NE(roundabout, nullptr);
        EXPECT_EQ(roundabout->getRoundaboutEntryNumber(), number);
        // Three roads touch the ring: ulica Leśna, ulica Łąkowa and ulica Długa, by which the
        // route came in. The count is the same for both trips, while the exit number differs.
        EXPECT_EQ(roundabout->getRoundaboutExitsCount(), 3);
    }
}

TEST_F(TwentyExitRing, TheExitsOfALargeRingAreCountedUpToFifteen) {
    // Into the ring by road 0 and out by road 18, eighteen roads further on.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(middleOf(u"ulica 0"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica 18"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    directions::CPRefinedDirection* roundabout = nullptr;
    directions::CPSchedule& schedule = *calc->getSchedule();
    for (int i = 0; i < schedule.getCount(); ++i)
        if (schedule.getItem(i)->getCode() == directions::kCodeRoundabout) roundabout = schedule.getItem(i);
    ASSERT_NE(roundabout, nullptr);
    // The sketch has twenty roads on the ring, so exactly 15 shows the limit at work. The exit
    // number is held to the same limit, though the road taken lies eighteen roads on, and the exit
    // text must still be produced.
    EXPECT_EQ(roundabout->getRoundaboutExitsCount(), 15);
    EXPECT_LE(roundabout->getRoundaboutEntryNumber(), 15);
    char16_t text[200];
    EXPECT_EQ(roundabout->getRoundaboutExitText(text, 200), base::S_OK);
}

TEST_F(TouchedRing, PassingARingAtOneOfItsNodesIsToldAsAPassageThroughTheRoundabout) {
    const auto road = street(u"ulica Styczna");
    ASSERT_FALSE(road.empty());
    std::vector<base::CPPOINT> points;
    // The street may be stored in several pieces, so the points of all of them are pooled before
    // the ends are looked for. `west` and `east` are iterators into this vector, which must not
    // change while they are in use.
    for (const auto* r : road) points.insert(points.end(), r->points.begin(), r->points.end());
    const auto [west, east] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    // Both stops are set 50 m in from the ends of the 800 m road. That puts them on either side of
    // the shared node in the middle, so the route has to pass it.
    ASSERT_EQ(calc->addStop(base::SPDPoint(west->x + 50 / metresPerUnit, double(west->y)), routing::kRouteTypeQuickest),
              base::S_OK);
    ASSERT_EQ(calc->addStop(base::SPDPoint(east->x - 50 / metresPerUnit, double(east->y)), routing::kRouteTypeQuickest),
              base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // This shows first that no raw item runs along the ring. The passage found further down can
    // then only come from the touched node, not from driving round.
    for (const auto& item : calc->getDirections()) {
        kernel::SPObjectRef element;
        base::ignoreResult(item->getRoadElement(&element), "setup: the checks that follow see what it did");
        // Items without a road element have no name to check. The name buffer below is zeroed, so
        // an element whose name is not filled in reads as empty and passes too.
        if (element.isNull()) continue;
        char16_t name[64] = {};
        base::ignoreResult(directions::getRoadElementName(element, name, 64),
                           "setup: the checks that follow see what it did");
        ASSERT_EQ(std::u16string(name).find(u"Rondo"), std::u16string::npos) << "the route keeps off the ring";
    }
    const std::vector<std::u16string> texts = textsOf(*calc->getSchedule());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Przejazd przez rondo: Rondo Kolorowe - zjazd na: ulica Styczna"),
              texts.end())
        << platform::toUtf8(texts.size() > 2 ? texts[2] : u"");
}

namespace {

/// A one-way slip road without a name that leaves ulica Polna to the left,
/// is crossed by a footway half-way and becomes ulica Pocztowa 19 m on
/// (metres, north up):
///
///        Pocztowa
///            /
///             +
///             |
///   footway --x---------- footway (crosses Polna too)
///             |  slip road, no name
///             +---------> Polna goes on north-east
///            /
///        Polna
class SlipRoadAcrossAFootway : public SampleTown {
protected:
    static void SetUpTestSuite() {
        mapName_ = "sliproad";
        folder_ = new testsupport::TempFolder();
        SketchedMap map;
        const std::vector<std::tuple<long, double, double>> nodes{
            {1, -180, -210}, {2, -23.6, -27.9}, {3, 0, 0},         {4, 9.9, 8.3},   {5, 19.8, 18.2}, {6, 120, 120},
            {10, 2.3, 5.6},  {11, 2.6, 10.3},   {12, 1.6, 15.9},   {13, 0.2, 19.0}, {20, 13.1, 6.0}, {21, -4.1, 9.7},
            {22, -40, 9},    {31, -15.7, 33.6}, {32, -60.8, 64.0}, {33, -200, 190}, {34, -100, 330}};
        for (const auto& [id, east, north] : nodes) map.node(id, east, north);
        const std::pair<std::string, std::string> oneWay{"oneway", "yes"};
        // The order of nodes is the direction of travel here, south-west to north-east. Node 3 is
        // the fork where the slip road starts, and node 4 lies just after it, where the footway
        // crosses.
        map.way(1, {1, 2, 3, 4, 5, 6}, {{"highway", "primary"}, {"name", "ulica Polna"}, oneWay});
        // The slip road has no name tag, which is why the expected text calls it "Droga bez
        // nazwy". Its node 11 is shared with the footway below, so a real junction lies in the
        // middle of it.
        map.way(2, {3, 10, 11, 12, 13}, {{"highway", "primary_link"}, oneWay});
        map.way(3, {20, 4, 11, 21, 22}, {{"highway", "footway"}});
        map.way(4, {13, 31, 32, 33}, {{"highway", "primary"}, {"name", "ulica Pocztowa"}, oneWay});
        // From node 32 to 33 the route heads (-139.2, 126) and then (100, 140) into this street.
        // The cross product is -139.2*140 - 126*100 = -32088, a sine of about -0.99, so it is a
        // clear right turn.
        map.way(5, {33, 34}, {{"highway", "residential"}, {"name", "ulica Ogrodowa"}});
        const auto built = map.build(*folder_, mapName_);
        ASSERT_EQ(built.status, 0) << built.output;
    }
};

}  // namespace

TEST_F(SlipRoadAcrossAFootway, AFootwayCrossingTheSlipRoadIsNoTurn) {
    // The driver bears left onto the slip road and turns right into ulica
    // Ogrodowa; where the footway crosses nothing turns, though the road
    // without a name reads the same on either side of it.
    const base::SPDPoint from = middleOf(u"ulica Polna");
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    // The start is moved 60 m west and 70 m south of the street's middle, back against the one-way
    // traffic, so that the fork with the slip road still lies ahead.
    ASSERT_EQ(calc->addStop(base::SPDPoint(from.x - 60 / metresPerUnit, from.y - 70 / metresPerUnit),
                            routing::kRouteTypeQuickest),
              base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Ogrodowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    directions::CPSchedule& schedule = *calc->getSchedule();
    const std::vector<std::u16string> texts = textsOf(schedule);
    // Only directions that are neither a stop nor a straight run are kept, so an extra turn at the
    // footway would make the list too long. `all` gathers every text so that a failure shows the
    // full itinerary.
    std::vector<std::u16string> turns;
    std::string all;
    for (int i = 0; i < schedule.getCount(); ++i) {
        all += platform::toUtf8(texts[i]) + "\n";
        if (!schedule.getItem(i)->isStopDirection() && schedule.getItem(i)->getCode() != directions::kCodeStraight)
            turns.push_back(texts[i]);
    }
    const std::vector<std::u16string> expected{u"łagodnie skręć w  lewo: Droga bez nazwy",
                                               u"skręć w  prawo: ulica Ogrodowa"};
    EXPECT_EQ(turns, expected) << all;
    EXPECT_GE(expectSidesFollowTheGeometry(schedule), 1) << all;
}

namespace {

// Every item is made with the link kind, whether its code means driving or a break; code and time
// are the only things the test below sets.
std::unique_ptr<directions::CPDirection> driveOrBreak(int code, float seconds) {
    auto item = std::make_unique<directions::CPDirection>(directions::kKindLink);
    base::ignoreResult(item->setCode(code), "setup: the checks that follow see what it did");
    base::ignoreResult(item->setTime(seconds), "setup: the checks that follow see what it did");
    return item;
}

}  // namespace

TEST_F(SampleTown, BreaksCloserThanHalfTheIntervalBecomeOne) {
    // An hour between general breaks: breaks less than 30 minutes of driving apart join the first one.
    auto calc = calculator();
    // This is a reference to the calculator's own options, so the rule and windows set on it are
    // those in force when its schedule merges the breaks. Both must be set before mergeBreaks is
    // called.
    routing::CPPostCalcOptions& options = calc->getPostCalcOptions();
    routing::SPBreakRule rule;
    rule.setOffset(1, 0, 0.0f);
    rule.reserved = 900.0f;
    base::ignoreResult(options.setBreakRule(rule), "setup: the checks that follow see what it did");
    routing::SPTimeWindows windows;
    windows.set(0, routing::SPTimeOfDay(8, 0, 0.0f, 1200));   // breakfast, 20 minutes
    windows.set(1, routing::SPTimeOfDay(13, 0, 0.0f, 2700));  // lunch, 45 minutes
    base::ignoreResult(options.setTimeWindows(windows), "setup: the checks that follow see what it did");
    // Lunch, 20 minutes later breakfast, 16 minutes after that supper (no window: no length of its own),
    // then an hour's drive to a general break.
    const std::vector<std::pair<int, float>> items{{1, 3000}, {13, 0}, {1, 1200}, {12, 0},
                                                   {1, 1000}, {14, 0}, {1, 3600}, {15, 0}};
    directions::RawDirectionList list;
    for (const auto& [code, seconds] : items) list.push_back(driveOrBreak(code, seconds));
    ASSERT_EQ(calc->getSchedule()->mergeBreaks(list), base::S_OK);
    std::vector<int> codes;
    for (const auto& item : list) codes.push_back(item->getCode());
    // Lunch to breakfast is 1200 s, below 1800, so they join. Breakfast to supper is 1000 s, so
    // supper joins too, although it lies 2200 s after lunch. The general break comes 3600 s later
    // and stays apart. One code 17 stands in lunch's place, the drives between remain, and eight
    // items become six.
    EXPECT_EQ(codes, (std::vector<int>{1, 17, 1, 1, 1, 15}))
        << "supper is measured from the breakfast that joined lunch, not from lunch";
    // The parts are 2700 s for lunch, 1200 s for breakfast and nothing for supper. The longest is
    // taken, not the sum, which would be 3900 s.
    EXPECT_FLOAT_EQ(list[1]->getTime(), 2700.0f) << "the joined break lasts the longest of its parts";
    EXPECT_FLOAT_EQ(list[5]->getTime(), 0.0f) << "the general break stays as it was";

    // A list with a single break has nothing to join it to; the call must still succeed and leave
    // the item in place.
    directions::RawDirectionList one;
    one.push_back(driveOrBreak(13, 0));
    EXPECT_EQ(calc->getSchedule()->mergeBreaks(one), base::S_OK);
    EXPECT_EQ(one.size(), 1u);
}

TEST_F(SampleTown, TrafficNamesCoverTheStretchesOfTheRouteTheyName) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    directions::CPSchedule& schedule = *calc->getSchedule();
    std::vector<directions::SPTrafficName> names;
    // The lookup is set through a free function, not on this schedule, so it is cleared first to
    // make the failing case independent of what was set before.
    directions::setTrafficNameLookup(nullptr);
    EXPECT_EQ(schedule.collectTrafficNames(names), base::E_FAIL) << "no traffic data";

    // The traffic file names every element by its street; once in both directions of travel, once only in
    // the direction in which its line is drawn.
    std::set<std::u16string> seen[2];
    // Both directions run first and one direction second. The flag is also the index into `seen`,
    // so seen[1] holds the names found both ways and seen[0] those found only along the drawn
    // direction.
    for (const int both : {1, 0}) {
        // The lambda captures the loop's variable by reference and may be called only within this
        // pass; the next pass installs a new one before collecting again.
        directions::setTrafficNameLookup([&](const kernel::SPObjectRef& element, bool forward, base::CPString& name) {
            // E_FAIL stands for an element that has no name in this direction of travel.
            if (!both && !forward) return base::E_FAIL;
            char16_t street[256] = {};
            base::ignoreResult(directions::getRoadElementName(element, street, 256),
                               "setup: the checks that follow see what it did");
            name = base::CPString(street);
            return base::S_OK;
        });
        names.clear();
        ASSERT_EQ(schedule.collectTrafficNames(names), base::S_OK);
        for (const auto& n : names) {
            // `direction` is an index into the schedule, so its range is asserted before getItem
            // uses it. The point numbers are indexes into that direction's line, and lastPoint is
            // itself a point of the line, hence strictly below the count.
            ASSERT_GE(n.direction, 0);
            ASSERT_LT(n.direction, schedule.getCount());
            const auto* line = schedule.getItem(n.direction)->getLineGeometry();
            ASSERT_NE(line, nullptr);
            EXPECT_LT(n.firstPoint, n.lastPoint) << "a name covers a stretch, not a point";
            EXPECT_LT(n.lastPoint, static_cast<int>(line->getPointCount()));
            seen[both].insert(n.name.getTextPtr());
        }
    }
    // Requiring the main street keeps the subset check below from passing on two empty sets.
    EXPECT_EQ(seen[1].count(u"ulica Główna"), 1u);
    for (const auto& name : seen[0]) EXPECT_EQ(seen[1].count(name), 1u) << "one way names no more than both ways";
    // The lookup would otherwise outlive this test while holding references to variables that are
    // gone.
    directions::setTrafficNameLookup(nullptr);
}

using calctest::Liechtenstein;

TEST_F(Liechtenstein, FromAStartBesideLandstrasseInSchaanTheFirstTurnIsTheLeftOneIntoSteckergass) {
    // Landstrasse runs north one way; Steckergass leaves it to the left. The side comes from the extract's own
    // nodes: the last one of Landstrasse before the fork, the fork, and the second of Steckergass after it
    // (latitude, longitude).
    constexpr double before[2] = {47.1649494, 9.5088275}, fork[2] = {47.1650735, 9.5088501},
                     after[2] = {47.1652278, 9.5086399};
    // A degree of longitude is shorter than one of latitude here, by a factor of about 0.68.
    // Scaling the eastward differences puts both axes on one measure before the cross product is
    // taken.
    const double east = std::cos(before[0] * std::numbers::pi / 180.0);
    const double ax = (fork[1] - before[1]) * east, ay = fork[0] - before[0];
    const double bx = (after[1] - fork[1]) * east, by = after[0] - fork[0];
    // This is the cross product of turnSignAt without the division by the lengths. It comes to
    // about 2.0e-8, a sine of roughly 0.76, so the road leaves at some 50 degrees to the left.
    ASSERT_GT(ax * by - ay * bx, 0.0) << "Steckergass leaves to the left";

    // Two starts east of the road: one whose way onto the road meets it 6 m before the fork, and one that meets
    // it at the fork itself, so that the piece along Landstrasse has no length.
    const std::pair<double, double> starts[] = {{47.165, 9.509}, {47.16505, 9.509}};
    for (const auto& [lat, lon] : starts) {
        auto calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        ASSERT_EQ(calc->addStop(fromDegrees(lat, lon), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->addStop(fromDegrees(47.1395, 9.5235), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
        // Both programs refine the same calculated route, each in a schedule of its own. The trace
        // names program and start; to_string gives six decimals, enough to tell 47.165000 from
        // 47.165050.
        for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
            kernel::ScopedFlavour flavour(kind);
            SCOPED_TRACE(std::string(kind == kernel::FlavourKind::pc ? "pc" : "device") + " from " +
                         std::to_string(lat));
            auto schedule = directions::newSchedule();
            schedule->setCalculator(calc.get());
            ASSERT_EQ(schedule->setDirections(calc->getDirections()), base::S_OK);
            const std::vector<std::u16string> texts = textsOf(*schedule);
            // The search begins after the start direction and passes over reach and straight
            // directions, since neither is a turn. It stops at the first other one; -1 means none
            // was found, which the assertion catches before the value is used as an index.
            int first = -1;
            for (int i = 1; i < schedule->getCount() && first < 0; ++i)
                if (schedule->getItem(i)->getCode() != directions::kCodeReach &&
                    schedule->getItem(i)->getCode() != directions::kCodeStraight)
                    first = i;
            ASSERT_GT(first, 0);
            const int code = schedule->getItem(first)->getCode();
            const std::string text = platform::toUtf8(texts[static_cast<std::size_t>(first)]);
            // Any of the three left codes will do, since the test is about the side and not about
            // how sharp the turn is told. The colon in the next check comes before the road's
            // name, so the turn must lead into Steckergass.
            EXPECT_TRUE(code == directions::kCodeLeft || code == 22 || code == 24) << text;
            EXPECT_NE(text.find(": Steckergass"), std::string::npos) << text;
        }
    }
}
