// The map viewer run as people run it without a display: the demo device laid out by the project's script (the
// sample town built by the map builder, the PC program's settings) and one frame drawn into a PNG file, which is
// read back here with a decoder of its own and probed where the town's streets run.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/coords/coord_converter.h"
#include "config/flavour.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/road_graph.h"
#include "data/rw_cache.h"
#include "features/fc_road_el.h"
#include "features/k5_fc_road.h"
#include "features/road_search.h"
#include "geometry/polyline_geometry.h"
#include "kernel/kernel.h"
#include "kernel/routing_module.h"
#include "platform/os/path.h"
#include "platform/os/registry_store.h"
#include "platform/os/text.h"
#include "routing/areas/avoided_place.h"
#include "support/demo_device.h"
#include "support/emf_builder.h"
#include "support/shell_command.h"
#include "support/test_data.h"
#include "viewer_run.h"

namespace fs = std::filesystem;

namespace {

using namespace viewertest;

TEST_F(SampleTown, OneFrameShowsTheMainStreetInItsColourAtTheLengthTheScaleGivesIt) {
    const Outcome drawn = view("--png " + shellQuoted(png().string()) + " --width 640 --height 400 --scale 40000");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    Picture picture;
    ASSERT_TRUE(decodePng(png(), picture));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);

    // Not empty: most of the frame is the grey background, but thousands of pixels are not.
    const std::uint32_t background = picture.at(picture.width - 1, picture.height - 1);
    int inked = 0;
    for (std::uint32_t c : picture.pixels) inked += c != background;
    EXPECT_GT(inked, 3000);

    // The main street runs 3 km straight east-west through the town (a roundabout in its middle); at 1:40000 on
    // the frame's 96 dots per inch that is 3000 / 40000 / 0.0254 * 96 pixels of its fill colour along one row.
    const std::uint32_t primary = styleColour("primary");
    ASSERT_NE(primary, 0xFFFFFFFFu);
    const auto [span, row] = widestRow(picture, primary);
    const double expected = 3000.0 / 40000.0 / 0.0254 * 96.0;
    EXPECT_NEAR(span, expected, expected * 0.1) << "row " << row;
    // The frame is centred on the town, and the street runs through its middle.
    EXPECT_NEAR(row, picture.height / 2, picture.height / 8);
}

TEST_F(SampleTown, AClickOnTheMainStreetSelectsIt) {
    // The main street is found in a plain picture first, by the row that holds most of its colour.
    const std::string frame = " --width 1000 --height 700 --scale 5000";
    const Outcome plain = view("--png " + shellQuoted(png().string()) + frame);
    ASSERT_EQ(plain.status, 0) << plain.output;
    Picture before;
    ASSERT_TRUE(decodePng(png(), before));
    const std::uint32_t primary = styleColour("primary");
    ASSERT_NE(primary, 0xFFFFFFFFu);
    const auto [span, row] = widestRow(before, primary);
    ASSERT_GT(span, 100) << "the street crosses the frame";
    int x = before.width / 2;
    while (x < before.width && before.at(x, row) != primary) ++x;
    ASSERT_LT(x, before.width);

    const Outcome clicked = view("--png " + shellQuoted(png().string()) + frame + " --click " + std::to_string(x) +
                                 "," + std::to_string(row));
    ASSERT_EQ(clicked.status, 0) << clicked.output;
    EXPECT_NE(clicked.output.find("selected: ulica Główna"), std::string::npos) << clicked.output;
    Picture after;
    ASSERT_TRUE(decodePng(png(), after));
    int changed = 0;
    for (std::size_t i = 0; i < after.pixels.size(); ++i) changed += after.pixels[i] != before.pixels[i];
    EXPECT_GT(changed, 0) << "the picture marks the selection";
}

/// The scale and centre that the viewer says it drew, as --scale and --center take them.
std::string frameOf(const std::string& output) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("scale 1:([0-9]+), centre (-?[0-9]+,-?[0-9]+)"))) return {};
    return " --scale " + m[1].str() + " --center " + m[2].str();
}

/// The most frequent colour in a box of the picture, leaving out one colour.
std::uint32_t commonColour(const Picture& p, int x0, int y0, int x1, int y1, std::uint32_t leaveOut) {
    std::map<std::uint32_t, int> counts;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x)
            if (p.at(x, y) != leaveOut) ++counts[p.at(x, y)];
    std::uint32_t best = leaveOut;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) best = colour, most = n;
    return best;
}

