/*
 * Measures distances from a point to simple shapes directly and passes other work to functions
 * registered in one shared hook table. geometryDistance first tries pointDistance with whichever
 * operand is a point, and turns to the registered function when that gives kGeomErrNotForPair or
 * neither operand is a point. An operation whose hook is still null returns that same code, so
 * registration has to come before such calls.
 */
#include "geometry/calculator_hooks.h"

#include <cmath>

#include "geometry/circle_geometry.h"
#include "geometry/geometry_collection.h"
#include "geometry/numeric.h"
#include "geometry/polyline_geometry.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/point_arrays.h"

namespace geometry {

namespace {
SPGeometryCalculatorHooks g_hooks;
}

// Replaces the whole set, so a hook left null in the new one is no longer available even if it was
// registered before.
void setGeometryCalculatorHooks(const SPGeometryCalculatorHooks& hooks) { g_hooks = hooks; }
const SPGeometryCalculatorHooks& geometryCalculatorHooks() { return g_hooks; }

HRESULT pointDistance(const CPPointGeometry& p, const CPGeometry& g, double* out) {
    if (!out) return kGeomErrNullOutput;
    switch (g.getGeometryType()) {
    case kClassPoint:
        *out = distanceD(*p.getPoint(), *static_cast<const CPPointGeometry&>(g).getPoint());
        return base::S_OK;
    case kClassPolyline: {
        const auto& line = static_cast<const CPPolylineGeometry&>(g);
        if (line.getPointCount() == 0) return kGeomErrInvalidArg;
        // A single point forms no segment, so the distance is taken to the point itself.
        if (line.getPointCount() == 1) {
            *out = distanceD(*p.getPoint(), line.at(0));
            return base::S_OK;
        }
        *out = std::sqrt(squaredDistanceToPolyline(*p.getPoint(), line.getPoints(), line.getPointCount()));
        return base::S_OK;
    }
    // Measures to the outline from either side: with radius 5, a point 3 from the centre and one 7
    // from it are both at distance 2.
    case kClassCircle: {
        const auto& circle = static_cast<const CPCircleGeometry&>(g);
        int cx = 0, cy = 0, r = 0;
        base::ignoreResult(
            circle.getCentre(&cx, &cy),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            circle.getRadius(&r),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        *out = std::fabs(distanceD(*p.getPoint(), CPPOINT{cx, cy}) - r);
        return base::S_OK;
    }
    case kClassCollection: {
        const auto& coll = static_cast<const CPGeometryCollection&>(g);
        if (coll.empty()) return kGeomErrInvalidArg;
        double best = 0;
        // Needed because best starts at 0, which no real distance could undercut. Distances 7, 4,
        // 9 give 7, 4, 4.
        bool first = true;
        // The recursion handles nested collections, and members of other kinds reach the hook
        // through the default case.
        const HRESULT hr = coll.forEach([&](CPGeometry* member) {
            double d = 0;
            const HRESULT r = pointDistance(p, *member, &d);
            if (base::failed(r)) return r;
            if (first || d < best) best = d;
            first = false;
            return base::S_OK;
        });
        if (base::failed(hr)) return hr;
        *out = best;
        return base::S_OK;
    }
    default:
        return g_hooks.distance ? g_hooks.distance(&p, &g, out) : kGeomErrNotForPair;
    }
}

HRESULT geometryDistance(const CPGeometry* a, const CPGeometry* b, double* out) {
    if (!out) return kGeomErrNullOutput;
    if (!a || !b) return kGeomErrInvalidArg;
    if (a->getGeometryType() == kClassPoint) {
        const HRESULT hr = pointDistance(*static_cast<const CPPointGeometry*>(a), *b, out);
        if (hr != kGeomErrNotForPair) return hr;
    } else if (b->getGeometryType() == kClassPoint) {
        // The operands change places here, so a hook reached through pointDistance sees the point
        // first.
        const HRESULT hr = pointDistance(*static_cast<const CPPointGeometry*>(b), *a, out);
        if (hr != kGeomErrNotForPair) return hr;
    }
    return g_hooks.distance ? g_hooks.distance(a, b, out) : kGeomErrNotForPair;
}

HRESULT mergeRings(CPGeometryCollection* rings) {
    if (!rings || rings->empty()) return kGeomErrInvalidArg;
    // A lone ring has no other to cross and is left as it is.
    if (rings->count() == 1) return base::S_OK;
    return g_hooks.mergeRings ? g_hooks.mergeRings(rings) : kGeomErrNotForPair;
}

}  // namespace geometry
