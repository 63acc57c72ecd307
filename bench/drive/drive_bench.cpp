// Driving across Liechtenstein (the sample town without the real data) through the device program's guidance:
// the navigation controller's route, the calculator's tracking with the voice guidance and the navigation info
// provider subscribed, one fix a second at 50 km/h on the replaced clock. drive.reroute_ms: from the first fix off
// the route to the new route, median of 20 departures. drive.rss_mb and drive.growth_mb: the process's peak
// resident memory over an hour's driving back and forth, and its growth between minute 10 and minute 60.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/services/gps_manager.h"
#include "platform/os/clock.h"
#include "routing/calculator/town_fixture.h"
#include "support/figures.h"

namespace {

using namespace device;

struct Display : CPNavigationInfoSubscriber {
    void navigationInfoChanged(const SPNavigationInfo& info) override { remaining = info.remainingDistance; }
    float remaining = 0.0f;
};

/// Points every `step` map units along a line, with the heading of their segment.
std::vector<std::pair<base::SPDPoint, float>> along(const std::vector<base::CPPOINT>& p, double step) {
    std::vector<std::pair<base::SPDPoint, float>> out;
    double walked = 0, next = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, len = std::hypot(dx, dy);
        for (; next <= walked + len; next += step) {
            const double t = len > 0 ? (next - walked) / len : 0;
            out.push_back({base::SPDPoint(p[i - 1].x + t * dx, p[i - 1].y + t * dy),
                           calctest::bearingOf(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y)});
        }
        walked += len;
    }
    return out;
}

double residentMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0.0;
}

/// A map with guidance on it: Liechtenstein when the real data is there, else the sample town. valid() is false
/// when the map could not be built.
template <class Map>
class Drive : public Map {
public:
    Drive() {
        Map::SetUpTestSuite();
        Map::SetUp();
        if (!this->graph) return;
        platform::setClock(&clock);
        calc = this->calculator();
        CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        gps.fixStatus = 'A';
        gps.satellitesUsed = 7;
        CPNavigationController::getInstance().subscribeInfo(&display);
    }
    ~Drive() override {
        if (this->graph) {
            CPNavigationController::getInstance().unsubscribeInfo(&display);
            CPNavigationInfoProvider::destroyInstance();
            CPNavigationController::destroyInstance();
            CPGPSManager::destroyInstance();
            platform::setClock(nullptr);
            Map::TearDown();
        }
        Map::TearDownTestSuite();
    }
    void TestBody() override {}
    bool valid() const { return this->graph != nullptr && calc; }
    using Map::roads;
    double unitMetres() const { return this->metresPerUnit; }

    /// Picks the ends of the drive: the first road of the data and, of a few roads from the other end of the
    /// list, the one whose route is longest.
    bool chooseEnds() {
        const auto& roads = this->roads;
        if (roads.size() < 2) return false;
        ends[0] = middleVertex(roads.front());
        float longest = 0.0f;
        const std::size_t step = std::max<std::size_t>(1, roads.size() / 40);
        for (std::size_t i = roads.size() - 1, tried = 0; i > 0 && tried < 10; i -= std::min(i, step), ++tried) {
            const SPStopPoint candidate = middleVertex(roads[i]);
            if (route(ends[0], candidate) && calc->getLengthOfRoute() > longest) {
                longest = calc->getLengthOfRoute();
                ends[1] = candidate;
            }
        }
        return longest > 0.0f;
    }
    /// A new route between two points.
    bool route(const SPStopPoint& from, const SPStopPoint& to) {
        CPNavigationController& controller = CPNavigationController::getInstance();
        controller.clearRoute();
        controller.appendDestination({}, &from);
        controller.appendDestination({}, &to);
        return controller.calculateRoute(false, true, false) == 1 && calc->getRouteLine();
    }
    std::vector<base::CPPOINT> routeLine() const {
        const geometry::CPPolylineGeometry* line = calc->getRouteLine();
        return {line->getPoints(), line->getPoints() + line->getPointCount()};
    }
    /// One fix, a second after the last; answers the tracking's result (1: the vehicle left the route).
    int fix(const base::SPDPoint& at, float heading, float speed = 50.0f) {
        CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        base::SPDPoint p = at;
        gps.setMapPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        gps.speed = speed;
        const int result = calc->trackPosition(&p, speed, &heading, 0);
        gps.setMapPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        CPSoundPlayer& player = CPNavigationController::getInstance().getVoiceGuidance().getPlayer();
        // The bench measures the guidance, not the sound: whatever was queued is dropped unheard.
        (void)player.stop();
        (void)player.clear();
        clock.advance(1000);
        return result;
    }

    platform::ManualClock clock;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    Display display;
    SPStopPoint ends[2];

private:
    static SPStopPoint middleVertex(const calctest::TownRoad& road) {
        const auto& p = road.points[road.points.size() / 2];
        return {static_cast<float>(p.x), static_cast<float>(p.y), 0};
    }
};

