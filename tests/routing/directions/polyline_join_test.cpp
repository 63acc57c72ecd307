// Road pieces joined into one line at their nearest ends.

#include "routing/directions/polyline_join.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using base::CPPOINT;
using directions::appendPolyline;
using directions::joinPolylines;

// Builds a polyline from literal points, kept in the order given; that order decides which ends
// meet in the tests below.
geometry::CPPolylineGeometry line(std::vector<CPPOINT> points) {
    geometry::CPPolylineGeometry out;
    directions::setPolylinePoints(out, points);
    return out;
}

std::vector<CPPOINT> points(const geometry::CPPolylineGeometry& l) { return directions::polylinePoints(l, false); }

// The four pairs of ends are compared and the nearest pair decides which line is turned. The flags
// report this: 1 means the line kept its order, 0 that it was turned.
TEST(PolylineJoin, JoinsAtTheNearestEndsTurningEitherLine) {
    struct Case {
        const char* story;
        std::vector<CPPOINT> target, source, joined;
        int targetKept, sourceKept;
    };
    // From (10, 0) to (11, 1) is 1 + 1 = 2 squared units, so the ends count as one point and the
    // target's is kept. To (12, 0) it is 4, so both points stay. In the last case all four pairs
    // are 25 + 10000 = 10025 apart, and neither line is turned.
    const Case cases[] = {
        {"end meets start", {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}, 1, 1},
        {"start meets start", {{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}, 0, 1},
        {"start meets end", {{10, 0}, {0, 0}}, {{20, 0}, {10, 0}}, {{0, 0}, {10, 0}, {20, 0}}, 0, 0},
        {"end meets end", {{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}, {{0, 0}, {10, 0}, {20, 0}}, 1, 0},
        {"within 2 squared units counts as meeting",
         {{0, 0}, {10, 0}},
         {{11, 1}, {20, 0}},
         {{0, 0}, {10, 0}, {20, 0}},
         1,
         1},
        {"apart, both stay whole", {{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}, {{0, 0}, {10, 0}, {12, 0}, {20, 0}}, 1, 1},
        {"longer lines turned at both ends",
         {{10, 0}, {5, 0}, {0, 0}},
         {{20, 0}, {15, 0}, {10, 0}},
         {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}},
         0,
         0},
        {"longer lines meeting end to end",
         {{0, 0}, {5, 0}, {10, 0}},
         {{20, 0}, {15, 0}, {10, 0}},
         {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}},
         1,
         0},
        {"ties go to the end-to-start order",
         {{0, 0}, {10, 0}},
         {{5, 100}, {5, -100}},
         {{0, 0}, {10, 0}, {5, 100}, {5, -100}},
         1,
         1},
    };
    for (const Case& c : cases) {
        auto target = line(c.target);
        auto source = line(c.source);
        int tKept = -1, sKept = -1;
        ASSERT_EQ(joinPolylines(target, source, &tKept, &sKept, 1), base::S_OK) << c.story;
        EXPECT_EQ(points(target), c.joined) << c.story;
        EXPECT_EQ(tKept, c.targetKept) << c.story;
        EXPECT_EQ(sKept, c.sourceKept) << c.story;
        // A source joined turned is kept turned; otherwise it is left as it was.
        const std::vector<CPPOINT> kept =
            c.sourceKept ? c.source : std::vector<CPPOINT>(c.source.rbegin(), c.source.rend());
        EXPECT_EQ(points(source), kept) << c.story;
    }
}

// An empty source is refused by both functions, and null is accepted for the two flags.
TEST(PolylineJoin, EdgeCasesLeaveTheTargetAsItWas) {
    auto target = line({{0, 0}, {10, 0}});
    auto empty = line({});
    EXPECT_EQ(joinPolylines(target, empty, nullptr, nullptr, 0), base::E_FAIL);
    EXPECT_EQ(appendPolyline(target, empty, 0), base::E_FAIL);
    EXPECT_EQ(points(target), (std::vector<CPPOINT>{{0, 0}, {10, 0}}));
    // A single shared point adds nothing.
    auto single = line({{10, 0}});
    EXPECT_EQ(joinPolylines(target, single, nullptr, nullptr, 0), base::S_OK);
    EXPECT_EQ(target.getPointCount(), 2u);
    // Into an empty target the source is copied.
    auto fresh = line({});
    auto source = line({{1, 1}, {2, 2}});
    EXPECT_EQ(joinPolylines(fresh, source, nullptr, nullptr, 0), base::S_OK);
    EXPECT_EQ(points(fresh), points(source));
}

// Here the caller fixes the order: 0 puts the source after the target, 1 puts it before. Neither
// line is turned to make the ends meet.
TEST(PolylineJoin, AppendsInTheGivenOrderOnly) {
    auto target = line({{0, 0}, {10, 0}});
    auto after = line({{10, 0}, {20, 0}});
    ASSERT_EQ(appendPolyline(target, after, 0), base::S_OK);
    EXPECT_EQ(points(target), (std::vector<CPPOINT>{{0, 0}, {10, 0}, {20, 0}}));
    auto before = line({{-10, 0}, {0, 0}});
    ASSERT_EQ(appendPolyline(target, before, 1), base::S_OK);
    EXPECT_EQ(points(target).front(), (CPPOINT{-10, 0}));
    // Three points plus two, less the shared (0, 0), make four.
    EXPECT_EQ(target.getPointCount(), 4u);
    // A source that would have to be turned is refused.
    auto backwards = line({{30, 0}, {20, 0}});
    EXPECT_EQ(appendPolyline(target, backwards, 0), base::E_FAIL);
    EXPECT_EQ(target.getPointCount(), 4u);
}

}  // namespace
