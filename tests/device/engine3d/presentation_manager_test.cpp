/*
 * Checks how presentations choose their passes and objects, and how the manager finds the
 * presentation for a class. Two helpers build the input: a record whose entries name drawing
 * passes, and a group that pairs objects with their bounds. The groups go either straight to a
 * recording presentation or through the manager, which looks it up by the group's class id. What
 * was built is then read from the presentation's list, while the return value tells success (1)
 * from failure (0).
 */
#include "device/engine3d/presentation_manager.h"

#include <gtest/gtest.h>

#include "recording_presentation.h"
#include "scene_fakes.h"

using namespace device;
using namespace scenetest;

namespace {

// The third value of an entry is its pass, for the record's own entry and for its attributes
// alike. It is stored in eight bits, so passes above 255 would be cut off.
IPPresentation recordWithPasses(int own, std::initializer_list<int> attributes) {
    IPPresentation record;
    record.own = {2001, 7, static_cast<std::uint8_t>(own)};
    for (int p : attributes)
        record.attributes[record.attributeCount++] = {static_cast<std::uint16_t>(record.attributeCount + 1), 9,
                                                      static_cast<std::uint8_t>(p)};
    return record;
}

// Objects and bounds are parallel lists, so the same index must mean the same object in both. The
// cast to TestObject is unchecked, so pass just objects of that type.
SPQuadTreeGroup groupOf(std::uint16_t classId, std::vector<CPSmartPtr<data::CPObject>> objects) {
    SPQuadTreeGroup group;
    group.featureCode = 2001;
    group.classId = classId;
    for (const auto& object : objects) {
        group.objects.push_back(object);
        group.objectBounds.push_back(static_cast<TestObject*>(object.get())->box);
    }
    group.objectCount = static_cast<std::uint32_t>(objects.size());
    return group;
}

}  // namespace

// Counting down from 49 makes the result 31, 30, 12 whatever the order of the entries. The group
// is empty, which shows that the answer rests on the record and not on the objects.
TEST(PresentationBase, DrawsInThePassesOfItsEntries) {
    RecordingPresentation presentation(401);
    CPSceneContext3D scene;
    const IPPresentation record = recordWithPasses(12, {30, 31});
    const SPQuadTreeGroup group = groupOf(401, {});
    std::vector<int> passes;
    for (int pass = 49; pass >= 1; --pass) {
        const bool geometry = presentation.isGeometryInPass(group, record, scene, pass);
        EXPECT_EQ(geometry, presentation.isLabelInPass(group, record, scene, pass));
        if (geometry) passes.push_back(pass);
    }
    EXPECT_EQ(passes, (std::vector<int>{31, 30, 12}));
}

TEST(PresentationBase, BuildsEachObjectOnceAndSkipsTheTooSmall) {
    RecordingPresentation presentation(401);
    CPSceneContext3D scene;
    const auto twice = makeObject(2001, 5, {0, 100, 100, 0});
    const auto small = makeObject(2001, 6, {0, 7, 3, 0});  // 3 by 7 map units
    const SPQuadTreeGroup group = groupOf(401, {twice, small, twice});
    const IPPresentation record = recordWithPasses(12, {});
    // The larger side decides: 7 is below 8, so the 3 by 7 object is left out. At a minimum of 7
    // it is built, as the bound itself is large enough. The repeated object 5 counts once per
    // pass, yet the second pass builds it again.
    scene.m_fMinExtent = 8.0f;
    EXPECT_EQ(presentation.buildGeometryPass(group, record, scene, 0, 0, 0), 1);
    ASSERT_EQ(presentation.builds.size(), 1u);
    EXPECT_EQ(presentation.builds[0].id, 5u);
    scene.m_fMinExtent = 7.0f;
    presentation.builds.clear();
    presentation.buildGeometryPass(group, record, scene, 0, 0, 0);
    EXPECT_EQ(presentation.builds.size(), 2u);
    // Without labels the label pass builds nothing and succeeds.
    presentation.builds.clear();
    EXPECT_EQ(presentation.buildLabelPass(group, record, scene, 0, 0, 0), 1);
    EXPECT_TRUE(presentation.builds.empty());
}

TEST(PresentationBase, AFailedObjectFailsThePassButNotTheOthers) {
    RecordingPresentation failing(401, 1, -1);
    CPSceneContext3D scene;
    // Labels have a minimum size of their own. With 0 no object is dropped for its size, so both
    // are tried and the failure of the first does not stop the second.
    scene.m_fMinLabelExtent = 0.0f;
    const SPQuadTreeGroup group =
        groupOf(401, {makeObject(2001, 1, {0, 10, 10, 0}), makeObject(2001, 2, {0, 10, 10, 0})});
    EXPECT_EQ(failing.buildLabelPass(group, recordWithPasses(3, {}), scene, 0, 0, 0), 0);
    EXPECT_EQ(failing.builds.size(), 2u);
}

// The manager takes ownership, hence the plain pointer kept for reading the builds. Class id 4096
// is refused with 0, while 4095 can be asked for and just has no presentation: it is in no pass
// and its builds answer 0.
TEST(PresentationManager, DispatchesByClassIdAndSkipsClassesWithoutPresentation) {
    CPPresentationManager3D manager(nullptr);
    auto owned = std::make_unique<RecordingPresentation>(401);
    RecordingPresentation* lines = owned.get();
    EXPECT_EQ(manager.addPresentation(std::move(owned)), 1);
    EXPECT_EQ(manager.addPresentation(std::make_unique<RecordingPresentation>(4096)), 0);
    CPSceneContext3D scene;
    scene.m_nPass = 12;
    const IPPresentation record = recordWithPasses(12, {});
    const SPQuadTreeGroup drawn = groupOf(401, {makeObject(2001, 1, {0, 10, 10, 0})});
    EXPECT_TRUE(manager.isGeometryInPass(drawn, record, scene, 12));
    EXPECT_EQ(manager.buildGeometry(drawn, record, scene, 0, 0, 0), 1);
    ASSERT_EQ(lines->builds.size(), 1u);
    EXPECT_EQ(lines->builds[0].classId, 401) << "the context names the class being built";

    const SPQuadTreeGroup orphan = groupOf(4095, {makeObject(2001, 2, {0, 10, 10, 0})});
    EXPECT_FALSE(manager.isGeometryInPass(orphan, record, scene, 12));
    EXPECT_FALSE(manager.isLabelInPass(orphan, record, scene, 12));
    EXPECT_EQ(manager.buildGeometry(orphan, record, scene, 0, 0, 0), 0);
    EXPECT_EQ(manager.buildLabels(orphan, record, scene, 0, 0, 0), 0);

    // A later presentation of the same class replaces the first.
    manager.addPresentation(std::make_unique<RecordingPresentation>(401));
    // The replacement was allocated while the first presentation still existed, so the addresses
    // are bound to differ. The old pointer serves for comparison here and must not be followed any
    // more.
    EXPECT_NE(manager.find(401), lines);
}
