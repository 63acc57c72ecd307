// A street search by the beginning of its name over a whole country: the
// country is built with the map builder, and every three-letter beginning
// of its street words is searched as a user types it.

#include "data/kvdf_cache.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "device/search/engine/qsi_files.h"
#include "device/search/search_page.h"
#include "features/drawing_storage.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road_network_classes.h"
#include "platform/os/path.h"
#include "support/figures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

/// The three-letter beginnings of the words of the index's street table.
std::set<std::string> streetPrefixes() {
    std::set<std::string> prefixes;
    const device::SPQSIFileEntry& entry = device::CPQSIFiles::getEntry(0);
    const auto file = device::CPQSIMappedFiles::getInstance().open(entry.path);
    if (!file) return prefixes;
    const device::SPQSITable table{*file, file->read<std::uint32_t>(359).value_or(0), 0};
    const int count = device::getEntryCount(table);
    for (int i = 0; i < count; ++i) {
        const auto bytes = device::getEntry(table, i, device::CPQSIFiles::getBlockSize(0));
        const auto view = bytes ? device::readEntry(*bytes) : std::nullopt;
        if (view && view->word.size() >= 4 && view->word[0] >= 'a')
            prefixes.insert(std::string(view->word.substr(0, 3)));
    }
    return prefixes;
}

}  // namespace

WENDAR_FIGURE(search_prefix) {
    const std::string data = bench::realDataFolder();
    if (data.empty()) return;
    const fs::path work = fs::temp_directory_path() / ("wendar-search-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string command = std::string(MAPBUILD_PROGRAM) + " '" +
                                (fs::path(data) / "liechtenstein.osm.pbf").string() + "' '" + (work / "maps").string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "search.prefix_us: the map builder failed\n";
        fs::remove_all(work);
        return;
    }
    fs::path dataFile;
    for (const auto& e : fs::directory_iterator(work / "maps"))
        if (e.path().extension() == ".kvdf") dataFile = e.path();
    data::CPObjectCache* manager = nullptr;
    data::getObjectCache(&manager);
    data::CPKVDFCache::registerDataFile(platform::paths().fromHost(dataFile).c_str(), 0);
    features::registerRoadClasses();
    features::registerDrawingObjectClasses();
    features::registerPOIClasses();
    data::initMemoryCache();
    features::registerRoadNetworkClasses();
    data::SPDataSetFolder* slots = nullptr;
    manager->getDataSetFolders(&slots);
    slots[0].folder = platform::paths().fromHost(work / "maps");
    slots[0].enabled = 1;
    device::CPQSIFiles::forget();
    device::CPQSIFiles::load();

    const std::set<std::string> prefixes = streetPrefixes();
    device::SPSearchParams& params = device::getSearchParams();
    double best = 1e300;
    long found = 0;
    for (int round = 0; round < 3 && !prefixes.empty(); ++round) {
        found = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& prefix : prefixes) {
            device::clearSearchParams();
            params.country = base::CPString(u"Polska");
            params.street = base::CPString(prefix.c_str());
            base::CPString message;
            device::CPSearchPage::search(message);
            params.resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey&) { ++found; });
        }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(prefixes.size()));
    }
    std::cerr << "search.prefix_us: " << prefixes.size() << " beginnings, " << found << " results in the last round\n";
    if (!prefixes.empty()) bench::report("search.prefix_us", best);
    device::releaseResultSet();
    device::CPQSIFiles::forget();
    data::CPKVDFCache::closeAllDataFiles();
    data::destroyObjectCache();
    data::clearRegionUsage();
    fs::remove_all(work);
}
