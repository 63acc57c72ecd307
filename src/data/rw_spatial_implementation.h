#pragma once

// The storage bases of the user's own objects with a shape. The geometry is
// the object's own; its archive form is the user-data object's, then the
// reference system of the map data in use, then the geometry (class id and
// body). Read back under other map units, the points are scaled to the
// units of the data now attached, so the user's objects follow the map.

#include "data/rw_cache.h"
#include "geometry/geometry.h"
#include "geometry/point_geometry.h"

namespace data {

inline constexpr std::uint16_t kClassRWSpatialImplementation = 296;
inline constexpr std::uint16_t kClassRWPointImplementation = 297;

class CPRWSpatialImplementation : public CPRWObjectImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPRWSpatialImplementationClass, kClassRWSpatialImplementation);
    ~CPRWSpatialImplementation() override;
    const CPObjectImplementationClass* getImplementationClass() override;

    virtual geometry::CPGeometry* getGeometry() { return m_geometry; }
    /// Takes the geometry over, deleting the one held before unless it is the same.
    virtual HRESULT setGeometry(geometry::CPGeometry* geometry);
    virtual HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max);

    /// An object without geometry is not stored: its reader would take the
    /// next object's bytes for the missing shape.
    HRESULT serialize(base::CPArchive& archive) override;

protected:
    geometry::CPGeometry* m_geometry = nullptr;
};

class CPRWPointImplementation : public CPRWSpatialImplementation {
public:
    DATA_IMPLEMENTATION_CLASS(CPRWPointImplementationClass, kClassRWPointImplementation);
    const CPObjectImplementationClass* getImplementationClass() override;

    HRESULT setGeometry(geometry::CPGeometry* geometry) override;
    HRESULT getPoint(std::int32_t* x, std::int32_t* y);
    HRESULT serialize(base::CPArchive& archive) override;

private:
    void copyPosition();

    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
};

}  // namespace data
