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
