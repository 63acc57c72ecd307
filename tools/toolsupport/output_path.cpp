/*
 * Tests a target path by queries alone and returns the first obstacle as text, leaving the disk
 * unchanged.
 */
#include "output_path.h"

#include <filesystem>
#include <system_error>

namespace toolsupport {

std::string whyNotWritable(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(file);
    if (fs::is_directory(path, error)) return file + " is a folder; name the file to write in it";
    // A bare name such as out.txt has no parent, so the current folder is tested.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::exists(folder, error)) return "the folder " + folder.string() + " does not exist; make it first";
    if (!fs::is_directory(folder, error)) return folder.string() + " is no folder";
    return {};
}

}  // namespace toolsupport
