// A route across the sample town, from one named street to another, checked
// against the town's own layout and against a shortest path found here.

#include "base/codec/compact_length.h"
#include "data/data_revision.h"
#include "features/fc_road_el.h"
#include "geometry/point_geometry.h"
#include "platform/os/clock.h"
#include "routing/directions/refined_direction.h"
#include "routing/grid_graph.h"
#include "town_fixture.h"

#include <limits>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

/// The number of legs whose node and link lists the calculator keeps.
std::size_t legCount(const routing::CPMemoryRouteCalculatorImplementation& calc) {
    // Both pointers are filled with the addresses of lists that the calculator keeps, so nothing
    // is copied or freed here. A failed call counts as 0 legs, which makes "no route" and "empty
    // lists" look the same to the tests.
    const std::vector<std::vector<data::IDNodeGlobal_t>>* nodes = nullptr;
    const std::vector<std::vector<routing::IDLink_t>>* links = nullptr;
    if (base::failed(calc.getLegArcLists(&nodes, &links))) return 0;
    // The two lists run in parallel, one entry a leg. An EXPECT is needed here because gtest's
    // ASSERT macros return without a value and do not compile in a function that returns one.
    EXPECT_EQ(nodes->size(), links->size());
    return nodes->size();
}

}  // namespace

