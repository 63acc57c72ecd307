/*
 * Reads aggregates, records that chain several line objects, and joins their members into one run
 * of points. CPAggregateMembers does the fetching and joining, asking the record classes for each
 * member's id and direction. The regular and compact classes find these at fixed offsets in the
 * record on every call, while the K3 classes first decode a header of counts and positions that
 * their accessors then share. Counts are checked against the record's size, so a record that ends
 * early yields fewer or no members and names.
 */
#include "features/road_aggregate.h"

#include "data/bit_reader.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_layout.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "data/region_usage.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_INTERFACE_CLASS(CPRoadFCAggregate, CPRoadFCAggregateClass, data::CPAggregate::CPAggregateClass)
DATA_DEFINE_INTERFACE_CLASS(CPRoadNameAggregate, CPRoadNameAggregateClass, data::CPAggregate::CPAggregateClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadFCAggregateImplementation, CPKVDFRoadFCAggregateImplementationClass,
                                          data::CPKVDFAggregateImplementation::CPKVDFAggregateImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadFCAggregateImplementation,
                                          CPKVDFPDARoadFCAggregateImplementationClass,
                                          data::CPKVDFAggregateImplementation::CPKVDFAggregateImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadNameAggregateImplementation,
                                          CPKVDFRoadNameAggregateImplementationClass,
                                          data::CPKVDFAggregateImplementation::CPKVDFAggregateImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadNameAggregateImplementation,
                                          CPKVDFPDARoadNameAggregateImplementationClass,
                                          data::CPKVDFAggregateImplementation::CPKVDFAggregateImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3FCRoadAggregateImpl, CPK3FCRoadAggregateImplClass,
                                          data::CPK3AggregateImpl::CPK3AggregateImplClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3NameRoadAggregateImpl, CPK3NameRoadAggregateImplClass,
                                          data::CPK3AggregateImpl::CPK3AggregateImplClass)

const data::CPObjectClass* CPRoadFCAggregate::getClass() { return &CPRoadFCAggregateClass::instance(); }
const data::CPObjectClass* CPRoadNameAggregate::getClass() { return &CPRoadNameAggregateClass::instance(); }

const data::CPObjectImplementationClass* CPKVDFRoadFCAggregateImplementation::getImplementationClass() {
    return &CPKVDFRoadFCAggregateImplementationClass::instance();
}
const data::CPObjectImplementationClass* CPKVDFPDARoadFCAggregateImplementation::getImplementationClass() {
    return &CPKVDFPDARoadFCAggregateImplementationClass::instance();
}
const data::CPObjectImplementationClass* CPKVDFRoadNameAggregateImplementation::getImplementationClass() {
    return &CPKVDFRoadNameAggregateImplementationClass::instance();
}
const data::CPObjectImplementationClass* CPKVDFPDARoadNameAggregateImplementation::getImplementationClass() {
    return &CPKVDFPDARoadNameAggregateImplementationClass::instance();
}
const data::CPObjectImplementationClass* CPK3FCRoadAggregateImpl::getImplementationClass() {
    return &CPK3FCRoadAggregateImplClass::instance();
}
const data::CPObjectImplementationClass* CPK3NameRoadAggregateImpl::getImplementationClass() {
    return &CPK3NameRoadAggregateImplClass::instance();
}

