/*
 * Stores and reloads user objects that own a shape, converting the shape to the units of the map
 * data in use when it is read. The spatial base owns the geometry pointer and does the archive
 * work; the point class on top keeps a copy of the coordinates for quick answers. That copy is
 * refreshed when a geometry is set and after loading, so both paths end in copyPosition.
 */
#include "data/rw_spatial_implementation.h"

#include "base/coords/spatial_reference.h"
#include "base/io/archive.h"
#include "data/object_cache.h"

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

DATA_DEFINE_IMPLEMENTATION_CLASS(CPRWSpatialImplementation, CPRWSpatialImplementationClass,
                                 CPRWObjectImplementation::CPRWObjectImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPRWPointImplementation, CPRWPointImplementationClass,
                                 CPRWSpatialImplementation::CPRWSpatialImplementationClass)

namespace {

/// The reference system of the attached map data, or one of its unit alone.
CPSmartPtr<base::CPSpatialReferenceSystem> currentSystem() {
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
    CPSmartPtr<base::CPSpatialReferenceSystem> system = manager->getSpatialReferenceSystem();
    // Without attached map data the system carries only the metres per unit, which still gives
    // serialize something to scale by.
    if (!system) system = new base::CPSpatialReferenceSystem(manager->updateMetresPerUnit(), nullptr, false);
    return system;
}

}  // namespace

CPRWSpatialImplementation::~CPRWSpatialImplementation() { delete m_geometry; }

const CPObjectImplementationClass* CPRWSpatialImplementation::getImplementationClass() {
    return &CPRWSpatialImplementationClass::instance();
}

// Passing the pointer already held is allowed and deletes nothing. Null is accepted too; after it
// getBounds and storing fail until a new geometry is set.
HRESULT CPRWSpatialImplementation::setGeometry(geometry::CPGeometry* geometry) {
    if (geometry != m_geometry) delete m_geometry;
    m_geometry = geometry;
    return S_OK;
}

HRESULT CPRWSpatialImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (!m_geometry) return E_FAIL;
    return m_geometry->getBounds(min, max);
}

HRESULT CPRWSpatialImplementation::serialize(base::CPArchive& archive) {
    // Checked before the first write, so a refused object leaves no partial record in the archive.
    if (archive.isStoring() && !m_geometry) return E_FAIL;
    const HRESULT hr = CPRWObjectImplementation::serialize(archive);
    if (base::failed(hr)) return hr;
    const CPSmartPtr<base::CPSpatialReferenceSystem> current = currentSystem();
    if (archive.isStoring()) {
        archive << *current;
        archive << static_cast<base::CPSerializableObject*>(m_geometry);
        return S_OK;
    }
    CPSmartPtr<base::CPSpatialReferenceSystem> stored;
    archive >> stored;
    std::unique_ptr<geometry::CPGeometry> read = base::readObjectAs<geometry::CPGeometry>(archive);
    // A failed read keeps the geometry held before, but the id and type have already been
    // overwritten.
    if (!read) return E_FAIL;
    if (stored)
        base::ignoreResult(
            read->transform(base::createScaleOnlyConverter(stored, current)),
            "a shape that cannot be scaled (a circle, an empty collection) keeps the units it was stored in");
    // The call is virtual: for a point object it reaches CPRWPointImplementation::setGeometry,
    // after the scaling, so the copied coordinates are in the current units.
    base::ignoreResult(setGeometry(read.release()), "setGeometry only takes the geometry, and answers S_OK");
    return S_OK;
}

const CPObjectImplementationClass* CPRWPointImplementation::getImplementationClass() {
    return &CPRWPointImplementationClass::instance();
}

// A null or non-point geometry leaves m_x and m_y at their earlier values. The copy does not
// follow a point that is edited in place; calling setGeometry again with the same pointer
// refreshes it.
void CPRWPointImplementation::copyPosition() {
    if (auto* point = dynamic_cast<geometry::CPPointGeometry*>(m_geometry)) {
        m_x = point->x();
        m_y = point->y();
    }
}

HRESULT CPRWPointImplementation::setGeometry(geometry::CPGeometry* geometry) {
    const HRESULT hr = CPRWSpatialImplementation::setGeometry(geometry);
    copyPosition();
    return hr;
}

HRESULT CPRWPointImplementation::getPoint(std::int32_t* x, std::int32_t* y) {
    *x = m_x;
    *y = m_y;
    return S_OK;
}

HRESULT CPRWPointImplementation::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPRWSpatialImplementation::serialize(archive);
    if (base::succeeded(hr) && archive.isLoading()) copyPosition();
    return hr;
}

}  // namespace data
