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
#include "support/nmea_trace.h"
#include "support/shell_command.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace {

using Outcome = testsupport::ShellOutcome;

Outcome run(const std::string& command) { return testsupport::runShell(command); }
std::string quoted(const std::string& text) { return testsupport::shellQuoted(text); }

/// An 8-bit RGB or RGBA picture, not interlaced, as the PNG format stores it.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool decodePng(const fs::path& file, Picture& out) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 8 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return false;
    std::vector<std::uint8_t> compressed;
    int channels = 0;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = be32(&bytes[at]);
        const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
        const std::uint8_t* data = &bytes[at + 8];
        if (at + 12 + length > bytes.size()) return false;
        if (type == "IHDR") {
            out.width = static_cast<int>(be32(data));
            out.height = static_cast<int>(be32(data + 4));
            if (data[8] != 8 || data[12] != 0) return false;
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
            if (!channels) return false;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(out.width) * channels;
    std::vector<std::uint8_t> raw((stride + 1) * out.height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) return false;
    std::vector<std::uint8_t> previous(stride, 0), row(stride);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* line = &raw[y * (stride + 1) + 1];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            row[i] = static_cast<std::uint8_t>(line[i] + predicted);
        }
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* p = &row[static_cast<std::size_t>(x) * channels];
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
        }
        previous = row;
    }
    return true;
}

/// The colour of a named entry of the styling's colour table.
std::uint32_t styleColour(const std::string& name) {
    std::ifstream in(fs::path(WENDAR_SOURCE_ROOT) / "assets" / "styling" / "gl.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::regex entry("<color id=\"[0-9]+\" rgb=\"([0-9]+),([0-9]+),([0-9]+)\" name=\"" + name + "\"/>");
    std::smatch m;
    const std::string s = text.str();
    if (!std::regex_search(s, m, entry)) return 0xFFFFFFFFu;
    return (std::stoul(m[1]) << 16) | (std::stoul(m[2]) << 8) | std::stoul(m[3]);
}

/// The row holding most pixels of the colour, and the distance from its first to its last such pixel.
std::pair<int, int> widestRow(const Picture& p, std::uint32_t colour) {
    int bestCount = 0, bestRow = -1, bestSpan = 0;
    for (int y = 0; y < p.height; ++y) {
        int count = 0, first = -1, last = -1;
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != colour) continue;
            ++count;
            if (first < 0) first = x;
            last = x;
        }
        if (count > bestCount) bestCount = count, bestRow = y, bestSpan = last - first + 1;
    }
    return {bestSpan, bestRow};
}

class SampleTown : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample town, also where the real data would give the demo device a country.
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message).empty())
            << message;
    }
    Outcome view(const std::string& arguments) {
        return viewMaps(folder / "device" / "storage" / "Wendar" / "Maps", arguments);
    }
    /// The viewer on another map folder, with the demo device's settings.
    Outcome viewMaps(const fs::path& maps, const std::string& arguments) {
        return run("WENDAR_REGISTRY=" + quoted((folder / "registry").string()) + " " MAPVIEWER_PROGRAM " --config " +
                   quoted((folder / "pc" / "kernel.reg").string()) + " " + quoted(maps.string()) + " " + arguments);
    }
    fs::path png() const { return folder / "town.png"; }

    testsupport::TempFolder folder;
};

