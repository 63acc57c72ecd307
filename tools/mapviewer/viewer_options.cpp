/*
 * Turns the words of the command line into an Options record in one pass from left to right, then
 * checks the combinations that no single word can reveal. Each branch consumes its own values and
 * parses them through small helpers that yield an empty optional for malformed text, so the
 * caller's message can name the option. The first word that fails ends the pass with false, and
 * what was stored before it stays in the record. A help request ends the pass early with true, so
 * the caller has to look at the help flag before it uses the other fields.
 */
#include "viewer_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace mapviewer {

namespace {

// The limits and defaults quoted here are plain text: 8000 is tested in parse, while 800 x 480 and
// 4800 are set in Options, and 4800 again in parse. A change to one of them has to be made in each
// place.
constexpr const char* kUsage =
    "usage: mapviewer [--config FILE.reg] [DATA_FOLDER] [options]\n"
    "  DATA_FOLDER          a folder that mapbuild wrote (default: the demo device's maps)\n"
    "  --config FILE.reg    stores the kernel settings of a registry export text first (default: the stored\n"
    "                       settings, else the styling of this tree)\n"
    "  --png FILE           draws one frame into the PNG file and ends, without a window\n"
    "  --width W --height H the frame's size in pixels, up to 8000 (default 800 x 480)\n"
    "  --scale N            the scale 1 : N (default: the whole map, or the route)\n"
    "  --center X,Y         the frame's centre in map units, as the frame's own line prints it\n"
    "  --click X,Y          clicks the frame's pixel X,Y and prints what it selected\n"
    "  --night              the night colours\n"
    "  --route FROM_LAT,FROM_LON TO_LAT,TO_LON\n"
    "                       the quickest route between two positions in degrees\n"
    "  --load-route FILE    the route of a route file\n"
    "  --nmea FILE          replays the NMEA sentences of a receiver's file and shows the position\n"
    "  --gps-port PORT[,BAUD]\n"
    "                       reads a receiver on the serial port (default 4800 baud; only with a window)\n";

/// A positive decimal number of the whole text, else nothing.
std::optional<long> number(const char* text) {
    // An empty text has to be refused here, because strtol would leave end on the terminator and
    // the test below would see nothing left over.
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // With no digits at all end stays at the start of the text, so "abc" fails on the same test as
    // "12abc". A number too large for long comes back as LONG_MAX, which the upper limits of the
    // callers refuse.
    if (*end != 0 || value <= 0) return std::nullopt;
    return value;
}

/// Whether an option of the command line takes the word after it as its value.
bool takesValue(const std::string& option) {
    // Serves only to choose the error message. A new option with a value belongs here as well as
    // in parse, else leaving out its value is reported as an unknown option.
    static constexpr std::array kValued = {"--config", "--png",        "--width", "--height",   "--scale", "--center",
                                           "--route",  "--load-route", "--nmea",  "--gps-port", "--click"};
    return std::find(kValued.begin(), kValued.end(), option) != kValued.end();
}

}  // namespace

