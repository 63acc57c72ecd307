// Figures of the geometry calculator: the distance between polylines against
// GEOS's on the same pairs.

#include <geos_c.h>

#include <random>
#include <vector>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/registration.h"
#include "support/figures.h"

namespace {

using geometry::CPPOINT;
using geometry::CPPolylineGeometry;

// A random walk of n points starting at (x, y).
std::vector<CPPOINT> walk(std::mt19937& rng, int n, int32_t x, int32_t y) {
    // Each step is added before the point is stored, so the start itself is not part of the line.
    // With 100 points of at most 60 per axis and a start within 3000 of zero, coordinates stay
    // within 9000, far from the int32_t limits.
    std::uniform_int_distribution<int> step(-60, 60);
    std::vector<CPPOINT> pts;
    for (int i = 0; i < n; ++i) {
        x += step(rng);
        y += step(rng);
        pts.push_back({x, y});
    }
    return pts;
}

// 10,000 pairs of 100-point lines; most pairs lie apart, some cross.
WENDAR_FIGURE(geometry_distance) {
    constexpr int kPairs = 10000, kPoints = 100;
    geometry::registerGeometryClasses();
    // The fixed seed gives the same sequence of random numbers on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> offset(-3000, 3000);
    std::vector<CPPolylineGeometry> lines;
    lines.reserve(2 * kPairs);
    for (int i = 0; i < 2 * kPairs; ++i) {
        const auto pts = walk(rng, kPoints, offset(rng), offset(rng));
        CPPolylineGeometry line;
        for (const CPPOINT& p : pts)
            base::ignoreResult(line.addPoint(&p), "setup: the checks that follow see what it did");
        lines.push_back(line);
    }
    const double ours = bench::seconds([&] {
        double total = 0;
        for (int i = 0; i < kPairs; ++i) {
            double d = 0;
            base::ignoreResult(geometry::CPGeomCalculator::distance(&lines[2 * i], &lines[2 * i + 1], &d),
                               "setup: the checks that follow see what it did");
            total += d;
        }
        bench::keep(total);
    });

    // The GEOS geometries are built before the clock starts, so converting the points is not
    // charged to GEOS.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> theirs;
    for (const auto& line : lines) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, line.getPointCount(), 2);
        for (unsigned i = 0; i < line.getPointCount(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, line.at(i).x, line.at(i).y);
        // The line string takes ownership of the sequence, so only the geometries are destroyed
        // later, and before their context is finished.
        theirs.push_back(GEOSGeom_createLineString_r(h, seq));
    }
    const double geos = bench::seconds([&] {
        double total = 0;
        for (int i = 0; i < kPairs; ++i) {
            double d = 0;
            GEOSDistance_r(h, theirs[2 * i], theirs[2 * i + 1], &d);
            total += d;
        }
        bench::keep(total);
    });
    for (GEOSGeometry* g : theirs) GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    // Below 1 the calculator is the faster of the two.
    bench::report("geometry.distance_vs_geos", ours / geos);
}

}  // namespace
