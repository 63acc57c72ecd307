#pragma once

// MFS1 archives laid out by hand from the format's rules, so that the readers are checked against bytes that share
// no code with the archive writer: the header, the id index, the name index in name order, then the data, each part
// and each entry's data starting on a 16-byte boundary.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct MfsEntry {
    std::uint32_t id;
    std::string name;
    std::string data;
};

namespace mfs_detail {

inline void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
inline void pad16(std::string& out) { out.resize((out.size() + 15) / 16 * 16, '\0'); }

}  // namespace mfs_detail

/// The archive of the entries, whose data follows in the order given.
inline std::string buildMfsArchive(const std::vector<MfsEntry>& entries) {
    using mfs_detail::pad16;
    using mfs_detail::put32;
    const auto n = static_cast<std::uint32_t>(entries.size());
    auto byName = entries;
    std::sort(byName.begin(), byName.end(), [](const MfsEntry& a, const MfsEntry& b) { return a.name < b.name; });
    const std::uint32_t nameIndex = (32 + 4 + 12 * n + 15) / 16 * 16;
    std::uint32_t nameEnd = nameIndex + 4 + 4 * n;
    for (const auto& e : byName) nameEnd += 12 + static_cast<std::uint32_t>(e.name.size()) + 1;
    const std::uint32_t dataArea = (nameEnd + 15) / 16 * 16;
    std::map<std::uint32_t, std::uint32_t> offsetOf;
    std::uint32_t at = dataArea;
    for (const auto& e : entries) {
        offsetOf[e.id] = at;
        at = (at + static_cast<std::uint32_t>(e.data.size()) + 15) / 16 * 16;
    }
    std::string out("MFS1\x01\x00\x00", 7);
    put32(out, at);
    put32(out, 32);
    put32(out, nameIndex);
    put32(out, dataArea);
    out.resize(32, '\0');
    put32(out, n);
    for (const auto& e : entries) {
        put32(out, offsetOf[e.id]);
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put32(out, e.id);
    }
    pad16(out);
    EXPECT_EQ(out.size(), nameIndex);
    put32(out, n);
    std::uint32_t entryAt = nameIndex + 4 + 4 * n;
    for (const auto& e : byName) {
        put32(out, entryAt);
        entryAt += 12 + static_cast<std::uint32_t>(e.name.size()) + 1;
    }
    for (const auto& e : byName) {
        put32(out, offsetOf[e.id]);
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put32(out, e.id);
        out += e.name;
        out += '\0';
    }
    pad16(out);
    EXPECT_EQ(out.size(), dataArea);
    for (const auto& e : entries) {
        out += e.data;
        pad16(out);
    }
    return out;
}

}  // namespace testsupport
