#pragma once

// Road graph files assembled byte by byte from a small sketch of nodes and
// links, in the stored layouts of the three graph kinds, independent of any
// writer of the system.

#include "base/codec/compress.h"
#include "data/file_graph.h"
#include "data/road_graph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/text.h"

namespace graphtest {

/// Little-endian bytes with fields that are patched once their target is known.
class Bytes {
public:
    std::size_t size() const { return m_bytes.size(); }
    void u8(std::uint32_t v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
    void u24(std::uint32_t v) { u16(v), u8(v >> 16); }
    void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
    void zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void append(const std::vector<std::uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void put24(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 3; ++i) m_bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    /// A 4-byte self-relative offset at field pointing at target.
    void rel32(std::size_t field, std::size_t target) {
        put32(field, static_cast<std::uint32_t>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(field)));
    }
    void rel24(std::size_t field, std::size_t target) { put24(field, static_cast<std::uint32_t>(target - field)); }
    std::vector<std::uint8_t>& data() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

inline constexpr std::uint32_t kNone32 = 0x80000000u;

/// A volume's network. Node n is nodes[n - 1], link n is links[n - 1].
struct Sketch {
    struct Node {
        std::int32_t x = 0, y = 0;
        /// Link numbers, or 0xFFFFFF - n for external node n.
        std::vector<std::uint32_t> entries;
        int leading = -1;  // -1: all entries
        // Compact form: grid cell and offsets.
        int column = 0, row = 0;
        std::int16_t dx = 0, dy = 0;
    };
    struct Link {
        std::uint32_t road = 0;  // 24-bit object reference
        std::uint32_t start = 0, end = 0;
        std::uint8_t value = 0, flags = 0, classAccess = 0;
    };
    int volume = 0;
    std::uint32_t threshold = 0xFFFFFF - 32000;
    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> externals;  // (external number, node)
    bool withObjectList = true;
    std::int32_t grid[4] = {1000, 2000, 100, 50};  // compact form: origin x, origin y, cell width, cell height
    /// Split form: first node / link number of levels 0 to 6, then the bound.
    std::uint32_t nodeBounds[8] = {};
    std::uint32_t linkBounds[8] = {};

    Node& node(std::int32_t x, std::int32_t y, std::vector<std::uint32_t> entries) {
        nodes.push_back({x, y, std::move(entries)});
        return nodes.back();
    }
    void link(std::uint32_t road, std::uint32_t start, std::uint32_t end, std::uint8_t flags = 0,
              std::uint8_t classAccess = 0, std::uint8_t value = 0) {
        links.push_back({road, start, end, value, flags, classAccess});
    }
};

/// The road object id of an object reference in a volume.
inline data::IDObject_t roadId(std::uint32_t reference, int volume) {
    return (reference << 8) | static_cast<std::uint32_t>(volume);
}

namespace detail {

inline void linkArray(Bytes& b, const Sketch& s, std::uint32_t first, std::uint32_t bound) {
    b.u32(bound - first + 1);  // the records, record B included
    b.u32(first - 1);          // base B: bytes 4-15 are record B, whose number is never used
    b.zeros(8);
    for (std::uint32_t n = first; n < bound; ++n) {
        const auto& l = s.links[n - 1];
        b.u24(l.road), b.u24(l.start), b.u24(l.end), b.u8(l.value), b.u8(l.flags), b.u8(l.classAccess);
    }
}

inline void nodeIndex(Bytes& b, const Sketch& s, std::uint32_t first, std::uint32_t bound, bool compact) {
    const std::size_t start = b.size();
    const std::uint32_t count = bound - first;
    b.u32(first), b.u32(count), b.u32(count);
    b.zeros(3 * count);
    for (std::uint32_t n = first; n < bound; ++n) {
        const auto& node = s.nodes[n - 1];
        b.rel24(start + 12 + 3 * (n - first), b.size());
        if (compact) {
            b.u8(static_cast<std::uint32_t>(node.column | (node.row << 4)));
            b.u16(static_cast<std::uint16_t>(node.dx)), b.u16(static_cast<std::uint16_t>(node.dy));
        } else {
            b.u32(static_cast<std::uint32_t>(node.x)), b.u32(static_cast<std::uint32_t>(node.y));
        }
        const int leading = node.leading < 0 ? static_cast<int>(node.entries.size()) : node.leading;
        b.u8(static_cast<std::uint32_t>(node.entries.size() | (leading << 4)));
        for (const auto e : node.entries) b.u24(e);
    }
}

/// Object link index: region = reference >> 9, slot = reference & 0x1FF.
inline void objectIndex(Bytes& b, const Sketch& s) {
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> first;
    for (std::uint32_t n = 1; n <= s.links.size(); ++n) {
        const std::uint32_t ref = s.links[n - 1].road;
        first[ref >> 9].emplace(ref & 0x1FF, n);
    }
    if (first.empty()) first[1][1] = 0;
    const std::uint32_t r0 = first.begin()->first;
    const std::uint32_t rLast = first.rbegin()->first;
    const std::size_t top = b.size();
    b.u32(r0), b.u32(rLast), b.u32(rLast - r0 + 1);
    b.zeros(3 * (rLast - r0 + 1));
    for (const auto& [region, slots] : first) {
        b.rel24(top + 12 + 3 * (region - r0), b.size());
        const std::uint32_t s0 = slots.begin()->first;
        const std::uint32_t sLast = slots.rbegin()->first;
        b.u32(s0), b.u32(sLast), b.u32(sLast - s0 + 1);
        for (std::uint32_t slot = s0; slot <= sLast; ++slot) {
            const auto it = slots.find(slot);
            b.u24(it == slots.end() ? 0 : it->second);
        }
    }
}

inline void objectList(Bytes& b, const Sketch& s) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    for (std::uint32_t n = 1; n <= s.links.size(); ++n) entries.emplace_back(s.links[n - 1].road, n);
    std::stable_sort(entries.begin(), entries.end(), [](auto a, auto b) { return a.first < b.first; });
    b.u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [ref, link] : entries) b.u24(ref), b.u24(link);
}

inline void externalNodes(Bytes& b, const Sketch& s) {
    b.u32(static_cast<std::uint32_t>(s.externals.size()));
    for (const auto& [number, node] : s.externals) b.u32(number), b.u24(node);
}

}  // namespace detail

/// The payload of a regular (kind 1) or compact (kind 2) graph.
inline std::vector<std::uint8_t> singlePayload(const Sketch& s, bool compact = false) {
    Bytes b;
    // Header field positions of the two layouts.
    const std::size_t volumeAt = compact ? 19 : 3, thresholdAt = compact ? 20 : 4;
    const std::size_t linksAt = compact ? 24 : 8, nodesAt = compact ? 28 : 12, indexAt = compact ? 32 : 16;
    const std::size_t listAt = compact ? 40 : 20, externalAt = compact ? 36 : 24;
    b.u8(compact ? data::kGraphKindCompact : data::kGraphKindRegular);
    b.zeros(compact ? 43 : 27);
    b.data()[volumeAt] = static_cast<std::uint8_t>(s.volume);
    b.put32(thresholdAt, s.threshold);
    if (compact) {
        for (int i = 0; i < 4; ++i) b.put32(3 + 4 * i, static_cast<std::uint32_t>(s.grid[i]));
    }
    b.rel32(linksAt, b.size());
    detail::linkArray(b, s, 1, static_cast<std::uint32_t>(s.links.size()) + 1);
    b.rel32(nodesAt, b.size());
    detail::nodeIndex(b, s, 1, static_cast<std::uint32_t>(s.nodes.size()) + 1, compact);
    b.rel32(indexAt, b.size());
    detail::objectIndex(b, s);
    if (s.withObjectList) {
        b.rel32(listAt, b.size());
        detail::objectList(b, s);
    } else {
        b.put32(listAt, kNone32);
    }
    b.rel32(externalAt, b.size());
    detail::externalNodes(b, s);
    return b.data();
}

/// The payload of a split main file (kind 3).
inline std::vector<std::uint8_t> splitMainPayload(const Sketch& s) {
    Bytes b;
    b.u8(data::kGraphKindSplitMain);
    b.zeros(108);
    b.data()[3] = static_cast<std::uint8_t>(s.volume);
    b.put32(4, s.threshold);
    for (int k = 0; k < 8; ++k) {
        b.put32(9 + 4 * k, s.linkBounds[k]);
        b.put32(41 + 4 * k, s.nodeBounds[k]);
    }
    b.rel32(97, b.size());
    detail::objectIndex(b, s);
    b.rel32(101, b.size());
    detail::objectList(b, s);
    b.rel32(105, b.size());
    detail::externalNodes(b, s);
    return b.data();
}

/// The payload of the level file of level k (kind 4).
inline std::vector<std::uint8_t> splitLevelPayload(const Sketch& s, int k) {
    Bytes b;
    b.u8(data::kGraphKindSplitLevel);
    b.zeros(34);
    b.rel32(27, b.size());
    detail::linkArray(b, s, s.linkBounds[k], s.linkBounds[k + 1]);
    b.rel32(31, b.size());
    detail::nodeIndex(b, s, s.nodeBounds[k], s.nodeBounds[k + 1], false);
    return b.data();
}

/// A whole graph file: the 125-byte header, the graph parcel and the trailer.
inline std::vector<std::uint8_t> graphFile(const std::vector<std::uint8_t>& payload, int volume,
                                           std::uint8_t identifierSeed = 7, bool compressed = false) {
    Bytes b;
    b.zeros(125);
    for (int i = 0; i < 16; ++i) b.data()[41 + i] = static_cast<std::uint8_t>(identifierSeed + i);
    b.put32(65, 1);
    b.put32(69, static_cast<std::uint32_t>(volume));
    b.rel32(121, b.size());
    if (!compressed) {
        b.u16(0), b.u8(0);
        b.u16(6);  // payload at parcel byte 3 + 6
        b.zeros(4);
        b.append(payload);
    } else {
        std::uint32_t length = static_cast<std::uint32_t>(payload.size() * 2 + 64);
        std::vector<std::uint8_t> stream(length);
        if (base::CPZLib().compress(stream.data(), length, payload.data(),
                                    static_cast<std::uint32_t>(payload.size())) != 0)
            throw std::runtime_error("the sketch's parcel did not compress");
        stream.resize(length);
        b.u16(0), b.u8(1);
        b.u16(4);  // payload at the start of the inflated block
        b.zeros(4);
        b.u32(static_cast<std::uint32_t>(payload.size()));
        b.u32(static_cast<std::uint32_t>(stream.size()));
        b.append(stream);
    }
    b.u8('M'), b.u8('J'), b.u8('B'), b.u8('M');
    return b.data();
}

inline void writeFile(const std::filesystem::path& host, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::u16string programPath(const std::filesystem::path& host) {
    std::u16string path = u"C:" + platform::fromUtf8(host.string());
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

/// The data files that the graph tests pretend are attached, by volume.
inline std::map<int, data::SPGraphDataFile>& dataFiles() {
    static std::map<int, data::SPGraphDataFile> files;
    return files;
}

inline bool lookupDataFile(int volume, data::SPGraphDataFile* out) {
    const auto it = dataFiles().find(volume);
    if (it == dataFiles().end()) return false;
    *out = it->second;
    return true;
}

/// Pretends a data file is attached at volume; identifierSeed fills its identifier.
inline void attachDataFile(int volume, const std::u16string& path, std::uint8_t identifierSeed = 7, int kind = 0) {
    data::SPGraphDataFile file;
    file.path = path;
    file.kind = kind;
    for (int i = 0; i < 16; ++i) file.identifier[i] = static_cast<std::uint8_t>(identifierSeed + i);
    dataFiles()[volume] = file;
    data::setGraphDataFileLookup(&lookupDataFile);
}

}  // namespace graphtest
