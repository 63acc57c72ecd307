#include "device/renderer/tessellator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/memory/block_memory.h"
#include "device/renderer/tess_internal.h"
#include "tess_support.h"

namespace {

using namespace tesstest;
using device::CPFixed;

const Contour kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

std::vector<int> inputIndices(const TessRun& run, const Primitive& p) {
    std::vector<int> out;
    for (const Point* v : p.vertices) {
        int i = 0;
        for (const Point& q : run.inputs) {
            if (&q == v) break;
            ++i;
        }
        out.push_back(i);
    }
    return out;
}

TEST(Tessellator, SmallConvexRingTakesTheFanShortcut) {
    const TessRun quad = tessellate({kSquare});
    ASSERT_EQ(quad.primitives.size(), 1u);
    EXPECT_EQ(quad.primitives[0].type, device::TESS_TRIANGLE_FAN);
    EXPECT_EQ(inputIndices(quad, quad.primitives[0]), (std::vector<int>{0, 1, 2, 3}));

    Options upward;
    upward.normal = true;
    const TessRun clockwise = tessellate({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, upward);
    ASSERT_EQ(clockwise.primitives.size(), 1u);
    EXPECT_EQ(inputIndices(clockwise, clockwise.primitives[0]), (std::vector<int>{0, 3, 2, 1}));

    const TessRun triangle = tessellate({{{0, 0}, {4, 0}, {0, 3}}});
    ASSERT_EQ(triangle.primitives.size(), 1u);
    EXPECT_EQ(triangle.primitives[0].type, device::TESS_TRIANGLES);
    EXPECT_EQ(triangle.primitives[0].vertices.size(), 3u);
}

TEST(Tessellator, ARingThatCoversAPartTwiceIsNotDrawnAsOneFan) {
    // Every fan triangle from the first vertex turns the same way (or is flat), yet the fan would cover the part
    // where the ring winds twice two times over: the rays sweep more than one turn, or the ring comes back to its
    // first vertex and starts over from an earlier ray.
    struct Case {
        const char* what;
        Contour ring;
        double px, py;  // a point of winding number 2
    };
    const Case cases[] = {
        {"winds twice", {{10, 10}, {40, 60}, {0, 0}, {60, 30}, {0, 30}}, 18.6, 25.5},
        {"returns to its first vertex", {{20, 20}, {40, 10}, {50, 50}, {20, 20}, {60, 0}, {30, 60}}, 38, 24},
    };
    Options odd, nonzero;
    nonzero.windingRule = device::TESS_WINDING_NONZERO;
    for (const Case& c : cases) {
        for (const Options& options : {odd, nonzero}) {
            const TessRun run = tessellate({c.ring}, options);
            int covering = 0;
            for (const auto& t : run.triangles()) {
                auto side = [&](const Point* a, const Point* b) {
                    return (b->x() - a->x()) * (c.py - a->y()) - (c.px - a->x()) * (b->y() - a->y());
                };
                const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
                covering += (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
            }
            EXPECT_EQ(covering, options.windingRule == device::TESS_WINDING_ODD ? 0 : 1) << c.what;
        }
    }
}

TEST(Tessellator, ConcaveRingAndLongRingGoThroughTheSweep) {
    const TessRun concave = tessellate({{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}}});
    double area = 0;
    for (const auto& t : concave.triangles()) area += signedArea(t);
    EXPECT_NEAR(area, 100 - 0.5 * 10 * 8, 1e-6);

    Contour ring;
    for (int i = 0; i < 101; ++i) {
        const double a = 2 * M_PI * i / 101;
        ring.push_back({50 * std::cos(a), 50 * std::sin(a)});
    }
    const TessRun long_ = tessellate({ring});
    EXPECT_EQ(long_.triangles().size(), 99u);
    EXPECT_GT(long_.primitives.size(), 0u);

    // A square forced through the mesh by a second, degenerate contour comes out as one fan of four vertices.
    const TessRun square = tessellate({kSquare, {{20, 20}, {20, 20}}});
    ASSERT_EQ(square.primitives.size(), 1u);
    EXPECT_EQ(square.primitives[0].type, device::TESS_TRIANGLE_FAN);
    EXPECT_EQ(square.primitives[0].vertices.size(), 4u);
}

TEST(Tessellator, WindingRulesOnRepeatedAndNestedRings) {
    Options odd, nonzero;
    nonzero.windingRule = device::TESS_WINDING_NONZERO;
    EXPECT_TRUE(tessellate({kSquare, kSquare}, odd).triangles().empty());
    EXPECT_EQ(tessellate({kSquare, kSquare}, nonzero).triangles().size(), 2u);

    const Contour hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    for (const Options& options : {odd, nonzero}) {
        const TessRun run = tessellate({kSquare, hole}, options);
        double area = 0;
        for (const auto& t : run.triangles()) area += signedArea(t);
        EXPECT_NEAR(area, 100 - 16, 1e-6);
    }
}

TEST(Tessellator, CrossingsAreCombinedOrReported) {
    const Contour bowTie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const TessRun combined = tessellate({bowTie, {{50, 50}, {50, 50}}});
    EXPECT_EQ(combined.combineCalls, 1);
    EXPECT_EQ(combined.triangles().size(), 2u);
    ASSERT_EQ(combined.combined.size(), 1u);
    EXPECT_NEAR(combined.combined[0].x(), 5.0, 1e-3);
    EXPECT_NEAR(combined.combined[0].y(), 5.0, 1e-3);

    // Far from the origin the crossing's coordinates still lie within a word or two of the true crossing of
    // the lines: weights rounded to 16.16 would put it a tenth of a unit short.
    const TessRun far = tessellate({{{-3000, -2999}, {3000, 3001}, {3000, -2990}, {-3000, 3000}}});
    ASSERT_EQ(far.combined.size(), 1u);
    const double ax = -3000, ay = -2999, rx = 6000, ry = 6000, bx = 3000, by = -2990, qx = -6000, qy = 5990;
    const double u = ((bx - ax) * qy - (by - ay) * qx) / (rx * qy - ry * qx);
    EXPECT_NEAR(far.combined[0].x(), ax + u * rx, 0.5 / 65536);
    EXPECT_NEAR(far.combined[0].y(), ay + u * ry, 0.5 / 65536);
    // A crossing of a vertical edge at a height 16.16 cannot hold stays on the edge's own line: the mix of the
    // other edge's ends would miss it by a word or two.
    const TessRun vertical = tessellate({{{20, 0}, {20, 30}, {10, 15}}, {{30, 10}, {0, 20}, {30, 20}}});
    bool found = false;
    for (const Point& p : vertical.combined) {
        if (std::fabs(p.y() - 40.0 / 3) > 1e-3) continue;
        found = true;
        EXPECT_EQ(p.coords[0].word, 20 * 65536);
        EXPECT_NEAR(p.y(), 40.0 / 3, 0.5 / 65536);
    }
    EXPECT_TRUE(found);

    Options noCombine;
    noCombine.combine = false;
    const TessRun refused = tessellate({kSquare, {{5, -5}, {15, 5}, {5, 15}}}, noCombine);
    EXPECT_EQ(refused.count(device::TESS_ERROR_NEED_COMBINE_CALLBACK), 1);
    EXPECT_TRUE(refused.primitives.empty());

    // A vertex exactly on another ring's edge is spliced in without a combine.
    const TessRun touching = tessellate({kSquare, {{10, 5}, {15, 0}, {15, 10}}});
    EXPECT_EQ(touching.combineCalls, 0);
    EXPECT_EQ(touching.triangles().size(), 4u);  // the square gains a vertex on its edge
}

TEST(Tessellator, DegenerateInputGivesAnEmptyResultWithoutErrors) {
    const std::vector<std::vector<Contour>> cases = {
        {{{0, 0}, {1, 1}}},                            // fewer than three points
        {{{0, 0}, {5, 5}, {10, 10}, {2, 2}}},          // all on a line, cached
        {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}},            // one point repeated
        {{{0, 0}, {5, 0}}, {{0, 0}, {0, 0}, {0, 0}}},  // nothing with an area, through the mesh
    };
    for (const auto& contours : cases) {
        const TessRun run = tessellate(contours);
        EXPECT_TRUE(run.triangles().empty());
        EXPECT_TRUE(run.errors.empty());
    }
    // Repeated points and a zero-area hole change nothing.
    const TessRun square =
        tessellate({{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}}, {{2, 2}, {4, 4}, {2, 2}}});
    double area = 0;
    for (const auto& t : square.triangles()) area += signedArea(t);
    EXPECT_NEAR(area, 100, 1e-6);
}

