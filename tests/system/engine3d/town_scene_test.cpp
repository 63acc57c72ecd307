// The sample town built by the map builder, attached as the device program attaches its data, and loaded into
// the scene builder's quadtree under the shipped day profile: every object of every drawn feature code is found
// in the scene, as many times as the data file holds it, and nothing else.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "attach/storage_classes.h"
#include "base/io/file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/proxy_region.h"
#include "data/region_usage.h"
#include "device/engine3d/engine.h"
#include "features/road_aggregate.h"
#include "geometry/point_geometry.h"
#include "manager/writers/object_w.h"
#include "map_build_run.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/path.h"
#include "styling/profile_manager.h"
#include "support/test_data.h"

namespace {

using namespace device;
namespace fs = std::filesystem;

constexpr int kVolume = 1;  // the map builder's data files are volume 1
// A scale step fine enough that the load threshold drops no object.
constexpr int kStep = 1000;

std::unique_ptr<base::CPDiskFile> openAsset(const char* name) {
    auto file = std::make_unique<base::CPDiskFile>();
    const fs::path host = fs::path(STYLING_ASSETS) / name;
    if (base::failed(file->open(platform::paths().fromHost(host).c_str(), base::kFileRead | base::kFileShareRead,
                                base::kTextAnsi)))
        return nullptr;
    return file;
}

class TownScene : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path osm = folder / "bursztynow.osm";
        const auto built = mapbuildtest::buildSampleTown(osm, folder / "maps");
        ASSERT_EQ(built.status, 0) << built.output;

        metadata::registerMetadataClasses();
        styling::registerPresentationClasses();
        metadata::releaseObjMetadataManager();
        auto metadata = openAsset("metadata.xml");
        ASSERT_TRUE(metadata);
        ASSERT_EQ(metadata::getObjMetadataManager()->loadXML(metadata.get()), 0);
        auto profiles = openAsset("profiles.xml");
        ASSERT_TRUE(profiles);
        ASSERT_EQ(styling::CPProfileManager::getInstance()->loadXML(profiles.get()), 0);

        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        const std::u16string path = platform::paths().fromHost(folder / "maps" / "bursztynow.kvdf");
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(path.c_str(), kVolume), base::S_OK);
        file = data::CPKVDFCache::fromFileIndex(kVolume);
        ASSERT_NE(file, nullptr);
        kernel::registerStorageClasses(*objects);
        ASSERT_EQ(CP3DEngine::getInstance().createScene(), 1);
    }
    void TearDown() override {
        CP3DEngine::getInstance().shutdown();
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        styling::CPProfileManager::getInstance()->clear();
        metadata::releaseObjMetadataManager();
    }

    /// Every object of the file by its id, walked slot by slot: code to ids.
    std::map<std::uint16_t, std::multiset<data::IDObject_t>> objectsOfTheFile(const std::set<std::uint16_t>& drawn) {
        // A query over everything makes the file's regions known.
        base::SPDRect everything;
        everything.set(-1e9, 1e9, 1e9, -1e9);
        data::CPCollectionArray regions;
        base::ignoreResult(file->getObjectsInRect(everything, regions),
                           "setup: the checks that follow see what it did");
        std::map<std::uint16_t, std::multiset<data::IDObject_t>> out;
        for (int r = 1; r <= file->getHighestRegionNumber(); ++r) {
            base::CPSmartPtr<data::CPProxyRegion> region = file->getRegionPtr(r);
            if (!region.get()) continue;
            for (int slot = 1; slot <= region->getSlotCount(); ++slot) {
                data::IDObject_t id = manager::makeObjectId(r, slot, kVolume);
                base::CPSmartPtr<data::CPObject> object;
                if (base::failed(objects->getObject(&id, &object)) || !object) continue;
                if (drawn.count(object->getFeatureCode())) out[object->getFeatureCode()].insert(id);
            }
        }
        return out;
    }

    testsupport::TempFolder folder;
    data::CPObjectCache* objects = nullptr;
    data::CPKVDFCache* file = nullptr;
};

}  // namespace

