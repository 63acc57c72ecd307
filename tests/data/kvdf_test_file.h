#pragma once

// Map data files assembled byte by byte from their stored layout, for the
// readers' tests, the fuzz target and the benchmarks. Nothing here calls the
// readers or the writers: offsets, bit fields, the checksum and the text
// scrambling are laid out by hand, so a mistake shared by reader and writer
// still shows.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kvdftest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kTextKey[8] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xB4, 0x2D, 0xF9};

inline void put8(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = static_cast<std::uint8_t>(v);
}
inline void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    put8(b, at, v);
    put8(b, at + 1, v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
/// An object reference as records store it, at `at`: the id's region and slot, its upper three bytes, low first.
inline void putReference(Bytes& b, std::size_t at, std::uint32_t id) {
    put16(b, at, (id >> 8) & 0xFFFF);
    put8(b, at + 2, id >> 24);
}
/// The same reference appended to `b`.
inline void pushReference(Bytes& b, std::uint32_t id) { putReference(b, b.size(), id); }
inline void putDouble(Bytes& b, std::size_t at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put32(b, at, static_cast<std::uint32_t>(bits));
    put32(b, at + 4, static_cast<std::uint32_t>(bits >> 32));
}
/// A self-relative 32-bit offset at `field` leading to `target`.
inline void putRel32(Bytes& b, std::size_t field, std::size_t target) {
    put32(b, field, static_cast<std::uint32_t>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(field)));
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

/// Little-endian bit fields, least significant bit first.
class BitWriter {
public:
    void put(std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            if (m_bit / 8 >= m_bytes.size()) m_bytes.push_back(0);
            if ((value >> i) & 1u) m_bytes[m_bit / 8] |= static_cast<std::uint8_t>(1u << (m_bit % 8));
            ++m_bit;
        }
    }
    std::size_t bits() const { return m_bit; }
    /// The bytes with four spare zero bytes, as readers of 32-bit words expect.
    Bytes bytes() const {
        Bytes out = m_bytes;
        out.resize(out.size() + 4, 0);
        return out;
    }

private:
    Bytes m_bytes;
    std::size_t m_bit = 0;
};

struct Rect {
    std::int32_t minX, minY, maxX, maxY;
};

/// Widths of the packed rectangle table: base fields of 24 bits, entries of 16.
inline constexpr int kBaseWidth = 24;
inline constexpr int kEntryWidth = 16;

struct RegionSpec {
    int number = 1;
    Rect rect{0, 0, 1000, 1000};
    /// Later revision: (feature-code table index, count); earlier: (feature code, count).
    std::vector<std::pair<int, int>> runs;
    /// Records of slots 1..N.
    std::vector<Bytes> records;
    /// Rectangles of slots 1..N for the packed table (the region rectangle when missing).
    std::vector<Rect> objectRects;
    std::vector<int> ghosts;
    /// 0xA0, 0xB0 or 0xC0 when ghosts are listed; 0x90 otherwise.
    std::uint8_t type = 0x90;
    /// 1 for a zlib-compressed record.
    int compression = 0;
    /// A region index entry with this volume (0: in this file).
    int volume = 0;
    /// The width of each of the four fields of a rectangle table entry.
    int entryWidth = kEntryWidth;
};

struct TreeNode {
    int region;
    Rect rect;
    int child1 = -1;  // index into the layer's nodes, -1 for none
    int child2 = -1;
};

struct LayerSpec {
    int number = 1;
    std::uint8_t mask = 1;
    int firstRegion = 1;
    int regionCount = 1;
    std::vector<std::uint16_t> codes;
    std::vector<TreeNode> nodes;  // node 0 is the root
};

struct FeatureCode {
    std::uint16_t code;
    std::uint16_t classId;
    std::uint32_t count;
};

