#pragma once

// Random grid road networks for the route search: the network is drawn as a
// plain model (nodes on a grid, links between neighbours with lengths,
// classes, access codes, one-way closures and banned turns), written by the
// map data writers as a graph file and read back by the road graph. The
// model also answers by itself, with a Dijkstra search over (node, way of
// arrival) states, what the cheapest route costs: an oracle that shares no
// code with the search under test.

#include "base/codec/compact_length.h"
#include "base/containers/ids.h"
#include "base/io/mem_file.h"
#include "data/graph_sketch.h"
#include "data/road_graph.h"
#include "manager/writers/object_w.h"
#include "manager/writers/road_graph_w.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace routetest {

struct GridModel {
    struct Node {
        std::int32_t x = 0, y = 0;
        std::vector<int> links;
    };
    struct Link {
        int from = 0, to = 0;
        std::uint8_t length = 0;  // metres, exact below 256, or the mantissa of `scale`
        int scale = 0;            // the compact length's scale class
        int roadClass = 0;
        int access = 0;
        bool closedForward = false;   // from -> to forbidden
        bool closedBackward = false;  // to -> from forbidden
        int level = 0;
    };
    struct Ban {
        int in, via, out;
    };
    int width = 0, height = 0;
    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<Ban> bans;

    int nodeAt(int column, int row) const { return row * width + column; }
    int otherEnd(int link, int node) const { return links[link].from == node ? links[link].to : links[link].from; }
    bool canLeave(int link, int node) const {
        const Link& l = links[link];
        return l.from == node ? !l.closedForward : !l.closedBackward;
    }

    /// A width x height grid, `spacing` map units apart; with `varied` the
    /// links get random classes, access codes, one-ways and banned turns.
    /// With `arterials`, every so many rows and columns are fast roads
    /// (class 1) across a grid of local roads (class 5).
    static GridModel make(int width, int height, int spacing, std::uint32_t seed, bool varied, int arterials = 0) {
        GridModel m;
        m.width = width;
        m.height = height;
        std::mt19937 rng(seed);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) m.nodes.push_back({c * spacing, r * spacing, {}});
        const int classes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        const auto addLink = [&](int a, int b) {
            Link l;
            l.from = a;
            l.to = b;
            l.length = static_cast<std::uint8_t>(spacing + (varied ? rng() % (255 - spacing) : 0));
            l.roadClass = varied ? classes[rng() % 15] : 4;
            if (arterials > 0) {
                const bool row = m.nodes[a].y == m.nodes[b].y;
                const int line = row ? m.nodes[a].y / spacing : m.nodes[a].x / spacing;
                l.roadClass = line % arterials == 0 ? 1 : 5;
            }
            if (varied) {
                const int draw = static_cast<int>(rng() % 20);
                l.access = draw < 14 ? 0 : draw - 13;  // mostly open to all, now and then 1 to 6
                const int way = static_cast<int>(rng() % 10);
                l.closedForward = way == 0;
                l.closedBackward = way == 1;
            }
            m.nodes[a].links.push_back(static_cast<int>(m.links.size()));
            m.nodes[b].links.push_back(static_cast<int>(m.links.size()));
            m.links.push_back(l);
        };
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                if (c + 1 < width) addLink(m.nodeAt(c, r), m.nodeAt(c + 1, r));
                if (r + 1 < height) addLink(m.nodeAt(c, r), m.nodeAt(c, r + 1));
            }
        }
        if (varied) m.banSomeTurns(rng, static_cast<int>(m.nodes.size()) / 25);
        return m;
    }

    /// A network drawn as text: each letter a node, `-` runs joining letters of one line and `|` runs letters of
    /// one column. A character across is 25 map units and metres, a line down 100; every road is class 4.
    /// Node i is the i-th letter in reading order, named by `names[i]`.
    static GridModel sketch(std::string_view drawing, std::string* names) {
        GridModel m;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at <= drawing.size();) {
            const std::size_t end = std::min(drawing.find('\n', at), drawing.size());
            lines.emplace_back(drawing.substr(at, end - at));
            at = end + 1;
        }
        const auto cell = [&](std::size_t row, std::size_t column) {
            return row < lines.size() && column < lines[row].size() ? lines[row][column] : ' ';
        };
        std::map<std::pair<std::size_t, std::size_t>, int> at;
        names->clear();
        for (std::size_t r = 0; r < lines.size(); ++r) {
            for (std::size_t c = 0; c < lines[r].size(); ++c) {
                if (!std::isalpha(static_cast<unsigned char>(lines[r][c]))) continue;
                at[{r, c}] = static_cast<int>(m.nodes.size());
                names->push_back(lines[r][c]);
                m.nodes.push_back({static_cast<std::int32_t>(c * 25), static_cast<std::int32_t>(r * 100), {}});
            }
        }
        const auto join = [&](int a, int b, int length) {
            Link l;
            l.from = a;
            l.to = b;
            l.length = static_cast<std::uint8_t>(length);
            l.roadClass = 4;
            m.nodes[static_cast<std::size_t>(a)].links.push_back(static_cast<int>(m.links.size()));
            m.nodes[static_cast<std::size_t>(b)].links.push_back(static_cast<int>(m.links.size()));
            m.links.push_back(l);
        };
        for (const auto& [where, node] : at) {
            const auto [r, c] = where;
            std::size_t k = c + 1;
            while (cell(r, k) == '-') ++k;
            if (k > c + 1 && at.count({r, k})) join(node, at[{r, k}], static_cast<int>(k - c) * 25);
            k = r + 1;
            while (cell(k, c) == '|') ++k;
            if (k > r + 1 && at.count({k, c})) join(node, at[{k, c}], static_cast<int>(k - r) * 100);
        }
        return m;
    }
    /// The link between two nodes, or -1.
    int linkBetween(int a, int b) const {
        for (const int l : nodes[static_cast<std::size_t>(a)].links)
            if (otherEnd(l, a) == b) return l;
        return -1;
    }

    /// Bans turns at distinct inner nodes, each from a link that can be
    /// driven into the node to another that can be driven out of it.
    void banSomeTurns(std::mt19937& rng, int count) {
        std::vector<bool> used(nodes.size(), false);
        std::vector<bool> firstUsed(links.size(), false);
        for (int tries = 0; tries < count * 20 && static_cast<int>(bans.size()) < count; ++tries) {
            const int v = static_cast<int>(rng() % nodes.size());
            if (used[v] || nodes[v].links.size() < 3) continue;
            const auto& around = nodes[v].links;
            const int in = around[rng() % around.size()];
            const int out = around[rng() % around.size()];
            if (in == out || firstUsed[in] || !canLeave(in, otherEnd(in, v)) || !canLeave(out, v)) continue;
            used[v] = true;
            firstUsed[in] = true;
            bans.push_back({in, v, out});
        }
    }
};

