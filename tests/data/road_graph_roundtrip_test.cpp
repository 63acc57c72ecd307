// Graph bodies made by the map data writers, read back by the road graph.

#include "data/road_graph.h"

#include "base/io/mem_file.h"
#include "graph_sketch.h"
#include "manager/writers/object_w.h"
#include "manager/writers/road_graph_w.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using base::CPId;

CPId nodeId(char name) { return CPId(1, static_cast<std::uint32_t>(name), 1, 0); }
CPId roadId(int n) { return CPId(1, 1000u + static_cast<std::uint32_t>(n), 1, 0); }

TEST(RoadGraphRoundTrip, TheWritersBodyReadsBackNodeByNodeAndLinkByLink) {
    // A(0,0) - B(100,0) - C(200,50), and B - D(100,-80) one way from B.
    const std::map<char, base::SPIntPoint> at{{'A', {0, 0}}, {'B', {100, 0}}, {'C', {200, 50}}, {'D', {100, -80}}};
    const std::vector<std::string> roads{"AB", "BC", "BD"};
    manager::CPRoadGraphW writer(3);
    for (std::size_t i = 0; i < roads.size(); ++i) {
        const std::uint8_t attrs[3] = {static_cast<std::uint8_t>(20 * (i + 1)),
                                       static_cast<std::uint8_t>(i == 2 ? manager::kClosedBackward : 0),
                                       static_cast<std::uint8_t>(4 + i)};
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
    manager::CPIdTranslation translation;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        translation.add(manager::kFamilyRoadElement, roadId(static_cast<int>(i)),
                        (1u << 17) | ((static_cast<std::uint32_t>(i) + 1) << 8) | 3u);
    }
    ASSERT_EQ(writer.renumRel(translation), base::S_OK);
    base::CPMemFile body;
    ASSERT_EQ(writer.serialize(body), base::S_OK);
    std::uint32_t length = 0;
    body.getLength(length);

    testsupport::TempFolder folder;
    graphtest::dataFiles().clear();
    graphtest::attachDataFile(3, graphtest::programPath(folder / "w.kvd1"));
    graphtest::writeFile(folder / "w.kvg", graphtest::graphFile({body.getData(), body.getData() + length}, 3));
    data::CPRoadGraph graph;
    ASSERT_EQ(graph.load(graphtest::programPath(folder.path()).c_str(), nullptr), 0);

    for (std::size_t i = 0; i < roads.size(); ++i) {
        const data::IDObject_t road = (1u << 17) | ((static_cast<std::uint32_t>(i) + 1) << 8) | 3u;
        const data::IDLinkGlobal_t link = graph.getFirstLink(road);
        ASSERT_NE(link, data::kNullLink) << roads[i];
        EXPECT_EQ(graph.getRoad(link), road);
        EXPECT_EQ(graph.countObjectLinks(road), 0) << "no ghost links without manoeuvres";
        EXPECT_EQ(graph.getLinkClass(link), static_cast<int>(4 + i));
        EXPECT_EQ(graph.getLinkLength(link), static_cast<int>(20 * (i + 1)));
        for (const auto& [end, name] :
             {std::pair{graph.getStartNode(link), roads[i][0]}, std::pair{graph.getEndNode(link), roads[i][1]}}) {
            std::int32_t x = 0, y = 0;
            ASSERT_EQ(graph.getNodePosition(end, &x, &y), 0);
            EXPECT_EQ(x, at.at(name).x) << roads[i] << " " << name;
            EXPECT_EQ(y, at.at(name).y) << roads[i] << " " << name;
        }
        EXPECT_EQ(graph.findRoadLink(road, at.at(roads[i][1]).x, at.at(roads[i][1]).y, at.at(roads[i][0]).x,
                                     at.at(roads[i][0]).y),
                  link);
    }
    // B joins all three roads; the one-way link to D is left only from B.
    const data::IDLinkGlobal_t toD = graph.getFirstLink((1u << 17) | (3u << 8) | 3u);
    const data::IDNodeGlobal_t b = graph.getStartNode(toD);
    EXPECT_EQ(graph.getLinkCount(b), 3);
    EXPECT_EQ(graph.getNextNode(toD, graph.getEndNode(toD)), data::kNullNode);
    EXPECT_EQ(graph.getNodeBound(3), data::makeGraphId(3, 5));
    graphtest::dataFiles().clear();
}

}  // namespace
