#pragma once

// Administrative units: voivodeships, counties and municipalities, each
// with a name, a level, a parent unit, member objects, a label point and
// optionally an outline. The regular map data files store them as point
// records read in place.

#include "base/codec/byte_view.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_object_implementation.h"
#include "data/packed_coords.h"
#include "features/admin_unit_alike.h"
#include "features/drawing_objects.h"
#include "features/feature_pool.h"
#include "features/stored_unit.h"
#include "features/unit_outline.h"
#include "geometry/point_geometry.h"
#include "geometry/polygon_geometry.h"

#include <atomic>
#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassAdminUnit = 501;
inline constexpr std::uint16_t kClassKVDFAdminUnit = 502;
inline constexpr std::uint16_t kClassKVDFPDAAdminUnit = 663;
inline constexpr std::uint16_t kClassK3AdminUnit = 1360;

/// Levels that carry a prefix in the unit's text.
inline constexpr int kLevelVoivodeship = 2;
inline constexpr int kLevelCounty = 3;
inline constexpr int kLevelMunicipality = 4;

class CPAdminUnit : public CPAdminUnitAlike {
public:
    DATA_INTERFACE_CLASS(CPAdminUnitClass, kClassAdminUnit);
    const data::CPObjectClass* getClass() override;

    /// "Gmina N, V": the level's prefix, the name ("bez nazwy" without one)
    /// and the name of the voivodeship above, when there is one.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDisplayNameEx(char16_t* text, unsigned maxLength, int, int, int) override {
        return getDisplayName(text, maxLength);
    }
    HRESULT getDescription(char16_t* text, unsigned maxLength) override { return getDisplayName(text, maxLength); }

    /// The member objects in list order; a failed fetch ends the list.
    virtual HRESULT getMembers(CPObjectList& out) = 0;
    virtual int getKind() = 0;
    virtual HRESULT getOutlineCounts(int* pointCount, int* ringCount) = 0;
    /// The outline's points and points per ring, in place when the stored
    /// form allows, else copied into the caller's buffers.
    virtual HRESULT getOutline(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                               const int** rings, int* pointCount, int* ringCount) = 0;
};

/// A unit of a regular map data file. Record: x and y of the label point
/// (32-bit) at bytes 1 and 5, the 24-bit name offset at 9, level and kind
/// in the low and high nibble of byte 15, the flag in bit 0 of byte 16, the
/// parent reference at 17, and self-relative offsets of the member list at
/// 20 and of the outline block at 22.
class CPKVDFAdminUnitImplementation : public CPStoredUnit<data::CPKVDFObjectImplementation, CPAdminUnit>,
                                      public CPFeaturePooled<CPKVDFAdminUnitImplementation> {
public:
    FEATURES_POOLED(CPKVDFAdminUnitImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFAdminUnitImplementationClass, kClassKVDFAdminUnit,
                                       CPKVDFAdminUnitImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// The outline, or null without one.
    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override;

    HRESULT getParent(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    int getLevel() override;
    int getFlag() override;
    HRESULT getMembers(CPObjectList& out) override;
    int getKind() override;
    HRESULT getOutlineCounts(int* pointCount, int* ringCount) override;
    HRESULT getOutline(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                       const int** rings, int* pointCount, int* ringCount) override;

protected:
    virtual base::ByteView getRecordBytes();
    /// Where the layout keeps its fields.
    struct SPFields {
        std::size_t name, level, flag, parent, members, outline;
    };
    virtual SPFields fields() const { return {9, 15, 16, 17, 20, 22}; }

private:
    /// The ring table and points of the outline block; false without one
    /// or when the block does not fit its record.
    bool outline(base::ByteView& ringTable, base::ByteView& points, int& ringCount, int& pointCount);

    data::CPBuiltGeometry<geometry::CPPointGeometry> m_point;
};

/// A unit of a compact map data file: the label point is a packed grid
/// point at byte 1, the name offset at 6, level and kind at 12, the flag at
/// 13, the parent at 14, and self-relative offsets of the member list at
/// 17 and of the packed outline at 19.
class CPKVDFPDAAdminUnitImplementation : public CPKVDFAdminUnitImplementation,
                                         public CPFeaturePooled<CPKVDFPDAAdminUnitImplementation> {
public:
    FEATURES_POOLED(CPKVDFPDAAdminUnitImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDAAdminUnitImplementationClass, kClassKVDFPDAAdminUnit,
                                       CPKVDFPDAAdminUnitImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    HRESULT getParent(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT getOutlineCounts(int* pointCount, int* ringCount) override;
    /// Decodes into the caller's buffers (room for the counts).
    HRESULT getOutline(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                       const int** rings, int* pointCount, int* ringCount) override;

protected:
    SPFields fields() const override { return {6, 12, 13, 14, 17, 19}; }

private:
    bool decodeOutline(data::SPDecodedShape& shape);

    data::CPBuiltGeometry<geometry::CPPolygonGeometry> m_packedOutline;
};

/// The header of a compact-generation unit record: level and kind in byte
/// 0; in byte 1 the flag (bit 0), the byte lengths of the name offset (bits
/// 1-2), of a second value (bits 3-4) and of the member count (bits 5-6),
/// and whether an outline follows (bit 7); the parent at byte 2; then the
/// three numbers, the member references, the packed label point and the
/// packed outline.
struct SPK3AdminUnitHeader {
    int level = 0;
    int kind = 0;
    int flag = 0;
    data::IDObject_t parent = data::kNullObjectId;
    std::uint32_t name = 0;
    std::uint32_t second = 0;
    std::uint32_t memberCount = 0;
    std::uint32_t membersOffset = 0;
    std::uint32_t positionOffset = 0;
    /// 0 when the unit has no outline.
    std::uint32_t outlineOffset = 0;

    /// pointBytes is the length of a packed point in the record's region.
    /// kErrPastEnd when the record ends inside the header or member list.
    HRESULT decode(base::ByteView record, std::uint8_t fileIndex, std::uint32_t pointBytes);
};

/// A unit of a K3 record (SPK3AdminUnitHeader). The header is decoded once,
/// on first use, under the decoding lock; the label point and the outline
/// are packed against the object's rectangle in its region, and the bounds
/// are always the label point's.
class CPK3AdminUnitImpl : public CPStoredUnit<data::CPK3PointImpl, CPAdminUnit>,
                          public CPFeaturePooled<CPK3AdminUnitImpl> {
public:
    FEATURES_POOLED(CPK3AdminUnitImpl);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3AdminUnitImplClass, kClassK3AdminUnit, CPK3AdminUnitImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// The outline, or null without one.
    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override;

    HRESULT getParent(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    int getLevel() override;
    int getFlag() override;
    /// Sized to the member count; a failed fetch answers the cache's code.
    HRESULT getMembers(CPObjectList& out) override;
    int getKind() override;
    /// E_FAIL, with counts of 0, without an outline.
    HRESULT getOutlineCounts(int* pointCount, int* ringCount) override;
    /// Decodes into the caller's buffers (room for the counts).
    HRESULT getOutline(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                       const int** rings, int* pointCount, int* ringCount) override;

    /// The decoded header (decoding it first).
    const SPK3AdminUnitHeader& getHeader();

private:
    /// The decoded outline; false without one or when it is damaged.
    bool decodeOutline(data::SPDecodedShape& shape);

    SPK3AdminUnitHeader m_header;
    /// Whether the header and member list fit the record.
    bool m_whole = false;
    std::atomic<bool> m_decoded{false};
};

}  // namespace features
