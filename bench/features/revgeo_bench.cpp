// Reverse geocoding and the nearest-road search over a built town of 40,000
// streets on a 50 km square, per query, against a scan of every road
// element for the same points.

#include "../../tests/features/road_sketch.h"
#include "features/anty_geocoder.h"
#include "features/road_search.h"
#include "geometry/calculator_hooks.h"
#include "support/figures.h"

#include <limits>
#include <random>
#include <vector>

namespace {

// Both the side of the town and the upper limit of the query points, so the queries fall within
// the square the town is built on.
constexpr int kSide = 50000;
constexpr int kRoads = 40000;
constexpr int kQueries = 100000;
// A scan looks at all the roads for each point, so it is given only the first 1000 of the points.
// It must not exceed kQueries, since scanSeconds indexes the points without a check.
constexpr int kScanned = 1000;
// The side of the square regions in which the data set keeps its roads.
constexpr int kRegionSide = 1000;

// The fixed seed gives both figures the same points. Both limits are inclusive, so a point may lie
// on the edge of the square.
std::vector<roadtest::CPPOINT> randomPoints(int count) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> coordinate(0, kSide);
    std::vector<roadtest::CPPOINT> points(static_cast<std::size_t>(count));
    for (auto& p : points) p = {coordinate(random), coordinate(random)};
    return points;
}

/// The nearest element by looking at every element of every road.
double scanEveryRoad(const std::vector<roadtest::SketchFCRoad*>& roads, const roadtest::CPPOINT& p) {
    double best = std::numeric_limits<double>::max();
    // One geometry serves all the elements and is refilled for each of them.
    geometry::CPPolylineGeometry piece;
    const geometry::CPPointGeometry from(p.x, p.y);
    for (auto* road : roads) {
        for (int e = 0; e < road->getElementCount(); ++e) {
            double d = 0;
            // The order matters: the distance is taken only once the piece has been filled. An
            // element that fails either step is passed over, and if none succeeds the answer stays
            // at the largest double.
            if (base::succeeded(road->getElementPolyline(e, &piece)) &&
                base::succeeded(geometry::pointDistance(from, piece, &d)) && d < best) {
                best = d;
            }
        }
    }
    return best;
}

// Seconds per point, not for the whole run, so that the result can be set against the time of a
// single query.
double scanSeconds(const std::vector<roadtest::SketchFCRoad*>& roads, const std::vector<roadtest::CPPOINT>& points) {
    return bench::seconds(
               [&] {
                   for (int i = 0; i < kScanned; ++i) bench::keep(scanEveryRoad(roads, points[i]));
               },
               1) /
           kScanned;
}

}  // namespace

WENDAR_FIGURE(features_revgeo) {
    // Declared before the object that installs it, so the cache is destroyed after that one.
    roadtest::SketchRoadCache cache(kRegionSide);
    // The same seed in both figures builds the same town for each.
    roadtest::buildRandomTown(cache, kRoads, kSide, 23);
    roadtest::InstalledCache installed(cache);
    const auto points = randomPoints(kQueries);
    features::CPAntyGeocoder geocoder;
    const double perQuery = bench::seconds(
                                [&] {
                                    for (const auto& p : points) bench::keep(geocoder.geocode(p.x, p.y, 0, 0, 0));
                                },
                                1) /
                            kQueries;
    // Asks again for just the points the scan will see, so that the ratio compares equal work and
    // not a thousand points with a hundred thousand.
    const double firstQueries = bench::seconds(
                                    [&] {
                                        for (int i = 0; i < kScanned; ++i)
                                            bench::keep(geocoder.geocode(points[i].x, points[i].y, 0, 0, 0));
                                    },
                                    1) /
                                kScanned;
    bench::report("features.revgeo_us", perQuery * 1e6);
    // Time per query over time per scanned point: 0.01 would mean that the geocoder is a hundred
    // times as fast as the scan.
    bench::report("features.revgeo_vs_scan", firstQueries / scanSeconds(cache.roads, points));
}

WENDAR_FIGURE(features_nearest) {
    roadtest::SketchRoadCache cache(kRegionSide);
    roadtest::buildRandomTown(cache, kRoads, kSide, 23);
    roadtest::InstalledCache installed(cache);
    const auto points = randomPoints(kQueries);
    // Shared by all the queries and written by the search; only the returned value is kept for the
    // measurement.
    kernel::SPObjectRef found;
    const auto nearest = [&](const roadtest::CPPOINT& p) {
        return features::findNearestRoadElement(p.x, p.y, &found, nullptr, features::kAccessAny);
    };
    const double perQuery = bench::seconds(
                                [&] {
                                    for (const auto& p : points) bench::keep(nearest(p));
                                },
                                1) /
                            kQueries;
    // As in the geocoding figure, the first 1000 points are timed separately for the comparison
    // with the scan.
    const double firstQueries = bench::seconds(
                                    [&] {
                                        for (int i = 0; i < kScanned; ++i) bench::keep(nearest(points[i]));
                                    },
                                    1) /
                                kScanned;
    bench::report("features.nearest_road_us", perQuery * 1e6);
    bench::report("features.nearest_road_vs_scan", firstQueries / scanSeconds(cache.roads, points));
}
