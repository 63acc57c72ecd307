/*
 * Gives access to the regions of a data file: the constructor unpacks a region and locates its
 * tables, and slots become objects when they are asked for. Searches walk a feature code's run of
 * slots, test rectangles from the bit-packed table and fetch an object only on a match. The object
 * index is made on demand, keeps the objects handed out and can be dropped without losing the
 * decoded header. CPProxyRegionIndex holds the regions by number and creates them from the
 * mapping. Tables are kept as offsets from the record, so a moved mapping needs only pointers
 * shifted by relocate.
 */
#include "data/proxy_region.h"

#include "data/bit_reader.h"
#include "data/data_access_lock.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_object_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/region_usage.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace data {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

// Region records of revision 5.0.6.
constexpr std::size_t kTypeByte = 2;
// A compressed record keeps the same 9-byte head, and its two sizes and packed bytes stand where
// the body of a plain record begins; hence this value and the next are equal.
constexpr std::size_t kPlainHead = 9;
constexpr std::size_t kUncompressedSize = 9;
constexpr std::size_t kCompressedSize = 13;
constexpr std::size_t kCompressedBytes = 17;
// These offsets hold for a plain record and for an unpacked copy alike. The rectangle takes 16
// bytes, so the run count follows at 10 + 16 = 26.
constexpr std::size_t kRectLater = 10;
constexpr std::size_t kRunCountLater = 26;
constexpr std::size_t kRunsLater = 27;
constexpr std::size_t kRunSizeLater = 3;
// Values of the type byte's high nibble. They tell whether a ghost list follows the offset table
// and how wide its count and entries are.
constexpr std::uint8_t kGhostList8 = 0xA0;
constexpr std::uint8_t kGhostList16 = 0xB0;
constexpr std::uint8_t kGhostListWide = 0xC0;
/// Larger uncompressed regions are taken for damage.
constexpr std::uint32_t kMaxRegionBytes = 64u << 20;

// Region records of revision 3.0.2.
constexpr std::size_t kRectEarly = 22;
// The offset of the object table, counted from the payload; it fills the 4 bytes between the
// rectangle and the run count.
constexpr std::size_t kObjectTableEarly = 38;
constexpr std::size_t kRunCountEarly = 42;
constexpr std::size_t kRunsEarly = 44;
constexpr std::size_t kRunSizeEarly = 6;

// Parameter record: grid origin and the widths of the region bases.
constexpr std::size_t kOriginX = 0;
constexpr std::size_t kOriginY = 4;
constexpr std::size_t kBaseWidthX = 65;
constexpr std::size_t kBaseWidthY = 66;

// Edges count as part of both rectangles, so a box ending at 10 meets a filter starting at 10. The
// filter's sides may come in either order, and the last clause of overlap catches a box that
// surrounds the filter.
bool meets(const CPRECT& box, const base::SPDRect& rect) {
    auto overlap = [](double a1, double a2, double b1, double b2) {
        return (a1 >= b1 && a1 <= b2) || (a2 >= b1 && a2 <= b2) || (a1 <= b1 && b1 <= a2);
    };
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
    return overlap(box.minX, box.maxX, left, right) && overlap(box.minY, box.maxY, bottom, top);
}

/// Neither extent more than 1: a point-sized object, which never ends a walk by size.
bool isTiny(const CPRECT& box) {
    // The subtraction is done in 64 bits because two 32-bit coordinates far apart would overflow
    // an int.
    return std::int64_t{box.maxX} - box.minX <= 1 && std::int64_t{box.maxY} - box.minY <= 1;
}

std::int64_t largerExtent(const CPRECT& box) {
    return std::max(std::int64_t{box.maxX} - box.minX, std::int64_t{box.maxY} - box.minY);
}

/// Where the ghost list of a region's object table lies: after the index
/// table, a count and then the slots of the ghosts in ascending order.
struct SPGhostList {
    // The byte offset of the first entry from the start of the view; entry is the size of one slot
    // number in bytes, 1 or 2, and 0 when the region has no list.
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t entry = 0;
    /// The list's bytes, count included.
    std::size_t size = 0;

    // Empty when the entry lies past the bytes, which slotSummary takes as the end of a list that
    // was cut short.
    std::optional<int> slot(const ByteView& view, std::size_t i) const {
        if (entry == 1) {
            if (const auto v = view.read<std::uint8_t>(first + i)) return *v;
        } else if (const auto v = view.read<std::uint16_t>(first + 2 * i)) {
            return *v;
        }
        return std::nullopt;
    }
};

// The count field is one byte for the first two types and two bytes for the wide one. Three ghosts
// take 1 + 3 = 4 bytes under 0xA0, 1 + 6 = 7 under 0xB0 and 2 + 6 = 8 under 0xC0. Other types give
// a list of size 0, which leaves the record offsets unshifted.
SPGhostList ghostListOf(const ByteView& view, std::size_t listAt, std::uint8_t type) {
    SPGhostList list;
    if (type == kGhostList8 || type == kGhostList16) {
        list.count = view.read<std::uint8_t>(listAt).value_or(0);
        list.entry = type == kGhostList8 ? 1 : 2;
        list.size = list.entry * list.count + 1;
    } else if (type == kGhostListWide) {
        list.count = view.read<std::uint16_t>(listAt).value_or(0);
        list.entry = 2;
        list.size = 2 * list.count + 2;
    }
    // Size less the entries is the width of the count field, so this lands on the first entry for
    // each list type.
    list.first = listAt + list.size - list.entry * list.count;
    return list;
}
/// Reads the entries of a region's rectangle table. An entry that fits one 8-byte load with the bits before it
/// in its first byte is cut from that load; the others, and those near the end of the bytes, are read field by
/// field.
class CPRectEntryReader {
public:
    // An entry can start up to 7 bits into its first byte, so one load is enough for at most 57
    // bits of entry. The initialisers depend on the members being declared in this order, as
    // m_oneLoad uses m_entryBits. The header is held by reference and must outlive the reader.
    CPRectEntryReader(const SPRegionHeader& header, ByteView bytes)
        : m_header(header),
          m_bytes(bytes),
          m_entryBits(header.widthA + header.widthB + header.widthC + header.widthD),
          m_oneLoad(m_entryBits + 7 <= 64),
          m_maskA(maskOf(header.widthA)),
          m_maskB(maskOf(header.widthB)),
          m_maskC(maskOf(header.widthC)),
          m_maskD(maskOf(header.widthD)) {}

