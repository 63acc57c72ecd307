#pragma once

// Turns the selected waypoints of an import into the data file "gpx.kvdf"
// and its search index, through a set of points of interest with one
// settlement per town that their addresses name.

#include "base/text/cp_string.h"

namespace manager {

class CPImportPOIConfig;
struct SPImportProgress;

/// True when the data file and its index were written into `folder` (the
/// program folder when empty); the configuration's generated data file then
/// holds the file's path, else it is empty. A failure leaves an earlier file
/// as it was. `progress` (may be null) counts the points handled.
bool buildPOIDataFromWaypoints(CPImportPOIConfig& config, SPImportProgress* progress,
                               const base::CPString& folder = base::CPString());

}  // namespace manager
