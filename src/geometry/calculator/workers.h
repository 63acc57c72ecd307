#pragma once

// The workers behind the calculator's dispatch tables, and the small helpers
// they share. Each worker assumes operands of the kinds its table entry names.

#include <vector>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/route_neighbourhood_geometry.h"

namespace geometry::calc {

using G = CPGeometry;
using P = CPPointGeometry;

inline constexpr double kNoMinimum = 1.7976931348623157e308;

using TouchFn = HRESULT (*)(const G*, const G*, int*);
using IntersectionFn = HRESULT (*)(const G*, const G*, CPGeometryCollection*);
using DistanceFn = HRESULT (*)(const G*, const G*, double*);
using WithinFn = HRESULT (*)(const G*, const G*, const double*, double*);
using NearestFn = HRESULT (*)(const G*, const G*, double*, P*, P*);
using NearestWithinFn = HRESULT (*)(const G*, const G*, const double*, double*, P*, P*);

// Casts by kind; the tables guarantee the kinds.
inline const P& pt(const G* g) { return *static_cast<const P*>(g); }
inline const CPPolylineGeometry& line(const G* g) { return *static_cast<const CPPolylineGeometry*>(g); }
inline const CPGeometryCollection& coll(const G* g) { return *static_cast<const CPGeometryCollection*>(g); }
inline const CPCircleGeometry& circ(const G* g) { return *static_cast<const CPCircleGeometry*>(g); }
inline const CPPolygonGeometry& poly(const G* g) { return *static_cast<const CPPolygonGeometry*>(g); }
inline const CPRouteNeighbourhoodGeometry& hood(const G* g) {
    return *static_cast<const CPRouteNeighbourhoodGeometry*>(g);
}

/// The members of a collection in order, without moving its cursor.
std::vector<G*> membersOf(const CPGeometryCollection& c);
/// A new two-point polyline.
CPPolylineGeometry* newSegment(const CPPOINT& a, const CPPOINT& b);
/// Turns a point about a centre clockwise by an angle in radians, measuring
/// from the centre so that a quarter turn of whole coordinates stays whole;
/// the coordinates are truncated.
void turnAbout(const P& centre, double angle, P* point);

// Touch test workers. Both kinds must be known ones (`CPGeomCalculator::isKnownKind`): every pair of them has a
// worker, `none` for the kind that touches nothing.
TouchFn touchEntry(int firstKind, int secondKind);
/// Whether a geometry touches any member of a collection.
HRESULT touchGeometryCollection(const G* x, const G* c, int* result);

// Nearest points within a limit: the table entry for two kinds.
NearestWithinFn nearestWithinEntry(int firstKind, int secondKind);
NearestFn nearestEntry(int firstKind, int secondKind);
DistanceFn distanceEntry(int firstKind, int secondKind);
WithinFn withinEntry(int firstKind, int secondKind);
IntersectionFn intersectionEntry(int firstKind, int secondKind);

// Workers called across files.
HRESULT nwPointCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT nwPolylineCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT nwCollectionCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT nwCircleCollection(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT nwPolylinePolyline(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT nwPolylineCircle(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT nwCircleCircle(const G* a, const G* b, const double* limit, double* d, P* onA, P* onB);
HRESULT isCircleCircle(const G* a, const G* b, CPGeometryCollection* result);
HRESULT isPolylinePolyline(const G* a, const G* b, CPGeometryCollection* result);
HRESULT isPolylinePolygon(const G* a, const G* b, CPGeometryCollection* result);

}  // namespace geometry::calc