    /// The bit where the entry of a slot (1-based) starts.
    std::uint64_t bitOf(int slot) const {
        // Bits are counted from the region header and not from the record. With the table at bit
        // 80 and entries of 40 bits, slot 3 starts at bit 160.
        return m_header.tableBit + std::uint64_t(slot - 1) * static_cast<std::uint64_t>(m_entryBits);
    }
    int entryBits() const { return m_entryBits; }

    /// The rectangle of the entry at a bit; false when it reaches past the bytes.
    bool read(std::uint64_t bit, CPRECT* rect) const {
        std::uint64_t x = 0, y = 0, dx = 0, dy = 0;
        // The load takes 8 whole bytes even for a short entry, so the last entries of a record go
        // through the bit reader, which checks each field against the end.
        if (m_oneLoad && bit / 8 + 8 <= m_bytes.size()) {
            std::uint64_t word = 0;
            // The copy works at any address. It relies on a little-endian machine, where the first
            // byte of the table becomes the lowest bits of the word.
            std::memcpy(&word, m_bytes.data() + bit / 8, sizeof word);
            word >>= bit % 8;
            x = word & m_maskA;
            word >>= m_header.widthA;
            y = word & m_maskB;
            word >>= m_header.widthB;
            dx = word & m_maskC;
            word >>= m_header.widthC;
            dy = word & m_maskD;
        } else {
            CPBitReader bits(m_bytes, bit);
            x = bits.read(m_header.widthA);
            y = bits.read(m_header.widthB);
            dx = bits.read(m_header.widthC);
            dy = bits.read(m_header.widthD);
            if (bits.overrun()) return false;
        }
        // An entry holds the minimum corner relative to the region's base, then the extents. With
        // base 1000, x 20 and dx 5, the rectangle runs from 1020 to 1025.
        const std::int64_t x1 = m_header.baseX + static_cast<std::int64_t>(x);
        const std::int64_t y1 = m_header.baseY + static_cast<std::int64_t>(y);
        rect->minX = static_cast<std::int32_t>(x1);
        rect->minY = static_cast<std::int32_t>(y1);
        rect->maxX = static_cast<std::int32_t>(x1 + static_cast<std::int64_t>(dx));
        rect->maxY = static_cast<std::int32_t>(y1 + static_cast<std::int64_t>(dy));
        return true;
    }

private:
    // Widths come from 5-bit fields and stay below 32, so the shift is defined; a width of 0 gives
    // an empty mask and a field value of 0.
    static std::uint64_t maskOf(int width) { return (std::uint64_t{1} << width) - 1; }

    const SPRegionHeader& m_header;
    ByteView m_bytes;
    int m_entryBits;
    bool m_oneLoad;
    std::uint64_t m_maskA, m_maskB, m_maskC, m_maskD;
};

}  // namespace

// Proxy regions.

CPProxyRegion::CPProxyRegion(const std::uint8_t* record, std::size_t size, CPKVDFCache* cache, int number)
    : m_record(record), m_recordSize(record ? size : 0), m_number(number), m_cache(cache) {
    // Each early return below leaves before decodeRuns, the one place here that sets m_valid, so a
    // record that cannot be unpacked yields a region that exists but answers its queries with
    // failure.
    setFileIndex(cache->getFileIndex());
    const SPKvdfLayout& layout = cache->getLayout();
    const ByteView view = recordView();
    const int kind = parcelCompression(layout, view, 0);
    if (kind < 0) return;  // the earlier revision's compressed regions name no codec
    if (kind > 0) {
        const auto plain = view.read<std::uint32_t>(kUncompressedSize);
        const auto packed = view.read<std::uint32_t>(kCompressedSize);
        // The sizes come from the file: the first is capped before it is used for an allocation,
        // and the packed bytes must lie within the record.
        if (!plain || !packed || *plain > kMaxRegionBytes || !view.has(kCompressedBytes, *packed)) return;
        base::CPCompress* decoder = cache->getDecoder(kind);
        if (!decoder) return;
        // The copy is laid out as a plain record, head first and then the unpacked body, so the
        // code below uses one set of offsets for both forms.
        auto copy = std::make_unique<std::uint8_t[]>(*plain + kPlainHead);
        std::memcpy(copy.get(), record, kPlainHead);
        std::uint32_t produced = *plain;
        if (decoder->decompress(copy.get() + kPlainHead, produced, record + kCompressedBytes, *packed) != 0) return;
        // The low nibble is cleared because the copy is no longer compressed; the high nibble
        // stays, since it selects the ghost list type.
        copy[kTypeByte] &= 0xF0;
        m_copy = std::move(copy);
        m_record = m_copy.get();
        m_recordSize = produced + kPlainHead;
    }
    // The order matters: decodeRuns finds where the header starts, just after the last run, and
    // decodeHeader reads from there.
    decodeRuns();
    if (m_valid) decodeHeader();
    if (m_valid) locateObjectTable();
}

