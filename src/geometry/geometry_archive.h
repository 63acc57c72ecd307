#pragma once

// Typed reading of stored geometries: one object record is read through the
// archive's generic reader and handed over as the requested class. A record of
// another class is deleted and gives null, so a damaged or foreign stream can
// never be taken for the wrong kind of geometry.

#include "base/io/archive.h"

namespace geometry {

class CPPointGeometry;
class CPPolylineGeometry;
class CPGeometryCollection;
class CPCircleGeometry;
class CPPolygonGeometry;
class CPRouteNeighbourhoodGeometry;

class CPGeometry;

namespace detail {
/// One object record as a geometry, or null (a record of another class is
/// deleted; so is anything nested deeper than the loader follows).
CPGeometry* readGeometry(base::CPArchive& archive);
}  // namespace detail

base::CPArchive& operator>>(base::CPArchive& archive, CPPointGeometry*& out);
base::CPArchive& operator>>(base::CPArchive& archive, CPPolylineGeometry*& out);
base::CPArchive& operator>>(base::CPArchive& archive, CPGeometryCollection*& out);
base::CPArchive& operator>>(base::CPArchive& archive, CPCircleGeometry*& out);
base::CPArchive& operator>>(base::CPArchive& archive, CPPolygonGeometry*& out);
base::CPArchive& operator>>(base::CPArchive& archive, CPRouteNeighbourhoodGeometry*& out);

}  // namespace geometry