TEST_F(SampleTown, OneFrameShowsTheMainStreetInItsColourAtTheLengthTheScaleGivesIt) {
    const Outcome drawn = view("--png " + quoted(png().string()) + " --width 640 --height 400 --scale 40000");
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
    const Outcome plain = view("--png " + quoted(png().string()) + frame);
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

    const Outcome clicked =
        view("--png " + quoted(png().string()) + frame + " --click " + std::to_string(x) + "," + std::to_string(row));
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

// The main street runs along the town's east-west axis; 1300 m either side of the centre lie two of its points.
constexpr const char* kWestOnMainStreet = "52.1350,19.19297";
constexpr const char* kEastOnMainStreet = "52.1350,19.23103";

TEST_F(SampleTown, ARouteAlongTheMainStreetCoversItBetweenItsTwoNumberedFlags) {
    const std::string size = " --width 800 --height 480";
    const std::string stops = std::string(" --route ") + kWestOnMainStreet + " " + kEastOnMainStreet;
    const Outcome framed = view("--png " + quoted(png().string()) + size + stops);
    ASSERT_EQ(framed.status, 0) << framed.output;
    // The frame the route chose, drawn again as given, with the route and without it.
    const std::string frame = frameOf(framed.output);
    ASSERT_FALSE(frame.empty()) << framed.output;
    const Outcome routed = view("--png " + quoted(png().string()) + size + frame + stops);
    ASSERT_EQ(routed.status, 0) << routed.output;
    Picture route;
    ASSERT_TRUE(decodePng(png(), route));
    const Outcome plainRun = view("--png " + quoted(png().string()) + size + frame);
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
        view("--png " + quoted(png().string()) + size + " --route " + kWestOnMainStreet + " " + kEastOnMainStreet);
    ASSERT_EQ(routed.status, 0) << routed.output;
    Picture direct;
    ASSERT_TRUE(decodePng(png(), direct));
    const Outcome written = run("WENDAR_REGISTRY=" + quoted((folder / "registry").string()) + " " MAPQUERY_PROGRAM " " +
                                quoted((folder / "device" / "storage" / "Wendar" / "Maps").string()) + " route " +
                                kWestOnMainStreet + " " + kEastOnMainStreet + " --save " + quoted(saved.string()));
    ASSERT_EQ(written.status, 0) << written.output;
    const Outcome loaded = view("--png " + quoted(png().string()) + size + " --load-route " + quoted(saved.string()));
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
        {"--load-route " + quoted((folder / "none.qv").string()), 1, "no such route file"},
        {"--route 52.1350,19.19297 52.1350,19.23103 --load-route x.qv", 2, "exclude each other"},
    };
    for (const auto& c : cases) {
        const Outcome refused = view("--png " + quoted(png().string()) + " " + c.arguments);
        EXPECT_EQ(refused.status, c.status) << c.arguments << ": " << refused.output;
        EXPECT_NE(refused.output.find(c.says), std::string::npos) << c.arguments << ": " << refused.output;
        EXPECT_FALSE(fs::exists(png())) << c.arguments;
    }
}

TEST_F(SampleTown, WrongNumbersAreRefusedWithoutAPicture) {
    for (const char* arguments : {"--width 0", "--scale -5", "--center 1,2,3", "--height 9000", "--click 5",
                                  "--gps-port COM1", "--gps-port COM1,fast", "--nmea a.nmea --gps-port COM1"}) {
        const Outcome refused = view("--png " + quoted(png().string()) + " " + arguments);
        EXPECT_EQ(refused.status, 2) << arguments << ": " << refused.output;
        EXPECT_FALSE(fs::exists(png())) << arguments;
    }
}

/// The real country built by the map builder, seen with the settings of the demo device.
class Liechtenstein : public SampleTown {
protected:
    void SetUp() override {
        const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!pbf) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        SampleTown::SetUp();
        const Outcome built = run(MAPBUILD_PROGRAM " " + quoted(pbf->string()) + " " + quoted(maps().string()));
        ASSERT_EQ(built.status, 0) << built.output;
    }
    Outcome viewCountry(const std::string& arguments) { return viewMaps(maps(), arguments); }
    fs::path maps() const { return folder / "liechtenstein"; }

    /// One frame drawn from the country's map and from another map folder, each decoded; the two are of a size.
    ::testing::AssertionResult framesOf(const fs::path& otherMaps, const std::string& arguments, Picture& country,
                                        Picture& other) {
        const fs::path countryPng = folder / "country-frame.png", otherPng = folder / "other-frame.png";
        const Outcome first = viewCountry("--png " + quoted(countryPng.string()) + arguments);
        if (first.status != 0) return ::testing::AssertionFailure() << first.output;
        const Outcome second = viewMaps(otherMaps, "--png " + quoted(otherPng.string()) + arguments);
        if (second.status != 0) return ::testing::AssertionFailure() << second.output;
        if (!decodePng(countryPng, country) || !decodePng(otherPng, other))
            return ::testing::AssertionFailure() << "a frame is no PNG picture";
        if (country.pixels.size() != other.pixels.size()) return ::testing::AssertionFailure() << "sizes differ";
        return ::testing::AssertionSuccess();
    }
};

