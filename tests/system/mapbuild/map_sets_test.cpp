// A map kept as several map sets: the bands that divide it, a folder of sets
// as the builder replaces it, and the real country built as two sets that the
// programs attach together, routed, searched and joined where roads cross.

#include "map_build_run.h"
#include "mapquery_run.h"

#include "mapbuild/data_set_swap.h"
#include "mapbuild/map_sets.h"

#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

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
                              std::string(MAPBUILD_PROGRAM) + " " + quoted(*source) + " " + quoted(maps);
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
                             quoted(*source) + " " + quoted(maps));
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(fs::is_directory(maps / "D2"));
    EXPECT_FALSE(fs::exists(maps / "liechtenstein.kvdf"));
    for (const auto& entry : fs::directory_iterator(folder_->path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

}  // namespace
