/*
 * Reads the whole file into memory and walks its RIFF chunks, header by header, up to the data
 * chunk.
 */
#include "support/wave_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string wavData(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = std::uint8_t(b[at + 4]) | std::uint8_t(b[at + 5]) << 8 |
                                   std::uint8_t(b[at + 6]) << 16 | std::uint32_t(std::uint8_t(b[at + 7])) << 24;
        // A size beyond the end of the file yields just the bytes present.
        if (b.compare(at, 4, "data") == 0) return b.substr(at + 8, std::min<std::size_t>(size, b.size() - at - 8));
        // Chunks are padded to even length: size 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace testsupport