/// Where two pictures of one frame differ: how many pixels, the box that holds them and their middle.
struct Difference {
    int count = 0, left = 0, top = 0, right = -1, bottom = -1;
    double x = 0, y = 0;
};
Difference differenceOf(const Picture& a, const Picture& b) {
    Difference d;
    d.left = a.width, d.top = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            ++d.count;
            d.x += x, d.y += y;
            d.left = std::min(d.left, x), d.right = std::max(d.right, x);
            d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
        }
    if (d.count) d.x /= d.count, d.y /= d.count;
    return d;
}

// The extract keeps whole the rivers and railways that leave the country, tens of kilometres of them; the first
// view is the country, not their far ends.
TEST_F(Liechtenstein, TheFirstViewShowsTheCountryFromTopToBottom) {
    const Outcome drawn = viewCountry("--png " + quoted(png().string()) + " --width 800 --height 480");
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
    const Outcome drawn = viewCountry("--png " + quoted(png().string()) +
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
            viewCountry("--png " + quoted(png().string()) + " --width 800 --height 480 --scale " + scale + centre);
        ASSERT_EQ(framed.status, 0) << framed.output;
        const Outcome around =
            viewCountry("--png " + quoted(wide.string()) + " --width 1000 --height 680 --scale " + scale + centre);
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
        const Outcome drawn = viewCountry("--png " + quoted(png().string()) + " --width 800 --height 480" + view);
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
    <tag k="name" v="Haltestelle Mitte"/>
  </node>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Nordweg"/></way>
  <way id="11"><nd ref="3"/><nd ref="4"/><tag k="highway" v="residential"/><tag k="name" v="Suedweg"/></way>
</osm>
)";
        const Outcome built = run(MAPBUILD_PROGRAM " --country li " + quoted((folder / "stop.osm").string()) + " " +
                                  quoted(maps().string()));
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
    const Outcome first = viewMaps(maps(), "--png " + quoted(png().string()) + " --scale 1000");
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
            const Outcome drawn = viewMaps(maps(), "--png " + quoted(png().string()) + " " + view);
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

}  // namespace

// Lettstrasse in Vaduz, its ways marked in the source as OpenStreetMap marks a name that no sign carries, is drawn
// without its name; the same frame of the unmarked map shows the name there, and nothing else of the frame changes.
TEST_F(Liechtenstein, AStreetWhoseNameIsNotSignedIsDrawnWithoutItsName) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    const fs::path edited = folder / "unsigned.osm.pbf", unsignedMaps = folder / "unsigned";
    const Outcome marked = run("osmium cat -f opl " + quoted(pbf->string()) +
                               " | awk '/^w/ && /[T,]name=Lettstrasse[, ]/ { sub(/ T/, \" Tname:signed=no,\") } "
                               "{ print }' | osmium cat -F opl -o " +
                               quoted(edited.string()));
    ASSERT_EQ(marked.status, 0) << marked.output;
    const Outcome built = run(MAPBUILD_PROGRAM " " + quoted(edited.string()) + " " + quoted(unsignedMaps.string()));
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

