/*
 * Turns OSM text into plain maps that a test can look up by id, and packs a pixel array into a PNG
 * file with zlib. The reader makes one pass, keeping the element that is open and filing it when
 * its closing line comes. Ways and polygons hold only ids, so a caller gets coordinates by going
 * from polygon to way to node. The PNG writer shares nothing with the reader and takes pixels with
 * red in the lowest byte.
 */
#pragma once

// The sample town for drawing tests: its nodes, ways and multipolygons read from the town's OSM file (in metres
// around the town centre), and a PNG writer for frames that are to be looked at.

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/coords/d_point.h"

namespace device::test {

// Coordinates are flattened around this point, so it maps to (0, 0); a latitude of 52.1450 gives y
// = 0.01 x 111320, rounded to 1113.
constexpr double kCentreLat = 52.1350, kCentreLon = 19.2120, kMetresPerDegree = 111320.0;

struct Way {
    std::vector<long> nodes;
    std::map<std::string, std::string> tags;
};

struct Town {
    std::map<long, base::CPPOINT> nodes;
    /// Tags of the nodes that carry any (points of interest, places).
    std::map<long, std::map<std::string, std::string>> nodeTags;
    // Keyed by way id; each way's tags also hold that id under "id".
    std::map<long, Way> ways;
    /// Multipolygons: outer and inner way ids with the relation's tags.
    std::vector<std::pair<std::vector<long>, std::map<std::string, std::string>>> polygons;
};

/// Reads the town's file line by line: it is written one element to a line.
inline Town readTown(const std::string& text) {
    Town town;
    std::istringstream in(text);
    std::string line;
    const std::regex node(R"re(<node id="(\d+)".*lat="([-0-9.]+)" lon="([-0-9.]+)")re");
    const std::regex start(R"re(<(way|relation) id="(\d+)")re");
    const std::regex nd(R"re(<nd ref="(\d+)")re");
    // Members that are not ways, or whose role is neither outer nor inner, match no pattern and
    // are dropped.
    const std::regex member(R"re(<member type="way" ref="(\d+)" role="(outer|inner)")re");
    const std::regex tag(R"re(<tag k="([^"]*)" v="([^"]*)")re");
    Way current;
    std::vector<long> members;
    std::string kind;
    std::smatch m;
    long openNode = 0;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, node)) {
            // A node closed on its own line cannot have tags; one left open receives the tag lines
            // up to </node>.
            if (line.find("/>") == std::string::npos) openNode = std::stol(m[1]);
            const double lat = std::stod(m[2]), lon = std::stod(m[3]);
            const double y = (lat - kCentreLat) * kMetresPerDegree;
            // A degree of longitude shrinks with the cosine of the latitude, to about 0.61 of a
            // degree of latitude here.
            const double x = (lon - kCentreLon) * kMetresPerDegree * std::cos(lat * std::numbers::pi / 180.0);
            town.nodes[std::stol(m[1])] = {static_cast<std::int32_t>(std::lround(x)),
                                           static_cast<std::int32_t>(std::lround(y))};
        } else if (std::regex_search(line, m, start)) {
            kind = m[1];
            current = Way{};
            current.tags["id"] = m[2];
            members.clear();
        } else if (std::regex_search(line, m, nd)) {
            current.nodes.push_back(std::stol(m[1]));
        } else if (std::regex_search(line, m, member)) {
            // The sign carries the role: inner ways are stored negated, so take the absolute value
            // before looking a way up.
            members.push_back(m[2] == "outer" ? std::stol(m[1]) : -std::stol(m[1]));
        } else if (std::regex_search(line, m, tag)) {
            // Without an open node, the tag belongs to the way or relation started last.
            if (openNode)
                town.nodeTags[openNode][m[1]] = m[2];
            else
                current.tags[m[1]] = m[2];
        } else if (line.find("</node>") != std::string::npos) {
            openNode = 0;
        } else if (line.find("</way>") != std::string::npos) {
            town.ways[std::stol(current.tags["id"])] = current;
        } else if (line.find("</relation>") != std::string::npos && current.tags["type"] == "multipolygon") {
            town.polygons.push_back({members, current.tags});
        }
    }
    return town;
}

inline void writePng(const std::filesystem::path& file, std::int32_t w, std::int32_t h,
                     const std::vector<std::uint32_t>& px) {
    std::string raw;
    for (std::int32_t y = 0; y < h; ++y) {
        // Each PNG row starts with its filter type; 0 means the bytes are stored unfiltered.
        raw.push_back('\0');
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t c = px[static_cast<std::size_t>(y) * w + x];
            // Red is the low byte and alpha is dropped: 0xFF4C9A5A is written as 5A 9A 4C.
            raw += {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16)};
        }
    }
    // The buffer starts at zlib's worst case; compress then sets size to the bytes really used,
    // and the resize cuts the rest off.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    std::ofstream out(file, std::ios::binary);
    auto be32 = [&](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
        out.write(b, 4);
    };
    // The length counts the data alone, while the checksum covers the four type letters as well.
    auto chunk = [&](const char* type, const std::string& data) {
        be32(static_cast<std::uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    // The last three bytes stay zero: deflate, the standard filter set and no interlacing.
    std::string header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<char>(w >> (24 - 8 * i));
        header[4 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    header[8] = 8;  // bits
    header[9] = 2;  // RGB
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", "");
}

}  // namespace device::test
