#pragma once

// What the file tests share: program paths of host files, and files
// assembled byte by byte.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/text.h"

namespace iotest {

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

inline std::string readBytes(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace iotest
