// mapframe: draws one frame of the device program's 3D map into a PNG file, through the 3D engine, the scene
// presentations and the OpenGL ES renderer on an off-screen surface, without a display.
//
//   mapframe DATA_FOLDER OUT.png [--lat L --lon L] [--scale N] [--heading DEG] [--tilt DEG] [--night]
//            [--route FROM TO]
//
// DATA_FOLDER is any folder that the map builder wrote, or a device folder (device.ini beside storage/) or a folder
// inside one, such as its map folder. Inside a device the device's kernel settings name the maps and the styling,
// and the frame has the device's screen size; elsewhere the frame is 800 x 480 and drawn with the styling that the
// build made of this tree. Without --lat and --lon the frame is centred on the middle of the map data; --scale is
// the scale number N of a scale of 1 : N (10000 by default), --heading the direction of travel that points up,
// --tilt the angle away from looking straight down (0 to 65). --night draws with the night profile. --route FROM TO,
// each "LAT,LON", calculates the quickest route between the two places with the program's route calculator and
// draws it; the vehicle then stands at FROM on the route's first stretch, heading along it unless --heading says
// otherwise, and the frame is centred on it unless --lat and --lon are given.

#include "config/message_box.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "device/engine3d/offscreen_map.h"
#include "device/renderer/view3d_impl.h"
#include "geometry/primitives/measure.h"
#include "output_path.h"
#include "platform/os/library.h"
#include "platform/os/text.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/schedule.h"
#include "shipped_styling.h"

#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

namespace fs = std::filesystem;

struct Options {
    fs::path data;
    std::string out;
    std::optional<double> lat, lon;
    struct Place {
        double lat = 0, lon = 0;
    };
    std::optional<Place> from, to;
    bool headingGiven = false;
    std::int32_t scale = 10000;
    double heading = 0.0;
    double tilt = 0.0;
    bool night = false;
    bool help = false;
};

constexpr const char* kUsage =
    "usage: mapframe DATA_FOLDER OUT.png [options]\n"
    "  DATA_FOLDER      a folder that mapbuild wrote, or a device folder or a folder inside one\n"
    "  OUT.png          the picture to write\n"
    "  --lat L --lon L  the centre of the frame in degrees (default: the middle of the map data)\n"
    "  --scale N        the scale 1 : N, N from 1000 to %d (default 10000)\n"
    "  --heading DEG    the direction that points up, degrees clockwise from north (-360 to 360)\n"
    "  --tilt DEG       the angle away from looking straight down (0 to 65)\n"
    "  --night          the night colours\n"
    "  --route FROM_LAT,FROM_LON TO_LAT,TO_LON\n"
    "                   the quickest route between two places, the vehicle at its start\n";

int usage(std::FILE* to = stderr) {
    std::fprintf(to, kUsage, device::CPView3D::kLargestScale);
    return to == stderr ? 2 : 0;
}

/// A number of the whole text within the range, else nothing.
std::optional<double> number(const char* text, double low, double high) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end != 0 || !(v >= low && v <= high)) return std::nullopt;
    return v;
}

/// "LAT,LON" within the ranges of latitude and longitude, else nothing.
std::optional<Options::Place> place(const char* text) {
    if (!text) return std::nullopt;
    const std::string t = text;
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<double> lat = number(t.substr(0, comma).c_str(), -90, 90);
    const std::optional<double> lon = number(t.substr(comma + 1).c_str(), -180, 180);
    if (!lat || !lon) return std::nullopt;
    return Options::Place{*lat, *lon};
}

bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto value = [&](double low, double high) {
            ++i;
            const std::optional<double> v = number(next, low, high);
            if (!v) std::fprintf(stderr, "mapframe: %s needs a number from %.10g to %.10g\n", a.c_str(), low, high);
            return v;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        } else if (a == "--night") {
            o.night = true;
        } else if (a == "--lat") {
            if (!(o.lat = value(-90, 90))) return false;
        } else if (a == "--lon") {
            if (!(o.lon = value(-180, 180))) return false;
        } else if (a == "--heading") {
            const auto v = value(-360, 360);
            if (!v) return false;
            o.heading = *v;
            o.headingGiven = true;
        } else if (a == "--route") {
            o.from = place(next);
            o.to = place(i + 2 < argc ? argv[i + 2] : nullptr);
            i += 2;
            if (!o.from || !o.to) {
                std::fprintf(stderr, "mapframe: --route needs two places, each LAT,LON\n");
                return false;
            }
        } else if (a == "--tilt") {
            const auto v = value(0, 65);
            if (!v) return false;
            o.tilt = *v;
        } else if (a == "--scale") {
            // The scale number: 1 : N.
            const auto v = value(1000, device::CPView3D::kLargestScale);
            if (!v) return false;
            o.scale = static_cast<std::int32_t>(*v);
        } else if (!a.empty() && a[0] != '-') {
            positional.push_back(a);
        } else {
            std::fprintf(stderr, "mapframe: unknown argument %s\n", a.c_str());
            return false;
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "mapframe: give the data folder and the picture to write\n");
        return false;
    }
    if (o.lat.has_value() != o.lon.has_value()) {
        std::fprintf(stderr, "mapframe: --lat and --lon go together\n");
        return false;
    }
    o.data = positional[0];
    o.out = positional[1];
    return true;
}