namespace {

// Offsets in bytes from the start of the fields. The one-byte list offset at 0 and the three-byte
// point count at 1 are common to both layouts. A regular record then has four 32-bit bounds from 4
// to 19, a 16-bit generalisation pointer and the name table; a compact one has two corners of five
// bytes each, at 4 and 9, and the name table at 14.
constexpr std::size_t kMemberListField = 0;
constexpr std::size_t kPointCountField = 1;
constexpr std::size_t kBoundsField = 4;
constexpr std::size_t kCompactMaxCornerField = 9;
constexpr std::size_t kGeneralisationField = 20;
constexpr std::size_t kRegularNameTable = 22;
constexpr std::size_t kCompactNameTable = 14;
// Three bytes of object reference and one byte that is non-zero when the member runs backwards.
constexpr std::size_t kMemberEntrySize = 4;
// A three-byte point index followed by the reference to the name object.
constexpr std::size_t kNameEntrySize = 6;
// A level block has the layout of a regular line block.
constexpr std::size_t kLevelPointCountField = 8;
constexpr std::size_t kLevelPointsField = 10;

/// The answers of every aggregate: 145 the implementation, 292 the interface.
HRESULT answerAggregate(void* implementation, data::CPAggregate* aggregate, std::uint16_t classId, void** out) {
    if (classId == data::kClassKVDFObjectImplementation) {
        *out = implementation;
    } else if (classId == data::kClassSpatialObject) {
        *out = static_cast<data::CPSpatialObject*>(aggregate);
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// Either corner may be null when the caller does not want it.
void setBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max, const CPPOINT& a, const CPPOINT& b) {
    if (min != nullptr) *min = geometry::CPPointGeometry(a);
    if (max != nullptr) *max = geometry::CPPointGeometry(b);
}

/// The bit length of a value: bits up to and including its highest set bit.
int bitLength(std::uint32_t value) {
    int bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

}  // namespace

// Joining the members.

CPSmartPtr<CPObject> CPAggregateMembers::fetchMember(int index) {
    // A null id stands for an index outside the list or an unreadable reference. It gives an empty
    // pointer, as a failed fetch does, and joinPoints turns both into E_FAIL.
    const data::IDObject_t id = memberId(index);
    if (id == data::kNullObjectId) return {};
    registerCachedRegionOfId(id);
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    CPSmartPtr<CPObject> member;
    if (cache == nullptr || base::failed(cache->getObject(&id, &member))) return {};
    return member;
}

// Copies the members one after the other, each in the direction the aggregate uses it. The first
// member that is missing, is not a line or does not fit ends the join with E_FAIL; points copied
// before that stay in the buffer.
HRESULT CPAggregateMembers::joinPoints(CPPOINT* buffer, int capacity) {
    if (buffer == nullptr && capacity > 0) return base::E_POINTER;
    const int count = memberCount();
    int at = 0;
    for (int i = 0; i < count; ++i) {
        CPSmartPtr<CPObject> member = fetchMember(i);
        void* answer = nullptr;
        if (!member || base::failed(member->queryInterface(data::kClassLine, &answer)) || answer == nullptr) {
            return E_FAIL;
        }
        // The plain pointer is good only while member holds the object, that is until the end of
        // this pass of the loop.
        auto* line = static_cast<data::CPLine*>(answer);
        // The member writes without a bound: make sure its points fit first.
        int points = 0;
        if (base::failed(line->getPointCount(&points)) || points < 0 || points > capacity - at) return E_FAIL;
        int written = 0;
        if (base::failed(line->copyPoints(buffer + at, &written, isReversed(i)))) return E_FAIL;
        // Each member after the first starts on the last point of the one before.
        if (written > 0) at += written - 1;
    }
    return S_OK;
}

// Regular and compact records.

ByteView CPKVDFRoadAggregateBase::fields() {
    // A start beyond the record gives an empty view, on which the reads below fall back to their
    // defaults.
    return getRecordView().from(data::recordField(m_id, 0)).value_or(ByteView());
}

ByteView CPKVDFRoadAggregateBase::memberList() {
    const ByteView record = fields();
    const std::uint8_t offset = record.read<std::uint8_t>(kMemberListField).value_or(0);
    // Offset 0 is the place of the offset byte itself, so it can serve as the mark for no list.
    if (offset == 0) return {};
    return record.from(offset).value_or(ByteView());
}

int CPKVDFRoadAggregateBase::memberCount() {
    const ByteView list = memberList();
    const std::uint16_t count = list.read<std::uint16_t>(0).value_or(0);
    // A count that runs past the record names no more than the record holds.
    const std::size_t room = list.size() >= 2 ? (list.size() - 2) / kMemberEntrySize : 0;
    return static_cast<int>(std::min<std::size_t>(count, room));
}

data::IDObject_t CPKVDFRoadAggregateBase::memberId(int index) {
    if (index < 0 || index >= memberCount()) return data::kNullObjectId;
    // Entry 2 starts at 2 + 4 * 2 = 10, with its direction byte at 13, which isReversed reads.
    const std::uint8_t* reference = memberList().at(2 + kMemberEntrySize * static_cast<std::size_t>(index), 3);
    if (reference == nullptr) return data::kNullObjectId;
    // The three bytes carry no file of their own: a member is looked up in the file that holds the
    // aggregate.
    return data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id)));
}