TEST_F(SampleTown, ARouteAlongTheMainStreetCoversItBetweenItsTwoNumberedFlags) {
    const std::string size = " --width 800 --height 480";
    const std::string stops = std::string(" --route ") + kWestOnMainStreet + " " + kEastOnMainStreet;
    const Outcome framed = view("--png " + shellQuoted(png().string()) + size + stops);
    ASSERT_EQ(framed.status, 0) << framed.output;
    // The frame the route chose, drawn again as given, with the route and without it.
    const std::string frame = frameOf(framed.output);
    ASSERT_FALSE(frame.empty()) << framed.output;
    const Outcome routed = view("--png " + shellQuoted(png().string()) + size + frame + stops);
    ASSERT_EQ(routed.status, 0) << routed.output;
    Picture route;
    ASSERT_TRUE(decodePng(png(), route));
    const Outcome plainRun = view("--png " + shellQuoted(png().string()) + size + frame);
    ASSERT_EQ(plainRun.status, 0) << plainRun.output;
    Picture plain;
    ASSERT_TRUE(decodePng(png(), plain));

    // The route frames itself: the street runs through the middle of the picture.
    const std::uint32_t primary = styleColour("primary");
    const auto [span, row] = widestRow(plain, primary);
    ASSERT_GT(span, 0);
    EXPECT_NEAR(row, plain.height / 2, plain.height / 8);

    // Along the street the route changes every pixel from the first stop to the last: 2600 m at the frame's scale.
    int first = -1, last = -1;
    for (int x = 0; x < plain.width; ++x)
        if (route.at(x, row) != plain.at(x, row)) {
            if (first < 0) first = x;
            last = x;
        }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(routed.output, m, std::regex("scale 1:([0-9]+)")));
    const double expected = 2600.0 / std::stod(m[1]) / 0.0254 * 96.0;
    EXPECT_NEAR(last - first, expected, expected * 0.08);
    int covered = 0;
    for (int x = first; x <= last; ++x) covered += route.at(x, row) != plain.at(x, row);
    EXPECT_GT(covered, (last - first) * 9 / 10) << "the route is one line, not pieces";

    // Far from the street the map is as it was.
    int away = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
            if (std::abs(y - row) > 40) away += route.at(x, y) != plain.at(x, y);
    EXPECT_EQ(away, 0);

    // Each stop has its flag standing above it, the start's and the end's in colours of their own.
    const std::uint32_t startFlag =
        commonColour(route, first - 4, row - 30, first + 14, row - 8, plain.at(first, row - 20));
    const std::uint32_t endFlag = commonColour(route, last - 14, row - 30, last + 4, row - 8, plain.at(last, row - 20));
    EXPECT_NE(startFlag, plain.at(first, row - 20));
    EXPECT_NE(endFlag, plain.at(last, row - 20));
    EXPECT_NE(startFlag, endFlag);
}

TEST_F(SampleTown, ASavedRouteFileShowsTheSameRouteAsItsTwoPositions) {
    const fs::path saved = folder / "route.qv";
    const std::string size = " --width 640 --height 400";
    const Outcome routed =
        view("--png " + shellQuoted(png().string()) + size + " --route " + kWestOnMainStreet + " " + kEastOnMainStreet);
    ASSERT_EQ(routed.status, 0) << routed.output;
    Picture direct;
    ASSERT_TRUE(decodePng(png(), direct));
    const Outcome written =
        run("WENDAR_REGISTRY=" + shellQuoted((folder / "registry").string()) + " " MAPQUERY_PROGRAM " " +
            shellQuoted((folder / "device" / "storage" / "Wendar" / "Maps").string()) + " route " + kWestOnMainStreet +
            " " + kEastOnMainStreet + " --save " + shellQuoted(saved.string()));
    ASSERT_EQ(written.status, 0) << written.output;
    const Outcome loaded =
        view("--png " + shellQuoted(png().string()) + size + " --load-route " + shellQuoted(saved.string()));
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(frameOf(loaded.output), frameOf(routed.output));
    Picture fromFile;
    ASSERT_TRUE(decodePng(png(), fromFile));
    EXPECT_EQ(fromFile.pixels, direct.pixels);
}

TEST_F(SampleTown, ARouteThatCannotBeShownEndsWithItsReasonAndNoPicture) {
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"--route 52.1350,19.19297", 2, "usage"},
        {"--route 52.1350,19.19297 95,19", 2, "two positions"},
        {"--route 0,0 0.01,0.01", 1, "no road is near"},
        {"--load-route " + shellQuoted((folder / "none.qv").string()), 1, "no such route file"},
        {"--route 52.1350,19.19297 52.1350,19.23103 --load-route x.qv", 2, "exclude each other"},
    };
    for (const auto& c : cases) {
        const Outcome refused = view("--png " + shellQuoted(png().string()) + " " + c.arguments);
        EXPECT_EQ(refused.status, c.status) << c.arguments << ": " << refused.output;
        EXPECT_NE(refused.output.find(c.says), std::string::npos) << c.arguments << ": " << refused.output;
        EXPECT_FALSE(fs::exists(png())) << c.arguments;
    }
}

TEST_F(SampleTown, WrongNumbersAreRefusedWithoutAPicture) {
    for (const char* arguments : {"--width 0", "--scale -5", "--center 1,2,3", "--height 9000", "--click 5",
                                  "--gps-port COM1", "--gps-port COM1,fast", "--nmea a.nmea --gps-port COM1"}) {
        const Outcome refused = view("--png " + shellQuoted(png().string()) + " " + arguments);
        EXPECT_EQ(refused.status, 2) << arguments << ": " << refused.output;
        EXPECT_FALSE(fs::exists(png())) << arguments;
    }
}

// The extract keeps whole the rivers and railways that leave the country, tens of kilometres of them; the first
// view is the country, not their far ends.
TEST_F(Liechtenstein, TheFirstViewShowsTheCountryFromTopToBottom) {
    const Outcome drawn = viewCountry("--png " + shellQuoted(png().string()) + " --width 800 --height 480");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    Picture picture;
    ASSERT_TRUE(decodePng(png(), picture));
    const std::uint32_t background = picture.at(picture.width - 1, picture.height - 1);
    int mapRows = 0;
    for (int y = 0; y < picture.height; ++y) {
        int drawn = 0;
        for (int x = 0; x < picture.width; ++x) drawn += picture.at(x, y) != background;
        mapRows += drawn > picture.width / 20;
    }
    // The country is twice as high as it is wide, so it fills the frame's height; framed with the far ends of
    // what leaves it, it took a third of it.
    EXPECT_GT(mapRows, picture.height * 8 / 10) << drawn.output;
}

// At night the names are light on a dark map; the halo, always white, would smear them into white blots, so the
// night styles draw none and near-white stays the names' own thin strokes.
TEST_F(Liechtenstein, AtNightTheNamesAreNotSmearedByWhiteHalos) {
    const Outcome drawn = viewCountry("--png " + shellQuoted(png().string()) +
                                      " --night --width 800 --height 480 --scale 15000 --center -86300,-12800");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    Picture picture;
    ASSERT_TRUE(decodePng(png(), picture));
    int nearWhite = 0;
    for (const std::uint32_t c : picture.pixels)
        nearWhite += ((c >> 16) & 0xFF) > 235 && ((c >> 8) & 0xFF) > 235 && (c & 0xFF) > 235;
    // Planken and its streets: about 0.3 % of the frame with plain names, over 2 % with white halos.
    EXPECT_LT(nearWhite, static_cast<int>(picture.pixels.size() / 100)) << drawn.output;
}

