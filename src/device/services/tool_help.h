#pragma once

// Other programs of the product that the program closes: those listed to be
// closed always (at start and whenever the program comes to the front) and
// those that may be closed when memory is too short to start. Only the
// product's own programs are listed, found or closed.

#include <cstdint>
#include <string>
#include <vector>

#include "base/containers/array.h"
#include "base/text/cp_string.h"

namespace device {

inline constexpr std::uint32_t kCloseWaitMs = 5000;
inline constexpr char16_t kLowMemoryMessage[] = u"APP_TOO_LOW_MEMORY_TO_START_WENDAR";
inline constexpr char16_t kLowMemoryCaption[] = u"Wendar (167)";
inline constexpr std::uint32_t kLowMemoryExitDelayMs = 2000;

/// The process list of the device.
class CPToolHelp {
public:
    static CPToolHelp& getInstance();

    /// Keeps the snapshot taken before; else takes one. False when none can be taken.
    bool takeSnapshot();
    /// Takes a new snapshot and finds the first process whose program file (its name after the last backslash)
    /// equals name, case aside; false when it is not running.
    bool findProcess(const char16_t* name, std::uint32_t& processId);
    /// Asks the program to close, waits up to 5000 ms on the clock and then ends it. False when it is not running
    /// or could not be ended.
    bool closeProgram(const char16_t* name);

private:
    CPToolHelp() = default;
    struct SPEntry {
        std::uint32_t id;
        std::u16string name;
    };
    std::vector<SPEntry> snapshot_;
    bool hasSnapshot_ = false;
};

/// Fills the two lists once per run from the base configuration's "AlwaysCloseAppList" and "CanCloseAppList"
/// (split at ',', pieces kept as they are); false when there is no base configuration (null texts) or they were
/// filled before.
bool readProgramLists(const char16_t* alwaysCloseList, const char16_t* canCloseList);
const base::CPArray<base::CPString>& getAlwaysCloseList();
const base::CPArray<base::CPString>& getCanCloseList();
/// Forgets both lists (for tests).
void resetProgramLists();

/// Closes every always-close program that runs; true when at least one was closed.
bool closeListedPrograms();
/// The retry of a mapping that failed: from startIndex on, closes the first can-close program that runs and
/// returns the index after it. When none is left the user is told that memory is too short, and after 2000 ms the
/// program ends with exit code 1.
int closeNextLowMemoryProgram(int startIndex);
/// How the program ends when memory is too short (for tests; null restores the process exit).
void setLowMemoryExit(void (*exitProgram)(int code));

}  // namespace device
