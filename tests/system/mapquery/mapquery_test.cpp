// mapquery on the sample town, run as scripts run it: every street, house
// number, settlement and point of interest of the town's source found as a
// user types it, with and without diacritics, where the source puts it;
// positions described by their streets; bad command lines and missing
// folders answered with their errors.

#include "mapquery_run.h"

#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace mapquerytest;
using mapbuildtest::SourceTown;
namespace fs = std::filesystem;

namespace {

// Positions are stored to the nearest grid unit; a street stands at one of its points.
constexpr double kFoundWithin = 10.0;

class TownQuery : public testsupport::SampleTownSuite<SourceTown, mapbuildtest::readTown> {
protected:
    /// The entries of a search, the exit code checked.
    static std::vector<Result> search(const std::vector<std::string>& words) {
        std::vector<std::string> all{"search"};
        all.insert(all.end(), words.begin(), words.end());
        const Outcome out = mapquery(maps().string(), all);
        EXPECT_EQ(out.status, 0) << out.output;
        return results(out.output);
    }

    /// The lines of the ways of a street.
    static std::vector<std::vector<Geo>> streetLines(const std::string& name) {
        std::vector<std::vector<Geo>> lines;
        for (const auto& [id, way] : town_->ways)
            if (way.tags.count("highway") && way.tags.count("name") && way.tags.at("name") == name)
                lines.push_back(town_->line(way));
        return lines;
    }
};

}  // namespace

TEST_F(TownQuery, EveryStreetIsFoundOnItsWaysWithAndWithoutDiacritics) {
    std::set<std::string> streets;
    for (const auto& [id, way] : town_->ways)
        if (way.tags.count("highway") && way.tags.count("name")) streets.insert(way.tags.at("name"));
    ASSERT_GE(streets.size(), 15u);
    for (const std::string& street : streets) {
        const auto lines = streetLines(street);
        for (const std::string& typed : {street, withoutDiacritics(street)}) {
            SCOPED_TRACE(typed);
            double nearest = 1e300;
            for (const Result& r : search({"", typed})) {
                if (r.kind != "street" || r.text != street) continue;
                for (const auto& line : lines) nearest = std::min(nearest, metresToLine(r.at, line));
            }
            EXPECT_LT(nearest, kFoundWithin);
        }
    }
}

TEST_F(TownQuery, EveryHouseNumberIsFoundInItsTownAtItsPlace) {
    int houses = 0;
    for (const auto& [id, tags] : town_->nodeTags) {
        if (!tags.count("addr:housenumber") || !tags.count("addr:street")) continue;
        ++houses;
        const std::string street = tags.at("addr:street"), number = tags.at("addr:housenumber");
        const std::string city = tags.count("addr:city") ? tags.at("addr:city") : "";
        SCOPED_TRACE(city + ", " + street + " " + number);
        double nearest = 1e300;
        for (const Result& r : search({withoutDiacritics(city), street, number}))
            if (r.kind == "house" && r.text == street + " " + number)
                nearest = std::min(nearest, mapbuildtest::metresApart(r.at, town_->nodes.at(id)));
        EXPECT_LT(nearest, kFoundWithin);
    }
    EXPECT_GE(houses, 300);
}

TEST_F(TownQuery, EverySettlementIsFoundWhereItsPlaceNodeIs) {
    int places = 0;
    for (const auto& [id, tags] : town_->nodeTags) {
        if (!tags.count("place") || !tags.count("name")) continue;
        ++places;
        const std::string name = tags.at("name");
        for (const std::string& typed : {name, withoutDiacritics(name)}) {
            SCOPED_TRACE(typed);
            double nearest = 1e300;
            for (const Result& r : search({typed, ""}))
                if (r.kind == "settlement" && r.text == name)
                    nearest = std::min(nearest, mapbuildtest::metresApart(r.at, town_->nodes.at(id)));
            EXPECT_LT(nearest, kFoundWithin);
        }
    }
    EXPECT_GE(places, 2);
}

TEST_F(TownQuery, EveryNamedPointOfInterestIsFoundByItsNameAtItsPlace) {
    const std::set<std::string> keys{"amenity", "shop", "tourism", "leisure", "railway"};
    int points = 0;
    for (const auto& node : town_->nodeTags) {
        const auto& tags = node.second;
        if (!tags.count("name") || std::none_of(keys.begin(), keys.end(), [&](auto& k) { return tags.count(k); }))
            continue;
        ++points;
        const std::string name = tags.at("name");
        for (const std::string& typed : {name, withoutDiacritics(name)}) {
            SCOPED_TRACE(typed);
            const Outcome out = mapquery(maps().string(), {"poi", typed});
            ASSERT_EQ(out.status, 0) << out.output;
            double nearest = 1e300;
            for (const Result& r : results(out.output))
                if (r.kind == "poi" && r.text == name)
                    nearest = std::min(nearest, mapbuildtest::metresApart(r.at, town_->nodes.at(node.first)));
            EXPECT_LT(nearest, kFoundWithin) << out.output;
        }
    }
    EXPECT_GE(points, 30);
}

