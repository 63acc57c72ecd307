// Writing a road graph: collecting a grid of two-way streets with a
// prohibited turn in every hundredth junction, processing, checking,
// numbering and storing it (the road ids that the data file model gives are
// ready beforehand). The figure is the time per link of the large graph over
// that of the small one.

#include "base/io/mem_file.h"
#include "manager/writers/object_w.h"
#include "manager/writers/road_graph_w.h"
#include "support/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using base::CPId;

CPId node(std::uint32_t n) { return CPId(1, n + 1, 1, 0); }
CPId road(std::uint32_t n) { return CPId(1, 50'000'000u + n, 1, 0); }

/// The grid's side in nodes; never zero, as the node numbers are divided by it.
std::uint32_t sideFor(std::uint32_t links) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::sqrt(links / 2.0)) + 1);
}

/// The final ids of the grid's roads, as the data file model gives them
/// before the graph is numbered: 500 roads to a region.
manager::CPIdTranslation roadIds(std::uint32_t links) {
    const std::uint32_t side = sideFor(links);
    manager::CPIdTranslation translation;
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < side * side; ++k)
        for (std::uint32_t r : {2 * k, 2 * k + 1}) {
            const bool exists = r % 2 == 0 ? k % side + 1 < side : k / side + 1 < side;
            if (!exists) continue;
            base::ignoreResult(translation.add(manager::kFamilyRoadElement, road(r),
                                               ((count / 500 + 1) << 17) | ((count % 500 + 1) << 8) | 1),
                               "setup: the checks that follow see what it did");
            ++count;
        }
    return translation;
}

/// Builds and writes a grid of about `links` links; returns the body size.
std::uint32_t writeGrid(std::uint32_t links, const manager::CPIdTranslation& translation) {
    const std::uint32_t side = sideFor(links);
    manager::CPRoadGraphW graph(1);
    const std::uint8_t attrs[3] = {20, 0, 3};
    // Road 2k runs east from node k, road 2k + 1 north.
    auto east = [&](std::uint32_t x, std::uint32_t y) { return 2 * (y * side + x); };
    auto north = [&](std::uint32_t x, std::uint32_t y) { return 2 * (y * side + x) + 1; };
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t k = y * side + x;
            if (x + 1 < side) graph.addLink(road(east(x, y)), node(k), node(k + 1), attrs, manager::kLinkRoutable);
            if (y + 1 < side) graph.addLink(road(north(x, y)), node(k), node(k + side), attrs, manager::kLinkRoutable);
        }
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            std::vector<CPId> ids;
            if (x + 1 < side) ids.push_back(road(east(x, y)));
            if (y + 1 < side) ids.push_back(road(north(x, y)));
            if (x > 0) ids.push_back(road(east(x - 1, y)));
            if (y > 0) ids.push_back(road(north(x, y - 1)));
            graph.addNode(node(y * side + x), {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, ids, 0);
            if ((y * side + x) % 100 == 50 && x > 0 && y + 1 < side) {
                auto* turn = graph.addManouver(static_cast<std::int32_t>(y * side + x), manager::kManouverProhibited);
                turn->features = {road(east(x - 1, y)), node(y * side + x), road(north(x, y))};
            }
        }
    base::ignoreResult(graph.processManouvers(nullptr), "setup: the checks that follow see what it did");
    base::ignoreResult(graph.processGraph(), "setup: the checks that follow see what it did");
    base::ignoreResult(graph.optimize(1, 0), "setup: the checks that follow see what it did");
    graph.setProcessingFailed(0);
    base::ignoreResult(graph.renumRel(translation), "setup: the checks that follow see what it did");
    base::CPMemFile file(1 << 20);
    bench::require(graph.serialize(file), "storing the graph");
    std::uint32_t length = 0;
    bench::require(file.getLength(length), "the stored length");
    return length;
}

}  // namespace

WENDAR_FIGURE(import_graph_growth, "import.graph_growth", "import.graph_us_per_link") {
    constexpr int kRounds = 5;
    constexpr int kSmallPerRound = 100;
    const manager::CPIdTranslation smallIds = roadIds(10'000);
    const manager::CPIdTranslation largeIds = roadIds(1'000'000);
    // A round writes one large graph and then a hundred small ones, which take about as long; each size keeps
    // its best round. Rounds of a few milliseconds against rounds of a third of a second let a moment of a quiet
    // machine decide the small time alone, and the ratio swung with it.
    const auto oneLarge = [&] { bench::keep(writeGrid(1'000'000, largeIds)); };
    const auto hundredSmall = [&] {
        for (int i = 0; i < kSmallPerRound; ++i) bench::keep(writeGrid(10'000, smallIds));
    };
    const auto [largeSeconds, smallSeconds] = bench::alternatingSeconds(oneLarge, hundredSmall, kRounds);
    const double large = largeSeconds / 1'000'000;
    const double small = smallSeconds / kSmallPerRound / 10'000;
    std::fprintf(stderr, "graph: %.3f us small, %.3f us large\n", small * 1e6, large * 1e6);
    bench::report("import.graph_growth", large / small);
    bench::report("import.graph_us_per_link", large * 1e6);
}