namespace {

using calctest::SampleTown;
using calctest::TownRoad;

// A default value means "no drive found": its time is infinite, so the first finite drive beats
// it. The length is carried along and never decides between two drives.
struct Drive {
    double seconds = std::numeric_limits<double>::infinity();
    double metres = 0;
};

/// The quickest drive between two stops on their roads, by the cost rules of
/// the path search's own tests, over links in their allowed directions and
/// turns: each stop reaches either end of its road piece along the piece.
Drive quickestDrive(data::CPRoadGraph& graph, const TownRoad& fromRoad, const base::SPDPoint& from,
                    const TownRoad& toRoad, const base::SPDPoint& to, double metresPerUnit) {
    // Projects the stop onto the road's segments, keeps the closest foot and measures from it to
    // the first point (head) and to the last point (tail). For segments of 100 and 50 units and a
    // foot 20 units into the second, at is 120 and total 150, so head is 120 units and tail 30,
    // both then turned into metres.
    auto along = [&](const TownRoad& r, const base::SPDPoint& p, double* head, double* tail) {
        double walked = 0, total = 0, at = 0, best = 1e300;
        for (std::size_t i = 1; i < r.points.size(); ++i) {
            const double ax = r.points[i - 1].x, ay = r.points[i - 1].y, dx = r.points[i].x - ax,
                         dy = r.points[i].y - ay;
            const double len = std::hypot(dx, dy);
            // A segment between two equal points has no direction to project on; t is then 0,
            // which avoids a division by zero.
            double t = len > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / (len * len) : 0;
            // Keeps the foot on the segment: a stop that projects beyond its end, say at t = 1.3,
            // is measured to the end point itself.
            t = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy));
            // On a tie the earlier segment wins, so a foot on a shared corner is counted once, at
            // the end of the segment before it.
            if (d < best) {
                best = d;
                at = walked + t * len;
            }
            // Added after the comparison, because at needs the length of the segments before this
            // one and not of this one too.
            walked += len;
        }
        total = walked;
        *head = at * metresPerUnit;
        *tail = (total - at) * metresPerUnit;
    };
    // Head is used below as the way to the link's start node and tail as the way to its end node,
    // so the points of a TownRoad have to run from start node to end node. The two stops must also
    // lie on different pieces, since a drive found here leaves the first piece through a node and
    // enters the other through a node.
    double fromHead, fromTail, toHead, toTail;
    along(fromRoad, from, &fromHead, &fromTail);
    along(toRoad, to, &toHead, &toTail);
    const routetest::CostRules rules = routetest::CostRules::of(routing::kRouteTypeQuickest);
    // Prices a stretch of a link, whole or partial, with the link's own attributes. The metres are
    // rounded to the nearest whole number, halves upwards (12.5 gives 13). The third byte holds
    // two values: its low four bits and the three bits above them, so 0x35 passes 5 and 3.
    auto linkCost = [&](data::IDLinkGlobal_t link, double metres) {
        std::uint8_t bytes[3];
        graph.getLinkLengthBytes(link, bytes);
        return rules.cost(static_cast<int>(std::floor(metres + 0.5)), bytes[2] & 0x0F, (bytes[2] >> 4) & 0x07);
    };
    using State = std::pair<data::IDNodeGlobal_t, data::IDLinkGlobal_t>;
    // A state is a node together with the link it was reached by, because the turns allowed at a
    // node depend on the link one arrives on. The same node can therefore be visited once for each
    // incoming link. The standard library has no hash for a pair, so the node is shifted into the
    // upper half of one 64-bit number and the link fills the lower.
    struct Hash {
        std::size_t operator()(const State& s) const {
            return std::hash<std::uint64_t>()((std::uint64_t(s.first) << 32) | s.second);
        }
    };
    // The cheapest drive known so far to each state; entries are overwritten while the search runs
    // and are final once their state has been taken from the queue.
    std::unordered_map<State, Drive, Hash> best;
    using Entry = std::pair<double, State>;
    // std::greater turns the queue round, so that the smallest cost is on top.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    // The queue cannot lower the cost of an entry, so an improved state is simply queued again and
    // the older entry is recognised when it is popped. Equal costs are turned away as well;
    // otherwise a loop that costs nothing could queue itself for ever.
    auto push = [&](Drive drive, State s) {
        const auto it = best.find(s);
        if (it != best.end() && it->second.seconds <= drive.seconds) return;
        best[s] = drive;
        queue.push({drive.seconds, s});
    };
    // Leaving the start piece towards its end node or its start node.
    const data::IDNodeGlobal_t a = graph.getStartNode(fromRoad.link), b = graph.getEndNode(fromRoad.link);
    // getNextNode serves as the direction test: the piece counts as drivable from a to b when it
    // leads from a to b. A one-way piece therefore gives one starting state and a two-way piece
    // two. Driving towards b covers the tail of the piece, towards a the head.
    if (graph.getNextNode(fromRoad.link, a) == b)
        push({linkCost(fromRoad.link, fromTail), fromTail}, {b, fromRoad.link});
    if (graph.getNextNode(fromRoad.link, b) == a)
        push({linkCost(fromRoad.link, fromHead), fromHead}, {a, fromRoad.link});
    const data::IDNodeGlobal_t c = graph.getStartNode(toRoad.link), d = graph.getEndNode(toRoad.link);
    Drive answer;
    // Completes a drive with the part of the target piece up to the stop. Arrival is not a state
    // of its own: the finished drive is compared with the best one so far, and the search goes on
    // until nothing cheaper can be left.
    auto arrive = [&](const Drive& at, double metres) {
        const Drive whole{at.seconds + linkCost(toRoad.link, metres), at.metres + metres};
        if (whole.seconds < answer.seconds) answer = whole;
    };
    // Room for the links that continue from one node, with the node at the far end of each under
    // the same index.
    data::IDLinkGlobal_t links[32];
    data::IDNodeGlobal_t nodes[32];
    while (!queue.empty()) {
        // The binding holds a copy of the top entry, which is why it can still be used after pop()
        // has removed the entry.
        const auto [cost, state] = queue.top();
        queue.pop();
        const Drive here = best[state];
        // Two kinds of entry are passed over: those outdated by a cheaper push, and those that
        // cost as much as a finished drive already. If a state was queued at 12 s and again at 9
        // s, the 9 s entry is expanded first, and the 12 s entry later fails the test 12 > 9.
        if (cost > here.seconds || cost >= answer.seconds) continue;
        // Entering the target piece from either of its nodes.
        if (state.first == c && graph.getNextNode(toRoad.link, c) == d) arrive(here, toHead);
        // From d the piece is driven against the order of its points, so the stop lies the tail
        // away and not the head.
        if (state.first == d && graph.getNextNode(toRoad.link, d) == c) arrive(here, toTail);
        int count = 0;
        // The arriving link goes in along with the node, so that the continuations are those of
        // this state and not of the node in general.
        graph.collectLeadingLinks({state.second, state.first, links, nodes, &count, data::kAllLevels, nullptr});
        for (int i = 0; i < count; ++i) {
            std::uint8_t bytes[3];
            // A link whose length cannot be read is left out of the search instead of being driven
            // at a made-up length.
            if (!graph.getLinkLengthBytes(links[i], bytes)) continue;
            // The length is packed into the first byte and the low three bits of the second; the
            // remaining bits of the second byte are masked off before decoding.
            const double metres = base::decodeCompactLength(bytes[0], bytes[1] & 7);
            // Links in between are driven whole, unlike the start and target pieces, so the full
            // decoded length is both priced and added.
            push({here.seconds + linkCost(links[i], metres), here.metres + metres}, {nodes[i], links[i]});
        }
    }
    // Still the infinite default if the target was not reached; the caller tests for that with
    // isfinite.
    return answer;
}