void CPProxyRegion::locateObjectTable() {
    const ByteView view = recordView();
    const SPKvdfLayout& layout = m_cache->getLayout();
    const auto payload = parcelPayload(layout, view, 0);
    if (!payload) return;
    if (!layout.early) {
        m_tableAt = *payload;
        const auto table = view.from(m_tableAt);
        const CPObjectIndex::SPTableShape shape = CPObjectIndex::shapeOf(table.value_or(ByteView()));
        // The ghost list lies between the offset table and the object records. Its size is kept
        // because recordOfSlot has to add it to each record offset.
        if (table && shape.valid)
            m_ghostListSize = ghostListOf(*table, shape.tableSize, m_record[kTypeByte] & 0xF0).size;
        return;
    }
    const auto table = view.read<std::uint32_t>(kObjectTableEarly);
    // The 8 bytes asked for are the two counts at the head of the table. getSlotCount and
    // recordOfSlot read the first of them without a further check.
    if (!table || *table == kNoTarget || !view.has(*payload + *table, 8)) return;
    m_tableAt = *payload + *table;
}

CPProxyRegion::~CPProxyRegion() = default;

// Both layouts end up as the same list of runs. Early runs store their first slot; later ones
// store only a count and follow each other from slot 1, so counts of 4 and 3 give first slots 1
// and 5.
void CPProxyRegion::decodeRuns() {
    const ByteView view = recordView();
    const bool early = m_cache->getLayout().early;
    m_runs.clear();
    if (early) {
        const auto count = view.read<std::uint16_t>(kRunCountEarly);
        // The whole array is checked at once, which is what allows the reads in the loop to be
        // dereferenced directly.
        if (!count || !view.has(kRunsEarly, kRunSizeEarly * std::size_t{*count})) return;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::size_t at = kRunsEarly + kRunSizeEarly * i;
            SPFeatureRun run;
            run.featureCode = *view.read<std::uint16_t>(at);
            run.firstSlot = *view.read<std::uint16_t>(at + 2);
            run.count = *view.read<std::uint16_t>(at + 4);
            m_runs.push_back(run);
        }
        m_header.headerOffset = kRunsEarly + kRunSizeEarly * *count;
    } else {
        const auto count = view.read<std::uint8_t>(kRunCountLater);
        if (!count || !view.has(kRunsLater, kRunSizeLater * std::size_t{*count})) return;
        int slot = 1;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::size_t at = kRunsLater + kRunSizeLater * i;
            SPFeatureRun run;
            run.tableIndex = *view.read<std::uint8_t>(at);
            run.count = *view.read<std::uint16_t>(at + 1);
            run.firstSlot = slot;
            slot += run.count;
            m_cache->getFeatureCodeEntry(run.tableIndex, &run.featureCode, nullptr);
            m_runs.push_back(run);
        }
        // Two runs put the header at 27 + 3 * 2 = 33.
        m_header.headerOffset = kRunsLater + kRunSizeLater * *count;
    }
    m_valid = true;
}

void CPProxyRegion::decodeHeader() {
    const std::uint8_t* parameters = m_cache->getParameterRecord();
    std::int32_t originX = 0, originY = 0;
    std::memcpy(&originX, parameters + kOriginX, 4);
    std::memcpy(&originY, parameters + kOriginY, 4);
    // The bit reader starts at the header, so tableBit is relative to it; readers of the rectangle
    // table must take their view from the same offset.
    const auto header = recordView().from(m_header.headerOffset);
    CPBitReader bits(header.value_or(ByteView()));
    m_header.baseX = originX + static_cast<std::int64_t>(bits.read(parameters[kBaseWidthX]));
    m_header.baseY = originY + static_cast<std::int64_t>(bits.read(parameters[kBaseWidthY]));
    m_header.widthA = static_cast<int>(bits.read(5));
    m_header.widthB = static_cast<int>(bits.read(5));
    m_header.widthC = static_cast<int>(bits.read(5));
    m_header.widthD = static_cast<int>(bits.read(5));
    // A region-wide x, y pair that the rectangle entries do not use.
    bits.read(m_header.widthA);
    bits.read(m_header.widthB);
    // The pair above is read only to move past it. With base widths of 20 and 20 and entry widths
    // of 10, 10, 6 and 6, the table starts at bit 40 + 20 + 20 = 80.
    m_header.tableBit = static_cast<std::uint32_t>(bits.getPosition());
}

// The slot is checked from below only. Callers keep it within a run or the slot count, because
// bits behind the table would decode to a rectangle as well.
bool CPProxyRegion::readObjectRect(int slot, CPRECT* rect) const {
    if (!m_valid || slot < 1) return false;
    const auto header = recordView().from(m_header.headerOffset);
    if (!header) return false;
    const CPRectEntryReader entries(m_header, *header);
    return entries.read(entries.bitOf(slot), rect);
}

const std::uint8_t* CPProxyRegion::getRecord() {
    // The file is mapped before the pointer is given out, also for a region that reads from its
    // own unpacked copy.
    if (base::failed(m_cache->ensureMappedUnlocked())) return nullptr;
    return m_valid ? m_record : nullptr;
}

const std::uint8_t* CPProxyRegion::getObjectTable() {
    if (!getRecord() || m_tableAt == kNoTable) return nullptr;
    return m_record + m_tableAt;
}

const std::uint8_t* CPProxyRegion::getRuns() { return getRecord() ? m_record + kRunCountLater : nullptr; }

int CPProxyRegion::getSlotCount() {
    const std::uint8_t* table = getObjectTable();
    if (!table) return 0;
    const ByteView view = *recordView().from(static_cast<std::size_t>(table - m_record));
    // The early table starts with its object count, which is cut to 511 here.
    if (m_cache->getLayout().early) return static_cast<int>(std::min<std::uint32_t>(*view.read<std::uint32_t>(0), 511));
    // An existing index has the count already; otherwise the head of the table is enough, and no
    // offsets are decoded just to count slots.
    if (m_index) return m_index->isValid() ? m_index->getObjectCount() : 0;
    const CPObjectIndex::SPTableShape shape = CPObjectIndex::shapeOf(view);
    return shape.valid ? shape.count : 0;
}

