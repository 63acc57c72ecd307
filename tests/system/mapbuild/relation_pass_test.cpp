// The first reading of an input, its relations: of a PBF file only the
// blocks from the last that holds nodes or ways are decoded, and they must
// hand on the same relations in the same order as reading the whole file.

#include "mapbuild/relation_pass.h"
#include "map_build_run.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mapbuildtest;

namespace {

struct SPRead {
    std::vector<long long> ids;
    bool tailOnly = false;
};

SPRead readIds(const fs::path& path, bool fromTail) {
    SPRead read;
    const mapbuild::SPRelationPass pass = mapbuild::readRelations(
        osmium::io::File(path.string()), fromTail, [&](const osmium::Relation& r) { read.ids.push_back(r.id()); },
        [](std::uint64_t) {});
    EXPECT_EQ(pass.relations, read.ids.size());
    read.tailOnly = pass.tailOnly;
    return read;
}

// Nodes, ways, then relations, as files in order hold them; `early` puts a
// relation before the ways, as no file in order does.
std::string town(bool early) {
    std::string osm = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
    for (int n = 1; n <= 6; ++n)
        osm += " <node id='" + std::to_string(n) + "' lat='52.1" + std::to_string(n) + "' lon='19.2'/>\n";
    const std::string relation7 =
        " <relation id='7'><member type='way' ref='10' role='outer'/><tag k='type' v='multipolygon'/></relation>\n";
    if (early) osm += relation7;
    osm +=
        " <way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='1'/></way>\n"
        " <way id='11'><nd ref='4'/><nd ref='5'/><nd ref='6'/></way>\n";
    if (!early) osm += relation7;
    osm +=
        " <relation id='8'><member type='way' ref='11' role='from'/><tag k='type' v='route'/></relation>\n"
        " <relation id='9'><member type='relation' ref='8' role=''/><tag k='type' v='route'/></relation>\n"
        "</osm>\n";
    return osm;
}

}  // namespace

TEST(RelationPass, ThePbfTailGivesWhatTheWholeFileGives) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "town.osm") << town(false);
    if (run("osmium cat -o " + shellQuoted(folder / "town.osm.pbf") + " " + shellQuoted(folder / "town.osm")).status !=
        0)
        GTEST_SKIP() << "osmium-tool is not installed";
    struct Case {
        const char* what;
        fs::path file;
        bool tailOnly;
    };
    std::vector<Case> cases = {{"a small PBF file", folder / "town.osm.pbf", true},
                               {"an XML file, read whole", folder / "town.osm", false}};
    if (const auto real = testsupport::realDataFile("liechtenstein.osm.pbf"))
        cases.push_back({"a country's PBF file", *real, true});
    else
        std::fprintf(stderr, "the country's file is left out: WENDAR_TEST_DATA lacks liechtenstein.osm.pbf\n");
    for (const Case& c : cases) {
        const SPRead whole = readIds(c.file, false), tail = readIds(c.file, true);
        EXPECT_FALSE(whole.tailOnly) << c.what;
        EXPECT_EQ(tail.tailOnly, c.tailOnly) << c.what;
        EXPECT_EQ(tail.ids, whole.ids) << c.what;
        EXPECT_FALSE(whole.ids.empty()) << c.what;
    }
}

// A relation before the ways is not in the tail: the caller learns it from
// the count, which falls short of the file's.
TEST(RelationPass, ARelationOutOfOrderIsMissedAndTheCountShowsIt) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "early.osm") << town(true);
    if (run("osmium cat -o " + shellQuoted(folder / "early.osm.pbf") + " " + shellQuoted(folder / "early.osm"))
            .status != 0)
        GTEST_SKIP() << "osmium-tool is not installed";
    const SPRead tail = readIds(folder / "early.osm.pbf", true);
    EXPECT_TRUE(tail.tailOnly);
    EXPECT_EQ(tail.ids, (std::vector<long long>{8, 9}));
    EXPECT_EQ(readIds(folder / "early.osm.pbf", false).ids, (std::vector<long long>{7, 8, 9}));
}

// A file cut short has no framing to follow to its end: it is read from the
// start, and the reader reports the damage.
TEST(RelationPass, ACutFileIsReadWhole) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "town.osm") << town(false);
    if (run("osmium cat -o " + shellQuoted(folder / "town.osm.pbf") + " " + shellQuoted(folder / "town.osm")).status !=
        0)
        GTEST_SKIP() << "osmium-tool is not installed";
    fs::resize_file(folder / "town.osm.pbf", fs::file_size(folder / "town.osm.pbf") - 3);
    EXPECT_ANY_THROW(readIds(folder / "town.osm.pbf", true));
}