std::optional<SPGeoPosition> position(const char* text) {
    double lat = 0, lon = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "52.5,13.4" converts two fields and passes, "52.5,13.4x"
    // converts three and is refused.
    if (!text || std::sscanf(text, "%lf,%lf%c", &lat, &lon, &rest) != 2 || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return std::nullopt;
    return SPGeoPosition{lat, lon};
}

int usage(std::FILE* to) {
    std::fputs(kUsage, to);
    return to == stderr ? 2 : 0;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps the loop past the value, so that it is not read again as an option or a folder.
        // The value may begin with a dash, which lets negative coordinates through.
        auto take = [&]() -> const char* {
            ++i;
            return next;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        } else if (a == "--config" && next) {
            o.config = take();
        } else if (a == "--png" && next) {
            o.png = take();
        } else if ((a == "--width" || a == "--height" || a == "--scale") && next) {
            const std::optional<long> v = number(take());
            // One bound serves all three options and keeps the casts below in range. A width of
            // 9000 passes here and is refused only by the size check after the loop.
            if (!v || *v > 20000000) {
                std::fprintf(stderr, "mapviewer: %s needs a positive number\n", a.c_str());
                return false;
            }
            if (a == "--width") o.width = static_cast<int>(*v);
            if (a == "--height") o.height = static_cast<int>(*v);
            // As number refuses zero, a scale of 0 in the options still means that none was given.
            if (a == "--scale") o.scale = static_cast<std::uint32_t>(*v);
        } else if (a == "--center" && next) {
            double x = 0, y = 0;
            char rest = 0;
            if (std::sscanf(take(), "%lf,%lf%c", &x, &y, &rest) != 2) {
                std::fprintf(stderr, "mapviewer: --center needs X,Y in map units\n");
                return false;
            }
            o.centre = base::SPDPoint(x, y);
        } else if (a == "--route" && next && i + 2 < argc) {
            // The two initialisers run in order: take moves i onto the first position, then ++i
            // moves it onto the second.
            const auto from = position(take()), to = position(argv[++i]);
            if (!from || !to) {
                std::fprintf(stderr, "mapviewer: --route needs two positions LAT,LON in degrees\n");
                return false;
            }
            o.route = std::pair(*from, *to);
        } else if (a == "--load-route" && next) {
            o.routeFile = take();
        } else if (a == "--nmea" && next) {
            o.nmea = take();
        } else if (a == "--gps-port" && next) {
            const std::string port = take();
            const std::size_t comma = port.find(',');
            // Without a comma find gives npos and substr keeps the whole word. "COM3,9600" splits
            // into "COM3" and 9600, while "COM3," leaves an empty baud text, which number refuses.
            o.gpsPort = port.substr(0, comma);
            const std::optional<long> baud =
                comma == std::string::npos ? std::optional<long>(4800) : number(port.c_str() + comma + 1);
            if (o.gpsPort.empty() || !baud || *baud > 1000000) {
                std::fprintf(stderr, "mapviewer: --gps-port needs PORT or PORT,BAUD\n");
                return false;
            }
            o.gpsBaud = static_cast<int>(*baud);
        } else if (a == "--night") {
            o.night = true;
        } else if (a == "--click" && next) {
            int x = 0, y = 0;
            char rest = 0;
            if (std::sscanf(take(), "%d,%d%c", &x, &y, &rest) != 2 || x < 0 || y < 0) {
                std::fprintf(stderr, "mapviewer: --click needs X,Y in pixels of the picture\n");
                return false;
            }
            o.click = platform::Point{x, y};
        } else if (!a.empty() && a[0] != '-' && o.dataFolder.empty()) {
            o.dataFolder = a;
        } else {
            // Known options also land here when words are missing. A --route with one position has
            // a next word, so it passes this test and gets its own message below.
            if (takesValue(a) && !next)
                std::fprintf(stderr, "mapviewer: %s needs a value\n", a.c_str());
            else if (a == "--route")
                std::fprintf(stderr, "mapviewer: --route needs two positions LAT,LON in degrees\n");
            else if (!a.empty() && a[0] == '-')
                std::fprintf(stderr, "mapviewer: unknown option %s; the options are listed by --help\n", a.c_str());
            else
                std::fprintf(stderr, "mapviewer: one data folder is taken, %s is a second\n", a.c_str());
            return false;
        }
    }
    // The exclusions are tested after the loop so that they hold whatever the order of the
    // options.
    if (o.route && !o.routeFile.empty()) {
        std::fprintf(stderr, "mapviewer: --route and --load-route exclude each other\n");
        return false;
    }
    if (!o.nmea.empty() && !o.gpsPort.empty()) {
        std::fprintf(stderr, "mapviewer: --nmea and --gps-port exclude each other\n");
        return false;
    }
    if (!o.gpsPort.empty() && !o.png.empty()) {
        std::fprintf(stderr, "mapviewer: a receiver on a port is read in the window only, not for a picture\n");
        return false;
    }
    if (o.width > 8000 || o.height > 8000) {
        std::fprintf(stderr, "mapviewer: the picture may be at most 8000 pixels wide and high\n");
        return false;
    }
    return true;
}

}  // namespace mapviewer
