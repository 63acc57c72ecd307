#pragma once

// A map folder written by the map builder, opened as the programs open it:
// its data file registered with the object cache and its road graph made the
// process's road graph. Tests and benchmarks read real routes through it.

#include "data/kvdf_cache.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/fake_search_object.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "features/road.h"
#include "platform/os/path.h"
#include "routing/calculator/route_calculator.h"

#include <filesystem>
#include <string>

namespace calctest {

inline constexpr int kVolume = 1;  // the map builder's data files are volume 1

class CPOpenedMap {
public:
    CPOpenedMap() = default;
    CPOpenedMap(const CPOpenedMap&) = delete;
    CPOpenedMap& operator=(const CPOpenedMap&) = delete;
    ~CPOpenedMap() { close(); }

    /// Opens "maps/NAME.kvdf" of the folder and the road graph beside it;
    /// the empty text, or what could not be opened.
    std::string open(const std::filesystem::path& folder, const std::string& name) {
        const std::filesystem::path maps = folder / "maps";
        if (!std::filesystem::exists(maps / (name + ".kvg"))) return "the map builder wrote no road graph";
        data::CPObjectCache* objects = nullptr;
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        if (base::failed(data::CPKVDFCache::registerDataFile(
                platform::paths().fromHost(maps / (name + ".kvdf")).c_str(), kVolume)))
            return "the data file cannot be registered";
        opened_ = true;
        file = data::CPKVDFCache::fromFileIndex(kVolume);
        if (!file || base::failed(file->getMetresPerUnit(&metresPerUnit))) return "the data file cannot be read";
        objects->setStoredMetresPerUnit(metresPerUnit);
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray regions;
        if (base::failed(file->getObjectsInRect(everything, regions))) return "the data file's regions cannot be read";
        if (base::failed(features::registerRoadClasses())) return "the road classes cannot be registered";
        // The units, whose outlines the towns in them borrow.
        if (base::failed(features::registerPOIClasses())) return "the unit classes cannot be registered";
        // The places a stop at the current position is made on live in the memory cache, as the kernel starts it.
        data::CPMemoryCache* memory = nullptr;
        madeMemory_ = base::failed(data::getMemoryCache(&memory));
        base::ignoreResult(data::initMemoryCache(), "setup: the checks that follow see what it did");
        if (base::failed(features::registerFakeSearchObjectClass())) return "the search objects cannot be registered";
        data::setGraphDataFileLookup(nullptr);
        graph = new data::CPRoadGraph();
        graph->setLogFolder(platform::paths().fromHost(folder));
        if (base::failed(graph->load(platform::paths().fromHost(maps).c_str(), nullptr)))
            return "the road graph cannot be loaded";
        // The table is built in memory: the folder may be a map set that others read, and is not ours to write.
        if (base::failed(graph->loadExternalNodes(true, nullptr))) return "the external nodes cannot be built";
        saved_ = data::getRoadGraphHooks();
        data::releaseRoadGraph();
        installed() = graph;
        data::SPRoadGraphHooks hooks;
        hooks.createRoadGraph = [](int, data::CPRoadGraph** out) {
            *out = installed();
            return base::S_OK;
        };
        hooks.deleteRoadGraph = [](data::CPRoadGraph*) {};
        data::setRoadGraphHooks(hooks);
        hooked_ = true;
        return {};
    }

    /// Releases the calculator, the graph and the data file; the process is as before.
    void close() {
        if (!opened_) return;
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
        if (hooked_) data::setRoadGraphHooks(saved_);
        installed() = nullptr;
        delete graph;
        graph = nullptr;
        file = nullptr;
        data::CPMemoryCache* memory = nullptr;
        if (madeMemory_ && base::succeeded(data::getMemoryCache(&memory))) delete memory;
        madeMemory_ = false;
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        opened_ = hooked_ = false;
    }

    data::CPKVDFCache* file = nullptr;
    data::CPRoadGraph* graph = nullptr;
    double metresPerUnit = 0;

private:
    static data::CPRoadGraph*& installed() {
        static data::CPRoadGraph* graph = nullptr;
        return graph;
    }

    data::SPRoadGraphHooks saved_;
    bool madeMemory_ = false;
    bool opened_ = false;
    bool hooked_ = false;
};

}  // namespace calctest
