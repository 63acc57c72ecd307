#include "features/crossroad.h"

#include "data/object_cache.h"

#include <algorithm>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

DATA_DEFINE_INTERFACE_CLASS(CPCrossroad, CPCrossroadClass, data::CPPoint::CPPointClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryCrossroadImplementation, CPMemoryCrossroadImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)

const data::CPObjectClass* CPCrossroad::getClass() { return &CPCrossroadClass::instance(); }

const data::CPObjectImplementationClass* CPMemoryCrossroadImplementation::getImplementationClass() {
    return &CPMemoryCrossroadImplementationClass::instance();
}

HRESULT CPMemoryCrossroadImplementation::getInterface(CPSmartPtr<data::CPObject>* out) {
    *out = static_cast<CPCrossroad*>(this);
    return S_OK;
}

HRESULT CPMemoryCrossroadImplementation::queryInterface(std::uint16_t classId, void** out) {
    switch (classId) {
    case data::kClassSpatialObject:
    case data::kClassPoint:
    case kClassCrossroad:
        *out = static_cast<CPCrossroad*>(this);
        return S_OK;
    case data::kClassMemoryObjectImplementation:
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    default:
        *out = nullptr;
        return E_FAIL;
    }
}

HRESULT CPMemoryCrossroadImplementation::getDisplayName(char16_t* text, unsigned maxLength) {
    if (!text || maxLength == 0) return E_FAIL;
    const base::CPString joined = m_first + base::CPString(u" / ") + m_second;
    const unsigned n = std::min<unsigned>(static_cast<unsigned>(joined.getLength()), maxLength - 1);
    std::copy(joined.getTextPtr(), joined.getTextPtr() + n, text);
    text[n] = 0;
    return S_OK;
}

HRESULT CPMemoryCrossroadImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (min) *min = m_geometry;
    if (max) *max = m_geometry;
    return S_OK;
}

HRESULT CPMemoryCrossroadImplementation::getPosition(geometry::CPPOINT* out) {
    if (!out) return base::E_POINTER;
    *out = *m_geometry.getPoint();
    return S_OK;
}

void CPMemoryCrossroadImplementation::setPosition(const geometry::CPPOINT& point) {
    m_geometry = geometry::CPPointGeometry(point);
}

void CPMemoryCrossroadImplementation::setStreetNames(const base::CPString& first, const base::CPString& second) {
    m_first = first;
    m_second = second;
}

HRESULT registerCrossroadClass() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    return cache->registerImplementationClass(
        &CPMemoryCrossroadImplementation::CPMemoryCrossroadImplementationClass::instance());
}

}  // namespace features
