// mapquery route over Liechtenstein as the map builder makes it from the real
// data: lengths and times of the three route types, the itinerary adding up
// to the route, and the errors of positions off the map and of bad input.

#include "mapquery_run.h"
#include "osm_oracle.h"

#include "base/io/settings.h"
#include "config/settings_loader.h"
#include "support/built_country.h"
#include "support/scoped_registry_file.h"
#include "support/shell_command.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <regex>
#include <set>

using namespace mapquerytest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kBalzers = "47.0667,9.5025";
constexpr const char* kRuggell = "47.2386,9.5262";

class CountryRoute : public testsupport::BuiltCountry {
protected:
    /// The registry file that the tool's runs read their route settings from.
    static void useSettings(const fs::path& file) { ::setenv("WENDAR_REGISTRY", file.c_str(), 1); }
    /// A test that gave the tool's runs a settings file of its own leaves them as it found them, also when it ends
    /// early: the routes of the tests after it are calculated with the settings they expect.
    void TearDown() override {
        if (IsSkipped()) return;
        ::unsetenv("WENDAR_REGISTRY");
    }
    static std::string maps() { return BuiltCountry::maps().string(); }
};

/// The distances of the itinerary's items, in order.
std::vector<double> itemDistances(const std::string& output) {
    static const std::regex item("\"distance_m\": (-?[0-9.eE+-]+)");
    std::vector<double> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), item); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod((*it)[1].str()));
    return out;
}

TEST_F(CountryRoute, BalzersToRuggellItineraryAddsUpToTheRoute) {
    const Outcome out = mapquery(maps(), {"route", kBalzers, kRuggell, "--quickest", "--directions"});
    ASSERT_EQ(out.status, 0) << out.output;
    const auto length = number(out.output, "length_m");
    ASSERT_TRUE(length);
    // An independent router drives 20.9 km.
    EXPECT_NEAR(*length, 20900.0, 20900.0 * 0.05);
    const std::vector<double> items = itemDistances(out.output);
    ASSERT_GT(items.size(), 5u);
    double sum = 0;
    for (const double d : items) sum += d;
    EXPECT_NEAR(sum, *length, *length * 0.01);
    EXPECT_EQ(out.output.find("- bez nazwy"), std::string::npos) << "every direction is named";
    EXPECT_NE(out.output.find("Przejazd przez rondo"), std::string::npos) << "the roundabouts on the way";
    EXPECT_EQ(out.output.find("\"code\": 6"), out.output.find("\"code\""));
}

TEST_F(CountryRoute, ATurnIsToldOnlyWhereAnotherRoadMeetsTheRoute) {
    // A road that a footway crosses, or that just bends, offers the driver
    // nothing to turn into: every turn of the itinerary lies at a node where
    // at least two roads open to cars meet.
    COsmOracle oracle;
    ASSERT_TRUE(oracle.read(source_, folder_->path())) << "osmium-tool reads the country";
    static const std::regex item(
        "\"text\": \"((?:[^\"\\\\]|\\\\.)*)\", \"distance_m\": [^,]*, \"time_s\": [^,]*, "
        "\"code\": ([0-9]+), \"lat\": (-?[0-9.eE+-]+), \"lon\": (-?[0-9.eE+-]+)");
    const std::set<int> turnCodes{2, 3, 22, 23, 24, 25};
    const std::vector<std::vector<std::string>> trips{{kBalzers, kRuggell, "--quickest"},
                                                      {kBalzers, kRuggell, "--shortest"},
                                                      {"47.1410,9.5209", "47.1017,9.6094", "--quickest"},
                                                      {"47.1650,9.5096", "47.1181,9.5433", "--quickest"}};
    for (const auto& trip : trips) {
        SCOPED_TRACE(trip[0] + " to " + trip[1] + " " + trip[2]);
        const Outcome out = mapquery(maps(), {"route", trip[0], trip[1], trip[2], "--directions"});
        ASSERT_EQ(out.status, 0) << out.output;
        int turns = 0;
        for (auto it = std::sregex_iterator(out.output.begin(), out.output.end(), item); it != std::sregex_iterator();
             ++it) {
            const std::smatch& m = *it;
            if (!turnCodes.count(std::stoi(m[2].str()))) continue;
            ++turns;
            const Geo at{std::stod(m[3].str()), std::stod(m[4].str())};
            EXPECT_GE(oracle.roadsMeetingNear(at, 4.0), 2) << m[1].str() << " at " << m[3].str() << "," << m[4].str();
        }
        EXPECT_GT(turns, 2);
    }
}

