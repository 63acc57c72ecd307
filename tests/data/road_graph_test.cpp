/*
 * Writes small sketched road graphs into a temporary folder as graph files, loads them through the
 * road graph and compares its answers with the sketch. The tests add volumes to the folder first
 * and then ask it for a loaded graph; the tables for border pairs and cut-off links are loaded by
 * separate calls, which may leave files that a second graph reads back. Other tests cover split
 * graphs, damaged files and the release of mappings under a low limit. Message hooks, the current
 * folder and the program flavour outlive a graph, so a test that changes one of them puts it back.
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

TEST(RoadGraph, BorderNodesArePairedAcrossVolumesAndTheirTwinAnswered) {
    GraphFolder set;
    // Volume 5 continues the town east of F: its node 1 is the same border point 17.
    Sketch east;
    east.volume = 5;
    // An entry counted down from 0xFFFFFF names a border point instead of a link: 0xFFFFFF - 17 is
    // point 17. The second entry, 1, is an ordinary link. The externals line then says that point
    // 17 is node 1 of this volume.
    east.node(300, 0, {0xFFFFFF - 17, 1});
    east.node(400, 0, {1});
    east.link(0x201, 1, 2);
    east.externals = {{17, 1}};
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(townSketch()), 3));
    set.addVolume(5, "east", graphtest::graphFile(graphtest::singlePayload(east), 5));
    {
        // The block ends the first graph's life before a second one is made, so what the second
        // knows about the pairs must come from the file.
        auto graph = set.loaded();
        ASSERT_EQ(graph->loadExternalNodes(false, set.folder().c_str()), 0);
        EXPECT_FALSE(graph->isVolumeLoaded(3)) << "pairing unloads each volume again";
        IDNodeGlobal_t twin = kNullNode;
        // Entry 0 of node 6 is its border reference, so there is no link to answer. The twin in
        // the other volume comes back through the pointer instead, and the pointer may be null
        // when the caller does not want it.
        EXPECT_EQ(graph->getNodeLink(node(6), 0, 7, &twin), kNullLink);
        EXPECT_EQ(twin, node(1, 5));
        EXPECT_EQ(graph->getNodeLink(node(1, 5), 0, 7, &twin), kNullLink);
        EXPECT_EQ(twin, node(6));
        EXPECT_EQ(graph->getNodeLink(node(6), 0, 7, nullptr), kNullLink);
        EXPECT_TRUE(graph->isExternalNode(makeGraphId(3, 0xFFFFFF - 17)));
        // One bound is copied per volume number, so the array needs all 240 places. The town has
        // six nodes and the eastern volume two, which gives 7 and 3 as the first numbers not in
        // use.
        IDNodeGlobal_t bounds[240];
        graph->copyNodeBounds(bounds);
        EXPECT_EQ(bounds[3], node(7));
        EXPECT_EQ(bounds[5], node(3, 5));

        // Walking over the border continues in the twin from its second entry.
        IDLinkGlobal_t links[30];
        IDNodeGlobal_t nodes[30];
        int count = 0;
        IDNodeGlobal_t reported = kNullNode;
        // Arriving at node 6 over link 5, the walk crosses to node 1 of volume 5. Entry 0 of that
        // node is the way back over the border and is left out, so the single link found is the
        // one to node 2.
        graph->collectLeadingLinks({link(5), node(6), links, nodes, &count, 7, &reported});
        EXPECT_EQ(reported, node(1, 5));
        ASSERT_EQ(count, 1);
        EXPECT_EQ(nodes[0], node(2, 5));
    }
    // Read back from the file, the pairs are the same; the file is not rewritten.
    const auto written = std::filesystem::last_write_time(set.host("roadgraphextradata.ena"));
    const auto size = std::filesystem::file_size(set.host("roadgraphextradata.ena"));
    // The parts add up to 1984 bytes. The same size is expected once more after the damaged file
    // has been replaced.
    EXPECT_EQ(size, 4 + 4 + 2 * 20 + 4 + 12 + 240 * 8);
    {
        auto graph = set.loaded();
        ASSERT_EQ(graph->loadExternalNodes(false, set.folder().c_str()), 0);
        EXPECT_EQ(graph->getExternalPair(17), std::make_pair(node(6), node(1, 5)));
        EXPECT_EQ(std::filesystem::last_write_time(set.host("roadgraphextradata.ena")), written);
    }
    // A replaced data file has another identifier: the pairs are built again.
    graphtest::attachDataFile(5, set.folder() + u"\\east.kvd1", 99);
    {
        auto graph = set.loaded();
        std::filesystem::remove(set.host("roadgraphextradata.ena"));
        // Twelve bytes stand where 1984 belong, and the identifier of data file 5 has changed too,
        // so nothing here can supply the pairs. The load must still succeed, give the same pair as
        // before and leave a file of full size.
        graphtest::writeFile(set.host("roadgraphextradata.ena"), {3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0});
        ASSERT_EQ(graph->loadExternalNodes(false, set.folder().c_str()), 0);
        EXPECT_EQ(graph->getExternalPair(17), std::make_pair(node(6), node(1, 5)));
        EXPECT_EQ(std::filesystem::file_size(set.host("roadgraphextradata.ena")), size);
    }
}

TEST(RoadGraph, AThirdVolumeClaimingABorderPointIsReportedAndDropped) {
    GraphFolder set;
    // The hook's lambda captures nothing, which is possible because the list is static. A static
    // list also keeps its content when the test is repeated in one process, so it is cleared
    // first.
    static std::vector<std::u16string> messages;
    messages.clear();
    data::setUserMessageHooks({[](const char16_t*, const char16_t* text) { messages.emplace_back(text); }, nullptr});
    // All three volumes put their node 1 at (50,60) and claim border point 9. Volumes 1 and 2 form
    // the pair, volume 4 comes too late, and the message must give its node's position.
    for (int volume : {1, 2, 4}) {
        Sketch s;
        s.volume = volume;
        s.node(50, 60, {0xFFFFFF - 9});
        s.externals = {{9, 1}};
        const std::string name = std::string("part").append(std::to_string(volume));
        set.addVolume(volume, name, graphtest::graphFile(graphtest::singlePayload(s), volume));
    }
    auto graph = set.loaded();
    ASSERT_EQ(graph->loadExternalNodes(true, set.folder().c_str()), 0);
    // The hooks are removed before the checks, so a failing ASSERT cannot leave this test's hook
    // in place for others.
    data::setUserMessageHooks({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], u"External node 9 from volume 4 (x:50,y:60) used in volumes 1 and 2");
    EXPECT_EQ(graph->getExternalPair(9), std::make_pair(node(1, 1), node(1, 2)));
}

TEST(RoadGraph, LinksCutOffFromTheBorderAreRecordedAndReadBack) {
    GraphFolder set;
    // Border nodes 1 and 2 reach 3; the pair 4-5 hangs on its own.
    Sketch s;
    s.volume = 3;
    s.node(0, 0, {0xFFFFFF - 1, 1});
    s.node(10, 0, {1, 2});
    s.node(20, 0, {2});
    s.node(0, 50, {3});
    s.node(10, 50, {3});
    s.link(0x201, 1, 2);
    s.link(0x201, 2, 3);
    s.link(0x202, 4, 5);
    // Only node 1 is listed as a border node. From there links 1 and 2 are reached, while link 3
    // between nodes 4 and 5 is not, and so it is the one to be recorded.
    s.externals = {{1, 1}};
    // Volume 6 has no border at all: its check fails and records nothing.
    Sketch island;
    island.volume = 6;
    island.node(0, 0, {1});
    island.node(1, 1, {1});
    island.link(0x201, 1, 2);
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(s), 3));
    set.addVolume(6, "island", graphtest::graphFile(graphtest::singlePayload(island), 6));
    {
        auto graph = set.loaded();
        // Volume 6 cannot be checked, yet the call as a whole succeeds. For such a volume no link
        // is reported as cut off, although strictly none of its links reaches a border.
        ASSERT_EQ(graph->loadDisconnectedRoads(false, set.folder().c_str()), 0);
        EXPECT_TRUE(graph->isLinkDisconnected(link(3)));
        EXPECT_FALSE(graph->isLinkDisconnected(link(2)));
        EXPECT_FALSE(graph->isLinkDisconnected(link(1, 6)));
        EXPECT_EQ(graph->checkConnectivity(6), base::E_FAIL);
    }
    EXPECT_TRUE(std::filesystem::exists(set.host("checkGraphConnectivity.txt")));
    {
        auto graph = set.loaded();
        ASSERT_EQ(graph->loadDisconnectedRoads(false, set.folder().c_str()), 0);
        // A check would have loaded the volume, so a volume that is still not loaded proves that
        // the answer came from the file.
        EXPECT_FALSE(graph->isVolumeLoaded(3)) << "read from the file, not checked again";
        EXPECT_TRUE(graph->isLinkDisconnected(link(3)));
        EXPECT_FALSE(graph->isLinkDisconnected(link(1)));
    }
}

TEST(RoadGraph, WithoutADataRootTheExtraTablesAreBuiltButNoFileIsWritten) {
    GraphFolder set;
    // Border point 1 joins volumes 3 and 5; in volume 3 the pair 3-4 hangs on its own.
    Sketch town;
    town.volume = 3;
    town.node(0, 0, {0xFFFFFF - 1, 1});
    town.node(10, 0, {1});
    town.node(0, 50, {2});
    town.node(10, 50, {2});
    town.link(0x201, 1, 2);
    town.link(0x202, 3, 4);
    town.externals = {{1, 1}};
    Sketch west;
    west.volume = 5;
    west.node(0, 0, {0xFFFFFF - 1, 1});
    west.node(-10, 0, {1});
    west.link(0x201, 1, 2);
    west.externals = {{1, 1}};
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(town), 3));
    set.addVolume(5, "west", graphtest::graphFile(graphtest::singlePayload(west), 5));
    // Started from a scratch folder, the program must leave it as it was, and
    // build the tables afresh each time instead of reading them from there.
    testsupport::TempFolder started;
    // The current folder belongs to the whole process. The checks in the loop are EXPECTs, so a
    // failed one does not end the test before the old folder is set again.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(started.path());
    // The second pass uses a new graph. Had the first pass left a file in the scratch folder, the
    // emptiness check after the loop would show it.
    for (int pass = 0; pass < 2; ++pass) {
        auto graph = set.loaded();
        EXPECT_EQ(graph->loadExternalNodes(false, nullptr), 0);
        EXPECT_EQ(graph->loadDisconnectedRoads(false, nullptr), 0);
        EXPECT_EQ(graph->getExternalPair(1), std::make_pair(node(1), node(1, 5)));
        EXPECT_TRUE(graph->isLinkDisconnected(link(2)));
        EXPECT_FALSE(graph->isLinkDisconnected(link(1)));
    }
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(started.path()));
    EXPECT_FALSE(std::filesystem::exists(set.host("roadgraphextradata.ena")));
    EXPECT_FALSE(std::filesystem::exists(set.host("roadgraphextradata.dr")));
}

// The listings' fixed names lie in the root of the PC's disk, the host's "/": without a log folder they go beside
// the data whose extra tables the graph built, and without a data root nowhere.
TEST(RoadGraph, WithoutALogFolderTheDiagnosticListingsLieBesideTheDataAndNeverInTheDisksRoot) {
    GraphFolder set;
    // Volumes 3 and 5 meet at (0, 0), each with its own copy of the border point and no link between them.
    Sketch town;
    town.volume = 3;
    town.node(0, 0, {0xFFFFFF - 1, 1});
    town.node(10, 0, {1});
    town.link(0x201, 1, 2);
    town.externals = {{1, 1}};
    // The copy keeps the nodes, the link and the claim to border point 1, and only the volume
    // number changes. Both volumes therefore have a node at (0,0) that belongs to the same border
    // point.
    Sketch west = town;
    west.volume = 5;
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(town), 3));
    set.addVolume(5, "west", graphtest::graphFile(graphtest::singlePayload(west), 5));
    // For each of the two names it notes whether the file exists and, if so, when it was last
    // written; a missing file gets a default time. Comparing two such states shows a file that was
    // created, removed or rewritten. The error code argument keeps the calls from throwing.
    const auto rootState = [] {
        std::vector<std::pair<bool, std::filesystem::file_time_type>> state;
        for (const char* name : {"/checkGraphConnectivity.txt", "/badConnections.txt"}) {
            std::error_code error;
            const bool there = std::filesystem::exists(name, error);
            state.emplace_back(there, there ? std::filesystem::last_write_time(name, error)
                                            : decltype(state)::value_type::second_type{});
        }
        return state;
    };
    const auto before = rootState();
    testsupport::TempFolder started;
    const auto startedFrom = std::filesystem::current_path();
    std::filesystem::current_path(started.path());
    {
        auto graph = set.loaded(false, false);
        ASSERT_EQ(graph->loadDisconnectedRoads(true, set.folder().c_str()), 0);
        graph->dumpBadConnections(3, 5);
    }
    {
        // This graph never receives a data root, so its listings have nowhere to go. The exact
        // text expected further down would change if this second check of volume 3 were written
        // after the first listing or over it.
        auto graph = set.loaded(false, false);
        EXPECT_EQ(graph->checkConnectivity(3), 0) << "the check works without a log";
        graph->dumpBadConnections(3, 5);
    }
    std::filesystem::current_path(startedFrom);
    // A file that cannot be opened reads as an empty string, so a missing listing fails the
    // comparisons below instead of stopping the test here.
    const auto text = [&](const std::string& name) {
        std::ifstream in(set.host(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(text("checkGraphConnectivity.txt"), "Checking graph: 3\nChecking graph: 5\n");
    // rfind with start position 0 can only match at the very beginning, so this asks whether the
    // text starts with the line, whatever follows it.
    EXPECT_EQ(text("badConnections.txt").rfind("Checking connections between vol: 3 and vol: 5\n", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(started.path())) << "nothing in the folder the program started from";
    EXPECT_EQ(rootState(), before) << "nothing in the root of the disk";
}

TEST(RoadGraph, CompressedParcelsAndCompactPositionsDecode) {
    GraphFolder set;
    Sketch s = townSketch(3);
    // Compact positions: column 15, row 0, dx -1 lies just left of the 16th cell.
    s.nodes[0].column = 15, s.nodes[0].row = 0, s.nodes[0].dx = -1, s.nodes[0].dy = 3;
    // With the origin at (1000,2000) and cells of 100 by 50, node 2 lies at 1000 + 200 + 7 = 1207
    // and 2000 + 200 - 2 = 2198. Node 1 comes to 2499 and 2003. The negative offsets make sure
    // that their sign is kept when they are decoded.
    s.nodes[1].column = 2, s.nodes[1].row = 4, s.nodes[1].dx = 7, s.nodes[1].dy = -2;
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(s, true), 3, 7, true));
    auto graph = set.loaded();
    std::int32_t x = 0, y = 0;
    ASSERT_EQ(graph->getNodePosition(node(1), &x, &y), 0);
    EXPECT_EQ(x, 1000 + 15 * 100 - 1);
    EXPECT_EQ(y, 2000 + 3);
    ASSERT_EQ(graph->getNodePosition(node(2), &x, &y), 0);
    EXPECT_EQ(x, 1000 + 2 * 100 + 7);
    EXPECT_EQ(y, 2000 + 4 * 50 - 2);
    // Only the storage differs from the plain town, so the number of links at a node, the end of a
    // link and the count for a road must come out as the sketch has them.
    EXPECT_EQ(graph->getLinkCount(node(3)), 3);
    EXPECT_EQ(graph->getEndNode(link(4)), node(5));
    EXPECT_EQ(graph->countObjectLinks(graphtest::roadId(kRoadAC, 3)), 3);
}

// Levels: nodes 1-2 level 0, 3-4 level 3, 5-6 level 5; links 1 level 0, 2-3 level 3, 4 level 5.
Sketch splitSketch() {
    Sketch s;
    s.volume = 2;
    s.node(0, 0, {1});
    s.node(10, 0, {1, 2});
    s.node(20, 0, {2, 3});
    s.node(30, 0, {3, 4});
    s.node(40, 0, {4, 0xFFFFFF - 5});
    s.node(50, 0, {});
    s.link(0x201, 1, 2);
    s.link(0x201, 2, 3);
    s.link(0x201, 3, 4);
    s.link(0x202, 4, 5);
    // Level k holds the numbers from element k up to, but not including, element k + 1. Nodes 3
    // and 4 are level 3 because elements 3 and 4 are 3 and 5; equal neighbours, such as elements 1
    // and 2, make an empty level. The values must never fall, and the last one is one past the
    // final node.
    const std::uint32_t nodes[8] = {1, 3, 3, 3, 5, 5, 7, 7};
    // The links follow the same rule: link 1 is level 0, links 2 and 3 are level 3 and link 4 is
    // level 5. The ranges decide the level, whatever the link's record says.
    const std::uint32_t links[8] = {1, 2, 2, 2, 4, 4, 5, 5};
    std::copy(nodes, nodes + 8, s.nodeBounds);
    std::copy(links, links + 8, s.linkBounds);
    return s;
}

TEST(RoadGraph, SplitGraphsAttachLevelsOnFirstUse) {
    GraphFolder set;
    const Sketch s = splitSketch();
    set.addVolume(2, "land", graphtest::graphFile(graphtest::splitMainPayload(s), 2), 7, "land.mkvg");
    // Each of the seven levels gets a file of its own, land.0kvg to land.6kvg, even where the
    // level is empty. The main file land.mkvg is written separately above.
    for (int k = 0; k < 7; ++k) {
        graphtest::writeFile(set.host(std::string("land.").append(std::to_string(k)).append("kvg")),
                             graphtest::graphFile(graphtest::splitLevelPayload(s, k), 2));
    }
    auto graph = set.loaded(true);
    ASSERT_EQ(set.lastLoad(), 0);
    // The cast is unchecked and relies on the graph having been asked for as a split one with the
    // true passed to loaded.
    auto& split = static_cast<CPSplittedRoadGraph&>(*graph);
    ASSERT_NE(split.getLevelFile(2, 5), nullptr);

    EXPECT_EQ(graph->getNodeBoundOfLevel(2, 2), node(3, 2)) << "the first node of level 3";
    EXPECT_EQ(graph->getNodeBound(2), node(7, 2));
    EXPECT_EQ(graph->getLinkLevel(link(3, 2)), 3) << "by the number ranges, not the record";
    auto* decoder = static_cast<data::CPSplittedFileGraph*>(graph->getFileGraph(2));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->getNodeLevel(3), 3) << "N3";
    // Levels 1 and 2 begin at 3 just as level 3 does. Node 2 lies below all of them and must fall
    // back to level 0, and not to an empty level next to the boundary.
    EXPECT_EQ(decoder->getNodeLevel(2), 0) << "N3 - 1 with empty levels 1 and 2";
    EXPECT_EQ(decoder->getNodeLevel(1000), 6);
    EXPECT_FALSE(decoder->isLevelAttached(5));

    // Node 5 lies in level 5: nothing up to level 3, its links at level 7.
    EXPECT_EQ(graph->getNodeLink(node(5, 2), 0, 3, nullptr), kNullLink);
    EXPECT_FALSE(decoder->isLevelAttached(5));
    EXPECT_EQ(graph->getNodeLink(node(5, 2), 0, 7, nullptr), link(4, 2));
    EXPECT_TRUE(decoder->isLevelAttached(5));
    std::int32_t x = 0, y = 0;
    ASSERT_EQ(graph->getNodePosition(node(4, 2), &x, &y), 0);
    EXPECT_EQ(x, 30);
    // Entry 1 of node 4 is link 4 (level 5): refused with a maximum of 3 or 4, kept with 5.
    EXPECT_EQ(graph->getNodeLink(node(4, 2), 0, 3, nullptr), link(3, 2));
    EXPECT_EQ(graph->getNodeLink(node(4, 2), 1, 4, nullptr), kNullLink);
    EXPECT_EQ(graph->getNodeLink(node(4, 2), 1, 5, nullptr), link(4, 2));
    EXPECT_TRUE(decoder->isEntryWithinLevel(5, 1, 5, 2)) << "an external reference";
    EXPECT_EQ(graph->getEndNode(link(2, 2)), node(3, 2));
    EXPECT_EQ(graph->getFirstLink(graphtest::roadId(0x202, 2)), link(4, 2));

    // Stamps: volume 2 was used last at the current counter; an age beyond it releases nothing.
    EXPECT_EQ(graph->releaseStaleVolumes(1000000, false), 0);
    // With an age of 0 the volume is released even though it was just used. Its level files must
    // be unmapped along with it, and the question after that has to bring everything back without
    // an explicit load.
    EXPECT_EQ(graph->releaseStaleVolumes(0, false), 1);
    EXPECT_FALSE(graph->isVolumeLoaded(2));
    EXPECT_FALSE(split.getLevelFile(2, 5)->isMapped());
    EXPECT_EQ(graph->getEndNode(link(4, 2)), node(5, 2)) << "loads again on the next access";
    // The mapped-file list is shared by all graphs, so a graph that goes away must take its
    // entries out of it.
    graph.reset();
    EXPECT_FALSE(data::CPMappedFileList::instance().isMapped(2, data::kMappedRoadGraphFile)) << "gone with its graph";
}

TEST(RoadGraph, LoadRegistersOnlyGraphsThatBelongToTheirDataFiles) {
    GraphFolder set;
    static std::vector<std::u16string> messages;
    messages.clear();
    const std::vector<std::uint8_t> town = graphtest::graphFile(graphtest::singlePayload(townSketch(3)), 3);
    set.addVolume(3, "town", town, 7, "other.kvg");  // named unlike its data file
    Sketch seventy = townSketch(70);
    set.addVolume(70, "seventy", graphtest::graphFile(graphtest::singlePayload(seventy), 70));
    Sketch kind = townSketch(9);
    set.addVolume(9, "kind", graphtest::graphFile(graphtest::singlePayload(kind), 9));
    // The data file of volume 9 is attached again, with a last argument of 2. Its graph is then
    // not used, and the answers are the fallback values: class 15 and level 7.
    graphtest::attachDataFile(9, set.folder() + u"\\kind.kvd1", 7, 2);
    {
        auto graph = set.loaded();
        ASSERT_EQ(set.lastLoad(), 0);
        EXPECT_FALSE(graph->hasGraphFile(3));
        // Being registered and being usable are different things here: volume 70 has a graph file
        // on record, yet questions about its links give null. The number counts as taken all the
        // same, so registering it again is refused.
        EXPECT_TRUE(graph->hasGraphFile(70));
        EXPECT_EQ(graph->getStartNode(link(1, 70)), kNullNode) << "volume 70 never gets a graph";
        EXPECT_EQ(graph->getLinkClass(link(1, 9)), 15) << "a data file of another kind";
        EXPECT_EQ(graph->getLinkLevel(link(1, 9)), 7);
        EXPECT_EQ(graph->registerGraphFile(70, 0), data::kErrIndexInUse);
        EXPECT_TRUE(std::filesystem::exists(set.host("_KVG.KCF")));
    }
    {
        // The descriptor now stands in for the headers.
        auto graph = set.loaded();
        EXPECT_EQ(set.lastLoad(), 0);
        EXPECT_TRUE(graph->hasGraphFile(70));
        EXPECT_FALSE(graph->hasGraphFile(3));
    }
    // A graph file without its trailer is damaged data: the load fails and the check flag is set.
    std::vector<std::uint8_t> cut = town;
    cut.resize(cut.size() - 1);
    // This file is named after its data file, unlike other.kvg above, so it is considered for
    // volume 3. With its last byte gone the trailer is incomplete.
    graphtest::writeFile(set.host("town.kvg"), cut);
    data::setUserMessageHooks({[](const char16_t*, const char16_t* text) { messages.emplace_back(text); }, nullptr});
    {
        auto graph = set.loaded();
        EXPECT_EQ(set.lastLoad(), base::E_FAIL);
        EXPECT_TRUE(graph->m_bGraphsCheckFailed);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), u"Uszkodzony zestaw danych.\nAplikacja zostanie zamknięta");
    }
    data::setUserMessageHooks({});

    // A folder without any data makes the load fail, but the graph object stays usable and answers
    // further questions with null.
    testsupport::TempFolder empty;
    CPRoadGraph none;
    EXPECT_TRUE(base::failed(none.load(graphtest::programPath(empty.path()).c_str(), nullptr)));
    EXPECT_FALSE(none.isVolumeLoaded(3));
    EXPECT_EQ(none.getFirstLink(graphtest::roadId(kRoadAC, 3)), kNullLink);
}

TEST(RoadGraph, DamagedGraphFilesGiveNothingInsteadOfAReadPastTheEnd) {
    // Every cut of the file and every damaged number ends in null answers;
    // the sanitizer build shows that nothing is read outside the mapping.
    const auto payload = graphtest::singlePayload(townSketch());
    // The plain form and the one written with the last flag set are both cut at every third
    // length, starting at 0, so the end of the data falls into many different structures.
    for (const auto& whole : {graphtest::graphFile(payload, 3), graphtest::graphFile(payload, 3, 7, true)})
        for (std::size_t cut = 0; cut <= whole.size(); cut += 3) {
            GraphFolder set;
            std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            // Keep the trailer so that registration succeeds and the reader meets the cut.
            for (char c : std::string("MJBM")) bytes.push_back(static_cast<std::uint8_t>(c));
            set.addVolume(3, "town", bytes);
            auto graph = set.loaded();
            std::int32_t x = 0, y = 0;
            // The sketch has nodes 1 to 6 and links 1 to 5. Counting from 0 to 8 therefore also
            // asks for numbers below and above those that exist, on top of what the cut has
            // removed.
            for (int n = 0; n < 9; ++n) {
                // The node lists read straight from the cut file answer what the questions entry by entry do.
                for (const IDLinkGlobal_t arrival : {kNullLink, link(1), link(n)})
                    EXPECT_EQ(collected(*graph, arrival, node(n), 7), entryByEntry(*graph, arrival, node(n), 7))
                        << "cut at " << cut << ", node " << n << " from link " << arrival;
                base::ignoreResult(graph->getNodePosition(node(n), &x, &y),
                                   "setup: the checks that follow see what it did");
                // The results from here to the end of the loop are not compared. The calls are
                // made so that their reads run against the cut mapping.
                graph->getLinkCount(node(n));
                graph->getNodeLink(node(n), 0, 7, nullptr);
                graph->getRoad(link(n));
                graph->getNextNode(link(n), node(2));
                graph->getFirstLink(graphtest::roadId(kRoadAC, 3));
                graph->countObjectLinks(graphtest::roadId(kRoadAC, 3));
            }
        }
    // A link to a node that does not exist, and a node entry past its record.
    Sketch s = townSketch();
    // Node 99 does not exist. The end is still answered as it stands in the record, and only a
    // question about the node itself fails or gives zero.
    s.links[0].end = 99;
    s.nodes[0].entries = {1, 0xFFFFFE};
    GraphFolder set;
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(s), 3));
    auto graph = set.loaded();
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(graph->getEndNode(link(1)), node(99));
    EXPECT_EQ(graph->getNodePosition(node(99), &x, &y), base::E_FAIL);
    EXPECT_EQ(graph->getLinkCount(node(99)), 0);
    EXPECT_EQ(graph->getRoad(link(77)), data::kNullObjectId);
    EXPECT_EQ(graph->findRoadLink(graphtest::roadId(kRoadAC, 3), 0, 0, 100, 0), kNullLink)
        << "the walk starts at the missing end and finds nothing";
}

TEST(RoadGraph, ALowMappingLimitReleasesTheOldestVolumesAndMapsThemAgain) {
    GraphFolder set;
    for (int volume = 1; volume <= 4; ++volume) {
        const std::string name = std::string("v").append(std::to_string(volume));
        set.addVolume(volume, name, graphtest::graphFile(graphtest::singlePayload(townSketch(volume)), volume));
    }
    auto graph = set.loaded();
    // Every small file counts one megabyte: at most two graph files stay mapped.
    base::CPMemoryMappedFile::setMappingLimit(1);
    // With four volumes taken in turn and room for two, the volume asked for was last used three
    // volumes earlier and has been let go by then. From the second round on, each step thus needs
    // a volume to be mapped again.
    for (int round = 0; round < 3; ++round) {
        for (int volume = 1; volume <= 4; ++volume) {
            std::int32_t x = 0, y = 0;
            ASSERT_EQ(graph->getNodePosition(node(4, volume), &x, &y), 0) << volume;
            EXPECT_EQ(y, 100);
            EXPECT_EQ(graph->getEndNode(link(3, volume)), node(4, volume));
        }
    }
    int loaded = 0;
    for (int volume = 1; volume <= 4; ++volume) loaded += graph->isVolumeLoaded(volume) ? 1 : 0;
    EXPECT_LE(loaded, 2);
    // Volume 4 was used last and must be among those kept. The shared mapped-file list has to
    // agree with the graph about which files are open.
    EXPECT_TRUE(graph->isVolumeLoaded(4));
    EXPECT_TRUE(data::CPMappedFileList::instance().isMapped(4, data::kMappedRoadGraphFile));
    EXPECT_FALSE(data::CPMappedFileList::instance().isMapped(1, data::kMappedRoadGraphFile));
}

// The volumes are checked side by side once all are loaded; loading the later ones lets go of the earlier
// ones here, and every volume still gets its own answer, the same as with room for all.
TEST(RoadGraph, DisconnectedLinksOfEveryVolumeSurviveVolumesLetGoWhileLoading) {
    GraphFolder set;
    for (int volume = 1; volume <= 4; ++volume) {
        Sketch s = townSketch(volume);
        // A pair of nodes that no link joins to the rest: link 6 cannot be reached from the border.
        s.node(500, 500, {6});
        // The position depends on the volume, so the four graphs differ in their data as well as
        // in their number.
        s.node(600, 500 + 10 * volume, {6});
        s.link(kRoadCE, 7, 8, 0, 0);
        const std::string name = std::string("v").append(std::to_string(volume));
        set.addVolume(volume, name, graphtest::graphFile(graphtest::singlePayload(s), volume));
    }
    const auto bytes = [&] {
        std::ifstream in(set.host("roadgraphextradata.dr"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string roomy;
    // The pass with limit 0 is the one with room for all volumes and supplies the bytes that the
    // pass with limit 1 must reproduce. It has to come first.
    for (const std::size_t limit : {0, 1}) {
        // Every small file counts one megabyte: with the limit at most two graph files stay mapped.
        base::CPMemoryMappedFile::setMappingLimit(limit);
        auto graph = set.loaded();
        // With false an existing file would be read back, and the second pass would compare the
        // first pass's file with itself.
        ASSERT_EQ(graph->loadDisconnectedRoads(true, set.folder().c_str()), 0);
        for (int volume = 1; volume <= 4; ++volume) {
            EXPECT_TRUE(graph->isLinkDisconnected(link(6, volume))) << limit << " " << volume;
            for (int n = 1; n <= 5; ++n) EXPECT_FALSE(graph->isLinkDisconnected(link(n, volume))) << limit << " " << n;
        }
        if (limit == 0)
            roomy = bytes();
        else
            EXPECT_EQ(bytes(), roomy);
    }
    // A missing file also reads as an empty string, so without this check two runs that wrote
    // nothing would count as equal.
    EXPECT_FALSE(roomy.empty());
}

/// A mapped file of another kind that the mapped-file list may ask to let go.
class MappedStandIn : public data::CPMappingsListBase {
public:
    // The file is really mapped, so it counts towards the limit, and only then entered in the
    // shared list under its index. A constructor cannot use ASSERT, hence the EXPECT.
    MappedStandIn(const std::u16string& path) : CPMappingsListBase(data::kMappedDataFile) {
        EXPECT_EQ(m_file.openMapped(path.c_str(), base::kFileRead, 0), base::S_OK);
        data::CPMappedFileList::instance().addMapped(kIndex, data::kMappedDataFile);
    }
    // The mapping is closed and its entry taken out of the list, so that the space is free and the
    // list does not ask for it again. The flag tells the test that the request came, and that it
    // was for this index.
    base::HRESULT releaseMapping(int fileIndex) override {
        released = fileIndex == kIndex;
        base::ignoreResult(m_file.close(), "setup: the checks that follow see what it did");
        data::CPMappedFileList::instance().removeMapped(fileIndex, data::kMappedDataFile);
        return 0;
    }
    static constexpr int kIndex = 200;
    bool released = false;

private:
    base::CPMemoryMappedFile m_file;
};

TEST(RoadGraph, AGraphThatCannotBeMappedReleasesTheOldestMappedFileOfAnyKind) {
    GraphFolder set;
    set.addVolume(1, "v1", graphtest::graphFile(graphtest::singlePayload(townSketch(1)), 1));
    graphtest::writeFile(set.host("other.bin"), {1, 2, 3, 4});
    MappedStandIn other(set.folder() + u"\\other.bin");
    auto graph = set.loaded();
    base::CPMemoryMappedFile::setMappingLimit(1);
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(graph->getNodePosition(node(1, 1), &x, &y), 0) << "maps the graph file as the only one";
    ASSERT_EQ(graph->getNodePosition(node(4, 1), &x, &y), 0);
    EXPECT_EQ(y, 100);
    EXPECT_FALSE(other.released) << "two mappings are within the limit";
    graph->unloadVolume(1);
    // Now three would be one too many: the data file goes first.
    set.addVolume(2, "v2", graphtest::graphFile(graphtest::singlePayload(townSketch(2)), 2));
    auto second = set.loaded();
    ASSERT_EQ(graph->getNodePosition(node(4, 1), &x, &y), 0);
    ASSERT_EQ(second->getNodePosition(node(4, 2), &x, &y), 0);
    EXPECT_TRUE(other.released);
}

TEST(RoadGraph, ADamagedGraphIsRefusedOnceAndReleasesNoOtherMapping) {
    // Where the sketch's writer puts the parcel field, the payload's kind and its volume byte.
    constexpr std::size_t kParcelField = 121, kKind = 134, kVolumeByte = 137;
    const struct {
        const char* damage;
        std::size_t at;
        std::uint8_t value;
        base::HRESULT answer;
    } cases[] = {
        {"a parcel beyond the file", kParcelField + 3, 0x08, data::kErrDamagedDataFile},
        {"a graph of no known kind", kKind, 9, base::E_FAIL},
        {"a graph that names another volume", kVolumeByte, 2, base::E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        GraphFolder set;
        const auto whole = graphtest::graphFile(graphtest::singlePayload(townSketch(1)), 1);
        auto damaged = whole;
        // A single byte is changed per case and the rest stays valid, so the answer can be put
        // down to that byte. The volume case, for instance, writes 2 into a file registered as
        // volume 1.
        damaged[c.at] = c.value;
        set.addVolume(1, "v1", damaged);
        graphtest::writeFile(set.host("other.bin"), {1, 2, 3, 4});
        MappedStandIn other(set.folder() + u"\\other.bin");
        auto graph = set.loaded();
        EXPECT_EQ(graph->loadVolume(1), c.answer);
        EXPECT_FALSE(other.released) << "no room helps a file that holds no graph";
        EXPECT_TRUE(graph->m_bGraphsCheckFailed);
        EXPECT_TRUE(graph->isVolumeDamaged(1));
        // Refused for good: even the whole file laid in now is not read again.
        graphtest::writeFile(set.host("v1.kvg"), whole);
        std::int32_t x = 0, y = 0;
        EXPECT_EQ(graph->getNodePosition(node(4, 1), &x, &y), base::E_FAIL);
        EXPECT_FALSE(graph->isVolumeLoaded(1));
        data::CPMappedFileList::instance().removeMapped(MappedStandIn::kIndex, data::kMappedDataFile);
    }
}

}  // namespace

namespace {

TEST(RoadGraph, TheDeviceReadsDisconnectedRoadsAndNeverBuildsTheFile) {
    GraphFolder set;
    Sketch s = townSketch();
    s.withObjectList = false;
    s.links[2].flags = 0x18;  // road BD closed both ways
    set.addVolume(3, "town", graphtest::graphFile(graphtest::singlePayload(s), 3));
    static std::vector<std::u16string> messages;
    messages.clear();
    data::setUserMessageHooks({[](const char16_t*, const char16_t* text) { messages.emplace_back(text); }, nullptr});
    // The flavour applies to the whole program, so it is set back to pc before the final checks,
    // at a point that failing EXPECTs cannot skip.
    kernel::setFlavour(kernel::FlavourKind::device);
    const auto roadBD = graphtest::roadId(kRoadBD, 3);
    const auto roadAC = graphtest::roadId(kRoadAC, 3);
    {
        auto graph = set.loaded();
        // No file exists yet, and on the device the call fails instead of building one. The closed
        // state of a road can still be asked, as it is read from the graph's links.
        EXPECT_EQ(graph->loadDisconnectedRoads(false, set.folder().c_str()), base::E_FAIL);
        EXPECT_FALSE(std::filesystem::exists(set.host("roadgraphextradata.dr")));
        EXPECT_TRUE(graph->isRoadClosed(roadBD));
        EXPECT_FALSE(graph->isRoadClosed(roadAC));
        EXPECT_TRUE(graph->isRoadClosed(graphtest::roadId(0x299, 3))) << "a road without links";
    }
    // A file of road ids for volume 3, first matching, then naming another data file.
    for (const std::uint8_t seed : {7, 50}) {
        graphtest::Bytes b;
        b.u32(4), b.u32(1), b.u32(3);
        for (int i = 0; i < 16; ++i) b.u8(static_cast<std::uint32_t>(seed + i));
        // A count is written for each of the 240 volume numbers, zero included, because the reader
        // finds a volume's ids by its place in the sequence. Volume 3 has a count of 1 followed by
        // the single road id.
        for (int volume = 0; volume < 240; ++volume) {
            b.u32(volume == 3 ? 1 : 0);
            if (volume == 3) b.u32(roadBD);
        }
        graphtest::writeFile(set.host("roadgraphextradata.dr"), b.data());
        auto graph = set.loaded();
        EXPECT_EQ(graph->loadDisconnectedRoads(false, set.folder().c_str()), 0);
        EXPECT_EQ(graph->isRoadDisconnected(roadBD), seed == 7);
        EXPECT_FALSE(graph->isRoadDisconnected(roadAC));
    }
    kernel::setFlavour(kernel::FlavourKind::pc);
    data::setUserMessageHooks({});
    // The table is loaded three times in this test, yet just one message may reach the user.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], u"Niepoprawny plik .dr");
}

}  // namespace
