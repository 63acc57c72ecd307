// OpenLR location sets written here from streets whose course is known (the
// sample town's main street, a route through Liechtenstein) are matched back
// onto those streets, and the traffic file they give is read back by the
// kernel's own reader.

#include "attach/traffic_data.h"
#include "routing/calculator/openlr_reader.h"
#include "routing/directions/road_piece.h"
#include "support/failing_flush.h"
#include "town_fixture.h"

#include <cstdio>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

namespace {

using calctest::Liechtenstein;
using calctest::SampleTown;
namespace fs = std::filesystem;

struct SPGeo {
    double lat = 0, lon = 0;
};

/// Degrees of a map point, by the data's grid.
SPGeo toDegrees(double x, double y, double metresPerUnit) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    SPGeo at;
    cache->getCoordConverter()->gridToGeo(y * metresPerUnit, x * metresPerUnit, at.lat, at.lon);
    return at;
}

/// A CSV location line: the identifier, the length and, in fields 24 to 27, the two points as longitude and latitude.
std::string csvLine(const std::string& id, double metres, SPGeo first, SPGeo last) {
    std::ostringstream line;
    line.precision(10);
    line << id << ';' << metres;
    for (int field = 2; field < 24; ++field) line << ';';
    line << ';' << first.lon << ';' << first.lat << ';' << last.lon << ';' << last.lat << '\n';
    return line.str();
}

/// One location of an XML set, its two points with their bearings and the distance to the next point.
std::string xmlLocation(const std::string& id, double metres, SPGeo first, int bearingFirst, SPGeo last,
                        int bearingLast) {
    std::ostringstream x;
    x.precision(10);
    const auto point = [&](const char* tag, SPGeo at, int bearing, double dnp) {
        x << "<" << tag << "><Coordinates><Longitude> " << at.lon << " </Longitude><Latitude>" << at.lat
          << "</Latitude></Coordinates><LineAttributes><FRC>FRC2</FRC><BEAR>" << bearing
          << "</BEAR></LineAttributes><PathAttributes><DNP>" << dnp << "</DNP></PathAttributes></" << tag << ">";
    };
    x << "<OpenLRLocation><LocationID>" << id << "</LocationID><XMLLocationReference><LineLocationReference>";
    point("LocationReferencePoint", first, bearingFirst, metres);
    point("LastLocationReferencePoint", last, bearingLast, 0);
    x << "</LineLocationReference></XMLLocationReference></OpenLRLocation>";
    return x.str();
}

std::string xmlSet(const std::string& locations) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OpenLRLocationSet>" + locations + "</OpenLRLocationSet>\n";
}

/// Degrees from north, clockwise, from a to b.
int bearingBetween(const base::CPPOINT& a, const base::CPPOINT& b) {
    const double d = std::atan2(double(b.x) - a.x, double(b.y) - a.y) * 180.0 / std::numbers::pi;
    return static_cast<int>(d < 0 ? d + 360.0 : d);
}

/// The point of a line `units` along it from its start (or back from its end).
base::CPPOINT pointFrom(const std::vector<base::CPPOINT>& p, double units, bool fromEnd) {
    std::vector<base::CPPOINT> q = p;
    if (fromEnd) std::reverse(q.begin(), q.end());
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double len = std::hypot(double(q[i].x) - q[i - 1].x, double(q[i].y) - q[i - 1].y);
        if (len >= units)
            return {static_cast<std::int32_t>(q[i - 1].x + (q[i].x - q[i - 1].x) * units / len),
                    static_cast<std::int32_t>(q[i - 1].y + (q[i].y - q[i - 1].y) * units / len)};
        units -= len;
    }
    return q.back();
}

/// The traffic file's bytes as written: the names and each location's point count.
struct SPTrafficFile {
    std::vector<std::string> names;
    std::vector<std::vector<base::CPPOINT>> lines;
    std::vector<std::array<std::uint32_t, 4>> keys;  // road id, element, flag, location
};

std::uint32_t u32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

