// Graph bodies made by the map data writers, read back by the road graph.

#include "data/road_graph.h"

#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "graph_sketch.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/object_w.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/road_graph_parcel.h"
#include "manager/writers/road_graph_w.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

namespace {

using base::CPId;

// The letter's character code is the second number of the id, so 'A' gives 65 and 'D' 68, while
// roadId starts at 1000. The two ranges therefore do not meet for the names and small road counts
// used here.
CPId nodeId(char name) { return CPId(1, static_cast<std::uint32_t>(name), 1, 0); }
CPId roadId(int n) { return CPId(1, 1000u + static_cast<std::uint32_t>(n), 1, 0); }

// Renumbers the written graph's roads by the translation, stores the graph as
// the graph file of data file 3 in the folder, and loads it.
void storeAndLoad(manager::CPRoadGraphW& writer, manager::CPIdTranslation& translation, testsupport::TempFolder& folder,
                  data::CPRoadGraph& graph) {
    // The roads must have their data file ids before the body is serialized, because the tests ask
    // the loaded graph for roads by the translated ids and not by those made with roadId. A failed
    // ASSERT here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // as well.
    ASSERT_EQ(writer.renumRel(translation), base::S_OK);
    base::CPMemFile body;
    ASSERT_EQ(writer.serialize(body), base::S_OK);
    std::uint32_t length = 0;
    ASSERT_EQ(body.getLength(length), base::S_OK);
    // The table of attached data files is shared by the tests, so it is emptied before number 3 is
    // given to this folder's file. The graph file takes the same stem as the data file, w.kvg
    // beside w.kvd1, since a graph is registered only under the name of its data file.
    graphtest::dataFiles().clear();
    graphtest::attachDataFile(3, graphtest::programPath(folder / "w.kvd1"));
    // The pair of pointers builds a byte vector of exactly the length that getLength reported,
    // which is why that length is read first.
    graphtest::writeFile(folder / "w.kvg", graphtest::graphFile({body.getData(), body.getData() + length}, 3));
    ASSERT_EQ(graph.load(graphtest::programPath(folder.path()).c_str(), nullptr), 0);
}

TEST(RoadGraphRoundTrip, TheWritersBodyReadsBackNodeByNodeAndLinkByLink) {
    // A(0,0) - B(100,0) - C(200,50), and B - D(100,-80) one way from B.
    const std::map<char, base::SPIntPoint> at{{'A', {0, 0}}, {'B', {100, 0}}, {'C', {200, 50}}, {'D', {100, -80}}};
    const std::vector<std::string> roads{"AB", "BC", "BD"};
    manager::CPRoadGraphW writer(3);
    for (std::size_t i = 0; i < roads.size(); ++i) {
        // The three bytes come back through the graph's questions further down: the first as the
        // length, the last as the class. For BD, where i is 2, they are 60, the closed flag and 6,
        // so a mix-up between links or between fields would show.
        const std::uint8_t attrs[3] = {static_cast<std::uint8_t>(20 * (i + 1)),
                                       static_cast<std::uint8_t>(i == 2 ? manager::kClosedBackward : 0),
                                       static_cast<std::uint8_t>(4 + i)};
        writer.addLink(roadId(static_cast<int>(i)), nodeId(roads[i][0]), nodeId(roads[i][1]), attrs,
                       manager::kLinkRoutable);
    }
    for (const auto& [name, position] : at) {
        // A node is handed the ids of the roads whose two-letter name contains its own letter. B
        // gets all three roads, while A, C and D get one each, and this is what the link count of
        // 3 at B rests on.
        std::vector<CPId> ids;
        for (std::size_t i = 0; i < roads.size(); ++i)
            if (roads[i].find(name) != std::string::npos) ids.push_back(roadId(static_cast<int>(i)));
        writer.addNode(nodeId(name), position, ids, 0);
    }
    ASSERT_EQ(writer.processGraph(), base::S_OK);
    ASSERT_EQ(writer.optimize(0, 0), base::S_OK);
    manager::CPIdTranslation translation;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        // For i = 0 the new id is 0x20103 and for i = 2 it is 0x20303. The low byte is the 3 under
        // which the graph file is stored, and the loop after loading composes the same ids again
        // to look the roads up.
        base::ignoreResult(translation.add(manager::kFamilyRoadElement, roadId(static_cast<int>(i)),
                                           (1u << 17) | ((static_cast<std::uint32_t>(i) + 1) << 8) | 3u),
                           "setup: the checks that follow see what it did");
    }
    // The folder is declared before the graph, so at the end of the test the graph is destroyed
    // first, while the folder object still exists.
    testsupport::TempFolder folder;
    data::CPRoadGraph graph;
    ASSERT_NO_FATAL_FAILURE(storeAndLoad(writer, translation, folder, graph));

