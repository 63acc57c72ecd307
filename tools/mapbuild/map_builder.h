#pragma once

// Reads an OpenStreetMap file (PBF or XML) and writes a map data set into a
// folder. The set is made in a folder beside the target and renamed over it
// only when complete, so a failed build leaves the target as it was.

#include "base/result.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace mapbuild {

/// What a build found, wrote and left out.
struct SPBuildReport {
    std::size_t nodes = 0, ways = 0, relations = 0;
    /// Objects by kind ("road 1012", "poi 2101", "area 1211", ...).
    std::map<std::string, std::size_t> found;
    /// What was written into the data set, by kind.
    std::map<std::string, std::size_t> written;
    /// Objects or values left out, by reason.
    std::map<std::string, std::size_t> skipped;
    std::size_t namedStreets = 0, houseNumbers = 0, roundaboutWays = 0, oneWays = 0;
    std::size_t restrictions = 0, areaHoles = 0;
    double roadKilometres = 0;
    std::size_t transliterated = 0;
    /// The map sets made (one data set each, in the slot folders D1, D2, ...
    /// under the map's folder); 1 for a map of one data set, which is the
    /// folder itself. Why there are more, when there are.
    std::size_t sets = 1;
    std::string setsWhy;
    std::string error;  // why nothing usable was written
};

struct SPBuildOptions {
    bool progress = false;  // the progress line on stderr
    /// The ISO 3166-1 code of the data's country when the data holds no
    /// country boundary; empty for none.
    std::string country;
};

/// S_OK when a data set was written into `output`; E_FAIL with the reason in
/// `report.error` when nothing usable could be written.
base::HRESULT buildMap(const std::filesystem::path& input, const std::filesystem::path& output,
                       const SPBuildOptions& options, SPBuildReport& report);

/// The report as the tool prints it.
std::string formatReport(const SPBuildReport& report);

}  // namespace mapbuild
