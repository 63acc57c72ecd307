#include "features/drawing_file_shapes.h"

#include "data/kvdf_cache.h"

#include <algorithm>
#include <initializer_list>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

bool listed(std::uint16_t id, std::initializer_list<std::uint16_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

#define FEATURES_DRAWING_COMMON(NAME, BASE, BASE_ID, SHAPE_ID, INTERFACE, INTERFACE_ID)                          \
    DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(NAME, NAME##Class, data::BASE::BASE##Class)                        \
    const data::CPObjectImplementationClass* NAME::getImplementationClass() { return &NAME##Class::instance(); } \
    HRESULT NAME::getInterface(CPSmartPtr<CPObject>* out) {                                                      \
        *out = static_cast<INTERFACE*>(this);                                                                    \
        return S_OK;                                                                                             \
    }                                                                                                            \
    std::uint16_t NAME::getFeatureCode() { return data::CPKVDFCache::getFeatureCodeOf(m_id); }                   \
    data::IDObject_t* NAME::getId(data::IDObject_t* out) {                                                       \
        *out = m_id;                                                                                             \
        return out;                                                                                              \
    }                                                                                                            \
    HRESULT NAME::queryInterface(std::uint16_t classId, void** out) {                                            \
        if (listed(classId, {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,             \
                             data::kClassKVDFSpatialImplementation, BASE_ID,                                     \
                             static_cast<std::uint16_t>(NAME##Class::instance().getClassId())})) {               \
            *out = static_cast<data::CPObjectImplementation*>(this);                                             \
        } else if (listed(classId, {data::kClassObject, data::kClassSpatialObject, SHAPE_ID, INTERFACE_ID})) {   \
            *out = static_cast<INTERFACE*>(this);                                                                \
        } else if (classId == kClassSelectable) {                                                                \
            *out = static_cast<IPSelectable*>(this);                                                             \
        } else {                                                                                                 \
            return E_FAIL;                                                                                       \
        }                                                                                                        \
        return S_OK;                                                                                             \
    }

#define FEATURES_DRAWING_LINE(NAME, BASE, BASE_ID)                                                     \
    FEATURES_DRAWING_COMMON(NAME, BASE, BASE_ID, data::kClassLine, CPDrawingLine, kClassDrawingLine)   \
    geometry::CPPolylineGeometry* NAME::getPolyline() {                                                \
        return static_cast<geometry::CPPolylineGeometry*>(data::BASE::getGeometry());                  \
    }                                                                                                  \
    HRESULT NAME::getPointCount(int* count) {                                                          \
        std::uint32_t n = 0;                                                                           \
        const HRESULT hr = data::BASE::getPointCount(&n);                                              \
        *count = static_cast<int>(n);                                                                  \
        return hr;                                                                                     \
    }                                                                                                  \
    HRESULT NAME::copyPoints(geometry::CPPOINT* buffer, int* count, bool reverse) {                    \
        std::uint32_t n = 0;                                                                           \
        const HRESULT hr = data::BASE::copyPoints(buffer, &n, reverse);                                \
        *count = static_cast<int>(n);                                                                  \
        return hr;                                                                                     \
    }                                                                                                  \
    HRESULT NAME::getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, int* count) { \
        std::uint32_t n = 0;                                                                           \
        const HRESULT hr = data::BASE::getPoints(buffer, points, &n);                                  \
        *count = static_cast<int>(n);                                                                  \
        return hr;                                                                                     \
    }

#define FEATURES_DRAWING_AREA(NAME, BASE, BASE_ID)                                                                  \
    FEATURES_DRAWING_COMMON(NAME, BASE, BASE_ID, data::kClassArea, CPDrawingArea, kClassDrawingArea)                \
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

FEATURES_DRAWING_LINE(CPKVDFRegularDrawingLineImplementation, CPKVDFLineImplementation,
                      data::kClassKVDFLineImplementation)
FEATURES_DRAWING_AREA(CPKVDFRegularDrawingAreaImplementation, CPKVDFAreaImplementation,
                      data::kClassKVDFAreaImplementation)
FEATURES_DRAWING_LINE(CPKVDFPDADrawingLineImplementation, CPKVDFPDALineImplementation,
                      data::kClassKVDFPDALineImplementation)
FEATURES_DRAWING_AREA(CPKVDFPDADrawingAreaImplementation, CPKVDFPDAAreaImplementation,
                      data::kClassKVDFPDAAreaImplementation)

}  // namespace features
