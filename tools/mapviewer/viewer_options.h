#pragma once

// The viewer's command line: what it asks for, read from the words of the
// command line with a message on stderr for each word it cannot take.

#include "base/coords/d_point.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace mapviewer {

struct SPGeoPosition {
    double lat = 0, lon = 0;
};

/// LAT,LON in degrees, else nothing.
std::optional<SPGeoPosition> position(const char* text);

struct Options {
    std::string config;
    std::string dataFolder;
    std::string png;
    int width = 800;
    int height = 480;
    std::uint32_t scale = 0;
    std::optional<base::SPDPoint> centre;
    std::optional<platform::Point> click;
    bool night = false;
    std::optional<std::pair<SPGeoPosition, SPGeoPosition>> route;
    std::string routeFile;
    std::string nmea;
    std::string gpsPort;
    int gpsBaud = 4800;
    bool help = false;
};

/// Prints the usage on the stream; the exit status that goes with it (2 on stderr, 0 on stdout).
int usage(std::FILE* to = stderr);

/// Reads the command line into the options; false, with the reason on stderr, for words it cannot take.
bool parse(int argc, char** argv, Options& o);

}  // namespace mapviewer