/// The texts of the itinerary's items, in order.
std::vector<std::string> itemTexts(const std::string& output) {
    static const std::regex item("\"text\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), item); it != std::sregex_iterator(); ++it)
        out.push_back(unescaped((*it)[1].str()));
    return out;
}

TEST_F(CountryRoute, ARouteFromAPlaceToItselfIsRefusedAndOneToANeighbourIsShort) {
    // Two stops at one place are one stop, and one stop makes no route: on Winkel, on the road, and in the
    // pedestrian Städtle, some 55 m off any road, alike. A place a few metres away is another stop, reached along the
    // road; only the way between each stop and its road is added to it.
    const struct {
        const char* at;
        const char* near;
        double longest;
    } places[] = {{"47.06858,9.506037", "47.06858,9.506090", 5.0},
                  {"47.1392862,9.5227962", "47.1392862,9.5228500", 125.0}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.at);
        const Outcome same = mapquery(maps(), {"route", place.at, place.at});
        EXPECT_EQ(same.status, 1) << same.output;
        EXPECT_NE(same.output.find("Nie można wyznaczyć trasy między punktami"), std::string::npos) << same.output;
        const Outcome near = mapquery(maps(), {"route", place.at, place.near, "--directions"});
        ASSERT_EQ(near.status, 0) << near.output;
        const auto length = number(near.output, "length_m");
        ASSERT_TRUE(length);
        EXPECT_LE(*length, place.longest);
        const std::vector<std::string> texts = itemTexts(near.output);
        ASSERT_GE(texts.size(), 2u) << near.output;
        EXPECT_EQ(texts.front().rfind("Punkt początkowy: ", 0), 0u) << texts.front();
        EXPECT_EQ(texts.back().rfind("Punkt końcowy: ", 0), 0u) << texts.back();
    }
}

TEST_F(CountryRoute, AStopNearTheFarEndOfALongLinkIsReachedWithoutPassingIt) {
    // Sücka lies some 30 m from the upper end of a 4 km link of the mountain road, whose line measures a little
    // longer than the graph's length of the link. Coming up the road, the way ends at the stop: it does not run
    // on to the link's end and turn back.
    for (const char* type : {"--shortest", "--quickest"}) {
        SCOPED_TRACE(type);
        const Outcome out = mapquery(maps(), {"route", "47.06,9.51", "47.14,9.60", type, "--directions"});
        ASSERT_EQ(out.status, 0) << out.output;
        const std::vector<std::string> texts = itemTexts(out.output);
        ASSERT_GE(texts.size(), 3u) << out.output;
        // The last manoeuvre is the road up, not a U-turn just before the end.
        EXPECT_EQ(texts[texts.size() - 2], "jazda prosto: Valorschstrasse") << out.output;
    }
}

TEST_F(CountryRoute, TheQueryAndTheFrameToolGiveOneLengthForOneRoute) {
    // The same two places give the same stops, wherever the tool that asks takes them from: the frame tool once
    // kept them off the grid of whole map units that the query tool puts them on, and measured Vaduz to Ruggell
    // some metres longer.
    const char* vaduz = "47.1410,9.5209";
    const Outcome query = mapquery(maps(), {"route", vaduz, kRuggell});
    ASSERT_EQ(query.status, 0) << query.output;
    const auto length = number(query.output, "length_m");
    ASSERT_TRUE(length);
    const testsupport::TempFolder out;
    const testsupport::ShellOutcome frame = testsupport::runShell(
        std::string(MAPFRAME_PROGRAM) + " " + testsupport::shellQuoted(maps()) + " " +
        testsupport::shellQuoted((out.path() / "route.png").string()) + " --route " + vaduz + " " + kRuggell);
    ASSERT_EQ(frame.status, 0) << frame.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(frame.output, m, std::regex("Route of ([0-9]+) m"))) << frame.output;
    // The frame tool prints whole metres.
    EXPECT_NEAR(std::stod(m[1].str()), *length, 0.5 + 1e-6) << frame.output;
}