/// 14 m a second: 50 km/h.
constexpr double kStepMetres = 14.0;

/// Counts the routes the calculator makes.
struct RouteWatch : routing::CPChangeRouteCalculatorSubscriber {
    base::HRESULT routeChanged(directions::CPSchedule*) override {
        ++routes;
        return base::S_OK;
    }
    base::HRESULT trackingEvent(int, double, int) override { return base::S_OK; }
    int routes = 0;
};

/// A road away from the route, near its middle: the first road of the data that starts 200 to 600 m from the
/// middle and keeps 150 m from every point of the route; null when there is none.
template <class Map>
const calctest::TownRoad* sideRoad(const Drive<Map>& drive, const std::vector<base::CPPOINT>& line,
                                   const base::SPDPoint& middle) {
    const double unit = drive.unitMetres();
    auto metres = [unit](double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0) * unit; };
    for (const calctest::TownRoad& road : drive.roads) {
        if (road.points.size() < 2) continue;
        const auto& a = road.points.front();
        const double far = metres(a.x, a.y, middle.x, middle.y);
        if (far < 200.0 || far > 600.0) continue;
        bool clear = true;
        for (const auto& p : road.points)
            for (const auto& q : line)
                if (metres(p.x, p.y, q.x, q.y) < 150.0) clear = false;
        if (clear) return &road;
    }
    return nullptr;
}

/// Twenty times: the route from one end to the other, driven to its middle, then left for a road away from it
/// until the tracking makes a new route; the time of the fix that made it is the figure.
template <class Map>
void measureReroute() {
    Drive<Map> drive;
    if (!drive.valid() || !drive.chooseEnds()) {
        std::fprintf(stderr, "drive: the map could not be built or routed\n");
        return;
    }
    RouteWatch watch;
    base::ignoreResult(drive.calc->addChangeSubscriber(&watch), "setup: the checks that follow see what it did");
    const double step = kStepMetres / drive.unitMetres();
    std::vector<double> took;
    for (int departure = 0; departure < 20; ++departure) {
        if (!drive.route(drive.ends[0], drive.ends[1])) break;
        const std::vector<base::CPPOINT> line = drive.routeLine();
        const auto fixes = along(line, step);
        if (fixes.size() < 4) break;
        for (std::size_t i = 0; i < fixes.size() / 2; ++i) drive.fix(fixes[i].first, fixes[i].second);
        const calctest::TownRoad* side = sideRoad(drive, line, fixes[fixes.size() / 2].first);
        if (!side) break;
        const int before = watch.routes;
        for (const auto& [at, heading] : along(side->points, step)) {
            const auto start = std::chrono::steady_clock::now();
            drive.fix(at, heading);
            if (watch.routes != before) {
                took.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                break;
            }
        }
    }
    base::ignoreResult(drive.calc->removeChangeSubscriber(&watch), "setup: the checks that follow see what it did");
    if (took.size() < 20) {
        std::fprintf(stderr, "drive: only %zu of 20 departures made a new route\n", took.size());
        return;
    }
    std::sort(took.begin(), took.end());
    bench::report("drive.reroute_ms", (took[9] + took[10]) / 2.0);
}

/// An hour back and forth between the ends, one fix a second.
template <class Map>
void measureMemory() {
    Drive<Map> drive;
    if (!drive.valid() || !drive.chooseEnds()) {
        std::fprintf(stderr, "drive: the map could not be built or routed\n");
        return;
    }
    double atTen = 0.0;
    int seconds = 0;
    for (int leg = 0; seconds < 3600; ++leg) {
        if (!drive.route(drive.ends[leg % 2], drive.ends[(leg + 1) % 2])) return;
        for (const auto& [at, heading] : along(drive.routeLine(), kStepMetres / drive.unitMetres())) {
            drive.fix(at, heading);
            if (++seconds == 600) atTen = residentMegabytes("VmRSS:");
            if (seconds == 3600) break;
        }
    }
    const double atSixty = residentMegabytes("VmRSS:");
    bench::report("drive.rss_mb", residentMegabytes("VmHWM:"));
    bench::report("drive.growth_mb", atSixty - atTen);
}

bool withRealData() {
    if (testsupport::realDataFile("liechtenstein.osm.pbf")) return true;
    std::fprintf(stderr, "drive: WENDAR_TEST_DATA lacks liechtenstein.osm.pbf; driving across the sample town\n");
    return false;
}

}  // namespace

WENDAR_FIGURE(drive_reroute) {
    if (withRealData())
        measureReroute<calctest::Liechtenstein>();
    else
        measureReroute<calctest::SampleTown>();
}

WENDAR_FIGURE(drive_memory, "drive.rss_mb", "drive.growth_mb") {
    if (withRealData())
        measureMemory<calctest::Liechtenstein>();
    else
        measureMemory<calctest::SampleTown>();
}
