#pragma once

// A data file that the map builder wrote, opened for reading as the programs
// open it, and closed again.

#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "platform/os/path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mapbuildtest {

/// Registers the data file `kvdf` as volume `volume`, with the object cache that reads its records, and makes its
/// regions known by a query over everything: the file, or null where it does not open (the failure added).
inline data::CPKVDFCache* openBuiltDataFile(const std::filesystem::path& kvdf, int volume,
                                            data::CPObjectCache** objects) {
    base::ignoreResult(data::getObjectCache(objects), "setup: the checks that follow see what it did");
    EXPECT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(kvdf).c_str(), volume), base::S_OK)
        << kvdf;
    data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(volume);
    EXPECT_NE(file, nullptr) << kvdf;
    if (!file) return nullptr;
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    data::CPCollectionArray regions;
    const base::HRESULT queried = file->getObjectsInRect(everything, regions);
    EXPECT_EQ(queried, base::S_OK) << kvdf;
    return queried == base::S_OK ? file : nullptr;
}

/// Closes what opening left open: the data files, the object cache and the use of their regions.
inline void closeBuiltDataFiles() {
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "teardown: nothing is left to undo when letting go fails");
    data::clearRegionUsage();
}

}  // namespace mapbuildtest
