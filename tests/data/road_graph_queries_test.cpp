#include "data/road_graph.h"

#include "base/codec/compact_length.h"
#include "config/flavour.h"
#include "data/data_errors.h"
#include "data/mapped_file_list.h"
#include "data/user_messages.h"
#include "road_graph_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace roadgraphtest;

TEST(RoadGraph, ReadsNodesAndLinksOfARegularGraphInPlace) {
    GraphFolder set;
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(townSketch()), 3));
    auto graph = set.loaded();
    ASSERT_EQ(set.lastLoad(), 0);
    EXPECT_TRUE(graph->hasGraphFile(3));
    EXPECT_FALSE(graph->isVolumeLoaded(3));

    std::int32_t x = 0, y = 0;
    ASSERT_EQ(graph->getNodePosition(node(4), &x, &y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_TRUE(graph->isVolumeLoaded(3));
    EXPECT_EQ(graph->getLinkCount(node(2)), 3);
    EXPECT_EQ(graph->getLeadingLinkCount(node(2)), 3);
    EXPECT_EQ(graph->getNodeBound(3), node(7));
    EXPECT_EQ(graph->getLinkBound(3), link(6));

    EXPECT_EQ(graph->getStartNode(link(2)), node(2));
    EXPECT_EQ(graph->getEndNode(link(2)), node(3));
    EXPECT_EQ(graph->getRoad(link(2)), graphtest::roadId(kRoadAC, 3));
    EXPECT_EQ(graph->getLinkLength(link(1)), 200);
    EXPECT_EQ(graph->getLinkLength(link(2)), static_cast<int>(base::decodeCompactLength(10, 2)));
    EXPECT_EQ(graph->getLinkLength(link(2)), 820);
    EXPECT_EQ(graph->getLinkClass(link(1)), 5);
    EXPECT_EQ(graph->getLinkClass(link(2)), 3);
    EXPECT_EQ(graph->getLinkLevel(link(5)), 3);
    std::uint8_t bytes[3] = {};
    ASSERT_TRUE(graph->getLinkLengthBytes(link(2), bytes));
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 0x02);
    EXPECT_EQ(bytes[2], 0x83);

    // Link 3 may be driven from B to D only.
    EXPECT_EQ(graph->getNextNode(link(3), node(2)), node(4));
    EXPECT_EQ(graph->getNextNode(link(3), node(4)), kNullNode);
    EXPECT_EQ(graph->getOtherNode(link(3), node(4)), node(2));
    EXPECT_EQ(graph->getNextNode(link(3), node(1)), kNullNode);

    EXPECT_EQ(graph->getNodeLink(node(2), 1, 7, nullptr), link(2));
    EXPECT_EQ(graph->getNodeLink(node(3), 2, 2, nullptr), kNullLink) << "level 3 is above the maximum";
    EXPECT_EQ(graph->getMinLinkLevel(node(3)), 0);
    EXPECT_EQ(graph->getMinLinkLevel(node(6)), 3);
}

TEST(RoadGraph, CollectsLeadingLinksWithoutTheWayBack) {
    GraphFolder set;
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(townSketch()), 3));
    auto graph = set.loaded();

    // Arriving at C from B: link 4 ends at E, which lies where B lies.
    IDLinkGlobal_t links[30];
    IDNodeGlobal_t nodes[30];
    int count = 0;
    const bool cameBack = graph->collectLeadingLinks({link(2), node(3), links, nodes, &count, 7, nullptr});
    EXPECT_TRUE(cameBack);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(links[0], link(5));
    EXPECT_EQ(nodes[0], node(6));

    // Link 5 lies on level 3: a search held below it does not take it.
    graph->collectLeadingLinks({link(2), node(3), links, nodes, &count, 2, nullptr});
    EXPECT_EQ(count, 0);
    graph->collectLeadingLinks({link(2), node(3), links, nodes, &count, 3, nullptr});
    EXPECT_EQ(count, 1);

    // With no arrival link nothing is the way back, not even A at the origin.
    graph->collectLinks({kNullLink, node(2), links, nodes, &count, 7, nullptr});
    ASSERT_EQ(count, 3);
    EXPECT_EQ(nodes[2], node(4));
}

// The search reads a node's list straight from the mapped file; it must
// answer what the questions about each entry answer, at every level, from
// every way of arrival and across a border. A node index that is damaged
// (here a node without a record) is read with every check, and still answers
// as the entries do.
class CollectedLinks : public ::testing::TestWithParam<bool> {};

TEST_P(CollectedLinks, AreThoseOfTheNodeListEntryByEntry) {
    const bool damaged = GetParam();
    GraphFolder set;
    Sketch east;
    east.volume = 5;
    east.node(300, 0, {0xFFFFFF - 17, 1});
    east.node(400, 0, {1});
    east.link(0x201, 1, 2, 0, 0x2C, 30);
    east.externals = {{17, 1}};
    Sketch town = townSketch();
    town.nodes[1].leading = 2;  // B's link to D does not lead away
    std::vector<std::uint8_t> townPayload = graphtest::singlePayload(town);
    if (damaged) {
        // The regular header's node index offset lies at 12, counted from its field; the index holds
        // {first, count, count} and then a 3-byte offset a node. Node 4 loses its record.
        std::int32_t relative = 0;
        std::memcpy(&relative, townPayload.data() + 12, 4);
        const std::size_t field = 12 + static_cast<std::size_t>(relative) + 12 + 3 * (4 - 1);
        townPayload[field] = townPayload[field + 1] = townPayload[field + 2] = 0;
    }
    set.addVolume(3, "town", graphtest::graphFile(townPayload, 3));
    set.addVolume(5, "east", graphtest::graphFile(graphtest::singlePayload(east), 5));
    auto graph = set.loaded();
    ASSERT_EQ(graph->loadExternalNodes(false, set.folder().c_str()), 0);
    ASSERT_TRUE(base::succeeded(graph->loadVolume(3)));
    ASSERT_NE(graph->getFileGraph(3), nullptr);
    ASSERT_NE(graph->getFileGraph(3)->asSingleFile(), nullptr);
    EXPECT_EQ(graph->getFileGraph(3)->asSingleFile()->inPlaceTables().recordsWhole(), !damaged);
    const std::vector<IDNodeGlobal_t> nodes = {node(1), node(2), node(3), node(4), node(5), node(6), node(1, 5)};
    int compared = 0;
    for (const IDNodeGlobal_t at : nodes) {
        std::vector<IDLinkGlobal_t> arrivals = {kNullLink};
        for (int j = 0; j < graph->getLinkCount(at); ++j) {
            const IDLinkGlobal_t l = graph->getNodeLink(at, j, 7, nullptr);
            if (l != kNullLink) arrivals.push_back(l);
        }
        for (const IDLinkGlobal_t arrival : arrivals) {
            for (int level = 0; level <= 7; ++level) {
                const Neighbours expected = entryByEntry(*graph, arrival, at, level);
                EXPECT_EQ(collected(*graph, arrival, at, level), expected)
                    << "node " << std::hex << at << " from link " << arrival << " at level " << level;
                compared += expected.links.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(compared, 20) << "the sketch offers links to compare";
}

INSTANTIATE_TEST_SUITE_P(RoadGraph, CollectedLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromADamagedNodeIndex" : "FromAWholeNodeIndex";
                         });

}  // namespace