/// A place in the map units of a map folder, as the PC program's kernel converts it.
std::optional<std::pair<int, int>> unitsOf(const fs::path& maps, double lat, double lon) {
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    std::optional<std::pair<int, int>> at;
    data::CPObjectCache* cache = nullptr;
    if (base::succeeded(kernel->attachData(platform::paths().fromHost(maps).c_str())) &&
        base::succeeded(data::getObjectCache(&cache)) && cache && cache->getCoordConverter()) {
        double northing = 0, easting = 0;
        cache->getCoordConverter()->geoToGrid(lat, lon, northing, easting);
        at = std::pair(static_cast<int>(std::lround(cache->metersToUnits(easting))),
                       static_cast<int>(std::lround(cache->metersToUnits(northing))));
    }
    base::ignoreResult(kernel->freeCaches(), "setup: the checks that follow see what it did");
    kernel::CPKernel::deleteInstance();
    return at;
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
        const Outcome renamed = run("osmium cat -f opl " + quoted(pbf->string()) + " | sed -E " + quoted(rename) +
                                    " | osmium cat -F opl --overwrite -o " + quoted(edited.string()));
        ASSERT_EQ(renamed.status, 0) << renamed.output;
        const Outcome built = run(MAPBUILD_PROGRAM " " + quoted(edited.string()) + " " + quoted(swappedMaps.string()));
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

// A click on the Landesmuseum in Vaduz selects it, and its callout gives its description: the name, the town and
// the category, in a box beside the symbol that the frame without the click does not have.
TEST_F(Liechtenstein, TheCalloutOfAClickedPointShowsItsDescription) {
    const auto museum = unitsOf(maps(), 47.13814, 9.5227);
    ASSERT_TRUE(museum);
    const std::string frame = " --width 800 --height 480 --scale 2000 --center " + std::to_string(museum->first) + "," +
                              std::to_string(museum->second);
    const fs::path plainPng = folder / "unclicked.png";
    ASSERT_EQ(viewCountry("--png " + quoted(plainPng.string()) + frame).status, 0);
    const Outcome clicked = viewCountry("--png " + quoted(png().string()) + frame + " --click 400,240");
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
    const Outcome drawn = viewCountry("--png " + quoted(png().string()) + frame);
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
    const Outcome bare = viewCountry("--png " + quoted(png0) + frame);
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
    const Outcome drawn = viewCountry("--png " + quoted(png().string()) + " --width 400 --height 400 --scale 2000" +
                                      " --center " + std::to_string(cx) + "," + std::to_string(cy));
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
    const Outcome built = run(MAPBUILD_PROGRAM " " + quoted(pbf->string()) + " " + quoted(maps.string()));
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
    const std::string registry = "WENDAR_REGISTRY=" + quoted((folder / "registry").string()) + " ";
    const auto view = [&](const std::string& arguments) {
        return run(registry + MAPVIEWER_PROGRAM " --config " + quoted((folder / "kernel.reg").string()) + " " +
                   quoted(maps.string()) + " " + arguments);
    };
    // The frame round Eschen's Coop station, where a short route from it is centred.
    const std::string frame = " --scale 5000 --width 600 --height 400";
    const Outcome routed =
        view("--png " + quoted((folder / "route.png").string()) + frame + " --route 47.20788,9.526633 47.2081,9.5270");
    ASSERT_EQ(routed.status, 0) << routed.output;
    std::smatch centre;
    ASSERT_TRUE(std::regex_search(routed.output, centre, std::regex("centre (-?[0-9]+,-?[0-9]+)"))) << routed.output;
    const auto amberPixels = [&](const char* name) {
        const Outcome drawn =
            view("--png " + quoted((folder / name).string()) + frame + " --center " + centre[1].str());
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

namespace {

/// The last row of an independent reading of a capture: latitude and longitude in degrees.
std::pair<double, double> lastFixOf(const fs::path& csv) {
    std::ifstream in(csv);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    double lat = 0, lon = 0;
    int number = 0;
    std::sscanf(last.c_str(), "%d,%lf,%lf", &number, &lat, &lon);
    return {lat, lon};
}

/// The position the viewer printed for the fix: the raw one and the one the marker stands at.
struct SPPrintedFix {
    double lat = 0, lon = 0;
    double rawX = 0, rawY = 0, shownX = 0, shownY = 0;
};
std::optional<SPPrintedFix> printedFix(const std::string& output) {
    std::smatch m;
    const std::regex line("last fix (-?[0-9.]+),(-?[0-9.]+), at (-?[0-9]+),(-?[0-9]+), shown at (-?[0-9]+),(-?[0-9]+)");
    if (!std::regex_search(output, m, line)) return std::nullopt;
    return SPPrintedFix{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                        std::stod(m[4]), std::stod(m[5]), std::stod(m[6])};
}

/// One epoch of a receiver at a place, moving east at 30 km/h.
std::string fixAt(double lat, double lon, const std::string& time = "120000.00") {
    char latText[16], lonText[16];
    std::snprintf(latText, sizeof latText, "%02d%07.4f", static_cast<int>(lat), (lat - static_cast<int>(lat)) * 60);
    std::snprintf(lonText, sizeof lonText, "%03d%07.4f", static_cast<int>(lon), (lon - static_cast<int>(lon)) * 60);
    return testsupport::nmeaSentence(
               {"GPGGA", time, latText, "N", lonText, "E", "1", "08", "0.9", "100.0", "M", "", "M", "", ""}) +
           "\r\n" +
           testsupport::nmeaSentence(
               {"GPRMC", time, "A", latText, "N", lonText, "E", "16.2", "90.0", "010324", "", "", "A"}) +
           "\r\n";
}

}  // namespace

// Each receiver's capture, replayed whole, leaves the marker where an independent reading of the capture puts its
// last fix: in both hemispheres of each axis, moving and standing.
TEST_F(Liechtenstein, TheMarkerOfAReplayedCaptureStandsAtItsLastFix) {
    for (const char* capture : {"baltic", "western-hemisphere", "southern-hemisphere", "long-run"}) {
        SCOPED_TRACE(capture);
        const auto nmea = testsupport::realDataFile(std::string("nmea/") + capture + ".nmea");
        const auto csv = testsupport::realDataFile(std::string("nmea/") + capture + ".csv");
        ASSERT_TRUE(nmea && csv);
        const auto [lat, lon] = lastFixOf(*csv);
        // The reading of one capture lags its sentences by an epoch, some 6 m.
        const Outcome replayed = viewCountry("--png " + quoted(png().string()) + " --nmea " + quoted(nmea->string()));
        ASSERT_EQ(replayed.status, 0) << replayed.output;
        const auto fix = printedFix(replayed.output);
        ASSERT_TRUE(fix) << replayed.output;
        EXPECT_NEAR(fix->lat, lat, 1e-4);
        EXPECT_NEAR(fix->lon, lon, 1e-4);

        // A frame centred on the reading's last fix, with the capture and without it: the marker is the difference.
        const auto at = unitsOf(maps(), lat, lon);
        ASSERT_TRUE(at);
        const std::string frame = " --width 400 --height 300 --scale 5000 --center " + std::to_string(at->first) + "," +
                                  std::to_string(at->second);
        const fs::path bare = folder / "bare.png";
        ASSERT_EQ(viewCountry("--png " + quoted(bare.string()) + frame).status, 0);
        ASSERT_EQ(viewCountry("--png " + quoted(png().string()) + frame + " --nmea " + quoted(nmea->string())).status,
                  0);
        Picture with, without;
        ASSERT_TRUE(decodePng(png(), with));
        ASSERT_TRUE(decodePng(bare, without));
        const Difference marker = differenceOf(with, without);
        EXPECT_GT(marker.count, 100);
        // 6 m are 4.5 pixels at 1:5000.
        EXPECT_NEAR(marker.x, with.width / 2, 6);
        EXPECT_NEAR(marker.y, with.height / 2, 6);
    }
    // A capture with cut and garbled lines is read past them; it ends with a receiver that has lost its fix
    // (position 0, 0), so the viewer has no position to show.
    const auto damaged = testsupport::realDataFile("nmea/cold-start-damaged.nmea");
    ASSERT_TRUE(damaged);
    const Outcome cold = viewCountry("--png " + quoted(png().string()) + " --nmea " + quoted(damaged->string()));
    ASSERT_EQ(cold.status, 0) << cold.output;
    EXPECT_TRUE(std::regex_search(cold.output, std::regex("GPS: [1-9][0-9]* sentences, no position"))) << cold.output;
}

// A capture recorded far from the map leaves a picture without map, and the viewer says where the map lies; one
// recorded in the town says nothing of the kind.
TEST_F(SampleTown, ACaptureRecordedOffTheMapIsToldApart) {
    const fs::path far = folder / "far.nmea", near = folder / "near.nmea";
    std::ofstream(far) << fixAt(55.7803, 23.5783);
    std::ofstream(near) << fixAt(52.1352, 19.1970);
    const Outcome off = view("--png " + quoted(png().string()) + " --nmea " + quoted(far.string()));
    ASSERT_EQ(off.status, 0) << off.output;
    EXPECT_TRUE(fs::exists(png()));
    const std::smatch m = [&] {
        std::smatch found;
        std::regex_search(off.output, found,
                          std::regex("mapviewer: the picture shows none of the map data, which lies between latitudes "
                                     "([0-9.]+) and ([0-9.]+) and longitudes ([0-9.]+) and ([0-9.]+); the "
                                     "receiver's positions lie outside it"));
        return found;
    }();
    ASSERT_EQ(m.size(), 5u) << off.output;
    EXPECT_LT(std::stod(m[1]), 52.1352);
    EXPECT_GT(std::stod(m[2]), 52.1352);
    EXPECT_LT(std::stod(m[3]), 19.1970);
    EXPECT_GT(std::stod(m[4]), 19.1970);
    const Outcome on = view("--png " + quoted(png().string()) + " --nmea " + quoted(near.string()));
    ASSERT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output.find("shows none of the map data"), std::string::npos) << on.output;
}

// A fix 20 m north of the main street stands there on its own; with a route along the street the marker is
// pulled onto the route, and across it nothing moves.
TEST_F(SampleTown, TheMarkerIsPulledOntoTheRouteItIsNear) {
    const fs::path trace = folder / "beside.nmea";
    std::ofstream(trace) << fixAt(52.1352, 19.1970);
    const std::string stops = std::string(" --route ") + kWestOnMainStreet + " " + kEastOnMainStreet;
    const Outcome free = view("--png " + quoted(png().string()) + " --scale 5000 --nmea " + quoted(trace.string()));
    ASSERT_EQ(free.status, 0) << free.output;
    const auto raw = printedFix(free.output);
    ASSERT_TRUE(raw) << free.output;
    EXPECT_EQ(raw->rawX, raw->shownX);
    EXPECT_EQ(raw->rawY, raw->shownY);

    // One frame about the raw fix: the street alone, the fix alone and the fix with the route.
    const std::string frame = " --width 400 --height 300 --scale 5000 --center " + std::to_string(int(raw->rawX)) +
                              "," + std::to_string(int(raw->rawY));
    const auto draw = [&](const std::string& name, const std::string& arguments) {
        Picture p;
        const Outcome drawn = view("--png " + quoted((folder / name).string()) + frame + arguments);
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        EXPECT_TRUE(decodePng(folder / name, p));
        return std::pair(p, drawn.output);
    };
    const auto [street, streetOutput] = draw("street.png", "");
    const auto [alone, aloneOutput] = draw("alone.png", " --nmea " + quoted(trace.string()));
    const auto [routed, routedOutput] = draw("routed.png", stops);
    const auto [pulled, pulledOutput] = draw("pulled.png", stops + " --nmea " + quoted(trace.string()));
    const auto [span, row] = widestRow(street, styleColour("primary"));
    ASSERT_GT(span, 0);

    const Difference own = differenceOf(alone, street);
    EXPECT_NEAR(own.x, alone.width / 2, 3);
    EXPECT_NEAR(own.y, alone.height / 2, 3);
    // 20 m north are 15 pixels at 1:5000.
    EXPECT_NEAR(row - own.y, 15, 4);

    const auto matched = printedFix(pulledOutput);
    ASSERT_TRUE(matched) << pulledOutput;
    EXPECT_NEAR(matched->shownX, raw->rawX, 2);
    EXPECT_LT(matched->shownY, raw->rawY);
    const Difference onRoute = differenceOf(pulled, routed);
    EXPECT_NEAR(onRoute.x, alone.width / 2, 3);
    EXPECT_NEAR(onRoute.y, row, 3);
}

// Noise, a cut sentence, sentences whose checksum is wrong and fixes that come back in time: no crash, a picture,
// and the fix that the file gives last.
TEST_F(SampleTown, ABadNmeaFileGivesAPictureAndTheFixItEndsWith) {
    const fs::path noise = folder / "noise.nmea";
    {
        std::ofstream out(noise, std::ios::binary);
        std::string bytes;
        for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
        out << bytes
            << "$GPGGA,1200\r\n$GPRMC,120000.00,A,5208.1120,N,01911.8200,E,16.2,90.0,010324,,,A*00\r\n$$,,,*\n";
    }
    const Outcome noisy = view("--png " + quoted(png().string()) + " --nmea " + quoted(noise.string()));
    ASSERT_EQ(noisy.status, 0) << noisy.output;
    EXPECT_NE(noisy.output.find("GPS: 0 sentences, no position"), std::string::npos) << noisy.output;
    EXPECT_TRUE(fs::exists(png()));

    // The later fix in the file is the earlier one in time; the file's order holds.
    const fs::path backwards = folder / "backwards.nmea";
    std::ofstream(backwards) << fixAt(52.1360, 19.2000, "120010.00") << fixAt(52.1352, 19.1970, "120000.00");
    const Outcome replayed = view("--png " + quoted(png().string()) + " --nmea " + quoted(backwards.string()));
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    const auto fix = printedFix(replayed.output);
    ASSERT_TRUE(fix) << replayed.output;
    EXPECT_NEAR(fix->lat, 52.1352, 1e-6);
    EXPECT_NEAR(fix->lon, 19.1970, 1e-6);

    const Outcome missing = view("--png " + quoted(png().string()) + " --nmea " + quoted((folder / "none").string()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the NMEA file"), std::string::npos) << missing.output;
}