/// The model's network as a road graph file of one volume, loaded.
class GridGraph {
public:
    static constexpr int kVolume = 3;

    GridGraph(const GridModel& model, const std::filesystem::path& folder) : m_model(model) {
        manager::CPRoadGraphW writer(kVolume);
        manager::CPIdTranslation translation;
        for (std::size_t i = 0; i < model.links.size(); ++i) {
            const auto& l = model.links[i];
            const std::uint8_t attrs[3] = {
                l.length,
                static_cast<std::uint8_t>((l.closedForward ? manager::kClosedForward : 0) |
                                          (l.closedBackward ? manager::kClosedBackward : 0) | (l.level << 5) | l.scale),
                static_cast<std::uint8_t>(l.roadClass | (l.access << 4))};
            writer.addLink(roadId(i), nodeId(static_cast<std::size_t>(l.from)), nodeId(static_cast<std::size_t>(l.to)),
                           attrs, manager::kLinkRoutable);
            const std::uint32_t region = static_cast<std::uint32_t>(i / 500 + 1);
            const std::uint32_t slot = static_cast<std::uint32_t>(i % 500 + 1);
            base::ignoreResult(
                translation.add(manager::kFamilyRoadElement, roadId(i), (region << 17) | (slot << 8) | kVolume),
                "setup: the checks that follow see what it did");
        }
        for (std::size_t n = 0; n < model.nodes.size(); ++n) {
            std::vector<base::CPId> ids;
            for (const int l : model.nodes[n].links) ids.push_back(roadId(static_cast<std::size_t>(l)));
            writer.addNode(nodeId(n), {model.nodes[n].x, model.nodes[n].y}, ids, 0);
        }
        int id = 1;
        for (const auto& ban : model.bans) {
            writer.addManouver(id++, manager::kManouverProhibited)->features = {
                roadId(static_cast<std::size_t>(ban.in)), nodeId(static_cast<std::size_t>(ban.via)),
                roadId(static_cast<std::size_t>(ban.out))};
        }
        m_ok = base::succeeded(writer.processManouvers(nullptr)) && base::succeeded(writer.processGraph()) &&
               base::succeeded(writer.optimize(0, 0)) && base::succeeded(writer.renumRel(translation));
        if (!m_ok) return;
        for (std::size_t n = 0; n < model.nodes.size(); ++n)
            m_nodeNumbers.push_back(writer.nodes.get(nodeId(n))->index);
        for (std::size_t i = 0; i < model.links.size(); ++i)
            m_linkNumbers.push_back(writer.links.get(roadId(i))->index);
        base::CPMemFile body;
        std::uint32_t length = 0;
        m_ok = base::succeeded(writer.serialize(body)) && base::succeeded(body.getLength(length));
        graphtest::dataFiles().clear();
        graphtest::attachDataFile(kVolume, graphtest::programPath(folder / "grid.kvd1"));
        graphtest::writeFile(folder / "grid.kvg",
                             graphtest::graphFile({body.getData(), body.getData() + length}, kVolume));
        const std::u16string where = graphtest::programPath(folder);
        m_ok = m_ok && graph.load(where.c_str(), nullptr) == 0;
        m_ok = m_ok && base::succeeded(graph.loadExternalNodes(true, where.c_str()));
    }
    ~GridGraph() {
        graphtest::dataFiles().clear();
        data::setGraphDataFileLookup(nullptr);
    }

