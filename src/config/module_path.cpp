/*
 * Reads the /proc/self/exe link and converts its target to a program path; a failed read gives an
 * empty string.
 */
#include "config/module_path.h"

#include <filesystem>

#include "platform/os/path.h"

namespace kernel {

std::u16string runningModulePath() {
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return platform::paths().fromHost(executable);
}

}  // namespace kernel