/// Read field by field from the layout of the traffic file, sharing nothing with the writer.
SPTrafficFile readTrafficFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    SPTrafficFile out;
    std::size_t at = 0;
    const std::uint32_t n = u32(b, at);
    at += 4;
    for (std::uint32_t i = 0; i < n; ++i, at += 32) out.names.emplace_back(b.c_str() + at, strnlen(b.c_str() + at, 32));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t points = u32(b, at);
        at += 4;
        std::vector<base::CPPOINT>& line = out.lines.emplace_back();
        for (std::uint32_t k = 0; k < points; ++k, at += 8)
            line.push_back({static_cast<std::int32_t>(u32(b, at)), static_cast<std::int32_t>(u32(b, at + 4))});
    }
    const std::uint32_t keys = u32(b, at);
    at += 4;
    for (std::uint32_t i = 0; i < keys; ++i, at += 12)
        out.keys.push_back({u32(b, at), u32(b, at + 4) & 0xFFFFu, u32(b, at + 4) >> 16, u32(b, at + 8)});
    EXPECT_EQ(at, b.size()) << "nothing after the keys";
    return out;
}

class OpenLRFiles {
public:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    /// Decodes the set into "traffic.trf" beside it.
    fs::path decode(const fs::path& input) {
        const fs::path output = folder / "traffic.trf";
        routing::CPOpenLRReader reader;
        EXPECT_EQ(reader.decodeOpenLRLocations(platform::paths().fromHost(input).c_str(),
                                               platform::paths().fromHost(output).c_str()),
                  base::S_OK);
        return output;
    }
    testsupport::TempFolder folder;
};

class OpenLRTown : public SampleTown, public OpenLRFiles {
protected:
    /// The main street's pieces, west to east, as the map builder digitised them.
    std::set<std::pair<std::uint32_t, std::uint32_t>> mainStreet() const {
        std::set<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const calctest::TownRoad* r : street(u"ulica Główna")) out.insert({r->element.id.value, r->element.index});
        return out;
    }
    SPGeo at(double x, double y) const { return toDegrees(x, y, metresPerUnit); }
    /// A point of the main street `metres` east of the town's centre (the street runs along the centre's row).
    SPGeo onMainStreet(double metres) const {
        base::SPDPoint centre = middleOf(u"ulica Główna");
        return at(centre.x + metres / metresPerUnit, centre.y);
    }
};

TEST_F(OpenLRTown, TwoLocationsOnTheMainStreetInOppositeDirectionsKeyItsPiecesBothWays) {
    const fs::path input = write("main.csv", csvLine("EAST", 2200, onMainStreet(-1100), onMainStreet(1100)) +
                                                 csvLine("WEST", 2200, onMainStreet(1100), onMainStreet(-1100)));
    const SPTrafficFile traffic = readTrafficFile(decode(input));
    ASSERT_EQ(traffic.names, (std::vector<std::string>{"EAST", "WEST"}));
    // The street is digitised from the west: eastwards runs along it, westwards against it. Round the roundabout
    // in its middle, one-way, both run along the ring.
    const auto pieces = mainStreet();
    std::map<std::uint32_t, int> onStreet;
    for (const auto& [road, element, flag, location] : traffic.keys) {
        const bool street = pieces.count({road, element}) != 0;
        onStreet[location] += street;
        EXPECT_EQ(flag, street && location == 1 ? 0u : 1u) << road << " " << element << " of " << location;
    }
    EXPECT_GE(onStreet[0], 4);
    EXPECT_EQ(onStreet[1], onStreet[0]);
    for (int l = 0; l < 2; ++l) {
        const auto& line = traffic.lines[static_cast<std::size_t>(l)];
        ASSERT_GT(line.size(), 1u);
        // Each line starts at its own first point: the eastward one in the west.
        EXPECT_EQ(line.front().x < line.back().x, l == 0) << l;
    }
}

TEST_F(OpenLRTown, TheKernelReadsTheDecodedFileAndAThirdLocationTakesTheSharedPiecesOutOfTheKeys) {
    const std::string east = csvLine("EAST", 2200, onMainStreet(-1100), onMainStreet(1100));
    const SPTrafficFile once = readTrafficFile(decode(write("one.csv", east)));
    ASSERT_EQ(once.names.size(), 1u);
    ASSERT_FALSE(once.keys.empty());

    kernel::CPTrafficData& table = kernel::CPTrafficData::getInstance();
    table.clear();
    base::ignoreResult(table.load(platform::paths().fromHost(folder / "traffic.trf").c_str()),
                       "setup: the checks that follow see what it did");
    base::CPString name;
    const auto& [road, element, flag, location] = once.keys.front();
    ASSERT_EQ(table.getNameForKey({road, static_cast<std::uint16_t>(element), static_cast<std::uint16_t>(flag)}, name),
              base::S_OK);
    EXPECT_EQ(std::u16string(name), u"EAST");
    geometry::CPPolylineGeometry* line = nullptr;
    ASSERT_EQ(table.findPolyline(u"EAST", &line), base::S_OK);
    EXPECT_EQ(line->getPointCount(), once.lines[0].size());
    table.clear();

    // Three locations over the same pieces: no piece keeps a key.
    const SPTrafficFile thrice = readTrafficFile(decode(write("three.csv", east + east + east)));
    EXPECT_EQ(thrice.names.size(), 3u);
    EXPECT_TRUE(thrice.keys.empty());
}

