#pragma once

// An independent shortest-path oracle over the OpenStreetMap ways themselves:
// the file is read through osmium-tool's text export, the roads a car may
// use in the system's shortest route are taken as the tags say, and a plain
// Dijkstra search over (node, way driven in on) keeps one-ways and turn
// restrictions. It shares no code with the map builder or the route engine.
//
// The shortest route ranks every road alike, motorways included, but keeps
// the tracks switched off: one costs ten times its length, so it is taken
// only where it saves that much. The search weighs the ways so and answers
// the true length of the cheapest drive.

#include "map_build_run.h"
#include "source_town.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace mapquerytest {

class COsmOracle {
public:
    /// Where a map puts a position, in metres east and north; without one lengths are measured on the ground.
    using Grid = std::pair<double, double> (*)(const Geo&);
    explicit COsmOracle(Grid grid = nullptr) : grid_(grid) {}

    /// Reads the roads and turn restrictions of an .osm.pbf through osmium-tool; false when it cannot.
    bool read(const std::filesystem::path& pbf, const std::filesystem::path& work) {
        const std::string filtered = (work / "roads.osm.pbf").string(), text = (work / "roads.opl").string();
        const std::string command =
            "osmium tags-filter " + testsupport::shellQuoted(pbf) + " w/highway r/type=restriction --overwrite -o " +
            testsupport::shellQuoted(filtered) + " && osmium cat " + testsupport::shellQuoted(filtered) +
            " -f opl --overwrite -o " + testsupport::shellQuoted(text);
        if (mapbuildtest::run(command).status != 0) return false;
        std::ifstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            if (line[0] == 'n') readNode(line);
            if (line[0] == 'w') readWay(line);
            if (line[0] == 'r') readRestriction(line);
        }
        return !edges_.empty();
    }

    /// The node nearest to a position whose every way is a road the search may drive at its plain
    /// length, on a road through it: a stop on a track would let the tracks near it in at no penalty.
    long nodeNear(const Geo& at) const {
        long best = 0;
        double nearest = std::numeric_limits<double>::infinity();
        for (const auto& [id, ways] : waysAt_) {
            if (ways.empty() || excluded_.count(id) || edges_.count(id) == 0) continue;
            const double d = mapbuildtest::metresApart(at, nodes_.at(id));
            if (d < nearest && edges_.at(id).size() >= 2) {
                nearest = d;
                best = id;
            }
        }
        return best;
    }
    Geo position(long node) const { return nodes_.at(node); }

    /// The most roads open to cars that meet at one node within `radius` metres of a position (a road
    /// that runs through a node counts once); -1 when no such node lies that near.
    int roadsMeetingNear(const Geo& at, double radius) const {
        int most = -1;
        for (const auto& [id, ways] : waysAt_) {
            if (ways.empty() || mapbuildtest::metresApart(at, nodes_.at(id)) > radius) continue;
            most = std::max(most, static_cast<int>(std::set<long>(ways.begin(), ways.end()).size()));
        }
        return most;
    }

    /// The length (metres) of the cheapest drive between two nodes, tracks weighed as above; infinity when none.
    double shortest(long from, long to) const {
        // A node as reached: by which way, from which node (both 0 at the start).
        using State = std::tuple<long, long, long>;
        struct Reached {
            double cost, metres;
        };
        std::map<State, Reached> best;
        using Entry = std::pair<double, State>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        best[{from, 0, 0}] = {0, 0};
        open.push({0, {from, 0, 0}});
        std::set<State> settled;
        while (!open.empty()) {
            const auto [cost, state] = open.top();
            open.pop();
            if (!settled.insert(state).second) continue;
            const auto [node, inWay, previous] = state;
            const double metres = best.at(state).metres;
            if (node == to) return metres;
            const auto found = edges_.find(node);
            if (found == edges_.end()) continue;
            for (const Edge& e : found->second) {
                if (inWay != 0 && !turnAllowed(inWay, node, e.way)) continue;
                if (e.way == inWay && e.to == previous) continue;  // no turning back on the spot
                const State next{e.to, e.way, node};
                const double c = cost + e.metres * (e.track ? kTrackWeight : 1.0);
                const auto it = best.find(next);
                if (it == best.end() || c < it->second.cost) {
                    best[next] = {c, metres + e.metres};
                    open.push({c, next});
                }
            }
        }
        return std::numeric_limits<double>::infinity();
    }

