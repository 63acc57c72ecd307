// The whole road nearest to a point, as a stop binds to it, on Liechtenstein as the map builder makes it: the
// search that rules roads out by the boxes stored for them must find what a look at every road finds.

#include "features/road_search.h"
#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "town_fixture.h"

#include <gtest/gtest.h>

#include <random>

using calctest::Liechtenstein;

namespace {

struct WholeRoad {
    base::CPSmartPtr<features::CPRoad> road;
    data::IDObject_t id = data::kNullObjectId;
    geometry::SPMinMaxRect box{};
};

/// Every whole road of the map's road layer, with its line's box.
std::vector<WholeRoad> everyWholeRoad() {
    std::vector<WholeRoad> out;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    base::SPDRect everything;
    everything.set(-1e9, 1e9, 1e9, -1e9);
    data::CPCollectionArray collections;
    if (!cache || base::failed(cache->getObjectsByLayer(features::kWholeRoadLayerMask, everything, collections)))
        return out;
    data::walkCollectedObjects(collections, [&](base::CPSmartPtr<data::CPObject>& object, data::CPObjectCollection&) {
        features::CPRoad* road = features::asRoad(object.get());
        const geometry::CPPolylineGeometry* line = road ? road->getPolyline() : nullptr;
        if (!line || line->getPointCount() == 0) return true;
        WholeRoad r;
        r.road = base::CPSmartPtr<features::CPRoad>(road);
        object->getId(&r.id);
        r.box = features::lineBounds(*line);
        for (const WholeRoad& seen : out)
            if (seen.id == r.id) return true;
        out.push_back(r);
        return true;
    });
    return out;
}

double distanceTo(features::CPRoad& road, int x, int y) {
    double d = 0.0;
    EXPECT_EQ(geometry::pointDistance(geometry::CPPointGeometry(x, y), *road.getPolyline(), &d), base::S_OK);
    return d;
}

}  // namespace

TEST_F(Liechtenstein, NearestWholeRoadIsTheNearestOfEveryRoadOfTheMap) {
    geometry::registerGeometryCalculator();
    const std::vector<WholeRoad> roads = everyWholeRoad();
    ASSERT_GT(roads.size(), 1000u);
    data::CPRoadGraph* graph = nullptr;
    ASSERT_EQ(data::getRoadGraph(&graph), base::S_OK);

    // Points over the whole country and a little beyond it, and points on and right beside roads, where the
    // nearest candidates lie closest together.
    geometry::SPMinMaxRect extent = roads.front().box;
    for (const WholeRoad& r : roads) {
        extent.minX = std::min(extent.minX, r.box.minX), extent.maxX = std::max(extent.maxX, r.box.maxX);
        extent.minY = std::min(extent.minY, r.box.minY), extent.maxY = std::max(extent.maxY, r.box.maxY);
    }
    std::mt19937 random(44);
    std::uniform_int_distribution<int> across(extent.minX - 2000, extent.maxX + 2000),
        up(extent.minY - 2000, extent.maxY + 2000), beside(-30, 30);
    std::uniform_int_distribution<std::size_t> anyRoad(0, roads.size() - 1);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 150; ++i) points.emplace_back(across(random), up(random));
    for (int i = 0; i < 150; ++i) {
        const geometry::CPPolylineGeometry& line = *roads[anyRoad(random)].road->getPolyline();
        const base::CPPOINT p = line.getPoints()[random() % line.getPointCount()];
        points.emplace_back(p.x + beside(random), p.y + beside(random));
    }

    int checked = 0;
    for (const int mode : {features::kRoadModeAny, features::kRoadModeConnected, features::kRoadModeOpen}) {
        for (const auto& [x, y] : points) {
            // Every usable road, nearest first; of equal distances none is preferred here.
            double best = 1e300;
            std::vector<data::IDObject_t> nearest;
            for (const WholeRoad& r : roads) {
                if (!features::isRoadUsable(graph, *r.road, mode)) continue;
                const double d = distanceTo(*r.road, x, y);
                if (d < best) {
                    best = d;
                    nearest.assign(1, r.id);
                } else if (d == best) {
                    nearest.push_back(r.id);
                }
            }
            base::CPSmartPtr<features::CPRoad> found;
            base::CPPOINT onRoad{};
            const base::HRESULT hr = features::findNearestRoadElement(x, y, &found, &onRoad, mode);
            if (nearest.empty()) {
                EXPECT_EQ(hr, base::E_FAIL) << x << "," << y << " mode " << mode;
                continue;
            }
            ASSERT_EQ(hr, base::S_OK) << x << "," << y << " mode " << mode;
            ASSERT_TRUE(found);
            data::IDObject_t id = data::kNullObjectId;
            found->getId(&id);
            EXPECT_EQ(distanceTo(*found, x, y), best) << x << "," << y << " mode " << mode;
            EXPECT_NE(std::find(nearest.begin(), nearest.end(), id), nearest.end())
                << x << "," << y << " mode " << mode << ": road " << id;
            ++checked;
        }
    }
    EXPECT_GT(checked, 800);
}
