// A map kept as several map sets: the bands that divide it, a folder of sets
// as the builder replaces it, and the real country built as two sets that the
// programs attach together, routed, searched and joined where roads cross.

#include "map_build_run.h"
#include "mapquery_run.h"

#include "mapbuild/data_set_swap.h"
#include "mapbuild/map_sets.h"

#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mapbuildtest;

TEST(MapSets, EveryPointBelongsToOneBandAcrossTheLongerSide) {
    // Wider than tall on the ground: bands from west to east, the edge between two the eastern band's.
    const mapbuild::CPMapSets wide({9.0, 47.0, 11.0, 47.5}, 4);
    EXPECT_EQ(wide.of({9.0, 47.2}), 0u);
    EXPECT_EQ(wide.of({9.4999, 47.2}), 0u);
    EXPECT_EQ(wide.of({9.5, 47.2}), 1u);
    EXPECT_EQ(wide.of({11.0, 47.2}), 3u) << "the last band is closed at both edges";
    EXPECT_EQ(wide.of({12.0, 47.2}), 3u) << "beyond the region: the nearest band";
    EXPECT_EQ(wide.of({8.0, 47.2}), 0u);
    EXPECT_DOUBLE_EQ(wide.band(1).minLon, 9.5);
    EXPECT_DOUBLE_EQ(wide.band(1).maxLon, 10.0);
    EXPECT_DOUBLE_EQ(wide.band(3).maxLon, 11.0);
    // Tall: bands from south to north.
    const mapbuild::CPMapSets tall({9.4, 47.0, 9.7, 47.3}, 2);
    EXPECT_EQ(tall.of({9.5, 47.1}), 0u);
    EXPECT_EQ(tall.of({9.5, 47.2}), 1u);
    EXPECT_EQ(mapbuild::setsFor(0, 100), 1u);
    EXPECT_EQ(mapbuild::setsFor(100, 100), 1u);
    EXPECT_EQ(mapbuild::setsFor(101, 100), 2u);
}

TEST(MapSets, AFolderOfSetsIsReplacedOnlyWhenEachSetIsWhole) {
    testsupport::TempFolder root;
    const fs::path maps = root / "maps";
    for (const char* set : {"D1", "D2"}) {
        fs::create_directories(maps / set);
        for (const char* file : {"x.kvdf", "x.qsi", "data.ini"}) std::ofstream(maps / set / file) << "x";
    }
    std::ofstream(maps / "data.ini") << "x";
    EXPECT_EQ(mapbuild::whyNotReplaceable(maps), "");
    std::ofstream(maps / "D2" / "notes.txt") << "mine";
    EXPECT_NE(mapbuild::whyNotReplaceable(maps).find("notes.txt"), std::string::npos);
    fs::remove(maps / "D2" / "notes.txt");
    fs::create_directories(maps / "Photos");
    EXPECT_NE(mapbuild::whyNotReplaceable(maps).find("Photos/"), std::string::npos) << "only slot folders";
    fs::remove(maps / "Photos");
    std::ofstream(maps / "y.kvdf") << "x";
    EXPECT_NE(mapbuild::whyNotReplaceable(maps), "") << "sets beside a data file of the root's own";
}

class MapSetsOfLiechtenstein : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
        if (!source) return;
        folder_ = new testsupport::TempFolder();
        one_ = mapbuildtest::mapbuild(*source, *folder_ / "one");
        // Fewer objects to a set than the country has: two sets, the country's south and north.
        setenv("WENDAR_MAPBUILD_SET_OBJECTS", "60000", 1);
        two_ = mapbuildtest::mapbuild(*source, *folder_ / "two");
        unsetenv("WENDAR_MAPBUILD_SET_OBJECTS");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
        ASSERT_EQ(one_.status, 0) << one_.output;
        ASSERT_EQ(two_.status, 0) << two_.output;
    }
    static std::string maps(const char* name) { return (*folder_ / name).string(); }

    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline Outcome one_, two_;
};

