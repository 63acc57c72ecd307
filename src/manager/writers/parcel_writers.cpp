/*
 * Turns the in-memory map model into parcels, byte blocks whose 9-byte common head carries number,
 * kind, head size and data size. A create call fills head_ and data_ and sets the data size last,
 * when data_ is complete; write then puts both out at the file's current position. The index
 * writers need a longer sequence: create fixes their size, write reserves their place, setEntry
 * notes the position of a parcel about to be written, and update overwrites the reserved bytes.
 * The source index is the exception, as it is serialised directly into the file and has its head
 * patched afterwards. Offsets inside a parcel are either counted from the start of its data or
 * relative to the field that holds them.
 */
#include "manager/writers/parcel_writers.h"

#include "base/codec/bit_field.h"
#include "base/io/mem_file.h"
#include "manager/writers/record_bytes.h"

#include <algorithm>
#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// Marks an offset that points nowhere: an index entry not yet set, or a region without that child.
constexpr std::uint32_t kNone = base::kNullReference;
constexpr const char* kFillerLetters = "JBMJBMJBMJBM";  // the filler is the tail of these

// A stored offset counts from the field that holds it, so a reader adds the field's own position
// to get the target. The subtraction is done in signed 64 bits because a target may lie before its
// field: target 0 seen from field 73 gives -73.
std::int32_t selfRelative(std::size_t target, std::size_t field) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(field));
}

HRESULT positionOf(base::CPFile& file, std::uint32_t& at) { return file.getPosition(at); }

}  // namespace

// The size field at byte 3 leaves out the first three bytes, number and kind, but counts itself: a
// head of 25 bytes stores 22. headSize must be at least 9, since the data size occupies bytes 5 to
// 8.
std::vector<std::uint8_t> makeParcelHead(std::uint16_t number, std::uint8_t kind, std::uint32_t headSize) {
    std::vector<std::uint8_t> head(headSize, 0);
    put<std::uint16_t>(head, 0, number);
    head[2] = kind;
    put<std::uint16_t>(head, 3, static_cast<std::uint16_t>(headSize - 3));
    return head;
}

// Has to run after the last change to the data area, because the size is a plain copy that does
// not follow later appends.
void setParcelDataSize(std::vector<std::uint8_t>& head, std::uint32_t size) { put<std::uint32_t>(head, 5, size); }

// Works from the current position, which therefore has to be the end of the file. The length is
// reported separately because the filler belongs to no parcel's data size.
HRESULT writeAlignmentFiller(base::CPFile& file, std::uint32_t& length) {
    std::uint32_t p = 0;
    HRESULT hr = file.getPosition(p);
    if (failed(hr)) return hr;
    // Gives 5 to 12 bytes. Position 100 gives 12 - 96 % 8 = 12 and position 107 gives 12 - 103 % 8
    // = 5, both ending at 112. Below position 4 the unsigned subtraction wraps, which leaves the
    // remainder right because 2^32 is a multiple of 8.
    const std::uint32_t b = 12 - ((p - 4) % 8);
    // Skipping the first 12 - b letters keeps the end of the text fixed whatever the length: 5
    // bytes give BMJBM.
    hr = file.writeExact(kFillerLetters + (12 - b), b);
    if (failed(hr)) return hr;
    length = b;
    return S_OK;
}

// Replaces whatever out held, so one buffer can serve several objects in turn.
HRESULT serializeToBytes(base::CPStorableObjectW& object, std::vector<std::uint8_t>& out, std::size_t extra) {
    base::CPMemFile scratch(64 * 1024);
    HRESULT hr = scratch.grow(1);  // an empty memory file has no position yet
    if (failed(hr)) return hr;
    hr = object.serialize(scratch);
    if (failed(hr)) return hr;
    std::uint32_t length = 0;
    if (failed(hr = scratch.getLength(length))) return hr;
    // The reservation comes before assign, which keeps the larger capacity, so appending up to
    // extra bytes afterwards does not move the buffer.
    out.reserve(length + extra);
    out.assign(scratch.getData(), scratch.getData() + length);
    return S_OK;
}

// Can be repeated, since it changes neither head_ nor data_. An empty data area ends the parcel
// after its head, with the result of the head's write.
HRESULT CPKVDFParcelWriterBase::write(base::CPFile& file) {
    HRESULT hr = file.writeExact(head_.data(), static_cast<std::uint32_t>(head_.size()));
    if (failed(hr) || data_.empty()) return hr;
    return file.writeExact(data_.data(), static_cast<std::uint32_t>(data_.size()));
}