// The country lies at negative map units, where the areas were once cut a unit short of the frame's left and
// bottom edges: at large scales a grey band, the window's own background, stood there. The same view in a frame
// 100 pixels wider on every side shows what the frame's edges must hold.
TEST_F(Liechtenstein, AreasReachTheEdgesOfTheFrameAtEveryScale) {
    const std::string centre = " --center -86300,-12800";
    for (const char* scale : {"250", "500", "1000"}) {
        SCOPED_TRACE(std::string("1:") + scale);
        const fs::path wide = folder / "wide.png";
        const Outcome framed =
            viewCountry("--png " + shellQuoted(png().string()) + " --width 800 --height 480 --scale " + scale + centre);
        ASSERT_EQ(framed.status, 0) << framed.output;
        const Outcome around =
            viewCountry("--png " + shellQuoted(wide.string()) + " --width 1000 --height 680 --scale " + scale + centre);
        ASSERT_EQ(around.status, 0) << around.output;
        Picture frame, larger;
        ASSERT_TRUE(decodePng(png(), frame));
        ASSERT_TRUE(decodePng(wide, larger));
        // A pixel matches when the larger picture has its colour within a pixel of the same place.
        const auto matches = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (larger.at(x + 100 + dx, y + 100 + dy) == frame.at(x, y)) return true;
            return false;
        };
        int edge = 0, matched = 0;
        // The left, right and bottom edges; the scale text stands at the top left of each picture.
        for (int y = 20; y < frame.height; ++y)
            for (const int x : {0, 1, 2, frame.width - 3, frame.width - 2, frame.width - 1})
                ++edge, matched += matches(x, y);
        for (int x = 0; x < frame.width; ++x)
            for (const int y : {frame.height - 3, frame.height - 2, frame.height - 1}) ++edge, matched += matches(x, y);
        EXPECT_GT(matched, edge * 95 / 100);
    }
}

// Areas carry a thin dark outline at street scales only: drawn at the overview as well, the outlines of thousands
// of fields and woods ran together into a dark scribble that hid the roads.
TEST_F(Liechtenstein, AreaOutlinesAreDrawnAtStreetScalesOnly) {
    const auto darkShare = [&](const std::string& view) {
        const Outcome drawn = viewCountry("--png " + shellQuoted(png().string()) + " --width 800 --height 480" + view);
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        Picture picture;
        if (!decodePng(png(), picture)) return -1.0;
        int dark = 0;
        for (const std::uint32_t c : picture.pixels)
            dark += ((c >> 16) & 0xFF) < 60 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60;
        return 100.0 * dark / static_cast<double>(picture.pixels.size());
    };
    // The whole country at the scale list's overview (1:200,000 itself still names the villages), and Vaduz's houses.
    const double overview = darkShare(" --scale 204000 --center -86462,-13958");
    const double streets = darkShare(" --scale 2000 --center -87349,-15142");
    // With outlines the overview was a tenth dark; its names alone take well under one per cent.
    EXPECT_GE(overview, 0.0);
    EXPECT_LT(overview, 1.0);
    // Every house keeps its outline close up.
    EXPECT_GT(streets, 2.0);
}

/// A bus stop alone in the middle of its map: two streets far to the north and the south give the map its extent,
/// so that the first view is centred on the stop.
class LoneBusStop : public SampleTown {
protected:
    /// The stop's name as the source writes it.
    virtual const char* stopName() const { return "Haltestelle Mitte"; }
    void SetUp() override {
        SampleTown::SetUp();
        if (HasFatalFailure()) return;
        std::ofstream(folder / "stop.osm") << R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="47.0018" lon="9.4990"/>
  <node id="2" lat="47.0018" lon="9.5010"/>
  <node id="3" lat="46.9982" lon="9.4990"/>
  <node id="4" lat="46.9982" lon="9.5010"/>
  <node id="5" lat="47.0000" lon="9.5000">
    <tag k="highway" v="bus_stop"/>
    <tag k="name" v=")" << stopName() << R"("/>
  </node>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Nordweg"/></way>
  <way id="11"><nd ref="3"/><nd ref="4"/><tag k="highway" v="residential"/><tag k="name" v="Suedweg"/></way>
</osm>
)";
        const Outcome built = run(MAPBUILD_PROGRAM " --country li " + shellQuoted((folder / "stop.osm").string()) +
                                  " " + shellQuoted(maps().string()));
        ASSERT_EQ(built.status, 0) << built.output;
    }
    fs::path maps() const { return folder / "stop"; }
};

