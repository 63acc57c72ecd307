// mapquery DATA_FOLDER route FROM_LAT,FROM_LON TO_LAT,TO_LON [--shortest|--quickest|--pedestrian] [--directions]
//                   [--option NAME=VALUE]... [--save FILE]
//
// Calculates the route between two positions with the process's route
// calculator and prints its length, time and calculation time, and its
// stretches: each run of links of one road class and access code, in driving
// order, with its length by the road graph's links and where it begins. With --directions also the
// itinerary in driving order, as the system words it. Its search part gives
// the stops' nodes, positions and profiles, the links that join them to their
// roads and the route's links, by their road-graph ids, and what each leg
// cost the search in seconds. Each --option sets one
// route setting by its stored name for this route; the transport mode options
// win over "OptimizationType". With --save FILE the route's stops and options
// are also saved as a route file.
//
// mapquery DATA_FOLDER load FILE [--directions]
//
// Loads a route file, calculates its route and prints it as the route command does.

#include "mapquery_common.h"
#include "output_path.h"
#include "route_options.h"

#include "attach/route_files.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/schedule.h"

#include <chrono>
#include <cmath>
#include <string_view>

namespace mapquery {

namespace {

/// The system's words for a position no road is near, and for two stops no road joins.
constexpr char16_t kNoRoadNear[] = u"Nie udało się znaleźć drogi w otoczeniu podanego punktu";
constexpr char16_t kNoPath[] = u"Nie można wyznaczyć trasy między punktami";
/// The system's words for a data set whose road graph is damaged.
const std::string& damagedGraphText() {
    static const std::string text = platform::toUtf8(data::kGraphsCheckFailedText);
    return text;
}

/// The road graph of the attached data is known to be damaged: its start refused it, or a walk over it found so.
bool graphDamaged() {
    data::CPRoadGraph* graph = nullptr;
    return base::failed(data::getRoadGraph(&graph)) || (graph && graph->m_bGraphsCheckFailed);
}

/// A position farther than this from its nearest road is off the road network (metres).
constexpr double kOffNetworkMetres = 1000.0;

struct SPModeOption {
    std::string_view option;
    int mode;
};

constexpr SPModeOption kModes[] = {
    {"--quickest", routing::kRouteTypeQuickest},
    // The device's shortest route: every road ranks alike and distance decides.
    {"--shortest", routing::kRouteTypeShortest},
    {"--pedestrian", routing::kRouteTypePedestrian},
};

constexpr std::string_view kSettingOption = "--option=";

/// The route type that the options choose, `fallback` when none does; -1 for an unknown or a second route type,
/// with `error` saying what is wrong.
int modeOf(const SPArguments& arguments, int fallback, std::string& error) {
    int mode = fallback;
    std::string_view chosen;
    for (const std::string& option : arguments.options) {
        if (option == "--directions" || option.rfind("--save=", 0) == 0 || option.rfind(kSettingOption, 0) == 0)
            continue;
        const SPModeOption* known = nullptr;
        for (const SPModeOption& m : kModes)
            if (option == m.option) known = &m;
        if (!known) {
            error = "unknown option " + option +
                    "; route takes one of --quickest, --shortest and --pedestrian, and --directions, "
                    "--option NAME=VALUE, --save FILE";
            return -1;
        }
        if (!chosen.empty()) {
            error = "choose one route type, not both " + std::string(chosen) + " and " + std::string(known->option);
            return -1;
        }
        chosen = known->option;
        mode = known->mode;
    }
    return mode;
}

std::u16string textOf(directions::CPRefinedDirection& d) {
    char16_t text[2000];
    int n = 0;
    base::ignoreResult(d.getText(text, 2000, &n), "a miss leaves the output empty, which the lines below test");
    return std::u16string(text, static_cast<std::size_t>(n));
}

CPJson directionsOf(const CPAttachedMap& map, directions::CPSchedule& schedule) {
    std::vector<CPJson> items;
    for (int i = 0; i < schedule.getCount(); ++i) {
        directions::CPRefinedDirection& d = *schedule.getItem(i);
        directions::SPDirectionPoint at = d.getManoeuvrePoint();
        if (at.x == 0.0 && at.y == 0.0)
            base::ignoreResult(d.getStartPoint(&at), "a direction without a start point keeps (0, 0), as it had");
        const SPGeoPosition geo = map.toGeo(at.x, at.y);
        items.push_back(CPJson::object({{"text", CPJson::string(textOf(d))},
                                        {"distance_m", CPJson::number(d.getDistance())},
                                        {"time_s", CPJson::number(d.getTime())},
                                        {"code", CPJson::integer(d.getCode())},
                                        {"lat", CPJson::number(geo.lat)},
                                        {"lon", CPJson::number(geo.lon)}}));
    }
    return CPJson::array(items);
}

/// The route's links in driving order, joined into runs of one road class and access code.
CPJson stretchesOf(const CPAttachedMap& map, routing::CPMemoryRouteCalculatorImplementation& calculator) {
    const std::vector<std::vector<routing::IDNodeGlobal_t>>* nodes = nullptr;
    const std::vector<std::vector<routing::IDLink_t>>* links = nullptr;
    std::vector<CPJson> items;
    if (base::failed(calculator.getLegArcLists(&nodes, &links)) || !nodes || !links) return CPJson::array(items);
    const routing::CPRoadGraphMgr& graph = calculator.getRoadGraphMgr();
    struct SPStretch {
        int roadClass = -1, access = -1;
        double metres = 0.0;
        routing::IDNodeGlobal_t from = 0;
    };
    std::vector<SPStretch> stretches;
    for (std::size_t leg = 0; leg < links->size(); ++leg) {
        const auto& legLinks = (*links)[leg];
        const auto& legNodes = (*nodes)[leg];
        // Each leg lists its nodes from its target back to its start, with the link that reached each.
        for (std::size_t k = legLinks.size(); k-- > 0;) {
            const routing::IDLink_t link = legLinks[k];
            if (link == 0) continue;
            const routing::SPLinkAttributes a = graph.getLinkAttributes(link);
            if (stretches.empty() || stretches.back().roadClass != a.getRoadClass() ||
                stretches.back().access != a.getAccessCode()) {
                SPStretch next;
                next.roadClass = a.getRoadClass();
                next.access = a.getAccessCode();
                next.from = k + 1 < legNodes.size() ? legNodes[k + 1] : legNodes[k];
                stretches.push_back(next);
            }
            stretches.back().metres += a.getLength();
        }
    }
    for (const SPStretch& s : stretches) {
        float x = 0.0f, y = 0.0f;
        base::ignoreResult(
            graph.getNodeCoordinates(s.from, &x, &y),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        const SPGeoPosition geo = map.toGeo(x, y);
        items.push_back(CPJson::object({{"class", CPJson::integer(s.roadClass)},
                                        {"access", CPJson::integer(s.access)},
                                        {"stretch_m", CPJson::number(s.metres)},
                                        {"lat", CPJson::number(geo.lat)},
                                        {"lon", CPJson::number(geo.lon)}}));
    }
    return CPJson::array(items);
}

/// What the search was given and what it chose, in the road graph's own terms,
/// for a reader that checks the route against a search of its own: each stop's
/// node, position (map units) and neighbourhood profile, the links that join
/// the stops to their roads with their attribute bytes, and the route's links in
/// driving order.
CPJson searchOf(routing::CPMemoryRouteCalculatorImplementation& calculator) {
    const routing::CPRoadGraphMgr& graph = calculator.getRoadGraphMgr();
    std::vector<CPJson> stops;
    for (int i = 0; i < calculator.getStopCount(); ++i) {
        const routing::CPStop& stop = *calculator.getStop(i);
        const routing::SPStopProfile& profile = stop.getBinding().profile;
        std::vector<CPJson> radii;
        for (const float p : profile.p) radii.push_back(CPJson::number(p));
        std::int32_t x = 0, y = 0;
        base::ignoreResult(
            graph.getNodeCoordinates(stop.getNode(), &x, &y),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        stops.push_back(CPJson::object({{"node", CPJson::integer(stop.getNode())},
                                        {"x", CPJson::integer(x)},
                                        {"y", CPJson::integer(y)},
                                        {"profile", CPJson::array(radii)},
                                        {"flags", CPJson::integer(profile.flags)}}));
    }
    std::vector<CPJson> userLinks;
    for (const routing::SPUserLink& u : graph.getUserLinks())
        userLinks.push_back(CPJson::object({{"link", CPJson::integer(u.link)},
                                            {"from", CPJson::integer(u.from)},
                                            {"to", CPJson::integer(u.to)},
                                            {"b0", CPJson::integer(u.attributes.b0)},
                                            {"b1", CPJson::integer(u.attributes.b1)},
                                            {"b2", CPJson::integer(u.attributes.b2)}}));
    std::vector<CPJson> route;
    const std::vector<std::vector<routing::IDNodeGlobal_t>>* nodes = nullptr;
    const std::vector<std::vector<routing::IDLink_t>>* links = nullptr;
    if (base::succeeded(calculator.getLegArcLists(&nodes, &links)) && links)
        for (const auto& leg : *links)
            for (std::size_t k = leg.size(); k-- > 0;)
                if (leg[k] != 0) route.push_back(CPJson::integer(leg[k]));
    std::vector<CPJson> costs;
    for (const float cost : calculator.getLegCosts()) costs.push_back(CPJson::number(cost));
    return CPJson::object({{"stops", CPJson::array(stops)},
                           {"user_links", CPJson::array(userLinks)},
                           {"links", CPJson::array(route)},
                           {"leg_costs_s", CPJson::array(costs)}});
}

/// A path on the command line as the programs name it.
std::u16string programPath(const std::string& path) {
    return !path.empty() && path[0] == '/' ? platform::paths().fromHost(path) : platform::fromUtf8(path);
}

/// Calculates the calculator's route, saves it when asked and prints it.
int reportRoute(const CPAttachedMap& map, routing::CPMemoryRouteCalculatorImplementation& calculator,
                const SPArguments& arguments, std::chrono::steady_clock::time_point start) {
    // The tool says what failed itself; the kernel window is not there to be told.
    calculator.setFailureReportSuppressed(1);
    if (base::failed(calculator.recalculateRoute(routing::kCalcFull)) || !calculator.isRouteValid())
        return fail(graphDamaged() ? damagedGraphText() : platform::toUtf8(kNoPath));
    const double ms = millisecondsSince(start);
    if (const auto file = arguments.value("--save"))
        if (base::failed(kernel::saveRoute(programPath(*file).c_str()))) {
            const std::string why = file->find('\\') == std::string::npos ? toolsupport::whyNotWritable(*file) : "";
            return fail("the route cannot be saved to " + *file + (why.empty() ? "" : ": " + why));
        }

    directions::CPSchedule& schedule = *calculator.getSchedule();
    const int n = schedule.getCount();
    const double length = n > 0 ? schedule.getItem(n - 1)->getTotalDistance() : calculator.getLengthOfRoute();
    const double time = n > 0 ? schedule.getItem(n - 1)->getScheduleTime() : 0.0;
    CPJson result = CPJson::object(
        {{"length_m", CPJson::number(length)}, {"time_s", CPJson::number(time)}, {"ms", CPJson::number(ms)}});
    result.add("stretches", stretchesOf(map, calculator));
    result.add("search", searchOf(calculator));
    if (arguments.has("--directions")) result.add("directions", directionsOf(map, schedule));
    print(result);
    return 0;
}

}  // namespace

int routeCommand(CPAttachedMap& map, const SPArguments& arguments) {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::failed(routing::getRouteCalculator(&calculator)) || !calculator) return fail("no route calculator");
    routing::CPRouteCalculatorAppConfig& settings = calculator->getRouteSettings();
    bool typeGiven = false;
    for (const std::string& option : arguments.options) {
        if (option.rfind(kSettingOption, 0) != 0) continue;
        const std::string_view assignment = std::string_view(option).substr(kSettingOption.size());
        std::string error;
        if (!setRouteOption(settings, assignment, error)) return fail(error);
        if (assignment.rfind("OptimizationType=", 0) == 0) typeGiven = true;
    }
    calculator->applySettings();
    std::string optionError;
    const int mode =
        modeOf(arguments, typeGiven ? settings.m_optimizationType : routing::kRouteTypeQuickest, optionError);
    if (mode < 0) return fail(optionError);
    const auto from = parsePosition(arguments.words[0]);
    const auto to = parsePosition(arguments.words[1]);
    if (!from || !to) return fail("a position is LAT,LON in degrees");
    std::int32_t fx = 0, fy = 0, tx = 0, ty = 0;
    if (!map.toMapUnits(*from, fx, fy) || !map.toMapUnits(*to, tx, ty)) return fail(platform::toUtf8(kNoRoadNear));

    if (graphDamaged()) return fail(damagedGraphText());

    calculator->setRouteType(mode);
    const auto start = std::chrono::steady_clock::now();
    if (base::failed(calculator->addStop(nullptr, fx, fy, 0.0)) ||
        base::failed(calculator->addStop(nullptr, tx, ty, 0.0)))
        return fail(graphDamaged() ? damagedGraphText() : platform::toUtf8(kNoRoadNear));
    for (int i = 0; i < calculator->getStopCount(); ++i) {
        const routing::CPStop& stop = *calculator->getStop(i);
        const base::SPDPoint& at = stop.getPosition();
        const base::SPDPoint& road = stop.getBinding().projection;
        if (std::hypot(at.x - road.x, at.y - road.y) * map.metresPerUnit() > kOffNetworkMetres)
            return fail(platform::toUtf8(kNoRoadNear));
    }
    return reportRoute(map, *calculator, arguments, start);
}

int loadCommand(CPAttachedMap& map, const SPArguments& arguments) {
    for (const std::string& option : arguments.options)
        if (option != "--directions") return fail("the only option of load is --directions");
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::failed(routing::getRouteCalculator(&calculator)) || !calculator) return fail("no route calculator");
    const std::u16string file = programPath(arguments.words[0]);
    if (!platform::fileExists(file)) return fail("no such route file: " + arguments.words[0]);
    const auto start = std::chrono::steady_clock::now();
    if (base::failed(kernel::loadRoute(file.c_str())))
        return fail("not a route file, or a damaged one: " + arguments.words[0]);
    if (calculator->getStopCount() < 2) return fail(platform::toUtf8(kNoPath));
    calculator->setRouteType(calculator->getStop(0)->getMode());
    return reportRoute(map, *calculator, arguments, start);
}

}  // namespace mapquery
