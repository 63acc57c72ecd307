// Routes as the programs calculate them: Balzers to Ruggell on the real map,
// calculation and itinerary; how few nodes the search settles against a plain
// Dijkstra search, on the real graph and on a grid of a million links; and
// one step of tracking a drive along the route; one progress update along a
// drive of about 50 km, and a save and load of that route as a route file.
// On the 8 x 8 country that scripts/bench builds, the quickest route from its
// south-west corner to its north-east one.

#include "attach/route_files.h"
#include "base/codec/byte_view.h"
#include "base/coords/coord_converter.h"
#include "features/record_decoders.h"
#include "opened_map.h"
#include "routing/grid_graph.h"
#include "routing/search/graph_knowledge.h"
#include "routing/search/path_calc.h"
#include "support/figures.h"
#include "support/grid_routes.h"

#include <osmium/io/any_input.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double milliseconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

base::SPDPoint fromDegrees(const calctest::CPOpenedMap& map, double lat, double lon) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    double northing = 0, easting = 0;
    if (converter) converter->geoToGrid(lat, lon, northing, easting);
    return base::SPDPoint(std::round(easting / map.metresPerUnit), std::round(northing / map.metresPerUnit));
}

/// Balzers to Ruggell, quickest, from two positions: the stops bound, the
/// legs searched and the itinerary built.
bool balzersToRuggell(const calctest::CPOpenedMap& map, routing::CPMemoryRouteCalculatorImplementation& calc) {
    base::ignoreResult(calc.reset(1, 1), "setup: the checks that follow see what it did");
    calc.setRouteType(routing::kRouteTypeQuickest);
    const base::SPDPoint from = fromDegrees(map, 47.0667, 9.5025), to = fromDegrees(map, 47.2386, 9.5262);
    return base::succeeded(calc.addStop(from, routing::kRouteTypeQuickest)) &&
           base::succeeded(calc.addStop(to, routing::kRouteTypeQuickest)) &&
           base::succeeded(calc.recalculateRoute(routing::kCalcFull)) && calc.isRouteValid();
}

void reportRealRoute(const calctest::CPOpenedMap& map, routing::CPMemoryRouteCalculatorImplementation& calc) {
    std::vector<double> runs;
    for (int i = 0; i < 21; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!balzersToRuggell(map, calc)) {
            std::fprintf(stderr, "route: Balzers to Ruggell found no route\n");
            return;
        }
        // The first run maps the files and fills the caches.
        if (i > 0) runs.push_back(milliseconds(start));
    }
    bench::report("route.real_ms", percentile(runs, 0.5));
}