TEST(Tessellator, CoordinatesBeyondTheLimitAreClampedAndReported) {
    const TessRun run = tessellate({{{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}}});
    EXPECT_EQ(run.count(device::TESS_ERROR_COORD_TOO_LARGE), 3);
    EXPECT_EQ(run.triangles().size(), 2u);
}

TEST(Tessellator, WrongOrderOfCallsIsRepairedAndReported) {
    using namespace device;
    TessRun run;
    SPTessellator* tess = tessNew();
    tessCallback(tess, TESS_ERROR_DATA, tessFunction(&onError));
    tessCallback(tess, TESS_BEGIN_DATA, tessFunction(&onBegin));
    tessCallback(tess, TESS_VERTEX_DATA, tessFunction(&onVertex));
    const Point p{{FIXED_ZERO, FIXED_ZERO, FIXED_ZERO}};
    tessVertex(tess, p.coords, nullptr);  // dormant: no polygon data, the errors reach nobody
    tessEndPolygon(tess);
    tessBeginPolygon(tess, &run);
    for (const auto& c : kSquare) {
        run.inputs.push_back(Point{{fx(c[0]), fx(c[1]), FIXED_ZERO}});
        tessVertex(tess, run.inputs.back().coords, &run.inputs.back());
    }
    EXPECT_EQ(run.errors, (std::vector<int>{TESS_ERROR_MISSING_BEGIN_CONTOUR}));
    tessEndPolygon(tess);
    EXPECT_EQ(run.errors, (std::vector<int>{TESS_ERROR_MISSING_BEGIN_CONTOUR, TESS_ERROR_MISSING_END_CONTOUR}));
    EXPECT_EQ(run.triangles().size(), 2u);

    run.errors.clear();
    tessBeginPolygon(tess, &run);
    tessCallback(tess, 12345, tessFunction(&onEnd));
    tessProperty(tess, TESS_TOLERANCE, FIXED_TWO);
    tessProperty(tess, TESS_WINDING_RULE, FIXED_ONE);
    tessProperty(tess, 54321, FIXED_ONE);
    EXPECT_EQ(run.errors, (std::vector<int>{TESS_ERROR_INVALID_ENUM, TESS_ERROR_INVALID_VALUE, TESS_ERROR_INVALID_VALUE,
                                            TESS_ERROR_INVALID_ENUM}));
    tessDelete(tess);  // in polygon: reported and abandoned
    EXPECT_EQ(run.errors.back(), TESS_ERROR_MISSING_END_POLYGON);
}

