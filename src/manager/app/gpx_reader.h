#pragma once

// Reads the waypoints of a GPX file, with the import's own extension
// elements, into the import configuration: only points whose category the
// configuration knows are kept, and the list is sorted by name.

#include "base/text/cp_string.h"
#include "manager/app/import_config.h"

#include <atomic>
#include <cstdint>

namespace manager {

/// True when the file was read, also when it gave no point; false when it
/// cannot be opened or parsed or has no `gpx` element. `progress` counts the
/// points handled, `total` receives the number of `wpt` elements. When the
/// file gives no point, `problem` says why, with the line where the file is
/// wrong when there is one.
bool readGpxFile(const base::CPString& path, std::atomic<std::uint32_t>* progress, CPImportPOIConfig& config,
                 std::atomic<std::uint32_t>* total, base::CPString* problem = nullptr);

/// Case-insensitive order of two points' names.
int compareWaypointNames(const SPImportWaypoint& a, const SPImportWaypoint& b);

}  // namespace manager