TEST_F(MapSetsOfLiechtenstein, TheReportSaysHowManySetsWereMadeAndWhy) {
    EXPECT_EQ(reported(two_.output, "map sets"), 2) << two_.output;
    EXPECT_NE(two_.output.find("more than the 60000 that one data file is given"), std::string::npos);
    EXPECT_EQ(reported(one_.output, "map sets"), -1) << "a map of one set says nothing of sets";
    EXPECT_EQ(reported(two_.output, "road graph file"), 2);
    EXPECT_GT(reported(two_.output, "road graph border node"), 0) << "roads cross between the sets";
    for (const char* set : {"D1", "D2"})
        for (const char* ext : {".kvdf", ".kvg", ".qsi", ".fpi"})
            EXPECT_TRUE(
                fs::exists(*folder_ / "two" / set /
                           (std::string("liechtenstein-") + static_cast<char>(std::tolower(set[0])) + set[1] + ext)))
                << set << ext;
    // The objects of both sets together are the one set's, less those on both sides of the seam.
    const long whole = reported(one_.output, "road graph link"), parts = reported(two_.output, "road graph link");
    EXPECT_GE(parts, whole);
    EXPECT_LT(parts, whole + whole / 50);
}

/// The lines of a report from its start up to the section `until`.
std::vector<std::string> reportLines(const std::string& report, const std::string& until) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line) && line != until;) lines.push_back(line);
    return lines;
}

TEST_F(MapSetsOfLiechtenstein, TheReadingThatOnlyCountsFindsWhatAWholeReadingFinds) {
    // The map of two sets learns its size from a reading that keeps no objects; its counts are the whole reading's.
    std::vector<std::string> one = reportLines(one_.output, "written:"), two = reportLines(two_.output, "written:");
    std::erase_if(two, [](const std::string& line) { return line.rfind("map sets:", 0) == 0; });
    ASSERT_GT(one.size(), 100u) << one_.output;
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(two[i], one[i]) << "the reading's totals";
    // Besides, the sets' own writing: the roads cut at the seam, and the towns that each set filed its streets under,
    // which a town on both sides counts twice.
    const auto kind = [](const std::string& line) { return line.substr(0, line.find(':')); };
    const std::set<std::string> ofTheSets = {"  stretch of a cut road way",
                                             "  settlement of a town whose place lies in another set",
                                             "  settlement from the town of its addresses"};
    std::set<std::string> setsFound;
    for (const std::string& line : two) {
        if (ofTheSets.count(kind(line))) {
            setsFound.insert(kind(line));
            continue;
        }
        EXPECT_NE(std::find(one.begin(), one.end(), line), one.end()) << line << " is not the one set's";
    }
    EXPECT_EQ(setsFound, ofTheSets) << "what writing the sets found is reported";
    EXPECT_GE(two.size() + 2, one.size());
    EXPECT_NE(std::find(two.begin(), two.end(), "  restriction no_u_turn: 57"), two.end());
}

TEST_F(MapSetsOfLiechtenstein, ARouteFromTheSouthernSetToTheNorthernIsTheOneSetsRoute) {
    // Balzers lies in the southern set, Ruggell in the northern.
    for (const char* type : {"--quickest", "--shortest"}) {
        const auto one = mapquerytest::mapquery(maps("one"), {"route", "47.0667,9.5025", "47.2386,9.5262", type});
        const auto two = mapquerytest::mapquery(maps("two"), {"route", "47.0667,9.5025", "47.2386,9.5262", type});
        ASSERT_EQ(two.status, 0) << two.output;
        const auto a = mapquerytest::number(one.output, "length_m"), b = mapquerytest::number(two.output, "length_m");
        ASSERT_TRUE(a && b) << one.output << two.output;
        EXPECT_NEAR(*b, *a, *a * 0.01) << type;
    }
}

