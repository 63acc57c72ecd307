#pragma once

// Lays out the demo device of the project's script (device.ini beside storage/, the styling, sheets and map of the
// sample town) in a folder of the test's own, from the given source tree and build.

#include <filesystem>
#include <string>

namespace testsupport {

/// The device folder (`demo`/device), or empty with the script's output in `message`. With `realMap` the map is
/// Liechtenstein, built from the real data that WENDAR_TEST_DATA names, as the script builds it.
std::filesystem::path layOutDemoDevice(const std::filesystem::path& demo, const std::string& sourceRoot,
                                       const std::string& buildRoot, std::string& message, bool realMap = false);

}  // namespace testsupport
