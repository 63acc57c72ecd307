/*
 * Drives the engine singleton over one small data set and checks which objects it builds in which
 * pass, when it empties its trees and releases memory, and what a profile change resets. The
 * fixture first fills the global metadata and profile managers, then creates the scene and hands
 * it a recording presentation. Each update() runs one frame, whose effects are read back from the
 * recorder, the engine's counters and the staged memory figures. Engine, managers and memory
 * service are shared by the whole process, so the tear-down has to undo them before the next test.
 */
#include "device/engine3d/engine.h"

#include <gtest/gtest.h>

#include "device/engine3d/memory_service.h"
#include "metadata/obj_metadata_manager.h"
#include "recording_presentation.h"
#include "scene_fakes.h"
#include "styling/profile_manager.h"

using namespace device;
using namespace scenetest;
using styling::WORD;

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;

// What the staged memory service reports and what it was asked.
struct StagedMemory {
    // 64 MB is far above the 6 MB limit, so no test sees a flush for lack of memory unless it
    // lowers this figure.
    std::uint64_t physical = 64 * kMB;
    std::uint64_t virtualMemory = 64 * kMB;
    bool division = false;
    SPStoreDivision store;
    std::vector<std::uint32_t> storeRequests;
    int releases = 0;
};
// Global because the service's functions capture nothing and must reach it by name; SetUp() puts
// it back to the defaults for each test.
StagedMemory staged;

// The functions read staged when they are called, not when the service is made, so a test can
// change the figures between two updates.
SPMemoryService stagedService() {
    SPMemoryService s;
    s.memoryStatus = [] {
        platform::MemoryStatus status;
        status.availPhys = staged.physical;
        status.availVirtual = staged.virtualMemory;
        return status;
    };
    s.storeDivision = [](SPStoreDivision* out) {
        *out = staged.store;
        return staged.division;
    };
    // Only notes the requested size and reports 0; no memory is moved, and the staged figures stay
    // as they were.
    s.ensureProgramMemory = [](std::uint32_t size) {
        staged.storeRequests.push_back(size);
        return 0;
    };
    s.freeCachedMemory = [] { ++staged.releases; };
    return s;
}

// The priority given here is the pass in which the entry is later built: an entry with priority 12
// shows up in pass 12.
CPSmartPtr<styling::CPPresentation> drawn(int glObjId, int priority) {
    CPSmartPtr<styling::CPPresentation> p;
    base::ignoreResult(styling::CPOrdinaryPresentation::create(nullptr, &glObjId, p),
                       "setup: the checks that follow see what it did");
    static_cast<styling::CPOrdinaryPresentation*>(p.get())->setPriority(priority);
    return p;
}

