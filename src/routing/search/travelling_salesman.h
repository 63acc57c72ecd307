#pragma once

// Stop ordering: the cheapest visiting order of N stops over a matrix of
// travel costs (row = from, column = to), as an open path from the first
// stop to the last. Six solvers share one base: nearest neighbour, branch and
// bound, full permutation, ant colony, simulated annealing and a genetic
// algorithm. Modes: 1 keeps the first and the last stop in place, 2 the first
// only, 3 fixes none.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace routing {

inline constexpr int kReorderKeepEnds = 1;
inline constexpr int kReorderKeepStart = 2;
inline constexpr int kReorderFree = 3;

/// Receives the share of the ordering that is done, 0 to 1.
class IPReorderProgress {
public:
    virtual ~IPReorderProgress() = default;
    virtual void reorderProgress(float done) = 0;
};

/// A visiting order: stop indexes with their cost and an age (genetic solver).
struct SPTour {
    std::vector<std::uint16_t> stops;
    float cost = std::numeric_limits<float>::max();
    std::int32_t age = 0;
};

class CPTSAlgorithm {
public:
    virtual ~CPTSAlgorithm() = default;
    /// Finds the order into the best tour.
    virtual void solve() = 0;

    /// Starts from the identity order and answers the best order found.
    const std::vector<std::uint16_t>& run(IPReorderProgress* sink, int mode, const float* matrix, int n);
    const SPTour& getBest() const { return m_best; }

protected:
    float getCost(int a, int b) const { return m_matrix[a * m_n + b]; }
    /// The sum of the costs between consecutive stops of an order; 0 for one stop.
    float costOf(const std::vector<std::uint16_t>& order) const;
    /// Sets the tour's cost to that of its order.
    void computeTourCost(SPTour& tour) const { tour.cost = costOf(tour.stops); }
    bool isVisited(int i) const { return m_visited[static_cast<std::size_t>(i)] != 0; }
    void setVisited(int i, bool value) { m_visited[static_cast<std::size_t>(i)] = value ? 1 : 0; }
    void clearVisited();
    void reportProgress(float x);
    /// 1 / cost, or 10000 for a cost of 0.
    float getVisibility(int a, int b) const;
    static int randomBetween(int a, int b);
    static float randomUniform(float a, float b);
    static float factorial(int n);
    /// Whether the order costs less than the best; sets its cost.
    bool acceptIfBetter(SPTour& tour) const;
    /// The best tour and its cost become those of the given one.
    void copyTour(const SPTour& tour) { m_best = tour; }
    /// The cheapest not visited stop other than i; -1 when there is none.
    int nearestUnvisited(int i) const;

    int m_mode = kReorderKeepStart;
    SPTour m_best;
    int m_n = 0;
    IPReorderProgress* m_sink = nullptr;
    float m_lastProgress = 0.0f;
    const float* m_matrix = nullptr;
    std::vector<std::uint8_t> m_visited;
};

class CPTSNearestNeighbour : public CPTSAlgorithm {
public:
    void solve() override;
};

class CPTSBranchNBound : public CPTSAlgorithm {
public:
    void solve() override;

private:
    /// A partial order: the stops placed so far and the bound of every order that completes it.
    struct SPBranchAndBoundRecord {
        float bound = 0.0f;
        std::vector<std::uint16_t> stops;
    };
    float boundOf(const std::vector<std::uint16_t>& stops);
    std::size_t m_created = 0;
};

class CPTSPPermutation : public CPTSAlgorithm {
public:
    void solve() override;

private:
    void place(int depth);

    std::vector<std::uint16_t> m_order;
    std::vector<bool> m_free;
    int m_freeCount = 0;
    int m_firstFree = 0;
    double m_completed = 0;
    double m_total = 0;
};

class CPTSAnt : public CPTSAlgorithm {
public:
    void solve() override;
};

class CPTSAnnealing : public CPTSAlgorithm {
public:
    void solve() override;
};

class CPTSGenetic : public CPTSAlgorithm {
public:
    void solve() override;

private:
    void mutate(SPTour& tour, int count) const;
    int m_first = 0;
    int m_last = 0;
};

/// Holds the solver chosen by the route settings' algorithm type.
class CPTravellingSalesman {
public:
    /// 0 nearest neighbour, 1 branch and bound, 2 permutation, 3 ant colony,
    /// 4 annealing, 5 genetic; any other value nearest neighbour.
    explicit CPTravellingSalesman(int type);
    virtual ~CPTravellingSalesman() = default;
    /// The order, valid while this object lives.
    const std::vector<std::uint16_t>& solve(IPReorderProgress* sink, int mode, const float* matrix, int n);

private:
    std::unique_ptr<CPTSAlgorithm> m_algorithm;
};

}  // namespace routing
