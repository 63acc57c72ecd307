// The tag table against the object metadata: every code that the map builder
// writes has its entry, under the object type of its kind.

#include "mapbuild/tag_table.h"
#include "manager/writers/road_w.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace mapbuild;

namespace {

/// Feature code to the type id of its object type in the metadata file.
std::map<int, int> metadataCodes() {
    std::ifstream in(METADATA_FILE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::map<int, int> codes;
    // The number in the attribute `name="..."` of the element that starts at `at`.
    auto attribute = [&](std::size_t at, const std::string& name) {
        const std::size_t end = xml.find('>', at);
        const std::size_t found = xml.find(" " + name + "=\"", at);
        return found < end ? std::stoi(xml.substr(found + name.size() + 3)) : -1;
    };
    int type = 0;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        if (xml.compare(at, 12, "<objectType ") == 0)
            type = attribute(at, "typeID");
        else if (xml.compare(at, 13, "<featureCode ") == 0)
            codes.emplace(attribute(at, "id"), type);  // categories list the codes again
    }
    return codes;
}

}  // namespace

TEST(TagTable, EveryCodeIsInTheMetadataUnderItsKind) {
    const std::map<int, int> codes = metadataCodes();
    ASSERT_FALSE(codes.empty()) << METADATA_FILE;
    const std::map<FeatureKind, int> typeOfKind = {{FeatureKind::road, 338},       {FeatureKind::line, 294},
                                                   {FeatureKind::area, 295},       {FeatureKind::poi, 369},
                                                   {FeatureKind::settlement, 503}, {FeatureKind::adminUnit, 501}};
    std::size_t count = 0;
    const SPTagRule* rules = tagRules(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto found = codes.find(rules[i].code);
        ASSERT_NE(found, codes.end()) << rules[i].key << "=" << rules[i].value << " " << rules[i].code;
        EXPECT_EQ(found->second, typeOfKind.at(rules[i].kind)) << rules[i].code;
        if (rules[i].kind == FeatureKind::poi) {
            EXPECT_GT(poiCategoryOf(rules[i].code), 0) << rules[i].code;
        }
        if (rules[i].kind == FeatureKind::road) {
            // Bridges and tunnels of the road class, a road type of their own.
            const auto brunnel = codes.find(rules[i].code + manager::kBrunnelCodeOffset);
            ASSERT_NE(brunnel, codes.end()) << "bridge of " << rules[i].code;
            EXPECT_EQ(brunnel->second, 338);
        }
    }
}

TEST(TagTable, TheEarliestRuleWinsAndWildcardsSkipNo) {
    CPTagClassifier fuelShop;
    fuelShop.tag("shop", "convenience");
    fuelShop.tag("amenity", "fuel");
    EXPECT_EQ(fuelShop.code(FeatureKind::poi), 2001);  // the station, not its shop
    EXPECT_EQ(fuelShop.code(FeatureKind::road), 0);

    CPTagClassifier building;
    building.tag("building", "no");
    building.tag("highway", "residential");
    EXPECT_EQ(building.code(FeatureKind::area), 0);
    EXPECT_EQ(building.code(FeatureKind::road), 1012);

    EXPECT_EQ(featureCodeOf(FeatureKind::poi, "shop", "florist"), 2303);
    EXPECT_EQ(featureCodeOf(FeatureKind::area, "building", "yes"), 1231);
    EXPECT_EQ(featureCodeOf(FeatureKind::road, "highway", "bus_stop"), 0);
    EXPECT_EQ(poiCategoryOf(3102), 12);
    EXPECT_EQ(poiCategoryOf(1012), 0);
}