/// The street names of the route's link items, each run of one name once.
std::vector<std::u16string> streetsDriven(const routing::CPRouteCalculator& calc) {
    std::vector<std::u16string> out;
    for (const auto& item : calc.getDirections()) {
        // The connections between stops and roads count as driving too. Items of other kinds are
        // skipped entirely, so they neither add a name nor break a run.
        if (item->getKind() != directions::kKindLink && item->getKind() != directions::kKindStopToRoad &&
            item->getKind() != directions::kKindRoadToStop)
            continue;
        char16_t name[256];
        base::ignoreResult(item->getRoadName(name, 256), "setup: the checks that follow see what it did");
        // Just the last name kept is compared, so a street that the route comes back to is listed
        // again: Główna, Główna, Rondo, Główna gives three entries.
        if (out.empty() || out.back() != name) out.emplace_back(name);
    }
    return out;
}

// One object listens on both interfaces, so a test registers it once for progress and once for
// changes. Stages from both progress callbacks go into one list in the order they arrive, which
// lets a test check the first and the last.
struct Recorder : routing::CPProgressRouteCalculatorSubscriber, routing::CPChangeRouteCalculatorSubscriber {
    void onCalculationState(const routing::SPRouteCalcProgress& p) override {
        stages.push_back(p.stage);
        // The value sent with the end stage is kept as a length, to be compared with
        // getLengthOfRoute().
        if (p.stage == routing::kStageEnd) endLength = p.value;
    }
    void onProgress(const routing::SPRouteCalcProgress& p) override {
        stages.push_back(p.stage);
        // The time is taken when the report arrives, so the gaps between entries are the gaps a
        // subscriber sees.
        if (p.stage == routing::kStageLegSearch) searchTimes.push_back(platform::tickCount());
    }
    base::HRESULT routeChanged(directions::CPSchedule*) override {
        ++changes;
        return base::S_OK;
    }
    base::HRESULT trackingEvent(int element, double distance, int code) override {
        events.push_back({element, distance, code});
        return base::S_OK;
    }

    struct Event {
        int element;
        double distance;
        int code;
    };
    std::vector<int> stages;
    std::vector<std::uint32_t> searchTimes;
    std::vector<Event> events;
    // Negative until an end stage has been reported, so a missing report cannot pass for a route
    // of length 0.
    float endLength = -1;
    int changes = 0;
};

// The benchmarks open a map set that other runs share: opening it for routes leaves its folder as it was.
TEST_F(SampleTown, OpeningTheMapForRoutesWritesNothingIntoItsFolder) {
    const std::filesystem::path maps = folder_->path() / "maps";
    // Taken before the map is closed and opened again, so a rewrite of the file during either step
    // would show as a later time.
    const auto written = std::filesystem::last_write_time(maps / "roadgraphextradata.ena");
    map.close();
    ASSERT_EQ(map.open(folder_->path(), mapName_), "");
    // The fixture's graph pointer belonged to the map set just closed and has to be taken afresh
    // from the reopened one.
    graph = map.graph;
    // Two ways of writing are ruled out: a new file at the top of the folder, and a rewrite of the
    // existing one under maps.
    EXPECT_FALSE(std::filesystem::exists(folder_->path() / "roadgraphextradata.ena"));
    EXPECT_EQ(std::filesystem::last_write_time(maps / "roadgraphextradata.ena"), written);
}

