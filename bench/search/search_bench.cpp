// Searches over a whole country, built with the map builder: a street by
// the beginning of its name (every three-letter beginning of its street
// words); the keyboard's street prompt after each letter of every street
// name, typed letter by letter; and a town, a street and a house number to a
// result list. The last two report the 99th percentile of single calls.
// The address search runs also on the 8 x 8 country that scripts/bench
// builds, in one tile's copy of Vaduz.

#include "data/country_table.h"
#include "data/kvdf_cache.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "device/search/name_prefix_query.h"
#include "device/search/search_page.h"
#include "features/drawing_storage.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road_network_classes.h"
#include "platform/os/path.h"
#include "search/qsi_files.h"
#include "support/figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The volume that the map builder gives its data files.
constexpr int kMapVolume = 1;

/// The country of the attached data set: the first that its search index covers, as the search page lists it.
base::CPString g_country;

/// The three-letter beginnings of the words of the index's street table.
std::set<std::string> streetPrefixes() {
    std::set<std::string> prefixes;
    const device::SPQSIFileEntry& entry = device::CPQSIFiles::getEntry(kMapVolume);
    const auto file = device::CPQSIMappedFiles::getInstance().open(entry.path);
    if (!file) return prefixes;
    const device::SPQSITable table{*file, file->read<std::uint32_t>(359).value_or(0), 0};
    const int count = device::getEntryCount(table);
    for (int i = 0; i < count; ++i) {
        const auto bytes = device::getEntry(table, i, device::CPQSIFiles::getBlockSize(kMapVolume));
        const auto view = bytes ? device::readEntry(*bytes) : std::nullopt;
        if (view && view->word.size() >= 4 && view->word[0] >= 'a')
            prefixes.insert(std::string(view->word.substr(0, 3)));
    }
    return prefixes;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile99(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

/// The street names that the street search lists for the beginnings.
std::set<std::u16string> streetNames(const std::set<std::string>& prefixes) {
    std::set<std::u16string> names;
    device::SPSearchParams& params = device::getSearchParams();
    for (const std::string& prefix : prefixes) {
        device::clearSearchParams();
        params.country = g_country;
        params.street = base::CPString(prefix.c_str());
        base::CPString message;
        base::ignoreResult(device::CPSearchPage::search(message), "setup: the checks that follow see what it did");
        params.resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
            if (key.name.getTextPtr()) names.insert(key.name.getTextPtr());
        });
    }
    return names;
}

/// The keyboard's prompt after every letter of every name, each call timed.
void reportPrompts(const std::set<std::u16string>& names) {
    device::CPNamePrefixQuery query(g_country);
    std::vector<double> took;
    for (const std::u16string& name : names)
        for (std::size_t n = 1; n <= name.size(); ++n) {
            device::CPNameList found;
            device::CPIdList ids;
            const auto start = Clock::now();
            base::ignoreResult(query.findRoadNames(base::CPString(name.substr(0, n).c_str()), base::CPString(u"Vaduz"),
                                                   4, nullptr, found, ids),
                               "setup: the checks that follow see what it did");
            took.push_back(millisecondsSince(start));
        }
    std::cerr << "search.prompt_p99_ms: " << took.size() << " prompts over " << names.size() << " streets\n";
    if (!took.empty()) bench::report("search.prompt_p99_ms", percentile99(took));
}

/// A town, a street and a house number to a result list, for every street.
void reportAddresses(const std::set<std::u16string>& names, const char16_t* town, const char* figure) {
    device::SPSearchParams& params = device::getSearchParams();
    std::vector<double> took;
    long found = 0;
    for (const std::u16string& name : names) {
        device::clearSearchParams();
        params.country = g_country;
        params.city = base::CPString(town);
        params.street = base::CPString(name.c_str());
        params.houseNumber = base::CPString(u"1");
        base::CPString message;
        const auto start = Clock::now();
        base::ignoreResult(device::CPSearchPage::search(message), "setup: the checks that follow see what it did");
        took.push_back(millisecondsSince(start));
        params.resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey&) { ++found; });
    }
    std::cerr << figure << ": " << took.size() << " addresses, " << found << " results\n";
    if (!took.empty()) bench::report(figure, percentile99(took));
}

/// Attaches the one data set of a folder, with its search index, as the device program does.
void attach(const fs::path& maps) {
    fs::path dataFile;
    for (const auto& e : fs::directory_iterator(maps))
        if (e.path().extension() == ".kvdf") dataFile = e.path();
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    base::ignoreResult(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(dataFile).c_str(), kMapVolume),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerRoadClasses(), "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerDrawingObjectClasses(), "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerPOIClasses(), "setup: the checks that follow see what it did");
    base::ignoreResult(data::initMemoryCache(), "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerRoadNetworkClasses(), "setup: the checks that follow see what it did");
    data::SPDataSetFolder* slots = nullptr;
    manager->getDataSetFolders(&slots);
    slots[0].folder = platform::paths().fromHost(maps);
    slots[0].enabled = 1;
    device::CPQSIFiles::forget();
    device::CPQSIFiles::load();
    const device::SPQSIFileEntry& entry = device::CPQSIFiles::getEntry(kMapVolume);
    g_country = entry.registered && !entry.countryIds.empty()
                    ? base::CPString(data::getCountryName(static_cast<std::uint32_t>(entry.countryIds.front())))
                    : base::CPString();
}

void detach() {
    device::releaseResultSet();
    device::CPQSIFiles::forget();
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    data::clearRegionUsage();
}

}  // namespace

WENDAR_FIGURE(search_prefix, "search.prefix_us", "search.prompt_p99_ms", "search.address_p99_ms") {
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
    attach(work / "maps");

    const std::set<std::string> prefixes = streetPrefixes();
    device::SPSearchParams& params = device::getSearchParams();
    double best = 1e300;
    long found = 0;
    for (int round = 0; round < 3 && !prefixes.empty() && bench::wanted("search.prefix_us"); ++round) {
        found = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& prefix : prefixes) {
            device::clearSearchParams();
            params.country = g_country;
            params.street = base::CPString(prefix.c_str());
            base::CPString message;
            base::ignoreResult(device::CPSearchPage::search(message), "setup: the checks that follow see what it did");
            params.resultSet->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey&) { ++found; });
        }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(prefixes.size()));
    }
    if (!prefixes.empty() && bench::wanted("search.prefix_us")) {
        std::cerr << "search.prefix_us: " << prefixes.size() << " beginnings, " << found
                  << " results in the last round\n";
        bench::report("search.prefix_us", best);
    }
    const std::set<std::u16string> names = streetNames(prefixes);
    if (bench::wanted("search.prompt_p99_ms")) reportPrompts(names);
    if (bench::wanted("search.address_p99_ms")) reportAddresses(names, u"Vaduz", "search.address_p99_ms");
    detach();
    fs::remove_all(work);
}

WENDAR_FIGURE(search_country) {
    const fs::path maps = fs::path(WENDAR_BUILD_ROOT) / "country" / "8x8" / "maps";
    if (bench::realDataFolder().empty() || !fs::exists(maps)) {
        std::cerr << "search.country_address_p99_ms: skipped, scripts/bench builds the country from WENDAR_TEST_DATA\n";
        return;
    }
    attach(maps);
    // Tile 10's copy of Vaduz, the second of the second row from the south.
    reportAddresses(streetNames(streetPrefixes()), u"Vaduz 10", "search.country_address_p99_ms");
    detach();
}