    for (std::size_t i = 0; i < roads.size(); ++i) {
        const data::IDObject_t road = (1u << 17) | ((static_cast<std::uint32_t>(i) + 1) << 8) | 3u;
        const data::IDLinkGlobal_t link = graph.getFirstLink(road);
        // A null link would make the questions below meaningless, so this one ends the test
        // instead of merely being counted as a failure.
        ASSERT_NE(link, data::kNullLink) << roads[i];
        EXPECT_EQ(graph.getRoad(link), road);
        EXPECT_EQ(graph.countObjectLinks(road), 0) << "no ghost links without manoeuvres";
        EXPECT_EQ(graph.getLinkClass(link), static_cast<int>(4 + i));
        EXPECT_EQ(graph.getLinkLength(link), static_cast<int>(20 * (i + 1)));
        // The link's direction has to survive as well: the start node must lie where the first
        // letter of the road's name lies, and the end node where the second does.
        for (const auto& [end, name] :
             {std::pair{graph.getStartNode(link), roads[i][0]}, std::pair{graph.getEndNode(link), roads[i][1]}}) {
            std::int32_t x = 0, y = 0;
            ASSERT_EQ(graph.getNodePosition(end, &x, &y), 0);
            EXPECT_EQ(x, at.at(name).x) << roads[i] << " " << name;
            EXPECT_EQ(y, at.at(name).y) << roads[i] << " " << name;
        }
        // The end's position is given first and the start's second, against the direction in which
        // the link was added. The same link must still be found, so the order of the two places
        // does not matter.
        EXPECT_EQ(graph.findRoadLink(road, at.at(roads[i][1]).x, at.at(roads[i][1]).y, at.at(roads[i][0]).x,
                                     at.at(roads[i][0]).y),
                  link);
    }
    // B joins all three roads; the one-way link to D is left only from B.
    const data::IDLinkGlobal_t toD = graph.getFirstLink((1u << 17) | (3u << 8) | 3u);
    // Road 3 is BD and was added from B to D, so its start node is B. The graph's own node numbers
    // are not assumed anywhere; B is reached through the link.
    const data::IDNodeGlobal_t b = graph.getStartNode(toD);
    EXPECT_EQ(graph.getLinkCount(b), 3);
    // Arriving at D and asking to go back over the link gives no node, because the link was
    // written with kClosedBackward.
    EXPECT_EQ(graph.getNextNode(toD, graph.getEndNode(toD)), data::kNullNode);
    // A bound is one past the highest number in use and numbering starts at 1, so four nodes give
    // 5 and three links give 4.
    EXPECT_EQ(graph.getNodeBound(3), data::makeGraphId(3, 5));
    EXPECT_EQ(graph.getLinkBound(3), data::makeGraphId(3, 4)) << "three links: numbers 1 to 3";
    graphtest::dataFiles().clear();
}