// The classifier finds its rules by key and value; a scan of the whole table, rule by rule in its order, says what
// each kind's code must be. Every key of the table is tried with every value that the table names for any key, and
// with values that no rule names, alone and beside a second tag whose rules might win over the first's.
TEST(TagTable, TheClassifierAgreesWithAScanOfTheTable) {
    std::size_t count = 0;
    const SPTagRule* rules = tagRules(count);
    const std::vector<FeatureKind> kinds = {FeatureKind::road, FeatureKind::line,       FeatureKind::area,
                                            FeatureKind::poi,  FeatureKind::settlement, FeatureKind::adminUnit};
    using Tag = std::pair<std::string, std::string>;
    const auto scan = [&](const std::vector<Tag>& tags, FeatureKind kind) {
        for (std::size_t i = 0; i < count; ++i) {
            if (rules[i].kind != kind) continue;
            for (const auto& [key, value] : tags) {
                const bool any = std::string(rules[i].value) == "*";
                if (key == rules[i].key && (any ? !value.empty() && value != "no" : value == rules[i].value))
                    return rules[i].code;
            }
        }
        return std::uint16_t{0};
    };
    std::set<std::string> keys, values = {"", "no", "yes", "*", "zz-none", "residentia"};
    for (std::size_t i = 0; i < count; ++i) keys.insert(rules[i].key), values.insert(rules[i].value);
    std::size_t checked = 0, wrong = 0;
    const auto check = [&](const std::vector<Tag>& tags) {
        CPTagClassifier c;
        for (const auto& [key, value] : tags) c.tag(key, value);
        for (FeatureKind kind : kinds) {
            ++checked;
            if (c.code(kind) != scan(tags, kind)) {
                ++wrong;
                ADD_FAILURE() << tags.front().first << "=" << tags.front().second
                              << (tags.size() > 1 ? " " + tags.back().first + "=" + tags.back().second : "");
            }
        }
    };
    for (const std::string& key : keys)
        for (const std::string& value : values) {
            check({{key, value}});
            // Beside the tags of the table's first, middle and last rules, in both orders.
            for (std::size_t other : {std::size_t{0}, count / 2, count - 1}) {
                const Tag second{rules[other].key, rules[other].value};
                check({{key, value}, second});
                check({second, {key, value}});
            }
        }
    EXPECT_GT(checked, 10000u);
    EXPECT_EQ(wrong, 0u);
}

// Each highway kind lands in the class that its speed and its users call
// for; a speed limit brings a road down to the class of its group nearest to
// it, never up, and never out of its group.
TEST(TagTable, RoadClassesFollowTheKindAndTheSpeedLimit) {
    struct Case {
        const char* highway;
        int limit;
        int roadClass;
        int speed;
    };
    const Case cases[] = {
        {"motorway", 0, 1, 110}, {"motorway", 80, 8, 75},      {"motorway_link", 0, 8, 75}, {"trunk", 0, 2, 100},
        {"primary", 0, 4, 75},   {"primary", 50, 5, 55},       {"primary", 120, 4, 75},     {"secondary", 0, 9, 65},
        {"tertiary", 0, 5, 55},  {"tertiary", 30, 12, 35},     {"residential", 0, 11, 40},  {"residential", 20, 13, 20},
        {"service", 0, 12, 35},  {"living_street", 0, 13, 20}, {"unclassified", 0, 6, 40},  {"track", 0, 14, 30},
        {"track", 10, 14, 30},   {"footway", 0, 7, 10},        {"steps", 0, 7, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.highway) + " " + std::to_string(c.limit));
        const std::uint16_t code = featureCodeOf(FeatureKind::road, "highway", c.highway);
        ASSERT_NE(code, 0);
        const SPRoadClass road = roadClassOf(code, c.limit);
        EXPECT_EQ(road.roadClass, c.roadClass);
        EXPECT_EQ(defaultClassSpeed(road.roadClass), c.speed);
        EXPECT_TRUE(road.routable) << "walkers and cyclists are routed too";
    }
    EXPECT_EQ(roadClassOf(featureCodeOf(FeatureKind::road, "route", "ferry"), 0).roadClass, kRoadClassFerry);
}

