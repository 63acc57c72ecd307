#pragma once

// Processes of the product. Only the product's own programs, the
// executables in the folder of the running program, are started, listed or
// closed. Programs are named as the callers know them ("Humlet.exe"); the
// ".exe" is dropped to find the host's executable and added when listing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/wait.h"

namespace platform {

/// A started process. Going out of scope neither waits for it nor ends it.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    /// Starts a program of the product (a path whose last part names it)
    /// with a command line, which the program receives whole as its one
    /// argument (none when empty). ERROR_FILE_NOT_FOUND when the product
    /// has no such program.
    Error start(std::u16string_view program, std::u16string_view commandLine);

    std::uint32_t id() const { return std::uint32_t(pid_); }
    /// WAIT_OBJECT_0 once it has ended, WAIT_TIMEOUT before.
    std::uint32_t wait(std::uint32_t timeoutMs);
    /// The exit status once it has ended; STILL_ACTIVE (259) before.
    std::uint32_t exitCode();

private:
    void reap(bool block);

    int pid_ = -1;
    int pidfd_ = -1;
    bool ended_ = false;
    std::uint32_t exitCode_ = 0;
};

struct ProcessEntry {
    std::uint32_t id = 0;
    std::u16string name;  ///< "Humlet.exe"
};

/// True when `Process::start` would find the program: the product has a
/// program of that name (a path whose last part names it, ".exe" or not).
bool isProductProgram(std::u16string_view program);

/// The running processes of the product's own programs (this one included).
std::vector<ProcessEntry> listProductProcesses();
/// Ends a process of the product at once; ERROR_ACCESS_DENIED for any other.
Error terminateProductProcess(std::uint32_t id);

/// The command line a program was given, as it was passed to start().
std::u16string commandLine(int argc, char** argv);

/// Variables of the process environment (PATH and the like); the host's
/// environment outside this process is not touched.
bool getEnvironmentVariable(std::u16string_view name, std::u16string& out);
/// A null value removes the variable.
Error setEnvironmentVariable(std::u16string_view name, const std::u16string* value);

}  // namespace platform
