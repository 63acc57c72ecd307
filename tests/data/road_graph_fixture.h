#pragma once

// The graph that most road graph tests read, and a data set folder that holds
// graph files and the data files they belong to.

#include "data/road_graph.h"
#include "graph_sketch.h"
#include "support/test_data.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace roadgraphtest {

using data::CPRoadGraph;
using data::CPSplittedRoadGraph;
using data::IDLinkGlobal_t;
using data::IDNodeGlobal_t;
using data::kNullLink;
using data::kNullNode;
using data::makeGraphId;
using graphtest::Sketch;

inline constexpr std::uint8_t kClosedBackward = 0x10;
inline constexpr std::uint32_t kRoadAC = 0x201;  // region 1, slot 1
inline constexpr std::uint32_t kRoadBD = 0x202;
inline constexpr std::uint32_t kRoadCE = 0x203;

// The sketch that most tests walk (volume 3):
//
//   A(0,0) -1- B(100,0) -2- C(200,0) -5- F(300,0) ~ border node 17
//              |            |
//              3            4
//              D(100,100)   E(100,0)   (E lies where B lies)
//
// Road AC is links 1, 2 and 5; road BD is link 3 (closed from D to B);
// road CE is link 4.
inline Sketch townSketch(int volume = 3) {
    Sketch s;
    s.volume = volume;
    s.node(0, 0, {1});                          // 1 A
    s.node(100, 0, {1, 2, 3});                  // 2 B
    s.node(200, 0, {2, 4, 5});                  // 3 C
    s.node(100, 100, {3});                      // 4 D
    s.node(100, 0, {4});                        // 5 E
    s.node(300, 0, {0xFFFFFF - 17, 5});         // 6 F
    s.link(kRoadAC, 1, 2, 0, 0x15, 200);        // 1: class 5, access 1
    s.link(kRoadAC, 2, 3, 0x02, 0x83, 10);      // 2: scale class 2, class 3, toll
    s.link(kRoadBD, 2, 4, kClosedBackward, 0);  // 3
    s.link(kRoadCE, 3, 5, 0, 0);                // 4
    s.link(kRoadAC, 3, 6, 0x60, 0);             // 5: level 3
    s.externals = {{17, 6}};
    return s;
}

/// A data set folder with graph files and the data files they belong to.
class GraphFolder {
public:
    GraphFolder() { graphtest::dataFiles().clear(); }
    ~GraphFolder() {
        graphtest::dataFiles().clear();
        base::CPMemoryMappedFile::setMappingLimit(0);
    }

    std::u16string folder() const { return graphtest::programPath(m_temp.path()); }
    std::filesystem::path host(const std::string& name) const { return m_temp / name; }

    /// The data file "<name>.kvd1" at the volume and its graph file.
    void addVolume(int volume, const std::string& name, const std::vector<std::uint8_t>& graphFile,
                   std::uint8_t identifierSeed = 7, const std::string& graphName = "") {
        graphtest::attachDataFile(volume, folder() + u"\\" + platform::fromUtf8(name) + u".kvd1", identifierSeed);
        graphtest::writeFile(host(graphName.empty() ? name + ".kvg" : graphName), graphFile);
    }

    /// The graph of the folder, its logs kept in the folder too unless `ownLogFolder` is false.
    std::unique_ptr<CPRoadGraph> loaded(bool split = false, bool ownLogFolder = true) {
        std::unique_ptr<CPRoadGraph> graph(split ? new CPSplittedRoadGraph() : new CPRoadGraph());
        if (ownLogFolder) graph->setLogFolder(folder());
        m_lastLoad = graph->load(folder().c_str(), nullptr);
        return graph;
    }
    base::HRESULT lastLoad() const { return m_lastLoad; }

private:
    testsupport::TempFolder m_temp;
    base::HRESULT m_lastLoad = 0;
};

inline IDNodeGlobal_t node(int n, int volume = 3) { return makeGraphId(volume, static_cast<std::uint32_t>(n)); }
inline IDLinkGlobal_t link(int n, int volume = 3) { return makeGraphId(volume, static_cast<std::uint32_t>(n)); }

/// What collecting the links of a node must answer, put together from the
/// graph's questions about one list entry at a time.
struct Neighbours {
    std::vector<IDLinkGlobal_t> links;
    std::vector<IDNodeGlobal_t> nodes;
    std::vector<std::int32_t> xs, ys;
    std::vector<std::uint32_t> bytes;
    IDNodeGlobal_t twin = kNullNode;
    bool cameBack = false;
    bool operator==(const Neighbours&) const = default;
};

inline Neighbours entryByEntry(CPRoadGraph& graph, IDLinkGlobal_t arrival, IDNodeGlobal_t at, int level) {
    Neighbours n;
    std::int32_t px = 0, py = 0;
    const IDNodeGlobal_t previous = arrival != kNullLink ? graph.getOtherNode(arrival, at) : kNullNode;
    const bool hasPrevious = previous != kNullNode && graph.getNodePosition(previous, &px, &py) == 0;
    const auto take = [&](IDNodeGlobal_t from, int first, IDNodeGlobal_t* twin) {
        for (int j = first; j < graph.getLeadingLinkCount(from); ++j) {
            IDNodeGlobal_t other = kNullNode;
            const IDLinkGlobal_t l = graph.getNodeLinkTo(from, j, level, twin, &other);
            std::int32_t x = 0, y = 0;
            if (l == kNullLink || other == kNullNode || graph.getNodePosition(other, &x, &y) != 0) continue;
            if (hasPrevious && x == px && y == py) {
                n.cameBack = n.cameBack || l != arrival;
                continue;
            }
            std::uint8_t b[3] = {};
            const bool read = graph.getLinkLengthBytes(l, b);
            n.links.push_back(l);
            n.nodes.push_back(other);
            n.xs.push_back(x);
            n.ys.push_back(y);
            n.bytes.push_back(read ? (b[0] | (b[1] << 8) | (b[2] << 16) | data::kLinkBytesRead) : 0u);
        }
    };
    take(at, 0, &n.twin);
    if (n.twin != kNullNode) take(n.twin, 1, nullptr);
    return n;
}

inline Neighbours collected(CPRoadGraph& graph, IDLinkGlobal_t arrival, IDNodeGlobal_t at, int level) {
    IDLinkGlobal_t links[32];
    IDNodeGlobal_t nodes[32];
    std::int32_t xs[32], ys[32];
    std::uint32_t bytes[32];
    int count = 0;
    Neighbours n;
    n.cameBack = graph.collectLeadingLinks({arrival, at, links, nodes, &count, level, &n.twin, xs, ys, bytes});
    n.links.assign(links, links + count);
    n.nodes.assign(nodes, nodes + count);
    n.xs.assign(xs, xs + count);
    n.ys.assign(ys, ys + count);
    n.bytes.assign(bytes, bytes + count);
    return n;
}

}  // namespace roadgraphtest
