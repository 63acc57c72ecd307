#pragma once

// The storage families of drawing objects: names read in place from a
// record of a map data file, and lines and circles made in memory by the
// program (for example by the distance measure), filled point by point and
// usable once validated.

#include "base/codec/byte_view.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_object_implementation.h"
#include "data/memory_object_implementation.h"
#include "features/drawing_objects.h"
#include "features/feature_pool.h"
#include "features/stored_feature.h"
#include "geometry/circle_geometry.h"
#include "geometry/polyline_geometry.h"

#include <atomic>
#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassMemDrawingObject = 386;
inline constexpr std::uint16_t kClassMemDrawingLine = 387;
inline constexpr std::uint16_t kClassMemDrawingCircle = 388;
inline constexpr std::uint16_t kClassKVDFDrawingName = 405;
inline constexpr std::uint16_t kClassKVDFPDADrawingName = 657;
inline constexpr std::uint16_t kClassK3DrawingName = 1346;

/// A coordinate that has not been set yet.
inline constexpr std::int32_t kUnsetCoordinate = 2147483647;

/// The filling side of a drawing object made in memory.
class IPMemDrawingObject {
public:
    virtual ~IPMemDrawingObject() = default;
    /// Checks that the object is complete and marks it usable: S_OK, else E_FAIL.
    virtual HRESULT validate() = 0;
};

/// A drawing line in memory. New and after every `setPointCount` it is
/// invalid and its shape operations answer E_FAIL or null.
class CPMemDrawingLineImplementation : public data::CPMemoryFeature<CPDrawingLine>,
                                       public IPMemDrawingObject,
                                       public CPFeaturePooled<CPMemDrawingLineImplementation> {
public:
    FEATURES_POOLED(CPMemDrawingLineImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemDrawingLineImplementationClass, kClassMemDrawingLine,
                                       CPMemDrawingLineImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPPolylineGeometry* getPolyline() override;
    HRESULT getPointCount(int* count) override;
    HRESULT copyPoints(geometry::CPPOINT* buffer, int* count, bool reverse) override;
    HRESULT getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, int* count) override;

    /// Makes room for n points, all unset, and marks the line invalid.
    HRESULT setPointCount(int n);
    /// E_FAIL for an index outside the points.
    HRESULT setPoint(int index, std::int32_t x, std::int32_t y);
    /// At least 2 points and none left unset.
    HRESULT validate() override;
    bool isValid() const { return m_valid != 0; }

private:
    geometry::CPPolylineGeometry m_line;
    std::int32_t m_valid = 0;
};

/// A drawing circle in memory, usable once its circle has been set.
class CPMemDrawingCircleImplementation : public data::CPMemoryFeature<CPDrawingCircle>,
                                         public IPMemDrawingObject,
                                         public CPFeaturePooled<CPMemDrawingCircleImplementation> {
public:
    FEATURES_POOLED(CPMemDrawingCircleImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemDrawingCircleImplementationClass, kClassMemDrawingCircle,
                                       CPMemDrawingCircleImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;

    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPCircleGeometry* getCircle() override;

    /// Sets centre and radius (a negative radius keeps the previous one) and
    /// marks the circle usable.
    HRESULT setCircle(std::int32_t x, std::int32_t y, std::int32_t radius);
    HRESULT validate() override;

private:
    geometry::CPCircleGeometry m_circle;
    std::int32_t m_valid = 0;
};

/// A drawing name of a map data file. Record: bytes 1-2 a self-relative
/// offset to the named-object list (a 16-bit count, then 3-byte object
/// references), bytes 3-5 the 24-bit offset of the name text, bytes 6-21 the
/// bounds as smallest x, smallest y, largest x, largest y (32-bit signed).
class CPKVDFDrawingNameImplementation : public CPStoredFeature<data::CPKVDFObjectImplementation, CPDrawingName>,
                                        public CPFeaturePooled<CPKVDFDrawingNameImplementation> {
public:
    FEATURES_POOLED(CPKVDFDrawingNameImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFDrawingNameImplementationClass, kClassKVDFDrawingName,
                                       CPKVDFDrawingNameImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;

protected:
    std::uint32_t getNameOffset() override;
    int getNamedObjectCount() override;
    data::IDObject_t getNamedObjectId(int index) override;
    /// The bytes from the record on, bounded by the mapping that holds it;
    /// empty when the file cannot be mapped.
    virtual base::ByteView getRecordBytes();

private:
    base::ByteView namedObjectList();
};

/// A drawing name of a compact map data file: the record of the regular
/// name, but its bounds are two packed grid points at bytes 6 and 11.
class CPKVDFPDADrawingNameImplementation : public CPKVDFDrawingNameImplementation,
                                           public CPFeaturePooled<CPKVDFPDADrawingNameImplementation> {
public:
    FEATURES_POOLED(CPKVDFPDADrawingNameImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDADrawingNameImplementationClass, kClassKVDFPDADrawingName,
                                       CPKVDFPDADrawingNameImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
};

/// A drawing name of a K3 record: a base-128 name text offset, a base-128
/// count of named objects, then that many 3-byte object references. The
/// two numbers are decoded once, on first use, under the decoding lock;
/// the bounds are the object's rectangle in its region.
class CPK3DrawingNameImpl : public CPStoredFeature<data::CPK3SpatialObjectImpl, CPDrawingName>,
                            public CPFeaturePooled<CPK3DrawingNameImpl> {
public:
    FEATURES_POOLED(CPK3DrawingNameImpl);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3DrawingNameImplClass, kClassK3DrawingName, CPK3DrawingNameImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return CPK3SpatialObjectImpl::getBounds(min, max);
    }

    /// The byte length of the two leading numbers; 0 until decoded.
    std::uint32_t getHeaderLength() const { return m_headerLength; }

protected:
    std::uint32_t getNameOffset() override;
    int getNamedObjectCount() override;
    data::IDObject_t getNamedObjectId(int index) override;

private:
    void decodeHeader();

    std::uint32_t m_nameOffset = 0;
    std::uint32_t m_namedCount = 0;
    std::uint32_t m_headerLength = 0;
    std::atomic<bool> m_decoded{false};
};

/// Registers the drawing object classes with the object cache.
HRESULT registerDrawingObjectClasses();

}  // namespace features