TEST(Tessellator, PropertiesReadBack) {
    using namespace device;
    SPTessellator* tess = tessNew();
    CPFixed value;
    tessGetProperty(tess, TESS_WINDING_RULE, &value);
    EXPECT_EQ(value.word, static_cast<int32_t>(static_cast<uint32_t>(TESS_WINDING_ODD) << 16));
    tessProperty(tess, TESS_TOLERANCE, FIXED_HALF);
    tessGetProperty(tess, TESS_TOLERANCE, &value);
    EXPECT_EQ(value, FIXED_HALF);
    tessProperty(tess, TESS_BOUNDARY_ONLY, CPFixed(3));
    tessGetProperty(tess, TESS_BOUNDARY_ONLY, &value);
    EXPECT_EQ(value, FIXED_ONE);
    tessDelete(tess);
}

TEST(Tessellator, NothingInstalledStillRunsCleanly) {
    using namespace device;
    SPTessellator* tess = tessNew();
    tessBeginPolygon(tess, nullptr);
    tessBeginContour(tess);
    const CPFixed points[][3] = {{FIXED_ZERO, FIXED_ZERO, FIXED_ZERO},
                                 {fx(10), fx(10), FIXED_ZERO},
                                 {fx(10), FIXED_ZERO, FIXED_ZERO},
                                 {FIXED_ZERO, fx(10), FIXED_ZERO}};
    for (const auto& p : points) tessVertex(tess, p, nullptr);
    tessNextContour(tess, TESS_UNKNOWN);
    for (const auto& p : points) tessVertex(tess, p, nullptr);
    tessClosePolygon(tess);  // crossings without a combine callback: reported to nobody

    // The polygon that failed leaves nothing behind: the same tessellator, given its callbacks, fills a square.
    TessRun run;
    tessCallback(tess, TESS_ERROR_DATA, tessFunction(&onError));
    tessCallback(tess, TESS_BEGIN_DATA, tessFunction(&onBegin));
    tessCallback(tess, TESS_VERTEX_DATA, tessFunction(&onVertex));
    tessBeginPolygon(tess, &run);
    tessBeginContour(tess);
    for (const auto& c : kSquare) {
        run.inputs.push_back(Point{{fx(c[0]), fx(c[1]), FIXED_ZERO}});
        tessVertex(tess, run.inputs.back().coords, &run.inputs.back());
    }
    tessEndContour(tess);
    tessEndPolygon(tess);
    tessDelete(tess);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.triangles().size(), 2u);
}