/// A drive along the route, a fix every 15 m at 50 km/h: the time of each tracking step.
void reportTracking(routing::CPMemoryRouteCalculatorImplementation& calc, double metresPerUnit) {
    const geometry::CPPolylineGeometry* line = calc.getRouteLine();
    if (!line || line->getPointCount() < 2) return;
    calc.getRunState().tracking = 1;
    const base::CPPOINT* p = line->getPoints();
    const double step = 15.0 / metresPerUnit;
    std::vector<double> steps;
    double next = 0.0, walked = 0.0;
    for (std::uint32_t i = 1; i < line->getPointCount(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, len = std::hypot(dx, dy);
        float heading = static_cast<float>(std::atan2(dx, dy) * 180.0 / 3.141592653589793);
        if (heading < 0) heading += 360.0f;
        for (; next <= walked + len; next += step) {
            const double t = len > 0 ? (next - walked) / len : 0.0;
            base::SPDPoint at(p[i - 1].x + t * dx, p[i - 1].y + t * dy);
            float h = heading;
            const auto start = std::chrono::steady_clock::now();
            calc.trackPosition(&at, 50.0f, &h, routing::kTrackSilent);
            steps.push_back(milliseconds(start));
        }
        walked += len;
    }
    bench::report("route.track_p99_ms", percentile(steps, 0.99));
}

/// Ruggell in the north, up to Malbun in the mountains, down to Balzers in the south and back to Vaduz: 51 km.
bool acrossTheCountry(const calctest::CPOpenedMap& map, routing::CPMemoryRouteCalculatorImplementation& calc) {
    base::ignoreResult(calc.reset(1, 1), "setup: the checks that follow see what it did");
    const std::pair<double, double> stops[] = {
        {47.2386, 9.5262}, {47.1017, 9.6094}, {47.0667, 9.5025}, {47.1410, 9.5209}};
    for (const auto& [lat, lon] : stops)
        if (base::failed(calc.addStop(fromDegrees(map, lat, lon), routing::kRouteTypeQuickest))) return false;
    return base::succeeded(calc.recalculateRoute(routing::kCalcFull)) && calc.getRouteLine();
}

/// The median time of one progress update, a fix every 20 m along the route line at 60 km/h.
void reportProgress(routing::CPMemoryRouteCalculatorImplementation& calc, double metresPerUnit) {
    const geometry::CPPolylineGeometry& line = *calc.getRouteLine();
    const base::CPPOINT* p = line.getPoints();
    routing::SPCalcRunState& run = calc.getRunState();
    run.tracking = 1;
    run.positionKnown = true;
    run.speed = 60.0;
    std::vector<double> times;
    const double step = 20.0 / metresPerUnit;
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, length = std::hypot(dx, dy);
        run.heading = std::fmod(std::atan2(dx, dy) * 180.0 / 3.141592653589793 + 360.0, 360.0);
        for (double at = 0; at < length; at += step) {
            run.lastPosition = base::SPDPoint(p[i - 1].x + dx * at / length, p[i - 1].y + dy * at / length);
            const auto start = std::chrono::steady_clock::now();
            bench::keep(calc.updateRouteProgress());
            times.push_back(milliseconds(start) * 1000.0);
        }
    }
    bench::report("route.progress_us", percentile(times, 0.5));
}

/// The best time of saving the route to a file beside its target and loading it back.
void reportFileRoundTrip(const fs::path& folder) {
    const std::u16string file = platform::paths().fromHost(folder / "trip.route");
    const double best = bench::seconds(
        [&] {
            bench::keep(kernel::saveRoute(file.c_str()));
            bench::keep(kernel::loadRoute(file.c_str()));
        },
        10);
    bench::report("route.file_roundtrip_ms", best * 1000.0);
}

/// Whether a car's stop could lie at the node: one of its links is open to
/// motor vehicles, as the stop binding of a car route asks of a road (no
/// foot or bicycle path, not cut off from the graph, not closed both ways).
/// Routes run between such stops; a node of a footpath is never one.
bool carStopNode(data::CPRoadGraph& graph, data::IDNodeGlobal_t node) {
    const int count = graph.getLinkCount(node);
    for (int i = 0; i < count; ++i) {
        data::IDNodeGlobal_t across = data::kNullNode;
        const data::IDLinkGlobal_t link = graph.getNodeLink(node, i, data::kAllLevels, &across);
        std::uint8_t bytes[3];
        if (link == data::kNullLink || graph.isLinkDisconnected(link) || !graph.getLinkLengthBytes(link, bytes))
            continue;
        const features::SPLinkAttributes attributes(base::ByteView(std::span<const std::uint8_t>(bytes, 3)));
        if (attributes.isOpenForVehicles() && !attributes.hasFlagBits3And4()) return true;
    }
    return false;
}