TEST_F(SampleTown, DrivesFromKwiatowaRoundTheRoundaboutIntoLodzka) {
    auto calc = calculator();
    Recorder recorder;
    base::ignoreResult(calc->addProgressSubscriber(&recorder), "setup: the checks that follow see what it did");
    base::ignoreResult(calc->addChangeSubscriber(&recorder), "setup: the checks that follow see what it did");
    const auto kwiatowa = street(u"ulica Kwiatowa");
    ASSERT_FALSE(kwiatowa.empty());
    const base::SPDPoint from = middleOf(u"ulica Kwiatowa");
    // Łódzka north of the market square.
    base::SPDPoint to;
    const TownRoad* toRoad = nullptr;
    for (const TownRoad* r : street(u"ulica Łódzka")) {
        for (const auto& p : r->points) {
            // The test for a null toRoad accepts the very first point, before there is a
            // northernmost one to compare with. A larger y lies further north.
            if (!toRoad || p.y > to.y) {
                to = base::SPDPoint(p.x, p.y);
                toRoad = r;
            }
        }
    }
    ASSERT_NE(toRoad, nullptr);
    // A little short of the street's northern end, on the street.
    base::SPDPoint foot;
    float direction;
    // Aims 150 m south of the northern end, with metres turned into map units (300 units at 0.5 m
    // a unit). The street need not run due south, so the aimed point is brought back onto the
    // line.
    calctest::nearestOnLine(toRoad->points, base::SPDPoint(to.x, to.y - 150.0 / metresPerUnit), &foot, &direction);
    to = foot;

    ASSERT_EQ(calc->addStop(from, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(to, routing::kRouteTypeQuickest), base::S_OK);
    // Every change of the stops tells the subscribers; the calculation tells them once more.
    EXPECT_EQ(recorder.changes, 2);
    // Cleared so that the count checked at the end is the calculation's own.
    recorder.changes = 0;
    // Each change of the stops rebuilt the itinerary of the stops alone (stage 9).
    EXPECT_EQ(std::count(recorder.stages.begin(), recorder.stages.end(), routing::kStageStopsChanged),
              static_cast<long>(recorder.stages.size()));
    // Without this the stages from adding the stops would stand in front, and the checks on the
    // first two stages would look at those.
    recorder.stages.clear();
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    EXPECT_TRUE(calc->getRunState().routeValid);

    // The town's layout: up Kwiatowa to the main street, east to the
    // roundabout, round it and north on Łódzka.
    const std::vector<std::u16string> expected{u"ulica Kwiatowa", u"ulica Główna", u"Rondo Solidarności",
                                               u"ulica Łódzka"};
    EXPECT_EQ(streetsDriven(*calc), expected);

    // The quickest drive as found here: its time and its length.
    const TownRoad* fromRoad = nullptr;
    // A street can consist of several road pieces; the search needs the one that the start stop
    // lies on, which is the piece nearest to it.
    double bestDistance = 1e300;
    for (const TownRoad* r : kwiatowa) {
        base::SPDPoint f;
        float dir;
        const double d = calctest::nearestOnLine(r->points, from, &f, &dir);
        if (d < bestDistance) {
            bestDistance = d;
            fromRoad = r;
        }
    }
    const Drive best = quickestDrive(*graph, *fromRoad, from, *toRoad, to, metresPerUnit);
    // This has to stop the test: with an infinite time the tolerance in the next check would be
    // infinite too, and the comparison would pass whatever the calculator returned.
    ASSERT_TRUE(std::isfinite(best.seconds));
    // The time may differ by a thousandth and the length by 2 percent: for a drive of 100 s and
    // 2000 m that is 0.1 s and 40 m.
    EXPECT_NEAR(calc->getLegCosts()[0], best.seconds, best.seconds * 1e-3);
    EXPECT_NEAR(calc->getLengthOfRoute(), best.metres, best.metres * 0.02);
    EXPECT_FLOAT_EQ(recorder.endLength, calc->getLengthOfRoute());

    // The items: start, the connection to the road, the links, the
    // connection to the end stop, the end; each line starts where the one
    // before it ended.
    const auto& items = calc->getDirections();
    // Start, connection, two links, connection and end make six. The check also keeps the fixed
    // indexes below within the list.
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(items.front()->getCode(), directions::kCodeStart);
    EXPECT_EQ(items[1]->getCode(), directions::kCodeReach);
    EXPECT_EQ(items[items.size() - 2]->getCode(), directions::kCodeArrive);
    EXPECT_EQ(items.back()->getCode(), directions::kCodeEnd);
    const base::CPPOINT* last = nullptr;
    for (const auto& item : items) {
        const geometry::CPPolylineGeometry* line = item->getLineGeometry();
        // An item without a line leaves last as it is, so the next line is compared with the last
        // one that was drawn.
        if (!line) continue;
        if (last) {
            // The gap is the sum of the differences in x and y, in map units; up to 2 allows one
            // unit of rounding in each.
            EXPECT_LE(std::abs(line->getPoints()[0].x - last->x) + std::abs(line->getPoints()[0].y - last->y), 2)
                << "item " << (&item - &items[0]);
        }
        last = &line->getPoints()[line->getPointCount() - 1];
    }
    EXPECT_EQ(recorder.stages.front(), routing::kStageStart);
    EXPECT_EQ(recorder.stages[1], routing::kStageStraightLine);
    EXPECT_EQ(recorder.stages.back(), routing::kStageEnd);
    EXPECT_EQ(recorder.changes, 1);

    // The corridor round the route holds the route and not the streets aside.
    const geometry::CPRouteNeighbourhoodGeometry* corridor = nullptr;
    // 30 m in map units, cut to a whole number: at 0.5 m a unit it is 60.
    const int width = static_cast<int>(30.0 / metresPerUnit);
    ASSERT_EQ(calc->getRouteCorridor(width, width, &corridor), base::S_OK);
    int inside = 0;
    const base::SPDPoint onGlowna = middleOf(u"ulica Główna");
    const geometry::CPPointGeometry near(static_cast<std::int32_t>(onGlowna.x), static_cast<std::int32_t>(onGlowna.y));
    base::ignoreResult(corridor->contains(&near, &inside), "setup: the checks that follow see what it did");
    // The flag was 0 before the call, so a call that sets nothing cannot pass. The next check
    // works the other way round: the flag is still 1 from here when the far point is asked about.
    EXPECT_EQ(inside, 1);
    const base::SPDPoint onRozana = middleOf(u"ulica Różana");
    const geometry::CPPointGeometry far(static_cast<std::int32_t>(onRozana.x), static_cast<std::int32_t>(onRozana.y));
    base::ignoreResult(corridor->contains(&far, &inside), "setup: the checks that follow see what it did");
    EXPECT_EQ(inside, 0);
}

TEST_F(SampleTown, ARouteCalculatedAgainOrAfterADataChangeHasTheSameLengthAndTexts) {
    // The second calculation reuses the road elements the first one read; a change of the data sets drops them.
    auto calc = calculator();
    const auto run = [&] {
        // Puts the calculator back to an empty stop list, so that the runs differ in nothing but
        // what earlier runs left in memory.
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        EXPECT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
        EXPECT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
        EXPECT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
        // The length goes in as the first text, so comparing two runs is one comparison of vectors
        // that covers the length and the lines.
        std::vector<std::u16string> texts{platform::fromUtf8(std::to_string(calc->getLengthOfRoute()))};
        for (const auto& item : calc->getDirections()) {
            // The text is made from a copy of the item, which leaves the calculator's own
            // direction list untouched.
            directions::CPRefinedDirection line(std::make_unique<directions::CPDirection>(*item));
            line.setStopManager(calc.get());
            char16_t text[2000];
            int n = 0;
            base::ignoreResult(line.getText(text, 2000, &n), "setup: the checks that follow see what it did");
            texts.emplace_back(text, static_cast<std::size_t>(n));
        }
        return texts;
    };
    const std::vector<std::u16string> first = run();
    // At least four lines besides the length; otherwise runs that produced next to nothing would
    // count as equal.
    ASSERT_GT(first.size(), 4u);
    EXPECT_EQ(run(), first);
    data::noteDataChanged();
    EXPECT_EQ(run(), first);
}

TEST_F(SampleTown, TheDirectionTextsNameTheStreetsAndTheStops) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    // The start alone gets a name. The end stays unnamed, and its line is expected to show the
    // street instead.
    base::ignoreResult(calc->getStopList().setStopName(0, u"Dom"), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    std::vector<std::u16string> texts;
    int onRoads = 0;
    for (const auto& item : calc->getDirections()) {
        directions::CPRefinedDirection line(std::make_unique<directions::CPDirection>(*item));
        line.setStopManager(calc.get());
        // The first line is given its stop's sequence number, which ties it to the stop whose name
        // it is expected to show ("Dom").
        if (item.get() == calc->getDirections().front().get())
            line.setStopNumber(calc->getStop(0)->getSequenceNumber());
        char16_t text[2000];
        int n = 0;
        base::ignoreResult(line.getText(text, 2000, &n), "setup: the checks that follow see what it did");
        const std::u16string t(text, static_cast<std::size_t>(n));
        // Neighbouring lines with the same text are kept once, so a street made of several links
        // appears as one line in the expected list.
        if (texts.empty() || texts.back() != t) texts.push_back(t);
        // A line on a routing-level road takes the road's class and, outside a big settlement, area kind 2; the
        // town's data file is Poland's, where traffic keeps to the right.
        kernel::SPObjectRef element;
        features::CPFCRoadEl road;
        // Both steps must succeed: the item has to give a road element, and that element has to
        // open as a road. Items that fail either one are expected to show class 0 and area kind 1.
        const bool onRoad =
            base::succeeded(item->getRoadElement(&element)) && base::succeeded(road.setSourceById(element));
        EXPECT_EQ(line.getRoadClassId(), onRoad ? features::kClassRoad : 0) << platform::toUtf8(t);
        EXPECT_EQ(line.getAreaKind(), onRoad ? 2 : 1) << platform::toUtf8(t);
        EXPECT_FALSE(line.isLeftHandTraffic());
        onRoads += onRoad;
    }
    // Makes sure that the branch for roads was really taken; with no such item the checks in the
    // loop would pass on the other values alone.
    EXPECT_GT(onRoads, 3);
    const std::vector<std::u16string> expected{u"Punkt początkowy: Dom",
                                               u"dojazd do: ulica Kwiatowa",
                                               u"jazda prosto: ulica Kwiatowa",
                                               u"jazda prosto: ulica Główna",
                                               u"Przejazd przez rondo: Rondo Solidarności - zjazd z ronda",
                                               u"jazda prosto: ulica Główna",
                                               u"jazda prosto: ulica Mickiewicza",
                                               u"na lewo  dojazd do: ulica Mickiewicza",
                                               u"Punkt końcowy: ulica Mickiewicza"};
    EXPECT_EQ(texts, expected);
}

/// Time that moves on by a few milliseconds whenever it is read, as it
/// would while a search works.
class BusyClock : public platform::ManualClock {
public:
    // The clock moves before it is read, so two reads never give the same time. Steps of 17 ms do
    // not divide 40: two steps make 34, too early for a report, and three make 51.
    std::uint64_t monotonicMs() override {
        advance(17);
        return ManualClock::monotonicMs();
    }
};

TEST_F(SampleTown, ReportsSearchProgressAtMostEvery40Milliseconds) {
    // Only the device program shows the leg search as it goes.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    BusyClock clock;
    // Installed before the calculator is created, so that the whole calculation runs on this
    // clock.
    platform::setClock(&clock);
    auto calc = calculator();
    Recorder recorder;
    base::ignoreResult(calc->addProgressSubscriber(&recorder), "setup: the checks that follow see what it did");
    calc->getRouteSettings().m_optimizationPrecision = 1.0f;
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Leśna"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    // The clock is a local object and must be taken out before it goes out of scope. Doing it
    // ahead of the next ASSERT means that a failure there cannot leave the pointer behind.
    platform::setClock(nullptr);
    // With fewer than two reports the loop would compare nothing and the test would pass empty.
    ASSERT_GE(recorder.searchTimes.size(), 2u);
    for (std::size_t i = 1; i < recorder.searchTimes.size(); ++i)
        EXPECT_GT(recorder.searchTimes[i] - recorder.searchTimes[i - 1], 40u);
}

TEST_F(SampleTown, ALegWithoutPathIsReportedToTheDevicesWindow) {
    struct Sent {
        std::uint32_t message;
        std::uintptr_t w;
        std::intptr_t l;
    };
    for (const auto kind : {kernel::FlavourKind::device, kernel::FlavourKind::pc}) {
        kernel::ScopedFlavour flavour(kind);
        // Collects the messages sent to it, so the test can check their number as well as their
        // content.
        struct Window : routing::CPViewRouteCalculatorSubscriber {
            void kernelWindowMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
                sent.push_back({m, w, l});
            }
            std::vector<Sent> sent;
        } window;
        const std::vector<Sent>& sent = window.sent;
        auto calc = scanningCalculator();
        ASSERT_EQ(calc->addViewSubscriber(&window), base::S_OK);
        Recorder recorder;
        base::ignoreResult(calc->addChangeSubscriber(&recorder), "setup: the checks that follow see what it did");
        // Aleja Lipowa is a footpath in the park that the road graph does not carry.
        ASSERT_FALSE(street(u"Aleja Lipowa").empty());
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
        // The locator accepts roads of any kind just while this stop is added; otherwise the
        // footpath could not take a stop. The leg is then left without a path, which is the case
        // wanted here.
        locator->anyRoad = true;
        ASSERT_EQ(calc->addStop(middleOf(u"Aleja Lipowa"), routing::kRouteTypeQuickest), base::S_OK);
        locator->anyRoad = false;
        // Drops the changes reported while the stops were added, so that what remains is the one
        // report of the failed calculation.
        recorder.changes = 0;
        EXPECT_EQ(calc->recalculateRoute(routing::kCalcFull), base::E_FAIL);
        EXPECT_FALSE(calc->getRunState().routeValid);
        EXPECT_TRUE(legCount(*calc) == 0);
        // The stop-only list, told once.
        ASSERT_EQ(calc->getDirections().size(), 2u);
        EXPECT_EQ(calc->getDirections()[0]->getCode(), directions::kCodeStart);
        EXPECT_EQ(calc->getDirections()[1]->getCode(), directions::kCodeEnd);
        EXPECT_EQ(recorder.changes, 1);
        if (kind == kernel::FlavourKind::device) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].message, routing::kMsgLegWithoutPath);
            EXPECT_EQ(sent[0].w, 1u);
            EXPECT_EQ(sent[0].l, 2);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // The window lives for one pass of the loop, so the calculator must let go of its pointer
        // before the pass ends.
        ASSERT_EQ(calc->removeViewSubscriber(&window), base::S_OK);
        // Gives up the calculator before the next pass asks for one under the other flavour.
        routing::releaseRouteCalculator();
    }
}

}  // namespace