TEST(Tessellator, EdgeFlagsGiveSingleTrianglesWithBoundaryMarks) {
    Options flags;
    flags.edgeFlag = true;
    const TessRun run = tessellate({{{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}}}, flags);
    ASSERT_EQ(run.primitives.size(), 1u);
    EXPECT_EQ(run.primitives[0].type, device::TESS_TRIANGLES);
    EXPECT_EQ(run.primitives[0].vertices.size(), 9u);
    int boundary = 0;
    const auto& v = run.primitives[0].vertices;
    const auto& f = run.primitives[0].edgeFlags;
    for (size_t i = 0; i < v.size(); ++i) boundary += f[i] == 1;
    EXPECT_EQ(boundary, 5);  // each outline edge starts at a vertex marked as boundary
}

TEST(Tessellator, BoundaryOnlyGivesOneLoopPerOutline) {
    Options boundary;
    boundary.boundaryOnly = true;
    const TessRun run = tessellate({kSquare, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}}, boundary);
    ASSERT_EQ(run.primitives.size(), 2u);
    for (const Primitive& p : run.primitives) {
        EXPECT_EQ(p.type, device::TESS_LINE_LOOP);
        EXPECT_EQ(p.vertices.size(), 4u);
    }
}

TEST(Tessellator, ErrorTexts) {
    EXPECT_STREQ(device::tessErrorString(0), "no error");
    EXPECT_STREQ(device::tessErrorString(100156), "need combine callback");
    EXPECT_STREQ(device::tessErrorString(100902), "out of memory");
    EXPECT_STREQ(device::tessErrorString(100280), "UNUSED");
    EXPECT_STREQ(device::tessErrorString(100251), "spline order un-supported");
    EXPECT_STREQ(device::tessErrorString(100287), "duplicate point on piecewise linear trimming curve");
    EXPECT_EQ(device::tessErrorString(100157), nullptr);
    EXPECT_EQ(device::tessErrorString(100250), nullptr);
    EXPECT_EQ(device::tessErrorString(100288), nullptr);
}

TEST(Tessellator, AMillionPointRingFinishes) {
    Contour ring;
    const int n = 1000000;
    ring.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        ring.push_back({3000 * std::cos(a), 3000 * std::sin(a)});
    }
    const TessRun run = tessellate({ring});
    EXPECT_TRUE(run.errors.empty());
    double area = 0;
    for (const auto& t : run.triangles()) area += signedArea(t);
    EXPECT_NEAR(area, M_PI * 3000 * 3000, 1e-3 * M_PI * 3000 * 3000);
}

// ---- Running out of memory -----------------------------------------------------------------------------------

int g_allowedBlocks = 0;
void* limitedAllocate(size_t size) { return g_allowedBlocks-- > 0 ? std::malloc(size) : nullptr; }
void limitedRelease(void* block) { std::free(block); }

