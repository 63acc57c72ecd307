#pragma once

// The storage bases of objects of the regular data-file family, the ghost
// that stands for an object kept in another region, and the element access
// of complexes and aggregates. Regular records hold absolute 32-bit map
// coordinates: a point's x and y at bytes 1 and 5; a line's or area's block
// through the 16-bit relative offset at byte 1. A line block holds the
// indexes of its points with the minimum x, minimum y, maximum x and maximum
// y, the point count at 8 and the points from 10; an area block the same
// indexes, the ring count at 8, the 32-bit ring point counts from 10, the
// total point count and the points. In the earlier revision every field lies
// one byte later, behind the record's 16-bit feature-code table index.
//
// Geometries are built on first use and published with one compare-exchange;
// a thread that loses the race deletes its own copy.

#include "base/containers/ref_count.h"
#include "data/built_geometry.h"
#include "data/kvdf_object_implementation.h"
#include "geometry/point_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <optional>

namespace data {

inline constexpr std::uint16_t kClassKVDFSpatialImplementation = 288;
inline constexpr std::uint16_t kClassKVDFPointImplementation = 289;
inline constexpr std::uint16_t kClassKVDFLineImplementation = 290;
inline constexpr std::uint16_t kClassKVDFAreaImplementation = 291;
inline constexpr std::uint16_t kClassKVDFAggregateImplementation = 299;
inline constexpr std::uint16_t kClassKVDFComplexImplementation = 303;
inline constexpr std::uint16_t kClassKVDFGhostImplementation = 308;

/// Where a record field of the later revision's layout lies in the record of
/// the object's file: one byte later in the earlier revision for fields from
/// byte 1, two bytes later for fields from byte 0.
std::size_t recordField(IDObject_t id, std::size_t offset);

class CPKVDFSpatialImplementation : public CPKVDFObjectImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFSpatialImplementationClass, kClassKVDFSpatialImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;

    virtual geometry::CPGeometry* getGeometry() = 0;
    /// The bounds of the geometry, building it when needed.
    virtual HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max);
};

class CPKVDFPointImplementation : public CPKVDFSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFPointImplementationClass, kClassKVDFPointImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;

    geometry::CPGeometry* getGeometry() override;
    /// The position without building the geometry.
    HRESULT getPoint(std::int32_t* x, std::int32_t* y);

private:
    CPBuiltGeometry<geometry::CPPointGeometry> m_geometry;
};

class CPKVDFLineImplementation : public CPKVDFSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFLineImplementationClass, kClassKVDFLineImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;

    /// A polyline over the mapped points (a copy when the stored array is not aligned).
    geometry::CPGeometry* getGeometry() override;
    /// From the four extreme points named by the block.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPointCount(std::uint32_t* count);
    /// Copies the points into the buffer (room for the point count), reversed when asked.
    HRESULT copyPoints(geometry::CPPOINT* buffer, std::uint32_t* count, bool reverse);
    /// The stored points in place when they are aligned, else copied into the buffer.
    HRESULT getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, std::uint32_t* count);

private:
    /// The block's points; false for a damaged record.
    bool block(const std::uint8_t** points, std::uint32_t* count, const std::uint8_t** indexes);

    CPBuiltGeometry<geometry::CPPolylineGeometry> m_geometry;
    /// The points the shared geometry was built over; a move of the mapping re-points it.
    const std::uint8_t* m_builtOver = nullptr;
};

class CPKVDFAreaImplementation : public CPKVDFSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFAreaImplementationClass, kClassKVDFAreaImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;

    /// A polygon whose rings own copies of the stored points, so that it
    /// stays valid when the file is mapped at another place.
    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getCounts(std::uint32_t* points, std::uint32_t* rings);
    /// Copies the points and ring counts into the caller's buffers (room for the counts).
    HRESULT getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer, std::uint32_t* pointCount,
                           std::uint32_t* ringCount);

private:
    struct SPAreaBlock {
        const std::uint8_t* indexes;
        const std::uint8_t* ringCounts;
        std::uint32_t ringCount;
        const std::uint8_t* points;
        std::uint32_t pointCount;
    };
    bool block(SPAreaBlock* out);

    CPBuiltGeometry<geometry::CPPolygonGeometry> m_geometry;
};

/// The base of aggregates of the regular and compact families: their
/// records list member references behind an offset of their own.
class CPKVDFAggregateImplementation : public CPKVDFObjectImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFAggregateImplementationClass, kClassKVDFAggregateImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;
    bool isForwarder() override { return false; }
};

/// The base of complexes of the regular and compact families (road names,
/// route numbers): behind the relative offset at record byte 1 lie a 16-bit
/// element count and the elements' 3-byte references.
class CPKVDFComplexImplementation : public CPKVDFObjectImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFComplexImplementationClass, kClassKVDFComplexImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;
    bool isForwarder() override { return false; }

    /// The stored count, cut to the references that the record holds.
    int getComplexElementCount();
    /// The id of element `index`, completed with the complex's own file
    /// index; the null id beyond the count or for a null reference.
    IDObject_t getComplexElementId(int index);
    /// Element `index`, fetched through the data-set manager, its region
    /// marked as used; E_FAIL beyond the count or for a null reference.
    HRESULT getComplexElement(int index, base::CPSmartPtr<CPObject>* out);

protected:
    /// The bytes from the record on; empty when the file cannot be mapped.
    virtual base::ByteView getRecordBytes() { return getRecordView(); }

private:
    /// Where the element list starts in the record bytes.
    std::optional<std::size_t> elementList(base::ByteView record);
};

/// Stands for an object kept in another region: its record starts with the
/// 3-byte reference of that object, which it answers as its interface.
class CPKVDFGhostImplementation : public CPKVDFObjectImplementation {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFGhostImplementationClass, kClassKVDFGhostImplementation,
                                       CPKVDFGhostImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<CPObject>* out) override;
    bool isForwarder() override { return true; }
};

/// An element of a complex or aggregate: the stored 3-byte reference is
/// completed with the owner's file index, fetched through the data-set
/// manager, and its region is marked as used. E_FAIL for a null reference.
HRESULT getElementObject(IDObject_t owner, const std::uint8_t* reference, base::CPSmartPtr<CPObject>* out);
/// The same for an element's completed id.
HRESULT getElementObject(IDObject_t id, base::CPSmartPtr<CPObject>* out);

}  // namespace data
