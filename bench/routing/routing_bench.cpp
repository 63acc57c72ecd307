// The route search on a grid of 100,000 links, corner to corner: its time,
// and its time over that of a plain Dijkstra search of the same query.

#include "routing/search/path_calc.h"
#include "support/figures.h"
#include "support/grid_routes.h"

#include <cstdio>
#include <filesystem>
#include <random>

WENDAR_FIGURE(routing_astar, "routing.astar_ms", "routing.vs_dijkstra") {
    // 224 x 224 junctions 100 m apart, 99,904 links: local roads with a fast road every eighth row and column.
    bench::CPGridRoutes routes(routetest::GridModel::make(224, 224, 100, 2024u, false, 8), "routing");
    if (!routes.ok()) return;
    routetest::GridGraph& grid = routes.grid();
    bench::CPBareKnowledge& knowledge = routes.knowledge();
    const data::IDNodeGlobal_t from = routes.node(0, 0);
    const data::IDNodeGlobal_t to = routes.node(223, 223);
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