namespace {

TEST_F(SampleTown, ACalculationFromThePositionThatFindsNoRouteLeavesTheStopsAsTheyWere) {
    auto calc = scanningCalculator();
    // Aleja Lipowa is a footpath in the park that the road graph does not carry.
    locator->anyRoad = true;
    ASSERT_EQ(calc->addStop(middleOf(u"Aleja Lipowa"), routing::kRouteTypeQuickest), base::S_OK);
    locator->anyRoad = false;
    // Sequence numbers tell the stops apart even when indexes shift, so the tests compare them and
    // not places in the list.
    const int endId = calc->getStop(0)->getSequenceNumber();
    calc->setLastPosition(middleOf(u"ulica Kwiatowa"), 0.0, 0.0);
    // The first pass has the destination alone in the list; the second puts an old position stop
    // in front of it. The same calculator serves both, so the second also starts from what three
    // failed attempts left behind.
    for (const bool earlierPosition : {false, true}) {
        if (earlierPosition) {
            // A position stop left from an earlier drive stands in front.
            routing::CPStop old =
                routing::CPStop::atPosition(middleOf(u"ulica Słoneczna"), routing::kRouteTypeQuickest);
            old.setPositionStop(true);
            ASSERT_EQ(calc->getStopList().insertStop(0, old), base::S_OK);
        }
        std::vector<int> ids;
        for (int i = 0; i < calc->getStopCount(); ++i) ids.push_back(calc->getStop(i)->getSequenceNumber());
        ASSERT_EQ(ids.back(), endId);
        // Navigation asks again at every fix while there is no route.
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(base::failed(calc->recalculateRoute(routing::kCalcFastUnlimited)));
            std::vector<int> now;
            for (int i = 0; i < calc->getStopCount(); ++i) now.push_back(calc->getStop(i)->getSequenceNumber());
            EXPECT_EQ(now, ids) << "attempt " << attempt << (earlierPosition ? " after a position stop" : "");
            EXPECT_FALSE(calc->getRunState().routeValid);
            // One line for each stop that was put back: one in the first pass, two in the second.
            EXPECT_EQ(calc->getDirections().size(), ids.size() > 1 ? 2u : 1u)
                << "the stop-only list follows the stops put back";
        }
    }
}

