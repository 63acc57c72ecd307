// The banded sides of an area must decide every point as walking all of its
// rings does, on and beside corners, sides along a latitude and holes.

#include "mapbuild/ring_index.h"
#include "mapbuild/settlement_filing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace mapbuild;

namespace {

// A closed star-shaped ring of `corners` points about a centre, its radii
// drawn at random; some corners are pushed onto the latitude of the one
// before, so that sides along a latitude occur.
SPGeoLine starRing(std::mt19937_64& random, double lon, double lat, double radius, int corners) {
    std::uniform_real_distribution<double> reach(0.3 * radius, radius);
    SPGeoLine ring;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * M_PI * i / corners;
        SPGeoPoint p{lon + reach(random) * std::cos(angle), lat + reach(random) * std::sin(angle)};
        if (i % 7 == 3) p.lat = ring.back().lat;
        ring.push_back(p);
    }
    ring.push_back(ring.front());
    return ring;
}

}  // namespace

TEST(RingIndex, DecidesEveryPointAsWalkingTheRingsDoes) {
    std::mt19937_64 random(29);
    for (const int corners : {3, 12, 400, 3000}) {
        // An outline, a hole in it and an exclave beside it.
        const std::vector<SPGeoLine> rings = {starRing(random, 9.5, 47.1, 0.2, corners),
                                              starRing(random, 9.5, 47.1, 0.05, corners / 3 + 3),
                                              starRing(random, 9.9, 47.4, 0.08, 9)};
        const CPRingIndex index(rings);
        std::uniform_real_distribution<double> lon(9.2, 10.1), lat(46.8, 47.6);
        std::vector<SPGeoPoint> probes;
        for (int i = 0; i < 3000; ++i) probes.push_back({lon(random), lat(random)});
        // The corners themselves and points on their latitudes.
        for (const SPGeoLine& ring : rings)
            for (const SPGeoPoint& p : ring) probes.insert(probes.end(), {p, {p.lon - 1e-9, p.lat}, {p.lon, -p.lat}});
        int inside = 0;
        for (const SPGeoPoint& p : probes) {
            ASSERT_EQ(index.contains(rings, p), ringsContain(rings, p)) << corners << " at " << p.lon << ", " << p.lat;
            inside += ringsContain(rings, p);
        }
        EXPECT_GT(inside, 100) << "the probes must reach into the area";
    }
}

TEST(RingIndex, HoldsNothingWithoutSides) {
    const std::vector<SPGeoLine> none, single = {{{9.5, 47.1}}}, flat = {{{9.5, 47.1}, {9.6, 47.1}, {9.5, 47.1}}};
    for (const auto* rings : {&none, &single, &flat}) EXPECT_FALSE(CPRingIndex(*rings).contains(*rings, {9.55, 47.1}));
}
