#pragma once

// Settlements: towns, villages and parts of towns, stored as point objects
// with a name, a population, a flags byte, a parent (a commune or another
// settlement) and optionally an outline. A settlement without an outline of
// its own may take its parent's. The interface composes the display name and
// binds the settlement to the road network; the three storage families read
// their records.
//
// Flags byte: bits 0-2 the category, bit 3 a town, bit 4 the outline is the
// parent's, bit 6 hidden on the map.

#include "base/codec/byte_view.h"
#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "features/admin_unit_alike.h"
#include "features/road_info.h"
#include "features/road_search.h"
#include "features/stored_unit.h"
#include "geometry/point_geometry.h"
#include "geometry/polygon_geometry.h"

#include <atomic>
#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassKVDFSettlement = 504;
inline constexpr std::uint16_t kClassKVDFPDASettlement = 658;
inline constexpr std::uint16_t kClassK3Settlement = 1361;

/// The administrative level of every settlement.
inline constexpr int kLevelSettlement = 8;

/// Bits of the settlement flags byte.
inline constexpr std::uint8_t kSettlementCategoryMask = 0x07;
inline constexpr std::uint8_t kSettlementTown = 0x08;
inline constexpr std::uint8_t kSettlementParentOutline = 0x10;
inline constexpr std::uint8_t kSettlementHidden = 0x40;

class CPSettlement : public CPAdminUnitAlike, public IPRoadInfo, public IPWholeRoadInfo {
public:
    DATA_INTERFACE_CLASS(CPSettlementClass, kClassSettlement);
    const data::CPObjectClass* getClass() override;

    /// "Miasto " for a town, "Wieś " unless the parent is a settlement, the
    /// name ("bez nazwy" without one), the parent settlement's name in
    /// brackets (not for towns) and ", " with the voivodeship's name when
    /// one lies above; the device leaves out the prefix and the brackets.
    /// Always S_OK; what does not fit is cut.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDescription(char16_t* text, unsigned maxLength) override { return getDisplayName(text, maxLength); }
    /// A settlement has no name of its own besides its unit name: empty, E_FAIL.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    /// The parent as an admin-unit-like object: E_FAIL and null when the
    /// reference is empty or the parent cannot be fetched or is no unit.
    HRESULT getParent(base::CPSmartPtr<data::CPObject>* out) override;
    int getLevel() override { return kLevelSettlement; }
    int getFlag() override { return isHidden(); }

    /// The stored flags byte.
    virtual std::uint8_t getFlags() = 0;
    virtual int isHidden() { return (getFlags() & kSettlementHidden) != 0 ? 1 : 0; }
    virtual int isTown() { return (getFlags() & kSettlementTown) != 0 ? 1 : 0; }
    virtual int getCategory() { return getFlags() & kSettlementCategoryMask; }
    virtual std::int32_t getPopulation() = 0;
    /// The settlement itself, with a reference added.
    base::CPSmartPtr<CPSettlement> getSettlement() { return base::CPSmartPtr<CPSettlement>(this); }
    /// The id of the road nearest to the point (truncated to map units):
    /// the road of the nearest element, on the device the nearest whole
    /// road; the null id when none is found.
    data::IDObject_t getNearestRoadId(const base::SPDPoint& point);
    /// A copy of the settlement's position; (0, 0) when it cannot be read.
    geometry::CPPointGeometry getLocation();
    /// The position; for a town the nearest point of the nearest road open
    /// to motor vehicles, when there is one. The device places its towns so.
    geometry::CPPointGeometry getSnappedLocation();
    /// Point and ring count of the outline: its own, else the parent's when
    /// the flags say so, else none.
    virtual HRESULT getOutlineSize(int* pointCount, int* ringCount) = 0;
    /// The outline's points and points per ring, in place or decoded into the
    /// caller's buffers (sized from `getOutlineSize`).
    virtual HRESULT getOutlineData(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                                   const int** ringSizes, int* pointCount, int* ringCount) = 0;