TEST_F(TownScene, EveryDrawnObjectOfTheTownIsLoadedIntoTheScene) {
    CP3DEngine& engine = CP3DEngine::getInstance();
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(objects->getExtent(&min, &max), base::S_OK);
    const SPQuadRect extent{min.x(), max.y(), max.x(), min.y()};
    ASSERT_EQ(engine.updateScene(extent, kStep, kStep, nullptr), 1);

    // The codes that the day profile draws at this step.
    int maxPriority = 0;
    const int n = engine.resolver()->getFeatureCodes(nullptr, kStep, nullptr, 0x7FFF, &maxPriority);
    ASSERT_GT(n, 0);
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(n));
    engine.resolver()->getFeatureCodes(nullptr, kStep, codes.data(), n, &maxPriority);
    std::set<std::uint16_t> drawn(codes.begin(), codes.end());
    drawn.erase(kRouteFeatureCode);
    EXPECT_GT(maxPriority, 0);

    // The scene's groups, asked again for the same area (nothing is reloaded).
    SPQuadTreeGroup* groups = nullptr;
    int count = 0;
    const int loads = engine.currentTree()->loadCount();
    const int total = engine.currentTree()->load(extent, kStep, &groups, &count, nullptr, 0.0);
    EXPECT_EQ(engine.currentTree()->loadCount(), loads);
    std::map<std::uint16_t, std::multiset<data::IDObject_t>> scene;
    for (int g = 2; g < count; ++g)
        for (const auto& object : groups[g].objects) {
            data::IDObject_t id = 0;
            scene[groups[g].featureCode].insert(*object->getId(&id));
        }

    const auto expected = objectsOfTheFile(drawn);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(scene, expected);
    std::size_t objectsDrawn = 0;
    for (const auto& [code, ids] : expected) objectsDrawn += ids.size();
    EXPECT_EQ(static_cast<std::size_t>(total), objectsDrawn);
    // The town has streets, houses, areas and points of interest: more than a handful of codes are drawn.
    EXPECT_GE(scene.size(), 5u);

    // The streets are drawn as the chains of their road class, under the class's code plus 300.
    std::uint32_t chains = 0;
    for (int g = 2; g < count; ++g) {
        if (groups[g].classId != features::kClassRoadFCAggregate) continue;
        EXPECT_GE(groups[g].featureCode, 1301);
        EXPECT_LE(groups[g].featureCode, 1322);
        chains += groups[g].objectCount;
    }
    EXPECT_GT(chains, 20u);
}

TEST_F(TownScene, TheRoadNetworkThatRoutesAreFoundOnIsNotLoadedForTheMap) {
    // The network lies under the road pieces that draw the same streets, so the map has no use for it at any
    // scale, in any of its profiles.
    std::set<std::uint16_t> network;
    for (std::uint16_t code = 21001; code <= 21022; ++code) network.insert(code);
    ASSERT_FALSE(objectsOfTheFile(network).empty()) << "the town's data file holds its road network";
    CP3DEngine& engine = CP3DEngine::getInstance();
    for (const int profile : {225, 227, 228, 229, 230}) {
        engine.resolver()->reset();
        engine.resolver()->setProfile(profile);
        for (const int step : {kStep, 5000, 25000}) {
            int maxPriority = 0;
            const int n = engine.resolver()->getFeatureCodes(nullptr, step, nullptr, 0x7FFF, &maxPriority);
            std::vector<std::uint16_t> codes(static_cast<std::size_t>(std::max(n, 0)));
            engine.resolver()->getFeatureCodes(nullptr, step, codes.data(), n, &maxPriority);
            EXPECT_GT(n, 0) << "profile " << profile << " at 1:" << step;
            for (std::uint16_t code : codes)
                EXPECT_FALSE(network.count(code)) << code << " in profile " << profile << " at 1:" << step;
        }
    }
}
