#pragma once

// The few pairwise operations of the geometry calculator that the geometry
// classes themselves call: the distance between two geometries, the merging of
// crossing rings, and the joining of lines that meet end to end. The classes
// answer the point-to-shape distances that they need on their own; the
// calculator registers the general forms when it starts.

#include "geometry/geometry.h"

namespace geometry {

class CPGeometryCollection;
class CPPointGeometry;

struct SPGeometryCalculatorHooks {
    HRESULT (*distance)(const CPGeometry* a, const CPGeometry* b, double* out) = nullptr;
    HRESULT (*mergeRings)(CPGeometryCollection* rings) = nullptr;
    HRESULT (*joinConnectedLines)(CPGeometryCollection* lines) = nullptr;
    HRESULT (*chainLines)(CPGeometryCollection* lines) = nullptr;
};

void setGeometryCalculatorHooks(const SPGeometryCalculatorHooks& hooks);
const SPGeometryCalculatorHooks& geometryCalculatorHooks();

/// Euclidean distance from a point to a point, a polyline, a circle's outline,
/// or the nearest member of a collection of those.
HRESULT pointDistance(const CPPointGeometry& p, const CPGeometry& g, double* out);
/// The distance between two geometries: answered here when one is a point and
/// the other a point, polyline, circle or collection of those, else by the
/// registered calculator; kGeomErrNotForPair when none is registered.
HRESULT geometryDistance(const CPGeometry* a, const CPGeometry* b, double* out);
/// Rings that cross are merged by the registered calculator; one ring, or none
/// crossing, needs no calculator.
HRESULT mergeRings(CPGeometryCollection* rings);

}  // namespace geometry
