#include "relation_pass.h"

#include <zlib.h>
#include <osmium/io/any_input.hpp>
#include <osmium/io/reader.hpp>
#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

namespace {

// The framing of a PBF file: each block is the size of its header (four
// bytes, most significant first), the header (its kind, and the size of the
// block's data), then the data.
constexpr std::uint32_t kMaxBlobHeaderSize = 64 * 1024;
constexpr std::uint32_t kMaxBlobDataSize = 32 * 1024 * 1024;
constexpr protozero::pbf_tag_type kHeaderType = 1, kHeaderDataSize = 3;
// A block's data: stored as it is, or deflated with its size before.
constexpr protozero::pbf_tag_type kBlobRaw = 1, kBlobRawSize = 2, kBlobZlib = 3;
// A block of objects holds groups, each of one kind of object.
constexpr protozero::pbf_tag_type kBlockGroup = 2;
constexpr protozero::pbf_tag_type kGroupNodes = 1, kGroupDenseNodes = 2, kGroupWays = 3, kGroupRelations = 4;

struct SPBlob {
    std::uint64_t offset = 0;  // of the size of its header
    std::uint64_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    bool isHeader = false;
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool readAt(std::FILE* f, std::uint64_t offset, std::string& out, std::size_t size) {
    out.resize(size);
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out.data(), 1, size, f) == size;
}

// Every block of the file by its framing, without reading the blocks'
// data; none when the framing is damaged or names blocks of another kind.
std::vector<SPBlob> blobsOf(std::FILE* f, std::uint64_t fileSize) {
    std::vector<SPBlob> blobs;
    std::string header;
    for (std::uint64_t at = 0; at < fileSize;) {
        unsigned char size[4];
        if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0 || std::fread(size, 1, 4, f) != 4) return {};
        const std::uint32_t headerSize = (std::uint32_t{size[0]} << 24) | (std::uint32_t{size[1]} << 16) |
                                         (std::uint32_t{size[2]} << 8) | std::uint32_t{size[3]};
        if (headerSize == 0 || headerSize > kMaxBlobHeaderSize) return {};
        header.resize(headerSize);
        if (std::fread(header.data(), 1, headerSize, f) != headerSize) return {};
        SPBlob blob;
        blob.offset = at;
        blob.dataOffset = at + 4 + headerSize;
        std::string type;
        bool sized = false;
        protozero::pbf_reader message(header);
        while (message.next()) {
            if (message.tag() == kHeaderType && message.wire_type() == protozero::pbf_wire_type::length_delimited) {
                type = message.get_string();
            } else if (message.tag() == kHeaderDataSize && message.wire_type() == protozero::pbf_wire_type::varint) {
                const std::int32_t n = message.get_int32();
                if (n < 0 || static_cast<std::uint32_t>(n) > kMaxBlobDataSize) return {};
                blob.dataSize = static_cast<std::uint32_t>(n);
                sized = true;
            } else {
                message.skip();
            }
        }
        if (!sized || (type != "OSMHeader" && type != "OSMData")) return {};
        blob.isHeader = type == "OSMHeader";
        if ((blobs.empty()) != blob.isHeader) return {};  // one header, first
        at = blob.dataOffset + blob.dataSize;
        if (at > fileSize) return {};
        blobs.push_back(blob);
    }
    return blobs;
}

