// Routes across the sample town, built by the sample town and map builder
// programs and read back through the data file and its road graph.

#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/kvdf_regular_road.h"
#include "grid_graph.h"
#include "platform/os/path.h"
#include "routing/search/path_calc.h"
#include "search_fixture.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

namespace fs = std::filesystem;

// Runs the router over a generated town and holds its answers against an independent search.
// SetUp() registers the data file, loads the road graph from the same maps folder and puts it
// behind the process-wide road graph hooks; TearDown() takes this apart again. The test draws
// random pairs of nodes, asks both searches for a route, then follows the router's result back
// through its parent nodes and adds up the cost from the stored link bytes. The graph, the hooks
// and the registered file are shared process state, so the order of setup and teardown matters.
class SampleTown : public testsupport::SampleTownMaps {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp() here and the test body does not run. TearDown() still
        // does, with graph null, and deleting a null pointer does nothing.
        if (!fs::exists(*folder_ / "maps" / "bursztynow.kvg"))
            GTEST_SKIP() << "the map builder writes no road graph yet";
        data::CPObjectCache* objects = nullptr;
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(
                      platform::paths().fromHost(*folder_ / "maps" / "bursztynow.kvdf").c_str(), kVolume),
                  base::S_OK);
        file = data::CPKVDFCache::fromFileIndex(kVolume);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->getMetresPerUnit(&metresPerUnit), base::S_OK);
        base::SPDRect everything;
        // A square of 2e9 units a side around the origin, meant to take in the whole map whatever
        // its extent. Only the success of the query is checked; the regions found are not used.
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray regions;
        ASSERT_EQ(file->getObjectsInRect(everything, regions), base::S_OK);
        ASSERT_EQ(features::registerRoadClasses(), base::S_OK);

        data::setGraphDataFileLookup(nullptr);  // the graph asks the registered data files
        graph = new data::CPRoadGraph();
        graph->setLogFolder(platform::paths().fromHost(folder_->path()));
        ASSERT_EQ(graph->load(platform::paths().fromHost(*folder_ / "maps").c_str(), nullptr), base::S_OK);
        ASSERT_EQ(graph->loadExternalNodes(true, platform::paths().fromHost(folder_->path()).c_str()), base::S_OK);
        // The graph stands as the process's road graph, so that road elements find their links.
        saved = data::getRoadGraphHooks();
        // Comes before the new hooks are set, so a graph held until now is released under the
        // hooks it came with.
        data::releaseRoadGraph();
        // The create hook captures nothing, so it can reach this fixture's graph only through a
        // static member.
        installed = graph;
        data::SPRoadGraphHooks hooks;
        hooks.createRoadGraph = [](int, data::CPRoadGraph** out) {
            *out = installed;
            return base::S_OK;
        };
        // Does nothing on purpose: the fixture owns the graph and deletes it in TearDown(). A hook
        // that deleted it would lead to a second delete there.
        hooks.deleteRoadGraph = [](data::CPRoadGraph*) {};
        data::setRoadGraphHooks(hooks);
    }
    void TearDown() override {
        // Must run while the empty delete hook is still in place. With the saved hooks restored
        // first, the release would hand them a graph that the fixture deletes itself.
        data::releaseRoadGraph();
        data::setRoadGraphHooks(saved);
        installed = nullptr;
        delete graph;
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }

    std::uint32_t nodeCount() const { return data::numberOf(graph->getNodeBound(kVolume)); }

    static constexpr int kVolume = 1;  // the map builder's data files are volume 1
    static data::CPRoadGraph* installed;
    data::CPKVDFCache* file = nullptr;
    data::CPRoadGraph* graph = nullptr;
    data::SPRoadGraphHooks saved;
    double metresPerUnit = 0;
};

data::CPRoadGraph* SampleTown::installed = nullptr;

TEST_F(SampleTown, RoutesDriveTheTownsRoadsAtTheirCheapest) {
    routetest::Knowledge knowledge(graph, metresPerUnit);
    knowledge.getRouteSettings().m_optimizationPrecision = 1.0f;
    knowledge.computeSearchSpeeds(routing::kRouteTypeQuickest);
    ASSERT_GT(nodeCount(), 20u);
    const routetest::CostRules rules = routetest::CostRules::of(2);
    routing::CPPathCalc search;
    // The fixed seed gives the same sequence of numbers on each run, so a failing pair can be
    // reproduced.
    std::mt19937 rng(17);
    int routes = 0;
    for (int i = 0; i < 30; ++i) {
        // Draws numbers from 1 to nodeCount() - 1, leaving out 0 and the bound itself. With a
        // count of 21, rng() % 20 gives 0 to 19 and the node number is 1 to 20.
        const data::IDNodeGlobal_t from = data::makeGraphId(kVolume, 1 + rng() % (nodeCount() - 1));
        const data::IDNodeGlobal_t to = data::makeGraphId(kVolume, 1 + rng() % (nodeCount() - 1));
        // The cheapest drive under the same rules of movement, found over every way of arrival.
        const double best = routetest::arrivalDijkstra(*graph, from, to);
        const base::HRESULT hr = search.prepare(from, to, &knowledge, 2, 0, nullptr, nullptr, nullptr, 0);
        // The router has to fail exactly where the other search finds no way, which shows there as
        // a cost that is not finite.
        ASSERT_EQ(base::succeeded(hr), std::isfinite(best)) << std::hex << from << " -> " << to;
        if (base::failed(hr)) continue;
        ++routes;
        double cost = 0;
        // Goes from the destination back to the start. The start has no parent and ends the loop,
        // so it adds no link.
        for (const routing::CPPathNode* n = search.getResult(); n->parent; n = n->parent) {
            ASSERT_EQ(graph->getNextNode(n->arrivalLink, n->parent->node), n->node) << "driven the way it may be";
            EXPECT_NE(file->getFeatureCodeOf(graph->getRoad(n->arrivalLink)), 0) << "every link belongs to a road";
            std::uint8_t bytes[3];
            ASSERT_TRUE(graph->getLinkLengthBytes(n->arrivalLink, bytes));
            // The length takes the first byte and the low three bits of the second. The third byte
            // is split: 0x6B gives 11 from its low four bits and 6 from the next three, while its
            // top bit has no part in the cost.
            cost += rules.cost(static_cast<int>(base::decodeCompactLength(bytes[0], bytes[1] & 7)), bytes[2] & 0x0F,
                               (bytes[2] >> 4) & 0x07);
        }
        // Checks the router's own total against its links; the next check sets the same sum
        // against the independent optimum. The fixed 1e-3 leaves some room when the cost is close
        // to zero. For a cost of 5000 the two tolerances are about 0.5 and 15.
        EXPECT_NEAR(search.getResult()->g, cost, cost * 1e-4 + 1e-3);
        EXPECT_NEAR(cost, best, best * 3e-3) << std::hex << from << " -> " << to;
    }
    // Pairs without a route are skipped above, so without this floor the test could pass having
    // compared almost nothing.
    EXPECT_GE(routes, 20);
}

}  // namespace