TEST_F(SampleTown, AFastRecalculationThatFindsNoWayBackKeepsTheStartItLeftBehind) {
    auto calc = scanningCalculator();
    calc->getRouteSettings().m_startNavMode = 0;
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    const std::vector<int> ids{calc->getStop(0)->getSequenceNumber(), calc->getStop(1)->getSequenceNumber()};
    // Remembered from the valid route, to show later that the failed attempt did not replace its
    // legs.
    const std::size_t legs = legCount(*calc);
    // The vehicle stands in the park, on a footpath that the road graph does not carry.
    calc->setLastPosition(middleOf(u"Aleja Lipowa"), 0.0, 0.0);
    // Lets the vehicle's position be placed on the footpath, so that the attempt fails for want of
    // a path back.
    locator->anyRoad = true;
    EXPECT_TRUE(base::failed(calc->recalculateRoute(routing::kCalcFast)));
    locator->anyRoad = false;
    std::vector<int> now;
    for (int i = 0; i < calc->getStopCount(); ++i) now.push_back(calc->getStop(i)->getSequenceNumber());
    EXPECT_EQ(now, ids);
    EXPECT_EQ(legCount(*calc), legs);
    // Unlike the failures above, there is an earlier route here to fall back on, so a failed fast
    // recalculation must not mark it invalid.
    EXPECT_TRUE(calc->getRunState().routeValid) << "the previous route stays in force";
}