    /// The element nearest to `from` (truncated to map units), its nearest
    /// point written to onRoad and `from` copied to reference; the search's result.
    HRESULT getNearestRoadElementFrom(const base::SPDPoint* from, CPFCRoadEl* element, base::SPDPoint* onRoad,
                                      base::SPDPoint* reference) override;
    /// The element nearest to the settlement.
    HRESULT getNearestRoadElement(CPFCRoadEl* element) override;
    /// Whole roads: the road of `getNearestRoadId` from `from`, the point of
    /// its line nearest to `from` and `from` as the reference; E_FAIL when
    /// no road is had.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                      geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;
    /// Whole roads: the road of `getNearestRoadId` from the location; the fetch's result.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override;

protected:
    /// The parent's shape, bounds and outline for a settlement whose outline
    /// is the parent's. A chain of such parents that comes back to itself
    /// ends after a few steps as if the parent could not be had.
    geometry::CPGeometry* parentGeometry();
    HRESULT parentBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max);
    HRESULT parentOutlineSize(int* pointCount, int* ringCount);
    HRESULT parentOutlineData(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                              const int** ringSizes, int* pointCount, int* ringCount);
    /// The outline of a family that decodes it: the decoded shape when there is one, else the parent's when the
    /// flags say so, else nothing and `missing`.
    HRESULT decodedOutlineSize(const data::SPDecodedShape* shape, int* pointCount, int* ringCount, HRESULT missing);
    HRESULT decodedOutlineData(const data::SPDecodedShape* shape, geometry::CPPOINT* pointBuffer, int* ringBuffer,
                               const geometry::CPPOINT** points, const int** ringSizes, int* pointCount, int* ringCount,
                               HRESULT missing);
    /// The parent reference of the record; the null id without one.
    virtual data::IDObject_t getParentId() = 0;
};

/// Where a data-file family keeps a settlement's fields: the record offsets
/// of the name's text offset, the parent reference, the 32-bit population,
/// the flags and the outline's 16-bit self-relative offset (in the later
/// revision's layout), and the class ids of the family's point storage and of
/// its settlement.
struct SPSettlementLayout {
    std::size_t name;
    std::size_t parent;
    std::size_t population;
    std::size_t flags;
    std::size_t outline;
    std::uint16_t pointClass;
    std::uint16_t ownClass;
};

/// A settlement of the regular or the compact family, read in place: the
/// families differ in where the fields lie and in how the outline is stored.
template <class Storage, SPSettlementLayout Layout>
class CPKVDFSettlementFamily : public CPStoredUnit<Storage, CPSettlement> {
public:
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// The outline, the parent's or the point; the family builds it.
    geometry::CPGeometry* getGeometry() override = 0;
    /// The outline's bounds when it has one, else the parent's when the flags say so, else the point's.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override { return this->getPoint(&out->x, &out->y); }
    geometry::CPPointGeometry* getPointGeometry() override {
        return static_cast<geometry::CPPointGeometry*>(Storage::getGeometry());
    }

    HRESULT getUnitName(char16_t* text, unsigned maxLength) override;
    std::uint8_t getFlags() override;
    std::int32_t getPopulation() override;

protected:
    data::IDObject_t getParentId() override;
    /// True when the record holds an outline that can be read.
    virtual bool hasOwnOutline() = 0;
    /// The record from the field at offset on; empty outside it.
    base::ByteView field(std::size_t offset);
};

inline constexpr SPSettlementLayout kRegularSettlementLayout{
    9, 15, 18, 22, 23, data::kClassKVDFPointImplementation, kClassKVDFSettlement};
inline constexpr SPSettlementLayout kCompactSettlementLayout{
    6, 12, 15, 19, 20, data::kClassKVDFPDAPointImplementation, kClassKVDFPDASettlement};