TEST_F(CountryRoute, AStopOnANamedStreetIsNamedByItsTownAndStreet) {
    // Points in the middle of named ways of the source, in towns and
    // villages across the country, with the way's name.
    const struct {
        const char* at;
        const char* street;
    } stops[] = {
        {"47.117372,9.523895", "Landstrasse"},     {"47.068637,9.506127", "Winkel"},
        {"47.115887,9.545437", "Rossbodastrasse"}, {"47.214085,9.538917", "Kappeleweg"},
        {"47.186269,9.545865", "Gangbrunnen"},     {"47.242939,9.528698", "Kapellaweg"},
        {"47.154687,9.508821", "Sägagass"},        {"47.216068,9.520460", "Dr. Josef Hoop-Strasse"},
        {"47.199164,9.547745", "Oberstädtle"},     {"47.138839,9.522037", "Postgass"},
    };
    static const std::regex named("Punkt początkowy: ([^,]+), (.+)");
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.at);
        const Outcome out = mapquery(maps(), {"route", stop.at, "47.1410,9.5215", "--directions"});
        ASSERT_EQ(out.status, 0) << out.output;
        const std::vector<std::string> texts = itemTexts(out.output);
        ASSERT_FALSE(texts.empty());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(texts.front(), m, named)) << texts.front();
        EXPECT_EQ(m[2].str(), stop.street);
    }

    // A stop on a footway without a name beside Triesenberg's Landstrasse
    // takes the name of the village whose outline holds it.
    const Outcome out = mapquery(maps(), {"route", "47.1650,9.5096", "47.1181,9.5433", "--directions"});
    ASSERT_EQ(out.status, 0) << out.output;
    const std::vector<std::string> texts = itemTexts(out.output);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Punkt końcowy: Wieś Triesenberg");
}