// A point of interest's name stands beside its symbol, on the side its font asks for (the right) when nothing is
// there. The name's place goes from the symbol's edge in pixels to the map and back; a pixel lost on the way, as
// happens for some views, put it over the symbol, where it was refused, and the name went to the symbol's left.
TEST_F(LoneBusStop, TheNameStandsRightOfTheSymbolInEveryView) {
    const std::uint32_t name = styleColour("text_poi_names");
    ASSERT_NE(name, 0xFFFFFFFFu);
    const Outcome first = viewMaps(maps(), "--png " + shellQuoted(png().string()) + " --scale 1000");
    ASSERT_EQ(first.status, 0) << first.output;
    std::smatch centre;
    ASSERT_TRUE(std::regex_search(first.output, centre, std::regex("centre (-?[0-9]+),(-?[0-9]+)"))) << first.output;
    const long x0 = std::stol(centre[1]), y0 = std::stol(centre[2]);
    const auto near = [](std::uint32_t c, std::uint32_t to, int within) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((to >> shift) & 0xFF));
        return d < within;
    };
    // Views a few map units around the stop, at three scales.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {-2, -1}, {2, -1}, {1, 1}})
        for (const char* scale : {"500", "1000", "2000"}) {
            const std::string view =
                "--center " + std::to_string(x0 + dx) + "," + std::to_string(y0 + dy) + " --scale " + scale;
            const Outcome drawn = viewMaps(maps(), "--png " + shellQuoted(png().string()) + " " + view);
            ASSERT_EQ(drawn.status, 0) << drawn.output;
            Picture picture;
            ASSERT_TRUE(decodePng(png(), picture));
            // The symbol is the only dark blue of the frame; the name's letters are drawn in its colour and
            // smoothed into the background.
            int left = picture.width, right = -1, top = picture.height, bottom = -1;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    if (near(picture.at(x, y), 0x1E1E5A, 60))
                        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                        bottom = std::max(bottom, y);
            ASSERT_GE(right - left, 10) << "the symbol, " << view;
            int before = 0, over = 0, after = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    if (!near(picture.at(x, y), name, 90)) continue;
                    if (x < left)
                        ++before;
                    else if (x <= right)
                        ++over;
                    else
                        ++after;
                }
            EXPECT_GT(after, 50) << view;
            EXPECT_EQ(before, 0) << view;
            EXPECT_EQ(over, 0) << view;
        }
}

/// The stop of a name with an ampersand, which the map shows as it stands.
class BusStopWithAmpersand : public LoneBusStop {
protected:
    const char* stopName() const override { return "Bus &amp; Bahn"; }
};

// The white halo under a name follows its letters to the end: an ampersand in the name, drawn as it stands, has its
// place in the halo too, where the halo left it out and ran short of the name's last letters by its width.
TEST_F(BusStopWithAmpersand, TheHaloUnderTheNameRunsToItsLastLetter) {
    const std::uint32_t name = styleColour("text_poi_names");
    ASSERT_NE(name, 0xFFFFFFFFu);
    const Outcome drawn = viewMaps(maps(), "--png " + shellQuoted(png().string()) + " --scale 1000");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    Picture picture;
    ASSERT_TRUE(decodePng(png(), picture));
    const auto near = [](std::uint32_t c, std::uint32_t to, int within) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((to >> shift) & 0xFF));
        return d < within;
    };
    // The symbol is the only dark blue of the frame; the name stands right of it on the grey of the empty map.
    int symbolRight = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (near(picture.at(x, y), 0x1E1E5A, 60))
                symbolRight = std::max(symbolRight, x), top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(symbolRight, 0) << "no symbol";
    int letters = -1, halo = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = symbolRight + 1; x < picture.width; ++x) {
            if (near(picture.at(x, y), name, 90)) letters = std::max(letters, x);
            if (near(picture.at(x, y), 0xFFFFFF, 30)) halo = std::max(halo, x);
        }
    ASSERT_GT(letters, symbolRight + 30) << "the name";
    EXPECT_GE(halo, letters) << "the halo ends " << letters - halo << " pixels before the name";
}

}  // namespace

// Lettstrasse in Vaduz, its ways marked in the source as OpenStreetMap marks a name that no sign carries, is drawn
// without its name; the same frame of the unmarked map shows the name there, and nothing else of the frame changes.
TEST_F(Liechtenstein, AStreetWhoseNameIsNotSignedIsDrawnWithoutItsName) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    const fs::path edited = folder / "unsigned.osm.pbf", unsignedMaps = folder / "unsigned";
    const Outcome marked = run("osmium cat -f opl " + shellQuoted(pbf->string()) +
                               " | awk '/^w/ && /[T,]name=Lettstrasse[, ]/ { sub(/ T/, \" Tname:signed=no,\") } "
                               "{ print }' | osmium cat -F opl -o " +
                               shellQuoted(edited.string()));
    ASSERT_EQ(marked.status, 0) << marked.output;
    const Outcome built =
        run(MAPBUILD_PROGRAM " " + shellQuoted(edited.string()) + " " + shellQuoted(unsignedMaps.string()));
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_NE(built.output.find("road whose name is not signed"), std::string::npos) << built.output;

    // At 1:7,000 no parking symbol stands beside the name to take the room it leaves.
    const std::string frame = " --width 800 --height 480 --scale 7000 --center -87296,-14866";
    Picture named, plain;
    ASSERT_TRUE(framesOf(unsignedMaps, frame, named, plain));
    const Difference d = differenceOf(named, plain);
    const int changed = d.count, left = d.left, top = d.top, right = d.right, bottom = d.bottom;
    ASSERT_GT(changed, 30) << "the name was drawn in neither frame";
    // One name's box, not a frame drawn otherwise.
    EXPECT_LT(right - left, 160);
    EXPECT_LT(bottom - top, 40);
    // The letters are smoothed dark grey, between the black of the road's edges and the grey of its fill: the
    // named frame has their strokes in the box, the other none.
    const auto ink = [&](const Picture& p) {
        int letters = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const std::uint32_t c = p.at(x, y), r = (c >> 16) & 0xFFu, g = (c >> 8) & 0xFFu, b = c & 0xFFu;
                letters += r == g && g == b && r >= 0x20 && r <= 0x9F;
            }
        return letters;
    };
    EXPECT_GT(ink(named), 20);
    EXPECT_EQ(ink(plain), 0) << "the letters of the name are left where it was";
}

