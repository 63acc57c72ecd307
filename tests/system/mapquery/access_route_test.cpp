// What a route drives on, over Liechtenstein as the map builder makes it from
// the real data: the stretches that mapquery prints with their road classes
// and access codes, the traffic-restrictions setting, unpaved roads switched
// off, the route settings given on the command line and the map builder's
// count of each access code.

#include "graph_oracle.h"
#include "mapquery_run.h"
#include "osm_oracle.h"

#include "support/built_country.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace mapquerytest;
namespace fs = std::filesystem;

namespace {

class AccessRoute : public testsupport::BuiltCountry {
protected:
    static void SetUpTestSuite() {
        if (!buildCountry("maps")) return;
        graph_ = new CGraphFile();
        if (!graph_->read(BuiltCountry::maps() / "liechtenstein.kvg")) {
            delete graph_;
            graph_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete graph_;
        graph_ = nullptr;
        BuiltCountry::TearDownTestSuite();
    }
    void SetUp() override {
        BuiltCountry::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            ASSERT_NE(graph_, nullptr) << "the built road graph cannot be read";
        }
    }
    static std::string maps() { return BuiltCountry::maps().string(); }
    /// "LAT,LON" as a position.
    static std::optional<Geo> parseGeo(const std::string& text) {
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos) return std::nullopt;
        return Geo{std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
    }

    static inline CGraphFile* graph_ = nullptr;
};

struct Stretch {
    int roadClass = 0, access = 0;
    double metres = 0;
};

std::vector<Stretch> stretchesOf(const std::string& output) {
    static const std::regex item("\\{\"class\": ([0-9]+), \"access\": ([0-9]+), \"stretch_m\": (-?[0-9.eE+-]+)");
    std::vector<Stretch> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), item); it != std::sregex_iterator(); ++it)
        out.push_back({std::stoi((*it)[1].str()), std::stoi((*it)[2].str()), std::stod((*it)[3].str())});
    return out;
}

bool openToCars(const Stretch& s) { return s.access <= 1; }

std::string describe(const std::vector<Stretch>& stretches) {
    std::string text;
    for (const Stretch& s : stretches)
        text += " [" + std::to_string(s.roadClass) + "/" + std::to_string(s.access) + " " +
                std::to_string(static_cast<int>(s.metres)) + " m]";
    return text;
}

/// Points inside the pedestrian zones of Vaduz and Planken, on footways and on tracks (two of them closed to
/// cars), each with a town to drive to.
struct Trip {
    const char* from;
    const char* to;
};
constexpr Trip kTrips[] = {
    {"47.1392862,9.5227962", "47.0667,9.5025"},  // the Städtle, to Balzers
    {"47.137168,9.522420", "47.1070,9.5275"},    // the Städtle's south end, to Triesen
    {"47.184849,9.544688", "47.1181,9.5433"},    // Planken's square, to Triesenberg
    {"47.167022,9.506143", "47.1410,9.5215"},    // a footway in Schaan, to Vaduz
    {"47.241396,9.525283", "47.1650,9.5096"},    // a footway in Ruggell, to Schaan
    {"47.118039,9.543327", "47.1852,9.5448"},    // Triesenberg's church square, to Planken
    {"47.208106,9.527141", "47.2110,9.5220"},    // a footway in Eschen, to Eschen's centre
    {"47.141900,9.549174", "47.2180,9.5430"},    // a track above Vaduz, to Mauren
    {"47.237026,9.560809", "47.2200,9.5090"},    // a farm track closed to cars, to Gamprin
    {"47.076392,9.495735", "47.2386,9.5262"},    // a track by Balzers, to Ruggell
};

TEST_F(AccessRoute, KeptRestrictionsKeepACarOnRoadsOpenToCars) {
    for (const Trip& trip : kTrips) {
        SCOPED_TRACE(std::string(trip.from) + " to " + trip.to);
        const Outcome out = mapquery(maps(), {"route", trip.from, trip.to, "--option", "IgnoreTrafficRestrictions=0",
                                              "--option", "OptimizationPrecision=1"});
        ASSERT_EQ(out.status, 0) << out.output;
        const std::vector<Stretch> stretches = stretchesOf(out.output);
        ASSERT_FALSE(stretches.empty()) << out.output;
        for (const Stretch& s : stretches) EXPECT_TRUE(openToCars(s)) << describe(stretches);
    }
}

