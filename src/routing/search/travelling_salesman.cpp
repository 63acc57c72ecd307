/*
 * Searches for a cheap order of stops from a matrix of travel costs, with six interchangeable
 * solvers. CPTravellingSalesman picks one by number and hands each call to run, which resets the
 * shared state, takes the given order as the first best tour and then calls the solver's solve.
 * Solvers replace that best tour only with a strictly cheaper one, so the result never costs more
 * than the input order. The mode decides whether the first stop, both ends or none stay in place.
 * Tours are open paths, with no leg back to the start.
 */
#include "routing/search/travelling_salesman.h"

#include "base/containers/chunked_heap.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace routing {

namespace {

/// Modes other than 1 and 3 count as 2 for every solver but the permutation.
int normalMode(int mode) { return mode == kReorderKeepEnds || mode == kReorderFree ? mode : kReorderKeepStart; }

// Stops are 16-bit indices, so an order can hold at most 65536 of them.
std::vector<std::uint16_t> identity(int n) {
    std::vector<std::uint16_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), std::uint16_t{0});
    return order;
}

}  // namespace

// --------------------------------------------------------------------- base

const std::vector<std::uint16_t>& CPTSAlgorithm::run(IPReorderProgress* sink, int mode, const float* matrix, int n) {
    m_mode = mode;
    m_sink = sink;
    // A negative count is treated as no stops and gives an empty order.
    m_n = std::max(n, 0);
    m_matrix = matrix;
    m_visited.assign(static_cast<std::size_t>(m_n), 0);
    m_best = SPTour();
    // The given order competes as the first candidate: it comes back unchanged when there is
    // nothing to solve or no solver finds a cheaper tour.
    m_best.stops = identity(m_n);
    computeTourCost(m_best);
    m_lastProgress = 0.0f;
    if (m_sink) m_sink->reorderProgress(0.0f);
    // Seeds the generator of the whole process from the clock, so the solvers that draw random
    // numbers may return different orders for the same matrix.
    std::srand(platform::tickCount());
    // Solvers can rely on at least two stops and a matrix that is not null.
    if (m_n >= 2 && m_matrix) solve();
    // Sent straight to the sink, past the step filter of reportProgress, so the end is reported
    // even after a solver that stopped early.
    if (m_sink) m_sink->reorderProgress(1.0f);
    // The reference points into this object and the next run overwrites it; copy the order to keep
    // it longer.
    return m_best.stops;
}

// Adds the legs between neighbours, so n stops have n - 1 legs. Fewer than two stops, or no
// matrix, cost 0.
float CPTSAlgorithm::costOf(const std::vector<std::uint16_t>& order) const {
    float cost = 0.0f;
    if (!m_matrix) return cost;
    for (std::size_t i = 1; i < order.size(); ++i) cost += getCost(order[i - 1], order[i]);
    return cost;
}

void CPTSAlgorithm::clearVisited() { std::fill(m_visited.begin(), m_visited.end(), 0); }

void CPTSAlgorithm::reportProgress(float x) {
    // Passes on only steps of more than one hundredth, which lets solvers call this from inner
    // loops. After 0.50 a value of 0.505 is dropped and 0.52 goes through; a value that falls back
    // is dropped too.
    if (x > m_lastProgress + 0.01f) {
        m_lastProgress = x;
        if (m_sink) m_sink->reorderProgress(x);
    }
}

float CPTSAlgorithm::getVisibility(int a, int b) const {
    const float cost = getCost(a, b);
    // A free leg would divide by zero, so it counts as if it cost 0.0001.
    return cost == 0.0f ? 10000.0f : 1.0f / cost;
}

// The upper end is excluded: (1, 4) draws 1, 2 or 3. An empty range gives a without drawing.
int CPTSAlgorithm::randomBetween(int a, int b) { return b > a ? a + std::rand() % (b - a) : a; }

float CPTSAlgorithm::randomUniform(float a, float b) {
    // Draws one of 10000 even steps starting at a, so between 0 and 1 the largest result is
    // 0.9999.
    return a + static_cast<float>(std::rand() % 10000) * (b - a) / 10000.0f;
}

// 0 and 1 give 1. A float holds the result up to 34; from 35 on it is infinity.
float CPTSAlgorithm::factorial(int n) {
    float f = 1.0f;
    for (int i = 2; i <= n; ++i) f *= static_cast<float>(i);
    return f;
}

