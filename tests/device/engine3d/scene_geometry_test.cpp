// Thinning the rings of an area for the scene: thinned as the map's simplification thins them, except where that
// would fold one ring across another.

#include "device/engine3d/scene_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using base::CPPOINT;

// Rings in the form the geometry code takes: the points of all rings in one run, and a point count
// for each ring.
struct Rings {
    std::vector<CPPOINT> points;
    std::vector<int> counts;
    void add(std::vector<CPPOINT> ring) {
        // The first point is repeated to close the ring and is counted, so a ring given as four
        // points has a count of 5.
        ring.push_back(ring.front());
        counts.push_back(static_cast<int>(ring.size()));
        points.insert(points.end(), ring.begin(), ring.end());
    }
};

// The buffers are larger than the results here need; what lies beyond pointCount and rings is
// filler, which is why holds stops at pointCount.
struct Thinned {
    std::vector<CPPOINT> points = std::vector<CPPOINT>(256);
    std::vector<std::int32_t> counts = std::vector<std::int32_t>(16);
    int pointCount = 0;
    int rings = 0;
};

Thinned thin(const Rings& in, double tolerance) {
    Thinned out;
    out.rings = device::thinRingsWithoutCrossing(in.points.data(), in.counts.data(), static_cast<int>(in.points.size()),
                                                 static_cast<int>(in.counts.size()), out.points.data(),
                                                 out.counts.data(), out.pointCount, tolerance, 1.0);
    return out;
}

bool holds(const Thinned& t, CPPOINT p) {
    for (int i = 0; i < t.pointCount; ++i)
        if (t.points[i].x == p.x && t.points[i].y == p.y) return true;
    return false;
}

TEST(ThinningRings, AWiggleWithinTheToleranceGoesAndTheCornersStay) {
    Rings square;
    // (500, 10) lies 10 units off the edge from (0, 0) to (1000, 0), within the tolerance of 60,
    // while each corner is some 700 units off the line joining its neighbours.
    square.add({{0, 0}, {500, 10}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const Thinned t = thin(square, 60.0);
    ASSERT_EQ(t.rings, 1);
    EXPECT_FALSE(holds(t, {500, 10}));
    for (const CPPOINT corner : {CPPOINT{0, 0}, CPPOINT{1000, 0}, CPPOINT{1000, 1000}, CPPOINT{0, 1000}})
        EXPECT_TRUE(holds(t, corner)) << corner.x << "," << corner.y;
}

TEST(ThinningRings, ABulgeThatAHoleReachesIntoIsKeptSoThatTheRingsDoNotCross) {
    // The outer ring bulges 20 units down; the hole reaches 8 units into the bulge. Thinned with 60 the bulge
    // would go and the outer edge would cut through the hole.
    Rings area;
    // At x = 400 the outer edge runs at y = -16, so the hole's corner at -8 lies inside it; a
    // straight edge at y = 0 would cut both sides of the hole.
    area.add({{0, 1000}, {0, 0}, {500, -20}, {1000, 0}, {1000, 1000}});
    area.add({{400, -8}, {600, -8}, {600, 200}, {400, 200}});
    // The input has to be free of crossings, or the last check would say nothing about the
    // thinning.
    ASSERT_FALSE(device::ringsCross(area.points.data(), area.counts.data(), 2));
    const Thinned t = thin(area, 60.0);
    ASSERT_EQ(t.rings, 2);
    EXPECT_TRUE(holds(t, {500, -20}));
    EXPECT_FALSE(device::ringsCross(t.points.data(), t.counts.data(), t.rings));
}

TEST(ThinningRings, RingsCrossOnlyWhereTwoSegmentsPassThroughEachOther) {
    // Two edges of the bow tie pass through each other at (5, 5). The last ring has (5, 5) as a
    // corner twice, where edges meet without passing through.
    const struct {
        const char* what;
        std::vector<CPPOINT> ring;
        bool crosses;
    } cases[] = {
        {"a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
        {"a bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, true},
        {"a ring touching itself at a point", {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}, {0, 0}}, false},
    };
    for (const auto& c : cases) {
        const int count = static_cast<int>(c.ring.size());
        EXPECT_EQ(device::ringsCross(c.ring.data(), &count, 1), c.crosses) << c.what;
    }
}

}  // namespace