bool CPKVDFRoadAggregateBase::isReversed(int index) {
    if (index < 0 || index >= memberCount()) return false;
    return memberList().read<std::uint8_t>(2 + kMemberEntrySize * static_cast<std::size_t>(index) + 3).value_or(0) != 0;
}

int CPKVDFRoadAggregateBase::storedPointCount() { return static_cast<int>(readUInt24(fields(), kPointCountField)); }

// Regular corners are plain 32-bit coordinates, while compact ones are relative to a grid taken
// from the file's parameter record. When a compact corner cannot be decoded the result is still
// S_OK, and min and max keep the values the caller gave them.
HRESULT CPKVDFRoadAggregateBase::readBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    const ByteView record = fields();
    CPPOINT a{}, b{};
    if (m_compact) {
        data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
        const auto first = record.from(kBoundsField);
        const auto second = record.from(kCompactMaxCornerField);
        if (cache == nullptr || cache->getParameterRecord() == nullptr || !first || !second) return S_OK;
        const data::SPGrid grid = data::gridOf(cache->getParameterRecord());
        if (!data::decodeGridPoint(*first, grid, a) || !data::decodeGridPoint(*second, grid, b)) return S_OK;
    } else {
        a = {record.read<std::int32_t>(kBoundsField).value_or(0),
             record.read<std::int32_t>(kBoundsField + 4).value_or(0)};
        b = {record.read<std::int32_t>(kBoundsField + 8).value_or(0),
             record.read<std::int32_t>(kBoundsField + 12).value_or(0)};
    }
    setBounds(min, max, a, b);
    return S_OK;
}

// Returns the block of simplified points for a scale, or an empty view when the full line is to be
// used: for compact records, for a missing table and for scales below the base.
ByteView CPKVDFRoadAggregateBase::generalisationLevel(double scale) {
    if (m_compact) return {};
    const ByteView table = SPRelPtr16::get(fields(), kGeneralisationField);
    const std::uint16_t base = table.read<std::uint16_t>(0).value_or(0);
    const std::uint16_t levels = table.read<std::uint16_t>(2).value_or(0);
    // Written as a negated comparison so that a scale that is not a number is refused too; it
    // would otherwise reach the conversion to an index.
    if (base == 0 || levels == 0 || !(scale >= base)) return {};
    // Level i serves the scales from base * 2^i up to base * 2^(i + 1).
    const double exact = std::log(scale / base) / std::log(2.0);
    // Scales beyond the last level use the last one. With base 1000 and 3 levels, scale 3000 gives
    // log2(3) = 1.58 and level 1, while 5000 gives 2.32 and is held at level 2.
    const std::size_t level = exact >= levels - 1 ? levels - 1u : static_cast<std::size_t>(exact);
    // The offsets follow the two 16-bit fields, four bytes each, so that of level 1 stands at 8.
    // They count from the start of the table.
    const auto at = data::followOffset32(table, 4 + 4 * level);
    if (!at) return {};
    return table.from(*at).value_or(ByteView());
}

