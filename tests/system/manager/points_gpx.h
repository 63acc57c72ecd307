#pragma once

// A GPX file of points of interest spread over the sample town, as the
// import reads them: each point with its category in the import's extension
// element, every third one with a picture at the given address. The first
// points carry the given names, the others are numbered.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "map_build_run.h"

namespace manager_test {

/// Writes the file; the places of the named points, in order.
inline std::vector<mapbuildtest::Geo> writePointsGpx(const std::filesystem::path& file, int points, int categories,
                                                     const std::vector<std::string>& named,
                                                     const std::string& pictureAddress) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(52.120, 52.150), lon(19.185, 19.255);
    std::vector<mapbuildtest::Geo> placed;
    std::ofstream gpx(file);
    gpx.precision(9);
    gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\">\n";
    for (int i = 0; i < points; ++i) {
        const mapbuildtest::Geo at{lat(random), lon(random)};
        const bool hasName = i < static_cast<int>(named.size());
        if (hasName) placed.push_back(at);
        gpx << "<wpt lat=\"" << at.lat << "\" lon=\"" << at.lon << "\"><name>"
            << (hasName ? named[std::size_t(i)] : "Punkt " + std::to_string(i)) << "</name>";
        if (i % 3 == 0) gpx << "<link href=\"" << pictureAddress << "\"><type>image</type></link>";
        gpx << "<extensions><fgpx:wpt-ext><fgpx:adres>Bursztynów</fgpx:adres><fgpx:wendar kategoriaId=\""
            << (i % categories + 1) << "\"/></fgpx:wpt-ext></extensions></wpt>\n";
    }
    gpx << "</gpx>\n";
    return placed;
}

}  // namespace manager_test
