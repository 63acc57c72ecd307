// osmtile as scripts run it: the copies of a small town laid side by side,
// renumbered and renamed, the generated roads joining their nearest border
// nodes of the main road network, and the errors of bad command lines; then
// Liechtenstein tiled 2 x 2 from the real data.

#include "map_build_run.h"

#include "support/test_data.h"

#include <osmium/io/any_input.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mapbuildtest::Outcome;
using testsupport::shellQuoted;

Outcome osmtile(const std::string& arguments) {
    return mapbuildtest::run(std::string(OSMTILE_PROGRAM) + " " + arguments);
}

// The town, 0.012 degrees wide and 0.010 high:
//
//   5 . . . . . . . . 3        1-2-3 a two-way street, the main network
//   (footway 5-3)     |        2-4   a one-way street
//                     |        7-8   a short two-way street of its own
//           6         |            (6 the town's name)
//                     |
//                     |   4   8
//   1-----------------2      7
//
// The copy east of the town is joined from 2 to its 1: 7 and 4 lie nearer
// that 1, but 7 is cut off and 4 is one-way. The copy north of it is joined
// from 3 to its 2, which lies right on 3.
constexpr const char* kTown = R"(<?xml version='1.0' encoding='UTF-8'?>
<osm version="0.6">
  <node id="1" lat="0.000" lon="0.000"/>
  <node id="2" lat="0.000" lon="0.010"/>
  <node id="3" lat="0.010" lon="0.010"/>
  <node id="4" lat="0.001" lon="0.012"/>
  <node id="5" lat="0.010" lon="0.000"/>
  <node id="6" lat="0.005" lon="0.005"><tag k="place" v="town"/><tag k="name" v="Brook"/></node>
  <node id="9" lat="0.001" lon="0.001"><tag k="addr:city" v="Brook"/><tag k="addr:housenumber" v="3"/></node>
  <node id="7" lat="0.0002" lon="0.0116"/>
  <node id="8" lat="0.0010" lon="0.0118"/>
  <way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/><tag k="name" v="Mill Lane"/></way>
  <way id="11"><nd ref="2"/><nd ref="4"/><tag k="highway" v="residential"/><tag k="oneway" v="yes"/></way>
  <way id="12"><nd ref="5"/><nd ref="3"/><tag k="highway" v="footway"/></way>
  <way id="13"><nd ref="7"/><nd ref="8"/><tag k="highway" v="residential"/></way>
  <relation id="20"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
    <member type="way" ref="11" role="to"/><member type="way" ref="99" role="outer"/>
    <tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>
</osm>
)";

struct Tiled {
    std::map<osmium::object_id_type, osmium::Location> nodes;
    std::map<osmium::object_id_type, std::vector<osmium::object_id_type>> ways;
    std::map<osmium::object_id_type, std::map<std::string, std::string>> wayTags, nodeTags;
    std::vector<std::vector<std::pair<char, osmium::object_id_type>>> relations;
    osmium::Box box;  // of the whole tiling, as its header gives it
};

Tiled readTiling(const fs::path& file) {
    Tiled t;
    osmium::io::Reader reader(file.string());
    t.box = reader.header().box();
    while (osmium::memory::Buffer buffer = reader.read()) {
        for (const osmium::Node& n : buffer.select<osmium::Node>()) {
            t.nodes[n.id()] = n.location();
            for (const osmium::Tag& tag : n.tags()) t.nodeTags[n.id()][tag.key()] = tag.value();
        }
        for (const osmium::Way& w : buffer.select<osmium::Way>()) {
            for (const osmium::NodeRef& r : w.nodes()) t.ways[w.id()].push_back(r.ref());
            for (const osmium::Tag& tag : w.tags()) t.wayTags[w.id()][tag.key()] = tag.value();
        }
        for (const osmium::Relation& r : buffer.select<osmium::Relation>()) {
            auto& members = t.relations.emplace_back();
            for (const osmium::RelationMember& m : r.members())
                members.emplace_back(osmium::item_type_to_char(m.type()), m.ref());
        }
    }
    reader.close();
    return t;
}

/// A location in ten-thousandths of a degree, (lon, lat).
std::pair<long, long> units(const osmium::Location& l) {
    return {std::lround(l.lon() * 10000), std::lround(l.lat() * 10000)};
}