    bool ok() const { return m_ok; }
    data::IDNodeGlobal_t node(int n) const {
        return data::makeGraphId(kVolume, m_nodeNumbers[static_cast<std::size_t>(n)]);
    }
    data::IDLinkGlobal_t link(int l) const {
        return data::makeGraphId(kVolume, m_linkNumbers[static_cast<std::size_t>(l)]);
    }
    const GridModel& model() const { return m_model; }

    data::CPRoadGraph graph;

private:
    static base::CPId nodeId(std::size_t n) { return base::CPId(1, static_cast<std::uint32_t>(n + 1), 1, 0); }
    static base::CPId roadId(std::size_t i) { return base::CPId(1, static_cast<std::uint32_t>(100000 + i), 1, 0); }

    GridModel m_model;
    std::vector<std::uint32_t> m_nodeNumbers;
    std::vector<std::uint32_t> m_linkNumbers;
    bool m_ok = false;
};

/// The cost rules of the search written out again: speeds (m/s) and
/// multipliers by road class and access code for a route type.
struct CostRules {
    int routeType = 2;
    double speeds[16] = {};
    bool classAllowed[16] = {};
    double bicyclePreference = 0.0;

    static CostRules of(int routeType, double blend = 0.5) {
        static const double kmh[16] = {30, 110, 100, 85, 75, 55, 40, 10, 75, 65, 45, 40, 35, 20, 30, 1};
        CostRules rules;
        rules.routeType = routeType;
        const double top = 110.0;
        for (int c = 0; c < 16; ++c) {
            double speed = top;  // types 0 and 6: every road alike
            if (routeType == 2) speed = kmh[c];
            if (routeType == 5) speed = top + blend * (kmh[c] - top);
            if (routeType == 4) speed = c == 0 ? kmh[0] : 3.6;
            rules.speeds[c] = speed / 3.6;
            rules.classAllowed[c] = c != 7 && c != 14;
        }
        if (routeType == 0) {
            for (int c : {7, 14, 15}) rules.classAllowed[c] = true;
            for (int c : {1, 2, 8}) rules.classAllowed[c] = false;
        }
        return rules;
    }

    static bool motorway(int c) { return c == 1 || c == 2 || c == 8; }

    /// Seconds to drive a link of this length (metres), class and access code.
    double cost(int length, int roadClass, int access) const {
        double m = 1.0;
        if (!classAllowed[roadClass]) m = (roadClass == 7 || roadClass == 14) ? 10.0 : 1000.0;
        bool open = access <= 1;
        if (routeType == 4) open = access != 7 && !motorway(roadClass);
        if (routeType == 6) open = access != 3 && !motorway(roadClass);
        if (!open) m *= 1000.0;
        if (routeType == 6 && (access == 6 || access == 7)) m *= 1.0 - bicyclePreference;
        return (length + 1.0) / speeds[roadClass] * m;
    }
};

