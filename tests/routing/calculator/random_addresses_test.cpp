// Routes between addresses drawn at random from the real country, with the
// stop binding of each program: no house binds to a road that leads nowhere.

#include "routing/calculator/road_locator.h"
#include "system/mapbuild/osmium_opl.h"
#include "town_fixture.h"

#include <gtest/gtest.h>

#include <random>

using calctest::Liechtenstein;

namespace {

constexpr int kPairs = 30;

/// The houses of the source, where osmium-tool puts them.
std::vector<mapbuildtest::Geo> housesOfTheSource(const testsupport::TempFolder& folder) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    const std::filesystem::path houses = folder / "houses.osm.pbf";
    mapbuildtest::run("osmium tags-filter -O " + testsupport::shellQuoted(*pbf) + " nw/addr:housenumber -o " +
                      testsupport::shellQuoted(houses));
    std::vector<mapbuildtest::Geo> out;
    for (const auto& o : mapbuildtest::readOpl("osmium add-locations-to-ways " + testsupport::shellQuoted(houses)))
        if (!o.tag("addr:housenumber").empty() && !o.points.empty()) out.push_back(o.position());
    return out;
}

}  // namespace

TEST_F(Liechtenstein, RandomPairsOfHousesAreRoutedWithEachProgramsBinding) {
    if (mapbuildtest::run("osmium --version").status != 0) GTEST_SKIP() << "osmium-tool is not installed";
    const std::vector<mapbuildtest::Geo> houses = housesOfTheSource(*folder_);
    ASSERT_GT(houses.size(), 10000u);
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> pick(0, houses.size() - 1);
    // The device binds to whole roads; the PC's stops bind themselves to
    // routing-level roads when it has no locator.
    for (const bool device : {true, false}) {
        int routed = 0;
        for (int n = 0; n < kPairs; ++n) {
            const mapbuildtest::Geo a = houses[pick(random)], b = houses[pick(random)];
            auto calc = calculator();
            std::unique_ptr<routing::IPRoadLocator> locator;
            if (device) locator = std::make_unique<routing::CPWholeRoadLocator>();
            calc->setRoadLocator(std::move(locator));
            base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
            SCOPED_TRACE((device ? "device, " : "PC, ") + std::to_string(a.lat) + "," + std::to_string(a.lon) + " to " +
                         std::to_string(b.lat) + "," + std::to_string(b.lon));
            ASSERT_EQ(calc->addStop(fromDegrees(a.lat, a.lon), routing::kRouteTypeQuickest), base::S_OK);
            ASSERT_EQ(calc->addStop(fromDegrees(b.lat, b.lon), routing::kRouteTypeQuickest), base::S_OK);
            const base::HRESULT hr = calc->recalculateRoute(routing::kCalcFull);
            EXPECT_EQ(hr, base::S_OK);
            if (base::failed(hr)) continue;
            // Along the roads a route is no shorter than the straight line,
            // and no detour of a small country is longer than 60 km.
            const double straight = mapbuildtest::metresApart(a, b);
            EXPECT_GE(calc->getLengthOfRoute(), straight * 0.9);
            EXPECT_LT(calc->getLengthOfRoute(), 60000.0f);
            ++routed;
        }
        EXPECT_EQ(routed, kPairs) << (device ? "device" : "PC");
        routing::releaseRouteCalculator();
    }
}
