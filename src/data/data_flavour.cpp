/*
 * Holds one constant set of traits per program and picks between them by the process's flavour on
 * each call; the references handed out stay valid for the whole run.
 */
#include "data/data_flavour.h"

#include "config/flavour.h"
#include "data/memory_region_collection.h"
#include "data/object_cache.h"

namespace data {

namespace {

constexpr SPDataFlavour kPcDataFlavour{
    .objectIds = &kPcObjectIdLayout,
    .dataFiles = &kKvdfLayout506,
    .dataSetFolderCount = kDataSetFolderCount,
    .memoryRegionLifetimeMs = kMemoryRegionLifetimeMs,
    .purgesMemoryByFeatureCode = false,
    .takesDataLocks = true,
    .choosesDataSets = false,
    .loadsShortNameIndex = true,
    .disconnectedByRoad = false,
};

// The lifetime of 0 goes with the purge by feature code: regions are not kept by age here.
constexpr SPDataFlavour kDeviceDataFlavour{
    .objectIds = &kDeviceObjectIdLayout,
    .dataFiles = &kKvdfLayout302,
    .dataSetFolderCount = kDeviceDataSetFolderCount,
    .memoryRegionLifetimeMs = 0,
    .purgesMemoryByFeatureCode = true,
    .takesDataLocks = false,
    .choosesDataSets = true,
    .loadsShortNameIndex = false,
    .disconnectedByRoad = true,
};

}  // namespace

const SPDataFlavour& dataFlavour() {
    // Any kind other than device gets the PC traits.
    return kernel::flavour().kind == kernel::FlavourKind::device ? kDeviceDataFlavour : kPcDataFlavour;
}

}  // namespace data
