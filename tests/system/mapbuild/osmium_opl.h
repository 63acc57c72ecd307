#pragma once

// What osmium-tool prints as OPL, read back: the tests compare the map with
// an independent reading of the same source.

#include "map_build_run.h"
#include "source_town.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mapbuildtest {

using Tags = std::map<std::string, std::string>;

/// An object of osmium's OPL output: its tags and its points (one for a node,
/// the way's nodes for a way).
struct OplObject {
    char type = 0;
    Tags tags;
    std::vector<Geo> points;

    std::string tag(const std::string& key) const {
        const auto it = tags.find(key);
        return it == tags.end() ? std::string() : it->second;
    }
    /// Where the source puts the object: a node's point, the middle of a way's nodes.
    Geo position() const {
        const std::size_t n =
            points.size() > 1 && points.front().lat == points.back().lat && points.front().lon == points.back().lon
                ? points.size() - 1
                : points.size();
        Geo sum{0, 0};
        for (std::size_t i = 0; i < n; ++i) sum.lat += points[i].lat, sum.lon += points[i].lon;
        return {sum.lat / static_cast<double>(n), sum.lon / static_cast<double>(n)};
    }
};

// OPL escapes a character as %hex%; the text is UTF-8.
inline std::string oplText(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t end = s[i] == '%' ? s.find('%', i + 1) : std::string::npos;
        if (end == std::string::npos) {
            out.push_back(s[i]);
            continue;
        }
        const unsigned long code = std::stoul(s.substr(i + 1, end - i - 1), nullptr, 16);
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        i = end;
    }
    return out;
}

inline std::vector<std::string> splitOpl(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) out.push_back(part);
    return out;
}

inline Geo oplPoint(const std::string& s) {
    const std::size_t x = s.find('x'), y = s.find('y');
    if (x == std::string::npos || y == std::string::npos) return {1e9, 1e9};
    return {std::stod(s.substr(y + 1)), std::stod(s.substr(x + 1, y - x - 1))};
}

/// The objects that an osmium command prints as OPL with way node locations.
inline std::vector<OplObject> readOpl(const std::string& command) {
    const Outcome r = mapbuildtest::run(command + " -f opl -o -");
    std::vector<OplObject> out;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || (line[0] != 'n' && line[0] != 'w')) continue;
        OplObject o;
        o.type = line[0];
        std::string x, y;
        for (const std::string& field : splitOpl(line, ' ')) {
            if (field.empty()) continue;
            if (field[0] == 'T') {
                for (const std::string& kv : splitOpl(field.substr(1), ',')) {
                    const std::size_t eq = kv.find('=');
                    if (eq != std::string::npos) o.tags[oplText(kv.substr(0, eq))] = oplText(kv.substr(eq + 1));
                }
            } else if (field[0] == 'N') {
                for (const std::string& node : splitOpl(field.substr(1), ',')) o.points.push_back(oplPoint(node));
            } else if (field[0] == 'x') {
                x = field;
            } else if (field[0] == 'y') {
                y = field;
            }
        }
        if (o.type == 'n') o.points.push_back(oplPoint(x + y));
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace mapbuildtest