namespace {

/// Avoids the road element nearest to a place in the user data of a map folder, as the PC program's kernel keeps
/// it; gives the middle of the element in map units, where the map shows the avoided place.
std::optional<std::pair<int, int>> avoidNear(const fs::path& maps, double lat, double lon) {
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::registerRoutingModule();
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    std::optional<std::pair<int, int>> middle;
    data::CPObjectCache* cache = nullptr;
    data::CPRoadGraph* graph = nullptr;
    data::CPRWCache* rw = nullptr;
    if (base::succeeded(kernel->attachData(platform::paths().fromHost(maps).c_str())) &&
        base::succeeded(data::getObjectCache(&cache)) && cache && cache->getCoordConverter() &&
        base::succeeded(data::getRoadGraph(&graph)) && base::succeeded(data::getRWCache(&rw)) && rw) {
        double northing = 0, easting = 0;
        cache->getCoordConverter()->geoToGrid(lat, lon, northing, easting);
        const int x = static_cast<int>(cache->metersToUnits(easting)),
                  y = static_cast<int>(cache->metersToUnits(northing));
        kernel::SPObjectRef element;
        features::CPFCRoadEl road;
        base::CPSmartPtr<data::CPObject> place;
        geometry::CPPOINT at{};
        if (base::succeeded(features::findNearestRoadElement(x, y, &element, nullptr, features::kAccessCars)) &&
            base::succeeded(road.setSourceById(element)) && road.getGeometry() &&
            base::succeeded(road.getGeometry()->getMidPoint(&at)) &&
            base::succeeded(rw->createObject(routing::kClassRWAvoidedPlaceImpl, &place,
                                             routing::kFeatureCodeAvoidedPlace, nullptr)) &&
            base::succeeded(
                static_cast<routing::CPAvoidedPlace*>(place.get())->setLink(features::getRoadElementLink(element))) &&
            base::succeeded(rw->addObject(place)))
            middle = std::pair(at.x, at.y);
    }
    data::releaseRoadGraph();
    base::ignoreResult(kernel->freeCaches(), "setup: the checks that follow see what it did");
    kernel::CPKernel::deleteInstance();
    return middle;
}

/// The bridge parts of the road network of one feature code within some metres of a place, as the PC program's
/// kernel reads them, the lines of watercourses there, and the map units of one metre.
struct Bridges {
    std::vector<std::vector<geometry::CPPOINT>> parts, waters;
    double unitsPerMetre = 0;
};
Bridges bridgesNear(const fs::path& maps, std::uint16_t code, double lat, double lon, double metres) {
    constexpr int kBridgePart = 2;
    constexpr std::uint16_t kFirstWaterway = 1101, kLastWaterway = 1104;
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    Bridges found;
    data::CPObjectCache* cache = nullptr;
    if (base::succeeded(kernel->attachData(platform::paths().fromHost(maps).c_str())) &&
        base::succeeded(data::getObjectCache(&cache)) && cache && cache->getCoordConverter()) {
        double northing = 0, easting = 0;
        cache->getCoordConverter()->geoToGrid(lat, lon, northing, easting);
        const double x = cache->metersToUnits(easting), y = cache->metersToUnits(northing);
        const double r = cache->metersToUnits(metres);
        found.unitsPerMetre = cache->metersToUnits(1.0);
        base::SPDRect around;
        around.set(x - r, y + r, x + r, y - r);
        data::CPCollectionArray collections;
        if (base::succeeded(cache->getObjectsInRect(around, collections))) {
            data::walkCollectedObjects(collections, [&](base::CPSmartPtr<data::CPObject>& object,
                                                        data::CPObjectCollection&) {
                const std::uint16_t objectCode = object->getFeatureCode();
                if (objectCode >= kFirstWaterway && objectCode <= kLastWaterway) {
                    void* line = nullptr;
                    geometry::CPPolylineGeometry* points = nullptr;
                    if (base::succeeded(object->queryInterface(data::kClassLine, &line)) && line)
                        points = static_cast<data::CPLine*>(line)->getPolyline();
                    if (points)
                        found.waters.emplace_back(points->getPoints(), points->getPoints() + points->getPointCount());
                }
                features::CPK5FCRoadImpl* road = features::asK5FCRoad(object.get());
                const std::vector<features::SPFCRoadPart>* parts = nullptr;
                if (road && objectCode == code) road->getPartGeometries(&parts);
                if (parts)
                    for (const features::SPFCRoadPart& part : *parts)
                        if (part.kind == kBridgePart && part.line) found.parts.push_back(part.points);
                return true;
            });
        }
    }
    base::ignoreResult(kernel->freeCaches(), "setup: the checks that follow see what it did");
    kernel::CPKernel::deleteInstance();
    return found;
}

/// Where two lines cross, segment by segment.
std::vector<std::pair<double, double>> crossings(const std::vector<geometry::CPPOINT>& a,
                                                 const std::vector<geometry::CPPOINT>& b) {
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 1; i < a.size(); ++i)
        for (std::size_t j = 1; j < b.size(); ++j) {
            const double ax = a[i - 1].x, ay = a[i - 1].y, rx = a[i].x - ax, ry = a[i].y - ay;
            const double bx = b[j - 1].x, by = b[j - 1].y, sx = b[j].x - bx, sy = b[j].y - by;
            const double d = rx * sy - ry * sx;
            if (d == 0) continue;
            const double t = ((bx - ax) * sy - (by - ay) * sx) / d, u = ((bx - ax) * ry - (by - ay) * rx) / d;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1) out.emplace_back(ax + t * rx, ay + t * ry);
        }
    return out;
}

}  // namespace

