// The route search on a grid of 100,000 links, corner to corner: its time,
// and its time over that of a plain Dijkstra search of the same query.

#include "data/object_cache.h"
#include "routing/grid_graph.h"
#include "routing/search/graph_knowledge.h"
#include "routing/search/path_calc.h"
#include "support/figures.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace {

class Knowledge : public routing::IGraphKnowledge {
public:
    directions::CPSchedule* getSchedule() override { return nullptr; }
    void optionsChanged() override {}
};

/// A temporary folder for the graph file.
struct Folder {
    Folder() {
        path = std::filesystem::temp_directory_path() / ("routing-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

}  // namespace

WENDAR_FIGURE(routing_astar, "routing.astar_ms", "routing.vs_dijkstra") {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    cache->setStoredMetresPerUnit(1.0);
    Folder folder;
    // 224 x 224 junctions 100 m apart, 99,904 links: local roads with a fast road every eighth row and column.
    const routetest::GridModel model = routetest::GridModel::make(224, 224, 100, 2024u, false, 8);
    routetest::GridGraph grid(model, folder.path);
    if (!grid.ok()) {
        std::fprintf(stderr, "routing: the grid graph could not be built\n");
        return;
    }
    Knowledge knowledge;
    knowledge.getRoadGraphMgr().setRoadGraph(&grid.graph);
    knowledge.computeSearchSpeeds(routing::kRouteTypeQuickest);
    const data::IDNodeGlobal_t from = grid.node(model.nodeAt(0, 0));
    const data::IDNodeGlobal_t to = grid.node(model.nodeAt(223, 223));
    routing::CPPathCalc search;
    // A first run maps the graph file and sizes the tables.
    base::ignoreResult(
        search.prepare(from, to, &knowledge, routing::kRouteTypeQuickest, 0, nullptr, nullptr, nullptr, 0),
        "setup: the checks that follow see what it did");
    const double astar = bench::seconds([&] {
        bench::keep(search.prepare(from, to, &knowledge, routing::kRouteTypeQuickest, 0, nullptr, nullptr, nullptr, 0));
    });
    bench::report("routing.astar_ms", astar * 1000.0);
    if (!bench::wanted("routing.vs_dijkstra")) return;
    const double dijkstra = bench::seconds([&] { bench::keep(routetest::plainDijkstra(grid.graph, from, to)); });
    bench::report("routing.vs_dijkstra", astar / dijkstra);
}
