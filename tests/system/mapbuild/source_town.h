/*
 * Turns the town's XML text into maps and lists that tests can look up by id. readTown goes
 * through the file once, line by line, and remembers which element was opened last, so that the
 * child lines after it land in the right place. It takes each value out of a line through
 * attribute. Ways keep only node ids, which SourceTown::line later turns into positions.
 */
#pragma once

// The sample town's source file as the tests read it: nodes with their
// positions and tags, ways and relations. The parser knows only the shape
// that the sample town writes (one element or tag to a line), and shares no
// code with the map builder.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace mapbuildtest {

namespace fs = std::filesystem;

using Tags = std::map<std::string, std::string>;

// Latitude comes first, so a braced pair must give lat before lon, as readTown does.
struct Geo {
    double lat = 0, lon = 0;
};

inline double metresApart(const Geo& a, const Geo& b) {
    constexpr double k = std::numbers::pi / 180.0;
    const double x = (b.lon - a.lon) * k * std::cos(a.lat * k) * 6371008.8;
    const double y = (b.lat - a.lat) * k * 6371008.8;
    return std::hypot(x, y);
}

// The town as its source file has it.
struct SourceWay {
    std::vector<long> nodes;
    Tags tags;
};
struct SourceRelation {
    struct Member {
        std::string type, role;
        long ref;
    };
    std::vector<Member> members;
    Tags tags;
};
struct SourceTown {
    std::map<long, Geo> nodes;
    std::map<long, Tags> nodeTags;
    std::map<long, SourceWay> ways;
    std::vector<SourceRelation> relations;

    // Keeps the way's node order; at() throws if the way names a node that the town does not hold.
    std::vector<Geo> line(const SourceWay& w) const {
        std::vector<Geo> out;
        for (long n : w.nodes) out.push_back(nodes.at(n));
        return out;
    }
};

inline std::string attribute(const std::string& line, const std::string& name) {
    // The leading space keeps a search for "id" from matching inside "uid".
    const std::string key = " " + name + "=\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + key.size();
    std::string value = line.substr(begin, line.find('"', begin) - begin);
    for (const auto& [entity, c] : std::map<std::string, std::string>{
             {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (std::size_t p = value.find(entity); p != std::string::npos; p = value.find(entity, p + 1))
            value.replace(p, entity.size(), c);
    }
    return value;
}

inline SourceTown readTown(const fs::path& osm) {
    SourceTown town;
    std::ifstream in(osm);
    // Where the next tag line goes; null drops it.
    Tags* tags = nullptr;
    SourceWay* way = nullptr;
    SourceRelation* relation = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<node ") != std::string::npos) {
            const long id = std::stol(attribute(line, "id"));
            town.nodes[id] = {std::stod(attribute(line, "lat")), std::stod(attribute(line, "lon"))};
            // A node closed on its own line has no tags to follow, so it gets no entry in
            // nodeTags.
            tags = line.find("/>") == std::string::npos ? &town.nodeTags[id] : nullptr;
        } else if (line.find("<way ") != std::string::npos) {
            way = &town.ways[std::stol(attribute(line, "id"))];
            tags = &way->tags;
        } else if (line.find("<relation ") != std::string::npos) {
            // Growing the vector may move earlier relations, so both pointers are set anew here.
            relation = &town.relations.emplace_back();
            tags = &relation->tags;
        } else if (line.find("<nd ") != std::string::npos && way) {
            way->nodes.push_back(std::stol(attribute(line, "ref")));
        } else if (line.find("<member ") != std::string::npos && relation) {
            relation->members.push_back(
                {attribute(line, "type"), attribute(line, "role"), std::stol(attribute(line, "ref"))});
        } else if (line.find("<tag ") != std::string::npos && tags) {
            (*tags)[attribute(line, "k")] = attribute(line, "v");
        }
    }
    return town;
}

}  // namespace mapbuildtest
