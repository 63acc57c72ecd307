#include "object_spool.h"

#include "tag_table.h"

#include <osmium/osm/area.hpp>
#include <osmium/osm/entity_bits.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/object.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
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
    double minLon, minLat, maxLon, maxLat;
    std::uint64_t where;
};
struct SPMadeHeader {
    std::uint64_t after, bytes;
    double minLon, minLat, maxLon, maxLat;
    std::uint64_t where;
};
// Which readings of a set take a kept buffer's objects or an area buffer in.
constexpr std::uint64_t kByBox = 0, kEverywhere = 1, kNowhere = 2;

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

void widenBy(const osmium::Location& l, CPObjectSpool::SPKeptBox& box) {
    if (!l.valid()) return;
    box.minLon = std::min(box.minLon, l.lon()), box.maxLon = std::max(box.maxLon, l.lon());
    box.minLat = std::min(box.minLat, l.lat()), box.maxLat = std::max(box.maxLat, l.lat());
}

void widenBy(const CPObjectSpool::SPKeptBox& other, CPObjectSpool::SPKeptBox& box) {
    if (other.empty()) return;
    box.minLon = std::min(box.minLon, other.minLon), box.maxLon = std::max(box.maxLon, other.maxLon);
    box.minLat = std::min(box.minLat, other.minLat), box.maxLat = std::max(box.maxLat, other.maxLat);
}

using SPWayBoxes = std::unordered_map<osmium::object_id_type, CPObjectSpool::SPKeptBox>;

// Widens a kept buffer's box by a tagged object's positions. A way that may
// be a settlement's outline stands in every band's reading: a set takes in
// the settlements' outlines and their names from all bands. Of the relations
// a set's reading takes in only the turn restrictions between roads it holds,
// each found among the roads read before it: a restriction stands where the
// roads that it starts and ends on were kept before it (`ways`, or everywhere
// where they were not watched), and one of roads not kept, like any other
// relation, gives a set's reading nothing but its counts. False for such a
// relation.
bool widen(const osmium::OSMObject& object, const SPWayBoxes* ways, CPObjectSpool::SPKeptBox& box) {
    switch (object.type()) {
    case osmium::item_type::node:
        widenBy(static_cast<const osmium::Node&>(object).location(), box);
        return true;
    case osmium::item_type::way:
        if (object.tags().has_key("place")) box.everywhere = true;
        for (const osmium::NodeRef& r : static_cast<const osmium::Way&>(object).nodes()) widenBy(r.location(), box);
        return true;
    default:
        break;
    }
    if (!object.tags().has_tag("type", "restriction")) return false;
    if (!ways) {
        box.everywhere = true;
        return true;
    }
    bool placed = false;
    for (const osmium::RelationMember& m : static_cast<const osmium::Relation&>(object).members()) {
        const std::string_view role = m.role();
        if (m.type() != osmium::item_type::way || (role != "from" && role != "to")) continue;
        const auto way = ways->find(m.ref());
        if (way == ways->end()) continue;
        widenBy(way->second, box);
        placed = true;
    }
    return placed;
}

// The box of an area buffer: a set's reading takes an area of a feature
// class in where the first point of one of its outlines lies, and a
// settlement's outline, an administrative unit, a country or a postal
// boundary in every band. No reading takes in an area of none of these, nor
// one made of a closed way (those the reading makes itself): `taken` says
// whether the buffer holds any other.
CPObjectSpool::SPKeptBox areasBox(const osmium::memory::Buffer& areas, bool& taken) {
    CPObjectSpool::SPKeptBox box;
    taken = false;
    for (const osmium::Area& a : areas.select<osmium::Area>()) {
        if (a.from_way()) continue;
        CPTagClassifier c;
        for (const osmium::Tag& t : a.tags()) c.tag(t.key(), t.value());
        const osmium::TagList& tags = a.tags();
        const bool boundary = tags.has_tag("boundary", "administrative") &&
                              (c.code(FeatureKind::adminUnit) || tags.has_tag("admin_level", "2"));
        if (c.code(FeatureKind::settlement) || boundary || tags.has_tag("boundary", "postal_code")) {
            taken = true;
            box.everywhere = true;
        }
        if (!c.code(FeatureKind::area)) continue;
        taken = true;
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            if (outer.empty()) continue;
            const osmium::Location l = outer.front().location();
            if (!l.valid()) {
                box.everywhere = true;
                continue;
            }
            widenBy(l, box);
        }
    }
    return box;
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
    wayBoxes_.clear();
    leftOut_ = {};
}