std::optional<ByteView> CPProxyRegion::recordOfSlot(int slot, bool* ghost) {
    *ghost = false;
    const std::uint8_t* table = getObjectTable();
    if (!table || slot < 1) return std::nullopt;
    const std::size_t tableAt = static_cast<std::size_t>(table - m_record);
    const ByteView record = recordView();
    const ByteView view = *record.from(tableAt);
    // The early table is two counts, then 2-byte offsets for the first shortCount slots and 3-byte
    // offsets for the rest. The records follow the list, and the offsets count from its end.
    if (m_cache->getLayout().early) {
        const std::uint32_t count = *view.read<std::uint32_t>(0);
        const auto shortCount = view.read<std::uint32_t>(4);
        if (!shortCount || *shortCount > count || static_cast<std::uint32_t>(slot) > count) return std::nullopt;
        // This is 8 + 2 * shortCount + 3 * (count - shortCount), shortened. Five slots with three
        // short ones give 8 + 15 - 3 = 20, and slot 5 has its offset at byte 8 + 6 + 3 = 17. The
        // check above keeps shortCount from exceeding count, on which the sum depends.
        const std::uint64_t listEnd = 8 + 3 * std::uint64_t{count} - *shortCount;
        std::optional<std::uint32_t> offset;
        if (static_cast<std::uint32_t>(slot) <= *shortCount) {
            offset = view.read<std::uint16_t>(8 + 2 * static_cast<std::size_t>(slot - 1));
        } else {
            const std::size_t at =
                8 + 2 * std::size_t{*shortCount} + 3 * (static_cast<std::size_t>(slot) - *shortCount - 1);
            const auto low = view.read<std::uint16_t>(at);
            const auto high = view.read<std::uint8_t>(at + 2);
            if (low && high) offset = *low | (std::uint32_t{*high} << 16);
        }
        if (!offset) return std::nullopt;
        return record.from(tableAt + listEnd + *offset);
    }
    // Without a usable index a temporary one is decoded for this call alone, so asking for a
    // record does not leave the region with an index to be purged.
    std::unique_ptr<CPObjectIndex> probe;
    const CPObjectIndex* index = m_index.get();
    if (!index || !index->isValid()) {
        probe = std::make_unique<CPObjectIndex>(view);
        index = probe.get();
    }
    if (!index->isValid() || slot > index->getObjectCount()) return std::nullopt;
    // The summary keeps the list sorted, read once for the region: a lookup, not a walk of the list per object.
    const std::vector<int>& listed = slotSummary().ghosts;
    *ghost = std::binary_search(listed.begin(), listed.end(), slot);
    // Record offsets already include the offset table but not the ghost list behind it. With a
    // table of 40 bytes and a list of 7, slot 1 lies 47 bytes after the table's start.
    return record.from(tableAt + m_ghostListSize + index->getRecordOffset(slot));
}

// True only for addresses in the unpacked private copy; a region read straight from the mapping
// owns no bytes. The view runs from the address to the end of the copy.
bool CPProxyRegion::ownsAddress(const std::uint8_t* address, ByteView* view) const {
    if (!m_copy || address < m_record || address >= m_record + m_recordSize) return false;
    *view = ByteView(address, m_recordSize - static_cast<std::size_t>(address - m_record));
    return true;
}

bool CPProxyRegion::createIndex() {
    if (m_index) return true;
    const std::uint8_t* table = getObjectTable();
    const SPKvdfLayout& layout = m_cache->getLayout();
    // The early layout, or a region without a table, gets an index over no bytes. It has no
    // offsets but still serves as the store for objects handed out.
    if (table && !layout.early) {
        m_index =
            std::make_unique<CPObjectIndex>(*recordView().from(static_cast<std::size_t>(table - m_record)), layout.ids);
    } else {
        m_index = std::make_unique<CPObjectIndex>(ByteView(), layout.ids);
    }
    return true;
}

// Dropping the index releases its references to the cached objects. Objects that others still hold
// live on, so callers check for such holders first where that matters.
bool CPProxyRegion::dropIndex() {
    if (m_index) {
        m_index.reset();
        resetIteration();
    }
    return true;
}

HRESULT CPProxyRegion::load() {
    // The mapping is ensured before this function takes the data lock, as in skipByRect.
    const HRESULT hr = m_cache->ensureMapped();
    if (base::failed(hr)) return hr;
    CPDataLockGuard guard(dataAccessMutex());
    if (!m_index) createIndex();
    return S_OK;
}

int CPProxyRegion::unload() {
    if (!m_index) return 1;
    // releaseUnused calls this with the same lock already held, so the mutex has to allow a second
    // lock by the same thread.
    CPDataLockGuard guard(dataAccessMutex());
    dropIndex();
    return 1;
}

// The filter and threshold belong to the region and not to the caller's iterator. Two filtered
// searches on one region therefore cannot be interleaved: starting the second replaces the filter
// of the first.
void CPProxyRegion::resetIteration() {
    m_hasFilter = false;
    m_filter = base::SPDRect();
    m_threshold = 0;
}

// Builds the object of a slot from its record and stores it in the index. For a ghost the stored
// object is one of another region, which the index's release functions treat as foreign.
HRESULT CPProxyRegion::createObjectAt(int slot, CPSmartPtr<CPObject>* out) {
    bool ghost = false;
    const auto record = recordOfSlot(slot, &ghost);
    if (!record || record->empty()) return E_FAIL;
    const IDObject_t id = m_cache->getLayout().ids.compose(m_number, slot, m_cache->getFileIndex());
    CPKVDFObjectImplementation* implementation = nullptr;
    if (base::failed(m_cache->createImplementation(record->data(), id, ghost, &implementation)) || !implementation)
        return E_FAIL;
    CPSmartPtr<CPObject> object;
    const HRESULT hr = implementation->getInterface(&object);
    // A forwarder is needed only to find the object it stands for and is deleted once it has been
    // asked. Any other implementation is kept on success and deleted here only when it gave no
    // object.
    if (implementation->isForwarder()) {
        delete implementation;
        registerCachedRegion(m_cache->getFileIndex(), m_number);
    } else if (base::failed(hr) || !object) {
        delete implementation;
        return E_FAIL;
    }
    // The forwarder branch does not return on failure by itself, so its result is tested here.
    if (base::failed(hr) || !object) return E_FAIL;
    if (!m_index) createIndex();
    // The object is handed out only after the index has taken it, so a failure leaves out
    // unchanged.
    if (base::failed(m_index->set(slot, object.get()))) return E_FAIL;
    *out = object;
    return S_OK;
}

