#pragma once

// Host files as the tests see them: the program path of a host path, and
// files written and read back byte by byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace testsupport
