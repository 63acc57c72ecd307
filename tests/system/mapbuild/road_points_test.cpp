// A road way's points, kept in the input's units while the map is built:
// each reads back as the degrees that the node's position gives, however it
// is read, since the road's length, its settlement and its pieces are all
// measured from them.
#include "mapbuild/road_network.h"

#include <gtest/gtest.h>
#include <osmium/osm/location.hpp>

#include <cstdint>
#include <vector>

namespace {

using mapbuild::CPFixedLine;
using mapbuild::SPGeoLine;
using mapbuild::SPGeoPoint;

// Units of 1e-7 degrees turned into degrees by hand, not by the reader.
double degrees(std::int32_t units) { return static_cast<double>(units) / 10000000; }

TEST(RoadPoints, ReadBackAsTheNodesDegreesEveryWay) {
    // The corners of the range, a point of a real country, points either
    // side of zero and zero itself.
    const std::vector<std::pair<std::int32_t, std::int32_t>> units = {
        {1800000000, 900000000}, {-1800000000, -900000000}, {95209837, 471410303}, {-1, 1}, {0, 0}};
    CPFixedLine line;
    line.reserve(units.size());
    for (const auto& [x, y] : units) line.push_back(osmium::Location(x, y));
    ASSERT_EQ(line.size(), units.size());

    const SPGeoLine asLine = line.line();
    std::vector<SPGeoPoint> walked;
    for (const SPGeoPoint& p : line) walked.push_back(p);
    ASSERT_EQ(asLine.size(), units.size());
    ASSERT_EQ(walked.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const double lon = degrees(units[i].first), lat = degrees(units[i].second);
        EXPECT_EQ(line[i].lon, lon) << i;
        EXPECT_EQ(line[i].lat, lat) << i;
        EXPECT_EQ(asLine[i].lon, lon) << i;
        EXPECT_EQ(asLine[i].lat, lat) << i;
        EXPECT_EQ(walked[i].lon, lon) << i;
        EXPECT_EQ(walked[i].lat, lat) << i;
    }
    EXPECT_EQ(line.front().lon, degrees(1800000000));

    // A position given in degrees, as the reader's nodes carry it, keeps the
    // degrees that the node itself answers.
    const osmium::Location node(9.52098374, 47.14103036);
    CPFixedLine one;
    one.push_back(node);
    EXPECT_EQ(one[0].lon, node.lon());
    EXPECT_EQ(one[0].lat, node.lat());

    CPFixedLine().swap(line);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(line.line().empty());
}

}  // namespace
