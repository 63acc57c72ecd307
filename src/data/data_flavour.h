#pragma once

// What the data layer does differently in the navigation device and in the
// PC manager, gathered in one value per program. The bodies read these fields
// and never ask which program they run in.

#include "data/kvdf_layout.h"
#include "data/object_id.h"

#include <cstdint>

namespace data {

struct SPDataFlavour {
    /// Where an object id keeps its region number and slot.
    const SPObjectIdLayout* objectIds;
    /// The revision of the map data files that the program reads.
    const SPKvdfLayout* dataFiles;
    /// How many data-set folder slots are probed and offered.
    int dataSetFolderCount;
    /// Age in milliseconds after which a memory region may be purged; 0 when
    /// regions are not kept by age.
    std::int32_t memoryRegionLifetimeMs;
    /// Whether unused memory objects are purged through the regions that hold
    /// their feature code, rather than from the regions whose age has run out.
    bool purgesMemoryByFeatureCode;
    /// Whether on-demand mapping and the proxy regions take the data-access
    /// and region-usage locks; the device runs these paths on one thread.
    bool takesDataLocks;
    /// Whether the user picks among the data sets found at start.
    bool choosesDataSets;
    /// Whether a data file's short-name index is loaded when it is registered.
    bool loadsShortNameIndex;
    /// Whether the road graph's disconnected sets hold road ids rather than
    /// link ids.
    bool disconnectedByRoad;
};

/// The data layer's traits of the process's flavour (`kernel::flavour()`).
const SPDataFlavour& dataFlavour();

}  // namespace data
