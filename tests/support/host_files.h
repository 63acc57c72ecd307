#pragma once

// Host files as the tests see them: the program path of a host path, files
// written and read back byte by byte, and 8-bit text files opened the way the
// kernel opens its own.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/io/disk_file.h"
#include "platform/os/text.h"

namespace testsupport {

/// The program path ("C:\tmp\...") of a host path.
inline std::u16string programPath(const std::filesystem::path& host) {
    std::u16string path = u"C:" + platform::fromUtf8(host.string());
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

inline void writeBytes(const std::filesystem::path& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary) << bytes;
}

/// The whole file; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// An 8-bit (code page) text file; null when it does not open.
inline std::unique_ptr<base::CPDiskFile> openFile(const std::filesystem::path& host, bool write) {
    auto file = std::make_unique<base::CPDiskFile>();
    const std::uint32_t flags =
        write ? (base::kFileWrite | base::kFileCreate) : (base::kFileRead | base::kFileShareRead);
    if (base::failed(file->open(programPath(host).c_str(), flags, base::kTextAnsi))) return nullptr;
    return file;
}

}  // namespace testsupport