TEST_F(AccessRoute, AtFullPrecisionARouteCostsNoMoreThanAnExactSearchOverTheRoadGraph) {
    // The exact search reads the graph file itself and starts and ends on the links that the route's stops were
    // joined to their roads by. The route's own cost is summed by the same rule over the links it prints, so a
    // route that leaves a node by a link the graph does not offer there fails too. The search adds its costs in
    // single precision: a few hundred sums lose at most some parts in 10^5, so 10^-4 of the cost is allowed, both
    // between the two searches and between the route's cost as the system's search counted it and as summed here.
    for (const bool shortest : {false, true}) {
        for (const Trip& trip : kTrips) {
            SCOPED_TRACE(std::string(trip.from) + " to " + trip.to + (shortest ? " shortest" : " quickest"));
            const Outcome out =
                mapquery(maps(), {"route", trip.from, trip.to, shortest ? "--shortest" : "--quickest", "--option",
                                  "IgnoreTrafficRestrictions=0", "--option", "OptimizationPrecision=1"});
            ASSERT_EQ(out.status, 0) << out.output;
            const auto search = SearchPrint::parse(out.output);
            ASSERT_TRUE(search) << out.output;
            const CRouteCost cost(*graph_, *search, shortest);
            const double exact = cost.cheapest();
            const double route = cost.ofRoute();
            ASSERT_TRUE(std::isfinite(exact));
            ASSERT_FALSE(std::isnan(route)) << "the route leaves a node only by the links the graph offers there";
            EXPECT_NEAR(search->legCost, route, route * 1e-4) << "the system's search counts the same costs";
            EXPECT_LE(route, exact * (1.0 + 1e-4)) << "exact " << exact << " s";
        }
    }
}