struct FileSpec {
    bool early = false;
    std::array<std::uint8_t, 5> version{5, 0, 5, 0, 6};  // bytes 14, 15, 20, 21, 22
    std::uint16_t codePage = 1250;
    std::uint8_t charset = 238;
    std::uint8_t fileKind = 0;
    Rect extent{0, 0, 100000, 100000};
    std::vector<std::uint8_t> countries;
    std::array<std::uint8_t, 16> identifier{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<std::pair<std::string, std::string>> manifest;
    std::vector<FeatureCode> featureCodes;
    std::vector<std::string> strings;
    std::vector<RegionSpec> regions;
    std::vector<LayerSpec> layers;
    std::uint32_t unitNumerator = 1, unitDenominator = 100;
    double projectionScale = 0.9993, meridian = 19.0;
    std::int32_t easting = -500000, northing = 5300000;
    /// Grid origin and cell sizes of compact points.
    std::int32_t gridX = 0, gridY = 0, cellWidth = 4096, cellHeight = 4096;
    bool noRegionIndex = false;
    /// Strings coded with the kernel's prefix code instead of scrambled.
    bool codedStrings = false;
    /// Offsets of the strings in the string table, filled by `build`.
    mutable std::vector<std::uint32_t> stringOffsets;
    /// File offsets of the region records, filled by `build`.
    mutable std::vector<std::size_t> regionOffsets;
};

inline FileSpec earlySpec() {
    FileSpec spec;
    spec.early = true;
    spec.version = {3, 0, 3, 0, 2};
    return spec;
}

/// Writes a plain parcel header at the start of `parcel` whose payload starts at `payloadAt`.
inline void parcelHead(Bytes& parcel, bool early, std::size_t payloadAt, std::uint8_t typeByte = 0x10) {
    if (early) {
        put8(parcel, 5, 0);
        put16(parcel, 9, static_cast<std::uint32_t>(payloadAt - 9));
    } else {
        put8(parcel, 2, typeByte);
        put16(parcel, 3, static_cast<std::uint32_t>(payloadAt - 3));
    }
    if (parcel.size() < payloadAt) parcel.resize(payloadAt, 0);
}

inline Bytes regionRecord(const FileSpec& spec, const RegionSpec& r) {
    Bytes rec;
    const std::size_t rectAt = spec.early ? 22 : 10;
    const std::size_t runsAt = spec.early ? 44 : 27;
    const std::size_t runSize = spec.early ? 6 : 3;
    put32(rec, rectAt, static_cast<std::uint32_t>(r.rect.minX));
    put32(rec, rectAt + 4, static_cast<std::uint32_t>(r.rect.maxY));
    put32(rec, rectAt + 8, static_cast<std::uint32_t>(r.rect.maxX));
    put32(rec, rectAt + 12, static_cast<std::uint32_t>(r.rect.minY));
    if (spec.early) {
        put16(rec, 42, static_cast<std::uint32_t>(r.runs.size()));
        int slot = 1;
        for (std::size_t i = 0; i < r.runs.size(); ++i) {
            put16(rec, runsAt + runSize * i, static_cast<std::uint32_t>(r.runs[i].first));
            put16(rec, runsAt + runSize * i + 2, static_cast<std::uint32_t>(slot));
            put16(rec, runsAt + runSize * i + 4, static_cast<std::uint32_t>(r.runs[i].second));
            slot += r.runs[i].second;
        }
    } else {
        put8(rec, 26, static_cast<std::uint32_t>(r.runs.size()));
        for (std::size_t i = 0; i < r.runs.size(); ++i) {
            put8(rec, runsAt + runSize * i, static_cast<std::uint32_t>(r.runs[i].first));
            put16(rec, runsAt + runSize * i + 1, static_cast<std::uint32_t>(r.runs[i].second));
        }
    }
    rec.resize(runsAt + runSize * r.runs.size(), 0);
    // Packed header: bases, four widths, the unused pair, the rectangle table.
    BitWriter bits;
    bits.put(static_cast<std::uint32_t>(r.rect.minX), kBaseWidth);
    bits.put(static_cast<std::uint32_t>(r.rect.minY), kBaseWidth);
    const int width = r.entryWidth;
    for (int i = 0; i < 4; ++i) bits.put(static_cast<std::uint32_t>(width), 5);
    bits.put(0, width);
    bits.put(0, width);
    for (std::size_t s = 0; s < r.records.size(); ++s) {
        const Rect o = s < r.objectRects.size() ? r.objectRects[s] : r.rect;
        bits.put(static_cast<std::uint32_t>(o.minX - r.rect.minX), width);
        bits.put(static_cast<std::uint32_t>(o.minY - r.rect.minY), width);
        bits.put(static_cast<std::uint32_t>(o.maxX - o.minX), width);
        bits.put(static_cast<std::uint32_t>(o.maxY - o.minY), width);
    }
    append(rec, bits.bytes());
    const std::size_t payload = rec.size();

    Bytes table;
    const std::size_t n = r.records.size();
    if (spec.early) {
        // {N, S, S 16-bit offsets, N - S 3-byte offsets}, offsets from the list end.
        const std::size_t s = std::min<std::size_t>(n, 2);  // two short entries, the rest long
        put32(table, 0, static_cast<std::uint32_t>(n));
        put32(table, 4, static_cast<std::uint32_t>(s));
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i < s) {
                put16(table, 8 + 2 * i, offset);
            } else {
                const std::size_t at = 8 + 2 * s + 3 * (i - s);
                put16(table, at, offset & 0xFFFF);
                put8(table, at + 2, offset >> 16);
            }
            offset += static_cast<std::uint32_t>(r.records[i].size());
        }
        table.resize(8 + 3 * n - s, 0);
        for (const Bytes& record : r.records) append(table, record);
        put32(rec, 38, 0);
    } else {
        // Bit-packed offsets: N - 1 in 9 bits, w - 1 in 5, N - 1 steps of w bits.
        const int w = 16;
        BitWriter offsets;
        offsets.put(static_cast<std::uint32_t>(n - 1), 9);
        offsets.put(w - 1, 5);
        for (std::size_t i = 0; i + 1 < n; ++i) offsets.put(static_cast<std::uint32_t>(r.records[i].size()), w);
        const std::size_t tableSize = (n * w + 21) / 8;
        table = offsets.bytes();
        table.resize(tableSize, 0);
        if (!r.ghosts.empty()) {
            if (r.type == 0xC0) {
                put16(table, table.size(), static_cast<std::uint32_t>(r.ghosts.size()));
            } else {
                put8(table, table.size(), static_cast<std::uint32_t>(r.ghosts.size()));
            }
            for (const int g : r.ghosts) {
                if (r.type == 0xA0) {
                    put8(table, table.size(), static_cast<std::uint32_t>(g));
                } else {
                    put16(table, table.size(), static_cast<std::uint32_t>(g));
                }
            }
        }
        // Records follow at payload + list size + offset, slot 1 at offset T.
        for (const Bytes& record : r.records) append(table, record);
    }
    table.resize(table.size() + 8, 0);
    if (spec.early) {
        put16(rec, 9, static_cast<std::uint32_t>(payload - 9));
        put8(rec, 5, 0);
    } else {
        put8(rec, 2, r.ghosts.empty() ? 0x90 : r.type);
        put16(rec, 3, static_cast<std::uint32_t>(payload - 3));
    }
    append(rec, table);
    if (r.compression && !spec.early) {
        Bytes packed(compressBound(static_cast<uLong>(rec.size() - 9)));
        uLongf packedSize = static_cast<uLongf>(packed.size());
        compress(packed.data(), &packedSize, rec.data() + 9, static_cast<uLong>(rec.size() - 9));
        Bytes out(rec.begin(), rec.begin() + 9);
        out[2] = static_cast<std::uint8_t>((out[2] & 0xF0) | r.compression);
        put32(out, 9, static_cast<std::uint32_t>(rec.size() - 9));
        put32(out, 13, static_cast<std::uint32_t>(packedSize));
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
        return out;
    }
    return rec;
}

