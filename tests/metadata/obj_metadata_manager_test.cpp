/*
 * Each fixture test starts from a freshly filled metadata manager and checks what its lookups,
 * removals and allocations return and what they leave in their out parameters. Two structures
 * matter throughout: a map from feature code to object type, and the entries stored within the
 * types. A lookup by code goes through the map first, so a code can be mapped and still have no
 * entry. The manager is shared state reached through getObjMetadataManager, so it is released
 * before and after each fixture test. The plain tests at the end build categories and entries
 * without the fixture.
 */
#include "metadata/obj_metadata_manager.h"

#include "base/error.h"

#include <gtest/gtest.h>

#include <string>

using namespace metadata;

namespace {

/// A catalogue with types 369 (points of interest: codes 100 "Hotel", 101
/// "Bank") and 500 (roads: codes 101 again and 200 "Street"), filled the way
/// the loaders fill it: types in order, codes mapped to their first type.
class Catalogue : public ::testing::Test {
protected:
    // The release comes before the get, so a manager left behind by earlier code cannot bring its
    // types into this catalogue. Type 369 must be added before 500, because the order decides
    // which of them owns code 101.
    void SetUp() override {
        releaseObjMetadataManager();
        manager = getObjMetadataManager();
        addType(369, {{100, u"Hotel"}, {101, u"Bank"}});
        addType(500, {{101, u"Other bank"}, {200, u"Street"}});
    }
    void TearDown() override { releaseObjMetadataManager(); }

    // Builds a type with its entries, hands it to the manager, then maps its codes. The entries go
    // straight into the type, so the manager's code map learns of them only through the last call.
    // The objects made with new are not deleted here, since a successful add passes them on. A
    // failed ASSERT leaves only this helper, not SetUp.
    void addType(WORD id, std::initializer_list<std::pair<WORD, const char16_t*>> codes) {
        auto* type = new CPObjectTypeMetadata(kPresentationPoint, id);
        for (const auto& [code, name] : codes) {
            auto* entry = new CPFeatureCodeMetadata();
            entry->setFeatureCode(code);
            entry->setName(name);
            base::ignoreResult(type->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
        }
        ASSERT_EQ(manager->addObjectType(id, type), base::S_OK);
        manager->mapFeatureCodesOf(*type);
    }

    CPObjMetadataManager* manager = nullptr;
};

}  // namespace

TEST_F(Catalogue, TheVariantBitCountsForTheTypeButNotForTheMetadata) {
    WORD type = 0;
    ASSERT_EQ(manager->getObjectTypeOfFeatureCode(200, &type), base::S_OK);
    EXPECT_EQ(type, 500);
    type = 0;
    // The type lookup ignores the variant bit, so 200 with and without it gives type 500.
    ASSERT_EQ(manager->getObjectTypeOfFeatureCode(200 | kFeatureCodeVariantBit, &type), base::S_OK);
    EXPECT_EQ(type, 500);

    CPFeatureCodeMetadata* entry = nullptr;
    EXPECT_EQ(manager->getFeatureCodeMetadata(200, &entry), base::S_OK);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->getName()), u"Street");
    // The metadata lookup takes the code as it stands, so the same bit makes it miss. The miss
    // also overwrites entry, which still pointed to "Street", with null.
    EXPECT_EQ(manager->getFeatureCodeMetadata(200 | kFeatureCodeVariantBit, &entry), kErrMetadataUnknown);
    EXPECT_EQ(entry, nullptr);

    // Unlike the pointer lookups, a failed type lookup leaves the caller's variable alone. A
    // caller must therefore test the result and not the value.
    WORD untouched = 77;
    EXPECT_EQ(manager->getObjectTypeOfFeatureCode(999, &untouched), kErrMetadataUnknown);
    EXPECT_EQ(untouched, 77);
}

