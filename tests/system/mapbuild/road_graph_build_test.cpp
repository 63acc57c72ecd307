// The road graph that the map builder writes for small sketches of roads: the
// levels that the route search keeps to far from the stops, and where the
// graph takes its roads to leave the data.

#include "map_build_run.h"

#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mapbuildtest;

namespace {

constexpr int kVolume = 1;  // the map builder's data files are volume 1

struct Node {
    int id;
    double lat, lon;
};
struct Way {
    int id;
    std::vector<int> nodes;
    std::vector<std::pair<std::string, std::string>> tags;
};

/// The sketch as an OSM file, with a village at its first node (the builder writes nothing without a place).
std::string osm(std::vector<Node> nodes, std::vector<Way> ways, const std::string& relations = {}) {
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.id < b.id; });
    std::sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) { return a.id < b.id; });
    std::ostringstream out;
    out.precision(9);
    out << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
    for (const Node& n : nodes) out << " <node id='" << n.id << "' lat='" << n.lat << "' lon='" << n.lon << "'/>\n";
    out << " <node id='" << nodes.back().id + 1 << "' lat='" << nodes.front().lat << "' lon='" << nodes.front().lon
        << "'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n";
    for (const Way& w : ways) {
        out << " <way id='" << w.id << "'>";
        for (int n : w.nodes) out << "<nd ref='" << n << "'/>";
        for (const auto& [k, v] : w.tags) out << "<tag k='" << k << "' v='" << v << "'/>";
        out << "</way>\n";
    }
    out << relations << "</osm>\n";
    return out.str();
}

Way road(int id, std::vector<int> nodes, const std::string& highway) {
    return {id, std::move(nodes), {{"highway", highway}}};
}

/// What the built graph holds, read back as the programs start it.
struct Graph {
    std::string report;
    std::set<int> levels;  // of the links
    /// The lengths of the links that no border reaches, rounded to 100 m.
    std::set<int> disconnected;
};

/// Builds the sketch and reads its graph.
Graph build(const std::string& text) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "sketch.osm", std::ios::binary) << text;
    Graph out;
    const Outcome built = mapbuild(folder / "sketch.osm", folder / "maps");
    out.report = built.output;
    EXPECT_EQ(built.status, 0) << built.output;
    if (built.status != 0) return out;
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
    EXPECT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(folder / "maps" / "sketch.kvdf").c_str(),
                                                  kVolume),
              base::S_OK);
    {
        data::CPRoadGraph graph;
        graph.setLogFolder(platform::paths().fromHost(folder.path()));
        const std::u16string root = platform::paths().fromHost(folder / "maps");
        EXPECT_EQ(graph.load(root.c_str(), nullptr), base::S_OK);
        EXPECT_EQ(graph.loadExternalNodes(false, root.c_str()), base::S_OK);
        EXPECT_EQ(graph.loadDisconnectedRoads(false, root.c_str()), base::S_OK);
        for (data::IDLinkGlobal_t link = data::makeGraphId(kVolume, 1); link < graph.getLinkBound(kVolume); ++link) {
            out.levels.insert(graph.getLinkLevel(link));
            if (graph.isLinkDisconnected(link)) out.disconnected.insert((graph.getLinkLength(link) + 50) / 100 * 100);
        }
    }
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    data::clearRegionUsage();
    return out;
}

}  // namespace

// Far from both stops the route search offers only the graph's top level.
// A map without motorways gives it to its most important roads; every other
// class keeps the level it has on any map.
TEST(MapBuildRoadGraph, TheMostImportantRoadsOfTheMapTakeTheTopLevel) {
    const std::vector<Node> nodes = {
        {1, 47.10, 9.50}, {2, 47.10, 9.51}, {3, 47.10, 9.52}, {4, 47.10, 9.53}, {5, 47.10, 9.54}};
    struct Case {
        const char* what;
        std::vector<Way> ways;
        std::set<int> levels;
    };
    const Case cases[] = {
        {"primary, secondary and residential roads",
         {road(10, {1, 2}, "primary"), road(11, {2, 3}, "secondary"), road(12, {3, 4}, "residential")},
         {0, 3, 5}},
        {"trunk and residential roads",
         {road(10, {1, 2}, "trunk"), road(11, {2, 3}, "residential"), road(12, {3, 4}, "residential")},
         {0, 5}},
        {"with a motorway",
         {road(9, {4, 5}, "motorway"), road(10, {1, 2}, "primary"), road(12, {3, 4}, "residential")},
         {0, 2, 5}},
        // A footway is no road for cars: the residential street is the map's most important.
        {"a footway above residential streets",
         {road(10, {1, 2}, "footway"), road(12, {2, 3}, "residential"), road(13, {3, 4}, "service")},
         {0, 6}},
    };
    for (const Case& c : cases) {
        const Graph graph = build(osm(nodes, c.ways));
        EXPECT_EQ(graph.levels, c.levels) << c.what << "\n" << graph.report;
    }
}

