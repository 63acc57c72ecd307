/*
 * Loads a small hand-made road graph as volume 3 and checks the lookups from a road to its links
 * and from a node to its neighbours in place. Expected values rest on the sketch in the fixture,
 * so a change of its links or coordinates changes them here too.
 */
#include "data/road_graph.h"

#include "base/codec/compact_length.h"
#include "config/flavour.h"
#include "data/data_errors.h"
#include "data/mapped_file_list.h"
#include "data/user_messages.h"
#include "road_graph_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace roadgraphtest;

TEST(RoadGraph, FindsTheLinksOfARoadThroughItsIndexes) {
    GraphFolder set;
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(townSketch()), 3));
    auto graph = set.loaded();
    const auto roadAC = graphtest::roadId(kRoadAC, 3);

    EXPECT_EQ(graph->getFirstLink(roadAC), link(1));
    EXPECT_EQ(graph->getFirstLink(graphtest::roadId(kRoadCE, 3)), link(4));
    EXPECT_EQ(graph->getFirstLink(graphtest::roadId(kRoadAC, 4)), kNullLink) << "another file's road";
    EXPECT_EQ(graph->getFirstLink(graphtest::roadId(0x7777, 3)), kNullLink) << "a region outside the index";
    EXPECT_EQ(graph->countObjectLinks(roadAC), 3);
    EXPECT_EQ(graph->getObjectLink(roadAC, 2), link(5));
    // Positions count from zero: the road has three links, so 2 is the last valid position and 3
    // gives the null link rather than an error.
    EXPECT_EQ(graph->getObjectLink(roadAC, 3), kNullLink);
    EXPECT_EQ(graph->countObjectLinks(graphtest::roadId(kRoadCE, 3)), 1) << "the last entry of the list";
    EXPECT_EQ(graph->getObjectLink(graphtest::roadId(kRoadCE, 3), 0), link(4));
    EXPECT_EQ(graph->countObjectLinks(graphtest::roadId(0x204, 3)), 0);

    EXPECT_EQ(graph->findRoadLink(roadAC, 200, 0, 100, 0), link(2)) << "either order of the two ends";
    EXPECT_EQ(graph->findRoadLink(roadAC, 300, 0, 200, 0), link(5));
    EXPECT_EQ(graph->findRoadLink(roadAC, 0, 0, 300, 0), kNullLink) << "no single link joins A and F";
    EXPECT_EQ(graph->findRoadLink(graphtest::roadId(kRoadBD, 3), 0, 0, 100, 0), kNullLink);

    // The room for four entries is more than needed; the count of one shows that the node asked
    // about is itself part of the answer.
    IDNodeGlobal_t same[4] = {};
    const int count = graph->getNodesAtSamePlace(node(3), same, 4);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(same[0], node(3));
}

}  // namespace