TEST_F(Catalogue, ACodeListedTwiceBelongsToTheTypeLoadedFirst) {
    WORD type = 0;
    base::ignoreResult(manager->getObjectTypeOfFeatureCode(101, &type),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(type, 369);
    CPFeatureCodeMetadata* entry = nullptr;
    // The entry is sought in the type that the map names. With 101 mapped to 369 the answer is
    // "Bank", and the "Other bank" given to type 500 is not reached by code.
    ASSERT_EQ(manager->getFeatureCodeMetadata(101, &entry), base::S_OK);
    EXPECT_EQ(std::u16string(entry->getName()), u"Bank");
}

TEST_F(Catalogue, IndexesAtTheCountFailWithTheirOwnCodes) {
    CPObjectTypeMetadata* type = nullptr;
    ASSERT_EQ(manager->getObjectTypeMetadata(369, &type), base::S_OK);
    // The address 1 is a marker that is never dereferenced. It is not null, so the null check
    // afterwards proves that the failing call wrote to the variable.
    CPFeatureCodeMetadata* code = reinterpret_cast<CPFeatureCodeMetadata*>(1);
    // Type 369 holds two codes, at indexes 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(type->getFeatureCode(2, &code), kErrMetadataIndex);
    EXPECT_EQ(code, nullptr);
    CPAttributeTypeMetadata* attribute = reinterpret_cast<CPAttributeTypeMetadata*>(1);
    // No attribute was added, so even index 0 equals the count.
    EXPECT_EQ(type->getAttribute(0, &attribute), kErrMetadataIndex);
    EXPECT_EQ(attribute, nullptr);

    CPCatGroupMetadata group(1);
    base::ignoreResult(group.addCategory(new CPCategoryMetadata(4, 369, u"Food"), nullptr),
                       "setup: the checks that follow see what it did");
    CPCategoryMetadata* category = reinterpret_cast<CPCategoryMetadata*>(1);
    // Categories report a bad index with a code of their own, so callers cannot test for
    // kErrMetadataIndex here.
    EXPECT_EQ(group.getCategory(1, &category), kErrMetadataCategoryIndex);
    EXPECT_EQ(category, nullptr);
    EXPECT_EQ(group.getCategory(0, &category), base::S_OK);
    EXPECT_EQ(category->getID(), 4);

    EXPECT_EQ(manager->getObjectTypeMetadata(1, &type), kErrMetadataUnknown);
    EXPECT_EQ(type, nullptr);
}

// The aggregate is given only a code and finds the name through the shared manager, so it depends
// on the catalogue being loaded. A name set on the aggregate itself wins over that of the code.
TEST_F(Catalogue, AnAggregateWithoutANameTakesItsFirstCodesName) {
    CPFeatureCodeAggregateMetadata single(200);
    const char16_t* name = nullptr;
    ASSERT_EQ(single.getName(&name), base::S_OK);
    EXPECT_EQ(std::u16string(name), u"Street");

    CPFeatureCodeAggregateMetadata unknown(4242);
    const char16_t* untouched = u"kept";
    // A code without metadata still yields S_OK but writes no name. Callers must initialise the
    // pointer before the call, or they would read an undefined one.
    EXPECT_EQ(unknown.getName(&untouched), base::S_OK);
    EXPECT_EQ(std::u16string(untouched), u"kept");

    CPFeatureCodeAggregateMetadata empty;
    // With no code at all there is nothing to look up, and this case is a failure.
    EXPECT_EQ(empty.getName(&name), base::E_FAIL);

    CPFeatureCodeAggregateMetadata named(200);
    named.setName(u"Roads");
    ASSERT_EQ(named.getName(&name), base::S_OK);
    EXPECT_EQ(std::u16string(name), u"Roads");
}

// Removal drops the entry but not the mapping, so the code still has a type. The two failures
// differ for that reason: a second removal of 100 finds the type but no entry and gives E_FAIL,
// while 4242 has no mapping and is unknown.
TEST_F(Catalogue, RemovingACodeKeepsItMapped) {
    ASSERT_EQ(manager->removeFeatureCode(100), base::S_OK);
    WORD type = 0;
    EXPECT_EQ(manager->getObjectTypeOfFeatureCode(100, &type), base::S_OK);
    CPFeatureCodeMetadata* entry = nullptr;
    EXPECT_EQ(manager->getFeatureCodeMetadata(100, &entry), kErrMetadataUnknown);
    EXPECT_EQ(manager->removeFeatureCode(100), base::E_FAIL);
    EXPECT_EQ(manager->removeFeatureCode(4242), kErrMetadataUnknown);
}

TEST_F(Catalogue, AllocatingTakesTheFirstCodeWithoutMetadata) {
    WORD code = 0;
    // Both ends of the range count, and 100 and 101 both have metadata, so nothing is free.
    EXPECT_EQ(manager->allocateFeatureCode(369, 100, 101, &code), base::E_FAIL);
    // The failed call must not have mapped a code beyond its range.
    EXPECT_EQ(manager->getObjectTypeOfFeatureCode(102, &code), kErrMetadataUnknown);

    // With the range 100 to 103, the search passes the two used codes and stops at 102. Success
    // also maps the code to the given type, which the next lookup confirms.
    ASSERT_EQ(manager->allocateFeatureCode(369, 100, 103, &code), base::S_OK);
    EXPECT_EQ(code, 102);
    WORD type = 0;
    ASSERT_EQ(manager->getObjectTypeOfFeatureCode(102, &type), base::S_OK);
    EXPECT_EQ(type, 369);

    // A range that ends at the top of the code space stops there instead of wrapping to 0.
    for (std::uint32_t c = 0xFFFE; c <= 0xFFFF; ++c) {
        // Mapping has to come first, because addFeatureCode refuses a code that has no type. The
        // loop counter is wider than WORD so that it can pass 0xFFFF and end the loop.
        base::ignoreResult(manager->mapFeatureCode(369, static_cast<WORD>(c)),
                           "setup: the checks that follow see what it did");
        auto* entry = new CPFeatureCodeMetadata();
        entry->setFeatureCode(static_cast<WORD>(c));
        base::ignoreResult(manager->addFeatureCode(entry, static_cast<WORD>(c)),
                           "setup: the checks that follow see what it did");
    }
    EXPECT_EQ(manager->allocateFeatureCode(369, 0xFFFE, 0xFFFF, &code), base::E_FAIL);
}

TEST_F(Catalogue, MappingAndCustomCodesFollowTheMapsRules) {
    // Code 100 already belongs to 369. Mapping it again is refused and does not move it to the new
    // type.
    EXPECT_EQ(manager->mapFeatureCode(500, 100), base::kErrKeyExists);
    EXPECT_EQ(manager->unmapFeatureCode(4242), base::kErrKeyMissing);
    // A refused type stays with the caller, hence the delete below. After a successful add that
    // delete would be wrong.
    auto* duplicate = new CPObjectTypeMetadata(kPresentationLine, 369);
    EXPECT_EQ(manager->addObjectType(369, duplicate), base::kErrKeyExists);
    delete duplicate;

    // The way the custom symbols enter: mapped to points of interest, flagged as user defined.
    ASSERT_EQ(manager->mapFeatureCode(kObjectTypePOI, 20005), base::S_OK);
    auto* custom = new CPFeatureCodeMetadata();
    custom->setFeatureCode(20005);
    custom->setUserDefined(1);
    ASSERT_EQ(manager->addFeatureCode(custom, 20005), base::S_OK);
    CPFeatureCodeMetadata* found = nullptr;
    ASSERT_EQ(manager->getFeatureCodeMetadata(20005, &found), base::S_OK);
    // The manager stores the pointer it was given and not a copy, so later changes through custom
    // show in lookups.
    EXPECT_EQ(found, custom);
    EXPECT_EQ(found->getShowState(), 1);
    CPFeatureCodeMetadata unmapped;  // refused: the caller keeps it
    EXPECT_EQ(manager->addFeatureCode(&unmapped, 4243), kErrMetadataUnknown);
}

TEST_F(Catalogue, WalksTypesAndGroupsInAscendingOrder) {
    // Group 2 goes in before group 1, so the expected "g1g2" shows that the walk follows the ids
    // and not the order of insertion.
    base::ignoreResult(manager->addCategoryGroup(2, new CPCatGroupMetadata(2)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(manager->addCategoryGroup(1, new CPCatGroupMetadata(1)),
                       "setup: the checks that follow see what it did");
    std::u16string seen;
    // The loop has no step of its own: getNextObjectType moves pos on, and pos becomes null after
    // the last type.
    for (auto pos = manager->getFirstObjectType(); !pos.isNull();) {
        CPObjectTypeMetadata* type = nullptr;
        ASSERT_EQ(manager->getNextObjectType(pos, &type), base::S_OK);
        // Dividing by 100 leaves one digit per type: 369 gives "t3" and 500 gives "t5".
        seen += std::u16string(u"t") + static_cast<char16_t>(u'0' + type->getTypeID() / 100);
    }
    for (auto pos = manager->getFirstCategoryGroup(); !pos.isNull();) {
        CPCatGroupMetadata* group = nullptr;
        ASSERT_EQ(manager->getNextCategoryGroup(pos, &group), base::S_OK);
        seen += std::u16string(u"g") + static_cast<char16_t>(u'0' + group->getID());
    }
    EXPECT_EQ(seen, u"t3t5g1g2");
    CPCatGroupMetadata* group = nullptr;
    EXPECT_EQ(manager->getCategoryGroup(3, &group), kErrMetadataNoGroup);
    EXPECT_EQ(group, nullptr);
}

TEST(CategoryMetadata, RemovingAnAggregateTakesEachOfItsCodesOnce) {
    CPCategoryMetadata category(1, 369, u"Shops");
    base::ignoreResult(category.addFeatureCode(10), "setup: the checks that follow see what it did");
    base::ignoreResult(category.addFeatureCode(11), "setup: the checks that follow see what it did");
    base::ignoreResult(category.insertFeatureCode(0, 12), "setup: the checks that follow see what it did");
    base::CPArray<WORD>* codes = nullptr;
    // The category hands out its own list, so codes shows later changes without being fetched
    // again.
    base::ignoreResult(category.getFeatureCodes(&codes), "setup: the checks that follow see what it did");
    ASSERT_EQ(codes->getSize(), 3u);
    EXPECT_EQ((*codes)[0], 12);

    auto* pair = new CPFeatureCodeAggregateMetadata();
    pair->setName(u"Ten and eleven");
    base::CPArray<WORD>* inPair = nullptr;
    base::ignoreResult(pair->getFeatureCodes(&inPair), "setup: the checks that follow see what it did");
    // Codes added through the pointer land in the aggregate itself, which is how it comes to hold
    // two.
    inPair->add(10);
    inPair->add(11);
    base::ignoreResult(category.addAggregate(pair), "setup: the checks that follow see what it did");
    // The list was 12, 10, 11. Removing the pair takes out 10 and 11 and leaves 12.
    ASSERT_EQ(category.removeAggregate(pair), base::S_OK);
    ASSERT_EQ(codes->getSize(), 1u);
    EXPECT_EQ((*codes)[0], 12);

    base::CPArray<CPFeatureCodeAggregateMetadata*>* aggregates = nullptr;
    base::ignoreResult(category.getAggregates(&aggregates), "setup: the checks that follow see what it did");
    // Only the pair was added as an aggregate by hand, so the three that remain come from adding
    // the single codes. They stay even though 10 and 11 have left the code list.
    EXPECT_EQ(aggregates->getSize(), 3u);
    CPFeatureCodeAggregateMetadata stranger(5);
    EXPECT_EQ(category.removeAggregate(&stranger), base::E_FAIL);
}

TEST(MetadataEntries, StartWithTheirDocumentedValues) {
    CPFeatureCodeMetadata code;
    EXPECT_EQ(code.getFeatureCode(), 0xFFFF);
    EXPECT_EQ(code.getName(), nullptr);
    EXPECT_EQ(code.getShowState(), 1);
    EXPECT_EQ(code.getUserDefined(), 0);
    CPObjectTypeMetadata type;
    EXPECT_EQ(type.getTypeID(), 0xFFFF);
    CPCatGroupMetadata group;
    EXPECT_EQ(group.getID(), 0xFFFF);

    // Classes must be registered before they can be created by id.
    registerMetadataClasses();
    // The loop relies on the metadata class ids forming one unbroken range between these two
    // constants.
    for (std::uint16_t id = kClassObjectTypeMetadata; id <= kClassFeatureCodeMetadata; ++id) {
        base::CPSerializableObject* made = nullptr;
        ASSERT_EQ(base::createObjectByClassId(id, &made), base::S_OK) << id;
        EXPECT_EQ(made->getClassId(), id);
        // The created object belongs to the caller and is deleted through its base class.
        delete made;
    }
}