bool CPObjectSpool::add(const SPReadBuffer& read) {
    if (failed_ || finished_) return false;
    if (!out_) {
        out_ = std::fopen(path_.c_str(), "wb");
        if (!out_ || std::setvbuf(out_, nullptr, _IOFBF, kStreamBuffer) != 0) return drop();
    }
    // The tagged objects of those that count, and how many of them stand before each object.
    // Both are kept from one buffer to the next, whose objects take about as many bytes.
    const std::size_t room = std::max<std::size_t>(read.objects.committed(), kLeastBuffer);
    if (!kept_ || kept_.capacity() < room)
        kept_ = osmium::memory::Buffer(room, osmium::memory::Buffer::auto_grow::yes);
    else
        kept_.clear();
    osmium::memory::Buffer& kept = kept_;
    std::vector<std::uint64_t>& keptBefore = keptBefore_;
    keptBefore.clear();
    keptBefore.reserve(read.count + 1);
    std::uint64_t n = 0, placed = 0;
    SPKeptBox box;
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
        if (watched_ && object.type() == osmium::item_type::way && watched_->count(object.id())) {
            SPKeptBox& way = wayBoxes_[object.id()];
            for (const osmium::NodeRef& r : static_cast<const osmium::Way&>(object).nodes()) widenBy(r.location(), way);
        }
        if (widen(object, watched_ ? &wayBoxes_ : nullptr, box)) ++placed;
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
    const std::uint64_t where = box.everywhere ? kEverywhere : n > 0 && placed == 0 ? kNowhere : kByBox;
    const SPRecordHeader header{kept.committed(), n,          read.offset, made, box.minLon,
                                box.minLat,       box.maxLon, box.maxLat,  where};
    bool ok = writeAll(out_, &header, sizeof header) && writeAll(out_, kept.data(), kept.committed());
    for (const auto& [after, areas] : read.made) {
        if (after >= keptBefore.size()) continue;
        bool taken = false;
        const SPKeptBox at = areasBox(areas, taken);
        const SPMadeHeader m{keptBefore[after],
                             areas.committed(),
                             at.minLon,
                             at.minLat,
                             at.maxLon,
                             at.maxLat,
                             at.everywhere ? kEverywhere
                             : taken       ? kByBox
                                           : kNowhere};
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
    kept_ = osmium::memory::Buffer();
    keptBefore_ = {};
    watched_ = nullptr;
    SPWayBoxes().swap(wayBoxes_);
    finished_ = true;
    return !failed_;
}

namespace {

// Memory for the objects of the buffers on their way to the taker, used
// again from one buffer to the next. Fresh memory for each would be mapped,
// faulted in and cleared by the system: as many bytes as the file holds, for
// every set. A block goes back once the taker is done with its buffer, in
// the order the buffers were read.
class CPBlockPool {
public:
    /// A block of at least `bytes`, which the next `release` gives back after those before it.
    unsigned char* acquire(std::uint64_t bytes) {
        SPBlock block;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!free_.empty()) {
                block = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (block.capacity < bytes) block = {std::make_unique_for_overwrite<unsigned char[]>(bytes), bytes};
        unsigned char* data = block.data.get();
        const std::lock_guard<std::mutex> hold(lock_);
        lent_.push_back(std::move(block));
        return data;
    }
    /// Takes back the block lent longest ago.
    void release() {
        const std::lock_guard<std::mutex> hold(lock_);
        if (lent_.empty()) return;
        free_.push_back(std::move(lent_.front()));
        lent_.pop_front();
    }

private:
    struct SPBlock {
        std::unique_ptr<unsigned char[]> data;
        std::uint64_t capacity = 0;
    };
    std::mutex lock_;
    std::deque<SPBlock> lent_;
    std::vector<SPBlock> free_;
};

// One kept buffer read back, its objects into a block of `blocks`, with the
// areas made among them; false when the file ends early or holds what no
// buffer can be. `done` counts the bytes read.
enum class RecordRead { taken, passed, failed };

RecordRead readRecord(std::FILE* in, CPBlockPool& blocks,
                      const std::function<bool(const CPObjectSpool::SPKeptBox&)>& wanted, SPReadBuffer& read,
                      std::uint64_t& done) {
    SPRecordHeader header{};
    if (!readAll(in, &header, sizeof header)) return RecordRead::failed;
    done += sizeof header + header.objectBytes;
    const CPObjectSpool::SPKeptBox box{
        header.minLon,           header.minLat, header.maxLon, header.maxLat, header.where == kEverywhere,
        header.where == kNowhere};
    // Objects turned down are passed over. The areas made among them are
    // given all the same, as though made before them: nothing the objects
    // leave behind in a reading that takes none of them bears on the areas.
    const bool objectsWanted = !wanted || box.everywhere || wanted(box);
    if (!objectsWanted) {
        if (header.objectBytes > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
            std::fseek(in, static_cast<long>(header.objectBytes), SEEK_CUR) != 0)
            return RecordRead::failed;
        if (header.made == 0) return RecordRead::passed;
    }
    // Every record given takes a block, even one of no objects, so that blocks go back one for one.
    const std::uint64_t objectBytes = objectsWanted ? header.objectBytes : 0;
    unsigned char* data = blocks.acquire(std::max<std::uint64_t>(objectBytes, kLeastBuffer));
    if (objectBytes == 0)
        read.objects = osmium::memory::Buffer(data, kLeastBuffer, 0);
    else if (objectBytes % osmium::memory::align_bytes != 0 || !readAll(in, data, objectBytes))
        return RecordRead::failed;
    else
        read.objects = osmium::memory::Buffer(data, objectBytes, objectBytes);
    read.count = objectsWanted ? header.count : 0;
    read.offset = header.offset;
    bool ok = true;
    for (std::uint64_t i = 0; ok && i < header.made; ++i) {
        SPMadeHeader m{};
        if (!readAll(in, &m, sizeof m)) return RecordRead::failed;
        done += sizeof m + m.bytes;
        // Areas that the reading takes nothing of are passed over as well.
        const CPObjectSpool::SPKeptBox at{m.minLon, m.minLat, m.maxLon, m.maxLat, m.where == kEverywhere};
        if (wanted && (m.where == kNowhere || (!at.everywhere && !at.empty() && !wanted(at)))) {
            if (m.bytes > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
                std::fseek(in, static_cast<long>(m.bytes), SEEK_CUR) != 0)
                return RecordRead::failed;
            continue;
        }
        osmium::memory::Buffer areas;
        ok = readBuffer(in, m.bytes, areas);
        if (ok) read.made.emplace_back(objectsWanted ? m.after : 0, std::move(areas));
    }
    return ok ? RecordRead::taken : RecordRead::failed;
}

}  // namespace

bool CPObjectSpool::replay(const std::function<void(const SPReadBuffer&)>& take, std::string& why,
                           const std::function<bool(const SPKeptBox&)>& wanted) const {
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
    CPBlockPool blocks;
    CPBufferRelay relay(kBuffersAhead);
    bool readWhole = true;
    std::thread ahead([&] {
        try {
            std::uint64_t done = 0;
            while (done < bytes_) {
                SPReadBuffer read;
                const RecordRead got = readRecord(in, blocks, wanted, read, done);
                if (got == RecordRead::failed) {
                    readWhole = false;
                    break;
                }
                if (got == RecordRead::taken && !relay.put(std::move(read))) break;
            }
            relay.close();
        } catch (...) {
            // Memory for a buffer ran out: the taker hears of it after the buffers before.
            relay.close(std::current_exception());
        }
    });
    try {
        while (std::optional<SPReadBuffer> read = relay.take()) {
            take(*read);
            blocks.release();
        }
    } catch (...) {
        relay.stop();
        ahead.join();
        throw;
    }
    ahead.join();
    if (!readWhole) why = "the objects kept in " + path_.string() + " could not be read back";
    return readWhole;
}

// Buffers wait for the spool's thread, enough to even out the buffers that
// take longer to keep and those that take the collector longer; each holds a
// block of the input.
constexpr std::size_t kBuffersToSpool = 16;

CPSpoolWriter::CPSpoolWriter(CPObjectSpool* spool) : spool_(spool), relay_(kBuffersToSpool) {
    if (!spool_) return;
    thread_ = std::thread([this] {
        try {
            while (std::optional<SPReadBuffer> read = relay_.take())
                if (!spool_->add(*read)) break;
        } catch (...) {
            // Memory for a buffer ran out: the spool lacks it, and holds nothing.
            static_cast<void>(spool_->drop());
        }
        // The spool took every buffer, or gave up and wants no more.
        relay_.stop();
    });
}

CPSpoolWriter::~CPSpoolWriter() {
    if (!thread_.joinable()) return;
    // Stopped before every buffer came: a spool that lacks some is of no use.
    relay_.stop();
    relay_.close();
    thread_.join();
    static_cast<void>(spool_->drop());
}

void CPSpoolWriter::add(SPReadBuffer&& read) {
    if (!spool_) return;
    // Turned down once the spool has given up, which wants no more buffers.
    static_cast<void>(relay_.put(std::move(read)));
}

void CPSpoolWriter::finish() {
    if (!thread_.joinable()) return;
    relay_.close();
    thread_.join();
}

}  // namespace mapbuild