/// {first, highest, count, one self-relative offset per number} with the
/// entries behind it; each entry gets `entrySize` bytes filled by `fill`.
template <class Fill>
inline std::size_t indexPayload(Bytes& file, int first, int highest, const std::vector<int>& present,
                                std::size_t entrySize, Fill fill) {
    const std::size_t at = file.size();
    const int count = highest - first + 1;
    put32(file, at, static_cast<std::uint32_t>(first));
    put32(file, at + 4, static_cast<std::uint32_t>(highest));
    put32(file, at + 8, static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) put32(file, at + 12 + 4 * static_cast<std::size_t>(i), 0x80000000u);
    for (const int number : present) {
        const std::size_t entry = file.size();
        file.resize(entry + entrySize, 0);
        putRel32(file, at + 12 + 4 * static_cast<std::size_t>(number - first), entry);
        fill(number, entry);
    }
    return at;
}

inline Bytes build(const FileSpec& spec) {
    Bytes file(411, 0);
    put8(file, 14, spec.version[0]);
    put8(file, 15, spec.version[1]);
    put8(file, 20, spec.version[2]);
    put8(file, 21, spec.version[3]);
    put8(file, 22, spec.version[4]);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t random = static_cast<std::uint8_t>(0x37 * (i + 1));
        put8(file, 30 + i, random);
        put8(file, 46 + i, spec.identifier[i] ^ random);
    }
    put16(file, 74, spec.codePage);
    put8(file, 76, spec.charset);
    put8(file, 78, spec.fileKind);
    put32(file, 87, static_cast<std::uint32_t>(spec.extent.minX));
    put32(file, 91, static_cast<std::uint32_t>(spec.extent.minY));
    put32(file, 95, static_cast<std::uint32_t>(spec.extent.maxX));
    put32(file, 99, static_cast<std::uint32_t>(spec.extent.maxY));
    put8(file, 103, static_cast<std::uint32_t>(spec.countries.size()));
    for (std::size_t i = 0; i < spec.countries.size(); ++i) put8(file, 104 + i, spec.countries[i]);
    putRel32(file, 407, 411);
    const std::size_t block = 411;
    file.resize(block + 30, 0);
    for (std::size_t field : {0u, 4u, 8u, 12u, 17u, 22u, 26u}) put32(file, block + field, 0x80000000u);
    put8(file, block + 21, 1);  // no road graph

    // The manifest lies inside the checked range.
    if (!spec.manifest.empty()) {
        const std::size_t at = file.size();
        putRel32(file, block + 26, at);
        put16(file, at, static_cast<std::uint32_t>(2 * spec.manifest.size()));
        file.resize(at + 2 + 8 * spec.manifest.size(), 0);
        std::size_t field = at + 2;
        for (const auto& [key, value] : spec.manifest) {
            for (const std::string* text : {&key, &value}) {
                const std::size_t t = file.size();
                putRel32(file, field, t);
                field += 4;
                put16(file, t, static_cast<std::uint32_t>(text->size()));
                for (std::size_t i = 0; i < text->size(); ++i)
                    put8(file, t + 2 + i, static_cast<std::uint8_t>((*text)[i]) ^ kTextKey[i % 8]);
            }
        }
    }

    // Config parcel: the feature-code table and the parameter record.
    const std::size_t config = file.size();
    putRel32(file, block + 0, config);
    {
        Bytes parcel;
        const std::size_t payloadAt = spec.early ? 28 : 24;
        parcelHead(parcel, spec.early, payloadAt);
        Bytes payload;
        put16(payload, 0, static_cast<std::uint32_t>(spec.featureCodes.size()));
        for (std::size_t i = 0; i < spec.featureCodes.size(); ++i) {
            put16(payload, 2 + 8 * i, spec.featureCodes[i].code);
            put16(payload, 4 + 8 * i, spec.featureCodes[i].classId);
            put32(payload, 6 + 8 * i, spec.featureCodes[i].count);
        }
        payload.resize(2 + 8 * spec.featureCodes.size(), 0);
        const std::size_t params = payload.size();
        Bytes p(67, 0);
        // The origin of the region bases is 0; the compact grid has its own.
        put32(p, 16, static_cast<std::uint32_t>(spec.gridX));
        put32(p, 20, static_cast<std::uint32_t>(spec.gridY));
        put32(p, 24, static_cast<std::uint32_t>(spec.cellWidth));
        put32(p, 28, static_cast<std::uint32_t>(spec.cellHeight));
        put32(p, 32, spec.unitNumerator);
        put32(p, 36, spec.unitDenominator);
        putDouble(p, 41, spec.projectionScale);
        putDouble(p, 49, spec.meridian);
        put32(p, 57, static_cast<std::uint32_t>(spec.easting));
        put32(p, 61, static_cast<std::uint32_t>(spec.northing));
        put8(p, 65, kBaseWidth);
        put8(p, 66, kBaseWidth);
        append(payload, p);
        put32(parcel, spec.early ? 15 : 9, 0);
        put32(parcel, spec.early ? 23 : 17, static_cast<std::uint32_t>(params));
        append(parcel, payload);
        append(file, parcel);
    }

    // String table, scrambled, texts from payload byte 8.
    {
        const std::size_t at = file.size();
        putRel32(file, block + 4, at);
        Bytes parcel;
        const std::size_t payloadAt = spec.early ? 13 : 9;
        parcelHead(parcel, spec.early, payloadAt);
        if (!spec.early) put32(parcel, 5, 0);
        Bytes payload(8, 0);
        spec.stringOffsets.clear();
        if (spec.codedStrings) {
            // Model: flags (strings start on bytes), table length, byte values by rank.
            parcel[2] = static_cast<std::uint8_t>((parcel[2] & 0xF0) | 3);
            std::vector<std::uint8_t> table = {0};
            for (const std::string& text : spec.strings)
                for (const char c : text)
                    if (std::find(table.begin(), table.end(), static_cast<std::uint8_t>(c)) == table.end())
                        table.push_back(static_cast<std::uint8_t>(c));
            payload.push_back(1);
            payload.push_back(static_cast<std::uint8_t>(table.size()));
            append(payload, table);
            // Codes, most significant bit first: 3 bits of group, then the
            // rank's offset in the group in group + 1 bits.
            const int bases[] = {0, 2, 6, 14, 30, 62, 128};
            Bytes codes;
            std::size_t bit = 0;
            auto putBit = [&](int v) {
                if (bit / 8 >= codes.size()) codes.push_back(0);
                if (v) codes[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
                ++bit;
            };
            for (const std::string& text : spec.strings) {
                spec.stringOffsets.push_back(static_cast<std::uint32_t>(bit / 8));
                for (std::size_t i = 0; i <= text.size(); ++i) {
                    const std::uint8_t c = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
                    const int rank = static_cast<int>(std::find(table.begin(), table.end(), c) - table.begin());
                    int g = 0;
                    while (rank >= bases[g + 1]) ++g;
                    for (int b = 2; b >= 0; --b) putBit((g >> b) & 1);
                    for (int b = g; b >= 0; --b) putBit(((rank - bases[g]) >> b) & 1);
                }
                bit = (bit + 7) / 8 * 8;
            }
            codes.resize(codes.size() + 4, 0);
            append(payload, codes);
        } else {
            for (const std::string& text : spec.strings) {
                spec.stringOffsets.push_back(static_cast<std::uint32_t>(payload.size() - 8));
                for (std::size_t i = 0; i <= text.size(); ++i) {
                    const std::uint8_t c = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
                    payload.push_back(c ^ kTextKey[i % 8]);
                }
            }
        }
        append(parcel, payload);
        append(file, parcel);
    }

    // The checked range ends where the config parcel begins.
    // Region records.
    std::vector<std::size_t> recordAt(spec.regions.size());
    for (std::size_t i = 0; i < spec.regions.size(); ++i) {
        recordAt[i] = file.size();
        append(file, regionRecord(spec, spec.regions[i]));
    }
    spec.regionOffsets = recordAt;
    // Region index.
    if (!spec.noRegionIndex) {
        const std::size_t parcel = file.size();
        putRel32(file, block + 8, parcel);
        Bytes head;
        parcelHead(head, spec.early, spec.early ? 12 : 8);
        append(file, head);
        int first = 1, highest = 1;
        std::vector<int> present;
        for (const RegionSpec& r : spec.regions) {
            highest = std::max(highest, r.number);
            present.push_back(r.number);
        }
        indexPayload(file, first, highest, present, 16, [&](int number, std::size_t entry) {
            for (std::size_t i = 0; i < spec.regions.size(); ++i) {
                if (spec.regions[i].number != number) continue;
                put16(file, entry + 10, static_cast<std::uint32_t>(spec.regions[i].volume));
                put32(file, entry + 12, static_cast<std::uint32_t>(recordAt[i]));
            }
        });
    }
    // Layers with their region trees.
    std::vector<std::size_t> layerAt(spec.layers.size());
    for (std::size_t l = 0; l < spec.layers.size(); ++l) {
        const LayerSpec& layer = spec.layers[l];
        layerAt[l] = file.size();
        Bytes parcel;
        put8(parcel, 10, layer.mask);
        put32(parcel, 17, static_cast<std::uint32_t>(layer.firstRegion));
        put16(parcel, 21, static_cast<std::uint32_t>(layer.regionCount));
        put16(parcel, 23, static_cast<std::uint32_t>(layer.codes.size()));
        for (std::size_t c = 0; c < layer.codes.size(); ++c) put16(parcel, 25 + 2 * c, layer.codes[c]);
        const std::size_t root = 25 + 2 * layer.codes.size() + 2;
        put8(parcel, 2, 0x20);
        put16(parcel, 3, static_cast<std::uint32_t>(root - 3));
        parcel.resize(root, 0);
        std::vector<std::size_t> nodeAt;
        for (std::size_t n = 0; n < layer.nodes.size(); ++n) nodeAt.push_back(root + 27 * n);
        for (std::size_t n = 0; n < layer.nodes.size(); ++n) {
            const TreeNode& node = layer.nodes[n];
            const std::size_t at = nodeAt[n];
            put16(parcel, at, static_cast<std::uint32_t>(node.region));
            put32(parcel, at + 2, static_cast<std::uint32_t>(node.rect.minX));
            put32(parcel, at + 6, static_cast<std::uint32_t>(node.rect.minY));
            put32(parcel, at + 10, static_cast<std::uint32_t>(node.rect.maxX));
            put32(parcel, at + 14, static_cast<std::uint32_t>(node.rect.maxY));
            put32(parcel, at + 19, 0x80000000u);
            put32(parcel, at + 23, 0x80000000u);
            if (node.child1 >= 0) putRel32(parcel, at + 19, nodeAt[static_cast<std::size_t>(node.child1)]);
            if (node.child2 >= 0) putRel32(parcel, at + 23, nodeAt[static_cast<std::size_t>(node.child2)]);
        }
        parcel.resize(root + 27 * layer.nodes.size(), 0);
        append(file, parcel);
    }
    if (!spec.layers.empty()) {
        const std::size_t parcel = file.size();
        putRel32(file, block + 12, parcel);
        Bytes head;
        parcelHead(head, spec.early, spec.early ? 12 : 8);
        append(file, head);
        int first = spec.layers.front().number, highest = first;
        std::vector<int> present;
        for (const LayerSpec& l : spec.layers) {
            first = std::min(first, l.number);
            highest = std::max(highest, l.number);
            present.push_back(l.number);
        }
        indexPayload(file, first, highest, present, 12, [&](int number, std::size_t entry) {
            for (std::size_t l = 0; l < spec.layers.size(); ++l)
                if (spec.layers[l].number == number) put32(file, entry + 8, static_cast<std::uint32_t>(layerAt[l]));
        });
    }
    file.resize(file.size() + 16, 0);
    for (char c : std::string("MJBM")) file.push_back(static_cast<std::uint8_t>(c));

    // Checksum over header bytes 20..410 and the offset block up to the config parcel.
    const std::uint32_t covered = static_cast<std::uint32_t>(config - block);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, file.data() + 20, 391);
    crc = crc32(crc, file.data() + block, covered);
    put32(file, 16, static_cast<std::uint32_t>(crc));
    return file;
}

/// Recomputes the checksum after a test changed covered bytes.
inline void fixChecksum(Bytes& file) {
    const std::size_t block = 411;
    std::uint32_t covered = 0;
    std::memcpy(&covered, file.data() + block, 4);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, file.data() + 20, 391);
    crc = crc32(crc, file.data() + block, covered);
    put32(file, 16, static_cast<std::uint32_t>(crc));
}

}  // namespace kvdftest
