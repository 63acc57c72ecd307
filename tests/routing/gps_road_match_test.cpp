// Snapping GPS fixes to the sample town's roads, against brute force over
// every road of the town, built by the sample town and map builder programs.

#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/shapes.h"
#include "features/kvdf_regular_road.h"
#include "features/road.h"
#include "platform/os/path.h"
#include "routing/gps/gps_map_match.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
using base::CPSmartPtr;

struct Road {
    data::IDObject_t id;
    std::vector<geometry::CPPOINT> points;
};

// Shortest distance to the road's segments, with the projection clamped to each segment's ends.
// For (0,0)-(10,0) and the point (13,4), t is 1.3, clamped to 1, and the distance is 5. The last
// point is paired with itself, where a zero length sets t to 0, so a road of one point works too;
// an empty road gives 1e300.
double distanceTo(const Road& road, double x, double y) {
    double best = 1e300;
    for (std::size_t i = 0; i < road.points.size(); ++i) {
        const double ax = road.points[i].x, ay = road.points[i].y;
        const auto& b = road.points[i + 1 < road.points.size() ? i + 1 : i];
        const double dx = b.x - ax, dy = b.y - ay, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

class TownRoads : public testsupport::SampleTownMaps {
protected:
    void SetUp() override {
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(
                      platform::paths().fromHost(*folder_ / "maps" / "bursztynow.kvdf").c_str(), 0),
                  base::S_OK);
        ASSERT_EQ(features::registerRoadClasses(), base::S_OK);
        objects->updateMetresPerUnit();
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray regions;
        ASSERT_EQ(objects->getObjectsInRect(everything, regions), base::S_OK);
        // A road can turn up in more than one region, so ids already taken are remembered and each
        // road enters the list once.
        std::set<data::IDObject_t> seen;
        for (std::uint32_t r = 0; r < regions.getSize(); ++r) {
            int at = regions[r]->getFirstPosition();
            // Position 0 ends a region. getNext() moves the position on, so skipping an object
            // needs no step of its own.
            while (at != 0) {
                CPSmartPtr<data::CPObject> object;
                if (base::failed(regions[r]->getNext(&at, &object)) || !object) continue;
                void* road = nullptr;
                void* line = nullptr;
                if (base::failed(object->queryInterface(features::kClassRoad, &road)) ||
                    base::failed(object->queryInterface(data::kClassLine, &line)))
                    continue;
                const auto* polyline = static_cast<data::CPLine*>(line)->getPolyline();
                data::IDObject_t id = 0;
                object->getId(&id);
                if (!polyline || !seen.insert(id).second) continue;
                // The points are copied, so the list does not depend on the map objects, which are
                // released as the loop goes on.
                roads.push_back(
                    {id, std::vector(polyline->getPoints(), polyline->getPoints() + polyline->getPointCount())});
                for (const auto& p : roads.back().points) {
                    low.x = std::min(low.x, p.x);
                    low.y = std::min(low.y, p.y);
                    high.x = std::max(high.x, p.x);
                    high.y = std::max(high.y, p.y);
                }
            }
        }
        ASSERT_GT(roads.size(), 20u);
    }
    void TearDown() override {
        roads.clear();
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }

    data::CPObjectCache* objects = nullptr;
    std::vector<Road> roads;
    // The corners start at opposite extremes so that the first road point sets both; the test then
    // draws its positions from this box.
    geometry::CPPOINT low{2147483647, 2147483647}, high{-2147483647, -2147483647};
};

data::IDObject_t idOf(const CPSmartPtr<data::CPObject>& object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

TEST_F(TownRoads, CandidatesAndChosenRoadAgreeWithBruteForce) {
    const double radius = objects->metersToUnits(500.0);
    std::mt19937 rng(5);
    int withRoads = 0;
    for (int trial = 0; trial < 40; ++trial) {
        routing::CPGPSMM_HeadingAndSpeed matcher;  // a fresh matcher queries afresh
        const base::SPDPoint p(low.x + static_cast<double>(rng() % 1000) / 1000.0 * (high.x - low.x),
                               low.y + static_cast<double>(rng() % 1000) / 1000.0 * (high.y - low.y));
        ASSERT_EQ(matcher.refreshCandidateRoads(p), 1);
        // Roads clearly inside the radius must be among the candidates and roads clearly outside
        // must not. At a radius of 1000 units, a road at 999 or nearer is required, one beyond
        // 1001 is an error, and one between is erased from the gathered set so that either outcome
        // passes.
        std::set<data::IDObject_t> got, expected;
        for (std::size_t i = 0; i < matcher.getCandidateCount(); ++i) got.insert(idOf(matcher.getCandidate(i)));
        std::vector<std::pair<double, data::IDObject_t>> byDistance;
        for (const Road& road : roads) {
            const double d = distanceTo(road, p.x, p.y);
            byDistance.push_back({d, road.id});
            // Roads right at the radius may fall either way by rounding.
            if (d <= radius * 0.999)
                expected.insert(road.id);
            else if (d <= radius * 1.001)
                got.erase(road.id);
        }
        for (auto id : expected) EXPECT_TRUE(got.count(id)) << "road " << id << " missing at trial " << trial;
        for (auto id : got) EXPECT_TRUE(expected.count(id)) << "road " << id << " too far at trial " << trial;
        // A fix that moved only a little keeps the gathered roads.
        EXPECT_EQ(matcher.refreshCandidateRoads(base::SPDPoint(p.x + radius / 20, p.y)), 0);

        std::sort(byDistance.begin(), byDistance.end());
        CPSmartPtr<data::CPObject> chosen;
        const base::HRESULT hr = matcher.chooseRoad(p, &chosen, 900);
        // With no road clearly in reach the result of chooseRoad() is left open, so such trials do
        // not count towards withRoads.
        if (expected.empty()) continue;
        ++withRoads;
        ASSERT_EQ(hr, base::S_OK);
        // The answer is the nearest road or the second nearest, never another.
        const auto id = idOf(chosen);
        // Roads that meet at a junction can be equally far from the point, and sorting then orders
        // them by id. The distance comparison accepts a road that ties with the second nearest but
        // has another id. Reading byDistance[1] relies on SetUp having found more than 20 roads.
        EXPECT_TRUE(
            id == byDistance[0].second || id == byDistance[1].second ||
            std::fabs(distanceTo(*std::find_if(roads.begin(), roads.end(), [&](const Road& r) { return r.id == id; }),
                                 p.x, p.y) -
                      byDistance[1].first) < 1e-3)
            << trial;
    }
    // Guards against a run in which nearly all points fell far from roads and chooseRoad() was
    // hardly checked.
    EXPECT_GT(withRoads, 20);
}

}  // namespace
