// Figures of the point-array algorithms: clipping against GEOS's rectangle clip
// and how simplification scales with the length of the line.

#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/primitives/clip.h"
#include "geometry/primitives/simplify.h"
#include "support/figures.h"

namespace {

using geometry::CPPOINT;

std::vector<CPPOINT> star(std::mt19937& rng, int n, double cx, double cy, double r) {
    std::uniform_real_distribution<double> radius(0.4 * r, r);
    std::vector<CPPOINT> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double q = radius(rng);
        pts.push_back({static_cast<int32_t>(cx + q * std::cos(a)), static_cast<int32_t>(cy + q * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

// 10,000 clips of 1,000-point rings: 100 distinct rings, each clipped 100 times.
WENDAR_FIGURE(geometry_clip) {
    constexpr int kRings = 100, kRepeats = 100, kPoints = 1000;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> centre(-5000, 5000);
    std::vector<std::vector<CPPOINT>> rings;
    for (int i = 0; i < kRings; ++i) rings.push_back(star(rng, kPoints - 1, centre(rng), centre(rng), 20000));
    base::SPDRect view;
    view.set(-9000, 8000, 10000, -7000);

    std::vector<CPPOINT> scratch(kPoints * 4), dst(kPoints * 4);
    const double ours = bench::seconds([&] {
        long total = 0;
        for (int r = 0; r < kRepeats; ++r)
            for (const auto& ring : rings) {
                int n = 0;
                base::ignoreResult(geometry::clipRingToRect(ring.data(), static_cast<int>(ring.size()), scratch.data(),
                                                            dst.data(), &n, view),
                                   "setup: the checks that follow see what it did");
                total += n;
            }
        bench::keep(total);
    });

    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> polygons;
    for (const auto& ring : rings) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
        for (unsigned i = 0; i < ring.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, ring[i].x, ring[i].y);
        polygons.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
    }
    const double theirs = bench::seconds([&] {
        long total = 0;
        for (int r = 0; r < kRepeats; ++r)
            for (GEOSGeometry* g : polygons) {
                GEOSGeometry* cut = GEOSClipByRect_r(h, g, -9000, -7000, 10000, 8000);
                total += GEOSGetNumCoordinates_r(h, cut);
                GEOSGeom_destroy_r(h, cut);
            }
        bench::keep(total);
    });
    for (GEOSGeometry* g : polygons) GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    bench::report("geometry.clip_vs_geos", ours / theirs);
}

std::vector<CPPOINT> wiggle(int n) {
    std::mt19937 rng(5);
    // A random walk without drift: a long line keeps the same statistics as a
    // short one, so only its length differs between the two runs.
    std::uniform_int_distribution<int> step(-20, 20);
    std::vector<CPPOINT> pts(static_cast<size_t>(n));
    int32_t x = 0, y = 0;
    for (auto& p : pts) {
        x += step(rng);
        y += step(rng);
        p = {x, y};
    }
    return pts;
}

// Time per point simplifying lines of n points. The lines are consecutive
// stretches of one long walk, so that every run sees fresh points: simplifying
// the same short line again and again lets the branch predictor learn it.
double secondsPerPoint(const std::vector<CPPOINT>& walk, int n) {
    std::vector<CPPOINT> out(static_cast<size_t>(n));
    const int lines = static_cast<int>(walk.size()) / n;
    const double t = bench::seconds([&] {
        long total = 0;
        for (int i = 0; i < lines; ++i) {
            int count = 0;
            base::ignoreResult(
                geometry::simplifyPolyline(walk.data() + static_cast<size_t>(i) * n, n, out.data(), &count, 8.0),
                "setup: the checks that follow see what it did");
            total += count;
        }
        bench::keep(total);
    });
    return t / (static_cast<double>(n) * lines);
}

WENDAR_FIGURE(geometry_simplify) {
    const auto walk = wiggle(1000000);
    const double small = secondsPerPoint(walk, 10000);
    const double large = secondsPerPoint(walk, 1000000);
    bench::report("geometry.simplify_growth", large / small);
}

}  // namespace