TEST(RoadGraphRoundTrip, AWalkOverALongRoadFindsEveryLinkBetweenTwoPlacesRecordedOrNotAndTheNextWalkStartsAfresh) {
    // One road of 100 links from (0,0) eastward, 10 units apart, a second link
    // beside the 90th, and a short road of one link.
    constexpr int kLinks = 100;
    // Nodes take the numbers 5000 to 5101 and links 7000 to 7101, so no link id can equal a node
    // id.
    const auto node = [](int i) { return CPId(1, 5000u + static_cast<std::uint32_t>(i), 1, 0); };
    const auto linkId = [](int k) { return CPId(1, 7000u + static_cast<std::uint32_t>(k), 1, 0); };
    manager::CPRoadGraphW writer(3);
    const std::uint8_t attrs[3] = {10, 0, 4};
    // Links 0 to 99 make the long road, link 100 lies beside link 89, link 101 is the short road.
    std::map<int, std::vector<CPId>> atNode;
    // The link is noted at both of its ends, because addNode wants the full list of links that
    // meet at a node. All calls of add must therefore come before the loop that adds the nodes.
    // Node 90, for example, ends up with links 89, 90 and 100.
    const auto add = [&](int k, int from, int to) {
        writer.addLink(linkId(k), node(from), node(to), attrs, manager::kLinkRoutable);
        atNode[from].push_back(linkId(k));
        atNode[to].push_back(linkId(k));
    };
    for (int i = 0; i < kLinks; ++i) add(i, i, i + 1);
    // The twin runs from node 90 to node 89, opposite to link 89. A search that compared only
    // start with start would find one of the two and miss the other.
    add(kLinks, 90, 89);
    add(kLinks + 1, 0, kLinks + 1);
    // Nodes 0 to 100 lie on the x axis at ten times their number. Node 101, the far end of the
    // short road, lies at (0,50), so both roads leave from (0,0).
    for (const auto& [i, ids] : atNode)
        writer.addNode(node(i), i <= kLinks ? base::SPIntPoint{10 * i, 0} : base::SPIntPoint{0, 50}, ids, 0);
    ASSERT_EQ(writer.processGraph(), base::S_OK);
    ASSERT_EQ(writer.optimize(0, 0), base::S_OK);
    manager::CPIdTranslation translation;
    // The argument is the result of a comparison, so links 0 to 100 get road 0, with the id
    // 0x20103, and link 101 gets road 1, with 0x20203. The hundred and one links share one road
    // id, which makes them a single road to the graph.
    const auto roadOf = [](int n) { return (1u << 17) | ((static_cast<std::uint32_t>(n) + 1) << 8) | 3u; };
    for (int k = 0; k <= kLinks + 1; ++k)
        base::ignoreResult(translation.add(manager::kFamilyRoadElement, linkId(k), roadOf(k > kLinks)),
                           "setup: the checks that follow see what it did");
    testsupport::TempFolder folder;
    data::CPRoadGraph graph;
    ASSERT_NO_FATAL_FAILURE(storeAndLoad(writer, translation, folder, graph));

    // The array has room for four links, so the maximum must not be larger than 4. A negative
    // answer is turned into an empty list, and each link that is found is checked to belong to the
    // road that was asked for.
    const auto between = [&](std::uint32_t road, int ax, int ay, int bx, int by, int maximum = 4) {
        data::IDLinkGlobal_t links[4] = {};
        const int n = graph.findRoadLinks({road, ax, ay, bx, by, links, maximum});
        std::vector<data::IDLinkGlobal_t> found(links, links + std::max(n, 0));
        for (const data::IDLinkGlobal_t link : found) EXPECT_EQ(graph.getRoad(link), road);
        return found;
    };
    const std::vector<data::IDLinkGlobal_t> far = between(roadOf(0), 990, 0, 1000, 0);
    ASSERT_EQ(far.size(), 1u) << "the last link, past the first 64 the walk meets";
    const std::vector<data::IDLinkGlobal_t> twins = between(roadOf(0), 900, 0, 890, 0);
    // The size is checked with ASSERT because the next line reads both elements.
    ASSERT_EQ(twins.size(), 2u) << "both links between the same two places";
    EXPECT_NE(twins[0], twins[1]);
    EXPECT_TRUE(between(roadOf(0), 0, 0, 20, 0).empty()) << "no one link joins places two links apart";
    EXPECT_EQ(between(roadOf(1), 0, 50, 0, 0).size(), 1u) << "a walk after a long one starts afresh";
    EXPECT_TRUE(between(roadOf(1), 990, 0, 1000, 0).empty()) << "the other road's links are not this road's";

    // Every link of the long road, one element after the other, as a directions build asks for them.
    std::vector<std::vector<data::IDLinkGlobal_t>> each;
    // These answers are taken while no walk scope is open and serve as the reference for the
    // recorded ones below. Entry 89 holds two links, the twin included, and the others hold one.
    for (int i = 0; i < kLinks; ++i) each.push_back(between(roadOf(0), 10 * i, 0, 10 * i + 10, 0));
    {
        // While walks are recorded the answers stay the same, in the same order, however the requests come: a
        // request that stops at its first link leaves nothing out for the next.
        const data::CPRoadWalkScope walks;
        // This first request under the scope allows one link although two match. If the record
        // kept only what the request had looked at, the next one, which allows four, would miss
        // the second twin.
        const std::vector<data::IDLinkGlobal_t> first = between(roadOf(0), 900, 0, 890, 0, 1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0], twins[0]);
        EXPECT_EQ(between(roadOf(0), 890, 0, 900, 0), twins) << "the two ends given the other way round";
        EXPECT_EQ(between(roadOf(0), 990, 0, 1000, 0), far);
        EXPECT_TRUE(between(roadOf(0), 0, 0, 20, 0).empty());
        // The elements are asked for from the far end back to the start and with their ends
        // swapped, so the answers can depend neither on the order of the requests nor on the
        // direction.
        for (int i = kLinks - 1; i >= 0; --i) EXPECT_EQ(between(roadOf(0), 10 * i + 10, 0, 10 * i, 0), each[i]) << i;
        {
            // The inner scope ends at the closing brace while the outer one stays open, and the
            // checks after it run under the outer scope again.
            const data::CPRoadWalkScope inner;
            EXPECT_EQ(between(roadOf(1), 0, 50, 0, 0).size(), 1u);
        }
        EXPECT_EQ(between(roadOf(1), 0, 0, 0, 50).size(), 1u) << "an inner scope's end keeps the outer's record";
        EXPECT_TRUE(between(roadOf(1), 990, 0, 1000, 0).empty());
        EXPECT_TRUE(between(roadOf(7), 0, 0, 10, 0).empty()) << "a road the graph does not have";
    }
    graphtest::dataFiles().clear();
}

