// The classes' containment, area and self-crossing answers against GEOS on random shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/calculator_hooks.h"
#include "geometry/circle_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"
#include "geos_oracle.h"
#include "random_shapes.h"

namespace geometry {
namespace {

using Points = std::vector<CPPOINT>;

using testing::randomStar;

CPPolylineGeometry lineOf(const Points& pts) {
    CPPolylineGeometry l;
    for (const auto& p : pts) base::ignoreResult(l.addPoint(&p), "setup: the checks that follow see what it did");
    return l;
}

TEST(GeometryOracle, PolygonWithHoleContainsWhatGeosContains) {
    oracle::Geos geos;
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> coord(-1200, 1200);
    for (int round = 0; round < 40; ++round) {
        const Points outer = randomStar(rng, 30, 0, 0, 1000);
        const Points hole = randomStar(rng, 12, 0, 0, 250);
        CPPolygonGeometry poly;
        const auto o = lineOf(outer), h = lineOf(hole);
        base::ignoreResult(poly.appendRings(&o), "setup: the checks that follow see what it did");
        base::ignoreResult(poly.appendRings(&h), "setup: the checks that follow see what it did");
        GEOSGeometry* shell = geos.ring(outer);
        GEOSGeometry* inner = geos.ring(hole);
        GEOSGeometry* oracle = GEOSDifference_r(geos.handle(), shell, inner);
        double area = 0;
        ASSERT_EQ(poly.getArea(&area), base::S_OK);
        EXPECT_NEAR(area, geos.area(oracle), 1e-6 * area);
        for (int k = 0; k < 50; ++k) {
            const CPPointGeometry p(coord(rng), coord(rng));
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.handle(), 1, 2);
            GEOSCoordSeq_setXY_r(geos.handle(), seq, 0, p.x(), p.y());
            GEOSGeometry* gp = GEOSGeom_createPoint_r(geos.handle(), seq);
            // Points on or within a unit of an outline count as inside both
            // rings that meet there; judge only points clearly off every outline.
            double toOutline = 0;
            GEOSGeometry* boundary = GEOSBoundary_r(geos.handle(), oracle);
            GEOSDistance_r(geos.handle(), gp, boundary, &toOutline);
            if (toOutline > 2) {
                int in = -1;
                ASSERT_EQ(poly.contains(&p, &in), base::S_OK);
                EXPECT_EQ(in == 1, GEOSContains_r(geos.handle(), oracle, gp) == 1) << p.x() << "," << p.y();
            }
            geos.destroy(boundary);
            geos.destroy(gp);
        }
        geos.destroy(oracle);
        geos.destroy(inner);
        geos.destroy(shell);
    }
}

// The smallest distance between two non-adjacent segments of the line, from GEOS.
double closestApproach(const oracle::Geos& geos, const Points& pts) {
    double best = 1e300;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        for (size_t j = i + 2; j + 1 < pts.size(); ++j) {
            GEOSGeometry* a = geos.line({pts[i], pts[i + 1]});
            GEOSGeometry* b = geos.line({pts[j], pts[j + 1]});
            double d = 0;
            GEOSDistance_r(geos.handle(), a, b, &d);
            best = std::min(best, d);
            geos.destroy(a);
            geos.destroy(b);
        }
    return best;
}

TEST(GeometryOracle, SelfCrossingAgreesWithGeosSimplicity) {
    oracle::Geos geos;
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> coord(-1000, 1000);
    int crossing = 0;
    for (int round = 0; round < 300; ++round) {
        Points pts;
        const int n = 4 + round % 5;
        for (int i = 0; i < n; ++i) pts.push_back({coord(rng), coord(rng)});
        const auto l = lineOf(pts);
        int ours = 0;
        ASSERT_EQ(l.isSelfIntersecting(&ours), base::S_OK);
        // Segments that pass within the kernel's unit tolerance count as meeting
        // here and not in GEOS's exact test; such near misses are not judged.
        const double approach = closestApproach(geos, pts);
        if (approach > 0 && approach < 2.5) continue;
        GEOSGeometry* g = geos.line(pts);
        const bool simple = GEOSisSimple_r(geos.handle(), g) == 1;
        std::string text;
        for (const auto& p : pts) text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        EXPECT_EQ(ours == 1, !simple) << "round " << round << ": " << text;
        crossing += ours;
        geos.destroy(g);
    }
    EXPECT_GT(crossing, 50);  // the sample holds both kinds
}

TEST(GeometryOracle, PointDistancesAndNearestPointsAgreeWithGeos) {
    oracle::Geos geos;
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> coord(-5000, 5000);
    for (int round = 0; round < 300; ++round) {
        Points pts;
        for (int i = 0; i < 8; ++i) pts.push_back({coord(rng), coord(rng)});
        const auto l = lineOf(pts);
        const CPPointGeometry p(coord(rng), coord(rng));
        double ours = 0;
        ASSERT_EQ(pointDistance(p, l, &ours), base::S_OK);
        GEOSGeometry* g = geos.line(pts);
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.handle(), 1, 2);
        GEOSCoordSeq_setXY_r(geos.handle(), seq, 0, p.x(), p.y());
        GEOSGeometry* gp = GEOSGeom_createPoint_r(geos.handle(), seq);
        double expected = 0;
        GEOSDistance_r(geos.handle(), gp, g, &expected);
        EXPECT_NEAR(ours, expected, 1e-6 * (1 + expected));
        // The nearest point is an integer point within a unit or so of the true one.
        CPPointGeometry near;
        ASSERT_EQ(l.getNearestPoint(&p, &near), base::S_OK);
        double d = 0;
        base::ignoreResult(p.getDistance(&near, &d), "setup: the checks that follow see what it did");
        EXPECT_LE(d, expected + 1.5);
        EXPECT_GE(d, expected - 1.0);  // a rounded foot may lie just off the line, toward p
        geos.destroy(gp);
        geos.destroy(g);
    }
}

}  // namespace
}  // namespace geometry
