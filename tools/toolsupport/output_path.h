#pragma once

// Checks on the file that a tool is told to write, made before its work starts, so that a mistyped folder is told
// at once and in words rather than as a failed write at the end.

#include <string>

namespace toolsupport {

/// Why the file cannot be written where it is named: its folder is missing or is no folder, or the name is a
/// folder. Empty when nothing stands in the way that can be seen before writing.
std::string whyNotWritable(const std::string& file);

}  // namespace toolsupport