// Answers from the index when the slot was fetched before and creates the object otherwise, so
// repeated calls share one object until the slot is released.
HRESULT CPProxyRegion::getObjectAt(int slot, CPSmartPtr<CPObject>* out) {
    const HRESULT hr = load();
    if (base::failed(hr)) return hr;
    CPDataLockGuard guard(dataAccessMutex());
    if (slot < 1 || slot > kSlotsPerRegion) return E_FAIL;
    CPSmartPtr<CPObject> cached = m_index->get(slot);
    if (cached) {
        *out = cached;
        return S_OK;
    }
    return createObjectAt(slot, out);
}

// The variant for callers that have already mapped the file: unlike getObjectAt it takes no lock
// itself, which leaves the locking to the caller.
HRESULT CPProxyRegion::getObjectMapped(int slot, CPSmartPtr<CPObject>* out) {
    if (slot < 1 || slot > kSlotsPerRegion) return E_FAIL;
    if (!m_index) createIndex();
    const CPSmartPtr<CPObject>& cached = m_index->getOrGrow(slot);
    if (cached) {
        *out = cached;
        return S_OK;
    }
    return createObjectAt(slot, out);
}

// Walks all slots in order. The position is moved on before the object is fetched, so a slot that
// gives no object fails once and does not stall the walk; a position of 0 marks the end. With 3
// slots, position 3 fetches slot 3 and becomes 0.
HRESULT CPProxyRegion::getNext(int* position, CPSmartPtr<CPObject>* out) {
    const int slot = *position;
    const int count = getSlotCount();
    if (slot < 1 || slot > count) {
        *position = 0;
        return E_FAIL;
    }
    *position = slot + 1 > count ? 0 : slot + 1;
    CPSmartPtr<CPObject> object;
    if (base::failed(getObjectAt(slot, &object)) || !object) return E_FAIL;
    *out = object;
    return S_OK;
}

bool CPProxyRegion::skipByRect(int* position, const std::function<bool(const CPRECT&)>& passOver) {
    // Only the rectangle table is read: the object index waits for the first object handed out,
    // so that a region whose every object is passed over costs no index, and its purge nothing.
    if (base::failed(m_cache->ensureMapped())) return false;
    CPDataLockGuard guard(dataAccessMutex());
    // passOver is called with the data lock held, for every slot tested in this run.
    const SPSlotSummary& slots = slotSummary();
    // Steps over every slot in a row that can go, under one lock. The slots'
    // rectangles lie one after another in the table: one reader runs along them.
    int slot = *position;
    const auto header = recordView().from(m_header.headerOffset);
    bool ghostPassed = false;
    // Without a valid region or with a position outside the slots, the loop is left out and the
    // function reports that nothing was skipped.
    if (m_valid && header && slot >= 1 && slot <= slots.count) {
        const CPRectEntryReader entries(m_header, *header);
        const auto entryBits = static_cast<std::uint64_t>(entries.entryBits());
        std::uint64_t bit = entries.bitOf(slot);
        // The summary keeps the ghosts sorted. A ghost's rectangle need not be its object's, so the run stops
        // at a ghost, unless no ghost of this file can give an object at all: then the run steps over each
        // ghost whatever its rectangle, since asking it would only fail.
        // A plain forwarding ghost is stepped over by the rectangle of the object it names, which is what it
        // would hand out.
        const bool ghostsGiveObjects = m_cache->makesGhosts();
        const bool ghostsForward = ghostsGiveObjects && m_cache->ghostsForwardByReference();
        // The first ghost at or after the starting slot. From here the loop moves through slots
        // and ghosts side by side, and INT_MAX stands for no further ghost since no slot reaches
        // it.
        auto ghost = std::lower_bound(slots.ghosts.begin(), slots.ghosts.end(), slot);
        int nextGhost = ghost != slots.ghosts.end() ? *ghost : INT_MAX;
        int lastMarked = -1;
        // Slot and bit advance together in the loop head, so the continue statements for ghosts
        // keep the two in step.
        for (; slot <= slots.count; ++slot, bit += entryBits) {
            CPRECT rect{};
            if (!entries.read(bit, &rect)) break;
            if (slot == nextGhost) {
                // A slot that a damaged list names twice is still one ghost.
                while (ghost != slots.ghosts.end() && *ghost <= slot) ++ghost;
                nextGhost = ghost != slots.ghosts.end() ? *ghost : INT_MAX;
                if (!ghostsGiveObjects) continue;
                if (!ghostsForward || !passOverGhost(slot, passOver, &lastMarked)) break;
                ghostPassed = true;
                continue;
            }
            if (!passOver(rect)) break;
        }
    }
    // Marked as handing a ghost out would have marked it, so that the purge keeps the same regions.
    if (ghostPassed) registerCachedRegion(m_cache->getFileIndex(), m_number);
    // The position ends on the first slot that could not be passed over. From slot 4 of 10,
    // passing 4 to 6 leaves 7; passing all the rest leaves 0, the end of the walk.
    if (slot == *position) return false;
    *position = slot > slots.count ? 0 : slot;
    return true;
}