// Every point of the trips to every other, both ways and in both modes. Where two graph nodes share one position,
// the cheapest way into a junction can be one that may not go back, and the route must then come round to it from
// elsewhere: the footway point in Eschen, as a destination, is reached so (from the footway in Schaan, 420 s where
// a search that kept one state a node took 22,000 s over the footway).
TEST_F(AccessRoute, AtFullPrecisionEveryRouteAmongTheTripsPointsCostsWhatTheExactSearchFinds) {
    std::vector<const char*> points;
    for (const Trip& trip : kTrips) points.push_back(trip.from);
    for (const Trip& trip : kTrips) points.push_back(trip.to);
    int compared = 0;
    for (const char* from : points) {
        for (const char* to : points) {
            if (from == to) continue;
            for (const bool shortest : {false, true}) {
                SCOPED_TRACE(std::string(from) + " to " + to + (shortest ? " shortest" : " quickest"));
                const Outcome out =
                    mapquery(maps(), {"route", from, to, shortest ? "--shortest" : "--quickest", "--option",
                                      "IgnoreTrafficRestrictions=0", "--option", "OptimizationPrecision=1"});
                ASSERT_EQ(out.status, 0) << out.output;
                const auto search = SearchPrint::parse(out.output);
                ASSERT_TRUE(search) << out.output;
                const CRouteCost cost(*graph_, *search, shortest);
                const double exact = cost.cheapest();
                const double route = cost.ofRoute();
                ASSERT_TRUE(std::isfinite(exact));
                ASSERT_FALSE(std::isnan(route)) << "the route leaves a node only by the links the graph offers there";
                EXPECT_NEAR(route, exact, exact * 1e-4) << describe(stretchesOf(out.output));
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 380 * 2);
}

TEST_F(AccessRoute, ARouteFromAStopMovedOffAClosedWayIsTheShortestDriveThatTheOsmWaysAllow) {
    // From where each stop was bound, at full precision, against a search over the source's ways that keeps to
    // roads open to cars and to the turn restrictions, and shares nothing with the system.
    COsmOracle oracle;
    ASSERT_TRUE(oracle.read(source_, folder_->path())) << "osmium-tool reads the country";
    const auto word = [](const Geo& g) {
        char text[64];
        std::snprintf(text, sizeof text, "%.7f,%.7f", g.lat, g.lon);
        return std::string(text);
    };
    static const std::regex startsAt(
        "\\{\"class\": [0-9]+, \"access\": [0-9]+, \"stretch_m\": [^,]+, \"lat\": "
        "(-?[0-9.eE+-]+), \"lon\": (-?[0-9.eE+-]+)");
    for (const Trip& trip : kTrips) {
        SCOPED_TRACE(std::string(trip.from) + " to " + trip.to);
        const std::vector<std::string> kept{"--shortest", "--option", "IgnoreTrafficRestrictions=0", "--option",
                                            "OptimizationPrecision=1"};
        std::vector<std::string> words{"route", trip.from, trip.to};
        words.insert(words.end(), kept.begin(), kept.end());
        const Outcome bound = mapquery(maps(), words);
        ASSERT_EQ(bound.status, 0) << bound.output;
        // A stop on a track lets the tracks near it in at no penalty, which the other search does not know.
        if (stretchesOf(bound.output).front().roadClass == 14) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(bound.output, m, startsAt)) << bound.output;
        const Geo start{std::stod(m[1].str()), std::stod(m[2].str())};
        const long from = oracle.nodeNear(start), to = oracle.nodeNear(*parseGeo(trip.to));
        ASSERT_TRUE(from && to);
        // The other search starts only at nodes that no closed way or track touches.
        ASSERT_LT(mapbuildtest::metresApart(start, oracle.position(from)), 400.0) << "the bound stop is on a road";
        const double expected = oracle.shortest(from, to);
        ASSERT_TRUE(std::isfinite(expected));
        words = {"route", word(oracle.position(from)), word(oracle.position(to))};
        words.insert(words.end(), kept.begin(), kept.end());
        const Outcome out = mapquery(maps(), words);
        ASSERT_EQ(out.status, 0) << out.output;
        // The drive is measured by the graph's lengths of its links, which the map builder takes on the ground as
        // the other search does. The length that the route reports comes from the map's grid and runs about 1 %
        // longer over the same links. Each stored length is rounded to the step of its scale and the route's cost
        // counts a metre more for each link, so a drive of fewer links may be a few metres longer.
        const auto search = SearchPrint::parse(out.output);
        ASSERT_TRUE(search) << out.output;
        const double metres = CRouteCost(*graph_, *search, true).metresOfRoute();
        EXPECT_LE(metres, expected * 1.002 + 5.0) << "against " << expected << " m";
        for (const Stretch& s : stretchesOf(out.output)) EXPECT_TRUE(openToCars(s));
    }
}

TEST_F(AccessRoute, IgnoringRestrictionsARouteDrivesClosedWaysOnlyAlongTheChainFromItsStart) {
    // The route of the report: the Städtle to Triesen. Closed ways may open the route, where its start lies on
    // one; once it is on a road open to cars it stays on such roads.
    std::vector<Trip> trips(std::begin(kTrips), std::end(kTrips));
    trips.push_back({"47.1392862,9.5227962", "47.1070,9.5275"});
    // A private road in Mauren: ignoring the restrictions the car starts on it.
    trips.push_back({"47.2233552,9.5442646", "47.1410,9.5215"});
    for (const Trip& trip : trips) {
        SCOPED_TRACE(std::string(trip.from) + " to " + trip.to);
        const Outcome out =
            mapquery(maps(), {"route", trip.from, trip.to, "--quickest", "--option", "IgnoreTrafficRestrictions=1"});
        ASSERT_EQ(out.status, 0) << out.output;
        const std::vector<Stretch> stretches = stretchesOf(out.output);
        ASSERT_FALSE(stretches.empty());
        std::size_t k = 0;
        while (k < stretches.size() && !openToCars(stretches[k])) ++k;
        for (; k < stretches.size(); ++k) EXPECT_TRUE(openToCars(stretches[k])) << describe(stretches);
    }
    const auto first = [&](const char* setting) {
        const Outcome out = mapquery(maps(), {"route", "47.2233552,9.5442646", "47.1410,9.5215", "--option", setting});
        EXPECT_EQ(out.status, 0) << out.output;
        const std::vector<Stretch> stretches = stretchesOf(out.output);
        return stretches.empty() ? Stretch{} : stretches.front();
    };
    EXPECT_EQ(first("IgnoreTrafficRestrictions=1").access, 4) << "the private road itself";
    EXPECT_TRUE(openToCars(first("IgnoreTrafficRestrictions=0"))) << "the nearest road open to cars";
}

TEST_F(AccessRoute, WithUnpavedRoadsOffARouteTakesNoTrack) {
    const char* from = "47.1410,9.5215";
    const char* to = "47.1017,9.6094";
    const auto trackMetres = [&](const char* flags) {
        const Outcome out = mapquery(maps(), {"route", from, to, "--shortest", "--option", flags});
        EXPECT_EQ(out.status, 0) << out.output;
        double metres = 0;
        for (const Stretch& s : stretchesOf(out.output))
            if (s.roadClass == 14 || s.roadClass == 7) metres += s.metres;
        return metres;
    };
    // Allowed, the shortest way up to Steg takes a track.
    EXPECT_GT(trackMetres("IfSpeeds=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"), 100.0);
    EXPECT_EQ(trackMetres("IfSpeeds=1,1,1,1,1,1,1,0,1,1,1,1,1,1,0,1"), 0.0);
}

TEST_F(AccessRoute, ACarStopWithNoOpenRoadNearIsRefusedWhereAWalkerStillGoes) {
    // Below the Augstenberg, on a mountain path more than a kilometre from any road open to cars.
    const char* mountain = "47.0836,9.6178";
    const Outcome car =
        mapquery(maps(), {"route", mountain, "47.1410,9.5215", "--option", "IgnoreTrafficRestrictions=0"});
    EXPECT_EQ(car.status, 1) << car.output;
    EXPECT_EQ(member(car.output, "error"), "Nie udało się znaleźć drogi w otoczeniu podanego punktu");
    const Outcome walk = mapquery(
        maps(), {"route", mountain, "47.1410,9.5215", "--pedestrian", "--option", "IgnoreTrafficRestrictions=0"});
    ASSERT_EQ(walk.status, 0) << walk.output;
    for (const Stretch& s : stretchesOf(walk.output)) EXPECT_NE(s.access, 7) << "no cycleway for the walker";
}

TEST_F(AccessRoute, RouteSettingsAreTakenByNameAndBadOnesRefusedWithTheNames) {
    const char* from = "47.0667,9.5025";
    const char* to = "47.2386,9.5262";
    const Outcome plain = mapquery(maps(), {"route", from, to});
    const Outcome slow = mapquery(maps(), {"route", from, to, "--option", "Speed4=30", "--option=Speed5=30"});
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(slow.status, 0) << slow.output;
    EXPECT_GT(*number(slow.output, "time_s"), *number(plain.output, "time_s") * 1.2) << "main roads at 30 km/h";
    const Outcome shortest = mapquery(maps(), {"route", from, to, "--option", "OptimizationType=1"});
    const Outcome flagged = mapquery(maps(), {"route", from, to, "--shortest"});
    ASSERT_EQ(shortest.status, 0) << shortest.output;
    EXPECT_EQ(number(shortest.output, "length_m"), number(flagged.output, "length_m"));

    const struct {
        const char* option;
        const char* says;
    } bad[] = {
        {"NoSuchSetting=1", "NAME one of"},
        {"OptimizationPrecision=1.5", "from 0 to 1"},
        {"IgnoreTrafficRestrictions=2", "from 0 to 1"},
        {"Speed3=fast", "whole number"},
        {"Speed8=50", "NAME one of"},
        {"OptimizationType=3", "one of 0, 1, 2, 4, 5, 6, 7"},
        {"IfSpeeds=1,1,1", "sixteen flags"},
        {"RecalcPreferenceFactor=0.05", "from 0.1 to 1"},
        {"StartNavMode", "NAME one of"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.option);
        const Outcome out = mapquery(maps(), {"route", from, to, "--option", b.option});
        EXPECT_EQ(out.status, 1) << out.output;
        const auto error = member(out.output, "error");
        ASSERT_TRUE(error) << out.output;
        EXPECT_NE(error->find(b.says), std::string::npos) << *error;
        EXPECT_NE(error->find("IgnoreTrafficRestrictions, OptimalRouteSpeedFactor, OptimizationPrecision"),
                  std::string::npos)
            << "the names";
    }
}

TEST_F(AccessRoute, TheBuildReportCountsTheRoadWaysOfEachAccessCode) {
    static const std::regex byCode("road of access code ([0-7]) \\([^)]*\\): ([0-9]+)");
    static const std::regex byFeature("\n  road (1[0-9]{3}): ([0-9]+)");
    long coded = 0, roads = 0;
    std::vector<int> codes;
    for (auto it = std::sregex_iterator(report().begin(), report().end(), byCode); it != std::sregex_iterator(); ++it) {
        codes.push_back(std::stoi((*it)[1].str()));
        coded += std::stol((*it)[2].str());
    }
    for (auto it = std::sregex_iterator(report().begin(), report().end(), byFeature); it != std::sregex_iterator();
         ++it)
        roads += std::stol((*it)[2].str());
    EXPECT_EQ(coded, roads) << "every road way has one code";
    for (const int code : {0, 1, 3, 4, 6, 7})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

}  // namespace