TEST(TagTable, MinorRoadsWithoutAHardSurfaceAreUnpavedRoads) {
    struct Case {
        const char* highway;
        const char* surface;
        int roadClass;
    };
    const Case cases[] = {
        {"residential", "gravel", kRoadClassTrack},     {"service", "dirt", kRoadClassTrack},
        {"unclassified", "compacted", kRoadClassTrack}, {"residential", "asphalt", 11},
        {"residential", "paving_stones", 11},           {"primary", "gravel", 4},
        {"track", "asphalt", kRoadClassTrack},          {"footway", "dirt", kRoadClassPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.highway) + " " + c.surface);
        EXPECT_EQ(roadClassOf(featureCodeOf(FeatureKind::road, "highway", c.highway), 0, c.surface).roadClass,
                  c.roadClass);
    }
    // Tracks and unpaved roads are the minor class that the route options switch with the paths.
    EXPECT_EQ(defaultClassSpeed(kRoadClassTrack), 30);
}

TEST(TagTable, AccessKeepsLocalTrafficInAndWalkersOnClosedWays) {
    using Tags = std::map<std::string, std::string>;
    struct Case {
        const char* highway;
        Tags tags;
        LinkAccess access;
    };
    const Case cases[] = {
        {"residential", {}, LinkAccess::all},
        {"residential", {{"access", "destination"}}, LinkAccess::car},
        {"residential", {{"motor_vehicle", "delivery"}}, LinkAccess::car},
        {"service", {{"access", "customers"}}, LinkAccess::car},
        {"service", {{"access", "private"}}, LinkAccess::internalTraffic},
        {"track", {{"motor_vehicle", "no"}}, LinkAccess::pedestrianAndBike},
        {"track", {{"motor_vehicle", "no"}, {"bicycle", "no"}}, LinkAccess::pedestrian},
        {"track", {{"access", "no"}}, LinkAccess::internalTraffic},
        {"track", {{"access", "no"}, {"foot", "yes"}}, LinkAccess::pedestrian},
        {"track", {{"access", "no"}, {"foot", "yes"}, {"bicycle", "yes"}}, LinkAccess::pedestrianAndBike},
        {"unclassified", {{"access", "no"}, {"bus", "yes"}}, LinkAccess::busAndTaxi},
        {"residential", {{"access", "no"}, {"motorcar", "yes"}}, LinkAccess::all},
        {"footway", {}, LinkAccess::pedestrian},
        {"cycleway", {}, LinkAccess::bike},
        {"path", {}, LinkAccess::pedestrianAndBike},
        {"motorway", {}, LinkAccess::car},
        // Keys that disagree: the most particular one for each user decides.
        {"residential", {{"access", "yes"}, {"vehicle", "no"}}, LinkAccess::pedestrian},
        {"residential", {{"vehicle", "no"}, {"bicycle", "yes"}}, LinkAccess::pedestrianAndBike},
        {"residential", {{"vehicle", "no"}, {"motor_vehicle", "yes"}}, LinkAccess::all},
        {"residential", {{"motor_vehicle", "no"}, {"motorcar", "destination"}}, LinkAccess::car},
        {"track", {{"access", "private"}, {"motor_vehicle", "yes"}}, LinkAccess::all},
        {"track", {{"access", "no"}, {"foot", "permissive"}}, LinkAccess::pedestrian},
        {"track", {{"access", "yes"}, {"foot", "no"}, {"motor_vehicle", "no"}}, LinkAccess::internalTraffic},
        {"track", {{"bicycle", "no"}, {"foot", "no"}}, LinkAccess::all},
    };
    for (const Case& c : cases) {
        const std::uint16_t code = featureCodeOf(FeatureKind::road, "highway", c.highway);
        const LinkAccess access = accessOf(code, [&](const char* key) {
            const auto it = c.tags.find(key);
            return it == c.tags.end() ? nullptr : it->second.c_str();
        });
        std::string tags;
        for (const auto& [k, v] : c.tags) tags += " " + k + "=" + v;
        EXPECT_EQ(static_cast<int>(access), static_cast<int>(c.access)) << c.highway << tags;
    }
}