// Two copies of one country (as a tiling lays them out), a road piece
// between them that joins neither and one that leaves the second copy but
// not from its roads. A road that leaves the first copy ends where the data
// ends; the second copy's cul-de-sac is a street of the country; the two
// pieces are islands of the data, which no stop should take.
//
//        first copy                      second copy
//   +------------------+            +------------------+
//   |  4 ---------- 3 -+----- 5     |  14 ---------- 13|
//   |  |            |  |   21 - 22  |  |     15       | |
//   |  |            |  |            |  |     |   31 --+--- 32
//   |  1 ---------- 2 -+------------+- 11 -- 12 ------+ |
//   +------------------+            +------------------+
TEST(MapBuildRoadGraph, RoadsLeaveTheDataWhereTheyLeaveTheCountrysOwnRoads) {
    const std::vector<Node> nodes = {// The two copies' boundaries.
                                     {101, 47.09, 9.49},
                                     {102, 47.09, 9.53},
                                     {103, 47.13, 9.53},
                                     {104, 47.13, 9.49},
                                     {111, 47.09, 9.59},
                                     {112, 47.09, 9.63},
                                     {113, 47.13, 9.63},
                                     {114, 47.13, 9.59},
                                     // The roads.
                                     {1, 47.095, 9.495},
                                     {2, 47.095, 9.525},
                                     {3, 47.125, 9.525},
                                     {4, 47.125, 9.495},
                                     {5, 47.125, 9.550},
                                     {11, 47.095, 9.595},
                                     {12, 47.095, 9.612},
                                     {13, 47.128, 9.625},
                                     {14, 47.128, 9.595},
                                     {15, 47.11, 9.612},
                                     {21, 47.112, 9.555},
                                     {22, 47.112, 9.570},
                                     {31, 47.105, 9.620},
                                     {32, 47.105, 9.640}};
    std::string boundaries;
    for (const int way : {201, 202})
        boundaries += " <relation id='" + std::to_string(way + 100) + "'><member type='way' ref='" +
                      std::to_string(way) +
                      "' role='outer'/><tag k='type' v='boundary'/><tag k='boundary' v='administrative'/>"
                      "<tag k='admin_level' v='2'/><tag k='ISO3166-1:alpha2' v='LI'/></relation>\n";
    const std::vector<Way> ways = {
        {201, {101, 102, 103, 104, 101}, {}}, {202, {111, 112, 113, 114, 111}, {}}, road(1, {1, 2}, "residential"),
        road(2, {2, 3}, "residential"),       road(3, {3, 4}, "residential"),       road(4, {4, 1}, "residential"),
        road(5, {3, 5}, "residential"),       road(6, {2, 11}, "residential"),      road(7, {11, 12}, "residential"),
        road(8, {12, 13}, "residential"),     road(9, {13, 14}, "residential"),     road(10, {14, 11}, "residential"),
        road(11, {12, 15}, "residential"),    road(12, {21, 22}, "residential"),    road(13, {31, 32}, "residential")};
    const Graph graph = build(osm(nodes, ways, boundaries));
    EXPECT_EQ(reported(graph.report, "data set of country 23"), 1) << graph.report;
    EXPECT_EQ(reported(graph.report, "road graph border node"), 1) << graph.report;
    // The islands' pieces, 0.015 and 0.02 degrees of longitude, are the only links of about 1,100 and 1,500 m.
    EXPECT_EQ(graph.disconnected, (std::set<int>{1100, 1500})) << graph.report;
}
