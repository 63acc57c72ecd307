#pragma once

// The storage bases of the compact data-file family and of the K3 records.
// Both store coordinates in the packed coding (packed_coords.h) relative to
// the object's rectangle, which the region's rectangle table holds for every
// slot, so bounds never need the geometry. A compact point is the 5-byte
// grid point at record byte 1; a compact line's or area's block lies behind
// the 16-bit relative offset at record byte 1. K3 feature classes find the
// block inside their record themselves and hand it in.

#include "data/kvdf_regular_implementation.h"
#include "data/packed_coords.h"

namespace data {

inline constexpr std::uint16_t kClassKVDFPDAPointImplementation = 309;
inline constexpr std::uint16_t kClassKVDFPDALineImplementation = 310;
inline constexpr std::uint16_t kClassKVDFPDAAreaImplementation = 311;
inline constexpr std::uint16_t kClassK3SpatialObjectImpl = 1280;
inline constexpr std::uint16_t kClassK3PointImpl = 1281;
inline constexpr std::uint16_t kClassK3LineImpl = 1282;
inline constexpr std::uint16_t kClassK3AreaImpl = 1283;
inline constexpr std::uint16_t kClassK3ComplexImpl = 1284;
inline constexpr std::uint16_t kClassK3AggregateImpl = 1285;

/// The object's rectangle from its region's table and the table's x and y
/// widths; false when the region or the slot's entry cannot be had.
bool objectRectOf(IDObject_t id, CPRECT* rect, int* widthX, int* widthY);

class CPKVDFPDAPointImplementation : public CPKVDFSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFPDAPointImplementationClass, kClassKVDFPDAPointImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;
    geometry::CPGeometry* getGeometry() override;
    HRESULT getPoint(std::int32_t* x, std::int32_t* y);

private:
    CPBuiltGeometry<geometry::CPPointGeometry> m_geometry;
};

class CPKVDFPDALineImplementation : public CPKVDFSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFPDALineImplementationClass, kClassKVDFPDALineImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;
    geometry::CPGeometry* getGeometry() override;
    /// The object's rectangle.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPointCount(std::uint32_t* count);
    HRESULT copyPoints(geometry::CPPOINT* buffer, std::uint32_t* count, bool reverse);
    HRESULT getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, std::uint32_t* count);

protected:
    base::ByteView packedBlock();

private:
    CPDecodedGeometry<geometry::CPPolylineGeometry> m_geometry;
};

class CPKVDFPDAAreaImplementation : public CPKVDFSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPKVDFPDAAreaImplementationClass, kClassKVDFPDAAreaImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;
    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getCounts(std::uint32_t* points, std::uint32_t* rings);
    HRESULT getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer, std::uint32_t* pointCount,
                           std::uint32_t* ringCount);

private:
    base::ByteView packedBlock();
    CPDecodedGeometry<geometry::CPPolygonGeometry> m_geometry;
};

class CPK3SpatialObjectImpl : public CPKVDFObjectImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPK3SpatialObjectImplClass, kClassK3SpatialObjectImpl);
    const CPObjectImplementationClass* getImplementationClass() override;
    /// The object's rectangle from its region.
    virtual HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max);

protected:
    /// The bytes from a block inside the record on; empty when it lies outside.
    base::ByteView blockView(const std::uint8_t* block);
};

class CPK3PointImpl : public CPK3SpatialObjectImpl {
public:
    DATA_IMPLEMENTATION_CLASS(CPK3PointImplClass, kClassK3PointImpl);
    const CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    /// From the block's two fields, or without a block the rectangle's first corner.
    HRESULT getPoint(const std::uint8_t* block, std::int32_t* x, std::int32_t* y);
    geometry::CPGeometry* getGeometry(const std::uint8_t* block);

private:
    CPBuiltGeometry<geometry::CPPointGeometry> m_geometry;
};

class CPK3LineImpl : public CPK3SpatialObjectImpl {
public:
    DATA_IMPLEMENTATION_CLASS(CPK3LineImplClass, kClassK3LineImpl);
    const CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPGeometry* getGeometry(const std::uint8_t* block);
    HRESULT getPointCount(const std::uint8_t* block, std::uint32_t* count);
    HRESULT copyPoints(const std::uint8_t* block, geometry::CPPOINT* buffer, std::uint32_t* count, bool reverse);
    HRESULT getPoints(const std::uint8_t* block, geometry::CPPOINT* buffer, const geometry::CPPOINT** points,
                      std::uint32_t* count);

protected:
    /// The line once `getGeometry` has built it, else null: no block needs finding for it.
    geometry::CPPolylineGeometry* builtLine() const { return m_geometry.get(); }
    /// Points `first` to `last` of the line into `out`, decoding the line only
    /// as far as `last` when it is not built; the built line stays as it was.
    /// False where the line has no such points or its block is damaged.
    bool copyLineRange(const std::uint8_t* block, std::uint32_t first, std::uint32_t last,
                       std::vector<geometry::CPPOINT>& out);

private:
    CPDecodedGeometry<geometry::CPPolylineGeometry> m_geometry;
};

class CPK3AreaImpl : public CPK3SpatialObjectImpl {
public:
    DATA_IMPLEMENTATION_CLASS(CPK3AreaImplClass, kClassK3AreaImpl);
    const CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPGeometry* getGeometry(const std::uint8_t* block);

private:
    CPDecodedGeometry<geometry::CPPolygonGeometry> m_geometry;
};

/// K3 complexes and aggregates: their members are 3-byte references.
class CPK3ComplexImpl : public CPK3SpatialObjectImpl {
public:
    DATA_IMPLEMENTATION_CLASS(CPK3ComplexImplClass, kClassK3ComplexImpl);
    const CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getMemberObject(base::CPSmartPtr<CPObject>* out, int ignored, const std::uint8_t* references, int index);
};

class CPK3AggregateImpl : public CPK3SpatialObjectImpl {
public:
    DATA_IMPLEMENTATION_CLASS(CPK3AggregateImplClass, kClassK3AggregateImpl);
    const CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getMemberObject(base::CPSmartPtr<CPObject>* out, int ignored, const std::uint8_t* references, int index);
};

}  // namespace data