TEST(Tessellator, RunningOutOfMemoryAbandonsThePolygonAndKeepsNothing) {
    device::releaseTessellatorMemory();
    Contour ring;
    for (int i = 0; i < 300; ++i) {
        const double a = 2 * M_PI * i / 300;
        const double r = 50 + 30 * std::sin(7 * a);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const std::vector<Contour> contours{ring, {{-5, -5}, {5, 5}, {5, -5}, {-5, 5}}};
    auto& pools = device::tessPools();
    int failures = 0;
    for (int allowed = 0; allowed < 40; ++allowed) {
        device::releaseTessellatorMemory();
        const base::BlockAllocator previous = base::setBlockAllocator({&limitedAllocate, &limitedRelease});
        g_allowedBlocks = allowed;
        const TessRun run = tessellate(contours);
        base::setBlockAllocator(previous);
        failures += run.count(device::TESS_ERROR_OUT_OF_MEMORY) > 0;
        for (const base::CPNamedPool* pool : {&pools.vertex, &pools.face, &pools.edgePair, &pools.mesh, &pools.region,
                                              &pools.dictNode, &pools.dict, &pools.priorityQ, &pools.priorityQSort})
            EXPECT_EQ(pool->elementsInUse(), 0) << pool->name() << " after " << allowed << " blocks";
    }
    EXPECT_GT(failures, 10);
    device::releaseTessellatorMemory();
    EXPECT_EQ(device::queueBufferCapacity(), 0);
    const TessRun after = tessellate(contours);  // memory back: all is well again
    EXPECT_TRUE(after.errors.empty());
    EXPECT_GT(after.triangles().size(), 290u);
}

}  // namespace

// ---- The output, primitive by primitive ------------------------------------------------------------------------

namespace {

// An FNV-1a digest of everything a run handed out, in order: each primitive's type and vertices (an input by its
// place, a combined point by its place and coordinates), the edge flags, the combines and the errors.
uint64_t digest(const TessRun& run) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t value) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    std::unordered_map<const Point*, int64_t> ids;
    for (size_t i = 0; i < run.inputs.size(); ++i) ids[&run.inputs[i]] = static_cast<int64_t>(i);
    for (size_t i = 0; i < run.combined.size(); ++i) ids[&run.combined[i]] = -1 - static_cast<int64_t>(i);
    for (const Primitive& p : run.primitives) {
        mix(p.type);
        mix(static_cast<int64_t>(p.vertices.size()));
        for (size_t i = 0; i < p.vertices.size(); ++i) {
            const auto found = ids.find(p.vertices[i]);
            mix(found == ids.end() ? INT64_MIN : found->second);
            mix(p.edgeFlags[i]);
        }
    }
    for (const Point& q : run.combined) {
        for (const CPFixed& c : q.coords) mix(c.word);
    }
    for (int64_t w : run.weightSums) mix(w);
    for (int e : run.errors) mix(e);
    return h;
}

// A ring of n vertices around the origin whose radius wanders, with notches deep enough to make it concave
// everywhere; the same seed gives the same ring.
Contour wanderingRing(int n, unsigned seed, double radius) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(0.55, 1.0);
    Contour ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = radius * jitter(random);
        ring.push_back({std::round(r * std::cos(a) * 64) / 64, std::round(r * std::sin(a) * 64) / 64});
    }
    return ring;
}

