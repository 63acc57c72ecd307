#pragma once

// A benchmark program is a set of figures. Each figure is a function that
// measures something and reports one or more values by name; the program's
// main prints them one a line as "name value" and nothing else on stdout.
//
//   WENDAR_FIGURE(base_map) {
//       const double ours = bench::seconds([&] { ... });
//       const double theirs = bench::seconds([&] { ... });
//       bench::report("base.map_vs_std", ours / theirs);
//   }
//
// A figure selects by its id, its first '_' read as the dot: base_map runs for
// "base", "base.map" and "base.map_vs_std". One whose values are named apart
// from its id lists them all after it, so that each value's full name selects
// it, and a longer name that merely begins with the id does not:
//
//   WENDAR_FIGURE(routing_astar, "routing.astar_ms", "routing.vs_dijkstra") { ... }
//
// A figure whose values take work of their own asks `bench::wanted` before it
// does that work, so that one value's name runs only what that value needs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace bench {

/// Prints "name value" on stdout, when the run asks for that value.
void report(const std::string& name, double value);

/// Whether the run asks for the value of that name: whether `report` would print it.
bool wanted(const std::string& name);

/// Ends the run, naming the step, when a step that a figure stands on fails (a negative result code): a figure
/// measured on a file that did not open would mislead.
void require(std::int32_t result, const char* step);

/// The best wall time in seconds of `repeat` runs of the work.
template <class F>
double seconds(F&& work, int repeat = 3) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

/// The best wall times in seconds of two pieces of work measured in alternation, `rounds` times each: a machine
/// that is busy for a while then slows both alike, and a ratio of the two compares like with like.
template <class A, class B>
std::pair<double, double> alternatingSeconds(A&& first, B&& second, int rounds) {
    double bestFirst = 1e300, bestSecond = 1e300;
    for (int i = 0; i < rounds; ++i) {
        bestFirst = std::min(bestFirst, seconds(first, 1));
        bestSecond = std::min(bestSecond, seconds(second, 1));
    }
    return {bestFirst, bestSecond};
}

/// Keeps the compiler from dropping a value that is computed only to be measured.
template <class T>
void keep(T&& value) {
    benchmark::DoNotOptimize(value);
}

/// The folder of real data named by WENDAR_TEST_DATA, or empty; a figure that
/// needs it says so on stderr and reports nothing.
std::string realDataFolder();

struct FigureRegistration {
    FigureRegistration(const char* name, void (*run)(), std::initializer_list<const char*> values = {});
};

}  // namespace bench

#define WENDAR_FIGURE(id, ...)                                                                             \
    static void wendarFigure_##id();                                                                       \
    static const ::bench::FigureRegistration wendarFigureReg_##id(#id, &wendarFigure_##id, {__VA_ARGS__}); \
    static void wendarFigure_##id()
