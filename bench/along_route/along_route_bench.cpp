// The points of interest along a route of some 50 km across Liechtenstein, of every kind the map holds, as the
// searcher takes them when a new route begins: the route ahead of the position, the data's regions that meet it,
// every point beside it measured along it, and the warning list. search.along_route_ms: the median of 15 such
// searches. Needs the real data; says so and reports nothing without it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/app/navigation_controller.h"
#include "device/search/poi_environment.h"
#include "device/services/gps_manager.h"
#include "features/poi_storage.h"
#include "routing/calculator/town_fixture.h"
#include "support/figures.h"
#include "support/test_data.h"

namespace {

using namespace device;

/// The stops of the route, in degrees: from Ruggell up to Malbun, down to Balzers and back north to Schaan.
constexpr struct {
    double lat, lon;
} kStops[] = {{47.2447, 9.5261}, {47.1016, 9.6101}, {47.0664, 9.5030}, {47.1650, 9.5096}};
constexpr double kWantedMetres = 50000.0;
constexpr int kRuns = 15;

class Country : public calctest::Liechtenstein {
public:
    Country() {
        SetUpTestSuite();
        if (!folder_) return;
        SetUp();
        base::ignoreResult(features::registerPOIClasses(), "setup: the checks that follow see what it did");
    }
    ~Country() override {
        if (graph) {
            CPNavigationController::destroyInstance();
            CPGPSManager::destroyInstance();
            TearDown();
        }
        delete folder_;
        folder_ = nullptr;
    }
    void TestBody() override {}
    bool valid() const { return graph != nullptr; }

    /// The route through the stops; its length in metres, 0 when it cannot be made.
    double route() {
        auto calc = calculator();
        CPNavigationController& controller = CPNavigationController::getInstance();
        for (const auto& stop : kStops) {
            const base::SPDPoint at = fromDegrees(stop.lat, stop.lon);
            const SPStopPoint point{static_cast<float>(at.x), static_cast<float>(at.y), 0};
            if (!controller.appendDestination({}, &point)) return 0.0;
        }
        if (controller.calculateRoute(false, true, false) != 1 || !calc->getRouteLine()) return 0.0;
        const geometry::CPPOINT* p = calc->getRouteLine()->getPoints();
        CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        gps.fixStatus = 'A';
        gps.setMapPosition(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
        gps.speed = 50.0f;
        return calc->getLengthOfRoute();
    }
};

}  // namespace

WENDAR_FIGURE(search_along_route) {
    if (!testsupport::realDataFile("liechtenstein.osm.pbf")) {
        std::fprintf(stderr, "search.along_route_ms: WENDAR_TEST_DATA lacks liechtenstein.osm.pbf\n");
        return;
    }
    // The searcher keeps its choice in the settings: those of this run, not the user's.
    testsupport::TempFolder settings;
    setenv("WENDAR_REGISTRY", (settings / "registry").c_str(), 1);
    Country country;
    const double length = country.valid() ? country.route() : 0.0;
    if (length <= 0.0) {
        std::fprintf(stderr, "search.along_route_ms: the route across the country could not be made\n");
        return;
    }
    CPDevicePOIEnvironment environment;
    CPPOISearcher searcher(&environment, nullptr);
    searcher.removeAllCategories();
    // Every kind of point the map holds, each taken up to the route's end.
    for (std::uint16_t code = 2001; code <= 3199; ++code) {
        if (!environment.hasFeatureCode(code)) continue;
        CPPOISearcherCategoryInfo info;
        info.featureCodes = {code};
        CPPOISearcherCategory category = info.makeCategory();
        category.maxDistance = static_cast<float>(std::max(length, kWantedMetres) - CPPOISearcher::kSearchStep);
        searcher.addCategory(category);
    }
    std::vector<double> took;
    std::size_t found = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        searcher.search(true);
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        found = 0;
        for (std::size_t c = 0; c < searcher.getChosenCategories().size(); ++c) found += searcher.getFound(c).size();
    }
    std::sort(took.begin(), took.end());
    std::fprintf(stderr, "search.along_route_ms: %.1f km route, %zu kinds, %zu points beside it\n", length / 1000.0,
                 searcher.getChosenCategories().size(), found);
    bench::report("search.along_route_ms", took[took.size() / 2]);
    unsetenv("WENDAR_REGISTRY");
}
