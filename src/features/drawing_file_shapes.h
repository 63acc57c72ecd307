#pragma once

// Drawing lines and areas of the map data files, in the regular and the
// compact record family. The shape is read by the family's line or area
// base; the drawing classes add the drawing interfaces and the selection
// part.

#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "features/drawing_objects.h"
#include "features/feature_pool.h"
#include "features/stored_line.h"

#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassKVDFRegularDrawingLine = 384;
inline constexpr std::uint16_t kClassKVDFRegularDrawingArea = 385;
inline constexpr std::uint16_t kClassKVDFPDADrawingLine = 648;
inline constexpr std::uint16_t kClassKVDFPDADrawingArea = 649;
inline constexpr std::uint16_t kClassK3DrawingArea = 1344;
inline constexpr std::uint16_t kClassK3DrawingLine = 1345;

// One drawing line class over a line base: the same operations for both families.
#define FEATURES_DRAWING_LINE_CLASS(NAME, ID, BASE)                                                  \
    class NAME : public CPStoredLine<BASE, CPDrawingLine>, public CPFeaturePooled<NAME> {            \
    public:                                                                                          \
        FEATURES_POOLED(NAME);                                                                       \
        DATA_CONCRETE_IMPLEMENTATION_CLASS(NAME##Class, ID, NAME);                                   \
        const data::CPObjectImplementationClass* getImplementationClass() override;                  \
        HRESULT queryInterface(std::uint16_t classId, void** out) override;                          \
        geometry::CPGeometry* getGeometry() override { return BASE::getGeometry(); }                 \
        HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override { \
            return BASE::getBounds(min, max);                                                        \
        }                                                                                            \
        geometry::CPPolylineGeometry* getPolyline() override;                                        \
    }

#define FEATURES_DRAWING_AREA_CLASS(NAME, ID, BASE)                                                               \
    class NAME : public CPStoredFeature<BASE, CPDrawingArea>, public CPFeaturePooled<NAME> {                      \
    public:                                                                                                       \
        FEATURES_POOLED(NAME);                                                                                    \
        DATA_CONCRETE_IMPLEMENTATION_CLASS(NAME##Class, ID, NAME);                                                \
        const data::CPObjectImplementationClass* getImplementationClass() override;                               \
        HRESULT queryInterface(std::uint16_t classId, void** out) override;                                       \
        geometry::CPGeometry* getGeometry() override { return BASE::getGeometry(); }                              \
        HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {              \
            return BASE::getBounds(min, max);                                                                     \
        }                                                                                                         \
        HRESULT getCounts(int* pointCount, int* ringCount) override;                                              \
        /** The stored arrays are copied into the caller's buffers (room for the counts). */                      \
        HRESULT getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points, \
                               const int** rings, int* pointCount, int* ringCount) override;                      \
    }

FEATURES_DRAWING_LINE_CLASS(CPKVDFRegularDrawingLineImplementation, kClassKVDFRegularDrawingLine,
                            data::CPKVDFLineImplementation);
FEATURES_DRAWING_AREA_CLASS(CPKVDFRegularDrawingAreaImplementation, kClassKVDFRegularDrawingArea,
                            data::CPKVDFAreaImplementation);
FEATURES_DRAWING_LINE_CLASS(CPKVDFPDADrawingLineImplementation, kClassKVDFPDADrawingLine,
                            data::CPKVDFPDALineImplementation);
FEATURES_DRAWING_AREA_CLASS(CPKVDFPDADrawingAreaImplementation, kClassKVDFPDADrawingArea,
                            data::CPKVDFPDAAreaImplementation);

/// A drawing line of a K3 record: the whole record is the packed line
/// block, decoded against the object's rectangle in its region.
class CPK3DrawingLineImpl : public CPStoredLine<data::CPK3LineImpl, CPDrawingLine>,
                            public CPFeaturePooled<CPK3DrawingLineImpl> {
public:
    FEATURES_POOLED(CPK3DrawingLineImpl);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3DrawingLineImplClass, kClassK3DrawingLine, CPK3DrawingLineImpl);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override;
    /// The decoded line's bounds once decoded, else the region's rectangle.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPPolylineGeometry* getPolyline() override;
};

/// A drawing area of a K3 record: the whole record is the packed area block.
class CPK3DrawingAreaImpl : public CPStoredFeature<data::CPK3AreaImpl, CPDrawingArea>,
                            public CPFeaturePooled<CPK3DrawingAreaImpl> {
public:
    FEATURES_POOLED(CPK3DrawingAreaImpl);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3DrawingAreaImplClass, kClassK3DrawingArea, CPK3DrawingAreaImpl);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getCounts(int* pointCount, int* ringCount) override;
    /// Decodes into the caller's buffers (room for the counts).
    HRESULT getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                           const int** rings, int* pointCount, int* ringCount) override;
};

#undef FEATURES_DRAWING_LINE_CLASS
#undef FEATURES_DRAWING_AREA_CLASS

}  // namespace features
