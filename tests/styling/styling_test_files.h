#pragma once

// Files for the styling tests: 8-bit text files on disk, opened the way the
// kernel opens its styling files.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/io/disk_file.h"
#include "platform/os/text.h"

namespace stylingtest {

inline std::u16string programPath(const std::filesystem::path& host) {
    std::u16string path = u"C:" + platform::fromUtf8(host.string());
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

inline void writeBytes(const std::filesystem::path& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::unique_ptr<base::CPDiskFile> openFile(const std::filesystem::path& host, bool write) {
    auto file = std::make_unique<base::CPDiskFile>();
    const std::uint32_t flags =
        write ? (base::kFileWrite | base::kFileCreate) : (base::kFileRead | base::kFileShareRead);
    if (base::failed(file->open(programPath(host).c_str(), flags, base::kTextAnsi))) return nullptr;
    return file;
}

}  // namespace stylingtest