TEST_F(SampleTown, ReorderedStopsKeepTheEndsAndVisitTheMiddleOnesInTheCheapestOrder) {
    auto calc = calculator();
    const base::SPDPoint west = middleOf(u"ulica Kwiatowa"), middle = middleOf(u"ulica Żeromskiego"),
                         east = middleOf(u"ulica Mickiewicza"), farEast = middleOf(u"ulica Różana");
    // West, then the farthest east, then the middle, to the east: a zigzag.
    for (const auto& at : {west, farEast, middle, east})
        ASSERT_EQ(calc->addStop(at, routing::kRouteTypeQuickest), base::S_OK);
    // Read before the reordering, since afterwards an index no longer says which stop was added
    // when.
    const int firstId = calc->getStop(0)->getSequenceNumber(), lastId = calc->getStop(3)->getSequenceNumber();
    const int farId = calc->getStop(1)->getSequenceNumber(), middleId = calc->getStop(2)->getSequenceNumber();
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    const float zigzag = calc->getLengthOfRoute();

    // Set after the first calculation, so that the zigzag length is that of the stops in the order
    // given. With both ends fixed, two middle stops leave two orders to choose from.
    calc->getRunState().reorderMode = 1;
    calc->getRunState().costMatrixMode = 1;
    calc->getRunState().salesmanType = 2;  // every order tried
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    ASSERT_EQ(calc->getStopCount(), 4);
    EXPECT_EQ(calc->getStop(0)->getSequenceNumber(), firstId);
    // The stop added third now comes second and the one added second comes third, while the first
    // and the last keep their places.
    EXPECT_EQ(calc->getStop(1)->getSequenceNumber(), middleId);
    EXPECT_EQ(calc->getStop(2)->getSequenceNumber(), farId);
    EXPECT_EQ(calc->getStop(3)->getSequenceNumber(), lastId);
    EXPECT_EQ(legCount(*calc), 3u);
    EXPECT_LT(calc->getLengthOfRoute(), zigzag);
    // The last stop is left out because no leg starts from it: four stops make three legs.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(calc->getStop(i)->isLegCalculated());
}

