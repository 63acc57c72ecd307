#pragma once

// A region of a map data file: up to 511 objects whose records lie in one
// region record of the mapping. The proxy region stands for the record and
// creates the region's objects only when they are asked for; the region
// index of a data-file cache keeps the proxy regions by region number.
//
// Region record, revision 5.0.6: byte 2 the parcel type (high nibble; types
// 0xA0, 0xB0 and 0xC0 carry a ghost list) and the compression kind (low
// nibble); 3..4 the relative offset of the object table; 10..25 minimum x,
// maximum y, maximum x, minimum y; 26 the number of feature-code runs and
// from 27 the runs {8-bit feature-code index, 16-bit slot count}; then the
// packed region header and the rectangle table. A compressed record keeps
// its first 9 bytes plain, the uncompressed size at 9, the compressed size
// at 13 and the compressed bytes from 17.
//
// Revision 3.0.2: the rectangle at 22..37, the object table's offset at 38
// (from the payload), a 16-bit run count at 42 and from 44 runs {16-bit
// feature code, 16-bit first slot, 16-bit count}; its object table is
// counted rather than bit-packed, and it has no ghost list.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "data/object_collection.h"
#include "data/object_index.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class CPKVDFCache;

/// A run of consecutive slots of one feature code.
struct SPFeatureRun {
    std::uint16_t featureCode = 0;
    /// The run's entry in the file's feature-code table (-1 when unknown).
    int tableIndex = -1;
    int firstSlot = 0;
    int count = 0;
};

/// The bases and widths of a region's packed rectangle table.
struct SPRegionHeader {
    std::int64_t baseX = 0;
    std::int64_t baseY = 0;
    int widthA = 0, widthB = 0, widthC = 0, widthD = 0;
    /// Bit position of entry 1, counted from the header's first byte.
    std::uint32_t tableBit = 0;
    /// Byte offset of the header in the record.
    std::size_t headerOffset = 0;
};

class CPProxyRegion : public CPObjectCollection {
public:
    /// The record lies in the mapping of the cache's file, `size` bytes of it
    /// from the record on.
    CPProxyRegion(const std::uint8_t* record, std::size_t size, CPKVDFCache* cache, int number);
    ~CPProxyRegion() override;

    int getFirstPosition() override { return 1; }
    HRESULT getNextOfFeatureCode(SPCollectionPos* iterator, base::CPSmartPtr<CPObject>* out) override;
    HRESULT getNextOfFeatureCodeWithBounds(SPCollectionPos* iterator, base::CPSmartPtr<CPObject>* out,
                                           CPRECT* bounds) override;
    HRESULT getNext(int* position, base::CPSmartPtr<CPObject>* out) override;
    /// Reads the slots' entries of the rectangle table; a ghost, whose object
    /// lies in another region, is stepped over by that object's rectangle.
    bool skipByRect(int* position, const std::function<bool(const CPRECT&)>& passOver) override;
    /// Drops the cached object of the slot named by the position.
    HRESULT removeAt(int* position) override;
    SPCollectionPos findFirstOfFeatureCode(std::uint16_t featureCode, const base::SPDRect* filter,
                                           std::uint32_t threshold) override;
    HRESULT findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) override;
    int getFirstFeatureCodePosition() override { return 1; }
    std::uint16_t getNextFeatureCode(int* position) override;
    HRESULT getExtent(CPRECT* out, bool* valid) override;
    int getRegionKey() override;
    int releaseUnused() override;
    int releaseObjectsOfFeatureCode(std::uint16_t featureCode, base::CPSmartPtr<CPObject>* keep, int keepCapacity,
                                    int* keptCount) override;

    /// The region record, after making sure the file is mapped; null when damaged.
    const std::uint8_t* getRecord();
    /// The object table (the record's payload), after making sure the file is mapped.
    const std::uint8_t* getObjectTable();
    /// The record 26 bytes in (the run count and runs).
    const std::uint8_t* getRuns();
    const std::vector<SPFeatureRun>& getFeatureRuns() const { return m_runs; }
    /// The object of a slot, taken from the object index or created.
    HRESULT getObjectAt(int slot, base::CPSmartPtr<CPObject>* out);
    HRESULT createObjectAt(int slot, base::CPSmartPtr<CPObject>* out);
    /// As `getObjectAt` for a caller that made sure the file is mapped and
    /// holds the data-access lock.
    HRESULT getObjectMapped(int slot, base::CPSmartPtr<CPObject>* out);
    HRESULT relocate(std::ptrdiff_t delta);
    [[nodiscard]] HRESULT load();
    int unload();
    bool createIndex();
    bool dropIndex();
    bool isLoaded() const { return m_index != nullptr; }

    int getRegionNumber() const { return m_number; }
    /// The number of slots of the region's object table (0 when damaged).
    int getSlotCount();
    /// The bounding rectangle of the object in a slot, from the rectangle table.
    bool readObjectRect(int slot, CPRECT* rect) const;
    const SPRegionHeader& getRegionHeader() const { return m_header; }
    /// The record of a slot; nothing for a slot without record or one whose
    /// record lies outside the region's bytes. `ghost` tells whether the slot
    /// is in the ghost list.
    std::optional<base::ByteView> recordOfSlot(int slot, bool* ghost);
    /// True when the address lies inside the region's own copy of a
    /// compressed record; the view runs from there to the copy's end.
    bool ownsAddress(const std::uint8_t* address, base::ByteView* view) const;
    bool isPrivateCopy() const { return m_copy != nullptr; }
    bool isValid() const { return m_valid; }

