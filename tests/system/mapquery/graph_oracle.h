// An exact search over the road graph file that the map builder writes, read
// byte by byte from the file and sharing nothing with the route calculation:
// a Dijkstra over (node, arrival link) states, so that a node's way back to
// where the arrival came from stays closed as the graph's adjacency keeps it,
// with the cost of a car's route at full precision.

#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <queue>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace mapquerytest {

/// The graph file's nodes and links, numbers as the file gives them.
class CGraphFile {
public:
    struct Node {
        std::int32_t x = 0, y = 0;
        std::vector<std::uint32_t> leading;  // the link numbers a route may leave the node by
    };
    struct Link {
        std::uint32_t start = 0, end = 0;
        std::uint8_t bytes[3] = {};  // length value, flags, class and access
    };

    bool read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (b.size() < 125) return false;
        const std::size_t parcel = 121 + static_cast<std::size_t>(i32(b, 121));
        if (parcel + 5 > b.size() || (b[parcel + 2] & 0x0F) != 0) return false;  // the builder stores it plain
        const std::size_t h = parcel + 3 + u16(b, parcel + 3);
        if (h + 28 > b.size() || b[h] != 1) return false;
        volume_ = b[h + 3];
        const std::uint32_t threshold = u32(b, h + 4);
        const std::size_t links = h + 8 + static_cast<std::size_t>(i32(b, h + 8));
        const std::size_t index = h + 12 + static_cast<std::size_t>(i32(b, h + 12));
        const std::uint32_t linkCount = u32(b, links);
        links_.assign(linkCount + 1, Link{});
        for (std::uint32_t n = 1; n <= linkCount; ++n) {
            const std::size_t r = links + 4 + 12 * static_cast<std::size_t>(n);
            if (r + 12 > b.size()) return false;
            links_[n].start = u24(b, r + 3);
            links_[n].end = u24(b, r + 6);
            std::memcpy(links_[n].bytes, &b[r + 9], 3);
        }
        const std::uint32_t first = u32(b, index), count = u32(b, index + 4);
        nodes_.assign(first + count, Node{});
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = index + 12 + 3 * static_cast<std::size_t>(i);
            const std::size_t r = at + u24(b, at);
            if (r + 9 > b.size()) return false;
            Node& node = nodes_[first + i];
            node.x = i32(b, r);
            node.y = i32(b, r + 4);
            const int leading = b[r + 8] >> 4;
            for (int j = 0; j < leading; ++j) {
                const std::uint32_t entry = u24(b, r + 9 + 3 * static_cast<std::size_t>(j));
                if (entry <= threshold) node.leading.push_back(entry);  // one volume: no border nodes
            }
        }
        return true;
    }

    int volume() const { return volume_; }
    const Node* node(std::uint32_t n) const { return n < nodes_.size() ? &nodes_[n] : nullptr; }
    const Link* link(std::uint32_t n) const { return n > 0 && n < links_.size() ? &links_[n] : nullptr; }

private:
    static std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
    static std::uint32_t u24(const std::vector<std::uint8_t>& b, std::size_t at) {
        return u16(b, at) | b[at + 2] << 16;
    }
    static std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
        return u24(b, at) | static_cast<std::uint32_t>(b[at + 3]) << 24;
    }
    static std::int32_t i32(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::int32_t>(u32(b, at));
    }

    int volume_ = 0;
    std::vector<Node> nodes_;
    std::vector<Link> links_;
};

/// What a route command printed of its search: the stops, the links that join
/// them to their roads and the route's links.
struct SearchPrint {
    struct Stop {
        std::uint32_t node = 0;
        double x = 0, y = 0;
        double profile[10] = {};
        std::uint32_t flags = 0;
    };
    struct UserLink {
        std::uint32_t link = 0, from = 0, to = 0;
        std::uint8_t bytes[3] = {};
    };
    std::vector<Stop> stops;
    std::vector<UserLink> userLinks;
    std::vector<std::uint32_t> route;
    double legCost = NAN;  // what the one leg cost the system's search