TEST(RoadGraphRoundTrip, AWalkRecordedForOneGraphIsKeptForTheNextScopeButNeverAnswersForAnother) {
    // One road of three links along y = row, built twice on different rows; each graph
    // is made where the one before it was, so that only the data tell them apart.
    const auto build = [](int row, testsupport::TempFolder& folder, data::CPRoadGraph& graph) {
        const auto node = [](int i) { return CPId(1, 5000u + static_cast<std::uint32_t>(i), 1, 0); };
        const auto linkId = [](int k) { return CPId(1, 7000u + static_cast<std::uint32_t>(k), 1, 0); };
        manager::CPRoadGraphW writer(3);
        const std::uint8_t attrs[3] = {10, 0, 4};
        std::map<int, std::vector<CPId>> atNode;
        for (int k = 0; k < 3; ++k) {
            writer.addLink(linkId(k), node(k), node(k + 1), attrs, manager::kLinkRoutable);
            atNode[k].push_back(linkId(k));
            atNode[k + 1].push_back(linkId(k));
        }
        for (const auto& [i, ids] : atNode) writer.addNode(node(i), base::SPIntPoint{10 * i, row}, ids, 0);
        ASSERT_EQ(writer.processGraph(), base::S_OK);
        ASSERT_EQ(writer.optimize(0, 0), base::S_OK);
        manager::CPIdTranslation translation;
        for (int k = 0; k < 3; ++k)
            base::ignoreResult(translation.add(manager::kFamilyRoadElement, linkId(k), (1u << 17) | (1u << 8) | 3u),
                               "setup: the checks that follow see what it did");
        ASSERT_NO_FATAL_FAILURE(storeAndLoad(writer, translation, folder, graph));
    };
    const data::IDObject_t road = (1u << 17) | (1u << 8) | 3u;
    // The scope lives for one call, so two calls in a row run under two separate scopes. The
    // result is the number of links found, not the links themselves.
    const auto between = [&](data::CPRoadGraph& graph, int ax, int ay, int bx, int by) {
        const data::CPRoadWalkScope walks;
        data::IDLinkGlobal_t links[4] = {};
        return graph.findRoadLinks({road, ax, ay, bx, by, links, 4});
    };
    // The optional keeps its value inside itself, so the second emplace builds the new graph at
    // the address of the old one. A record recognised by the graph's address alone would answer
    // wrongly here.
    std::optional<data::CPRoadGraph> graph;
    {
        testsupport::TempFolder folder;
        graph.emplace();
        ASSERT_NO_FATAL_FAILURE(build(0, folder, *graph));
        EXPECT_EQ(between(*graph, 10, 0, 20, 0), 1);
        EXPECT_EQ(between(*graph, 20, 0, 10, 0), 1) << "a later scope answers as the first did";
        EXPECT_EQ(between(*graph, 10, 40, 20, 40), 0);
        // The graph is declared outside this block and would outlive the folder, so it is let go
        // by hand before the folder is. The same is done at the end of the test, where the folder
        // is the later declaration.
        graph.reset();
        graphtest::dataFiles().clear();
    }
    testsupport::TempFolder folder;
    graph.emplace();
    ASSERT_NO_FATAL_FAILURE(build(40, folder, *graph));
    EXPECT_EQ(between(*graph, 10, 40, 20, 40), 1) << "the road as the new graph has it";
    EXPECT_EQ(between(*graph, 10, 0, 20, 0), 0) << "nothing of the graph that was let go";
    graph.reset();
    graphtest::dataFiles().clear();
}