TEST_F(TownQuery, AHouseIsDescribedByItsStreetAndTown) {
    int described = 0, houses = 0;
    for (const auto& [id, tags] : town_->nodeTags) {
        if (!tags.count("addr:housenumber") || !tags.count("addr:street")) continue;
        if (++houses % 10 != 0) continue;
        const Geo at = town_->nodes.at(id);
        const Outcome out = mapquery(maps().string(), {"where", std::to_string(at.lat) + "," + std::to_string(at.lon)});
        ASSERT_EQ(out.status, 0) << out.output;
        const auto text = member(out.output, "text");
        ASSERT_TRUE(text) << out.output;
        EXPECT_FALSE(member(out.output, "settlement").value_or("").empty()) << out.output;
        if (member(out.output, "street") == tags.at("addr:street")) ++described;
        EXPECT_NE(text->find(member(out.output, "street").value_or("?")), std::string::npos) << out.output;
    }
    // A house between two streets may be told by the nearer one.
    EXPECT_GE(described * 10, houses / 10 * 9);
}

TEST_F(TownQuery, BadInputIsAnsweredWithItsError) {
    // A folder that is not there is named, and so is one that holds no map.
    const std::string none = (*folder_ / "none").string();
    const Outcome missing = mapquery(none, {"where", "52.13,19.19"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(member(missing.output, "error"), "no such data folder: " + none) << missing.output;
    fs::create_directories(*folder_ / "empty");
    const Outcome empty = mapquery((*folder_ / "empty").string(), {"where", "52.13,19.19"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(member(empty.output, "error").value_or("").rfind("no map in " + (*folder_ / "empty").string(), 0), 0u)
        << empty.output;
    for (const char* position : {"52.13", "52.13;19.19", "91,19", "52.13,x", ""}) {
        const Outcome bad = mapquery(maps().string(), {"where", position});
        EXPECT_EQ(bad.status, 1) << position;
        EXPECT_TRUE(member(bad.output, "error")) << bad.output;
    }
    // A wrong command line says what is wrong with it before the usage.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
        {{"nowhere"}, "unknown command \"nowhere\"; the commands are search, where, poi"},
        {{"where"}, "where takes at least 1 word (where LAT,LON), not 0"},
        {{"search", "Bursztynów"}, "search takes at least 2 words (search CITY STREET [NUMBER]"},
        {{"search", "a", "b", "c", "d"}, "search takes at most 3 words"},
        {{"poi"}, "poi takes at least 1 word"},
        {{"route", "52.1,19.1", "52.2,19.2", "--save"}, "--save needs a value after it"},
        {{"route", "52.1,19.1", "52.2,19.2", "--save", ""}, "--save needs a value after it"},
        {{"route", "52.1,19.1", "52.2,19.2", "--save="}, "--save needs a value after it"},
        // A second value of an option would be passed over: only --option may stand more than once.
        {{"search", "Bursztynów", "", "--postcode=98-765", "--postcode=abc"}, "--postcode is given more than once"},
        {{"route", "52.1,19.1", "52.2,19.2", "--save", "a.trk", "--save", "b.trk"}, "--save is given more than once"},
    };
    for (const auto& [words, said] : wrong) {
        const Outcome out = mapquery(maps().string(), words);
        EXPECT_EQ(out.status, 2) << words[0];
        EXPECT_EQ(out.output.rfind("mapquery: " + said, 0), 0u) << out.output;
        EXPECT_NE(out.output.find("usage: mapquery"), std::string::npos) << out.output;
    }
    // An option that the command does not take is named, never passed over.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrongOptions = {
        {{"route", "52.1,19.1", "52.2,19.2", "--quickest", "--fastest"}, "unknown option --fastest;"},
        {{"route", "52.1,19.1", "52.2,19.2", "--quickest", "--shortest"},
         "choose one route type, not both --quickest and --shortest"},
        {{"search", "Bursztynów", "Długa", "--postal=1"}, "the only option of search is --postcode=CODE"},
        // A postcode of no country's form is refused as the program's postal code page refuses it.
        {{"search", "", "", "--postcode=abc"}, "not a postcode (NN-NNN, or four digits): abc"},
        {{"search", "Bursztynów", "Długa", "--postcode=98765"}, "not a postcode (NN-NNN, or four digits): 98765"},
        {{"search", "Bursztynów", "", "--postcode="}, "not a postcode"},
        {{"where", "52.13,19.19", "--near"}, "where takes no options"},
        {{"poi", "Apteka", "--all"}, "poi takes no options"},
    };
    for (const auto& [words, said] : wrongOptions) {
        const Outcome out = mapquery(maps().string(), words);
        EXPECT_EQ(out.status, 1) << words.back();
        EXPECT_EQ(member(out.output, "error").value_or("").rfind(said, 0), 0u) << out.output;
    }
    const Outcome tooShort = mapquery(maps().string(), {"poi", "x"});
    EXPECT_EQ(tooShort.status, 1);
    EXPECT_TRUE(member(tooShort.output, "error")) << tooShort.output;
    // A postcode of the right form that no address carries is no error either.
    EXPECT_TRUE(search({"", "", "--postcode=11-111"}).empty());
    EXPECT_FALSE(search({"Bursztynów", "", "--postcode=98-765"}).empty());
    // A street that is not there is no error: the list is empty.
    EXPECT_TRUE(search({"", "ulica Nieistniejąca"}).empty());
}
