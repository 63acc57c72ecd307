/*
 * Checks a single profile in memory: how a feature code and an attribute resolve to a
 * presentation, how changes reach subscribers, what a clone shares with its source, and how
 * entries are added and found. The tests start from sampleProfile, or from an empty profile for
 * the checks on ids. Resolving goes through the global catalogue to the object type and then
 * through the profile's own entries, so the fixture fills the catalogue before a test and releases
 * it after.
 */
#include "styling/profile.h"

#include <gtest/gtest.h>

#include "styling_fixture.h"

using namespace styling;
using namespace stylingtest;

namespace {

class Profiles : public ::testing::Test {
protected:
    void SetUp() override { fillCatalogue(); }
    void TearDown() override { metadata::releaseObjMetadataManager(); }
};

// Counts the two kinds of notice separately, so a test can tell a general change from a change of
// one type.
struct Counter : CPProfileChangeSubscriber {
    int changes = 0;
    int typeChanges = 0;
    void profileChanged() override { ++changes; }
    void objectTypeChanged(WORD) override { ++typeChanges; }
};

}  // namespace

// Each row gives a code, an attribute (0 for none), the result and the glObjID expected. The
// search goes from the code's entry to the type's. For 0x0123 with attribute 5 the code has only
// attribute 6, so the type's entry answers with 50. For attribute 7 neither level has an entry and
// the call succeeds with nothing, since the type's default is not used for an attribute.
TEST_F(Profiles, ResolvesFeatureCodeAndAttributeAsTheRulesSay) {
    const auto profile = sampleProfile();
    struct Case {
        WORD code;
        WORD attribute;
        HRESULT result;
        int glObjID;  // 0: nothing applies
        const char* why;
    };
    // An unknown code and a type without an entry fail with E_FAIL, while a hidden or missing
    // presentation succeeds with an empty pointer. Callers have to check both. The catalogue lists
    // 0x0123 only, yet its variant 0x8123 still resolves as a roads code.
    const Case cases[] = {
        {0x0123, 0, 0, 10, "the feature code's own presentation"},
        {0x8123, 0, 0, 1, "a variant has no entry and takes the default, not 0x0123's"},
        {0x0123, 6, 0, 60, "the feature code's attribute entry"},
        {0x0123, 5, 0, 50, "an attribute the code lacks falls back to the type's"},
        {0x0124, 0, 0, 0, "an empty entry hides the default"},
        {0x0124, 5, 0, 50, "but not the type's attribute entries"},
        {0x0125, 0, 0, 1, "a code without an entry takes the default"},
        {0x0125, 7, 0, 0, "an attribute known nowhere resolves to nothing"},
        {0x0999, 0, base::E_FAIL, 0, "a code the catalogue does not know"},
        {0x0100, 0, base::E_FAIL, 0, "a type the profile has no entry for"},
    };
    for (const Case& c : cases) {
        CPSmartPtr<CPPresentation> out;
        EXPECT_EQ(profile->getPresentation(&c.code, &c.attribute, out), c.result) << c.why;
        // glIdOf gives 0 for an empty pointer, so this one comparison also covers the rows where
        // nothing applies.
        EXPECT_EQ(glIdOf(out.get()), c.glObjID) << c.why;
    }
    EXPECT_EQ(profile->hasFeatureCodePresentation(0x0123), 1);
    EXPECT_EQ(profile->hasFeatureCodePresentation(0x8123), 0);
    CPSmartPtr<CPFeatureCodePresentation> entry;
    const WORD code = 0x0125;
    // A code without an entry of its own is no error here: the result is 0 and the pointer is
    // empty.
    EXPECT_EQ(profile->getFeatureCodePresentation(&code, entry), 0);
    EXPECT_FALSE(entry);
}

