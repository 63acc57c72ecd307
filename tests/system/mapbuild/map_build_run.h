#pragma once

// Runs the map builder and the sample town as users run them, and reads
// figures out of the builder's report.

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace mapbuildtest {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;
};

inline Outcome run(const std::string& command) {
    Outcome r;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string quoted(const fs::path& p) {
    std::string q(1, '\'');
    q.append(p.string());
    q.push_back('\'');
    return q;
}

inline Outcome mapbuild(const fs::path& input, const fs::path& output) {
    return run(std::string(MAPBUILD_PROGRAM) + " " + quoted(input) + " " + quoted(output));
}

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
