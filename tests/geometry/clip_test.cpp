// Clipping and rectangle filters: the small cases that fix the rules, and
// random rings and lines checked against GEOS.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "geometry/primitives/clip.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/point_arrays.h"
#include "geos_oracle.h"
#include "random_shapes.h"

namespace geometry {
namespace {

using Points = std::vector<CPPOINT>;

base::SPDRect rectOf(double left, double bottom, double right, double top) {
    base::SPDRect r;
    r.set(left, top, right, bottom);
    return r;
}

const base::SPDRect kView = rectOf(0, 0, 10, 10);
const SPMinMaxRect kBox{0, 0, 10, 10};

std::vector<Points> clipLine(const Points& src, const base::SPDRect& rect) {
    Points dst(src.size() * 3 + 4);
    std::vector<int> counts(src.size() + 2);
    int total = 0, parts = 0;
    base::ignoreResult(
        clipPolylineToRect(src.data(), static_cast<int>(src.size()), dst.data(), counts.data(), &total, &parts, rect),
        "setup: the checks that follow see what it did");
    std::vector<Points> pieces;
    int at = 0;
    for (int i = 0; i < parts; ++i) {
        pieces.emplace_back(dst.begin() + at, dst.begin() + at + counts[i]);
        at += counts[i];
    }
    return pieces;
}

Points clipRing(const Points& src, const base::SPDRect& rect) {
    Points scratch(src.size() * 4 + 8), dst(src.size() * 4 + 8);
    int n = 0;
    base::ignoreResult(clipRingToRect(src.data(), static_cast<int>(src.size()), scratch.data(), dst.data(), &n, rect),
                       "setup: the checks that follow see what it did");
    return Points(dst.begin(), dst.begin() + n);
}

TEST(Clip, LinesBecomeMaximalVisiblePieces) {
    EXPECT_EQ(clipLine({{-10, 5}, {20, 5}}, kView), (std::vector<Points>{{{0, 5}, {10, 5}}}));
    EXPECT_EQ(clipLine({{5, 5}, {5, 20}, {8, 20}, {8, 5}}, kView),
              (std::vector<Points>{{{5, 5}, {5, 10}}, {{8, 10}, {8, 5}}}));
    EXPECT_TRUE(clipLine({{20, 20}, {30, 30}}, kView).empty());
    const Points inside{{1, 1}, {2, 5}, {9, 9}};
    EXPECT_EQ(clipLine(inside, kView), (std::vector<Points>{inside}));
}

TEST(Clip, CrossingsRoundAsTheDrawingExpects) {
    // Crossing at y = -2.5 on the left edge, and at x = -2.5 on the top edge.
    const SPEdgeRect big{-100, 100, 100, -100};
    CPPOINT a{-101, -2}, b{-99, -3};
    clipSegmentToRect(&a, outcode(a, big), &b, outcode(b, big), big);
    EXPECT_EQ(a.y, -3);
    CPPOINT c{-2, 101}, d{-3, 99};
    clipSegmentToRect(&c, outcode(c, big), &d, outcode(d, big), big);
    EXPECT_EQ(c.x, -3);
}

TEST(Clip, EveryCrossingLiesWithinHalfAUnitOfTheTrueOne) {
    // Segments from outside one edge to inside, crossing the border near zero and at negative and positive
    // coordinates, some through a corner's region. The moved end lies on an edge, within half a unit of where
    // the segment meets that edge's line, which is worked out exactly here.
    const SPEdgeRect r{-50, 50, 50, -50};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> across(-300, 300), inside(-40, 40), beyond(51, 400);
    int checked = 0;
    for (int i = 0; i < 4000; ++i) {
        const int edge = i % 4;
        const CPPOINT in{inside(random), inside(random)};
        const int along = across(random), past = beyond(random);
        const CPPOINT out = edge == 0   ? CPPOINT{along, past}
                            : edge == 1 ? CPPOINT{along, -past}
                            : edge == 2 ? CPPOINT{past, along}
                                        : CPPOINT{-past, along};
        CPPOINT a = out, b = in;
        ASSERT_EQ(clipSegmentToRect(&a, outcode(a, r), &b, outcode(b, r), r), 1);
        EXPECT_EQ(b, in);
        const bool onHorizontal = a.y == r.top || a.y == r.bottom, onVertical = a.x == r.left || a.x == r.right;
        ASSERT_TRUE(onHorizontal || onVertical) << a.x << "," << a.y;
        // A corner is on two edges; the segment passes within half a unit of it along one of them.
        double off = 1e9;
        if (onHorizontal) off = std::fabs(a.x - (in.x + double(a.y - in.y) * (out.x - in.x) / double(out.y - in.y)));
        if (onVertical)
            off = std::min(off, std::fabs(a.y - (in.y + double(a.x - in.x) * (out.y - in.y) / double(out.x - in.x))));
        EXPECT_LE(off, 0.5) << out.x << "," << out.y << " to " << in.x << "," << in.y << " at " << a.x << "," << a.y;
        ++checked;
    }
    EXPECT_EQ(checked, 4000);
    // A crossing at -1 stays at -1 on every edge.
    for (const auto& [from, to, crossing] : {std::tuple{CPPOINT{-2, 60}, CPPOINT{0, 40}, CPPOINT{-1, 50}},
                                             std::tuple{CPPOINT{-2, -60}, CPPOINT{0, -40}, CPPOINT{-1, -50}},
                                             std::tuple{CPPOINT{60, -2}, CPPOINT{40, 0}, CPPOINT{50, -1}},
                                             std::tuple{CPPOINT{-60, -2}, CPPOINT{-40, 0}, CPPOINT{-50, -1}}}) {
        CPPOINT a = from, b = to;
        clipSegmentToRect(&a, outcode(a, r), &b, outcode(b, r), r);
        EXPECT_EQ(a, crossing) << from.x << "," << from.y;
    }
}

TEST(Clip, RingsArePassedEdgeByEdge) {
    EXPECT_EQ(clipRing({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}, {-5, -5}}, kView),
              (Points{{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}));
    const Points inside{{1, 1}, {9, 1}, {9, 9}, {1, 1}};
    EXPECT_EQ(clipRing(inside, kView), inside);
    EXPECT_TRUE(clipRing({{20, 20}, {30, 20}, {30, 30}, {20, 20}}, kView).empty());

    const Points rings{{20, 20}, {30, 20}, {30, 30}, {20, 20}, {1, 1}, {9, 1}, {9, 9}, {1, 1}};
    const int counts[] = {4, 4};
    Points scratch(64), dst(64);
    int dstCounts[2], total = 0, parts = 0;
    base::ignoreResult(clipMultiPolygonToRect(rings.data(), counts, 8, 2, scratch.data(), dst.data(), dstCounts, &total,
                                              &parts, kView),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(total, 4);
}

TEST(Clip, AViewOfWholeUnitsAroundTheRectangleKeepsTheStripsAtItsNegativeEdges) {
    // A square that covers the view: truncated toward zero, the view loses its strips on the negative side.
    const Points cover{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}};
    const base::SPDRect view = rectOf(-2.6, -3.4, 1.6, 2.2);
    EXPECT_EQ(clipRing(cover, view), (Points{{1, -3}, {1, 2}, {-2, 2}, {-2, -3}, {1, -3}}));
    const base::SPDRect whole = wholeUnitsAround(view);
    EXPECT_EQ(whole, rectOf(-3, -4, 2, 3));
    EXPECT_EQ(clipRing(cover, whole), (Points{{2, -4}, {2, 3}, {-3, 3}, {-3, -4}, {2, -4}}));
    // Whole units stay as they are.
    EXPECT_EQ(wholeUnitsAround(kView), kView);
}

TEST(Clip, FiltersKeepRunsThatMeetTheRectangle) {
    const Points src{{-5, 5}, {5, 5}, {5, 20}, {20, 20}, {20, 5}};
    Points dst(16);
    int counts[8], total = 0, parts = 0;
    filterPolylineByRectF(src.data(), 5, dst.data(), &total, counts, &parts, kBox);
    ASSERT_EQ(parts, 1);
    EXPECT_EQ(Points(dst.begin(), dst.begin() + total), (Points{{-5, 5}, {5, 5}, {5, 20}}));

    const Points loop{{-5, 5}, {5, 5}, {5, 20}, {20, 20}, {20, 5}, {5, 5}};
    int n = 0;
    filterPolylineByRectJoinedF(loop.data(), 6, dst.data(), &n, kBox);
    EXPECT_EQ(Points(dst.begin(), dst.begin() + n), (Points{{-5, 5}, {5, 5}, {5, 20}, {20, 5}, {5, 5}}));
    filterPolylineByRectJoinedI(loop.data(), 6, dst.data(), &n, kBox);
    EXPECT_EQ(n, 5);

    // A ring that starts far outside: the result is closed and starts where it ends.
    const Points ring{{30, 30}, {30, 5}, {5, 5}, {5, 8}, {30, 8}, {40, 40}, {30, 30}};
    filterRingByRectJoinedF(ring.data(), 7, dst.data(), &n, kBox);
    ASSERT_GE(n, 3);
    EXPECT_EQ(dst[0], dst[n - 1]);
}

using testing::randomStar;

TEST(Clip, RingAreasAgreeWithGeos) {
    oracle::Geos geos;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> centre(-20000, 20000);
    const base::SPDRect view = rectOf(-8000, -6000, 9000, 7000);
    GEOSGeometry* box = geos.box(-8000, -6000, 9000, 7000);
    for (int round = 0; round < 300; ++round) {
        const Points ring = randomStar(rng, 40, centre(rng), centre(rng), 15000);
        const Points ours = clipRing(ring, view);
        double area = 0;
        if (ours.size() >= 3) area = ringSignedArea(ours.data(), static_cast<int>(ours.size()));
        GEOSGeometry* g = geos.ring(ring);
        GEOSGeometry* cut = GEOSIntersection_r(geos.handle(), g, box);
        const double expected = geos.area(cut);
        // Crossing points are truncated to whole units: each edge crossing can
        // move the outline by a unit along an edge of the view.
        EXPECT_NEAR(area, expected, 4 * 30000.0 + 1) << "round " << round;
        geos.destroy(cut);
        geos.destroy(g);
    }
    geos.destroy(box);
}

TEST(Clip, LineLengthsAgreeWithGeos) {
    oracle::Geos geos;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-3000, 3000);
    const base::SPDRect view = rectOf(-1000, -1000, 1500, 1200);
    GEOSGeometry* box = geos.box(-1000, -1000, 1500, 1200);
    for (int round = 0; round < 300; ++round) {
        Points line;
        for (int i = 0; i < 12; ++i) line.push_back({coord(rng), coord(rng)});
        double ours = 0;
        int pieces = 0;
        for (const auto& piece : clipLine(line, view)) {
            ours += polylineLength(piece.data(), static_cast<int>(piece.size()));
            ++pieces;
        }
        GEOSGeometry* g = geos.line(line);
        GEOSGeometry* cut = GEOSIntersection_r(geos.handle(), g, box);
        EXPECT_NEAR(ours, geos.length(cut), 3.0 * (pieces + 1)) << "round " << round;
        geos.destroy(cut);
        geos.destroy(g);
    }
    geos.destroy(box);
}

}  // namespace
}  // namespace geometry
