// The names of stops on a tiling of Liechtenstein, where the regions that a search reads near a point also hold the
// outlines of towns far from it: a stop on an unnamed way of the Städtle in each copy of Vaduz, routed by mapquery on
// the map the builder makes of a 2 x 2 tiling.

#include "map_build_run.h"
#include "mapquery_run.h"

#include "support/shell_command.h"
#include "support/test_data.h"

#include <osmium/io/any_input.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using mapbuildtest::Outcome;
using testsupport::shellQuoted;

std::string place(double lat, double lon) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", lat, lon);
    return text;
}

TEST(TiledLiechtenstein, AStopOnAnUnnamedWayTakesNoTownFromKilometresAway) {
    WENDAR_REQUIRE_REAL_DATA(pbf, "liechtenstein.osm.pbf");
    testsupport::TempFolder folder;
    const auto tiled = folder / "li4.osm.pbf";
    const Outcome tiling = mapbuildtest::run(std::string(OSMTILE_PROGRAM) + " " + shellQuoted(pbf) + " " +
                                             shellQuoted(tiled) + " --grid 2");
    ASSERT_EQ(tiling.status, 0) << tiling.output;
    const Outcome built =
        mapbuildtest::run(std::string(MAPBUILD_PROGRAM) + " " + shellQuoted(tiled) + " " + shellQuoted(folder / "map"));
    ASSERT_EQ(built.status, 0) << built.output;
    osmium::io::Reader reader(tiled.string(), osmium::osm_entity_bits::nothing);
    const osmium::Box box = reader.header().box();
    reader.close();
    const double width = (box.top_right().lon() - box.bottom_left().lon()) / 2;
    const double height = (box.top_right().lat() - box.bottom_left().lat()) / 2;
    for (int tile = 0; tile < 4; ++tile) {
        // A footway beside the Städtle, which has no town of its own; Gamprin-Bendern's outline, 5.7 km to the
        // north, lies in the regions read around it.
        const double north = tile / 2 * height, east = tile % 2 * width;
        const auto out = mapquerytest::mapquery((folder / "map").string(),
                                                {"route", place(47.1399 + north, 9.5236 + east),
                                                 place(47.1070 + north, 9.5275 + east), "--quickest", "--directions"});
        ASSERT_EQ(out.status, 0) << out.output;
        const auto start = mapquerytest::member(out.output, "text");
        ASSERT_TRUE(start) << out.output;
        EXPECT_EQ(start->rfind("Punkt początkowy: ", 0), 0u) << *start;
        EXPECT_EQ(start->find("Gamprin"), std::string::npos) << "tile " << tile + 1 << ": " << *start;
    }
}

}  // namespace
