// The least of many distances, kept without taking the root of each: the
// best kept and the offer that set it must be those of measuring every one.

#include "mapbuild/least_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace mapbuild;

TEST(LeastDistance, KeepsWhatMeasuringEveryOffsetWouldKeep) {
    std::mt19937_64 random(29);
    // Offsets of a few map units to the whole grid, and near ties that differ in the last bits.
    for (const double scale : {3.0, 1e4, 2e9}) {
        for (int run = 0; run < 200; ++run) {
            std::uniform_real_distribution<double> coordinate(-scale, scale);
            CPLeastDistance least;
            double brute = std::numeric_limits<double>::max();
            int bruteWinner = -1, winner = -1;
            const double baseX = std::round(coordinate(random)), baseY = std::round(coordinate(random));
            for (int i = 0; i < 50; ++i) {
                double ex = std::round(coordinate(random)), ey = std::round(coordinate(random));
                if (i % 3 == 0) ex = std::nextafter(baseX, ex), ey = baseY;  // a near tie with the others
                const double d = std::hypot(ex, ey);
                if (d < brute) brute = d, bruteWinner = i;
                if (least.offer(ex, ey)) winner = i;
            }
            ASSERT_EQ(least.best(), brute);
            ASSERT_EQ(winner, bruteWinner);
        }
    }
}

// Told the best of an earlier search, the search keeps what measuring every
// offset would keep wherever that is no longer than the earlier best, and
// else answers a length above it.
TEST(LeastDistance, ALengthToBeatPassesOverOnlyWhatCannotBeatIt) {
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
    for (int run = 0; run < 400; ++run) {
        std::vector<std::pair<double, double>> offsets;
        for (int i = 0; i < 20; ++i)
            offsets.emplace_back(std::round(coordinate(random)), std::round(coordinate(random)));
        double brute = std::numeric_limits<double>::max();
        int bruteWinner = -1;
        for (int i = 0; i < 20; ++i)
            if (const double d = std::hypot(offsets[i].first, offsets[i].second); d < brute) brute = d, bruteWinner = i;
        // Lengths to beat below the least, at it, a last bit either side of it, and above it.
        for (const double within :
             {brute / 2, std::nextafter(brute, 0.0), brute, std::nextafter(brute, 1e300), brute * 2}) {
            CPLeastDistance least(within);
            int winner = -1;
            for (int i = 0; i < 20; ++i)
                if (least.offer(offsets[i].first, offsets[i].second)) winner = i;
            if (brute <= within) {
                ASSERT_EQ(least.best(), brute) << within;
                ASSERT_EQ(winner, bruteWinner) << within;
            } else {
                ASSERT_GT(least.best(), within);
            }
        }
    }
}

TEST(LeastDistance, AZeroOffsetWinsAndNothingBeatsIt) {
    CPLeastDistance least;
    EXPECT_EQ(least.best(), std::numeric_limits<double>::max());
    EXPECT_TRUE(least.offer(3, 4));
    EXPECT_EQ(least.best(), 5);
    EXPECT_FALSE(least.offer(-4, 3));  // as far: the first keeps it
    EXPECT_TRUE(least.offer(0, 0));
    EXPECT_FALSE(least.offer(0, 0));
    EXPECT_FALSE(least.offer(1, 0));
    EXPECT_EQ(least.best(), 0);
}