/// The cheapest cost from one model node to another, never turning back to
/// the node just left and never taking a banned turn; infinity when none.
inline double oracleCost(const GridModel& m, const CostRules& rules, int from, int to,
                         const std::vector<int>& avoided = {}) {
    const double inf = std::numeric_limits<double>::infinity();
    // State: (node, arrival link + 1); arrival 0 is the start.
    const std::size_t links = m.links.size() + 1;
    std::vector<double> best(m.nodes.size() * links, inf);
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    const auto state = [&](int node, int arrival) {
        return static_cast<std::size_t>(node) * links + static_cast<std::size_t>(arrival + 1);
    };
    best[state(from, -1)] = 0.0;
    queue.push({0.0, state(from, -1)});
    while (!queue.empty()) {
        const auto [cost, s] = queue.top();
        queue.pop();
        if (cost > best[s]) continue;
        const int v = static_cast<int>(s / links);
        const int arrival = static_cast<int>(s % links) - 1;
        if (v == to) return cost;
        const int previous = arrival < 0 ? -1 : m.otherEnd(arrival, v);
        for (const int l : m.nodes[static_cast<std::size_t>(v)].links) {
            if (!m.canLeave(l, v)) continue;
            const int w = m.otherEnd(l, v);
            if (w == previous) continue;
            bool banned = false;
            for (const auto& ban : m.bans) banned = banned || (ban.in == arrival && ban.via == v && ban.out == l);
            if (banned) continue;
            const auto& link = m.links[static_cast<std::size_t>(l)];
            double step = rules.cost(link.length, link.roadClass, link.access);
            for (const int a : avoided) step *= a == l ? 1000.0 : 1.0;
            const std::size_t t = state(w, l);
            if (cost + step < best[t]) {
                best[t] = cost + step;
                queue.push({best[t], t});
            }
        }
    }
    return inf;
}

}  // namespace routetest

namespace routetest {

/// A plain Dijkstra search over the road graph's leading links, costed like
/// the quickest route (length + 1 m over the class speed); its cost in seconds.
inline double plainDijkstra(data::CPRoadGraph& graph, data::IDNodeGlobal_t from, data::IDNodeGlobal_t to,
                            std::size_t* settled = nullptr) {
    const CostRules rules = CostRules::of(2);
    std::unordered_map<data::IDNodeGlobal_t, double> best;
    using Entry = std::pair<double, data::IDNodeGlobal_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    best[from] = 0.0;
    queue.push({0.0, from});
    data::IDLinkGlobal_t links[32];
    data::IDNodeGlobal_t nodes[32];
    while (!queue.empty()) {
        const auto [cost, node] = queue.top();
        queue.pop();
        if (cost > best[node]) continue;
        if (settled) ++*settled;
        if (node == to) return cost;
        int count = 0;
        graph.collectLeadingLinks({data::kNullLink, node, links, nodes, &count, data::kAllLevels, nullptr});
        for (int i = 0; i < count; ++i) {
            std::uint8_t bytes[3];
            if (!graph.getLinkLengthBytes(links[i], bytes)) continue;
            const int length = static_cast<int>(base::decodeCompactLength(bytes[0], bytes[1] & 7));
            const double next = cost + rules.cost(length, bytes[2] & 0x0F, (bytes[2] >> 4) & 0x07);
            const auto it = best.find(nodes[i]);
            if (it == best.end() || next < it->second) {
                best[nodes[i]] = next;
                queue.push({next, nodes[i]});
            }
        }
    }
    return std::numeric_limits<double>::infinity();
}

}  // namespace routetest

namespace routetest {

/// The same search over (node, arrival link) states, asking the road graph
/// for the links that leave a node as it was reached: never straight back to
/// the position just left. The cheapest drive under the search's own rules.
inline double arrivalDijkstra(data::CPRoadGraph& graph, data::IDNodeGlobal_t from, data::IDNodeGlobal_t to) {
    const CostRules rules = CostRules::of(2);
    using State = std::pair<data::IDNodeGlobal_t, data::IDLinkGlobal_t>;
    struct Hash {
        std::size_t operator()(const State& s) const {
            return std::hash<std::uint64_t>()((std::uint64_t(s.first) << 32) | s.second);
        }
    };
    std::unordered_map<State, double, Hash> best;
    using Entry = std::pair<double, State>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    best[{from, data::kNullLink}] = 0.0;
    queue.push({0.0, {from, data::kNullLink}});
    data::IDLinkGlobal_t links[32];
    data::IDNodeGlobal_t nodes[32];
    while (!queue.empty()) {
        const auto [cost, state] = queue.top();
        queue.pop();
        if (cost > best[state]) continue;
        if (state.first == to) return cost;
        int count = 0;
        graph.collectLeadingLinks({state.second, state.first, links, nodes, &count, data::kAllLevels, nullptr});
        for (int i = 0; i < count; ++i) {
            std::uint8_t bytes[3];
            if (!graph.getLinkLengthBytes(links[i], bytes)) continue;
            const int length = static_cast<int>(base::decodeCompactLength(bytes[0], bytes[1] & 7));
            const double next = cost + rules.cost(length, bytes[2] & 0x0F, (bytes[2] >> 4) & 0x07);
            const State s{nodes[i], links[i]};
            const auto it = best.find(s);
            if (it == best.end() || next < it->second) {
                best[s] = next;
                queue.push({next, s});
            }
        }
    }
    return std::numeric_limits<double>::infinity();
}

}  // namespace routetest
