// Conversion of geometries between spatial reference systems.

#include <type_traits>

#include "geometry/circle_geometry.h"
#include "geometry/geometry_collection.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/route_neighbourhood_geometry.h"

namespace geometry {

using base::CPSmartPtr;
using base::CPSpatialConverter;
using base::SPIntPoint;

// The converter works on the base library's integer point, which has the same
// two 32-bit fields in the same order as a map point.
static_assert(sizeof(SPIntPoint) == sizeof(CPPOINT) && std::is_standard_layout_v<SPIntPoint>);

namespace {
SPIntPoint* asIntPoints(CPPOINT* p) { return reinterpret_cast<SPIntPoint*>(p); }
}  // namespace

HRESULT CPPointGeometry::transform(CPSmartPtr<CPSpatialConverter> converter) {
    if (!converter) return kGeomErrInvalidArg;
    return converter->convertPoints(asIntPoints(&m_pt), asIntPoints(&m_pt), 1);
}

HRESULT CPPolylineGeometry::transform(CPSmartPtr<CPSpatialConverter> converter) {
    if (!converter) return kGeomErrInvalidArg;
    const HRESULT hr =
        m_nPoints ? converter->convertPoints(asIntPoints(m_pPoints), asIntPoints(m_pPoints), m_nPoints) : base::S_OK;
    dropBounds();
    return hr;
}

HRESULT CPGeometryCollection::transform(CPSmartPtr<CPSpatialConverter> converter) {
    if (!m_pHead) return kGeomErrFailed;
    const HRESULT hr = forEach([&](CPGeometry* g) { return g->transform(converter); });
    if (base::failed(hr)) return hr;
    boundsChanged();
    return base::S_OK;
}

HRESULT CPPolygonGeometry::transform(CPSmartPtr<CPSpatialConverter> converter) { return m_rings.transform(converter); }

// Circles and route neighbourhoods hold radii that a change of system would have
// to scale too; they are not converted.
HRESULT CPCircleGeometry::transform(CPSmartPtr<CPSpatialConverter> converter) {
    converter = nullptr;
    return base::E_FAIL;
}

HRESULT CPRouteNeighbourhoodGeometry::transform(CPSmartPtr<CPSpatialConverter> converter) {
    converter = nullptr;
    return base::E_FAIL;
}

}  // namespace geometry