    static std::optional<SearchPrint> parse(const std::string& out) {
        SearchPrint s;
        static const std::regex stop(
            "\\{\"node\": ([0-9]+), \"x\": (-?[0-9]+), \"y\": (-?[0-9]+), \"profile\": \\[([^\\]]*)\\], \"flags\": "
            "([0-9]+)\\}");
        static const std::regex user(
            "\\{\"link\": ([0-9]+), \"from\": ([0-9]+), \"to\": ([0-9]+), \"b0\": ([0-9]+), "
            "\"b1\": ([0-9]+), \"b2\": ([0-9]+)\\}");
        static const std::regex links("\"links\": \\[([0-9, ]*)\\]");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), stop); it != std::sregex_iterator(); ++it) {
            Stop st;
            st.node = static_cast<std::uint32_t>(std::stoul((*it)[1].str()));
            st.x = std::stod((*it)[2].str());
            st.y = std::stod((*it)[3].str());
            const std::string p = (*it)[4].str();
            std::size_t at = 0;
            for (double& v : st.profile) {
                v = std::stod(p.substr(at));
                at = p.find(',', at);
                if (at == std::string::npos) break;
                ++at;
            }
            st.flags = static_cast<std::uint32_t>(std::stoul((*it)[5].str()));
            s.stops.push_back(st);
        }
        for (auto it = std::sregex_iterator(out.begin(), out.end(), user); it != std::sregex_iterator(); ++it) {
            UserLink u;
            u.link = static_cast<std::uint32_t>(std::stoul((*it)[1].str()));
            u.from = static_cast<std::uint32_t>(std::stoul((*it)[2].str()));
            u.to = static_cast<std::uint32_t>(std::stoul((*it)[3].str()));
            for (int k = 0; k < 3; ++k) u.bytes[k] = static_cast<std::uint8_t>(std::stoi((*it)[4 + k].str()));
            s.userLinks.push_back(u);
        }
        std::smatch m;
        if (!std::regex_search(out, m, links)) return std::nullopt;
        const std::string list = m[1].str();
        for (std::size_t at = 0; at < list.size();) {
            s.route.push_back(static_cast<std::uint32_t>(std::stoul(list.substr(at))));
            at = list.find(',', at);
            if (at == std::string::npos) break;
            at += 2;
        }
        static const std::regex costs("\"leg_costs_s\": \\[(-?[0-9.eE+-]+)\\]");
        if (std::regex_search(out, m, costs)) s.legCost = std::stod(m[1].str());
        if (s.stops.size() != 2) return std::nullopt;
        return s;
    }
};

/// The cost a car's route minimises at full precision, for the quickest route
/// (time by the class speeds) or the shortest (every class at the top speed),
/// with the settings' defaults: classes 7 and 14 cost 10 times their time
/// except near a stop on a road of their own group, a road closed to cars 1000 times unless it continues a closed
/// start, and turning back on a stop's road the turnaround penalty.
class CRouteCost {
public:
    CRouteCost(const CGraphFile& graph, const SearchPrint& search, bool shortest) : graph_(graph), search_(search) {
        static constexpr double kSpeeds[16] = {30, 110, 100, 85, 75, 55, 40, 10, 75, 65, 45, 40, 35, 20, 30, 1};
        for (int c = 0; c < 16; ++c) {
            speed_[c] = (shortest ? 110.0 : kSpeeds[c]) * 0.2777778;
            allowed_[c] = c != 7 && c != 14;
        }
        for (const auto& u : search.userLinks) userLinks_[u.link] = &u;
    }