bool CPProxyRegion::passOverGhost(int slot, const std::function<bool(const CPRECT&)>& passOver, int* lastMarked) {
    // The record is found through the object index, which handing the ghost out would make anyway.
    if (!m_index) createIndex();
    // False means the ghost could not be passed over here, whatever the reason: the run stops at
    // it and the normal fetch decides what it yields.
    bool ghost = false;
    const auto record = recordOfSlot(slot, &ghost);
    if (!record || !ghost) return false;
    const IDObject_t id = m_cache->getLayout().ids.compose(m_number, slot, m_cache->getFileIndex());
    // The record names its target by a 3-byte packed id, which is expanded with this file's own
    // index.
    const std::uint8_t* reference = record->at(recordField(id, 0), 3);
    if (!reference) return false;
    const IDObject_t target = unpackObjectId(reference, static_cast<unsigned char>(m_cache->getFileIndex()));
    CPRECT rect{};
    // Nothing is marked as cached before passOver has agreed, as a ghost that stops the run will
    // be fetched and marked then.
    if (target == kNullObjectId || !objectRectOf(target, &rect, nullptr, nullptr) || !passOver(rect)) return false;
    // The target's region is marked as handing the ghost out would have marked it; a run of ghosts into one
    // region marks it once.
    const int fileIndex = fileIndexOf(target), number = m_cache->getLayout().ids.regionOf(target);
    const int key = makeRegionKey(fileIndex, number);
    if (key != *lastMarked) registerCachedRegion(fileIndex, number);
    *lastMarked = key;
    return true;
}

const CPProxyRegion::SPSlotSummary& CPProxyRegion::slotSummary() {
    // Built once and kept when the index is dropped. It holds slot numbers and no addresses, so
    // relocate has no need to touch it.
    if (m_slots) return *m_slots;
    auto slots = std::make_unique<SPSlotSummary>();
    slots->count = getSlotCount();
    const std::uint8_t* table = getObjectTable();
    const ByteView view =
        table ? recordView().from(static_cast<std::size_t>(table - m_record)).value_or(ByteView()) : ByteView();
    // Read from the table's own header: the summary serves scans that need no object index.
    const CPObjectIndex::SPTableShape shape = CPObjectIndex::shapeOf(view);
    if (table && !m_cache->getLayout().early && shape.valid) {
        const SPGhostList ghosts = ghostListOf(view, shape.tableSize, m_record[kTypeByte] & 0xF0);
        for (std::size_t i = 0; i < ghosts.count; ++i) {
            const std::optional<int> value = ghosts.slot(view, i);
            if (!value) break;
            slots->ghosts.push_back(*value);
        }
        // recordOfSlot searches this list by halves and skipByRect walks it in step with the
        // slots; both need it in ascending order even if the file's list is not.
        std::sort(slots->ghosts.begin(), slots->ghosts.end());
    }
    m_slots = std::move(slots);
    return *m_slots;
}

HRESULT CPProxyRegion::removeAt(int* position) {
    if (!position || *position <= 0) return E_FAIL;
    CPDataLockGuard guard(dataAccessMutex());
    // Without an index no object is cached, so there is nothing to empty.
    if (!m_index) return S_OK;
    // The position is the one getNext left behind, one past the object handed out: after slot 4 it
    // is 5, and slot 4 is emptied. Only the cached reference goes; the file is not changed.
    base::ignoreResult(m_index->clear(*position - 1), "emptying cannot fail");
    return S_OK;
}

HRESULT CPProxyRegion::findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) {
    const HRESULT hr = load();
    if (base::failed(hr)) return hr;
    CPDataLockGuard guard(dataAccessMutex());
    resetIteration();
    // The iterator starts out as an empty range with position 0, the end mark, so an unknown
    // feature code still returns S_OK and the caller tells by the position.
    iterator->featureCode = featureCode;
    iterator->firstSlot = 0;
    iterator->lastSlot = -1;
    iterator->position = 0;
    for (const SPFeatureRun& run : m_runs) {
        // Runs without objects are passed over, and the first one with objects wins.
        if (run.featureCode != featureCode || run.count <= 0) continue;
        iterator->firstSlot = run.firstSlot;
        iterator->lastSlot = run.firstSlot + run.count - 1;
        // Positions count from 1 within the run: for a run of 3 objects from slot 5, position 1 is
        // slot 5 and lastSlot is 7.
        iterator->position = 1;
        break;
    }
    return S_OK;
}

SPCollectionPos CPProxyRegion::findFirstOfFeatureCode(std::uint16_t featureCode, const base::SPDRect* filter,
                                                      std::uint32_t threshold) {
    SPCollectionPos iterator;
    base::ignoreResult(findFirstOfFeatureCode(&iterator, featureCode),
                       "a search that finds nothing leaves the iterator at its end, position 0");
    // Without a filter the threshold is ignored too, as the search above has just reset both.
    if (!filter) return iterator;
    CPDataLockGuard guard(dataAccessMutex());
    // Set after the search and not before it, because that search clears the filter of the
    // previous walk.
    m_filter = *filter;
    m_hasFilter = true;
    m_threshold = threshold;
    CPRECT rect;
    seekFiltered(&iterator, true, &rect);
    return iterator;
}

// Moves the iterator to the next slot that meets the filter, testing the current one first. On
// success the position stays on the match and handOut moves it on; at the end it becomes 0.
bool CPProxyRegion::seekFiltered(SPCollectionPos* iterator, bool thresholdEnds, CPRECT* rect) {
    while (iterator->position > 0) {
        const int slot = iterator->firstSlot + iterator->position - 1;
        if (slot > iterator->lastSlot) break;
        if (!readObjectRect(slot, rect)) break;
        // Ending the walk at the first small object assumes that the larger objects of a run come
        // first. With a threshold of 50 and extents 120, 60, 1 and 40, the walk ends at 40, while
        // the object of extent 1 is still tested against the filter.
        if (thresholdEnds && !isTiny(*rect) && largerExtent(*rect) < std::int64_t{m_threshold}) break;
        if (!m_hasFilter || meets(*rect, m_filter)) return true;
        ++iterator->position;
    }
    iterator->position = 0;
    return false;
}

