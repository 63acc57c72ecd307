#pragma once

// A full disk for a test: a small file system mounted in a user and mount
// namespace of a child process's own, filled to its last block.

#include <filesystem>

namespace testsupport {

/// Runs `body` in a child process with a full file system mounted on `disk`
/// (an empty folder) and gives the child's wait status, or -1 where no such
/// namespace can be made here (the test then skips). The file system holds
/// one file, "fill", of all its room.
int runOnAFullDisk(const std::filesystem::path& disk, int (*body)(const std::filesystem::path& disk));

}  // namespace testsupport