private:
    struct Edge {
        long to, way;
        double metres;
        bool track;
    };
    /// What a metre of track costs against a metre of road.
    static constexpr double kTrackWeight = 10.0;
    /// Tracks, and the minor roads that have no hard surface, which the system drives as tracks.
    static bool isTrack(const std::map<std::string, std::string>& tags) {
        static const std::set<std::string> minor{"unclassified", "residential", "living_street", "service", "road"};
        static const std::set<std::string> loose{"unpaved", "compacted", "fine_gravel", "gravel", "pebblestone",
                                                 "rock",    "ground",    "dirt",        "earth",  "grass",
                                                 "mud",     "sand",      "woodchips"};
        const std::string highway = tag(tags, "highway");
        return highway == "track" || (minor.count(highway) && loose.count(tag(tags, "surface")));
    }
    struct Restriction {
        long from, via, to;
        bool only;
    };

    static std::string field(const std::string& line, char key) {
        const std::string marker = std::string(" ") + key;
        const std::size_t at = line.find(marker);
        if (at == std::string::npos) return {};
        const std::size_t end = line.find(' ', at + 2);
        return line.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    }
    static std::map<std::string, std::string> tagsOf(const std::string& line) {
        std::map<std::string, std::string> tags;
        std::stringstream all(field(line, 'T'));
        for (std::string pair; std::getline(all, pair, ',');) {
            const std::size_t eq = pair.find('=');
            if (eq != std::string::npos) tags[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
        return tags;
    }
    static std::string tag(const std::map<std::string, std::string>& tags, const std::string& key) {
        const auto it = tags.find(key);
        return it == tags.end() ? std::string() : it->second;
    }

    /// The distance on the GRS80 ellipsoid between two near positions, by its radii of curvature halfway.
    static double groundMetres(const Geo& a, const Geo& b) {
        constexpr double semiMajor = 6378137.0, e2 = 0.00669438002290, degree = 3.14159265358979323846 / 180.0;
        const double phi = (a.lat + b.lat) / 2.0 * degree, s = std::sin(phi);
        const double w = 1.0 - e2 * s * s;
        const double meridian = semiMajor * (1.0 - e2) / std::pow(w, 1.5), normal = semiMajor / std::sqrt(w);
        const double north = (b.lat - a.lat) * degree * meridian;
        const double east = (b.lon - a.lon) * degree * normal * std::cos(phi);
        return std::hypot(north, east);
    }

    double gridMetres(const Geo& a, const Geo& b) const {
        const auto [ax, ay] = grid_(a);
        const auto [bx, by] = grid_(b);
        return std::hypot(bx - ax, by - ay);
    }

    void readNode(const std::string& line) {
        const std::string x = field(line, 'x'), y = field(line, 'y');
        if (!x.empty() && !y.empty()) nodes_[std::stol(line.substr(1))] = Geo{std::stod(y), std::stod(x)};
    }

    /// The system's shortest route keeps to roads open to cars; motorways are theirs whatever else is tagged.
    static bool drivable(const std::map<std::string, std::string>& tags) {
        static const std::set<std::string> roads{
            "trunk",         "trunk_link",   "primary",     "primary_link",  "secondary", "secondary_link", "tertiary",
            "tertiary_link", "unclassified", "residential", "living_street", "service",   "track",          "road"};
        const std::string highway = tag(tags, "highway");
        if (highway == "motorway" || highway == "motorway_link") return true;
        if (!roads.count(highway)) return false;
        std::string cars = tag(tags, "motorcar");
        if (cars.empty()) cars = tag(tags, "motor_vehicle");
        if (cars.empty()) cars = tag(tags, "access");
        static const std::set<std::string> open{"",         "yes",      "permissive", "designated", "destination",
                                                "delivery", "customers"};
        return open.count(cars) != 0;
    }

    void readWay(const std::string& line) {
        const long id = std::stol(line.substr(1));
        const auto tags = tagsOf(line);
        std::vector<long> refs;
        std::stringstream all(field(line, 'N'));
        for (std::string ref; std::getline(all, ref, ',');)
            if (ref.size() > 1) refs.push_back(std::stol(ref.substr(1)));
        const bool drive = drivable(tags), track = isTrack(tags);
        if (!drive || track) {
            // A node that other roads also use may bind a stop to them: never a stop.
            if (!tag(tags, "highway").empty())
                for (long n : refs) excluded_.insert(n);
            if (!drive) return;
        }
        const std::string oneway = tag(tags, "oneway"), junction = tag(tags, "junction");
        int direction = (junction == "roundabout" || junction == "circular") ? 1 : 0;
        if (oneway == "yes" || oneway == "true" || oneway == "1") direction = 1;
        if (oneway == "-1" || oneway == "reverse") direction = -1;
        if (oneway == "no") direction = 0;
        for (std::size_t i = 0; i + 1 < refs.size(); ++i) {
            const auto a = nodes_.find(refs[i]), b = nodes_.find(refs[i + 1]);
            if (a == nodes_.end() || b == nodes_.end()) continue;
            const double metres = grid_ ? gridMetres(a->second, b->second) : groundMetres(a->second, b->second);
            if (direction >= 0) edges_[refs[i]].push_back({refs[i + 1], id, metres, track});
            if (direction <= 0) edges_[refs[i + 1]].push_back({refs[i], id, metres, track});
        }
        for (long n : refs) waysAt_[n].push_back(id);
    }

    void readRestriction(const std::string& line) {
        const auto tags = tagsOf(line);
        const std::string kind = tag(tags, "restriction");
        const bool only = kind.rfind("only_", 0) == 0;
        if (!only && kind.rfind("no_", 0) != 0) return;
        Restriction r{0, 0, 0, only};
        std::stringstream all(field(line, 'M'));
        for (std::string member; std::getline(all, member, ',');) {
            const std::size_t at = member.find('@');
            if (at == std::string::npos || member.size() < 2) continue;
            const long ref = std::stol(member.substr(1, at - 1));
            const std::string role = member.substr(at + 1);
            if (role == "from" && member[0] == 'w') r.from = ref;
            if (role == "to" && member[0] == 'w') r.to = ref;
            if (role == "via" && member[0] == 'n') r.via = ref;
            if (role == "via" && member[0] == 'w') return;  // restrictions through a way are not kept
        }
        if (r.from && r.to && r.via) restrictions_[{r.from, r.via}].push_back(r);
    }

    bool turnAllowed(long fromWay, long via, long toWay) const {
        const auto found = restrictions_.find({fromWay, via});
        if (found == restrictions_.end()) return true;
        for (const Restriction& r : found->second) {
            if (r.only && r.to != toWay) return false;
            if (!r.only && r.to == toWay) return false;
        }
        return true;
    }

    Grid grid_;
    std::unordered_map<long, Geo> nodes_;
    std::unordered_map<long, std::vector<Edge>> edges_;
    std::unordered_map<long, std::vector<long>> waysAt_;
    std::set<long> excluded_;
    std::map<std::pair<long, long>, std::vector<Restriction>> restrictions_;
};

}  // namespace mapquerytest