TEST(Tessellator, OutputStaysTheSamePrimitiveForPrimitive) {
    // Callers store the index lists and the pictures are checked against them: a change of the mesh's records
    // must not change which fans, strips and triangles come out, or in which order.
    Options odd, nonzero, positive, negative, twice, flags, boundary, noCombine;
    nonzero.windingRule = device::TESS_WINDING_NONZERO;
    positive.windingRule = device::TESS_WINDING_POSITIVE;
    negative.windingRule = device::TESS_WINDING_NEGATIVE;
    twice.windingRule = device::TESS_WINDING_ABS_GEQ_TWO;
    flags.edgeFlag = true;
    boundary.boundaryOnly = true;
    noCombine.combine = false;
    const Contour hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    const Contour concave{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}};
    const Contour pentagram{{0, 10}, {6, -8}, {-9.5, 3}, {9.5, 3}, {-6, -8}};
    const Contour touching{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}, {0, 5}, {5, 5}, {0, 0}};  // touches itself
    const Contour forced{{50, 50}, {50, 50}};  // a second contour that keeps a small ring off the fan shortcut
    Contour grid;                              // a ring on a coarse grid, full of coincident points and collinear edges
    for (int i = 0; i < 40; ++i) grid.push_back({static_cast<double>((i * 7) % 5), static_cast<double>((i * 3) % 4)});
    const Contour large = wanderingRing(5000, 7, 1000);
    std::vector<Contour> withHoles{wanderingRing(3000, 11, 2000)};
    for (int k = 0; k < 9; ++k) {
        const double cx = -600 + 600 * (k % 3), cy = -600 + 600 * (k / 3);
        Contour h;
        for (int i = 0; i < 12; ++i) {
            const double a = -2 * M_PI * i / 12;
            h.push_back({cx + 150 * std::cos(a), cy + 150 * std::sin(a)});
        }
        withHoles.push_back(h);
    }
    withHoles.push_back(wanderingRing(400, 13, 700));  // crosses the holes and the outer ring's notches

    struct Case {
        const char* what;
        std::vector<Contour> contours;
        Options options;
        uint64_t expected;
    };
    const Case cases[] = {
        {"square", {kSquare}, odd, 0xc12c8e729ae94f21ull},
        {"square through the mesh", {kSquare, forced}, odd, 0x69ed4b9aa6c09e21ull},
        {"concave", {concave}, odd, 0xf0139eeb7d1bf73cull},
        {"square with a hole", {kSquare, hole}, odd, 0xe80cea96604c9fa9ull},
        {"square with a hole, nonzero", {kSquare, hole}, nonzero, 0xe80cea96604c9fa9ull},
        {"pentagram, odd", {pentagram, forced}, odd, 0x389b3df6018bfebull},
        {"pentagram, nonzero", {pentagram, forced}, nonzero, 0xeb073fe30afdef8dull},
        {"pentagram, positive", {pentagram, forced}, positive, 0xeb073fe30afdef8dull},
        {"pentagram, negative", {pentagram, forced}, negative, 0x88b884387b676688ull},
        {"pentagram, twice", {pentagram, forced}, twice, 0xcaffa4b77f15af9bull},
        {"touching itself", {touching}, odd, 0x26960f0d7ed3ac94ull},
        {"touching itself, nonzero", {touching}, nonzero, 0x26960f0d7ed3ac94ull},
        {"coarse grid", {grid}, odd, 0xd8428c59a987198dull},
        {"coarse grid, nonzero", {grid}, nonzero, 0xf68554740a886f17ull},
        {"edge flags", {concave, hole}, flags, 0x775dbd1ab4042ebull},
        {"boundary only", {kSquare, hole, pentagram}, boundary, 0x41ba1cccb3708935ull},
        {"crossings without a combine", {kSquare, {{5, -5}, {15, 5}, {5, 15}}}, noCombine, 0x6e25e0084e3091c7ull},
        {"large ring", {large}, odd, 0x14a7e42ee6c99333ull},
        {"large ring with holes and crossings", withHoles, odd, 0xe72e1fe06f80f189ull},
        {"large ring with holes and crossings, nonzero", withHoles, nonzero, 0xdbdab378ef277dacull},
    };
    for (const Case& c : cases) {
        const TessRun run = tessellate(c.contours, c.options);
        EXPECT_EQ(digest(run), c.expected) << c.what << ": 0x" << std::hex << digest(run) << std::dec << ", "
                                           << run.triangles().size() << " triangles";
    }
}

// ---- Each pool running dry at each point ----------------------------------------------------------------------

// While it lives, no pool gets a new block; it counts the blocks refused.
struct NoNewBlocks {
    static inline int refused = 0;
    base::BlockAllocator previous;
    NoNewBlocks() : previous(base::setBlockAllocator({&refuse, base::heapBlockAllocator().release})) {}
    NoNewBlocks(const NoNewBlocks&) = delete;
    NoNewBlocks& operator=(const NoNewBlocks&) = delete;
    ~NoNewBlocks() { base::setBlockAllocator(previous); }
    static void* refuse(size_t) {
        ++refused;
        return nullptr;
    }
};

// Takes every element a pool can give without a new block and gives back `left` of them: with new blocks
// refused, the pool then runs dry as soon as more than `left` of its elements are in use at once. The rest are
// returned when the hold ends.
struct PoolHold {
    base::CPNamedPool& pool;
    std::vector<void*> taken;
    PoolHold(base::CPNamedPool& p, size_t left) : pool(p) {
        for (void* e; (e = pool.allocate()) != nullptr;) taken.push_back(e);
        for (; left > 0 && !taken.empty(); --left) {
            pool.release(taken.back());
            taken.pop_back();
        }
    }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;
    ~PoolHold() {
        for (void* e : taken) pool.release(e);
    }
};

