// The tessellator checked against oracles that share nothing with it: a brute-force winding number at sampled
// points decides what must be covered, and the triangles are counted at the same points.

#include <gtest/gtest.h>

#include <random>

#include "tess_support.h"

namespace {

using namespace tesstest;

// Winding number of the point against the contours (as the tessellator saw them, in fixed point).
int windingNumber(const std::vector<Contour>& contours, double px, double py) {
    int w = 0;
    for (const Contour& c : contours) {
        for (size_t i = 0; i < c.size(); ++i) {
            const double ax = fx(c[i][0]).word / 65536.0, ay = fx(c[i][1]).word / 65536.0;
            const auto& n = c[(i + 1) % c.size()];
            const double bx = fx(n[0]).word / 65536.0, by = fx(n[1]).word / 65536.0;
            const double side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
            if (ay <= py && by > py && side > 0) ++w;
            if (ay > py && by <= py && side < 0) --w;
        }
    }
    return w;
}

bool inside(int rule, int w) {
    switch (rule) {
    case device::TESS_WINDING_ODD:
        return (w & 1) != 0;
    case device::TESS_WINDING_NONZERO:
        return w != 0;
    case device::TESS_WINDING_POSITIVE:
        return w > 0;
    case device::TESS_WINDING_NEGATIVE:
        return w < 0;
    default:
        return w >= 2 || w <= -2;
    }
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool nearBoundary(const std::vector<Contour>& contours, double px, double py, double eps) {
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const auto& a = c[i];
            const auto& b = c[(i + 1) % c.size()];
            if (distanceToSegment(px, py, a[0], a[1], b[0], b[1]) < eps) return true;
        }
    return false;
}

bool triangleContains(const std::array<const Point*, 3>& t, double px, double py) {
    auto side = [&](const Point* a, const Point* b) {
        return (b->x() - a->x()) * (py - a->y()) - (px - a->x()) * (b->y() - a->y());
    };
    const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
    return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
}

double totalSignedArea(const std::vector<Contour>& contours) {
    double twice = 0;
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const auto& a = c[i];
            const auto& b = c[(i + 1) % c.size()];
            twice += a[0] * b[1] - b[0] * a[1];
        }
    return twice / 2;
}

// Every sampled point away from the outlines is covered exactly once when the rule puts it inside and not at
// all otherwise; the triangles' areas add up to the sampled area; every output vertex is known. Without a given
// normal the plane is oriented so that the rings' total signed area is positive; with the normal +z it is the
// plane as given.
void checkAgainstOracle(const std::vector<Contour>& contours, int rule, unsigned seed, const char* what,
                        bool givenNormal) {
    Options options;
    options.windingRule = rule;
    options.normal = givenNormal;
    const TessRun run = tessellate(contours, options);
    // With no normal given and no net area, either orientation of the plane is a right answer.
    const double net = totalSignedArea(contours);
    std::vector<int> orientations{!givenNormal && net < 0 ? -1 : 1};
    if (!givenNormal && net == 0) orientations.push_back(-1);
    SCOPED_TRACE(testing::Message() << what << ", rule " << rule << ", seed " << seed << ", normal "
                                    << (givenNormal ? "given" : "computed"));
    EXPECT_EQ(run.count(device::TESS_ERROR_OUT_OF_MEMORY), 0);
    // The mix of a crossing's four ends weighs 1.0 but for the truncation of each weight.
    for (int64_t sum : run.weightSums) EXPECT_NEAR(static_cast<double>(sum), 65536.0, 4.0);
    const auto triangles = run.triangles();
    for (const auto& t : triangles)
        for (const Point* p : t) ASSERT_TRUE(run.knows(p)) << "a vertex that is neither input nor combined";

    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Contour& c : contours)
        for (const auto& p : c) {
            minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
        }
    std::mt19937 random(seed * 7919u + 1);
    std::uniform_real_distribution<double> ux(minX, maxX), uy(minY, maxY);
    const double eps = 1e-3 * std::max(maxX - minX, maxY - minY);
    struct Sample {
        double x, y;
        int winding, covered;
    };
    std::vector<Sample> samples;
    for (int i = 0; i < 3000; ++i) {
        const double px = ux(random), py = uy(random);
        if (nearBoundary(contours, px, py, eps)) continue;
        int covered = 0;
        for (const auto& t : triangles) covered += triangleContains(t, px, py);
        samples.push_back({px, py, windingNumber(contours, px, py), covered});
    }
    int best = -1, insideSamples = 0;
    for (int orientation : orientations) {
        int wrong = 0, in = 0;
        for (const Sample& s : samples) {
            const bool expected = inside(rule, orientation * s.winding);
            in += expected;
            wrong += s.covered != (expected ? 1 : 0);
        }
        if (best < 0 || wrong < best) best = wrong, insideSamples = in;
    }
    EXPECT_EQ(best, 0);
    if (best > 0) {
        for (const Sample& s : samples) {
            const bool expected = inside(rule, orientations[0] * s.winding);
            if (s.covered != (expected ? 1 : 0)) {
                ADD_FAILURE() << "point (" << s.x << ", " << s.y << ") covered " << s.covered << " times, expected "
                              << expected;
                break;
            }
        }
    }
    const int sampleCount = static_cast<int>(samples.size());
    double area = 0;
    for (const auto& t : triangles) area += std::fabs(signedArea(t));
    const double sampledArea = (maxX - minX) * (maxY - minY) * insideSamples / std::max(sampleCount, 1);
    const double box = (maxX - minX) * (maxY - minY);
    EXPECT_NEAR(area, sampledArea, 0.05 * box);
}