/// Settled nodes of the search at full precision over those of a plain
/// Dijkstra search, summed over random pairs of nodes that a road joins and
/// at which a car's stops could lie. The estimate is the straight distance
/// at the fastest class speed of the route options (110 km/h), far below the
/// time still to go on this map: its roads are mostly slow town and mountain
/// roads, the fastest of them 75 km/h. And
/// some of these pairs are still joined only through ways closed to cars, at
/// the closed road's thousandfold cost, where no estimate of distance over
/// speed keeps the search from settling nearly every node that the plain
/// search settles.
void reportSettledRatio(data::CPRoadGraph& graph) {
    bench::CPBareKnowledge knowledge;
    knowledge.getRoadGraphMgr().setRoadGraph(&graph);
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(routing::kRouteTypeQuickest);
    const std::uint32_t nodes = data::numberOf(graph.getNodeBound(calctest::kVolume));
    if (nodes < 3) return;
    std::mt19937 random(2024u);
    std::uniform_int_distribution<std::uint32_t> pick(1, nodes - 1);
    routing::CPPathCalc search;
    double astar = 0, dijkstra = 0;
    for (int pairs = 0, tries = 0; pairs < 200 && tries < 20000; ++tries) {
        const data::IDNodeGlobal_t from = data::makeGraphId(calctest::kVolume, pick(random));
        const data::IDNodeGlobal_t to = data::makeGraphId(calctest::kVolume, pick(random));
        if (from == to || !carStopNode(graph, from) || !carStopNode(graph, to)) continue;
        std::size_t settled = 0;
        if (!std::isfinite(routetest::plainDijkstra(graph, from, to, &settled))) continue;
        if (base::failed(
                search.prepare(from, to, &knowledge, routing::kRouteTypeQuickest, 0, nullptr, nullptr, nullptr, 0)))
            continue;
        astar += static_cast<double>(search.getExpandedCount());
        dijkstra += static_cast<double>(settled);
        ++pairs;
    }
    if (dijkstra > 0) bench::report("route.exact_vs_dijkstra", astar / dijkstra);
}

}  // namespace

WENDAR_FIGURE(route_real, "route.real_ms", "route.track_p99_ms", "route.progress_us", "route.file_roundtrip_ms",
              "route.exact_vs_dijkstra") {
    const std::string data = bench::realDataFolder();
    const fs::path pbf = fs::path(data) / "liechtenstein.osm.pbf";
    if (data.empty() || !fs::exists(pbf)) {
        std::fprintf(stderr, "route: skipped, WENDAR_TEST_DATA lacks liechtenstein.osm.pbf\n");
        return;
    }
    bench::SPTempFolder folder("wendar-bench-route-");
    const std::string command = std::string(MAPBUILD_PROGRAM) + " '" + pbf.string() + "' '" +
                                (folder.path / "maps").string() + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "route: the map builder failed\n");
        return;
    }
    calctest::CPOpenedMap map;
    if (const std::string failure = map.open(folder.path, "liechtenstein"); !failure.empty()) {
        std::fprintf(stderr, "route: %s\n", failure.c_str());
        return;
    }
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc)) || !calc) return;
    calc->getRoadGraphMgr().setRoadGraph(map.graph);
    calc->setFailureReportSuppressed(1);
    if (bench::wanted("route.real_ms")) reportRealRoute(map, *calc);
    // The drive follows the route from Balzers to Ruggell, calculated here when its time was not asked for.
    if (bench::wanted("route.track_p99_ms") && (bench::wanted("route.real_ms") || balzersToRuggell(map, *calc)))
        reportTracking(*calc, map.metresPerUnit);
    if (bench::wanted("route.progress_us") || bench::wanted("route.file_roundtrip_ms")) {
        if (acrossTheCountry(map, *calc)) {
            if (bench::wanted("route.progress_us")) reportProgress(*calc, map.metresPerUnit);
            if (bench::wanted("route.file_roundtrip_ms")) reportFileRoundTrip(folder.path);
        } else {
            std::fprintf(stderr, "route: no route across the country\n");
        }
    }
    calc = nullptr;
    if (bench::wanted("route.exact_vs_dijkstra")) reportSettledRatio(*map.graph);
}