TEST_F(CountryRoute, ASavedRouteLoadsBackAsTheSameRoute) {
    const fs::path file = *folder_ / "balzers-ruggell.route";
    const Outcome saved = mapquery(maps(), {"route", kBalzers, kRuggell, "--shortest", "--save", file.string()});
    ASSERT_EQ(saved.status, 0) << saved.output;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    const Outcome loaded = mapquery(maps(), {"load", file.string(), "--directions"});
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(number(loaded.output, "length_m"), number(saved.output, "length_m")) << "the stops and the route type";
    EXPECT_EQ(number(loaded.output, "time_s"), number(saved.output, "time_s"));
    EXPECT_GT(itemDistances(loaded.output).size(), 5u);

    std::ofstream(*folder_ / "notes.txt") << "Route 66";
    for (const fs::path& bad : {*folder_ / "notes.txt", *folder_ / "missing.route"}) {
        const Outcome out = mapquery(maps(), {"load", bad.string()});
        EXPECT_EQ(out.status, 1) << out.output;
        EXPECT_TRUE(member(out.output, "error")) << out.output;
    }
    EXPECT_EQ(mapquery(maps(), {"route", kBalzers, kRuggell, "--save"}).status, 2) << "--save without its file";
    const fs::path nowhere = *folder_ / "nowhere";
    const Outcome unsaved = mapquery(maps(), {"route", kBalzers, kRuggell, "--save", (nowhere / "r.route").string()});
    EXPECT_EQ(unsaved.status, 1) << unsaved.output;
    EXPECT_EQ(member(unsaved.output, "error"), "the route cannot be saved to " + (nowhere / "r.route").string() +
                                                   ": the folder " + nowhere.string() +
                                                   " does not exist; make it first")
        << unsaved.output;
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(CountryRoute, TheQuickestRouteIsNeverSlowerAndTheShortestNeverLonger) {
    const std::pair<const char*, const char*> pairs[] = {
        {kBalzers, kRuggell}, {"47.1410,9.5209", "47.1017,9.6094"}, {"47.1650,9.5096", "47.1181,9.5433"}};
    for (const auto& [from, to] : pairs) {
        const Outcome quickest = mapquery(maps(), {"route", from, to, "--quickest"});
        const Outcome shortest = mapquery(maps(), {"route", from, to, "--shortest"});
        ASSERT_EQ(quickest.status, 0) << quickest.output;
        ASSERT_EQ(shortest.status, 0) << shortest.output;
        EXPECT_LE(*number(quickest.output, "time_s"), *number(shortest.output, "time_s") * 1.001) << from << " " << to;
        EXPECT_LE(*number(shortest.output, "length_m"), *number(quickest.output, "length_m") * 1.001)
            << from << " " << to;
        const Outcome walk = mapquery(maps(), {"route", from, to, "--pedestrian"});
        ASSERT_EQ(walk.status, 0) << walk.output;
        EXPECT_GT(*number(walk.output, "time_s"), *number(quickest.output, "time_s")) << "walking takes longer";
    }
}

TEST_F(CountryRoute, BadRoutesAreAnsweredWithTheirErrors) {
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    const Case cases[] = {
        {{"route", kBalzers, "46.0,9.5"}, 1},             // far south of the country: no road near
        {{"route", kBalzers, kRuggell, "--fastest"}, 1},  // no such route type
        {{"route", kBalzers, kRuggell, "--shortest", "--pedestrian"}, 1},
        {{"route", kBalzers, "47.2386"}, 1},  // not a position
        {{"route", kBalzers}, 2},             // a word short
    };
    for (const Case& c : cases) {
        const Outcome out = mapquery(maps(), c.words);
        EXPECT_EQ(out.status, c.status) << out.output;
        if (c.status == 1) {
            EXPECT_TRUE(member(out.output, "error")) << out.output;
        }
    }
    const Outcome missing = mapquery((*folder_ / "nothing").string(), {"route", kBalzers, kRuggell});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(member(missing.output, "error")) << missing.output;
}

/// A registry file whose route settings search at the given precision; the process keeps the store it had.
void writePrecision(const fs::path& file, const char16_t* precision) {
    const testsupport::ScopedRegistryFile written(file);
    const char16_t* key = u"SOFTWARE\\TAWQ\\Wendar Professional\\Route\\1.5";
    kernel::CPSettingsLoader loader;
    EXPECT_EQ(loader.createKey(base::kHKeyCurrentUser, key), base::S_OK);
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    ASSERT_EQ(loader.openSettings(base::kHKeyCurrentUser, key, base::kKeyAllAccess), base::S_OK);
    EXPECT_EQ(loader.writeString(precision, u"OptimizationPrecision"), base::S_OK);
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
}

/// A position on the national grid (transverse Mercator on GRS80, 19 E,
/// scale 0.9993) in metres, on the lattice of 2.5 m on which the map keeps
/// its points: the map measures its lengths there, a little longer than on
/// the ground this far west of the grid's meridian and along the lattice.
std::pair<double, double> nationalGrid(const Geo& g) {
    constexpr double a = 6378137.0, e2 = 0.00669438002290, k0 = 0.9993, degree = std::numbers::pi / 180.0;
    constexpr double unit = 2.5;
    const double ep2 = e2 / (1.0 - e2), e4 = e2 * e2, e6 = e4 * e2;
    const double phi = g.lat * degree, s = std::sin(phi), c = std::cos(phi), t = std::tan(phi) * std::tan(phi);
    const double n = a / std::sqrt(1.0 - e2 * s * s), C = ep2 * c * c, A = (g.lon - 19.0) * degree * c;
    const double m = a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                          (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                          (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) - (35 * e6 / 3072) * std::sin(6 * phi));
    const double east =
        k0 * n *
        (A + (1 - t + C) * std::pow(A, 3) / 6 + (5 - 18 * t + t * t + 72 * C - 58 * ep2) * std::pow(A, 5) / 120);
    const double north = k0 * (m + n * std::tan(phi) *
                                       (A * A / 2 + (5 - t + 9 * C + 4 * C * C) * std::pow(A, 4) / 24 +
                                        (61 - 58 * t + t * t + 600 * C - 330 * ep2) * std::pow(A, 6) / 720));
    return {std::round(east / unit) * unit, std::round(north / unit) * unit};
}

TEST_F(CountryRoute, ShortestRoutesAgreeWithADijkstraSearchOverTheOsmWays) {
    COsmOracle oracle(&nationalGrid);
    ASSERT_TRUE(oracle.read(source_, folder_->path())) << "osmium-tool reads the country";
    const std::map<std::string, Geo> towns{
        {"Balzers", {47.0667, 9.5025}},      {"Triesen", {47.1070, 9.5284}},    {"Vaduz", {47.1410, 9.5209}},
        {"Schaan", {47.1650, 9.5096}},       {"Planken", {47.1855, 9.5443}},    {"Eschen", {47.2107, 9.5230}},
        {"Mauren", {47.2197, 9.5430}},       {"Gamprin", {47.2200, 9.5090}},    {"Ruggell", {47.2386, 9.5262}},
        {"Schellenberg", {47.2300, 9.5467}}, {"Triesenberg", {47.1181, 9.5433}}};
    const std::pair<const char*, const char*> trips[] = {
        {"Balzers", "Ruggell"},      {"Vaduz", "Triesenberg"}, {"Schaan", "Planken"}, {"Eschen", "Mauren"},
        {"Gamprin", "Schellenberg"}, {"Triesen", "Vaduz"},     {"Ruggell", "Schaan"}, {"Mauren", "Balzers"},
        {"Planken", "Gamprin"},      {"Triesenberg", "Eschen"}};
    const auto word = [](const Geo& g) {
        char text[64];
        std::snprintf(text, sizeof text, "%.7f,%.7f", g.lat, g.lon);
        return std::string(text);
    };
    struct Run {
        const char* name;
        const char16_t* precision;
        double tolerance;
    };
    // At full precision the search finds the shortest path but for the
    // rounding of the link lengths that the road graph keeps and the metre
    // that each link adds to its cost, which favours a path of fewer links
    // where two differ by less than that (up to some 0.5% on other trips
    // than these). At its default
    // precision the estimate weighs 1.3 times the straight distance and the
    // search gives up length for speed: from Triesen it keeps to the side
    // streets that head straight for Vaduz, 3.5% longer than the main road.
    // That weight alone makes the difference: the road hierarchy, which the
    // default precision draws nearer to the ends of a leg, leaves all ten
    // trips within the country as they are.
    for (const Run& run : {Run{"default precision", nullptr, 0.04}, Run{"full precision", u"1.0", 0.001}}) {
        const fs::path settings = *folder_ / (std::string(run.name) + ".registry");
        if (run.precision) writePrecision(settings, run.precision);
        useSettings(settings);
        double largest = 0;
        for (const auto& [a, b] : trips) {
            const long from = oracle.nodeNear(towns.at(a)), to = oracle.nodeNear(towns.at(b));
            ASSERT_TRUE(from && to) << a << " " << b;
            const double expected = oracle.shortest(from, to);
            ASSERT_TRUE(std::isfinite(expected)) << a << " to " << b;
            const Outcome out =
                mapquery(maps(), {"route", word(oracle.position(from)), word(oracle.position(to)), "--shortest"});
            ASSERT_EQ(out.status, 0) << out.output;
            const double length = *number(out.output, "length_m");
            const double departure = std::abs(length - expected) / expected;
            largest = std::max(largest, departure);
            EXPECT_LE(departure, run.tolerance)
                << run.name << ", " << a << " to " << b << ": " << length << " m against " << expected << " m";
        }
        std::printf("%s: the largest departure from the OSM ways' shortest path is %.3f%%\n", run.name,
                    largest * 100.0);
    }
}

}  // namespace

