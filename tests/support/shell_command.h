#pragma once

// Runs a shell command line as a user types it and keeps what it printed.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ShellOutcome {
    int status = -1;     // the exit code; -1 when the command could not start or did not exit by itself
    std::string output;  // standard output and error, interleaved
};

inline ShellOutcome runShell(const std::string& command) {
    ShellOutcome r;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// What a command prints on its standard output, line by line (its errors are dropped).
inline std::vector<std::string> outputLines(const std::string& command) {
    std::vector<std::string> lines(1);
    if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        for (int c; (c = std::fgetc(pipe)) != EOF;)
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back().push_back(char(c));
        pclose(pipe);
    }
    lines.pop_back();
    return lines;
}

/// The text as one word of a command line, single quotes within it included.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline std::string shellQuoted(const std::filesystem::path& path) { return shellQuoted(path.string()); }
inline std::string shellQuoted(const char* text) { return shellQuoted(std::string(text)); }

}  // namespace testsupport
