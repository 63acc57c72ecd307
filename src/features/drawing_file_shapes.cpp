/*
 * Implements the drawing lines and areas stored in map data files, for the regular, PDA and K3
 * record families. The macros generate the class descriptor and queryInterface for each class, and
 * for the regular and PDA ones also the shape methods, which forward to the family's base in data.
 * The K3 classes write their shape methods by hand, because their bases take the record as an
 * argument and the area block is decoded here. Callers ask an area for getCounts first, make
 * buffers of that size and then pass them to getRawGeometry.
 */
#include "features/drawing_file_shapes.h"

#include "data/kvdf_cache.h"
#include "data/packed_coords.h"

#include <algorithm>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

// Defines the descriptor, getImplementationClass and queryInterface of one class. The object has
// several base parts at different addresses and out is untyped, so each group of ids must be cast
// to the part that its callers will cast back to. Implementation ids give the
// CPObjectImplementation part, shape and object ids the INTERFACE part, and kClassSelectable the
// IPSelectable part. The class's own id is taken from its descriptor, so it is not repeated in the
// arguments. An unknown id answers E_FAIL and leaves out as it was.
#define FEATURES_DRAWING_COMMON(NAME, BASE, SPATIAL_ID, BASE_ID, SHAPE_ID, INTERFACE, INTERFACE_ID)                    \
    DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(NAME, NAME##Class, data::BASE::BASE##Class)                              \
    const data::CPObjectImplementationClass* NAME::getImplementationClass() { return &NAME##Class::instance(); }       \
    HRESULT NAME::queryInterface(std::uint16_t classId, void** out) {                                                  \
        if (data::isClassIn(                                                                                           \
                classId, {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation, SPATIAL_ID, BASE_ID, \
                          static_cast<std::uint16_t>(NAME##Class::instance().getClassId())})) {                        \
            *out = static_cast<data::CPObjectImplementation*>(this);                                                   \
        } else if (data::isClassIn(classId,                                                                            \
                                   {data::kClassObject, data::kClassSpatialObject, SHAPE_ID, INTERFACE_ID})) {         \
            *out = static_cast<INTERFACE*>(this);                                                                      \
        } else if (classId == kClassSelectable) {                                                                      \
            *out = static_cast<IPSelectable*>(this);                                                                   \
        } else {                                                                                                       \
            return E_FAIL;                                                                                             \
        }                                                                                                              \
        return S_OK;                                                                                                   \
    }

// Adds getPolyline to the common part. The cast is unchecked and relies on the line base producing
// nothing but polylines; a null geometry stays null through it.
#define FEATURES_DRAWING_LINE(NAME, BASE, BASE_ID)                                                        \
    FEATURES_DRAWING_COMMON(NAME, BASE, data::kClassKVDFSpatialImplementation, BASE_ID, data::kClassLine, \
                            CPDrawingLine, kClassDrawingLine)                                             \
    geometry::CPPolylineGeometry* NAME::getPolyline() {                                                   \
        return static_cast<geometry::CPPolylineGeometry*>(data::BASE::getGeometry());                     \
    }

// Adds the two array methods, which adapt the base's unsigned counts to the int counts of the
// drawing interface. The locals start at 0, so a base that fails before writing them reports 0
// rather than leftover values. The outputs are written on failure too, so the caller must test the
// result first. In getRawGeometry the answered pointers are the caller's own buffers, so they live
// exactly as long as those buffers do.
#define FEATURES_DRAWING_AREA(NAME, BASE, BASE_ID)                                                                  \
    FEATURES_DRAWING_COMMON(NAME, BASE, data::kClassKVDFSpatialImplementation, BASE_ID, data::kClassArea,           \
                            CPDrawingArea, kClassDrawingArea)                                                       \
    HRESULT NAME::getCounts(int* pointCount, int* ringCount) {                                                      \
        std::uint32_t points = 0;                                                                                   \
        std::uint32_t rings = 0;                                                                                    \
        const HRESULT hr = data::BASE::getCounts(&points, &rings);                                                  \
        *pointCount = static_cast<int>(points);                                                                     \
        *ringCount = static_cast<int>(rings);                                                                       \
        return hr;                                                                                                  \
    }                                                                                                               \
    HRESULT NAME::getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points, \
                                 const int** rings, int* pointCount, int* ringCount) {                              \
        std::uint32_t nPoints = 0;                                                                                  \
        std::uint32_t nRings = 0;                                                                                   \
        const HRESULT hr = data::BASE::getRawGeometry(pointBuffer, ringBuffer, &nPoints, &nRings);                  \
        *points = pointBuffer;                                                                                      \
        *rings = ringBuffer;                                                                                        \
        *pointCount = static_cast<int>(nPoints);                                                                    \
        *ringCount = static_cast<int>(nRings);                                                                      \
        return hr;                                                                                                  \
    }

// The name and base of each line here must agree with the class declared in the header, because
// the generated bodies call data::BASE directly. Only the class's own base id is passed, so a PDA
// line answers kClassKVDFPDALineImplementation but not kClassKVDFLineImplementation.
FEATURES_DRAWING_LINE(CPKVDFRegularDrawingLineImplementation, CPKVDFLineImplementation,
                      data::kClassKVDFLineImplementation)
FEATURES_DRAWING_AREA(CPKVDFRegularDrawingAreaImplementation, CPKVDFAreaImplementation,
                      data::kClassKVDFAreaImplementation)
FEATURES_DRAWING_LINE(CPKVDFPDADrawingLineImplementation, CPKVDFPDALineImplementation,
                      data::kClassKVDFPDALineImplementation)
FEATURES_DRAWING_AREA(CPKVDFPDADrawingAreaImplementation, CPKVDFPDAAreaImplementation,
                      data::kClassKVDFPDAAreaImplementation)

// K3 records: the record itself is the packed block that the bases decode.

FEATURES_DRAWING_COMMON(CPK3DrawingLineImpl, CPK3LineImpl, data::kClassK3SpatialObjectImpl, data::kClassK3LineImpl,
                        data::kClassLine, CPDrawingLine, kClassDrawingLine)

geometry::CPGeometry* CPK3DrawingLineImpl::getGeometry() { return CPK3LineImpl::getGeometry(getRecord()); }

// The qualified call is needed: a plain getBounds(min, max) would pick this override again and
// recurse without end.
HRESULT CPK3DrawingLineImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return CPK3LineImpl::getBounds(min, max);
}

// Goes through the override above, which hands the record to the base, so the polyline and
// getGeometry are the same object.
geometry::CPPolylineGeometry* CPK3DrawingLineImpl::getPolyline() {
    return static_cast<geometry::CPPolylineGeometry*>(getGeometry());
}

// The K3 spatial id stands where the other families pass kClassKVDFSpatialImplementation, so a K3
// area does not answer that id, though it still answers kClassKVDFObjectImplementation.
FEATURES_DRAWING_COMMON(CPK3DrawingAreaImpl, CPK3AreaImpl, data::kClassK3SpatialObjectImpl, data::kClassK3AreaImpl,
                        data::kClassArea, CPDrawingArea, kClassDrawingArea)

geometry::CPGeometry* CPK3DrawingAreaImpl::getGeometry() { return CPK3AreaImpl::getGeometry(getRecord()); }

HRESULT CPK3DrawingAreaImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return CPK3AreaImpl::getBounds(min, max);
}

// Reads only the block's header, so sizing the buffers costs no decoding of points. A block with 0
// points reports 0 rings whatever its header says about rings.
HRESULT CPK3DrawingAreaImpl::getCounts(int* pointCount, int* ringCount) {
    const base::ByteView block = blockView(getRecord());
    // Without a block there is no header to read; the counts are then left untouched.
    if (block.empty()) return E_FAIL;
    const data::SPPackedCoordHeader header = data::decodePackedCoordHeader(block);
    *pointCount = static_cast<int>(header.pointCount);
    *ringCount = header.pointCount ? static_cast<int>(header.ringCount) : 0;
    return S_OK;
}

// Decodes the block afresh on each call into a local shape and copies it out. No capacity is
// passed in, so the buffers must have room for the counts that getCounts reports.
HRESULT CPK3DrawingAreaImpl::getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer,
                                            const geometry::CPPOINT** points, const int** rings, int* pointCount,
                                            int* ringCount) {
    data::CPRECT rect;
    int widthX = 0;
    int widthY = 0;
    data::SPDecodedShape shape;
    // The order of these tests matters: objectRectOf fills the rectangle and widths that
    // decodePackedArea needs, and the short circuit keeps the decoder from running with unset
    // values.
    if (!pointBuffer || !ringBuffer || !data::objectRectOf(m_id, &rect, &widthX, &widthY) ||
        !data::decodePackedArea(blockView(getRecord()), rect, widthX, widthY, shape)) {
        return E_FAIL;
    }
    // Copying starts only once the whole shape has decoded, so a failed call leaves the buffers
    // and all four outputs as they were.
    std::copy(shape.points.begin(), shape.points.end(), pointBuffer);
    std::copy(shape.ringCounts.begin(), shape.ringCounts.end(), ringBuffer);
    *points = pointBuffer;
    *rings = ringBuffer;
    *pointCount = static_cast<int>(shape.points.size());
    *ringCount = static_cast<int>(shape.ringCounts.size());
    return S_OK;
}

}  // namespace features