TEST_F(OpenLRTown, AReferenceWithinOnePieceDecodesToThatPieceAlone) {
    // Two points 60 m apart on the long piece east of the roundabout.
    const SPTrafficFile traffic =
        readTrafficFile(decode(write("short.csv", csvLine("S", 60, onMainStreet(400), onMainStreet(460)))));
    ASSERT_EQ(traffic.names.size(), 1u);
    ASSERT_EQ(traffic.keys.size(), 1u);
    EXPECT_TRUE(mainStreet().count({traffic.keys[0][0], traffic.keys[0][1]}));
}

TEST_F(OpenLRTown, BadLocationsAreLeftOutAndTheGoodOnesStay) {
    const std::string good = csvLine("GOOD", 2200, onMainStreet(-1100), onMainStreet(1100));
    const std::string cases[] = {
        "SHORT;100;1;2;3\n",                                                                    // fields missing
        csvLine("NUM", 2200, onMainStreet(-1100), onMainStreet(1100)).replace(4, 4, "x2y"),     // a bad length
        csvLine("HUGE", 2200, onMainStreet(-1100), onMainStreet(1100)).replace(5, 4, "1e300"),  // beyond a float
        csvLine("FAR", 500, SPGeo{10.0, 10.0}, SPGeo{10.001, 10.001}),                          // no road near
        csvLine("POLE", 100, SPGeo{95.0, 19.0}, SPGeo{52.0, 19.0}),                             // not on the globe
    };
    std::string text;
    for (const std::string& c : cases) text += c;
    const SPTrafficFile traffic = readTrafficFile(decode(write("bad.csv", text + good)));
    EXPECT_EQ(traffic.names, std::vector<std::string>{"GOOD"});
}

TEST_F(OpenLRTown, SetsThatAreNoLocationSetsWriteNothingOrNothingDecoded) {
    const fs::path output = folder / "traffic.trf";
    const auto nothingWritten = [&](const std::string& name, const std::string& text) {
        fs::remove(output);
        decode(write(name, text));
        return !fs::exists(output);
    };
    EXPECT_TRUE(nothingWritten("wrong.xml", "<?xml version=\"1.0\"?><Other><OpenLRLocation/></Other>"));
    EXPECT_TRUE(nothingWritten("cut.xml", xmlSet("").substr(0, 50)));
    EXPECT_TRUE(nothingWritten("empty.xml", ""));
    const std::string whole = xmlSet(xmlLocation("X", 2200, onMainStreet(-1100), 90, onMainStreet(1100), 90));
    for (const std::size_t cut : {whole.size() / 3, whole.size() - 30}) {
        fs::remove(output);
        decode(write("part.xml", whole.substr(0, cut)));
        if (fs::exists(output)) {
            EXPECT_TRUE(readTrafficFile(output).names.empty()) << cut;
        }
    }
    // Another extension is read as no kind of set: an empty traffic file.
    EXPECT_FALSE(nothingWritten("main.txt", csvLine("T", 2200, onMainStreet(-1100), onMainStreet(1100))));
    EXPECT_TRUE(readTrafficFile(output).names.empty());
    // An XML location without its bearings is incomplete.
    std::string noBearing = whole;
    for (std::size_t at; (at = noBearing.find("<BEAR>")) != std::string::npos;) noBearing.erase(at, 13);
    EXPECT_FALSE(nothingWritten("nobear.xml", noBearing));
    EXPECT_TRUE(readTrafficFile(output).names.empty());
}

