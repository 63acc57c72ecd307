#pragma once

// Road aggregates: chains of consecutive roads joined into one long line,
// either of one routing class or of one name, so that a long road can be
// drawn, labelled and simplified as a whole. A member is a line object and a
// reversed flag; the joined points are the members' points in member order,
// each member after the first starting on the last point of the one before
// (that point occurs once). Name aggregates also list name objects with
// their positions in the joined points.
//
// Regular and compact records (little-endian): byte 0 the 8-bit offset of
// the member list from the record start (0 = none), bytes 1-3 the 24-bit
// point count; regular records hold the bounds as four 32-bit values at 4
// and the 16-bit self-relative offset of the generalisation table at 20,
// compact records the two packed corners at 4 and 9. The name table (a
// 16-bit count, then 6-byte entries: a 24-bit point index and a 3-byte name
// reference) follows at 22 (regular) or 14 (compact). The member list is a
// 16-bit count and 4 bytes per member: the reference and a non-zero byte
// for a reversed member. The earlier revision holds every field two bytes
// later.
//
// K3 records: the point count and the member count as base-128 numbers,
// the member references, one reversed bit per member; the name kind then
// the name count, the name references and the name point indexes,
// bit-packed as wide as the point count's bit length.

#include "base/containers/array.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "data/shapes.h"
#include "features/stored_feature.h"

#include <atomic>
#include <cstdint>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassRoadFCAggregate = 344;
inline constexpr std::uint16_t kClassRoadNameAggregate = 348;
inline constexpr std::uint16_t kClassKVDFRoadFCAggregate = 345;
inline constexpr std::uint16_t kClassKVDFPDARoadFCAggregate = 666;
inline constexpr std::uint16_t kClassK3FCRoadAggregate = 1300;
inline constexpr std::uint16_t kClassKVDFRoadNameAggregate = 349;
inline constexpr std::uint16_t kClassKVDFPDARoadNameAggregate = 665;
inline constexpr std::uint16_t kClassK3NameRoadAggregate = 1301;

/// Roads of one routing class in a chain.
class CPRoadFCAggregate : public data::CPAggregate {
public:
    DATA_INTERFACE_CLASS(CPRoadFCAggregateClass, kClassRoadFCAggregate);
    const data::CPObjectClass* getClass() override;
};

/// Roads of one name in a chain, with the name objects along it.
class CPRoadNameAggregate : public data::CPAggregate {
public:
    DATA_INTERFACE_CLASS(CPRoadNameAggregateClass, kClassRoadNameAggregate);
    const data::CPObjectClass* getClass() override;

    /// The point index of every name entry, in entry order.
    virtual HRESULT getNamePointIndexes(base::CPArray<std::int32_t>& out) = 0;
    /// Emptied, then the name entries' object ids in entry order.
    virtual HRESULT getNameObjectIds(base::CPArray<data::IDObject_t>& out) = 0;
};

/// Where the joined points of an aggregate come from: the member lines.
/// Shared by every family.
class CPAggregateMembers {
public:
    virtual ~CPAggregateMembers() = default;
    virtual int memberCount() = 0;
    virtual data::IDObject_t memberId(int index) = 0;
    virtual bool isReversed(int index) = 0;

    /// Fetches the member; an empty pointer when it cannot be had.
    base::CPSmartPtr<data::CPObject> fetchMember(int index);
    /// Writes the joined points into buffer, which holds capacity points.
    /// E_FAIL when a member cannot be fetched, is no line, or its points do
    /// not fit what is left of the buffer; what was written stays.
    HRESULT joinPoints(geometry::CPPOINT* buffer, int capacity);
};

/// The record of the regular and compact families of both kinds.
class CPKVDFRoadAggregateBase : public data::CPKVDFAggregateImplementation, public CPAggregateMembers {
protected:
    explicit CPKVDFRoadAggregateBase(bool compact) : m_compact(compact) {}

    /// The record from its first field on; empty when it cannot be had.
    base::ByteView fields();
    HRESULT readBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max);
    int storedPointCount();
    HRESULT pointsForScale(geometry::CPPOINT* buffer, double scale, int* count, const geometry::CPPOINT** points);
    HRESULT namePointIndexes(base::CPArray<std::int32_t>& out);
    HRESULT nameObjectIds(base::CPArray<data::IDObject_t>& out);

    int memberCount() override;
    data::IDObject_t memberId(int index) override;
    bool isReversed(int index) override;

private:
    base::ByteView memberList();
    base::ByteView nameTable();
    /// The level block of the generalisation table serving the scale; empty
    /// when the full points serve it.
    base::ByteView generalisationLevel(double scale);

    bool m_compact;
};

/// The aggregate operations of the regular and compact families over their
/// record; Interface is one of the two kinds.
template <class Interface>
class CPKVDFRoadAggregate : public CPStoredFeature<CPKVDFRoadAggregateBase, Interface> {
public:
    /// 145 the implementation part, 292 the aggregate; nothing else.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return this->readBounds(min, max);
    }
    int getMemberCount() override { return this->memberCount(); }
    base::CPSmartPtr<data::CPObject> getMember(int index) override { return this->fetchMember(index); }
    data::IDObject_t getMemberId(int index) override { return this->memberId(index); }
    int getPointCount() override { return this->storedPointCount(); }
    HRESULT copyPoints(geometry::CPPOINT* buffer) override {
        return this->joinPoints(buffer, this->storedPointCount());
    }
    HRESULT getPointsForScale(geometry::CPPOINT* buffer, double scale, int* count,
                              const geometry::CPPOINT** points) override {
        return this->pointsForScale(buffer, scale, count, points);
    }