    /// The cheapest cost from the first stop to the second; infinity when none.
    double cheapest() const {
        using State = std::pair<std::uint32_t, std::uint32_t>;  // node, arrival link
        std::map<State, double> best;
        using Item = std::pair<double, State>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        const State start{search_.stops[0].node, 0};
        best[start] = 0;
        open.push({0, start});
        while (!open.empty()) {
            const auto [g, state] = open.top();
            open.pop();
            if (g > best[state]) continue;
            if (state.first == search_.stops[1].node) return g;
            for (const auto& [link, next] : leaving(state.first, state.second)) {
                const double cost = step(state.first, state.second, link);
                const State to{next, link};
                const auto it = best.find(to);
                if (it != best.end() && it->second <= g + cost) continue;
                best[to] = g + cost;
                open.push({g + cost, to});
            }
        }
        return INFINITY;
    }

    /// The cost of the route as printed; NaN when one of its links does not
    /// leave where the route stands.
    double ofRoute() const {
        std::uint32_t node = search_.stops[0].node, arrival = 0;
        double g = 0;
        for (const std::uint32_t link : search_.route) {
            std::uint32_t next = 0;
            for (const auto& [l, m] : leaving(node, arrival))
                if (l == link) next = m;
            if (!next) return NAN;
            g += step(node, arrival, link);
            node = next;
            arrival = link;
        }
        return node == search_.stops[1].node ? g : NAN;
    }

    /// The route's length by the graph's own lengths of its links, in metres.
    double metresOfRoute() const {
        double metres = 0;
        for (const std::uint32_t link : search_.route) metres += lengthOf(bytesOf(link));
        return metres;
    }

private:
    static double lengthOf(const std::uint8_t* b) {
        static constexpr int kScale[8] = {1, 2, 5, 10, 20, 50, 100, 500};
        static constexpr int kBase[8] = {0, 256, 770, 2050, 4620, 9750, 22600, 48500};
        return b[0] * kScale[b[1] & 7] + kBase[b[1] & 7];
    }
    static bool motorway(int c) { return c == 1 || c == 2 || c == 8; }
    static bool minorPath(int c) { return c == 7 || c == 14; }
    static bool openToCars(const std::uint8_t* b) { return ((b[2] >> 4) & 7) <= 1; }

    const SearchPrint::UserLink* user(std::uint32_t link) const {
        const auto it = userLinks_.find(link);
        return it == userLinks_.end() ? nullptr : it->second;
    }
    const std::uint8_t* bytesOf(std::uint32_t link) const {
        if (const auto* u = user(link)) return u->bytes;
        return graph_.link(link & 0xFFFFFF)->bytes;
    }
    std::uint32_t id(std::uint32_t number) const { return static_cast<std::uint32_t>(graph_.volume()) << 24 | number; }
    bool position(std::uint32_t node, double& x, double& y) const {
        for (const auto& s : search_.stops)
            if (s.node == node) {
                x = s.x;
                y = s.y;
                return true;
            }
        const auto* n = graph_.node(node & 0xFFFFFF);
        if (!n) return false;
        x = n->x;
        y = n->y;
        return true;
    }