// Tries three sources in turn: level points used in place, level points copied to the buffer, and
// the joined members. The buffer must have room for storedPointCount() points. The caller has to
// read through *points, since the buffer may not have been used.
HRESULT CPKVDFRoadAggregateBase::pointsForScale(CPPOINT* buffer, double scale, int* count, const CPPOINT** points) {
    const ByteView level = generalisationLevel(scale);
    const auto stored = level.read<std::uint16_t>(kLevelPointCountField);
    // A point is two 32-bit coordinates, hence 8 bytes. A block too short for its own count gives
    // no view and the members are joined instead.
    const auto pointBytes = stored ? level.sub(kLevelPointsField, 8u * *stored) : std::nullopt;
    if (pointBytes) {
        // Reading a CPPOINT through a misaligned pointer is undefined, so the record is used
        // directly only at a suitable address. *points then refers to the record's memory and is
        // good no longer than that memory.
        if (reinterpret_cast<std::uintptr_t>(pointBytes->data()) % alignof(CPPOINT) == 0) {
            *count = *stored;
            *points = reinterpret_cast<const CPPOINT*>(pointBytes->data());
            return S_OK;
        }
        // Points off their natural boundary are copied, when the buffer can take them.
        if (buffer != nullptr && *stored <= storedPointCount()) {
            std::memcpy(buffer, pointBytes->data(), pointBytes->size());
            *count = *stored;
            *points = buffer;
            return S_OK;
        }
    }
    *count = storedPointCount();
    *points = buffer;
    // The count and pointer are set before the join, so on failure they are filled in but the
    // points behind them are not complete; the caller must look at the result first.
    return joinPoints(buffer, *count);
}

ByteView CPKVDFRoadAggregateBase::nameTable() {
    return fields().from(m_compact ? kCompactNameTable : kRegularNameTable).value_or(ByteView());
}

HRESULT CPKVDFRoadAggregateBase::namePointIndexes(base::CPArray<std::int32_t>& out) {
    const ByteView table = nameTable();
    const std::uint16_t count = table.read<std::uint16_t>(0).value_or(0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 2 + kNameEntrySize * i;
        if (!table.has(at, kNameEntrySize)) break;  // the table runs past the record
        out.add(static_cast<std::int32_t>(readUInt24(table, at)));
    }
    return S_OK;
}

// Walks the same entries as namePointIndexes, so id i belongs to point index i. The reference
// follows the three index bytes: for entry 1 it starts at 2 + 6 + 3 = 11.
HRESULT CPKVDFRoadAggregateBase::nameObjectIds(base::CPArray<data::IDObject_t>& out) {
    out.removeAll();
    const ByteView table = nameTable();
    const std::uint16_t count = table.read<std::uint16_t>(0).value_or(0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* reference = table.at(2 + kNameEntrySize * i + 3, kReferenceSize);
        if (reference == nullptr) break;
        out.add(data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id))));
    }
    return S_OK;
}

template <class Interface>
HRESULT CPKVDFRoadAggregate<Interface>::queryInterface(std::uint16_t classId, void** out) {
    // The cast to CPKVDFObjectImplementation has to happen here, where the full type is known;
    // after the change to a void pointer the address could no longer be adjusted.
    return answerAggregate(static_cast<data::CPKVDFObjectImplementation*>(this), this, classId, out);
}

// The member template is defined in this source file, so both uses are instantiated here for other
// sources to link against.
template class CPKVDFRoadAggregate<CPRoadFCAggregate>;
template class CPKVDFRoadAggregate<CPRoadNameAggregate>;

// K3 records.

void SPK3AggregateHeader::decode(ByteView record, std::size_t start, bool withNames) {
    *this = {};
    std::size_t at = start;
    // Reads one variable-length number and moves on by the bytes it took; 0 bytes used means
    // nothing could be read.
    auto next = [&](std::uint32_t& value) {
        const int used = readVarUInt(record.from(at).value_or(ByteView()), value);
        at += static_cast<std::size_t>(used);
        return used != 0;
    };
    if (!next(pointCount) || !next(memberCount)) {
        memberCount = 0;
        return;
    }
    // Computed in 64 bits, because a damaged count near the 32-bit limit times the reference size
    // could wrap and pass the size check below.
    const std::uint64_t flagsStart = at + std::uint64_t{kReferenceSize} * memberCount;
    // The direction bits are rounded up to whole bytes: 10 members take 2 bytes.
    const std::uint64_t afterFlags = flagsStart + (std::uint64_t{memberCount} + 7) / 8;
    if (afterFlags > record.size()) {
        memberCount = 0;  // the member list runs past the record
        return;
    }
    membersAt = static_cast<std::uint32_t>(at);
    flagsAt = static_cast<std::uint32_t>(flagsStart);
    at = static_cast<std::size_t>(afterFlags);
    if (!withNames || !next(nameCount)) {
        nameCount = 0;
        return;
    }
    namesAt = static_cast<std::uint32_t>(at);
    const std::uint64_t indexesStart = at + std::uint64_t{kReferenceSize} * nameCount;
    // Indexes are packed with just the bits the point count needs. For 300 points and 3 names that
    // is 9 * 3 = 27 bits, rounded up to 4 bytes.
    const std::uint64_t indexBits = std::uint64_t{static_cast<std::uint32_t>(bitLength(pointCount))} * nameCount;
    if (indexesStart + (indexBits + 7) / 8 > record.size()) {
        // Only the names are dropped here; the members were checked before and stay usable.
        nameCount = 0;
        return;
    }
    indexesAt = static_cast<std::uint32_t>(indexesStart);
}

