// Links walked per second over a whole road graph: a grid of 300 x 300
// junctions written as a graph file, mapped, and walked node by node through
// every entry of every node, each link giving its far end and its length.

#include "../../tests/data/graph_sketch.h"
#include "data/road_graph.h"
#include "support/figures.h"

#include <filesystem>

namespace {

// Junctions along one side: 90000 nodes, joined by 2 * 300 * 299 = 179400 links.
constexpr int kSide = 300;

graphtest::Sketch gridSketch() {
    graphtest::Sketch s;
    s.volume = 1;
    // Node numbers start at 1 and run along the rows: (0, 0) is 1 and (1, 0) is 301. The node
    // vector starts at 0, hence the - 1 wherever a number indexes it.
    const auto nodeOf = [](int row, int column) { return static_cast<std::uint32_t>(row * kSide + column + 1); };
    // The low nine bits run from 1 to 511 and are never 0; the part above them also starts at 1.
    // So 0 gives 513, 510 gives 1023 and 511 gives 1025.
    const auto roadOf = [](int i) { return static_cast<std::uint32_t>(((i / 511 + 1) << 9) | (i % 511 + 1)); };
    s.nodes.resize(kSide * kSide);
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            auto& node = s.nodes[nodeOf(row, column) - 1];
            node.x = column * 100;
            node.y = row * 100;
        }
    }
    const auto join = [&](std::uint32_t a, std::uint32_t b, std::uint32_t road) {
        s.link(road, a, b, 0, 0x03, static_cast<std::uint8_t>(a % 200));
        // Read after the link is added, so the first link has number 1. Both ends list it, and a
        // pass over the nodes therefore meets each link twice.
        const auto number = static_cast<std::uint32_t>(s.links.size());
        s.nodes[a - 1].entries.push_back(number);
        s.nodes[b - 1].entries.push_back(number);
    };
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column + 1 < kSide; ++column)
            join(nodeOf(row, column), nodeOf(row, column + 1), roadOf(row));
    }
    for (int column = 0; column < kSide; ++column) {
        for (int row = 0; row + 1 < kSide; ++row) {
            // The columns take the roads after those of the rows, 300 to 599, so no road is shared
            // between a row and a column.
            join(nodeOf(row, column), nodeOf(row + 1, column), roadOf(kSide + column));
        }
    }
    return s;
}

}  // namespace

WENDAR_FIGURE(data_graph) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "wendar_graph_bench";
    std::filesystem::create_directories(folder);
    graphtest::writeFile(folder / "grid.kvg", graphtest::graphFile(graphtest::singlePayload(gridSketch()), 1));
    graphtest::attachDataFile(1, graphtest::programPath(folder / "grid.kvd1"));
    {
        // The inner block ends the graph's life before the folder with its file is removed.
        data::CPRoadGraph graph;
        bench::require(graph.load(graphtest::programPath(folder).c_str(), nullptr), "loading the graph");
        // One past the last node number, so the loop below stops before it.
        const std::uint32_t bound = data::numberOf(graph.getNodeBound(1));
        std::uint64_t walked = 0;
        const double took = bench::seconds(
            [&] {
                std::uint64_t sum = 0;
                // Set back in each pass, so that at the end it holds the links of one pass, which
                // is what the time stands for.
                walked = 0;
                for (std::uint32_t n = 1; n < bound; ++n) {
                    const data::IDNodeGlobal_t node = data::makeGraphId(1, n);
                    const int entries = graph.getLinkCount(node);
                    for (int j = 0; j < entries; ++j) {
                        const data::IDLinkGlobal_t link = graph.getNodeLink(node, j, data::kAllLevels, nullptr);
                        // An entry may answer with no link; it is neither followed nor counted.
                        if (link == data::kNullLink) continue;
                        sum += graph.getNextNode(link, node) + static_cast<std::uint64_t>(graph.getLinkLength(link));
                        ++walked;
                    }
                }
                bench::keep(sum);
            },
            5);
        bench::report("data.graph_links_s", static_cast<double>(walked) / took);
    }
    std::filesystem::remove_all(folder);
}
