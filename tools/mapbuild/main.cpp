// mapbuild [--country CODE] INPUT.osm.pbf|INPUT.osm OUTPUT_FOLDER
//
// Builds a map data set from OpenStreetMap data. The data set's country is
// that of the country boundary in the data, else the one whose ISO 3166-1
// code --country names. Exits 0 when a data set was written (the report says
// what was left out and why), 1 when nothing usable could be written, 2 on a
// wrong command line.

#include "map_builder.h"

#include "tag_table.h"

#include "config/flavour.h"
#include "manager/app/settlement_source.h"
#include "platform/os/library.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

int main(int argc, char** argv) {
    // Large blocks are mapped on their own, and given back when freed: the
    // build frees arrays of a whole country's objects stage by stage, and the
    // allocator would otherwise raise its threshold to their size and keep
    // the next ones in its heap after they are freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    constexpr const char* kUsage =
        "usage: mapbuild [--country CODE] INPUT.osm.pbf|INPUT.osm OUTPUT_FOLDER\n"
        "  INPUT           an OpenStreetMap file, PBF or XML\n"
        "  OUTPUT_FOLDER   the folder to write the map data set into; made when missing\n"
        "  --country CODE  the ISO 3166-1 code of the country (such as LI), where the data holds no country "
        "boundary\n";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    mapbuild::SPBuildOptions options;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--country") == 0 && i + 1 < argc)
            options.country = argv[++i];
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!options.country.empty() && mapbuild::countryIdOfIsoCode(options.country) == 0) {
        std::fprintf(stderr, "mapbuild: %s is the ISO code of no country the programs know\n", options.country.c_str());
        return 2;
    }
    options.progress = isatty(2) != 0;
    // The postcode table reads the settlements of the written file back
    // through the PC program's data access.
    kernel::initProgram(kernel::FlavourKind::pc);
    manager::installSettlementSource();
    mapbuild::SPBuildReport report;
    const base::HRESULT hr = mapbuild::buildMap(paths[0], paths[1], options, report);
    // What a failed build had made is gone with its working folder: the report lists nothing as written.
    if (base::failed(hr)) report.written.clear();
    std::fputs(mapbuild::formatReport(report).c_str(), stdout);
    if (base::failed(hr)) {
        std::fprintf(stderr, "mapbuild: nothing written: %s\n", report.error.c_str());
        return 1;
    }
    return 0;
}
