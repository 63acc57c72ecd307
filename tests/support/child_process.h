#pragma once

// Runs one of the project's programs as a child, as a user would start it,
// and tells how it ended: its exit code or the signal that killed it, whether
// it was still running when its time was up (it is then killed), what it
// printed, and the most memory it held.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ChildOutcome {
    int exitCode = -1;  // -1 when it did not exit by itself
    int signal = 0;     // the signal that ended it, else 0
    bool timedOut = false;
    std::string output;  // standard output and error, interleaved
    long maxRssKb = 0;
    std::chrono::milliseconds elapsed{0};
};

struct ChildProgram {
    std::vector<std::string> argv;
    /// Set in the child's environment, beside what the test inherits.
    std::vector<std::pair<std::string, std::string>> environment;
    /// Given each line as it arrives; answering true ends the child with SIGTERM, which then counts as its own
    /// end: the child is expected to exit cleanly.
    std::function<bool(const std::string& line)> stopWhen;
};

/// In a child just forked: it is sent SIGKILL when the test that started it dies, so that a test ended by a fault
/// leaves no program or display server behind (which would also keep the test runner waiting on its output).
void endWithParent();

/// Starts the program and waits at most `limit` for it to end.
ChildOutcome runChild(const ChildProgram& program, std::chrono::milliseconds limit);

}  // namespace testsupport
