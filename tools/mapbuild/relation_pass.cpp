#include "relation_pass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <osmium/io/any_input.hpp>
#include <osmium/io/reader.hpp>
#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The file read at given positions, each read one call to the system: the
// framing of a large file is thousands of small reads far apart.
class CPPositionedFile {
public:
    explicit CPPositionedFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~CPPositionedFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    CPPositionedFile(const CPPositionedFile&) = delete;
    CPPositionedFile& operator=(const CPPositionedFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    /// The file's size; nothing when it cannot be told.
    std::optional<std::uint64_t> size() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    /// Whether all of `size` bytes at `offset` were read into `out`.
    bool read(std::uint64_t offset, char* out, std::size_t size) const {
        while (size > 0) {
            const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out += n;
            size -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

bool readAt(const CPPositionedFile& f, std::uint64_t offset, std::string& out, std::size_t size) {
    out.resize(size);
    return f.read(offset, out.data(), size);
}

// Every block of the file by its framing, without reading the blocks'
// data; none when the framing is damaged or names blocks of another kind.
std::vector<SPBlob> blobsOf(const CPPositionedFile& f, std::uint64_t fileSize) {
    std::vector<SPBlob> blobs;
    std::string header;
    for (std::uint64_t at = 0; at < fileSize;) {
        unsigned char size[4];
        if (!f.read(at, reinterpret_cast<char*>(size), 4)) return {};
        const std::uint32_t headerSize = (std::uint32_t{size[0]} << 24) | (std::uint32_t{size[1]} << 16) |
                                         (std::uint32_t{size[2]} << 8) | std::uint32_t{size[3]};
        if (headerSize == 0 || headerSize > kMaxBlobHeaderSize) return {};
        if (!readAt(f, at + 4, header, headerSize)) return {};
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

// A block's objects as they are stored, whether the block was deflated or
// kept as it is; nothing when they cannot be read here (a compression other
// than deflate, damage).
std::optional<std::string> objectsOf(const std::string& data) {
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
    if (raw.data()) return std::string(raw.data(), raw.size());
    if (!deflated.data() || rawSize < 0 || static_cast<std::uint32_t>(rawSize) > kMaxBlobDataSize) return std::nullopt;
    std::string inflated(static_cast<std::size_t>(rawSize), '\0');
    uLongf length = static_cast<uLongf>(rawSize);
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, reinterpret_cast<const Bytef*>(deflated.data()),
                   static_cast<uLong>(deflated.size())) != Z_OK ||
        length != static_cast<uLongf>(rawSize))
        return std::nullopt;
    return inflated;
}

// Whether a block's objects hold nodes or ways.
bool holdsNodesOrWays(const std::string& objects) {
    protozero::pbf_reader block(objects);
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

// A block of objects framed as one that is stored as it is: the reader then
// takes the objects without inflating them again.
void appendStoredBlock(std::string& out, const std::string& objects) {
    std::string blob;
    protozero::pbf_writer(blob).add_bytes(kBlobRaw, objects);
    std::string header;
    {
        protozero::pbf_writer writer(header);
        writer.add_string(kHeaderType, "OSMData");
        writer.add_int32(kHeaderDataSize, static_cast<std::int32_t>(blob.size()));
    }
    const auto size = static_cast<std::uint32_t>(header.size());
    const char sizeBytes[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                               static_cast<char>(size >> 8), static_cast<char>(size)};
    out.append(sizeBytes, 4);
    out += header;
    out += blob;
}

// The file's header block followed by its blocks from the last that holds
// nodes or ways to the end. Those blocks had to be inflated to be told
// apart, and stand in the tail as they were inflated.
struct SPTail {
    std::string bytes;
    std::uint64_t passedOver = 0;  // the bytes between the two parts
    std::uint64_t fileSize = 0;
};

// The tail of a PBF file; nothing when the file cannot be split so, or when
// the tail would be the whole file.
std::optional<SPTail> pbfTail(const std::string& path) {
    const CPPositionedFile f(path);
    if (!f.isOpen()) return std::nullopt;
    const std::optional<std::uint64_t> size = f.size();
    if (!size || *size == 0) return std::nullopt;
    const std::uint64_t fileSize = *size;
    const std::vector<SPBlob> blobs = blobsOf(f, fileSize);
    if (blobs.size() < 3) return std::nullopt;
    std::string data;
    std::vector<std::string> objects;  // of the blocks from the end
    std::size_t last = blobs.size();
    for (std::size_t i = blobs.size() - 1; i >= 2; --i) {
        if (!readAt(f, blobs[i].dataOffset, data, blobs[i].dataSize)) return std::nullopt;
        std::optional<std::string> read = objectsOf(data);
        // Stored so, a block a few bytes larger than the largest that the
        // format allows would not be read back.
        if (!read || read->size() > kMaxBlobDataSize - 64) return std::nullopt;
        const bool nodesOrWays = holdsNodesOrWays(*read);
        objects.push_back(std::move(*read));
        if (nodesOrWays) {
            last = i;
            break;
        }
    }
    if (last == blobs.size()) return std::nullopt;
    SPTail tail;
    if (!readAt(f, 0, tail.bytes, blobs[1].offset)) return std::nullopt;
    for (auto block = objects.rbegin(); block != objects.rend(); ++block) appendStoredBlock(tail.bytes, *block);
    tail.passedOver = blobs[last].offset - blobs[1].offset;
    tail.fileSize = fileSize;
    return tail;
}

}  // namespace

bool mayReadTail(const osmium::io::File& file) {
    return file.format() == osmium::io::file_format::pbf && file.compression() == osmium::io::file_compression::none &&
           !file.buffer() && !file.filename().empty() && file.filename() != "-";
}

SPRelationPass readRelations(const osmium::io::File& file, bool fromTail,
                             const std::function<void(const osmium::Relation&)>& take,
                             const std::function<void(std::uint64_t offset)>& progress) {
    SPRelationPass pass;
    // The tail's blocks are larger than they are in the file: the position
    // shown stays within it.
    const auto read = [&](const osmium::io::File& source, std::uint64_t skipped, std::uint64_t end) {
        osmium::io::Reader reader(source, osmium::osm_entity_bits::relation, osmium::io::read_meta::no);
        while (osmium::memory::Buffer buffer = reader.read()) {
            for (const osmium::Relation& r : buffer.select<osmium::Relation>()) {
                take(r);
                ++pass.relations;
            }
            progress(std::min(end, skipped + reader.offset()));
        }
        reader.close();
    };
    std::optional<SPTail> tail;
    try {
        if (fromTail && mayReadTail(file)) tail = pbfTail(file.filename());
    } catch (const protozero::exception&) {
        tail.reset();
    }
    if (!tail) {
        read(file, 0, UINT64_MAX);
        return pass;
    }
    pass.tailOnly = true;
    read(osmium::io::File(tail->bytes.data(), tail->bytes.size(), "pbf"), tail->passedOver, tail->fileSize);
    return pass;
}

}  // namespace mapbuild