namespace {

// The quickest route from corner to corner of a tiling that scripts/bench
// builds: the tiles are copies of one country laid side by side, Balzers of
// the south-west tile to Ruggell of the north-east one. A map of several sets
// is opened as such.
void reportCornerToCorner(int grid, const char* figure) {
    const fs::path country = fs::path(WENDAR_BUILD_ROOT) / "country";
    const std::string size = std::to_string(grid) + "x" + std::to_string(grid);
    const fs::path tiling = country / ("liechtenstein-" + size + ".osm.pbf"), built = country / size;
    if (bench::realDataFolder().empty() || !fs::exists(tiling) || !fs::exists(built / "maps")) {
        std::fprintf(stderr, "%s: skipped, scripts/bench builds the country from WENDAR_TEST_DATA\n", figure);
        return;
    }
    osmium::io::Reader header(tiling.string(), osmium::osm_entity_bits::nothing);
    const osmium::Box whole = header.header().box();
    header.close();
    const double width = (whole.top_right().lon() - whole.bottom_left().lon()) / grid;
    const double height = (whole.top_right().lat() - whole.bottom_left().lat()) / grid;
    calctest::CPOpenedMap map;
    const std::string failure =
        fs::exists(built / "maps" / "D1") ? map.openSets(built) : map.open(built, "liechtenstein-" + size);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", figure, failure.c_str());
        return;
    }
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc)) || !calc) return;
    calc->getRoadGraphMgr().setRoadGraph(map.graph);
    calc->setFailureReportSuppressed(1);
    const base::SPDPoint from = fromDegrees(map, 47.0667, 9.5025);
    const base::SPDPoint to = fromDegrees(map, 47.2386 + (grid - 1) * height, 9.5262 + (grid - 1) * width);
    std::vector<double> runs;
    for (int i = 0; i < 11; ++i) {
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        calc->setRouteType(routing::kRouteTypeQuickest);
        const auto start = std::chrono::steady_clock::now();
        const bool found = base::succeeded(calc->addStop(from, routing::kRouteTypeQuickest)) &&
                           base::succeeded(calc->addStop(to, routing::kRouteTypeQuickest)) &&
                           base::succeeded(calc->recalculateRoute(routing::kCalcFull)) && calc->isRouteValid();
        if (!found) {
            std::fprintf(stderr, "%s: no route from corner to corner\n", figure);
            return;
        }
        // The first run maps the files and fills the caches.
        if (i > 0) runs.push_back(milliseconds(start));
    }
    bench::report(figure, percentile(runs, 0.5));
}

}  // namespace

WENDAR_FIGURE(route_country) { reportCornerToCorner(8, "route.country_ms"); }

WENDAR_FIGURE(route_country16) { reportCornerToCorner(16, "route.country16_ms"); }

WENDAR_FIGURE(route_long) {
    // 708 x 708 junctions 100 m apart, 1,001,112 links, a fast road every eighth row and column.
    bench::CPGridRoutes routes(routetest::GridModel::make(708, 708, 100, 2024u, false, 8), "route");
    if (!routes.ok()) return;
    routetest::GridGraph& grid = routes.grid();
    bench::CPBareKnowledge& knowledge = routes.knowledge();
    routing::CPPathCalc search;
    // Far pairs: from the western tenth of the grid to the eastern tenth.
    std::mt19937 random(7u);
    std::uniform_int_distribution<int> west(0, 70), east(637, 707), row(0, 707);
    double astar = 0, dijkstra = 0;
    for (int i = 0; i < 50; ++i) {
        const data::IDNodeGlobal_t from = routes.node(west(random), row(random));
        const data::IDNodeGlobal_t to = routes.node(east(random), row(random));
        if (i == 0)  // maps the graph file and sizes the tables
            base::ignoreResult(
                search.prepare(from, to, &knowledge, routing::kRouteTypeQuickest, 0, nullptr, nullptr, nullptr, 0),
                "setup: the checks that follow see what it did");
        auto start = std::chrono::steady_clock::now();
        bench::keep(search.prepare(from, to, &knowledge, routing::kRouteTypeQuickest, 0, nullptr, nullptr, nullptr, 0));
        astar += milliseconds(start);
        start = std::chrono::steady_clock::now();
        bench::keep(routetest::plainDijkstra(grid.graph, from, to));
        dijkstra += milliseconds(start);
    }
    bench::report("route.long_vs_dijkstra", astar / dijkstra);
}
