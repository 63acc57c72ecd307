/*
 * Keeps a car for the map in memory: setters store a position, a rotation and two texts, and
 * geometry requests are answered from one point member rebuilt from the stored position. Bounds,
 * nearest-point and point queries all go through getPointGeometry, so they see the latest
 * position. No lock is taken here, so callers on several threads must do their own locking. The
 * last function registers this class and the fix class with the object cache.
 */
#include "routing/gps/gps_car_data.h"

namespace routing {

using base::E_FAIL;
using base::S_OK;

DATA_DEFINE_INTERFACE_CLASS(CPGPSCarData, CPGPSCarDataClass, data::CPPoint::CPPointClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryGPSCarDataImplementation, CPMemoryGPSCarDataImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)

namespace {

/// Copies at most capacity - 1 characters and terminates; nothing for capacity 0.
void copyCut(char16_t* out, int capacity, const char16_t* text) {
    if (!out || capacity <= 0) return;
    int n = 0;
    // A null text skips the loop and gives an empty string. With capacity 4, the text ABCDE stops
    // at n = 3 and leaves ABC and the terminator.
    while (text && n + 1 < capacity && text[n] != 0) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

}  // namespace

const data::CPObjectClass* CPGPSCarData::getClass() { return &CPGPSCarDataClass::instance(); }

const data::CPObjectImplementationClass* CPMemoryGPSCarDataImplementation::getImplementationClass() {
    return &CPMemoryGPSCarDataImplementationClass::instance();
}

HRESULT CPMemoryGPSCarDataImplementation::queryInterface(std::uint16_t classId, void** out) {
    // The cast picks the address of the requested base, which may differ from this and could not
    // be recovered from the void pointer. No reference is added here, and an unknown id leaves
    // *out untouched.
    if (classId == data::kClassSpatialObject) {
        *out = static_cast<data::CPSpatialObject*>(this);
        return S_OK;
    }
    if (classId == data::kClassMemoryObjectImplementation) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CPMemoryGPSCarDataImplementation::getName(char16_t* text, unsigned maxLength) {
    if (!text || maxLength == 0) return E_FAIL;
    copyCut(text, static_cast<int>(maxLength), m_label);
    return S_OK;
}

// The object keeps the returned point; the next call overwrites its coordinates, so copy them if
// they must last.
geometry::CPPointGeometry* CPMemoryGPSCarDataImplementation::getPointGeometry() {
    // The cast drops the fraction, so 1234.9 becomes 1234 and -0.9 becomes 0. The position must
    // fit an int.
    base::ignoreResult(m_point.setX(static_cast<int>(m_position.x)), "a setter of a plain value, which cannot fail");
    base::ignoreResult(m_point.setY(static_cast<int>(m_position.y)), "a setter of a plain value, which cannot fail");
    return &m_point;
}

HRESULT CPMemoryGPSCarDataImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return getPointGeometry()->getBounds(min, max);
}

HRESULT CPMemoryGPSCarDataImplementation::forwardGeometryQuery(const geometry::CPPointGeometry* a,
                                                               geometry::CPPointGeometry* b) {
    return getPointGeometry()->getNearestPoint(a, b);
}

HRESULT CPMemoryGPSCarDataImplementation::getPoint(geometry::CPPOINT* out) {
    if (!out) return E_FAIL;
    *out = *getPointGeometry()->getPoint();
    return S_OK;
}

void CPMemoryGPSCarDataImplementation::setLabel(const char16_t* text) { copyCut(m_label, kCarTextSize, text); }

void CPMemoryGPSCarDataImplementation::setSecondText(const char16_t* text) {
    copyCut(m_secondText, kCarTextSize, text);
}

void CPMemoryGPSCarDataImplementation::getSecondText(char16_t* buffer, int size) {
    copyCut(buffer, size, m_secondText);
}

}  // namespace routing

#include "data/object_cache.h"
#include "routing/gps/gps_data.h"

namespace routing {

HRESULT registerGPSDataClasses() {
    data::CPObjectCache* objects = nullptr;
    // A missing cache is the one failure reported; the results of both registrations are ignored.
    if (base::failed(data::getObjectCache(&objects)) || !objects) return E_FAIL;
    base::ignoreResult(objects->registerImplementationClass(
                           &CPMemoryGPSDataImplementation::CPMemoryGPSDataImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(objects->registerImplementationClass(
                           &CPMemoryGPSCarDataImplementation::CPMemoryGPSCarDataImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    return S_OK;
}

}  // namespace routing