// One data set with drawing lines of code 2001 (class 401), drawn in pass 12 with attributes in passes 30 and 31,
// under profile 225; the engine's scene is created over it.
class Engine : public ::testing::Test {
protected:
    // The order matters: metadata and profile must be in their managers before createScene(), and
    // the recorder can only be added once the scene has its presentations.
    void SetUp() override {
        using namespace styling;
        staged = StagedMemory();
        // The service that was in place is kept so that TearDown() can put it back.
        previous = setMemoryService(stagedService());
        metadata::releaseObjMetadataManager();
        auto* type = new metadata::CPObjectTypeMetadata(metadata::kPresentationLine, 30);
        auto* code = new metadata::CPFeatureCodeMetadata();
        code->setFeatureCode(2001);
        base::ignoreResult(type->addFeatureCode(code, nullptr), "setup: the checks that follow see what it did");
        base::ignoreResult(metadata::getObjMetadataManager()->addObjectType(30, type),
                           "setup: the checks that follow see what it did");
        // Comes after addFeatureCode(), since the mapping is made from the codes the type holds at
        // this moment.
        metadata::getObjMetadataManager()->mapFeatureCodesOf(*type);
        CPSmartPtr<CPProfile> profile(new CPProfile());
        profile->setID(kStartProfile);
        // Type 30 here has to be the same number under which the metadata registered the type of
        // code 2001, or the profile entry would not belong to these objects.
        CPSmartPtr<CPObjectTypePresentation> lineType(new CPObjectTypePresentation(nullptr, 30, nullptr));
        CPSmartPtr<CPFeatureCodePresentation> entry;
        base::ignoreResult(CPFeatureCodePresentation::create(entry), "setup: the checks that follow see what it did");
        entry->setID(2001);
        entry->setPresentation(drawn(7, 12));
        for (WORD attribute : {WORD(1), WORD(2)}) {
            CPSmartPtr<CPAttributeTypePresentation> a;
            base::ignoreResult(CPAttributeTypePresentation::create(a), "setup: the checks that follow see what it did");
            a->setID(attribute);
            // Attribute 1 goes to pass 30 and attribute 2 to pass 31, both above the entry's own
            // pass 12.
            a->setPresentation(drawn(8, attribute == 1 ? 30 : 31));
            base::ignoreResult(entry->addAttributePresentation(&attribute, a),
                               "setup: the checks that follow see what it did");
        }
        base::ignoreResult(lineType->addFeatureCodePresentation(2001, entry),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(profile->addObjectTypePresentation(30, lineType),
                           "setup: the checks that follow see what it did");
        // The manager outlives a single test, so a profile already stored under this id is taken
        // out before the new one goes in.
        base::ignoreResult(CPProfileManager::getInstance()->removeProfile(kStartProfile),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(CPProfileManager::getInstance()->addProfile(kStartProfile, profile),
                           "setup: the checks that follow see what it did");

        // Rectangles are given as left, top, right, bottom, with the top as the larger y: this
        // object is 100 by 100.
        set.region->add(makeObject(2001, 1, {100, 200, 200, 100}));
        set.region->add(makeObject(2001, 2, {300, 400, 303, 393}));  // 3 by 7
        set.region->add(set.region->objects()[0]);                   // the first one twice
        CP3DEngine& engine = CP3DEngine::getInstance();
        ASSERT_EQ(engine.createScene(), 1);
        // The engine takes ownership and lines only borrows the recorder, so it may be read until
        // the engine is shut down and not after.
        auto owned = std::make_unique<RecordingPresentation>(401);
        lines = owned.get();
        engine.presentations()->addPresentation(std::move(owned));
    }
    // The engine goes first, while the profile, the metadata and the memory service it was started
    // with are still in place.
    void TearDown() override {
        CP3DEngine::getInstance().shutdown();
        base::ignoreResult(styling::CPProfileManager::getInstance()->removeProfile(kStartProfile),
                           "setup: the checks that follow see what it did");
        metadata::releaseObjMetadataManager();
        setMemoryService(previous);
    }

    // The view is 1000 by 1000 map units, and both scale arguments get the same value.
    int update(int scaleStep = 10000) {
        return CP3DEngine::getInstance().updateScene({0, 1000, 1000, 0}, scaleStep, scaleStep, nullptr);
    }

    TestDataSet set{3, {0, 0, 100000, 100000}};
    RecordingPresentation* lines = nullptr;
    SPMemoryService previous;
};

}  // namespace

// Uses no fixture and needs the singleton in its stopped state, which the fixture's shutdown()
// restores when other tests have run before.
TEST(EngineBeforeStart, DrawsNothing) {
    CP3DEngine& engine = CP3DEngine::getInstance();
    ASSERT_FALSE(engine.isInitialized());
    EXPECT_EQ(engine.updateScene({0, 10, 10, 0}, 10000, 10000, nullptr), 0);
    EXPECT_EQ(engine.frameCounter(), 0u);
}

TEST_F(Engine, ItsRecordPoolsAreNamedForTheirClassesAndTheUnusedOnesHoldNoMemory) {
    // One frame is needed first, because the last check expects the quadtree to have taken nodes
    // from its pool.
    EXPECT_EQ(update(), 1);
    EXPECT_STREQ(SPFCDataSet::objectPool().name(), "SPFCDataSet");
    EXPECT_STREQ(IPPresentation::objectPool().name(), "IPPresentation");
    EXPECT_STREQ(CPQuadTree::objectPool().name(), "CPQuadTree");
    for (const base::CPObjectPoolBase* pool :
         {static_cast<const base::CPObjectPoolBase*>(&SPFCDataSet::objectPool()),
          static_cast<const base::CPObjectPoolBase*>(&IPPresentation::objectPool())}) {
        EXPECT_EQ(pool->blockCount(), 0u) << pool->name();
        EXPECT_EQ(pool->elementsInUse(), 0u) << pool->name();
    }
    EXPECT_GT(CPQuadTree::objectPool().elementsInUse(), 0u) << "the tree's nodes come from theirs";
}

// Attribute 2 comes first with pass 31, then attribute 1 with 30, then the own entry with 12. Two
// objects in three passes give six builds.
TEST_F(Engine, BuildsEveryGroupInThePassesOfItsEntriesFromTheTopDown) {
    EXPECT_EQ(update(), 1);
    std::vector<std::pair<int, data::IDObject_t>> built;
    for (const auto& b : lines->builds) built.emplace_back(b.pass, b.id);
    // Object 1 stands twice in its group and is built once per pass; object 2 is big enough at this scale.
    EXPECT_EQ(built,
              (std::vector<std::pair<int, data::IDObject_t>>{{31, 1}, {31, 2}, {30, 1}, {30, 2}, {12, 1}, {12, 2}}));
    const CPSceneContext3D& scene = *CP3DEngine::getInstance().scene();
    EXPECT_EQ(scene.m_rcView, (SPSceneRect{0, 1000, 0, 1000}));
    // The clip rectangle adds 200 units on each side, a fifth of the view; the label rectangle
    // adds 1000, a whole view.
    EXPECT_EQ(scene.m_rcClip, (SPSceneRect{-200, 1200, -200, 1200}));
    EXPECT_EQ(scene.m_rcLabel, (SPSceneRect{-1000, 2000, -1000, 2000}));
    EXPECT_EQ(scene.m_nScale, 10000);

    // At 1:32000 the geometry threshold is 8 map units and the 3 by 7 object is left out; at 1:28000 it is 7.
    lines->builds.clear();
    update(32000);
    // Only object 1 is left, once in each of its three passes.
    EXPECT_EQ(lines->builds.size(), 3u);
    lines->builds.clear();
    update(28000);
    // The longer side of object 2 is exactly 7, so an object that just equals the threshold is
    // still built.
    EXPECT_EQ(lines->builds.size(), 6u);
}

TEST_F(Engine, EmptiesTheTreesEveryFortiethBuildAndReleasesMemoryEveryTwentieth) {
    CP3DEngine& engine = CP3DEngine::getInstance();
    update();
    const int loads = engine.currentTree()->loadCount();
    // With the first update this makes 19 builds, one short of the first release.
    for (int i = 0; i < 18; ++i) update();
    EXPECT_EQ(staged.releases, 0);
    update();
    EXPECT_EQ(staged.releases, 1) << "the 20th build";
    EXPECT_EQ(engine.currentTree()->loadCount(), loads) << "nothing reloaded";
    // These are builds 21 to 40. The last one does both jobs: it empties the trees and releases
    // memory for the second time.
    for (int i = 0; i < 20; ++i) update();
    EXPECT_EQ(engine.frameCounter(), 0u) << "the 40th build flushed";
    EXPECT_EQ(staged.releases, 2);
    EXPECT_EQ(engine.currentTree()->loadCount(), loads + 1) << "the 40th build reloaded after the flush";
    update();
    EXPECT_EQ(engine.frameCounter(), 1u);
}

TEST_F(Engine, FlushesUnderMemoryPressureAndMovesTheStoreWhereItCan) {
    CP3DEngine& engine = CP3DEngine::getInstance();
    update();
    update();
    staged.physical = 5 * kMB;  // below 6 MB: flush
    update();
    // The counter stood at 2, so 1 means that the flush set it back to zero and the same build was
    // then counted. After the fortieth build it reads 0 instead.
    EXPECT_EQ(engine.frameCounter(), 1u);
    EXPECT_EQ(staged.releases, 1);
    EXPECT_TRUE(staged.storeRequests.empty()) << "no store division on offer";

    staged.physical = 3 * kMB;
    staged.division = true;
    staged.store = {1000, 4096, 1 * kMB};  // 4096000 bytes of store, 1 MB of it free
    update();
    ASSERT_EQ(staged.storeRequests.size(), 1u);
    // The store in use is 4096000 - 1048576 = 3047424 bytes. A fifth of free physical memory plus
    // free store, 0.2 * 4194304 = 838860.8, is added, and the cast cuts the sum to 3886284.
    const double expected = (4096000.0 - kMB) + 0.2 * (3.0 * kMB + kMB);
    EXPECT_EQ(staged.storeRequests[0], static_cast<std::uint32_t>(expected));

    staged.physical = 64 * kMB;
    staged.store = {1000, 4096, 0};
    staged.physical = 7 * kMB;
    // A store division is still on offer, but 7 MB is over the limit, so the list of requests does
    // not grow.
    update();
    EXPECT_EQ(staged.storeRequests.size(), 1u) << "enough physical memory";
}

TEST_F(Engine, SettingAProfileResetsTheResolverOfEveryTreeEvenForTheSameId) {
    CP3DEngine& engine = CP3DEngine::getInstance();
    update();
    ASSERT_EQ(engine.resolver()->preparedScale(), 10000);
    EXPECT_EQ(engine.profileId(), -1) << "the start profile is given to the resolver directly";
    // The same id as the start profile, yet the prepared scale must fall back to -1; the engine
    // may not skip the reset because the number looks unchanged.
    engine.setProfile(kStartProfile);
    EXPECT_EQ(engine.resolver()->preparedScale(), -1);
    EXPECT_EQ(engine.profileId(), kStartProfile);
    EXPECT_EQ(engine.getProfile()->getID(), kStartProfile);
    lines->builds.clear();
    update();
    // The reset resolver prepares itself again on the next frame and arrives at the same six
    // builds as before.
    EXPECT_EQ(lines->builds.size(), 6u);

    engine.setExtrudeAreas(0);
    EXPECT_EQ(engine.scene()->m_bExtrudeAreas, 0);
    engine.flushCaches();
    EXPECT_EQ(engine.frameCounter(), 0u);
}
