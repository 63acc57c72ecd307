#pragma once

// Small helpers of the writer tests: little-endian reads of raw bytes, the
// scrambling key applied by hand, and in-memory outputs; the failing one is shared.

#include "base/codec/kvdf_scrambler.h"
#include "base/io/file.h"
#include "base/io/mem_file.h"
#include "platform/os/path.h"
#include "support/failing_file.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace writerstest {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (std::uint32_t{b.at(at + 3)} << 24);
}
inline std::int32_t i32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }
inline std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t u24(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16);
}
/// The target of a self-relative 32-bit offset.
inline std::size_t follow(const Bytes& b, std::size_t at) {
    return at + static_cast<std::size_t>(static_cast<std::int64_t>(i32(b, at)));
}

/// XOR with the data files' key from the run's first byte.
inline std::string unscramble(const Bytes& b, std::size_t at, std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i)
        s.push_back(static_cast<char>(b.at(at + i) ^ base::kKvdfScrambleKey[i % 8]));
    return s;
}

/// The contents of a memory file.
inline Bytes bytesOf(base::CPMemFile& file) {
    std::uint32_t length = 0;
    (void)file.getLength(length);  // a file that holds nothing stays at 0
    return Bytes(file.getData(), file.getData() + length);
}

inline Bytes readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readHostText(const std::filesystem::path& path) {
    const Bytes b = readHostFile(path);
    return std::string(b.begin(), b.end());
}

inline std::u16string programPath(const std::filesystem::path& host) { return platform::paths().fromHost(host); }

using testsupport::CPFailingFile;

}  // namespace writerstest