namespace {

TEST_F(CountryRoute, AnOpenLRSetMatchesItsLocationsOnTheRoadsAndLeavesTheBadOnesOut) {
    // Vaduz's centre to Schaan along the main road, written with no bearings as CSV sets give them.
    const fs::path set = *folder_ / "set.csv", traffic = *folder_ / "traffic.trf";
    std::ofstream csv(set);
    const auto line = [&](const char* id, const char* metres, const char* points) {
        csv << id << ';' << metres << std::string(23, ';') << points << '\n';
    };
    line("VADUZ-SCHAAN", "3200", "9.5209;47.1410;9.5100;47.1660");
    line("NOWHERE", "100", "1.0;1.0;1.001;1.001");
    line("CUT", "100", "9.5209;47.1410");
    csv.close();
    const Outcome out = mapquery(maps(), {"openlr", set.string(), traffic.string()});
    ASSERT_EQ(out.status, 0) << out.output;
    EXPECT_NE(out.output.find("\"locations\": [\"VADUZ-SCHAAN\"]"), std::string::npos) << out.output;
    EXPECT_GT(fs::file_size(traffic), 4u + 32u + 4u + 12u) << "a name, a line and keys";
    const Outcome missing = mapquery(maps(), {"openlr", (*folder_ / "none.xml").string(), traffic.string()});
    EXPECT_EQ(missing.status, 1);

    // A set with no line that reads as a location is refused, and the traffic file written above stays.
    const auto written = fs::file_size(traffic);
    const fs::path unreadable = *folder_ / "unreadable.csv";
    std::ofstream(unreadable) << "VADUZ;3200;9.5209;47.1410\nno;fields\n;100" << std::string(23, ';')
                              << "9.5209;47.1410;9.5100;47.1660\n";
    const Outcome none = mapquery(maps(), {"openlr", unreadable.string(), traffic.string()});
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("no location can be read"), std::string::npos) << none.output;
    EXPECT_EQ(fs::file_size(traffic), written);
}

}  // namespace
