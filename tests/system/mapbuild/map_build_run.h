#pragma once

// Runs the map builder and the sample town as users run them, and reads
// figures out of the builder's report.

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/sample_town.h"
#include "support/shell_command.h"

namespace mapbuildtest {

namespace fs = std::filesystem;

using Outcome = testsupport::ShellOutcome;

inline Outcome run(const std::string& command) { return testsupport::runShell(command); }
using testsupport::shellQuoted;

using testsupport::mapbuild;
#ifdef SAMPLETOWN_PROGRAM
using testsupport::buildSampleTown;
#endif

/// A count of the report's line "label: N", or -1.
inline long reported(const std::string& report, const std::string& label) {
    std::string key(label);
    key.append(": ");
    const std::size_t at = report.find(key);
    if (at == std::string::npos) return -1;
    return std::stol(report.substr(at + key.size()));
}

/// The figure before `unit` on the report's line that starts with `label`.
inline long reportedOnLine(const std::string& report, const std::string& label, const std::string& unit) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(label, 0) != 0) continue;
        const std::size_t at = line.find(" " + unit);
        if (at == std::string::npos) return -1;
        std::size_t begin = at;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(line[begin - 1]))) --begin;
        return begin == at ? -1 : std::stol(line.substr(begin, at - begin));
    }
    return -1;
}

}  // namespace mapbuildtest