protected:
    using CPStoredFeature<CPKVDFRoadAggregateBase, Interface>::CPStoredFeature;
};

class CPKVDFRoadFCAggregateImplementation : public CPKVDFRoadAggregate<CPRoadFCAggregate> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadFCAggregateImplementationClass, kClassKVDFRoadFCAggregate,
                                       CPKVDFRoadFCAggregateImplementation);
    CPKVDFRoadFCAggregateImplementation() : CPKVDFRoadAggregate(false) {}
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

class CPKVDFPDARoadFCAggregateImplementation : public CPKVDFRoadAggregate<CPRoadFCAggregate> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadFCAggregateImplementationClass, kClassKVDFPDARoadFCAggregate,
                                       CPKVDFPDARoadFCAggregateImplementation);
    CPKVDFPDARoadFCAggregateImplementation() : CPKVDFRoadAggregate(true) {}
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

/// The name kind of the regular and compact families: the names are
/// appended to the indexes the array already holds.
class CPKVDFRoadNameAggregateBase : public CPKVDFRoadAggregate<CPRoadNameAggregate> {
public:
    HRESULT getNamePointIndexes(base::CPArray<std::int32_t>& out) override { return namePointIndexes(out); }
    HRESULT getNameObjectIds(base::CPArray<data::IDObject_t>& out) override { return nameObjectIds(out); }

protected:
    using CPKVDFRoadAggregate::CPKVDFRoadAggregate;
};

class CPKVDFRoadNameAggregateImplementation : public CPKVDFRoadNameAggregateBase {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadNameAggregateImplementationClass, kClassKVDFRoadNameAggregate,
                                       CPKVDFRoadNameAggregateImplementation);
    CPKVDFRoadNameAggregateImplementation() : CPKVDFRoadNameAggregateBase(false) {}
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

class CPKVDFPDARoadNameAggregateImplementation : public CPKVDFRoadNameAggregateBase {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadNameAggregateImplementationClass, kClassKVDFPDARoadNameAggregate,
                                       CPKVDFPDARoadNameAggregateImplementation);
    CPKVDFPDARoadNameAggregateImplementation() : CPKVDFRoadNameAggregateBase(true) {}
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

/// The decoded header of a K3 aggregate; positions from the record start.
struct SPK3AggregateHeader {
    std::uint32_t pointCount = 0;
    std::uint32_t memberCount = 0;
    std::uint32_t membersAt = 0;
    std::uint32_t flagsAt = 0;
    std::uint32_t nameCount = 0;
    std::uint32_t namesAt = 0;
    std::uint32_t indexesAt = 0;

    /// `start` is where the record's fields begin. A record cut short keeps
    /// what fits: counts whose lists run past its end read as 0.
    void decode(base::ByteView record, std::size_t start, bool withNames);
};

/// The K3 families of both kinds; the header is decoded once on first use
/// under the decoding lock.
class CPK3RoadAggregateBase : public data::CPK3AggregateImpl, public CPAggregateMembers {
protected:
    explicit CPK3RoadAggregateBase(bool withNames) : m_withNames(withNames) {}

    const SPK3AggregateHeader& header();
    int memberCount() override { return static_cast<int>(header().memberCount); }
    data::IDObject_t memberId(int index) override;
    bool isReversed(int index) override;
    HRESULT namePointIndexes(base::CPArray<std::int32_t>& out);
    HRESULT nameObjectIds(base::CPArray<data::IDObject_t>& out);

private:
    bool m_withNames;
    SPK3AggregateHeader m_header;
    std::atomic<bool> m_decoded{false};
};

template <class Interface>
class CPK3RoadAggregate : public CPStoredFeature<CPK3RoadAggregateBase, Interface> {
public:
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    /// From the region's object table.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return data::CPK3AggregateImpl::getBounds(min, max);
    }
    int getMemberCount() override { return this->memberCount(); }
    base::CPSmartPtr<data::CPObject> getMember(int index) override { return this->fetchMember(index); }
    data::IDObject_t getMemberId(int index) override { return this->memberId(index); }
    int getPointCount() override { return static_cast<int>(this->header().pointCount); }
    HRESULT copyPoints(geometry::CPPOINT* buffer) override { return this->joinPoints(buffer, getPointCount()); }
    /// Always the full points.
    HRESULT getPointsForScale(geometry::CPPOINT* buffer, double, int* count,
                              const geometry::CPPOINT** points) override {
        *count = getPointCount();
        *points = buffer;
        return copyPoints(buffer);
    }

protected:
    using CPStoredFeature<CPK3RoadAggregateBase, Interface>::CPStoredFeature;
};

class CPK3FCRoadAggregateImpl : public CPK3RoadAggregate<CPRoadFCAggregate> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3FCRoadAggregateImplClass, kClassK3FCRoadAggregate, CPK3FCRoadAggregateImpl);
    CPK3FCRoadAggregateImpl() : CPK3RoadAggregate(false) {}
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

/// The names replace what the arrays held.
class CPK3NameRoadAggregateImpl : public CPK3RoadAggregate<CPRoadNameAggregate> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3NameRoadAggregateImplClass, kClassK3NameRoadAggregate,
                                       CPK3NameRoadAggregateImpl);
    CPK3NameRoadAggregateImpl() : CPK3RoadAggregate(true) {}
    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getNamePointIndexes(base::CPArray<std::int32_t>& out) override { return namePointIndexes(out); }
    HRESULT getNameObjectIds(base::CPArray<data::IDObject_t>& out) override { return nameObjectIds(out); }
};

}  // namespace features