TEST_F(OpenLRTown, ATrafficFileTheDiskCannotFlushLeavesTheOneThatWasThere) {
    const fs::path output = decode(write("east.csv", csvLine("EAST", 2200, onMainStreet(-1100), onMainStreet(1100))));
    const SPTrafficFile before = readTrafficFile(output);
    ASSERT_FALSE(before.names.empty());
    const fs::path both = write("both.csv", csvLine("EAST", 2200, onMainStreet(-1100), onMainStreet(1100)) +
                                                csvLine("WEST", 2200, onMainStreet(1100), onMainStreet(-1100)));
    {
        const testsupport::FailingFlush failing(folder / "traffic.trf.new");
        routing::CPOpenLRReader reader;
        EXPECT_NE(reader.decodeOpenLRLocations(platform::paths().fromHost(both).c_str(),
                                               platform::paths().fromHost(output).c_str()),
                  base::S_OK);
        EXPECT_EQ(failing.refused(), 1);
    }
    EXPECT_EQ(readTrafficFile(output).names, before.names);
    EXPECT_FALSE(fs::exists(folder / "traffic.trf.new"));
}

TEST(OpenLRBearing, IsMeasuredOverTwentyMetresFromEitherEnd) {
    const base::CPPOINT p[] = {{0, 0}, {0, 10}, {10, 10}, {10, 40}};
    const geometry::CPPolylineGeometry line(4, const_cast<base::CPPOINT*>(p), 1);
    EXPECT_EQ(routing::getLineBearing(line, true, 20.0), 45);    // from (0,0) to (10,10)
    EXPECT_EQ(routing::getLineBearing(line, false, 20.0), 180);  // from (10,40) back to (10,20)
    EXPECT_EQ(routing::getLineBearing(line, true, 5.0), 0);
    EXPECT_EQ(routing::getLineBearing(line, true, 500.0), 14);  // shorter than asked: the far end
    const base::CPPOINT w[] = {{10, 0}, {0, 0}};
    EXPECT_EQ(routing::getLineBearing(geometry::CPPolylineGeometry(2, const_cast<base::CPPOINT*>(w), 1), true, 20.0),
              270);
}

class OpenLRLiechtenstein : public Liechtenstein, public OpenLRFiles {};

TEST_F(OpenLRLiechtenstein, AnXmlReferenceOfARouteThroughVaduzDecodesOntoThatRoute) {
    // The route from Vaduz's centre to Schaan, its line, length and the bearings of its two ends.
    auto calc = calculator();
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc->addStop(fromDegrees(47.1410, 9.5209), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(fromDegrees(47.1660, 9.5100), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    const geometry::CPPolylineGeometry& route = *calc->getRouteLine();
    const std::vector<base::CPPOINT> p(route.getPoints(), route.getPoints() + route.getPointCount());
    const float metres = calc->getLengthOfRoute();
    std::set<std::pair<std::uint32_t, std::uint32_t>> onRoute;
    for (const auto& item : calc->getDirections()) {
        kernel::SPObjectRef element;
        if (base::succeeded(item->getRoadElement(&element))) onRoute.insert({element.id.value, element.index});
    }
    const double twenty = 20.0 / metresPerUnit;
    const int bearingFirst = bearingBetween(p.front(), pointFrom(p, twenty, false));
    const int bearingLast = bearingBetween(p.back(), pointFrom(p, twenty, true));
    routing::releaseRouteCalculator();

    const fs::path input = write(
        "vaduz.xml", xmlSet(xmlLocation("VADUZ-SCHAAN", metres, toDegrees(p.front().x, p.front().y, metresPerUnit),
                                        bearingFirst, toDegrees(p.back().x, p.back().y, metresPerUnit), bearingLast)));
    const SPTrafficFile traffic = readTrafficFile(decode(input));
    ASSERT_EQ(traffic.names, std::vector<std::string>{"VADUZ-SCHAAN"});
    int matched = 0;
    for (const auto& key : traffic.keys) matched += onRoute.count({key[0], key[1]}) ? 1 : 0;
    EXPECT_GE(matched, static_cast<int>(traffic.keys.size()) * 9 / 10) << "the keys lie on the route";
    EXPECT_GE(matched, static_cast<int>(onRoute.size()) * 7 / 10) << "and cover most of it";
    // The decoded line runs from the route's start to its end.
    const auto& line = traffic.lines[0];
    ASSERT_GT(line.size(), 1u);
    EXPECT_LT(std::hypot(double(line.front().x) - p.front().x, double(line.front().y) - p.front().y) * metresPerUnit,
              150.0);
    EXPECT_LT(std::hypot(double(line.back().x) - p.back().x, double(line.back().y) - p.back().y) * metresPerUnit,
              150.0);
}

}  // namespace
