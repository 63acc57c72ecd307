/*
 * Registers a small style profile in the process-wide profile manager and checks which feature
 * codes are drawn from it, at which scales and with which highest priority. The fixture writes the
 * object types and the profile before each test and takes both away afterwards, since the managers
 * outlive a single test. The tests then ask either the collector, which lists the codes of a
 * profile, or the resolver, which keeps a table for one scale at a time. Some tests remove the
 * profile half way, to tell answers from that table apart from answers that need the profile.
 */
#include "device/engine3d/presentation_resolver.h"

#include <gtest/gtest.h>

#include "metadata/obj_metadata_manager.h"
#include "styling/profile_manager.h"
#include "styling/styling_fixture.h"

using namespace device;
using base::CPSmartPtr;
using styling::WORD;

namespace {

constexpr WORD kRoadType = 10;
constexpr WORD kAreaType = 20;

// Creation hands the object back through the base type, so the cast is needed to reach the
// priority. It holds because the ordinary presentation's own create has just filled the pointer.
CPSmartPtr<styling::CPPresentation> drawn(int glObjId, int priority) {
    CPSmartPtr<styling::CPPresentation> p;
    base::ignoreResult(styling::CPOrdinaryPresentation::create(nullptr, &glObjId, p),
                       "setup: the checks that follow see what it did");
    static_cast<styling::CPOrdinaryPresentation*>(p.get())->setPriority(priority);
    return p;
}

/// Drawn with the GL object from `from` up to `to` only.
CPSmartPtr<styling::CPPresentation> banded(int glObjId, int priority, unsigned from, unsigned to) {
    // The scale entry is complete, with both ends and its presentation, before it is inserted.
    CPSmartPtr<styling::CPScaleDependantPresentation> p;
    base::ignoreResult(styling::CPScaleDependantPresentation::create(nullptr, p),
                       "setup: the checks that follow see what it did");
    styling::CPPresentationScale range;
    range.setScaleFrom(from);
    range.setScaleTo(to);
    range.setPresentation(drawn(glObjId, priority));
    base::ignoreResult(p->insertScale(range), "setup: the checks that follow see what it did");
    p->setVisibility(styling::kVisibilityByScale);
    // The base-type pointer is made from the raw pointer while p still holds the object. That
    // works because the reference count belongs to the object, so both pointers share it and the
    // object outlives p.
    return CPSmartPtr<styling::CPPresentation>(p.get());
}

// A null presentation leaves the entry without one of its own. Code 2002 is built that way, so
// that its attribute is all it has.
CPSmartPtr<styling::CPFeatureCodePresentation> codeEntry(WORD code, CPSmartPtr<styling::CPPresentation> own) {
    CPSmartPtr<styling::CPFeatureCodePresentation> entry;
    base::ignoreResult(styling::CPFeatureCodePresentation::create(entry),
                       "setup: the checks that follow see what it did");
    entry->setID(code);
    if (own) entry->setPresentation(own);
    return entry;
}

// The attribute number goes in twice, as the id of the new presentation and as the key it is filed
// under in the entry. The two have to agree for a lookup by index to find it.
void addAttribute(styling::CPFeatureCodePresentation& entry, WORD attribute, int glObjId, int priority) {
    CPSmartPtr<styling::CPAttributeTypePresentation> a;
    base::ignoreResult(styling::CPAttributeTypePresentation::create(a),
                       "setup: the checks that follow see what it did");
    a->setID(attribute);
    a->setPresentation(drawn(glObjId, priority));
    base::ignoreResult(entry.addAttributePresentation(&attribute, a), "setup: the checks that follow see what it did");
}

// Road type 10: 10150 (GL 5, pass 12); area type 20: 2001 (GL 7, pass 30, attribute 3 GL 9 pass 31),
// 2002 (no own presentation, attribute 4 GL 11 pass 40), 2003 (GL 13, pass 20, drawn from 1 to 50000 only),
// 2004 (GL 15, pass 45, with the threshold 20000 of a point of interest: off the map at smaller scales).
class Resolver : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace styling;
        // Starts from empty metadata, so that line types added by an earlier test cannot add codes
        // to the lists expected here.
        metadata::releaseObjMetadataManager();
        stylingtest::addLineType(kRoadType, {10150});
        stylingtest::addLineType(kAreaType, {2001, 2002, 2003, 2004});