// At the town's scale Vaduz's main streets carry their names, though each of their roads between two junctions is
// far shorter than the text: a name goes along the stretch of its street. A map in which two letters of the name
// are swapped draws the same frame but for those letters, along the street, by day and by night.
TEST_F(Liechtenstein, TheMainStreetsOfVaduzAreNamedAtTheTownsScale) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    const auto centre = unitsOf(maps(), 47.1410, 9.5215);
    ASSERT_TRUE(centre);
    const std::string frame = " --width 800 --height 480 --scale 10000 --center " + std::to_string(centre->first) +
                              "," + std::to_string(centre->second);
    for (const auto& [name, swapped] : {std::pair("Äulestrasse", "Äulestrsase"), {"Landstrasse", "Landstrsase"}}) {
        SCOPED_TRACE(name);
        const fs::path edited = folder / "swapped.osm.pbf", swappedMaps = folder / "swapped";
        fs::remove_all(swappedMaps);
        const std::string rename = std::string("/^w/ s/([T,])name=") + name + "([, ])/\\1name=" + swapped + "\\2/";
        const Outcome renamed =
            run("osmium cat -f opl " + shellQuoted(pbf->string()) + " | sed -E " + shellQuoted(rename) +
                " | osmium cat -F opl --overwrite -o " + shellQuoted(edited.string()));
        ASSERT_EQ(renamed.status, 0) << renamed.output;
        const Outcome built =
            run(MAPBUILD_PROGRAM " " + shellQuoted(edited.string()) + " " + shellQuoted(swappedMaps.string()));
        ASSERT_EQ(built.status, 0) << built.output;
        for (const char* colours : {"", " --night"}) {
            SCOPED_TRACE(colours);
            Picture named, swappedFrame;
            ASSERT_TRUE(framesOf(swappedMaps, frame + colours, named, swappedFrame));
            const Difference d = differenceOf(named, swappedFrame);
            const int changed = d.count, left = d.left, top = d.top, right = d.right, bottom = d.bottom;
            // Two letters of a name some seventy pixels long, once or twice along the street.
            EXPECT_GT(changed, 30) << "the name is not drawn";
            EXPECT_LT(right - left, 200);
            EXPECT_LT(bottom - top, 200);
        }
    }
}

// Above Vaduz a forest path without a name crosses the slope east of the castle: a click on it is told as the
// window's tooltip tells it, while a street beside the Städtle keeps its own name.
TEST_F(Liechtenstein, AClickOnARoadWithoutANameSaysItHasNone) {
    const std::string frame = " --width 800 --height 480 --scale 5000 --center -87284,-14740";
    for (const auto& [at, said] :
         {std::pair("760,300", "selected: Droga bez nazwy ("), {"400,350", "selected: Städtle ("}}) {
        const Outcome clicked = viewCountry("--png " + shellQuoted(png().string()) + frame + " --click " + at);
        ASSERT_EQ(clicked.status, 0) << clicked.output;
        EXPECT_NE(clicked.output.find(said), std::string::npos) << clicked.output;
    }
}

// A click on the Landesmuseum in Vaduz selects it, and its callout gives its description: the name, the town and
// the category, in a box beside the symbol that the frame without the click does not have.
TEST_F(Liechtenstein, TheCalloutOfAClickedPointShowsItsDescription) {
    const auto museum = unitsOf(maps(), 47.13814, 9.5227);
    ASSERT_TRUE(museum);
    const std::string frame = " --width 800 --height 480 --scale 2000 --center " + std::to_string(museum->first) + "," +
                              std::to_string(museum->second);
    const fs::path plainPng = folder / "unclicked.png";
    ASSERT_EQ(viewCountry("--png " + shellQuoted(plainPng.string()) + frame).status, 0);
    const Outcome clicked = viewCountry("--png " + shellQuoted(png().string()) + frame + " --click 400,240");
    ASSERT_EQ(clicked.status, 0) << clicked.output;
    EXPECT_NE(clicked.output.find("selected: Liechtensteinisches Landesmuseum Vaduz"), std::string::npos)
        << clicked.output;
    Picture before, after;
    ASSERT_TRUE(decodePng(plainPng, before));
    ASSERT_TRUE(decodePng(png(), after));
    fs::copy_file(png(), "callout.png", fs::copy_options::overwrite_existing);  // kept to be looked at
    // The callout is a box of one colour beside the point: the longest run of new pixels of one light colour in a
    // row near the point gives its colour, its left edge and its width (the dark bottom edge of its frame is as
    // long, and is passed over).
    const auto light = [](std::uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0x80; };
    int widest = 0, boxLeft = 0, boxRow = 0;
    for (int y = after.height / 2 - 40; y <= after.height / 2 + 80; ++y)
        for (int x = 0, run = 0; x < after.width; ++x) {
            const bool boxed = after.at(x, y) != before.at(x, y) && x > 0 && after.at(x, y) == after.at(x - 1, y) &&
                               light(after.at(x, y));
            run = boxed ? run + 1 : 0;
            if (run > widest) widest = run, boxLeft = x - run + 1, boxRow = y;
        }
    // "Liechtensteinisches Landesmuseum Vaduz" alone takes some 250 pixels.
    ASSERT_GT(widest, 200) << clicked.output;
    // The run is the light top edge of the box's raised frame; the box's own colour lies just inside it.
    const std::uint32_t fill = after.at(boxLeft + 3, boxRow + 3);
    boxLeft += 3;
    widest -= 6;
    // The description's lines stand one under the other in the box: the rows of the box (its colour at both ends
    // of the run) that hold text (other pixels between) reach over more than two lines of text.
    int firstText = -1, lastText = -1;
    for (int y = 0; y < after.height; ++y) {
        if (after.at(boxLeft, y) != fill || after.at(boxLeft + widest - 1, y) != fill) continue;
        int text = 0;
        for (int x = boxLeft; x < boxLeft + widest; ++x) text += after.at(x, y) != fill;
        if (text == 0) continue;
        if (firstText < 0) firstText = y;
        lastText = y;
    }
    ASSERT_GE(firstText, 0) << "the box holds text; its run: " << boxLeft << "," << boxRow << " " << widest << " px of "
                            << std::hex << fill;
    EXPECT_GT(lastText - firstText, 28) << "the second line lies below the first, and the third below it";
    EXPECT_LT(widest, 330) << "the lines do not run together on one line";
}

