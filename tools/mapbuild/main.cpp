// mapbuild INPUT.osm.pbf|INPUT.osm OUTPUT_FOLDER
//
// Builds a map data set from OpenStreetMap data. Exits 0 when a data set was
// written (the report says what was left out and why), 1 when nothing usable
// could be written, 2 on a wrong command line.

#include "map_builder.h"

#include <unistd.h>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mapbuild INPUT.osm.pbf|INPUT.osm OUTPUT_FOLDER\n");
        return 2;
    }
    mapbuild::SPBuildOptions options;
    options.progress = isatty(2) != 0;
    mapbuild::SPBuildReport report;
    const base::HRESULT hr = mapbuild::buildMap(argv[1], argv[2], options, report);
    std::fputs(mapbuild::formatReport(report).c_str(), stdout);
    if (base::failed(hr)) {
        std::fprintf(stderr, "mapbuild: nothing written: %s\n", report.error.c_str());
        return 1;
    }
    return 0;
}
