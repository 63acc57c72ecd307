#pragma once

// Files for the styling tests: 8-bit text files on disk, opened the way the
// kernel opens its styling files.

#include <filesystem>
#include <memory>
#include <string>

#include "base/io/disk_file.h"
#include "support/host_files.h"

namespace stylingtest {

using testsupport::programPath;
using testsupport::readBytes;
using testsupport::writeBytes;

inline std::unique_ptr<base::CPDiskFile> openFile(const std::filesystem::path& host, bool write) {
    auto file = std::make_unique<base::CPDiskFile>();
    const std::uint32_t flags =
        write ? (base::kFileWrite | base::kFileCreate) : (base::kFileRead | base::kFileShareRead);
    if (base::failed(file->open(programPath(host).c_str(), flags, base::kTextAnsi))) return nullptr;
    return file;
}

}  // namespace stylingtest
