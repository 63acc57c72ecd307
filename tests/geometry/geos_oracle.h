/*
 * Holds one GEOS context for the object's lifetime and builds, measures and frees GEOS geometries
 * through it. The builders hand back raw pointers that the caller owns and must pass to destroy
 * while the Geos object still lives, because the destructor finishes the context they were made
 * with.
 */
#pragma once

// A thin wrapper over the GEOS C API, used only as an independent oracle in
// tests and benchmarks.

#include <geos_c.h>

#include <vector>

#include "geometry/primitives/point_types.h"

namespace geometry::oracle {

class Geos {
public:
    Geos() : h_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h_); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
    GEOSContextHandle_t handle() const { return h_; }

    // The points must already end on a repeat of the first, as GEOS accepts closed rings only. The
    // polygon takes over the shell, and the shell the sequence, so freeing the returned pointer
    // frees all three.
    GEOSGeometry* ring(const std::vector<CPPOINT>& pts) const {
        GEOSCoordSequence* seq = sequence(pts);
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h_, seq);
        return GEOSGeom_createPolygon_r(h_, shell, nullptr, 0);
    }
    GEOSGeometry* line(const std::vector<CPPOINT>& pts) const { return GEOSGeom_createLineString_r(h_, sequence(pts)); }
    GEOSGeometry* box(double minX, double minY, double maxX, double maxY) const {
        return GEOSGeom_createRectangle_r(h_, minX, minY, maxX, maxY);
    }
    double area(const GEOSGeometry* g) const {
        double a = 0;
        GEOSArea_r(h_, g, &a);
        return a;
    }
    double length(const GEOSGeometry* g) const {
        double l = 0;
        GEOSLength_r(h_, g, &l);
        return l;
    }
    void destroy(GEOSGeometry* g) const { GEOSGeom_destroy_r(h_, g); }

private:
    GEOSCoordSequence* sequence(const std::vector<CPPOINT>& pts) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(pts.size()), 2);
        for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h_, seq, i, pts[i].x, pts[i].y);
        return seq;
    }

    GEOSContextHandle_t h_;
};

}  // namespace geometry::oracle
