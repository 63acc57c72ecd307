#include "object_spool.h"

#include <osmium/osm/entity_bits.hpp>
#include <osmium/osm/object.hpp>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mapbuild {

namespace {

constexpr std::size_t kStreamBuffer = 1u << 20;
// Any capacity below this the buffers round up to.
constexpr std::size_t kLeastBuffer = 64;

// A kept buffer in the file: this header, its objects' bytes, then for each
// area buffer the objects before it and its length, and its bytes.
struct SPRecordHeader {
    std::uint64_t objectBytes, count, offset, made;
};
struct SPMadeHeader {
    std::uint64_t after, bytes;
};

bool writeAll(std::FILE* f, const void* data, std::size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }
bool readAll(std::FILE* f, void* data, std::size_t n) { return n == 0 || std::fread(data, 1, n, f) == n; }

// A buffer of `bytes` read from the file; an empty one of the least size for none.
bool readBuffer(std::FILE* f, std::uint64_t bytes, osmium::memory::Buffer& into) {
    if (bytes == 0) {
        into = osmium::memory::Buffer(kLeastBuffer);
        return true;
    }
    if (bytes % osmium::memory::align_bytes != 0) return false;
    // Every byte is read over at once: nothing need be cleared first.
    auto data = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    if (!readAll(f, data.get(), bytes)) return false;
    into = osmium::memory::Buffer(std::move(data), bytes, bytes);
    return true;
}

}  // namespace

CPObjectSpool::CPObjectSpool(const std::filesystem::path& work, std::uint64_t budget)
    : path_(work / "objects.spool"), budget_(budget) {}

CPObjectSpool::~CPObjectSpool() {
    close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void CPObjectSpool::close() {
    if (out_ && std::fclose(out_) != 0) failed_ = true;
    out_ = nullptr;
}

void CPObjectSpool::clear() {
    close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    finished_ = failed_ = false;
    bytes_ = 0;
    leftOut_ = {};
}

bool CPObjectSpool::add(const SPReadBuffer& read) {
    if (failed_ || finished_) return false;
    if (!out_) {
        out_ = std::fopen(path_.c_str(), "wb");
        if (!out_ || std::setvbuf(out_, nullptr, _IOFBF, kStreamBuffer) != 0) return drop();
    }
    // The tagged objects of those that count, and how many of them stand before each object.
    osmium::memory::Buffer kept(std::max<std::size_t>(read.objects.committed(), kLeastBuffer),
                                osmium::memory::Buffer::auto_grow::yes);
    std::vector<std::uint64_t> keptBefore;
    keptBefore.reserve(read.count + 1);
    std::uint64_t n = 0;
    for (const osmium::OSMEntity& entity : read.objects) {
        if (keptBefore.size() == read.count) break;
        keptBefore.push_back(n);
        // A changeset tells a map nothing.
        if (!entity.type_is_in(osmium::osm_entity_bits::nwr)) continue;
        const auto& object = static_cast<const osmium::OSMObject&>(entity);
        if (object.tags().empty()) {
            switch (object.type()) {
            case osmium::item_type::node:
                ++leftOut_.nodes;
                break;
            case osmium::item_type::way:
                ++leftOut_.ways;
                break;
            default:
                ++leftOut_.relations;
                break;
            }
            continue;
        }
        kept.add_item(object);
        kept.commit();
        ++n;
    }
    keptBefore.push_back(n);
    std::size_t made = 0;
    for (const auto& [after, areas] : read.made)
        if (after < keptBefore.size()) ++made;
    if (n == 0 && made == 0) return true;
    std::uint64_t record = sizeof(SPRecordHeader) + kept.committed();
    for (const auto& [after, areas] : read.made)
        if (after < keptBefore.size()) record += sizeof(SPMadeHeader) + areas.committed();
    if (record > budget_ - std::min(budget_, bytes_)) return drop();
    const SPRecordHeader header{kept.committed(), n, read.offset, made};
    bool ok = writeAll(out_, &header, sizeof header) && writeAll(out_, kept.data(), kept.committed());
    for (const auto& [after, areas] : read.made) {
        if (after >= keptBefore.size()) continue;
        const SPMadeHeader m{keptBefore[after], areas.committed()};
        ok = ok && writeAll(out_, &m, sizeof m) && writeAll(out_, areas.data(), areas.committed());
        bytes_ += sizeof m + areas.committed();
    }
    bytes_ += sizeof header + kept.committed();
    return ok || drop();
}

bool CPObjectSpool::drop() {
    // What was written so far is of no use, and gives its disk space back at once.
    close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    failed_ = true;
    return false;
}

bool CPObjectSpool::finish() {
    close();
    finished_ = true;
    return !failed_;
}

namespace {

// One kept buffer read back, with the areas made among its objects; false
// when the file ends early or holds what no buffer can be. `done` counts the
// bytes read.
bool readRecord(std::FILE* in, SPReadBuffer& read, std::uint64_t& done) {
    SPRecordHeader header{};
    bool ok = readAll(in, &header, sizeof header) && readBuffer(in, header.objectBytes, read.objects);
    read.count = header.count;
    read.offset = header.offset;
    done += sizeof header + header.objectBytes;
    for (std::uint64_t i = 0; ok && i < header.made; ++i) {
        SPMadeHeader m{};
        osmium::memory::Buffer areas;
        ok = readAll(in, &m, sizeof m) && readBuffer(in, m.bytes, areas);
        if (ok) read.made.emplace_back(m.after, std::move(areas));
        done += sizeof m + m.bytes;
    }
    return ok;
}

}  // namespace

bool CPObjectSpool::replay(const std::function<void(const SPReadBuffer&)>& take, std::string& why) const {
    if (!usable()) {
        why = "the objects read were not kept whole";
        return false;
    }
    // A reading that kept nothing wrote no file.
    if (bytes_ == 0) return true;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path_.c_str(), "rb"), &std::fclose);
    std::FILE* in = file.get();
    if (!in) {
        why = "cannot read " + path_.string() + " again";
        return false;
    }
    if (std::setvbuf(in, nullptr, _IOFBF, kStreamBuffer) != 0) {
        // Read unbuffered: slower, and as sound.
    }
    // The file is read a few buffers ahead of the taker, on a thread of its
    // own: reading and taking in the objects then cost the time of the slower
    // alone. The buffers reach the taker in the order kept.
    constexpr std::size_t kBuffersAhead = 4;
    CPBufferRelay relay(kBuffersAhead);
    bool readWhole = true;
    std::thread ahead([&] {
        try {
            std::uint64_t done = 0;
            while (done < bytes_) {
                SPReadBuffer read;
                if (!readRecord(in, read, done)) {
                    readWhole = false;
                    break;
                }
                if (!relay.put(std::move(read))) break;
            }
            relay.close();
        } catch (...) {
            // Memory for a buffer ran out: the taker hears of it after the buffers before.
            relay.close(std::current_exception());
        }
    });
    try {
        while (std::optional<SPReadBuffer> read = relay.take()) take(*read);
    } catch (...) {
        relay.stop();
        ahead.join();
        throw;
    }
    ahead.join();
    if (!readWhole) why = "the objects kept in " + path_.string() + " could not be read back";
    return readWhole;
}

}  // namespace mapbuild