/// A settlement of a regular map data file (25 bytes): x and y at 1 and 5,
/// the 24-bit name offset at 9, an unread 24-bit value at 12, the parent
/// reference at 15, the 32-bit population at 18, the flags at 22 and the
/// 16-bit self-relative offset of the outline block at 23. The earlier
/// revision holds every field one byte later.
class CPKVDFSettlementImplementation
    : public CPKVDFSettlementFamily<data::CPKVDFPointImplementation, kRegularSettlementLayout> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFSettlementImplementationClass, kClassKVDFSettlement,
                                       CPKVDFSettlementImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    geometry::CPGeometry* getGeometry() override;
    HRESULT getOutlineSize(int* pointCount, int* ringCount) override;
    HRESULT getOutlineData(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                           const int** ringSizes, int* pointCount, int* ringCount) override;

protected:
    bool hasOwnOutline() override;

private:
    bool outline(base::ByteView& ringTable, base::ByteView& points, int& ringCount, int& pointCount);
};

/// A settlement of a compact map data file (22 bytes): the packed grid
/// point at 1, the name offset at 6, an unread value at 9, the parent at
/// 12, the population at 15, the flags at 19 and the self-relative offset
/// of the packed outline at 20. The earlier revision: one byte later.
class CPKVDFPDASettlementImplementation
    : public CPKVDFSettlementFamily<data::CPKVDFPDAPointImplementation, kCompactSettlementLayout> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDASettlementImplementationClass, kClassKVDFPDASettlement,
                                       CPKVDFPDASettlementImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    geometry::CPGeometry* getGeometry() override;
    HRESULT getOutlineSize(int* pointCount, int* ringCount) override;
    HRESULT getOutlineData(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                           const int** ringSizes, int* pointCount, int* ringCount) override;

protected:
    bool hasOwnOutline() override;

private:
    bool decodeOutline(data::SPDecodedShape& shape);
};

/// The decoded header of a K3 settlement record: byte 0 the byte lengths of
/// the name offset (bits 0-1), of an unread value (2-3) and of the
/// population (4-5), a parent reference follows (bit 6), an outline follows
/// the point (bit 7); byte 1 the flags; then the three numbers, least
/// significant byte first, the parent reference, the packed point and the
/// packed outline.
struct SPK3SettlementHeader {
    std::uint8_t flags = 0;
    std::uint32_t name = 0;
    std::uint32_t unread = 0;
    std::uint32_t population = 0;
    data::IDObject_t parent = data::kNullObjectId;
    /// From the record start; 0 when the record ends inside the header.
    std::uint32_t pointOffset = 0;
    /// From the record start; 0 without an outline.
    std::uint32_t outlineOffset = 0;

    /// `start` is where the header byte lies (2 in the earlier revision);
    /// pointBytes the length of a packed point in the record's region.
    /// kErrPastEnd when the record ends inside the header.
    HRESULT decode(base::ByteView record, std::size_t start, std::uint8_t fileIndex, std::uint32_t pointBytes);
};

/// A settlement of a K3 record (SPK3SettlementHeader), decoded once on
/// first use under the decoding lock; its bounds are those of the region's
/// object table.
class CPK3SettlementImpl : public CPStoredUnit<data::CPK3PointImpl, CPSettlement> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3SettlementImplClass, kClassK3Settlement, CPK3SettlementImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override;

    HRESULT getUnitName(char16_t* text, unsigned maxLength) override;
    /// Read in place, without decoding the header.
    std::uint8_t getFlags() override;
    std::int32_t getPopulation() override;
    /// E_FAIL, with counts of 0, without an outline.
    HRESULT getOutlineSize(int* pointCount, int* ringCount) override;
    HRESULT getOutlineData(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                           const int** ringSizes, int* pointCount, int* ringCount) override;

    /// The decoded header (decoding it first).
    const SPK3SettlementHeader& getHeader();

protected:
    data::IDObject_t getParentId() override { return getHeader().parent; }

private:
    bool decodeOutline(data::SPDecodedShape& shape);

    SPK3SettlementHeader m_header;
    std::atomic<bool> m_decoded{false};
};

/// The object as a settlement, or null.
CPSettlement* asSettlement(data::CPObject* object);

}  // namespace features
