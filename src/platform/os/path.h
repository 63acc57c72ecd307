#pragma once

// Paths inside the programs are UTF-16 with backslashes, compared without
// regard to case. They become host paths here, once, at the boundary.
//
// On a device, "\" is the device's storage folder and no path can climb out
// of it with ".."; the device has no current folder, so a path without a
// leading backslash starts there too. On the PC, "C:\" is the host's "/"; paths without a drive
// are taken from the host's current folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace platform {

/// Lower case of one UTF-16 unit for name comparison: ASCII, Latin-1 and
/// Latin Extended-A (which holds the Polish letters). Other units are kept.
char16_t foldCase(char16_t c);

/// Whether two names are equal without regard to case.
bool equalsNoCase(std::u16string_view a, std::u16string_view b);

/// Whether a file name matches a pattern of '*' (any run) and '?' (one unit),
/// without regard to case. "*.*" matches every name, also one without a dot.
bool matchesWildcard(std::u16string_view pattern, std::u16string_view name);

/// How program paths become host paths.
class PathMap {
public:
    /// A device whose "\" is the given host folder.
    static PathMap device(std::filesystem::path storage);
    /// The PC: "C:\" is the host's "/".
    static PathMap host();

    /// Translates a program path. Components are matched case-insensitively
    /// against what exists; what does not exist yet keeps its spelling.
    /// ERROR_ACCESS_DENIED for a device path that climbs out of the storage,
    /// ERROR_INVALID_NAME for an empty path, a foreign drive or a NUL unit.
    Error toHost(std::u16string_view path, std::filesystem::path& out) const;

    /// The program path of a host path, or an empty text when it lies outside.
    std::u16string fromHost(const std::filesystem::path& host) const;

    bool isDevice() const { return device_; }
    /// The host folder that stands for "\" (the storage on a device, "/" on the PC).
    const std::filesystem::path& root() const { return root_; }

private:
    PathMap(std::filesystem::path root, bool device) : root_(std::move(root)), device_(device) {}
    /// Whether a host path, its links followed, lies outside the root.
    bool leavesRoot(const std::filesystem::path& host) const;

    std::filesystem::path root_;
    bool device_;
};

/// The process-wide map, set first thing in main before any thread starts;
/// the PC map until then.
const PathMap& paths();
void setPaths(PathMap map);

/// The program path of the folder of a program path: everything before its
/// last backslash (or slash); empty when there is none.
std::u16string parentFolder(std::u16string_view path);

}  // namespace platform