HRESULT CPProxyRegion::handOut(SPCollectionPos* iterator, int slot, CPSmartPtr<CPObject>* out) {
    CPSmartPtr<CPObject> object;
    const HRESULT hr = getObjectAt(slot, &object);
    // The iterator moves on whether or not the fetch worked, so a caller may go on after E_FAIL as
    // long as the position is not 0.
    iterator->position = slot + 1 > iterator->lastSlot ? 0 : iterator->position + 1;
    if (base::failed(hr) || !object) {
        *out = nullptr;
        return E_FAIL;
    }
    IDObject_t id = kNullObjectId;
    object->getId(&id);
    if (m_cache->getLayout().ids.regionOf(id) != m_number) {
        // A ghost resolved into another region: fetch the object by its own id.
        CPObjectCache* manager = nullptr;
        base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
        CPSmartPtr<CPObject> target;
        // When the manager has no answer, the object already fetched through the ghost is handed
        // out instead.
        if (manager && base::succeeded(manager->getObject(&id, &target)) && target) object = target;
    }
    *out = object;
    return S_OK;
}

HRESULT CPProxyRegion::getNextOfFeatureCode(SPCollectionPos* iterator, CPSmartPtr<CPObject>* out) {
    const HRESULT hr = load();
    if (base::failed(hr)) return hr;
    int slot = 0;
    {
        CPDataLockGuard guard(dataAccessMutex());
        CPRECT rect;
        // The threshold does not end this walk: with false, smaller objects are still delivered as
        // long as they meet the filter.
        if (m_hasFilter && !seekFiltered(iterator, false, &rect)) iterator->position = 0;
        if (iterator->position <= 0 || iterator->firstSlot + iterator->position - 1 > iterator->lastSlot) {
            iterator->position = 0;
            *out = nullptr;
            return E_FAIL;
        }
        slot = iterator->firstSlot + iterator->position - 1;
    }
    // The lock scope above ends before this call, which may go through the cache manager to reach
    // an object of another region.
    return handOut(iterator, slot, out);
}

HRESULT CPProxyRegion::getNextOfFeatureCodeWithBounds(SPCollectionPos* iterator, CPSmartPtr<CPObject>* out,
                                                      CPRECT* bounds) {
    const HRESULT hr = load();
    if (base::failed(hr)) return hr;
    int slot = 0;
    CPRECT rect;
    {
        CPDataLockGuard guard(dataAccessMutex());
        // The end of this walk is S_OK with an empty object, where getNextOfFeatureCode answers
        // E_FAIL; callers have to test the object.
        if (!seekFiltered(iterator, true, &rect)) {
            *out = nullptr;
            return S_OK;
        }
        slot = iterator->firstSlot + iterator->position - 1;
    }
    // The bounds come from this region's rectangle table and are set before the fetch, so they are
    // filled in even when the object cannot be made.
    if (bounds) *bounds = rect;
    return handOut(iterator, slot, out);
}

// Steps through the runs with a position counted from 1. With 3 runs, position 3 returns the third
// code and becomes 0; a position outside the runs returns 0 as the code.
std::uint16_t CPProxyRegion::getNextFeatureCode(int* position) {
    const int index = *position - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= m_runs.size()) {
        *position = 0;
        return 0;
    }
    *position = static_cast<std::size_t>(*position) >= m_runs.size() ? 0 : *position + 1;
    return m_runs[static_cast<std::size_t>(index)].featureCode;
}

HRESULT CPProxyRegion::getExtent(CPRECT* out, bool* valid) {
    const std::size_t at = m_cache->getLayout().early ? kRectEarly : kRectLater;
    const ByteView view = recordView();
    if (!m_valid || !view.has(at, 16)) {
        if (valid) *valid = false;
        return E_FAIL;
    }
    // The file stores the corners as minX, maxY, maxX, minY, so the second and fourth values must
    // not be taken in the order of the other rectangles here. On failure out keeps its old
    // contents.
    out->minX = *view.read<std::int32_t>(at);
    out->maxY = *view.read<std::int32_t>(at + 4);
    out->maxX = *view.read<std::int32_t>(at + 8);
    out->minY = *view.read<std::int32_t>(at + 12);
    if (valid) *valid = true;
    return S_OK;
}

int CPProxyRegion::getRegionKey() { return makeRegionKey(getFileIndex(), m_number); }

int CPProxyRegion::releaseUnused() {
    CPDataLockGuard guard(dataAccessMutex());
    if (!m_index) return 1;
    resetIteration();
    // This check also clears the objects of other regions from the index, even when it answers 0
    // and the index stays. The filter is reset in either case, so a filtered walk does not survive
    // the call.
    if (!m_index->canReleaseAll(m_number)) return 0;
    return unload();
}

// With keep given, the foreign objects in the run are copied out and the index is left as it is;
// without it, the run's slots are released. The result is the number of objects collected or
// released.
int CPProxyRegion::releaseObjectsOfFeatureCode(std::uint16_t featureCode, CPSmartPtr<CPObject>* keep, int keepCapacity,
                                               int* keptCount) {
    CPDataLockGuard guard(dataAccessMutex());
    const auto run =
        std::find_if(m_runs.begin(), m_runs.end(), [&](const SPFeatureRun& r) { return r.featureCode == featureCode; });
    if (!m_index || run == m_runs.end()) return 0;
    const int first = run->firstSlot, last = run->firstSlot + run->count - 1;
    int released = 0;
    if (keep) {
        std::vector<CPObject*> found(static_cast<std::size_t>(std::max(keepCapacity, 0)));
        released = m_index->collectForeign(m_number, first, last, found.data(), keepCapacity, keptCount);
        // Each assignment to a smart pointer takes a reference of its own, so the objects stay
        // alive for the caller after the index lets go of them.
        for (int i = 0; i < released; ++i) keep[i] = found[static_cast<std::size_t>(i)];
    } else {
        bool all = true;
        for (int slot = first; slot <= last; ++slot) {
            // Noted before the release, so that slots that held no object do not count as
            // released.
            const bool had = static_cast<bool>(m_index->get(slot));
            if (base::succeeded(m_index->releaseAt(m_number, slot))) {
                released += had ? 1 : 0;
            } else {
                all = false;
            }
        }
        // The index goes only when no slot of the run was refused and the rest of the region is
        // free as well.
        if (all && m_index->canReleaseAll(m_number)) dropIndex();
    }
    resetIteration();
    return released;
}

