// The towns of the real country as its data has them: each municipality
// under the postcode its addresses carry, and the villages near a border
// filed under the municipality whose boundary holds them, not under the
// neighbour whose houses happen to lie nearer.

#include "built_liechtenstein.h"
#include "mapquery_run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace mapquerytest;
namespace fs = std::filesystem;

namespace {

using LiechtensteinPlaces = mapbuildtest::BuiltLiechtenstein;

/// The settlements a postcode search lists, by their names alone.
std::set<std::string> settlementsOf(const fs::path& maps, const std::string& postcode) {
    std::set<std::string> names;
    for (const Result& r : results(mapquery(maps.string(), {"search", "", "", "--postcode=" + postcode}).output))
        if (r.kind == "settlement") names.insert(r.text.substr(0, r.text.find(',')));
    return names;
}

}  // namespace

// Read from the source with osmium-tool: the addresses inside each
// municipality's boundary carry one postcode, but for a handful on the
// borders that carry the neighbour's; two villages have codes of their own.
// The municipality of Gamprin is "Gamprin-Bendern" in its addresses.
TEST_F(LiechtensteinPlaces, EachTownIsListedUnderItsOwnPostcodeAlone) {
    const struct {
        const char* postcode;
        std::set<std::string> towns;
    } table[] = {
        {"9485", {"Nendeln"}}, {"9486", {"Schaanwald"}}, {"9487", {"Gamprin-Bendern"}}, {"9488", {"Schellenberg"}},
        {"9490", {"Vaduz"}},   {"9491", {"Ruggell"}},    {"9492", {"Eschen"}},          {"9493", {"Mauren"}},
        {"9494", {"Schaan"}},  {"9495", {"Triesen"}},    {"9496", {"Balzers"}},         {"9497", {"Triesenberg"}},
        {"9498", {"Planken"}},
    };
    for (const auto& row : table) EXPECT_EQ(settlementsOf(maps(), row.postcode), row.towns) << row.postcode;
    // A town with a code that is not its own is not found.
    EXPECT_TRUE(results(mapquery(maps().string(), {"search", "Schaan", "", "--postcode=9490"}).output).empty());
    EXPECT_FALSE(results(mapquery(maps().string(), {"search", "Schaan", "", "--postcode=9494"}).output).empty());
}

// Mühleholz lies inside Vaduz's boundary, on its border with Schaan; more of
// the houses nearest it are Schaan's than Vaduz's.
TEST_F(LiechtensteinPlaces, AVillageOnABorderBelongsToTheMunicipalityThatHoldsIt) {
    const auto townsOfLandstrasse = [&](const std::string& town) {
        std::set<std::string> towns;
        for (const Result& r : results(mapquery(maps().string(), {"search", town, "Landstrasse"}).output))
            if (r.kind == "street" && r.text == "Landstrasse") towns.insert(r.town);
        return towns;
    };
    EXPECT_TRUE(townsOfLandstrasse("Vaduz").count("Mühleholz"));
    EXPECT_FALSE(townsOfLandstrasse("Schaan").count("Mühleholz"));
    // Its neighbour on the other side of Vaduz stays in Vaduz.
    EXPECT_TRUE(townsOfLandstrasse("Vaduz").count("Ebenholz"));
}

// Addresses that are hard to find, each searched as a user types it and
// found in its town where the source puts it. The positions were read from
// the source with osmium-tool (`osmium export` to GeoJSON): a node's own, a
// building's the centre of its outline's area.
TEST_F(LiechtensteinPlaces, HardAddressesAreFoundInTheirTownsWhereTheSourcePutsThem) {
    constexpr double kWithin = 30;  // metres
    const struct {
        const char* why;
        std::vector<std::string> typed;
        const char* text;
        const char* town;
        Geo at;
    } table[] = {
        {"a letter in the name", {"Vaduz", "Städtle", "5"}, "Städtle 5", "Vaduz", {47.141176, 9.522051}},
        {"typed without its letter", {"Vaduz", "Stadtle", "5"}, "Städtle 5", "Vaduz", {47.141176, 9.522051}},
        {"the town given by its postcode alone",
         {"", "Städtle", "5", "--postcode=9490"},
         "Städtle 5",
         "Vaduz",
         {47.141176, 9.522051}},
        {"a number's letter in the other case",
         {"Nendeln", "Kohlbrunnen", "14b"},
         "Kohlbrunnen 14B",
         "Nendeln",
         {47.197434, 9.550560}},
        {"one of two numbers of a house",
         {"Triesenberg", "Grosssteg", "68b"},
         "Grosssteg 68a;68b",
         "Wisli",
         {47.112532, 9.573738}},
        {"one of three numbers of a house, with no town",
         {"", "Täscherlochstrasse", "76b"},
         "Täscherlochstrasse 76, 76a, 76b",
         "Steinort",
         {47.113938, 9.543438}},
        // Industriestrasse runs in four towns.
        {"a street of a name that other towns have",
         {"Gamprin-Bendern", "Industriestrasse", "2"},
         "Industriestrasse 2",
         "Bendern",
         {47.205702, 9.502235}},
        {"a street of a name that other towns have",
         {"Triesen", "Industriestrasse", "32"},
         "Industriestrasse 32",
         "Triesen",
         {47.119363, 9.517953}},
        {"a village of a municipality",
         {"Balzers", "Mälsner Dorf", "37"},
         "Mälsner Dorf 37",
         "Mäls",
         {47.062608, 9.498141}},
        {"a village on a border",
         {"Vaduz", "Landstrasse", "117"},
         "Landstrasse 117",
         "Mühleholz",
         {47.154660, 9.509735}},
        {"a building drawn as a multipolygon",
         {"Schaan", "Postplatz", "7"},
         "Postplatz 7",
         "Schaan",
         {47.168261, 9.508633}},
        {"a building with a courtyard",
         {"Schaan", "Im Malarsch", "37"},
         "Im Malarsch 37",
         "Schaan",
         {47.170095, 9.505131}},
        // The node stands at 47.139134 N, 9.522689 E.
        {"a shop's node and its building", {"Vaduz", "Städtle", "35"}, "Städtle 35", "Vaduz", {47.139273, 9.522758}},
    };
    for (const auto& row : table) {
        std::vector<std::string> words{"search"};
        words.insert(words.end(), row.typed.begin(), row.typed.end());
        const Outcome out = mapquery(maps().string(), words);
        ASSERT_EQ(out.status, 0) << out.output;
        std::vector<Result> found;
        for (const Result& r : results(out.output))
            if (r.kind == "house" && r.text == row.text) found.push_back(r);
        ASSERT_EQ(found.size(), 1u) << row.why << ": " << out.output;
        EXPECT_EQ(found[0].town, row.town) << row.why;
        EXPECT_LT(metresToLine(found[0].at, {row.at}), kWithin) << row.why << ": " << out.output;
    }
}