/// The device folder at or above the folder.
std::optional<fs::path> deviceFolder(fs::path folder) {
    std::error_code error;
    folder = fs::weakly_canonical(folder, error);
    for (; !folder.empty(); folder = folder.parent_path()) {
        if (fs::exists(folder / "device.ini")) return folder;
        if (folder == folder.root_path()) break;
    }
    return std::nullopt;
}

/// The kernel's messages go to the error output, as the tool has no window to show them in.
void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "mapframe: [%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

bool writePng(const std::vector<std::uint32_t>& frame, int width, int height, const std::string& path) {
    // 0xAABBGGRR words are the bytes R, G, B, A in memory.
    QImage image(reinterpret_cast<const uchar*>(frame.data()), width, height, width * 4, QImage::Format_RGBA8888);
    return image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "PNG");
}

/// The vehicle's place on a calculated route: the start of its first stretch and the heading along it (degrees
/// clockwise from north, as the view turns).
/// How far along the route the vehicle's heading is taken, in metres.
constexpr double kHeadingReach = 150.0;

struct RouteStart {
    double x = 0, y = 0, heading = 0;
};

/// Calculates the quickest route between the two places with the program's calculator; the calculator keeps it for
/// the map. Its first stretch becomes the current direction, where the vehicle stands.
std::optional<RouteStart> calculateRoute(device::CPOffscreenMap& map, const Options& o) {
    double fx = 0, fy = 0, tx = 0, ty = 0;
    if (!map.geographicToMap(o.from->lat, o.from->lon, fx, fy) || !map.geographicToMap(o.to->lat, o.to->lon, tx, ty)) {
        std::fprintf(stderr, "mapframe: the map data has no place for the route's ends\n");
        return std::nullopt;
    }
    // The ends lie on the grid of whole map units that the map's roads lie on, as the query tool takes its
    // positions: a place given at a junction is then the junction itself, and both tools find one route.
    for (double* unit : {&fx, &fy, &tx, &ty}) *unit = std::round(*unit);
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::failed(routing::getRouteCalculator(&calculator)) || !calculator) return std::nullopt;
    // A damaged road graph is told as such, not as a place without roads.
    const auto graphDamaged = [] {
        data::CPRoadGraph* graph = nullptr;
        return base::failed(data::getRoadGraph(&graph)) || (graph && graph->m_bGraphsCheckFailed);
    };
    const auto damaged = [] {
        std::fprintf(stderr, "mapframe: %s\n", platform::toUtf8(data::kGraphsCheckFailedText).c_str());
        return std::nullopt;
    };
    if (base::failed(calculator->addStop(base::SPDPoint(fx, fy), routing::kRouteTypeQuickest)) ||
        base::failed(calculator->addStop(base::SPDPoint(tx, ty), routing::kRouteTypeQuickest))) {
        if (graphDamaged()) return damaged();
        std::fprintf(stderr, "mapframe: no road lies near one of the route's ends\n");
        return std::nullopt;
    }
    if (base::failed(calculator->recalculateRoute(routing::kCalcFull)) || !calculator->isRouteValid()) {
        if (graphDamaged()) return damaged();
        std::fprintf(stderr, "mapframe: no route was found between the two places\n");
        return std::nullopt;
    }
    // The vehicle stands on the first stretch of the route that has a line, looking towards where the route is
    // after its first hundred metres or so (a stop's connection to its road, and the first turn, may run any way).
    directions::CPSchedule* schedule = calculator->getSchedule();
    const geometry::CPPolylineGeometry* route = calculator->getRouteLine();
    for (int i = 0; schedule && route && route->getPointCount() > 1 && i < schedule->getCount(); ++i) {
        const geometry::CPPolylineGeometry* line = schedule->getItem(i)->getLineGeometry();
        if (schedule->getItem(i)->isPointDirection() || !line || line->getPointCount() < 2) continue;
        base::ignoreResult(schedule->setCurrent(i), "a setter of a plain value, which cannot fail");
        const base::CPPOINT a = route->getPoints()[0];
        base::CPPOINT b = route->getPoints()[route->getPointCount() - 1];
        geometry::pointAtDistanceFromStart(route->getPoints(), static_cast<int>(route->getPointCount()),
                                           map.metresToMap(kHeadingReach), 0.0, &b);
        const double heading = std::atan2(b.x - a.x, b.y - a.y) * 180.0 / M_PI;
        std::printf("Route of %.0f m in %d directions\n", calculator->getLengthOfRoute(), schedule->getCount());
        return RouteStart{static_cast<double>(a.x), static_cast<double>(a.y), heading};
    }
    std::fprintf(stderr, "mapframe: the route has no stretch to stand on\n");
    return std::nullopt;
}