class TiledTown : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(folder_ / "town.osm") << kTown; }
    testsupport::TempFolder folder_;
};

TEST_F(TiledTown, CopiesAreShiftedRenumberedAndRenamed) {
    const Outcome out =
        osmtile(shellQuoted(folder_ / "town.osm") + " " + shellQuoted(folder_ / "tiled.osm.pbf") + " --grid 2");
    ASSERT_EQ(out.status, 0) << out.output;
    EXPECT_NE(out.output.find("36 nodes, 20 ways, 4 relations, 4 joining roads, 4 settlement names"), std::string::npos)
        << out.output;
    const Tiled t = readTiling(folder_ / "tiled.osm.pbf");
    ASSERT_EQ(t.nodes.size(), 36u);
    // The map builder cuts lines and areas at the header's box: it holds every tile.
    for (const auto& [id, at] : t.nodes) EXPECT_TRUE(t.box.contains(at)) << "node " << id << " lies outside the box";
    EXPECT_EQ(t.nodes.begin()->first, 1);
    EXPECT_EQ(t.nodes.rbegin()->first, 36) << "ids are dense";
    // The town spans 0.012 degrees east and 0.010 north: tile 4 (north-east) is its copy shifted by both.
    EXPECT_EQ(units(t.nodes.at(9 * 3 + 6)), std::pair(50L + 120L, 50L + 100L));
    std::set<std::string> names;
    for (const auto& [id, tags] : t.nodeTags)
        if (tags.count("name")) names.insert(tags.at("name"));
    EXPECT_EQ(names, (std::set<std::string>{"Brook 1", "Brook 2", "Brook 3", "Brook 4"}));
    EXPECT_EQ(t.nodeTags.at(9 * 2 + 9).at("addr:city"), "Brook 3") << "an address names its own tile's town";
    EXPECT_EQ(t.wayTags.at(4 + 1).at("name"), "Mill Lane") << "a street keeps its name";
    EXPECT_EQ(t.ways.at(4 * 2 + 1), (std::vector<osmium::object_id_type>{19, 20, 21})) << "tile 3's street";
    // The restriction of tile 2 names tile 2's roads and node; the way it lacks points at no object of the tiling.
    ASSERT_EQ(t.relations.size(), 4u);
    const auto& second = t.relations[1];
    EXPECT_EQ(second[0], std::pair('w', osmium::object_id_type{5}));
    EXPECT_EQ(second[1], std::pair('n', osmium::object_id_type{11}));
    EXPECT_EQ(second[2], std::pair('w', osmium::object_id_type{6}));
    EXPECT_FALSE(t.ways.count(second[3].second));
    EXPECT_GT(second[3].second, 20);
}

TEST_F(TiledTown, NeighboursAreJoinedBetweenTheirNearestNetworkNodes) {
    ASSERT_EQ(
        osmtile(shellQuoted(folder_ / "town.osm") + " " + shellQuoted(folder_ / "tiled.osm") + " --grid 2").status, 0);
    const Tiled t = readTiling(folder_ / "tiled.osm");
    std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> joins;
    for (const auto& [id, refs] : t.ways) {
        if (id <= 16) continue;
        EXPECT_EQ(t.wayTags.at(id).count("highway"), 1u);
        ASSERT_EQ(refs.size(), 2u);
        joins.insert({units(t.nodes.at(refs[0])), units(t.nodes.at(refs[1]))});
    }
    const std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> expected = {
        {{100, 0}, {120, 0}},      // 2 of tile 1 to 1 of tile 2
        {{100, 100}, {120, 100}},  // 2 of tile 3 to 1 of tile 4
        {{100, 100}, {100, 100}},  // 3 of tile 1 onto 2 of tile 3
        {{220, 100}, {220, 100}},  // 3 of tile 2 onto 2 of tile 4
    };
    EXPECT_EQ(joins, expected);
}