        CPSmartPtr<CPProfile> profile(new CPProfile());
        profile->setID(225);
        CPSmartPtr<CPObjectTypePresentation> roads(new CPObjectTypePresentation(nullptr, kRoadType, nullptr));
        base::ignoreResult(roads->addFeatureCodePresentation(10150, codeEntry(10150, drawn(5, 12))),
                           "setup: the checks that follow see what it did");
        CPSmartPtr<CPObjectTypePresentation> areas(new CPObjectTypePresentation(nullptr, kAreaType, nullptr));
        auto first = codeEntry(2001, drawn(7, 30));
        addAttribute(*first, 3, 9, 31);
        base::ignoreResult(areas->addFeatureCodePresentation(2001, first),
                           "setup: the checks that follow see what it did");
        auto second = codeEntry(2002, nullptr);
        // Priority 40 lies between the 31 of 2001's attribute and the 45 of 2004. It therefore
        // becomes the highest one as soon as 2004 drops out.
        addAttribute(*second, 4, 11, 40);
        base::ignoreResult(areas->addFeatureCodePresentation(2002, second),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(areas->addFeatureCodePresentation(2003, codeEntry(2003, banded(13, 20, 1, 50000))),
                           "setup: the checks that follow see what it did");
        auto point = drawn(15, 45);
        // The threshold itself still draws: 2004 is listed at 20000 and gone at 20001.
        point->setThreshold(20000);
        base::ignoreResult(areas->addFeatureCodePresentation(2004, codeEntry(2004, point)),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(profile->addObjectTypePresentation(kRoadType, roads),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(profile->addObjectTypePresentation(kAreaType, areas),
                           "setup: the checks that follow see what it did");
        // A profile still registered under this number goes first, so that the lookups below reach
        // the one built here. The result is ignored because there is usually none.
        base::ignoreResult(CPProfileManager::getInstance()->removeProfile(225),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(CPProfileManager::getInstance()->addProfile(225, profile),
                           "setup: the checks that follow see what it did");
    }
    void TearDown() override {
        // A test may already have removed the profile itself, so a failure to find it here does
        // not matter.
        base::ignoreResult(styling::CPProfileManager::getInstance()->removeProfile(225),
                           "setup: the checks that follow see what it did");
        metadata::releaseObjMetadataManager();
    }
};

// Asks twice at the same scale: a call without a buffer gives the number of codes, which sizes the
// vector, and a second call fills it. Both calls write maxPriority, so the caller sees the value
// of the second. The count must not be negative, because it is converted to an unsigned size.
std::vector<std::uint16_t> codesAt(CPPresentationResolverBase3D& resolver, int scale, int* maxPriority) {
    const int n =
        resolver.getFeatureCodes(nullptr, scale, nullptr, CPPresentationResolverBase3D::kQueryCapacity, maxPriority);
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(n));
    resolver.getFeatureCodes(nullptr, scale, codes.data(), n, maxPriority);
    return codes;
}

}  // namespace

TEST_F(Resolver, CollectsTheRaisedBandFirstAndItsOwnCodesAtTheEnd) {
    CPProfileCodeCollector3D collector;
    // Five codes are styled but six are listed, because the road code appears twice: raised by 300
    // as 10450 at the front, and as 10150 at the end. The four area codes stand between them in
    // ascending order.
    EXPECT_EQ(collector.collect(225), 6);
    EXPECT_EQ(collector.codes(), (std::vector<std::uint16_t>{10450, 2001, 2002, 2003, 2004, 10150}));
    // Collecting again replaces the earlier list, so an unknown profile leaves it empty instead of
    // keeping the six codes.
    EXPECT_EQ(collector.collect(226), 0) << "no such profile";
    EXPECT_TRUE(collector.codes().empty());
}

// One resolver passes through the scales in order, so each new scale must rebuild the table and
// drop what no longer applies. The cases sit on both sides of the two limits, 20000 for 2004 and
// 50000 for 2003. The highest priority falls from 45 to 40 with 2004 and stays there, since 2003
// has just 20.
TEST_F(Resolver, KeepsTheCodesDrawnAtEachScale) {
    CPPresentationResolver3D resolver;
    resolver.setProfile(225);
    struct Case {
        int scale;
        std::vector<std::uint16_t> codes;
        int maxPriority;
    } cases[] = {
        // 2002 has only an attribute: its record is not kept, but its priority counts.
        {10000, {10450, 2001, 2003, 2004, 10150}, 45},
        {20000, {10450, 2001, 2003, 2004, 10150}, 45},
        // Above its threshold 2004 is gone, and its priority with it.
        {20001, {10450, 2001, 2003, 10150}, 40},
        {50000, {10450, 2001, 2003, 10150}, 40},
        {50001, {10450, 2001, 10150}, 40},  // 2003 is drawn up to 50000 only
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so that a result left unwritten would show.
        int maxPriority = -1;
        EXPECT_EQ(codesAt(resolver, c.scale, &maxPriority), c.codes) << c.scale;
        EXPECT_EQ(maxPriority, c.maxPriority);
        EXPECT_EQ(resolver.preparedScale(), c.scale);
    }
    // The table is now that of the last case, scale 50001. The road has no scale limit and is
    // still in it.
    const IPPresentation* raised = resolver.findRecord(10450);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->featureCode, 10450);
    // The record is filed under the raised code but its own entry keeps the code it was styled
    // with: 10450 - 300 = 10150.
    EXPECT_EQ(raised->own.index, 10150) << "looked up under the code 300 below";
    EXPECT_EQ(raised->own.glObjId, 5);
    EXPECT_EQ(raised->own.priority, 12);
    EXPECT_EQ(resolver.findRecord(2002), nullptr);
}