/// A frame that shows none of the map data is still written, but the user is told where the data lies: a centre
/// given the wrong way round or far off otherwise leaves an empty picture without a word.
void warnWhenNoDataShown(const device::CPOffscreenMap& map, const device::SPGLMapRect& shown) {
    double left = 0, bottom = 0, right = 0, top = 0;
    if (!map.dataExtent(left, bottom, right, top)) return;
    const double shownLeft = std::min(shown.left, shown.right), shownRight = std::max(shown.left, shown.right);
    const double shownBottom = std::min(shown.top, shown.bottom), shownTop = std::max(shown.top, shown.bottom);
    if (shownRight >= left && shownLeft <= right && shownTop >= bottom && shownBottom <= top) return;
    double south = 0, west = 0, north = 0, east = 0;
    if (!map.mapToGeographic(left, bottom, south, west) || !map.mapToGeographic(right, top, north, east)) return;
    std::fprintf(stderr,
                 "mapframe: the frame shows none of the map data, which lies between latitudes %.4f and %.4f and "
                 "longitudes %.4f and %.4f; give --lat and --lon inside it\n",
                 std::min(south, north), std::max(south, north), std::min(west, east), std::max(west, east));
}

int drawFrame(const Options& o) {
    kernel::setMessageBoxHook(&printMessage);
    device::CPOffscreenMap map;
    std::string message;
    if (!map.start(message)) {
        std::fprintf(stderr, "mapframe: %s on %s\n", message.c_str(), o.data.string().c_str());
        return 1;
    }
    double x = 0, y = 0;
    if (!(o.lat ? map.geographicToMap(*o.lat, *o.lon, x, y) : map.dataCentre(x, y))) {
        std::fprintf(stderr, "mapframe: no map data is attached, or it has no place for %s\n",
                     o.lat ? "--lat and --lon" : "its middle");
        return 1;
    }
    double heading = o.heading;
    if (o.from) {
        const std::optional<RouteStart> start = calculateRoute(map, o);
        if (!start) return 1;
        if (!o.lat) {
            x = start->x;
            y = start->y;
        }
        if (!o.headingGiven) heading = start->heading;
    }
    if (o.night) map.setNight(true);
    map.look(x, y, o.scale, heading, o.tilt);
    map.render(device::kFrameRebuild);
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> frame = map.readFrame(w, h);
    if (frame.empty() || !writePng(frame, w, h, o.out)) {
        std::fprintf(stderr, "mapframe: cannot write %s\n", o.out.c_str());
        return 1;
    }
    const device::SPGLMapRect shown = map.view()->visibleMapRect();
    warnWhenNoDataShown(map, shown);
    std::printf("Wrote %s (%dx%d, 1 : %d, centre %.0f %.0f, shown %d %d to %d %d)\n", o.out.c_str(), w, h,
                map.view()->m_nScale, x, y, shown.left, shown.top, shown.right, shown.bottom);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    if (options.help) return usage(stdout);
    if (!fs::is_directory(options.data)) {
        std::fprintf(stderr, "mapframe: no such data folder: %s\n", options.data.string().c_str());
        return 1;
    }
    if (const std::string why = toolsupport::whyNotWritable(options.out); !why.empty()) {
        std::fprintf(stderr, "mapframe: cannot write %s: %s\n", options.out.c_str(), why.c_str());
        return 1;
    }
    std::string message;
    // A folder in no device gets one of its own for the run, with the styling of this tree.
    toolsupport::CPScratchDevice scratch;
    std::optional<fs::path> folder = deviceFolder(options.data);
    if (!folder) {
        if (!toolsupport::holdsMapData(options.data)) {
            std::fprintf(stderr, "mapframe: %s holds no map data (no .kvdf file); give a folder that mapbuild wrote\n",
                         options.data.string().c_str());
            return 1;
        }
        if (!scratch.layOut(options.data, message)) {
            std::fprintf(stderr, "mapframe: %s\n", message.c_str());
            return 1;
        }
        folder = scratch.folder();
    }
    if (!device::CPOffscreenMap::openDevice(folder->string(), message)) {
        std::fprintf(stderr, "mapframe: %s\n", message.c_str());
        return 1;
    }
    return drawFrame(options);
}
