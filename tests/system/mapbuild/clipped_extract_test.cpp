// A cut extract of the real country, as osmium-tool makes one: the roads that
// cross its edge lose the nodes outside it, and keep what lies inside.

#include "map_build_run.h"
#include "osmium_opl.h"

#include "mapbuild/tag_table.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace mapbuildtest;

namespace {

/// A road way of osmium's OPL with way node locations: its tags, and for each
/// of its nodes whether the extract holds it.
struct OplRoad {
    Tags tags;
    std::vector<bool> present;

    /// How many stretches of two or more present nodes it has.
    std::size_t stretches() const {
        std::size_t count = 0, run = 0;
        for (std::size_t i = 0; i <= present.size(); ++i) {
            if (i < present.size() && present[i]) {
                ++run;
                continue;
            }
            count += run >= 2;
            run = 0;
        }
        return count;
    }
    bool whole() const {
        for (const bool p : present)
            if (!p) return false;
        return true;
    }
};

/// The ways of `pbf` that the tag table takes as roads. osmium prints a node
/// missing from the file with an empty position ("n12xy").
std::vector<OplRoad> roadsOf(const fs::path& pbf) {
    const Outcome r = run("osmium add-locations-to-ways --ignore-missing-nodes " + shellQuoted(pbf) + " -f opl -o -");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<OplRoad> out;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != 'w') continue;
        OplRoad road;
        mapbuild::CPTagClassifier classes;
        for (const std::string& field : splitOpl(line, ' ')) {
            if (field.empty()) continue;
            if (field[0] == 'T') {
                for (const std::string& kv : splitOpl(field.substr(1), ',')) {
                    const std::size_t eq = kv.find('=');
                    if (eq == std::string::npos) continue;
                    const std::string key = oplText(kv.substr(0, eq)), value = oplText(kv.substr(eq + 1));
                    road.tags[key] = value;
                    classes.tag(key, value);
                }
            } else if (field[0] == 'N') {
                for (const std::string& node : splitOpl(field.substr(1), ','))
                    road.present.push_back(node.size() < 2 || node.compare(node.size() - 2, 2, "xy") != 0);
            }
        }
        if (classes.code(mapbuild::FeatureKind::road)) out.push_back(std::move(road));
    }
    return out;
}

}  // namespace

TEST(ClippedExtract, RoadsCrossingTheEdgeKeepTheirStretchesAndAreCounted) {
    WENDAR_REQUIRE_REAL_DATA(pbf, "liechtenstein.osm.pbf");
    testsupport::TempFolder folder;
    const fs::path clip = folder / "clip.osm.pbf";
    // Vaduz and Schaan; the simple strategy keeps each way with a node inside
    // whole in its node list, and no node outside.
    const Outcome made = run("osmium extract --strategy simple --bbox 9.5,47.1,9.56,47.2 " + shellQuoted(pbf) + " -o " +
                             shellQuoted(clip));
    if (made.status != 0) GTEST_SKIP() << "osmium-tool is not installed: " << made.output;

    std::size_t cut = 0, stretches = 0;
    std::set<std::string> cutNames, wholeNames;
    for (const OplRoad& road : roadsOf(clip)) {
        const auto name = road.tags.find("name");
        if (road.whole()) {
            if (name != road.tags.end()) wholeNames.insert(name->second);
            continue;
        }
        if (!road.stretches()) continue;
        ++cut;
        stretches += road.stretches();
        if (name != road.tags.end()) cutNames.insert(name->second);
    }
    ASSERT_GT(cut, 10u);

    const Outcome built = mapbuildtest::mapbuild(clip, folder / "maps");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(reported(built.output, "road way cut where its nodes are missing (its stretches kept)"),
              static_cast<long>(cut))
        << built.output;
    EXPECT_EQ(reported(built.output, "stretch of a cut road way"), static_cast<long>(stretches)) << built.output;

    // Oberfeld in Triesen crosses the extract's southern edge, and no other
    // road of its name lies inside: the street is found only through its stretch.
    ASSERT_TRUE(cutNames.count("Oberfeld"));
    ASSERT_FALSE(wholeNames.count("Oberfeld"));
    const Outcome found =
        run(std::string(MAPQUERY_PROGRAM) + " " + shellQuoted(folder / "maps") + " search Triesen Oberfeld");
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find("\"text\": \"Oberfeld\""), std::string::npos) << found.output;
}