TEST_F(Profiles, ChangesReachSubscribersOnceABatch) {
    auto profile = sampleProfile();
    Counter counter;
    profile->subscribe(&counter);
    CPSmartPtr<CPObjectTypePresentation> roads;
    ASSERT_EQ(profile->findObjectTypePresentation(kRoads, roads), 0);
    CPSmartPtr<CPPresentation> p;
    base::ignoreResult(roads->getPresentation(p), "setup: the checks that follow see what it did");

    profile->beginUpdate();
    // Each value differs from the one before it, so all three calls are real changes. Inside the
    // batch they are held back and come out as one notice at endUpdate.
    for (int v : {0, 1, 2}) p->setVisibility(v);
    EXPECT_EQ(counter.changes, 0);
    profile->endUpdate();
    EXPECT_EQ(counter.changes, 1);
    for (int v : {0, 1, 2}) p->setVisibility(v);
    // Outside a batch each call reports by itself: 1 + 3 = 4.
    EXPECT_EQ(counter.changes, 4);
    profile->notifyTypeChanged(kRoads);
    EXPECT_EQ(counter.typeChanges, 1);
    EXPECT_EQ(profile->isModified(), 1);

    // Resetting the feature-code visibilities is one batch too.
    profile->resetFeatureCodeVisibilities();
    // 4 becomes 5: the notice for the type did not add to this count, and the reset adds one
    // however many codes it touches.
    EXPECT_EQ(counter.changes, 5);
    CPSmartPtr<CPFeatureCodePresentation> named;
    base::ignoreResult(roads->findFeatureCodePresentation(0x0123, named),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(named->getPresentation(p), "setup: the checks that follow see what it did");
    EXPECT_EQ(p->getVisibility(), kVisibilityByScale);
}

// A clone must be independent in both directions: its presentations report to the clone, and the
// subscribers of the source hear nothing of it.
TEST_F(Profiles, CloneReportsToItselfAndHasNoSubscribers) {
    auto profile = sampleProfile();
    Counter original;
    profile->subscribe(&original);
    CPSmartPtr<CPProfile> copy;
    base::ignoreResult(profile->clone(copy), "setup: the checks that follow see what it did");
    EXPECT_EQ(copy->getID(), 225);
    EXPECT_EQ(copy->isModified(), 0);

    const WORD code = 0x0123, attribute = 6;
    CPSmartPtr<CPPresentation> p;
    base::ignoreResult(copy->getPresentation(&code, &attribute, p), "setup: the checks that follow see what it did");
    EXPECT_EQ(glIdOf(p.get()), 60);
    EXPECT_EQ(p->getProfile(), copy.get());
    p->setVisibility(0);
    EXPECT_EQ(original.changes, 0);
    EXPECT_EQ(copy->isModified(), 1);
    // Building a profile with setID and the add calls does not mark it as modified either, so 0
    // here really shows that the change stayed in the copy.
    EXPECT_EQ(profile->isModified(), 0);

    CPSmartPtr<CPPresentation> originalPresentation;
    base::ignoreResult(profile->getPresentation(&code, &attribute, originalPresentation),
                       "setup: the checks that follow see what it did");
    EXPECT_NE(originalPresentation.get(), p.get());
    EXPECT_EQ(originalPresentation->getVisibility(), kVisibilityAlways);
}

TEST_F(Profiles, IdentityAndEntries) {
    CPProfile profile;
    const WORD id = 225;
    // Starts as true so that the false expected below can come only from the call.
    bool same = true;
    EXPECT_EQ(profile.isProfileOf(&id, &same), kErrProfileWithoutId);
    profile.setID(224);
    EXPECT_EQ(profile.isProfileOf(&id, &same), 0);
    EXPECT_FALSE(same);

    CPSmartPtr<CPObjectTypePresentation> first(new CPObjectTypePresentation(nullptr, kRoads, glObject(1)));
    CPSmartPtr<CPObjectTypePresentation> second(new CPObjectTypePresentation(nullptr, kRoads, glObject(2)));
    EXPECT_EQ(profile.addObjectTypePresentation(kRoads, first), 0);
    // A type can be added once. The second entry is refused, keeps its own id, and the first stays
    // the one that is found.
    EXPECT_NE(profile.addObjectTypePresentation(kRoads, second), 0);
    EXPECT_EQ(second->getID(), kRoads);
    CPSmartPtr<CPObjectTypePresentation> found;
    EXPECT_EQ(profile.findObjectTypePresentation(kRoads, found), 0);
    EXPECT_EQ(found.get(), first.get());
    // found still holds the roads entry at this point, so the next check shows that a failed
    // search clears it.
    EXPECT_EQ(profile.findObjectTypePresentation(1, found), 1);
    EXPECT_FALSE(found);
}
