// Stop ordering against a brute force over every order.

#include "routing/search/travelling_salesman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

using routing::CPTravellingSalesman;

// Checks the orders the travelling salesman solvers return for small random cost matrices. A brute
// force over the permitted orders gives the lowest cost, which two solvers must reach and the
// other four must not undercut. The modes differ in their fixed ends: 1 holds the first and last
// stop, 2 only the first, 3 neither. Solvers are passed as plain numbers, so the loops from 0 to 5
// rely on the order of these enumerators.
enum Solver { kNearest, kBranchAndBound, kPermutation, kAnt, kAnnealing, kGenetic };

float pathCost(const std::vector<float>& m, int n, const std::vector<std::uint16_t>& order) {
    float cost = 0;
    // The matrix is row by row, from-stop first: with n = 4 the step from 2 to 1 is element 9. The
    // path is open, so no way back to the start is added.
    for (std::size_t i = 1; i < order.size(); ++i) cost += m[static_cast<std::size_t>(order[i - 1] * n + order[i])];
    return cost;
}

/// The cheapest order that keeps the mode's fixed ends, by trying them all.
float bruteForce(const std::vector<float>& m, int n, int mode) {
    std::vector<std::uint16_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), std::uint16_t{0});
    // Only the range between first and last is permuted. With n = 8 that makes 720 orders in mode
    // 1, 5040 in mode 2 and 40320 in mode 3.
    const auto first = order.begin() + (mode == 3 ? 0 : 1);
    const auto last = order.end() - (mode == 1 ? 1 : 0);
    float best = std::numeric_limits<float>::max();
    // next_permutation returns false once it wraps round to the sorted order. Starting from the
    // identity therefore visits every order, and testing at the end of the loop lets the identity
    // count too.
    do {
        best = std::min(best, pathCost(m, n, order));
    } while (std::next_permutation(first, last));
    return best;
}

std::vector<float> randomMatrix(int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<float> m(static_cast<std::size_t>(n * n));
    // The costs are whole numbers from 1 to 1000, so sums over these few stops are exact in a
    // float. The two directions between a pair of stops are drawn separately and usually differ.
    for (auto& v : m) v = static_cast<float>(rng() % 1000 + 1);
    return m;
}

/// Every stop once, and the stops the mode fixes where they belong.
void expectValidOrder(const std::vector<std::uint16_t>& order, int n, int mode) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. It still keeps the
    // indexing below inside the vector.
    ASSERT_EQ(static_cast<int>(order.size()), n);
    std::vector<std::uint16_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
    if (mode != 3) {
        EXPECT_EQ(order.front(), 0);
    }
    if (mode == 1) {
        EXPECT_EQ(order.back(), n - 1);
    }
}

TEST(StopOrdering, ExactSolversMatchBruteForceUpToEightStops) {
    for (int mode : {1, 2, 3}) {
        for (int n = 3; n <= 8; ++n) {
            const auto m = randomMatrix(n, static_cast<std::uint32_t>(n * 10 + mode));
            const float best = bruteForce(m, n, mode);
            for (int solver : {kBranchAndBound, kPermutation}) {
                CPTravellingSalesman salesman(solver);
                const auto& order = salesman.solve(nullptr, mode, m.data(), n);
                expectValidOrder(order, n, mode);
                EXPECT_FLOAT_EQ(pathCost(m, n, order), best) << "solver " << solver << " mode " << mode << " n " << n;
            }
        }
    }
}

TEST(StopOrdering, HeuristicSolversGiveValidOrdersNoWorseThanTheStart) {
    for (int mode : {1, 2, 3}) {
        for (int n : {4, 6, 8}) {
            const auto m = randomMatrix(n, static_cast<std::uint32_t>(n + 100 * mode));
            const float best = bruteForce(m, n, mode);
            std::vector<std::uint16_t> identity(static_cast<std::size_t>(n));
            // The identity starts at 0 and ends at n - 1, so it is a valid order in all three
            // modes and can serve as the upper bound.
            std::iota(identity.begin(), identity.end(), std::uint16_t{0});
            for (int solver : {kNearest, kAnt, kAnnealing, kGenetic}) {
                CPTravellingSalesman salesman(solver);
                const auto& order = salesman.solve(nullptr, mode, m.data(), n);
                expectValidOrder(order, n, mode);
                const float cost = pathCost(m, n, order);
                EXPECT_GE(cost, best);
                EXPECT_LE(cost, pathCost(m, n, identity)) << "solver " << solver;
            }
        }
    }
}

TEST(StopOrdering, NearestNeighbourTakesTheCheapestNextStop) {
    // From 0 the cheapest step is to 2, from 2 to 1, from 1 to 3.
    const std::vector<float> m{0, 5, 1, 9,  //
                               5, 0, 7, 2,  //
                               1, 3, 0, 8,  //
                               9, 2, 8, 0};
    CPTravellingSalesman salesman(kNearest);
    // In row 2 the cheapest entry is the 1 back to stop 0, which must be passed over because 0 is
    // already visited. The 3 to stop 1 wins over the 8 to stop 3.
    EXPECT_EQ(salesman.solve(nullptr, 2, m.data(), 4), (std::vector<std::uint16_t>{0, 2, 1, 3}));
}

TEST(StopOrdering, TrivialCasesKeepTheIdentityOrder) {
    const std::vector<float> zeros(64, 0.0f);
    const auto three = randomMatrix(3, 5);
    const auto two = randomMatrix(2, 9);
    for (int solver = 0; solver <= 6; ++solver) {  // 6 stands for an unknown type: nearest neighbour
        CPTravellingSalesman a(solver);
        // Two stops with a fixed start, or three with both ends fixed, leave a single order. With
        // all costs zero every order ties, and the identity must survive the tie.
        EXPECT_EQ(a.solve(nullptr, 2, two.data(), 2), (std::vector<std::uint16_t>{0, 1})) << solver;
        CPTravellingSalesman b(solver);
        EXPECT_EQ(b.solve(nullptr, 1, three.data(), 3), (std::vector<std::uint16_t>{0, 1, 2})) << solver;
        CPTravellingSalesman c(solver);
        EXPECT_EQ(c.solve(nullptr, 3, zeros.data(), 8), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7})) << solver;
    }
}

class Recorder : public routing::IPReorderProgress {
public:
    void reorderProgress(float done) override { values.push_back(done); }
    std::vector<float> values;
};

TEST(StopOrdering, ProgressRunsFromZeroToOneInSteps) {
    const auto m = randomMatrix(7, 3);
    for (int solver = 0; solver <= 5; ++solver) {
        Recorder progress;
        CPTravellingSalesman salesman(solver);
        salesman.solve(&progress, 3, m.data(), 7);
        ASSERT_GE(progress.values.size(), 2u);
        EXPECT_EQ(progress.values.front(), 0.0f);
        EXPECT_EQ(progress.values.back(), 1.0f);
        // The loop leaves out the step after the first report and the step to the last one, so
        // these may be smaller than 0.01. With fewer than four reports it checks nothing.
        for (std::size_t i = 2; i + 1 < progress.values.size(); ++i)
            EXPECT_GT(progress.values[i], progress.values[i - 1] + 0.01f) << "solver " << solver;
    }
}

}  // namespace