TEST_F(MapSetsOfLiechtenstein, TownsAndStreetsAreFoundInEitherSet) {
    const std::pair<const char*, const char*> asked[] = {
        {"Balzers", ""}, {"Vaduz", "Städtle"}, {"Ruggell", ""}, {"Schaan", ""}};
    for (const auto& [town, street] : asked) {
        const auto out = mapquerytest::mapquery(maps("two"), {"search", town, street});
        ASSERT_EQ(out.status, 0) << out.output;
        EXPECT_FALSE(mapquerytest::results(out.output).empty()) << town << " " << street << ": " << out.output;
    }
}

// Schaan's place lies in the northern set, and some of its streets and houses south of the edge, in the
// southern one, which keeps a settlement of its own for them: it stands where the town does, as in the one set's
// map, and not at one of those houses.
TEST_F(MapSetsOfLiechtenstein, ATownWhoseHousesCrossTheEdgeStandsWhereItsPlaceIsInBothSets) {
    const auto settlements = [](const std::string& folder) {
        const auto out = mapquerytest::mapquery(folder, {"search", "Schaan", ""});
        EXPECT_EQ(out.status, 0) << out.output;
        std::vector<mapquerytest::Result> found;
        for (const auto& r : mapquerytest::results(out.output))
            if (r.kind == "settlement" && r.text.rfind("Schaan,", 0) == 0) found.push_back(r);
        return found;
    };
    const auto one = settlements(maps("one"));
    ASSERT_EQ(one.size(), 1u);
    const auto two = settlements(maps("two"));
    ASSERT_FALSE(two.empty());
    for (const auto& r : two)
        EXPECT_LT(mapquerytest::metresToLine(one.front().at, {r.at}), 1.0)
            << r.text << " at " << r.at.lat << "," << r.at.lon << ", the town at " << one.front().at.lat << ","
            << one.front().at.lon;
    // Its streets south of the edge are filed under it there, and found by its name with their houses.
    const auto street = mapquerytest::mapquery(maps("two"), {"search", "Schaan", "Saxgass", "5"});
    EXPECT_FALSE(mapquerytest::results(street.output).empty()) << street.output;
}