bool CPTSAlgorithm::acceptIfBetter(SPTour& tour) const {
    // The cost is stored in the tour whether or not it wins, and callers use it afterwards.
    // Copying the winner is left to them.
    computeTourCost(tour);
    return tour.cost < m_best.cost;
}

int CPTSAlgorithm::nearestUnvisited(int i) const {
    int best = -1;
    for (int j = 0; j < m_n; ++j) {
        if (j == i || isVisited(j)) continue;
        // The strict comparison gives a tie to the lowest index. The result is -1 when no other
        // stop is left.
        if (best < 0 || getCost(i, j) < getCost(i, best)) best = j;
    }
    return best;
}

// --------------------------------------------------------- nearest neighbour

void CPTSNearestNeighbour::solve() {
    const int mode = normalMode(m_mode);
    // A free start is worth trying from each stop, as the greedy choice depends heavily on where
    // it begins; in the other modes stop 0 is the only start.
    const int starts = mode == kReorderFree ? m_n : 1;
    for (int s = 0; s < starts; ++s) {
        clearVisited();
        SPTour tour;
        tour.stops = identity(m_n);
        int lastFree = m_n - 1;
        if (mode == kReorderKeepEnds) {
            // Marking the last stop as visited keeps the greedy choice away from it, and lastFree
            // ends the filling one place earlier.
            setVisited(m_n - 1, true);
            tour.stops[static_cast<std::size_t>(m_n - 1)] = static_cast<std::uint16_t>(m_n - 1);
            lastFree = m_n - 2;
        }
        tour.stops[0] = static_cast<std::uint16_t>(s);
        int current = s;
        for (int j = 1; j <= lastFree; ++j) {
            reportProgress((static_cast<float>(s) + static_cast<float>(j) / static_cast<float>(m_n)) /
                           static_cast<float>(starts));
            // Marked before the search, so that no later step returns to this stop.
            setVisited(current, true);
            const int next = nearestUnvisited(current);
            if (next < 0) break;
            tour.stops[static_cast<std::size_t>(j)] = static_cast<std::uint16_t>(next);
            current = next;
        }
        if (acceptIfBetter(tour)) copyTour(tour);
    }
}

// ---------------------------------------------------------- branch and bound

// The cost of the placed stops, plus for every stop still to be placed the
// cheapest way into it from the last placed stop or another stop still to be
// placed: every one of them must still be entered once, so no completion is
// cheaper.
float CPTSBranchNBound::boundOf(const std::vector<std::uint16_t>& stops) {
    // The marks are rebuilt from the placed stops on each call, because the queue jumps between
    // unrelated partial tours.
    clearVisited();
    for (const std::uint16_t s : stops) setVisited(s, true);
    float bound = 0.0f;
    for (std::size_t i = 1; i < stops.size(); ++i) bound += getCost(stops[i - 1], stops[i]);
    const int last = stops.empty() ? -1 : stops.back();
    for (int u = 0; u < m_n; ++u) {
        if (isVisited(u)) continue;
        float cheapest = std::numeric_limits<float>::max();
        for (int v = 0; v < m_n; ++v) {
            if (v == u || (isVisited(v) && v != last)) continue;
            // Example with stop 0 placed and costs 0-1 = 5, 0-2 = 9, 1-2 = 3, 2-1 = 4: stop 1 adds
            // 4 and stop 2 adds 3, a bound of 7, while the best real tour 0, 1, 2 costs 8.
            cheapest = std::min(cheapest, getCost(v, u));
        }
        if (cheapest < std::numeric_limits<float>::max()) bound += cheapest;
    }
    return bound;
}

