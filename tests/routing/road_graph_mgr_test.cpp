// The search's view of the road graph: real items, stop nodes and user links.

#include "routing/search/road_graph_mgr.h"

#include "grid_graph.h"
#include "routing/search/path_calc.h"
#include "search_fixture.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

namespace {

using routetest::GridGraph;
using routetest::GridModel;
using routing::CPRoadGraphMgr;
using routing::IDLink_t;
using routing::SPLinkAttributes;

// The manager is given no road graph at all, so the answers for the null link cannot depend on
// loaded data.
TEST(RoadGraphMgr, TheInvalidLinkHasTheDefaultAttributes) {
    CPRoadGraphMgr graph(nullptr);
    const SPLinkAttributes a = graph.getLinkAttributes(data::kNullLink);
    EXPECT_EQ(a.getLevel(), 7);
    EXPECT_EQ(a.getRoadClass(), 0);
    EXPECT_EQ(a.getAccessCode(), 0);
    EXPECT_FALSE(graph.isUserLink(data::kNullLink));
    EXPECT_TRUE(graph.getLinkRoadElement(data::kNullLink).isNull());
}

TEST(RoadGraphMgr, AccessTestsOfTheAttributeBytes) {
    // Class and access code both count. Within class 4 the access code alone moves a link from
    // open to all, to pedestrians only (3), to bicycles only (7). With access 0, class 1 is still
    // closed to pedestrians and bicycles.
    struct Case {
        int roadClass, access;
        bool cars, pedestrians, bicycles;
    } cases[] = {{4, 0, true, true, true},   {4, 1, true, true, true},   {4, 3, false, true, false},
                 {4, 7, false, false, true}, {1, 0, true, false, false}, {8, 6, false, false, false},
                 {14, 6, false, true, true}, {12, 2, false, true, true}};
    for (const Case& c : cases) {
        // The third byte packs the road class into its low four bits and the access code above
        // them: class 4 with access 3 is 4 + 48 = 52.
        const SPLinkAttributes a{0, 0, static_cast<std::uint8_t>(c.roadClass | c.access << 4)};
        EXPECT_EQ(a.isOpenForCars(), c.cars) << c.roadClass << "/" << c.access;
        EXPECT_EQ(a.isOpenForPedestrians(), c.pedestrians) << c.roadClass << "/" << c.access;
        EXPECT_EQ(a.isOpenForBicycles(), c.bicycles) << c.roadClass << "/" << c.access;
    }
    EXPECT_EQ((SPLinkAttributes{10, 0x21, 0}.getLength()), 276u) << "scale class 1: 10 x 2 + 256";
}

class UserItems : public ::testing::Test {
protected:
    // A line of five nodes 100 units apart; stops halfway along links 0-1 and 3-4.
    void SetUp() override { ASSERT_TRUE(grid.ok()); }