/// A point object of the write model that the graph takes for a road element.
class RoadStandIn : public manager::CPPOIW {
public:
    RoadStandIn(const CPId& id, std::uint16_t code) : CPPOIW(id, code) {}
    int getFamily() const override { return manager::kFamilyRoadElement; }
};

// The copy works for offsets that are not multiples of four, such as 433 below, where reading
// through a cast pointer would not be allowed. The value comes in the machine's byte order, and
// the caller must see that four bytes follow the offset.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(RoadGraphRoundTrip, AWrittenDataFileCarriesItsGraphLinkForLink) {
    // A(0,0) - B(300,0) - C(300,400) - A, the link C-A closed towards A.
    const std::map<char, base::SPIntPoint> at{{'A', {0, 0}}, {'B', {300, 0}}, {'C', {300, 400}}};
    const std::vector<std::string> roads{"AB", "BC", "CA"};
    constexpr int kVolume = 5;
    manager::CPKVDFFile model(1, kVolume);
    model.unitNumerator = 5;
    model.unitDenominator = 2;
    model.coordinateSystem.assign(25, 0);
    model.addLayer(4, 16)->featureCodes = {7311};
    for (std::size_t i = 0; i < roads.size(); ++i) {
        auto road = std::make_unique<RoadStandIn>(roadId(static_cast<int>(i)), 7311);
        road->position = manager::CPPointGeomW(at.at(roads[i][0]).x + 10, at.at(roads[i][0]).y + 10);
        road->texts[manager::kPOIName] = model.stringTable.addString(roads[i].c_str());
        road->references[manager::kPOISettlement] = CPId(2, 0, 0, 0);
        // addObject is given a named pointer of the base type, so ownership passes from the
        // derived pointer to that one first.
        std::unique_ptr<manager::CPObjectW> object = std::move(road);
        ASSERT_EQ(model.addObject(object), base::S_OK);
    }
    auto* parcel = dynamic_cast<manager::CPRoadGraphParcel*>(model.roadGraph.get());
    ASSERT_NE(parcel, nullptr) << "the model holds a graph for the file's volume";
    // This is a reference to the graph inside the model's own parcel. Links and nodes added
    // through it become part of the data file that the writer produces, with no separate serialize
    // step as in the tests above.
    manager::CPRoadGraphW& writer = parcel->graph;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        const std::uint8_t attrs[3] = {static_cast<std::uint8_t>(30 + i),
                                       static_cast<std::uint8_t>(i == 2 ? manager::kClosedBackward : 0),
                                       static_cast<std::uint8_t>(2 + i)};
        writer.addLink(roadId(static_cast<int>(i)), nodeId(roads[i][0]), nodeId(roads[i][1]), attrs,
                       manager::kLinkRoutable);
    }
    for (const auto& [name, position] : at) {
        std::vector<CPId> ids;
        for (std::size_t i = 0; i < roads.size(); ++i)
            if (roads[i].find(name) != std::string::npos) ids.push_back(roadId(static_cast<int>(i)));
        writer.addNode(nodeId(name), position, ids, 0);
    }
    ASSERT_EQ(writer.processGraph(), base::S_OK);
    ASSERT_EQ(writer.optimize(0, 0), base::S_OK);
    writer.setProcessingFailed(0);
    // No translation is filled by hand in this test. The ids that the roads get in the file are
    // read from the model's own translation after writing.
    ASSERT_EQ(model.prepare(), base::S_OK);
    base::CPMemFile out(4096);
    EXPECT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(manager::CPKVDFFileWriter().write(out, model), base::S_OK);
    std::uint32_t length = 0;
    EXPECT_EQ(out.getLength(length), base::S_OK);
    const std::vector<std::uint8_t> bytes(out.getData(), out.getData() + length);

    testsupport::TempFolder folder;
    graphtest::writeFile(folder / "roads.kvd1", bytes);
    data::setGraphDataFileLookup(nullptr);  // the graph asks the registered data files
    ASSERT_EQ(data::CPKVDFCache::registerDataFile(graphtest::programPath(folder / "roads.kvd1").c_str(), kVolume),
              base::S_OK);
    data::CPKVDFCache* cache = data::CPKVDFCache::fromFileIndex(kVolume);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->ensureMapped(), base::S_OK);
    // The cache finds the graph parcel's payload where the offset block points.
    const std::size_t graphParcel = 411 + 22 + read32(bytes, 411 + 22);
    // The two bytes make a 16-bit number with the low byte first: 6 and 1 would give 6 + 256 =
    // 262. The payload starts that far past graphParcel + 3, and its length is the 32-bit number
    // at graphParcel + 5.
    const std::size_t payload = graphParcel + 3 + (bytes[graphParcel + 3] | bytes[graphParcel + 4] << 8);
    const std::vector<std::uint8_t> body(
        bytes.begin() + static_cast<std::ptrdiff_t>(payload),
        bytes.begin() + static_cast<std::ptrdiff_t>(payload) + read32(bytes, graphParcel + 5));
    // memcmp must not be given a null pointer, hence the ASSERT before the comparison.
    ASSERT_NE(cache->getRoadGraphData(), nullptr);
    EXPECT_EQ(std::memcmp(cache->getRoadGraphData(), body.data(), body.size()), 0);

    // The graph file beside the data file holds that payload.
    graphtest::writeFile(folder / "roads.kvg", graphtest::graphFile(body, kVolume));
    data::CPRoadGraph graph;
    ASSERT_EQ(graph.load(graphtest::programPath(folder.path()).c_str(), nullptr), 0);
    EXPECT_EQ(graph.getLinkBound(kVolume), data::makeGraphId(kVolume, 4));
    EXPECT_EQ(graph.getNodeBound(kVolume), data::makeGraphId(kVolume, 4));
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    data::CPCollectionArray regions;  // makes the file's regions known to the cache
    ASSERT_EQ(cache->getObjectsInRect(everything, regions), base::S_OK);
    for (std::size_t i = 0; i < roads.size(); ++i) {
        std::uint32_t road = 0;
        // The id the writer chose is looked up, and the same number is then put both to the graph
        // and to the data file's cache. That ties the link in one to the object in the other.
        ASSERT_EQ(model.translation.find(manager::kFamilyRoadElement, roadId(static_cast<int>(i)), road), base::S_OK);
        const data::IDLinkGlobal_t link = graph.getFirstLink(road);
        ASSERT_NE(link, data::kNullLink) << roads[i];
        EXPECT_EQ(graph.getRoad(link), road);
        EXPECT_EQ(cache->getFeatureCodeOf(road), 7311) << "the link's road is an object of the data file";
        EXPECT_EQ(graph.getLinkClass(link), static_cast<int>(2 + i));
        EXPECT_EQ(graph.getLinkLength(link), static_cast<int>(30 + i));
        for (const auto& [end, name] :
             {std::pair{graph.getStartNode(link), roads[i][0]}, std::pair{graph.getEndNode(link), roads[i][1]}}) {
            std::int32_t x = 0, y = 0;
            ASSERT_EQ(graph.getNodePosition(end, &x, &y), 0);
            EXPECT_EQ(x, at.at(name).x) << roads[i] << " " << name;
            EXPECT_EQ(y, at.at(name).y) << roads[i] << " " << name;
        }
    }
    std::uint32_t ca = 0;
    base::ignoreResult(model.translation.find(manager::kFamilyRoadElement, roadId(2), ca),
                       "setup: the checks that follow see what it did");
    const data::IDLinkGlobal_t closed = graph.getFirstLink(ca);
    // CA was added from C to A and closed backward, so coming from A there is no next node, while
    // from C the link still leads to A.
    EXPECT_EQ(graph.getNextNode(closed, graph.getEndNode(closed)), data::kNullNode);
    EXPECT_EQ(graph.getNextNode(closed, graph.getStartNode(closed)), graph.getEndNode(closed));
    // The registered data files and the object cache are reached through static and free functions
    // and outlive the test, so they are closed here and volume 5 is not left behind for later
    // tests.
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
}

}  // namespace