void CPTSBranchNBound::solve() {
    const int mode = normalMode(m_mode);
    // Longer partial tours come first, then those with the lower bound. The search so runs depth
    // first and reaches complete tours early, and their cost lets it discard more of the rest.
    // Comparing the stops themselves settles ties in a fixed way.
    const auto lower = [](const SPBranchAndBoundRecord& a, const SPBranchAndBoundRecord& b) {
        if (a.stops.size() != b.stops.size()) return a.stops.size() < b.stops.size();
        if (a.bound != b.bound) return a.bound > b.bound;
        return a.stops < b.stops;
    };
    // The record that must come after the other sits below it in the heap.
    base::CPBinaryHeap<SPBranchAndBoundRecord, decltype(lower)> queue(lower);
    const int firstStops = mode == kReorderFree ? m_n : 1;
    for (int s = 0; s < firstStops; ++s) {
        SPBranchAndBoundRecord r;
        r.stops = {static_cast<std::uint16_t>(s)};
        r.bound = boundOf(r.stops);
        queue.push(r);
        ++m_created;
    }
    // The number of places still open to choice once the pinned stops are set.
    const int free = mode == kReorderKeepEnds ? m_n - 2 : mode == kReorderKeepStart ? m_n - 1 : m_n;
    const int h = mode == kReorderKeepEnds ? m_n - 1 : m_n;
    int progressDepth = 0;
    // Finds the depth at which progress is counted, and d, the number of partial tours there. With
    // 11 stops and a fixed start, d grows 10, 90, 720 and stops at three chosen stops; the fixed
    // one makes the depth 4, and each record of that depth is worth 1/720.
    double d = 1.0;
    while (progressDepth < free && d < 100.0) d *= free - progressDepth++;
    if (mode != kReorderFree) ++progressDepth;
    double sum = 0.0;
    const auto grow = [&](double amount) {
        sum += amount;
        // The root makes the early part move faster: a quarter of the sum shows as one half.
        reportProgress(static_cast<float>(std::sqrt(sum)));
    };
    const int lastCandidate = mode == kReorderKeepEnds ? m_n - 2 : m_n - 1;
    while (!queue.isEmpty()) {
        SPBranchAndBoundRecord r = queue.pop();
        const int depth = static_cast<int>(r.stops.size());
        if (depth == progressDepth) grow(1.0 / d);
        // The best tour may have become cheaper since this record was queued, so its bound is
        // tested again.
        if (!(r.bound < m_best.cost)) continue;
        if (depth == m_n) {
            SPTour tour;
            tour.stops = r.stops;
            computeTourCost(tour);
            if (tour.cost < m_best.cost) copyTour(tour);
            continue;
        }
        for (int k = 0; k <= lastCandidate; ++k) {
            if (std::find(r.stops.begin(), r.stops.end(), k) != r.stops.end()) continue;
            SPBranchAndBoundRecord child;
            child.stops = r.stops;
            child.stops.push_back(static_cast<std::uint16_t>(k));
            // With one stop missing there is no choice left, so it is added at once and a level is
            // saved. When both ends are kept, the missing stop is the last one, since
            // lastCandidate shut it out until now; this is what puts it at the end.
            if (static_cast<int>(child.stops.size()) == m_n - 1) {
                for (int missing = m_n - 1; missing >= 0; --missing) {
                    if (std::find(child.stops.begin(), child.stops.end(), missing) == child.stops.end()) {
                        child.stops.push_back(static_cast<std::uint16_t>(missing));
                        break;
                    }
                }
            }
            // For a complete tour the bound has nothing left to estimate and equals the cost.
            child.bound = boundOf(child.stops);
            ++m_created;
            const int childDepth = static_cast<int>(child.stops.size());
            if (child.bound < m_best.cost) {
                queue.push(std::move(child));
            } else if (childDepth <= progressDepth) {
                // A discarded child never reaches the counting depth, so its share is added here.
                // The number of its descendants is estimated by a power; at the counting depth
                // itself the exponent is 0 and the share is exactly 1/d.
                grow(std::pow(static_cast<double>(h - childDepth + 1), progressDepth - childDepth) / d);
            }
        }
    }
}

// --------------------------------------------------------------- permutation

void CPTSPPermutation::solve() {
    const int mode = m_mode == kReorderKeepEnds || m_mode == kReorderKeepStart ? m_mode : kReorderFree;
    m_order = identity(m_n);
    // These flags stand for positions in the order, not for stops. Pinned positions are closed
    // here and keep their entry from the identity order.
    m_free.assign(static_cast<std::size_t>(m_n), true);
    m_firstFree = 0;
    if (mode != kReorderFree) {
        m_free[0] = false;
        m_firstFree = 1;
    }
    if (mode == kReorderKeepEnds) m_free[static_cast<std::size_t>(m_n - 1)] = false;
    m_freeCount = static_cast<int>(std::count(m_free.begin(), m_free.end(), true));
    // The number of orders to try, used for progress only: 4 free stops give 2 * 3 * 4 = 24.
    m_total = 2.0;
    for (int i = 3; i <= m_freeCount; ++i) m_total *= i;
    m_completed = 0;
    if (m_freeCount > 0) place(0);
}