    // The order of these members matters, as each is built from those before it: the grid from the
    // model and the folder, the knowledge from the grid's graph, and the graph reference from the
    // knowledge. Destruction runs the other way, so the folder outlives the grid that was made in
    // it.
    testsupport::TempFolder folder;
    GridModel model = GridModel::make(5, 1, 100, 1u, false);
    GridGraph grid{model, folder.path()};
    routetest::Knowledge knowledge{&grid.graph};
    CPRoadGraphMgr& graph = knowledge.getRoadGraphMgr();
    // The road elements on which the two stops lie. User links carry them, and the search compares
    // them to recognise a turn on the same road.
    const kernel::SPObjectRef first{base::IDObject_t(0x20103u), 1};
    const kernel::SPObjectRef second{base::IDObject_t(0x20403u), 1};
};

TEST_F(UserItems, StopNodesJoinTheGraphOverUserLinks) {
    const int volume = GridGraph::kVolume;
    ASSERT_GT(graph.getRealNodeCount(volume), 0u);
    // Stop nodes are numbered on from the real nodes of their volume; an index above the real
    // count is what marks a user node.
    const data::IDNodeGlobal_t start = data::makeGraphId(volume, graph.getRealNodeCount(volume) + 1);
    const data::IDNodeGlobal_t target = data::makeGraphId(volume, graph.getRealNodeCount(volume) + 2);
    EXPECT_TRUE(graph.isUserNode(start));
    EXPECT_FALSE(graph.isUserNode(grid.node(4)));
    graph.addStopNode(50, 0, start);
    graph.addStopNode(350, 0, target);
    EXPECT_EQ(graph.getNextUserNodeIndex(volume), graph.getRealNodeCount(volume) + 2);
    const SPLinkAttributes half{49, 0, 4};  // 49 m + 1 m
    // Passed by pointer to each addUserLink call. Afterwards it names the link added last, which
    // the checks after the loop rely on.
    IDLink_t id = data::makeGraphId(volume, graph.getNextUserLinkIndex(volume));
    // The direction matters: the links of the start stop leave it, those of the target stop lead
    // into it. A link the other way round would not help the search.
    for (const auto& [from, to, element] :
         {std::tuple{start, grid.node(0), first}, std::tuple{start, grid.node(1), first},
          std::tuple{grid.node(3), target, second}, std::tuple{grid.node(4), target, second}}) {
        graph.addUserLink(from, to, &id, half, element);
    }
    EXPECT_EQ(graph.getUserLinks().size(), 4u);
    EXPECT_TRUE(graph.isUserLink(id));
    EXPECT_EQ(graph.getLinkEndNode(id), target);
    EXPECT_EQ(graph.getLinkRoadElement(id), second);
    EXPECT_EQ(graph.getUserLinkOtherEnd(graph.getUserLinks()[0].link, start), grid.node(0));

    // Between two real nodes nothing is added and the id stays.
    const IDLink_t before = id;
    graph.addUserLink(grid.node(1), grid.node(2), &id, half, first);
    EXPECT_EQ(id, before);
    EXPECT_EQ(graph.getUserLinks().size(), 4u);

    std::int32_t x = 0, y = 0;
    ASSERT_EQ(graph.getNodeCoordinates(target, &x, &y), base::S_OK);
    EXPECT_EQ(x, 350);

    // The user link is listed only under the node it leaves from.
    IDLink_t links[routing::kMaxAdjacentLinks];
    data::IDNodeGlobal_t nodes[routing::kMaxAdjacentLinks];
    int count = 0;
    // The null link says that the node was not reached over any link, so none is left out as the
    // way back: nodes 2 and 4 are both listed. The user link follows the real ones.
    graph.getAdjacentLinks(grid.node(3), links, nodes, &count, data::kNullLink, 7);
    EXPECT_EQ(count, 3) << "two real links and the user link into the target";
    EXPECT_EQ(nodes[count - 1], target);
    // Asked with positions, the answer carries each link's attributes too.
    routing::SPNodePositions at;
    graph.getAdjacentLinks(grid.node(3), links, nodes, &count, data::kNullLink, 7, &at);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(at.attributes[count - 1], half);
    for (int i = 0; i < count; ++i) {
        // The attributes returned with the list must agree with a separate lookup, for real links
        // and the user link alike.
        EXPECT_EQ(at.attributes[i], graph.getLinkAttributes(links[i])) << i;
        std::int32_t nx = 0, ny = 0;
        base::ignoreResult(graph.getNodeCoordinates(nodes[i], &nx, &ny),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(std::pair(at.x[i], at.y[i]), std::pair(nx, ny)) << i;
    }
    // Both user links of the target lead into it, so nothing leaves from there.
    graph.getAdjacentLinks(target, links, nodes, &count, data::kNullLink, 7);
    EXPECT_EQ(count, 0);
    graph.getAdjacentLinks(start, links, nodes, &count, data::kNullLink, 7);
    EXPECT_EQ(count, 2);

    // From stop to stop: half a link, two links, half a link.
    knowledge.computeSearchSpeeds(2);
    routing::CPPathCalc search;
    ASSERT_EQ(search.prepare(start, target, &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    // The stops are 300 apart, at 50 and 350: 50 to node 1, two whole links to node 3, and 50 to
    // the target. The same setting 2 goes into the speeds, the search and these rules, so that the
    // costs can be compared.
    const double expected =
        routetest::CostRules::of(2).cost(49, 4, 0) * 2 + routetest::CostRules::of(2).cost(100, 4, 0) * 2;
    EXPECT_NEAR(search.getResult()->g, expected, expected * 1e-5);
    int steps = 0;
    // The result is the target's node and the parents lead back to the start. Counting stops at
    // the node without a parent, so five nodes give four steps.
    for (const routing::CPPathNode* n = search.getResult(); n->parent; n = n->parent) ++steps;
    EXPECT_EQ(steps, 4);

    graph.clearUserItems();
    EXPECT_TRUE(graph.getUserLinks().empty());
    // Ids from before the clearing may still be asked about; they get defaults and the null node,
    // not an error.
    EXPECT_EQ(graph.getLinkAttributes(id), SPLinkAttributes::defaults()) << "a missing user link";
    EXPECT_EQ(graph.getLinkEndNode(id), data::kNullNode);
    // The stops went with the links, so the same search now has no ends to work with.
    EXPECT_EQ(search.prepare(start, target, &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::E_FAIL);
}

TEST_F(UserItems, ATurnOnTheStopsOwnRoadCostsTheTurnaroundPenalty) {
    // Leaving a stop over a user link and going on along the same road element
    // is a U-turn: the search adds the class's turnaround time.
    const int volume = GridGraph::kVolume;
    const data::IDNodeGlobal_t start = data::makeGraphId(volume, graph.getRealNodeCount(volume) + 1);
    const data::IDNodeGlobal_t target = data::makeGraphId(volume, graph.getRealNodeCount(volume) + 2);
    const SPLinkAttributes half{49, 0, 4};
    const double leg = routetest::CostRules::of(2).cost(49, 4, 0);
    knowledge.computeSearchSpeeds(2);
    routing::CPPathCalc search;
    // The two passes differ only in the road element of the second link. If it is the element the
    // start was left on, 300 / 20.83 = 14.4 is added; on another element the cost is just the two
    // legs.
    for (const auto& [back, expected] : {std::pair{first, 2 * leg + 300.0 / (75 / 3.6)}, std::pair{second, 2 * leg}}) {
        // The node ids are the same in both passes, so the stops and links of the first pass must
        // go before they are added again.
        graph.clearUserItems();
        graph.addStopNode(50, 0, start);
        graph.addStopNode(40, 0, target);
        IDLink_t id = data::makeGraphId(volume, graph.getNextUserLinkIndex(volume));
        // With one link into node 1 and one out to the target there is no way round the turn. The
        // cost follows the attributes, not the coordinates: the target at x = 40 is 60 away from
        // node 1, but its link counts as 50.
        graph.addUserLink(start, grid.node(1), &id, half, first);
        graph.addUserLink(grid.node(1), target, &id, half, back);
        ASSERT_EQ(search.prepare(start, target, &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
        EXPECT_NEAR(search.getResult()->g, expected, 0.01);
    }
}

}  // namespace

namespace {

TEST_F(UserItems, AJunctionReachedAgainOverAnotherRoadGetsACopyOfItsOwn) {
    // Stops at x = 50 and x = 60 on the link from node 0 to node 1. Going
    // from the first to the second over node 1 alone is a U-turn on their
    // road; over node 0 and then node 1 it is not. Node 1 is reached first
    // from the stop and closed; reaching it again from node 0 must open a
    // second node for it, or the U-turn would be the only way on.
    const int volume = GridGraph::kVolume;
    const data::IDNodeGlobal_t start = data::makeGraphId(volume, graph.getRealNodeCount(volume) + 1);
    const data::IDNodeGlobal_t target = data::makeGraphId(volume, graph.getRealNodeCount(volume) + 2);
    graph.addStopNode(50, 0, start);
    graph.addStopNode(60, 0, target);
    IDLink_t id = data::makeGraphId(volume, graph.getNextUserLinkIndex(volume));
    // The stored lengths are one less than the real ones, so these four links are 50, 50, 60 and
    // 40 long. Straight over node 1 is 90 and over node 0 alone 110, both with a turn; over node 0
    // and then node 1 is 50 + 100 + 40 = 190 without one.
    graph.addUserLink(start, grid.node(0), &id, SPLinkAttributes{49, 0, 4}, first);
    graph.addUserLink(start, grid.node(1), &id, SPLinkAttributes{49, 0, 4}, first);
    graph.addUserLink(grid.node(0), target, &id, SPLinkAttributes{59, 0, 4}, first);
    graph.addUserLink(grid.node(1), target, &id, SPLinkAttributes{39, 0, 4}, first);
    // High enough for the turn to cost more than the extra 100 units of the way round; with a
    // small penalty the short way over node 1 would win.
    knowledge.setTurnaroundPenalty(3000.0f);
    knowledge.computeSearchSpeeds(2);
    routing::CPPathCalc search;
    ASSERT_EQ(search.prepare(start, target, &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    const auto rules = routetest::CostRules::of(2);
    const double around = rules.cost(49, 4, 0) + rules.cost(100, 4, 0) + rules.cost(39, 4, 0);
    EXPECT_NEAR(search.getResult()->g, around, around * 1e-5);
    std::vector<data::IDNodeGlobal_t> path;
    // Following the parents goes from target to start, so each node is put in front to get the
    // path in driving order.
    for (const routing::CPPathNode* n = search.getResult(); n; n = n->parent) path.insert(path.begin(), n->node);
    EXPECT_EQ(path, (std::vector<data::IDNodeGlobal_t>{start, grid.node(0), grid.node(1), target}));
}

TEST_F(UserItems, SpliceModeSearchesOnlyThePartBetweenTheNewEnds) {
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(2);
    // The same object has to serve both searches, because the splice builds on the path kept from
    // the first one.
    routing::CPPathCalc search;
    ASSERT_EQ(search.prepare(grid.node(0), grid.node(4), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    // Copied now, as the next prepare replaces the result.
    const float whole = search.getResult()->g;
    // Again from node 1 to node 3: the kept ends and the new middle make the same path.
    ASSERT_EQ(
        search.prepare(grid.node(1), grid.node(3), &knowledge, 2, routing::kPathSplice, nullptr, nullptr, nullptr, 0),
        base::S_OK);
    std::vector<data::IDNodeGlobal_t> path;
    for (const routing::CPPathNode* n = search.getResult(); n; n = n->parent) path.insert(path.begin(), n->node);
    // The ends handed in were nodes 1 and 3, yet the result runs from node 0 to node 4: the outer
    // parts were joined on again.
    EXPECT_EQ(path, (std::vector<data::IDNodeGlobal_t>{grid.node(0), grid.node(1), grid.node(2), grid.node(3),
                                                       grid.node(4)}));
    EXPECT_NEAR(search.getResult()->g, whole, whole * 1e-5);
    // A plain search after it frees the kept path too.
    ASSERT_EQ(search.prepare(grid.node(4), grid.node(0), &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    EXPECT_NEAR(search.getResult()->g, whole, whole * 1e-5);
}

}  // namespace

namespace {

TEST(RoadGraphMgr, UserLinksOfABorderNodeAreFoundFromItsTwin) {
    // West volume 3: A (0, 0) to B (100, 0), B the border point 17. East
    // volume 4: C, the same point, to D (200, 0). A stop at (150, 0) is
    // reached over a user link that leaves C.
    testsupport::TempFolder folder;
    graphtest::Sketch west;
    west.volume = 3;
    west.node(0, 0, {1});
    // A neighbour entry of 0xFFFFFF less the number of the border point stands for the crossing
    // there. The externals list ties that number to the local node, here point 17 to node 2; in
    // the east the same point is node 1.
    west.node(100, 0, {0xFFFFFF - 17, 1});
    west.link(0x201, 1, 2, 0, 0, 100);
    west.externals = {{17, 2}};
    graphtest::Sketch east;
    east.volume = 4;
    east.node(100, 0, {0xFFFFFF - 17, 1});
    east.node(200, 0, {1});
    east.link(0x201, 1, 2, 0, 0, 100);
    east.externals = {{17, 1}};
    // The list of data files is shared between tests, so it is emptied before these two volumes
    // are attached and again at the end.
    graphtest::dataFiles().clear();
    for (const auto* s : {&west, &east}) {
        const std::string name = s->volume == 3 ? "west" : "east";
        graphtest::attachDataFile(s->volume, graphtest::programPath(folder / (name + ".kvd1")));
        graphtest::writeFile(folder / (name + ".kvg"), graphtest::graphFile(graphtest::singlePayload(*s), s->volume));
    }
    data::CPRoadGraph roads;
    const std::u16string where = graphtest::programPath(folder.path());
    ASSERT_EQ(roads.load(where.c_str(), nullptr), base::S_OK);
    // Runs after both volumes are loaded and pairs B with C through their common border number.
    ASSERT_EQ(roads.loadExternalNodes(false, where.c_str()), base::S_OK);

    routetest::Knowledge knowledge(&roads);
    CPRoadGraphMgr& graph = knowledge.getRoadGraphMgr();
    const data::IDNodeGlobal_t a = data::makeGraphId(3, 1), b = data::makeGraphId(3, 2), c = data::makeGraphId(4, 1);
    const data::IDNodeGlobal_t stop = data::makeGraphId(4, graph.getRealNodeCount(4) + 1);
    graph.addStopNode(150, 0, stop);
    IDLink_t id = data::makeGraphId(4, graph.getNextUserLinkIndex(4));
    // Stored under C alone, 50 long; nothing in the west volume mentions it.
    graph.addUserLink(c, stop, &id, SPLinkAttributes{49, 0, 0}, kernel::SPObjectRef(base::IDObject_t(0x20104u), 0));

    IDLink_t links[routing::kMaxAdjacentLinks];
    data::IDNodeGlobal_t nodes[routing::kMaxAdjacentLinks];
    int count = 0;
    // B is taken as reached over the link from A, so that link is not listed as a way back. What
    // remains is what leaves from the twin C.
    graph.getAdjacentLinks(b, links, nodes, &count, data::makeGraphId(3, 1), 7);
    ASSERT_EQ(count, 2) << "the twin's link on and the user link stored under the twin";
    EXPECT_EQ(nodes[0], data::makeGraphId(4, 2));
    EXPECT_EQ(nodes[1], stop);

    knowledge.computeSearchSpeeds(2);
    routing::CPPathCalc search;
    ASSERT_EQ(search.prepare(a, stop, &knowledge, 2, 0, nullptr, nullptr, nullptr, 0), base::S_OK);
    std::vector<data::IDNodeGlobal_t> path;
    for (const routing::CPPathNode* n = search.getResult(); n; n = n->parent) path.insert(path.begin(), n->node);
    // Crossing the border is no step of its own: the path goes from B straight to the stop, and C
    // does not appear in it.
    EXPECT_EQ(path, (std::vector<data::IDNodeGlobal_t>{a, b, stop}));
    graphtest::dataFiles().clear();
    // Takes the lookup out again, so that later tests do not resolve volumes through this test's
    // files.
    data::setGraphDataFileLookup(nullptr);
}

}  // namespace
