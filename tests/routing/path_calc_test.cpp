// The A* search against a Dijkstra search of the same network written in the test.

#include "routing/search/path_calc.h"

#include "config/flavour.h"
#include "data/road_graph.h"
#include "grid_graph.h"
#include "platform/os/clock.h"
#include "search_fixture.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <queue>
#include <random>

namespace {

using base::HRESULT;
using routetest::CostRules;
using routetest::GridGraph;
using routetest::GridModel;
using routetest::Knowledge;
using routing::CPPathCalc;
using routing::CPPathNode;

/// The cost of the path the search found, summed from the graph's own link
/// attributes under the test's rules, after checking that every link leads
/// from its parent's node to its node.
double walkPath(const CPPathNode* result, data::CPRoadGraph& graph, const CostRules& rules, int* links) {
    double cost = 0.0;
    *links = 0;
    for (const CPPathNode* n = result; n && n->parent; n = n->parent) {
        EXPECT_EQ(graph.getNextNode(n->arrivalLink, n->parent->node), n->node) << "link " << n->arrivalLink;
        std::uint8_t bytes[3];
        EXPECT_TRUE(graph.getLinkLengthBytes(n->arrivalLink, bytes));
        cost += rules.cost(static_cast<int>(base::decodeCompactLength(bytes[0], bytes[1] & 7)), bytes[2] & 0x0F,
                           (bytes[2] >> 4) & 0x07);
        ++*links;
    }
    return cost;
}

struct Query {
    int from, to;
};

/// Random pairs of nodes. A junction with a banned turn is entered over the
/// banned approach only through its ghost copy, a node of its own, so such
/// junctions are no targets here: routes end on links, not at junctions.
std::vector<Query> randomQueries(const GridModel& model, int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Query> out;
    while (static_cast<int>(out.size()) < count) {
        const int a = static_cast<int>(rng() % model.nodes.size());
        const int b = static_cast<int>(rng() % model.nodes.size());
        const bool via =
            std::any_of(model.bans.begin(), model.bans.end(), [&](const auto& ban) { return ban.via == b; });
        if (a != b && !via) out.push_back({a, b});
    }
    return out;
}

class PathSearch : public ::testing::TestWithParam<int> {};

TEST_P(PathSearch, FindsTheCheapestPathOfEveryRouteType) {
    const int routeType = GetParam();
    testsupport::TempFolder folder;
    const GridModel model = GridModel::make(40, 40, 100, 7u + static_cast<std::uint32_t>(routeType), true);
    ASSERT_GT(model.links.size(), 3000u);
    ASSERT_FALSE(model.bans.empty());
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    // Precision 1 makes the estimate exact, so the search must find the optimum.
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.setRouteType(routeType);
    knowledge.computeSearchSpeeds(routeType);
    ASSERT_FLOAT_EQ(knowledge.getHeuristicFactor(), 1.0f);
    const CostRules rules = CostRules::of(routeType);
    CPPathCalc search;
    int found = 0;
    for (const Query& q : randomQueries(model, 25, 100u + static_cast<std::uint32_t>(routeType))) {
        const double best = routetest::oracleCost(model, rules, q.from, q.to);
        const HRESULT hr =
            search.prepare(grid.node(q.from), grid.node(q.to), &knowledge, routeType, 0, nullptr, nullptr, nullptr, 0);
        if (!std::isfinite(best) || best > routing::kMaxPathCost) {
            EXPECT_EQ(hr, base::E_FAIL) << q.from << " -> " << q.to;
            continue;
        }
        ASSERT_EQ(hr, base::S_OK) << q.from << " -> " << q.to;
        ++found;
        int links = 0;
        const double walked = walkPath(search.getResult(), grid.graph, rules, &links);
        EXPECT_EQ(search.getResult()->node, grid.node(q.to));
        EXPECT_NEAR(search.getResult()->g, walked, walked * 1e-4) << "the result carries its path's cost";
        // The estimate's square root is good to 0.2 %, so the search may miss the optimum by that much.
        EXPECT_NEAR(walked, best, best * 3e-3) << q.from << " -> " << q.to << " over " << links << " links";
    }
    EXPECT_GT(found, 15);
}

INSTANTIATE_TEST_SUITE_P(RouteTypes, PathSearch, ::testing::Values(0, 2, 4, 5, 6));

TEST(PathSearch, TheDeviceTakesItsNodesFromTheChunkPoolAndGivesTheChunkBackAfterTheSearch) {
    testsupport::TempFolder folder;
    const GridModel model = GridModel::make(30, 30, 100, 9u, true);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    const Query q = randomQueries(model, 1, 3u)[0];
    float costs[2] = {};
    int i = 0;
    base::CPChunkPool& pool = routing::pathNodePool();
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        const std::int32_t before = pool.elementsInUse();
        {
            CPPathCalc search;
            ASSERT_EQ(
                search.prepare(grid.node(q.from), grid.node(q.to), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
                base::S_OK);
            costs[i++] = search.getResult()->g;
            if (kind == kernel::FlavourKind::device) {
                EXPECT_GT(pool.elementsInUse(), before + 10) << "the search's nodes are the pool's";
                EXPECT_NE(pool.currentChunk()->m_memory, nullptr);
            } else {
                EXPECT_EQ(pool.elementsInUse(), before) << "the PC keeps the general heap";
            }
        }
        EXPECT_EQ(pool.elementsInUse(), before);
        EXPECT_EQ(pool.currentChunk()->m_memory, nullptr) << "an empty chunk goes back to the system";
    }
    EXPECT_EQ(costs[0], costs[1]) << "the same search wherever its nodes live";
}

TEST(PathSearch, TheGreedyEstimateStaysWithinItsFactorOfTheOptimum) {
    testsupport::TempFolder folder;
    const GridModel model = GridModel::make(40, 40, 100, 11u, true);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    const float factor = knowledge.getHeuristicFactor();
    ASSERT_FLOAT_EQ(factor, 1.6f) << "quickest routes at the default precision of 0.5";
    const CostRules rules = CostRules::of(2);
    CPPathCalc search;
    for (const Query& q : randomQueries(model, 20, 5u)) {
        const double best = routetest::oracleCost(model, rules, q.from, q.to);
        if (!std::isfinite(best)) continue;
        ASSERT_EQ(search.prepare(grid.node(q.from), grid.node(q.to), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
                  base::S_OK);
        int links = 0;
        const double walked = walkPath(search.getResult(), grid.graph, rules, &links);
        EXPECT_GE(walked, best * (1 - 1e-4));
        EXPECT_LE(walked, best * factor * 1.003);
    }
}

/// The cheapest cost from one model node to every other, on a model without
/// banned turns or closed ways.
std::vector<double> costsFrom(const GridModel& m, const CostRules& rules, int from) {
    std::vector<double> best(m.nodes.size(), std::numeric_limits<double>::infinity());
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    best[static_cast<std::size_t>(from)] = 0.0;
    queue.push({0.0, from});
    while (!queue.empty()) {
        const auto [cost, v] = queue.top();
        queue.pop();
        if (cost > best[static_cast<std::size_t>(v)]) continue;
        for (const int l : m.nodes[static_cast<std::size_t>(v)].links) {
            const auto& link = m.links[static_cast<std::size_t>(l)];
            const int w = m.otherEnd(l, v);
            const double next = cost + rules.cost(link.length, link.roadClass, link.access);
            if (next < best[static_cast<std::size_t>(w)]) {
                best[static_cast<std::size_t>(w)] = next;
                queue.push({next, w});
            }
        }
    }
    return best;
}

// Links of random lengths make the search find many junctions first by a
// dearer way and then by a cheaper one. Wherever a junction's key after such
// a decrease were not the one the open set orders it by, the junction would
// leave the set too late, and with it the junctions behind it: with the
// estimate exact, every junction whose cost from the start plus its estimate
// lies below the route's cost must have been expanded before the target.
TEST(PathSearch, AJunctionReachedAgainMoreCheaplyIsExpandedInItsTurn) {
    testsupport::TempFolder folder;
    GridModel model = GridModel::make(30, 30, 100, 3u, false);
    std::mt19937 rng(17u);
    for (auto& link : model.links) link.length = static_cast<std::uint8_t>(100 + rng() % 155);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(2);
    ASSERT_FLOAT_EQ(knowledge.getHeuristicFactor(), 1.0f);
    const CostRules rules = CostRules::of(2);
    CPPathCalc search;
    for (const Query& q : randomQueries(model, 30, 23u)) {
        const std::vector<double> costs = costsFrom(model, rules, q.from);
        const double route = costs[static_cast<std::size_t>(q.to)];
        ASSERT_EQ(search.prepare(grid.node(q.from), grid.node(q.to), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
                  base::S_OK);
        const auto& target = model.nodes[static_cast<std::size_t>(q.to)];
        std::size_t due = 0;
        for (std::size_t n = 0; n < model.nodes.size(); ++n) {
            const float dx = static_cast<float>(model.nodes[n].x - target.x);
            const float dy = static_cast<float>(model.nodes[n].y - target.y);
            // The estimate's square root is good to 0.2 %: a margin of 1 % keeps out the junctions at the edge.
            if (costs[n] + knowledge.heuristic(dx * dx + dy * dy) < route * 0.99) ++due;
        }
        EXPECT_GE(search.getExpandedCount(), due) << q.from << " -> " << q.to;
    }
}

TEST(PathSearch, AvoidedLinksCostAThousandTimesTheirTime) {
    testsupport::TempFolder folder;
    const GridModel model = GridModel::make(12, 12, 100, 3u, false);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(2);
    // Avoid every link of row 5 but one: the routes from row 0 to row 11 squeeze through the gap.
    std::vector<int> avoided;
    for (int c = 0; c < 12; ++c) {
        const int a = model.nodeAt(c, 5);
        for (const int l : model.nodes[static_cast<std::size_t>(a)].links)
            if (model.otherEnd(l, a) == model.nodeAt(c, 6) && c != 9) avoided.push_back(l);
    }
    for (const int l : avoided) knowledge.getAvoidedLinks().push_back(grid.link(l));
    knowledge.sortLinkArrays();
    CPPathCalc search;
    const CostRules rules = CostRules::of(2);
    for (const auto& [from, to] :
         {std::pair{model.nodeAt(0, 0), model.nodeAt(0, 11)}, std::pair{model.nodeAt(3, 1), model.nodeAt(2, 10)}}) {
        ASSERT_EQ(search.prepare(grid.node(from), grid.node(to), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
                  base::S_OK);
        const double best = routetest::oracleCost(model, rules, from, to, avoided);
        EXPECT_NEAR(search.getResult()->g, best, best * 3e-3);
        bool crossesGap = false;
        for (const CPPathNode* n = search.getResult(); n && n->parent; n = n->parent)
            crossesGap = crossesGap ||
                         (n->node == grid.node(model.nodeAt(9, 6)) && n->parent->node == grid.node(model.nodeAt(9, 5)));
        EXPECT_TRUE(crossesGap);
    }
}

TEST(PathSearch, StartAtTheTargetIsAPathOfOneNode) {
    testsupport::TempFolder folder;
    GridGraph grid(GridModel::make(4, 4, 100, 1u, false), folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    CPPathCalc search;
    ASSERT_EQ(search.prepare(grid.node(5), grid.node(5), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    EXPECT_EQ(search.getResult()->parent, nullptr);
    EXPECT_EQ(search.getResult()->g, 0.0f);
    EXPECT_EQ(search.getResult()->arrivalLink, data::kNullLink);
}

TEST(PathSearch, GoalSetAndNearTargetEndTheSearchEarly) {
    testsupport::TempFolder folder;
    const GridModel model = GridModel::make(10, 1, 100, 1u, false);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    CPPathCalc search;
    // Any of the goal nodes ends the search; the nearest one is reached first.
    std::vector<data::IDNodeGlobal_t> goals{grid.node(6), grid.node(8)};
    std::sort(goals.begin(), goals.end());
    ASSERT_EQ(
        search.prepare(grid.node(0), grid.node(9), &knowledge, 2, routing::kPathGoalSet, nullptr, nullptr, &goals, 0),
        base::S_OK);
    EXPECT_EQ(search.getResult()->node, grid.node(6));
    // Within 250 units of the target at x = 900 the first node reached is x = 700.
    ASSERT_EQ(search.prepare(grid.node(0), grid.node(9), &knowledge, 2, 0, nullptr, nullptr, nullptr, 250.0f * 250.0f),
              base::S_OK);
    EXPECT_EQ(search.getResult()->node, grid.node(7));
}

TEST(PathSearch, ANetworkCutInTwoHasNoPath) {
    testsupport::TempFolder folder;
    GridModel model = GridModel::make(6, 1, 100, 1u, false);
    model.links[2].closedForward = model.links[2].closedBackward = true;
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    CPPathCalc search;
    EXPECT_EQ(search.prepare(grid.node(0), grid.node(5), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::E_FAIL);
    // One-way the other way round: only from 5 towards 0.
    model = GridModel::make(6, 1, 100, 1u, false);
    model.links[2].closedForward = true;
    GridGraph oneWay(model, folder.path());
    ASSERT_TRUE(oneWay.ok());
    knowledge.getRoadGraphMgr().setRoadGraph(&oneWay.graph);
    EXPECT_EQ(search.prepare(oneWay.node(0), oneWay.node(5), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
              base::E_FAIL);
    EXPECT_EQ(search.prepare(oneWay.node(5), oneWay.node(0), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
              base::S_OK);
}

// The turn from S's road onto T's is banned at A, so S's road enters A through a copy of the junction at the same
// point, G, which leads on to B only. B reached from G may not go to A, the way back to G's point, and what is
// reached from there first (C from B, X from C) may not go back the way it came. The one legal way is round the
// loop, into B from C: it is found, at the cost of the exact search.
TEST(PathSearch, AJunctionWhoseCheapestArrivalMayNotGoOnIsReachedRoundTheLoop) {
    testsupport::TempFolder folder;
    std::string names;
    GridModel model = GridModel::sketch(R"(
        Q-----------------X
        |                 |
        P---S---A---B-----C
                |
                T          )",
                                        &names);
    const auto node = [&](char name) { return static_cast<int>(names.find(name)); };
    model.bans.push_back({model.linkBetween(node('S'), node('A')), node('A'), model.linkBetween(node('A'), node('T'))});
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(2);
    CPPathCalc search;
    ASSERT_EQ(
        search.prepare(grid.node(node('S')), grid.node(node('T')), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0),
        base::S_OK);
    std::string route;
    for (const CPPathNode* n = search.getResult(); n; n = n->parent) {
        char name = '?';
        for (std::size_t i = 0; i < names.size(); ++i)
            if (grid.node(static_cast<int>(i)) == n->node) name = names[i];
        route.insert(route.begin(), name);
    }
    EXPECT_EQ(route, "SPQXCBAT");
    const double best = routetest::oracleCost(model, CostRules::of(2), node('S'), node('T'));
    EXPECT_NEAR(search.getResult()->g, best, best * 1e-4);
}

TEST(PathSearch, ClosedRoadsNearClosedEndsCostNoPenalty) {
    // A line of links closed to cars: the search crosses them at the plain
    // cost only when both ends lie on closed roads and the ends' profiles
    // put the whole line within their near-end radius.
    testsupport::TempFolder folder;
    GridModel model = GridModel::make(5, 1, 100, 1u, false);
    for (auto& l : model.links) l.access = 3;
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    routing::SPStopProfile closedEnd;
    closedEnd.flags |= 1u;
    closedEnd.p[0] = 1000.0f * 1000.0f;
    CPPathCalc search;
    const double plain = 4 * CostRules::of(2).cost(100, 4, 0);
    ASSERT_EQ(search.prepare(grid.node(0), grid.node(4), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    EXPECT_NEAR(search.getResult()->g, plain * 1000, plain);
    const int bothClosed = routing::kPathStartOnClosedRoad | routing::kPathTargetOnClosedRoad;
    ASSERT_EQ(search.prepare(grid.node(0), grid.node(4), &knowledge, 2, bothClosed, &closedEnd, &closedEnd, nullptr, 0),
              base::S_OK);
    EXPECT_NEAR(search.getResult()->g, plain, plain * 1e-4);
    // The start's exemption alone follows the unbroken chain of closed roads that leaves it.
    ASSERT_EQ(search.prepare(grid.node(0), grid.node(4), &knowledge, 2, routing::kPathStartOnClosedRoad, &closedEnd,
                             nullptr, nullptr, 0),
              base::S_OK);
    EXPECT_NEAR(search.getResult()->g, plain, plain * 1e-4);
}

/// A clock that moves 50 ms on every reading.
class RunningClock : public platform::ManualClock {
public:
    std::uint64_t monotonicMs() override {
        advance(50);
        return ManualClock::monotonicMs();
    }
};

TEST(PathSearch, ProgressRisesInStepsAndNeverFalls) {
    testsupport::TempFolder folder;
    GridGraph grid(GridModel::make(30, 30, 100, 9u, true), folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.computeSearchSpeeds(2);
    RunningClock clock;
    platform::setClock(&clock);
    CPPathCalc search;
    const HRESULT hr = search.prepare(grid.node(0), grid.node(899), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0);
    platform::setClock(nullptr);
    ASSERT_EQ(hr, base::S_OK);
    ASSERT_GT(knowledge.progress.size(), 10u);
    for (std::size_t i = 1; i < knowledge.progress.size(); ++i) {
        EXPECT_GE(knowledge.progress[i], knowledge.progress[i - 1]);
        const float step = knowledge.progress[i] - knowledge.progress[i - 1];
        EXPECT_TRUE(step == 0.0f || step > 0.01f) << step;
    }
    EXPECT_LE(knowledge.progress.back(), 1.0f);
}

TEST(PathSearch, TheSameSearchObjectServesLegAfterLeg) {
    testsupport::TempFolder folder;
    const GridModel model = GridModel::make(20, 20, 100, 21u, true);
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph);
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(2);
    CPPathCalc reused;
    for (const Query& q : randomQueries(model, 10, 77u)) {
        CPPathCalc fresh;
        const HRESULT a =
            reused.prepare(grid.node(q.from), grid.node(q.to), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0);
        const HRESULT b =
            fresh.prepare(grid.node(q.from), grid.node(q.to), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(a, b);
        if (base::succeeded(a)) {
            EXPECT_EQ(reused.getResult()->g, fresh.getResult()->g);
        }
    }
}

}  // namespace

namespace {

/// Junctions 1 km apart in three rows of 60: a local road straight from (0, 0)
/// to (59, 0), a main road two rows above it at the given level for each
/// column's link (none where the level is -1), and local links up and down
/// at every junction.
GridModel mainRoadGraph(const std::function<int(int column)>& mainLevel) {
    GridModel model;
    model.width = 60;
    model.height = 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 60; ++c) model.nodes.push_back({c, r, {}});
    const auto link = [&](int a, int b, int level) {
        GridModel::Link l;
        l.from = a;
        l.to = b;
        l.length = 46;  // 46 x 5 + 770 = 1000 m
        l.scale = 2;
        l.roadClass = 4;
        l.level = level;
        model.nodes[static_cast<std::size_t>(a)].links.push_back(static_cast<int>(model.links.size()));
        model.nodes[static_cast<std::size_t>(b)].links.push_back(static_cast<int>(model.links.size()));
        model.links.push_back(l);
    };
    for (int c = 0; c + 1 < 60; ++c) {
        link(model.nodeAt(c, 0), model.nodeAt(c + 1, 0), 6);
        if (mainLevel(c) >= 0) link(model.nodeAt(c, 2), model.nodeAt(c + 1, 2), mainLevel(c));
    }
    for (int c = 0; c < 60; ++c) {
        link(model.nodeAt(c, 0), model.nodeAt(c, 1), 6);
        link(model.nodeAt(c, 1), model.nodeAt(c, 2), 6);
    }
    return model;
}

/// Whether the path the search found passes the node.
bool passes(const CPPathCalc& search, data::IDNodeGlobal_t node) {
    for (const CPPathNode* n = search.getResult(); n; n = n->parent)
        if (n->node == node) return true;
    return false;
}

TEST(PathSearch, FarFromBothEndsOnlyTheHighestRoadsAreTaken) {
    // Beyond 3 km from both ends the local roads are not offered, so a
    // quickest or shortest route climbs to the main road and comes down again.
    const GridModel model = mainRoadGraph([](int) { return 0; });
    testsupport::TempFolder folder;
    GridGraph grid(model, folder.path());
    ASSERT_TRUE(grid.ok());
    Knowledge knowledge(&grid.graph, 1000.0);                     // a map unit of 1 km
    knowledge.getRouteSettings().m_optimizationPrecision = 0.0f;  // the plain level distances
    CPPathCalc search;
    for (const int type : {2, 1, 0}) {
        knowledge.computeSearchSpeeds(type);
        ASSERT_EQ(search.prepare(grid.node(model.nodeAt(0, 0)), grid.node(model.nodeAt(59, 0)), &knowledge, type, 0,
                                 nullptr, nullptr, nullptr, 0),
                  base::S_OK);
        const double perLink = CostRules::of(type).cost(1000, 4, 0);
        if (type != 0) {
            SCOPED_TRACE(type);
            EXPECT_TRUE(passes(search, grid.node(model.nodeAt(30, 2)))) << "over the main road";
            EXPECT_FALSE(passes(search, grid.node(model.nodeAt(30, 0))));
            EXPECT_NEAR(search.getResult()->g, 63 * perLink, perLink * 1e-3);
        } else {
            // Route type 0 expands every level everywhere: straight along the local road.
            EXPECT_TRUE(passes(search, grid.node(model.nodeAt(30, 0))));
            EXPECT_NEAR(search.getResult()->g, 59 * perLink, perLink * 1e-3);
        }
    }
}

TEST(PathSearch, WhereTheHighestRoadsDoNotReachBothEndsTheNextLevelsCarryTheRoute) {
    // The map's highest road is of level 2, offered only up to 17 km from an
    // end; or the main road is of level 0 but broken for 3 km in the middle,
    // where only the local road goes on. Either way a route exists, as cheap
    // as the one over the main road, and it takes the main road as far as
    // that reaches.
    const struct {
        const char* name;
        std::function<int(int)> mainLevel;
        std::vector<int> mainColumns;
    } cases[] = {
        {"a main road of level 2", [](int) { return 2; }, {15, 45}},
        {"a broken main road", [](int c) { return c >= 28 && c < 31 ? -1 : 0; }, {15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GridModel model = mainRoadGraph(c.mainLevel);
        testsupport::TempFolder folder;
        GridGraph grid(model, folder.path());
        ASSERT_TRUE(grid.ok());
        Knowledge knowledge(&grid.graph, 1000.0);
        knowledge.getRouteSettings().m_optimizationPrecision = 0.0f;
        knowledge.computeSearchSpeeds(2);
        CPPathCalc search;
        ASSERT_EQ(search.prepare(grid.node(model.nodeAt(0, 0)), grid.node(model.nodeAt(59, 0)), &knowledge, 2, 0,
                                 nullptr, nullptr, nullptr, 0),
                  base::S_OK);
        int links = 0;
        const CostRules rules = CostRules::of(2);
        const double walked = walkPath(search.getResult(), grid.graph, rules, &links);
        EXPECT_EQ(search.getResult()->node, grid.node(model.nodeAt(59, 0)));
        EXPECT_NEAR(search.getResult()->g, walked, walked * 1e-4);
        EXPECT_EQ(links, 63);
        for (const int column : c.mainColumns)
            EXPECT_TRUE(passes(search, grid.node(model.nodeAt(column, 2)))) << "over the main road at " << column;
        // Cut between the columns 40 and 41, the leg has no path, and the search says so once every level
        // has been offered.
        GridModel cut = model;
        for (GridModel::Link& l : cut.links)
            if (l.from % 60 == 40 && l.to % 60 == 41) l.closedForward = l.closedBackward = true;
        testsupport::TempFolder cutFolder;
        GridGraph cutGrid(cut, cutFolder.path());
        ASSERT_TRUE(cutGrid.ok());
        knowledge.getRoadGraphMgr().setRoadGraph(&cutGrid.graph);
        EXPECT_EQ(search.prepare(cutGrid.node(cut.nodeAt(0, 0)), cutGrid.node(cut.nodeAt(59, 0)), &knowledge, 2, 0,
                                 nullptr, nullptr, nullptr, 0),
                  base::E_FAIL);
    }
}

}  // namespace
