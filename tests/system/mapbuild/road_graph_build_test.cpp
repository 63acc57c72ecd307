// The road graph that the map builder writes for small sketches of roads: the
// levels that the route search keeps to far from the stops.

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
    data::getObjectCache(&objects);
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
    data::destroyObjectCache();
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