HRESULT CPProxyRegion::relocate(std::ptrdiff_t delta) {
    CPDataLockGuard guard(dataAccessMutex());
    resetIteration();
    // A private copy of a compressed record does not move with the mapping.
    if (m_copy) return S_OK;
    // Only this pointer moves: the object table and header are stored as offsets from it. The
    // cached objects hold record pointers of their own, which the index shifts by the same amount.
    m_record += delta;
    return m_index ? m_index->relocate(m_number, delta) : S_OK;
}

// The region index.

std::optional<std::int32_t> CPProxyRegionIndex::payloadValue(std::size_t offset) const {
    // The payload pointer is turned back into an offset so that the read is checked against the
    // mapping. Without a mapping or a loaded payload there is no value.
    const ByteView mapping = m_cache->getMapping();
    if (!m_payload || !mapping.data() || m_payload < mapping.data()) return std::nullopt;
    return mapping.read<std::int32_t>(static_cast<std::size_t>(m_payload - mapping.data()) + offset);
}

int CPProxyRegionIndex::getHighestNumber() const { return payloadValue(4).value_or(-1); }

void CPProxyRegionIndex::load(const std::uint8_t* payload) {
    // Set first, because getHighestNumber reads through it.
    m_payload = payload;
    // The number comes from the file, so it is clamped before it sizes the array. A highest number
    // of 7 gives 8 elements, indexed directly by region number; -1 gives none.
    const int highest = std::clamp(getHighestNumber(), -1, kRegionNumberLimit);
    m_regions.assign(static_cast<std::size_t>(highest + 1), CPSmartPtr<CPProxyRegion>());
}

// A number outside the file's range is E_FAIL. A number inside it without a region, or one not
// created yet when create is false, is S_OK with an empty pointer, so callers test both.
HRESULT CPProxyRegionIndex::getRegion(int number, CPSmartPtr<CPProxyRegion>* out, bool create) {
    *out = nullptr;
    const auto first = payloadValue(0);
    const auto highest = payloadValue(4);
    if (!first || !highest || number < *first || number > *highest || number > kRegionNumberLimit) return E_FAIL;
    CPDataLockGuard guard(dataAccessMutex());
    const std::size_t slot = static_cast<std::size_t>(number);
    if (slot >= m_regions.size()) {
        if (!create) return S_OK;
        m_regions.resize(slot + 1);
    }
    *out = m_regions[slot];
    if (!*out && create) {
        const auto record = m_cache->locateRegionRecord(number);
        if (!record) return S_OK;
        const ByteView mapping = m_cache->getMapping();
        // The record's own length is not known at this point, so the region is given everything up
        // to the end of the mapping as its limit.
        CPSmartPtr<CPProxyRegion> region(
            new CPProxyRegion(mapping.data() + *record, mapping.size() - *record, m_cache, number));
        // The index keeps a reference as well, so later requests get the same region with its
        // cached objects.
        m_regions[slot] = region;
        *out = region;
    }
    return S_OK;
}

void CPProxyRegionIndex::clear() {
    CPDataLockGuard guard(dataAccessMutex());
    m_regions.clear();
    // Without a payload getRegion fails for every number until load is called again.
    m_payload = nullptr;
}

int CPProxyRegionIndex::releaseIfUnused(int number, CPProxyRegion* region) {
    CPDataLockGuard guard(dataAccessMutex());
    if (number < 0 || static_cast<std::size_t>(number) >= m_regions.size()) return 0;
    CPSmartPtr<CPProxyRegion>& slot = m_regions[static_cast<std::size_t>(number)];
    // Two references are the index's and the caller's, so a third means that the region is in use
    // elsewhere. Comparing the pointers makes sure that the number still belongs to the region the
    // caller means.
    if (slot.get() != region || !region || region->getRefCount() != 2) return 0;
    slot = nullptr;
    return 1;
}

// Gives up the index's reference whoever else holds the region; a later getRegion with create then
// builds a second one for the same number.
void CPProxyRegionIndex::releaseAt(int number) {
    CPDataLockGuard guard(dataAccessMutex());
    if (number >= 0 && static_cast<std::size_t>(number) < m_regions.size())
        m_regions[static_cast<std::size_t>(number)] = nullptr;
}

HRESULT CPProxyRegionIndex::relocate(std::ptrdiff_t delta) {
    // Regions are created only while a payload is loaded, and clear drops both together, so
    // without one there is nothing to move.
    if (!m_payload) return S_OK;
    m_payload += delta;
    for (CPSmartPtr<CPProxyRegion>& region : m_regions) {
        if (!region) continue;
        const HRESULT hr = region->relocate(delta);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

// Adds only the regions created so far and creates none, each as a counted reference to its
// collection base.
void CPProxyRegionIndex::collect(CPCollectionArray& out) const {
    for (const CPSmartPtr<CPProxyRegion>& region : m_regions)
        if (region) out.add(CPSmartPtr<CPObjectCollection>(region.get()));
}

int allowDataAccess() { return 1; }
void noOpHook() {}

}  // namespace data
