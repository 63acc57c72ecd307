// Driving across the sample town through the device program's guidance: the navigation controller's route, the
// calculator's tracking with the voice guidance and the navigation info provider subscribed, one fix a second on
// the replaced clock. drive.reroute_ms: from the first fix off the route to the new route, median of 20
// departures. drive.rss_mb and drive.growth_mb: the process's peak resident memory over an hour's driving back and
// forth, and its growth between minute 10 and minute 60.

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

/// The town with guidance on it; valid() false when the town could not be built.
class Town : public calctest::SampleTown {
public:
    Town() {
        SetUpTestSuite();
        SetUp();
        if (!graph) return;
        platform::setClock(&clock);
        calc = calculator();
        CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        gps.fixStatus = 'A';
        gps.satellitesUsed = 7;
        CPNavigationController::getInstance().subscribeInfo(&display);
    }
    ~Town() override {
        if (graph) {
            CPNavigationController::getInstance().unsubscribeInfo(&display);
            CPNavigationInfoProvider::destroyInstance();
            CPNavigationController::destroyInstance();
            CPGPSManager::destroyInstance();
            platform::setClock(nullptr);
            TearDown();
        }
        TearDownTestSuite();
    }
    void TestBody() override {}
    using SampleTown::metresPerUnit;
    using SampleTown::northernmostPiece;
    bool valid() const { return graph != nullptr && calc; }

    /// A new route between two streets' middles.
    bool route(const std::u16string& from, const std::u16string& to) {
        CPNavigationController& controller = CPNavigationController::getInstance();
        controller.clearRoute();
        const base::SPDPoint a = middleOf(from), b = middleOf(to);
        const SPStopPoint sa{static_cast<float>(a.x), static_cast<float>(a.y), 0};
        const SPStopPoint sb{static_cast<float>(b.x), static_cast<float>(b.y), 0};
        controller.appendDestination({}, &sa);
        controller.appendDestination({}, &sb);
        return controller.calculateRoute(false, true, false) == 1 && calc->getRoutePolyline();
    }
    std::vector<base::CPPOINT> routeLine() const {
        const geometry::CPPolylineGeometry* line = calc->getRoutePolyline();
        return {line->getPoints(), line->getPoints() + line->getPointCount()};
    }
    /// One fix, a second after the last; answers the tracking's result (1: the vehicle left the route).
    int fix(const base::SPDPoint& at, float heading, float speed = 30.0f) {
        CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
        base::SPDPoint p = at;
        gps.setMapPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        gps.speed = speed;
        const int result = calc->trackPosition(&p, speed, &heading, 0);
        gps.setMapPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        CPSoundPlayer& player = CPNavigationController::getInstance().getVoiceGuidance().getPlayer();
        player.stop();
        player.clear();
        clock.advance(1000);
        return result;
    }

    platform::ManualClock clock;
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    Display display;
};

}  // namespace

WENDAR_FIGURE(drive_reroute) {
    Town town;
    if (!town.valid()) {
        std::fprintf(stderr, "drive: the sample town could not be built\n");
        return;
    }
    base::SPDPoint junction;
    const calctest::TownRoad* side = town.northernmostPiece(u"ulica Żeromskiego", &junction);
    if (!side) return;
    std::vector<base::CPPOINT> south = side->points;
    if (south.front().y < south.back().y) std::reverse(south.begin(), south.end());
    const double step = 8.0 / town.metresPerUnit;
    std::vector<double> took;
    for (int departure = 0; departure < 20; ++departure) {
        if (!town.route(u"ulica Kwiatowa", u"ulica Różana")) return;
        for (const auto& [at, heading] : along(town.routeLine(), step)) {
            if (std::hypot(at.x - junction.x, at.y - junction.y) * town.metresPerUnit < 10.0) break;
            town.fix(at, heading);
        }
        for (const auto& [at, heading] : along(south, step)) {
            const auto start = std::chrono::steady_clock::now();
            const int left = town.fix(at, heading);
            if (left == 1) {
                took.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                break;
            }
        }
    }
    if (took.size() < 20) {
        std::fprintf(stderr, "drive: only %zu of 20 departures were seen\n", took.size());
        return;
    }
    std::sort(took.begin(), took.end());
    bench::report("drive.reroute_ms", (took[9] + took[10]) / 2.0);
}

WENDAR_FIGURE(drive_memory) {
    Town town;
    if (!town.valid()) {
        std::fprintf(stderr, "drive: the sample town could not be built\n");
        return;
    }
    const std::u16string ends[] = {u"ulica Kwiatowa", u"ulica Różana"};
    double atTen = 0.0, atSixty = 0.0;
    int seconds = 0;
    for (int leg = 0; seconds < 3600; ++leg) {
        if (!town.route(ends[leg % 2], ends[(leg + 1) % 2])) return;
        for (const auto& [at, heading] : along(town.routeLine(), 8.0 / town.metresPerUnit)) {
            town.fix(at, heading);
            if (++seconds == 600) atTen = residentMegabytes("VmRSS:");
            if (seconds == 3600) break;
        }
    }
    atSixty = residentMegabytes("VmRSS:");
    bench::report("drive.rss_mb", residentMegabytes("VmHWM:"));
    bench::report("drive.growth_mb", atSixty - atTen);
}
