#pragma once

// A map folder written by the map builder, opened as the programs open it:
// its data file registered with the object cache and its road graph made the
// process's road graph. Tests and benchmarks read real routes through it.

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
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

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
        return openFiles(folder, {{maps / (name + ".kvdf"), kVolume}});
    }

    /// Opens a map of several sets, "maps/D1", "maps/D2", ...: each set's data
    /// file at the volume its header names and the road graphs of all, joined
    /// where their roads cross; `file` is the first set's.
    std::string openSets(const std::filesystem::path& folder) {
        std::vector<std::pair<std::filesystem::path, int>> files;
        for (const char* set : {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D0"}) {
            const std::filesystem::path in = folder / "maps" / set;
            if (!std::filesystem::is_directory(in)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(in)) {
                if (entry.path().extension() != ".kvdf") continue;
                int dataSet = -1, volume = -1;
                if (base::failed(data::CPObjectCache::readDataFileHeader(
                        platform::paths().fromHost(entry.path()).c_str(), &dataSet, &volume)))
                    return "the header of " + entry.path().string() + " cannot be read";
                files.emplace_back(entry.path(), volume);
            }
        }
        if (files.empty()) return "the folder holds no map sets";
        return openFiles(folder, files);
    }

private:
    std::string openFiles(const std::filesystem::path& folder,
                          const std::vector<std::pair<std::filesystem::path, int>>& files) {
        data::CPObjectCache* objects = nullptr;
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        for (const auto& [path, volume] : files)
            if (base::failed(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(path).c_str(), volume)))
                return "the data file " + path.string() + " cannot be registered";
        opened_ = true;
        file = data::CPKVDFCache::fromFileIndex(files.front().second);
        if (!file || base::failed(file->getMetresPerUnit(&metresPerUnit))) return "the data file cannot be read";
        objects->setStoredMetresPerUnit(metresPerUnit);
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        for (const auto& [path, volume] : files) {
            data::CPCollectionArray regions;
            data::CPKVDFCache* each = data::CPKVDFCache::fromFileIndex(volume);
            if (!each || base::failed(each->getObjectsInRect(everything, regions)))
                return "the regions of " + path.string() + " cannot be read";
        }
        // A region's ghost slots stand for objects of other regions: a road that reaches into a region only as a
        // ghost is found there through it, as the kernel's own start registers the class first.
        if (base::failed(objects->registerImplementationClass(
                &data::CPKVDFGhostImplementation::CPKVDFGhostImplementationClass::instance())))
            return "the ghost class cannot be registered";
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
        std::vector<std::filesystem::path> folders;
        for (const auto& [path, volume] : files)
            if (std::find(folders.begin(), folders.end(), path.parent_path()) == folders.end())
                folders.push_back(path.parent_path());
        for (const auto& in : folders)
            if (base::failed(graph->load(platform::paths().fromHost(in).c_str(), nullptr)))
                return "the road graph of " + in.string() + " cannot be loaded";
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

public:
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