// A road avoided in Vaduz is marked on the PC map, at the middle of the avoided piece, with the no-entry sign that
// the shipped styles give avoided places: a red disc with a white bar.
TEST_F(Liechtenstein, AnAvoidedRoadIsMarkedWithItsSignAtItsMiddle) {
    const std::string png0 = (folder / "before.png").string();
    // Lettstrasse, west of the town's centre.
    const auto middle = avoidNear(maps(), 47.1403, 9.5190);
    ASSERT_TRUE(middle) << "no road to avoid near the place";
    const std::string frame = " --width 400 --height 300 --scale 5000 --center " + std::to_string(middle->first) + "," +
                              std::to_string(middle->second);
    const Outcome drawn = viewCountry("--png " + shellQuoted(png().string()) + frame);
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    Picture picture;
    ASSERT_TRUE(decodePng(png(), picture));
    const auto red = [](std::uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > 140 && g < 60 && b < 60;
    };
    int nearMiddle = 0, whiteInside = 0, elsewhere = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int dx = x - picture.width / 2, dy = y - picture.height / 2;
            const bool close = dx * dx + dy * dy <= 16 * 16;
            if (red(picture.at(x, y))) ++(close ? nearMiddle : elsewhere);
            whiteInside += std::abs(dx) <= 3 && std::abs(dy) <= 1 && picture.at(x, y) == 0xFFFFFF;
        }
    EXPECT_GT(nearMiddle, 100) << "the sign is not at the middle of the avoided road";
    EXPECT_GT(whiteInside, 5) << "the sign has no bar";
    EXPECT_LT(elsewhere, nearMiddle / 4) << "red stands elsewhere in the frame";

    // Without the user's data the same frame has no sign.
    fs::remove(maps() / "liechtenstein.poi");
    fs::remove(maps() / "liechtenstein.poi.bak");
    const Outcome bare = viewCountry("--png " + shellQuoted(png0) + frame);
    ASSERT_EQ(bare.status, 0) << bare.output;
    Picture before;
    ASSERT_TRUE(decodePng(png0, before));
    int redBefore = 0;
    for (int y = picture.height / 2 - 16; y <= picture.height / 2 + 16; ++y)
        for (int x = picture.width / 2 - 16; x <= picture.width / 2 + 16; ++x) redBefore += red(before.at(x, y));
    EXPECT_EQ(redBefore, 0);
}

// Landstrasse crosses a path and a stream on a bridge north of Schaan. At 1:2000 the bridge is drawn in its road's
// fill above the stream, which once ran across it, and nearly all along its middle; the road's own name and the
// names of what it crosses lie on it, so each place along it is looked at across the road's width, where the fill
// shows between and beside the letters. It once went missing at this scale.
TEST_F(Liechtenstein, ABridgeLiesAboveTheStreamItCrosses) {
    constexpr std::uint16_t kPrimaryRoadNetwork = 21005;
    const Bridges bridges = bridgesNear(maps(), kPrimaryRoadNetwork, 47.1533, 9.5108, 60);
    ASSERT_FALSE(bridges.parts.empty()) << "no bridge of a primary road near the place";
    std::vector<geometry::CPPOINT> bridge;
    for (const auto& part : bridges.parts) bridge.insert(bridge.end(), part.begin(), part.end());
    std::vector<std::pair<double, double>> overWater;
    for (const auto& water : bridges.waters)
        for (const auto& at : crossings(bridge, water)) overWater.push_back(at);
    ASSERT_FALSE(overWater.empty()) << "the bridge crosses no stream";
    const int cx = (bridge.front().x + bridge.back().x) / 2, cy = (bridge.front().y + bridge.back().y) / 2;
    const Outcome drawn =
        viewCountry("--png " + shellQuoted(png().string()) + " --width 400 --height 400 --scale 2000" + " --center " +
                    std::to_string(cx) + "," + std::to_string(cy));
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    Picture picture;
    ASSERT_TRUE(decodePng(png(), picture));
    // 96 dots per inch at 1:2000.
    const double unitsPerPixel = 2000.0 * 0.0254 / 96.0 * bridges.unitsPerMetre;
    const auto pixel = [&](double x, double y) {
        const int px = static_cast<int>(std::lround(picture.width / 2.0 + (x - cx) / unitsPerPixel));
        const int py = static_cast<int>(std::lround(picture.height / 2.0 - (y - cy) / unitsPerPixel));
        return px < 0 || py < 0 || px >= picture.width || py >= picture.height ? 0xFFFFFFFFu : picture.at(px, py);
    };
    const std::uint32_t fill = styleColour("primary");
    ASSERT_NE(fill, 0xFFFFFFFFu);
    for (const auto& [x, y] : overWater) EXPECT_EQ(pixel(x, y), fill) << x << "," << y << "\n" << drawn.output;
    // Along the middle of every segment, away from the bridge's ends, where it joins the road's pieces; a place
    // where a name's letters lie across the road, or within a few pixels of them, is left to the name.
    const auto dark = [](std::uint32_t c) {
        return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
    };
    std::vector<bool> fillSeen, letterSeen;
    for (std::size_t i = 1; i < bridge.size(); ++i) {
        const double dx = bridge[i].x - bridge[i - 1].x, dy = bridge[i].y - bridge[i - 1].y;
        const double length = std::hypot(dx, dy);
        for (double t = 0.2 * length; t < 0.8 * length; t += unitsPerPixel) {
            const double x = bridge[i - 1].x + dx * t / length, y = bridge[i - 1].y + dy * t / length;
            bool seen = false, letter = false;
            for (int across = -4; across <= 4; ++across) {
                const std::uint32_t c =
                    pixel(x - dy / length * across * unitsPerPixel, y + dx / length * across * unitsPerPixel);
                seen = seen || (std::abs(across) <= 2 && c == fill);
                letter = letter || dark(c);
            }
            fillSeen.push_back(seen);
            letterSeen.push_back(letter);
        }
    }
    constexpr int kBesideLetters = 3;
    int samples = 0, filled = 0;
    for (std::size_t k = 0; k < fillSeen.size(); ++k) {
        bool nearLetters = false;
        for (std::size_t m = k >= kBesideLetters ? k - kBesideLetters : 0;
             m <= k + kBesideLetters && m < letterSeen.size(); ++m)
            nearLetters = nearLetters || letterSeen[m];
        if (nearLetters) continue;
        ++samples;
        filled += fillSeen[k];
    }
    ASSERT_GT(samples, 20) << drawn.output;
    EXPECT_GT(filled, samples * 9 / 10) << drawn.output;
}