// Tries the next stop in each open position and recurses, so a full order is reached once per
// permutation. With four stops and both ends kept, stops 1 and 2 give 0 1 2 3 and 0 2 1 3. The
// work grows with the factorial of the free stops.
void CPTSPPermutation::place(int depth) {
    if (depth == m_freeCount) {
        ++m_completed;
        reportProgress(static_cast<float>(m_completed / m_total));
        SPTour tour;
        tour.stops = m_order;
        if (acceptIfBetter(tour)) copyTour(tour);
        return;
    }
    const auto stop = static_cast<std::uint16_t>(m_firstFree + depth);
    for (int p = 0; p < m_n; ++p) {
        if (!m_free[static_cast<std::size_t>(p)]) continue;
        m_free[static_cast<std::size_t>(p)] = false;
        m_order[static_cast<std::size_t>(p)] = stop;
        place(depth + 1);
        // Opened again on the way back, otherwise the other branches would run out of positions.
        // m_order needs no such step, as each position is rewritten before the next full order.
        m_free[static_cast<std::size_t>(p)] = true;
    }
}

// --------------------------------------------------------------- ant colony

void CPTSAnt::solve() {
    constexpr int kIterations = 10000;
    constexpr float kEvaporation = 0.5f;
    constexpr float kSmoothing = 0.05f;
    constexpr float kInitialPheromone = 0.001f;
    const int mode = normalMode(m_mode);
    const int n = m_n;
    const int bound = mode == kReorderKeepEnds ? n - 1 : n;
    // One value per directed leg, at from * n + to, so both directions learn separately.
    std::vector<float> pheromone(static_cast<std::size_t>(n * n), kInitialPheromone);
    std::vector<SPTour> ants(static_cast<std::size_t>(n));
    std::vector<float> weights(static_cast<std::size_t>(n));
    long long sinceBetter = 0;
    for (int k = 0; k < kIterations; ++k) {
        reportProgress(static_cast<float>(k + 1) / kIterations);
        for (int a = 0; a < n; ++a) {
            SPTour& tour = ants[static_cast<std::size_t>(a)];
            tour.stops = identity(n);
            clearVisited();
            // next is the position to fill after the first random stop: 1 when the start is free,
            // 2 when stop 0 is pinned.
            int next = 1;
            if (mode != kReorderFree) {
                tour.stops[0] = 0;
                setVisited(0, true);
                next = 2;
                if (mode == kReorderKeepEnds) setVisited(n - 1, true);
            }
            // False when both ends are kept and there are just two stops: nothing remains to be
            // chosen.
            if (next - 1 < bound) {
                // The first chosen stop is drawn evenly, without pheromone, which spreads the ants
                // over different beginnings.
                int g = randomBetween(next - 1, bound);
                tour.stops[static_cast<std::size_t>(next - 1)] = static_cast<std::uint16_t>(g);
                while (next < bound) {
                    setVisited(g, true);
                    float sum = 0.0f;
                    int count = 0;
                    int lastFree = -1;
                    for (int j = 0; j < n; ++j) {
                        if (isVisited(j)) continue;
                        // A leg attracts more when it is cheap and when earlier tours that used it
                        // were cheap.
                        weights[static_cast<std::size_t>(j)] =
                            pheromone[static_cast<std::size_t>(g * n + j)] * getVisibility(g, j);
                        sum += weights[static_cast<std::size_t>(j)];
                        ++count;
                        lastFree = j;
                    }
                    if (count == 0) break;
                    // Draws a point on a wheel of slices. Smoothing widens all slices together by
                    // 5 percent of the sum, hence the factor 1.05: weights 3 and 1 have slices 3.1
                    // and 1.1, together 4.2. So even a leg with almost no weight can be drawn.
                    float e = randomUniform(0.0f, sum) * 1.05f;
                    // Used when rounding leaves a small rest of e after the last slice.
                    int chosen = lastFree;
                    for (int j = 0; j < n; ++j) {
                        if (isVisited(j)) continue;
                        e -= kSmoothing * sum / static_cast<float>(count) + weights[static_cast<std::size_t>(j)];
                        if (e <= 0.0f) {
                            chosen = j;
                            break;
                        }
                    }
                    tour.stops[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(chosen);
                    g = chosen;
                    ++next;
                }
            }
            if (mode == kReorderKeepEnds)
                tour.stops[static_cast<std::size_t>(n - 1)] = static_cast<std::uint16_t>(n - 1);
            // acceptIfBetter has to stand first in the condition: it fills in tour.cost, which the
            // deposit below needs for each ant.
            if (acceptIfBetter(tour) && (a == 0 || mode == kReorderFree)) {
                copyTour(tour);
                sinceBetter = 0;
            } else if (++sinceBetter > static_cast<long long>(n) * 2000) {
                // Each iteration sends n ants, so this ends the search after about 2000 iterations
                // without a new best tour.
                return;
            }
        }
        // Old trails fade before new ones are added, and both happen after all ants have finished,
        // so the ants of one iteration see the same pheromone.
        for (float& tau : pheromone) tau *= kEvaporation;
        for (const SPTour& tour : ants) {
            // A tour that costs nothing deposits what a free step is seen as.
            const float deposit = tour.cost > 0.0f ? 1.0f / tour.cost : 10000.0f;
            // A cheaper tour leaves more on its legs: cost 50 adds 0.02 to each, cost 100 adds
            // 0.01.
            for (std::size_t i = 1; i < tour.stops.size(); ++i)
                pheromone[static_cast<std::size_t>(tour.stops[i - 1] * n + tour.stops[i])] += deposit;
        }
    }
}

// --------------------------------------------------------------- annealing

void CPTSAnnealing::solve() {
    const int mode = normalMode(m_mode);
    SPTour current;
    current.stops = identity(m_n);
    computeTourCost(current);
    const int first = mode == kReorderFree ? 0 : 1;
    const int last = mode == kReorderKeepEnds ? m_n - 2 : m_n - 1;
    const int movable = last - first + 1;
    // One movable stop has no other order, and its factorial would make the logarithm below take
    // 0.
    if (movable < 2) return;
    float total = 0.0f;
    for (int i = 0; i < m_n * m_n; ++i) total += m_matrix[i];
    // The starting temperature is the mean matrix entry, diagonal included, which ties it to the
    // scale of the costs.
    const float start = total / static_cast<float>(m_n * m_n);
    // More movable stops mean a lower final temperature: for 5 it is 1 / ln(10 * 119), about 0.14.
    const float end = 1.0f / std::log(10.0f * (factorial(movable) - 1.0f));
    int moves = 10;
    // Each round cools by 1 percent and allows 100 more moves than the last: 10, 110, 210. If the
    // start is not above the end, no round runs and the given order stays.
    for (float t = start; t > end; t *= 0.99f, moves += 100) {
        reportProgress(1.0f - (t - end) / (start - end));
        for (int move = 0; move < moves; ++move) {
            const int a = randomBetween(first, last + 1);
            const int b = randomBetween(first, last + 1);
            if (a == b) break;
            std::swap(current.stops[static_cast<std::size_t>(a)], current.stops[static_cast<std::size_t>(b)]);
            const float cost = costOf(current.stops);
            const float delta = cost - current.cost;
            if (delta < 0.0f) {
                current.cost = cost;
                // Saved at once, because the current tour may get worse again later.
                if (cost < m_best.cost) copyTour(current);
            } else if (std::exp(-delta / t) > randomUniform(0.0f, 1.0f)) {
                // Accepts a tour that is no better, to get out of a local minimum. A rise of 10 at
                // temperature 20 passes with a chance of about 0.61, and less often as it cools;
                // an equal cost always passes.
                current.cost = cost;
            } else {
                // Swapping the same two positions again undoes the move, so current.cost still
                // fits the order.
                std::swap(current.stops[static_cast<std::size_t>(a)], current.stops[static_cast<std::size_t>(b)]);
            }
        }
    }
}

// ---------------------------------------------------------------- genetic

void CPTSGenetic::mutate(SPTour& tour, int count) const {
    // Each round swaps two blocks of equal length within the movable positions, so pinned stops
    // stay put. At least two movable positions are needed, or the search for a different b would
    // not end; solve checks this first.
    for (int i = 0; i < count; ++i) {
        int a = randomBetween(m_first, m_last + 1);
        int b = randomBetween(m_first, m_last + 1);
        while (b == a) b = randomBetween(m_first, m_last + 1);
        if (a > b) std::swap(a, b);
        // Keeps the first block from running into the second and the second from passing m_last.
        // With m_last 8, a = 2 and b = 6 the limit is 3; a length of 2 swaps positions 2 and 3
        // with 6 and 7.
        const int length = std::min(b - a, m_last - b + 1);
        const int n = randomBetween(1, length + 1);
        for (int k = 0; k < n; ++k)
            std::swap(tour.stops[static_cast<std::size_t>(a + k)], tour.stops[static_cast<std::size_t>(b + k)]);
    }
    computeTourCost(tour);
}

void CPTSGenetic::solve() {
    constexpr int kGenerations = 1000;
    constexpr int kAgeLimit = 5;
    const int mode = normalMode(m_mode);
    m_first = mode == kReorderFree ? 0 : 1;
    m_last = mode == kReorderKeepEnds ? m_n - 2 : m_n - 1;
    if (m_last - m_first + 1 < 2) return;
    const auto byCost = [](const SPTour& a, const SPTour& b) { return a.cost < b.cost; };
    std::vector<SPTour> population(static_cast<std::size_t>(m_n));
    for (SPTour& individual : population) {
        individual.stops = identity(m_n);
        // As many mutations as stops scatter the first population away from the given order.
        mutate(individual, m_n);
    }
    std::stable_sort(population.begin(), population.end(), byCost);
    const std::size_t limit = static_cast<std::size_t>(10 * m_n);
    for (int g = 0; g < kGenerations; ++g) {
        reportProgress(static_cast<float>(g + 1) / kGenerations);
        // Fixed before breeding, since children are appended to the same vector and must not breed
        // in the generation that made them.
        const std::size_t ranked = population.size();
        for (std::size_t r = 0; r < ranked; ++r) {
            // Relies on the population being sorted by cost: the best gets 9 children, the second
            // 4, the others 1.
            int children = r == 0 ? 9 : r == 1 ? 4 : 1;
            ++population[r].age;
            while (children > 0) {
                // A full copy, and the parent is reached by index each time, because push_back may
                // move the whole vector.
                SPTour child = population[r];
                mutate(child, 1);
                // From age 5 on, an individual gives its place to its last child instead of living
                // beside it.
                if (children <= 1 && population[r].age >= kAgeLimit) {
                    population[r] = std::move(child);
                    break;
                }
                population.push_back(std::move(child));
                --children;
            }
        }
        // The new children are not sorted in yet, so the cheapest is searched for in the whole
        // population. A heavily mutated copy of it joins as fresh material.
        SPTour best = population.front();
        for (const SPTour& individual : population)
            if (individual.cost < best.cost) best = individual;
        mutate(best, m_n);
        population.push_back(std::move(best));
        std::stable_sort(population.begin(), population.end(), byCost);
        // Cuts the costliest individuals once there are more than ten per stop; sorting has to
        // come first.
        if (population.size() > limit) population.resize(limit);
        // The cheapest individual can be replaced through age in a later generation, so it is
        // saved in each one.
        if (population.front().cost < m_best.cost) copyTour(population.front());
    }
}

// ------------------------------------------------------------------ holder

CPTravellingSalesman::CPTravellingSalesman(int type) {
    // An unknown number gets the nearest neighbour solver, so solve has an algorithm to call
    // whatever type was passed.
    switch (type) {
    case 1:
        m_algorithm = std::make_unique<CPTSBranchNBound>();
        break;
    case 2:
        m_algorithm = std::make_unique<CPTSPPermutation>();
        break;
    case 3:
        m_algorithm = std::make_unique<CPTSAnt>();
        break;
    case 4:
        m_algorithm = std::make_unique<CPTSAnnealing>();
        break;
    case 5:
        m_algorithm = std::make_unique<CPTSGenetic>();
        break;
    default:
        m_algorithm = std::make_unique<CPTSNearestNeighbour>();
        break;
    }
}

const std::vector<std::uint16_t>& CPTravellingSalesman::solve(IPReorderProgress* sink, int mode, const float* matrix,
                                                              int n) {
    // The returned order belongs to the held algorithm: it lasts until the next solve or the end
    // of this object.
    return m_algorithm->run(sink, mode, matrix, n);
}

}  // namespace routing