TEST_F(Resolver, AnswersARepeatedScaleFromItsTableWithoutTheProfile) {
    CPPresentationResolver3D resolver;
    resolver.setProfile(225);
    int maxPriority = 0;
    ASSERT_EQ(codesAt(resolver, 10000, &maxPriority).size(), 5u);
    // Once prepared, the profile is not asked again at that scale.
    base::ignoreResult(styling::CPProfileManager::getInstance()->removeProfile(225),
                       "setup: the checks that follow see what it did");
    metadata::releaseObjMetadataManager();
    EXPECT_EQ(codesAt(resolver, 10000, &maxPriority).size(), 5u);
    IPPresentation record;
    const std::uint16_t code = 2001;
    // The table also serves single codes, with their attributes, after both the profile and the
    // metadata are gone.
    EXPECT_EQ(resolver.resolveCodes(1, &code, nullptr, 10000, &record, &maxPriority), 1);
    EXPECT_EQ(record.own.glObjId, 7);
    ASSERT_EQ(record.attributeCount, 1);
    EXPECT_EQ(record.attributes[0].index, 3);
    EXPECT_EQ(record.attributes[0].glObjId, 9);
    EXPECT_EQ(record.attributes[0].priority, 31);

    // `reset` forgets the table and the listed codes; only a new profile lists them again.
    resolver.reset();
    // -1 means that no scale is prepared, so the next query cannot be taken for a repeated one.
    EXPECT_EQ(resolver.preparedScale(), -1);
    EXPECT_EQ(codesAt(resolver, 10000, &maxPriority).size(), 0u);
}

TEST_F(Resolver, ResolvesACodeWithOnlyAnAttributePresentation) {
    CPPresentationResolver3D resolver;
    resolver.setProfile(225);
    IPPresentation record;
    // The return value tells whether the code has a presentation of its own. The record is filled
    // in either way, so a caller can still use the attributes after a false.
    EXPECT_FALSE(resolver.resolveCode(2002, 10000, record));
    EXPECT_EQ(record.own.glObjId, 0);
    EXPECT_EQ(record.attributeCount, 1);
    EXPECT_EQ(record.attributes[0].index, 4);
    // Index 0 asks for the code's own presentation, and the answer is null while the record has
    // none.
    EXPECT_EQ(record.findEntry(0), nullptr);
    ASSERT_NE(record.findEntry(4), nullptr);
    EXPECT_EQ(record.findEntry(4)->glObjId, 11);
}

TEST_F(Resolver, AnUnknownProfileDrawsNothing) {
    CPPresentationResolver3D resolver;
    resolver.setProfile(999);
    int maxPriority = -1;
    EXPECT_TRUE(codesAt(resolver, 10000, &maxPriority).empty());
    // The priority is set to 0 and not left at -1, even when there is nothing to draw.
    EXPECT_EQ(maxPriority, 0);
    EXPECT_EQ(resolver.profile().get(), nullptr);
}

// The first number of each entry is its index. Index 3 occurs twice and the earlier entry wins,
// index 2 is missing, and index 4 is stored but lies past the count of 3, so the search must stop
// before it.
TEST(PresentationRecord, FindsEntriesByAttributeIndex) {
    IPPresentation record;
    EXPECT_EQ(record.findEntry(0), nullptr);
    record.own = {2001, 7, 12};
    record.attributeCount = 3;
    record.attributes[0] = {1, 20, 5};
    record.attributes[1] = {3, 21, 6};
    record.attributes[2] = {3, 22, 7};
    record.attributes[3] = {4, 23, 8};  // beyond the count
    EXPECT_EQ(record.findEntry(0), &record.own);
    EXPECT_EQ(record.findEntry(3), &record.attributes[1]) << "the first entry of the index";
    EXPECT_EQ(record.findEntry(4), nullptr);
    EXPECT_EQ(record.findEntry(2), nullptr);
}