TEST_F(MapSetsOfLiechtenstein, ABuildOfSetsThatTheDiskCannotHoldLeavesThePreviousMapWhole) {
    // The previous map is the one set; a data file may not grow past 2 MB, which each set's passes.
    const fs::path maps = *folder_ / "full";
    fs::copy(*folder_ / "one", maps);
    const auto files = [&] {
        std::map<std::string, std::uintmax_t> sizes;
        for (const auto& entry : fs::recursive_directory_iterator(maps))
            sizes[entry.path().lexically_relative(maps).string()] = entry.is_regular_file() ? entry.file_size() : 0;
        return sizes;
    };
    const auto before = files();
    const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
    const std::string build = "export WENDAR_MAPBUILD_SET_OBJECTS=60000; ulimit -f 2000; exec " +
                              std::string(MAPBUILD_PROGRAM) + " " + shellQuoted(*source) + " " + shellQuoted(maps);
    // A write refused: a clear error, nothing reported as made.
    const Outcome refused = run("bash -c " + testsupport::shellQuoted("trap \"\" XFSZ; " + build));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("nothing written: map set D1"), std::string::npos) << refused.output;
    EXPECT_EQ(files(), before);
    // The build killed where the file passes the limit.
    const Outcome killed = run("bash -c " + testsupport::shellQuoted(build));
    EXPECT_NE(killed.status, 0);
    EXPECT_EQ(files(), before);
    // The next build clears what the killed one left, and puts the sets in the one set's place.
    const Outcome next = run("WENDAR_MAPBUILD_SET_OBJECTS=60000 " + std::string(MAPBUILD_PROGRAM) + " " +
                             shellQuoted(*source) + " " + shellQuoted(maps));
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(fs::is_directory(maps / "D2"));
    EXPECT_FALSE(fs::exists(maps / "liechtenstein.kvdf"));
    for (const auto& entry : fs::directory_iterator(folder_->path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

TEST_F(MapSetsOfLiechtenstein, WhereTheObjectsReadCannotBeKeptTheSetsReadTheInputAgainAndAreTheSame) {
    // The sets take the objects of the one reading from a file of some 14 MB in the working folder; where no file
    // may pass 8 MB, which every file of the sets stays below, they read the input again, each for its own band.
    const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
    const fs::path maps = *folder_ / "reread";
    const std::string build = "trap \"\" XFSZ; ulimit -f 8000; WENDAR_MAPBUILD_SET_OBJECTS=60000 exec " +
                              std::string(MAPBUILD_PROGRAM) + " " + shellQuoted(*source) + " " + shellQuoted(maps);
    const Outcome reread = run("bash -c " + testsupport::shellQuoted(build));
    ASSERT_EQ(reread.status, 0) << reread.output;
    EXPECT_EQ(reread.output, two_.output) << "the report";
    for (const char* set : {"D1", "D2"}) {
        const Outcome same = run("python3 " + shellQuoted(fs::path(SAME_DATA_SET_SCRIPT)) + " " +
                                 shellQuoted(*folder_ / "two" / set) + " " + shellQuoted(maps / set));
        EXPECT_EQ(same.status, 0) << set << ": " << same.output;
    }
    // Nothing of the working folder stays in the map's, the kept objects neither.
    for (const auto& entry : fs::recursive_directory_iterator(*folder_ / "two"))
        EXPECT_EQ(entry.path().filename().string().find("spool"), std::string::npos) << entry.path();
}

TEST_F(MapSetsOfLiechtenstein, OneThreadMakesTheSetsThatSeveralMake) {
    // With several threads a set's objects are read while the set before it is still being written; with one,
    // each set is read and written in turn.
    const auto source = testsupport::realDataFile("liechtenstein.osm.pbf");
    const fs::path maps = *folder_ / "one-thread";
    const Outcome alone = run("WENDAR_THREADS=1 WENDAR_MAPBUILD_SET_OBJECTS=60000 " + std::string(MAPBUILD_PROGRAM) +
                              " " + shellQuoted(*source) + " " + shellQuoted(maps));
    ASSERT_EQ(alone.status, 0) << alone.output;
    EXPECT_EQ(alone.output, two_.output) << "the report";
    for (const char* set : {"D1", "D2"}) {
        const Outcome same = run("python3 " + shellQuoted(fs::path(SAME_DATA_SET_SCRIPT)) + " " +
                                 shellQuoted(*folder_ / "two" / set) + " " + shellQuoted(maps / set));
        EXPECT_EQ(same.status, 0) << set << ": " << same.output;
    }
}

/// A town of `houses` house numbers along two streets, drawn `width` degrees from west to east at the west end of a
/// region that reaches a village a degree to the east.
void writeTown(const fs::path& osm, int houses, double width) {
    std::ofstream out(osm);
    out << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='test'>\n"
        << "<bounds minlat='47.0' minlon='9.0' maxlat='47.1' maxlon='10.0'/>\n"
        << "<node id='1' lat='47.05' lon='9.1' version='1'><tag k='place' v='city'/><tag k='name' v='Grossstadt'/>"
           "</node>\n"
        << "<node id='2' lat='47.05' lon='9.99' version='1'><tag k='place' v='village'/><tag k='name' v='Fern'/>"
           "</node>\n";
    for (int street = 0; street < 2; ++street)
        out << "<node id='" << 10 + 2 * street << "' lat='" << 47.01 + 0.01 * street << "' lon='9.001' version='1'/>\n"
            << "<node id='" << 11 + 2 * street << "' lat='" << 47.01 + 0.01 * street << "' lon='" << 9.001 + width
            << "' version='1'/>\n";
    for (int i = 0; i < houses; ++i) {
        const int street = i % 2, number = i / 2 + 1;
        out << "<node id='" << 100 + i << "' lat='" << 47.0101 + 0.01 * street << "' lon='"
            << 9.001 + width * number / (houses / 2 + 1) << "' version='1'><tag k='addr:street' v='Strasse " << street
            << "'/><tag k='addr:housenumber' v='" << number << "'/><tag k='addr:city' v='Grossstadt'/></node>\n";
    }
    for (int street = 0; street < 2; ++street)
        out << "<way id='" << 1 + street << "' version='1'><nd ref='" << 10 + 2 * street << "'/><nd ref='"
            << 11 + 2 * street << "'/><tag k='highway' v='residential'/><tag k='name' v='Strasse " << street
            << "'/></way>\n";
    out << "</osm>\n";
}

TEST(MapSets, AnInputCountedFirstThatFitsOneSetIsBuiltAsAWholeReadingBuildsIt) {
    testsupport::TempFolder folder;
    // Some 400 objects in 40 kB of XML: large enough to be counted first at 500 objects a set, small enough for one.
    writeTown(folder / "town.osm", 200, 0.198);
    const std::string input = " --country LI " + shellQuoted(folder / "town.osm") + " ";
    const Outcome whole = run(std::string(MAPBUILD_PROGRAM) + input + shellQuoted(folder / "whole"));
    const Outcome counted = run("WENDAR_MAPBUILD_SET_OBJECTS=500 " + std::string(MAPBUILD_PROGRAM) + input +
                                shellQuoted(folder / "counted"));
    ASSERT_EQ(whole.status, 0) << whole.output;
    ASSERT_EQ(counted.status, 0) << counted.output;
    EXPECT_EQ(counted.output, whole.output);
    EXPECT_EQ(reported(counted.output, "map sets"), -1);
    EXPECT_GT(reported(counted.output, "address point"), 0) << counted.output;
    const auto town = mapquerytest::mapquery((folder / "counted").string(), {"search", "Fern", ""});
    EXPECT_FALSE(mapquerytest::results(town.output).empty()) << town.output;
}

TEST(MapSets, ABandFarAboveItsShareIsSplitIntoNarrowerOnesAndATownThatCannotBeIsRefused) {
    testsupport::TempFolder folder;
    // Some 12,000 objects at 4,100 a set: three bands of a third of a degree, of which the first holds the whole
    // town; in eight narrower bands it lies in two.
    const std::string build = "WENDAR_MAPBUILD_SET_OBJECTS=4100 " + std::string(MAPBUILD_PROGRAM) + " --country LI ";
    writeTown(folder / "spread.osm", 6000, 0.198);
    const Outcome spread = run(build + shellQuoted(folder / "spread.osm") + " " + shellQuoted(folder / "spread"));
    ASSERT_EQ(spread.status, 0) << spread.output;
    EXPECT_EQ(reported(spread.output, "map sets"), 3) << spread.output;
    EXPECT_TRUE(fs::is_directory(folder / "spread" / "D3"));
    EXPECT_FALSE(fs::exists(folder / "spread" / "D4"));
    const auto village = mapquerytest::mapquery((folder / "spread").string(), {"search", "Fern", ""});
    EXPECT_FALSE(mapquerytest::results(village.output).empty()) << village.output;

    // The same town in a few hundred metres: no band holds less of it, and nothing is made.
    writeTown(folder / "dense.osm", 6000, 0.004);
    const Outcome dense = run(build + shellQuoted(folder / "dense.osm") + " " + shellQuoted(folder / "dense"));
    EXPECT_EQ(dense.status, 1) << dense.output;
    EXPECT_NE(dense.output.find("nothing written: a band of the map holds about"), std::string::npos) << dense.output;
    EXPECT_FALSE(fs::exists(folder / "dense"));
}

}  // namespace
