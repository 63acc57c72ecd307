// The corridor's projection against the line's own walk over every segment: the same answer for every point
// within the distance, and never a point within it turned away, on lines that double back on themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "geometry/polyline_corridor.h"
#include "geometry/polyline_geometry.h"

namespace {

using geometry::CPPOINT;

/// A random walk of `count` points with steps up to `step` units, turning sharply now and then.
std::vector<CPPOINT> walk(std::mt19937& random, int count, int step) {
    std::uniform_int_distribution<int> move(-step, step);
    std::vector<CPPOINT> points{{0, 0}};
    // The bound applies to each axis separately, so a diagonal move can be about 1.4 times `step`
    // long.
    for (int i = 1; i < count; ++i) points.push_back({points.back().x + move(random), points.back().y + move(random)});
    return points;
}

TEST(PolylineCorridor, ProjectsEveryPointWithinTheDistanceAsTheWholeLineDoes) {
    std::mt19937 random(7);
    // The cases run from long segments with a narrow corridor (5000 and 40) to steps of 30 under a
    // distance of 500, where many segments lie within reach of one point. The two-point line has a
    // single segment.
    for (const auto& [count, step, distance] :
         {std::tuple{200, 400, 150.0}, {50, 5000, 40.0}, {2, 100, 3.0}, {300, 30, 500.0}}) {
        std::vector<CPPOINT> points = walk(random, count, step);
        const geometry::CPPolylineGeometry line(static_cast<std::uint32_t>(points.size()), points.data(), 1);
        const geometry::CPPolylineCorridor corridor(line, distance);
        CPPOINT low{}, high{};
        base::ignoreResult(line.getBoundingBox(&low, &high), "setup: the checks that follow see what it did");
        // The sampled area reaches more than twice the distance beyond the line's box, so points
        // on both sides of the limit come up.
        std::uniform_real_distribution<double> x(low.x - 2 * distance - 10, high.x + 2 * distance + 10);
        std::uniform_real_distribution<double> y(low.y - 2 * distance - 10, high.y + 2 * distance + 10);
        int near = 0;
        for (int i = 0; i < 20000; ++i) {
            const base::SPDPoint p(x(random), y(random));
            base::SPDPoint foot;
            float along = 0.0f;
            int side = 0;
            const float squared = line.projectPoint(&p, &foot, &along, nullptr, nullptr, &side);
            float cSquared = 0.0f, cAlong = 0.0f;
            int cSide = 0;
            const bool projected = corridor.projectPoint(p, &cSquared, &cAlong, &cSide);
            // Beyond the distance the corridor may refuse the point or still answer, but an answer
            // must then also report a distance over the limit.
            if (std::sqrt(squared) > distance) {
                if (projected) {
                    EXPECT_GT(std::sqrt(cSquared), distance);
                }
                continue;
            }
            ++near;
            ASSERT_TRUE(projected) << "a point " << std::sqrt(squared) << " from the line";
            // Exact equality is meant: the corridor must pick the same segment and arrive at the
            // same floats as the line's own walk.
            EXPECT_EQ(cSquared, squared);
            EXPECT_EQ(cAlong, along);
            EXPECT_EQ(cSide, side);
        }
        // Guards against a run in which nearly every point was skipped above and the comparisons
        // proved nothing.
        EXPECT_GT(near, 20) << "the points near the line were tried";
    }
}

TEST(PolylineCorridor, ALineOfFewerThanTwoPointsProjectsNothing) {
    CPPOINT one{5, 5};
    const geometry::CPPolylineGeometry single(1, &one, 1), empty;
    float squared = 0.0f;
    // The point lies exactly on the line's one vertex and is still refused, because without a
    // second vertex there is no segment to project onto.
    EXPECT_FALSE(geometry::CPPolylineCorridor(single, 100.0).projectPoint({5, 5}, &squared, nullptr, nullptr));
    EXPECT_FALSE(geometry::CPPolylineCorridor(empty, 100.0).projectPoint({0, 0}, &squared, nullptr, nullptr));
}

}  // namespace
