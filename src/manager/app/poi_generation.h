#pragma once

// Turns the selected waypoints of an import into the data file "gpx.kvdf"
// and its search index, through a set of points of interest with one
// settlement per town that their addresses name.

#include "base/text/cp_string.h"

#include <cstdint>
#include <vector>

namespace manager {

class CPDevice;
class CPImportPOIConfig;
struct SPImportProgress;

/// The country id that a data file of points carries when no installed map
/// names its countries.
inline constexpr std::uint32_t kDefaultPOICountryId = 1;

/// True when the data file and its index were written into `folder` (the
/// program folder when empty); the configuration's generated data file then
/// holds the file's path, else it is empty. A failure leaves an earlier file
/// as it was. `progress` (may be null) counts the points handled. The file
/// and its index cover the countries `countryIds`, the device searching an
/// index only for the countries it covers; country 1 when empty.
bool buildPOIDataFromWaypoints(CPImportPOIConfig& config, SPImportProgress* progress,
                               const base::CPString& folder = base::CPString(),
                               const std::vector<std::uint32_t>& countryIds = {});

/// The countries of the map data files (other than an earlier import's
/// "gpx.kvdf") in the storage's folder `dataFolder`, read from their headers
/// in the order of the files' names, each id once; empty when the folder
/// holds no data file whose header can be read.
std::vector<std::uint32_t> installedCountryIds(CPDevice& storage, const base::CPString& dataFolder);

}  // namespace manager