const SPK3AggregateHeader& CPK3RoadAggregateBase::header() {
    // The accessors below all come through here before using a count or position, so the header is
    // decoded on first need.
    decodeOnce(m_decoded, [this] { m_header.decode(getRecordView(), data::recordField(m_id, 0), m_withNames); });
    return m_header;
}

data::IDObject_t CPK3RoadAggregateBase::memberId(int index) {
    const SPK3AggregateHeader& h = header();
    // The index is tested for a negative value first, since the cast would turn it into a large
    // unsigned number.
    if (index < 0 || static_cast<std::uint32_t>(index) >= h.memberCount) return data::kNullObjectId;
    const std::uint8_t* reference =
        getRecordView().at(h.membersAt + kReferenceSize * static_cast<std::size_t>(index), kReferenceSize);
    if (reference == nullptr) return data::kNullObjectId;
    return data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id)));
}

bool CPK3RoadAggregateBase::isReversed(int index) {
    const SPK3AggregateHeader& h = header();
    if (index < 0 || static_cast<std::uint32_t>(index) >= h.memberCount) return false;
    const std::uint8_t flags =
        getRecordView().read<std::uint8_t>(h.flagsAt + static_cast<std::size_t>(index) / 8).value_or(0);
    // Bits are taken from the lowest up: member 11 is bit 3 of the second flag byte.
    return ((flags >> (index % 8)) & 1) != 0;
}

HRESULT CPK3RoadAggregateBase::namePointIndexes(base::CPArray<std::int32_t>& out) {
    const SPK3AggregateHeader& h = header();
    out.removeAll();
    // Has to be the same width that decode used for its size check, or the indexes would be cut at
    // the wrong bits.
    const int width = bitLength(h.pointCount);
    data::CPBitReader bits(getRecordView().from(h.indexesAt).value_or(ByteView()));
    // The indexes follow each other without padding, so they are read in order from the first;
    // entry i matches the i-th id from nameObjectIds.
    for (std::uint32_t i = 0; i < h.nameCount; ++i) out.add(static_cast<std::int32_t>(bits.read(width)));
    return S_OK;
}

HRESULT CPK3RoadAggregateBase::nameObjectIds(base::CPArray<data::IDObject_t>& out) {
    const SPK3AggregateHeader& h = header();
    out.removeAll();
    const ByteView record = getRecordView();
    for (std::uint32_t i = 0; i < h.nameCount; ++i) {
        // Name references stand in a block of their own here, apart from the point indexes, so the
        // step is one reference and not a whole entry as in the regular records.
        const std::uint8_t* reference =
            record.at(h.namesAt + kReferenceSize * static_cast<std::size_t>(i), kReferenceSize);
        if (reference == nullptr) break;
        out.add(data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id))));
    }
    return S_OK;
}

template <class Interface>
HRESULT CPK3RoadAggregate<Interface>::queryInterface(std::uint16_t classId, void** out) {
    return answerAggregate(static_cast<data::CPKVDFObjectImplementation*>(this), this, classId, out);
}

// As with the regular records, the template's definition is visible only here, so both variants
// are instantiated for the rest of the program.
template class CPK3RoadAggregate<CPRoadFCAggregate>;
template class CPK3RoadAggregate<CPRoadNameAggregate>;

}  // namespace features
