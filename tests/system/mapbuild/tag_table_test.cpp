// The tag table against the object metadata: every code that the map builder
// writes has its entry, under the object type of its kind.

#include "mapbuild/tag_table.h"
#include "manager/writers/road_w.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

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
