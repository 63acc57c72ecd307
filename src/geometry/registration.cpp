/*
 * Fills the archive's table of class ids and creator functions, then installs the calculator's
 * hooks.
 */
#include "geometry/registration.h"

#include <new>

#include "base/io/archive.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/circle_geometry.h"
#include "geometry/geometry_collection.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geometry/route_neighbourhood_geometry.h"

namespace geometry {

namespace {

// Gives null instead of throwing when memory runs out; the unused argument is there to match the
// creator signature.
template <class T>
base::CPSerializableObject* create(void*) {
    return new (std::nothrow) T();
}

}  // namespace

// Each id must stay paired with its class, or stored geometries would be read back as something
// else.
void registerGeometryClasses() {
    base::registerClassCreator(kClassCircle, &create<CPCircleGeometry>);
    base::registerClassCreator(kClassCollection, &create<CPGeometryCollection>);
    base::registerClassCreator(kClassPoint, &create<CPPointGeometry>);
    base::registerClassCreator(kClassPolygon, &create<CPPolygonGeometry>);
    base::registerClassCreator(kClassPolyline, &create<CPPolylineGeometry>);
    base::registerClassCreator(kClassRouteNeighbourhood, &create<CPRouteNeighbourhoodGeometry>);
    // The classes reach the calculator's general operations through hooks.
    registerGeometryCalculator();
}

}  // namespace geometry