// Whether a block of objects holds nodes or ways; nothing when its data
// cannot be read here (a compression other than deflate, damage).
std::optional<bool> holdsNodesOrWays(const std::string& data) {
    protozero::data_view raw, deflated;
    std::int32_t rawSize = -1;
    protozero::pbf_reader blob(data);
    while (blob.next()) {
        switch (blob.tag()) {
        case kBlobRaw:
            raw = blob.get_view();
            break;
        case kBlobRawSize:
            rawSize = blob.get_int32();
            break;
        case kBlobZlib:
            deflated = blob.get_view();
            break;
        default:
            return std::nullopt;
        }
    }
    std::string inflated;
    if (deflated.data()) {
        if (rawSize < 0 || static_cast<std::uint32_t>(rawSize) > kMaxBlobDataSize) return std::nullopt;
        inflated.resize(static_cast<std::size_t>(rawSize));
        uLongf length = static_cast<uLongf>(rawSize);
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                       reinterpret_cast<const Bytef*>(deflated.data()), static_cast<uLong>(deflated.size())) != Z_OK ||
            length != static_cast<uLongf>(rawSize))
            return std::nullopt;
        raw = protozero::data_view(inflated.data(), inflated.size());
    } else if (!raw.data()) {
        return std::nullopt;
    }
    protozero::pbf_reader block(raw);
    while (block.next(kBlockGroup)) {
        protozero::pbf_reader group = block.get_message();
        while (group.next()) {
            switch (group.tag()) {
            case kGroupNodes:
            case kGroupDenseNodes:
            case kGroupWays:
                return true;
            case kGroupRelations:
            default:
                group.skip();
            }
        }
    }
    return false;
}

// The file's header block followed by its blocks from the last that holds
// nodes or ways to the end.
struct SPTail {
    std::string bytes;
    std::uint64_t passedOver = 0;  // the bytes between the two parts
};

// The tail of a PBF file; nothing when the file cannot be split so, or when
// the tail would be the whole file.
std::optional<SPTail> pbfTail(const std::string& path) {
    const File f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f || fseeko(f.get(), 0, SEEK_END) != 0) return std::nullopt;
    const off_t end = ftello(f.get());
    if (end <= 0) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(end);
    const std::vector<SPBlob> blobs = blobsOf(f.get(), fileSize);
    if (blobs.size() < 3) return std::nullopt;
    std::string data;
    std::size_t last = blobs.size();
    for (std::size_t i = blobs.size() - 1; i >= 2; --i) {
        if (!readAt(f.get(), blobs[i].dataOffset, data, blobs[i].dataSize)) return std::nullopt;
        const std::optional<bool> nodesOrWays = holdsNodesOrWays(data);
        if (!nodesOrWays) return std::nullopt;
        if (*nodesOrWays) {
            last = i;
            break;
        }
    }
    if (last == blobs.size()) return std::nullopt;
    std::string header, tail;
    if (!readAt(f.get(), 0, header, blobs[1].offset) ||
        !readAt(f.get(), blobs[last].offset, tail, fileSize - blobs[last].offset))
        return std::nullopt;
    return SPTail{header + tail, blobs[last].offset - blobs[1].offset};
}

}  // namespace

SPRelationPass readRelations(const osmium::io::File& file, bool fromTail,
                             const std::function<void(const osmium::Relation&)>& take,
                             const std::function<void(std::uint64_t offset)>& progress) {
    SPRelationPass pass;
    const auto read = [&](const osmium::io::File& source, std::uint64_t skipped) {
        osmium::io::Reader reader(source, osmium::osm_entity_bits::relation, osmium::io::read_meta::no);
        while (osmium::memory::Buffer buffer = reader.read()) {
            for (const osmium::Relation& r : buffer.select<osmium::Relation>()) {
                take(r);
                ++pass.relations;
            }
            progress(skipped + reader.offset());
        }
        reader.close();
    };
    std::optional<SPTail> tail;
    try {
        if (fromTail && file.format() == osmium::io::file_format::pbf &&
            file.compression() == osmium::io::file_compression::none && !file.buffer() && !file.filename().empty() &&
            file.filename() != "-")
            tail = pbfTail(file.filename());
    } catch (const protozero::exception&) {
        tail.reset();
    }
    if (!tail) {
        read(file, 0);
        return pass;
    }
    pass.tailOnly = true;
    read(osmium::io::File(tail->bytes.data(), tail->bytes.size(), "pbf"), tail->passedOver);
    return pass;
}

}  // namespace mapbuild