// A category of points whose picture is an enhanced metafile, as the custom categories file names it: every fuel
// station of the country is drawn with that picture. The picture is written here record by record: an amber disc
// with a navy rim and a red bar.
TEST(LiechtensteinCategories, AFuelStationOfACustomCategoryShowsItsEnhancedMetafile) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    if (!pbf) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
    const testsupport::TempFolder folder;
    const fs::path maps = folder / "maps", symbols = folder / "App" / "Lib" / "Symbols";
    const Outcome built = run(MAPBUILD_PROGRAM " " + shellQuoted(pbf->string()) + " " + shellQuoted(maps.string()));
    ASSERT_EQ(built.status, 0) << built.output;
    const fs::path styling = fs::path(WENDAR_SOURCE_ROOT) / "assets" / "styling";
    fs::create_directories(folder / "App" / "custom");
    fs::create_directories(symbols);
    fs::copy(styling / "symbols", symbols, fs::copy_options::recursive);

    testsupport::EmfBuilder pin(100, 100);
    pin.pen(1, 6, 0, 0, 128).solidBrush(2, 255, 200, 0).select(1).select(2).ellipse(8, 8, 92, 92);
    pin.solidBrush(3, 200, 0, 0).select(3).select(testsupport::EmfBuilder::kNullPen).rectangle(35, 30, 65, 70);
    const std::vector<std::uint8_t> bytes = pin.build();
    std::ofstream(folder / "App" / "custom" / "pin.emf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(folder / "custom.xml") << R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<symbols>
  <FC code="2001" name="Stacja paliw" image="pin.emf" a="1" b="100000" w="600" h="600" c="1" d="20000"/>
</symbols>)";
    const auto programPath = [](const fs::path& host) {
        std::string text = "C:" + host.string();
        for (char& c : text)
            if (c == '/') c = '\\';
        return text;
    };
    std::ofstream(folder / "kernel.reg") << "Windows Registry Editor Version 5.00\n\n"
                                         << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TAWQ\\Wendar Professional\\1.5]\n"
                                         << "\"ApplicationDir_U\"=\"" << programPath(folder / "App") << "\\\"\n"
                                         << "\"MetaPath\"=\"" << programPath(styling / "metadata.xml") << "\"\n"
                                         << "\"GLPath\"=\"" << programPath(styling / "gl.xml") << "\"\n"
                                         << "\"ProfilePath\"=\"" << programPath(styling / "profiles.xml") << "\"\n"
                                         << "\"DefaultProfilePath\"=\"" << programPath(styling / "profiles.xml")
                                         << "\"\n"
                                         << "\"ObjectCacheInit\"=\"" << programPath(maps) << "\"\n"
                                         << "\"SymbolPath\"=\"" << programPath(symbols) << "\\\"\n";
    const std::string registry = "WENDAR_REGISTRY=" + shellQuoted((folder / "registry").string()) + " ";
    const auto view = [&](const std::string& arguments) {
        return run(registry + MAPVIEWER_PROGRAM " --config " + shellQuoted((folder / "kernel.reg").string()) + " " +
                   shellQuoted(maps.string()) + " " + arguments);
    };
    // The frame round Eschen's Coop station, where a short route from it is centred.
    const std::string frame = " --scale 5000 --width 600 --height 400";
    const Outcome routed = view("--png " + shellQuoted((folder / "route.png").string()) + frame +
                                " --route 47.20788,9.526633 47.2081,9.5270");
    ASSERT_EQ(routed.status, 0) << routed.output;
    std::smatch centre;
    ASSERT_TRUE(std::regex_search(routed.output, centre, std::regex("centre (-?[0-9]+,-?[0-9]+)"))) << routed.output;
    const auto amberPixels = [&](const char* name) {
        const Outcome drawn =
            view("--png " + shellQuoted((folder / name).string()) + frame + " --center " + centre[1].str());
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        Picture picture;
        if (!decodePng(folder / name, picture)) return -1;
        int amber = 0;
        for (std::uint32_t p : picture.pixels) amber += p == 0xFFC800u;
        return amber;
    };
    EXPECT_EQ(amberPixels("plain.png"), 0) << "without the category the station has its own symbol";

    // The installer's setting of the categories file, beside those that the settings export holds.
    platform::RegistryStore& store = platform::RegistryStore::instance();
    const fs::path previousStore = store.file();
    store.useFile(folder / "registry");
    platform::RegistryHandle key = 0;
    bool created = false;
    ASSERT_EQ(
        store.createKey(platform::kRegistryLocalMachine, u"SOFTWARE\\TAWQ\\Wendar Professional\\1.5", key, created),
        0u);
    const std::u16string custom = platform::fromUtf8(programPath(folder / "custom.xml"));
    ASSERT_EQ(store.setValue(key, u"CustomPath", 1, custom.c_str(),
                             static_cast<std::uint32_t>((custom.size() + 1) * sizeof(char16_t))),
              0u);
    EXPECT_EQ(store.closeKey(key), 0u);
    store.useFile(previousStore);

    const int amber = amberPixels("custom.png");
    EXPECT_GT(amber, 100) << "the station's picture: a disc of some 20 pixels, most of it amber";
    EXPECT_LT(amber, 600) << "one station in the frame, no more than its box";
}