// ---- config

HRESULT CPKVDFParcelConfigWriter::create(CPKVDFConfig& config, const SPFileGeometryConfig& geometry,
                                         std::uint16_t number) {
    // The 16 bytes behind the common head hold four offsets, at 9, 13, 17 and 21, of parts 2 to 5.
    // Part 1 needs none, as it starts the data.
    head_ = makeParcelHead(number, kParcelConfig, 25);
    data_.clear();
    // 1: the code list
    data_.push_back(static_cast<std::uint8_t>(config.codeList.size()));
    for (const auto& [code, word] : config.codeList) {
        append<std::uint32_t>(data_, code);
        append<std::uint16_t>(data_, word);
    }
    // One count byte and 6 bytes for each code: three codes make part 2 begin at 19.
    const auto size1 = static_cast<std::uint32_t>(data_.size());
    // 2: the class and feature-code index, 3: the code array
    std::vector<std::uint8_t> bytes;
    HRESULT hr = serializeToBytes(config.classIndex, bytes);
    if (failed(hr)) return hr;
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    const auto size2 = static_cast<std::uint32_t>(bytes.size());
    if (failed(hr = serializeToBytes(config.codeArray, bytes))) return hr;
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    const auto size3 = static_cast<std::uint32_t>(bytes.size());
    // 4: the geometry configuration, 5: the 14-byte block
    const std::vector<std::uint8_t> g = geometry.toBytes();
    data_.insert(data_.end(), g.begin(), g.end());
    for (std::uint32_t v : config.block) append<std::uint32_t>(data_, v);
    append<std::uint16_t>(data_, config.blockWord);

    put<std::uint32_t>(head_, 9, size1);
    put<std::uint32_t>(head_, 13, size1 + size2);
    put<std::uint32_t>(head_, 17, size1 + size2 + size3);
    // This offset uses the constant and not g.size(), so toBytes must return exactly
    // kFileGeometryConfigSize bytes or the last part is looked for in the wrong place.
    put<std::uint32_t>(head_, 21, size1 + size2 + size3 + kFileGeometryConfigSize);
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

// ---- road graph

HRESULT CPKVDFParcelRoadGraphWriter::create(IPRoadGraphParcel& graph, std::uint16_t number) {
    // The head and data are reset before the body is checked, so after a failure the writer no
    // longer holds an earlier parcel.
    head_ = makeParcelHead(number, kParcelRoadGraph, 9);
    data_.clear();
    base::CPStorableObjectW* body = graph.body();
    if (!body) return E_FAIL;
    // The body's mark follows it in the same room: a country's graph is tens
    // of megabytes, which a vector that grows by three bytes would copy.
    static constexpr std::uint8_t kMark[] = {'J', 'B', 'M'};
    HRESULT hr = serializeToBytes(*body, data_, sizeof kMark);
    if (failed(hr)) return hr;
    data_.insert(data_.end(), std::begin(kMark), std::end(kMark));
    // The data size counts the three mark bytes, but not the filler that write adds later.
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

// Hides the base class's write and is not virtual: a call through a base reference writes the
// parcel without its filler. getSize leaves the filler out too, so a caller adding up sizes needs
// fillerLength as well.
HRESULT CPKVDFParcelRoadGraphWriter::write(base::CPFile& file, std::uint32_t& fillerLength) {
    const HRESULT hr = CPKVDFParcelWriterBase::write(file);
    if (failed(hr)) return hr;
    return writeAlignmentFiller(file, fillerLength);
}

// ---- string table

HRESULT CPKVDFParcelStringTableWriter::create(CPKVDFStringTableW& table, std::uint16_t number) {
    head_ = makeParcelHead(number, kParcelStringTable, 9);
    const HRESULT hr = serializeToBytes(table, data_);
    if (failed(hr)) return hr;
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

// ---- index parcels

HRESULT CPKVDFParcelIndexWriter::write(base::CPFile& file) {
    // The position is taken before the first byte goes out, because update has to return to the
    // start of the head.
    HRESULT hr = positionOf(file, writtenAt_);
    if (failed(hr)) return hr;
    written_ = true;
    return CPKVDFParcelWriterBase::write(file);
}

// Entries set after write exist only in memory until this runs. The overwrite fits exactly because
// create fixes the sizes of head_ and data_ and setEntry and moveEntries change bytes in place.
// Calling create again in between with other counts would break that.
HRESULT CPKVDFParcelIndexWriter::update(base::CPFile& file) {
    if (!written_) return E_FAIL;
    std::uint32_t end = 0;
    // Remembers where the caller stood, so that appending can go on from there after the rewrite.
    HRESULT hr = positionOf(file, end);
    if (failed(hr)) return hr;
    if (failed(hr = file.seek(static_cast<std::int32_t>(writtenAt_), base::kSeekBegin))) return hr;
    if (failed(hr = CPKVDFParcelWriterBase::write(file))) return hr;
    return file.seek(static_cast<std::int32_t>(end), base::kSeekBegin);
}

namespace {
// Region number 4 bytes, layer 1, parcel number 4, level 1, two zero bytes, file offset 4.
constexpr std::size_t kRegionEntry = 16;
// Layer 1 byte, parcel number 4, level 1, two bytes left zero, file offset 4.
constexpr std::size_t kLayerEntry = 12;
}  // namespace

HRESULT CPKVDFParcelRegionIndexWriter::create(const CPKVDFFile& file, std::uint16_t number) {
    head_ = makeParcelHead(number, kParcelRegionIndex, 17);
    first_ = static_cast<std::uint32_t>(file.firstDataRegion);
    count_ = static_cast<std::uint32_t>(file.dataRegionCount);
    put<std::uint16_t>(head_, 9, static_cast<std::uint16_t>(file.emptyRegionCount));
    put<std::uint32_t>(head_, 11, first_);
    put<std::uint16_t>(head_, 15, static_cast<std::uint16_t>(count_));
    // The data holds first, last and count, then one 4-byte link for each region, then the
    // entries. For three regions the entries start at 24 and the data is 24 + 48 = 72 bytes.
    const std::size_t table = 12 + 4 * static_cast<std::size_t>(count_);
    data_.assign(table + kRegionEntry * count_, 0);
    put<std::uint32_t>(data_, 0, first_);
    // The last region number is cut to 16 bits before it is stored in a 32-bit field, so the
    // field's upper half is zero.
    put<std::uint32_t>(data_, 4, static_cast<std::uint16_t>(first_ + count_ - 1));
    put<std::uint32_t>(data_, 8, count_);
    for (std::size_t i = 0; i < count_; ++i) {
        // The links are final from the start, since each region of the range has its entry. Only
        // the file offset at byte 12 of the entry shows whether setEntry has filled it. With three
        // regions, the last link is 56 - 20 = 36.
        put<std::int32_t>(data_, 12 + 4 * i, selfRelative(table + kRegionEntry * i, 12 + 4 * i));
        put<std::uint32_t>(data_, table + kRegionEntry * i + 12, kNone);
    }
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

// Must be called just before the region's parcel is written, while the file stands at the parcel's
// first byte. It changes data_ only; update carries the entry to the file.
HRESULT CPKVDFParcelRegionIndexWriter::setEntry(base::CPFile& file, std::int32_t region, std::uint8_t layer,
                                                std::uint16_t parcel, std::uint8_t level) {
    // A region below first_ wraps to a huge unsigned value, so the one comparison refuses numbers
    // on both sides of the range: region 4 with first_ 5 gives 4294967295.
    const std::uint32_t i = static_cast<std::uint32_t>(region) - first_;
    if (i >= count_) return E_FAIL;
    std::uint32_t at = 0;
    const HRESULT hr = positionOf(file, at);
    if (failed(hr)) return hr;
    const std::size_t e = 12 + 4 * static_cast<std::size_t>(count_) + kRegionEntry * i;
    put<std::uint32_t>(data_, e, static_cast<std::uint32_t>(region));
    data_[e + 4] = layer;
    put<std::uint32_t>(data_, e + 5, parcel);
    data_[e + 9] = level;
    put<std::uint16_t>(data_, e + 10, 0);
    put<std::uint32_t>(data_, e + 12, at);
    return S_OK;
}

// Shifts only the offsets inside the entries; writtenAt_, the place of the index itself, stays as
// it is. Entries set after this call are not moved, so they must be noted with final positions.
void CPKVDFParcelRegionIndexWriter::moveEntries(std::uint32_t by) {
    const std::size_t table = 12 + 4 * static_cast<std::size_t>(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        const std::size_t at = table + kRegionEntry * i + 12;
        // Unset entries are left out, because adding to the null mark would turn it into what
        // looks like a real offset.
        if (const auto offset = get<std::uint32_t>(data_, at); offset != kNone)
            put<std::uint32_t>(data_, at, offset + by);
    }
}

HRESULT CPKVDFParcelLayerIndexWriter::create(const CPKVDFFile& file, std::uint16_t number) {
    head_ = makeParcelHead(number, kParcelLayerIndex, 9);
    if (file.minLayerNumber > file.maxLayerNumber) return E_FAIL;
    lowest_ = file.minLayerNumber;
    // Covers each number between the lowest and the highest layer, used or not: layers 1 and 4
    // give a span of 4, entries from 28 and 76 bytes of data.
    span_ = file.maxLayerNumber - file.minLayerNumber + 1;
    const std::size_t table = 12 + 4 * static_cast<std::size_t>(span_);
    data_.assign(table + kLayerEntry * span_, 0);
    put<std::uint32_t>(data_, 0, lowest_);
    put<std::uint32_t>(data_, 4, file.maxLayerNumber);
    put<std::uint32_t>(data_, 8, span_);
    for (std::size_t i = 0; i < span_; ++i) {
        // Unlike the region index, the link itself stays null until setEntry, so a number in the
        // span without a layer has neither a link nor an offset.
        put<std::uint32_t>(data_, 12 + 4 * i, kNone);
        put<std::uint32_t>(data_, table + kLayerEntry * i + 8, kNone);
    }
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

void CPKVDFParcelLayerIndexWriter::moveEntries(std::uint32_t by) {
    const std::size_t table = 12 + 4 * static_cast<std::size_t>(span_);
    for (std::size_t i = 0; i < span_; ++i) {
        const std::size_t at = table + kLayerEntry * i + 8;
        if (const auto offset = get<std::uint32_t>(data_, at); offset != kNone)
            put<std::uint32_t>(data_, at, offset + by);
    }
}

// As with regions, the file has to stand at the first byte of the layer's parcel when this is
// called.
HRESULT CPKVDFParcelLayerIndexWriter::setEntry(base::CPFile& file, std::uint8_t layer, std::uint16_t parcel,
                                               std::uint8_t level) {
    // Cutting the difference to a byte makes a layer below the lowest wrap high: layer 0 with
    // lowest 1 gives 255. That is outside the span as long as the highest layer number fits in a
    // byte.
    const std::uint32_t i = static_cast<std::uint8_t>(layer - lowest_);
    if (i >= span_) return E_FAIL;
    std::uint32_t at = 0;
    const HRESULT hr = positionOf(file, at);
    if (failed(hr)) return hr;
    const std::size_t table = 12 + 4 * static_cast<std::size_t>(span_);
    const std::size_t e = table + kLayerEntry * i;
    // Only now does the number get its link. For layer 4 in a span of 1 to 4 the entry is at 64
    // and the link at 24, so 40 is stored.
    put<std::int32_t>(data_, 12 + 4 * i, selfRelative(e, 12 + 4 * i));
    data_[e] = layer;
    put<std::uint32_t>(data_, e + 1, parcel);
    data_[e + 5] = level;
    put<std::uint32_t>(data_, e + 8, at);
    return S_OK;
}

// ---- layer

HRESULT CPKVDFParcelLayerWriter::create(const CPKVDFLayer& layer, std::uint16_t number) {
    const auto codes = static_cast<std::uint32_t>(layer.presentFeatureCodes.size());
    // The fixed fields end at byte 25 and the feature codes follow at two bytes each, so the head
    // grows with the number of codes.
    head_ = makeParcelHead(number, kParcelLayer, 25 + 2 * codes);
    head_[9] = layer.number;
    head_[10] = layer.level;
    // Cut to 16 bits and then widened, which leaves the upper half of the 32-bit field zero.
    put<std::uint32_t>(head_, 11, static_cast<std::uint16_t>(layer.firstEmptyNumber));
    put<std::uint16_t>(head_, 15, static_cast<std::uint16_t>(layer.emptyCount));
    put<std::uint32_t>(head_, 17, static_cast<std::uint16_t>(layer.firstDataNumber));
    put<std::uint16_t>(head_, 21, static_cast<std::uint16_t>(layer.dataCount));
    put<std::uint16_t>(head_, 23, static_cast<std::uint16_t>(codes));
    std::size_t at = 25;
    for (const auto& entry : layer.presentFeatureCodes) {
        put<std::uint16_t>(head_, at, entry.first);
        at += 2;
    }

    // Records: the empty regions, then the data regions, each in list order.
    std::vector<const CPKVDFRegion*> order;
    const auto dataCount = static_cast<std::size_t>(layer.dataCount);
    // The model's list has the data regions first, so this loop starts behind them. With five
    // regions of which three hold data, the records follow list positions 3, 4, 0, 1, 2.
    for (std::size_t i = dataCount; i < layer.regions.size(); ++i) order.push_back(layer.regions[i]);
    for (std::size_t i = 0; i < dataCount && i < layer.regions.size(); ++i) order.push_back(layer.regions[i]);
    // Links need the record number of a child that may come earlier or later, so the numbers are
    // settled before the first record is filled.
    std::map<const CPKVDFRegion*, std::size_t> recordOf;
    for (std::size_t i = 0; i < order.size(); ++i) recordOf[order[i]] = i;

    // Number 2 bytes, box 16, flags 1 and two child links of 4 each.
    constexpr std::size_t kRecord = 27;
    data_.assign(kRecord * order.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const CPKVDFRegion& r = *order[i];
        const std::size_t base = kRecord * i;
        put<std::uint16_t>(data_, base, static_cast<std::uint16_t>(r.number));
        put<std::int32_t>(data_, base + 2, r.boundingBox.minX);
        put<std::int32_t>(data_, base + 6, r.boundingBox.minY);
        put<std::int32_t>(data_, base + 10, r.boundingBox.maxX);
        put<std::int32_t>(data_, base + 14, r.boundingBox.maxY);
        // Bit 0 is set when the region has a left child; bit 1 carries the axis computed from its
        // box.
        data_[base + 18] = static_cast<std::uint8_t>((r.left ? 1 : 0) | (CPKVDFRegion::axisOf(r.boundingBox) ? 2 : 0));
        const auto child = [&](const std::unique_ptr<CPKVDFRegion>& c, std::size_t field) {
            // A child that is null, or that is not in this layer's list, has no record and gets
            // the null mark.
            const auto it = c ? recordOf.find(c.get()) : recordOf.end();
            if (it == recordOf.end()) {
                put<std::uint32_t>(data_, base + field, kNone);
                return;
            }
            // Links can run both ways: record 0 with its left child in record 2 stores 54 - 19 =
            // 35, while record 2 pointing to record 0 stores 0 - 73 = -73.
            put<std::int32_t>(data_, base + field, selfRelative(kRecord * it->second, base + field));
        };
        child(r.left, 19);
        child(r.right, 23);
    }
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

// ---- region data

namespace {

/// The slots of the region's ghosts as the parcel stores them, and the parcel kind that says how: one byte a slot
/// for at most 256 ghosts that all lie below slot 256, else two, with a 16-bit count for more than 256.
std::uint8_t ghostListOf(const CPKVDFRegion& region, std::vector<std::uint8_t>& ghostList) {
    // The slot is taken from bits 8 to 16 of the final id, so final ids must have been assigned
    // before the region is packed. An id of 0x12A05 gives slot 0x12A, or 298.
    std::vector<std::uint16_t> ghostSlots;
    for (const auto& [index, object] : region.indexedObjects)
        if (object->getClassId() == kClassGhost)
            ghostSlots.push_back(static_cast<std::uint16_t>((object->getFinalId() >> 8) & 0x1FF));
    if (ghostSlots.empty()) return kParcelRegionData;
    if (ghostSlots.size() > 256) {
        append<std::uint16_t>(ghostList, static_cast<std::uint16_t>(ghostSlots.size()));
        for (auto s : ghostSlots) append<std::uint16_t>(ghostList, s);
        return kParcelRegionDataManyGhosts;
    }
    // A count of 256 is stored as 0. That cannot be taken for an empty list, since a region
    // without ghosts has returned above with its own parcel kind.
    ghostList.push_back(static_cast<std::uint8_t>(ghostSlots.size()));
    // Looking at the last slot alone is enough only if the slots rise in the order of
    // indexedObjects; a larger one earlier in the list would lose its top bit in the byte form.
    if (ghostSlots.back() < 256) {
        for (auto s : ghostSlots) ghostList.push_back(static_cast<std::uint8_t>(s));
        return kParcelRegionDataGhosts8;
    }
    for (auto s : ghostSlots) append<std::uint16_t>(ghostList, s);
    return kParcelRegionDataGhosts16;
}

/// The position of a feature code in the class index (a 16-bit count, then sorted entries of 8 bytes that begin
/// with the code); 0 when the code is not there.
std::size_t featureCodePosition(const std::vector<std::uint8_t>& table, std::uint16_t code) {
    const std::size_t tableCount = table.size() >= 2 ? static_cast<std::size_t>(table[0] | (table[1] << 8)) : 0;
    // Searches the half-open range lo to hi, so hi is never read itself; this relies on the
    // entries rising by code.
    std::size_t lo = 0, hi = tableCount;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        std::uint16_t c;
        // Copied bytewise, as an entry in the byte table need not be aligned for a 16-bit read.
        std::memcpy(&c, table.data() + 2 + 8 * mid, 2);
        if (c == code) return mid;
        if (c < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

/// The objects' bodies one after another, and where each begins, with the end after the last.
HRESULT serializeBodies(CPKVDFRegion& region, base::CPMemFile& bodies, std::vector<std::uint32_t>& starts) {
    // Gives the memory file a position, as in serializeToBytes; without it the first getPosition
    // has nothing to report.
    if (failed(bodies.grow(1))) return base::E_OUTOFMEMORY;
    starts.reserve(region.indexedObjects.size() + 1);
    for (const auto& [index, object] : region.indexedObjects) {
        std::uint32_t p = 0;
        if (failed(bodies.getPosition(p))) return E_FAIL;
        starts.push_back(p);
        const HRESULT hr = object->serialize(bodies);
        if (failed(hr)) return hr;
    }
    std::uint32_t total = 0;
    if (failed(bodies.getLength(total))) return E_FAIL;
    // The closing end lets each size be the difference of two neighbours: bodies of 10 and 20
    // bytes give 0, 10, 30.
    starts.push_back(total);
    return S_OK;
}

/// The offset table of n bodies: n - 1 in 9 bits, w - 1 in 5 bits, then the n sizes in w bits each, w enough for
/// the largest.
std::vector<std::uint8_t> offsetTableOf(const std::vector<std::uint32_t>& starts) {
    // Needs at least one body, or n - 1 would wrap; create refuses an empty region before it gets
    // here.
    const auto n = static_cast<std::uint32_t>(starts.size() - 1);
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < n; ++i) largest = std::max(largest, starts[i + 1] - starts[i]);
    // At least one bit even when each body is empty, because w - 1 is stored and must not fall
    // below zero.
    const int w = std::max(1, base::bitsNeeded(largest));
    base::CPBitWriter bits(14 + static_cast<std::int32_t>(n) * w);
    bits.write(9, n - 1);
    bits.write(5, static_cast<std::uint32_t>(w - 1));
    for (std::uint32_t i = 0; i < n; ++i) bits.write(w, starts[i + 1] - starts[i]);
    // Rounds 14 + n * w bits up to whole bytes. Three bodies of which the largest has 300 bytes
    // need w = 9, so 41 bits and (27 + 21) / 8 = 6 bytes; what follows the table therefore starts
    // on a byte.
    const std::size_t size = (static_cast<std::size_t>(n) * static_cast<std::size_t>(w) + 21) / 8;
    return std::vector<std::uint8_t>(bits.getBuffer(), bits.getBuffer() + size);
}

}  // namespace

// After a failure head_ may already describe the new region while data_ still holds the former
// one, so the parcel must not be written then.
HRESULT CPKVDFParcelRegionDataWriter::create(CPKVDFRegion& region, std::uint16_t number, std::uint8_t level,
                                             const CPKVDFConfig& config) {
    constexpr const char16_t* kTitle = u"CPKVDFParcelRegionDataWriter::create";
    std::vector<std::uint8_t> ghostList;
    // Comes first because the form of the ghost list decides the parcel kind, which the head
    // needs.
    const std::uint8_t kind = ghostListOf(region, ghostList);

    // The head, with the feature-code runs and the region's box table.
    const auto m = static_cast<std::uint32_t>(region.featureCodeTable.size());
    const std::vector<std::uint8_t>& g = region.geometryConfig.bytes;
    head_ = makeParcelHead(number, kind, 27 + 3 * m + static_cast<std::uint32_t>(g.size()));
    head_[9] = level;
    // The extent in the order the readers take it: min x, max y, max x, min y.
    put<std::int32_t>(head_, 10, region.boundingBox.minX);
    put<std::int32_t>(head_, 14, region.boundingBox.maxY);
    put<std::int32_t>(head_, 18, region.boundingBox.maxX);
    put<std::int32_t>(head_, 22, region.boundingBox.minY);
    head_[26] = static_cast<std::uint8_t>(m);
    std::size_t at = 27;
    for (const auto& [code, count] : region.featureCodeTable) {
        // The run stores the code's place in the config's class index, not the code, so that index
        // must be complete and must not change order after the first region is packed.
        const std::size_t position = featureCodePosition(config.classIndex.getTable(), code);
        if (position > 255) {
            base::reportLogicError(u"Za dużo Feature Codów (>255)", kTitle);
            return E_FAIL;
        }
        head_[at] = static_cast<std::uint8_t>(position);
        put<std::uint16_t>(head_, at + 1, count);
        at += 3;
    }
    std::copy(g.begin(), g.end(), head_.begin() + static_cast<std::ptrdiff_t>(at));

    // Slots 1 to n without gaps.
    const auto n = static_cast<std::uint32_t>(region.indexedObjects.size());
    // With n distinct keys in rising order, a first key of 1 and a last key of n leave no room for
    // a gap. The test for zero stands first, so begin and rbegin are not read on an empty region.
    if (n == 0 || n > static_cast<std::uint32_t>(kMaxObjectsPerRegion) || region.indexedObjects.begin()->first != 1 ||
        region.indexedObjects.rbegin()->first != static_cast<std::int32_t>(n)) {
        base::reportLogicError(u"Nieprawidłowa numeracja obiektów", kTitle);
        return E_FAIL;
    }

    // The data area: the offset table, the ghosts and the bodies.
    base::CPMemFile bodies(64 * 1024);
    std::vector<std::uint32_t> starts;
    if (const HRESULT hr = serializeBodies(region, bodies, starts); failed(hr)) return hr;
    data_ = offsetTableOf(starts);
    // The ghost list has to sit between the table and the bodies: body positions come from adding
    // up the table's sizes, starting behind the list.
    data_.insert(data_.end(), ghostList.begin(), ghostList.end());
    data_.insert(data_.end(), bodies.getData(), bodies.getData() + starts.back());
    setParcelDataSize(head_, static_cast<std::uint32_t>(data_.size()));
    return S_OK;
}

// ---- source index

HRESULT CPKVDFParcelSourceIndexWriter::create(CPKVDFSourceIndexW& index, std::uint16_t number) {
    index_ = &index;
    number_ = number;
    return S_OK;
}

// Writes the head with a data size of 0, serialises the index behind it, then returns to fill in
// the size, which is known only at that point. Needs a file that can seek back.
HRESULT CPKVDFParcelSourceIndexWriter::write(base::CPFile& file, std::uint32_t& size) {
    if (!index_) return E_FAIL;
    std::vector<std::uint8_t> head = makeParcelHead(number_, kParcelSourceIndex, 9);
    std::uint32_t start = 0, end = 0;
    HRESULT hr = file.getPosition(start);
    if (failed(hr) || failed(hr = file.writeExact(head.data(), 9))) return hr;
    if (failed(hr = index_->serialize(file)) || failed(hr = file.getPosition(end))) return hr;
    // The size field counts the data alone, while the size handed back includes the head: a parcel
    // from 1000 to 1500 stores 491 and returns 500.
    setParcelDataSize(head, end - start - 9);
    if (failed(hr = file.seek(static_cast<std::int32_t>(start), base::kSeekBegin))) return hr;
    if (failed(hr = file.writeExact(head.data(), 9))) return hr;
    size = end - start;
    // Goes back behind the data; otherwise the next parcel would overwrite the index just after
    // its head.
    return file.seek(static_cast<std::int32_t>(end), base::kSeekBegin);
}

}  // namespace manager