bool onlyKnownVertices(const TessRun& run) {
    std::unordered_set<const Point*> known;
    for (const Point& q : run.inputs) known.insert(&q);
    for (const Point& q : run.combined) known.insert(&q);
    for (const Primitive& p : run.primitives)
        for (const Point* v : p.vertices)
            if (known.count(v) == 0) return false;
    return true;
}

TEST(Tessellator, EachPoolRunningDryAtAnyPointIsReportedAndLeavesNothing) {
    // Memory can run out only when a pool needs more elements at once than ever before. For every pool and every
    // such point of a few tessellations, the pool is left with exactly that many: the tessellator must not crash,
    // must report the failure, must draw only points it was given or made, and must give every record back.
    Options boundary;
    boundary.boundaryOnly = true;
    Contour star;
    for (int i = 0; i < 300; ++i) {
        const double a = 2 * M_PI * i / 300;
        const double r = 50 + 30 * std::sin(7 * a);
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const Contour bowTie{{-5, -5}, {5, 5}, {5, -5}, {-5, 5}};
    const Contour touching{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}, {0, 5}, {5, 5}, {0, 0}};
    const Contour hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    const Contour pentagram{{0, 10}, {6, -8}, {-9.5, 3}, {9.5, 3}, {-6, -8}};
    struct Case {
        const char* what;
        std::vector<Contour> contours;
        Options options;
    };
    const Case cases[] = {
        {"a large ring crossed by a bow tie", {star, bowTie}, {}},
        {"a square with a hole", {kSquare, hole}, {}},
        {"a ring touching itself", {touching, {{50, 50}, {50, 50}}}, {}},
        {"outlines of crossing rings", {kSquare, hole, pentagram}, boundary},
    };
    auto& pools = device::tessPools();
    base::CPNamedPool* const all[] = {&pools.tessellator, &pools.priorityQ, &pools.priorityQSort, &pools.vertex,
                                      &pools.face,        &pools.mesh,      &pools.edgePair,      &pools.region,
                                      &pools.dict,        &pools.dictNode};
    int trials = 0;
    for (const Case& c : cases) {
        device::releaseTessellatorMemory();
        const TessRun clean = tessellate(c.contours, c.options);  // also sizes every pool and queue buffer
        ASSERT_TRUE(clean.errors.empty()) << c.what;
        for (base::CPNamedPool* dry : all) {
            // Mesh records come back all at once when no other mesh lives, which would take the held ones too:
            // a mesh of the test's own keeps them coming back one by one.
            const bool meshRecords = dry == &pools.vertex || dry == &pools.face || dry == &pools.edgePair;
            bool ranDry = true;
            for (size_t left = 0; ranDry; ++left) {
                const std::string where = std::string(c.what) + ", " + dry->name() + " with " + std::to_string(left);
                TessRun run;
                bool wholePool = false;
                {
                    const NoNewBlocks noBlocks;
                    PoolHold hold(*dry, left);
                    wholePool = hold.taken.empty();
                    void* ownMesh = meshRecords ? pools.mesh.allocate() : nullptr;
                    ASSERT_EQ(ownMesh != nullptr, meshRecords) << where;
                    NoNewBlocks::refused = 0;
                    run = tessellate(c.contours, c.options);
                    ranDry = NoNewBlocks::refused > 0;
                    for (const base::CPNamedPool* pool : all) {
                        const size_t held = (pool == dry ? hold.taken.size() : 0) + (pool == &pools.mesh && ownMesh);
                        EXPECT_EQ(pool->elementsInUse(), static_cast<int32_t>(held))
                            << where << ": " << pool->name() << " left in use";
                    }
                    if (ownMesh != nullptr) pools.mesh.release(ownMesh);
                }
                if (ranDry) {
                    EXPECT_GT(run.count(device::TESS_ERROR_OUT_OF_MEMORY), 0) << where;
                } else {
                    EXPECT_EQ(digest(run), digest(clean)) << where;
                }
                EXPECT_TRUE(onlyKnownVertices(run)) << where;
                EXPECT_FALSE(ranDry && wholePool) << where << ": more than the run without a failure needed";
                if (::testing::Test::HasFailure()) return;
                if (wholePool) break;
                ++trials;
            }
        }
    }
    EXPECT_GT(trials, 1000);
}

}  // namespace
