#pragma once

// The scratch file a fuzz target rewrites for every input, for readers that
// take a path rather than bytes.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

#include "platform/os/path.h"

namespace fuzzsupport {

/// One file a run, named for the target and the process, in memory where the
/// machine has a place for it; removed when the run ends.
class ScratchFile {
public:
    ScratchFile(const std::string& stem, const std::string& extension)
        : m_path((std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path()) /
                 ("wendar_fuzz_" + stem + "_" + std::to_string(getpid()) + extension)) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    /// Replaces the file's contents with `bytes`.
    void write(std::span<const std::uint8_t> bytes) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path& hostPath() const { return m_path; }
    /// The file's path as the programs name it.
    std::u16string dataPath() const { return platform::paths().fromHost(m_path); }

private:
    std::filesystem::path m_path;
};

}  // namespace fuzzsupport
