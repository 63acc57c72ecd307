/*
 * Checks when the presentation cache asks the profile again and when it answers from what it
 * holds. The fixture puts a counting presentation into a sample profile, so a cache hit shows as
 * an unchanged count and a miss as a higher one. Single requests and list requests share the same
 * stored entries, which is why several tests mix the two and change the scale in between.
 */
#include "styling/presentation_cache.h"

#include <gtest/gtest.h>

#include "styling_fixture.h"

using namespace styling;
using namespace stylingtest;

namespace {

// A presentation that counts how often it is evaluated at a scale.
class Counting : public CPOrdinaryPresentation {
public:
    explicit Counting(int glObjID) { setGLObjID(glObjID); }
    // Counts first and then leaves the work to the base class, so results are the same as for an
    // ordinary presentation.
    HRESULT getPresentationAtScale(const UINT* scale, CPSmartPtr<CPPresentation>& out, int force) override {
        ++evaluations;
        return CPOrdinaryPresentation::getPresentationAtScale(scale, out, force);
    }
    int evaluations = 0;
};

class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        fillCatalogue();
        profile = sampleProfile();
        CPSmartPtr<CPObjectTypePresentation> roads;
        base::ignoreResult(profile->findObjectTypePresentation(kRoads, roads),
                           "setup: the checks that follow see what it did");
        // The raw pointer owns nothing. The object belongs to the smart pointer made in the next
        // line and lives as long as the profile keeps its roads.
        counting = new Counting(1);
        roads->setPresentation(CPSmartPtr<CPPresentation>(counting));
        roads->setProfile(profile.get());
    }
    // The metadata manager lives outside the fixture, so it is released after each test and
    // SetUp() fills the catalogue anew.
    void TearDown() override { metadata::releaseObjMetadataManager(); }

    CPSmartPtr<CPProfile> profile;
    Counting* counting = nullptr;
};

}  // namespace

TEST_F(Cache, ResolvesAgainOnlyWhenTheScaleChangesOrTheOwnerInvalidates) {
    CPPresentationCache cache(profile);
    CPPresentation* out = nullptr;
    base::ignoreResult(cache.getPresentation(0x0125, 5000, &out), "setup: the checks that follow see what it did");
    // The same code at the same scale must be answered without a further evaluation; the later
    // request at 6000 needs one.
    base::ignoreResult(cache.getPresentation(0x0125, 5000, &out), "setup: the checks that follow see what it did");
    EXPECT_EQ(glIdOf(out), 1);
    EXPECT_EQ(counting->evaluations, 1);
    base::ignoreResult(cache.getPresentation(0x0125, 6000, &out), "setup: the checks that follow see what it did");
    EXPECT_EQ(counting->evaluations, 2);

    out->setVisibility(kVisibilityHidden);  // the profile reports; its owner invalidates
    // Hiding the presentation does not by itself refresh the cache. After invalidate() the same
    // code and scale are evaluated again, and the answer turns into null because the presentation
    // is now hidden.
    cache.invalidate();
    base::ignoreResult(cache.getPresentation(0x0125, 6000, &out), "setup: the checks that follow see what it did");
    EXPECT_EQ(counting->evaluations, 3);
    EXPECT_EQ(out, nullptr);

    // Nothing resolved is cached like anything else, and an empty entry hides the default.
    base::ignoreResult(cache.getPresentation(0x0124, 6000, &out), "setup: the checks that follow see what it did");
    EXPECT_EQ(out, nullptr);
}

TEST_F(Cache, ListsHoldAttributesUpToNPlusOne) {
    CPPresentationCache cache(profile);
    base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
    // A request for n attributes gives n + 2 entries, with indices 0 to n + 1: asking for 10 gives
    // 12. The last one holds nothing here, for which glIdOf() reports 0.
    base::ignoreResult(cache.getPresentations(0x0123, 10, 5000, &list),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(list->getSize(), 12u);
    EXPECT_EQ(glIdOf((*list)[0].get()), 10);
    EXPECT_EQ(glIdOf((*list)[5].get()), 50);
    EXPECT_EQ(glIdOf((*list)[6].get()), 60);
    EXPECT_EQ(glIdOf((*list)[11].get()), 0);

    base::ignoreResult(cache.getPresentations(0x0125, 10, 5000, &list),
                       "setup: the checks that follow see what it did");
    const int afterFirst = counting->evaluations;
    base::ignoreResult(cache.getPresentations(0x0125, 10, 5000, &list),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(counting->evaluations, afterFirst);

    CPPresentation* single = nullptr;
    // Entry 0 of a list is the same answer that a single request gets, so at an unchanged scale no
    // evaluation is needed.
    base::ignoreResult(cache.getPresentation(0x0125, 5000, &single),
                       "setup: the checks that follow see what it did");  // answered from entry 0
    EXPECT_EQ(counting->evaluations, afterFirst);
    // A new scale drops the list and keeps one entry. The list pointer refers to the cache's own
    // array, not to a copy, so its size falls from 12 to 1 without a new request. Callers must not
    // hold on to it across calls.
    base::ignoreResult(cache.getPresentation(0x0125, 7000, &single), "setup: the checks that follow see what it did");
    EXPECT_EQ(counting->evaluations, afterFirst + 1);
    EXPECT_EQ(list->getSize(), 1u);
    // One entry cannot serve a request for 12, so the list is resolved again, which makes two
    // evaluations since afterFirst.
    base::ignoreResult(cache.getPresentations(0x0125, 10, 5000, &list),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(list->getSize(), 12u);
    EXPECT_EQ(counting->evaluations, afterFirst + 2);
}

TEST_F(Cache, AShortListNeverAnswersForMoreAttributes) {
    // A single request leaves one entry at its scale; a list request at the
    // list's old scale must not hand out that entry as a list of two.
    CPPresentationCache cache(profile);
    base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
    CPPresentation* single = nullptr;
    // Leaves five entries at 5000, which the next request replaces with one at 7000. The last call
    // goes back to 5000 with n = 0 and needs two entries, so both the scale and the length must be
    // right before the stored list is reused.
    base::ignoreResult(cache.getPresentations(0x0123, 3, 5000, &list), "setup: the checks that follow see what it did");
    base::ignoreResult(cache.getPresentation(0x0123, 7000, &single), "setup: the checks that follow see what it did");
    base::ignoreResult(cache.getPresentations(0x0123, 0, 5000, &list), "setup: the checks that follow see what it did");
    ASSERT_EQ(list->getSize(), 2u);
    EXPECT_EQ(glIdOf((*list)[0].get()), 10);
}

TEST_F(Cache, CodesBeyondTheTablesAndMissingProfiles) {
    CPPresentationCache empty;
    // Starts as a pointer that is not null, so the check afterwards proves that the cache wrote
    // the result even without a profile. The return value is 0 as well: finding nothing is not an
    // error.
    CPPresentation* out = reinterpret_cast<CPPresentation*>(1);
    EXPECT_EQ(empty.getPresentation(0x0123, 5000, &out), 0);
    EXPECT_EQ(out, nullptr);

    CPPresentationCache cache(profile);
    EXPECT_EQ(cache.getPresentation(0xFFFF, 5000, &out), 0);
    EXPECT_EQ(out, nullptr);  // not in the catalogue, and never indexed past the tables
    base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
    // Even for a code without any presentation the list gets its full length, n + 2 = 4, so a
    // caller may index it without checking first.
    EXPECT_EQ(cache.getPresentations(63768, 2, 5000, &list), 0);
    EXPECT_EQ(list->getSize(), 4u);
}
