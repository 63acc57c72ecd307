// osmtile INPUT OUTPUT --grid N
//
// Writes an N x N tiling of an OpenStreetMap file (PBF or XML, the output's
// format from its name): N * N copies of the input side by side, joined into
// one road network. Exits 0 when the tiling was written, 1 when the input
// could not be read or the output written, 2 on a wrong command line.

#include "osm_tiling.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

/// The largest grid taken: 64 x 64 copies of a country are already a continent.
constexpr int kMaxGrid = 64;

int usage(std::FILE* to = stderr) {
    std::fprintf(to,
                 "usage: osmtile INPUT OUTPUT --grid N\n"
                 "  INPUT      an OpenStreetMap file (.osm.pbf or .osm)\n"
                 "  OUTPUT     the tiling to write, in the format its name ends in (.osm.pbf or .osm)\n"
                 "  --grid N   N x N copies of the input side by side, N from 1 to %d\n",
                 kMaxGrid);
    return to == stderr ? 2 : 0;
}

/// A command line that cannot be run: what is wrong with it, then the usage.
int wrongCommandLine(const std::string& what) {
    std::fprintf(stderr, "osmtile: %s\n", what.c_str());
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return usage(stdout);
    std::vector<std::string> paths;
    int grid = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--grid")) {
            if (i + 1 == argc) return wrongCommandLine("--grid needs a number after it");
            const char* v = argv[++i];
            const auto [end, ec] = std::from_chars(v, v + std::strlen(v), grid);
            if (ec != std::errc() || *end || grid < 1 || grid > kMaxGrid)
                return wrongCommandLine("--grid needs a number from 1 to " + std::to_string(kMaxGrid) + ", not " + v);
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return wrongCommandLine(std::string("unknown option ") + argv[i]);
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.size() != 2)
        return wrongCommandLine("give the input and the output file, not " + std::to_string(paths.size()) +
                                (paths.size() == 1 ? " file" : " files"));
    if (grid == 0) return wrongCommandLine("give the number of copies a side with --grid N");
    try {
        const osmtile::SPSource source = osmtile::readSource(paths[0]);
        const osmtile::SPJoins joins = osmtile::findJoins(source);
        if (!joins.valid && grid > 1) std::fprintf(stderr, "osmtile: the input has no road to join the tiles by\n");
        const osmtile::SPTilingReport r = osmtile::writeTiling(source, joins, grid, paths[1]);
        std::printf("wrote: %llu nodes, %llu ways, %llu relations, %llu joining roads, %llu settlement names\n",
                    static_cast<unsigned long long>(r.nodes), static_cast<unsigned long long>(r.ways),
                    static_cast<unsigned long long>(r.relations), static_cast<unsigned long long>(r.joins),
                    static_cast<unsigned long long>(r.settlements));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "osmtile: %s\n", e.what());
        return 1;
    }
    return 0;
}
