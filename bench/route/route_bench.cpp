// A route of about 50 km across Liechtenstein, built with the map builder and
// attached through the kernel as the programs do: one progress update as the
// vehicle drives it (the median over the drive), and a save and load of the
// route as a route file.

#include "base/coords/coord_converter.h"
#include "data/object_cache.h"
#include "kernel/config/flavour.h"
#include "kernel/kernel.h"
#include "kernel/route_files.h"
#include "platform/os/path.h"
#include "routing/calculator/route_calculator.h"
#include "support/figures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SPPlace {
    double lat, lon;
};
// Ruggell in the north, up to Malbun in the mountains, down to Balzers in the south and back to Vaduz.
constexpr SPPlace kStops[] = {{47.2386, 9.5262}, {47.1017, 9.6094}, {47.0667, 9.5025}, {47.1410, 9.5209}};

base::SPDPoint toUnits(const SPPlace& p, double metresPerUnit) {
    data::CPObjectCache* cache = nullptr;
    data::getObjectCache(&cache);
    double northing = 0, easting = 0;
    cache->getCoordConverter()->geoToGrid(p.lat, p.lon, northing, easting);
    return base::SPDPoint(std::round(easting / metresPerUnit), std::round(northing / metresPerUnit));
}

/// The median time in microseconds of one progress update, a fix every 20 m along the route line.
double progressMicroseconds(routing::CPMemoryRouteCalculatorImplementation& calc, double metresPerUnit) {
    const geometry::CPPolylineGeometry& line = *calc.getRoutePolyline();
    const base::CPPOINT* p = line.getPoints();
    routing::SPCalcRunState& run = calc.getRunState();
    run.tracking = 1;
    run.positionKnown = true;
    run.speed = 60.0;
    std::vector<double> times;
    const double step = 20.0 / metresPerUnit;
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, length = std::hypot(dx, dy);
        run.heading = std::fmod(std::atan2(dx, dy) * 180.0 / std::numbers::pi + 360.0, 360.0);
        for (double at = 0; at < length; at += step) {
            run.lastPosition = base::SPDPoint(p[i - 1].x + dx * at / length, p[i - 1].y + dy * at / length);
            const auto start = std::chrono::steady_clock::now();
            bench::keep(calc.updateRouteProgress());
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            times.push_back(took.count());
        }
    }
    if (times.empty()) return 0.0;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

}  // namespace

WENDAR_FIGURE(route) {
    const std::string data = bench::realDataFolder();
    if (data.empty()) return;
    const fs::path work = fs::temp_directory_path() / ("wendar-route-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string command = std::string(MAPBUILD_PROGRAM) + " '" +
                                (fs::path(data) / "liechtenstein.osm.pbf").string() + "' '" + (work / "maps").string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "route: the map builder failed\n";
        fs::remove_all(work);
        return;
    }
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    if (base::failed(kernel->attachData(platform::paths().fromHost(work / "maps").c_str()))) {
        std::cerr << "route: the map could not be attached\n";
        fs::remove_all(work);
        return;
    }
    const double metresPerUnit = kernel->getObjectCache()->getStoredMetresPerUnit();
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    routing::getRouteCalculator(&calc);
    for (const SPPlace& place : kStops) calc->addStop(toUnits(place, metresPerUnit), routing::kRouteTypeQuickest);
    if (base::failed(calc->recalculateRoute(routing::kCalcFull)) || !calc->getRoutePolyline()) {
        std::cerr << "route: no route across the country\n";
        fs::remove_all(work);
        return;
    }
    std::cerr << "route: " << calc->getTotalLength() / 1000.0 << " km\n";
    bench::report("route.progress_us", progressMicroseconds(*calc, metresPerUnit));

    const std::u16string file = platform::paths().fromHost(work / "trip.route");
    const double roundTrip = bench::seconds(
        [&] {
            bench::keep(kernel::saveRoute(file.c_str()));
            bench::keep(kernel::loadRoute(file.c_str()));
        },
        10);
    bench::report("route.file_roundtrip_ms", roundTrip * 1000.0);
    routing::releaseRouteCalculator();
    kernel::CPKernel::deleteInstance();
    fs::remove_all(work);
}