constexpr int kRules[] = {device::TESS_WINDING_ODD, device::TESS_WINDING_NONZERO, device::TESS_WINDING_POSITIVE,
                          device::TESS_WINDING_NEGATIVE, device::TESS_WINDING_ABS_GEQ_TWO};

Contour star(std::mt19937& random, double cx, double cy, double rMin, double rMax, int n, bool clockwise) {
    std::uniform_real_distribution<double> radius(rMin, rMax);
    Contour c;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
        const double r = radius(random);
        c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
}

TEST(TessellatorOracle, SimplePolygonsWithHoles) {
    for (unsigned seed = 0; seed < 30; ++seed) {
        std::mt19937 random(seed);
        std::vector<Contour> contours{star(random, 0, 0, 60, 100, 20 + static_cast<int>(seed) * 7, false)};
        const int holes = 1 + static_cast<int>(seed % 6);
        for (int h = 0; h < holes; ++h) {
            const double a = 2 * M_PI * h / holes;
            contours.push_back(star(random, 30 * std::cos(a), 30 * std::sin(a), 3, 8, 5 + h, true));
        }
        for (int rule : kRules) {
            checkAgainstOracle(contours, rule, seed, "polygon with holes", false);
            checkAgainstOracle(contours, rule, seed, "polygon with holes", true);
        }
    }
}

TEST(TessellatorOracle, SimplePolygonAreaMatchesTheShoelace) {
    for (unsigned seed = 0; seed < 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<Contour> contours{star(random, 0, 0, 60, 100, 150, false), star(random, 20, 0, 5, 10, 9, true),
                                      star(random, -25, 5, 4, 12, 30, true)};
        double expected = 0;
        for (const Contour& c : contours) {
            double twice = 0;
            for (size_t i = 0; i < c.size(); ++i) {
                const auto& a = c[i];
                const auto& b = c[(i + 1) % c.size()];
                twice += a[0] * b[1] - b[0] * a[1];
            }
            expected += twice / 2;  // holes run clockwise and subtract
        }
        const TessRun run = tessellate(contours);
        double area = 0;
        for (const auto& t : run.triangles()) area += signedArea(t);
        EXPECT_NEAR(area, expected, 1e-3 * std::fabs(expected)) << seed;
    }
}

TEST(TessellatorOracle, SelfCrossingContours) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        std::mt19937 random(seed + 1000);
        std::uniform_real_distribution<double> coordinate(-50, 50);
        std::uniform_int_distribution<int> points(3, 12), rings(1, 3);
        std::vector<Contour> contours(static_cast<size_t>(rings(random)));
        for (Contour& c : contours) {
            const int n = points(random);
            for (int i = 0; i < n; ++i) c.push_back({coordinate(random), coordinate(random)});
        }
        for (int rule : kRules) {
            checkAgainstOracle(contours, rule, seed, "self-crossing contours", false);
            checkAgainstOracle(contours, rule, seed, "self-crossing contours", true);
        }
    }
}

TEST(TessellatorOracle, ContoursOnACoarseGridFullOfCoincidences) {
    // Shared vertices, vertices on edges, overlapping and repeated edges.
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed + 5000);
        std::uniform_int_distribution<int> cell(0, 6), points(3, 9), rings(1, 4);
        std::vector<Contour> contours(static_cast<size_t>(rings(random)));
        for (Contour& c : contours) {
            const int n = points(random);
            for (int i = 0; i < n; ++i) c.push_back({10.0 * cell(random), 10.0 * cell(random)});
        }
        for (int rule : kRules) {
            checkAgainstOracle(contours, rule, seed, "grid contours", false);
            checkAgainstOracle(contours, rule, seed, "grid contours", true);
        }
    }
}

// Three edges that meet in one point that 16.16 cannot hold, (26.667, 40): their crossings are rounded one pair
// at a time onto nearby grid points, leaving edges a few words long between them.
TEST(TessellatorOracle, ThreeEdgesThroughOneUnrepresentablePoint) {
    const std::vector<Contour> contours{
        {{30, 30}, {10, 10}, {30, 60}}, {{60, 20}, {10, 50}, {0, 10}}, {{40, 20}, {0, 0}, {0, 60}, {40, 30}, {20, 50}}};
    for (int rule : kRules) {
        checkAgainstOracle(contours, rule, 345, "three concurrent edges", true);
        checkAgainstOracle(contours, rule, 345, "three concurrent edges", false);
    }
}

TEST(TessellatorOracle, LargeRingsAtTheEndsOfTheCoordinateRange) {
    // Products of such coordinates leave the 16.16 range; the orientation of the result must not depend on it.
    std::mt19937 random(5);
    const std::vector<Contour> contours{star(random, 0, 0, 2500, 3900, 300, false),
                                        star(random, 1000, 1000, 200, 400, 40, true)};
    for (int rule : kRules) {
        checkAgainstOracle(contours, rule, 5, "large rings", false);
        checkAgainstOracle(contours, rule, 5, "large rings", true);
    }
}

}  // namespace