    /// The links that leave `node` when it was reached over `arrival`, with the
    /// nodes they reach: the node's leading links that are open in that
    /// direction, except those that end where the arrival came from, then the
    /// links from the node to a stop or from a stop onwards.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> leaving(std::uint32_t node, std::uint32_t arrival) const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        if (const CGraphFile::Node* n = graph_.node(node & 0xFFFFFF); n && !user(arrival) && !isStop(node)) {
            const CGraphFile::Link* in = arrival ? graph_.link(arrival & 0xFFFFFF) : nullptr;
            const CGraphFile::Node* back = nullptr;
            if (in) back = graph_.node(in->start == (node & 0xFFFFFF) ? in->end : in->start);
            for (const std::uint32_t l : n->leading) {
                const CGraphFile::Link* link = graph_.link(l);
                const std::uint32_t other = link->start == (node & 0xFFFFFF) ? link->end : link->start;
                const CGraphFile::Node* m = graph_.node(other);
                if (back && m->x == back->x && m->y == back->y) continue;
                if (closedFrom(*link, node)) continue;
                out.push_back({id(l), id(other)});
            }
        } else if (n && !isStop(node)) {
            for (const std::uint32_t l : n->leading) {
                const CGraphFile::Link* link = graph_.link(l);
                if (!closedFrom(*link, node))
                    out.push_back({id(l), id(link->start == (node & 0xFFFFFF) ? link->end : link->start)});
            }
        }
        for (const auto& u : search_.userLinks)
            if (u.from == node) out.push_back({u.link, u.to});
        return out;
    }
    /// Whether the link's one-way flags forbid leaving `node` by it.
    static bool closedFrom(const CGraphFile::Link& link, std::uint32_t node) {
        return (link.bytes[1] & (link.start == (node & 0xFFFFFF) ? 0x08 : 0x10)) != 0;
    }
    bool isStop(std::uint32_t node) const { return node == search_.stops[0].node || node == search_.stops[1].node; }
    /// The stop whose links `link` is one of, or -1.
    int stopOf(std::uint32_t link) const {
        const auto* u = user(link);
        if (!u) return -1;
        for (int k = 0; k < 2; ++k)
            if (u->from == search_.stops[k].node || u->to == search_.stops[k].node) return k;
        return -1;
    }
    /// Whether `link` runs along the road of stop k: a link of that stop, or a
    /// road link between two of the nodes its links join.
    bool alongStopRoad(std::uint32_t link, int k) const {
        if (stopOf(link) == k) return true;
        if (user(link)) return false;
        const CGraphFile::Link* l = graph_.link(link & 0xFFFFFF);
        int ends = 0;
        for (const auto& u : search_.userLinks)
            if (u.from == search_.stops[k].node && (u.to == id(l->start) || u.to == id(l->end))) ++ends;
        return ends >= 2 || (ends == 1 && l->start == l->end);
    }

    /// The cost of leaving `node`, reached over `arrival`, by `link`.
    double step(std::uint32_t node, std::uint32_t arrival, std::uint32_t link) const {
        const auto& from = search_.stops[0];
        const auto& to = search_.stops[1];
        double x = 0, y = 0;
        position(node, x, y);
        const double dS = (x - from.x) * (x - from.x) + (y - from.y) * (y - from.y);
        const double dT = (x - to.x) * (x - to.x) + (y - to.y) * (y - to.y);
        const SearchPrint::Stop& nearer = dS < dT ? from : to;
        const double d = dS < dT ? dS : dT;
        const int nearerClass = static_cast<int>(((dS > dT ? to : from).flags >> 2) & 0x0F);
        const std::uint8_t* b = bytesOf(link);
        const int c = b[2] & 0x0F;
        double m = 1.0;
        if (!allowed_[c]) {
            const bool sameGroup = (motorway(nearerClass) && motorway(c)) || (minorPath(nearerClass) && minorPath(c));
            if (!(d < nearer.profile[9] && sameGroup)) m = minorPath(c) ? 10.0 : 1000.0;
        }
        const bool nearEnd = dS < from.profile[0] || dT < to.profile[0];
        const bool closedArrival = arrival ? !openToCars(bytesOf(arrival)) : (from.flags & 1) != 0;
        const bool exempt = ((to.flags & 1) && nearEnd) || ((from.flags & 1) && closedArrival);
        if (!openToCars(b) && !exempt) m *= 1000.0;
        const double length = lengthOf(b) + 1.0;  // a metre more for each link
        double cost = length / speed_[c] * m;
        const int k = stopOf(arrival);
        if (k >= 0 && alongStopRoad(link, k)) cost += 300.0 / speed_[c];
        return cost;
    }

    const CGraphFile& graph_;
    const SearchPrint& search_;
    double speed_[16] = {};
    bool allowed_[16] = {};
    std::map<std::uint32_t, const SearchPrint::UserLink*> userLinks_;
};

}  // namespace mapquerytest