TEST_F(SampleTown, EqualConsecutiveStopsAreDroppedBeforeTheSearch) {
    auto calc = calculator();
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Różana");
    // Two pairs of equal neighbours: a, a, b, b shrinks to a, b, which is one leg.
    for (const auto& at : {a, a, b, b}) ASSERT_EQ(calc->addStop(at, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    EXPECT_EQ(calc->getStopCount(), 2);
    EXPECT_EQ(legCount(*calc), 1u);
    // A place to itself leaves one stop, and nothing to calculate.
    for (const auto& stops : {std::vector<base::SPDPoint>{a, a}, std::vector<base::SPDPoint>{a, a, a}}) {
        base::ignoreResult(calc->reset(1, 0), "setup: the checks that follow see what it did");
        for (const auto& at : stops) ASSERT_EQ(calc->addStop(at, routing::kRouteTypeQuickest), base::S_OK);
        // A single stop has no leg, so the calculation fails. The duplicates are gone from the
        // list all the same, and the change of the stops stays marked.
        EXPECT_EQ(calc->recalculateRoute(routing::kCalcFull), base::E_FAIL);
        EXPECT_EQ(calc->getStopCount(), 1);
        EXPECT_TRUE(calc->getRunState().stopsChanged);
        EXPECT_FALSE(calc->isRouteValid());
    }
}

}  // namespace

TEST_F(SampleTown, TheLegListsOfARouteGiveTheSameRouteAgain) {
    // Lists found elsewhere (a route file, a decoded location) are installed as the route without a search.
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    const float length = calc->getLengthOfRoute();
    const std::size_t items = calc->getDirections().size();
    const std::vector<std::vector<data::IDNodeGlobal_t>>* nodes = nullptr;
    const std::vector<std::vector<routing::IDLink_t>>* links = nullptr;
    ASSERT_EQ(calc->getLegArcLists(&nodes, &links), base::S_OK);
    // Copied because the pointers lead into the calculator's own lists, which installing a route
    // sets anew.
    const auto nodeCopy = *nodes;
    const auto linkCopy = *links;
    ASSERT_EQ(nodeCopy.size(), 1u);
    ASSERT_GT(nodeCopy[0].size(), 2u);

    ASSERT_EQ(calc->calculateFromArcLists(nodeCopy, linkCopy), base::S_OK);
    EXPECT_NEAR(calc->getLengthOfRoute(), length, 0.5f);
    EXPECT_EQ(calc->getDirections().size(), items);
    // A null output pointer is answered with an error code, even when the other one is usable.
    EXPECT_EQ(calc->getLegArcLists(nullptr, &links), base::E_POINTER);

    EXPECT_EQ(calc->clearDirections(), base::S_OK);
    EXPECT_TRUE(calc->getDirections().empty());
    // Clearing the directions empties the list of lines but not the schedule, which still holds
    // more than two entries.
    EXPECT_GT(calc->getSchedule()->getCount(), 2) << "the itinerary stays";
    // Lists without a leg are no route: the call fails and no legs remain from the route before.
    EXPECT_EQ(calc->calculateFromArcLists({}, {}), base::E_FAIL);
    EXPECT_EQ(legCount(*calc), 0u);
}