private:
    /// What stepping over slots by their rectangles needs of the object
    /// table; the record never changes, so it is read once.
    struct SPSlotSummary {
        int count = 0;
        /// The slots of the ghost list, ascending.
        std::vector<int> ghosts;
    };

    /// Under the data-access lock, with the region loaded.
    const SPSlotSummary& slotSummary();
    /// Whether the ghost in a slot may be stepped over: its object's stored rectangle is one that
    /// `passOver` lets go. False whenever that object cannot be read.
    /// Marks the region of the object it names as used; the caller marks this region.
    bool passOverGhost(int slot, const std::function<bool(const CPRECT&)>& passOver, int* lastMarked);
    void decodeRuns();
    void decodeHeader();
    /// Where the object table lies in the record, and the size of the ghost list after its offsets; the record
    /// never changes under a region, so both are found when it is made.
    void locateObjectTable();
    void resetIteration();
    base::ByteView recordView() const { return base::ByteView(m_record, m_recordSize); }
    /// Advances to the next slot of the run whose rectangle meets the filter;
    /// false when the iteration ends.
    bool seekFiltered(SPCollectionPos* iterator, bool thresholdEnds, CPRECT* rect);
    HRESULT handOut(SPCollectionPos* iterator, int slot, base::CPSmartPtr<CPObject>* out);

    const std::uint8_t* m_record = nullptr;
    std::size_t m_recordSize = 0;
    std::unique_ptr<std::uint8_t[]> m_copy;
    int m_number = 0;
    CPKVDFCache* m_cache = nullptr;
    std::unique_ptr<CPObjectIndex> m_index;
    std::unique_ptr<SPSlotSummary> m_slots;
    std::vector<SPFeatureRun> m_runs;
    SPRegionHeader m_header;
    bool m_valid = false;
    static constexpr std::size_t kNoTable = SIZE_MAX;
    std::size_t m_tableAt = kNoTable;
    std::size_t m_ghostListSize = 0;

    // Iteration of one feature code.
    base::SPDRect m_filter;
    bool m_hasFilter = false;
    std::uint32_t m_threshold = 0;
};

/// The proxy regions of one data file by region number, filled on demand.
class CPProxyRegionIndex {
public:
    explicit CPProxyRegionIndex(CPKVDFCache* cache) : m_cache(cache) {}

    /// Keeps the region index payload and sizes the array for its highest number.
    void load(const std::uint8_t* payload);
    bool isLoaded() const { return m_payload != nullptr; }
    const std::uint8_t* getPayload() const { return m_payload; }
    int getHighestNumber() const;
    /// The proxy region of a number; with `create` made when the region index
    /// has an entry for it. E_FAIL for a number outside the index.
    HRESULT getRegion(int number, base::CPSmartPtr<CPProxyRegion>* out, bool create);
    /// The region of a number when it exists, without a reference; the
    /// caller holds the data-access lock.
    CPProxyRegion* peek(int number) const {
        return number >= 0 && static_cast<std::size_t>(number) < m_regions.size()
                   ? m_regions[static_cast<std::size_t>(number)].get()
                   : nullptr;
    }
    /// Drops every proxy region and forgets the payload.
    void clear();
    /// Clears the slot when only the array and the caller hold the region.
    int releaseIfUnused(int number, CPProxyRegion* region);
    void releaseAt(int number);
    HRESULT relocate(std::ptrdiff_t delta);
    /// Appends every proxy region held.
    void collect(CPCollectionArray& out) const;

private:
    std::optional<std::int32_t> payloadValue(std::size_t offset) const;

    CPKVDFCache* m_cache;
    const std::uint8_t* m_payload = nullptr;
    std::vector<base::CPSmartPtr<CPProxyRegion>> m_regions;
};

/// Hooks of the map view and the graphic database around gathering objects.
int allowDataAccess();
void noOpHook();

}  // namespace data