TEST_F(TiledTown, OneTileIsTheInputRenumbered) {
    ASSERT_EQ(osmtile(shellQuoted(folder_ / "town.osm") + " " + shellQuoted(folder_ / "one.osm") + " --grid 1").status,
              0);
    const Tiled t = readTiling(folder_ / "one.osm");
    EXPECT_EQ(t.nodes.size(), 9u);
    EXPECT_EQ(t.ways.size(), 4u) << "no joins";
    EXPECT_EQ(t.nodeTags.at(6).at("name"), "Brook 1");
}

TEST_F(TiledTown, BadCommandLinesAndInputsAreRefused) {
    const std::string in = shellQuoted(folder_ / "town.osm"), out = shellQuoted(folder_ / "out.osm");
    const std::pair<std::string, int> cases[] = {
        {in + " " + out, 2},
        {in + " " + out + " --grid", 2},
        {in + " " + out + " --grid 0", 2},
        {in + " " + out + " --grid 65", 2},
        {in + " " + out + " --grid 2x", 2},
        {in + " --grid 2", 2},
        {shellQuoted(folder_ / "missing.osm") + " " + out + " --grid 2", 1},
    };
    for (const auto& [arguments, status] : cases) EXPECT_EQ(osmtile(arguments).status, status) << arguments;
    std::ofstream(folder_ / "empty.osm") << "<?xml version='1.0'?>\n<osm version=\"0.6\"></osm>\n";
    const Outcome empty = osmtile(shellQuoted(folder_ / "empty.osm") + " " + out + " --grid 2");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.output.find("no node"), std::string::npos) << empty.output;
}

TEST(TiledLiechtenstein, FourCopiesOfTheCountryWithTheirVaduz) {
    WENDAR_REQUIRE_REAL_DATA(pbf, "liechtenstein.osm.pbf");
    testsupport::TempFolder folder;
    const Outcome out = osmtile(shellQuoted(pbf) + " " + shellQuoted(folder / "li4.osm.pbf") + " --grid 2");
    ASSERT_EQ(out.status, 0) << out.output;
    EXPECT_NE(out.output.find("1274368 nodes"), std::string::npos) << "the data README's 318,592 nodes, four times";
    const Tiled t = readTiling(folder / "li4.osm.pbf");
    EXPECT_EQ(t.nodes.rbegin()->first, 1274368);
    std::vector<osmium::Location> vaduz;
    for (const std::string name : {"Vaduz 1", "Vaduz 2", "Vaduz 3", "Vaduz 4"})
        for (const auto& [id, tags] : t.nodeTags)
            if (tags.count("name") && tags.at("name") == name) vaduz.push_back(t.nodes.at(id));
    ASSERT_EQ(vaduz.size(), 4u);
    // The capital of the first tile stands where the real one does (47.14 N, 9.52 E), the others east and north.
    EXPECT_NEAR(vaduz[0].lat(), 47.14, 0.01);
    EXPECT_NEAR(vaduz[0].lon(), 9.52, 0.01);
    EXPECT_DOUBLE_EQ(vaduz[1].lat(), vaduz[0].lat());
    EXPECT_GT(vaduz[1].lon(), vaduz[0].lon() + 0.1);
    EXPECT_DOUBLE_EQ(vaduz[2].lon(), vaduz[0].lon());
    EXPECT_GT(vaduz[2].lat(), vaduz[0].lat() + 0.1);
    // Each join runs between two nodes of the tiling, from one tile into its neighbour.
    const double width = (t.box.top_right().lon() - t.box.bottom_left().lon()) / 2;
    const double height = (t.box.top_right().lat() - t.box.bottom_left().lat()) / 2;
    std::size_t joins = 0;
    for (const auto& [id, refs] : t.ways) {
        if (id <= 4 * 34073) continue;
        ++joins;
        ASSERT_EQ(refs.size(), 2u);
        ASSERT_TRUE(t.nodes.count(refs[0]) && t.nodes.count(refs[1])) << "join " << id;
        const osmium::Location a = t.nodes.at(refs[0]), b = t.nodes.at(refs[1]);
        EXPECT_TRUE((b.lon() > a.lon() && b.lon() - a.lon() < width && std::fabs(b.lat() - a.lat()) < height) ||
                    (b.lat() > a.lat() && b.lat() - a.lat() < height && std::fabs(b.lon() - a.lon()) < width))
            << "join " << id;
    }
    EXPECT_EQ(joins, 4u);
}

}  // namespace
